#include "sim/nuke.hpp"

#include <algorithm>

namespace vornakel::sim {

namespace {
constexpr std::uint16_t NUCLEAR_SILO = 108;
constexpr std::int32_t STRIKE_START_TIMER = 90;
}  // namespace

std::expected<void, SimError> World::launch_nuke(std::uint32_t ghost, std::int32_t x,
                                                 std::int32_t y) {
    const auto gi = index_of(ghost);
    if (!gi || !units[*gi].alive) return std::unexpected(SimError::Unsupported);
    const std::uint8_t owner = units[*gi].owner;
    // FIXME: which ghost types may call a strike, and the approach to the target.
    if (std::any_of(nuke_strikes.begin(), nuke_strikes.end(),
                    [&](const NukeStrike& s) { return s.ghost == ghost; })) {
        return std::unexpected(SimError::ProducerBusy);
    }
    const auto silo = std::find_if(units.begin(), units.end(), [&](const SimUnit& u) {
        return u.alive && u.completed && u.owner == owner && u.unit_type == NUCLEAR_SILO &&
               u.has_nuke;
    });
    if (silo == units.end()) return std::unexpected(SimError::MissingRequirements);
    NukeStrike s;
    s.x = px_to_fixed(x);
    s.y = px_to_fixed(y);
    s.ghost = ghost;
    s.silo = silo->id;
    s.timer = STRIKE_START_TIMER;
    s.owner = owner;
    nuke_strikes.push_back(s);
    silo->has_nuke = false;
    return {};
}

// FIXME: placeholder until this phase is built.
void World::step_nukes() {}

}  // namespace vornakel::sim
