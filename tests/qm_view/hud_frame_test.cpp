// The console HUD frame: plates layer, counters, clock, APM and its alert, shield upgrade and menu
// buttons, the timing line, and frames drawn from broken art.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "app.hpp"
#include "hud.hpp"
#include "hud_scene.hpp"

namespace qm_view {
namespace {

using hud_scene::Scene;
using vornakel::Framebuffer;
namespace ui_assets = vornakel::fixtures::ui_assets;

// Passed to Scene::frame as the clear colour. Its top byte is zero, and the tests that count
// untouched pixels compare whole 32-bit values, so they need it to come back exactly.
constexpr std::uint32_t GROUND = 0x204020;

// Pixels are stored row by row, and the top byte is masked off, so expected colours from ui_assets
// need the same mask. The bounds check covers only the combined index: an x past the width reads
// from the next row.
std::uint32_t at(const Framebuffer& fb, std::int32_t x, std::int32_t y) {
    return fb.pixels.at(static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)) & 0xFFFFFF;
}

void expect_text(const Scene& s, std::string_view text, std::uint32_t colour, float x, float y, float size,
                 const std::string& label) {
    const auto t = s.text(text);
    // ASSERT leaves only this helper, not the calling test. It has to come before the dereferences
    // below, while the test itself carries on with its next check.
    ASSERT_TRUE(t.has_value()) << label << ": no text " << text;
    EXPECT_EQ(t->colour, colour) << label;
    EXPECT_NEAR(t->x, x, 2e-3) << label;
    EXPECT_NEAR(t->y, y, 2e-3) << label;
    EXPECT_FLOAT_EQ(t->size, size) << label;
    EXPECT_EQ(t->face, 3) << label;
}

TEST(HudFrame, WithoutConsoleArtOnlyTheCountersAreDrawnAsGreenText) {
    Scene s(std::nullopt);
    s.app.live_options.game_timer = s.app.live_options.apm_display = true;
    s.add(0, hud_scene::T_SHIELDED);
    s.app.selection = {s.app.world.units[0].id};
    const Framebuffer fb = s.frame(640, 480, GROUND);
    // g = 1/3 at 480 lines, so R.x / g = 3 R.x. The selection panel's five texts follow (name,
    // kills, armour level, shields and hit points), drawn without art as well.
    ASSERT_EQ(s.texts.size(), 8u);
    EXPECT_EQ(s.texts[0].text, "50");
    EXPECT_EQ(s.texts[1].text, "0");
    EXPECT_EQ(s.texts[2].text, "1/0");
    // Text positions are window pixels divided by g. The minerals column starts at 436, so 436 * 3
    // + 49 = 1357. The gas and supply columns follow at steps of 68 console units, at 504 and 572.
    expect_text(s, "50", HUD_RESOURCE_COLOUR, 436 * 3 + 49, 40, 31.2f, "minerals");
    expect_text(s, "0", HUD_RESOURCE_COLOUR, 504 * 3 + 49, 40, 31.2f, "gas");
    expect_text(s, "1/0", HUD_RESOURCE_COLOUR, 572 * 3 + 49, 40, 31.2f, "supply");
    // No plates, icons, clock, APM, shield or menu button: the battlefield is untouched.
    EXPECT_EQ(std::count(fb.pixels.begin(), fb.pixels.end(), GROUND), static_cast<std::ptrdiff_t>(fb.pixels.size()));
    EXPECT_FALSE(s.app.hud_layer.has_value());
}

TEST(HudFrame, PlatesAreRenderedOncePerGeometryArtAndMinimapPosition) {
    Scene s(1);
    // Built is told by a layer the test emptied: a frame that keeps the layer keeps it empty.
    const auto rebuilt = [&](std::uint32_t w, std::uint32_t h) {
        // Only the cached picture is emptied; the other half of the pair stays as the last frame
        // left it. hud_layer must already hold a value here, which is why one frame and an ASSERT
        // come before the first call.
        s.app.hud_layer->second = vornakel::ui::LayerCache{};
        s.frame(w, h);
        return s.app.hud_layer->second.width > 0;
    };
    s.frame(1280, 720);
    ASSERT_TRUE(s.app.hud_layer.has_value());
    EXPECT_GT(s.app.hud_layer->second.width, 0);
    // The layer is reused although it is now empty, so the decision to rebuild does not depend on
    // the cached pixels.
    EXPECT_FALSE(rebuilt(1280, 720));
    EXPECT_FALSE(rebuilt(1280, 720));

    struct Step {
        const char* name;
        std::function<void()> change;
        std::uint32_t w, h;
    };
    // Changes pile up: the pillarbox is still on when the minimap moves, so from the second step
    // on a rebuild can be put down to the one thing named. The last step loads race 2 again, which
    // shows that the race number alone does not identify the art.
    const Step steps[] = {
        {"window size", [] {}, 1920, 1080},
        {"window height alone", [] {}, 1920, 1000},
        {"pillarbox", [&] { s.app.live_options.video_pillarbox = true; }, 1920, 1000},
        {"minimap position", [&] { s.app.live_options.minimap_position = 1; }, 1920, 1000},
        {"another race", [&] { s.app.console_art = hud_scene::console_art(2); }, 1920, 1000},
        {"the same race loaded again", [&] { s.app.console_art = hud_scene::console_art(2); }, 1920, 1000},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_TRUE(rebuilt(step.w, step.h)) << step.name;
        // The same state a second time must not rebuild, or the plates would be rendered on each
        // frame.
        EXPECT_FALSE(rebuilt(step.w, step.h)) << step.name << ", second frame";
    }
    // A copy of the loaded art is the same art.
    const vornakel::ConsoleArt copy = *s.app.console_art;
    // Race 2 loaded anew forced a rebuild above, while this copy must not. The art sits in the
    // same optional both times, so its address cannot tell the two apart; the identity has to
    // travel with the copied value.
    s.app.console_art = copy;
    EXPECT_FALSE(rebuilt(1920, 1000));
    // A minimap position other than 1 is the left edge, as 0 is.
    s.app.live_options.minimap_position = 0;
    EXPECT_TRUE(rebuilt(1920, 1000));
    s.app.live_options.minimap_position = 2;
    // Going from 0 to 2 changes the stored option but not the resulting edge, so the layer is
    // kept. Going from 1 to 0 just before did move the minimap and rebuilt it.
    EXPECT_FALSE(rebuilt(1920, 1000));
}

TEST(HudFrame, PlatesShowTheRaceOverTheBattlefield) {
    for (std::uint8_t race = 0; race < 3; ++race) {
        Scene s(race);
        const Framebuffer fb = s.frame(640, 480, GROUND);
        const std::uint32_t plate = ui_assets::HUD_PLATE_COLOURS[race] & 0xFFFFFF;
        // The left plate covers rows 360 to 479 at 640 x 480; its top third is see-through.
        EXPECT_EQ(at(fb, 100, 460), plate) << int(race);
        EXPECT_EQ(at(fb, 100, 370), GROUND) << int(race);
        EXPECT_EQ(at(fb, 100, 100), GROUND) << int(race);
    }
    // At 3840 x 2160 the layer is laid in bands: every row of the left plate's body is there.
    Scene s(0);
    const Framebuffer fb = s.frame(3840, 2160, GROUND);
    const std::uint32_t plate = ui_assets::HUD_PLATE_COLOURS[0] & 0xFFFFFF;
    std::vector<std::int32_t> missing;
    // The scale is 4.5 here, so the plate spans rows 1620 to 2159 and its see-through third ends
    // at 1800. The loop keeps six rows away from both ends of the body, and row 1700 below falls
    // in the see-through part.
    for (std::int32_t y = 1806; y < 2154; ++y)
        if (at(fb, 500, y) != plate)
            missing.push_back(y);
    // Streamed operands are evaluated only when the expectation fails, so front() is never called
    // on an empty vector.
    EXPECT_TRUE(missing.empty()) << missing.size() << " rows, first " << missing.front();
    EXPECT_EQ(at(fb, 500, 1700), GROUND);
}

TEST(HudFrame, TheClockCountsMinutesAndSecondsOfTwentyFourTicks) {
    struct Case {
        std::uint64_t tick;
        std::optional<bool> result;
        std::uint64_t result_tick;
        const char* text;
    };
    // Ticks are divided by 24 and rounded down: 1434 / 24 = 59.75 shows 59 seconds, and the final
    // tick 1463 gives 60.96, shown as 01:00. Minutes run on past 59 with no hours field. Either
    // outcome, true or false, stops the clock at result_tick.
    const Case cases[] = {
        {0, std::nullopt, 0, "00:00"},
        {1434, std::nullopt, 0, "00:59"},
        {1440, std::nullopt, 0, "01:00"},
        {1440 * 61 + 24 * 7, std::nullopt, 0, "61:07"},
        // After the end the clock stands at the final tick.
        {9999, true, 1463, "01:00"},
        {9999, false, 24 * 90, "01:30"},
    };
    for (const Case& c : cases) {
        Scene s(1);
        s.app.live_options.game_timer = true;
        s.app.world.tick = c.tick;
        s.app.game_result = c.result;
        s.app.result_tick = c.result_tick;
        s.frame(640, 480);
        // Texts come in drawing order, so the clock is at index 3, after the counters. The count
        // is asserted first because the index below relies on it.
        ASSERT_EQ(s.texts.size(), 5u) << c.text;  // three counters, the clock, MENU
        EXPECT_EQ(s.texts[3].text, c.text) << c.tick;
        EXPECT_EQ(s.texts[3].colour, HUD_CLOCK_COLOUR) << c.tick;
    }
    // The largest tick gives 768614336404564650 whole seconds, which is 12810238940076077 minutes
    // and 30 seconds. Neither the division nor the minute field may narrow the value.
    EXPECT_EQ(hud_clock(std::numeric_limits<std::uint64_t>::max()), "12810238940076077:30");
}

TEST(HudFrame, ApmUsesTheActLogWhenRecordingElseTheIssuedCommands) {
    struct Case {
        const char* name;
        std::uint64_t tick;
        std::uint32_t issued;
        std::optional<std::size_t> logged;
        const char* text;
    };
    // A tick of 42 ms fits the two cases at the limit: 1428 * 42 = 59976 is under a minute and
    // gives 0, while 1429 * 42 = 60018 reaches it. Time is then cut to whole seconds: 4330 ticks
    // are 181 s, and 100 * 60 / 181 = 33.1 shows 33. At 2880 ticks, 31 commands over 120 s make
    // 15.5, shown as 16.
    const Case cases[] = {
        {"first minute", 1440, 30, std::nullopt, "APM 30"},
        {"under 60000 ms of game time", 1428, 30, std::nullopt, "APM 0"},
        {"60000 ms are a minute", 1429, 30, std::nullopt, "APM 30"},
        {"the act log's length", 1440, 30, 45, "APM 45"},
        {"an empty act log", 2880, 30, 0, "APM 0"},
        {"halves round away from zero", 2880, 31, std::nullopt, "APM 16"},
        {"whole seconds of game time", 1440 * 3 + 10, 100, std::nullopt, "APM 33"},
    };
    for (const Case& c : cases) {
        Scene s(1);
        s.app.live_options.apm_display = true;
        s.app.world.tick = c.tick;
        s.app.command_count = c.issued;
        // Whether the log exists decides the source, not its length: a log with no entries gives
        // APM 0 and does not fall back to the issued count.
        if (c.logged)
            s.app.world.act_log.emplace(*c.logged);
        s.frame(640, 480);
        ASSERT_EQ(s.texts.size(), 5u) << c.name;
        EXPECT_EQ(s.texts[3].text, c.text) << c.name;
    }
    // The count exceeds what the signed result can hold, so it is capped at the maximum instead of
    // wrapping to a negative number.
    EXPECT_EQ(hud_apm(std::numeric_limits<std::uint64_t>::max(), 1440), std::numeric_limits<std::int64_t>::max());
    // A huge tick count must not overflow on its way to milliseconds; the rate simply rounds down
    // to 0.
    EXPECT_EQ(hud_apm(30, std::numeric_limits<std::uint64_t>::max()), 0);
}

TEST(HudFrame, ClockAndApmSitUnderTheSupplyCounterRightToLeft) {
    Scene s(1);
    s.app.live_options.game_timer = s.app.live_options.apm_display = true;
    // 2000 / 24 is 83 whole seconds, hence the 01:23 expected below.
    s.app.world.tick = 2000;
    const Framebuffer fb = s.frame(1920, 1080);
    // Supply at (1767, 0, 149, 45), g 0.75: the row starts at 45 + round(4.5) = 50; the 160 x 48
    // backgrounds are 90 x 27; the clock ends at 1916, the APM counter 5 pixels left of it.
    expect_text(s, "01:23", HUD_CLOCK_COLOUR, 1826 / 0.75f + 60, (50 + 27 * 0.66f) / 0.75f, 25.6f, "clock");
    expect_text(s, "APM 0", HUD_CLOCK_COLOUR, 1731 / 0.75f + 60, (50 + 27 * 0.66f) / 0.75f, 25.6f, "apm");
    EXPECT_EQ(at(fb, 1826 + 45, 63), ui_assets::HUD_TIMER_COLOUR & 0xFFFFFF);
    EXPECT_EQ(at(fb, 1731 + 45, 63), ui_assets::HUD_APM_COLOUR & 0xFFFFFF);
    // This frame was drawn without passing a clear colour, so the check also needs Scene::frame's
    // default to match GROUND in the low 24 bits.
    EXPECT_EQ(at(fb, 1731 - 5, 63), GROUND & 0xFFFFFF);
    // Without the clock the APM counter takes its place.
    s.app.live_options.game_timer = false;
    s.frame(1920, 1080);
    EXPECT_NEAR(s.text("APM 0")->x, 1826 / 0.75f + 60, 2e-3);
    // Neither background: neither text.
    s.app.live_options.game_timer = true;
    s.app.console_art->console_time.reset();
    s.app.console_art->console_apm.reset();
    s.frame(1920, 1080);
    // The three counters and MENU remain. A clock or APM text is drawn only together with its
    // background picture.
    EXPECT_EQ(s.texts.size(), 4u);
}

TEST(HudFrame, SupplyShowsWholeUnitsOfTheViewedPlayer) {
    struct Case {
        const char* name;
        int shielded, depots;
        bool depot_done, unlimited;
        const char* text;
    };
    // Supply is counted in half units and shown halved and rounded down. Five shielded units use
    // 15, so 7 is shown; a finished depot gives 16, so 8. Thirty depots would give 240 and are
    // held at 200, which is also the figure shown for unlimited supply.
    const Case cases[] = {
        {"15 half units show 7", 5, 0, true, false, "7/0"},
        {"a depot's 16 half units", 5, 1, true, false, "7/8"},
        {"an unfinished depot gives nothing", 5, 1, false, false, "7/0"},
        {"unlimited supply", 5, 0, true, true, "7/200"},
        {"the cap stops at 200", 0, 30, true, false, "0/200"},
    };
    for (const Case& c : cases) {
        Scene s(1);
        for (int i = 0; i < c.shielded; ++i)
            s.add(0, hud_scene::T_SHIELDED);
        for (int i = 0; i < c.depots; ++i) {
            s.add(0, hud_scene::T_DEPOT, 128, 128);
            // back() is the depot just added, so the flag must be set before another unit joins
            // the world.
            s.app.world.units.back().completed = c.depot_done;
        }
        s.add(1, hud_scene::T_DEPOT);  // another player's counts for nobody here
        s.app.world.players[0].cheat_unlimited_supply = c.unlimited;
        s.frame(640, 480);
        ASSERT_GE(s.texts.size(), 3u);
        EXPECT_EQ(s.texts[2].text, c.text) << c.name;
    }
}

TEST(HudFrame, CountersShowTheLocalPlayerElseTheFirstSelectedOwnerElsePlayerZero) {
    struct Case {
        const char* name;
        std::uint32_t local;
        int selected_owner;  // -1: nothing selected
        const char* minerals;
        const char* gas;
    };
    // Player p holds 111 * (p + 1) minerals and 11 * (p + 1) gas, so the repeated digit tells
    // whose counters are drawn. The first case selects player 2's unit and still shows player 1: a
    // local player wins over the selection. Number 9 is none of the three players set up here.
    const Case cases[] = {
        {"the local player", 1, 2, "222", "22"},
        {"watching: the selected unit's owner", 9, 2, "333", "33"},
        {"watching, nothing selected", 9, -1, "111", "11"},
    };
    for (const Case& c : cases) {
        Scene s(1);
        for (std::uint8_t p = 0; p < 3; ++p) {
            s.app.world.players[p].minerals = 111 * (p + 1);
            s.app.world.players[p].gas = 11 * (p + 1);
        }
        s.app.local_player = c.local;
        if (c.selected_owner >= 0)
            s.app.selection = {s.add(static_cast<std::uint8_t>(c.selected_owner), hud_scene::T_PLAIN)};
        s.frame(640, 480);
        ASSERT_GE(s.texts.size(), 2u);
        EXPECT_EQ(s.texts[0].text, c.minerals) << c.name;
        EXPECT_EQ(s.texts[1].text, c.gas) << c.name;
    }
}

TEST(HudFrame, TheLowApmAlertSoundsOncePerFall) {
    struct Step {
        std::uint32_t issued;
        std::size_t sounds;  // "ui_move" so far
        std::uint32_t colour;
    };
    // Minute 2: APM is half the issued commands; threshold 50.
    const Step steps[] = {
        {98, 1, HUD_LOW_APM_COLOUR}, {98, 1, HUD_LOW_APM_COLOUR}, {90, 1, HUD_LOW_APM_COLOUR},
        {100, 1, HUD_CLOCK_COLOUR},  {98, 2, HUD_LOW_APM_COLOUR}, {120, 2, HUD_CLOCK_COLOUR},
    };
    // One Scene serves all the steps because apm_alerted and played_sounds have to survive from
    // frame to frame. A new Scene per step would make each low reading look like a new fall.
    Scene s(1);
    auto& o = s.app.live_options;
    o.apm_display = o.apm_alert = o.apm_play_sound = o.apm_color_text = true;
    o.apm_threshold = 49.6f;  // rounds to 50
    s.app.world.tick = 2880;
    int k = 0;
    for (const Step& step : steps) {
        s.app.command_count = step.issued;
        s.frame(640, 480);
        EXPECT_EQ(std::count(s.app.played_sounds.begin(), s.app.played_sounds.end(), "ui_move"),
                  static_cast<std::ptrdiff_t>(step.sounds))
            << "step " << k;
        ASSERT_EQ(s.texts.size(), 5u);
        EXPECT_EQ(s.texts[3].colour, step.colour) << "step " << k;
        ++k;
    }
    EXPECT_EQ(s.app.played_sounds.size(), 2u);  // nothing else sounded

    // Silent and uncoloured when those switches are off; the fall is still remembered.
    Scene quiet(1);
    quiet.app.live_options.apm_display = quiet.app.live_options.apm_alert = true;
    quiet.app.live_options.apm_threshold = 50;
    quiet.app.world.tick = 2880;
    quiet.app.command_count = 98;
    quiet.frame(640, 480);
    EXPECT_TRUE(quiet.app.played_sounds.empty());
    EXPECT_TRUE(quiet.app.apm_alerted);
    EXPECT_EQ(quiet.texts[3].colour, HUD_CLOCK_COLOUR);

    // Before the first minute, or with the alert off, APM 0 is no fall.
    for (const bool early : {true, false}) {
        Scene calm(1);
        calm.app.live_options.apm_display = calm.app.live_options.apm_play_sound = true;
        // The two rounds keep the alert quiet for different reasons: the first has it switched on
        // but stands at tick 1439, the second is well into the game with it switched off.
        calm.app.live_options.apm_alert = early;
        calm.app.live_options.apm_threshold = 50;
        // At 1439 ticks hud_apm already counts a full minute, which it does from 1429 on, yet the
        // alert still waits. Its first minute is 1440 ticks long.
        calm.app.world.tick = early ? 1439 : 2880;
        // Preset so that the frame has to clear the flag; starting from false, a frame that never
        // touched it would pass as well.
        calm.app.apm_alerted = true;
        calm.frame(640, 480);
        EXPECT_TRUE(calm.app.played_sounds.empty()) << early;
        EXPECT_FALSE(calm.app.apm_alerted) << early;
    }
}

TEST(HudFrame, TheShieldButtonShowsForOneLiveShieldedUnit) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> types;
        bool dead;
        bool shown;
    };
    const Case cases[] = {
        {"one shielded unit", {hud_scene::T_SHIELDED}, false, true},
        {"without shields", {hud_scene::T_PLAIN}, false, false},
        {"two units", {hud_scene::T_SHIELDED, hud_scene::T_SHIELDED}, false, false},
        {"a dead unit", {hud_scene::T_SHIELDED}, true, false},
    };
    for (const Case& c : cases) {
        Scene s(1);
        for (const std::uint16_t t : c.types)
            s.app.selection.push_back(s.add(0, t));
        s.app.world.units[0].alive = !c.dead;
        // Entry 15 supplies the level printed on the shield button.
        s.app.world.players[0].upgrade_levels[15] = 2;
        const Framebuffer fb = s.frame(1920, 1080);
        // Status panel control 3 at (783, 992, 88, 81), moved by (-3, -5); the 48-pixel icon is 27.
        const std::uint32_t icon = ui_assets::HUD_COMMAND_ICON_COLOURS[hud_scene::SHIELD_ICON] & 0xFFFFFF;
        // Comparing the match with c.shown lets one line test both presence and absence. The point
        // is the icon's middle: (88 - 27) / 2 gives 30 and (81 - 27) / 2 gives 27 as its offset in
        // the moved control, plus 13 for half the icon.
        EXPECT_EQ(at(fb, 780 + 30 + 13, 987 + 27 + 13) == icon, c.shown) << c.name;
        EXPECT_EQ(s.text("2").has_value(), c.shown) << c.name;
        // The level is placed from the control's lower right corner, 38 units left of it and 11
        // up, after dividing by g.
        if (c.shown)
            expect_text(s, "2", HUD_LEVEL_COLOUR, (780 + 88) / 0.75f - 38, (987 + 81) / 0.75f - 11, 25.6f, c.name);
    }
}

TEST(HudFrame, TheMenuButtonMovesItsLabelByRace) {
    // Label shifts indexed by race, in text units. For race 0, x is 1416 / 0.75 + 96 - 9 = 1975,
    // where 96 is half the button's width of 192 units.
    const std::pair<float, float> offsets[] = {{-9, 18}, {-11, 18}, {-8, 13}};
    for (std::uint8_t race = 0; race < 3; ++race) {
        Scene s(race);
        const Framebuffer fb = s.frame(1920, 1080);
        // stat_f10 at (1416, 873, 144, 45); with no font the label measures 0.
        const auto [dx, dy] = offsets[race];
        expect_text(s, "MENU", HUD_MENU_COLOUR, dx + 1416 / 0.75f + 96, dy + 873 / 0.75f + 25.4f, 25.6f,
                    "race " + std::to_string(race));
        // The 96-pixel button picture is 54 pixels, from 1416 + round(-2.25).
        EXPECT_EQ(at(fb, 1414 + 27, 873 + 27), ui_assets::HUD_MENU_BUTTON_COLOUR & 0xFFFFFF) << int(race);
        // The pixel just left of the picture must differ, which pins its left edge at 1414; the
        // centre check alone would accept a shift of many pixels.
        EXPECT_NE(at(fb, 1414 - 1, 873 + 27), ui_assets::HUD_MENU_BUTTON_COLOUR & 0xFFFFFF) << int(race);
    }
}

TEST(HudFrame, ResourceIconsFollowTheRaceAndTheLastIconServesPastTheSet) {
    for (std::uint8_t race = 0; race < 3; ++race) {
        Scene s(race);
        const Framebuffer fb = s.frame(1920, 1080);
        // 40-pixel icons are 23 pixels at g 0.75, centred in the 45-pixel rows: from y 11.
        EXPECT_EQ(at(fb, 1461 + 11, 22), ui_assets::HUD_ICON_COLOURS[0] & 0xFFFFFF) << int(race);
        EXPECT_EQ(at(fb, 1614 + 11, 22), ui_assets::HUD_ICON_COLOURS[1 + race] & 0xFFFFFF) << int(race);
        EXPECT_EQ(at(fb, 1767 + 11, 22), ui_assets::HUD_ICON_COLOURS[4 + race] & 0xFFFFFF) << int(race);
    }
    Scene s(2);
    // Race 2 wants icon 6 for supply, but only 0 and 1 are left, so the index stops at the last
    // one, 1.
    s.app.console_art->icons_hd->frames.resize(2);
    const Framebuffer fb = s.frame(1920, 1080);
    EXPECT_EQ(at(fb, 1767 + 11, 22), ui_assets::HUD_ICON_COLOURS[1] & 0xFFFFFF);
}

// Restores VK_PROFILE as it was.
class ProfileEnv {
public:
    // Passing nullptr removes the variable for the object's lifetime. The old value is copied into
    // a string before the environment changes, since the pointer from getenv may not outlive a
    // setenv.
    explicit ProfileEnv(const char* value) {
        if (const char* v = std::getenv("VK_PROFILE"))
            saved_ = v;
        if (value)
            setenv("VK_PROFILE", value, 1);
        else
            unsetenv("VK_PROFILE");
    }
    // Runs on any exit from the scope, including an early return by a failed ASSERT, so later
    // tests in the same process see the environment they started with.
    ~ProfileEnv() {
        if (saved_)
            setenv("VK_PROFILE", saved_->c_str(), 1);
        else
            unsetenv("VK_PROFILE");
    }

private:
    // Without a value the variable did not exist before, and the destructor removes it rather than
    // setting it.
    std::optional<std::string> saved_;
};

// "hud: plates 0.4 | resources 0.2 | ... | card 0.5\n", each figure digits, a point and one digit.
bool is_profile_line(std::string_view text) {
    static constexpr std::array<std::string_view, 7> NAMES{"plates", "resources", "minimap", "selection",
                                                           "buttons", "portrait", "card"};
    if (!text.starts_with("hud: ") || !text.ends_with('\n'))
        return false;
    // Drops the five characters of the prefix and the final newline. The prefix ends in a space,
    // so the two cannot overlap and the size is at least 6 here; the subtraction cannot wrap.
    text = text.substr(5, text.size() - 6);
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        if (i > 0) {
            if (!text.starts_with(" | "))
                return false;
            text.remove_prefix(3);
        }
        // Once starts_with has passed, substr begins at the end of the text at the latest, so it
        // cannot throw; a missing space yields an empty view and fails the comparison.
        if (!text.starts_with(NAMES[i]) || text.substr(NAMES[i].size(), 1) != " ")
            return false;
        text.remove_prefix(NAMES[i].size() + 1);
        std::size_t digits = 0;
        // isdigit is undefined for negative values, which a plain char may have, hence the cast.
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
            ++digits;
        // The length test comes before the two index reads and keeps them inside the text.
        if (digits == 0 || text.size() < digits + 2 || text[digits] != '.' ||
            !std::isdigit(static_cast<unsigned char>(text[digits + 1])))
            return false;
        // Takes the digits, the point and exactly one decimal. In "0.45 | resources" a 5 is left
        // over, so the next round finds no separator and the line is refused.
        text.remove_prefix(digits + 2);
    }
    // Leftover text after the seventh figure is refused too, so a match is exactly one line.
    return text.empty();
}

TEST(HudFrame, VkProfileWritesOneTimingLinePerFrame) {
    EXPECT_TRUE(is_profile_line("hud: plates 0.4 | resources 0.2 | minimap 1.3 | selection 0.8 | buttons 0.1 | "
                                "portrait 0.3 | card 10.5\n"));
    for (std::string_view bad : {"hud: plates 0.4 | resources 0.2\n",
                                 "hud: plates 0.45 | resources 0.2 | minimap 1.3 | selection 0.8 | buttons 0.1 | "
                                 "portrait 0.3 | card 0.5\n",
                                 "hud: plates .4 | resources 0.2 | minimap 1.3 | selection 0.8 | buttons 0.1 | "
                                 "portrait 0.3 | card 0.5\n"})
        EXPECT_FALSE(is_profile_line(bad)) << bad;
    for (const char* value : {"", "1"}) {
        const ProfileEnv env(value);
        Scene s(1);
        testing::internal::CaptureStderr();
        s.frame(640, 480);
        s.frame(640, 480);
        const std::string out = testing::internal::GetCapturedStderr();
        // With no newline in the output, find returns npos and adding 1 wraps to 0. The first line
        // is then empty and fails the check below instead of throwing.
        const std::string first = out.substr(0, out.find('\n') + 1);
        EXPECT_TRUE(is_profile_line(first)) << out;
        EXPECT_EQ(out, first + out.substr(first.size())) << out;
        // The remainder has to be one complete line by itself, so two frames write two lines and
        // nothing else.
        EXPECT_TRUE(is_profile_line(out.substr(first.size()))) << out;
    }
    // The loop's guards are gone by now, so this one alone decides that the variable is unset
    // while the frame is drawn.
    const ProfileEnv unset(nullptr);
    Scene s(1);
    testing::internal::CaptureStderr();
    s.frame(640, 480);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(HudFrame, TheTimingLineGivesTheMillisecondsBetweenMarks) {
    // An arbitrary starting point: only differences between marks may reach the line.
    const auto t0 = Clock::time_point{} + std::chrono::seconds(5);
    // A figure is the time since the previous mark, printed under the name of the mark that ends
    // it. "start" is only the base and is not printed. Resources take 650 - 400 = 250
    // microseconds, and minimap would be -150, shown as 0.0.
    const std::vector<HudMark> marks = {{"start", t0},
                                        {"plates", t0 + std::chrono::microseconds(400)},
                                        {"resources", t0 + std::chrono::microseconds(650)},
                                        {"minimap", t0 + std::chrono::microseconds(500)}};
    // 0.25 ms shows 0.2 or 0.3 by the binary value; a clock that went back counts as 0.
    EXPECT_EQ(hud_profile_line(marks), "hud: plates 0.4 | resources 0.2 | minimap 0.0\n");
}

TEST(HudFrame, BrokenArtAndOddFramesDrawWithoutLeavingTheFrame) {
    constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    const auto busy = [](Scene& s) {
        auto& o = s.app.live_options;
        o.game_timer = o.apm_display = o.apm_alert = o.apm_play_sound = true;
        s.app.world.tick = 5000;
        s.app.selection = {s.add(0, hud_scene::T_SHIELDED)};
    };
    {
        // Art without a single picture: the texts remain.
        Scene s(std::nullopt);
        // Engaged but empty art, unlike the missing art of the first test: the code paths that
        // need a ConsoleArt run and find no pictures.
        s.app.console_art.emplace();
        busy(s);
        const Framebuffer fb = s.frame(1280, 720, GROUND);
        EXPECT_EQ(std::count(fb.pixels.begin(), fb.pixels.end(), GROUND), static_cast<std::ptrdiff_t>(fb.pixels.size()));
        std::vector<std::string> texts;
        for (const HudText& t : s.texts)
            texts.push_back(t.text);
        // Eight texts as with no art at all, plus the shield level "0" and MENU. The clock and APM
        // are switched on but have no background to sit on.
        EXPECT_EQ(texts, (std::vector<std::string>{"50", "0", "1/0", "", " 0", "0", "40/40 ", "1/0", "0", "MENU"}));
    }
    {
        // Empty picture sets and layouts of i32 extremes.
        Scene s(1);
        busy(s);
        // Refers to the art inside the Scene, so the edits below take effect in the next frame.
        auto& art = *s.app.console_art;
        art.icons_hd.emplace();
        art.cmdicons_hd.emplace();
        art.cmdbtns_hd.emplace();
        art.dlg_hd.emplace();
        for (const char* name : {"statres", "statdata", "stat_f10"})
            for (vornakel::UiControl& c : art.layouts[name].controls)
                c.abs_rect = {MIN, MAX, MAX, MIN};
        s.frame(1280, 720);
        // The ten texts of the empty art plus clock and APM, whose backgrounds are present here.
        // Texts are still issued when their rectangles lie far outside the window.
        EXPECT_EQ(s.texts.size(), 12u);
        for (vornakel::UiControl& c : art.layouts["statres"].controls)
            c.abs_rect = {MAX, MIN, MIN, MAX};
        // Brings back the real dialog pictures, so the second frame has something to draw from
        // that set while the counters' rectangles sit at the opposite extremes.
        art.dlg_hd = hud_scene::console_art(1).dlg_hd;
        s.frame(1280, 720);
        // Still twelve and not twenty-four, as the Scene keeps only the last frame's texts.
        EXPECT_EQ(s.texts.size(), 12u);
    }
    for (const auto& [w, h] : {std::pair{0u, 0u}, std::pair{1u, 1u}, std::pair{3u, 1u}, std::pair{1u, 3000u}}) {
        Scene s(1);
        busy(s);
        const Framebuffer fb = s.frame(w, h);
        // The width is widened before multiplying, so the product is taken in size_t. For 0 x 0
        // the buffer must simply be empty.
        EXPECT_EQ(fb.pixels.size(), std::size_t{w} * h);
        EXPECT_EQ(s.texts.size(), 12u) << w << "x" << h;
    }
}

}  // namespace
}  // namespace qm_view
