// Player colours on classic sprites: the ramps read once from the retail team-colour picture, and
// the shading used for a colour without a ramp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/bytes.hpp"
#include "core/once_cell.hpp"
#include "render/grp.hpp"

namespace vornakel::team_colors {

// The 8 shades that replace palette indices 8..15.
using Ramp = std::array<render::Rgb, 8>;
using Ramps = std::vector<Ramp>;

// The ramps of "game/tunit.pcx": its first scan line cut into groups of 8 palette indices.
// Nothing when the file is not accepted or yields no whole ramp.
std::optional<Ramps> ramps_from_pcx(ByteSpan bytes);

// Set once at start-up from the retail picture; unset, sprites use the fallback shading.
using RampCell = OnceCell<Ramps>;

inline RampCell TEAM_RAMPS;

// The ramp row of one of the twelve player colours.
std::optional<unsigned> ramp_row(render::Rgb player_colour);

// Shade factors in 1/256 for palette indices 8..15 of a colour without a ramp.
inline constexpr std::array<std::uint32_t, 8> FALLBACK_SHADES = {256, 216, 198, 162, 126, 110, 74, 42};

// The colour of team index v (8..15) for a player colour, from `ramps` when it has the colour's
// row, else the colour shaded.
render::Rgb team_colour(render::Rgb player_colour, unsigned v, const Ramps* ramps);

}  // namespace vornakel::team_colors
