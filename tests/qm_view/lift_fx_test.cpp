#include <gtest/gtest.h>

#include "app.hpp"
#include "draw_scene.hpp"
#include "fixtures/lo_file.hpp"
#include "fixtures/tbl.hpp"
#include "fixtures/world_builder.hpp"
#include "memory_retail.hpp"
#include "unit_anim/anim_data.hpp"

namespace qm_view {
namespace {

namespace ua = vornakel::unit_anim;
using namespace vornakel::unit_anim::testing;

constexpr std::uint16_t QUIET_BUILDING = 5, QUIET_IMAGE = 107;

// The Animator tables with dust files: the lifting building's image has a landing file and a
// missing lift-off file; a second building's image an all-empty landing file and none for lift-off.
vornakel::SharedGameData dust_data() {
    vornakel::GameData d = *anim_data();
    d.images[BUILDING_IMAGE].landing_dust_overlay = 1;
    d.images[BUILDING_IMAGE].liftoff_overlay = 2;
    d.images[QUIET_IMAGE] = d.images[BUILDING_IMAGE];
    d.images[QUIET_IMAGE].landing_dust_overlay = 3;
    d.images[QUIET_IMAGE].liftoff_overlay = 0;
    d.flingy[12].sprite = 22;
    d.sprites[22].image = QUIET_IMAGE;
    d.units[QUIET_BUILDING] = d.units[BUILDING];
    d.units[QUIET_BUILDING].flingy = 12;
    return std::make_shared<const vornakel::GameData>(std::move(d));
}

struct Dusty {
    testing_app::MemoryRetail retail;
    App app{vornakel::fixtures::WorldBuilder(dust_data()).size(32, 32).build()};

    Dusty() {
        retail.files["arr/images.tbl"] = vornakel::fixtures::write_tbl({"dust\\land.lol", "dust\\lift.lol", "empty.lol"});
        retail.files["unit/dust/land.lol"] = vornakel::fixtures::lo_file({.pairs = {{127, 127}, {2, -3}}});
        retail.files["unit/empty.lol"] = vornakel::fixtures::lo_file({.pairs = {{127, 127}}});
        retail.attach(app);
    }
    vornakel::sim::SimUnit& add(std::uint16_t type) {
        const std::size_t i = app.world.spawn(0, type, 320, 320).value();
        return app.world.units[i];
    }
};

TEST(DustOffsets, EachImageIsReadOnceEvenWhenEmpty) {
    Dusty d;
    d.add(BUILDING).lifted = true;
    d.add(BUILDING).lift_transition = vornakel::sim::LiftTransition{true, 3};
    d.add(QUIET_BUILDING).lift_transition = vornakel::sim::LiftTransition{false, 1};
    d.add(FIRST_FRAMES);  // settled: not fed
    for (int frame = 0; frame < 3; ++frame) d.app.animator_upkeep();
    EXPECT_EQ(d.retail.reads("unit/dust/land.lol"), 1u);
    EXPECT_EQ(d.retail.reads("unit/dust/lift.lol"), 1u);  // missing, and still not asked for again
    EXPECT_EQ(d.retail.reads("unit/empty.lol"), 1u);
    EXPECT_EQ(d.app.animator.dust_offsets.size(), 2u);
    EXPECT_EQ(d.app.animator.dust_offsets.at(BUILDING_IMAGE), (ua::DustOffsets{{{1, 2, -3}}, {}}));
    EXPECT_EQ(d.app.animator.dust_offsets.at(QUIET_IMAGE), (ua::DustOffsets{}));
}

TEST(DustOffsets, SkipsSettledAndDeadUnitsAndRunsOnlyWithAnInstallation) {
    Dusty d;
    d.add(BUILDING);  // phase 2, not lifted
    vornakel::sim::SimUnit& dead = d.add(QUIET_BUILDING);
    dead.lifted = true;
    dead.alive = false;
    d.app.animator_upkeep();
    EXPECT_TRUE(d.app.animator.dust_offsets.empty());
    EXPECT_EQ(d.retail.reads("unit/empty.lol"), 0u);
    d.app.world.units[0].lifted = true;  // lifted and settled in the air
    d.app.animator_upkeep();
    EXPECT_FALSE(d.app.animator.needs_dust_offsets(BUILDING_IMAGE));

    Dusty none;
    none.add(BUILDING).lifted = true;
    none.app.retail_files = nullptr;  // no installation
    none.app.animator_upkeep();
    EXPECT_TRUE(none.app.animator.dust_offsets.empty());
    EXPECT_TRUE(none.app.animator.last_tick.has_value());  // the Animator still advances
}

TEST(FirstFrame, TheFirstFrameOfUpToFourTicks) {
    Dusty d;
    const struct {
        std::uint16_t image;
        std::size_t slot;
        std::optional<std::uint16_t> frame;
    } rows[] = {
        {FIRST_FRAMES, 0, std::nullopt},  // waits 5 ticks first
        {FIRST_FRAMES, 1, 17},            // 17, then 34 in the same tick
        {FIRST_FRAMES, 2, 8},             // set in the last tick tried
        {FIRST_FRAMES, 3, std::nullopt},  // one tick too late
        {FIRST_FRAMES, 4, std::nullopt},  // no such slot
        {FOREVER, 0, 1},
        {0, 0, std::nullopt},     // no script
        {9999, 0, std::nullopt},  // no image row
    };
    for (const auto& r : rows) EXPECT_EQ(d.app.first_frame_of(r.image, r.slot), r.frame) << r.image << "/" << r.slot;
}

TEST(MirroredEffects, OnlyFramedMirroredOnes) {
    Dusty d;
    const auto effect = [&](std::int32_t x, bool mirrored, bool framed) {
        ua::Effect e;
        e.track = ua::Track::start(*d.app.world.game_data, FOREVER, 0, 0).value();
        if (framed)
            e.track.frame = 1;
        e.x = x;
        e.y = -x;
        e.image = static_cast<std::uint16_t>(494 + x);
        e.mirrored = mirrored;
        return e;
    };
    d.app.animator.effects = {effect(1, true, true), effect(2, true, false), effect(3, false, true), effect(4, true, true)};
    EXPECT_EQ(d.app.mirrored_effects(), (std::vector<MirroredEffect>{{1, 495, -1}, {4, 498, -4}}));
}

// The match frame advances the Animator to the World's tick; another match rebuilds it.
TEST(AnimatorUpkeep, TheMatchFrameAdvancesAndANewMatchRebuilds) {
    draw_scene::Scene s;
    s.app.world.tick = 37;
    vornakel::Framebuffer fb(64, 36);
    s.app.draw_frame(fb, Clock::time_point{});
    EXPECT_EQ(s.app.animator.last_tick, std::optional<std::uint64_t>{37});
    s.app.animator.effects.push_back(ua::Effect{});
    s.app.animator.lo_cache[3] = {};
    s.app.draw_frame(fb, Clock::time_point{});
    EXPECT_EQ(s.app.animator.effects.size(), 1u);  // same tick, same match: untouched
    ++s.app.match_generation;
    s.app.draw_frame(fb, Clock::time_point{});
    EXPECT_TRUE(s.app.animator.effects.empty());
    EXPECT_TRUE(s.app.animator.lo_cache.contains(3));
    EXPECT_TRUE(s.app.animator.sounds.empty());
}

}  // namespace
}  // namespace qm_view
