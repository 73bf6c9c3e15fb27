// Game script logs: the state summary of each step-log row, the cue log of a map's triggers and
// the unit dump, with the map texts that must stay one field each.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "aiscript/campaign_ai.hpp"
#include "commands_fixture.hpp"
#include "fixtures/chk.hpp"
#include "fixtures/session_maps.hpp"
#include "fixtures/temp_dir.hpp"
#include "game_script.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

namespace gs = game_script;
namespace fx = vornakel::fixtures;
using testing_app::FAB;
using testing_app::MARINE;
using testing_app::MINERALS;

// The piece of the summary from `key` up to the next blank (or the end).
std::string piece(const std::string& summary, std::string_view key) {
    const std::size_t at = summary.find(std::string(" ") + std::string(key));
    if (at == std::string::npos) return "<no " + std::string(key) + ">";
    const std::size_t end = summary.find(' ', at + 1);
    return summary.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

TEST(GameScriptState, NothingSelectedGivesEmptyBracketsAndTheWholeLineReadsInOrder) {
    // A marine of player 0, one of player 1, and a mineral field of player 2 alone.
    testing_app::CommandScene s({{0, MARINE, 100, 200}, {1, MARINE, 900, 900}, {2, MINERALS, 500, 500}});
    s->camera = {32, 64};
    s->status_text = "a \"b\"\n";
    const std::string line = gs::state_summary(s.app());
    EXPECT_EQ(line,
              "camera=(32, 64) card=None target=None first=[] tick=0 minerals=50 gas=0 supply=2/0 selected=[] "
              "commands=[] build= units=[#1=1] status=\"a \\\"b\\\"\\n\" result=None players=[p0:1 p1:1] "
              "dialog=false elapsed=0 ais=[]");
}

TEST(GameScriptState, AMiningWorkerNamesItsTargetAndTheDistanceInsideItsOwnDescription) {
    testing_app::CommandScene s({{0, FAB, 100, 200}, {11, MINERALS, 130, 160}});
    vornakel::sim::SimUnit& fab = s.unit(1);
    fab.order = vornakel::sim::orders::Gather{2};
    fab.carried_amount = 8;
    s->selection = {1};
    const std::string line = gs::state_summary(s.app());
    const std::string first = line.substr(line.find("first=["), line.find("] tick=") - line.find("first=[") + 1);
    EXPECT_EQ(first,
              "first=[FAB@(100,200) order=Gather { resource: 2 } carry=8 prod=[] done=true remaining=0 winner=None "
              "target=#177@(130,160) dist=70]");
    EXPECT_EQ(piece(line, "selected="), "selected=[FAB]");
    // A target the world no longer knows leaves the target part out.
    fab.order = vornakel::sim::orders::Gather{77};
    EXPECT_EQ(gs::state_summary(s.app()).find(" target=#"), std::string::npos);
    // A player with only resources is not among the players; a gone selected id is not selected.
    s->selection = {9, 1};
    const std::string again = gs::state_summary(s.app());
    EXPECT_EQ(piece(again, "players="), "players=[p0:1]");
    EXPECT_EQ(piece(again, "selected="), "selected=[FAB]");
}

TEST(GameScriptState, VictoryCheatSupplyAndAFinishedAiThread) {
    testing_app::CommandScene s({{0, MARINE, 100, 200}, {1, MARINE, 900, 900}});
    s->world.tick = 90;
    s->game_result = true;
    s->result_tick = 37;
    s->result_panel = true;
    s->result_countdown = 0;
    s->world.players[0].cheat_unlimited_supply = true;
    vornakel::aiscript::CampaignAi ai(1, vornakel::AiScript{});
    ai.script = 'a' | ('b' << 8) | ('c' << 16) | (std::uint32_t{'d'} << 24);
    ai.pc = 12;
    ai.done = true;
    s->campaign_ais.push_back(ai);
    ai.script = 0xFF | ('x' << 8) | ('y' << 16) | (std::uint32_t{'z'} << 24);
    ai.player = 3;
    ai.pc = 0;
    ai.done = false;
    s->campaign_ais.push_back(ai);
    const std::string line = gs::state_summary(s.app());
    EXPECT_EQ(piece(line, "result="), "result=Some(true)");
    EXPECT_EQ(piece(line, "elapsed="), "elapsed=37");
    EXPECT_EQ(piece(line, "dialog="), "dialog=true");
    EXPECT_EQ(piece(line, "supply="), "supply=2/400");
    EXPECT_TRUE(line.ends_with(" ais=[p1:abcd@12! p3:\uFFFDxyz@0]")) << line;
    // The panel still counting down: no dialog yet.
    s->result_countdown = 3;
    EXPECT_EQ(piece(gs::state_summary(s.app()), "dialog="), "dialog=false");
    s->game_result.reset();
    EXPECT_EQ(piece(gs::state_summary(s.app()), "elapsed="), "elapsed=90");
}

TEST(GameScriptState, TheReportingPlayerIsTheLocalOneElseTheFirstSelectedOwner) {
    testing_app::CommandScene s({{0, MARINE, 100, 200}, {1, FAB, 900, 900}});
    s->world.players[1].minerals = 333;
    s->local_player = 200;
    s->selection = {2};
    EXPECT_EQ(piece(gs::state_summary(s.app()), "minerals="), "minerals=333");
    EXPECT_EQ(piece(gs::state_summary(s.app()), "units="), "units=[FAB=1]");
    s->selection.clear();
    EXPECT_EQ(piece(gs::state_summary(s.app()), "minerals="), "minerals=50");
}

TEST(GameScriptState, NamesWithTabsAndLineBreaksStayOneField) {
    EXPECT_EQ(gs::tsv_field("a\tb\r\nc"), "a b  c");
    EXPECT_EQ(gs::tsv_field(""), "");
}

TEST(GameScriptDump, HeaderRowsResourcesAndAnimationState) {
    testing_app::CommandScene s({{0, MARINE, 100, 200}, {11, MINERALS, 300, 400}, {1, MARINE, 5, 6}});
    vornakel::sim::SimUnit& m = s.unit(1);
    m.hp = 40 * 256 + 255;
    m.waypoints = {{512 + 100, 768}, {0, 0}};
    s.unit(2).resource_amount = 1500;
    s.unit(2).anim.emplace();
    s.unit(2).anim->slot = 3;
    s.unit(2).anim->ended = true;
    s.unit(2).anim->executed = 9;
    s.unit(3).alive = false;
    const std::string dump = gs::unit_dump(s.app());
    EXPECT_EQ(dump,
              "id\towner\ttype\tx\ty\thp\torder\tpath\tnext\n"
              "1\t0\t#1\t100\t200\t40\tIdle\t2\tSome((2, 3))\n"
              "2\t11\t#177\t300\t400\t" +
                  std::to_string(s.unit(2).hp / 256) +
                  "\tIdle\t0\tNone\tres=1500\tanim=3 move=0 fling=0 ended=true ignore=false tick=9\n");
}

// A map whose trigger, run once for player 0, queues a two-line text, a sound with a tab in its
// name and a sound whose string number lies past the table.
fx::SimpleMap cue_map() {
    fx::SimpleMap m = fx::session::melee_map();
    m.strings = {"first line\nsecond\tline", "sound\\a\tb.wav"};
    fx::TrigRecord t;
    t.conditions = {fx::TrigCondition{.kind = 22}};  // always
    t.actions = {fx::TrigAction{.string = 1, .kind = 9},   // display text
                 fx::TrigAction{.sound = 2, .kind = 8},    // play sound
                 fx::TrigAction{.sound = 9, .kind = 8}};
    t.players[0] = 1;
    const std::vector<fx::TrigRecord> records = {t};
    m.extra_sections.emplace_back("TRIG", fx::chk_triggers(records));
    return m;
}

std::string read_text(const std::filesystem::path& path) {
    const auto bytes = vornakel::read_file(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

TEST(GameScriptCues, TriggerTextsAndSoundsEachGiveOneRow) {
    testing_app::SessionApp s;
    s.add_map("cues.chk", cue_map(), "Cues");
    vornakel::Framebuffer fb(640, 480);
    std::ostringstream err;
    const auto out = s.dir.path() / "out";
    ASSERT_EQ(gs::run_script(s.app, fb, "ticks:3,ticks:2", vornakel::Env::from({{"VK_WALK_DIR", out.string()}}), err,
                             [](App&, vornakel::Framebuffer&) {}),
              0)
        << err.str();
    const std::string cues = read_text(out / "cues.tsv");
    ASSERT_TRUE(cues.starts_with("tick\tkind\tcontent\n")) << cues;
    // The trigger runs on one tick; every row carries that tick.
    const std::size_t tab = cues.find('\t', 18);
    ASSERT_NE(tab, std::string::npos) << cues;
    const std::string tick = cues.substr(18, tab - 18);
    EXPECT_EQ(cues, "tick\tkind\tcontent\n" + tick + "\ttext\tfirst line second line\n" + tick +
                        "\twav\tsound\\a b.wav\n" + tick + "\twav\t\n");
}

TEST(GameScriptCues, AMapWithoutTriggersLeavesOnlyTheHeaderAndAShortQueueResetsThePosition) {
    testing_app::SessionApp s;
    s.add_map("melee.chk", fx::session::melee_map(), "Melee");
    vornakel::Framebuffer fb(640, 480);
    std::ostringstream err;
    gs::Run run(s.app, fb, s.dir.path() / "out", err, [](App&, vornakel::Framebuffer&) {});
    run.start();
    run.step(0, "ticks:5");
    EXPECT_EQ(run.cue_log, "tick\tkind\tcontent\n");
    // A queue shorter than the read position logs nothing and only moves the position back.
    if (!s.app.world.triggers) s.app.world.triggers.emplace();
    s.app.world.triggers->cues.clear();
    run.cue_read = 4;
    gs::log_new_cues(run);
    EXPECT_EQ(run.cue_read, 0u);
    EXPECT_EQ(run.cue_log, "tick\tkind\tcontent\n");
    s.app.world.triggers->cues.push_back({vornakel::TriggerCue::Sound{0, 0}});
    gs::log_new_cues(run);
    EXPECT_EQ(run.cue_log, "tick\tkind\tcontent\n" + std::to_string(s.app.world.tick) + "\twav\t\n");
    EXPECT_EQ(run.cue_read, 1u);
}

}  // namespace
}  // namespace qm_view
