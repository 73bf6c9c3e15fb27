// Weapons, ranges and the distances between units. Operations are World members and the free
// functions of sim/world.hpp.
#pragma once

#include "sim/world.hpp"
