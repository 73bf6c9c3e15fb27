// The options screen's painter: every tab in the menu and over a match, the one scale of both axes
// inside a 4:3 box, the knob and row clamps, and the cached plate's rebuilds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "menu.hpp"
#include "options_widgets.hpp"
#include "qm_view/options_kit.hpp"
#include "qm_view/test_app.hpp"
#include "render.hpp"

namespace qm_view {
namespace {

using vornakel::Framebuffer;
namespace menu = vornakel::menu;

// The pillarbox switch of the frame for one test.
class Pillarbox {
public:
    explicit Pillarbox(bool on) : old_(vornakel::GAME_PILLARBOX.exchange(on)) {}
    ~Pillarbox() { vornakel::GAME_PILLARBOX = old_; }

private:
    bool old_;
};

Framebuffer grey(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0x607080u);
    return fb;
}

void maybe_write(const Framebuffer& fb, const std::string& name) {
    if (const char* dir = std::getenv("VK_OPTIONS_PICTURES")) {
        ASSERT_TRUE(fb.write_bmp(fmt::format("{}/{}.bmp", dir, name)));
    }
}

Framebuffer draw(App& app, menu::OptionsTab tab, std::uint32_t w = 1280, std::uint32_t h = 720) {
    app.menu_screen = menu::Options{tab};
    Framebuffer fb = grey(w, h);
    app.draw_options(fb, tab);
    return fb;
}

TEST(OptionsScreen, EveryTabInTheMenuAndOverAMatch) {
    struct Case {
        menu::OptionsTab tab;
        bool in_match;
        const char* hash;
    };
    const Case cases[] = {
        {menu::OptionsTab::Speed, false, "a5bda1b131313ca9"},   {menu::OptionsTab::Sound, false, "0e50db6a6c60f1f6"},
        {menu::OptionsTab::Video, false, "92b9bc43141b9143"},   {menu::OptionsTab::Game, false, "600123da945b0601"},
        {menu::OptionsTab::Network, false, "96af39d9dff19f21"}, {menu::OptionsTab::Speed, true, "dafff72a066a26d7"},
        {menu::OptionsTab::Sound, true, "7f4854da7efd9a8c"},    {menu::OptionsTab::Video, true, "c5b3d9cc157e8c2e"},
        {menu::OptionsTab::Game, true, "c98128394945ad36"},     {menu::OptionsTab::Network, true, "8e143e74243a4147"},
    };
    for (const Case& c : cases) {
        testing_app::TestApp t;
        ASSERT_TRUE(testing_app::load_options_fonts(t.app()));
        t->options_from_game = c.in_match;
        t->live_options.apm_alert = true;
        t->live_options.portraits = 1;
        t->live_options.network_latency = 2;
        const Framebuffer fb = draw(t.app(), c.tab);
        const std::string name = fmt::format("{}-{}", c.in_match ? "match" : "menu", menu::name_of(c.tab));
        maybe_write(fb, name);
        EXPECT_EQ(testing_app::pixel_hash(fb), c.hash) << name;
        // Only the menu draws the main menu underneath.
        EXPECT_EQ(std::count(t.calls().begin(), t.calls().end(), "draw_menu_clips"), c.in_match ? 0 : 1) << name;
    }
}

TEST(OptionsScreen, NetworkTabShowsThePortSwitchInTheMenuAndTheLatencyGroupInAMatch) {
    testing_app::TestApp t;
    ASSERT_TRUE(testing_app::load_options_fonts(t.app()));
    const auto network = [&](bool in_match, bool prefer, std::uint8_t latency) {
        t->options_from_game = in_match;
        t->live_options.network_prefer_6112 = prefer;
        t->live_options.network_latency = latency;
        return draw(t.app(), menu::OptionsTab::Network).pixels;
    };
    // Each setting shows only where its widget is.
    EXPECT_NE(network(false, false, 0), network(false, true, 0));
    EXPECT_EQ(network(false, false, 0), network(false, false, 2));
    EXPECT_NE(network(true, false, 0), network(true, false, 2));
    EXPECT_EQ(network(true, false, 0), network(true, true, 0));
}

TEST(OptionsScreen, APillarboxedMatchScalesBothAxesAlikeInsideTheBox) {
    // 1280 x 720 with a 4:3 box is 960 wide from x 160: k = 960 / 2560, the same as a 960 x 540
    // frame's, so the panel is that frame's picture moved right and nothing leaves the box.
    for (const auto tab : {menu::OptionsTab::Speed, menu::OptionsTab::Game}) {
        testing_app::TestApp t;
        ASSERT_TRUE(testing_app::load_options_fonts(t.app()));
        t->options_from_game = true;
        Framebuffer small;
        {
            Pillarbox off(false);
            small = draw(t.app(), tab, 960, 540);
        }
        Pillarbox on(true);
        const Framebuffer wide = draw(t.app(), tab);
        std::size_t outside = 0, differ = 0;
        for (std::uint32_t y = 0; y < 720; ++y)
            for (std::uint32_t x = 0; x < 1280; ++x) {
                const std::uint32_t p = wide.pixels[y * 1280 + x];
                if (x < 160 || x >= 1120)
                    outside += p != 0x607080u;
                else if (y < 540)
                    differ += p != small.pixels[y * 960 + (x - 160)];
            }
        EXPECT_EQ(outside, 0u);
        EXPECT_EQ(differ, 0u);
    }
}

TEST(OptionsScreen, OutOfRangeRowsShowTheLastAndTheSpeedKnobClampsToItsEnds) {
    testing_app::TestApp t;
    ASSERT_TRUE(testing_app::load_options_fonts(t.app()));
    t->options_from_game = true;  // no menu underneath: only the panel differs
    const auto video = [&](std::uint8_t mode) {
        t->display_mode = mode;
        return draw(t.app(), menu::OptionsTab::Video).pixels;
    };
    EXPECT_EQ(video(7), video(2));
    EXPECT_NE(video(2), video(1));
    const auto game = [&](std::uint8_t index) {
        t->locale_index = index;
        return draw(t.app(), menu::OptionsTab::Game).pixels;
    };
    EXPECT_EQ(game(20), game(12));
    EXPECT_NE(game(12), game(11));
    const auto speed = [&](float s) {
        t->live_options.game_speed = s;
        return draw(t.app(), menu::OptionsTab::Speed).pixels;
    };
    EXPECT_EQ(speed(1.4f), speed(1.0f));
    EXPECT_EQ(speed(0.3f), speed(0.5f));
    EXPECT_NE(speed(1.0f), speed(0.5f));
}

TEST(OptionsScreen, ThePlateIsBuiltOncePerSizeTabOrContentBox) {
    testing_app::TestApp t;
    t->options_from_game = true;
    const std::uint64_t start = t->options_plate_builds;
    const auto builds = [&](menu::OptionsTab tab, std::uint32_t w, std::uint32_t h) {
        draw(t.app(), tab, w, h);
        return t->options_plate_builds - start;
    };
    EXPECT_EQ(builds(menu::OptionsTab::Speed, 1280, 720), 1u);
    EXPECT_EQ(builds(menu::OptionsTab::Speed, 1280, 720), 1u);
    EXPECT_EQ(builds(menu::OptionsTab::Sound, 1280, 720), 2u);
    EXPECT_EQ(builds(menu::OptionsTab::Sound, 1280, 720), 2u);
    EXPECT_EQ(builds(menu::OptionsTab::Sound, 1024, 600), 3u);
    {
        // The same frame with a 4:3 box: a new content box, a new plate.
        Pillarbox on(true);
        EXPECT_EQ(builds(menu::OptionsTab::Sound, 1024, 600), 4u);
        EXPECT_EQ(builds(menu::OptionsTab::Sound, 1024, 600), 4u);
    }
    // Away from the screen the plate is the Speed tab's.
    t->menu_screen = menu::Main{};
    Framebuffer fb = grey(1024, 600);
    t->draw_options(fb, menu::OptionsTab::Sound);
    EXPECT_EQ(t->options_plate_builds - start, 5u);
    EXPECT_NE(t->options_layer->first.find("tab 0"), std::string::npos);
}

TEST(OptionsScreen, PopUpLayersDrawOverTheTab) {
    testing_app::TestApp t;
    ASSERT_TRUE(testing_app::load_options_fonts(t.app()));
    t->options_from_game = true;
    const std::vector<std::uint32_t> plain = draw(t.app(), menu::OptionsTab::Video).pixels;
    // The open display-mode list covers its box at (900, 418.5) with the list fill.
    t->options_drop = menu::OptionsDrop::DisplayMode;
    const Framebuffer listed = draw(t.app(), menu::OptionsTab::Video);
    EXPECT_EQ(listed.pixels[static_cast<std::size_t>(250) * 1280 + 700], 0x020204u);
    EXPECT_NE(plain[static_cast<std::size_t>(250) * 1280 + 700], 0x020204u);
    t->options_drop.reset();
    // The language dialog's box at (744, 490, 1076 x 460) is opaque black inside.
    t->language_restart_prompt = true;
    const Framebuffer dialog = draw(t.app(), menu::OptionsTab::Video);
    EXPECT_EQ(dialog.pixels[static_cast<std::size_t>(360) * 1280 + 500], 0x000000u);
}

}  // namespace
}  // namespace qm_view
