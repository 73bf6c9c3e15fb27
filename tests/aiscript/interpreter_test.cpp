// The opcode interpreter: one row per opcode with the World and the thread before and after.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "aiscript/kit.hpp"
#include "sim/world.hpp"

namespace vornakel::aiscript {
namespace {

using sim::Order;
using sim::Point;
using sim::Race;
using sim::SimUnit;
using sim::World;

// The attack target run() hands to execute() unless a row sets its own. It differs from HOME and
// from the enemy positions in the rows, so an order shows which point it was built from.
constexpr Point TARGET{1500, 1500};
// 640 is 20 * 32, the corner of tile (20, 20). The command center stands here, and the rows for
// guard points, region marks and nearby enemies measure from it.
constexpr Point HOME{640, 640};
// A start tick other than 0 tells "wake now" (wake_tick 1000 after Wait 0) apart from "wake tick
// cleared" (0 after Finish), and leaves room for a cooldown that ended at TICK - 1.
constexpr std::uint64_t TICK = 1000;

// Built once, on the first call, and handed out by reference, so the Worlds in all rows share the
// same data. A row must therefore change its World and not these values.
const SharedGameData& data() {
    static const SharedGameData d = [] {
        fixtures::GameDataBuilder b;
        b.match_types();
        // The space of 8 is what the BoardTransport row relies on: ten units of one type stand
        // ready and eight get the order to enter.
        b.unit(11).space_provided = 8;
        b.unit(11).flags = unit_flags::FLYER;
        b.unit(125).space_provided = 4;
        return b.build();
    }();
    return d;
}

// Player 0 (Veveda) with a command center at HOME; players 1 (Vare) and 2 (Vedadod) are on teams
// of their own.
World base() {
    // The map is 64 by 64 tiles of 32 pixels, so valid pixel positions run from 0 to 2047. The
    // WanderIdle and SpawnUnit rows depend on this size.
    World w = fixtures::WorldBuilder(data()).size(64, 64).players({Race::Veveda, Race::Vare, Race::Vedadod}).build();
    for (sim::Player& p : w.players) {
        // Supply and money must not be what stops a build or train order. Rows about shortage
        // lower minerals or gas themselves, and rows that need the tech tree out of the way set
        // cheat_no_requirements.
        p.cheat_unlimited_supply = true;
        p.minerals = p.gas = 5000;
    }
    w.tick = TICK;
    // This is the first unit in w.units, so opcodes that walk the units in order meet it before
    // those a row adds. WanderIdle gives it the first pair of random numbers for that reason.
    EXPECT_TRUE(w.spawn_px(0, 106, HOME.x, HOME.y));
    // The log is optional and has to exist before a row reads it through w.act_log. It starts
    // empty here, so the sizes 4 and 8 in the TopUpResources rows count the entries of the one
    // instruction.
    w.act_log.emplace();
    return w;
}

// Spawns a unit and returns its id, not its index in w.units; to reach the unit again, pass the id
// through w.index_of. A failed spawn is recorded as a test failure and gives 0, and the row still
// runs on.
std::uint32_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y,
                  bool completed = true) {
    const auto i = w.spawn_px(owner, type, x, y);
    EXPECT_TRUE(i) << type;
    if (!i) return 0;
    // Set by hand because some opcodes count unfinished units and others do not: WaitOwned 2 is
    // content with one finished and one unfinished unit, WaitCompleted 2 is not.
    w.units[*i].completed = completed;
    return w.units[*i].id;
}

// Returns copies in unit order, which rows use to tell who was picked first. Dead units are not
// filtered out, unlike in count_type. As the vector is a copy, keep it in a local before taking a
// pointer into one of its orders.
std::vector<Order> orders_of(const World& w, std::uint16_t type) {
    std::vector<Order> out;
    for (const SimUnit& u : w.units)
        if (u.unit_type == type) out.push_back(u.order);
    return out;
}

std::size_t count_type(const World& w, std::uint16_t type) {
    std::size_t n = 0;
    for (const SimUnit& u : w.units) n += u.alive && u.unit_type == type;
    return n;
}

// How execute() left the thread. Continue and Jump return true, with pc at 1 or 2. Wait returns
// false with pc still 0, so the same instruction is tried again at the wake tick. Yield returns
// false too, but its pc varies, so a row has to check it in its own after.
enum class Outcome { Continue, Jump, Wait, Yield };

// The instruction under test comes first; "t" (instruction 2) is the label the rows jump to.
struct Row {
    // Both texts are views, so whatever a row points them at must outlive the row. String literals
    // do; clear_rows() needs static strings for it.
    std::string_view what;
    std::string_view source;
    // Runs on the fresh World and thread before the snapshots are taken, so nothing it sets up
    // counts as a change made by the instruction.
    std::function<void(World&, CampaignAi&)> before = {};
    Outcome outcome = Outcome::Continue;
    std::uint64_t wait = 0;  // Wait: the ticks; Yield: wake_tick - TICK
    // The checks of what changed; without it neither the World nor the thread may change.
    std::function<void(const World&, const CampaignAi&)> after = {};
    // Lifts the check that the World is unchanged; it does not demand a change. A row with an
    // after but without this flag is still held to an unchanged World.
    bool world_changes = false;
    // Stands for an instruction with missing operands: "SetMax 5 37" cut to 1 keeps the 5 and
    // loses the type, and must then do nothing. With -1 the instruction stays whole; 0 is a real
    // cut that leaves no operands.
    int operands = -1;  // cuts the instruction to this many operands
    // Rows are filled in by position, so a new field belongs at the end or every row has to be
    // gone through. std::nullopt here runs the instruction with no attack target.
    std::optional<Point> target = TARGET;
};

// Runs one row in a World and thread of its own, so rows cannot affect one another and their order
// does not matter. The trace carries the row's name and source, which is how a failure inside a
// shared lambda is traced to its row.
void run(const Row& r) {
    SCOPED_TRACE(std::string(r.what) + ": " + std::string(r.source));
    World w = base();
    // Two waits follow the tested line: index 1 is where execution goes on and index 2 is the
    // label t. That makes pc alone enough to tell a jump from a plain step.
    CampaignAi t = test::thread_of(std::string(r.source) + "\nWait 0\nt:\nWait 0\n");
    // A source line that gives more or fewer than one instruction would shift the label, and the
    // pc checks below would mean something else. The assert leaves this row only; the loop in the
    // test goes on with the next.
    ASSERT_EQ(t.instructions.size(), 3u);
    if (r.before) r.before(w, t);
    AiInstruction ins = t.instructions[0];
    // Just the copy is cut. The thread keeps its script as assembled, so the comparison of the
    // thread below is not disturbed.
    if (r.operands >= 0) ins.operand_count = static_cast<std::uint8_t>(r.operands);
    // Taken after the set-up and just before the call. The serialized bytes cover whatever the
    // World writes out, so a row need not name the fields that must stay the same.
    const Bytes world_before = w.serialize();
    const std::uint64_t rng_before = w.rng.state;
    CampaignAi thread_before = t;
    const std::uint64_t tick = w.tick;
    const bool went_on = t.execute(w, r.target, ins);
    switch (r.outcome) {
        case Outcome::Continue:
            EXPECT_TRUE(went_on);
            EXPECT_EQ(t.pc, 1u);
            break;
        case Outcome::Jump:
            EXPECT_TRUE(went_on);
            EXPECT_EQ(t.pc, 2u);
            break;
        case Outcome::Wait:
            EXPECT_FALSE(went_on);
            // The pc must not have moved, or the condition would be waited for once and then
            // passed whether it holds or not.
            EXPECT_EQ(t.pc, 0u);
            EXPECT_EQ(t.wake_tick, tick + r.wait);
            break;
        case Outcome::Yield:  // a wake tick only where the row names one
            EXPECT_FALSE(went_on);
            // A Yield row with a wait of 0 gets no check of wake_tick here. Wait 0 and Finish both
            // fall under this and expect different values, TICK and 0, so they check it in their
            // after.
            if (r.wait != 0) {
                EXPECT_EQ(t.wake_tick, tick + r.wait);
            }
            break;
    }
    // Holds for rows with world_changes as well. JumpRandom and WanderIdle draw from the thread's
    // own generator, t.rng, instead.
    EXPECT_EQ(w.rng.state, rng_before) << "scripts never draw from the World's generator";
    if (r.after) {
        r.after(w, t);
    } else {
        // These two were judged by the outcome above and may differ, so they are copied over
        // before the comparison, which then covers the remaining state of the thread. A row with
        // an after skips this comparison and answers for the whole thread itself.
        thread_before.pc = t.pc;
        thread_before.wake_tick = t.wake_tick;
        EXPECT_TRUE(t == thread_before) << "the thread changed";
    }
    if (!r.world_changes) {
        EXPECT_EQ(w.serialize(), world_before) << "the World changed";
    }
}

const auto no_units = [](World&, CampaignAi&) {};

// Rows for jumps, forks, calls and the end of a thread. Where a comparison decides, a pair of rows
// sits on either side of the limit, so a change from "at least" to "more than" makes one of them
// fail. An unfinished unit is enough for JumpUnlessOwned to count the type as owned.
std::vector<Row> control_rows() {
    // Time operands turn into ticks at 24 a second: 10 seconds are 240 ticks and 2 minutes are 2 *
    // 60 * 24 = 2880. The jump is taken at exactly that tick and not at 2879 or 239.
    // JumpByEnemyRace takes its labels in the order Veveda, Vare, Vedadod, and a non-empty
    // enemy_players decides which enemy is looked at. JumpRandom moves the generator on even when
    // it cannot jump.
    return {
        {"Goto", "Goto t", {}, Outcome::Jump},
        {"JumpUnlessOwned, none", "JumpUnlessOwned 0 t", {}, Outcome::Jump},
        {"JumpUnlessOwned, one", "JumpUnlessOwned 0 t", [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700, false); }},
        {"JumpUnlessOwned, one operand", "JumpUnlessOwned 0 t", {}, Outcome::Continue, 0, {}, false, 1},
        {"Wait 0 yields for the step", "Wait 0", {}, Outcome::Yield, 0,
         [](const World&, const CampaignAi& t) {
             // The pc has already moved on, unlike in the Wait outcome, so the thread resumes
             // behind the instruction. The wake tick is the present one: the thread gives up this
             // step without any further delay.
             EXPECT_EQ(t.pc, 1u);
             EXPECT_EQ(t.wake_tick, TICK);
         }},
        {"Wait 30", "Wait 30", {}, Outcome::Yield, 30, [](const World&, const CampaignAi& t) { EXPECT_EQ(t.pc, 1u); }},
        {"EnableTown", "EnableTown", {}, Outcome::Continue, 0, [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.town_started); }},
        {"EnableTownAlt", "EnableTownAlt", {}, Outcome::Continue, 0, [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.town_started); }},
        {"ForkArg", "ForkArg 9 t", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) {
             // The child starts at the label, index 2, while the parent goes on at index 1. The
             // assert comes first because children[0] does not exist if no fork took place.
             ASSERT_EQ(t.children.size(), 1u);
             EXPECT_EQ(t.children[0].pc, 2u);
         }},
        {"ForkArg, one operand", "ForkArg 9 t", {}, Outcome::Continue, 0, {}, false, 1},
        {"ForkArgB", "ForkArgB 9 t", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.children.size(), 1u); }},
        {"Fork", "Fork t", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) {
             ASSERT_EQ(t.children.size(), 1u);
             EXPECT_EQ(t.children[0].pc, 2u);
         }},
        {"Call", "Call t", {}, Outcome::Jump, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.call_stack, std::vector<std::size_t>{1}); }},
        {"Return", "Return", [](World&, CampaignAi& t) { t.call_stack = {2}; }, Outcome::Jump, 0,
         [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.call_stack.empty()); }},
        {"Return, empty stack", "Return"},
        {"Finish", "Finish", {}, Outcome::Yield, 0,
         [](const World&, const CampaignAi& t) {
             // A finished thread has its wake tick put to 0 and not to some later tick, which is
             // why the row names no wait.
             EXPECT_TRUE(t.finished());
             EXPECT_EQ(t.wake_tick, 0u);
         }},
        {"FinishB", "FinishB", {}, Outcome::Yield, 0, [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.finished()); }},
        {"FinishC", "FinishC", {}, Outcome::Yield, 0, [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.finished()); }},
        {"FinishIfMarked, marked", "FinishIfMarked", [](World&, CampaignAi& t) { t.finish_mark = true; }, Outcome::Yield, 0,
         [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.finished()); }},
        {"FinishIfMarked, not marked", "FinishIfMarked"},
        {"SetFinishMark", "SetFinishMark", {}, Outcome::Continue, 0, [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.finish_mark); }},
        {"JumpAfterMinutes at 2 minutes", "JumpAfterMinutes 2 t", [](World& w, CampaignAi&) { w.tick = 2880; }, Outcome::Jump},
        {"JumpAfterMinutes a tick before", "JumpAfterMinutes 2 t", [](World& w, CampaignAi&) { w.tick = 2879; }},
        {"JumpAfterSeconds 10 from tick 240", "JumpAfterSeconds 10 t", [](World& w, CampaignAi&) { w.tick = 240; }, Outcome::Jump},
        {"JumpAfterSeconds 10 at tick 239", "JumpAfterSeconds 10 t", [](World& w, CampaignAi&) { w.tick = 239; }},
        {"JumpRandom p 0", "JumpRandom 0 t", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_NE(t.rng, THREAD_RNG_START) << "advanced anyway"; }},
        {"JumpRandom without operands advances", "JumpRandom 0 t", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_NE(t.rng, THREAD_RNG_START); }, false, 0},
        {"SetSeed U32", "SetSeed 123456", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.rng, 123456u); }},
        {"JumpByEnemyRace, Vare", "JumpByEnemyRace 0 t 0", {}, Outcome::Jump},
        {"JumpByEnemyRace, Veveda", "JumpByEnemyRace t 0 0", [](World& w, CampaignAi&) { w.players[1].race = Race::Veveda; }, Outcome::Jump},
        {"JumpByEnemyRace, Vedadod", "JumpByEnemyRace 0 0 t", [](World&, CampaignAi& t) { t.enemy_players = {2}; }, Outcome::Jump},
        {"JumpByEnemyRace, Vedadod, two operands", "JumpByEnemyRace 0 0 t", [](World&, CampaignAi& t) { t.enemy_players = {2}; },
         Outcome::Continue, 0, {}, false, 2},
        {"JumpByEnemyRace, no enemy", "JumpByEnemyRace t t t",
         [](World& w, CampaignAi&) { w.players[1].team = w.players[2].team = 0; }},
        {"JumpIfFewRegions", "JumpIfFewRegions 200 t", {}, Outcome::Jump},
        {"JumpIfFewRegions 0", "JumpIfFewRegions 0 t"},
        {"JumpIfPathToEnemy", "JumpIfPathToEnemy t", {}, Outcome::Jump},
        {"JumpIfPathToEnemy, no target", "JumpIfPathToEnemy t", {}, Outcome::Continue, 0, {}, false, -1, std::nullopt},
        {"JumpIfResourcesLow, none left", "JumpIfResourcesLow t", {}, Outcome::Jump},
        {"JumpIfResourcesLow, 7500 left", "JumpIfResourcesLow t",
         [](World& w, CampaignAi&) {
             // Five fields of 1500 make 7500, an amount at which the jump is not taken; with none
             // on the map it is. add() returns an id, so index_of is needed to reach the unit and
             // set its amount.
             for (int k = 0; k < 5; ++k) w.units[*w.index_of(add(w, 0, 176, 200 + 64 * k, 200))].resource_amount = 1500;
         }},
        {"JumpIfShort on gas alone", "JumpIfShort 100 100 t", [](World& w, CampaignAi&) { w.players[0].gas = 99; }, Outcome::Jump},
        {"JumpIfShort, enough", "JumpIfShort 100 100 t"},
        {"JumpIfOtherOwns", "JumpIfOtherOwns 37 t", [](World& w, CampaignAi&) { add(w, 1, 37, 1800, 1800); }, Outcome::Jump},
        {"JumpIfOtherOwns, only own", "JumpIfOtherOwns 37 t", [](World& w, CampaignAi&) { add(w, 0, 37, 700, 700); }},
        {"JumpIfEnemyRich", "JumpIfEnemyRich 100 100 t", {}, Outcome::Jump},
        {"JumpIfEnemyRich looks at the first enemy only", "JumpIfEnemyRich 100 100 t", [](World& w, CampaignAi&) { w.players[1].gas = 50; }},
        {"JumpOnTownFlag 0 1, town off", "JumpOnTownFlag 0 1 t", {}, Outcome::Jump},
        {"JumpOnTownFlag 1 0, town on", "JumpOnTownFlag 1 0 t", [](World&, CampaignAi& t) { t.town_started = true; }, Outcome::Jump},
        {"JumpOnTownFlag 0 1, town on", "JumpOnTownFlag 0 1 t", [](World&, CampaignAi& t) { t.town_started = true; }},
        {"JumpIfOwned", "JumpIfOwned 106 t", {}, Outcome::Jump},
        {"JumpIfOwned, none", "JumpIfOwned 0 t"},
        {"JumpIfFewTownHalls", "JumpIfFewTownHalls 2 t", {}, Outcome::Jump},
        {"JumpIfFewTownHalls, enough", "JumpIfFewTownHalls 1 t"},
    };
}

// Rows for opcodes that hold the thread until something is true. When it is not, the thread asks
// again 16 or 24 ticks later, depending on the opcode, and the World stays as it was. When it is,
// the row uses the default outcome, Continue.
std::vector<Row> wait_rows() {
    // WaitBunkers and WaitTurrets compare the number built with the number standing, but stop
    // asking at three bunkers and six turrets: these rows go on with nothing standing at all. With
    // two bunkers built and one standing the thread still waits. WaitDefenders accepts an
    // unfinished unit of the assigned type.
    return {
        {"WaitCompleted, one of two completed", "WaitCompleted 2 0",
         [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700); add(w, 0, 0, 720, 700, false); }, Outcome::Wait, 16},
        {"WaitCompleted, two completed", "WaitCompleted 2 0",
         [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700); add(w, 0, 0, 720, 700); }},
        {"WaitOwned counts unfinished ones", "WaitOwned 2 0",
         [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700); add(w, 0, 0, 720, 700, false); }},
        {"WaitOwned, one", "WaitOwned 2 0", [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700); }, Outcome::Wait, 16},
        {"WaitDefenders, none", "WaitDefenders", {}, Outcome::Wait, 24},
        {"WaitDefenders, an assigned type present", "WaitDefenders",
         [](World& w, CampaignAi& t) { t.defence[6] = DefenceEntry{1, 0}; add(w, 0, 0, 700, 700, false); }},
        {"WaitBunkers after three built", "WaitBunkers", [](World&, CampaignAi& t) { t.bunkers_built = 3; }},
        {"WaitBunkers, one of two standing", "WaitBunkers",
         [](World& w, CampaignAi& t) { t.bunkers_built = 2; add(w, 0, 125, 900, 640); }, Outcome::Wait, 16},
        {"WaitTurrets after six built", "WaitTurrets", [](World&, CampaignAi& t) { t.turrets_built = 6; }},
        {"WaitTurrets, none standing", "WaitTurrets", [](World&, CampaignAi& t) { t.turrets_built = 1; }, Outcome::Wait, 16},
        {"WaitResearch, pending", "WaitResearch", [](World&, CampaignAi& t) { t.pending_research = {{1, 1, 0}}; }, Outcome::Wait, 24},
        {"WaitResearch, none", "WaitResearch"},
        {"WaitQueued, none", "WaitQueued 1 0", {}, Outcome::Wait, 24},
        {"WaitQueued, one", "WaitQueued 1 0", [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700); }},
        {"WaitRegionsQuiet before the cooldown ends", "WaitRegionsQuiet", [](World&, CampaignAi& t) { t.attack_cooldown_until = TICK + 500; },
         Outcome::Yield, 500, [](const World&, const CampaignAi& t) { EXPECT_EQ(t.pc, 0u); }},
        {"WaitRegionsQuiet after the cooldown", "WaitRegionsQuiet",
         [](World& w, CampaignAi& t) {
             // One tick in the past, so the cooldown has just ended. The row above uses TICK + 500
             // and sleeps right up to that tick, without the usual 16.
             t.attack_cooldown_until = TICK - 1;
             w.player_regions[0].assign(w.player_regions[0].size(), 9);
             // One region gets a 5 among the 9s to show that the reset is selective: the 9s go to
             // 0 and the 5 stays.
             w.player_regions[0][0] = 5;
         },
         Outcome::Continue, 0,
         [](const World& w, const CampaignAi& t) {
             // The ended cooldown is cleared to 0, and the thread goes on in the same call.
             EXPECT_EQ(t.attack_cooldown_until, 0u);
             EXPECT_EQ(w.player_regions[0][0], 5);
             for (std::size_t r = 1; r < w.player_regions[0].size(); ++r) EXPECT_EQ(w.player_regions[0][r], 0) << r;
         },
         true},
        {"WaitRegionsQuiet, a busy region", "WaitRegionsQuiet", [](World& w, CampaignAi&) { w.player_regions[0].back() = 8; },
         Outcome::Wait, 16},
        {"WaitRegionsQuiet, quiet", "WaitRegionsQuiet", [](World& w, CampaignAi&) { w.player_regions[0].back() = 4; }},
    };
}

// Rows for opcodes that set fields of the thread, with a few that also touch the World. Counts
// come before types in the operands, so "SetMax 5 37" stores 5 under type 37, and SetWorkerCap
// does the same for type 7. PartyAdd stops at 64 types: asked for 200, it appends 64.
std::vector<Row> flag_rows() {
    // A row that starts from a fresh thread and expects no change has no after, so the whole
    // thread is compared. That is how a persistent thread is shown to ignore SetAttackCredit and a
    // one-operand SetMax to add nothing. SetGuardPoint takes start_point when there is one and
    // otherwise ends up at the command center.
    return {
        {"ArmyOff", "ArmyOff", [](World&, CampaignAi& t) { t.army_topup = true; }, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_FALSE(t.army_topup); }},
        {"ArmyOn", "ArmyOn", {}, Outcome::Continue, 0, [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.army_topup); }},
        {"SetPersistent", "SetPersistent", {}, Outcome::Continue, 0, [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.persistent); }},
        {"ShortNextCooldown", "ShortNextCooldown", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.short_cooldown); }},
        {"SetWorkerCap", "SetWorkerCap 20", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.max_counts, (std::map<std::uint16_t, std::uint8_t>{{7, 20}})); }},
        {"SetMax", "SetMax 5 37", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.max_counts, (std::map<std::uint16_t, std::uint8_t>{{37, 5}})); }},
        {"SetMax, one operand", "SetMax 5 37", {}, Outcome::Continue, 0, {}, false, 1},
        {"SetAttackCredit", "SetAttackCredit 3", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.attack_credit, 3); }},
        {"SetAttackCredit, persistent", "SetAttackCredit 3", [](World&, CampaignAi& t) { t.persistent = true; }},
        {"SetGuardPoint at home", "SetGuardPoint", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.guard_point, HOME); }},
        {"SetGuardPoint at the start point", "SetGuardPoint", [](World&, CampaignAi& t) { t.start_point = Point{5, 6}; },
         Outcome::Continue, 0, [](const World&, const CampaignAi& t) { EXPECT_EQ(t.guard_point, (Point{5, 6})); }},
        {"SupplyUpkeepOn", "SupplyUpkeepOn", {}, Outcome::Continue, 0, [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.supply_upkeep); }},
        {"SupplyUpkeepOnB", "SupplyUpkeepOnB", {}, Outcome::Continue, 0, [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.supply_upkeep); }},
        {"PartyAdd 200 appends 64", "PartyAdd 200 37", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.party_types, std::vector<std::uint16_t>(64, 37)); }},
        {"PartyAdd 0", "PartyAdd 0 37"},
        {"PartyAdd, one operand", "PartyAdd 3 37", {}, Outcome::Continue, 0, {}, false, 1},
        {"PartyAddB", "PartyAddB 2 38", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.party_types, (std::vector<std::uint16_t>{38, 38})); }},
        {"PartyArm", "PartyArm", {}, Outcome::Continue, 0, [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.party_armed); }},
        {"PartyClear keeps the arming", "PartyClear",
         [](World&, CampaignAi& t) { t.party_types = {37}; t.party_armed = true; }, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_TRUE(t.party_types.empty() && t.party_armed); }},
        {"PartyReset", "PartyReset",
         [](World& w, CampaignAi& t) {
             // All three thread fields and the regions are given values other than their cleared
             // state, so a reset that forgets one of them is noticed.
             t.party_types = {37};
             t.party_armed = true;
             t.attack_cooldown_until = 4000;
             w.player_regions[0].assign(w.player_regions[0].size(), 1);
             // A 4 is kept by the reset just as the 5 is in the WaitRegionsQuiet row, while the 1s
             // in the other regions fall back to 0.
             w.player_regions[0][0] = 4;
         },
         Outcome::Continue, 0,
         [](const World& w, const CampaignAi& t) {
             // This is where PartyReset parts from PartyClear: it also drops the arming, the
             // cooldown and the region values, where PartyClear empties the list and leaves
             // party_armed set.
             EXPECT_TRUE(t.party_types.empty());
             EXPECT_FALSE(t.party_armed);
             EXPECT_EQ(t.attack_cooldown_until, 0u);
             EXPECT_EQ(w.player_regions[0][0], 4);
             for (std::size_t r = 1; r < w.player_regions[0].size(); ++r) EXPECT_EQ(w.player_regions[0][r], 0);
         },
         true},
        {"StockDefender1 without a producer", "StockDefender1 2 0", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.defence[1], (DefenceEntry{2, 0})); }},
        {"StockDefender2 trains", "StockDefender2 2 0", [](World& w, CampaignAi&) { add(w, 0, 111, 900, 640); }, Outcome::Continue, 0,
         [](const World& w, const CampaignAi& t) {
             // The entry keeps the full count of 2, but one call starts a single unit, as there is
             // one producer. Without a producer the entry is stored all the same. StockDefender0
             // to 3 fill slots 0 to 3 and AssignDefender0 to 3 fill slots 4 to 7.
             EXPECT_EQ(t.defence[2], (DefenceEntry{2, 0}));
             EXPECT_EQ(CampaignAi::training_count(0, w.units, 0), 1);
         },
         true},
        {"StockDefender0", "StockDefender0 1 5", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.defence[0], (DefenceEntry{1, 5})); }},
        {"StockDefender3", "StockDefender3 1 5", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.defence[3], (DefenceEntry{1, 5})); }},
        {"AssignDefender0", "AssignDefender0 1 0", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.defence[4], (DefenceEntry{1, 0})); }},
        {"AssignDefender1", "AssignDefender1 1 0", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.defence[5], (DefenceEntry{1, 0})); }},
        {"AssignDefender2", "AssignDefender2 1 0", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.defence[6], (DefenceEntry{1, 0})); }},
        {"AssignDefender3", "AssignDefender3 1 0", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.defence[7], (DefenceEntry{1, 0})); }},
    };
}

// One row for each of the four ClearDefender opcodes. The rows differ only in their number, so
// they are built in a loop.
std::vector<Row> clear_rows() {
    std::vector<Row> rows;
    for (int c = 0; c < 4; ++c) {
        // Has to be static: the rows keep views of these strings and are run long after this
        // function has returned.
        static const std::string names[] = {"ClearDefender0", "ClearDefender1", "ClearDefender2", "ClearDefender3"};
        rows.push_back({names[c], names[c],
                        [](World&, CampaignAi& t) { t.defence.fill(DefenceEntry{1, 0}); }, Outcome::Continue, 0,
                        [c](const World&, const CampaignAi& t) {
                            // All eight slots are filled beforehand, and ClearDefender c must
                            // empty the stock slot c and the assigned slot c + 4. For c = 1 these
                            // are slots 1 and 5, and the other six keep their entry. c is captured
                            // by value because the check runs after the loop has ended.
                            for (int k = 0; k < 8; ++k) EXPECT_EQ(t.defence[k].has_value(), k != c && k != c + 4) << k;
                        }});
    }
    return rows;
}

// Rows for opcodes that give orders, build, train, attack, mark regions or change resources. Most
// of them set world_changes and then check the orders of the units involved; their counterparts,
// with a limit reached or a unit lacking, leave the flag off and so prove that nothing happened.
std::vector<Row> world_rows() {
    // AttackIfStronger needs a real lead: two units against one attack and jump, one against one
    // goes on with no order given. TrainUpTo trains and then waits 16 ticks, so it comes back
    // until the count is reached, while TrainOrMorphUpTo trains and goes straight on.
    // TrainUpToPaced waits 24 ticks if it could not train.
    return {
        {"RequestBuild", "RequestBuild 1 109 0", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) {
             // The operands name the count first, and the stored pair has the type first: "1 109
             // 0" becomes {109, 1}. In the research rows the first field is 1 for a tech and 0 for
             // an upgrade, and "RequestUpgrade 2 3 0" ends up as upgrade 3 with 2 last.
             EXPECT_EQ(t.build_requests, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{109, 1}}));
         }},
        {"RequestTech", "RequestTech 1 0", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.pending_research, (std::vector<Research>{{1, 1, 0}})); }},
        {"RequestUpgrade", "RequestUpgrade 2 3 0", {}, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.pending_research, (std::vector<Research>{{0, 3, 2}})); }},
        {"BuildTownHall", "BuildTownHall", [](World& w, CampaignAi&) { add(w, 0, 7, 700, 700); }, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             // The local keeps the copies alive: get() returns a pointer into the order, which
             // would dangle if it were taken from the temporary result of orders_of().
             const auto orders = orders_of(w, 7);
             const auto* b = orders.at(0).get<Order::Build>();
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->unit_type, 106);
         },
         true},
        {"BuildBunker counts a success", "BuildBunker",
         [](World& w, CampaignAi&) { w.players[0].cheat_no_requirements = true; add(w, 0, 7, 700, 700); }, Outcome::Continue, 0,
         [](const World& w, const CampaignAi& t) {
             // The count goes up when the worker gets its order, before any bunker stands. It is
             // this count that BuildBunker checks, so with three already counted the same worker
             // gets no order.
             EXPECT_EQ(t.bunkers_built, 1);
             const auto orders = orders_of(w, 7);
             const auto* b = orders.at(0).get<Order::Build>();
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->unit_type, 125);
         },
         true},
        {"BuildBunker after three", "BuildBunker",
         [](World& w, CampaignAi& t) { w.players[0].cheat_no_requirements = true; t.bunkers_built = 3; add(w, 0, 7, 700, 700); }},
        {"BuildTurret counts a success", "BuildTurret",
         [](World& w, CampaignAi&) { w.players[0].cheat_no_requirements = true; add(w, 0, 7, 700, 700); }, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) { EXPECT_EQ(t.turrets_built, 1); }, true},
        {"BuildTurret after six", "BuildTurret",
         [](World& w, CampaignAi& t) { w.players[0].cheat_no_requirements = true; t.turrets_built = 6; add(w, 0, 7, 700, 700); }},
        {"BuildStaticDefence", "BuildStaticDefence 0",
         [](World& w, CampaignAi&) {
             w.players[0].cheat_no_requirements = true;
             add(w, 0, 41, 700, 700);
             // Creep is laid over the whole map, so its absence cannot be the reason that the unit
             // of type 41 gets no build order.
             w.creep.assign(w.creep.size(), 1);
             w.creep_level.assign(w.creep_level.size(), 3);
             w.creep_target.assign(w.creep_target.size(), 1);
         },
         Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             const auto orders = orders_of(w, 41);
             const auto* b = orders.at(0).get<Order::Build>();
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->unit_type, 143);
         },
         true},
        {"BuildUpTo", "BuildUpTo 1 109", [](World& w, CampaignAi&) { add(w, 0, 7, 700, 700); }, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) { EXPECT_TRUE(orders_of(w, 7).at(0).is<Order::Build>()); }, true},
        {"BuildUpTo, reached", "BuildUpTo 1 109",
         [](World& w, CampaignAi&) { add(w, 0, 7, 700, 700); add(w, 0, 109, 900, 900); }},
        {"TrainOne", "TrainOne 0", [](World& w, CampaignAi&) { add(w, 0, 111, 900, 640); }, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) { EXPECT_EQ(CampaignAi::training_count(0, w.units, 0), 1); }, true},
        {"TrainOneB", "TrainOneB 0 9", [](World& w, CampaignAi&) { add(w, 0, 111, 900, 640); }, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) { EXPECT_EQ(CampaignAi::training_count(0, w.units, 0), 1); }, true},
        {"TrainUpTo trains and waits", "TrainUpTo 1 0", [](World& w, CampaignAi&) { add(w, 0, 111, 900, 640); }, Outcome::Wait, 16,
         [](const World& w, const CampaignAi&) { EXPECT_EQ(CampaignAi::training_count(0, w.units, 0), 1); }, true},
        {"TrainUpTo, reached", "TrainUpTo 1 0", [](World& w, CampaignAi&) { add(w, 0, 111, 900, 640); add(w, 0, 0, 700, 700); }},
        {"TrainOrMorphUpTo", "TrainOrMorphUpTo 1 0", [](World& w, CampaignAi&) { add(w, 0, 111, 900, 640); }, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) { EXPECT_EQ(CampaignAi::training_count(0, w.units, 0), 1); }, true},
        {"TrainUpToPaced, trained", "TrainUpToPaced 1 0", [](World& w, CampaignAi&) { add(w, 0, 111, 900, 640); }, Outcome::Wait, 16,
         [](const World&, const CampaignAi&) {}, true},
        {"TrainUpToPaced, no producer", "TrainUpToPaced 1 0", {}, Outcome::Wait, 24},
        {"TrainTransport without a producer", "TrainTransport"},
        {"SendDarkAdepts", "SendDarkAdepts", [](World& w, CampaignAi&) { add(w, 0, 61, 100, 100); }, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) { EXPECT_EQ(orders_of(w, 61), std::vector<Order>{Order::Move{HOME}}); }, true},
        {"AttackSend 1 sends every own unit to the nearest enemy", "AttackSend 1",
         [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700); add(w, 1, 37, 1200, 1100); add(w, 1, 37, 1900, 1900); },
         Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             // From (700, 700) the enemy at (1200, 1100) is nearer than the one at (1900, 1900).
             // The order goes to that unit's position and not to TARGET, which AttackNow uses.
             EXPECT_EQ(orders_of(w, 0), (std::vector<Order>{Order::AttackMove{{1200, 1100}}}));
         },
         true},
        {"AttackNow", "AttackNow", [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700); }, Outcome::Yield, 48,
         [](const World& w, const CampaignAi& t) {
             // The pc has moved on although the thread sleeps 48 ticks, so the attack is not
             // repeated on waking. The cooldown runs to 1000 + 2880 = 3880, two minutes at 24
             // ticks a second.
             EXPECT_EQ(t.pc, 1u);
             EXPECT_EQ(t.attack_cooldown_until, TICK + 2880);
             EXPECT_EQ(orders_of(w, 0), std::vector<Order>{Order::AttackMove{TARGET}});
         },
         true},
        {"AttackIfStronger", "AttackIfStronger t",
         [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700); add(w, 0, 0, 720, 700); add(w, 1, 37, 1900, 1900); }, Outcome::Jump,
         0, [](const World& w, const CampaignAi&) { EXPECT_EQ(orders_of(w, 0).size(), 2u); EXPECT_TRUE(orders_of(w, 0)[0].is<Order::AttackMove>()); },
         true},
        {"AttackIfStronger, even", "AttackIfStronger t",
         [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700); add(w, 1, 37, 1900, 1900); }},
        {"QuickAttack with credit", "QuickAttack",
         [](World& w, CampaignAi& t) { t.attack_credit = 2; add(w, 0, 0, 700, 700); }, Outcome::Continue, 0,
         [](const World&, const CampaignAi& t) {
             // One credit is spent, 2 to 1, and the cooldown is a single second, up to tick 1024,
             // where AttackNow sets two minutes. With no credit the opcode gives no order and
             // touches neither field.
             EXPECT_EQ(t.attack_credit, 1);
             EXPECT_EQ(t.attack_cooldown_until, TICK + 24);
         },
         true},
        {"QuickAttack without credit", "QuickAttack", [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700); }},
        {"PatrolGuardPoint", "PatrolGuardPoint",
         [](World& w, CampaignAi& t) { t.guard_point = Point{300, 400}; add(w, 0, 0, 700, 700); }, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             // Both ends of the patrol are the guard point itself, so where the unit stood, (700,
             // 700), does not appear in the order.
             EXPECT_EQ(orders_of(w, 0), (std::vector<Order>{Order::Patrol{{300, 400}, {300, 400}, true}}));
         },
         true},
        {"PatrolGuardPoint without a point", "PatrolGuardPoint", [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700); }},
        {"SendUnitsOfType keep 2 min 3 of five sends 3", "SendUnitsOfType 2 3 37",
         [](World& w, CampaignAi&) { for (int k = 0; k < 5; ++k) add(w, 0, 37, 700 + 20 * k, 700); }, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             // Five units less the 2 to keep leaves 3 to send, which also meets the minimum of 3.
             // They are taken from the front of the unit list, so the last two stay idle.
             const auto o = orders_of(w, 37);
             EXPECT_EQ(std::count(o.begin(), o.end(), Order{Order::AttackMove{TARGET}}), 3);
             EXPECT_TRUE(o[3].is<Order::Idle>() && o[4].is<Order::Idle>()) << "the first ones in unit order go";
         },
         true},
        {"SendUnitsOfType keep 4 min 0 of five sends 1", "SendUnitsOfType 4 0 37",
         [](World& w, CampaignAi&) { for (int k = 0; k < 5; ++k) add(w, 0, 37, 700 + 20 * k, 700); }, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             // Keeping 4 of five leaves 1 to send. A minimum of 0 does not hold it back and does
             // not send more.
             const auto o = orders_of(w, 37);
             EXPECT_EQ(std::count(o.begin(), o.end(), Order{Order::AttackMove{TARGET}}), 1);
         },
         true},
        {"SendUnitsOfType without a target", "SendUnitsOfType 0 5 37",
         [](World& w, CampaignAi&) { add(w, 0, 37, 700, 700); }, Outcome::Continue, 0, {}, false, -1, std::nullopt},
        {"BoardTransport takes at most 8", "BoardTransport",
         [](World& w, CampaignAi&) {
             // The transport has room for 8 and ten units stand by, two more than fit. All ten are
             // on the ground near it, so room is what sets the number.
             add(w, 0, 11, 800, 800);
             for (int k = 0; k < 10; ++k) add(w, 0, 0, 700 + 10 * k, 700);
         },
         Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             const auto o = orders_of(w, 0);
             EXPECT_EQ(std::count_if(o.begin(), o.end(), [](const Order& x) { return x.is<Order::EnterTransport>(); }), 8);
             // Boarding also goes in unit order, so the ninth and tenth are the ones left behind.
             EXPECT_TRUE(o[8].is<Order::Idle>() && o[9].is<Order::Idle>());
         },
         true},
        {"UnloadAll", "UnloadAll", [](World& w, CampaignAi&) { add(w, 0, 11, 800, 800); }, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) { EXPECT_EQ(orders_of(w, 11), std::vector<Order>{Order::Unload{}}); }, true},
        {"FillBunkers without a bunker", "FillBunkers", [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700); }},
        {"MarkNearbyEnemies takes allies too", "MarkNearbyEnemies",
         [](World& w, CampaignAi&) {
             // Player 0 is on team 0, so this makes player 2 an ally. It still ends up in
             // enemy_players, and just once although two of its units are near. Player 1, a real
             // enemy, has its unit 96 pixels to the side, which is already too far.
             w.players[2].team = 0;
             add(w, 2, 65, HOME.x + 95, HOME.y - 95);
             add(w, 1, 37, HOME.x + 96, HOME.y);
             add(w, 2, 65, HOME.x, HOME.y);
         },
         Outcome::Continue, 0, [](const World&, const CampaignAi& t) { EXPECT_EQ(t.enemy_players, std::vector<std::uint8_t>{2}); }},
        {"MarkRegionClear", "MarkRegionClear", {}, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             // The lookup takes pixels despite its name and may find no region, so the result is
             // checked before it is used as an index. The mark for a clear region is 5; with an
             // enemy unit near HOME nothing is written.
             const auto r = CampaignAi::region_at_tile(w, HOME.x, HOME.y);
             ASSERT_TRUE(r);
             EXPECT_EQ(w.player_regions[0][*r], 5);
         },
         true},
        {"MarkRegionClear with an enemy there", "MarkRegionClear", [](World& w, CampaignAi&) { add(w, 1, 37, HOME.x + 40, HOME.y); }},
        {"MarkOwnRegions", "MarkOwnRegions", {}, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             EXPECT_EQ(w.player_regions[0][*CampaignAi::region_at_tile(w, HOME.x, HOME.y)], 5);
         },
         true},
        {"MarkDeadEnds", "MarkDeadEnds", {}, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             // A region with one neighbour or none counts as a dead end and gets a 4; the others
             // must stay at 0. The expected value comes from the region map itself, so the row
             // does not depend on how this map is cut into regions.
             for (std::size_t r = 0; r < w.region_map.regions.size(); ++r)
                 EXPECT_EQ(w.player_regions[0][r], w.region_map.regions[r].neighbours.size() <= 1 ? 4 : 0) << r;
         },
         true},
        {"AlertAllies", "AlertAllies",
         [](World& w, CampaignAi&) {
             // Player 2 becomes an ally, and player 1 stays on another team as the
             // counter-example. A 5 in player 0's region 0 must show up as a 4 in the ally's list
             // for the same region.
             w.players[2].team = 0;
             w.player_regions[0][0] = 5;
         },
         Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             EXPECT_EQ(w.player_regions[2][0], 4);
             EXPECT_EQ(w.player_regions[1][0], 0) << "not an ally";
             for (std::size_t r = 1; r < w.player_regions[2].size(); ++r) EXPECT_EQ(w.player_regions[2][r], 0);
         },
         true},
        {"TopUpResources, minerals short", "TopUpResources", [](World& w, CampaignAi&) { w.players[0].minerals = 499; }, Outcome::Continue,
         0,
         [](const World& w, const CampaignAi&) {
             // Minerals count as short below 500: 499 is raised by 2000 to 2499, while 500 is left
             // alone. The log holds four equal cheat entries for this, so each stands for 500. Gas
             // was not short and is not touched.
             EXPECT_EQ(w.players[0].minerals, 2499);
             EXPECT_EQ(w.players[0].gas, 5000);
             EXPECT_EQ(w.act_log->size(), 4u);
             for (const auto& e : *w.act_log) EXPECT_EQ(e.act, (sim::RecAct{sim::RecAct::Cheat{0, 1}}));
         },
         true},
        {"TopUpResources, both short", "TopUpResources", [](World& w, CampaignAi&) { w.players[0].minerals = w.players[0].gas = 0; },
         Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             // Each resource is topped up by itself: four entries for minerals and four for gas
             // make 8, and each resource goes from 0 to 2000.
             EXPECT_EQ(w.players[0].minerals, 2000);
             EXPECT_EQ(w.players[0].gas, 2000);
             EXPECT_EQ(w.act_log->size(), 8u);
         },
         true},
        {"TopUpResources, 500 each", "TopUpResources", [](World& w, CampaignAi&) { w.players[0].minerals = w.players[0].gas = 500; }},
        {"SpawnUnit", "SpawnUnit 37 100 200", {}, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             ASSERT_EQ(count_type(w, 37), 1u);
             // A new unit is appended, so it is the last in w.units.
             EXPECT_EQ(sim::fixed_to_px(w.units.back().x), 100);
             EXPECT_EQ(w.act_log->back().act, (sim::RecAct{sim::RecAct::AiSpawn{0, 37, 100, 200}}));
         },
         true},
        {"SpawnUnit off the map is clamped", "SpawnUnit 37 65000 3000", {}, Outcome::Continue, 0,
         [](const World& w, const CampaignAi&) {
             ASSERT_EQ(count_type(w, 37), 1u);
             // The unit is placed on the map, with x below 64 * 32 = 2048, but the log entry keeps
             // the operands as the script gave them, 65000 and 3000.
             EXPECT_LT(sim::fixed_to_px(w.units.back().x), 64 * 32);
             EXPECT_EQ(w.act_log->back().act, (sim::RecAct{sim::RecAct::AiSpawn{0, 37, 65000, 3000}}));
         },
         true},
        {"SpawnUnit of an unknown type", "SpawnUnit 9999 100 200"},
        {"WanderIdle", "WanderIdle",
         [](World& w, CampaignAi&) { add(w, 0, 0, 700, 700); add(w, 0, 0, 720, 700); }, Outcome::Continue, 0,
         [](const World& w, const CampaignAi& t) {
             // The expected points are worked out here step by step from the start state instead
             // of being asked from the thread, so a change in the generator or in the order of
             // draws makes the row fail.
             std::uint64_t s = THREAD_RNG_START;
             const auto draw = [&] {
                 s = s * 6364136223846793005ull + 1442695040888963407ull;
                 // Bits 32 to 42 of the state give a number from 0 to 2047, which covers the map
                 // in pixels. JumpRandom reads bits 33 to 40 of the same kind of state.
                 return static_cast<std::int32_t>((s >> 32) % 2048);
             };
             std::vector<Order> want;
             for (int k = 0; k < 3; ++k) {
                 // For every unit x is drawn first and y second. Three idle units, the command
                 // center and two others, use six draws.
                 const std::int32_t x = draw();
                 want.push_back(Order::Move{{x, draw()}});
             }
             EXPECT_EQ(orders_of(w, 106).at(0), want[0]) << "the idle command center counts too";
             EXPECT_EQ(orders_of(w, 0), (std::vector<Order>{want[1], want[2]}));
             // The generator must stand exactly after those six draws. One draw more or less would
             // change what later opcodes of the thread roll.
             EXPECT_EQ(t.rng, s);
         },
         true},
        {"NukeLocation without a ghost", "NukeLocation"},
        {"NukePoint without a ghost", "NukePoint 100 100"},
        {"CastWebAtLocation without a corsair", "CastWebAtLocation"},
        {"CastRecallAtLocation without an arbiter", "CastRecallAtLocation"},
        {"TextNote", "TextNote 3 \"hello\""},
    };
}

// Opcodes that do nothing but let the thread go on. The rows have no after and no world_changes,
// so run() compares the whole World and the whole thread; the source in the trace tells the
// equally named rows apart.
std::vector<Row> noop_rows() {
    std::vector<Row> rows;
    for (const char* s : {"NoOp21", "NoOp22 1", "NoOp2B", "NoOp2D 1", "NoOp2E 1", "NoOp37 1", "NoOp4A 1", "NoOp57 1",
                          "NoOp58 1", "NoOp5A", "NoOp66", "NoOp6B", "NoOp71"}) {
        rows.push_back({"no-op", s});
    }
    return rows;
}

// Runs all the tables and then checks that they are complete. A new opcode that raises
// AI_OPCODE_COUNT makes this test fail until it has a row in one of the tables.
TEST(AiInterpreter, EveryOpcodeAsItsRowSays) {
    std::vector<Row> rows;
    for (auto part : {control_rows(), wait_rows(), flag_rows(), clear_rows(), world_rows(), noop_rows()})
        rows.insert(rows.end(), part.begin(), part.end());
    // A set, because many opcodes have several rows and should count once.
    std::set<std::uint8_t> covered;
    for (const Row& r : rows) {
        run(r);
        // The opcode name is the text up to the first space. For a line without operands find()
        // returns npos and substr() takes the whole line.
        const std::string name(r.source.substr(0, r.source.find(' ')));
        const auto op = opcode_of(name);
        ASSERT_TRUE(op) << name;
        covered.insert(*op);
    }
    EXPECT_EQ(covered.size(), AI_OPCODE_COUNT) << "a row for every opcode";
}

// An opcode past the known range is stepped over: the thread goes on at the next instruction and
// the World does not change. The values take both ends, 0x72 and 0xff, and one from between.
TEST(AiInterpreter, OpcodesFrom0x72OnContinue) {
    for (const std::uint8_t op : {0x72, 0x80, 0xff}) {
        World w = base();
        // The script is empty, which works because execute() takes the instruction as an argument
        // and does not read it from the script.
        CampaignAi t(0, AiScript{});
        AiInstruction ins;
        ins.opcode = op;
        const Bytes before = w.serialize();
        // The opcode is widened to int so that a failure message prints a number and not a
        // character.
        EXPECT_TRUE(t.execute(w, TARGET, ins)) << int{op};
        EXPECT_EQ(t.pc, 1u);
        EXPECT_EQ(w.serialize(), before);
    }
}

TEST(AiInterpreter, SetSeedWithA16BitOperandKeepsTheGenerator) {
    World w = base();
    CampaignAi t = test::thread_of("SetSeed 7\n");
    AiInstruction ins = t.instructions[0];
    // The kind is forced to 16 bits, whatever the assembler chose for 7. SetSeed takes its value
    // from a 32-bit operand, as its row in control_rows() shows, and with this one the start state
    // has to remain.
    ins.operands[0] = {AiOperandKind::U16, 7};
    EXPECT_TRUE(t.execute(w, TARGET, ins));
    EXPECT_EQ(t.rng, THREAD_RNG_START);
}

// The thread generator from its start state: the rolls are bits 33 to 40.
TEST(AiInterpreter, JumpRandomRollsFromTheThreadGenerator) {
    World w = base();
    std::vector<int> jumped;
    for (const int p : {0, 128, 255}) {
        CampaignAi t = test::thread_of("JumpRandom 0 t\nWait 0\nt:\nWait 0\n");
        AiInstruction ins = t.instructions[0];
        // The operand is replaced in the copy, so one script serves all three values of p while
        // the label stays in the second operand.
        ins.operands[0].value = static_cast<std::uint32_t>(p);
        std::string rolls;
        for (int k = 0; k < 8; ++k) {
            // Back to the start before each roll, so that pc == 2 afterwards means this roll
            // jumped. The generator is not reset: the eight rolls follow on from one another.
            t.pc = 0;
            t.execute(w, TARGET, ins);
            rolls += t.pc == 2 ? 'J' : '.';
        }
        std::uint64_t s = THREAD_RNG_START;
        std::string want;
        for (int k = 0; k < 8; ++k) {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            // The jump is taken when the roll is below p. The first rolls are 16, 166, 37 and 161,
            // so p = 128 begins with "J.J.". With p = 0 no roll can be below it.
            want += static_cast<int>((s >> 33) & 0xff) < p ? 'J' : '.';
        }
        EXPECT_EQ(rolls, want) << "p " << p;
        if (p == 0) {
            EXPECT_EQ(rolls, "........");
        }
    }
    // A golden sequence: the first rolls of the start state.
    CampaignAi t(0, AiScript{});
    // The sequence above starts from THREAD_RNG_START on both sides and would not notice a new
    // start state. These fixed numbers do, and they also pin down the multiplier, the increment
    // and the bits used.
    std::vector<int> rolls;
    for (int k = 0; k < 6; ++k) rolls.push_back(static_cast<int>((t.next_random() >> 33) & 0xff));
    EXPECT_EQ(rolls, (std::vector<int>{16, 166, 37, 161, 234, 239}));
}

// The highest value p can be compared at is 255, and it still leaves one roll of the 256 that does
// not jump.
TEST(AiInterpreter, JumpRandomWithP255JumpsUnlessTheRollIs255) {
    // A start state whose next roll is 255: state * a + c has bits 33-40 all set.
    World w = base();
    CampaignAi t = test::thread_of("JumpRandom 255 t\nWait 0\nt:\nWait 0\n");
    // Find a seed reaching roll 255 by trying successive ones; deterministic and quick.
    std::uint64_t seed = 0;
    // The loop has no bound, but it ends: the multiplier is odd, so the step maps the 64-bit
    // states one to one and some seed must lead to a roll of 255.
    for (;; ++seed)
        if ((((seed * 6364136223846793005ull + 1442695040888963407ull) >> 33) & 0xff) == 255) break;
    // The seed is the state before the step. The generator moves on first and the roll is read
    // from the new state, which is why the search applies the step before it looks at the bits.
    t.rng = seed;
    EXPECT_TRUE(t.execute(w, TARGET, t.instructions[0]));
    EXPECT_EQ(t.pc, 1u) << "roll 255 is not below 255";
}

}  // namespace
}  // namespace vornakel::aiscript
