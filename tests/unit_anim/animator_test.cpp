/*
 * Runs an Animator against a small World and checks the effects, sounds and seeds it gathers. A
 * test edits the World, raises its tick and calls advance_with, which compares tick and generation
 * with those it saw last and then runs the missing ticks or rebuilds. Spell cues, lift transitions
 * and effects placed by hand are the inputs; the animator's public lists are the results. Tracks
 * are also tested alone, without a World. Sounds pile up in a list that the tests clear between
 * checks, so an expected list covers the time since the last clear or rebuild.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "anim_data.hpp"
#include "replay.hpp"
#include "unit_anim.hpp"

namespace vornakel::unit_anim {
namespace {

using namespace testing;

// Gives no slots for whichever image is asked, so offsets come in only through set_dust_offsets or
// the cache.
const LoLoader NO_FILES = [](std::uint16_t) { return LoSlots{}; };

// GoogleTest makes a new fixture for each TEST_F, so the World and the Animator start afresh every
// time.
struct Animating : ::testing::Test {
    sim::World w = anim_world();
    Animator a;

    // Takes pixels and returns the id, which is what cues and lookups use, not the index in
    // w.units. A failed spawn throws from value().
    std::uint32_t add(std::uint16_t type, std::int32_t x, std::int32_t y) {
        const std::size_t i = w.spawn(0, type, x, y).value();
        return w.units[i].id;
    }
    // Another generation stands for another match and forces a rebuild even when the tick has not
    // moved.
    void advance(std::uint64_t generation = 1) { a.advance_with(w, generation, NO_FILES); }
    // Advances without a rebuild: the animator counts as caught up with the tick before.
    void one_tick() {
        // With last_tick at t and the World at t + 1 exactly one tick is due. The generation has
        // to match the default of advance(), or the call would rebuild and drop effects placed by
        // hand.
        a.last_tick = w.tick;
        a.generation = 1;
        ++w.tick;
        advance();
    }
    // Sets the age as a number only; the track is still at its first tick. That makes no
    // difference to a looping script, but one that ends has to be ticked by hand to match.
    Effect effect(std::uint16_t image, std::int32_t x = 0, std::uint32_t age = 0) {
        Effect e;
        e.track = Track::start(*w.game_data, image, 0, 0).value();
        e.image = image;
        e.x = x;
        e.age = age;
        return e;
    }
    std::vector<std::uint16_t> sound_ids() const {
        std::vector<std::uint16_t> out;
        for (const PositionalSound& s : a.sounds) out.push_back(s.id);
        return out;
    }
};

// The first advance runs one tick whatever the World's tick is, so the age starts at 1 and not at
// 100.
TEST_F(Animating, CatchesUpAtMostEightTicksAndOnlyOnce) {
    const std::uint32_t id = add(RUNNER, 320, 320);
    w.tick = 100;
    w.push_spell_cue(2, id);  // an effect that never ends counts the ticks run
    advance();
    ASSERT_EQ(a.effects.size(), 1u);
    EXPECT_EQ(a.effects[0].age, 1u);
    const std::uint32_t seed = a.seed;
    a.sounds.clear();
    advance();  // same tick: nothing, not even the cue replayed by a rebuild
    EXPECT_EQ(a.effects[0].age, 1u);
    EXPECT_EQ(a.seed, seed);
    EXPECT_TRUE(a.sounds.empty());
    // Of these 20 ticks 8 are run, giving age 1 + 8 = 9. The other 12 are dropped for good:
    // last_tick goes to 120, so the next 3 ticks give 12 and not more.
    w.tick += 20;
    advance();
    EXPECT_EQ(a.effects[0].age, 9u);
    EXPECT_EQ(a.last_tick, std::optional<std::uint64_t>{120});
    w.tick += 3;
    advance();
    EXPECT_EQ(a.effects[0].age, 12u);
}

TEST_F(Animating, GoingBackOrANewMatchRebuildsKeepingTheOffsetTables) {
    const std::uint32_t id = add(RUNNER, 320, 320);
    w.tick = 50;
    w.push_spell_cue(2, id);
    advance();
    w.tick = 60;
    advance();
    ASSERT_EQ(a.effects.size(), 1u);
    // One tick from the first advance, then 8 of the 10 that passed.
    ASSERT_EQ(a.effects[0].age, 9u);
    // State of both sorts is planted here: the offset tables have to outlive a rebuild, while
    // liftoff_seen has to be emptied by it.
    a.lo_cache[5] = LoSlots{{1, 2, 3}};
    a.set_dust_offsets(6, {{0, 1, 1}}, {});
    a.liftoff_seen.insert(id);
    a.sounds.clear();
    for (const bool new_match : {false, true}) {
        if (new_match) {
            w.tick = 70;
            advance();  // catch up first; then the same tick in another match
            // The tick is unchanged since the call above, so the generation alone causes this
            // rebuild.
            advance(2);
        } else {
            w.tick = 40;  // an earlier save
            advance();
        }
        // Tracks and sets gone, one tick run, the cue still queued played again.
        ASSERT_EQ(a.effects.size(), 1u) << new_match;
        EXPECT_EQ(a.effects[0].age, 1u) << new_match;
        EXPECT_TRUE(a.liftoff_seen.empty());
        // The list is compared whole, so a sound gathered before the rebuild, or a cue played
        // twice, would show.
        EXPECT_EQ(sound_ids(), (std::vector<std::uint16_t>{1017})) << new_match;
        EXPECT_EQ(a.last_tick, std::optional<std::uint64_t>{w.tick});
        EXPECT_EQ(a.lo_cache.at(5), (LoSlots{{1, 2, 3}}));
        EXPECT_FALSE(a.needs_dust_offsets(6));
        a.sounds.clear();
    }
}

TEST_F(Animating, LeavesTheWorldAlone) {
    const std::uint32_t id = add(RUNNER, 320, 320);
    add(BUILDING, 640, 640);
    // The building was added last, so back() is that unit. With the two cues this makes the
    // animator go through its lift and spell steps while the World is being compared.
    w.units.back().lift_transition = sim::LiftTransition{false, 1};
    w.push_spell_cue(0, id);
    w.push_spell_cue(4, id);
    const std::uint64_t hash = replay::state_hash(w);
    for (int i = 0; i < 5; ++i) {
        ++w.tick;
        advance();
    }
    // The loop itself moved the tick, so it is put back before the hashes are compared.
    w.tick -= 5;
    EXPECT_EQ(replay::state_hash(w), hash);
}

TEST_F(Animating, SpellCuesBySizeAndKind) {
    const std::uint32_t small = add(RUNNER, 320, 480);
    const std::uint32_t medium = add(MEDIUM, 640, 480);
    const std::uint32_t large = add(LARGE, 960, 480);
    const struct {
        std::uint8_t kind;
        std::uint32_t unit;
        std::vector<std::uint16_t> sounds;
        std::vector<std::uint16_t> images;
    } rows[] = {
        {0, small, {278}, {}},
        {1, small, {}, {}},
        {2, small, {1017}, {967}},
        {2, medium, {1017}, {968}},
        {2, large, {1017}, {969}},
        {3, large, {1016}, {}},
        {4, small, {1019}, {976}},
        {4, large, {1019}, {978}},
        {2, 9999, {}, {}},  // the unit is gone
    };
    for (const auto& r : rows) {
        // Each row gets its own copy of the World and a new Animator, so neither cues nor effects
        // carry over from the row before.
        sim::World world = w;
        world.push_spell_cue(r.kind, r.unit);
        Animator fresh;
        // One tick is run here. The runner's script first sounds in its third tick, so it adds
        // nothing to the rows.
        fresh.advance_with(world, 1, NO_FILES);
        std::vector<std::uint16_t> sounds, images;
        for (const PositionalSound& s : fresh.sounds) sounds.push_back(s.id);
        for (const Effect& e : fresh.effects) images.push_back(e.image);
        EXPECT_EQ(sounds, r.sounds) << int{r.kind} << " on " << r.unit;
        EXPECT_EQ(images, r.images) << int{r.kind} << " on " << r.unit;
        // The row with the vanished unit has no sounds, and this check also keeps its null lookup
        // from being dereferenced.
        if (!fresh.sounds.empty()) {
            const sim::SimUnit& u = *world.unit(r.unit);
            // Units are kept in 1/256 pixel and sounds in whole pixels: 320 * 256 / 256 = 320. The
            // fields run x, id, y.
            EXPECT_EQ(fresh.sounds[0], (PositionalSound{u.x / 256, r.sounds[0], u.y / 256}));
        }
    }
}

TEST_F(Animating, StimSoundFollowsTheStatusSeed) {
    const std::uint32_t id = add(RUNNER, 320, 320);
    // After a rebuild the status seed starts at 0x5bd1e995 and steps to 0x8BCA0AAA, then
    // 0x7DC2869B: bit 16 clear both times.
    w.push_spell_cue(0, id);
    // Two cues in one tick take two steps of the status seed, one for each sound.
    w.push_spell_cue(0, id);
    advance();
    EXPECT_EQ(sound_ids(), (std::vector<std::uint16_t>{278, 278}));
    // A seed whose status seed steps to 0xC5531B80 (bit 16 set).
    a.sounds.clear();
    w.push_spell_cue(0, id);
    // The numbers fit a status seed formed as seed XOR 0x5bd1e995. Here that is 3, and 3 *
    // 1103515245 + 12345 = 0xC5531B80, whose bit 16 selects 279 instead of 278.
    a.seed = 0x5bd1e996u;
    one_tick();
    EXPECT_EQ(sound_ids(), (std::vector<std::uint16_t>{279}));
    // Seen cues are not played again (the runner's own script may sound).
    a.sounds.clear();
    one_tick();
    const std::vector<std::uint16_t> later = sound_ids();
    // Only the two stim sounds are counted, because this is the runner's third tick, in which its
    // own script plays 5.
    EXPECT_EQ(std::count(later.begin(), later.end(), 278) + std::count(later.begin(), later.end(), 279), 0);
}

TEST_F(Animating, EffectsAreCappedAndAged) {
    advance();
    for (std::int32_t i = 0; i < 600; ++i) a.effects.push_back(effect(FOREVER, i));
    one_tick();
    ASSERT_EQ(a.effects.size(), EFFECT_CAP);
    // The oldest go first: of x = 0 to 599 the first 88 are dropped and 512 remain.
    EXPECT_EQ(a.effects.front().x, 88);
    EXPECT_EQ(a.effects.back().x, 599);

    const struct {
        std::uint16_t image;
        std::uint32_t age;
        bool kept;
    } rows[] = {
        {FOREVER, 478, true},   // its 479th tick
        {FOREVER, 479, false},  // its 480th tick
        {SHORT, 0, true},
        {SHORT, 2, false},  // the script ends in its third tick
    };
    for (const auto& r : rows) {
        a.effects = {effect(r.image, 0, r.age)};
        if (r.image == SHORT)
            for (std::uint32_t i = 0; i < r.age; ++i) {
                // Brings the track level with the age. After two ticks by hand the next one is the
                // third, where the script reaches its end.
                std::uint32_t s = 0;
                a.effects[0].track.tick(*w.game_data, 0, s);
            }
        one_tick();
        EXPECT_EQ(a.effects.size(), r.kept ? 1u : 0u) << r.image << " at " << r.age;
        if (r.kept) {
            // Being kept also means being advanced: the age rises by one and the script has set
            // its frame.
            EXPECT_EQ(a.effects[0].age, r.age + 1);
            EXPECT_EQ(a.effects[0].frame, r.image == FOREVER ? 1 : 2);
        }
    }
}

TEST_F(Animating, SpawnedEffectsPrecedeTheirSpawnerUnticked) {
    advance();
    Effect spawner = effect(SPAWNER, 100);
    spawner.y = 200;
    spawner.direction = 64;
    // The plain effect in front shows that spawned effects go in right before their spawner and
    // not at the head of the list.
    a.effects = {effect(FOREVER, 1), spawner};
    one_tick();
    ASSERT_EQ(a.effects.size(), 4u);
    EXPECT_EQ(a.effects[0].image, FOREVER);
    // The image overlay, then the sprite's image; the underlay and id 0 spawn nothing.
    const std::vector<std::tuple<std::uint16_t, std::int32_t, std::int32_t>> spawned = {
        {a.effects[1].image, a.effects[1].x, a.effects[1].y}, {a.effects[2].image, a.effects[2].x, a.effects[2].y}};
    // Offsets are added to the spawner's place: 100 + 3, 200 + 4 for the image and 100 - 1, 200 +
    // 2 for the sprite.
    EXPECT_EQ(spawned, (std::vector<std::tuple<std::uint16_t, std::int32_t, std::int32_t>>{{CHILD, 103, 204},
                                                                                           {SPRITE_CHILD, 99, 202}}));
    // The children take the spawner's direction, both in the effect and in its script state, but
    // do not run until the next tick, so they have no frame yet.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(a.effects[i].age, 0u);
        EXPECT_EQ(a.effects[i].track.frame, std::nullopt);
        EXPECT_EQ(a.effects[i].direction, 64);
        EXPECT_EQ(a.effects[i].track.script.direction, 64);
    }
    EXPECT_EQ(a.effects[3].image, SPAWNER);
    EXPECT_EQ(a.effects[3].age, 1u);
    EXPECT_EQ(a.sounds, (std::vector<PositionalSound>{{100, 44, 200}}));
}

TEST(Tracks, StartAndTick) {
    // The reference outlives the returned pointer because the static inside anim_data() keeps the
    // tables alive.
    const GameData& d = *anim_data();
    EXPECT_EQ(Track::start(d, 9999, 0, 0), std::nullopt);  // no such image
    EXPECT_EQ(Track::start(d, 0, 0, 0), std::nullopt);     // no such script
    EXPECT_EQ(Track::start(d, FOREVER, 1, 0), std::nullopt);  // absent slot
    EXPECT_EQ(Track::start(GameData{}, FOREVER, 0, 0), std::nullopt);  // no scripts at all

    Track noisy = Track::start(d, NOISY, 0, 32).value();
    EXPECT_EQ(noisy.script.direction, 32);
    std::uint32_t seed = 0;
    // tick() returns the spawns, of which this script has none; sounds, weapons and the hidden
    // flag are read from the track.
    EXPECT_TRUE(noisy.tick(d, 7, seed).empty());
    EXPECT_EQ(noisy.sounds.size(), 2u);
    EXPECT_EQ(noisy.sounds[0], 77);
    EXPECT_TRUE(noisy.sounds[1] >= 10 && noisy.sounds[1] <= 12);
    EXPECT_EQ(noisy.weapons, (std::vector<std::uint8_t>{5}));  // the plain attack carries none
    EXPECT_TRUE(noisy.hidden);
    // From seed 0 the step 0 * 1103515245 + 12345 leaves 12345. Only sound_range draws, so a
    // second draw would show here.
    EXPECT_EQ(seed, 12345u);  // one draw from 0, written back

    Track ending = Track::start(d, SHORT, 0, 0).value();
    for (int i = 0; i < 3; ++i) ending.tick(d, 0, seed);
    ASSERT_TRUE(ending.script.ended);
    // An ended script does nothing more: the seed stays at 99 and the last frame is still there to
    // show.
    seed = 99;
    EXPECT_TRUE(ending.tick(d, 0, seed).empty());
    EXPECT_EQ(seed, 99u);
    EXPECT_EQ(ending.frame, std::optional<std::uint16_t>{2});
}

TEST_F(Animating, LiftDustOncePerLiftOffAndLanding) {
    const std::uint32_t id = add(BUILDING, 640, 480);
    // The pointer stays usable because no unit is spawned after this line; a spawn could move the
    // units.
    sim::SimUnit* u = &w.units.back();
    // Slots 0 and 17 give images 494 and 495 mirrored; 9-15 and 25 nothing.
    a.set_dust_offsets(BUILDING_IMAGE, {{3, 0, 5}},
                       {{0, 1, 2}, {17, -3, 4}, {9, 0, 0}, {15, 0, 0}, {25, 0, 0}, {255, 0, 0}});
    advance();
    const auto dust = [&] {
        std::vector<std::tuple<std::uint16_t, bool, std::int32_t, std::int32_t>> out;
        for (const Effect& e : a.effects) out.emplace_back(e.image, e.mirrored, e.x, e.y);
        return out;
    };
    EXPECT_TRUE(a.effects.empty());  // settled
    u->lift_transition = sim::LiftTransition{false, 1};
    one_tick();
    using Dust = std::vector<std::tuple<std::uint16_t, bool, std::int32_t, std::int32_t>>;
    // Slot 0 gives 494 + 0 at 640 + 1, 480 + 2. Slot 17 is 16 + 1, so 494 + 1 mirrored, at 640 -
    // 3, 480 + 4. Slots 9 to 15 and 25 point past the nine dust images and are skipped.
    EXPECT_EQ(dust(), (Dust{{494, false, 641, 482}, {495, true, 637, 484}}));
    EXPECT_EQ(a.effects[0].age, 0u);  // first advanced in the next tick
    EXPECT_EQ(sound_ids(), (std::vector<std::uint16_t>{55}));  // the script's tick-1 sound
    a.sounds.clear();
    u->lift_transition->progress = 2;
    one_tick();
    EXPECT_EQ(dust().size(), 2u);  // once per lift-off
    EXPECT_TRUE(a.sounds.empty());
    // The end of a lift-off: no transition is left and the building is in the air.
    u->lift_transition.reset();
    u->lifted = true;
    one_tick();
    a.effects.clear();
    u->lift_transition = sim::LiftTransition{true, 1};
    one_tick();
    EXPECT_TRUE(a.effects.empty());  // not while landing
    u->lift_transition.reset();
    one_tick();
    EXPECT_TRUE(a.effects.empty());  // still lifted: the landing was sent back up
    // Back on the ground with no transition is what brings the landing dust.
    u->lifted = false;
    one_tick();
    // The landing list has slot 3 at (0, 5): image 494 + 3 at 640, 480 + 5.
    EXPECT_EQ(dust(), (Dust{{497, false, 640, 485}}));
    one_tick();
    EXPECT_EQ(dust().size(), 1u);  // once after the landing
    // A new lift-off after the landing gets its dust again.
    u->lift_transition = sim::LiftTransition{false, 1};
    one_tick();
    // The one landing cloud and two new lift-off clouds.
    EXPECT_EQ(dust().size(), 3u);
    (void)id;
}

}  // namespace
}  // namespace vornakel::unit_anim
