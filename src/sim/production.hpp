// Training, research and upgrade queues of producers. Operations are World members
// (sim/world.hpp).
#pragma once

#include "sim/world.hpp"
