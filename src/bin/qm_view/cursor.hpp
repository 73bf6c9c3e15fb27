// The system's own pointer: its shapes, the art of each shape (an HD frame set and a classic
// sheet read from the retail installation once at start-up) and the drawing of each kind.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

#include "dds.hpp"
#include "render.hpp"
#include "render/grp.hpp"
#include "retail.hpp"
#include "sim/world.hpp"

namespace qm_view {

struct CursorShape {
    enum class Kind : std::uint8_t { Arrow = 0, Hover = 1, Target = 2, Drag = 3, Scroll = 4 };
    Kind kind = Kind::Arrow;
    // Hover, Target: 0 own, 1 enemy, 2 neutral or allied (Target 255: no unit); Scroll: the
    // direction 0-7 clockwise from up; else 0.
    std::uint8_t value = 0;
    auto operator<=>(const CursorShape&) const = default;
};

struct CursorArtName {
    CursorShape shape;
    std::string_view name;  // the retail file is "cursor/<name>.grp" (".dds.grp" in HD)
};

// In the order start-up loads them.
inline constexpr std::array<CursorArtName, 17> CURSOR_ART_NAMES = [] {
    using K = CursorShape::Kind;
    return std::array<CursorArtName, 17>{{
        {{K::Arrow, 0}, "arrow"},
        {{K::Hover, 0}, "magg"},      {{K::Hover, 1}, "magr"},      {{K::Hover, 2}, "magy"},
        {{K::Target, 255}, "targn"},  {{K::Target, 0}, "targg"},    {{K::Target, 1}, "targr"},
        {{K::Target, 2}, "targy"},
        {{K::Drag, 0}, "drag"},
        {{K::Scroll, 0}, "scrollu"},  {{K::Scroll, 1}, "scrollur"}, {{K::Scroll, 2}, "scrollr"},
        {{K::Scroll, 3}, "scrolldr"}, {{K::Scroll, 4}, "scrolld"},  {{K::Scroll, 5}, "scrolldl"},
        {{K::Scroll, 6}, "scrolll"},  {{K::Scroll, 7}, "scrollul"},
    }};
}();

struct CursorArt {
    std::map<CursorShape, vornakel::DdsGrp> hd;
    std::map<CursorShape, vornakel::Grp> classic;

    // Every shape's two files; one that is missing or does not parse leaves only that entry out.
    static CursorArt load(const vornakel::RetailInstall& install);
};

// The unit-class byte of the shapes Hover and Target: 0 own, 1 enemy, 2 neutral or allied, for
// the viewer `local_player` (an index outside the player list is an observer).
std::uint8_t cursor_unit_class(const vornakel::sim::World& world, std::uint64_t local_player,
                               const vornakel::sim::SimUnit& unit);

// The frame an animation of `count` frames shows `seconds` after the UI epoch: six a second.
std::size_t cursor_frame(float seconds, std::size_t count);

// Where the pointer's point lies in an HD image, as fractions of its width and height.
std::pair<float, float> cursor_hot_spot(CursorShape shape);

// A classic frame with the sheet's cell centred on (x, y), scaled by frame height / 480, opaque
// in `palette` colours (index 0 transparent).
void draw_classic_cursor(vornakel::Framebuffer& fb, const vornakel::Grp& sheet, std::size_t frame,
                         const vornakel::render::Palette& palette, std::int32_t x, std::int32_t y);

// An HD image scaled by max(frame height / 1920, 0.25) with `hot` on (x, y): resampled on the fly,
// bilinear and alpha-weighted, blended over the frame.
void draw_hd_cursor(vornakel::Framebuffer& fb, const vornakel::DdsImage& image, std::pair<float, float> hot,
                    std::int32_t x, std::int32_t y);

// The built-in 12 x 12 arrow with its tip at (x, y): black strokes with a light right edge.
void draw_builtin_arrow(vornakel::Framebuffer& fb, std::int32_t x, std::int32_t y);

}  // namespace qm_view
