// Drawing must not size its work by what cannot be seen: this binary's operator new counts every
// byte asked for, so a test can see how much a draw took.
#include <gtest/gtest.h>

#include "fixtures/anim.hpp"
#include "fixtures/counting_new.hpp"
#include "hd_sprites.hpp"

namespace {

using namespace vornakel;
namespace fa = vornakel::fixtures::anim;
using fixtures::requested_bytes;

// A 64 x 64 frame zoomed far past the screen over an 8 x 8 frame: only what lands on those 64
// pixels may be shaded, whatever the whole bitmap would measure.
TEST(HdAllocation, ZoomedFramesTakeOnlyWhatIsSeen) {
    fa::Anim a;
    a.box_width = 64;
    a.box_height = 64;
    a.layers = {{"diffuse", fa::argb_layer(64, 64, std::vector<std::uint32_t>(64 * 64, 0xFF20A040)), {}, {}}};
    a.frames = {{0, 0, 0, 0, 64, 64}};
    const auto img = HdImage::parse(fa::write_anim(a));
    ASSERT_TRUE(img);
    for (const float scale : {100.0f, 1000.0f, 1.0e6f}) {
        Framebuffer fb(8, 8);
        requested_bytes = 0;
        hd_sprites::draw_frame_mode(fb, *img, 0, false, false, 0, hd_sprites::DrawMode::normal(),
                                    {0, 0, 8, 8}, nullptr, 4, 4, scale);
        EXPECT_LT(requested_bytes.load(), std::size_t{64} << 20) << scale;
        EXPECT_EQ(fb.pixels, std::vector<std::uint32_t>(64, 0x20A040)) << scale;
    }
}

}  // namespace
