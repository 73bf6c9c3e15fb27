// The commands of the game screen: right-click, targeted and immediate commands, training,
// placement, loading and merging, each on a local World (its act log) and in a LAN game (the
// pending acts of the next turn).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "commands_fixture.hpp"
#include "commands_parts.hpp"

namespace qm_view::testing_app {
namespace {

namespace sim = vornakel::sim;
using vornakel::Act;
using Order = sim::Order;
using RecAct = sim::RecAct;

// Wraps one order for one unit as the Issue act, so that an expected list reads as unit and order.
// The order is moved in because the function owns its copy.
RecAct issue(std::uint32_t unit, Order o) { return RecAct::Issue{unit, std::move(o)}; }

// One command with its starting position and everything expected of it. CommandCases builds a new
// scene from units, applies selection and setup, runs the command and compares the results, once
// per mode.
struct Case {
    const char* name;
    std::vector<Placed> units;
    // Ids follow the order of units, starting at 1, so inserting a unit in the middle of a case
    // shifts the ids in its selection, click and expected acts.
    std::vector<std::uint32_t> selection;
    std::function<void(CommandScene&)> setup;  // before the command
    std::function<void(CommandScene&)> run;
    // Compared as a whole: a missing act, an extra one or another order fails the case. An empty
    // list means that the command must give nothing.
    std::vector<RecAct> acts;
    bool ack = true;                  // play_ack was asked for
    // Left empty, neither the marker nor the flash is checked, as in the rally case and the
    // targeted commands.
    std::optional<bool> marker;       // the point marker is set (true) or the unit flash (false)
    // False skips the local run and leaves the LAN run, for acts that the local World would refuse
    // and so not log.
    bool local_same = true;           // the local World accepts the same acts
};

// Player 0 is local; player 1 an enemy unless a case changes it.
std::vector<Case> cases() {
    // Builds the run step of a right-click. The lambda copies its arguments, since it is called
    // long after click has returned. The flags come in the order attack, patrol, queue, and a case
    // may leave off trailing ones.
    const auto click = [](std::int32_t x, std::int32_t y, std::optional<std::uint32_t> u, bool attack = false,
                          bool patrol = false, bool queue = false) {
        return [=](CommandScene& s) { s->command_world(x, y, u, attack, patrol, queue); };
    };
    // Builds the run step of a targeted command. Targeting has to be set before
    // execute_target_world, which does nothing without it. The unit is optional because most of
    // these cases aim at bare ground.
    const auto target = [](Act act, std::uint16_t a, std::int32_t x, std::int32_t y,
                           std::optional<std::uint32_t> u = std::nullopt) {
        return [=](CommandScene& s) {
            s->targeting = std::pair{act, a};
            s->execute_target_world(x, y, u);
        };
    };
    const auto none = [](CommandScene&) {};
    return {
        {"buildings only: rally points, no sound, no marker",
         {{0, HALL, 300, 300}, {0, HALL, 600, 300}, {1, MARINE, 900, 900}},
         {1, 2, 3},
         none,
         click(500, 700, std::nullopt),
         {RecAct::Rally{1, 500, 700}, RecAct::Rally{2, 500, 700}},
         false, std::nullopt},
        {"a lifted building gets no rally point: it moves",
         {{0, HALL, 300, 300}, {0, HALL, 600, 300}},
         {1, 2},
         [](CommandScene& s) { s.unit(2).lifted = true; },
         click(500, 700, std::nullopt),
         {RecAct::Rally{1, 500, 700}, issue(2, Order::Move{{500, 700}})},
         true, true},
        {"own transport: the infantry enters, the transport gets nothing",
         {{0, DROPSHIP, 400, 400}, {0, MARINE, 430, 400}, {0, FAB, 460, 400}, {1, MARINE, 900, 900}},
         {1, 2, 3, 4},
         none,
         click(400, 400, 1u),
         {issue(2, Order::EnterTransport{1}), issue(3, Order::EnterTransport{1})},
         true, false},
        {"unfinished own building: only the first FAB resumes it",
         {{0, BARRACKS, 500, 500}, {0, MARINE, 600, 600}, {0, FAB, 620, 600}, {0, FAB, 640, 600}},
         {2, 3, 4},
         [](CommandScene& s) {
             // Building 1 must be unfinished for the click to mean resuming the work. Of the three
             // selected units, marine 2 comes first but cannot build, FAB 3 gets the act and FAB 4
             // is left out, so one Construct act is expected.
             s.unit(1).completed = false;
             s.unit(1).work_timer = 40;
         },
         click(500, 500, 1u),
         {issue(3, Order::Construct{1})},
         true, false},
        {"mineral field of another player: workers gather, a soldier moves there",
         {{1, MINERALS, 800, 300}, {0, FAB, 800, 500}, {0, FAB, 820, 500}, {0, MARINE, 840, 500}},
         {2, 3, 4},
         none,
         click(790, 310, 1u, true),
         {issue(2, Order::Gather{1}), issue(3, Order::Gather{1}), issue(4, Order::Move{{800, 300}})},
         true, false},
        {"allied unit with the attack flag: move to it",
         {{1, MARINE, 700, 700}, {0, MARINE, 300, 300}},
         {2},
         [](CommandScene& s) { s->world.players[1].team = 1; },
         click(0, 0, 1u, true),
         {issue(2, Order::Move{{700, 700}})},
         true, false},
        {"neutral owner: move even with the attack flag",
         {{1, MARINE, 700, 700}, {0, MARINE, 300, 300}},
         {2},
         [](CommandScene& s) { s->world.players[1].neutral = true; },
         click(0, 0, 1u, true),
         {issue(2, Order::Move{{700, 700}})},
         true, false},
        {"rescuable local player: move",
         {{1, MARINE, 700, 700}, {0, MARINE, 300, 300}},
         {2},
         [](CommandScene& s) { s->world.players[0].rescuable = true; },
         click(0, 0, 1u, true),
         {issue(2, Order::Move{{700, 700}})},
         true, false},
        {"enemy without the attack flag: attack it; the enemy's own selected unit gets nothing",
         {{1, MARINE, 700, 700}, {0, MARINE, 300, 300}, {1, MARINE, 710, 700}},
         {3, 2},
         none,
         click(0, 0, 1u),
         {issue(2, Order::AttackUnit{1})},
         true, false},
        {"ground point: move",
         {{0, MARINE, 300, 300}, {0, FAB, 320, 300}},
         {1, 2},
         none,
         click(900, 800, std::nullopt),
         {issue(1, Order::Move{{900, 800}}), issue(2, Order::Move{{900, 800}})},
         true, true},
        {"ground point with the attack flag: attack-move",
         {{0, MARINE, 300, 300}},
         {1},
         none,
         click(900, 800, std::nullopt, true),
         {issue(1, Order::AttackMove{{900, 800}})},
         true, true},
        {"ground point with the patrol flag: patrol from the unit's own spot",
         {{0, MARINE, 300, 310}},
         {1},
         none,
         click(900, 800, std::nullopt, true, true),
         {issue(1, Order::Patrol{{300, 310}, {900, 800}, true})},
         true, true},
        {"unknown unit id under the click: a point order",
         {{0, MARINE, 300, 300}},
         {1},
         none,
         click(900, 800, 77u),
         {issue(1, Order::Move{{900, 800}})},
         true, true},
        {"shift queues",
         {{0, MARINE, 300, 300}},
         {1},
         none,
         click(900, 800, std::nullopt, false, false, true),
         {RecAct::QueueOrder{1, Order::Move{{900, 800}}}},
         true, true},
        {"unload 16 px from a mobile transport: in place",
         {{0, DROPSHIP, 400, 400}},
         {1},
         none,
         target(Act::Unload, 0, 416, 384),
         {issue(1, Order::Unload{})},
         true, std::nullopt},
        {"unload 17 px away: move there to unload",
         {{0, DROPSHIP, 400, 400}},
         {1},
         none,
         target(Act::Unload, 0, 417, 400),
         {issue(1, Order::MoveUnload{{417, 400}})},
         true, std::nullopt},
        {"unload from a bunker: always in place",
         {{0, BUNKER, 400, 400}},
         {1},
         none,
         target(Act::Unload, 0, 900, 900),
         {issue(1, Order::Unload{})},
         true, std::nullopt},
        {"targeted move onto a unit goes to its position",
         {{0, MARINE, 300, 300}, {1, MARINE, 650, 640}},
         {1},
         none,
         target(Act::Move, 0, 10, 10, 2u),
         {issue(1, Order::Move{{650, 640}})},
         true, std::nullopt},
        {"targeted attack on nothing: attack-move",
         {{0, MARINE, 300, 300}},
         {1},
         none,
         target(Act::Attack, 0, 700, 710),
         {issue(1, Order::AttackMove{{700, 710}})},
         true, std::nullopt},
        {"one high adept: no merge",
         {{0, HIGH_ADEPT, 300, 300}, {0, DARK_ADEPT, 320, 300}},
         {1, 2},
         none,
         [](CommandScene& s) { s->merge_adepts(false); },
         {},
         false, std::nullopt},
        {"three high adepts: only the first casts",
         {{0, HIGH_ADEPT, 300, 300}, {0, HIGH_ADEPT, 320, 300}, {0, HIGH_ADEPT, 340, 300}},
         {1, 2, 3},
         none,
         [](CommandScene& s) { s->merge_adepts(false); },
         {issue(1, Order::Cast{sim::Spell::AvatarWarp, sim::SpellTarget::none()})},
         true, std::nullopt},
        {"load: a marine 7 px away boards, one 8 px away does not",
         {{0, DROPSHIP, 400, 400}, {0, MARINE, 407, 400}, {0, MARINE, 392, 400}, {0, MARINE, 400, 407}},
         {1},
         [](CommandScene& s) { s.unit(3).x = 400 * 256 - 2048; },
         [](CommandScene& s) { s->load_transports(); },
         {issue(2, Order::EnterTransport{1}), issue(4, Order::EnterTransport{1})},
         true, std::nullopt},
        {"place beacon: the local player's",
         {{0, MARINE, 300, 300}},
         {1},
         [](CommandScene& s) {
             // The local player becomes 1, so the 1 in the expected Beacon is the player and not a
             // default of 0. With the selection emptied, the case also shows that a beacon needs
             // no selected unit.
             s->local_player = 1;
             s->selection.clear();
         },
         target(Act::PlaceBeacon, 0, 500, 600),
         {RecAct::Beacon{1, 500, 600}},
         true, std::nullopt, false},  // no capture-the-flag match here: the local World refuses
    };
}

// The parameter chooses the mode: true opens a LAN session in the scene, false leaves the commands
// to the local World.
class CommandCases : public ::testing::TestWithParam<bool> {};

// Runs the whole table in one mode. Both modes are held to the same expected acts, which is how
// the table proves that a command means the same on a local World and in a LAN game.
TEST_P(CommandCases, GiveTheirActs) {
    const bool lan = GetParam();
    // Each case gets its own scene, so ids begin at 1 again and no act, flag or recorded call
    // carries over from the case before.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        if (!lan && !c.local_same) continue;
        CommandScene s(c.units, lan);
        s->selection = c.selection;
        // The setup runs after the selection is assigned, so that a case can still change the
        // selection, as the beacon case does.
        c.setup(s);
        // Flash and marker are both present before the command, because a right-click that shows
        // one must also remove the other. After a click on ground, for instance, the flash of unit
        // 99 must be gone.
        s->order_target_flash = OrderFlash{99, {}};
        s->order_target_marker = OrderMarker{1, 2, {}};
        c.run(s);
        // acts() reads the pending list when there is a LAN session and the act log otherwise, so
        // this line serves both modes.
        EXPECT_EQ(s.acts(), c.acts);
        EXPECT_EQ(s.called("play_ack"), c.ack);
        // The acknowledgement shows up among the recorded calls, not among the sounds, so the
        // sound list has to stay empty even where ack is true.
        EXPECT_TRUE(s.test().sounds().empty());
        // Exactly one of the two may remain: with true the marker is there and the flash is not,
        // with false the other way round.
        if (c.marker) {
            EXPECT_EQ(s->order_target_marker.has_value(), *c.marker);
            EXPECT_EQ(s->order_target_flash.has_value(), !*c.marker);
        }
    }
}

// Bool() supplies false and true, and the lambda turns them into the readable test name endings
// Local and Lan.
INSTANTIATE_TEST_SUITE_P(LocalAndLan, CommandCases, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Lan" : "Local"; });

// Follows one scene through a click on ground, a click on a unit and clicks with no selection or a
// full counter, since each step depends on the marker, flash or count that the one before left.
TEST(Commands, RightClickMarksThePointOrTheUnit) {
    CommandScene s({{0, MARINE, 300, 300}, {1, MARINE, 600, 600}});
    s->selection = {1};
    s->command_world(900, 800, std::nullopt, false, false, false);
    ASSERT_TRUE(s->order_target_marker);
    EXPECT_EQ(std::pair(s->order_target_marker->x, s->order_target_marker->y), std::pair(900, 800));
    // Compares with a now() taken after the command, so the test relies on a clock that stands
    // still between the two calls.
    EXPECT_EQ(s->order_target_marker->start, s->now());
    EXPECT_TRUE(s.called("refresh_commands"));
    // Only the recorded calls need a fresh start here. The marker from the first click stays, so
    // that the next click can be seen to remove it.
    s.test().clear_records();
    s->command_world(0, 0, 2u, false, false, false);
    ASSERT_TRUE(s->order_target_flash);
    EXPECT_EQ(s->order_target_flash->unit, 2u);
    EXPECT_FALSE(s->order_target_marker);
    // The counter goes up by one per command: one for the move and one for the attack.
    EXPECT_EQ(s->command_count, 2u);
    // An empty selection does nothing, not even count.
    s->selection.clear();
    s->command_world(0, 0, std::nullopt, false, false, false);
    // Still 2, so the count is taken after the check for an empty selection.
    EXPECT_EQ(s->command_count, 2u);
    // At the largest 32-bit value one more command must leave the counter there: it saturates
    // instead of wrapping round to 0.
    s->command_count = std::numeric_limits<std::uint32_t>::max();
    s->selection = {1};
    s->command_world(5, 5, std::nullopt, false, false, false);
    EXPECT_EQ(s->command_count, 4294967295u);
}

// Checks the path from a window point through the view and the camera to a world point, and then
// the choice of the unit under it.
TEST(Commands, CommandAtConvertsTheWindowPointAndPicksTheUnit) {
    CommandScene s({{0, MARINE, 300, 300}, {1, MARINE, 520, 250}});
    s->selection = {1};
    s->camera = {100, 50};
    s->ui_scale = 2.0f;
    // The game area starts 80 px from the left of the window and is 1280 px wide for a 640 px
    // view, which gives an x scale of 1280 / 640 = 2, the same as ui_scale.
    s->game_rect = {80, 0, 1280, 960};
    s->view_size = {640, 480};
    s->game_x = 80;
    // (920 - 80) / 2 + 100 = 520, 400 / 2 + 50 = 250: the enemy marine.
    s->command_at(920, 400, false, false);
    // No unit is passed in, so the attack on unit 2 proves that command_at found the marine at
    // (520, 250) by itself.
    EXPECT_EQ(s.acts(), (std::vector<RecAct>{issue(1, Order::AttackUnit{2})}));
    // Empties the log but keeps the optional engaged, since acts() dereferences it and further
    // acts must still be recorded.
    s->world.act_log->clear();
    // The left edge of the game area: (80 - 80) / 2 + 100 = 100 and 0 / 2 + 50 = 50. No unit
    // stands there, so the attack flag gives an attack-move to that point.
    s->command_at(80, 0, true, false);
    EXPECT_EQ(s.acts(), (std::vector<RecAct>{issue(1, Order::AttackMove{{100, 50}})}));
}

// Window points come from outside and the scale is a float, so the conversion has to give a
// defined integer for huge values and for a scale that is not a number.
TEST(Commands, WindowPointsSaturateAndNanGivesZero) {
    CommandScene s({});
    // In these rows the area and the view are both 640 px wide, so x keeps a scale of 1 whatever
    // ui_scale says, while y is divided by it. With 0.1 raised to 0.5, 34 becomes 34 / 0.5 = 68.
    struct Row {
        float scale;
        std::int32_t x, y;
        std::pair<std::int32_t, std::int32_t> view;
    } rows[] = {
        {1.0f, 12, 34, {12, 34}},
        {0.1f, 12, 34, {12, 68}},  // the scale is at least 0.5; x follows the area's own width
        {std::nanf(""), 12, 34, {12, 0}},
        {0.5f, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
         {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()}},
        {0.5f, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
         {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()}},
    };
    // The extreme rows divide by 0.5, which doubles the y value beyond 32 bits. The result must
    // stop at the largest or smallest integer.
    for (const Row& r : rows) {
        s->ui_scale = r.scale;
        EXPECT_EQ(s->window_to_view(r.x, r.y), r.view) << r.scale << " " << r.x;
    }
    // Without a view width the x scale is the frame's.
    s->view_size = {0, 480};
    // With a width of 0 the ratio of area to view cannot be formed, so x falls back to ui_scale as
    // well: 100 / 2 = 50 on both axes.
    s->ui_scale = 2.0f;
    EXPECT_EQ(s->window_to_view(100, 100), std::pair(50, 50));
    // Adding the camera saturates too: the largest integer plus 50 stays the largest, while y is
    // simply 50 - 5 = 45.
    s->camera = {std::numeric_limits<std::int32_t>::max(), -5};
    EXPECT_EQ(s->window_to_world(100, 100), std::pair(std::numeric_limits<std::int32_t>::max(), 45));
}

// Two ways for a tech command to fail, each with its own status text: the argument names no spell,
// or it names one that no selected unit can cast.
TEST(Commands, TargetTechWithoutSpellOrCaster) {
    // The spell is looked up by the low byte, but the message prints the whole argument. 0x1A1A
    // has the low byte 0x1A = 26, which has no spell, and is reported as tech 6682.
    for (const std::uint16_t a : {26, 33, 0x1A1A}) {
        CommandScene s({{0, GHOST, 300, 300}});
        s->selection = {1};
        s->targeting = std::pair{Act{Act::TargetTech}, a};
        s->execute_target_world(10, 10, std::nullopt);
        EXPECT_EQ(s->status_text, fmt::format("tech {}: no spell", a));
        // Targeting ends even though nothing was cast, and the command card is refreshed, so the
        // player is not left with a pending target.
        EXPECT_FALSE(s->targeting);
        EXPECT_TRUE(s.acts().empty());
        EXPECT_FALSE(s.called("play_ack"));
        EXPECT_TRUE(s.called("refresh_commands"));
    }
    // A spell, but no card offers it (no button table is installed here).
    CommandScene s({{0, GHOST, 300, 300}}, true);
    s->selection = {1};
    s->targeting = std::pair{Act{Act::TargetTech}, std::uint16_t{1}};
    s->execute_target_world(10, 10, 1u);
    // Tech 1 has a spell, so the search for a caster is reached and fails there. This would hold
    // with the ghost_sets() table too, as that offers 0x0101 and 2 but not 1.
    EXPECT_EQ(s->status_text, "No unit can cast that");
    EXPECT_TRUE(s.acts().empty());
    // Without targeting nothing happens.
    s->status_text.clear();
    // The call before has already used up the targeting, so this one must return without writing a
    // status text.
    s->execute_target_world(10, 10, 1u);
    EXPECT_TRUE(s->status_text.empty());
    EXPECT_FALSE(s.called("play_ack"));
}

// Pins the mapping from button argument to spell and the division into area and other spells,
// which decides whether a cast aims at a point or at a unit.
TEST(Commands, TechSpellsAndAreaSpells) {
    using S = sim::Spell;
    const struct {
        std::uint16_t arg;
        std::optional<S> spell;
    } rows[] = {{0, S::StimPacks}, {13, S::SpawnSpawnlings}, {12, S::Infestation}, {27, S::MindControl},
                {0x0116, S::StasisField}, {34, S::Healing}, {26, std::nullopt}, {33, std::nullopt}};
    // tech_spell looks at the low byte alone: 0x0116 gives 0x16 = 22, the Stasis Field. The
    // arguments 26 and 33 have no spell and give an empty result.
    for (const auto& r : rows) EXPECT_EQ(commands::tech_spell(r.arg), r.spell) << r.arg;
    int area = 0;
    // Walks through the spells by number, from 0 to SPELL_COUNT - 1, adding 1 for each area spell.
    // The total of 11 catches a spell added to the group or dropped from it.
    for (std::size_t s = 0; s < sim::SPELL_COUNT; ++s) area += commands::is_area_spell(static_cast<S>(s));
    EXPECT_EQ(area, 11);
    EXPECT_TRUE(commands::is_area_spell(S::Maelstrom));
    EXPECT_FALSE(commands::is_area_spell(S::Lockdown));
}

// A button table where ghosts (set 1) offer Lockdown under the argument 0x0101 and EMP (area).
vornakel::button_sets::Sets ghost_sets() {
    // The table is indexed by set id and made at its full size, so every set but the ghosts' is
    // there and empty.
    vornakel::button_sets::Sets sets(vornakel::button_sets::SET_COUNT);
    // The same routine addresses as the fixture's COND_ALWAYS and ACT_TARGET_TECH. The condition
    // lets the button show without any requirement.
    constexpr std::uint32_t ALWAYS = 0x0065F590, TARGET_TECH = 0x0074D8A0;
    // The fifth value is the action's argument, which the caster search compares, and the last is
    // the position on the card. These are the same two buttons that command_sets() gives the
    // ghosts.
    sets[GHOST] = {vornakel::Button{ALWAYS, TARGET_TECH, 0, 0, 0x0101, 0, 0, 1},
                   vornakel::Button{ALWAYS, TARGET_TECH, 0, 0, 2, 0, 0, 2}};
    return sets;
}

// Calls the search directly with a table of its own, so it does not depend on what is installed
// process-wide.
TEST(Commands, OnlyTheFirstOwnUnitWhoseCardOffersTheButtonCasts) {
    CommandScene s({{1, GHOST, 100, 100}, {0, MARINE, 300, 300}, {0, GHOST, 320, 300}, {0, GHOST, 340, 300}});
    const auto sets = ghost_sets();
    // Ghost 1 belongs to player 1, marine 2 has no such button and 99 does not exist. For player 0
    // the search passes all three, stops at ghost 3 and does not reach ghost 4.
    const std::vector<std::uint32_t> selection = {1, 2, 99, 3, 4};
    EXPECT_EQ(commands::first_tech_caster(s->world, selection, 0, 0x0101, &sets), 3u);
    EXPECT_EQ(commands::first_tech_caster(s->world, selection, 0, 2, &sets), 3u);
    // All 16 bits must match.
    EXPECT_EQ(commands::first_tech_caster(s->world, selection, 0, 0x0001, &sets), std::nullopt);
    // The same selection for player 1 gives unit 1, so ownership is judged by the player passed in
    // and not by the scene's local player.
    EXPECT_EQ(commands::first_tech_caster(s->world, selection, 1, 0x0101, &sets), 1u);
    // A missing table is allowed and means that no card offers anything.
    EXPECT_EQ(commands::first_tech_caster(s->world, selection, 0, 0x0101, nullptr), std::nullopt);
}

// The same caster rule through the whole targeted command, which takes its table from the
// process-wide slot.
TEST(Commands, TargetTechCastsThroughTheInstalledTable) {
    // The process-wide table; no other test of this program installs one.
    (void)vornakel::button_sets::INSTALL_SETS.set(ghost_sets());
    // Checks what the slot really holds instead of the result of set, so that the rows below rest
    // on known buttons. It is an ASSERT because every row would be meaningless with another table.
    ASSERT_EQ(*vornakel::button_sets::INSTALL_SETS.get(), ghost_sets());
    const struct {
        std::uint16_t arg;
        std::optional<std::uint32_t> unit;
        sim::Spell spell;
        sim::SpellTarget target;
    } rows[] = {
        {0x0101, 1u, sim::Spell::Lockdown, sim::SpellTarget::unit_id(1)},
        {0x0101, std::nullopt, sim::Spell::Lockdown, sim::SpellTarget::point(700, 800)},
        {2, 1u, sim::Spell::EmpShockwave, sim::SpellTarget::point(700, 800)},  // an area spell aims at the point
    };
    // The enemy marine stands exactly on the clicked point (700, 800). Lockdown aims at the unit
    // when there is one and at the point otherwise, while EMP keeps the point even with a unit
    // under it.
    for (const auto& r : rows) {
        CommandScene s({{1, MARINE, 700, 800}, {0, MARINE, 300, 300}, {0, GHOST, 320, 300}, {0, GHOST, 340, 300}},
                       true);
        // Marine 2 is first but offers no such button, so ghost 3 casts and ghost 4 stays idle.
        s->selection = {2, 3, 4};
        s->targeting = std::pair{Act{Act::TargetTech}, r.arg};
        s->execute_target_world(700, 800, r.unit);
        EXPECT_EQ(s.acts(), (std::vector<RecAct>{issue(3, Order::Cast{r.spell, r.target})})) << r.arg;
        EXPECT_TRUE(s.called("play_ack"));
        EXPECT_TRUE(s->status_text.empty());
    }
}

// The local World answers at once and can refuse, whereas a LAN game only queues the acts for the
// next turn. The same command therefore leaves different acts and errors in the two modes.
TEST(Commands, TrainingInTwoProducers) {
    for (const bool lan : {false, true}) {
        SCOPED_TRACE(lan);
        CommandScene s({{0, HALL, 300, 300}, {0, HALL, 700, 300}, {1, HALL, 300, 900}}, lan);
        // The enemy's hall 3 stands first in the selection, to show that it is passed over and
        // does not block the own halls after it.
        s->selection = {3, 1, 2};
        s->train(FAB);
        if (lan) {
            // Nothing is paid yet when the acts are queued, so both halls are named although the
            // minerals cover one unit.
            EXPECT_EQ(s.acts(), (std::vector<RecAct>{RecAct::Train{1, FAB}, RecAct::Train{2, FAB}}));
            EXPECT_FALSE(s->error_text);
        } else {
            // 50 minerals pay for one: the second hall's refusal shows, the first trains.
            EXPECT_EQ(s.acts(), (std::vector<RecAct>{RecAct::Train{1, FAB}}));
            EXPECT_EQ(s->error_text, "#850");
        }
        // One click sound and one count for the command as a whole, not one per hall, and both
        // come even if some of the halls refuse.
        EXPECT_EQ(s.test().sounds(), (std::vector<std::string>{"ui_click"}));
        // The name comes from the game strings, where the fixture stores FAB under the unit type's
        // own number.
        EXPECT_EQ(s->status_text, "\tTraining FAB");
        EXPECT_EQ(s->command_count, 1u);
    }
    // Every producer refuses: no sound, no count.
    CommandScene s({{0, HALL, 300, 300}});
    // Without minerals the only hall refuses, and with no success at all the command leaves just
    // the error line behind.
    s->world.players[0].minerals = 0;
    s->selection = {1};
    s->train(FAB);
    EXPECT_EQ(s->error_text, "#850");
    EXPECT_TRUE(s.test().sounds().empty());
    EXPECT_EQ(s->command_count, 0u);
    EXPECT_TRUE(s->status_text.empty());
}

// Three attempts in one scene: off the map, without a worker, and a good one. Only the last may
// end the placement, so the first two must leave placing as it was.
TEST(Commands, BuildingPlacement) {
    CommandScene s({{0, FAB, 300, 300}, {0, MARINE, 320, 300}});
    s->placing = HALL;
    // An open card page, there so that the good attempt can be seen to close it.
    s->card_page = 3;
    // No site: string 856, the placement stays.
    s->selection = {1};
    // The window point (200, 200) becomes the world point (100200, 100200), far outside the 64 x
    // 64 tile map, so no site is found.
    s->camera = {100000, 100000};
    s->place_building(200, 200);
    EXPECT_EQ(s->error_text, "#856");
    EXPECT_EQ(s->placing, HALL);
    EXPECT_TRUE(s.acts().empty());
    // No worker: nothing, and it stays.
    s->camera = {0, 0};
    // Clears the line of the first attempt, because the check below wants to see that a missing
    // worker adds no error of its own.
    s->error_text.reset();
    s->selection = {2};
    s->place_building(600, 400);
    EXPECT_TRUE(s.acts().empty());
    EXPECT_EQ(s->placing, HALL);
    EXPECT_TRUE(s.test().sounds().empty());
    EXPECT_FALSE(s->error_text);
    // A worker builds; the placement ends.
    s->selection = {2, 1};
    // The marine is first in the selection and is passed over for FAB 1, the unit expected in the
    // act.
    s->place_building(600, 400);
    const std::vector<RecAct> acts = s.acts();
    ASSERT_EQ(acts.size(), 1u);
    // get gives a null pointer when the act is of another kind, hence the ASSERT before it is
    // dereferenced.
    const auto* build = acts[0].get<RecAct::Issue>();
    ASSERT_TRUE(build);
    EXPECT_EQ(build->unit, 1u);
    // Only the kind of order is compared. The tile that placement works out from the window point
    // is not pinned here.
    EXPECT_TRUE(build->order.is<Order::Build>());
    EXPECT_FALSE(s->placing);
    EXPECT_FALSE(s->card_page);
    EXPECT_EQ(s.test().sounds(), (std::vector<std::string>{"ui_click"}));
    EXPECT_EQ(s->command_count, 1u);
}

// The line depends on the error code, and for supply also on the local player's race: 844 for
// Vare, 845 for Veveda and 846 for Vedadod. Codes without a line must leave error_text empty.
TEST(Commands, RefusalLinesByCodeAndRace) {
    using E = sim::SimError;
    using R = sim::Race;
    const struct {
        E code;
        R race;
        std::uint32_t local;
        std::optional<std::string> line;
    } rows[] = {
        {E::NotEnoughMinerals, R::Veveda, 0, "#850"}, {E::NotEnoughGas, R::Veveda, 0, "#851"},
        {E::NotEnoughSupply, R::Vare, 0, "#844"},     {E::NotEnoughSupply, R::Vedadod, 0, "#846"},
        {E::NotEnoughSupply, R::Veveda, 0, "#845"},   {E::NotEnoughSupply, R::Vare, 9, "#845"},
        {E::NotEnoughEnergy, R::Veveda, 0, "#864"},   {E::BadUnit, R::Veveda, 0, std::nullopt},
        {E::QueueFull, R::Vare, 0, std::nullopt},
    };
    for (const auto& r : rows) {
        CommandScene s({});
        s->world.players[0].race = r.race;
        s->local_player = r.local;
        s->own_act_refused(r.code);
        EXPECT_EQ(s->error_text, r.line) << static_cast<int>(r.code);
    }
}

// The local World refuses the unresearched stim packs, and the refusal must not reach the player
// as an error line.
TEST(Commands, StimPackErrorsStaySilent) {
    CommandScene s({{0, MARINE, 300, 300}});
    s->selection = {1};
    s->immediate_command(Act::StimPacks, 0);
    EXPECT_TRUE(s.acts().empty());  // not researched
    EXPECT_FALSE(s->error_text);
}

// In a LAN game the cancel act is chosen from each building's state, and the command's own name
// does not decide it: one CancelMorph command gives four different acts here.
TEST(Commands, LanCancelGivesOneActPerBuildingState) {
    CommandScene s({{0, BARRACKS, 300, 300}, {0, BARRACKS, 600, 300}, {0, BARRACKS, 900, 300},
                    {0, BARRACKS, 300, 700}, {0, BARRACKS, 600, 700}, {0, BARRACKS, 900, 700}, {1, BARRACKS, 300, 1200},
                    {0, MARINE, 1200, 1200}},
                   true);
    // Building 1 is both morphing and unfinished, so it could match two cancels. It must give
    // CancelMorph and not CancelBuild.
    s.unit(1).morph_target = 112;
    s.unit(1).completed = false;  // the morph wins
    s.unit(2).addon = 6;          // an own add-on under construction
    // Building 6 is the add-on of building 2 and is not selected itself. Being unfinished, it
    // makes building 2 give CancelAddon.
    s.unit(6).completed = false;
    s.unit(3).completed = false;
    s.unit(4).production_queue.push_back(Order::Train{MARINE});
    s.unit(7).completed = false;  // another player's
    // Building 5 is idle, 7 is the enemy's, 8 is a marine and 42 does not exist: none of them may
    // add an act. The other four give theirs in the order of the selection.
    s->selection = {1, 2, 3, 4, 5, 7, 8, 42};
    s->immediate_command(Act::CancelMorph, 0);
    EXPECT_EQ(s.acts(), (std::vector<RecAct>{RecAct::CancelMorph{1}, RecAct::CancelAddon{2}, RecAct::CancelBuild{3},
                                             RecAct::Cancel{4}}));
    // An add-on already finished is not cancelled: the building's queue is.
    s->net->pending.clear();
    // With the add-on finished, building 2 falls through to its production queue and gives Cancel,
    // even though the command asked for CancelAddon.
    s.unit(6).completed = true;
    s.unit(2).production_queue.push_back(Order::Train{MARINE});
    s->selection = {2};
    s->immediate_command(Act::CancelAddon, 0);
    EXPECT_EQ(s.acts(), (std::vector<RecAct>{RecAct::Cancel{2}}));
}

// An idle building has nothing to cancel, so the local World refuses and no act is logged.
TEST(Commands, LocalCancelShowsTheLastRefusal) {
    CommandScene s({{0, BARRACKS, 300, 300}});
    s->selection = {1};
    s->immediate_command(Act::CancelMorph, 0);
    EXPECT_TRUE(s.acts().empty());
    EXPECT_FALSE(s->error_text);  // the production cancel's refusal has no line
}

// The pick goes by whether the point lies within a unit's extents, then by the smaller vertical
// distance, then by the 1000 px band, and last by the order of the units.
TEST(Commands, UnitAtPicksTheBestVisibleUnit) {
    struct Row {
        const char* name;
        std::vector<Placed> units;
        std::function<void(CommandScene&)> setup;
        std::int32_t x, y;
        std::optional<std::uint32_t> picked;
    };
    const auto none = [](CommandScene&) {};
    // Worked distances: at y 301 the marines at 296 and 302 are 5 and 1 px away, so the second
    // wins. At y 1000 the halls at 1010 and 990 are both 10 px away, but in bands 1 and 0, and the
    // higher band wins. At y 305 the marines at 300 and 310 tie in band 0, so the earlier one
    // does.
    const Row rows[] = {
        {"small extents count as 10", {{0, 200, 300, 300}}, none, 310, 290, 1u},
        {"just outside 10", {{0, 200, 300, 300}}, none, 311, 300, std::nullopt},
        {"tie goes to the earlier unit", {{0, MARINE, 300, 300}, {0, MARINE, 302, 300}}, none, 301, 300, 1u},
        {"smaller |dy| wins", {{0, MARINE, 300, 296}, {0, MARINE, 300, 302}}, none, 300, 301, 2u},
        {"lower on screen wins across a 1000 px band",
         {{0, HALL, 300, 1010}, {0, HALL, 300, 990}}, none, 300, 1000, 1u},
        {"dead units are skipped", {{0, MARINE, 300, 300}}, [](CommandScene& s) { s.unit(1).alive = false; }, 300, 300,
         std::nullopt},
        {"an enemy cloaked unit without fog is hidden", {{1, MARINE, 300, 300}},
         [](CommandScene& s) { s.unit(1).status.cloaked = true; }, 300, 300, std::nullopt},
        {"an own cloaked unit is picked", {{0, MARINE, 300, 300}},
         [](CommandScene& s) { s.unit(1).status.cloaked = true; }, 300, 300, 1u},
        {"a worker inside a gas building is never picked", {{0, FAB, 600, 600}, {0, GAS, 600, 600}},
         [](CommandScene& s) {
             // The FAB comes first and stands on the same spot as the gas building, so it would
             // win the tie. Its gather order on building 2 together with a running gather timer
             // marks it as inside, which leaves building 2 to be picked.
             s.unit(1).order = Order::Gather{2};
             s.unit(1).gather_timer = 10;
         },
         600, 600, 2u},
        {"same |dy| in one 1000 px band: the earlier unit", {{0, MARINE, 300, 300}, {0, MARINE, 300, 310}}, none,
         300, 305, 1u},
    };
    for (const Row& r : rows) {
        CommandScene s(r.units);
        r.setup(s);
        EXPECT_EQ(s->unit_at(r.x, r.y), r.picked) << r.name;
    }
    // The camera moves the world under the window.
    CommandScene s({{0, MARINE, 1300, 1200}});
    // The window point (300, 200) is the world point (1300, 1200), right on the marine. At window
    // y 230 the point is 30 px below its centre and outside its extents.
    s->camera = {1000, 1000};
    EXPECT_EQ(s->unit_at(300, 200), 1u);
    EXPECT_EQ(s->unit_at(300, 230), std::nullopt);
}

// With the debug variable set, a miss writes the point, the camera and a list of units to the
// error output. The text is compared exactly, so any change of its format shows up here.
TEST(Commands, UnitAtMissLine) {
    // Of the three units only the FAB may be listed: the mineral field and the enemy's marine have
    // to be left out although they are also on the map.
    CommandScene s({{0, FAB, 300, 310}, {0, MINERALS, 800, 800}, {1, MARINE, 600, 600}});
    ::setenv("QM_VIEW_DEBUG", "1", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(s->unit_at(12, 34), std::nullopt);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::unsetenv("QM_VIEW_DEBUG");
    // Hit points are printed raw, in 256ths: 15360 / 256 = 60. With the camera at (0, 0) the
    // screen position equals the world position.
    EXPECT_EQ(err, "unit_at(12, 34) miss; camera=(0, 0)\n   1 FAB at screen 300 310 hp 15360\n");
    ::testing::internal::CaptureStderr();
    (void)s->unit_at(12, 34);
    // The same miss prints nothing once the variable is gone, so it must be looked up on each miss
    // and not remembered from the first.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// One mixed selection is put through each filter, because the filters differ in which units they
// let pass.
TEST(Commands, SelectionFiltersSkipDeadUnknownAndForeignUnits) {
    CommandScene s({{0, MARINE, 300, 300}, {1, MARINE, 320, 300}, {0, HALL, 600, 600}, {0, HALL, 900, 600},
                    {0, DROPSHIP, 400, 400}, {0, MARINE, 340, 300}, {0, BUNKER, 1200, 1200}});
    // The lifted hall 4 must count as mobile and as a building at once, so it appears in both
    // lists below.
    s.unit(4).lifted = true;
    s.unit(6).alive = false;
    s.unit(7).completed = false;
    s->selection = {2, 1, 42, 3, 4, 5, 6, 7};
    std::vector<std::uint32_t> listed;
    for (const auto* u : s->selected_units()) listed.push_back(u->id);
    // Drops the unknown id 42 and the dead marine 6 but keeps the enemy's unit 2, in the order of
    // the selection. That is why first_selected may return a unit that is not the player's own.
    EXPECT_EQ(listed, (std::vector<std::uint32_t>{2, 1, 3, 4, 5, 7}));
    ASSERT_TRUE(s->first_selected());
    EXPECT_EQ(s->first_selected()->id, 2u);
    // Own units only, without the standing hall and the bunker. The dead marine 6 is still in this
    // list, unlike in selected_units, so a caller cannot take its ids for living units.
    EXPECT_EQ(s->selected_mobile(), (std::vector<std::uint32_t>{1, 4, 5, 6}));
    // The unfinished bunker 7 counts as an own building here, yet is left out of the transports
    // below.
    EXPECT_EQ(s->selected_own_buildings(), (std::vector<std::uint32_t>{3, 4, 7}));
    EXPECT_EQ(s->selected_transports(), (std::vector<std::uint32_t>{5}));
    s->selection = {42};
    EXPECT_FALSE(s->first_selected());
}

// Immediate and targeted commands in a LAN game: what each appends. Units: 1 own marine, 2 own
// hall, 3 own high adept, 4 own dark adept, 5 own ghost, 6 own medic, 7 own queen, 8 own shield
// battery, 9 an enemy marine (selected too, never named), 10 a second own dark adept.
TEST(Commands, ImmediateAndTargetedActsInLan) {
    // The ids in the rows are positions in this list, counted from 1, so new units belong at the
    // end.
    const std::vector<Placed> units = {{0, MARINE, 300, 300}, {0, HALL, 600, 600},  {0, HIGH_ADEPT, 320, 300},
                                       {0, DARK_ADEPT, 340, 300}, {0, GHOST, 360, 300}, {0, 34, 380, 300},
                                       {0, 45, 400, 300}, {0, 172, 900, 900}, {1, MARINE, 1200, 1200},
                                       {0, DARK_ADEPT, 420, 300}};
    using S = sim::Spell;
    // The table runs in LAN mode because the pending list takes acts that a local World would
    // check first: a marine may be told to siege here. Orders such as Stop go to each fitting own
    // unit, while card acts such as Research go to the first selected one, and to none if that is
    // an enemy's.
    const struct Row {
        const char* name;
        std::vector<std::uint32_t> selection;
        std::function<void(App&)> run;
        std::vector<RecAct> acts;
    } rows[] = {
        {"stop", {9, 1, 2}, [](App& a) { a.immediate_command(Act::Stop, 0); }, {issue(1, Order::Stop{})}},
        {"hold", {1}, [](App& a) { a.immediate_command(Act::Hold, 0); }, {issue(1, Order::HoldPosition{})}},
        {"return cargo", {1}, [](App& a) { a.immediate_command(Act::ReturnCargo, 0); }, {issue(1, Order::ReturnCargo{0})}},
        {"lift off", {1, 2}, [](App& a) { a.immediate_command(Act::LiftOff, 0); }, {issue(2, Order::Lift{})}},
        {"siege", {1}, [](App& a) { a.immediate_command(Act::Siege, 0); }, {issue(1, Order::Siege{})}},
        {"unburrow", {1}, [](App& a) { a.immediate_command(Act::Unburrow, 0); }, {issue(1, Order::Unburrow{})}},
        {"decloak", {5, 9}, [](App& a) { a.immediate_command(Act::Decloak, 0); }, {RecAct::Cloak{5, false}}},
        {"stim packs", {1, 2}, [](App& a) { a.immediate_command(Act::StimPacks, 0); },
         {RecAct::Cast{1, S::StimPacks, sim::SpellTarget::none()}}},
        {"add-on at the first selected", {2, 1}, [](App& a) { a.immediate_command(Act::Addon, 107); },
         {RecAct::Addon{2, 107}}},
        {"research takes the low byte", {2}, [](App& a) { a.immediate_command(Act::Research, 0x0107); },
         {RecAct::Research{2, 7}}},
        {"upgrade", {2}, [](App& a) { a.immediate_command(Act::Upgrade, 3); }, {RecAct::Upgrade{2, 3}}},
        {"cancel last", {2}, [](App& a) { a.immediate_command(Act::CancelLast, 0); }, {RecAct::Cancel{2}}},
        {"cancel construction", {2}, [](App& a) { a.immediate_command(Act::CancelConstruction, 0); },
         {RecAct::CancelBuild{2}}},
        {"an enemy first in the selection: no card unit", {9, 2}, [](App& a) { a.immediate_command(Act::Research, 7); },
         {}},
        {"morph building", {2, 1}, [](App& a) { a.immediate_command(Act::MorphBuilding, 132); },
         {RecAct::MorphBuilding{2, 132}}},
        {"spawn larva", {2}, [](App& a) { a.immediate_command(Act::SpawnLarva, 0); }, {RecAct::SpawnLarva{2}}},
        {"hangar unit", {1}, [](App& a) { a.immediate_command(Act::TrainHangar, 0); }, {RecAct::Hangar{1}}},
        {"stop or merge, 28: dark merge", {4, 10}, [](App& a) { a.immediate_command(Act::StopOrMerge, 0x011C); },
         {issue(4, Order::Cast{S::DarkAvatarMeld, sim::SpellTarget::none()})}},
        {"stop or merge, other: stop", {4, 10}, [](App& a) { a.immediate_command(Act::StopOrMerge, 5); },
         {issue(4, Order::Stop{}), issue(10, Order::Stop{})}},
        {"nuke: ghosts only", {1, 5}, [](App& a) {
             // Targeted rows set the targeting themselves, since each execution uses it up. Marine
             // 1 is selected too and must not be named in the act.
             a.targeting = std::pair{Act{Act::Nuke}, std::uint16_t{0}};
             a.execute_target_world(700, 800, std::nullopt);
         },
         {RecAct::Nuke{5, 700, 800}}},
        {"heal: medics only", {1, 6}, [](App& a) {
             a.targeting = std::pair{Act{Act::Heal}, std::uint16_t{0}};
             a.execute_target_world(0, 0, 1u);
         },
         {issue(6, Order::Cast{S::Healing, sim::SpellTarget::unit_id(1)})}},
        {"heal without a unit: nothing", {6}, [](App& a) {
             a.targeting = std::pair{Act{Act::Heal}, std::uint16_t{0}};
             a.execute_target_world(0, 0, std::nullopt);
         },
         {}},
        {"infest: queens only", {1, 7}, [](App& a) {
             a.targeting = std::pair{Act{Act::Infest}, std::uint16_t{0}};
             a.execute_target_world(0, 0, 2u);
         },
         {issue(7, Order::Cast{S::Infestation, sim::SpellTarget::unit_id(2)})}},
        {"recharge: own batteries", {2, 8}, [](App& a) {
             // The battery 8 is the acting unit and the clicked adept 3 the one recharged. Hall 2
             // is selected as well but is no battery.
             a.targeting = std::pair{Act{Act::RechargeShields}, std::uint16_t{0}};
             a.execute_target_world(0, 0, 3u);
         },
         {RecAct::ShieldBattery{8, 3}}},
        {"rally", {1, 2}, [](App& a) {
             // A unit is under the click, yet the rally point is the clicked point (50, 60) and
             // not that unit's position.
             a.targeting = std::pair{Act{Act::Rally}, std::uint16_t{0}};
             a.execute_target_world(50, 60, 1u);
         },
         {RecAct::Rally{2, 50, 60}}},
        {"land", {1, 2}, [](App& a) {
             a.targeting = std::pair{Act{Act::Land}, std::uint16_t{0}};
             a.execute_target_world(50, 60, std::nullopt);
         },
         {issue(2, Order::Land{{50, 60}})}},
        {"repair needs a unit", {1}, [](App& a) {
             a.targeting = std::pair{Act{Act::Repair}, std::uint16_t{0}};
             a.execute_target_world(50, 60, std::nullopt);
             // The first execution has no unit and gives nothing, but it still ends the targeting,
             // so it must be set again before the second.
             a.targeting = std::pair{Act{Act::Repair}, std::uint16_t{0}};
             a.execute_target_world(50, 60, 2u);
         },
         {issue(1, Order::Repair{2})}},
        {"gather", {1}, [](App& a) {
             a.targeting = std::pair{Act{Act::Gather}, std::uint16_t{0}};
             a.execute_target_world(50, 60, 2u);
         },
         {issue(1, Order::Gather{2})}},
        {"patrol", {1}, [](App& a) {
             // The clicked hall is ignored: patrol runs from the marine's own position (300, 300)
             // to the clicked point.
             a.targeting = std::pair{Act{Act::Patrol}, std::uint16_t{0}};
             a.execute_target_world(50, 60, 2u);
         },
         {issue(1, Order::Patrol{{300, 300}, {50, 60}, true})}},
        {"attack a unit", {1}, [](App& a) {
             a.targeting = std::pair{Act{Act::Attack}, std::uint16_t{0}};
             a.execute_target_world(50, 60, 9u);
         },
         {issue(1, Order::AttackUnit{9})}},
    };
    for (const Row& r : rows) {
        CommandScene s(units, true);
        s->selection = r.selection;
        r.run(s.app());
        EXPECT_EQ(s.acts(), r.acts) << r.name;
        // Also holds for rows that gave no act, such as heal without a unit: a targeted command is
        // over after one click.
        EXPECT_FALSE(s->targeting) << r.name;
    }
}

// Placement looks for a worker among the player's own units only: an enemy FAB alone gives no act
// and leaves the placement open.
TEST(Commands, PlacementNamesOnlyOwnWorkers) {
    CommandScene s({{1, FAB, 300, 300}, {0, FAB, 340, 300}}, true);
    s->placing = HALL;
    s->selection = {1};
    s->place_building(600, 400);
    EXPECT_TRUE(s.acts().empty());
    EXPECT_EQ(s->placing, HALL);
    // The enemy FAB still comes first, so naming unit 2 proves that the search goes on past it.
    s->selection = {1, 2};
    s->place_building(600, 400);
    const std::vector<RecAct> acts = s.acts();
    ASSERT_EQ(acts.size(), 1u);
    ASSERT_TRUE(acts[0].get<RecAct::Issue>());
    EXPECT_EQ(acts[0].get<RecAct::Issue>()->unit, 2u);
}

// A larva morphs through Morph and a grown unit such as the wyvern through MorphUnit, both from
// one command. The marine and the enemy's larva give nothing.
TEST(Commands, MorphUnitsAndLarvae) {
    CommandScene s({{0, WYVERN, 300, 300}, {0, LARVA, 400, 300}, {0, MARINE, 500, 300}, {1, LARVA, 600, 300},
                    {0, SPITTER, 700, 300}},
                   true);
    // A carried unit is out of the game for this command, so the spitter gives no act although it
    // is selected and the player's own.
    s.unit(5).carried_by = 3;
    s->selection = {1, 2, 3, 4, 5};
    s->morph_unit_command(44);
    EXPECT_EQ(s.acts(), (std::vector<RecAct>{RecAct::MorphUnit{1, 44}, RecAct::Morph{2, 44}}));
    // Unlike most of the orders above, morphing is not acknowledged by the units.
    EXPECT_FALSE(s.called("play_ack"));
}

}  // namespace
}  // namespace qm_view::testing_app
