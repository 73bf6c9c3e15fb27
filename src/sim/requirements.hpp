// Requirement questions asked many times in a row, as a command card does: one pass over the
// units counts what a player owns, and every later question reads the counts.
#pragma once

#include <array>
#include <cstdint>

#include "sim/world.hpp"

namespace vornakel::sim {

// The answers of World::has_requirements for one player while the World stays unchanged. The
// units are counted on the first question that needs them.
class RequirementCensus {
public:
    RequirementCensus(const World& world, std::uint8_t player) : world_(world), player_(player) {}

    bool has_requirements(std::uint16_t unit_type) const;

private:
    void count() const;

    const World& world_;
    std::uint8_t player_;
    // Alive, completed units of the player by type; add-ons only while a building holds them.
    mutable std::array<std::uint32_t, UNIT_TYPES> owned_{};
    mutable bool counted_ = false;
};

}  // namespace vornakel::sim
