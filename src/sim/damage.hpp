// Hit resolution and unit death. Operations are World members (sim/world.hpp).
#pragma once

#include "sim/world.hpp"
