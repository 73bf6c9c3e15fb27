// Fuzzes the map information of the multiplayer screens over arbitrary scenario bytes, with a
// tileset folder that holds every tileset, so the preview is drawn for any map that parses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/utf8.hpp"
#include "fixtures/tileset.hpp"
#include "map.hpp"
#include "mp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vornakel::ByteSpan in(data, size);
    // The entry's own player count varies with the input, 0 to 12.
    const qm_view::MapEntry entry{"/maps/fuzz.chk", "Entry", std::nullopt, static_cast<unsigned>(size % 13)};
    const auto info = qm_view::map_info_from_bytes(in, entry, 7, vornakel::fixtures::tileset::every_tileset_folder());
    const auto parsed = vornakel::map::Scenario::parse(in);
    if (info.has_value() != parsed.has_value())
        std::abort();
    if (!info)
        return 0;
    if (info->players < 1 || info->players > 8 || info->index != 7 || info->minimap.size() != 128 * 128 ||
        info->width < 1 || info->width > 256 || info->height < 1 || info->height > 256 || info->title.empty())
        std::abort();
    if (!vornakel::is_valid_utf8(info->title) || !vornakel::is_valid_utf8(info->description) ||
        !vornakel::is_valid_utf8(info->suggested))
        std::abort();
    const std::string_view names[] = {"Badlands", "Space", "Installation", "Ash World",
                                      "Jungle",   "Desert", "Ice",          "Twilight"};
    if (info->tileset != names[parsed->tileset])
        std::abort();
    if (info->starts.size() != parsed->start_locations().size())
        std::abort();
    for (std::uint32_t p : info->minimap)
        if (p > 0xFFFFFF)
            std::abort();
    return 0;
}
