// The game screen's keyboard, chat line, scrolling and health watch, driven frame by frame with
// GameInput as the frame loop builds it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/temp_dir.hpp"
#include "fixtures/world_builder.hpp"
#include "game_input_fixture.hpp"

namespace qm_view {
namespace {

using namespace testing_app;
using panewick::Key;
using vornakel::menu::GameDialog;
namespace sim = vornakel::sim;

// These letters act with Ctrl or with Alt alone, so holding both must not be taken for either. L
// is the exception: it fills neither dialog role and reaches the leaderboard key instead.
TEST(GameKeys, CtrlWithAltTakesNoDialogOrToggleButLFallsToTheLeaderboard) {
    for (const Key k : {Key::S, Key::O, Key::H, Key::M, Key::X, Key::Q, Key::C, Key::L}) {
        InputScene s({{0, MARINE, 1500, 1500}});
        // The selected marine stands far from the camera, so a C that centred on the selection
        // would move the camera and fail the comparison.
        s->selection = {1};
        const auto camera = s->camera;
        s.frame(keys({k}, {.ctrl = true, .alt = true}));
        const std::string name(panewick::key_name(k));
        EXPECT_FALSE(s->open_dialog) << name;
        EXPECT_FALSE(s->paused) << name;
        EXPECT_FALSE(s->options_from_game) << name;
        EXPECT_TRUE(s->live_options.sfx_enabled) << name;
        EXPECT_TRUE(s->live_options.music_enabled) << name;
        EXPECT_EQ(s->camera, camera) << name;
        EXPECT_EQ(s->leaderboard_shown, k == Key::L) << name;
    }
}

// Every case starts from a fresh scene without a setup or a net session, which is what lets the
// dialog pause the match. The function keys work without a modifier, the letters need Ctrl or Alt.
TEST(GameKeys, DialogKeysOpenTheirDialogAndPauseALocalMatch) {
    const struct {
        Key key;
        Mods mods;
        GameDialog dialog;
    } cases[] = {
        {Key::F10, {}, GameDialog::GameMenu},
        {Key::M, {.alt = true}, GameDialog::GameMenu},
        {Key::F11, {}, GameDialog::Help},
        {Key::H, {.alt = true}, GameDialog::Help},
        {Key::S, {.alt = true}, GameDialog::SaveGame},
        {Key::L, {.alt = true}, GameDialog::LoadGame},
        {Key::X, {.ctrl = true}, GameDialog::ExitConfirm},
        {Key::X, {.alt = true}, GameDialog::ExitConfirm},
        {Key::Q, {.ctrl = true}, GameDialog::QuitConfirm},
        {Key::Q, {.alt = true}, GameDialog::QuitConfirm},
    };
    for (const auto& c : cases) {
        InputScene s({});
        // Leftovers of an earlier visit: opening the save dialog has to clear both the name and
        // the row, and opening the load dialog drops the row when there is no saved game to
        // select.
        s->save_name = "old";
        s->save_selection = 2;
        s.frame(keys({c.key}, c.mods));
        const std::string name(panewick::key_name(c.key));
        EXPECT_EQ(s->open_dialog, c.dialog) << name;
        EXPECT_TRUE(s->paused) << name;
        EXPECT_EQ(s.sounds("ui_click"), 0u) << name;  // the first level plays no sound
        if (c.dialog == GameDialog::SaveGame) {
            EXPECT_EQ(s->save_name, "") << name;
            EXPECT_FALSE(s->save_selection) << name;
        }
        if (c.dialog == GameDialog::LoadGame) {
            EXPECT_FALSE(s->save_selection) << "no saved game to highlight";
        }
    }
}

TEST(GameKeys, QuitEndsTheMissionWithASetupAndLoadNeedsALocalMatch) {
    {
        InputScene s({});
        // A setup or a LAN session turns Quit into the End Mission dialog in place of the plain
        // confirmation, and makes Alt+L do nothing.
        s->mp.match_setup.emplace();
        s.frame(keys({Key::Q}, {.ctrl = true}));
        EXPECT_EQ(s->open_dialog, GameDialog::EndMission);
        EXPECT_FALSE(s->paused);  // a match with a setup never pauses for a dialog
        // Closed by hand, so that a dialog found after the next key can only have been opened by
        // that key.
        s->open_dialog.reset();
        s.frame(keys({Key::L}, {.alt = true}));
        EXPECT_FALSE(s->open_dialog);
    }
    {
        InputScene s({}, true);
        s.frame(keys({Key::Q}, {.alt = true}));
        EXPECT_EQ(s->open_dialog, GameDialog::EndMission);
        s->open_dialog.reset();
        s.frame(keys({Key::L}, {.alt = true}));
        EXPECT_FALSE(s->open_dialog);
    }
    {
        // A saved game present: the load dialog highlights the first.
        InputScene s({});
        // The scene sets the saves path but does not create the directory, so the test does it
        // before writing the file.
        std::filesystem::create_directories(s->saves_dir);
        vornakel::fixtures::write_file(s->saves_dir / "a.vksave", vornakel::Bytes{1});
        s.frame(keys({Key::L}, {.alt = true}));
        EXPECT_EQ(s->open_dialog, GameDialog::LoadGame);
        EXPECT_EQ(s->save_selection, std::optional<std::size_t>{0});
    }
    {
        // A dialog open before: the next one does not pause.
        InputScene s({});
        // The pause belongs to the step from no dialog to the first one. Here a dialog is already
        // open and the match unpaused, so opening another leaves it running.
        s->open_dialog = GameDialog::Objectives;
        s.frame(keys({Key::X}, {.ctrl = true}));
        EXPECT_EQ(s->open_dialog, GameDialog::ExitConfirm);
        EXPECT_FALSE(s->paused);
    }
}

TEST(GameKeys, CtrlTogglesTheSoundsAndMarksTheVolumesStale) {
    InputScene s({});
    // sent_volumes holds a pair of volumes, and a toggle has to empty it. It is filled again
    // before the second toggle, because the first has already emptied it.
    s->sent_volumes = std::pair{1.0f, 1.0f};
    s.frame(keys({Key::S}, {.ctrl = true}));
    EXPECT_FALSE(s->live_options.sfx_enabled);
    EXPECT_TRUE(s->live_options.music_enabled);
    EXPECT_FALSE(s->sent_volumes);
    EXPECT_FALSE(s->open_dialog);
    s->sent_volumes = std::pair{1.0f, 0.0f};
    s.frame(keys({Key::M}, {.ctrl = true}));
    EXPECT_FALSE(s->live_options.music_enabled);
    EXPECT_FALSE(s->sent_volumes);
    // Both keys are handled in the same frame, and each flips its own option back on.
    s.frame(keys({Key::S, Key::M}, {.ctrl = true}));
    EXPECT_TRUE(s->live_options.sfx_enabled);
    EXPECT_TRUE(s->live_options.music_enabled);
}

TEST(GameKeys, AltOOpensTheOptionsFromTheGame) {
    InputScene s({});
    s->options_reset_prompt = true;
    // The open help dialog is closed by the change to the options screen. It also explains the
    // missing pause at the end: only a match without an open dialog is paused here.
    s->open_dialog = GameDialog::Help;
    s.frame(keys({Key::O}, {.alt = true}));
    EXPECT_TRUE(s->options_from_game);
    EXPECT_FALSE(s->options_reset_prompt);
    EXPECT_FALSE(s->open_dialog);
    EXPECT_EQ(s->menu_screen, vornakel::menu::MenuScreen{vornakel::menu::Options{}});
    EXPECT_EQ(s.sounds("ui_click"), 1u);
    EXPECT_FALSE(s->paused);  // a dialog was open before
}

TEST(GameKeys, CameraSlotsSaveWithShiftAndJumpClamped) {
    InputScene s({});
    s->camera = {300, 200};
    // An empty slot leaves the camera where it is instead of jumping to a default place.
    s.frame(keys({Key::F2}));  // nothing saved yet
    EXPECT_EQ(s->camera, (std::pair{300, 200}));
    s.frame(keys({Key::F2}, {.shift = true}));
    s->camera = {0, 0};
    s.frame(keys({Key::F2}));
    EXPECT_EQ(s->camera, (std::pair{300, 200}));
    // A slot beyond the map: clamped to 64 x 32 less the view.
    s->camera_slots[2] = std::pair{5000, 5000};
    // F2 to F4 address slots 0 to 2. The map is 64 x 32 = 2048 pixels on each side, so the stored
    // 5000, 5000 becomes 2048 - 640 = 1408 and 2048 - 320 = 1728. The clamp is applied on the
    // jump.
    s.frame(keys({Key::F4}));
    EXPECT_EQ(s->camera, (std::pair{2048 - 640, 2048 - 320}));
    s->camera = {10, 10};
    // With Ctrl held the key neither jumps nor stores, so slot 1 stays empty.
    s.frame(keys({Key::F3}, {.ctrl = true}));  // slots need neither Ctrl nor Alt
    EXPECT_EQ(s->camera, (std::pair{10, 10}));
    EXPECT_FALSE(s->camera_slots[1]);
}

TEST(GameKeys, ControlGroupsByDigitAndKey0AddressesNone) {
    std::vector<Placed> units;
    for (std::int32_t i = 0; i < 14; ++i) units.push_back({0, MARINE, 100 + 20 * i, 100});
    InputScene s(units);
    // Fourteen units are selected but a group holds twelve, so ids 13 and 14 are cut off when the
    // group is set.
    for (std::uint32_t id = 1; id <= 14; ++id) s->selection.push_back(id);
    s.frame(keys({Key::Key3}, {.ctrl = true}));
    EXPECT_EQ(s->control_groups[3], (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(s->status_text, "Group 3 set");
    s->status_text.clear();
    // Key 0 neither stores nor recalls a group, and it leaves the status line empty, which is why
    // that was cleared first.
    s.frame(keys({Key::Key0}, {.ctrl = true}));
    s.frame(keys({Key::Key0}));
    EXPECT_TRUE(s->control_groups[0].empty());
    EXPECT_EQ(s->status_text, "");
    // Shift adds what the group lacks, up to 12.
    s->control_groups[4] = {14, 13};
    // Unit 13 is in the group already and is skipped. The ten free places go to 1 to 10 in
    // selection order, so 11 and 12 are left out, and the members from before keep their places in
    // front.
    s->selection = {13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    s.frame(keys({Key::Key4}, {.shift = true}));
    EXPECT_EQ(s->control_groups[4], (std::vector<std::uint32_t>{14, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Plain recalls.
    s.frame(keys({Key::Key3}));
    EXPECT_EQ(s->selection, s->control_groups[3]);
    EXPECT_EQ(s->status_text, "Group 3");
}

TEST(GameKeys, CardHotkeysComeFirstForPlainLettersOnly) {
    InputScene s({{0, MARINE, 300, 200}});
    s->selection = {1};
    // The card is built from the selection, so it has to be refreshed before a key can match one
    // of its buttons.
    s->refresh_commands();
    // The marine's Move button is labelled "FAB": plain F is its hotkey.
    s.frame(keys({Key::F}));
    ASSERT_TRUE(s->targeting);
    EXPECT_EQ(s->targeting->first, vornakel::Act::Move);
    EXPECT_TRUE(s->fog_shown);
    // A modifier takes the key past the card, so Ctrl+F and Alt+F reach the fog toggle although
    // Move is still on the card.
    s.frame(keys({Key::F}, {.ctrl = true}));
    EXPECT_FALSE(s->fog_shown);
    EXPECT_EQ(s->status_text, "Fog off");
    s.frame(keys({Key::F}, {.alt = true}));
    EXPECT_TRUE(s->fog_shown);
    EXPECT_EQ(s->status_text, "Fog on");
    // Without a card that has it, plain F is the fog key.
    s->selection.clear();
    s->refresh_commands();
    s.frame(keys({Key::F}));
    EXPECT_FALSE(s->fog_shown);
}

TEST(GameKeys, SpeedStepsStopAtTheirLimits) {
    const struct {
        float from;
        Key key;
        float to;
        const char* status;
    } cases[] = {
        {1.0f, Key::Equal, 1.25f, "Speed 1.25x"},     {3.5f, Key::NumPadPlus, 4.0f, "Speed 4.00x"},
        {4.0f, Key::Equal, 4.0f, "Speed 4.00x"},      {1.0f, Key::Minus, 0.8f, "Speed 0.80x"},
        {0.25f, Key::NumPadMinus, 0.25f, "Speed 0.25x"}, {0.3f, Key::Minus, 0.25f, "Speed 0.25x"},
    };
    for (const auto& c : cases) {
        InputScene s({});
        s->game_speed = c.from;
        s.frame(keys({c.key}));
        EXPECT_FLOAT_EQ(s->game_speed, c.to) << c.from;
        EXPECT_EQ(s->status_text, c.status) << c.from;
    }
}

TEST(GameKeys, TabSelectsAndCentresTheFirstIdleOwnWorker) {
    // The first three units each fail one condition: unit 1 belongs to the other player, unit 2 is
    // no worker, and unit 3 stops being idle with the order below. That leaves unit 4.
    InputScene s({{1, FAB, 200, 200}, {0, MARINE, 300, 300}, {0, FAB, 400, 400}, {0, FAB, 1200, 900}});
    ASSERT_TRUE(s->world.issue(3, sim::Order::Move{{500, 500}}));
    s.frame(keys({Key::Tab}));
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{4}));
    // Centring subtracts half the view, 320 and 160, giving 880, 740. That is inside the camera's
    // range, so no clamp changes the result.
    EXPECT_EQ(s->camera, (std::pair{1200 - 320, 900 - 160}));
    EXPECT_TRUE(s.called("play_selected"));
    // None idle: nothing changes.
    InputScene none({{0, MARINE, 300, 300}});
    none->selection = {1};
    none.frame(keys({Key::Tab}));
    EXPECT_EQ(none->selection, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(none->camera, (std::pair{0, 0}));
}

TEST(GameKeys, CtrlCCentresOnTheSelection) {
    InputScene s({{0, MARINE, 900, 700}});
    s->selection = {1};
    // The key is pressed with Alt here, which centres too. Half the view is taken off the unit's
    // place, giving 580, 540.
    s.frame(keys({Key::C}, {.alt = true}));
    EXPECT_EQ(s->camera, (std::pair{900 - 320, 700 - 160}));
}

// Each press undoes one level. The first drops the targeting and the placement together but keeps
// the card page, the second drops the page, and the menu opens only once nothing is left to
// cancel.
TEST(GameKeys, EscapeClearsTargetingThenThePageThenOpensTheMenu) {
    InputScene s({{0, MARINE, 300, 200}});
    s->selection = {1};
    s->refresh_commands();
    s->targeting = std::pair{vornakel::Act::Move, std::uint16_t{0}};
    s->placing = 111;
    s->card_page = MARINE_PAGE;
    s.frame(keys({Key::Escape}));
    EXPECT_FALSE(s->targeting);
    EXPECT_FALSE(s->placing);
    EXPECT_EQ(s->card_page, std::optional<std::uint16_t>{MARINE_PAGE});
    EXPECT_FALSE(s->open_dialog);
    s.frame(keys({Key::Escape}));
    EXPECT_FALSE(s->card_page);
    EXPECT_FALSE(s->open_dialog);
    s.frame(keys({Key::Escape}));
    EXPECT_EQ(s->open_dialog, GameDialog::GameMenu);
    EXPECT_TRUE(s->paused);
    // One click is counted over all three presses.
    EXPECT_EQ(s.sounds("ui_click"), 1u);
}

// A replay, or an observer in a match with a setup, has no chat line unless a LAN session exists,
// which opens it in both cases. The key pad's Enter works like the main one, and the click sounds
// only when the line opens.
TEST(GameChat, EnterOpensTheLineUnlessAReplayPlaysWithoutLan) {
    const struct {
        const char* name;
        bool replay, lan, observer;
        bool opens;
    } cases[] = {
        {"plain", false, false, false, true},
        {"replay", true, false, false, false},
        {"replay in LAN", true, true, false, true},
        {"observer with a setup", false, false, true, false},
        {"observer in LAN", false, true, true, true},
    };
    for (const auto& c : cases) {
        InputScene s({}, c.lan);
        if (c.replay) s->replay.emplace();
        if (c.observer) {
            s->mp.match_setup.emplace();
            // The index one past the last player makes the local side an observer.
            s->local_player = static_cast<std::uint32_t>(s->world.players.size());
        }
        s.frame(keys({Key::NumPadEnter}));
        EXPECT_EQ(s->chat_open, c.opens) << c.name;
        EXPECT_EQ(s.sounds("ui_click"), c.opens ? 1u : 0u) << c.name;
    }
}

TEST(GameChat, TypingSendingAndDiscarding) {
    InputScene s({});
    // Keys after the Enter that opens the line are game keys still.
    s.frame(keys({Key::Enter, Key::F}));
    ASSERT_TRUE(s->chat_open);
    EXPECT_FALSE(s->fog_shown);
    // Letters arrive in lower case even with Shift held, and the comma, period and slash add
    // nothing.
    s.frame(keys({Key::A, Key::Comma, Key::Period, Key::Slash, Key::Key7, Key::Space, Key::B}, {.shift = true}));
    EXPECT_EQ(s->chat_text, "a7 b");
    // While the line is open nothing else of the game takes input.
    GameInput other = keys({Key::Backspace, Key::F10});
    // The frame also holds the right arrow, so an unchanged camera shows that scrolling is blocked
    // as well. Backspace still takes the b away, while F10 opens no dialog.
    other.right = true;
    s.frame(other);
    EXPECT_EQ(s->chat_text, "a7 ");
    EXPECT_FALSE(s->open_dialog);
    EXPECT_EQ(s->camera, (std::pair{0, 0}));
    EXPECT_FALSE(s->fog_shown);
    // Enter sends after the frame's remaining keys.
    const std::size_t lines = s->chat_log.size();
    // The C comes after the Enter in the same frame but still joins the line, so "a7 " is sent as
    // "a7 c". Sending puts the player's name in front.
    s.frame(keys({Key::Enter, Key::C}));
    EXPECT_FALSE(s->chat_open);
    EXPECT_EQ(s->chat_text, "");
    ASSERT_EQ(s->chat_log.size(), lines + 1);
    EXPECT_EQ(s->chat_log.back(), "Player: a7 c");

    // Escape discards, even after an Enter in the same frame.
    s.frame(keys({Key::Enter}));
    // The Enter must not send at once: the line is settled after all keys of the frame, and Escape
    // wins wherever it stands.
    s.frame(keys({Key::X, Key::Enter, Key::Escape}));
    EXPECT_FALSE(s->chat_open);
    EXPECT_EQ(s->chat_text, "");
    EXPECT_EQ(s->chat_log.size(), lines + 1);
    // Spaces alone are not sent.
    s.frame(keys({Key::Enter}));
    s.frame(keys({Key::Space, Key::Space, Key::Enter}));
    EXPECT_FALSE(s->chat_open);
    EXPECT_EQ(s->chat_log.size(), lines + 1);
    // The line stops at 200 bytes.
    s.frame(keys({Key::Enter}));
    s.frame(keys(std::vector<Key>(250, Key::Z)));
    EXPECT_EQ(s->chat_text, std::string(200, 'z'));
    // Keys are applied in order: Backspace makes 199 bytes, the 1 fills the line to 200 again, and
    // the 2 finds no room.
    s.frame(keys({Key::Backspace, Key::Key1, Key::Key2}));
    EXPECT_EQ(s->chat_text, std::string(199, 'z') + "1");
}

// An option of 0, 0.5 or 1 moves 16, 32 or 64 pixels a frame at 60 frames a second, and 3 counts
// as 1. The time factor is dt x 60, or 1 without a dt: 0.1 s gives 6, is capped at 4 and moves 32
// x 4 = 128. Edges use the mouse option and only the low three bits, so 8 + 6 = 14 means 6, west.
// A wheel notch moves 24, 48 or 72.
TEST(GameScroll, SpeedsFrameFactorEdgesAndWheel) {
    const struct {
        const char* name;
        float key_scroll, mouse_scroll;
        std::optional<float> dt;
        bool right, down, up;
        std::optional<std::uint8_t> edge;
        float wheel;
        std::pair<std::int32_t, std::int32_t> moved;
    } cases[] = {
        {"arrow at 0.5", 0.5f, 0.5f, 1.0f / 60, true, false, false, std::nullopt, 0, {32, 0}},
        {"no frame time", 0.5f, 0.5f, std::nullopt, true, false, false, std::nullopt, 0, {32, 0}},
        {"0.1 s is capped at 4", 0.5f, 0.5f, 0.1f, true, false, false, std::nullopt, 0, {128, 0}},
        {"slowest", 0.0f, 0.5f, 1.0f / 60, false, true, false, std::nullopt, 0, {0, 16}},
        {"fastest, clamped option", 3.0f, 0.5f, 1.0f / 60, false, false, true, std::nullopt, 0, {0, -64}},
        {"up and down cancel", 0.5f, 0.5f, 1.0f / 60, false, true, true, std::nullopt, 0, {0, 0}},
        {"edge south-east", 0.5f, 1.0f, 1.0f / 60, false, false, false, 3, 0, {64, 64}},
        {"edge low bits only", 0.5f, 0.0f, 1.0f / 60, false, false, false, 8 + 6, 0, {-16, 0}},
        {"wheel at 0", 0.5f, 0.0f, 1.0f / 60, false, false, false, std::nullopt, 1, {0, -24}},
        {"wheel at 1", 0.5f, 1.0f, 1.0f / 60, false, false, false, std::nullopt, 1, {0, -72}},
        {"wheel down", 0.5f, 0.5f, 1.0f / 60, false, false, false, std::nullopt, -2, {0, 96}},
    };
    for (const auto& c : cases) {
        InputScene s({});
        // The start leaves room on every side, so the limits of the map never shorten a step.
        s->camera = {500, 500};
        s->live_options.key_scroll = c.key_scroll;
        s->live_options.mouse_scroll = c.mouse_scroll;
        s->frame_dt = c.dt;
        s->edge_scroll = c.edge;
        GameInput in;
        in.right = c.right;
        in.down = c.down;
        in.up = c.up;
        in.wheel = c.wheel;
        s.frame(in);
        EXPECT_EQ(s->camera, (std::pair{500 + c.moved.first, 500 + c.moved.second})) << c.name;
    }
}

TEST(GameScroll, SubPixelStepsCarryAndAStillFrameDropsThem) {
    InputScene s({});
    s->camera = {500, 500};
    GameInput pan;
    pan.pad_motion = {0.5f, -0.75f};
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;
    for (int i = 0; i < 4; ++i) {
        s.frame(pan);
        seen.push_back(s->camera);
    }
    // Whole pixels are moved, cut towards zero, and the rest is carried. Down the y axis the sums
    // are -0.75, -1.5, -1.25 and -1, which move 0, -1, -1 and -1; x moves on every second frame.
    EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::int32_t>>{{500, 500}, {501, 499}, {501, 498}, {502, 497}}));
    s.frame(GameInput{});
    EXPECT_EQ(s->scroll_remainder, (std::pair{0.0f, 0.0f}));
    s.frame(pan);
    EXPECT_EQ(s->camera, (std::pair{502, 497}));
}

TEST(GameScroll, AMapSmallerThanTheViewKeepsTheCameraAtZero) {
    InputScene s({});
    // The map is 16 x 32 = 512 by 8 x 32 = 256 pixels, smaller than the 640 x 320 view. The
    // largest camera position would be negative, so it has to be held at 0.
    s->world = vornakel::fixtures::WorldBuilder(command_data()).size(16, 8).build();
    GameInput in;
    in.right = in.down = true;
    in.wheel = -3;
    s.frame(in);
    EXPECT_EQ(s->camera, (std::pair{0, 0}));
    s->view_size = {256, 128};  // now the map is wider and higher than the view
    s.frame(in);
    // One arrow step gives x = 32. Down, the arrow and three wheel notches ask for more than the
    // map has left, so y stops at 256 - 128 = 128.
    EXPECT_EQ(s->camera, (std::pair{32, 128}));
}

TEST(GameHealth, LossesAlertOnTheNextFrameAndADeathOnce) {
    InputScene s({{0, MARINE, 100, 120}, {0, MARINE, 300, 320}, {1, MARINE, 500, 520}});
    // The first frame only fills the watch, since there is nothing to compare with yet. It holds
    // an id and hit points for the two own units, not for the foreign one.
    s.frame(GameInput{});
    EXPECT_FALSE(s->last_alert);
    EXPECT_EQ(s->health_watch.size(), 2u);
    s.unit(3).hp -= 256;  // foreign losses are not watched
    s.unit(1).hp += 256;  // nor gains
    s.frame(GameInput{});
    EXPECT_FALSE(s->last_alert);
    // The gain above was stored by the last frame, so this loss is measured from the raised value.
    // The alert takes the unit's place.
    s.unit(1).hp -= 512;
    s.frame(GameInput{});
    EXPECT_EQ(s->last_alert, (std::pair{100, 120}));
    s->last_alert.reset();
    // The watch took over the lower value on the frame before, so the same loss does not alert
    // twice.
    s.frame(GameInput{});
    EXPECT_FALSE(s->last_alert);
    // A dead unit alerts at its place and then leaves the watch, which keeps the death from being
    // reported again.
    s.unit(2).alive = false;
    s.frame(GameInput{});
    EXPECT_EQ(s->last_alert, (std::pair{300, 320}));
    EXPECT_EQ(s->health_watch, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{1, s.unit(1).hp}}));
    s->last_alert.reset();
    s.frame(GameInput{});
    EXPECT_FALSE(s->last_alert);
    // The watch is kept while the chat line is open, and compared after it.
    s->chat_open = true;
    s.unit(1).hp -= 1;
    s.frame(GameInput{});
    EXPECT_FALSE(s->last_alert);
    s->chat_open = false;
    s.frame(GameInput{});
    EXPECT_EQ(s->last_alert, (std::pair{100, 120}));
}

// The health watch compares by unit id, and ids start again in the next match. Values kept from
// the last match would make fresh units look wounded, so a changed match_generation has to clear
// the watch, the camera slots and the last alert.
TEST(GameHealth, ANewMatchStartsWithEmptyStores) {
    InputScene s({{0, MARINE, 100, 120}, {0, MARINE, 300, 320}});
    s.frame(GameInput{});
    s->camera_slots[1] = std::pair{40, 40};
    s->last_alert = std::pair{1, 1};
    // The next match: the same ids, with fewer hit points than the last match's units had.
    sim::World next = empty_world();
    ASSERT_TRUE(next.spawn_px(0, MARINE, 700, 720));
    ASSERT_TRUE(next.spawn_px(0, MARINE, 900, 920));
    for (sim::SimUnit& u : next.units) u.hp = 256;
    s->world = std::move(next);
    // The new world alone does not mark a new match here; the counter does. The frame after it
    // fills the watch anew without raising an alert.
    ++s->match_generation;
    s.frame(GameInput{});
    EXPECT_FALSE(s->last_alert);
    EXPECT_EQ(s->camera_slots, (std::array<std::optional<std::pair<std::int32_t, std::int32_t>>, 3>{}));
    EXPECT_EQ(s->health_watch, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{1, 256}, {2, 256}}));
    // Later frames of the same match compare as before.
    s.unit(2).hp = 1;
    s.frame(GameInput{});
    EXPECT_EQ(s->last_alert, (std::pair{900, 920}));
}

}  // namespace
}  // namespace qm_view
