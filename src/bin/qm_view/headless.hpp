// What follows the App's construction: the first frame and its layout, then the choice of run. A
// scripted game, a scripted menu walk and a screenshot end the process here; a start screen is set
// up here and goes on to the window, as does a run with none of these options.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app.hpp"
#include "calibration.hpp"
#include "launch_options.hpp"
#include "render.hpp"

namespace qm_view {

// --- first frame (first_frame.cpp) ---

// The frame every run starts on and where it sits in the "--width" x "--height" output.
struct FirstFrame {
    vornakel::Framebuffer frame;
    bool supersampled = false;
};
// Sizes the first frame (a 16:9 cut of taller outputs, 3413 x 1920 for a supersampled
// screenshot), sets `frame_offset` and lays the game area out through App::update_view.
FirstFrame first_frame(App& app, const vornakel::LaunchOptions& options, const vornakel::Env& env);
// The start screen's first window frame: the camera centred on the local player's first live unit
// that is no resource, clamped to the map; unmoved when there is none.
void centre_start_camera(App& app);

// --- script files ---

inline constexpr std::uint64_t SCRIPT_CAP = std::uint64_t{1} << 20;
// The text of a script file: a regular file of at most SCRIPT_CAP bytes holding valid UTF-8;
// otherwise the reason it cannot be used.
std::expected<std::string, std::string> read_script(const std::filesystem::path& path);

// --- screen set-ups ---

// Every name with a set-up of its own, "menu" and "main" included (110).
const std::vector<std::string_view>& set_up_names();
// Sets up the named screen and draws it into `fb`; unknown names get the game screen of
// `map_index`.
void set_up_screen(App& app, std::string_view name, vornakel::Framebuffer& fb);
// The dialog the overlay and cursor draw over a screenshot: objectives 1, tips 2, game menu 3.
std::uint8_t shot_dialog_of(std::string_view name);

// --- benchmark and calibration ---

// The synthetic scroll input of benchmark frame `i`: the screen-edge direction in keyboard mode,
// the stick deflection in stick mode.
struct BenchScroll {
    GameInput input;
    std::optional<std::uint8_t> edge;
};
BenchScroll bench_scroll(std::uint64_t i, bool stick);

// The frame loop's fixture: three signed samples per pixel (red, green, blue).
using CalibrationFixture = vornakel::CalibrationFixture;
// Adds the samples to the frame's channels, each clamped to 0..255; a fixture of another size is
// passed over. True when it was applied.
bool apply_calibration(vornakel::Framebuffer& fb, const CalibrationFixture& fixture);

// The calibration fixture of an id (calibration::load); nothing when it cannot be had.
namespace calibration = vornakel::calibration;

// --- scripted runs ---

// Each runs its script to its end and gives the process's exit status.
int run_game_script(App& app, vornakel::Framebuffer& fb, const std::filesystem::path& path, std::string_view text);
int run_menu_script(App& app, vornakel::Framebuffer& fb, const std::filesystem::path& path, std::string_view text);

// --- dispatch ---

// Sets the pointer's screen-edge scroll direction (none: no edge scrolling).
void set_edge_scroll(App& app, std::optional<std::uint8_t> direction);

// What the dispatch calls; tests replace entries.
struct HeadlessParts {
    std::function<int(App&, vornakel::Framebuffer&, const std::filesystem::path&, std::string_view)> game_script =
        run_game_script;
    std::function<int(App&, vornakel::Framebuffer&, const std::filesystem::path&, std::string_view)> menu_script =
        run_menu_script;
    std::function<void(App&, std::string_view, vornakel::Framebuffer&)> set_up = set_up_screen;
    std::function<std::optional<CalibrationFixture>(std::string_view)> calibration_load = calibration::load;
    // Sets the App's screen-edge scroll direction (none: no edge scrolling).
    std::function<void(App&, std::optional<std::uint8_t>)> set_edge_scroll = qm_view::set_edge_scroll;
};

// The run after the App stands: the exit status of a headless run, or nothing when the window run
// follows (with the start screen set up, and `speed` 0 for "--freeze").
std::optional<int> dispatch_run(App& app, FirstFrame& first, const vornakel::LaunchOptions& options,
                                const vornakel::Env& env, std::ostream& err, const HeadlessParts& parts = {});

}  // namespace qm_view
