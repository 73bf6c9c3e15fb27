// The pieces of the building-placement preview that its tests and benchmark reach: the
// footprint on screen, its tile lookup, and the two tints.
#pragma once

#include <cstdint>
#include <span>

#include "dds.hpp"
#include "render.hpp"

namespace qm_view {

inline constexpr std::uint16_t PSI_PYLON = 156;
inline constexpr std::uint16_t PSI_NEXUS = 154;

// The footprint in window pixels: its centre, its rounded rectangle and its tile grid.
struct ScreenFootprint {
    float x = 0, y = 0;  // centre
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    std::int32_t columns = 1, rows = 1;
};
// A footprint of w x h world pixels centred on (cx, cy), at scale s with the camera's top-left
// at the game area's top-left.
ScreenFootprint screen_footprint(std::int32_t cx, std::int32_t cy, std::uint32_t w, std::uint32_t h,
                                 std::pair<std::int32_t, std::int32_t> camera, float s, vornakel::DdsRect area);
// The tile index (row x columns + column) a window pixel of the footprint falls in.
std::int64_t footprint_tile(const ScreenFootprint& f, std::int32_t x, std::int32_t y);

// The psi field of a pylon at whole pixels (px, py), tinted once into the game area.
void tint_psi_field(vornakel::Framebuffer& fb, std::int32_t px, std::int32_t py,
                    std::pair<std::int32_t, std::int32_t> camera, float s, vornakel::DdsRect area);
// The psi tint of one channel.
constexpr std::uint32_t psi_channel(std::uint32_t c, std::uint32_t add) { return (c * 195 + add) / 255; }

// The footprint tinted green where its tile may be built on and red elsewhere: a tile's verdict
// is its byte of `tiles` when it has one, else `overall`.
void tint_footprint(vornakel::Framebuffer& fb, const ScreenFootprint& f, std::span<const std::uint8_t> tiles,
                    bool overall, vornakel::DdsRect area);

}  // namespace qm_view
