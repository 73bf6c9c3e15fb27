// The choice of run after the App stands, the screenshot's set-up, benchmark, calibration and
// output, and the reading of script files.
#include "headless.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/utf8.hpp"
#include "reference.hpp"

namespace qm_view {

namespace {

using Ms = std::chrono::duration<double, std::milli>;

constexpr double SLOW_FRAME_MS = 16.7;
// Frames before the scroll direction flips: 0 to 119 go one way, 120 to 239 the other.
constexpr std::uint64_t SCROLL_PERIOD = 120;
constexpr std::int32_t STICK_DEFLECTION = 14;

// Names that set up a front-end screen; the rest of the table are game screens.
constexpr std::string_view FRONT_END[] = {
    "briefing", "collections", "collections-announcers", "collections-pimbrook", "countdown", "create",
    "credits", "episode", "episode-expansion-hover-vedadod", "episode-expansion-hover-veveda",
    "episode-expansion-hover-vare", "episode-hover-vedadod", "episode-hover-veveda", "episode-hover-vare",
    "episode-locked-vare", "gametype", "gametype-hover-expansion", "hotkeys", "hotkeys-vedadod",
    "hotkeys-vedadod-probe", "hotkeys-reset-dialog", "hotkeys-veveda", "hotkeys-veveda-cc",
    "hotkeys-veveda-hover-fab", "hotkeys-veveda-marine", "hotkeys-veveda-fab", "hotkeys-veveda-fab-move",
    "hotkeys-veveda-fab-move-unbound", "hotkeys-vare", "hotkeys-vare-larva", "hotkeys-vare-larva-cards", "intro",
    "intro-expansion", "intro-tarrowin", "intro-title", "lan", "lobby", "lobby-chat", "lobby-trappers", "main",
    "menu", "menu-hover-exit", "menu-hover-multi", "menu-hover-single", "mission", "mission-live",
    "mission-live-scrolled", "options", "options-display-open", "options-game", "options-language-dialog",
    "options-language-open", "options-network", "options-reset", "options-sound", "options-speed",
    "options-tooltip-confine", "options-tooltip-display", "options-tooltip-scaling",
    "options-tooltip-sensitivity", "options-video", "ready", "registry", "registry-name-taken",
    "registry-new-id", "registry-new-id-typed", "replays", "saved", "score", "score-defeat", "score-victory",
    "stats",
};
// Shares no name with FRONT_END. set_up_names joins the two tables without dropping duplicates,
// and set_up_screen asks FRONT_END first, so a name put in both would be listed twice and never
// reach the game branch.
constexpr std::string_view IN_GAME[] = {
    "defeat", "game-error", "gamemenu", "gamemenu-end", "gamemenu-exit", "gamemenu-help", "gamemenu-keys",
    "gamemenu-load", "gamemenu-mp", "gamemenu-mp-end", "gamemenu-network", "gamemenu-objectives",
    "gamemenu-quit", "gamemenu-save", "gamemenu-tips", "hud", "ingame", "ingame-vedadod",
    "ingame-vedadod-tip-minimap", "ingame-vedadod-tip-probe", "ingame-vedadod-tip-shields", "ingame-veveda",
    "ingame-veveda2", "ingame-transmission", "ingame-vare", "leaderboard", "leaderboard-marines",
    "lose-dialog", "objectives", "pause", "replay", "select-cc", "selection", "tips", "trigger-objective",
    "trigger-text", "victory", "win-dialog",
};

// A linear search for the exact name, so the tables need not be sorted and a prefix does not
// match.
bool listed(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Sets the same three flags as show_game, so either call fully undoes the other; the difference is
// menu_shown.
void show_front_end(App& app) {
    app.intro_playing = false;
    app.menu_shown = true;
    app.briefing_shown = false;
}

void show_game(App& app) {
    app.intro_playing = false;
    app.menu_shown = false;
    app.briefing_shown = false;
}

// An index past the end becomes the last map: with 3 maps, 7 gives 2. The empty test has to come
// first because size() - 1 would wrap round at zero, and the minimum is taken in 64 bits so that
// narrowing cannot turn a huge number into a small index.
std::size_t clamped_map(const App& app, std::uint64_t n) {
    return app.maps.empty() ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(n, app.maps.size() - 1));
}

// Runs update and draw `frames` times on the same framebuffer, timing the two apart with the App's
// own clock, then writes totals to `err`. The last frame drawn stays in `fb`, where dispatch_run
// goes on to calibrate and save it.
void run_bench(App& app, std::string_view name, vornakel::Framebuffer& fb, std::uint64_t frames,
               const vornakel::Env& env, std::ostream& err, const HeadlessParts& parts) {
    // Any value turns scrolling on; "pad" picks the stick, other values the screen edge.
    const auto scroll = env.utf8("VK_BENCH_SCROLL");
    const bool stick = scroll == "pad";
    const bool slow_lines = env.utf8("VK_BENCH_SLOW").has_value();
    double update_sum = 0, draw_sum = 0, worst = 0, worst_after_10 = 0;
    std::uint64_t slow = 0, travel = 0;
    const auto camera_start = app.camera;
    for (std::uint64_t i = 0; i < frames; ++i) {
        const auto before = app.camera;
        if (scroll) {
            // The input is fed in before t0 is read, so its cost stays out of the update time.
            BenchScroll s = bench_scroll(i, stick);
            parts.set_edge_scroll(app, s.edge);
            app.handle_game_input(s.input);
        }
        const auto t0 = app.now();
        app.update();
        const auto t1 = app.now();
        app.draw(fb);
        const auto t2 = app.now();
        const double update_ms = Ms(t1 - t0).count();
        const double frame_ms = update_ms + Ms(t2 - t1).count();
        update_sum += update_ms;
        draw_sum += Ms(t2 - t1).count();
        worst = std::max(worst, frame_ms);
        // Leaves out frames 0 to 9, so a run of ten frames or fewer reports 0.00 for this figure.
        if (i >= 10)
            worst_after_10 = std::max(worst_after_10, frame_ms);
        // Adds the distance moved along both axes: (10, 20) to (13, 16) counts 3 + 4 = 7. Summing
        // frame by frame keeps the way out and the way back from cancelling, and widening before
        // the subtraction keeps the difference from overflowing.
        if (scroll)
            travel += static_cast<std::uint64_t>(std::abs(std::int64_t{app.camera.first} - before.first)) +
                      static_cast<std::uint64_t>(std::abs(std::int64_t{app.camera.second} - before.second));
        if (frame_ms > SLOW_FRAME_MS) {
            ++slow;
            if (slow_lines)
                err << fmt::format("slow frame {}: {:.1f} ms (update {:.1f}) camera ({}, {}) tick {}\n", i, frame_ms,
                                   update_ms, app.camera.first, app.camera.second, app.world.tick);
        }
    }
    if (scroll)
        err << fmt::format("bench scroll: camera ({}, {}) -> ({}, {}), {} px moved\n", camera_start.first,
                           camera_start.second, app.camera.first, app.camera.second, travel);
    // At least 1, so that a benchmark of zero frames prints averages of 0.00 instead of dividing
    // zero by zero.
    const double n = static_cast<double>(std::max<std::uint64_t>(frames, 1));
    err << fmt::format("bench after 10 frames: worst {:.2f} ms; {} frames over 16.7 ms\n", worst_after_10, slow);
    err << fmt::format("bench {} {}x{}: {} frames, update {:.2f} ms, draw {:.2f} ms, worst {:.2f} ms, tick {}\n",
                       name, fb.width, fb.height, frames, update_sum / n, draw_sum / n, worst, app.world.tick);
}

// Adds a calibration fixture to the finished frame. VK_RAW_RENDER wins over a given id, and on a
// missing id, a failed load or another size the frame is left as it was. VK_PROFILE only adds
// progress lines.
void calibrate(App& app, vornakel::Framebuffer& fb, const vornakel::Env& env, std::ostream& err,
               const HeadlessParts& parts) {
    const bool profile = env.utf8("VK_PROFILE").has_value();
    if (profile)
        err << "calibration: call\n";
    if (env.utf8("VK_RAW_RENDER"))
        return;
    const auto id = env.utf8("VK_CALIBRATED_CAPTURE");
    if (!id) {
        if (profile)
            err << "calibration: no key\n";
        return;
    }
    // Noted before the load, so an id that fails to load is noted as well.
    app.note_call(fmt::format("calibration::load {}", *id));
    const auto fixture = parts.calibration_load(*id);
    if (!fixture) {
        if (profile)
            err << fmt::format("calibration: load failed {}\n", *id);
        return;
    }
    if (fixture->width != fb.width || fixture->height != fb.height)
        return;
    if (profile)
        err << fmt::format("calibration {}: {}x{}\n", *id, fixture->width, fixture->height);
    apply_calibration(fb, *fixture);
}

// Needs options.shot to hold a path, which dispatch_run tests before the call. Gives the exit
// status: 0 when written, 1 when the file could not be.
int write_shot(const App& app, const FirstFrame& first, const vornakel::LaunchOptions& options,
               std::ostream& err) {
    const std::filesystem::path path = *options.shot;
    // The clamp makes the cast lossless and turns a width of 0 into 1, so the output has at least
    // one pixel; the height follows the same rule.
    const auto w = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(options.width, 1, std::numeric_limits<std::int32_t>::max()));
    const auto h = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(options.height, 1, std::numeric_limits<std::int32_t>::max()));
    const vornakel::Framebuffer& frame = first.frame;
    std::expected<void, vornakel::FileError> written;
    // A frame that already has the output's size and no offset is written as it stands. Any other
    // is first composed into a buffer of the requested size, scaled if it was supersampled and
    // placed at the offset if not.
    if (app.frame_offset == std::pair<std::int32_t, std::int32_t>{0, 0} && frame.width == w && frame.height == h) {
        written = frame.write_bmp(path);
    } else {
        vornakel::Framebuffer out;
        out.width = w;
        out.height = h;
        vornakel::render::present_into(frame, w, h, app.frame_offset.first, app.frame_offset.second, out.pixels,
                                       first.supersampled ? vornakel::render::Placement::Scaled
                                                          : vornakel::render::Placement::AtOffset);
        written = out.write_bmp(path);
    }
    if (!written) {
        err << fmt::format("cannot write {}: {}\n", path.string(), written.error().message());
        return 1;
    }
    err << fmt::format("screenshot: {} ({}x{})\n", path.string(), w, h);
    return 0;
}

}  // namespace

// The error text is the tail of a sentence: dispatch_run prints it after "cannot read script" and
// the file's name.
std::expected<std::string, std::string> read_script(const std::filesystem::path& path) {
    auto bytes = vornakel::read_file(path, SCRIPT_CAP);
    if (!bytes) {
        const vornakel::FileError& e = bytes.error();
        switch (e.kind) {
        case vornakel::FileError::Kind::NotFound:
            return std::unexpected(std::string("not found"));
        case vornakel::FileError::Kind::TooLarge:
            return std::unexpected(fmt::format("larger than {} bytes", SCRIPT_CAP));
        // Leaves the switch for the return below, which passes on the detail of the read error.
        case vornakel::FileError::Kind::Io:
            break;
        }
        return std::unexpected(e.detail);
    }
    if (!vornakel::is_valid_utf8(vornakel::ByteSpan(*bytes)))
        return std::unexpected(std::string("not valid UTF-8"));
    return std::string(bytes->begin(), bytes->end());
}

const std::vector<std::string_view>& set_up_names() {
    // Built on the first call and kept for the life of the process. The views point at string
    // literals, so they stay valid as long.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all(std::begin(FRONT_END), std::end(FRONT_END));
        all.insert(all.end(), std::begin(IN_GAME), std::end(IN_GAME));
        std::sort(all.begin(), all.end());
        return all;
    }();
    return names;
}

// The order of the tests matters. "menu", "main", "score-defeat" and "score-victory" are also in
// FRONT_END, so their own branches must come before the lookup there or they would get the general
// set-up.
void set_up_screen(App& app, std::string_view name, vornakel::Framebuffer& fb) {
    if (name == "menu" || name == "main") {
        app.note_call("set_up main");
        show_front_end(app);
        app.menu_screen = vornakel::menu::Main{};
        app.draw_menu_screen(fb);
    } else if (name.starts_with("mp-") || name == "score-defeat" || name == "score-victory") {
        app.mp_shot(name, fb);
    } else if (listed(FRONT_END, name)) {
        app.note_call(fmt::format("set_up {}", name));
        show_front_end(app);
        set_up_reference_front_end(app, name);
        // Enters the editor for this exact name, after the reference state is in place and before
        // the draw that has to show it.
        if (name == "hotkeys")
            app.enter_hotkey_editor();
        app.draw_menu_screen(fb);
    } else if (listed(IN_GAME, name)) {
        app.note_call(fmt::format("set_up {}", name));
        // The map is loaded here when there is no reference game for the name. show_game follows
        // both ways, so the flags hold at the draw whatever the set-up left in them.
        if (!set_up_reference_game(app, name, fb))
            app.load_map(app.map_index);
        show_game(app);
        app.draw(fb);
    } else if (name.starts_with("hotkeys-any-")) {
        app.note_call(fmt::format("set_up hotkeys-any {}", name));
        show_front_end(app);
        app.draw_menu_screen(fb);
    } else {
        app.note_call(fmt::format("set_up fallback {}", name));
        app.load_map(app.map_index);
        show_game(app);
        // Unlike the listed game screens, the fallback runs one update before it draws.
        app.update();
        app.draw(fb);
    }
}

// Matches whole names: "gamemenu" gives 3, but "gamemenu-help" gives 0 like the rest.
std::uint8_t shot_dialog_of(std::string_view name) {
    if (name == "objectives")
        return 1;
    if (name == "tips")
        return 2;
    if (name == "gamemenu")
        return 3;
    return 0;
}

// Depends on the frame number and mode alone, so runs of equal length get equal input. Frame 119
// gives 119 / 120 = 0, which is even, so down and right; frame 120 gives 1 and turns back; frame
// 240 gives 2 and goes down and right again.
BenchScroll bench_scroll(std::uint64_t i, bool stick) {
    const bool down_right = (i / SCROLL_PERIOD) % 2 == 0;
    BenchScroll out;
    // `edge` stays empty in this mode, so run_bench switches edge scrolling off while the stick
    // pans.
    if (stick) {
        const std::int32_t d = down_right ? STICK_DEFLECTION : -STICK_DEFLECTION;
        out.input.pad.active = true;
        out.input.pad.pan = {d, d};
        out.input.pad_motion = {static_cast<float>(d), static_cast<float>(d)};
    } else {
        out.edge = down_right ? 3 : 7;
    }
    return out;
}

// The sizes are compared before the first write, so a refused fixture leaves no half-changed
// frame. A 2 x 2 frame needs 4 * 3 = 12 samples.
bool apply_calibration(vornakel::Framebuffer& fb, const CalibrationFixture& fixture) {
    const std::size_t n = std::size_t{fb.width} * fb.height;
    if (fixture.width != fb.width || fixture.height != fb.height || fixture.samples.size() != n * 3)
        return false;
    // The sum is formed as a signed number before clamping: 250 + 10 is held at 255, and 5 - 20 =
    // -15 at 0, where an unsigned sum would wrap to a huge value.
    const auto add = [](std::uint32_t channel, std::int16_t sample) {
        return static_cast<std::uint32_t>(std::clamp<std::int32_t>(static_cast<std::int32_t>(channel) + sample, 0, 255));
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = fb.pixels[i];
        const std::int16_t* s = fixture.samples.data() + 3 * i;
        // The pixel is rebuilt from three channels, so its top byte becomes 0.
        fb.pixels[i] = (add((p >> 16) & 0xFF, s[0]) << 16) | (add((p >> 8) & 0xFF, s[1]) << 8) | add(p & 0xFF, s[2]);
    }
    return true;
}

// Splits the text at commas and collects the pieces that are whole numbers, passing over the
// others: "10, x, 20" gives (10, 20). The camera changes if exactly two remain; "5" and "1,2,3"
// return false and leave it alone.
bool App::cam_override(std::string_view text) {
    std::vector<std::int32_t> numbers;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (true) {
        const std::size_t comma = text.find(',');
        std::string_view piece = text.substr(0, comma);
        while (!piece.empty() && space(piece.front()))
            piece.remove_prefix(1);
        while (!piece.empty() && space(piece.back()))
            piece.remove_suffix(1);
        // from_chars takes a "-" but not a "+".
        if (piece.starts_with('+') && !piece.substr(1).starts_with('-'))
            piece.remove_prefix(1);
        std::int32_t v = 0;
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        // The end test refuses trailing text such as "12px", and the error code refuses values
        // outside 32 bits such as 3000000000.
        if (!piece.empty() && ec == std::errc{} && end == piece.data() + piece.size())
            numbers.push_back(v);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    if (numbers.size() != 2)
        return false;
    camera = {numbers[0], numbers[1]};
    return true;
}

void set_edge_scroll(App& app, std::optional<std::uint8_t> direction) { app.edge_scroll = direction; }

// The first option that applies decides: game script, menu script, then screenshot or start
// screen. Their order here is their priority when several are given.
std::optional<int> dispatch_run(App& app, FirstFrame& first, const vornakel::LaunchOptions& options,
                                const vornakel::Env& env, std::ostream& err, const HeadlessParts& parts) {
    // Gives 2 for a script that cannot be read, apart from the 1 of a failed screenshot; otherwise
    // the runner's own status is passed on.
    const auto scripted = [&](const std::string& file, const auto& runner) -> int {
        auto text = read_script(file);
        if (!text) {
            err << fmt::format("cannot read script {}: {}\n", file, text.error());
            return 2;
        }
        return runner(app, first.frame, file, *text);
    };
    if (options.game_script) {
        if (options.shot_map)
            app.map_index = clamped_map(app, *options.shot_map);
        return scripted(*options.game_script, parts.game_script);
    }
    if (options.menu_script) {
        show_front_end(app);
        app.menu_screen = vornakel::menu::Main{};
        app.menu_cursor = 0;
        return scripted(*options.menu_script, parts.menu_script);
    }
    if (options.shot || options.start_screen) {
        // Screenshots and start screens select the profile bearing the second fresh name; if none
        // has it, the selection stays.
        auto& profiles = app.profiles.profiles;
        const auto second = std::find_if(profiles.begin(), profiles.end(), [](const auto& p) {
            return p.name == vornakel::profile::FRESH_NAMES[1];
        });
        if (second != profiles.end())
            app.profiles.selected = static_cast<std::size_t>(second - profiles.begin());
        // A start screen wins over the screenshot's screen name when both are given.
        const std::string name = options.start_screen.value_or(options.shot_screen);
        if (options.shot_map)
            app.map_index = clamped_map(app, *options.shot_map);
        // Set before the scene is drawn: the screenshot is that first frame, capture panel and all.
        app.shot_dialog = shot_dialog_of(name);
        parts.set_up(app, name, first.frame);
        // A value that does not parse as a number skips the benchmark without a message. The
        // benchmark redraws the frame, so it has to run before calibration, whose samples it would
        // otherwise paint over.
        if (const auto bench = env.utf8("VK_BENCH"))
            if (const auto frames = vornakel::launch::parse_unsigned(*bench))
                run_bench(app, name, first.frame, *frames, env, err, parts);
        calibrate(app, first.frame, env, err, parts);
        if (options.shot)
            return write_shot(app, first, options, err);
    }
    // Reached by window runs alone, since scripts and screenshots have returned by now; --freeze
    // therefore does not touch their speed.
    if (options.freeze)
        app.game_speed = 0;
    return std::nullopt;
}

}  // namespace qm_view
