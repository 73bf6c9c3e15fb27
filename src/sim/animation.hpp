// Unit animation in the simulation: each unit's own animation-script state, started from its
// type's image script and advanced once per tick. Operations are World members (sim/world.hpp).
#pragma once

#include "sim/world.hpp"
