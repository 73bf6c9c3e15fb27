// The layer rule for one pixel, written from its definition, for tests of the fast layer passes.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vornakel::ui::test {

// Each channel: mul * d / 255 rounded, plus add, at most 255; factor 0xFFFFFF with add 0 keeps the pixel.
inline std::uint32_t layer_rule(std::uint32_t add, std::uint32_t mul, std::uint32_t d) {
    if (mul == 0xFFFFFF && add == 0)
        return d;
    std::uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const std::uint32_t v = ((mul >> sh) & 0xFF) * ((d >> sh) & 0xFF);
        out |= std::min<std::uint32_t>((v + 127) / 255 + ((add >> sh) & 0xFF), 255) << sh;
    }
    return out;
}

}  // namespace vornakel::ui::test
