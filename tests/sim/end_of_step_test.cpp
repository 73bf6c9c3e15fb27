/*
 * Exercises the phases of a simulation step that settle rescues, scores, capture the flag and the
 * end of the match, plus the clean-up when a unit is retired. The tests build small worlds, place
 * units by pixel position, run a phase such as step_rescue, step_score, step_game_end or step_ctf,
 * and read the result back from the World. Rescue and elimination are also run over random worlds
 * against plain reference functions that restate their rules. The value add returns is used as an
 * index into w.units, while links between units, such as orders, passengers and rescues, hold unit
 * ids, so the two must not be mixed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/rng.hpp"
#include "core/unit_box.hpp"
#include "sim/world.hpp"
#include "step_data.hpp"

namespace vornakel::sim {
namespace {

using namespace step_test;

// The listed ticks fit a pass each 15 ticks that starts at tick 1, so both neighbours of tick 16's
// slot, 15 and 30, must do nothing. The gap is measured between box edges: 36 is in reach and 37
// is not.
TEST(Rescue, RunsOnTicksOneSixteenThirtyOneUnderThirtySevenPixels) {
    struct Case {
        const char* name;
        std::uint64_t tick;  // after the step
        std::int32_t gap;
        bool computer;
        bool rescued;
    } cases[] = {
        {"tick 1", 1, 36, false, true},      {"tick 15", 15, 36, false, false},
        {"tick 16", 16, 36, false, true},    {"tick 30", 30, 36, false, false},
        {"tick 31", 31, 36, false, true},    {"37 pixels", 16, 37, false, false},
        {"computer player", 16, 0, true, false},
    };
    for (const auto& c : cases) {
        World w = step_world(3);
        w.players[2].rescuable = true;
        w.players[1].is_computer = c.computer;
        const auto hostage = add(w, 2, MARINE, 500, 500);
        // Two marines 16 pixels apart have touching boxes, so adding 16 turns the wanted gap into
        // a distance between positions: a gap of 36 puts this one at x = 552.
        add(w, 1, MARINE, 500 + 16 + c.gap, 500);
        // This matters most in the two tick 16 cases that expect no rescue. The pass does run
        // there, and the minerals overlap the hostage, so a rescue by them would show up as owner
        // 0.
        add(w, 0, MINERALS, 500, 500);  // resources never rescue
        // The full step advances the tick by one before the result is read, so the world starts
        // one tick below the case's value.
        w.tick = c.tick - 1;
        w.step();
        EXPECT_EQ(w.units[hostage].owner, c.rescued ? 1 : 2) << c.name;
        ASSERT_EQ(w.rescues.size(), c.rescued ? 1u : 0u) << c.name;
        if (c.rescued) {
            EXPECT_EQ(w.rescues[0], (Rescue{w.units[hostage].id, 1})) << c.name;
        }
    }
}

TEST(Rescue, ARescuedUnitRescuesLaterOnesInTheSamePass) {
    World w = step_world(3);
    w.players[2].rescuable = true;
    const auto first = add(w, 2, MARINE, 500, 500);
    const auto second = add(w, 2, MARINE, 500 + 16 + 30, 500);  // 30 from the first
    add(w, 0, MARINE, 500 - 16 - 36, 500);                      // 36 from the first only
    // Placed at (592, 500) and then swapped to (500, 592), which leaves a vertical gap of 592 -
    // 500 - 16 = 76 to the first unit.
    const auto far = add(w, 2, MARINE, 500 + 2 * (16 + 30), 500);
    std::swap(w.units[far].x, w.units[far].y);  // 76 pixels below the others: stays
    // Calling the phase directly skips the tick schedule. The rescuer at x = 448 reaches the first
    // unit but is 546 - 448 - 16 = 82 pixels from the second, so the second can change hands only
    // through the first, which already belongs to player 0 by then.
    w.step_rescue();
    EXPECT_EQ(w.units[first].owner, 0);
    EXPECT_EQ(w.units[second].owner, 0);
    EXPECT_EQ(w.units[far].owner, 2);
    ASSERT_EQ(w.rescues.size(), 2u);
    // Rescues are recorded in the order they happen, which here is list order.
    EXPECT_EQ(w.rescues[1].unit, w.units[second].id);
}

// Every rescuable unit against every unit that may rescue, in list order: the rules plainly.
std::vector<Rescue> reference_rescue(World& w) {
    // Changes the owners in the world it is given, so callers pass a copy. It walks the list once:
    // a unit rescued early can rescue later ones, but an earlier unit that found no rescuer is not
    // tried again.
    std::vector<Rescue> out;
    const auto rescuer = [&](const SimUnit& v) {
        // The owner is checked against the player list before it is used as an index, since units
        // may belong to owners past its end.
        if (!v.alive || v.owner >= 8 || v.owner >= w.players.size()) return false;
        const Player& q = w.players[v.owner];
        return !q.rescuable && !q.defeated && !q.is_computer && !is_resource_type(v.unit_type) &&
               v.unit_type != 214;
    };
    // Positions are stored as fixed point and turned into whole pixels first, so the gaps are
    // whole pixels too.
    const auto box = [&](const SimUnit& v) {
        return unit_box(&w.game_data->units[v.unit_type], fixed_to_px(v.x), fixed_to_px(v.y));
    };
    for (SimUnit& u : w.units) {
        if (!u.alive || u.owner >= w.players.size() || !w.players[u.owner].rescuable) continue;
        for (const SimUnit& b : w.units) {
            if (&b == &u || !rescuer(b)) continue;
            const auto [gx, gy] = box_gaps(box(u), box(b));
            // The larger of the two axis gaps decides, so both must be below 37. Gaps of 36 and 36
            // are in reach, while 0 and 37 are not.
            if (std::max(gx, gy) >= 37) continue;
            // Written back at once, because the rescuer test for later units looks at the current
            // owner.
            u.owner = b.owner;
            out.push_back(Rescue{u.id, b.owner});
            // The first rescuer in list order wins, even when another one further down the list is
            // closer.
            break;
        }
    }
    return out;
}

// Players 0 and 1 can rescue, 2 and 3 can be rescued, 4 is a computer, and 5 is defeated in even
// rounds and a rescuer in odd ones. The mix makes each rule decide some pairs, and many units have
// several rescuers in reach, so a search in another order would pick a different owner.
TEST(Rescue, CrowdedFieldsGoToTheFirstRescuerInReach) {
    const std::uint16_t types[] = {MARINE, ZEALOT, HALL, GATEWAY, MINERALS, PYLON};
    Lcg rng(4242);
    for (int round = 0; round < 30; ++round) {
        World w = step_world(6);
        w.players[2].rescuable = true;
        w.players[3].rescuable = true;
        w.players[4].is_computer = true;
        w.players[5].defeated = round % 2 == 0;
        // Each third round packs the units into 300 pixels, which gives long chains of rescues;
        // the others spread them over 1200.
        const std::int32_t area = round % 3 == 0 ? 300 : 1200;
        for (int k = 0; k < 160; ++k) {
            const auto i = add(w, static_cast<std::uint8_t>(rng.next() % 6), types[rng.next() % std::size(types)],
                               100 + static_cast<std::int32_t>(rng.next() % area),
                               100 + static_cast<std::int32_t>(rng.next() % area));
            w.units[i].alive = rng.next() % 12 != 0;
        }
        // A unit far off the map widens the buckets.
        if (round % 5 == 4) w.units[add(w, 1, MARINE, 50, 50)].x = px_to_fixed(3'000'000);
        // Copied before the phase runs, so both versions start from the same units and owners.
        World want = w;
        const std::vector<Rescue> expected = reference_rescue(want);
        w.step_rescue();
        // Compares the order of the rescues as well as their content, so a faster search must
        // still report them in list order.
        ASSERT_EQ(w.rescues, expected) << "round " << round;
        for (std::size_t i = 0; i < w.units.size(); ++i) {
            ASSERT_EQ(w.units[i].owner, want.units[i].owner) << "round " << round << ", unit " << i;
        }
        // Guards against a test that passes because nothing was rescued on either side.
        if (round == 0) {
            EXPECT_GE(expected.size(), 10u);
        }
    }
}

// Completed units are marked as scored even when they earn nothing, as the hallucination, the
// minerals and the unit of owner 9, who is past the two players, show. The unfinished hall stays
// unmarked.
TEST(Score, NewlyCompletedUnitsCountOnce) {
    World w = step_world(2);
    const auto marine = add(w, 0, MARINE, 100, 100);
    const auto hall = add(w, 0, HALL, 400, 400);
    const auto ghost_marine = add(w, 0, MARINE, 200, 100);
    w.units[ghost_marine].status.hallucination = true;
    const auto minerals = add(w, 0, MINERALS, 700, 700);
    const auto site = add(w, 1, HALL, 1200, 1200);
    w.units[site].completed = false;
    const auto neutral = add(w, 9, MARINE, 900, 900);
    w.step_score();
    // The second pass must add nothing: the marine stays at 50 points and one unit built, the hall
    // at 400 points and one building.
    w.step_score();
    EXPECT_EQ(w.players[0].score_values[1], 50);
    EXPECT_EQ(w.players[0].units_built, 1);
    EXPECT_EQ(w.players[0].score_values[2], 400);
    EXPECT_EQ(w.players[0].buildings_built, 1);
    for (auto i : {marine, hall, ghost_marine, minerals, neutral}) EXPECT_TRUE(w.units[i].scored) << i;
    EXPECT_FALSE(w.units[site].scored);
    EXPECT_EQ(w.players[1].score_values[2], 0);

    // Both group bits: a unit only.
    fixtures::GameDataBuilder b;
    // 0x18 sets the bits 0x08 and 0x10 together. The score of 7 must then land in the unit total
    // and leave the building total and count at zero.
    b.unit(0).group_flags = 0x18;
    b.unit(0).build_score = 7;
    World both = fixtures::WorldBuilder(b.build()).unit(0, 0, 100, 100).build();
    both.step_score();
    EXPECT_EQ(both.players[0].score_values[1], 7);
    EXPECT_EQ(both.players[0].score_values[2], 0);
    EXPECT_EQ(both.players[0].buildings_built, 0);
}

// Each case changes a fresh four-player world and runs the check once. A winner of nullopt means
// the match goes on or ended without one, so some cases preset a winner to tell a cleared result
// from one left alone.
TEST(GameEnd, ResourceGoalTimeLimitAndElimination) {
    struct Case {
        const char* name;
        void (*setup)(World&);
        std::optional<std::uint8_t> want;
    } cases[] = {
        {"goal met", [](World& w) {
             // Minerals and gas must each reach the goal, and reaching it exactly is enough; the
             // next case misses by one gas.
             w.resource_goal = 10000;
             w.players[1].minerals_gathered = 10000;
             w.players[1].gas_gathered = 10000;
         }, 1},
        {"gas 9999 is not enough", [](World& w) {
             w.resource_goal = 10000;
             w.players[1].minerals_gathered = 10000;
             w.players[1].gas_gathered = 9999;
         }, std::nullopt},
        {"a defeated player cannot win by resources", [](World& w) {
             // Player 0 meets the goal with the lower index, so the win can go to player 2 only if
             // defeated players are skipped.
             w.resource_goal = 10;
             w.players[0].minerals_gathered = w.players[0].gas_gathered = 10;
             w.players[0].defeated = true;
             w.players[2].minerals_gathered = w.players[2].gas_gathered = 10;
         }, 2},
        {"time limit: tie goes to the lower index", [](World& w) {
             w.time_limit = 100;
             // The limit counts as reached when the tick equals it: 100 of 100 ends the match, 100
             // of 101 does not.
             w.tick = 100;
             w.players[1].kills = 5;
             w.players[3].kills = 5;
             w.players[2].kills = 4;
         }, 1},
        {"time limit not reached", [](World& w) {
             w.time_limit = 101;
             w.tick = 100;
             w.players[1].kills = 5;
         }, std::nullopt},
        {"time limit: kills compare unsigned", [](World& w) {
             w.time_limit = 1;
             w.tick = 1;
             // Read as unsigned, -1 is the largest value of its type and beats 5.
             w.players[0].kills = -1;
             w.players[1].kills = 5;
         }, 0},
        {"time limit with everyone defeated clears the winner", [](World& w) {
             w.time_limit = 1;
             w.tick = 1;
             w.winner = 2;
             for (auto& p : w.players) p.defeated = true;
         }, std::nullopt},
        {"elimination: one survivor wins", [](World& w) {
             add(w, 0, MARINE, 100, 100);
             const auto dead = add(w, 1, MARINE, 200, 100);
             // The dead unit stays in the list with its owner. That matters because a list with a
             // single owner never ends the match, so player 0 wins only while player 1's entry is
             // still there.
             w.kill_unit(dead);
         }, 0},
        {"elimination: a passenger keeps its owner alive", [](World& w) {
             add(w, 0, MARINE, 100, 100);
             const auto rider = add(w, 1, MARINE, 200, 100);
             // A carried unit is not alive but has carried_by set, and that is enough to keep
             // player 1 in the match.
             w.units[rider].alive = false;
             w.units[rider].carried_by = 1;
         }, std::nullopt},
        {"elimination: resources keep nobody alive", [](World& w) {
             add(w, 0, MARINE, 100, 100);
             add(w, 1, MINERALS, 200, 100);
         }, 0},
        {"elimination: same team, lower index wins", [](World& w) {
             // Player 3's unit comes first in the list, yet player 2 wins: the player index
             // decides, not the list order.
             add(w, 3, MARINE, 100, 100);
             add(w, 2, MARINE, 200, 100);
             w.players[3].team = w.players[2].team;
         }, 2},
        {"elimination: two teams go on", [](World& w) {
             add(w, 0, MARINE, 100, 100);
             add(w, 1, MARINE, 200, 100);
         }, std::nullopt},
        {"elimination: one owner alone never ends", [](World& w) {
             add(w, 0, MARINE, 100, 100);
             add(w, 0, MARINE, 200, 100);
             // The preset winner must come through unchanged, since with one owner in the list the
             // check makes no decision.
             w.winner = 3;
         }, 3},
        {"elimination: no survivor clears the winner", [](World& w) {
             const auto a = add(w, 0, MARINE, 100, 100);
             const auto b = add(w, 1, MARINE, 200, 100);
             w.kill_unit(a);
             w.kill_unit(b);
             w.winner = 1;
         }, std::nullopt},
        {"scripted map: no elimination", [](World& w) {
             // The same units as in the resources case above, where player 0 wins; only this flag
             // keeps the winner empty.
             w.scripted_map = true;
             add(w, 0, MARINE, 100, 100);
             add(w, 1, MINERALS, 200, 100);
         }, std::nullopt},
        {"cheat 14 suspends every check", [](World& w) {
             // One player's flag holds back the check for the whole match, although a resource
             // goal is set.
             w.players[3].cheat_never_lose = true;
             w.resource_goal = 0;
         }, std::nullopt},
    };
    for (const auto& c : cases) {
        World w = step_world(4);
        c.setup(w);
        w.step_game_end();
        EXPECT_EQ(w.winner, c.want) << c.name;
    }
}

// The elimination check plainly: which players hold a unit, then whether one team is left.
std::optional<std::uint8_t> reference_elimination(const World& w) {
    // An empty list, like a list with one owner, decides nothing, so the earlier winner is kept
    // and not cleared.
    if (w.units.empty()) return w.winner;
    const std::uint8_t first_owner = w.units.front().owner;
    // Compares raw owners, so dead units, resources and owners past the player list count here,
    // although they do not count as survivors below.
    if (std::all_of(w.units.begin(), w.units.end(), [&](const SimUnit& u) { return u.owner == first_owner; })) {
        return w.winner;
    }
    std::vector<bool> holds(w.players.size(), false);
    for (const SimUnit& u : w.units) {
        // The bounds test must come first, because the owner indexes holds in the next line.
        if (u.owner < w.players.size() && u.unit_type != MINERALS && u.unit_type != GEYSER && (u.alive || u.carried_by)) {
            holds[u.owner] = true;
        }
    }
    std::optional<std::size_t> first;
    bool one_team = true;
    for (std::size_t p = 0; p < w.players.size(); ++p) {
        if (w.players[p].defeated || !holds[p]) continue;
        if (!first) {
            first = p;
        } else if (w.players[p].team != w.players[*first].team) {
            // Each survivor is compared with the first one. With survivors 0, 1 and 3 on teams 0,
            // 1 and 0, player 1 clears the flag and player 3 cannot set it again.
            one_team = false;
        }
    }
    // No survivor clears the winner, one team gives it to its lowest surviving index, and two
    // teams leave it as it was.
    if (!first) return std::nullopt;
    if (one_team) return static_cast<std::uint8_t>(*first);
    return w.winner;
}

// Random unit lists of up to six players (some defeated, some sharing a team, dead units,
// passengers, resources, owners past the player list) end the match as the plain check does,
// and the cases where the check may stop early and where it must look at every unit both
// come up.
TEST(GameEnd, RandomUnitListsEndAsThePlainCheck) {
    Lcg rng{515};
    const auto below = [&](std::uint32_t n) { return rng.next() % n; };
    std::size_t ended = 0, going_on = 0;
    for (int round = 0; round < 3000; ++round) {
        // Two to six players spread over three teams, so shared teams are common.
        World w = step_world(2 + below(5));
        for (Player& p : w.players) {
            p.team = static_cast<std::uint8_t>(below(3));
            p.defeated = below(4) == 0;
        }
        // The preset winner makes a kept result differ from a cleared one in many rounds.
        w.winner = below(2) == 0 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(below(6))) : std::nullopt;
        const std::uint16_t types[] = {MARINE, MARINE, HALL, MINERALS, GEYSER};
        for (std::uint32_t k = below(12); k > 0; --k) {
            const auto i = add(w, static_cast<std::uint8_t>(below(static_cast<std::uint32_t>(w.players.size()))),
                               types[below(5)], 100 + 40 * static_cast<std::int32_t>(k), 100);
            SimUnit& u = w.units[i];
            if (below(3) == 0) u.alive = false;
            // Set whether or not the unit is alive, so living, dead and carried units mix freely.
            if (below(6) == 0) u.carried_by = 1;
            // Moves the unit to an owner up to two past the first index outside the player list,
            // which the check must ignore as a survivor.
            if (below(10) == 0) u.owner = static_cast<std::uint8_t>(w.players.size() + below(3));
        }
        const std::optional<std::uint8_t> want = reference_elimination(w);
        // Saved before the step so the counters can tell rounds that changed the winner, clearing
        // it included, from rounds that left it alone. Both kinds must pass 200 of the 3000
        // rounds.
        const std::optional<std::uint8_t> before = w.winner;
        w.step_game_end();
        ASSERT_EQ(w.winner, want) << "round " << round;
        (w.winner != before ? ended : going_on) += 1;
    }
    EXPECT_GT(ended, 200u);
    EXPECT_GT(going_on, 200u);
}

// Players 0 and 1 with a town hall each; flags live from tick 4320.
World ctf_world() {
    // Started at tick 0, so the later tests can use 4320 and 4321 as plain tick numbers.
    World w = step_world(2);
    add(w, 0, HALL, 200, 200);   // flag home (264, 248)
    add(w, 1, HALL, 1200, 200);  // flag home (1264, 248)
    w.start_ctf();
    return w;
}

// Runs the flag phase once for each tick, with the tick raised first. On return the phase for the
// given tick has run. Nothing else in the world moves, so the tests place units by hand between
// calls.
void run_ctf_to(World& w, std::uint64_t tick) {
    while (w.tick < tick) {
        w.tick += 1;
        w.step_ctf();
    }
}

TEST(CaptureTheFlag, StartCreatesFlagsAndBeaconsOnce) {
    World w = step_world(10);
    w.players[1].race = Race::Vare;
    w.players[2].race = Race::Vedadod;
    w.players[3].defeated = true;
    add(w, 0, HALL, 200, 200);
    add(w, 2, MARINE, 500, 500);
    w.tick = 10;
    w.start_ctf();
    ASSERT_TRUE(w.ctf);
    const CtfState c = *w.ctf;
    ASSERT_EQ(c.flag_list.size(), 7u);  // 0 to 7 without the defeated player 3
    EXPECT_EQ(c.flag_list[0].home, (std::pair{264, 248}));
    // Without a hall, the flag home is taken from the player's marine, and player 1, who has no
    // units, gets (64, 16).
    EXPECT_EQ(c.flag_list[2].home, (std::pair{548, 548}));
    EXPECT_EQ(c.flag_list[1].home, (std::pair{64, 16}));
    // The flag list has no gap for a skipped player, so entry 3 belongs to player 4. The beacons
    // are indexed by player and leave slot 3 empty.
    EXPECT_EQ(c.flag_list[3].owner, 4);
    EXPECT_FALSE(c.beacons[3]);
    // Both times count from the start tick: 10 + 4320 and 10 + 14400.
    EXPECT_EQ(c.live_tick, 4330u);
    EXPECT_EQ(c.beacon_deadline, 14410u);
    const SimUnit* b1 = w.unit(*c.beacons[1]);
    const SimUnit* b2 = w.unit(*c.beacons[2]);
    const SimUnit* b0 = w.unit(*c.beacons[0]);
    ASSERT_TRUE(b0 && b1 && b2);
    EXPECT_EQ(b0->unit_type, 198);
    EXPECT_EQ(b1->unit_type, 197);
    EXPECT_EQ(b2->unit_type, 199);
    EXPECT_TRUE(b1->invincible);
    EXPECT_EQ(fixed_to_px(b1->x), 64);
    const std::size_t units = w.units.size();
    // A second start must keep the state as it is and add no more beacons.
    w.start_ctf();
    EXPECT_EQ(*w.ctf, c);
    EXPECT_EQ(w.units.size(), units);
}

TEST(CaptureTheFlag, PickUpCarryDropReturnAndCapture) {
    World w = ctf_world();
    const auto thief = add(w, 1, WORKER, 264 + 39, 248);
    run_ctf_to(w, 4320);
    // In play at the end of the live tick, taken on the tick after.
    EXPECT_TRUE(w.ctf->flag_list[0].in_play);
    EXPECT_FALSE(w.ctf->flag_list[0].carrier);
    run_ctf_to(w, 4321);
    EXPECT_EQ(w.ctf->flag_list[0].carrier, w.units[thief].id);

    // The carried flag takes the carrier's position when the phase next runs, not when the unit is
    // moved.
    w.units[thief].x = px_to_fixed(700);
    run_ctf_to(w, 4322);
    EXPECT_EQ(w.ctf->flag_list[0].position, (std::pair{700, 248}));

    // Loaded into a transport: dropped where the carrier is, home 720 ticks later.
    w.units[thief].carried_by = 12345;
    run_ctf_to(w, 4323);
    EXPECT_FALSE(w.ctf->flag_list[0].carrier);
    EXPECT_EQ(w.ctf->flag_list[0].return_tick, 4323u + 720);
    w.units[thief].carried_by.reset();
    // Out of the transport the thief could take the flag again, so it is moved far from the drop
    // point to let the return timer run out.
    w.units[thief].x = px_to_fixed(2000);
    // Tick 5042, one before the return is due; the flag must still lie where it fell.
    run_ctf_to(w, 4323 + 719);
    EXPECT_EQ(w.ctf->flag_list[0].position, (std::pair{700, 248}));
    run_ctf_to(w, 4323 + 720);
    EXPECT_EQ(w.ctf->flag_list[0].position, (std::pair{264, 248}));
    EXPECT_FALSE(w.ctf->flag_list[0].return_tick);

    // An owner's worker near its dropped flag sends it home at once.
    World r = ctf_world();
    const auto taker = add(r, 1, WORKER, 264, 248);
    run_ctf_to(r, 4321);
    r.kill_unit(taker);
    run_ctf_to(r, 4322);
    // A dead carrier drops the flag where it fell.
    EXPECT_FALSE(r.ctf->flag_list[0].carrier);
    EXPECT_EQ(r.ctf->flag_list[0].position, (std::pair{264, 248}));
    // Moved away from home by hand, since a return from the home position would change nothing
    // that can be seen.
    r.ctf->flag_list[0].position = {600, 248};
    // 39 pixels off on both axes is still in reach. The flag is home on the next tick, long before
    // the timer set at 4322 would end.
    add(r, 0, WORKER, 600 + 39, 248 - 39);
    run_ctf_to(r, 4323);
    EXPECT_EQ(r.ctf->flag_list[0].position, (std::pair{264, 248}));
    EXPECT_FALSE(r.ctf->flag_list[0].return_tick);

    // The carrier reaches its own flag's home: player 0 is captured.
    World k = ctf_world();
    const auto runner = add(k, 1, WORKER, 264, 248);
    const auto victim = add(k, 0, MARINE, 300, 300);
    const auto field = add(k, 0, MINERALS, 300, 300);
    // Victim and runner aim at each other so the test can see both orders after the capture: the
    // removed unit's becomes Die, the survivor's Idle.
    k.units[victim].order = Order::AttackUnit{k.units[runner].id};
    k.units[runner].order = Order::AttackUnit{k.units[victim].id};
    run_ctf_to(k, 4321);
    k.units[runner].x = px_to_fixed(1264 + 63);
    k.units[runner].y = px_to_fixed(248 - 63);
    EXPECT_FALSE(k.players[0].defeated);
    run_ctf_to(k, 4322);
    EXPECT_TRUE(k.players[0].defeated);
    EXPECT_FALSE(k.units[victim].alive);
    EXPECT_EQ(k.units[victim].order, Order(Order::Die{}));
    // The capture removes the player's marine but leaves minerals with the same owner in play.
    EXPECT_TRUE(k.units[field].alive);
    EXPECT_EQ(k.players[0].losses, 0);  // a capture is no death
    EXPECT_EQ(k.units[runner].order, Order(Order::Idle{}));  // nothing aims at the removed unit
}

// A carrier captures within 63 px of its own flag's home on each axis.
TEST(CaptureTheFlag, CaptureReach) {
    struct Case {
        std::int32_t dx, dy;
        bool captures;
    } cases[] = {{63, -63, true}, {-63, 63, true}, {64, 0, false}, {0, -64, false}};
    // The limit holds on each axis by itself: 63 on both axes captures, while 64 on one axis fails
    // even with 0 on the other.
    for (const auto& c : cases) {
        World k = ctf_world();
        const auto runner = add(k, 1, WORKER, 264, 248);
        run_ctf_to(k, 4321);
        // Without the flag in hand the cases that expect no capture would pass for the wrong
        // reason.
        ASSERT_EQ(k.ctf->flag_list[0].carrier, k.units[runner].id);
        k.units[runner].x = px_to_fixed(1264 + c.dx);
        k.units[runner].y = px_to_fixed(248 + c.dy);
        run_ctf_to(k, 4322);
        EXPECT_EQ(k.players[0].defeated, c.captures) << c.dx << "," << c.dy;
    }
}

TEST(RetireUnit, LeavesNothingPointingAtTheUnit) {
    World w = step_world();
    const auto transport = add(w, 0, MARINE, 100, 100);
    const auto rider = add(w, 0, MARINE, 100, 100);
    const auto silo = add(w, 0, SILO, 400, 400);
    const auto colony = add(w, 0, 143, 600, 600);
    w.units[transport].passengers.push_back(w.units[rider].id);
    w.units[rider].carried_by = w.units[transport].id;
    w.units[rider].alive = false;  // carried units are out of play
    const auto aiming = add(w, 1, MARINE, 100, 100);
    // Aims at the rider and not at the transport, so it goes idle only if retiring the transport
    // also retires what it carries.
    w.units[aiming].order = Order::AttackUnit{w.units[rider].id};
    w.nuke_strikes.push_back(NukeStrike{.silo = w.units[silo].id});
    w.units[transport].addon = w.units[silo].id;
    // Must drop both links to the silo: the strike that names it and the addon field of the other
    // unit.
    w.retire_unit(silo);
    EXPECT_TRUE(w.nuke_strikes.empty());
    EXPECT_FALSE(w.units[transport].addon);
    // This strike names the passenger as its ghost, so retiring the transport has to reach it
    // through the rider.
    w.nuke_strikes.push_back(NukeStrike{.ghost = w.units[rider].id});
    w.retire_unit(transport);
    EXPECT_FALSE(w.units[rider].alive);
    EXPECT_FALSE(w.units[rider].carried_by);
    EXPECT_EQ(w.units[rider].order, Order(Order::Die{}));
    EXPECT_EQ(w.units[aiming].order, Order(Order::Idle{}));
    EXPECT_TRUE(w.nuke_strikes.empty());
    EXPECT_TRUE(w.units[transport].passengers.empty());
    // Cleared first so that the flag seen afterwards can come only from retiring the colony.
    w.creep_dirty = false;
    w.retire_unit(colony);
    EXPECT_TRUE(w.creep_dirty);
    // Three units and a passenger of player 0 were removed, and none of them counts as a loss.
    EXPECT_EQ(w.players[0].losses, 0);

    // A passenger that leaves is taken off its transport's list.
    World p = step_world();
    const auto t = add(p, 0, MARINE, 100, 100);
    const auto r = add(p, 0, MARINE, 100, 100);
    p.units[t].passengers.push_back(p.units[r].id);
    p.units[r].carried_by = p.units[t].id;
    // The reverse direction: retiring the passenger removes its id from the list but leaves the
    // transport in play.
    p.retire_unit(r);
    EXPECT_TRUE(p.units[t].passengers.empty());
    EXPECT_TRUE(p.units[t].alive);
}

}  // namespace
}  // namespace vornakel::sim
