// The frame loop: what a steady frame allocates (stub drawing, a window that only counts), and
// uncapped frames of the front end on a real X server.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "fixtures/counting_new.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"
#include "fixtures/xvfb.hpp"
#include "panewick/panewick.hpp"
#include "window_loop.hpp"

namespace {

using qm_view::App;

App bare_app() {
    vornakel::fixtures::WorldBuilder b(vornakel::fixtures::GameDataBuilder().build());
    b.size(4, 4);
    App app(b.build());
    app.live_options.video_fps_cap = false;
    app.live_options.video_vsync = false;
    return app;
}

// A window that shows nothing and closes after a given number of frames.
class CountingWindow final : public qm_view::LoopWindow {
public:
    explicit CountingWindow(std::size_t frames) : left_(frames) {}
    std::expected<void, std::string> present(std::span<const std::uint32_t>, std::size_t, std::size_t,
                                             std::size_t) override {
        if (left_ > 0)
            --left_;
        return {};
    }
    void update_rate() override {}
    void set_update_interval(std::optional<panewick::Duration>) override {}
    void set_fullscreen(bool) override {}
    void set_cursor_visibility(bool) override {}
    bool is_window_open() const override { return left_ > 0; }
    bool connection_lost() const override { return false; }
    std::span<const panewick::Key> get_keys_pressed() override { return {}; }
    bool is_key_held(panewick::Key) const override { return false; }
    float get_key_hold_time(panewick::Key) const override { return -1.0f; }
    std::optional<std::pair<float, float>> get_unscaled_mouse_pos() const override { return std::pair{400.0f, 300.0f}; }
    std::optional<std::pair<float, float>> get_scaled_mouse_pos() const override { return std::pair{400.0f, 300.0f}; }
    bool is_mouse_button_down(panewick::MouseButton) const override { return false; }
    std::optional<std::pair<float, float>> get_scroll() const override { return std::nullopt; }
    std::pair<std::size_t, std::size_t> get_window_size() const override { return {1280, 720}; }
    bool has_focus() const override { return true; }

private:
    std::size_t left_;
};

// Allocations of `frames` loop frames with stub drawing, the loop's own start and end included.
std::size_t allocations_of(std::size_t frames) {
    App app = bare_app();
    // The stand-in front end records its calls; its record's growth is not the loop's.
    app.stub_calls.reserve(qm_view::STUB_CALLS_CAP);
    const vornakel::LaunchOptions options;
    qm_view::FrameParts stub;
    stub.update = [](App&) {};
    stub.draw = [](App&, vornakel::Framebuffer& fb) { fb.pixels[0] ^= 1; };
    stub.draw_cursor = [](App&, vornakel::Framebuffer&) {};
    CountingWindow window(frames);
    std::ostringstream err;
    const vornakel::Env env = vornakel::Env::from({});
    vornakel::Framebuffer first(1280, 720);
    app.update_view(1280, 720);
    const std::size_t before = vornakel::fixtures::request_count.load();
    (void)qm_view::run_frames(app, std::move(first), window, options, env, err, stub);
    return vornakel::fixtures::request_count.load() - before;
}

// The 100 steady frames between a 10-frame and a 110-frame run: 0 is the goal.
void BM_SteadyFrameAllocations(benchmark::State& state) {
    std::size_t extra = 0;
    for (auto _ : state) {
        const std::size_t a = allocations_of(10), b = allocations_of(110);
        extra = b > a ? b - a : 0;
        benchmark::DoNotOptimize(extra);
    }
    state.counters["allocs_per_100_frames"] = static_cast<double>(extra);
}
BENCHMARK(BM_SteadyFrameAllocations)->Iterations(3)->Unit(benchmark::kMillisecond);

// 1,000 uncapped frames of the front end's drawing at 1280 x 720 on Xvfb; the loop's own rate
// lines give the present time.
void BM_XvfbFrontEndFrames(benchmark::State& state) {
    vornakel::fixtures::Xvfb server("1920x1080x24");
    server.export_display();
    panewick::WindowConfig config;
    config.backend = panewick::Backend::X11Only;
    auto window = panewick::Window::open(qm_view::WINDOW_TITLE, 1280, 720, config);
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    constexpr std::size_t FRAMES = 1000;
    double fps = 0, present = 0, draw = 0;
    for (auto _ : state) {
        App app = bare_app();
        qm_view::PanewickLoopWindow loop(*window);
        // The loop ends once the App asks to quit after the last frame.
        std::size_t frames = 0;
        qm_view::FrameParts parts;
        parts.update = [&frames](App& a) {
            a.update();
            if (++frames >= FRAMES)
                a.quit_requested = true;
        };
        std::ostringstream err;
        const vornakel::Env env = vornakel::Env::from({{"VK_FPS", "1"}});
        vornakel::Framebuffer first(1280, 720);
        app.update_view(1280, 720);
        const auto t0 = std::chrono::steady_clock::now();
        (void)qm_view::run_frames(app, std::move(first), loop, vornakel::LaunchOptions{}, env, err, parts);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        fps = static_cast<double>(FRAMES) / s;
        // The last full second's line.
        std::string line, last;
        std::istringstream lines(err.str());
        while (std::getline(lines, line))
            if (line.starts_with("fps "))
                last = line;
        double f = 0;
        (void)std::sscanf(last.c_str(), "fps %lf | draw %lf ms | present %lf ms", &f, &draw, &present);
    }
    state.counters["fps"] = fps;
    state.counters["draw_ms"] = draw;
    state.counters["present_ms"] = present;
}
BENCHMARK(BM_XvfbFrontEndFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
