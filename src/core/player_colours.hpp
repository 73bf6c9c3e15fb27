// The colours of the twelve player slots, 0x00RRGGBB.
#pragma once

#include <array>
#include <cstdint>

namespace vornakel {

inline constexpr std::array<std::uint32_t, 12> SLOT_COLOURS = {
    0xFF2323, 0x0050FF, 0x00C8C8, 0xA03CDC, 0xFF8C00, 0x6E4628,
    0xE6E6E6, 0xE6DC28, 0x28B446, 0xDC6EA0, 0x7878FF, 0xB4B478,
};

}  // namespace vornakel
