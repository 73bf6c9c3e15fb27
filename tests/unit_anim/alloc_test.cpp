// Steady animation ticks allocate per tick, never per unit. This file replaces operator new for
// the whole test binary, to count.
#include <gtest/gtest.h>

#include "fixtures/counting_new.hpp"
#include "motion_data.hpp"
#include "unit_anim.hpp"

namespace vornakel::unit_anim {
namespace {

TEST(AnimatorMemory, AQuietTickOfAThousandUnitsAllocatesAlmostNothing) {
    testing::Crowd c = testing::motion_crowd();
    Animator a;
    a.advance_with(c.world, 1, testing::crowd_fire);
    // Long enough for the work overlay lists to reach their cap.
    for (int i = 0; i < 80; ++i) {
        a.sounds.clear();
        ++c.world.tick;
        c.fly();
        a.advance_with(c.world, 1, testing::crowd_fire);
    }
    ASSERT_GT(a.units.size(), 900u);
    ASSERT_FALSE(a.work.empty());
    ASSERT_FALSE(a.status.empty());
    ASSERT_FALSE(a.damage.empty());
    ASSERT_EQ(a.bullets.size(), 100u);
    for (int i = 0; i < 5; ++i) {
        a.sounds.clear();
        ++c.world.tick;
        c.fly();
        const std::size_t before = fixtures::request_count.load();
        a.advance_with(c.world, 1, testing::crowd_fire);
        // The effect list is rebuilt once per tick; the working lists are kept.
        EXPECT_LE(fixtures::request_count.load() - before, 8u) << "tick " << i;
    }
}

}  // namespace
}  // namespace vornakel::unit_anim
