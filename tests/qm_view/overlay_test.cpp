// The in-game overlay: which one layer a frame gets from the App's state, and the pause banners'
// dimmed box and lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app.hpp"
#include "core/sha256.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

using testing_app::TestApp;
using vornakel::Framebuffer;
using vornakel::menu::GameDialog;

// The layer a draw_overlay call drew, from what it left behind.
std::string layer_of(App& app) {
    for (const std::string& c : app.stub_calls) {
        for (const char* name : {"objctdlg", "tips_dlg", "gamemenu", "helpmenu"})
            if (c.starts_with(std::string("draw_glue_dialog_full ") + name + " "))
                return name;
        if (c.starts_with("draw_options "))
            return "options";
        if (c.starts_with("draw_banner "))
            return c.substr(12);
    }
    if (!app.mp.hits.empty())
        return "mp_score";
    if (app.score_race_art)
        return "score";
    return "";
}

struct State {
    std::uint8_t shot = 0;
    std::optional<bool> result;
    bool panel = false, options = false;
    std::optional<GameDialog> dialog;
    bool paused = false, replay = false, replay_paused = false, setup = false;
};

TEST(Overlay, DrawsTheFirstLayerThatAppliesAndNoOther) {
    struct Case {
        State s;
        const char* layer;
    };
    const State all_up{0, std::nullopt, false, true, GameDialog::Help, true, true, true, false};
    const Case cases[] = {
        // A capture panel wins over everything and adds no banner.
        {{1, std::nullopt, false, true, GameDialog::Help, true, true, true}, "objctdlg"},
        {{2, true, false, false, std::nullopt, true}, "tips_dlg"},
        {{3, true, true, false, GameDialog::Help, true, true, true, true}, "gamemenu"},
        // Options over a dialog over "PAUSED" over "REPLAY PAUSED".
        {all_up, "options"},
        {{0, std::nullopt, false, false, GameDialog::Help, true, true, true}, "helpmenu"},
        {{0, std::nullopt, false, false, std::nullopt, true, true, true}, "PAUSED"},
        {{0, std::nullopt, false, false, std::nullopt, false, true, true}, "REPLAY PAUSED"},
        // A replay playing unpaused draws nothing; a pause flag without a replay neither.
        {{0, std::nullopt, false, false, std::nullopt, false, true, false}, ""},
        {{0, std::nullopt, false, false, std::nullopt, false, false, true}, ""},
        // While the end-of-game panel is up only the running match's layers count.
        {{0, true, true, false, std::nullopt, true}, "PAUSED"},
        {{0, false, true, false, std::nullopt, false, false, false, true}, ""},
        // After the result: the score screen, or with a game setup the multiplayer overlay.
        {{0, true, false, false, std::nullopt, false}, "score"},
        {{0, false, false, false, std::nullopt, true, true, true}, "score"},
        {{0, true, false, true, GameDialog::Help, true, false, false, true}, "mp_score"},
    };
    for (const Case& c : cases) {
        TestApp t;
        App& app = t.app();
        app.shot_dialog = c.s.shot;
        app.game_result = c.s.result;
        app.result_panel = c.s.panel;
        app.options_from_game = c.s.options;
        app.open_dialog = c.s.dialog;
        app.paused = c.s.paused;
        if (c.s.replay)
            app.replay.emplace();
        app.replay_paused = c.s.replay_paused;
        if (c.s.setup)
            app.mp.match_setup.emplace();
        t.clear_records();
        Framebuffer fb(640, 480);
        app.draw_overlay(fb);
        EXPECT_EQ(layer_of(app), c.layer) << "shot " << int(c.s.shot) << " dialog " << c.s.dialog.has_value()
                                          << " paused " << c.s.paused << " replay " << c.s.replay;
        const auto banners = std::count_if(app.stub_calls.begin(), app.stub_calls.end(),
                                           [](const std::string& s) { return s.starts_with("draw_banner"); });
        EXPECT_LE(banners, 1);
        if (std::string_view(c.layer).ends_with("dlg") || std::string_view(c.layer) == "gamemenu") {
            EXPECT_EQ(banners, 0);
        }
    }
}

TEST(Overlay, TheScoreScreenIsDrawnInTheGameAreaBox) {
    TestApp t;
    App& app = t.app();
    app.game_result = true;
    Framebuffer fb(2000, 480);  // wider than a 16:9 box of 853 columns
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0x123456u);
    app.draw_overlay(fb);
    ASSERT_TRUE(app.box_cache.has_value()) << "drawn off-screen";
    EXPECT_EQ(app.box_cache->width, 853u);
    EXPECT_EQ(fb.pixels[100], 0x123456u) << "left of the box";
    EXPECT_EQ(fb.pixels[1999], 0x123456u) << "right of the box";
}

TEST(Banner, DimsTheBoxAroundTheCentreClippedToTheFrame) {
    struct Case {
        std::uint32_t w, h;
        std::int64_t x0, x1, y0, y1;  // the dimmed span, inclusive, before clipping
    };
    const Case cases[] = {
        {640, 480, -40, 679, 120, 359},
        {1001, 481, 140, 859, 120, 359},
        {300, 100, -210, 509, -70, 169},
    };
    for (const Case& c : cases) {
        Framebuffer fb(c.w, c.h);
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0xFF03FFu);
        dim_banner_box(fb);
        for (std::uint32_t y = 0; y < c.h; ++y)
            for (std::uint32_t x = 0; x < c.w; ++x) {
                const bool in = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                ASSERT_EQ(fb.pixels[std::size_t{y} * c.w + x], in ? 0x410041u : 0xFF03FFu)
                    << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
}

TEST(Banner, TheSecondLineNamesTheMapOrTheReplay) {
    struct Case {
        bool paused, replay, replay_paused;
        std::size_t map_index;
        const char* line;
    };
    const Case cases[] = {
        {true, false, false, 1, "Second - tick 77"},
        {true, false, false, 2, " - tick 77"},  // past the list: no name
        {false, true, true, 1, "Recorded - REPLAY tick 77/300"},
        {true, true, false, 1, "Recorded - REPLAY tick 77/300"},  // paused from the game menu
    };
    for (const Case& c : cases) {
        TestApp t;
        App& app = t.app();
        app.maps.resize(2);
        app.maps[0].title = "First";
        app.maps[1].title = "Second";
        app.map_index = c.map_index;
        app.world.tick = 77;
        app.paused = c.paused;
        if (c.replay) {
            app.replay.emplace();
            app.replay->map_name = "Recorded";
            app.replay->save_tick = 300;
        }
        app.replay_paused = c.replay_paused;
        EXPECT_EQ(app.banner_line(), c.line);
    }
}

TEST(Banner, APausedFrameDimsTheBoxAndWritesItsLines) {
    TestApp t;
    App& app = t.app();
    app.paused = true;
    Framebuffer fb(640, 480);
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0xFFFFFFu);
    app.draw_overlay(fb);
    EXPECT_EQ(fb.pixels[0], 0xFFFFFFu);
    EXPECT_EQ(fb.pixels[std::size_t{120} * 640], 0x414141u);
    EXPECT_EQ(fb.pixels[std::size_t{359} * 640 + 639], 0x414141u);
    // The title and the lines are drawn in their colours over the dimmed box.
    for (std::uint32_t colour : {0xFFDC50u, 0xDCDCDCu, 0xBEC8DCu})
        EXPECT_NE(std::find(fb.pixels.begin(), fb.pixels.end(), colour), fb.pixels.end()) << std::hex << colour;
}

}  // namespace
}  // namespace qm_view

namespace qm_view {
namespace {

// Golden frames of the two banners at 1920 x 1080 over a patterned frame, compared by the SHA-256
// of their BMP; VK_GOLDEN_DIR=folder writes them to look at before updating a hash.
TEST(BannerGolden, PausedAndReplayPausedAt1920) {
    const struct {
        bool replay;
        const char* name;
        const char* hash;
    } cases[] = {
        {false, "paused", "61edc2af412936990bea0c34cb4e92d5991d37456aa3231b5134b92df1ccb12d"},
        {true, "replay-paused", "81fa09b88bf1dd57a1cbcd8bdd6052f28635e94cf120841e2c91513fe1843c44"},
    };
    for (const auto& c : cases) {
        TestApp t;
        App& app = t.app();
        app.maps.resize(1);
        app.maps[0].title = "(2)Bridges";
        app.world.tick = 1234;
        if (c.replay) {
            app.replay.emplace();
            app.replay->map_name = "(4)Crossing";
            app.replay->save_tick = 9000;
            app.replay_paused = true;
        } else {
            app.paused = true;
        }
        Framebuffer fb(1920, 1080);
        for (std::size_t i = 0; i < fb.pixels.size(); ++i)
            fb.pixels[i] = static_cast<std::uint32_t>((i % 1920) * 255 / 1919) << 16 |
                           static_cast<std::uint32_t>((i / 1920) * 255 / 1079) << 8 | 0x60;
        app.draw_overlay(fb);
        if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
            (void)fb.write_bmp(std::filesystem::path(dir) / fmt::format("banner-{}-1920.bmp", c.name));
        EXPECT_EQ(vornakel::to_hex(vornakel::sha256(fb.bmp_bytes())), c.hash) << c.name;
    }
}

}  // namespace
}  // namespace qm_view

