// Harvesting, building and repair by workers. Operations are World members (sim/world.hpp).
#pragma once

#include "sim/world.hpp"
