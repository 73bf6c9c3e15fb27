// The pointer art: for each pointer shape an HD frame set and a classic sheet, read from the
// retail installation once at start-up.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <string_view>

#include "dds.hpp"
#include "render/grp.hpp"
#include "retail.hpp"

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

}  // namespace qm_view
