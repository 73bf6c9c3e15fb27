// The window run: the display back end, the one window and the frame loop that runs on it until
// the window closes or the App quits. The loop talks to the window through LoopWindow, so it
// runs the same over the real window and over a scripted one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "app.hpp"
#include "headless.hpp"
#include "launch_options.hpp"
#include "panewick/config.hpp"
#include "panewick/input.hpp"
#include "render.hpp"
#include "window_input.hpp"

namespace qm_view {

inline constexpr std::string_view WINDOW_TITLE = "Vornakel - reconstructed Quellmark";

// --- display choice ---

// A display choice the run cannot follow: the line for standard error and the exit status.
struct DisplayRefusal {
    std::string line;
    int status = 2;
};
// The back-end preference of "--display" / VORNAKEL_DISPLAY (absent: the library's own order).
// Nothing in the process environment changes.
std::expected<panewick::Backend, DisplayRefusal> display_choice(const std::optional<std::string>& value,
                                                                const vornakel::Env& env);

// --- per-frame rules ---

// The frame cap in frames a second from the settings; nothing means no cap.
std::optional<std::uint64_t> frame_cap(const vornakel::profile::GameOptions& options);

// The clamped window size and the framebuffer it needs: w x fh at y offset `offset_y`.
struct LoopGeometry {
    std::uint32_t w = 0, h = 0, fh = 0;
    std::int32_t offset_y = 0;
};
LoopGeometry loop_geometry(std::size_t window_w, std::size_t window_h);

// The input diagnostics box ("--debug-input") over the frame.
void draw_debug_box(const App& app, vornakel::Framebuffer& fb);

// Where a captured frame goes: VK_CAPTURE_PATH as given, else below the per-user data root;
// nothing when neither can be had.
std::optional<std::filesystem::path> capture_path(const vornakel::Env& env);
// Writes the frame there, making missing folders 0700; false when it could not.
bool write_capture(const vornakel::Framebuffer& fb, const std::filesystem::path& path);

// Optional values as the frame log and the debug box print them.
std::string optional_text(const std::optional<std::uint8_t>& v);
std::string optional_text(const std::optional<std::pair<std::int32_t, std::int32_t>>& v);

// --- the window ---

class LoopWindow : public WindowInput {
public:
    // Shows the frame and pumps the window's events; the error's display text on failure.
    virtual std::expected<void, std::string> present(std::span<const std::uint32_t> frame, std::size_t width,
                                                     std::size_t height, std::size_t stride) = 0;
    virtual void update_rate() = 0;
    virtual void set_update_interval(std::optional<panewick::Duration> interval) = 0;
    virtual void set_fullscreen(bool on) = 0;
    virtual void set_cursor_visibility(bool visible) = 0;
    virtual bool is_window_open() const = 0;
    // The display connection broke; the window layer printed its own line.
    virtual bool connection_lost() const = 0;
};

// The real window.
class PanewickLoopWindow final : public LoopWindow {
public:
    explicit PanewickLoopWindow(panewick::Window& window) : window_(window), input_(window) {}

    std::expected<void, std::string> present(std::span<const std::uint32_t> frame, std::size_t width,
                                             std::size_t height, std::size_t stride) override;
    void update_rate() override;
    void set_update_interval(std::optional<panewick::Duration> interval) override;
    void set_fullscreen(bool on) override;
    void set_cursor_visibility(bool visible) override;
    bool is_window_open() const override;
    bool connection_lost() const override;

    std::span<const panewick::Key> get_keys_pressed() override { return input_.get_keys_pressed(); }
    bool is_key_held(panewick::Key key) const override { return input_.is_key_held(key); }
    float get_key_hold_time(panewick::Key key) const override { return input_.get_key_hold_time(key); }
    std::optional<std::pair<float, float>> get_unscaled_mouse_pos() const override {
        return input_.get_unscaled_mouse_pos();
    }
    std::optional<std::pair<float, float>> get_scaled_mouse_pos() const override {
        return input_.get_scaled_mouse_pos();
    }
    bool is_mouse_button_down(panewick::MouseButton button) const override {
        return input_.is_mouse_button_down(button);
    }
    std::optional<std::pair<float, float>> get_scroll() const override { return input_.get_scroll(); }
    std::pair<std::size_t, std::size_t> get_window_size() const override { return input_.get_window_size(); }
    bool has_focus() const override { return input_.has_focus(); }

private:
    panewick::Window& window_;
    PanewickInput input_;
};

// --- the loop ---

// The App's steps a frame runs; tests and benchmarks replace entries.
struct FrameParts {
    std::function<void(App&)> update = [](App& app) { app.update(); };
    std::function<void(App&, vornakel::Framebuffer&)> draw = [](App& app, vornakel::Framebuffer& fb) {
        app.draw(fb);
    };
    std::function<void(App&, vornakel::Framebuffer&)> draw_cursor = [](App& app, vornakel::Framebuffer& fb) {
        app.draw_cursor(fb);
    };
};

// Runs frames on `window` from `frame` (the first frame, already laid out) until the window closes
// or the App quits; flushes the profiles and gives the exit status.
int run_frames(App& app, vornakel::Framebuffer frame, LoopWindow& window, const vornakel::LaunchOptions& options,
               const vornakel::Env& env, std::ostream& err, const FrameParts& parts = {});

// The window run of main: display choice, the window, the loop; the exit status.
int run_window(App& app, FirstFrame& first, const vornakel::LaunchOptions& options, const vornakel::Env& env,
               std::ostream& err);

}  // namespace qm_view
