// Attack parties, attack launches with their cooldowns, the defence response and bunkers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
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

// Unit type ids. The tests also pass bare ones to add: 131 stands as the home, 41 is a worker, 42
// a flyer and 5 a unit that is no infantry.
constexpr std::uint16_t SKITTER = 37, SPITTER = 38, MARINE = 0, BUNKER = 125;

// Built on first use and then shared by the tests here. It differs from the shared match table in
// giving the bunker four places, and the bunker test's expected numbers rest on that.
const SharedGameData& data() {
    static const SharedGameData d = [] {
        fixtures::GameDataBuilder b;
        b.match_types();
        b.unit(BUNKER).space_provided = 4;
        return b.build();
    }();
    return d;
}

// Player 0 is Vare and player 1 Veveda, on a map of 64 * 32 = 2048 px a side. Tick 960 is 40 * 24,
// so work done once every 24 ticks is due for player 0 at once; a test that wants it not due moves
// to 961.
World make_world() {
    World w = fixtures::WorldBuilder(data()).size(64, 64).players({Race::Vare, Race::Veveda}).build();
    for (sim::Player& p : w.players) p.minerals = p.gas = 0;  // nothing gets trained
    w.tick = 960;  // (tick + 0) divisible by 24
    return w;
}

// Returns the unit's id, not the index that the spawn gives, so callers look it up again with
// w.unit(id). A failed spawn is recorded as a test failure and yields 0, and the test goes on.
std::uint32_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
    const auto i = w.spawn_px(owner, type, x, y);
    EXPECT_TRUE(i);
    return i ? w.units[*i].id : 0;
}

// The ids come in the order of w.units, so a caller must either expect that order or sort both
// sides.
std::vector<std::uint32_t> attacking(const World& w, Point to) {
    std::vector<std::uint32_t> ids;
    for (const SimUnit& u : w.units)
        if (u.order == Order{Order::AttackMove{to}}) ids.push_back(u.id);
    return ids;
}

TEST(AiMilitary, ArmedPartySendsTheNearestOfEachTypeToTheRally) {
    World w = make_world();
    add(w, 0, 131, 200, 200);  // home
    const Point target{1800, 1800};
    // Rally: 200 + 1600 * 3 / 4 = 1400 on both axes. Near ones at the rally, far ones at home.
    std::vector<std::uint32_t> near, far;
    // The four far skitters are added before the near ones, so picking by place in the list
    // instead of by distance to the rally would send the wrong units.
    for (int k = 0; k < 4; ++k) far.push_back(add(w, 0, SKITTER, 260 + 20 * k, 260));
    for (int k = 0; k < 3; ++k) near.push_back(add(w, 0, SKITTER, 1400 + 20 * k, 1400));
    for (int k = 0; k < 2; ++k) near.push_back(add(w, 0, SPITTER, 1400, 1420 + 20 * k));
    far.push_back(add(w, 0, SPITTER, 300, 300));
    CampaignAi t = test::thread_of("Goto 0\n");
    // A type is repeated once for each unit wanted: three skitters out of seven and two spitters
    // out of three.
    t.party_types = {SKITTER, SKITTER, SKITTER, SPITTER, SPITTER};
    t.party_armed = true;
    t.launch_attack(w, target, false);
    auto sent = attacking(w, target);
    std::ranges::sort(sent);
    std::ranges::sort(near);
    EXPECT_EQ(sent, near);
    EXPECT_EQ(t.attack_cooldown_until, 960u + 2880);
    const auto r = CampaignAi::region_at_tile(w, target.x, target.y);
    ASSERT_TRUE(r);
    // The launch also marks the target's region with state 2 in player 0's own table.
    EXPECT_EQ(w.player_regions[0][*r], 2);
}

TEST(AiMilitary, GatheringSendsIdleMembersToThreeQuartersOfTheWay) {
    struct Case {
        const char* what;
        std::uint64_t tick, cooldown;
        bool sent;
    };
    // Tick 961 leaves a remainder of 1 when divided by 24, so no pass is due. In the last case the
    // pass is due, but the cooldown ends at 961, one tick after the present.
    for (const Case c : {Case{"on the pass", 960, 0, true}, Case{"off the pass", 961, 0, false},
                         Case{"cooling down", 960, 961, false}}) {
        World w = make_world();
        w.tick = c.tick;
        // Home lies below the target so that the y difference is negative. -901 * 3 / 4 is -2703 /
        // 4, which truncates to -675 and gives y = 325; rounding down would give 324.
        add(w, 0, 131, 200, 1000);
        const std::uint32_t idle = add(w, 0, SKITTER, 260, 260);
        const std::uint32_t busy = add(w, 0, SKITTER, 280, 260);
        // This unit's type is on the party list too, but it already has an order, and gathering
        // must leave that order alone.
        w.unit(busy)->order = Order::Move{{5, 5}};
        CampaignAi t = test::thread_of("Goto 0\n");
        t.party_types = {SKITTER, SKITTER};
        t.party_armed = true;
        t.attack_cooldown_until = c.cooldown;
        t.gather_party(w, Point{1801, 99});
        // 200 + 1601 * 3 / 4 = 1400; 1000 + (-901) * 3 / 4 = 1000 - 675, truncated toward zero.
        const Order want = c.sent ? Order{Order::AttackMove{{1400, 325}}} : Order{Order::Idle{}};
        EXPECT_EQ(w.unit(idle)->order, want) << c.what;
        EXPECT_EQ(w.unit(busy)->order, (Order{Order::Move{{5, 5}}})) << c.what;
    }
}

TEST(AiMilitary, WithoutATownHallTheOriginIsTheCorner) {
    const Point target{1000, 1000};
    {
        World w = make_world();
        // With no party armed the launch takes every soldier, wherever it stands.
        const std::uint32_t a = add(w, 0, SKITTER, 1900, 1900), b = add(w, 0, SPITTER, 50, 50);
        add(w, 0, 41, 60, 60);  // a worker is no soldier
        CampaignAi t = test::thread_of("Goto 0\n");
        t.launch_attack(w, target, false);
        EXPECT_EQ(attacking(w, target), (std::vector<std::uint32_t>{a, b}));
    }
    {
        World w = make_world();
        add(w, 0, SKITTER, 1900, 1900);
        // This one is nearest to the corner (0, 0), while the unit at (900, 900) is nearest to the
        // target and to a point three quarters of the way there. Choosing it shows that distance
        // is measured from the origin.
        const std::uint32_t near = add(w, 0, SKITTER, 100, 100);
        add(w, 0, SKITTER, 900, 900);
        CampaignAi t = test::thread_of("Goto 0\n");
        t.party_types = {SKITTER};
        t.party_armed = true;  // no town hall: the party list only limits the counts
        t.launch_attack(w, target, false);
        EXPECT_EQ(attacking(w, target), std::vector<std::uint32_t>{near});
    }
}

TEST(AiMilitary, CooldownsByKindOfAttack) {
    struct Case {
        bool quick, short_next, persistent;
        std::uint64_t cooldown;
    };
    // The short cooldown of 120 wins over both other flags, even over the 24 of a quick attack.
    // Persistence counts only when neither of the others is set: 4320 in place of 2880.
    for (const Case c : {Case{true, false, false, 24}, Case{false, true, false, 120}, Case{true, true, true, 120},
                         Case{false, false, true, 4320}, Case{false, false, false, 2880}}) {
        World w = make_world();
        add(w, 0, SKITTER, 100, 100);
        CampaignAi t = test::thread_of("Goto 0\n");
        t.short_cooldown = c.short_next;
        t.persistent = c.persistent;
        t.launch_attack(w, Point{900, 900}, c.quick);
        EXPECT_EQ(t.attack_cooldown_until, 960u + c.cooldown) << c.quick << c.short_next << c.persistent;
        // A launch uses the flag up, so it shortens one cooldown only.
        EXPECT_FALSE(t.short_cooldown);
    }
    // A launch that finds no units must change neither field, so the short cooldown is still there
    // for the next real attack.
    World w = make_world();
    CampaignAi t = test::thread_of("Goto 0\n");
    t.short_cooldown = true;
    t.launch_attack(w, Point{900, 900}, false);
    EXPECT_EQ(t.attack_cooldown_until, 0u) << "no units: no cooldown";
    EXPECT_TRUE(t.short_cooldown);
}

TEST(AiMilitary, BunkerTakesUpToFourNearbyInfantry) {
    for (const int inside : {0, 3, 4}) {
        World w = make_world();
        w.players[0].race = Race::Veveda;
        const std::uint32_t bunker = add(w, 0, BUNKER, 600, 600);
        for (int k = 0; k < inside; ++k) {
            // The seated marines remain in w.units, so they stand far from the bunker, where they
            // can't be taken for candidates themselves.
            const std::uint32_t seated = add(w, 0, MARINE, 1800, 1800 - 20 * k);
            w.unit(bunker)->passengers.push_back(seated);
        }
        const std::uint32_t next = add(w, 0, MARINE, 700, 600);
        // Added after the marine at 100 px but only 40 px away, so with three seated the single
        // free place must go to this one.
        const std::uint32_t close = add(w, 0, MARINE, 640, 600);
        add(w, 0, MARINE, 600 + 256, 600);  // not below 256 px away
        add(w, 0, 5, 610, 600);             // no infantry
        CampaignAi t = test::thread_of("Goto 0\n");
        t.enter_bunker(w);
        std::vector<std::uint32_t> entering;
        for (const SimUnit& u : w.units)
            if (u.order == Order{Order::EnterTransport{bunker}}) entering.push_back(u.id);
        // Both lists follow the order of w.units, not distance, hence next before close.
        const std::vector<std::uint32_t> want = inside == 0   ? std::vector<std::uint32_t>{next, close}
                                                : inside == 3 ? std::vector<std::uint32_t>{close}
                                                              : std::vector<std::uint32_t>{};
        EXPECT_EQ(entering, want) << inside;
    }
}

TEST(AiMilitary, OnlyTheFirstAttackerOfAPassIsAnswered) {
    struct Case {
        const char* what;
        int assign;  // the category given the skitters
        bool idle;
        bool answered;  // the skitter attacks the first attacker
    };
    // The first attacker hits a ground unit (category 0), the second an air unit (category 1).
    for (const Case c : {Case{"first answered", 0, true, true}, Case{"the pass stops at the first", 1, true, false},
                         Case{"no idle defender", 0, false, false}}) {
        World w = make_world();
        const std::uint32_t victim = add(w, 0, 41, 300, 300);
        const std::uint32_t flyer = add(w, 0, 42, 300, 500);
        // Order matters here: the attacker of the ground unit is spawned first.
        const std::uint32_t first = add(w, 1, MARINE, 340, 300), second = add(w, 1, MARINE, 300, 540);
        w.unit(first)->target = victim;
        w.unit(second)->target = flyer;
        const std::uint32_t defender = add(w, 0, SKITTER, 400, 400);
        if (!c.idle) w.unit(defender)->order = Order::Move{{10, 10}};
        const Order before = w.unit(defender)->order;
        CampaignAi t = test::thread_of("Goto 0\n");
        // The entry goes in slot 4 for category 0 and slot 5 for category 1.
        t.defence[4 + c.assign] = DefenceEntry{1, SKITTER};
        t.answer_attack(w);
        EXPECT_EQ(w.unit(defender)->order, c.answered ? Order{Order::AttackUnit{first}} : before) << c.what;
        ++w.tick;  // off the pass
        // The defender is made idle again so that the tick alone, now 961, keeps it from being
        // sent.
        w.unit(defender)->order = Order::Idle{};
        t.answer_attack(w);
        EXPECT_TRUE(w.unit(defender)->order.is<Order::Idle>()) << c.what;
    }
}

TEST(AiMilitary, EnemyPlayerPrefersTheMarkedOnes) {
    World w = fixtures::WorldBuilder(data()).size(16, 16).players({Race::Vare, Race::Veveda, Race::Vedadod}).build();
    CampaignAi t = test::thread_of("Goto 0\n");
    EXPECT_EQ(t.enemy_player(w.players), 1);
    // Index 9 is past the three players, so the choice falls to 2, ahead of the unmarked player 1
    // that was the answer before.
    t.enemy_players = {9, 2};
    EXPECT_EQ(t.enemy_player(w.players), 2) << "an index outside the list is skipped";
    t.enemy_players.clear();
    // With both others on team 0 player 0 has no enemy left, and the result is empty instead of
    // some default index.
    w.players[1].team = w.players[2].team = 0;
    EXPECT_EQ(t.enemy_player(w.players), std::nullopt);
}

TEST(AiMilitary, RegionQueriesStayInsideTheirLists) {
    World w = make_world();
    // Despite the function's name these are pixels: 64 * 32 = 2048 is the first value outside the
    // map and 2047 the last inside.
    for (const Point p : {Point{-1, 5}, Point{5, -1}, Point{64 * 32, 0}, Point{0, 64 * 32}})
        EXPECT_EQ(CampaignAi::region_at_tile(w, p.x, p.y), std::nullopt) << p.x << "," << p.y;
    EXPECT_TRUE(CampaignAi::region_at_tile(w, 64 * 32 - 1, 64 * 32 - 1));
    // The whole World is compared with a copy, so a write that landed anywhere in it would show.
    // The first call has a player outside the list, the second a region outside it.
    const World before = w;
    CampaignAi::set_region_state(w, 9, 0, 5);
    CampaignAi::set_region_state(w, 0, 1'000'000, 5);
    EXPECT_TRUE(w == before);
}

}  // namespace
}  // namespace vornakel::aiscript
