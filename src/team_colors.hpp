// Player colours on classic sprites: the ramps read once from the retail team-colour picture, and
// the shading used for a colour without a ramp.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "core/bytes.hpp"
#include "render/grp.hpp"

namespace vornakel::team_colors {

// The 8 shades that replace palette indices 8..15.
using Ramp = std::array<render::Rgb, 8>;
using Ramps = std::vector<Ramp>;

// The ramps of "game/tunit.pcx": its first scan line cut into groups of 8 palette indices.
// Nothing when the file is not accepted or yields no whole ramp.
std::optional<Ramps> ramps_from_pcx(ByteSpan bytes);

// A process-wide value that goes from unset to set once and then only is read.
class RampCell {
public:
    // Null until set.
    const Ramps* get() const { return ready_.load(std::memory_order_acquire) ? &*value_ : nullptr; }
    // False, leaving the held value, when one is held already.
    bool set(Ramps ramps);

private:
    std::mutex lock_;
    std::optional<Ramps> value_;
    std::atomic<bool> ready_{false};
};

inline RampCell TEAM_RAMPS;

// The ramp row of one of the twelve player colours.
std::optional<unsigned> ramp_row(render::Rgb player_colour);

// Shade factors in 1/256 for palette indices 8..15 of a colour without a ramp.
inline constexpr std::array<std::uint32_t, 8> FALLBACK_SHADES = {256, 216, 198, 162, 126, 110, 74, 42};

// The colour of team index v (8..15) for a player colour, from `ramps` when it has the colour's
// row, else the colour shaded.
render::Rgb team_colour(render::Rgb player_colour, unsigned v, const Ramps* ramps);

}  // namespace vornakel::team_colors
