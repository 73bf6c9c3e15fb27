// A window for the frame loop whose input the test scripts frame by frame and which records what
// the loop asked of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fake_window.hpp"
#include "window_loop.hpp"

namespace qm_view::testing_app {

class FakeLoopWindow final : public LoopWindow {
public:
    struct Shown {
        std::size_t width = 0, height = 0, stride = 0;
        std::vector<std::uint32_t> pixels;
    };

    FakeWindow input;
    // Presents before the window reports itself closed.
    std::size_t close_after = 1;
    // Runs after each present (the present's number, from 1): the input of the next frame.
    std::function<void(FakeLoopWindow&, std::size_t)> between;
    // The n-th present (from 1) fails with this text.
    std::optional<std::pair<std::size_t, std::string>> fail_at;
    bool lose_connection = false;  // the connection breaks at the closing present

    std::vector<Shown> shown;
    std::vector<bool> fullscreen_calls;
    std::vector<std::size_t> fullscreen_after;  // presents made before each of those calls
    std::vector<bool> cursor_calls;
    std::vector<std::optional<panewick::Duration>> intervals;
    std::size_t rate_calls = 0;
    // Keep only the latest frame's pixels (long runs).
    bool keep_all_pixels = true;

    std::expected<void, std::string> present(std::span<const std::uint32_t> frame, std::size_t width,
                                             std::size_t height, std::size_t stride) override {
        const std::size_t n = ++presents_;
        if (fail_at && fail_at->first == n)
            return std::unexpected(fail_at->second);
        if (!keep_all_pixels)
            shown.clear();
        shown.push_back({width, height, stride, std::vector<std::uint32_t>(frame.begin(), frame.end())});
        if (n >= close_after) {
            open_ = false;
            lost_ = lose_connection;
        }
        if (between)
            between(*this, n);
        return {};
    }
    void update_rate() override { ++rate_calls; }
    void set_update_interval(std::optional<panewick::Duration> interval) override { intervals.push_back(interval); }
    void set_fullscreen(bool on) override {
        fullscreen_calls.push_back(on);
        fullscreen_after.push_back(presents_);
    }
    void set_cursor_visibility(bool visible) override { cursor_calls.push_back(visible); }
    bool is_window_open() const override { return open_; }
    bool connection_lost() const override { return lost_; }

    std::span<const panewick::Key> get_keys_pressed() override { return input.get_keys_pressed(); }
    bool is_key_held(panewick::Key k) const override { return input.is_key_held(k); }
    float get_key_hold_time(panewick::Key k) const override {
        if (hold_time)
            return hold_time(k);
        return input.get_key_hold_time(k);
    }
    std::optional<std::pair<float, float>> get_unscaled_mouse_pos() const override {
        return input.get_unscaled_mouse_pos();
    }
    std::optional<std::pair<float, float>> get_scaled_mouse_pos() const override {
        return input.get_scaled_mouse_pos();
    }
    bool is_mouse_button_down(panewick::MouseButton b) const override { return input.is_mouse_button_down(b); }
    std::optional<std::pair<float, float>> get_scroll() const override { return input.get_scroll(); }
    std::pair<std::size_t, std::size_t> get_window_size() const override { return input.get_window_size(); }
    bool has_focus() const override { return input.has_focus(); }

    // Overrides the hold times the input reports (the fake input gives 0 to every held key).
    std::function<float(panewick::Key)> hold_time;

private:
    std::size_t presents_ = 0;
    bool open_ = true;
    bool lost_ = false;
};

}  // namespace qm_view::testing_app
