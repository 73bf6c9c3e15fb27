// The classic world drawing's reads of the Animator: body, turret and work frames, the chain of
// animated images and the walk overlays.
#include <gtest/gtest.h>

#include "draw_scene.hpp"

namespace qm_view {
namespace {

using namespace draw_scene;
using vornakel::Framebuffer;
namespace anim = vornakel::unit_anim;

anim::Track framed(std::uint16_t frame) {
    anim::Track t;
    t.frame = frame;
    return t;
}

TEST(DrawAnimator, BodyTurretAndWorkFramesComeFromTheTracks) {
    Scene s;
    auto data = std::make_shared<vornakel::GameData>(*s.app.world.game_data);
    data->units[T_PLAIN].subunit = T_SHEET;  // a placeholder body with a 34-frame turret
    data->units[5] = box_type(8, 8, 10 << 8, T_SHEET);  // a building with the 34-frame sheet
    data->units[5].flags = vornakel::unit_flags::BUILDING;
    s.app.world.game_data = data;
    const std::size_t body = s.add(0, T_SHEET, 60, 60);
    s.unit(body).facing = 64;  // d' = 8
    const std::size_t turret = s.add(0, T_PLAIN, 140, 60);
    const std::size_t works = s.add(0, 5, 60, 160);
    const Framebuffer plain = s.draw();
    EXPECT_EQ(at(plain, 60, 60), unit_colour(FRAME_BASE + 8));
    EXPECT_EQ(at(plain, 140, 60), unit_colour(FRAME_BASE + 0));
    EXPECT_EQ(at(plain, 60, 160), unit_colour(FRAME_BASE + 0));

    s.app.animator.units[s.unit(body).id].main = framed(17);
    s.app.animator.units[s.unit(turret).id].turret = framed(17);
    s.app.animator.work[s.unit(works).id] = anim::WorkState{framed(3), {}};
    const Framebuffer animated = s.draw();
    EXPECT_EQ(at(animated, 60, 60), unit_colour(FRAME_BASE + 25));   // b + d'
    EXPECT_EQ(at(animated, 140, 60), unit_colour(FRAME_BASE + 17));  // the turret's b + 0
    EXPECT_EQ(at(animated, 60, 160), unit_colour(FRAME_BASE + 3));   // the working frame
    // A body frame past the sheet falls back to d'.
    s.app.animator.units[s.unit(body).id].main = framed(30);
    EXPECT_EQ(at(s.draw(), 60, 60), unit_colour(FRAME_BASE + 8));
}

TEST(DrawAnimator, TheChainAndTheWalkOverlaysAreDrawn) {
    Scene s;
    const std::size_t walker = s.add(0, T_PLAIN, 180, 180);
    const Framebuffer before = s.draw();
    anim::Effect e;
    e.track = framed(3);
    e.x = 60;
    e.y = 60;
    e.image = IMG_SHEET;
    e.frame = 3;
    s.app.animator.effects.push_back(e);
    anim::BulletSeen b{framed(2), {100 * 256, 60 * 256}, 64};
    b.track.image = IMG_TANK;
    s.app.animator.bullets.emplace(7, b);
    const std::vector<ImageRecord> records = animator_records(s.app);
    ASSERT_EQ(records.size(), 2u);  // the projectile comes before the effect
    EXPECT_EQ(records[0].image, IMG_TANK);
    EXPECT_EQ(records[1].image, IMG_SHEET);
    const Framebuffer wb = s.draw();
    EXPECT_EQ(at(wb, 60, 60), unit_colour(FRAME_BASE + 3));
    EXPECT_EQ(at(wb, 100, 60), unit_colour(FRAME_BASE + 2));
    // A walking unit's overlay glows over it (no remap table here).
    EXPECT_EQ(at(wb, 180, 180), at(before, 180, 180));
    s.app.animator.units[s.unit(walker).id].walk_overlay = IMG_SHEET;
    EXPECT_NE(at(s.draw(), 180, 180), at(before, 180, 180));
}

}  // namespace
}  // namespace qm_view
