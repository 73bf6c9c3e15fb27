// Lift-off and landing of Veveda buildings. Operations are World members (sim/world.hpp).
#pragma once

#include "sim/world.hpp"
