/*
 * Opens the gamepad sources and polls them about sixty times a second until the time is up,
 * writing a line for the input in each frame that has some. The loop takes its frames from a
 * function and its time from a ProbeClock, so it can run without a device or a real wait. The time
 * limit is tested before a poll, so a run of zero seconds polls nothing and returns 3. Counts and
 * pointer movement gathered on the way feed the closing summary and the exit status.
 */
#include "gamepad_probe.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <utility>

#include <fmt/format.h>

namespace qm_view {

ProbeClock ProbeClock::real() {
    return {[] { return std::chrono::steady_clock::now().time_since_epoch(); },
            [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
}

namespace {

void line(std::ostream& out, std::string_view text) { out << "gamepad: " << text << '\n'; }

// Adding +0 turns a rounded -0 into 0: a summary never shows "-0".
float whole(float v) { return std::round(v) + 0.0f; }

}  // namespace

int run_probe(float seconds, std::string_view description, const std::function<PadFrame()>& poll,
              std::ostream& out, const ProbeClock& clock) {
    line(out, description);
    out.flush();
    // The start is read after the description is written, so slow output there does not eat into
    // the probe's time.
    const std::chrono::nanoseconds start = clock.now();
    std::uint32_t active = 0;
    std::uint32_t edges = 0;
    float moved_x = 0;
    float moved_y = 0;
    for (;;) {
        const auto elapsed = clock.now() - start;
        const auto whole_seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
        // Whole seconds and the rest are converted apart, which keeps the fraction exact enough:
        // 2.5 s becomes 2 + 500000000 / 1e9 = 2.5.
        const float t = static_cast<float>(whole_seconds.count()) +
                        static_cast<float>((elapsed - whole_seconds).count()) / 1'000'000'000.0f;
        // Zero, a negative time and NaN end at once.
        if (!(seconds > t))
            break;
        const PadFrame f = poll();
        if (f.active) {
            ++active;
            moved_x += f.pointer.x;
            moved_y += f.pointer.y;
            for (panewick::Key k : f.keys) {
                ++edges;
                line(out, fmt::format("pressed {}", panewick::key_name(k)));
            }
            // A key that is also in f.keys already has its "pressed" line, so it gets no second
            // one here.
            for (panewick::Key k : f.menu_keys)
                if (std::ranges::find(f.keys, k) == f.keys.end())
                    line(out, fmt::format("menu {}", panewick::key_name(k)));
            const std::pair<bool, std::string_view> flag_lines[] = {
                {f.a_held, "south held (left click)"},
                {f.a_pressed, "primary (A)"},
                {f.x_pressed, "smart order (X)"},
                {f.y_pressed, "attack-move (Y)"},
                {f.lb_pressed || f.rb_pressed, "action radials (LB/RB)"},
                {f.rt_pressed, "shortcut radial (RT)"},
                {f.lt_held, "group radial / add (LT)"},
                {f.view_pressed, "minimap pointer (View)"},
            };
            for (const auto& [on, text] : flag_lines)
                if (on)
                    line(out, text);
            const auto& d = f.dpad_pressed;
            if (std::ranges::any_of(d, [](bool b) { return b; }))
                line(out, fmt::format("d-pad ({}, {}, {}, {})", d[0], d[1], d[2], d[3]));
            if (f.pan.x != 0 || f.pan.y != 0)
                line(out, fmt::format("pan ({}, {})", f.pan.x, f.pan.y));
            // Flushing per active frame shows input as it happens even when the output is
            // buffered.
            out.flush();
        }
        clock.sleep(std::chrono::milliseconds(16));
    }
    // Rounding first sends halves away from zero: 2.5 prints as 3, where the format alone would
    // give 2.
    line(out, fmt::format("{} active frames, {} edge presses, cursor moved ({:.0f}, {:.0f})", active, edges,
                          whole(moved_x), whole(moved_y)));
    out.flush();
    return active == 0 ? 3 : 0;
}

int gamepad_probe(float seconds, const vornakel::Env& env, std::ostream& out) {
    Gamepad pad = Gamepad::open(env);
    return run_probe(seconds, pad.describe(), [&pad] { return pad.poll(); }, out, ProbeClock::real());
}

}  // namespace qm_view
