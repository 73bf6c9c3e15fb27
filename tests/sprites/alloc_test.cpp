// Readers must check sizes from headers against the data before allocating: this binary's
// operator new records the requests so a test can see that none was made.
#include <gtest/gtest.h>

#include "dds.hpp"
#include "fixtures/counting_new.hpp"
#include "fixtures/dds.hpp"
#include "fixtures/pcx.hpp"
#include "render/grp.hpp"
#include "render/pcx.hpp"

namespace {

using namespace vornakel;
namespace fd = vornakel::fixtures::dds;
using fixtures::largest_request;
using fixtures::requested_bytes;

TEST(Allocation, ClaimedSizesAreCheckedBeforeAllocating) {
    fd::Header rgb;
    rgb.width = 16384;
    rgb.height = 16384;
    rgb.pf_flags = fd::PF_RGB;
    rgb.bit_count = 32;
    rgb.red = 0xFF0000;
    const Bytes sheet_with_tiny_frame = fd::dds_grp({{4096, 4096, fd::argb_file(1, 1, {0xFF000000})}});
    std::array<std::uint32_t, 256> pal{};
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"DXT5 header claiming 16384 x 16384", fd::dxt_file(16384, 16384, "DXT5", {})},
        {"DXT1 header claiming 16384 x 16384 with a few blocks", fd::dxt_file(16384, 16384, "DXT1", Bytes(800, 0))},
        {"RGB header claiming 16384 x 16384", fd::header(rgb)},
        {"PCX claiming 65535 x 65535", fixtures::pcx::write_pcx_raw(65535, 65535, 65535, Bytes{0xFF, 1}, pal)},
    };
    for (const auto& c : cases) {
        largest_request = 0;
        EXPECT_FALSE(dds::parse(c.bytes)) << c.name;
        EXPECT_FALSE(DdsGrp::parse(c.bytes)) << c.name;
        EXPECT_FALSE(render::decode_pcx8(c.bytes)) << c.name;
        EXPECT_LT(largest_request.load(), 1u << 20) << c.name;
    }
    // A record may resample a frame only up to its side limit.
    largest_request = 0;
    const auto sheet = DdsGrp::parse(sheet_with_tiny_frame);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->frames[0].pixels.size(), 4096u * 4096u);
    EXPECT_LE(largest_request.load(), 4096u * 4096u * 4u + (1u << 20));
}

// A thin picture covering a wide box is scaled up enormously on its long axis; only the visible
// window may be resampled. Its middle rows are one colour, so every kept pixel shows it.
TEST(Allocation, CoverResamplesOnlyTheVisibleWindow) {
    DdsImage thin{std::vector<std::uint32_t>(16384, 0xFF000000), 1, 16384};
    for (std::size_t y = 8000; y < 8400; ++y)
        thin.pixels[y] = 0xFF336699;
    const struct {
        std::uint32_t w, h;
    } cases[] = {{64, 1}, {1920, 1080}};
    for (const auto& c : cases) {
        requested_bytes = 0;
        const DdsImage out = thin.cover(c.w, c.h);
        EXPECT_LT(requested_bytes.load(), std::size_t{64} << 20) << c.w << "x" << c.h;
        ASSERT_EQ(out.width, c.w);
        ASSERT_EQ(out.height, c.h);
        EXPECT_EQ(out.pixels, std::vector<std::uint32_t>(std::size_t{c.w} * c.h, 0xFF336699)) << c.w << "x" << c.h;
    }
}

}  // namespace
