// The custom game screen: the slot race values, the list's selection, window and scroll thumb, the
// game type line and slots only with a selected map, the darkened fallback panels, the pointer
// hits and keys, the slots and their race picker, and the chosen races reaching the match.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "custom_game.hpp"
#include "custom_game_kit.hpp"
#include "fixtures/session_maps.hpp"
#include "session_fixture.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace kit = custom_game_kit;
namespace menu = vornakel::menu;
using panewick::Key;
using testing_app::TestApp;
using testing_app::TestAppBuilder;
using vornakel::Framebuffer;
using vornakel::sim::Race;

// The texts helper picks recorded texts by their colour, and the pixel checks compare whole
// values, so each constant must equal the screen's own colour exactly. A changed shade makes the
// helper return an empty list rather than a near match.
constexpr std::uint32_t RACE_TEXT = 0xD7D7DC, PICK_LIT = 0xE1EBFF, PICKER_FILL = 0x02040A, THUMB = 0x961919,
                        BAR_FILL = 0x0A0404;

// Ten maps a0 .. a9 in one folder: the root rows are [Replays], [Save], then the maps.
std::unique_ptr<TestApp> ten_maps(unsigned players = 2) {
    // No tileset is registered, so starting one of these maps gets as far as the load_map call and
    // the menu stays up. Tests built on this can press OK or Enter repeatedly without leaving the
    // screen.
    TestAppBuilder b;
    for (int i = 0; i < 10; ++i)
        b.map(fmt::format("maps/a{}.chk", i), testing_app::small_map(), std::nullopt, players);
    // Input goes through the general menu handler, so the lobby has to be the current menu screen
    // before a test sends keys or clicks.
    auto t = b.build();
    (*t)->menu_screen = menu::Lobby{0};
    return t;
}

// The race names share their colour with other texts of the screen, such as "Melee" on the game
// type line, so the colour alone is not enough and the five names are filtered out. Drawing order
// is kept, which makes entry n the race shown in slot n.
std::vector<std::string> race_texts(const App& app) {
    std::vector<std::string> out;
    for (const std::string& s : kit::texts(app, RACE_TEXT))
        if (s == "Random" || s == "Veveda" || s == "Vare" || s == "Vedadod" || s == "Computer")
            out.push_back(s);
    return out;
}

// Random and Computer name no playable race, so to_race gives an empty optional for both. The next
// column closes into a ring of five: Computer leads back to Random.
TEST(CustomRace, CodesNamesRacesAndTheCycle) {
    struct Case {
        CustomRace race;
        std::uint8_t code;
        std::string_view name;
        std::optional<Race> plays;
        CustomRace next;
    };
    const Case cases[] = {
        {CustomRace::Random, 0, "Random", std::nullopt, CustomRace::Veveda},
        {CustomRace::Veveda, 1, "Veveda", Race::Veveda, CustomRace::Vare},
        {CustomRace::Vare, 2, "Vare", Race::Vare, CustomRace::Vedadod},
        {CustomRace::Vedadod, 3, "Vedadod", Race::Vedadod, CustomRace::Computer},
        {CustomRace::Computer, 4, "Computer", std::nullopt, CustomRace::Random},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<std::uint8_t>(c.race), c.code) << c.name;
        EXPECT_EQ(name_of(c.race), c.name);
        EXPECT_EQ(to_race(c.race), c.plays) << c.name;
        EXPECT_EQ(next_race(c.race), c.next) << c.name;
    }
    // The picker's order is not the enum's order: band 0 is Vare (code 2) and band 1 is Veveda
    // (code 1). Computer has no band, and both band 3 and band 4 give Random.
    const CustomRace bands[] = {CustomRace::Vare, CustomRace::Veveda, CustomRace::Vedadod, CustomRace::Random,
                                CustomRace::Random};
    for (std::size_t n = 0; n < std::size(bands); ++n)
        EXPECT_EQ(picker_race(n), bands[n]) << n;
    TestApp fresh;
    for (const CustomRace r : fresh->lobby_choices)
        EXPECT_EQ(r, CustomRace::Random);
}

TEST(CustomGameList, SelectionFallsBackWindowFollowsAndTheThumbTravels) {
    auto t = ten_maps();
    App& app = t->app();
    Framebuffer fb(2560, 1440);
    // A selection outside the rows takes the first map row.
    app.selected_map = 99;
    kit::frame(app, fb);
    // selected_map counts maps, not rows. The two folder rows come first, so map 0 is row 2,
    // already inside the window that starts at row 0.
    EXPECT_EQ(app.selected_map, 0u);
    EXPECT_EQ(app.map_top, 0u);
    EXPECT_EQ(kit::texts(app, 0xDAFF8C), std::vector<std::string>{"a0.qmm"});
    // Bar (1314, 390) 48 x 347 at k = 1: the thumb is 215 long with 132 of travel over 6 steps.
    const auto thumb_at = [&](std::int32_t y) { return fb.pixels[static_cast<std::size_t>(y) * 2560 + 1314 + 24]; };
    // The thumb covers rows 390 to 604 with the window at the top; row 605 is the first one of
    // bare bar.
    EXPECT_EQ(thumb_at(390), THUMB);
    EXPECT_EQ(thumb_at(390 + 215 - 1), THUMB);
    EXPECT_EQ(thumb_at(390 + 215), BAR_FILL);
    // The last map (row 11) pulls the window to rows 6..11 and the thumb to the end of its travel.
    app.selected_map = 9;
    kit::frame(app, fb);
    // Twelve rows (two folders and ten maps) with six visible leave 12 - 6 = 6 as the last window
    // position. Map 9 is row 11, so the top has to be at 6 for it to show.
    EXPECT_EQ(app.map_top, 6u);
    EXPECT_EQ(thumb_at(390 + 131), BAR_FILL);
    EXPECT_EQ(thumb_at(390 + 132), THUMB);
    EXPECT_EQ(kit::texts(app, 0xDAFF8C), std::vector<std::string>{"a9.qmm"});
    // Rows 6 to 10 are maps 4 to 8. The selected a9 is absent here because it is drawn in the
    // highlight colour checked above.
    EXPECT_EQ(kit::texts(app, 0x5CED30), (std::vector<std::string>{"a4.qmm", "a5.qmm", "a6.qmm", "a7.qmm", "a8.qmm"}));
}

TEST(CustomGameList, NoMapRowNoTypeLineAndNoSlots) {
    for (const bool with_map : {true, false}) {
        SCOPED_TRACE(with_map);
        TestAppBuilder b;
        if (with_map)
            b.map("maps/only.chk");
        auto t = b.build();
        Framebuffer fb(1280, 720);
        kit::frame(t->app(), fb);
        const auto labels = kit::texts(t->app(), 0x969BA5);
        EXPECT_EQ(labels.size(), with_map ? 1u : 0u);
        EXPECT_EQ(kit::texts(t->app(), 0x78EB78).size(), with_map ? 2u : 0u);  // the two slot names
        if (with_map) {
            EXPECT_EQ(labels, std::vector<std::string>{"Game Type"});
            // The game type's value is drawn before the slots' races in the same colour, so it has
            // to come first.
            EXPECT_EQ(kit::texts(t->app(), RACE_TEXT).front(), "Melee");
        }
    }
}

TEST(CustomGameFallback, DarkenedChannelsAndTwoOutlines) {
    // Each channel c becomes (8c + 215) / 51, (8c + 301) / 51 and (8c + 473) / 51.
    struct Case {
        std::uint32_t in, out;
    };
    // The division truncates. For 0x64C832 the channels are 100, 200 and 50: 1015 / 51 = 19
    // (0x13), 1901 / 51 = 37 (0x25) and 873 / 51 = 17 (0x11).
    const Case cases[] = {{0x000000, 0x040509}, {0xFFFFFF, 0x2C2D31}, {0x64C832, 0x132511}, {0x010203, 0x040609}};
    for (const Case& c : cases) {
        Framebuffer fb(20, 20);
        std::fill(fb.pixels.begin(), fb.pixels.end(), c.in);
        // The panel covers columns 2 to 13 and rows 3 to 12. The outer outline lies on those edges
        // and the inner one two pixels further in, on columns 4 and 11 and rows 5 and 10, so (8,
        // 8) is plain darkened fill.
        darkened_panel(fb, {2, 3, 12, 10});
        EXPECT_EQ(fb.pixels[8 * 20 + 8], c.out) << std::hex << c.in;
        EXPECT_EQ(fb.pixels[3 * 20 + 5], 0x696456u);
        EXPECT_EQ(fb.pixels[12 * 20 + 13], 0x696456u);
        EXPECT_EQ(fb.pixels[5 * 20 + 6], 0x8C1A1Au);
        EXPECT_EQ(fb.pixels[10 * 20 + 11], 0x8C1A1Au);
        EXPECT_EQ(fb.pixels[2 * 20 + 5], c.in);  // outside
    }
    // On the screen: the list, slots and pane panels only where their art is missing.
    for (const bool art : {false, true}) {
        SCOPED_TRACE(art);
        TestAppBuilder b;
        b.map("maps/only.chk");
        auto t = b.build();
        if (art)
            kit::dress(t->app());
        Framebuffer fb(2560, 1440);
        kit::frame(t->app(), fb);
        const auto px = [&](std::int32_t x, std::int32_t y) { return fb.pixels[static_cast<std::size_t>(y) * 2560 + x]; };
        // Points on the top edges of the three panels. The samples are taken 40 pixels along, on
        // the edge row for the outer outline and two rows down for the inner one.
        const std::pair<std::int32_t, std::int32_t> corners[] = {{360, 30}, {300, 864}, {1520, 158}};
        for (const auto& [x, y] : corners) {
            EXPECT_EQ(px(x + 40, y) == 0x696456, !art) << x;
            EXPECT_EQ(px(x + 40, y + 2) == 0x8C1A1A, !art) << x;
        }
    }
}

TEST(CustomGameInput, OkCancelEscapeAndRows) {
    auto t = ten_maps();
    App& app = t->app();
    Framebuffer fb(2560, 1440);  // k = 1: reference units are pixels
    // The frame has to come before the first click: it updates the view, and clicks are converted
    // from reference units with the geometry kept in the app.
    kit::frame(app, fb);
    // OK's corners; the map files have no tileset here, so the game does not start.
    for (const auto& [x, y] : {std::pair{1637.0f, 1143.0f}, std::pair{2099.0f, 1207.0f}}) {
        app.selected_map = 3;
        // Drops the load_map call of the previous corner, so a count of 1 belongs to this click.
        t->clear_records();
        kit::click(app, x, y);
        EXPECT_EQ(t->sounds(), std::vector<std::string>{"ui_click"}) << x;
        EXPECT_EQ(std::count(t->calls().begin(), t->calls().end(), "load_map 3"), 1) << x;
    }
    // Row v = trunc((y - 398) / 57): rows [Replays], [Save], a0, a1 ... with the window at the top.
    struct RowCase {
        float y;
        std::size_t selected;
    };
    // With the window at the top, y = 739 gives 341 / 57 = 5.98, so row 5, which is a3 once the
    // two folder rows are taken off. The half pixel in the other two puts them just past a row's
    // upper edge.
    for (const RowCase& c : {RowCase{398.5f + 57 * 2, 0}, RowCase{398.5f + 57 * 3, 1}, RowCase{739.0f, 3}}) {
        app.map_top = 0;
        kit::click(app, 100, c.y);
        EXPECT_EQ(app.selected_map, c.selected) << c.y;
        EXPECT_EQ(t->sounds(), std::vector<std::string>{"ui_click"}) << c.y;
    }
    // Below the list nothing is a row.
    app.selected_map = 0;
    // 343 / 57 truncates to 6, one past the last visible row (5), so the click neither selects nor
    // sounds.
    kit::click(app, 100, 741);
    EXPECT_EQ(app.selected_map, 0u);
    EXPECT_TRUE(t->sounds().empty());

    struct LeaveCase {
        const char* what;
        std::function<void()> leave;
    };
    // The pointer and the key are wrapped as callables so that both ways out go through the same
    // checks.
    const LeaveCase leaves[] = {{"Cancel", [&] { kit::click(app, 1754, 1256); }},
                                {"Escape", [&] { app.handle_menu_input(kit::keys({Key::Escape})); }}};
    for (const LeaveCase& c : leaves) {
        // Each way out ends on the main menu, so the lobby is set again for the next one. The
        // cursor starts at 4 to make its reset to 0 visible.
        app.menu_screen = menu::Lobby{0};
        app.menu_cursor = 4;
        t->clear_records();
        c.leave();
        EXPECT_EQ(app.menu_screen, menu::MenuScreen{menu::Main{}}) << c.what;
        EXPECT_EQ(app.menu_cursor, 0u) << c.what;
        EXPECT_EQ(std::count(t->sounds().begin(), t->sounds().end(), "ui_click"), 1) << c.what;
    }
}

TEST(CustomGameInput, KeysStepOverTheWholeListAndStart) {
    auto t = ten_maps();
    App& app = t->app();
    // An eleventh map outside the maps folder, at index 10. The keys step through the app's map
    // list itself, so Down from map 9 has to reach it.
    app.maps.push_back(MapEntry{t->root() / "elsewhere" / "deep" / "x.chk", "x", std::nullopt, 2});
    struct Case {
        std::size_t from;
        Key key;
        std::size_t to;
    };
    // The ends hold instead of wrapping: Down at 10 stays at 10 and Up at 0 stays at 0. The move
    // sound plays even then.
    const Case cases[] = {{0, Key::Down, 1}, {9, Key::Down, 10}, {10, Key::Down, 10}, {4, Key::Up, 3}, {0, Key::Up, 0}};
    for (const Case& c : cases) {
        app.menu_screen = menu::Lobby{0};
        app.selected_map = c.from;
        t->clear_records();
        app.handle_menu_input(kit::keys({c.key}));
        EXPECT_EQ(app.selected_map, c.to) << c.from;
        EXPECT_EQ(t->sounds(), std::vector<std::string>{"ui_move"}) << c.from;
    }
    // The failed start after Enter leaves the lobby open, so Space can be tried without setting
    // the screen again.
    for (const Key k : {Key::Enter, Key::Space}) {
        app.selected_map = 2;
        t->clear_records();
        app.handle_menu_input(kit::keys({k}));
        EXPECT_EQ(t->sounds(), std::vector<std::string>{"ui_click"});
        EXPECT_EQ(t->calls(), std::vector<std::string>{"load_map 2"});
    }
}

TEST(CustomGameInput, WheelDownShowsLaterRows) {
    auto t = ten_maps();
    App& app = t->app();
    app.selected_map = 0;
    MenuInput in;
    in.wheel = 1;  // toward the later content
    // No frame is drawn in this test, so the new window position has to come from the input
    // handler itself.
    app.handle_menu_input(in);
    // The window moved down one row but the selection pulls it back to keep a0 (row 2) in view.
    EXPECT_EQ(app.map_top, 1u);
    in.wheel = -1;
    app.handle_menu_input(in);
    EXPECT_EQ(app.map_top, 0u);
}

TEST(CustomGameSlots, EightSlotsReadTheFirstFiveChoices) {
    auto t = ten_maps(8);
    App& app = t->app();
    Framebuffer fb(1280, 720);
    kit::frame(app, fb);
    EXPECT_EQ(race_texts(app), std::vector<std::string>(8, "Random"));  // a fresh App
    // Slot n shows entry n mod 5, so slots 5, 6 and 7 repeat entries 0, 1 and 2. The last three
    // entries are all Vare on purpose: a slot 6 reading its own entry would show Vare instead of
    // Veveda.
    app.lobby_choices = {CustomRace::Vare, CustomRace::Veveda, CustomRace::Vedadod, CustomRace::Computer,
                         CustomRace::Random, CustomRace::Vare, CustomRace::Vare, CustomRace::Vare};
    kit::frame(app, fb);
    EXPECT_EQ(race_texts(app), (std::vector<std::string>{"Vare", "Veveda", "Vedadod", "Computer", "Random", "Vare",
                                                         "Veveda", "Vedadod"}));
    const std::vector<std::string> names = kit::texts(app, 0x78EB78);
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names[0], app.active_name());
    // The slot names have their own colour, so the race "Computer" shown in slot 3 is not counted
    // among these seven.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Computer"), 7);
}

TEST(CustomGameSlots, RFiveTimesRestoresTheCycledEntries) {
    auto t = ten_maps();
    App& app = t->app();
    const std::array<CustomRace, CUSTOM_SLOTS> start = {CustomRace::Random,   CustomRace::Veveda, CustomRace::Vare,
                                                        CustomRace::Vedadod,  CustomRace::Computer, CustomRace::Vare,
                                                        CustomRace::Veveda,   CustomRace::Vedadod};
    app.lobby_choices = start;
    // R advances entries 0 to 3 by one step and leaves 4 to 7 alone, even though this map has two
    // players: entry 4 stays Computer instead of turning to Random.
    app.handle_menu_input(kit::keys({Key::R}));
    EXPECT_EQ(app.lobby_choices, (std::array<CustomRace, CUSTOM_SLOTS>{
                                     CustomRace::Veveda, CustomRace::Vare, CustomRace::Vedadod, CustomRace::Computer,
                                     CustomRace::Computer, CustomRace::Vare, CustomRace::Veveda, CustomRace::Vedadod}));
    EXPECT_EQ(t->sounds(), std::vector<std::string>{"ui_click"});
    // Four presses in a single input are each handled. With the first one that makes five steps, a
    // full turn of the five-value cycle, and one click sound per press.
    app.handle_menu_input(kit::keys({Key::R, Key::R, Key::R, Key::R}));
    EXPECT_EQ(app.lobby_choices, start);
    EXPECT_EQ(t->sounds().size(), 5u);
}

TEST(CustomGamePicker, SlotsToggleBandsPickAndItemsWinOverSlots) {
    auto t = ten_maps();
    App& app = t->app();
    Framebuffer fb(2560, 1440);
    kit::frame(app, fb);
    // Slot 6 of a 2-player map: the picker opens below the shown slots.
    kit::click(app, 1000, 958 + 48 * 6 + 1);
    EXPECT_TRUE(app.race_drop.open);
    EXPECT_EQ(app.race_drop.slot, 6u);
    EXPECT_EQ(t->sounds(), std::vector<std::string>{"ui_click"});
    kit::frame(app, fb);
    EXPECT_EQ(fb.pixels[static_cast<std::size_t>(960 + 48 * 6) * 2560 + 1000], PICKER_FILL);
    // The fifth band, below Random, picks Random.
    app.lobby_choices[6] = CustomRace::Vare;
    // Bands are 55 high and start at 965 + 48 for each slot. Here y is 965 + 288 + 220 + 1 = 1474,
    // below the 1440 rows of the frame, and it still counts as band 4.
    kit::click(app, 1000, 965 + 48 * 6 + 55 * 4 + 1);
    EXPECT_EQ(app.lobby_choices[6], CustomRace::Random);
    EXPECT_FALSE(app.race_drop.open);
    EXPECT_EQ(t->sounds(), std::vector<std::string>{"ui_click"});
    // A click on the open slot closes it; on another slot it moves there.
    kit::click(app, 1000, 960);
    // y = 960 is inside slot 0's band, which starts at 958, but above the picker's first item at
    // 965, so the second click reaches the slot and not an item.
    kit::click(app, 1000, 960);
    EXPECT_FALSE(app.race_drop.open);
    kit::click(app, 1000, 960);
    // Slot 0's five item bands end at 965 + 5 * 55 = 1240, so y = 1248 is past them and hits slot
    // 6 while the picker is open.
    kit::click(app, 1000, 960 + 48 * 6);
    EXPECT_TRUE(app.race_drop.open);
    EXPECT_EQ(app.race_drop.slot, 6u);
    // Open on slot 0: item 1 (Veveda) lies over slot 1's band; the item wins.
    app.race_drop = {true, 0};
    // Both hits are real: (1030 - 965) / 55 gives item 1 and (1030 - 958) / 48 gives slot 1. Items
    // have to be tested first, or this click would move the picker to slot 1.
    kit::click(app, 1000, 1030);
    EXPECT_EQ(app.lobby_choices[0], CustomRace::Veveda);
    EXPECT_FALSE(app.race_drop.open);
}

TEST(CustomGamePicker, HoverLightsItsItemElseTheSlotsRace) {
    auto t = ten_maps();
    App& app = t->app();
    Framebuffer fb(2560, 1440);
    kit::frame(app, fb);
    app.race_drop = {true, 2};
    app.lobby_choices[2] = CustomRace::Veveda;
    kit::frame(app, fb);
    EXPECT_EQ(kit::texts(app, PICK_LIT), std::vector<std::string>{"Veveda"});
    // The button is up, so this only hovers. y = 1172 is band 2 of slot 2's picker: 965 + 96 + 110
    // = 1171 is its first row.
    app.handle_menu_input(kit::at(app, 1000, 965 + 96 + 55 * 2 + 1, false));  // over Vedadod
    kit::frame(app, fb);
    EXPECT_EQ(kit::texts(app, PICK_LIT), std::vector<std::string>{"Vedadod"});
    // Computer has no item in the picker, so with the pointer moved away there is nothing to
    // light.
    app.lobby_choices[2] = CustomRace::Computer;
    app.handle_menu_input(kit::at(app, 100, 100, false));
    kit::frame(app, fb);
    EXPECT_TRUE(kit::texts(app, PICK_LIT).empty());
    // The capture screen shows slot 1's picker with Vare lit, whatever is open.
    app.shot_screen = "lobby-race";
    // Slot 1's own choice is still Random here and the open picker is slot 2's, so the lit Vare
    // can come from neither.
    kit::frame(app, fb);
    EXPECT_EQ(kit::texts(app, PICK_LIT), std::vector<std::string>{"Vare"});
    EXPECT_EQ(fb.pixels[std::size_t{1003} * 2560 + 1340], PICKER_FILL);
    EXPECT_NE(fb.pixels[std::size_t{1300} * 2560 + 1340], PICKER_FILL);  // slot 2's picker is not drawn
}

TEST(CustomGameStart, ChosenRacesReachTheMatch) {
    struct Case {
        const char* what;
        std::array<CustomRace, 2> choices;
        std::vector<Race> races;
    };
    const Case cases[] = {
        {"Vedadod for slot 1", {CustomRace::Random, CustomRace::Vedadod}, {Race::Vare, Race::Vedadod}},
        {"both chosen", {CustomRace::Veveda, CustomRace::Vare}, {Race::Veveda, Race::Vare}},
        {"Random and Computer keep the map's rule", {CustomRace::Computer, CustomRace::Random},
         {Race::Vare, Race::Vare}},
    };
    for (const Case& c : cases) {
        // Enter and the OK button have to lead to the same start, so each case runs once with
        // either.
        for (const bool by_pointer : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << " " << by_pointer);
            // A new session for each run, since a started match hides the menu and fills the
            // world.
            testing_app::SessionApp s;
            // Random and Computer both end up as this race on the test map, which is why Vare is
            // expected wherever a case leaves a slot unchosen.
            s.app.default_race = Race::Vare;
            const std::size_t index = s.add_map("m.chk", vornakel::fixtures::session::melee_map());
            s.app.menu_screen = menu::Lobby{index};
            s.app.selected_map = index;
            s.app.lobby_choices[0] = c.choices[0];
            s.app.lobby_choices[1] = c.choices[1];
            if (by_pointer) {
                // Only the view's geometry is needed for the click, so no frame is drawn. The
                // point (1800, 1180) is in reference units and lies within OK's corners, 1637 to
                // 2099 by 1143 to 1207.
                s.app.update_view(1280, 720);
                kit::click(s.app, 1800, 1180);
            } else {
                s.app.handle_menu_input(kit::keys({Key::Enter}));
            }
            // An empty status and a hidden menu show that the match started. The race checks mean
            // nothing otherwise, so a failure here ends the test.
            ASSERT_EQ(s.app.status_text, "");
            ASSERT_FALSE(s.app.menu_shown);
            // The races are checked twice: in the app's slot list, which must hold exactly two
            // entries, and in the players of the simulated world, which may hold more.
            EXPECT_EQ(s.app.slot_races, c.races);
            ASSERT_GE(s.app.world.players.size(), 2u);
            EXPECT_EQ(s.app.world.players[0].race, c.races[0]);
            EXPECT_EQ(s.app.world.players[1].race, c.races[1]);
        }
    }
}

}  // namespace
}  // namespace qm_view
