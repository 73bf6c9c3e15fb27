// The collections screen's fixed items and sections, and the decoder run of its thumbnails.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "dds.hpp"
#include "profile.hpp"

namespace qm_view {

enum class CollectionOption : std::uint8_t { ConsoleSkin, UnitSkin, Announcer };

struct CollectionItem {
    float x, y;  // top-left of the box, reference units before scrolling
    std::string_view file;
    std::string_view name;
    CollectionOption option;
    std::uint8_t value;
};

inline constexpr std::array<CollectionItem, 11> COLLECTION_TABLE = {{
    {411, 274, "default_console_thumbnail.jpg", "Default", CollectionOption::ConsoleSkin, 0},
    {787, 274, "krc_silver_console_thumbnail.png", "Silver", CollectionOption::ConsoleSkin, 1},
    {1161, 274, "krc_gold_console_thumbnail.png", "Gold", CollectionOption::ConsoleSkin, 2},
    {411, 595, "skins_default.jpg", "Default", CollectionOption::UnitSkin, 0},
    {787, 595, "skins_pimbrook.png", "Pimbrook", CollectionOption::UnitSkin, 2},
    {411, 916, "default_announcer.png", "Default", CollectionOption::Announcer, 0},
    {787, 916, "quab_announcer.png", "Quab", CollectionOption::Announcer, 1},
    {1161, 916, "vask_announcer.png", "Vask", CollectionOption::Announcer, 2},
    {411, 1158, "obrel_announcer.png", "Obrel", CollectionOption::Announcer, 3},
    {787, 1158, "quabvaskobrel_announcer.png", "QuabVaskObrel", CollectionOption::Announcer, 4},
    {1161, 1158, "tamsuri_announcer.png", "TamSuri", CollectionOption::Announcer, 5},
}};

// Whether the item is the current choice of its option.
bool collection_equipped(const vornakel::profile::GameOptions& options, std::size_t item);

// The folder of the thumbnails in the storage.
inline constexpr std::string_view THUMB_FOLDER = "webui/dist/lib/images/";
// The scratch file name of a picture: "still." and its extension, "png" without one.
std::string thumb_scratch_name(std::string_view file);
// The decoder's 13 arguments for one picture scaled to w x h RGB.
std::vector<std::string> thumb_args(const std::filesystem::path& input, std::uint32_t w, std::uint32_t h);
// The thumbnail of a run's output: its first w * h * 3 bytes as opaque pixels; nothing without a
// run or for short output.
std::optional<vornakel::DdsImage> thumb_from_run(const std::optional<vornakel::Bytes>& output, std::uint32_t w,
                                                 std::uint32_t h);

}  // namespace qm_view
