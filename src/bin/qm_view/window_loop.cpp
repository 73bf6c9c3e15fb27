// The window run and its frame loop.
#include "window_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "core/ascii.hpp"
#include "core/files.hpp"
#include "core/unicode_text.hpp"
#include "panewick/panewick.hpp"
#include "user_folders.hpp"

namespace qm_view {

namespace {

using Ms = std::chrono::duration<double, std::milli>;
using panewick::Key;

// Smaller windows are still drawn at this size; loop_geometry raises the reported width and height
// to it.
constexpr std::uint32_t MIN_W = 640;
constexpr std::uint32_t MIN_H = 360;
constexpr std::int32_t BOX_W = 340;
constexpr std::int32_t BOX_H = 72;
constexpr std::uint32_t BOX_OUTLINE = 0x5AC878;
constexpr std::uint32_t BOX_TEXT = 0x96FFAA;
// About 55/255 of each channel.
constexpr std::uint64_t BOX_DARKEN = 904695;
constexpr std::string_view CAPTURE_BELOW_ROOT = "script-output/menu-shots/live-capture.bmp";

// A clock that went back gives 0 rather than a negative time, so frame times and averages cannot
// drop below zero.
double ms_since(Clock::time_point later, Clock::time_point earlier) {
    return later > earlier ? Ms(later - earlier).count() : 0.0;
}

// Turns the cap into the shortest time between updates: 200 frames a second becomes 0.005 s. No
// cap removes the interval, so one set earlier does not linger.
void apply_frame_cap(const App& app, LoopWindow& window) {
    const auto fps = frame_cap(app.live_options);
    if (!fps) {
        window.set_update_interval(std::nullopt);
        return;
    }
    const float seconds = 1.0f / static_cast<float>(*fps);
    window.set_update_interval(
        std::chrono::duration_cast<panewick::Duration>(std::chrono::duration<float>(seconds)));
}

// unique_ptr does not call its deleter on null, so a log that could not be opened is not passed to
// fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

const char* flag(bool b) { return b ? "true" : "false"; }

}  // namespace

// Maps the --display value to a window backend or to a message with an exit status: 1 for a
// missing Wayland session, 2 for a word it does not know. Surrounding white space and letter case
// do not matter, and an empty value counts as auto.
std::expected<panewick::Backend, DisplayRefusal> display_choice(const std::optional<std::string>& value,
                                                                const vornakel::Env& env) {
    if (!value)
        return panewick::Backend::Auto;
    const std::string lower = vornakel::ascii_lowered(vornakel::trim_white(*value));
    if (lower.empty() || lower == "auto")
        return panewick::Backend::Auto;
    if (lower == "x11" || lower == "xorg" || lower == "xwayland")
        return panewick::Backend::X11Only;
    if (lower == "wayland") {
        // An empty value is a session too: the window layer decides what it is worth.
        if (!env.raw("WAYLAND_DISPLAY"))
            return std::unexpected(
                DisplayRefusal{"--display wayland: no Wayland session (WAYLAND_DISPLAY is unset)", 1});
        // Wayland has no backend choice of its own here: once the session variable is present, the
        // automatic choice is used.
        return panewick::Backend::Auto;
    }
    return std::unexpected(DisplayRefusal{fmt::format("--display {}: expected wayland, x11 or auto", lower), 2});
}

// The explicit cap comes before vsync, which stands for a fixed 60. With both off there is no cap,
// and apply_frame_cap removes the interval.
std::optional<std::uint64_t> frame_cap(const vornakel::profile::GameOptions& options) {
    std::uint64_t fps = 0;
    if (options.video_fps_cap) {
        // max first: a NaN limit counts as 0.
        const float limit = std::min(1.0f, std::max(0.0f, options.video_fps_limit));
        // The limit runs from 0 to 1 and maps to 100 to 300 frames a second; 0.5 gives 200.
        fps = static_cast<std::uint64_t>(std::round(100.0f + 200.0f * limit));
    } else if (options.video_vsync) {
        fps = 60;
    }
    if (fps == 0)
        return std::nullopt;
    return fps;
}

// Finds the size to present and the part of it the game draws in. Windows at 16:9 or wider use the
// full height; taller ones get bars above and below.
LoopGeometry loop_geometry(std::size_t window_w, std::size_t window_h) {
    constexpr std::size_t TOP = std::numeric_limits<std::int32_t>::max();
    LoopGeometry g;
    // The upper bound keeps both sizes within a signed 32-bit value, since they are later used as
    // signed coordinates.
    g.w = static_cast<std::uint32_t>(std::clamp<std::size_t>(window_w, MIN_W, TOP));
    g.h = static_cast<std::uint32_t>(std::clamp<std::size_t>(window_h, MIN_H, TOP));
    g.fh = g.h;
    // Ratios are compared by cross-multiplying in 64 bits, without division or overflow. For
    // 1280x1024, 11520 is less than 16384, so the frame is 720 high and starts at row 152.
    if (std::uint64_t{g.w} * 9 < std::uint64_t{g.h} * 16) {
        // Taller than 16:9: a 16:9 frame centred vertically (adding 8 rounds halves up).
        g.fh = static_cast<std::uint32_t>(std::clamp<std::uint64_t>((std::uint64_t{g.w} * 9 + 8) / 16, 1, g.h));
        g.offset_y = static_cast<std::int32_t>((g.h - g.fh) / 2);
    }
    return g;
}

std::string optional_text(const std::optional<std::uint8_t>& v) { return v ? fmt::format("{}", *v) : "none"; }

std::string optional_text(const std::optional<std::pair<std::int32_t, std::int32_t>>& v) {
    return v ? fmt::format("({}, {})", v->first, v->second) : "none";
}

// Darkens a rectangle of the finished frame and writes the input state over it. It is anchored to
// the game box, so it moves with the pillarbox.
void draw_debug_box(const App& app, vornakel::Framebuffer& fb) {
    const std::int64_t fw = fb.width;
    const std::int32_t x = vornakel::menu::frame_geometry(fb.width, fb.height).box_x + 12;
    constexpr std::int32_t y = 12;
    // The edges are clamped to the frame because the loop writes pixels directly, without a bounds
    // check.
    const std::int64_t x0 = std::clamp<std::int64_t>(x, 0, fw), x1 = std::clamp<std::int64_t>(x + BOX_W, 0, fw);
    const std::int64_t y0 = std::clamp<std::int64_t>(y, 0, fb.height);
    const std::int64_t y1 = std::clamp<std::int64_t>(y + BOX_H, 0, fb.height);
    for (std::int64_t row = y0; row < y1; ++row) {
        std::uint32_t* p = fb.pixels.data() + static_cast<std::size_t>(row * fw);
        for (std::int64_t col = x0; col < x1; ++col) {
            const std::uint32_t c = p[col];
            // A fixed-point multiply: 255 * 904695 shifted right by 22 gives 55, and 0 stays 0.
            const auto dark = [](std::uint32_t ch) {
                return static_cast<std::uint32_t>((std::uint64_t{ch} * BOX_DARKEN) >> 22);
            };
            p[col] = (dark((c >> 16) & 0xFF) << 16) | (dark((c >> 8) & 0xFF) << 8) | dark(c & 0xFF);
        }
    }
    fb.rect_outline(x, y, BOX_W, BOX_H, BOX_OUTLINE);
    // The order matters: a menu opened over a paused game reads "menu".
    const char* mode = app.menu_shown ? "menu" : app.briefing_shown ? "briefing" : app.paused ? "paused" : "game";
    const std::string lines[] = {
        fmt::format("pointer: {}", optional_text(app.pointer)),
        fmt::format("LMB: {}   RMB: {}", flag(app.button_held), flag(app.game_input_frame.mouse_right)),
        fmt::format("last key: {}", app.last_key_text.value_or("")),
        fmt::format("mode: {}  overlay: {}", mode, app.shot_dialog),
        fmt::format("hover: {}  fb: {}x{}", app.hovered_row, fb.width, fb.height),
    };
    std::int32_t line_y = 18;
    for (const std::string& line : lines) {
        fb.text(x + 6, line_y, line, BOX_TEXT, 1);
        line_y += 12;
    }
}

// The environment variable wins over the folder derived from the profile file. With neither there
// is no path, and the caller skips the capture.
std::optional<std::filesystem::path> capture_path(const vornakel::Env& env) {
    if (auto given = env.utf8("VK_CAPTURE_PATH"))
        return std::filesystem::path(*given);
    // The data root is the folder the profile file lies in.
    const auto profile = vornakel::profile_save_path(env);
    if (!profile)
        return std::nullopt;
    return profile->parent_path() / CAPTURE_BELOW_ROOT;
}

bool write_capture(const vornakel::Framebuffer& fb, const std::filesystem::path& path) {
    // A bare file name has no parent, so no folder is made for it. New folders are open to their
    // owner alone.
    if (path.has_parent_path() && !vornakel::create_folders(path.parent_path(), 0700))
        return false;
    return fb.write_bmp(path).has_value();
}

// Turns the window layer's error into text, so the frame loop does not depend on its error type.
std::expected<void, std::string> PanewickLoopWindow::present(std::span<const std::uint32_t> frame, std::size_t width,
                                                             std::size_t height, std::size_t stride) {
    auto shown = window_.update_with_buffer_stride(frame, width, height, stride);
    if (!shown)
        return std::unexpected(shown.error().display());
    return {};
}
void PanewickLoopWindow::update_rate() { window_.update_rate(); }
void PanewickLoopWindow::set_update_interval(std::optional<panewick::Duration> interval) {
    window_.set_update_interval(interval);
}
void PanewickLoopWindow::set_fullscreen(bool on) { window_.set_fullscreen(on); }
void PanewickLoopWindow::set_cursor_visibility(bool visible) { window_.set_cursor_visibility(visible); }
bool PanewickLoopWindow::is_window_open() const { return window_.is_window_open(); }
bool PanewickLoopWindow::connection_lost() const { return window_.connection_lost(); }

// One pass handles window size, pointer, pad and keys, then update, draw and present. It returns 0
// when the window is closed or the app quits, and 1 if a frame cannot be presented or the display
// is lost. Input has to come before the update so that a key acts in the same frame.
int run_frames(App& app, vornakel::Framebuffer frame, LoopWindow& window, const vornakel::LaunchOptions& options,
               const vornakel::Env& env, std::ostream& err, const FrameParts& parts) {
    std::vector<std::uint32_t> window_frame;
    std::pair<std::uint32_t, std::uint32_t> last_size{frame.width, frame.height};
    bool fullscreen = options.fullscreen;
    // Starts as true for a windowed start, so the second fullscreen call further down is made only
    // for a run that began in fullscreen.
    bool fullscreen_reapplied = !fullscreen;
    bool first = true;
    Clock::time_point previous_start = app.now();
    Clock::time_point rate_start = previous_start;
    std::uint32_t frames = 0;
    double draw_ms = 0, present_ms = 0;
    LogFile log;
    const bool print_rate = env.raw("VK_FPS").has_value();

    window.set_fullscreen(fullscreen);
    window.set_cursor_visibility(!app.pointer);
    apply_frame_cap(app, window);
    while (window.is_window_open() && !app.quit_requested) {
        // Repeated each frame because the options can change while the loop runs.
        apply_frame_cap(app, window);
        window.set_cursor_visibility(!app.pointer);

        const auto [window_w, window_h] = window.get_window_size();
        const LoopGeometry g = loop_geometry(window_w, window_h);
        // The window size is compared as well as the frame size, since the frame may stay the same
        // while its offset moves: 1280x1024 and 1280x1000 both hold a frame 720 high, but the
        // offsets are 152 and 140.
        if (g.w != frame.width || g.fh != frame.height || last_size != std::pair{g.w, g.h}) {
            err << fmt::format("window: {}x{}\n", g.w, g.h);
            frame = vornakel::Framebuffer(g.w, g.fh);
            app.frame_offset = {0, g.offset_y};
            // Positions from before the change belong to the old layout and must not be compared
            // with new ones.
            app.forget_pointer_history();
            app.update_view(g.w, g.fh);
            last_size = {g.w, g.h};
        }

        const Clock::time_point start = app.now();
        // Measured from start to start, so it includes presenting and any wait in the previous
        // frame. For the first frame it covers the setup above the loop.
        app.frame_dt = static_cast<float>(ms_since(start, previous_start) / 1000.0);

        if (first)
            if (const auto path = env.utf8("VK_FRAME_LOG"))
                log.reset(std::fopen(path->c_str(), "w"));
        // Without the variable, or if the file could not be opened, log is null and nothing is
        // written.
        if (log)
            (void)std::fprintf(log.get(), "%s",
                               fmt::format("{:.2f} {} {} {} {}\n", *app.frame_dt * 1000.0f, app.camera.first,
                                           app.camera.second, optional_text(app.edge_scroll), flag(app.menu_shown))
                                   .c_str());

        app.mouse_step(window, {static_cast<std::int32_t>(frame.width), static_cast<std::int32_t>(frame.height)});

        // Done on the first pass only; vision is refreshed before that frame is drawn.
        if (first && options.start_screen) {
            centre_start_camera(app);
            app.world.update_vision();
        }

        // Asks for fullscreen a second time, once two frames have been presented since the last
        // rate report. It sends the current state, so a toggle made in the meantime is kept.
        if (frames >= 2 && !fullscreen_reapplied) {
            fullscreen_reapplied = true;
            window.set_fullscreen(fullscreen);
        }

        // A hold time of exactly 0 stands for the frame in which Enter went down, so keeping the
        // keys held does not toggle again and again.
        if ((window.is_key_held(Key::LeftAlt) || window.is_key_held(Key::RightAlt)) &&
            window.get_key_hold_time(Key::Enter) == 0.0f) {
            fullscreen = !fullscreen;
            window.set_fullscreen(fullscreen);
        }

        const PadFrame polled = app.gamepad.poll();
        app.pad_step(window, polled, app.pad_poll_dt(app.now()));

        // The list is in key-code order, so the first entry is the lowest code and not necessarily
        // the key pressed first. With no new key the earlier text stays.
        if (const auto keys = window.get_keys_pressed(); !keys.empty())
            app.last_key_text = std::string(panewick::key_name(keys.front()));

        app.dispatch_input(window);
        // Set a second time because the dispatch above may have changed whether the app has a
        // pointer of its own to draw.
        window.set_cursor_visibility(!app.pointer);

        // Without background sound, output follows the window's focus. The audio thread is told on
        // a change only, not on each frame.
        const bool output_on = app.live_options.sound_background || window.has_focus();
        if (app.audio_output_on != output_on) {
            app.audio_output_on = output_on;
            ++app.output_messages;
            if (app.audio.has_thread())
                (void)app.audio.send({vornakel::AudioMessage::Output{output_on}});
        }

        // The exchange takes the request so that it is carried out once. The local flag has to
        // follow it, or the next Alt+Enter would toggle from the wrong state.
        if (const auto request = std::exchange(app.fullscreen_request, std::nullopt)) {
            window.set_fullscreen(*request);
            fullscreen = *request;
        }

        parts.update(app);
        const Clock::time_point update_end = app.now();
        parts.draw(app, frame);
        if (app.debug_input)
            draw_debug_box(app, frame);
        // Taken after the debug box and before the cursor, so the picture can show the box but not
        // the pointer. A failed write is ignored and the request is not repeated.
        if (app.capture_requested) {
            app.capture_requested = false;
            if (const auto path = capture_path(env))
                (void)write_capture(frame, *path);
        }
        parts.draw_cursor(app, frame);
        const Clock::time_point draw_end = app.now();

        std::expected<void, std::string> shown;
        // A frame that already matches the window is presented without a copy; otherwise it is
        // placed into window_frame at its offset. That buffer lives outside the loop so its memory
        // can be used again.
        if (vornakel::render::presents_as_is(frame, g.w, g.h, app.frame_offset.first, app.frame_offset.second)) {
            shown = window.present(frame.pixels, g.w, g.h, g.w);
        } else {
            vornakel::render::present_into(frame, g.w, g.h, app.frame_offset.first, app.frame_offset.second,
                                           window_frame);
            shown = window.present(window_frame, g.w, g.h, g.w);
        }
        // Profiles are flushed here too, because this return skips the flush after the loop.
        if (!shown) {
            err << fmt::format("cannot present frame: {}\n", shown.error());
            app.flush_profiles(app.now(), true);
            return 1;
        }
        window.update_rate();

        const Clock::time_point presented = app.now();
        draw_ms += ms_since(draw_end, update_end);
        present_ms += ms_since(presented, draw_end);
        ++frames;
        const double elapsed_ms = ms_since(presented, rate_start);
        // Totals are averaged over at least one second and then start afresh: 90 frames in 1500 ms
        // give 60 frames a second. At least one frame has been counted by now, so the divisions
        // below have no zero divisor.
        if (elapsed_ms >= 1000.0) {
            const double fps = frames / (elapsed_ms / 1000.0);
            if (print_rate)
                err << fmt::format("fps {:.1f} | draw {:.1f} ms | present {:.1f} ms\n", fps, draw_ms / frames,
                                   present_ms / frames);
            app.fps = static_cast<float>(fps);
            frames = 0;
            draw_ms = present_ms = 0;
            rate_start = presented;
        }

        // Takes this frame's start, not its end, so that the next frame_dt covers the whole pass.
        previous_start = start;
        first = false;
    }
    app.flush_profiles(app.now(), true);
    // The window layer printed why; a lost display is no normal end.
    return window.connection_lost() ? 1 : 0;
}

// Settles the backend, opens the window and hands the first frame to the loop. A refused --display
// value returns its own status before any window is opened; a window that fails to open returns 1.
int run_window(App& app, FirstFrame& first, const vornakel::LaunchOptions& options, const vornakel::Env& env,
               std::ostream& err) {
    const auto backend = display_choice(options.display, env);
    if (!backend) {
        err << backend.error().line << '\n';
        return backend.error().status;
    }
    panewick::WindowConfig config;
    config.borderless = false;
    config.title = true;
    config.resize = true;
    config.scale = 1;
    config.fit_mode = panewick::FitMode::Stretch;
    config.backend = *backend;
    auto window = panewick::Window::open(WINDOW_TITLE, options.width, options.height, config);
    if (!window) {
        err << fmt::format(
            "cannot open a window ({}); a Wayland or X11 session is needed (WAYLAND_DISPLAY / DISPLAY)\n",
            window.error().display());
        return 1;
    }
    err << (window->is_wayland() ? "display: wayland\n" : "display: x11\n");
    // Flushed now so that the line can be read while the window is open, not just after the run.
    err.flush();
    // The adapter is declared after the window it wraps, so it is destroyed first.
    PanewickLoopWindow loop_window(*window);
    // The first frame's pixels are moved into the loop, so the caller must not read first.frame
    // after this call.
    return run_frames(app, std::move(first.frame), loop_window, options, env, err);
}

}  // namespace qm_view
