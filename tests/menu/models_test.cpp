/*
 * Table-driven checks of the menu model: back navigation and screen text, float rounding, hit
 * tests on layouts and list dialogs, and the buttons and hotkeys of in-game dialogs. The larger
 * tests fill a local Case table, run each row through the function under test and stream a label,
 * so a failing row can be told from its neighbours. No state is shared between tests, so their
 * order does not matter. The two button tests depend on the same data: one fixes labels, control
 * numbers and actions, the other expects a key press to return those same controls and actions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "menu.hpp"

namespace {

using namespace vornakel::menu;
using vornakel::sim::Race;

// The lookup takes only the kind of a screen, so whatever the screen carries cannot change the way
// back: Mission{0} and Mission{5} both lead to Episode{}, and Lobby{} and Lobby{3} both lead to
// Main{}. Main{} is the root and answers nullopt, which a caller has to handle before it switches
// screens. Two steps may be needed to reach the root, as in Mission, Episode, Registry and then
// Main, which takes three.
TEST(MenuScreens, EscapeLeadsOneLevelUp) {
    struct Case {
        MenuScreen from;
        std::optional<MenuScreen> to;
    };
    const std::vector<Case> cases = {
        {Main{}, std::nullopt},
        {Registry{}, Main{}},
        {GameType{}, Main{}},
        {Episode{}, Registry{}},
        {Mission{0}, Episode{}},
        {Mission{5}, Episode{}},
        {SavedGames{}, Episode{}},
        {Replays{}, Episode{}},
        {Lan{}, GameType{}},
        {Connection{}, Main{}},
        {Games{}, Connection{}},
        {MpCreate{}, Games{}},
        {MpLobby{}, Games{}},
        {Lobby{}, Main{}},
        {Lobby{3}, Main{}},
        {Options{OptionsTab::Network}, Main{}},
        {Hotkeys{HotkeyRace::Vare}, Main{}},
        {Collections{}, Main{}},
        {Credits{}, Main{}},
        {Intro{true}, Main{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(back_destination(kind_of(c.from)), c.to) << to_string(c.from);
}

// Fixes the numeric value of the kinds listed and the exact text form. The number ignores the
// payload, as Lobby{} and Lobby{42} are both 12, while the text shows it and writes an absent map
// as "none". Inserting a kind in the middle of the enumeration would shift the later numbers and
// fail here.
TEST(MenuScreens, KindNumbersAndTextualForm) {
    struct Case {
        MenuScreen screen;
        int kind;
        std::string text;
    };
    const std::vector<Case> cases = {
        {Main{}, 0, "Main"},
        {Registry{}, 1, "Registry"},
        {Mission{1}, 4, "Mission { episode: 1 }"},
        {Lan{}, 7, "Lan"},
        {MpLobby{}, 11, "MpLobby"},
        {Lobby{}, 12, "Lobby { map: none }"},
        {Lobby{42}, 12, "Lobby { map: 42 }"},
        {Options{OptionsTab::Video}, 13, "Options { tab: Video }"},
        {Options{OptionsTab::Network}, 13, "Options { tab: Network }"},
        {Hotkeys{HotkeyRace::Vare}, 14, "Hotkeys { race: Vare }"},
        {Hotkeys{HotkeyRace::Vedadod}, 14, "Hotkeys { race: Vedadod }"},
        {Credits{}, 16, "Credits"},
        {Intro{true}, 17, "Intro { expansion: true }"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(kind_of(c.screen)), c.kind) << c.text;
        EXPECT_EQ(to_string(c.screen), c.text);
    }
    // A default-constructed screen is the main menu, so code that holds a fresh MenuScreen starts
    // at the root.
    EXPECT_EQ(MenuScreen{}, MenuScreen{Main{}});
    // Equality looks at the payload as well as the kind; two missions of different episodes share
    // kind 4 but are different screens.
    EXPECT_NE(MenuScreen{Mission{1}}, MenuScreen{Mission{2}});
}

// The hotkey numbering is fixed by value, but the conversion is compared by enumerator. Races in
// the simulation may therefore be numbered differently, and a plain cast between the two
// enumerations is not what this test vouches for.
TEST(MenuScreens, HotkeyRacesMapOntoSimulationRaces) {
    EXPECT_EQ(static_cast<int>(HotkeyRace::Veveda), 0);
    EXPECT_EQ(static_cast<int>(HotkeyRace::Vedadod), 1);
    EXPECT_EQ(static_cast<int>(HotkeyRace::Vare), 2);
    EXPECT_EQ(to_sim_race(HotkeyRace::Veveda), Race::Veveda);
    EXPECT_EQ(to_sim_race(HotkeyRace::Vedadod), Race::Vedadod);
    EXPECT_EQ(to_sim_race(HotkeyRace::Vare), Race::Vare);
}

// Ties go away from zero, so 2.5 gives 3, where rounding to even would give 2. Converting a NaN or
// an out-of-range float straight to an integer is undefined in C++, hence the expected 0 for NaN
// and the clamping to the ends of the 32-bit range. 2147483520 is the largest float below 2^31, so
// it must come through unchanged instead of being clamped.
TEST(SceneLayout, RoundsHalfAwayFromZeroAndSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in;
        std::int32_t out;
    };
    for (const Case c : {Case{0.5f, 1}, Case{-0.5f, -1}, Case{1.49f, 1}, Case{2.5f, 3}, Case{-2.5f, -3},
                         Case{212.5f, 213}, Case{nan, 0}, Case{inf, INT32_MAX}, Case{-inf, INT32_MIN},
                         Case{3e9f, INT32_MAX}, Case{-3e9f, INT32_MIN}, Case{2147483520.0f, 2147483520}})
        EXPECT_EQ(round_to_i32(c.in), c.out) << c.in;
}

// Entry rectangles include their left and top edges and exclude the right and bottom ones: y 30
// hits entry 0 and y 180 no longer does. Edges are scaled, rounded and moved by the origin. With
// origin (100, 50) and scale 2, pixel (950, 690) lies 850 and 640 from the origin, which is (425,
// 320) unscaled, the first column of entry 7.
TEST(SceneLayout, MainMenuEntries) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::int32_t ox, oy, px, py;
        float scale;
        std::optional<std::uint8_t> entry;
    };
    // Scales below 0.5, negative ones and NaN act as 0.5. The row with 0.25 tells the two apart:
    // at 0.5, pixel (250, 200) is (500, 400) unscaled and inside entry 7, while a true 0.25 would
    // make x 1000, far beyond the right edge at 605. In the extreme-origin row, pixel minus origin
    // does not fit in 32 bits, so that difference must not be taken in plain int32 arithmetic.
    const std::vector<Case> cases = {
        {"single player", 0, 0, 10, 30, 1.0f, 0},
        {"single player bottom edge is outside", 0, 0, 10, 180, 1.0f, std::nullopt},
        {"multiplayer", 0, 0, 200, 200, 1.0f, 1},
        {"multiplayer bottom row", 0, 0, 100, 344, 1.0f, 1},
        {"options over multiplayer on their shared rows", 0, 0, 100, 345, 1.0f, 2},
        {"options", 0, 0, 10, 350, 1.0f, 2},
        {"options bottom edge is outside", 0, 0, 10, 365, 1.0f, std::nullopt},
        {"collections", 0, 0, 159, 370, 1.0f, 3},
        {"right edge of the column is outside", 0, 0, 160, 370, 1.0f, std::nullopt},
        {"hotkeys", 0, 0, 0, 414, 1.0f, 4},
        {"credits", 0, 0, 50, 420, 1.0f, 5},
        {"intro", 0, 0, 50, 464, 1.0f, 6},
        {"exit", 0, 0, 425, 320, 1.0f, 7},
        {"exit right edge", 0, 0, 605, 400, 1.0f, std::nullopt},
        {"nothing between the entries", 0, 0, 10, 367, 1.0f, std::nullopt},
        {"nothing above", 0, 0, 10, 29, 1.0f, std::nullopt},
        {"left of the origin", 100, 0, 99, 100, 1.0f, std::nullopt},
        {"origin moves the entries", 100, 50, 110, 80, 1.0f, 0},
        {"scale 2", 100, 50, 100 + 850, 50 + 640, 2.0f, 7},
        {"scale 2 multiplayer", 0, 0, 156, 380, 2.0f, 1},
        // 425 * 0.5 = 212.5 rounds to 213.
        {"half-pixel edge rounds away from zero", 0, 0, 213, 200, 0.5f, 7},
        {"left of a rounded edge", 0, 0, 212, 200, 0.5f, std::nullopt},
        {"a 240-pixel window keeps scale 0.5", 0, 0, 250, 200, 0.25f, 7},
        {"NaN scale acts as 0.5", 0, 0, 250, 200, nan, 7},
        {"negative scale acts as 0.5", 0, 0, 250, 200, -3.0f, 7},
        {"extreme origin does not overflow", INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 1.0f, std::nullopt},
        {"huge scale saturates", INT32_MIN, INT32_MIN, 0, 0, 1e30f, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(main_entry_at(c.ox, c.oy, c.px, c.py, c.scale), c.entry) << c.what;
}

// The entry numbers follow the model's order, not the position on screen. Entry 0 spans x 166 to
// 355, with 356 already outside. At scale 2 with origin (10, 20), pixel (310, 640) is (150, 310)
// unscaled and falls in entry 2.
TEST(SceneLayout, GameTypeEntriesCancelFirst) {
    struct Case {
        std::int32_t ox, oy, px, py;
        float scale;
        std::optional<std::uint8_t> entry;
    };
    const std::vector<Case> cases = {
        {0, 0, 166, 178, 1.0f, 0},    {0, 0, 355, 233, 1.0f, 0},   {0, 0, 356, 233, 1.0f, std::nullopt},
        {0, 0, 274, 254, 1.0f, 1},    {0, 0, 463, 309, 1.0f, 1},   {0, 0, 148, 300, 1.0f, 2},
        {0, 0, 267, 328, 1.0f, 2},    {0, 0, 268, 328, 1.0f, std::nullopt},
        {0, 0, 165, 178, 1.0f, std::nullopt},
        {10, 20, 10 + 300, 20 + 620, 2.0f, 2},
        {10, 20, 10 + 600, 20 + 520, 2.0f, 1},
        {0, 0, 100, 100, 0.1f, 0},               // the scale is at least 0.5: base at 83..178
    };
    for (const Case& c : cases)
        EXPECT_EQ(gametype_entry_at(c.ox, c.oy, c.px, c.py, c.scale), c.entry)
            << c.px << "," << c.py << " at " << c.scale;
}

// Buttons and rows answer with different kinds of ListHit, and a row also carries its index. The
// first argument is the number of saves, which limits the rows that can be hit. A NaN coordinate
// must give no hit: comparisons such as x < left are false for NaN, so a test written only as
// rejections would let it through.
TEST(GlueListDialogs, SavedListHits) {
    using K = ListHit::Kind;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rows start a third of 16 units below the list top, at about 97.33, and are 19 units high. An
    // offset of 56.9 is still row 2 because 56.9 / 19 is just under 3; 57.5 would be row 3, which
    // does not exist with three saves. A y of 97 lies in the gap above the first row and hits
    // nothing.
    const float first_row = 92.0f + 16.0f / 3.0f;
    struct Case {
        const char* what;
        float x, y;
        std::optional<ListHit> hit;
    };
    const std::vector<Case> cases = {
        {"ok", 441, 383, ListHit{K::Ok}},
        {"ok far corner", 592.9f, 404.9f, ListHit{K::Ok}},
        {"cancel", 500, 430, ListHit{K::Cancel}},
        {"extra", 44, 332, ListHit{K::Extra}},
        {"first row", 100, first_row, ListHit{K::Row, 0}},
        {"second row", 100, first_row + 20.0f, ListHit{K::Row, 1}},
        {"third row, last pixel", 100, first_row + 56.9f, ListHit{K::Row, 2}},
        {"fourth row's area with three saves", 100, first_row + 57.5f, std::nullopt},
        {"5 units below the list top", 100, 97, std::nullopt},
        {"list top", 100, 92, std::nullopt},
        {"left of the list", 63.9f, 120, std::nullopt},
        {"no third button", 44, 354, std::nullopt},
        {"NaN x", nan, 120, std::nullopt},
        {"NaN y", 100, nan, std::nullopt},
        {"panel only", 10, 10, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SAVED_LIST.hit(3, c.x, c.y), c.hit) << c.what;
    // The last of eleven rows: an offset of 191 divided by 19 gives index 10.
    EXPECT_EQ(SAVED_LIST.hit(11, 100, first_row + 10 * 19.0f + 1), (ListHit{K::Row, 10}));
    // An empty list has no row to hit, even exactly where the first one would start.
    EXPECT_FALSE(SAVED_LIST.hit(0, 100, first_row));
}

// The two lists share the hit logic but differ in geometry. Near x 44 the lower button is Third
// here and Extra in SAVED_LIST, so callers cannot carry the meaning of a position from one list to
// the other. The first row starts at about 105.33; y 220.33 is 115 units further, so row 6, which
// exists with seven entries but not with six.
TEST(GlueListDialogs, RegistryListHasAThirdButton) {
    using K = ListHit::Kind;
    EXPECT_EQ(REGISTRY_LIST.hit(7, 44, 335), ListHit{K::Third});
    EXPECT_EQ(REGISTRY_LIST.hit(7, 224, 335), ListHit{K::Extra});
    EXPECT_EQ(REGISTRY_LIST.hit(7, 100, 100 + 16.0f / 3.0f + 19.0f * 6 + 1), (ListHit{K::Row, 6}));
    EXPECT_FALSE(REGISTRY_LIST.hit(6, 100, 100 + 16.0f / 3.0f + 19.0f * 6 + 1));
    EXPECT_EQ(REGISTRY_LIST.alt_font, 1);
    EXPECT_EQ(SAVED_LIST.alt_font, 0);
    EXPECT_EQ(REGISTRY_LIST.panel, (SceneRect{0, 0, 362, 360}));
    EXPECT_EQ(SAVED_LIST.title, (SceneRect{40, 68, 136, 20}));
    EXPECT_EQ(REGISTRY_LIST.title, (SceneRect{48, 60, 132, 30}));
}

// "s[S]ave" stands for the stored bytes 's', 4, 'S', 1, "ave"; a leading '^' for the byte 27.
std::string stored(std::string_view marked) {
    std::string out;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        const char c = marked[i];
        // Only a caret in first place becomes the escape byte; a later one is copied. Brackets are
        // translated wherever they occur, so a label with literal brackets cannot be written in
        // this form. Keeping the control bytes out of the literals also avoids a C++ trap: "\x04E"
        // would be read as one hex escape, because E is a hex digit.
        if (i == 0 && c == '^')
            out += '\x1b';
        else if (c == '[')
            out += '\x04';
        else if (c == ']')
            out += '\x01';
        else
            out += c;
    }
    return out;
}

// Expected button, with the hotkey as the first character of the label. In "xE[x]it Program" the
// key is x, although the visible text begins with E.
struct Button {
    std::string_view label;  // marked form
    // Numbers are local to a dialog. Two negative ones have a fixed role in the key test: Enter
    // takes -2 if the dialog has it and otherwise -3, and Esc takes -3.
    std::int32_t control;
    // Tells what the button does, independently of its control number: control 1 carries action 9
    // in GameMenu but action 2 in the single-player EndMission.
    std::uint8_t action;
};

// Order counts, since buttons are compared index by index. Multiplayer swaps Load Game for Pause
// Game in GameMenu, and in EndMission puts Surrender in place of both Restart and Quit, so the two
// variants can differ in length.
TEST(GameDialogs, ButtonsWithTheirStoredLabels) {
    struct Case {
        GameDialog dialog;
        bool multiplayer;
        std::vector<Button> buttons;
    };
    const std::vector<Case> cases = {
        {GameDialog::GameMenu, false,
         {{"s[S]ave Game", 1, 9}, {"l[L]oad Game", 2, 10}, {"o[O]ptions", 3, 14}, {"h[H]elp", 5, 7},
          {"jMission Ob[j]ectives", 6, 5}, {"e[E]nd Mission", 7, 1}, {"^Return to Game ([Esc])", -3, 11}}},
        {GameDialog::GameMenu, true,
         {{"s[S]ave Game", 1, 9}, {"p[P]ause Game", 8, 13}, {"o[O]ptions", 3, 14}, {"h[H]elp", 5, 7},
          {"jMission Ob[j]ectives", 6, 5}, {"e[E]nd Mission", 7, 1}, {"^Return to Game ([Esc])", -3, 11}}},
        {GameDialog::EndMission, false,
         {{"r[R]estart Mission", 1, 2}, {"q[Q]uit Mission", 2, 3}, {"xE[x]it Program", 3, 4},
          {"^Previous ([Esc])", -3, 0}}},
        {GameDialog::EndMission, true,
         {{"s[S]urrender", 2, 17}, {"xE[x]it Program", 3, 4}, {"^Previous ([Esc])", -3, 0}}},
        {GameDialog::RestartConfirm, false, {{"r[R]estart Mission", -2, 15}, {"^Cancel ([Esc])", -3, 1}}},
        {GameDialog::QuitConfirm, true, {{"q[Q]uit Mission", -2, 16}, {"^Cancel ([Esc])", -3, 1}}},
        {GameDialog::ExitConfirm, false, {{"xE[x]it Program", -2, 18}, {"^Cancel ([Esc])", -3, 1}}},
        {GameDialog::Objectives, false, {{"^Previous ([Esc])", -3, 0}}},
        {GameDialog::Tips, false,
         {{"o[O]K", -2, 11}, {"p[P]revious Tip", 3, 19}, {"n[N]ext Tip", 1, 20},
          {"s[S]how Tips at Startup", 2, 21}}},
        {GameDialog::Help, false,
         {{"hKeystroke [H]elp", 1, 8}, {"tQuellmark [T]ips", 2, 6}, {"^Previous ([Esc])", -3, 0}}},
        {GameDialog::KeystrokeHelp, true, {{"o[O]K", -2, 7}}},
        {GameDialog::SaveGame, false, {{"s[S]ave", -2, 22}, {"d[D]elete", 3, 23}, {"c[C]ancel", -3, 0}}},
        {GameDialog::LoadGame, false, {{"l[L]oad", -2, 24}, {"c[C]ancel", -3, 0}}},
    };
    std::set<std::string> labels;
    for (const Case& c : cases) {
        const auto got = buttons(c.dialog, c.multiplayer);
        // Has to stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(got.size(), c.buttons.size()) << static_cast<int>(c.dialog);
        for (std::size_t i = 0; i < got.size(); ++i) {
            const std::string want = stored(c.buttons[i].label);
            EXPECT_EQ(std::string(got[i].label), want) << c.buttons[i].label;
            EXPECT_EQ(got[i].control, c.buttons[i].control) << c.buttons[i].label;
            EXPECT_EQ(got[i].action, c.buttons[i].action) << c.buttons[i].label;
            labels.insert(want);
        }
    }
    // Repeated labels collapse in the set, such as "Previous" in EndMission, Objectives and Help.
    // The two forms of Cancel count separately, as one is chosen with Esc and the other with c.
    EXPECT_EQ(labels.size(), 24u);
    // Dialogs without a multiplayer variant answer the same either way.
    for (GameDialog d : {GameDialog::Tips, GameDialog::SaveGame, GameDialog::Help})
        EXPECT_TRUE(std::ranges::equal(buttons(d, false), buttons(d, true)));
    EXPECT_EQ(retail_dialog_name(GameDialog::EndMission), "abrtmenu");
    EXPECT_EQ(retail_dialog_name(GameDialog::Tips), "tips_dlg");
    // Some dialogs have no such name, so the result is optional and must be checked before use.
    EXPECT_EQ(retail_dialog_name(GameDialog::RestartConfirm), std::nullopt);
    EXPECT_EQ(retail_dialog_name(GameDialog::LoadGame), "loadgame");
}

// Letters match the label's hotkey in either case. SaveGame is the exception: s and d choose
// nothing there, and only Enter and Esc reach its buttons, while LoadGame still accepts C. The
// last rows feed in a non-ASCII letter, a surrogate, a value past Unicode's last code point
// 0x10FFFF and zero, and expect no button.
TEST(GameDialogs, KeysChooseButtons) {
    struct Case {
        GameDialog dialog;
        bool multiplayer;
        char32_t key;
        std::optional<std::uint8_t> action;  // none: no button
        // Left at 0 in the rows without an action, where it is never compared.
        std::int32_t control = 0;
    };
    const std::vector<Case> cases = {
        {GameDialog::GameMenu, false, 13, 11, -3},   // Enter: Return to Game
        {GameDialog::GameMenu, false, 27, 11, -3},
        {GameDialog::GameMenu, false, 'l', 10, 2},
        {GameDialog::GameMenu, false, 'L', 10, 2},
        {GameDialog::GameMenu, true, 'l', std::nullopt},
        {GameDialog::GameMenu, true, 'p', 13, 8},
        {GameDialog::GameMenu, false, 'j', 5, 6},
        {GameDialog::GameMenu, false, 'M', std::nullopt},  // the shown text's first letter is no hotkey
        {GameDialog::Tips, false, 13, 11, -2},       // Enter: OK
        {GameDialog::Tips, false, 27, std::nullopt},  // no back button
        {GameDialog::Tips, false, 'n', 20, 1},
        {GameDialog::SaveGame, false, 's', std::nullopt},
        {GameDialog::SaveGame, false, 'd', std::nullopt},
        {GameDialog::SaveGame, false, 27, 0, -3},    // through control -3
        {GameDialog::SaveGame, false, 13, 22, -2},
        {GameDialog::LoadGame, false, 'C', 0, -3},
        {GameDialog::EndMission, true, 'r', std::nullopt},
        {GameDialog::EndMission, true, 'q', std::nullopt},
        {GameDialog::EndMission, true, 's', 17, 2},
        {GameDialog::EndMission, true, 'S', 17, 2},
        {GameDialog::EndMission, false, 'r', 2, 1},
        {GameDialog::EndMission, false, 13, 0, -3},
        {GameDialog::Objectives, false, 13, 0, -3},
        {GameDialog::Help, false, 13, 0, -3},
        {GameDialog::Help, false, 'T', 6, 2},
        {GameDialog::QuitConfirm, false, 13, 16, -2},
        {GameDialog::ExitConfirm, false, 'x', 18, -2},
        {GameDialog::KeystrokeHelp, false, 27, std::nullopt},
        {GameDialog::Help, false, U'\u00e9', std::nullopt},
        {GameDialog::Help, false, 0xD800, std::nullopt},
        {GameDialog::Help, false, 0x110000, std::nullopt},
        {GameDialog::Help, false, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto b = button_for_key(c.dialog, c.multiplayer, c.key);
        if (!c.action) {
            // The key is cast because C++20 deletes the stream operator that would print a
            // char32_t to a narrow stream.
            EXPECT_FALSE(b) << static_cast<int>(c.dialog) << " key " << static_cast<std::uint32_t>(c.key);
            continue;
        }
        // Must be fatal: the next two checks dereference the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(b) << static_cast<int>(c.dialog) << " key " << static_cast<std::uint32_t>(c.key);
        EXPECT_EQ(b->action, *c.action) << static_cast<std::uint32_t>(c.key);
        EXPECT_EQ(b->control, c.control) << static_cast<std::uint32_t>(c.key);
    }
}

}  // namespace
