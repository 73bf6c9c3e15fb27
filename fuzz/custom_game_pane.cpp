// Fuzzes the custom game pane over arbitrary map bytes: its facts, its minimap with a tileset
// folder that holds every tileset, and the box and markers drawn into a small frame with boxes
// inside it, across its edges and outside it. Nothing may be written outside the box and the
// markers' two-pixel reach.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "custom_game.hpp"
#include "fixtures/tileset.hpp"
#include "map.hpp"

namespace {

constexpr std::uint32_t BACKGROUND = 0xABCDEF;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vornakel::ByteSpan in(data, size);
    const auto map = qm_view::pane_map_from_bytes(in);
    const auto parsed = vornakel::map::Scenario::parse(in);
    if (map.has_value() != parsed.has_value())
        std::abort();
    const auto picture = qm_view::pane_minimap(in, vornakel::fixtures::tileset::every_tileset_folder());
    if (picture && (!parsed || picture->width != 128 || picture->height != 128 || picture->pixels.size() != 128 * 128))
        std::abort();
    if (!map)
        return 0;
    if (map->width < 1 || map->width > 256 || map->height < 1 || map->height > 256 ||
        map->starts.size() != parsed->start_locations().size())
        std::abort();
    const vornakel::ui::Rect boxes[] = {{10, 8, 60, 50}, {-20, -15, 70, 60}, {50, 40, 60, 60}, {200, 200, 5, 5}, {0, 0, 1, 1}};
    for (const vornakel::ui::Rect& box : boxes) {
        vornakel::Framebuffer fb(80, 64);
        std::fill(fb.pixels.begin(), fb.pixels.end(), BACKGROUND);
        qm_view::draw_pane_box(fb, box, picture ? &*picture : nullptr);
        qm_view::draw_pane_markers(fb, box, *map);
        if (fb.pixels.size() != 80u * 64u)
            std::abort();
        for (std::int32_t y = 0; y < 64; ++y)
            for (std::int32_t x = 0; x < 80; ++x) {
                const bool reach = x >= box.x - 2 && x < box.x + box.w + 2 && y >= box.y - 2 && y < box.y + box.h + 2;
                if (!reach && fb.pixels[static_cast<std::size_t>(y) * 80 + x] != BACKGROUND)
                    std::abort();
            }
    }
    return 0;
}
