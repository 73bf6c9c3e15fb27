// Order bookkeeping of units. Operations are World members (sim/world.hpp).
#pragma once

#include "sim/world.hpp"
