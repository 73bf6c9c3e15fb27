// Headless game scripts: a script text drives one match without a window. Each step synthesises
// game-screen input frames, draws them into an off-screen frame and adds a row to the step log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app.hpp"
#include "game_input.hpp"
#include "game_script_text.hpp"
#include "render.hpp"
#include "retail_discovery.hpp"
#include "ui.hpp"

namespace qm_view {

namespace game_script {

using Point = std::pair<std::int32_t, std::int32_t>;

inline constexpr std::string_view STEP_LOG_HEADER = "step\taction\tstate\n";
inline constexpr std::string_view CUE_LOG_HEADER = "tick\tkind\tcontent\n";

// The output folder: VK_WALK_DIR as given (empty included), else "script-output/game" below the
// per-user data root.
std::filesystem::path output_folder(const vornakel::Env& env);

// One run's state and the routines every step shares.
class Run {
public:
    using Draw = std::function<void(App&, vornakel::Framebuffer&)>;

    // `draw` replaces App::draw (benchmarks measure the steps without the drawing).
    Run(App& app, vornakel::Framebuffer& fb, std::filesystem::path out_dir, std::ostream& err, Draw draw = {});

    App& app;
    vornakel::Framebuffer& fb;
    const std::filesystem::path out_dir;
    std::ostream& err;

    std::string step_log{STEP_LOG_HEADER};
    std::string cue_log{CUE_LOG_HEADER};
    std::size_t cue_read = 0;     // cue queue entries already logged
    std::optional<Point> pointer;  // frame pixels; carried from step to step
    bool map_loaded = false;
    bool write_failed = false;     // a dump or screenshot could not be written

    // Loads the current map, shows the game screen, lays the frame out and draws it.
    void start();
    // Runs step `number` (its trimmed text) and adds its row to the step log.
    void step(std::size_t number, std::string_view text);
    // Writes "cues.tsv" and "game.tsv"; false (with a line on `err`) when one cannot be written.
    bool finish();

    // A frame with the script pointer and nothing else.
    GameInput idle_input() const;
    // One input frame: the App's pointer becomes the frame's, the game screen takes it, then a draw.
    void frame(const GameInput& in);
    void draw();
    // A script point as a frame point: minus the frame's offset inside the window.
    Point to_frame(std::int32_t x, std::int32_t y) const;
    // Button down, then up, at script point `p` less the window offset; that frame point becomes
    // the script pointer.
    void click(Point p, bool right, bool shift = false, bool ctrl = false);
    // The same at a point the step derived in frame pixels (from a unit, the view, the console).
    void click_frame(Point p, bool right, bool shift = false, bool ctrl = false);
    // A world pixel as a frame point, through the camera and the view's scales.
    Point world_to_frame(std::int64_t wx, std::int64_t wy) const;
    // The first control `id` of console layout `layout`, else `fallback`, in frame pixels.
    vornakel::ui::Rect console_rect(std::string_view layout, std::uint32_t id, vornakel::ui::Rect fallback) const;
    // The type name of a unit type; empty when the game data has none.
    std::string_view type_name(std::uint16_t unit_type) const;

private:
    Draw draw_;
};

// The centre of a rectangle, halves toward zero.
Point centre(const vornakel::ui::Rect& r);
// The point at percentages (px, py) of a rectangle, in integer arithmetic toward zero.
Point percent_point(const vornakel::ui::Rect& r, std::int32_t px, std::int32_t py);

// One step kind: its word and what it does with the step's words.
struct StepKind {
    std::string_view word;
    void (*run)(Run& run, std::span<const std::string_view> words);
};
// The pointer, unit-click and mapped-point steps (game_script_pointer.cpp).
std::span<const StepKind> pointer_steps();
// The step of a word, searched in every step table; none for an unknown word.
const StepKind* find_step(std::string_view word);

// The state summary that ends each row of the step log.
std::string state_summary(const App& app);

inline constexpr std::string_view UNIT_DUMP_HEADER = "id\towner\ttype\tx\ty\thp\torder\tpath\tnext\n";
// Mineral fields and ventium geysers.
bool is_resource_type(std::uint16_t unit_type);
// A name or map string as one TSV field: tab, CR and LF become blanks.
std::string tsv_field(std::string_view text);
// Appends the trigger cues queued beyond the run's cue read position to its cue log.
void log_new_cues(Run& run);
// The unit dump: the header, then one row per live unit in unit-list order.
std::string unit_dump(const App& app);
// The key, pad, simulation, world-edit and capture steps (game_script_steps.cpp).
std::span<const StepKind> key_steps();

// Runs the whole script (run_game_script with the process's environment and standard error);
// the exit status is 1 when the map did not load or a log could not be written, else 0.
int run_script(App& app, vornakel::Framebuffer& fb, std::string_view text, const vornakel::Env& env,
               std::ostream& err, Run::Draw draw = {});

}  // namespace game_script

}  // namespace qm_view
