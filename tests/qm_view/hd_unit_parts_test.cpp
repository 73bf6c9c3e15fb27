// The HD composition of one unit: direction frames, Animator and siege frames, construction
// stages and scaffolds, lift heights, overlay layers and their frames, morph sources, the extra.
#include <gtest/gtest.h>

#include "hd_scene.hpp"

namespace qm_view {
namespace {

namespace sim = vornakel::sim;
using hd_scene::Data;
using hd_scene::Scene;

constexpr std::uint16_t T_WALKER = 1;  // image 101
constexpr std::uint16_t T_SIEGED = 30;  // image 130
constexpr std::uint16_t T_HALL = 106;   // a building, image 206, Init spawns 150 under and 151 over
constexpr std::uint16_t T_KEEP = 111;   // a building built from scaffold 326, image 211
constexpr std::uint16_t T_LAIR = 131;   // image 231
constexpr std::uint16_t T_HIVE = 132;   // morphs from 131, image 232
constexpr std::uint16_t SCAFFOLD = 326;
constexpr std::uint32_t BUILDING = vornakel::unit_flags::BUILDING;

// Each id given to script() must match the number in a ".script" row below. Image 211's script
// spawns nothing, which is why the finished stage of T_KEEP has no layers, while images 206, 231
// and 326 bring theirs. The ids of T_WALKER and T_SIEGED keep no script.
Data parts_data() {
    Data d;
    d.type(T_WALKER, 101).type(T_SIEGED, 130).type(T_HALL, 206, BUILDING).type(T_KEEP, 211, BUILDING, SCAFFOLD);
    d.type(T_LAIR, 231, BUILDING).type(T_HIVE, 232, BUILDING);
    d.script(206, 1).script(211, 2).script(SCAFFOLD, 3).script(231, 4);
    d.scripts =
        ".script 1 20 hall_init - - - - - - - - - - - - - - - hall_built\n"
        ".script 2 20 - - - - - - - - - - - - - - - keep_finish\n"
        ".script 3 20 scaffold\n"
        ".script 4 20 lair\n"
        "hall_init: spawn_at_a 150 0 5\n"
        "spawn_at 151 3 4\n"
        "spawn_at 151 9 9\n"  // the same image again: one layer
        "wait 1\n"
        "end\n"
        "hall_built: spawn_at 152 -2 0\n"
        "end\n"
        "keep_finish: frame 7\n"
        "end\n"
        "scaffold: spawn_at 160 1 1\n"
        "spawn_at 160 2 2\n"
        "end\n"
        "lair: spawn_at 170 0 0\n"
        "end\n";
    return d;
}

// The frame counts are chosen for the tests: 101 has more than the 17 frames a turning image
// needs, 326 has one frame for each of its three stages, and 151 has just two so that the body's
// frame number has to be clamped on it. Changing a count moves the expected frames below.
struct PartsScene : Scene {
    PartsScene() : Scene(parts_data().build()) {
        art(101, 34);
        art(130, 8);
        art(206, 20);
        art(211, 20);
        art(SCAFFOLD, 3);
        art(231, 20);
        art(150, 30);
        art(151, 2);
        art(152, 30);
        art(160, 30);
        art(170, 30);
    }
    // An empty result is recorded as a failure, and the test goes on with empty parts instead of
    // reading an empty optional. A test that expects no parts must call hd_unit_parts itself.
    HdParts parts(std::size_t i, float s = 1.0f) {
        const auto p = app.hd_unit_parts(i, 0, 0, s);
        EXPECT_TRUE(p.has_value());
        return p.value_or(HdParts{});
    }
};

// The expected values fit 32 directions of 8 facing steps, rounded to the nearest: (facing + 4) /
// 8, modulo 32. Facing 40 gives 44 / 8 = 5. Directions above 16 reuse the mirrored frame 32 - d:
// facing 251 gives 31, so frame 1 flipped, and 132 gives 17, so frame 15 flipped. Facing 252 wraps
// round to 0.
TEST(HdUnitParts, DirectionFramesFromTheFacing) {
    PartsScene s;
    const std::size_t i = s.add(0, T_WALKER, 100, 80);
    struct Case {
        std::uint8_t facing;
        std::size_t frame;
        bool flip;
    };
    const Case cases[] = {{251, 1, true}, {252, 0, false}, {0, 0, false}, {132, 15, true}, {131, 16, false},
                          {40, 5, false}, {255, 0, false}};
    for (const Case& c : cases) {
        s.unit(i).facing = c.facing;
        const HdParts p = s.parts(i);
        EXPECT_EQ(p.body.frame, c.frame) << int(c.facing);
        EXPECT_EQ(p.flip, c.flip) << int(c.facing);
        EXPECT_EQ(p.body.image_id, 101);
    }
    // A 16-frame image turns nowhere.
    PartsScene t;
    // Directions 0 to 16 take 17 frames, so 16 is the largest count that can't turn. The facings
    // include ones that would flip, to show that the flip is dropped along with the frame.
    t.art(101, 16);
    const std::size_t j = t.add(0, T_WALKER, 100, 80);
    for (const std::uint8_t facing : {0, 40, 131, 132, 200, 251, 252}) {
        t.unit(j).facing = facing;
        const HdParts p = t.parts(j);
        EXPECT_EQ(p.body.frame, 0u) << int(facing);
        EXPECT_FALSE(p.flip) << int(facing);
    }
}

// The track's frame 34 plus direction 5 is 39, which needs at least 40 frames. With 40 the sum is
// the last valid index; with 39 it is one past the end, and the body falls back to the bare
// direction frame 5.
TEST(HdUnitParts, TheBodyTrackAddsItsFrameWhenTheImageHasIt) {
    for (const auto& [frames, expected] : {std::pair<std::size_t, std::size_t>{51, 39}, {40, 39}, {39, 5}, {34, 5}}) {
        PartsScene s;
        s.art(101, frames);
        const std::size_t i = s.add(0, T_WALKER, 100, 80);
        s.unit(i).facing = 40;  // direction 5
        vornakel::unit_anim::UnitSeen seen;
        seen.main.emplace();
        seen.main->frame = 34;
        // The animator's map is keyed by the unit's id, not by its index in the world's unit list.
        s.app.animator.units[s.unit(i).id] = seen;
        EXPECT_EQ(s.parts(i).body.frame, expected) << frames;
    }
}

// The two orders run through the frames in opposite directions as the timer falls. Unsiege goes
// from frame 4 at 26 down to 0 at 6, and a timer outside that run, such as 27 or 0, shows frame 5.
// Siege climbs from 0 at 64 through 4 at 40 to 5 at 0.
TEST(HdUnitParts, SiegeAndUnsiegeFramesFromTheTimer) {
    PartsScene s;
    const std::size_t i = s.add(0, T_SIEGED, 100, 80);
    struct Case {
        bool unsiege;
        std::uint8_t timer;
        std::size_t frame;
    };
    const Case cases[] = {{true, 26, 4}, {true, 21, 3}, {true, 6, 0}, {true, 0, 5}, {true, 27, 5},
                          {false, 64, 0}, {false, 40, 4}, {false, 0, 5}};
    for (const Case& c : cases) {
        s.unit(i).order = c.unsiege ? sim::Order{sim::Order::Unsiege{}} : sim::Order{sim::Order::Siege{}};
        s.unit(i).special_timer = c.timer;
        EXPECT_EQ(s.parts(i).body.frame, c.frame) << c.unsiege << " " << int(c.timer);
    }
    // A frame the image lacks keeps the direction frame.
    PartsScene t;
    t.art(130, 4);
    const std::size_t j = t.add(0, T_SIEGED, 100, 80);
    t.unit(j).order = sim::Order{};
    EXPECT_EQ(t.parts(j).body.frame, 0u);
}

// The limits are inclusive on the upper stage. With 81 left, e is 9 x 9 = 81, still stage 0; with
// 80 left it is exactly 90, stage 1. 61 gives 261 and 60 gives 270, stage 2; 41 gives 441 and 40
// gives 450, where the building's own image takes over with frame 7 from keep_finish. Timers
// outside 0 to 90 fall into the first or last stage.
TEST(HdUnitParts, ConstructionStagesShowTheScaffoldThenTheFinishingFrame) {
    PartsScene s;
    const std::size_t i = s.add(0, T_KEEP, 200, 200);
    auto& u = s.unit(i);
    u.completed = false;
    u.work_time_total = 90;
    struct Case {
        std::int32_t remaining;
        std::uint16_t image;
        std::size_t frame;
        std::size_t layers;
    };
    // e = (90 - remaining) x 9 against 90, 270 and 450.
    const Case cases[] = {{90, SCAFFOLD, 0, 2}, {81, SCAFFOLD, 0, 2}, {80, SCAFFOLD, 1, 2}, {61, SCAFFOLD, 1, 2},
                          {60, SCAFFOLD, 2, 2}, {41, SCAFFOLD, 2, 2}, {40, 211, 7, 0},  {0, 211, 7, 0},
                          {-5, 211, 7, 0},      {500, SCAFFOLD, 0, 2}};
    for (const Case& c : cases) {
        u.work_timer = c.remaining;
        const HdParts p = s.parts(i);
        EXPECT_EQ(p.body.image_id, c.image) << c.remaining;
        EXPECT_EQ(p.body.frame, c.frame) << c.remaining;
        ASSERT_NE(p.body.image, nullptr);
        // The scaffold's own script lists its image twice: both stay.
        EXPECT_EQ(p.parts.size(), c.layers) << c.remaining;
    }
    // Stage 2 of a one-frame scaffold passes the stage on: drawing it is skipped later.
    PartsScene t;
    // With 41 left, e is 441, so stage 2. Unlike an overlay's frame, the body's frame here is not
    // clamped, so whoever draws the parts must be ready for an index past the image's last frame.
    t.art(SCAFFOLD, 1);
    const std::size_t j = t.add(0, T_KEEP, 200, 200);
    t.unit(j).completed = false;
    t.unit(j).work_time_total = 90;
    t.unit(j).work_timer = 41;
    EXPECT_EQ(t.parts(j).body.frame, 2u);
}

// The flag adds the layers of hall_built to those of hall_init. When an image is spawned twice the
// first offset wins, so 151 stays at (3, 4) and the later (9, 9) is dropped. Order follows the
// script, and spawn_at_a marks the underlay.
TEST(HdUnitParts, LayersMergeByImageAndLiftedUnderlaysSinkByTheLiftHeight) {
    PartsScene s;
    EXPECT_EQ(s.app.hd_unit_layers(T_HALL, false),
              (std::vector<HdLayer>{{150, 0, 5, true}, {151, 3, 4, false}}));
    EXPECT_EQ(s.app.hd_unit_layers(T_HALL, true),
              (std::vector<HdLayer>{{150, 0, 5, true}, {151, 3, 4, false}, {152, -2, 0, false}}));
    EXPECT_TRUE(s.app.hd_unit_layers(T_WALKER, true).empty());

    const std::size_t i = s.add(0, T_HALL, 300, 200);
    s.app.camera = {100, 100};
    s.unit(i).lifted = true;  // settled in the air: lift phase 2
    // (128 + 4) / 8 = 16, the last unmirrored direction, so the overlay frames below can be
    // compared with a plain body frame.
    s.unit(i).facing = 128;   // body frame 16
    const float scale = 2.0f;
    const HdParts p = s.parts(i, scale);
    // The anchor: (300 - 100) x 2, (200 - 100) x 2.
    EXPECT_EQ(p.body.pos, (std::pair<float, float>{400, 200}));
    ASSERT_EQ(p.parts.size(), 3u);
    // The underlay's own offset 5 and the lift height 42 are both in unscaled pixels and are added
    // before scaling: 200 + 47 x 2 = 294. The overlay 151 is not lowered and stays with the body.
    EXPECT_EQ(p.parts[0].pos, (std::pair<float, float>{400, 200 + (5 + 42) * scale}));
    EXPECT_TRUE(p.parts[0].underlay);
    EXPECT_EQ(p.parts[1].pos, (std::pair<float, float>{400 + 3 * scale, 200 + 4 * scale}));
    EXPECT_FALSE(p.parts[1].underlay);
    // Image 151 has two frames: the body's frame is clamped to its last.
    EXPECT_EQ(p.parts[1].frame, 1u);
    EXPECT_EQ(p.body.frame, 16u);
    EXPECT_EQ(p.parts[0].frame, 16u);

    // Back on the ground just the script's offset is left: 200 + 5 x 2 = 210.
    s.unit(i).lifted = false;
    EXPECT_EQ(s.parts(i, scale).parts[0].pos.second, 200 + 5 * scale);
}

// Nothing in parts_data ties type 132 to 131, so the App itself supplies the source of the morph.
// Both the body and the layers come from the source: 170 is spawned by the lair script alone.
TEST(HdUnitParts, AMorphingBuildingShowsItsSourcesArtAndLayers) {
    PartsScene s;
    // PartsScene has no art for 232, and without it the completed unit at the end would give no
    // parts.
    s.art(232, 20);
    const std::size_t i = s.add(0, T_HIVE, 200, 200);
    s.unit(i).completed = false;
    const HdParts p = s.parts(i);
    EXPECT_EQ(p.body.image_id, 231);
    EXPECT_EQ(p.body.frame, 0u);
    ASSERT_EQ(p.parts.size(), 1u);
    EXPECT_EQ(p.parts[0].image_id, 170);
    // Completed, it is itself again.
    s.unit(i).completed = true;
    EXPECT_EQ(s.parts(i).body.image_id, 232);
}

// The track takes precedence over the hall's own image, and the hall's script layers disappear
// with it. Its frame 55 is clamped to 29, the last of the 30 frames of image 160.
TEST(HdUnitParts, AConstructionTrackReplacesTheBody) {
    PartsScene s;
    const std::size_t i = s.add(0, T_HALL, 200, 200);
    s.unit(i).completed = false;
    vornakel::unit_anim::Track track;
    track.image = 160;
    track.frame = 55;
    s.app.animator.construction[s.unit(i).id] = track;
    const HdParts p = s.parts(i);
    EXPECT_EQ(p.body.image_id, 160);
    EXPECT_EQ(p.body.frame, 29u);
    EXPECT_TRUE(p.parts.empty());
}

// The override replaces position and facing without touching the unit: (50, 60) at scale 2 is
// (100, 120), and facing 251 flips. The smoke's offsets are scaled as well and start from the
// overridden position: 100 + 1.5 x 2 = 103 and 120 - 2 x 2 = 116.
TEST(HdUnitParts, PoseOverridesAndTheGeyserSmoke) {
    PartsScene s;
    const std::size_t i = s.add(0, T_WALKER, 100, 80);
    s.app.pose_overrides[s.unit(i).id] = PoseOverride{50, 60, 251};
    s.app.geyser_smoke = GeyserSmoke{3, s.unit(i).id, 1.5f, 170, -2.0f};
    const HdParts p = s.parts(i, 2.0f);
    EXPECT_EQ(p.body.pos, (std::pair<float, float>{100, 120}));
    EXPECT_TRUE(p.flip);
    ASSERT_TRUE(p.extra.has_value());
    EXPECT_EQ(p.extra->image_id, 170);
    EXPECT_EQ(p.extra->frame, 3u);
    EXPECT_EQ(p.extra->pos, (std::pair<float, float>{103, 116}));
    // Another unit gets no extra.
    const std::size_t j = s.add(0, T_WALKER, 10, 10);
    EXPECT_FALSE(s.parts(j).extra.has_value());
}

// A missing body image makes the whole result empty, while a missing overlay costs just that
// layer: the hall loses 150, and 151 and 152 keep their order.
TEST(HdUnitParts, NoneWithoutHdArtAndMissingOverlaysAreSkipped) {
    PartsScene s;
    s.retail.files.erase(hd_scene::anim_path(101));
    s.retail.files.erase(hd_scene::anim_path(150));
    const std::size_t i = s.add(0, T_WALKER, 100, 80);
    EXPECT_FALSE(s.app.hd_unit_parts(i, 0, 0, 1.0f).has_value());
    const std::size_t j = s.add(0, T_HALL, 100, 80);
    const HdParts p = s.parts(j);
    ASSERT_EQ(p.parts.size(), 2u);
    EXPECT_EQ(p.parts[0].image_id, 151);
    EXPECT_EQ(p.parts[1].image_id, 152);
}

}  // namespace
}  // namespace qm_view
