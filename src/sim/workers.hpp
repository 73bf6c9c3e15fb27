// Harvesting, building and repair by workers. Operations are World members (sim/world.hpp).
#pragma once

#include "sim/world.hpp"

namespace vornakel::sim {

// While one lives, the mining searches of the World's order phase on this thread look through
// lists of the mineral fields, town halls and running miners made when it started, instead of
// every unit.
class GatherPhase {
public:
    explicit GatherPhase(World& w);
    ~GatherPhase();
    GatherPhase(const GatherPhase&) = delete;
    GatherPhase& operator=(const GatherPhase&) = delete;
};

}  // namespace vornakel::sim
