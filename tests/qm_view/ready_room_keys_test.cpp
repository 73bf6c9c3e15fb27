// The ready room's keys (Start, Replay, Cancel, Skip Tutorial), its buttons under the pointer,
// the clips each room opens and the race that picks the room.
#include <gtest/gtest.h>

#include <cstdlib>

#include "campaign_progress.hpp"
#include "fake_window.hpp"
#include "fixtures/session_maps.hpp"
#include "ready_room_kit.hpp"
#include "saves_root.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
using panewick::Key;
using ready_kit::act;
using testing_app::FakeWindow;
using testing_app::TestApp;
using Point = std::pair<std::int32_t, std::int32_t>;
namespace cp = vornakel::campaign_progress;

constexpr std::uint8_t SKIP = 9;

using testing_app::SavesRoot;

// A session App whose map list holds a melee map (entry 0) and the campaign missions given, all on
// the melee map's file, in the ready room of the entry `at`.
struct MissionRoom : testing_app::SessionApp {
    // Indexed by mission number, not by list position. SIZE_MAX marks missions that were not
    // added, so using one by mistake does not pick a real map.
    std::vector<std::size_t> entry = std::vector<std::size_t>(66, SIZE_MAX);
    testing_app::ManualClock clock;

    MissionRoom(std::vector<std::uint16_t> missions, bool with_profiles) {
        // The app keeps a pointer to this object through the lambda, so a MissionRoom must not be
        // copied or moved once built.
        app.clock_source = [this] { return clock.now(); };
        add_map("melee.chk", vornakel::fixtures::session::melee_map(), "Melee Map");
        for (const std::uint16_t m : missions) {
            // Mission numbers count from 1 and the table from 0, so m must be at least 1. The
            // campaign and mission names taken from it are what tie the map entry to the campaign.
            const cp::MissionKey& key = cp::MISSION_KEYS[m - 1];
            // The missions share the file of entry 0, so add_map has to come first. The new entry
            // is complete before the list grows, so a reallocation cannot disturb the path being
            // copied.
            app.maps.push_back(MapEntry{app.maps[0].path, "Mission " + std::to_string(m),
                                        MapCampaign{std::string(key.campaign), "", std::string(key.mission),
                                                    std::nullopt, std::nullopt},
                                        2});
            entry[m] = app.maps.size() - 1;
        }
        if (with_profiles)
            app.profiles = vornakel::profile::ProfileStore::fresh(0);
    }
    // This puts the app into the state the room expects, without going through the menus. The
    // template must be set before the last call, since enter_ready_room starts its run from
    // map_briefing and starts none without it.
    void enter(std::size_t at) {
        app.map_index = at;
        app.menu_shown = false;
        app.briefing_shown = true;
        app.glue_art = ready_kit::room_art();
        app.map_briefing = BriefingRun{{act(SKIP)}};
        app.enter_ready_room();
    }
};

TEST(ReadyKeys, SkipTutorialOnlyOnceAllowedAndThenByTheMap) {
    // The columns separate three results of a skip: the win in the profile, the profile on disk,
    // and the next mission. The options screen holds back just the writing, and a missing profile
    // holds back the record but not the next mission.
    const struct {
        const char* name;
        bool campaign;  // the room is on mission 1; else on the melee map
        bool profiles;
        bool on_options;
        bool recorded;  // the win is in the profile
        bool flushed;   // and on disk
        bool next_starts;
    } cases[] = {
        {"campaign mission with a profile", true, true, false, true, true, true},
        {"on the options screen the store is not written", true, true, true, true, false, true},
        {"no profiles: the next mission still starts", true, false, false, false, false, true},
        {"no campaign mission: the front end, profiles untouched", false, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SavesRoot saves;
        MissionRoom room({1, 2}, c.profiles);
        room.app.profiles_persistent = true;
        if (c.on_options)
            room.app.menu_screen = vornakel::menu::Options{};
        // Copies from before the key press. The store is compared as a whole where nothing may be
        // recorded, and the saved bytes show whether a flush took place.
        const auto before = room.app.profiles;
        const vornakel::Bytes saved_before = room.app.saved_profile_bytes;
        room.enter(c.campaign ? room.entry[1] : 0);
        room.app.played_sounds.clear();
        // The first T comes before SKIP has run and must leave both the room and the sound list
        // alone. The same key is pressed again after 1050 ms, so the difference is due to the
        // flag.
        room.app.ready_room_key(Key::T);
        ASSERT_TRUE(room.app.ready_room) << c.name << ": T before the skip action does nothing";
        EXPECT_TRUE(room.app.played_sounds.empty()) << c.name;

        room.clock.advance(1050ms);
        room.app.update_briefing();
        ASSERT_TRUE(room.app.ready_room->skip_tutorial) << c.name;
        room.app.ready_room_key(Key::T);
        EXPECT_FALSE(room.app.ready_room) << c.name;
        EXPECT_FALSE(room.app.ready_room_shown) << c.name;
        ASSERT_FALSE(room.app.played_sounds.empty()) << c.name;
        // Just the first sound is fixed, because what the skip leads to may add others.
        EXPECT_EQ(room.app.played_sounds.front(), "ui_click") << c.name;
        if (c.profiles) {
            // Progress holds the mission reached, not the one won: winning mission 1 gives 2.
            const std::uint16_t veveda = room.app.profiles.profiles.at(0).progress[cp::Campaign::Veveda];
            EXPECT_EQ(veveda, c.recorded ? 2 : before.profiles.at(0).progress[cp::Campaign::Veveda]) << c.name;
            if (!c.recorded) {
                EXPECT_EQ(room.app.profiles, before) << c.name;
            }
        }
        EXPECT_EQ(room.app.saved_profile_bytes != saved_before, c.flushed) << c.name;
        if (c.next_starts) {
            EXPECT_EQ(room.app.map_index, room.entry[2]) << c.name;
            EXPECT_FALSE(room.app.menu_shown) << c.name;
        } else {
            EXPECT_TRUE(room.app.menu_shown) << c.name;
            EXPECT_EQ(room.app.map_index, 0u) << c.name;
        }
    }
}

TEST(ReadyKeys, TheLastMissionOfACampaignSkipsToTheFrontEnd) {
    SavesRoot saves;
    // Mission 11 is the sole campaign entry. The win is still recorded, as 12, but no mission
    // follows it, so the player ends up in the front end.
    MissionRoom room({11}, true);
    room.enter(room.entry[11]);
    room.clock.advance(1050ms);
    room.app.update_briefing();
    ASSERT_TRUE(room.app.ready_room && room.app.ready_room->skip_tutorial);
    room.app.ready_room_key(Key::T);
    EXPECT_TRUE(room.app.menu_shown);
    EXPECT_EQ(room.app.profiles.profiles.at(0).progress[cp::Campaign::Veveda], 12);
}

enum class Effect { Starts, Restarts, Cancels, Nothing };

TEST(ReadyKeys, StartReplayAndCancel) {
    using enum Effect;
    const struct {
        Key key;
        Effect effect;
    } cases[] = {
        {Key::S, Starts}, {Key::Enter, Starts}, {Key::Space, Starts}, {Key::R, Restarts},
        {Key::C, Cancels}, {Key::Escape, Cancels}, {Key::A, Nothing}, {Key::M, Nothing}, {Key::Right, Nothing},
    };
    for (const auto& c : cases) {
        TestApp t;
        ready_kit::FakeClips clips;
        clips.install(t.app());
        // After 3100 ms both the wait and the objectives action have run and next_action is 2. The
        // run then differs from its template, so a restart can be told from a key that did
        // nothing.
        ready_kit::open_room(t, {act(1, 2000), act(4, 0, 0, 1)});
        t.clock().advance(3100ms);
        t->update_briefing();
        ASSERT_EQ(t->ready_room->next_action, 2u);
        t.clear_records();
        const auto opened = clips.opened.size();
        t->ready_room_key(c.key);
        const std::string what(panewick::key_name(c.key));
        switch (c.effect) {
        case Effect::Starts:
            EXPECT_FALSE(t->ready_room) << what;
            EXPECT_FALSE(t->briefing_shown) << what;
            EXPECT_FALSE(t->menu_shown) << what;
            // The step time is the moment of the key press, not that of the room's opening 3100 ms
            // earlier.
            EXPECT_EQ(t->last_step_time, t.clock().now()) << what;
            EXPECT_EQ(t.sounds(), (std::vector<std::string>{"ui_click"})) << what;
            break;
        case Effect::Restarts:
            ASSERT_TRUE(t->ready_room) << what;
            // Comparing the whole run with the template covers the position in the script as well
            // as the texts it has set.
            EXPECT_EQ(*t->ready_room, *t->map_briefing) << what << ": back to the template";
            EXPECT_EQ(t->ready_room_started, t.clock().now()) << what;
            EXPECT_EQ(t.sounds(), (std::vector<std::string>{"ui_swish"})) << what;
            // The room with the projector opens three clips: the main one, the opening and the
            // loop. A replay opens them anew, so the count rises by 3.
            EXPECT_EQ(clips.opened.size(), opened + 3) << what << ": the clips open again";
            break;
        case Effect::Cancels:
            EXPECT_FALSE(t->ready_room) << what;
            EXPECT_TRUE(t->menu_shown) << what;
            EXPECT_FALSE(t->briefing_shown) << what;
            ASSERT_FALSE(t.sounds().empty()) << what;
            EXPECT_EQ(t.sounds().front(), "ui_click") << what;
            break;
        case Effect::Nothing:
            ASSERT_TRUE(t->ready_room) << what;
            EXPECT_EQ(t->ready_room->next_action, 2u) << what;
            EXPECT_TRUE(t->briefing_shown) << what;
            EXPECT_TRUE(t.sounds().empty()) << what;
            break;
        }
        // Starting and cancelling both leave the room and must empty every clip slot. Replay has
        // just filled them again, and a key without effect leaves them as they were.
        if (c.effect != Effect::Restarts && c.effect != Effect::Nothing) {
            for (const auto& clip : t->ready_room_clips)
                EXPECT_FALSE(clip) << what << ": the room's decoders stop";
        }
    }
}

// 1920 x 1080 (s = 0.75, no pillar): each control's pixel rectangle and the points around it.
TEST(ReadyButtons, PointsInAndAroundEachControlAt1080p) {
    // Both ends of a rectangle belong to it: column 1634 still presses Start and 1635 does not.
    // The gaps between buttons, such as 1343..1364, press nothing.
    const struct {
        const char* name;
        std::int32_t x, y;
        std::optional<Key> key;
    } cases[] = {
        // Start: columns 1365..1634, rows 945..1034
        {"start top left", 1365, 945, Key::S},    {"start bottom right", 1634, 1034, Key::S},
        {"left of start", 1364, 990, std::nullopt}, {"right of start", 1635, 990, std::nullopt},
        {"above start", 1400, 944, std::nullopt}, {"below start", 1400, 1035, std::nullopt},
        // Replay: columns 1095..1342
        {"replay left", 1095, 945, Key::R},       {"replay right", 1342, 1034, Key::R},
        {"between replay and start", 1350, 990, std::nullopt},
        // Cancel: columns 825..1072
        {"cancel", 825, 945, Key::C},             {"cancel right", 1072, 1000, Key::C},
        {"left of cancel", 824, 1000, std::nullopt},
        // Skip Tutorial (columns 285..644) only once allowed
        {"skip before allowed", 300, 990, std::nullopt},
        {"far away", 0, 0, std::nullopt},         {"negative", -5, -5, std::nullopt},
    };
    TestApp t;
    ready_kit::open_room(t, {act(1, 1000), act(SKIP)}, 1920, 1080);
    for (const auto& c : cases)
        EXPECT_EQ(t->ready_button_at(c.x, c.y), c.key) << c.name;

    t.clock().advance(2050ms);
    t->update_briefing();
    ASSERT_TRUE(t->ready_room->skip_tutorial);
    const struct {
        std::int32_t x, y;
        std::optional<Key> key;
    } skip[] = {{285, 945, Key::T}, {644, 1034, Key::T}, {284, 990, std::nullopt}, {645, 990, std::nullopt},
                {400, 1035, std::nullopt}};
    for (const auto& c : skip)
        EXPECT_EQ(t->ready_button_at(c.x, c.y), c.key) << c.x << "," << c.y;

    // A pillarboxed window moves the buttons with the content box.
    t->update_view(2560, 1080);
    EXPECT_EQ(t->ready_button_at(1365 + 320, 945), Key::S);
    EXPECT_EQ(t->ready_button_at(1364 + 320, 990), std::nullopt) << "between Replay and Start";
    EXPECT_EQ(t->ready_button_at(1365, 945), Key::C) << "Cancel has moved under the old Start";
}

TEST(ReadyButtons, MissingArtDialogOrControlsHaveNoButtons) {
    TestApp t;
    ready_kit::open_room(t, {act(SKIP)}, 1920, 1080);
    // Leaving out one control takes away that button and no other: column 1100 was in Replay,
    // while 1400 is still in Start.
    t->glue_art->glurdyt = ready_kit::room_dialog("glurdyt", 20);  // no Replay
    EXPECT_EQ(t->ready_button_at(1100, 990), std::nullopt);
    EXPECT_EQ(t->ready_button_at(1400, 990), Key::S);
    t->glue_art->glurdyt.reset();
    EXPECT_EQ(t->ready_button_at(1400, 990), std::nullopt) << "no dialog for the race";
    // The dialog is chosen by ready_race at the time of the question, so race 0 finds its buttons
    // although the other dialog is gone.
    t->ready_race = 0;
    EXPECT_EQ(t->ready_button_at(1400, 990), Key::S) << "the Vare dialog";
    t->glue_art.reset();
    EXPECT_EQ(t->ready_button_at(1400, 990), std::nullopt);
    // Keys still work without art.
    t->ready_room_key(Key::S);
    EXPECT_FALSE(t->briefing_shown);
}

TEST(ReadyButtons, MovingFromReplayToCancelSoundsOnceAndAClickPressesTheButton) {
    TestApp t;
    ready_kit::open_room(t, {act(SKIP)}, 1920, 1080);
    t->briefing_shown = true;
    t.clear_records();
    FakeWindow w;
    const struct {
        std::int32_t x;
        std::size_t moves;
        std::optional<Key> hovered;
    } path[] = {{1100, 1, Key::R}, {1300, 1, Key::R}, {1000, 2, Key::C}, {900, 2, Key::C}, {1080, 2, std::nullopt},
                {1000, 3, Key::C}};
    for (const auto& step : path) {
        t->pointer = Point{step.x, 990};
        t->dispatch_input(w);
        EXPECT_EQ(testing_app::count_of(t.sounds(), "ui_move"), step.moves) << step.x;
        EXPECT_EQ(t->hovered_ready_button, step.hovered) << step.x;
    }
    // The pointer is still at column 1000 from the last step, so the click lands on Cancel.
    w.left(true);
    t->dispatch_input(w);
    EXPECT_FALSE(t->ready_room) << "a click on Cancel leaves";
    EXPECT_TRUE(t->menu_shown);
}

TEST(ReadyClips, EachRoomOpensItsClips) {
    const std::string z = "glue/readyz/start.webm", p = "glue/readyp/ring.webm", tt = "glue/readyt/start.webm",
                      proj = "glue/readyt/proj.webm", loop = "glue/readyt/proloop.webm";
    const struct {
        const char* name;
        vornakel::sim::Race race;
        bool shot;
        std::optional<std::uint64_t> phase;
        std::vector<std::pair<std::string, bool>> opened;  // path, held still
    } cases[] = {
        {"Vare", vornakel::sim::Race::Vare, false, std::nullopt, {{z, false}}},
        {"Vedadod", vornakel::sim::Race::Vedadod, false, std::nullopt, {{p, false}}},
        {"Veveda", vornakel::sim::Race::Veveda, false, std::nullopt, {{tt, false}, {proj, false}, {loop, false}}},
        {"race 3 gets the Veveda room", vornakel::sim::Race::Neutral, false, std::nullopt,
         {{tt, false}, {proj, false}, {loop, false}}},
        {"Veveda in shot mode", vornakel::sim::Race::Veveda, true, std::nullopt, {{tt, true}, {loop, true}}},
        {"Veveda at phase 3999", vornakel::sim::Race::Veveda, false, 3999, {{tt, false}, {proj, false}, {loop, false}}},
        {"Veveda at phase 4000", vornakel::sim::Race::Veveda, false, 4000, {{tt, false}, {loop, false}}},
        {"Vare in shot mode", vornakel::sim::Race::Vare, true, std::nullopt, {{z, true}}},
    };
    for (const auto& c : cases) {
        TestApp t;
        ready_kit::FakeClips clips;
        clips.install(t.app());
        t->asset_root = "/assets";
        // Shot mode, phase and race must be set before the room opens, since the choice of clips
        // is made at that moment.
        t->shot_mode = c.shot;
        t->briefing_phase = c.phase;
        ASSERT_FALSE(t->world.players.empty());
        t->world.players[0].race = c.race;
        ready_kit::open_room(t, {act(SKIP)});
        std::vector<std::pair<std::string, bool>> opened;
        for (const auto& o : clips.opened)
            opened.emplace_back(o.path.lexically_relative("/assets").string(), o.still);
        EXPECT_EQ(opened, c.opened) << c.name;
        // The raw race number is kept, so race 3 stays 3 even though it is given the Veveda room.
        // Code that uses ready_race has to cope with values that have no room of their own.
        EXPECT_EQ(t->ready_race, static_cast<std::uint8_t>(c.race)) << c.name;
        EXPECT_EQ(testing_app::count_of(t.sounds(), "ui_swish"), c.shot ? 0u : 1u) << c.name;
        EXPECT_TRUE(t->ready_room_clips[0]) << c.name;
        // Slot 1 is filled exactly when three clips were opened, so it belongs to the projector's
        // opening. Without that clip it stays empty instead of the loop moving up.
        EXPECT_EQ(t->ready_room_clips[1].has_value(), opened.size() == 3) << c.name;
    }
}

TEST(ReadyEnter, PortraitPlayersAreSeededPerSlotAndAMissingPlayerIsVeveda) {
    TestApp t;
    // Leftovers from an earlier room are planted in one slot, to show that entering resets the
    // players and does not merely rely on a new app.
    t->portrait_players[2].talking = 1;
    t->portrait_players[2].start = 9.0;
    // Player 99 does not exist, and the race then falls back to 1, Veveda.
    t->local_player = 99;
    ready_kit::open_room(t, {act(SKIP)});
    for (std::uint32_t k = 1; k <= 4; ++k) {
        const PortraitPlayer& p = t->portrait_players[k - 1];
        // The seeds depend on the slot alone, so each visit starts the same way and the slots
        // differ: slot 0 gets 1, 65536 and 0xFFFFFFFE.
        EXPECT_EQ(p.gen, (std::array<std::uint32_t, 3>{k, k << 16, ~k})) << k;
        EXPECT_EQ(p.talking, 2) << k;
        EXPECT_EQ(p.start, 0.0) << k;
    }
    EXPECT_EQ(t->ready_race, 1);
    // A run from the first visit is still present at this point. Entering without a template must
    // clear it, not leave the old one going.
    t->map_briefing.reset();
    t->enter_ready_room();
    EXPECT_FALSE(t->ready_room) << "no template, no run";
}

}  // namespace
}  // namespace qm_view
