/*
 * Checks how status effects are applied, merged and removed, along with unit energy, matrix end
 * events and the queue of spell cues. World tests follow one path: build a fresh world from shared
 * game data, spawn units, write their state directly, call one operation, then read back the units
 * and the event lists. Units are held by the index that spawning returns, while cues and events
 * name them by id. Status and energy rules are also tested on bare records, with no world. Points,
 * energy and positions are fixed point with 256 steps to the whole.
 */
#include <gtest/gtest.h>

#include "fixtures/world_builder.hpp"
#include "sim/status.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

// The data is built on the first call and then shared by each world, so a test must not depend on
// changing it. Type 0 serves as the ordinary unit; type 106 carries the building flag that the
// worthwhile test needs.
SharedGameData status_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        b.unit(0).hit_points = 40 * 256;
        b.unit(106).flags = unit_flags::BUILDING;
        return b.build();
    }();
    return data;
}

World make_world() {
    return WorldBuilder(status_data()).players({Race::Veveda, Race::Veveda, Race::Vare}).build();
}

std::size_t add(World& w, std::uint8_t owner, std::uint16_t type) {
    return w.spawn(owner, type, 100, 100).value();  // a refusal fails the test
}

// Gives the effects nonzero values so that a wrongly cleared field shows up in a comparison. The
// stack count of 2 matches the two running stack timers. Hallucination is left unset on purpose:
// restoring such a unit kills it, which would hide what happens to the other fields.
Status with_every_effect() {
    Status s;
    s.matrix_hp = 5000;
    s.matrix_timer = 40;
    s.stim_timer = 30;
    s.lockdown_timer = 9;
    s.stasis_timer = 7;
    s.irradiate_timer = 6;
    s.plague_timer = 5;
    s.ensnare_timer = 4;
    s.maelstrom_timer = 3;
    s.web_timer = 20;
    s.blind_timer = 600;
    s.revealed_timer = 11;
    s.stack_count = 2;
    s.stack_timers = {3, 4, 0, 0, 0, 0, 0, 0, 0};
    s.parasite = true;
    s.cloaked = true;
    s.burrowed = true;
    return s;
}

TEST(Restoration, ClearsTheRemovableEffectsAndLeavesTheRest) {
    World w = make_world();
    const auto u = add(w, 0, 0);
    w.units[u].status = with_every_effect();
    w.restore_unit(u);
    const Status& s = w.units[u].status;
    // The expected record starts from the same full set and zeroes just what restoration removes.
    // Comparing whole records means that a change to a field not listed here also fails the test.
    Status want = with_every_effect();
    want.lockdown_timer = 0;
    want.blind_timer = 0;
    want.parasite = false;
    want.irradiate_timer = 0;
    want.plague_timer = 0;
    want.ensnare_timer = 0;
    want.maelstrom_timer = 0;
    want.stack_count = 0;
    want.stack_timers = {};
    EXPECT_EQ(s, want);  // stasis, stim, web, revealed, matrix, cloak and burrow stay
    // The assert ends the test on a wrong size, so the index below never reads an empty list.
    ASSERT_EQ(w.spell_cues.size(), 1u);
    EXPECT_EQ(w.spell_cues[0], (SpellCue{w.units[u].id, spell_cue::RESTORED}));
    EXPECT_EQ(w.spell_cue_count, 1u);
    EXPECT_TRUE(w.units[u].alive);

    // Nothing to remove: the cue still comes.
    w.restore_unit(u);
    EXPECT_EQ(w.spell_cue_count, 2u);
}

// Both spells take the same early way out on a hallucination: the unit dies, counts as one loss
// for its owner, and neither a blind timer nor a cue is set. Each pass needs its own world because
// the unit is dead afterwards.
TEST(Restoration, AndFlareKillAHallucinationWithoutACue) {
    for (bool flare : {false, true}) {
        World w = make_world();
        const auto u = add(w, 0, 0);
        w.units[u].status.hallucination = true;
        w.units[u].status.lockdown_timer = 50;
        if (flare) {
            w.blind_unit(u);
        } else {
            w.restore_unit(u);
        }
        EXPECT_FALSE(w.units[u].alive) << flare;
        EXPECT_EQ(w.units[u].status.blind_timer, 0) << flare;
        EXPECT_TRUE(w.spell_cues.empty()) << flare;
        EXPECT_EQ(w.spell_cue_count, 0u) << flare;
        EXPECT_EQ(w.players[0].losses, 1) << flare;
    }
}

TEST(OpticalFlare, BlindsForSixHundredAndCues) {
    World w = make_world();
    const auto u = add(w, 1, 0);
    w.blind_unit(u);
    EXPECT_EQ(w.units[u].status.blind_timer, 600);
    ASSERT_EQ(w.spell_cues.size(), 1u);
    EXPECT_EQ(w.spell_cues[0], (SpellCue{w.units[u].id, spell_cue::BLINDED}));
    EXPECT_TRUE(w.units[u].status.has_removable_effect());
}

// Restoration is worthwhile when the target is a living, uncarried non-building of the caster's
// own player, has a removable effect, and has more than 60 whole points of hit points and shields
// together. The refusal cases with 100 points each break one condition, so a failure names the
// check that went missing.
TEST(Restoration, WorthwhileTest) {
    struct Case {
        const char* name;
        std::int32_t hp, shields;
        std::uint8_t target_owner;
        std::uint16_t target_type;
        bool removable, carried, dead, unknown;
        bool want;
    } cases[] = {
        {"61 points", 61 * 256, 0, 0, 0, true, false, false, false, true},
        {"60 points", 60 * 256, 0, 0, 0, true, false, false, false, false},
        {"fractions truncate per part", 30 * 256 + 255, 30 * 256 + 255, 0, 0, true, false, false, false, false},
        {"hp plus shields", 30 * 256, 31 * 256, 0, 0, true, false, false, false, true},
        {"nothing to remove", 100 * 256, 0, 0, 0, false, false, false, false, false},
        {"allied other owner", 100 * 256, 0, 1, 0, true, false, false, false, false},
        {"building", 100 * 256, 0, 0, 106, true, false, false, false, false},
        {"carried", 100 * 256, 0, 0, 0, true, true, false, false, false},
        {"dead", 100 * 256, 0, 0, 0, true, false, true, false, false},
        {"unknown target", 100 * 256, 0, 0, 0, true, false, false, true, false},
    };
    for (const auto& c : cases) {
        World w = make_world();
        // With both players on one team, the "allied other owner" case shows that sharing a team
        // is not enough; the owner must match.
        w.players[1].team = w.players[0].team;  // allies
        const auto caster = add(w, 0, 0);
        const auto target = add(w, c.target_owner, c.target_type);
        SimUnit& t = w.units[target];
        t.hp = c.hp;
        t.shields = c.shields;
        if (c.removable) t.status.ensnare_timer = 3;
        if (c.carried) t.carried_by = w.units[caster].id;
        if (c.dead) t.alive = false;
        const std::uint32_t target_id = c.unknown ? 999 : t.id;
        EXPECT_EQ(w.restoration_worthwhile(w.units[caster].id, target_id), c.want) << c.name;
    }
    World empty = make_world();
    // With no units spawned, neither id can be found, and the answer is false.
    EXPECT_FALSE(empty.restoration_worthwhile(1, 1));
}

TEST(StatusEffects, ApplyGivesTheStandardValuesAndKeepsLongerTimers) {
    Status s;
    s.lockdown_timer = 200;
    s.stasis_timer = 10;
    s.maelstrom_timer = 30;
    s.irradiate_timer = 100;
    apply_effect(s, StatusEffect::Lockdown);
    apply_effect(s, StatusEffect::StasisField);
    apply_effect(s, StatusEffect::Maelstrom);
    apply_effect(s, StatusEffect::Irradiate);
    EXPECT_EQ(s.lockdown_timer, 200);
    // Stasis takes the larger value too: 10 is raised to 131, while the lockdown of 200 and
    // maelstrom of 30 already exceed their standard values and stay.
    EXPECT_EQ(s.stasis_timer, 131);
    EXPECT_EQ(s.maelstrom_timer, 30);
    EXPECT_EQ(s.irradiate_timer, 75);  // a plain set, not a maximum

    Status m;
    m.matrix_hp = 10;
    apply_effect(m, StatusEffect::DefensiveMatrix);
    EXPECT_EQ(m.matrix_hp, 64000);
    EXPECT_EQ(m.matrix_timer, 168);

    Status p;
    apply_effect(p, StatusEffect::Parasite);
    EXPECT_TRUE(p.parasite);
    // Parasite, hallucination and the scanner sweep share this one timer, each with its own
    // length.
    EXPECT_EQ(p.revealed_timer, 1200);
    Status h;
    apply_effect(h, StatusEffect::Hallucination);
    EXPECT_TRUE(h.hallucination);
    EXPECT_EQ(h.revealed_timer, 600);
    Status o;
    apply_effect(o, StatusEffect::StimPacks);
    apply_effect(o, StatusEffect::DisruptionWeb);
    apply_effect(o, StatusEffect::Ensnare);
    apply_effect(o, StatusEffect::Plague);
    apply_effect(o, StatusEffect::ScannerSweep);
    EXPECT_EQ(o.stim_timer, 296);
    EXPECT_EQ(o.web_timer, 240);
    EXPECT_EQ(o.ensnare_timer, 75);
    EXPECT_EQ(o.plague_timer, 75);
    EXPECT_EQ(o.revealed_timer, 400);
}

TEST(StatusRecord, MergeOfTwoUnitsKeepsTheLargerLockdownAndTheLongerMatrix) {
    Status a;
    a.lockdown_timer = 40;
    a.matrix_timer = 100;
    a.matrix_hp = 60000;
    a.hallucination = false;
    a.cloaked = true;
    Status b;
    b.lockdown_timer = 90;
    b.matrix_timer = 120;
    b.matrix_hp = 300;
    b.hallucination = true;
    b.burrowed = true;
    b.sieged = true;
    b.storm_guard = 1;
    b.revealed_timer = 50;
    a.merge_from(b);
    EXPECT_EQ(a.lockdown_timer, 90);
    EXPECT_EQ(a.matrix_timer, 120);
    // Matrix strength travels with the longer timer: b wins by 120 to 100, so its 300 replaces the
    // larger 60000.
    EXPECT_EQ(a.matrix_hp, 300);
    // Flags of the form the result takes are its own.
    EXPECT_FALSE(a.hallucination);
    EXPECT_TRUE(a.cloaked);
    EXPECT_FALSE(a.burrowed);
    EXPECT_FALSE(a.sieged);
    EXPECT_EQ(a.storm_guard, 0);
    EXPECT_EQ(a.revealed_timer, 0);
}

TEST(Matrix, EndAppendsExactlyOneEventWithWhatWasLeft) {
    struct Case {
        std::int32_t hp, want;
    } cases[] = {{1234, 1234}, {0, 0}, {-50, 0}};
    for (const auto& c : cases) {
        World w = make_world();
        const auto other = add(w, 0, 0);
        const auto u = add(w, 0, 0);
        // The half step of 128 checks that the event reports the whole position, 300, with the
        // fraction dropped.
        w.units[u].x = 300 * 256 + 128;
        w.units[u].y = 77 * 256;
        w.units[u].status.matrix_hp = c.hp;
        w.end_matrix(u);
        ASSERT_EQ(w.matrix_hits.size(), 1u) << c.hp;
        EXPECT_EQ(w.matrix_hits[0], (EffectEvent{w.units[u].id, 300, 77, c.want, 1})) << c.hp;
        EXPECT_EQ(w.units[u].status.matrix_hp, 0);
        // The second unit must stay untouched, which catches an end applied to the wrong index.
        EXPECT_EQ(w.units[other].status, Status{});
    }
}

TEST(UnitEnergy, SetEnergyClampsToZeroAndTheMaximum) {
    struct Case {
        std::int64_t e;
        std::int32_t max;
        std::int32_t want_whole, want_fraction;
    } cases[] = {
        {1000, 51200, 3, 232},
        {-1, 51200, 0, 0},
        {99999, 51200, 200, 0},
        {99999, 64000, 250, 0},
        {500, -10, 0, 0},  // a broken maximum counts as 0
        {std::int64_t{1} << 40, 51200, 200, 0},
    };
    for (const auto& c : cases) {
        SimUnit u;
        u.max_energy = c.max;
        u.set_energy_fixed(c.e);
        EXPECT_EQ(u.energy, c.want_whole) << c.e;
        EXPECT_EQ(u.energy_fraction, c.want_fraction) << c.e;
    }
    SimUnit u;
    u.max_energy = 51200;
    u.energy = 10;
    // 8388608 * 256 is 2^31, one more than a signed 32-bit value holds; wrapping would turn the
    // gain into a loss.
    u.add_energy_points(8388608);  // beyond the range: saturates, then clamps
    EXPECT_EQ(u.energy, 200);
    u.add_energy_points(-8388609);
    EXPECT_EQ(u.energy, 0);
    EXPECT_EQ(u.energy_fraction, 0);
}

TEST(SpellCues, QueueKeepsTheNewestSixtyFourAndReadersGetWhatTheyMissed) {
    World w = make_world();
    // The unit id equals the running number of the cue, so the checks below can tell which cues
    // survived. Cue 65 has kind 65 % 5 = 0.
    for (std::uint32_t i = 1; i <= 65; ++i) w.push_spell_cue(static_cast<std::uint8_t>(i % 5), i);
    ASSERT_EQ(w.spell_cues.size(), 64u);
    EXPECT_EQ(w.spell_cue_count, 65u);
    EXPECT_EQ(w.spell_cues.front().unit, 2u);  // the first was dropped
    EXPECT_EQ(w.spell_cues.back(), (SpellCue{65, 0}));

    // A reader passes the total count it last saw and gets the later cues, as far as they are
    // still queued. Having seen 60 of 65 yields cues 61 to 65; having seen 0 yields only 2 to 65,
    // since cue 1 is gone. A count ahead of the world's, such as 70, must give an empty result
    // rather than an unsigned wraparound.
    struct Case {
        std::uint64_t seen;
        std::size_t count;
        std::uint32_t first;
    } cases[] = {{0, 64, 2}, {1, 64, 2}, {2, 63, 3}, {60, 5, 61}, {64, 1, 65}, {65, 0, 0}, {70, 0, 0}};
    for (const auto& c : cases) {
        const auto got = w.spell_cues_since(c.seen);
        ASSERT_EQ(got.size(), c.count) << c.seen;
        if (!got.empty()) {
            EXPECT_EQ(got.front().unit, c.first) << c.seen;
            EXPECT_EQ(got.back().unit, 65u) << c.seen;
        }
    }
}

}  // namespace
}  // namespace vornakel::sim
