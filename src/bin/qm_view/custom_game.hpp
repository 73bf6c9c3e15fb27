// The custom game screen's vocabulary: the race of a computer slot with its picker order, and the
// map information pane's pieces that do not need the App (the title and description rules, the
// map facts the pane shows, its markers and the darkened panel of missing glue art).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bytes.hpp"
#include "menu.hpp"
#include "mp.hpp"
#include "render.hpp"
#include "sim/world.hpp"
#include "ui.hpp"

namespace qm_view {

// The race of a custom game slot, one byte. The LAN lobby has a race byte of its own.
enum class CustomRace : std::uint8_t { Random = 0, Veveda = 1, Vare = 2, Vedadod = 3, Computer = 4 };

inline constexpr std::size_t CUSTOM_SLOTS = 8;
// Slots 5 to 7 show the choices of slots i mod CUSTOM_CHOICE_CYCLE; R cycles the first four.
inline constexpr std::size_t CUSTOM_CHOICE_CYCLE = 5;
inline constexpr std::size_t CUSTOM_CYCLED = 4;
// The picker's items from the top; its fifth band, below them, picks Random too.
inline constexpr std::array<CustomRace, 4> CUSTOM_PICKER_ORDER = {CustomRace::Vare, CustomRace::Veveda,
                                                                  CustomRace::Vedadod, CustomRace::Random};
inline constexpr std::size_t CUSTOM_PICKER_BANDS = 5;

// The variant name ("Random" .. "Computer"); also the slot's label before translation.
std::string_view name_of(CustomRace race);
// The race a slot plays: none for Random and Computer, which leave the map's own rule.
std::optional<vornakel::sim::Race> to_race(CustomRace race);
// The R key's step: Random, Veveda, Vare, Vedadod, Computer, back to Random.
CustomRace next_race(CustomRace race);
// The race picked by picker band n (0 to 4).
CustomRace picker_race(std::size_t band);

// The pane's title of a map name: the trimmed text after a leading "(..)" when some text follows
// it, else the trimmed name.
std::string pane_title(std::string_view name);
// The pane's one-line description of a title.
std::string_view pane_description(std::string_view title);
// The suggested players of an entry's player count: "2-8" from 8 on, else the count.
std::string suggested_players(unsigned players);

// What the pane reads of a map file: its size in tiles, tileset number, start locations and
// resources (mineral fields and ventium geysers), both in map pixels.
struct PaneMap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t tileset = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> starts;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resources;
    bool operator==(const PaneMap&) const = default;
};
// None for bytes that are no scenario.
std::optional<PaneMap> pane_map_from_bytes(vornakel::ByteSpan bytes);

// The pane's facts of one map-list entry, kept while the entry's file keeps its size and time, so
// a frame does not read and parse the map again; `map` is none for a file that did not read or
// parse.
struct PaneMarkers {
    std::size_t index = 0;
    FileStamp stamp;
    std::optional<PaneMap> map;
};

inline constexpr std::uint32_t PANE_MINIMAP_SIZE = 128;
// The 128 x 128 terrain picture of a map for the pane; none when the tileset does not load.
std::optional<vornakel::Framebuffer> pane_minimap(vornakel::ByteSpan bytes, const std::filesystem::path& tileset_dir);

// The minimap box: filled, the picture stretched over it when there is one, then its outline.
void draw_pane_box(vornakel::Framebuffer& fb, vornakel::ui::Rect box, const vornakel::Framebuffer* picture);
// The start and resource markers of `map` placed in `box`.
void draw_pane_markers(vornakel::Framebuffer& fb, vornakel::ui::Rect box, const PaneMap& map);

// The folder glyph of a list row with its top at `top` (pixels), at box x 504; the replay
// browser's fixed rows show the same.
void draw_row_folder_glyph(vornakel::Framebuffer& fb, const vornakel::menu::FrameGeometry& g, std::int32_t top);

// The fallback panel where glue art is missing: every channel darkened into a dim blue-tinted
// range, then a grey-brown outline and a red one inset by 2 pixels.
void darkened_panel(vornakel::Framebuffer& fb, vornakel::ui::Rect rect);

}  // namespace qm_view
