// The gamepad probe ("--gamepad-probe SECONDS"): a check of the gamepad set-up without the game.
// It describes the sources, prints every input it sees for SECONDS and a summary, all on
// standard output, and gives the exit status: 3 when no input came at all, else 0.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string_view>

#include "gamepad.hpp"
#include "retail_discovery.hpp"

namespace qm_view {

struct ProbeClock {
    std::function<std::chrono::nanoseconds()> now;  // a monotonic instant
    std::function<void(std::chrono::milliseconds)> sleep;

    static ProbeClock real();
};

// The probe over any frame source: `description` is the sources' line, `poll` gives one frame.
int run_probe(float seconds, std::string_view description, const std::function<PadFrame()>& poll,
              std::ostream& out, const ProbeClock& clock);

// The program's probe: opens the gamepad sources from `env` and runs on the real clock.
int gamepad_probe(float seconds, const vornakel::Env& env, std::ostream& out);

}  // namespace qm_view
