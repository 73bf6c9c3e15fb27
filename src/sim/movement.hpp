// Unit movement and the extents that crowd separation reads. Operations are World members
// (sim/world.hpp).
#pragma once

#include "sim/world.hpp"
