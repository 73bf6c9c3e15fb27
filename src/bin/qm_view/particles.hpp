// The HD battlefield's environment particles: dust, ash, snow or sand by tileset, drifting in
// screen space with game time. Each frame recomputes them from the tileset, the index and the
// time alone.
#pragma once

#include <cstdint>

#include "dds.hpp"
#include "render.hpp"

namespace qm_view {

struct App;

inline constexpr const char* PARTICLE_TEXTURE = "hd2/effect/particle.dds";

// One tileset's particles: colour 0xRRGGBB, peak alpha, speeds in window pixels per tick
// (down and right positive), sway in window pixels, edge at a 1440-pixel-high window.
struct ParticleStyle {
    std::uint32_t colour = 0;
    std::uint32_t opacity = 0;
    double vertical = 0, horizontal = 0, sway = 0, size = 0;
};
// Tilesets 0..6 have their own; every other id shares the last.
const ParticleStyle& particle_style(std::uint16_t tileset);

// How many particles a game area gw wide shows in a window h high: 24 to 150.
std::int32_t particle_count(std::int32_t gw, std::int32_t h);

// Particle i at time t (ticks plus the step fraction): its top-left relative to the game area's
// left edge and the window top, its edge n and its alpha.
struct Particle {
    double x = 0, y = 0;
    std::int32_t n = 1;
    std::uint32_t alpha = 0;
};
Particle particle_at(std::uint16_t tileset, std::int32_t i, double t, std::int32_t gw, std::int32_t h);

// The layer over the whole window height from column area_x, gw wide: each particle an n x n
// square of the tileset's colour blended by the texture's alpha.
void draw_particle_layer(vornakel::Framebuffer& fb, const vornakel::DdsImage& texture, std::uint16_t tileset,
                         double t, std::int32_t area_x, std::int32_t gw);

// The frame's particles: only on the HD path with `video_environment` on; the texture is read
// the first time and kept, or left off for good when it cannot be read.
void draw_environment_particles(App& app, vornakel::Framebuffer& fb, bool hd);

}  // namespace qm_view
