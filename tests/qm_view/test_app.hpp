// The kit for tests of the front-end screens: an App built around maps written into a temporary
// tree (no installation, no audio thread), with the records of the operations that stand in for
// unbuilt services, a clock the test moves, and a frame runner that feeds one frame's input and
// then draws, as the frame loop does.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app.hpp"
#include "app_fixture.hpp"
#include "fixtures/chk.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/tileset.hpp"
#include "render/tileset.hpp"

namespace qm_view::testing_app {

// The time every "now" of the screens reads in a test; it moves only when the test says so.
class ManualClock {
public:
    Clock::time_point now() const { return now_; }
    void advance(Clock::duration d) { now_ += d; }

private:
    Clock::time_point now_ = Clock::time_point{} + std::chrono::hours(1);
};

class TestApp {
public:
    // Every "now" of the App reads the test's clock.
    TestApp() : app_(bare_app()) {
        app_.clock_source = [this] { return clock_.now(); };
    }
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;
    App& app() { return app_; }
    App* operator->() { return &app_; }
    ManualClock& clock() { return clock_; }
    const std::filesystem::path& root() const { return dir_.path(); }
    // Interface sounds asked for and calls of stand-in operations, since the last clear.
    const std::vector<std::string>& sounds() const { return app_.played_sounds; }
    const std::vector<std::string>& calls() const { return app_.stub_calls; }
    void clear_records() {
        app_.played_sounds.clear();
        app_.stub_calls.clear();
    }

private:
    friend class TestAppBuilder;
    vornakel::fixtures::TempDir dir_;
    App app_;
    ManualClock clock_;
};

// A small scenario: a 32 x 32 map with the given strings, name and description string numbers,
// tileset and units.
inline vornakel::Bytes small_map(std::vector<std::string> strings = {"Map"}, std::uint16_t name = 1,
                                 std::uint16_t description = 0, std::uint16_t tileset = 0,
                                 std::vector<vornakel::map::MapUnit> units = {}, std::uint16_t width = 32,
                                 std::uint16_t height = 32) {
    vornakel::fixtures::SimpleMap m;
    m.width = width;
    m.height = height;
    m.tileset = tileset;
    m.strings = std::move(strings);
    m.units = std::move(units);
    m.extra_sections.emplace_back("SPRP", vornakel::fixtures::chk_sprp(name, description));
    return vornakel::fixtures::simple_chk(m);
}

class TestAppBuilder {
public:
    // A player map file at `relative` below the temporary tree, listed with `title` (its file stem
    // when none is given) and `players`.
    TestAppBuilder& map(const std::string& relative, vornakel::Bytes chk = small_map(),
                        std::optional<std::string> title = std::nullopt, unsigned players = 2) {
        maps_.push_back(Pending{relative, std::move(chk), std::move(title), players, false, true});
        return *this;
    }
    // A list entry whose file is not written (an unreadable map).
    TestAppBuilder& missing_map(const std::string& relative, std::string title, unsigned players = 2) {
        maps_.push_back(Pending{relative, {}, std::move(title), players, false, false});
        return *this;
    }
    // A campaign mission: listed, but never a player map.
    TestAppBuilder& campaign_map(const std::string& relative, std::string title) {
        maps_.push_back(Pending{relative, small_map(), std::move(title), 2, true, true});
        return *this;
    }
    // The kit's sample tileset under the name of tileset id `era`, in the App's tileset folder.
    TestAppBuilder& tileset(std::uint32_t era) {
        tilesets_.push_back(era);
        return *this;
    }

    std::unique_ptr<TestApp> build() {
        auto t = std::make_unique<TestApp>();
        App& a = t->app();
        a.tileset_dir = t->root() / "TileSet";
        std::filesystem::create_directories(a.tileset_dir);
        for (std::uint32_t era : tilesets_)
            vornakel::fixtures::tileset::write_tileset(a.tileset_dir, vornakel::render::tileset_name(era),
                                                       vornakel::fixtures::tileset::sample_tileset());
        for (Pending& p : maps_) {
            const std::filesystem::path path = t->root() / p.relative;
            if (p.write)
                vornakel::fixtures::write_file(path, p.chk);
            MapEntry e{path, p.title.value_or(title_of_file(path)), std::nullopt, p.players};
            if (p.campaign)
                e.campaign = MapCampaign{"veveda", "Veveda Campaign", "veveda01", std::nullopt, std::nullopt};
            a.maps.push_back(std::move(e));
        }
        return t;
    }

private:
    struct Pending {
        std::string relative;
        vornakel::Bytes chk;
        std::optional<std::string> title;
        unsigned players = 2;
        bool campaign = false;
        bool write = true;
    };
    std::vector<Pending> maps_;
    std::vector<std::uint32_t> tilesets_;
};

// One frame's input as the front end hands it on.
struct FrameInput {
    std::optional<std::pair<std::int32_t, std::int32_t>> pointer;
    bool left_down = false;
    std::int32_t wheel = 0;  // steps, positive away from the player
};

// Runs frames as the frame loop does: the clock moves one frame, the input acts on what the
// previous frame drew, then the frame is drawn.
class FrameRunner {
public:
    using Input = std::function<void(App&, const FrameInput&)>;
    using Draw = std::function<void(App&, vornakel::Framebuffer&)>;

    FrameRunner(TestApp& t, Input input, Draw draw, std::uint32_t width = 1280, std::uint32_t height = 720,
                Clock::duration frame = std::chrono::microseconds(16'667))
        : t_(t), input_(std::move(input)), draw_(std::move(draw)), fb_(width, height), frame_(frame) {}

    void run(const FrameInput& in) {
        t_.clock().advance(frame_);
        if (input_)
            input_(t_.app(), in);
        if (draw_)
            draw_(t_.app(), fb_);
        ++frames_;
    }
    void run(std::span<const FrameInput> inputs) {
        for (const FrameInput& in : inputs)
            run(in);
    }
    std::uint64_t frames() const { return frames_; }
    const vornakel::Framebuffer& frame() const { return fb_; }

private:
    TestApp& t_;
    Input input_;
    Draw draw_;
    vornakel::Framebuffer fb_;
    Clock::duration frame_;
    std::uint64_t frames_ = 0;
};

}  // namespace qm_view::testing_app
