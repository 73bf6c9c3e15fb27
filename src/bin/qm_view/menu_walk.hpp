// Headless menu walks: a script text drives the front end without a window. Each step feeds one
// frame of menu input, lays out and draws the menu frame and adds a row to the walk log.
#pragma once

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app.hpp"
#include "menu_walk_text.hpp"
#include "menu_input.hpp"
#include "panewick/key.hpp"
#include "render.hpp"
#include "retail_discovery.hpp"

namespace qm_view::menu_walk {

inline constexpr std::string_view WALK_LOG_HEADER = "step\taction\tscreen\tsounds\tstate\n";
inline constexpr std::string_view SOUNDS_HEADER = "cue\tloaded_samples\n";

// The one-line summary of the App that ends each walk-log row: the screen part, and the flow part
// when the App is not in the menus.
std::string state_text(const App& app);
// The ready-room clock in ms: the fixed one, else the time since the room started less 1050, at
// least 0.
std::uint64_t ready_clock(const App& app);

// How many names at the end of the played-sound log are new since it had `mark` entries. The log
// drops its oldest half when full, so a log shorter than the mark was cut once in between; the
// count never exceeds the log.
std::size_t fresh_sounds(std::size_t mark, std::size_t length);
// The screen's name: its debug text up to the first '{' or blank.
std::string screen_name(const vornakel::menu::MenuScreen& screen);

// One walk's state and its steps.
class Walk {
public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    Walk(App& app, vornakel::Framebuffer& fb, std::filesystem::path out_dir, std::ostream& out, std::ostream& err,
         bool report_fps, Sleep sleep);

    // Makes the output folder, writes "sounds.tsv" and starts the log.
    void start();
    // Runs step `number` (its trimmed text), its common frame, and adds its row to the log.
    void step(std::size_t number, std::string_view text);
    // Writes "walk.tsv", prints the log and flushes the profiles; 0, or 1 when a write failed.
    int finish();

    const std::string& log() const { return log_; }
    // Replaces App::handle_menu_input (tests record the frames).
    std::function<void(const MenuInput&)> input;
    std::optional<Point> pointer;
    bool held = false;

private:
    void frame(std::size_t number, std::string_view text, std::vector<panewick::Key> keys, std::int32_t wheel,
               bool button);
    void give(const MenuInput& in);
    void draw();
    void lay_out();
    void shot(std::string_view name);
    void wait(std::uint64_t ms, bool drawing);
    void win();
    void progress(std::string_view arg);
    void lan_map(std::string_view arg);
    void lan_peer(std::string_view arg);
    void intro_end();
    bool write(const std::filesystem::path& path, std::string_view text, std::string_view label);

    App& app_;
    vornakel::Framebuffer& fb_;
    std::filesystem::path out_dir_;
    std::ostream& out_;
    std::ostream& err_;
    bool report_fps_;
    Sleep sleep_;
    std::string prev_screen_;
    std::size_t sound_mark_ = 0;  // the played-sound log's length after the previous step
    std::string log_{WALK_LOG_HEADER};
    bool failed_ = false;
};

// The whole walk; the exit status (0, or 1 when an output could not be written).
int run(App& app, vornakel::Framebuffer& fb, std::string_view text, const vornakel::Env& env, std::ostream& out,
        std::ostream& err, Walk::Sleep sleep = {});

}  // namespace qm_view::menu_walk
