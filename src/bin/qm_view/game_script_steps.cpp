// The game script's key and pad steps, the steps that advance or edit the simulation, and the
// captures (screenshots and unit dumps).
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/files.hpp"
#include "debug_form.hpp"
#include "game_script.hpp"

namespace qm_view::game_script {

namespace {

using Words = std::span<const std::string_view>;
using panewick::Key;

constexpr std::uint16_t NUCLEAR_SILO = 108;
// Upper bound on the steps one wait may run, so a goal that is never reached still lets the script
// go on.
constexpr int WAIT_MINERALS_STEPS = 6000;

// Plays one frame with the key in an otherwise idle input. A name script_key does not know becomes
// Key::Unknown, and the frame still runs.
void key_frame(Run& run, Words w, bool alt, bool ctrl) {
    GameInput in = run.idle_input();
    in.keys = {script_key(name_word(w))};
    in.alt = alt;
    in.ctrl = ctrl;
    run.frame(in);
}

void key(Run& run, Words w) { key_frame(run, w, false, false); }
void alt_key(Run& run, Words w) { key_frame(run, w, true, false); }
void ctrl_key(Run& run, Words w) { key_frame(run, w, false, true); }

void hold(Run& run, Words w) {
    const std::string_view arrow = name_word(w);
    GameInput in = run.idle_input();
    in.left = arrow == "Left";
    in.right = arrow == "Right";
    in.up = arrow == "Up";
    in.down = arrow == "Down";
    // A missing, malformed, zero or negative count becomes one frame: "hold:Left" runs 1,
    // "hold:Left:30" runs 30.
    const std::int32_t frames = std::max(int_word(w, 2), 1);
    for (std::int32_t i = 0; i < frames; ++i)
        run.frame(in);
}

// Plays a press as two frames, one with the control down and one with nothing pressed.
// pad_pointer_mode is switched on first and stays on after the step.
void pad(Run& run, Words w) {
    run.app.pad_pointer_mode = true;
    const std::string_view b = name_word(w);
    GameInput in = run.idle_input();
    PadFrame& f = in.pad;
    f.active = true;
    f.a_pressed = b == "a";
    f.b_pressed = b == "b";
    f.x_pressed = b == "x";
    f.y_pressed = b == "y";
    f.lb_pressed = b == "lb";
    f.rb_pressed = b == "rb";
    // LT is a held modifier here, with no pressed flag of its own, and it also sets shift for the
    // frame.
    f.lt_held = b == "lt";
    in.shift = f.lt_held;
    f.rt_pressed = b == "rt";
    f.start_pressed = b == "menu";
    f.view_pressed = b == "view";
    f.dpad_pressed = {b == "left", b == "right", b == "up", b == "down"};
    // Stick words are hundredths with y positive downwards: "pad:stick:50:-100" gives (0.5, -1.0),
    // half right and fully up. Neither a dead zone nor a clamp is applied here.
    if (b == "stick")
        f.left_stick = {static_cast<float>(int_word(w, 2)) / 100.0f, static_cast<float>(int_word(w, 3)) / 100.0f};
    run.frame(in);
    // The release frame keeps the pad active, so what reads it sees the buttons and LT let go
    // instead of a pad that went quiet.
    GameInput released = run.idle_input();
    released.pad.active = true;
    run.frame(released);
}

// Cues are logged after every single step, while after_steps and the drawing run once for the
// whole batch, even when the count is zero or negative.
void ticks(Run& run, Words w) {
    const std::int32_t n = int_word(w, 1);
    for (std::int32_t i = 0; i < n; ++i) {
        run.app.step_once();
        log_new_cues(run);
    }
    run.app.after_steps();
    run.draw();
}

// The goal is tested before each step, so minerals already at or above it cost no step. Without a
// local player the loop uses up its whole limit.
void wait_minerals(Run& run, Words w) {
    const std::int32_t goal = int_word(w, 1);
    App& app = run.app;
    for (int i = 0; i < WAIT_MINERALS_STEPS; ++i) {
        const auto local = app.local_index();
        if (local && app.world.players[*local].minerals >= goal)
            break;
        app.step_once();
    }
    app.after_steps();
    run.draw();
}

void camera(Run& run, Words w) {
    run.app.camera = {int_word(w, 1), int_word(w, 2)};
    run.app.clamp_camera();
    run.draw();
}

// Reads owner, type, x and y from words 1 to 4 and returns the new unit's index in world.units, or
// none if nothing was placed.
std::optional<std::size_t> spawn_unit(Run& run, Words w) {
    // A negative owner becomes 0 and a large one keeps its low byte, so 257 means owner 1.
    const auto owner = static_cast<std::uint8_t>(std::max(int_word(w, 1), 0) & 0xFF);
    // The range is checked before the narrowing cast below, which would turn 65536 into type 0.
    const std::int32_t type = std::max(int_word(w, 2), 0);
    if (type > 0xFFFF)
        return std::nullopt;  // outside every unit table
    auto spawned = run.app.world.spawn_px(owner, static_cast<std::uint16_t>(type), int_word(w, 3), int_word(w, 4));
    if (!spawned)
        return std::nullopt;
    return *spawned;
}

void spawn(Run& run, Words w) {
    (void)spawn_unit(run, w);
    run.frame(run.idle_input());
}

// Spawns a unit, then rewrites it as a building under construction, with word 5 as the percentage
// already done. If the spawn fails, only the idle frame runs.
void site(Run& run, Words w) {
    if (const auto index = spawn_unit(run, w)) {
        vornakel::sim::SimUnit& u = run.app.world.units[*index];
        const std::uint32_t total = run.app.world.unit_stats(u.unit_type).build_time;
        const std::uint32_t pct = static_cast<std::uint32_t>(std::clamp(int_word(w, 5), 0, 99));
        u.completed = false;
        u.work_time_total = static_cast<std::int32_t>(total);
        // The timer holds the work left. With a build time of 600 and 25 percent done it is 75 *
        // 600 / 100 = 450. Multiplying first keeps the integer division from losing the fraction.
        u.work_timer = static_cast<std::int32_t>((100 - pct) * total / 100);
    }
    run.frame(run.idle_input());
}

// Applies to every silo in the unit list, whoever owns it.
void arm_silos(Run& run, Words) {
    for (vornakel::sim::SimUnit& u : run.app.world.units)
        if (u.unit_type == NUCLEAR_SILO) {
            u.completed = true;
            u.addon_attached = true;
            u.has_nuke = true;
        }
    run.frame(run.idle_input());
}

// The step was already cut at each ':', so the words are joined with colons again: "cheat:a:b"
// sends "a:b".
void cheat(Run& run, Words w) {
    std::string line;
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (i > 1)
            line += ':';
        line += w[i];
    }
    run.app.send_chat(line);
    run.frame(run.idle_input());
}

// The capture's file name, or none (with a line on the run's error stream) for one that would
// leave the output folder or cut the path short.
std::optional<std::string> capture_name(Run& run, Words w, std::string_view fallback) {
    // The fallback stands in only for an absent word; a present but empty one is used as it is.
    const std::string_view name = w.size() > 1 ? w[1] : fallback;
    if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        run.err << fmt::format("game script: bad file name {}\n", debug_form::quoted(name));
        return std::nullopt;
    }
    return std::string(name);
}

// Draws a fresh frame before saving, with the cursor painted last so that it lies on top. A failed
// write is reported and recorded in write_failed, and the script continues.
void write_shot(Run& run, Words w, bool with_cursor) {
    const auto name = capture_name(run, w, "frame");
    if (!name)
        return;
    run.draw();
    if (with_cursor) {
        run.app.pointer = run.pointer;
        run.app.draw_cursor(run.fb);
    }
    const std::string file = "shot-" + *name + ".bmp";
    if (auto written = run.fb.write_bmp(run.out_dir / file); !written) {
        run.err << fmt::format("{} write failed: {}\n", file, written.error().message());
        run.write_failed = true;
    }
}

void shot(Run& run, Words w) { write_shot(run, w, false); }
void shot_cursor(Run& run, Words w) { write_shot(run, w, true); }

void dump_units(Run& run, Words w) {
    const auto name = capture_name(run, w, "units");
    if (!name)
        return;
    const std::string text = unit_dump(run.app);
    const std::string file = *name + ".tsv";
    // A view of the text's own storage, so the text must live until the write returns.
    const auto bytes = vornakel::ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (auto written = vornakel::write_file_atomic(run.out_dir / file, bytes); !written) {
        run.err << fmt::format("{} write failed: {}\n", file, written.error().message());
        run.write_failed = true;
    }
}

// Pairs each step word with its handler; a new step needs a row here to be found.
constexpr std::array STEPS{
    StepKind{"key", key},
    StepKind{"alt-key", alt_key},
    StepKind{"ctrl-key", ctrl_key},
    StepKind{"hold", hold},
    StepKind{"pad", pad},
    StepKind{"ticks", ticks},
    StepKind{"wait-minerals", wait_minerals},
    StepKind{"camera", camera},
    StepKind{"spawn", spawn},
    StepKind{"site", site},
    StepKind{"arm-silos", arm_silos},
    StepKind{"cheat", cheat},
    StepKind{"shot", shot},
    StepKind{"shot-cursor", shot_cursor},
    StepKind{"dump-units", dump_units},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const StepKind> key_steps() { return STEPS; }

}  // namespace qm_view::game_script
