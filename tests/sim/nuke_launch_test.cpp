/*
 * Tests how a world accepts, refuses and counts down a nuke launch. Each test builds a fresh world
 * through a small helper, places silos and a ghost, calls launch_nuke with the ghost's id and a
 * pixel target, then inspects the world's fields directly. Refusals are checked by comparing the
 * whole world with a copy taken just before the call, except where a refused launch is meant to
 * leave a training order behind. The last test calls step_nukes by itself to time the alert and
 * the blast.
 */
#include <gtest/gtest.h>

#include <functional>

#include "expect_fail.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

// NUKE is a unit type, the one a silo trains; the projectile that carries the blast is identified
// separately by its weapon number.
constexpr std::uint16_t GHOST = 1, MARINE = 0, SILO = 108, NUKE = 14;

// Built once, on the first call, and handed to every Scene, so tests must vary the World and not
// this data.
SharedGameData nuke_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        b.unit(GHOST).sight_range = 9;
        b.unit(NUKE).build_time = 100;
        b.unit(NUKE).supply_required = 16;
        return b.build();
    }();
    return data;
}

// The helpers return indexes into w.units, while launch_nuke, strikes and log entries use unit
// ids; convert with id().
struct Scene {
    World w = WorldBuilder(nuke_data()).size(64, 64).build();  // 2048 x 2048 px
    std::size_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
        return w.spawn(owner, type, x, y).value();  // a refusal fails the test
    }
    // Every silo goes to the same spot, so these tests need spawn to accept overlapping silos; the
    // success test stacks four.
    std::size_t silo(std::uint8_t owner, bool loaded, bool attached = true) {
        const auto s = add(owner, SILO, 300, 300);
        w.units[s].has_nuke = loaded;
        w.units[s].addon_attached = attached;
        return s;
    }
    std::uint32_t id(std::size_t i) const { return w.units[i].id; }
};

TEST(LaunchNuke, RefusalsInOrderChangeNothingAndRecordNothing) {
    struct Case {
        const char* name;
        std::function<std::uint32_t(Scene&)> setup;  // the ghost id to launch with
        SimError expected;
    } cases[] = {
        {"unknown id", [](Scene& s) { s.silo(0, true); return 99u; }, SimError::BadUnit},
        {"not a ghost type",
         [](Scene& s) {
             // The loaded silo leaves the caster's type as the only obstacle.
             s.silo(0, true);
             return s.id(s.add(0, MARINE, 100, 100));
         },
         SimError::Unsupported},
        {"a dead ghost",
         [](Scene& s) {
             s.silo(0, true);
             const auto g = s.add(0, GHOST, 100, 100);
             // The unit keeps its slot and id, so the lookup still succeeds and the answer is
             // Unsupported, not BadUnit.
             s.w.units[g].alive = false;
             return s.id(g);
         },
         SimError::Unsupported},
        {"no silo", [](Scene& s) { return s.id(s.add(0, GHOST, 100, 100)); },
         SimError::MissingRequirements},
        {"only a silo without its add-on connection",
         [](Scene& s) {
             s.silo(0, true, false);
             return s.id(s.add(0, GHOST, 100, 100));
         },
         SimError::MissingRequirements},
        {"only another player's silo",
         [](Scene& s) {
             s.silo(1, true);
             return s.id(s.add(0, GHOST, 100, 100));
         },
         SimError::MissingRequirements},
        {"only an empty silo",
         [](Scene& s) {
             s.silo(0, false);
             return s.id(s.add(0, GHOST, 100, 100));
         },
         SimError::MissingRequirements},
        {"an unfinished silo",
         [](Scene& s) {
             s.w.units[s.silo(0, true)].completed = false;
             return s.id(s.add(0, GHOST, 100, 100));
         },
         SimError::MissingRequirements},
    };
    for (auto& c : cases) {
        Scene s;
        // With the log switched on, an entry written by a refused launch would make the worlds
        // differ.
        s.w.act_log.emplace();
        const std::uint32_t ghost = c.setup(s);
        // Copied after setup, so only changes made by launch_nuke count.
        const World before = s.w;
        const auto r = s.w.launch_nuke(ghost, 500, 500);
        EXPECT_FAILS_WITH(r, c.expected) << c.name;
        EXPECT_EQ(s.w, before) << c.name;
    }
}

TEST(LaunchNuke, TargetsOffTheMapAreRefused) {
    // The map covers pixels 0 to 2047, so 2048 is the first value outside. The extreme values
    // would not fit in 32 bits once multiplied by 256, as strike positions are.
    for (auto [x, y] : {std::pair{-1, 10}, {10, 2048}, {INT32_MAX, INT32_MAX}, {INT32_MIN, 0}}) {
        Scene s;
        s.silo(0, true);
        const auto g = s.add(0, GHOST, 100, 100);
        const World before = s.w;
        EXPECT_FAILS_WITH(s.w.launch_nuke(s.id(g), x, y), SimError::InvalidTarget) << x << "," << y;
        EXPECT_EQ(s.w, before);
    }
}

TEST(LaunchNuke, ComputerRestocksAnEmptySiloAndTheLogShowsIt) {
    Scene s;
    s.w.act_log.emplace();
    s.w.players[0].is_computer = true;
    s.w.players[0].minerals = 1000;
    s.w.players[0].gas = 1000;
    s.w.players[0].cheat_unlimited_supply = true;
    s.w.players[0].cheat_no_requirements = true;
    const auto silo = s.silo(0, false);
    const auto g = s.add(0, GHOST, 100, 100);
    // The restock does not rescue this call: the launch is still refused, and only the training
    // order remains.
    EXPECT_FAILS_WITH(s.w.launch_nuke(s.id(g), 500, 500), SimError::MissingRequirements);
    EXPECT_TRUE(s.w.nuke_strikes.empty());
    // The silo took the training order, and the log shows it (and no Nuke entry).
    EXPECT_TRUE(!s.w.units[silo].production_queue.empty() || s.w.units[silo].order.is<Order::Train>());
    // An assertion that stops the test, because front() on an empty log is undefined.
    ASSERT_EQ(s.w.act_log->size(), 1u);
    EXPECT_EQ(s.w.act_log->front().act, (RecAct{RecAct::Train{s.id(silo), NUKE}}));
    // A human player's empty silo is left alone.
    Scene h;
    h.w.act_log.emplace();
    const auto hs = h.silo(0, false);
    const auto hg = h.add(0, GHOST, 100, 100);
    EXPECT_FAILS_WITH(h.w.launch_nuke(h.id(hg), 500, 500), SimError::MissingRequirements);
    EXPECT_TRUE(h.w.act_log->empty());
    EXPECT_TRUE(h.w.units[hs].production_queue.empty());
}

TEST(LaunchNuke, SuccessTakesTheFirstLoadedSiloAndRecords) {
    Scene s;
    s.w.act_log.emplace();
    // The empty silo and the rival's loaded one come first, so taking simply the first silo, or
    // the first loaded one, would fail the check below.
    s.silo(0, false);
    s.silo(1, true);
    const auto first = s.silo(0, true);
    const auto second = s.silo(0, true);
    const auto g = s.add(0, GHOST, 100, 100);
    // A nonzero tick proves that the log entry is stamped with the current time.
    s.w.tick = 7;
    ASSERT_TRUE(s.w.launch_nuke(s.id(g), 500, 600));
    ASSERT_EQ(s.w.nuke_strikes.size(), 1u);
    // Strikes hold positions in 1/256 pixel, so x 500 becomes 128000 and y 600 becomes 153600; the
    // log entry keeps plain pixels.
    EXPECT_EQ(s.w.nuke_strikes[0],
              (NukeStrike{500 * 256, 600 * 256, s.id(g), s.id(first), 90, 0, 0, 1, 0}));
    EXPECT_FALSE(s.w.units[first].has_nuke);
    EXPECT_TRUE(s.w.units[second].has_nuke);
    EXPECT_EQ(s.w.units[g].cooldown, 5);
    ASSERT_EQ(s.w.act_log->size(), 1u);
    EXPECT_EQ(s.w.act_log->front(), (ActEntry{7, RecAct{RecAct::Nuke{s.id(g), 500, 600}}}));
    // The same caster again: busy, even with a second nuke ready.
    EXPECT_FAILS_WITH(s.w.launch_nuke(s.id(g), 500, 600), SimError::ProducerBusy);
    // The refused second launch must not use up this silo's nuke.
    EXPECT_TRUE(s.w.units[second].has_nuke);
}

TEST(LaunchNuke, AlertOnThe45thCountdownTickBlastOnThe340th) {
    Scene s;
    s.silo(0, true);
    const auto g = s.add(0, GHOST, 500, 500);  // stands on the target: in sight from the start
    ASSERT_TRUE(s.w.launch_nuke(s.id(g), 500, 520));
    int alert_tick = 0, blast_tick = 0;
    // t is 1 on the first step after launch. The limit of 400 ends the loop if no blast comes,
    // leaving blast_tick at 0 so the check below fails.
    for (int t = 1; t <= 400 && blast_tick == 0; ++t) {
        // Emptied before each step, so a nonempty list means the alert was raised in this very
        // step.
        s.w.nuke_alerts.clear();
        const auto before = s.w.projectiles.size();
        s.w.step_nukes();
        if (alert_tick == 0 && !s.w.nuke_alerts.empty()) {
            alert_tick = t;
            EXPECT_EQ(s.w.nuke_alerts.front(), (Point{500, 520}));
        }
        // The blast shows up as a new projectile, so growth in the list marks its tick and ends
        // the loop.
        if (s.w.projectiles.size() > before) blast_tick = t;
    }
    EXPECT_EQ(alert_tick, 45);
    EXPECT_EQ(blast_tick, 340);
    ASSERT_FALSE(s.w.projectiles.empty());
    EXPECT_EQ(s.w.projectiles.back().weapon, 31);
    // The blast is credited to the ghost, not to the silo that supplied the nuke.
    EXPECT_EQ(s.w.projectiles.back().attacker, s.id(g));
}

}  // namespace
}  // namespace vornakel::sim
