// A fresh game on a map of the list: failures that keep the game, the local player, the built-in
// computer players, the briefing pages, picture and actions, the HD terrain, the startup tips,
// the chosen races and the session reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "fixtures/dds.hpp"
#include "fixtures/tileset.hpp"
#include "session.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;
namespace session = vornakel::fixtures::session;
using testing_app::SessionApp;
using testing_app::ai_players;
using vornakel::sim::Race;

// The tests ask whether a setup is still there, not what is in it, so two default slots are
// enough.
vornakel::multiplayer::GameSetup some_setup() {
    vornakel::multiplayer::GameSetup setup;
    setup.slots.resize(2);
    return setup;
}

// One App goes through all the failures in turn, so the running game has to survive each of them
// and the generation must still be 1 at the end.
TEST(LoadMap, AFailureKeepsTheGameThatRanAndClearsOnlyTheSetup) {
    SessionApp s;
    const std::size_t good = s.add_map("good.chk", session::melee_map());
    const vornakel::Bytes garbage = {'n', 'o', 't', ' ', 'a', ' ', 'm', 'a', 'p'};
    const auto garbage_error = vornakel::map::Scenario::parse(garbage);
    ASSERT_FALSE(garbage_error.has_value());
    // add_map always writes a file, so the entry is made first and its file deleted afterwards.
    // That leaves a listed map that cannot be read.
    const std::size_t missing = s.add_map("gone.chk", garbage);
    fs::remove(s.app.maps[missing].path);
    const std::size_t bad = s.add_map("bad.chk", garbage);
    // The fixture's folder holds badlands and jungle only, so this map parses but finds no
    // tileset.
    const std::size_t ashworld = s.add_map("ash.chk", session::melee_map(3));
    // The jungle tileset without its vf4 file.
    const std::size_t no_vf4 = s.add_map("jungle.chk", session::melee_map(4));
    fs::remove(s.app.tileset_dir / "jungle.vf4");

    s.app.load_map(good);
    ASSERT_EQ(s.app.status_text, "");
    ASSERT_EQ(s.app.match_generation, 1u);
    // Makes the running game differ from a freshly loaded one. Without this, a failed load that
    // quietly restarted the same map could pass.
    s.app.world.players[0].minerals = 1234;  // the running game moved on
    const std::uint64_t hash = vornakel::replay::state_hash(s.app.world);

    struct Case {
        std::size_t index;
        std::string status;
    };
    // Ordered by how far the load gets: reading the file, parsing it, finding the tileset, and
    // reading the tileset's vf4 file.
    const std::vector<Case> cases = {
        {missing, "Cannot read " + s.app.maps[missing].path.string() + ": No such file or directory"},
        {bad, "Invalid map: " + garbage_error.error().text()},
        {ashworld, "Missing ashworld tileset assets"},
        {no_vf4, "Missing vf4: No such file or directory"},
    };
    for (const Case& c : cases) {
        // Set again each time because the failure before it has cleared it.
        s.app.mp.match_setup = some_setup();
        s.app.load_map(c.index);
        EXPECT_EQ(s.app.status_text, c.status);
        EXPECT_EQ(vornakel::replay::state_hash(s.app.world), hash) << c.status;
        EXPECT_EQ(s.app.world.players[0].minerals, 1234) << c.status;
        EXPECT_EQ(s.app.match_generation, 1u) << c.status;
        // The index must go on naming the running map, not the one that failed to load.
        EXPECT_EQ(s.app.map_index, good) << c.status;
        // The one thing a failed load does change besides the status line: the setup is dropped
        // although the old game goes on.
        EXPECT_FALSE(s.app.mp.match_setup.has_value()) << c.status;
    }

    // An index past the list does nothing at all, not even to the setup.
    s.app.status_text.clear();
    s.app.mp.match_setup = some_setup();
    // The size of the list is the first index without an entry, the edge an off-by-one check would
    // let through.
    s.app.load_map(s.app.maps.size());
    EXPECT_EQ(s.app.status_text, "");
    EXPECT_TRUE(s.app.mp.match_setup.has_value());
    EXPECT_EQ(s.app.match_generation, 1u);
}

// Who is local and which slots get a built-in computer player are decided together: the local slot
// must never be played by the computer.
TEST(LoadMap, TheLocalPlayerAndTheBuiltInComputerPlayers) {
    // Swaps the first two owners so that the first human slot is not slot 0. The third slot keeps
    // its computer.
    fixtures::SimpleMap computer_first = session::melee_map(0, 3);
    computer_first.owners[0] = session::OWNER_COMPUTER;
    computer_first.owners[1] = session::OWNER_HUMAN;
    // Both slots now belong to computers, yet somebody has to be the local player.
    fixtures::SimpleMap no_human = session::melee_map();
    no_human.owners[0] = session::OWNER_COMPUTER;
    struct Case {
        const char* what;
        fixtures::SimpleMap map;
        std::optional<std::uint32_t> preferred;
        std::uint32_t local;
        std::vector<std::uint8_t> ais;
    };
    // With a preferred player 1 on the two-player map, that slot stops being a computer's and the
    // human slot 0 gets none either, so the list is empty. A preferred 5 fits no slot and the
    // choice falls back to the first human one. With no human slot at all, player 0 is taken and
    // just player 1 is left to the computer.
    const std::vector<Case> cases = {
        {"melee, first human slot", session::melee_map(), std::nullopt, 0, {1}},
        // The human slot the preferred player leaves is no computer slot.
        {"melee, the preferred player", session::melee_map(), 1, 1, {}},
        {"melee, a preferred player no slot has", session::melee_map(), 5, 0, {1}},
        {"melee, the human slot after a computer", computer_first, std::nullopt, 1, {0, 2}},
        {"no human slot", no_human, std::nullopt, 0, {1}},
        // A map with units of its own keeps its sides.
        {"own units ignore the preferred player", session::rescuable_map(), 1, 0, {1, 3}},
        {"scenario mode", session::scenario_map(), std::nullopt, 0, {}},
    };
    for (const Case& c : cases) {
        SessionApp s;
        // Must not show up in any expected list: the load starts the list over instead of adding
        // to it.
        s.app.simple_ais.emplace_back(7);  // the last game's
        s.app.preferred_local_player = c.preferred;
        s.app.load_map(s.add_map("m.chk", c.map));
        ASSERT_EQ(s.app.status_text, "") << c.what;
        EXPECT_EQ(s.app.local_player, c.local) << c.what;
        EXPECT_EQ(ai_players(s.app), c.ais) << c.what;
        // Protects the indexing in the next check.
        ASSERT_LT(c.local, s.app.world.players.size()) << c.what;
        // This matters most for the map without a human slot, where the local player takes over a
        // slot that the map gives to a computer.
        EXPECT_FALSE(s.app.world.players[c.local].is_computer) << c.what;
        for (const std::uint8_t p : c.ais)
            EXPECT_TRUE(s.app.world.players[p].is_computer) << c.what;
    }
}

// The slot opened here sits between two others, so the checks on players 1 and 3 show that the
// defeat doesn't spill over and that indexes don't shift.
TEST(LoadMap, EmptySlotsStartDefeatedAndTheWorldRecords) {
    SessionApp s;
    fixtures::SimpleMap map = session::rescuable_map();
    map.owners[2] = 0;  // an open slot
    map.units.erase(map.units.begin() + 2);
    s.app.load_map(s.add_map("m.chk", map));
    ASSERT_EQ(s.app.status_text, "");
    ASSERT_GE(s.app.world.players.size(), 4u);
    EXPECT_FALSE(s.app.world.players[1].defeated);
    EXPECT_TRUE(s.app.world.players[2].defeated);
    EXPECT_FALSE(s.app.world.players[3].defeated);
    EXPECT_EQ(ai_players(s.app), (std::vector<std::uint8_t>{1, 3}));
    EXPECT_TRUE(s.app.world.fog_enabled);
    // The log has to exist from the start but hold nothing yet. A missing log would mean that
    // later actions go unrecorded, and then the match could not be saved and simulated again.
    ASSERT_TRUE(s.app.world.act_log.has_value());
    EXPECT_TRUE(s.app.world.act_log->empty());
    // The bytes are kept as read, since a save record carries the map itself.
    EXPECT_EQ(s.app.map_bytes, fixtures::simple_chk(map));
}

TEST(LoadMap, BriefingPagesComeFromTheScriptElseFromTheScenario) {
    // Three pages separated by page marks, with nothing but spaces, a tab and line breaks in them.
    // None counts as a page.
    const std::string blank = "</PAGE>\n   \n</PAGE>\n\t\n";
    // Four parts, of which the second is blank and dropped. The third has no text but names a
    // video, and that is enough to keep it, so three pages remain.
    const std::string shown = "First page\n</PAGE>\n  \n</PAGE>\n</VIDEO intro>\n</PAGE>\nLast page\n";
    fixtures::SimpleMap melee_with_text = session::melee_map();
    // Gives the melee map a description, to show that text alone doesn't open a briefing on such a
    // map.
    melee_with_text.strings = {"Duel", "A description all the same."};
    struct Case {
        const char* what;
        fixtures::SimpleMap map;
        std::optional<std::string> script;
        std::size_t pages;
        bool shown;
    };
    // No pages does not mean no briefing: when the script yields none, the scenario's own is shown
    // with the page list empty. On the melee map there is nothing to fall back to and the game
    // starts without one.
    const std::vector<Case> cases = {
        {"blank pages, the scenario's own briefing", session::briefing_map({}), blank, 0, true},
        {"blank pages on a melee map", melee_with_text, blank, 0, false},
        {"pages with text or a video", session::melee_map(), shown, 3, true},
        {"no campaign block, the scenario's own briefing", session::briefing_map({}), std::nullopt, 0, true},
        {"an unreadable script", session::briefing_map({}), std::string("\xff"), 0, true},
    };
    for (const Case& c : cases) {
        SessionApp s;
        std::optional<MapCampaign> campaign;
        if (c.script)
            campaign = s.campaign(c.script);
        // The script text only serves as a mark for this row. The file is written and then
        // removed, so the campaign block still names a path that can't be read, and the load must
        // go on as if there were no script.
        if (c.script && *c.script == "\xff")
            fs::remove(*campaign->briefing);
        // A page number from an earlier briefing. It is past the end of each list here, so it has
        // to go back to 0.
        s.app.briefing_page = 4;
        s.app.load_map(s.add_map("m.chk", c.map, "", campaign));
        ASSERT_EQ(s.app.status_text, "") << c.what;
        EXPECT_EQ(s.app.briefing_pages.size(), c.pages) << c.what;
        EXPECT_EQ(s.app.briefing_shown, c.shown) << c.what;
        EXPECT_EQ(s.app.briefing_page, 0u) << c.what;
        EXPECT_FALSE(s.app.menu_shown) << c.what;
    }
}

// Pictures are told apart by their width, and each file gets a width of its own, so the result
// says which file was opened.
TEST(LoadMap, TheBriefingPictureComesFromTheCampaignElseFromTheFirstPage) {
    // One pixel high and w wide, filled with a single colour; the width is all that is compared.
    const auto picture = [](std::uint32_t w) { return fixtures::dds::argb_file(w, 1, std::vector<std::uint32_t>(w, 0xFF102030)); };
    // An empty width means that no picture may be loaded at all.
    struct Case {
        const char* what;
        std::string background_line;
        bool campaign_picture;
        std::optional<std::uint32_t> width;
    };
    // The second row needs the quotes removed, the backslash turned into a separator, the case
    // ignored and another extension tried before it reaches art/room.dds. The first row names that
    // same file, but the campaign's picture of width 5 comes before it. The refused names are
    // absolute or climb above the glue folder, the last one only after first going down a level.
    const std::vector<Case> cases = {
        {"the campaign's picture first", "</BACKGROUND art\\room.pcx>", true, 5},
        {"a page's picture by its candidates", "</BACKGROUND \"Art\\Room.PCX\">", false, 3},
        {"an absolute name", "</BACKGROUND /etc/room.dds>", false, std::nullopt},
        {"a name stepping out of the folder", "</BACKGROUND ../secret.dds>", false, std::nullopt},
        {"a name stepping out further in", "</BACKGROUND art/../../secret.dds>", false, std::nullopt},
        {"no picture named", "", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SessionApp s;
        // The glue folder lies beside the tileset folder, and page pictures are looked up below
        // it.
        s.dir.write("cache/glue/art/room.dds", picture(3));
        // Files the refused names would reach.
        s.dir.write("cache/secret.dds", picture(7));
        // Where the absolute name would lead if its leading slash were just dropped. With this
        // file in place, a missing picture means the name was refused and not merely not found.
        s.dir.write("cache/glue/etc/room.dds", picture(9));
        const auto campaign = s.campaign(c.background_line + "\nText\n",
                                         c.campaign_picture ? std::optional(picture(5)) : std::nullopt);
        s.app.load_map(s.add_map("m.chk", session::melee_map(), "", campaign));
        ASSERT_EQ(s.app.status_text, "") << c.what;
        // Compared first and with ASSERT, so the width is read only when there is a picture.
        ASSERT_EQ(s.app.briefing_background.has_value(), c.width.has_value()) << c.what;
        if (c.width) {
            EXPECT_EQ(s.app.briefing_background->width, *c.width) << c.what;
        }
    }
}

// Checks the selection of actions directly and then through load_map, which adds conditions of its
// own about the screen layout and the length of the data.
TEST(LoadMap, BriefingActionsOfTheLocalPlayersTriggers) {
    using fixtures::TrigAction;
    const TrigAction a9{.kind = 9}, a10{.kind = 10}, a11{.kind = 11};
    // Flag 2 switches a single action off. Its kind appears nowhere else, so it would stand out in
    // the result.
    const TrigAction off{.kind = 12, .flags = 2};
    fixtures::TrigRecord disabled = session::briefing_record({0}, {a11});
    // Here the whole record is switched off, by flag 8 on the record instead of on its action.
    disabled.flags = 8;
    fixtures::TrigRecord not_briefing = session::briefing_record({0}, {a11});
    // Changing the kind of the first condition makes this an ordinary trigger, which a briefing
    // has to skip.
    not_briefing.conditions.front().kind = 22;
    // Kind 11 is used just in records that must be left out, so one 11 in the result shows that a
    // filter failed.
    const std::vector<fixtures::TrigRecord> records = {
        session::briefing_record({0}, {a9, off, a10}),
        disabled,
        not_briefing,
        session::briefing_record({1}, {a11}),   // another player's
        session::briefing_record({19}, {a11}),  // another force's
        session::briefing_record({18}, {a10}),  // the local player's force
        session::briefing_record({17}, {a9}),   // all players
    };
    std::vector<std::uint8_t> kinds;
    for (const auto& a : briefing_actions(vornakel::map::Scenario::parse(fixtures::simple_chk(session::briefing_map(records))).value(), 0))
        kinds.push_back(a.kind);
    // In record order: 9 and 10 from player 0's own record without the switched-off action between
    // them, 10 from the force's record and 9 from the one for all players.
    EXPECT_EQ(kinds, (std::vector<std::uint8_t>{9, 10, 10, 9}));

    // A local player past the eight forces counts as the first one's.
    kinds.clear();
    // Player 9 isn't named by the record for player 0, so its two actions drop out. The force
    // record still applies, because the player counts as a member of the first force, and so does
    // the one for all players.
    for (const auto& a : briefing_actions(vornakel::map::Scenario::parse(fixtures::simple_chk(session::briefing_map(records))).value(), 9))
        kinds.push_back(a.kind);
    EXPECT_EQ(kinds, (std::vector<std::uint8_t>{10, 9}));

    // Through load_map: only with the ready room's layout of the briefing race, and only for
    // whole records.
    fixtures::SimpleMap cut = session::briefing_map(records);
    cut.extra_sections.back().second.push_back(0);  // 2401 bytes a record and more
    struct Case {
        const char* what;
        fixtures::SimpleMap map;
        bool layout;
        std::size_t actions;
    };
    // The first row expects 4, the same actions that the direct call returned for player 0.
    const std::vector<Case> cases = {
        {"whole records", session::briefing_map(records), true, 4},
        {"without the ready room's layout", session::briefing_map(records), false, 0},
        {"data that is not whole records", cut, true, 0},
        {"no briefing triggers", session::briefing_map({}), true, 0},
    };
    for (const Case& c : cases) {
        SessionApp s;
        // The glue art is present in each row, so what separates the second row is the missing
        // layout and not missing art.
        s.app.glue_art = vornakel::GlueArt{};
        if (c.layout)
            s.app.glue_art->glurdyt = vornakel::UiDialog{};  // the Veveda ready room
        // Runs left from an earlier map. Where no briefing is expected they must be cleared, or
        // the old one would still be there in the new game.
        s.app.map_briefing = BriefingRun{};
        s.app.ready_room = BriefingRun{};
        s.app.load_map(s.add_map("m.chk", c.map));
        ASSERT_EQ(s.app.status_text, "") << c.what;
        EXPECT_EQ(s.app.map_briefing.has_value(), c.actions > 0) << c.what;
        if (s.app.map_briefing) {
            // The count also tells the new run apart from the default one put there before the
            // load.
            EXPECT_EQ(s.app.map_briefing->actions.size(), c.actions) << c.what;
        }
        EXPECT_FALSE(s.app.ready_room.has_value()) << c.what;
    }
}

// Loading the terrain again for the same tileset would be wasted work, so the copy is kept as long
// as the tileset stays the same.
TEST(LoadMap, HdTerrainReloadsOnlyOnATilesetChange) {
    SessionApp s;
    const vornakel::Bytes tile = fixtures::dds::argb_file(2, 2, {1, 2, 3, 4});
    const vornakel::Bytes hd = fixtures::tileset::hd_megatile_file({tile});
    // Both tilesets get identical files, so the content doesn't reveal which was read. The extra
    // byte added to the loaded copy does.
    s.dir.write("cache/hd/tileset/badlands.dds.vr4", hd);
    s.dir.write("cache/hd/tileset/jungle.dds.vr4", hd);
    // Two different maps on tileset 0 and one on tileset 4: the first two separate a change of map
    // from a change of tileset.
    const std::size_t a = s.add_map("a.chk", session::melee_map(0));
    const std::size_t b = s.add_map("b.chk", session::melee_map(0, 3));
    const std::size_t jungle = s.add_map("j.chk", session::melee_map(4));

    s.app.load_map(a);
    ASSERT_TRUE(s.app.hd_terrain.has_value());
    s.app.hd_terrain->data.push_back(0xEE);  // marks this copy
    // Loads the same map again and then another one of the same tileset. The mark has to survive
    // both.
    s.app.load_map(a);
    s.app.load_map(b);
    ASSERT_TRUE(s.app.hd_terrain.has_value());
    EXPECT_EQ(s.app.hd_terrain->data.back(), 0xEE);
    s.app.load_map(jungle);
    ASSERT_TRUE(s.app.hd_terrain.has_value());
    // Equal to the file again, without the added byte, so the data was really read anew.
    EXPECT_EQ(s.app.hd_terrain->data, hd);
    EXPECT_EQ(s.app.scenario.tileset, 4);
}

// The dialog needs all three: the permission for this run, the player's setting and at least one
// tip. Each of the later rows takes one of them away.
TEST(LoadMap, StartupTipsOpenAndPauseASinglePlayerGame) {
    struct Case {
        const char* what;
        bool allowed, setting;
        std::vector<std::string> tips;
        bool dialog;
    };
    const std::vector<Case> cases = {
        {"tips on", true, true, {"one", "two"}, true},
        {"not allowed this run", false, true, {"one", "two"}, false},
        {"the setting off", true, false, {"one", "two"}, false},
        {"no tips", true, true, {}, false},
    };
    for (const Case& c : cases) {
        SessionApp s;
        s.app.startup_tips_allowed = c.allowed;
        s.app.live_options.tips_at_startup = c.setting;
        s.app.tips = c.tips;
        // Past the end of the two tips. The load must bring it back into the list, here to 1.
        s.app.tip_index = 5;
        s.app.dialog_highlight = 3;
        // An open menu and a pause from the game before. With no tips to show, both must be gone,
        // otherwise the new game would start stopped behind an old dialog.
        s.app.open_dialog = vornakel::menu::GameDialog::GameMenu;
        s.app.paused = true;
        s.app.load_map(s.add_map("m.chk", session::melee_map()));
        ASSERT_EQ(s.app.status_text, "") << c.what;
        // The pause belongs to the dialog: the game is stopped exactly when the tips are shown.
        EXPECT_EQ(s.app.paused, c.dialog) << c.what;
        EXPECT_EQ(s.app.open_dialog, c.dialog ? std::optional(vornakel::menu::GameDialog::Tips) : std::nullopt)
            << c.what;
        if (c.dialog) {
            EXPECT_EQ(s.app.tip_index, 1u) << c.what;
            EXPECT_EQ(s.app.dialog_highlight, 0u) << c.what;
        }
    }
}

// The races come from several sources with a fixed precedence, slot by slot: the custom game's
// choice, then the command line's list, then the map's sides or the default race.
TEST(LoadMap, RacesFromTheMapTheCommandLineAndTheCustomGame) {
    fixtures::SimpleMap own = session::rescuable_map();
    // Three different races, and none of the first three slots equals its neighbour, so a shifted
    // or shared entry would be noticed.
    own.sides = {2, 0, 1, 2};
    struct Case {
        const char* what;
        fixtures::SimpleMap map;
        std::optional<std::vector<Race>> launch;
        std::optional<std::vector<std::optional<Race>>> chosen;
        std::vector<Race> races;
    };
    // The command line's single Vare covers both slots. A choice longer than the map is cut: the
    // third race of three is dropped for two players. One that is shorter, or has empty entries,
    // leaves those slots to the next source, so {none, Vedadod} over the command line's Vare gives
    // Vare, Vedadod.
    const std::vector<Case> cases = {
        {"a melee map plays the default race", session::melee_map(), std::nullopt, std::nullopt,
         {Race::Vedadod, Race::Vedadod}},
        {"a map with units plays its sides", own, std::nullopt, std::nullopt,
         {Race::Vedadod, Race::Vare, Race::Veveda, Race::Vedadod}},
        {"the command line's list", session::melee_map(), std::vector{Race::Vare}, std::nullopt,
         {Race::Vare, Race::Vare}},
        {"the custom game's choice", session::melee_map(), std::vector{Race::Vare},
         std::vector<std::optional<Race>>{Race::Veveda, Race::Vedadod, Race::Vare}, {Race::Veveda, Race::Vedadod}},
        {"a shorter choice", own, std::nullopt, std::vector<std::optional<Race>>{Race::Vare},
         {Race::Vare, Race::Vare, Race::Veveda, Race::Vedadod}},
        {"empty choices keep the map's races", own, std::nullopt,
         std::vector<std::optional<Race>>{std::nullopt, Race::Veveda, std::nullopt, std::nullopt},
         {Race::Vedadod, Race::Veveda, Race::Veveda, Race::Vedadod}},
        {"empty choices keep the command line's", session::melee_map(), std::vector{Race::Vare},
         std::vector<std::optional<Race>>{std::nullopt, Race::Vedadod}, {Race::Vare, Race::Vedadod}},
    };
    for (const Case& c : cases) {
        SessionApp s;
        // Set in each row, so the rows with the map's own units also show that the default doesn't
        // override their sides.
        s.app.default_race = Race::Vedadod;
        s.app.launch_races = c.launch;
        s.app.load_map(s.add_map("m.chk", c.map), c.chosen);
        ASSERT_EQ(s.app.status_text, "") << c.what;
        EXPECT_EQ(s.app.slot_races, c.races) << c.what;
        ASSERT_GE(s.app.world.players.size(), c.races.size()) << c.what;
        // The App's list and the players in the World are filled separately enough to be checked
        // both; a game must not show one race and play another.
        for (std::size_t i = 0; i < c.races.size(); ++i)
            EXPECT_EQ(s.app.world.players[i].race, c.races[i]) << c.what << " " << i;
    }
}

// The first game is given a value for each piece of session state, different from what a new game
// starts with, so a field that the second load forgets keeps its old value and fails.
TEST(LoadMap, ANewGameResetsTheSession) {
    SessionApp s;
    const std::size_t first = s.add_map("a.chk", session::melee_map());
    const std::size_t second = s.add_map("b.chk", session::melee_map(0, 3));
    s.app.load_map(first);
    App& app = s.app;
    app.replay = vornakel::replay::SaveFile{};
    app.selection = {1, 2};
    app.control_groups[4] = {3};
    app.camera = {300, 200};
    app.game_speed = 2.0f;
    app.rescue_seen = 7;
    app.step_accumulator = 0.5f;
    app.next_map = 3;
    app.menu_shown = true;
    app.game_result = true;
    app.paused = true;
    app.intro_playing = true;
    app.target_command = 4;
    // The special rules live in the World, so they have to vanish with it; otherwise a plain game
    // would end by the last one's goal or limit.
    app.world.resource_goal = 5;
    app.world.time_limit = 9;
    app.world.sudden_death = true;
    // The first load has already left its calls here. Cleared, the list shows what the second load
    // does on its own.
    app.stub_calls.clear();
    app.load_map(second);
    EXPECT_EQ(app.match_generation, 2u);
    EXPECT_EQ(app.map_index, second);
    EXPECT_FALSE(app.replay.has_value());
    EXPECT_TRUE(app.selection.empty());
    EXPECT_TRUE(app.control_groups[4].empty());
    // Centred on the new game's base, not where the old game left it.
    EXPECT_EQ(app.camera, (std::pair<std::int32_t, std::int32_t>{0, 160}));
    EXPECT_EQ(app.game_speed, 1.0f);
    EXPECT_EQ(app.rescue_seen, 0u);
    // The queues have to be tied to the new generation, so that what was counted for the old match
    // isn't taken for this one.
    EXPECT_EQ(app.queues_generation, app.match_generation);
    EXPECT_EQ(app.step_accumulator, 0.0f);
    EXPECT_FALSE(app.next_map.has_value());
    EXPECT_FALSE(app.menu_shown);
    EXPECT_FALSE(app.game_result.has_value());
    EXPECT_FALSE(app.paused);
    EXPECT_FALSE(app.intro_playing);
    // NO_PICK32 stands for no command waiting for a target; 0 would not do as a reset value if it
    // were a valid command.
    EXPECT_EQ(app.target_command, NO_PICK32);
    EXPECT_FALSE(app.world.resource_goal.has_value());
    EXPECT_FALSE(app.world.time_limit.has_value());
    EXPECT_FALSE(app.world.sudden_death);
    // The second map has three players and the first had two, so the World really is the new
    // map's.
    EXPECT_EQ(app.world.players.size(), 3u);
    // Compares the whole list, so the music must be started once and no other recorded call may
    // happen.
    EXPECT_EQ(app.stub_calls, (std::vector<std::string>{"start_mission_music"}));
}

}  // namespace
}  // namespace qm_view
