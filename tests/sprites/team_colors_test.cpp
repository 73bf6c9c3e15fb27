/*
 * Checks how 8-bit PCX files become team colour ramps, indexed pictures and remap tables, and how
 * a team colour and a palette index turn into a drawn colour. Most inputs are built by the PCX
 * fixtures around one shared palette, then damaged a byte at a time for the refusals. Ramps reach
 * the drawing code through the process-wide TEAM_RAMPS, which accepts a value once, so a single
 * test sets it and then draws with it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/grp.hpp"
#include "fixtures/pcx.hpp"
#include "render/grp.hpp"
#include "render/pcx.hpp"
#include "team_colors.hpp"

namespace {

using namespace vornakel;
namespace fp = vornakel::fixtures::pcx;
namespace tc = vornakel::team_colors;

// Entry i has red and green equal to i and blue running the other way, so entry 1 is 0x0101FE. All
// entries differ, and swapping red and blue would show.
std::array<std::uint32_t, 256> grey_palette() {
    std::array<std::uint32_t, 256> p{};
    for (std::uint32_t i = 0; i < 256; ++i)
        p[i] = (i << 16) | (i << 8) | (255 - i);
    return p;
}

// A one-line tunit picture of `n` pixels with values base, base+1, ...
Bytes tunit(std::uint16_t n, std::uint8_t base = 0) {
    fp::Picture p;
    p.width = n;
    p.height = 1;
    // The sum is cut to 8 bits, so values would wrap after 255; the cases here stay far below
    // that.
    for (std::uint16_t i = 0; i < n; ++i)
        p.pixels.push_back(static_cast<std::uint8_t>(base + i));
    p.palette = grey_palette();
    return fp::write_pcx(p);
}

TEST(TeamRamps, FromPcx) {
    const auto pal = grey_palette();
    Bytes bad_marker = tunit(16);
    // The palette is the last 768 bytes and its marker, 12, is the byte before it, which is 769
    // from the end.
    bad_marker[bad_marker.size() - 769] = 11;
    // Line of 7 bytes, then one run of 16: the run carries the buffer past the line and stays.
    Bytes long_run = fp::write_pcx_raw(7, 1, 7, Bytes{0xC0 | 16, 40}, pal);
    // A run of count 0 uses its two bytes and adds nothing.
    Bytes zero_run = fp::write_pcx_raw(8, 1, 8, Bytes{0xC0, 99, 1, 2, 3, 4, 5, 6, 7, 8}, pal);
    // Data ending before the line is full: decoding stops at the palette marker.
    Bytes short_data = fp::write_pcx_raw(32, 1, 32, Bytes{0xC0 | 9, 3}, pal);
    Bytes tiny = tunit(16);
    // The 16 pixel values are all below 0xC0 and take one byte each, so this removes the whole
    // image data and leaves 128 + 769 = 897 bytes.
    tiny.erase(tiny.begin() + 128, tiny.begin() + 128 + 16);  // 896 bytes
    // Taking the last byte from the front keeps marker and palette at their distance from the end,
    // so the marker check alone would not reject the file.
    tiny.erase(tiny.begin());
    // Each ramp takes 8 decoded bytes, so 7 give none and the file is refused, while 17 give two
    // with one left over. A run's count is the low 6 bits of its first byte: 0xC0 | 16 yields 16
    // bytes, two ramps from a line of 7. The 17-pixel case contains the pixel value 12 and still
    // decodes in full, so decoding ends at the marker's position and not at its value.
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::vector<std::uint8_t>> want;  // per ramp, the palette indices
    } cases[] = {
        {"first line of 7 bytes", tunit(7), {}},
        {"two ramps", tunit(16, 20), {{20, 21, 22, 23, 24, 25, 26, 27}, {28, 29, 30, 31, 32, 33, 34, 35}}},
        {"left-over bytes dropped", tunit(17), {{0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14, 15}}},
        {"marker not 12", bad_marker, {}},
        {"shorter than 897 bytes", tiny, {}},
        {"last run carries past the line", long_run, {std::vector<std::uint8_t>(8, 40), std::vector<std::uint8_t>(8, 40)}},
        {"zero-count run", zero_run, {{1, 2, 3, 4, 5, 6, 7, 8}}},
        {"data ends before the line", short_data, {std::vector<std::uint8_t>(8, 3)}},
    };
    for (const auto& c : cases) {
        const auto ramps = tc::ramps_from_pcx(c.bytes);
        if (c.want.empty()) {
            EXPECT_FALSE(ramps) << c.name;
            continue;
        }
        ASSERT_TRUE(ramps) << c.name;
        ASSERT_EQ(ramps->size(), c.want.size()) << c.name;
        // Ramps hold finished colours, so the expected indices are looked up in the palette before
        // comparing.
        for (std::size_t k = 0; k < c.want.size(); ++k)
            for (std::size_t j = 0; j < 8; ++j)
                EXPECT_EQ((*ramps)[k][j], pal[c.want[k][j]]) << c.name << " ramp " << k << " entry " << j;
    }
}

TEST(TeamRamps, ColourRule) {
    // Each entry encodes its own place: the red byte is row + 1 and the low byte is the column.
    // Two rows are enough for the first two team colours and leave later ones without a ramp.
    tc::Ramps ramps(2);
    for (std::uint32_t k = 0; k < 2; ++k)
        for (std::uint32_t j = 0; j < 8; ++j)
            ramps[k][j] = 0x010000 * (k + 1) + j;
    // Index v reads column v - 8 of the ramp, so row 1 with v = 12 gives column 4, 0x020004.
    // Without a ramp each channel is multiplied by a shade out of 256 and rounded down: shade 12
    // is 126, so 0x12 becomes 18 * 126 / 256 = 8 and 0x123456 becomes 0x08192A.
    struct Case {
        const char* name;
        std::uint32_t colour;
        unsigned v;
        const tc::Ramps* ramps;
        std::uint32_t want;
    } cases[] = {
        {"ramp row 1, index 12", 0x0050FF, 12, &ramps, 0x020004},
        {"ramp row 0, index 8", 0xFF2323, 8, &ramps, 0x010000},
        {"row beyond the list falls back", 0xB4B478, 15, &ramps, (0xB4 * 42 / 256) << 16 | (0xB4 * 42 / 256) << 8 | (0x78 * 42 / 256)},
        {"unknown colour falls back", 0x123456, 12, &ramps, 0x08192A},
        {"no ramps falls back", 0x0050FF, 12, nullptr, (0x50 * 126 / 256) << 8 | (0xFF * 126 / 256)},
        {"full shade at index 8", 0x123456, 8, nullptr, 0x123456},
        // Every shade of a colour with a full channel: 255 x 256 / 256 .. 255 x 42 / 256.
        {"shade 8 of full red", 0xFF0080, 8, nullptr, 0xFF0080},
        {"shade 9 of full red", 0xFF0080, 9, nullptr, 0xD7006C},
        {"shade 10 of full red", 0xFF0080, 10, nullptr, 0xC50063},
        {"shade 11 of full red", 0xFF0080, 11, nullptr, 0xA10051},
        {"shade 12 of full red", 0xFF0080, 12, nullptr, 0x7D003F},
        {"shade 13 of full red", 0xFF0080, 13, nullptr, 0x6D0037},
        {"shade 14 of full red", 0xFF0080, 14, nullptr, 0x490025},
        {"shade 15 of full red", 0xFF0080, 15, nullptr, 0x290015},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tc::team_colour(c.colour, c.v, c.ramps), c.want) << c.name;
    EXPECT_EQ(tc::ramp_row(0x7878FF), 10u);
    // The lookup is exact: one step off in blue finds no row at all.
    EXPECT_FALSE(tc::ramp_row(0x7878FE));
}

// The only test that sets the process-wide ramps; other tests use colours it cannot change.
TEST(TeamRamps, SetOnceAndDrawnByTeamPaint) {
    tc::Ramps first(2);
    // Row 1, column 4 is what colour 0x0050FF reads at index 12, the pixel drawn below.
    first[1][4] = 0x00ABCDEF;
    tc::Ramps second(2);
    second[1][4] = 0x00111111;
    // The ramps outlive the test. If it runs again in the same process they are already set, and
    // the first set must then report false.
    const bool was_unset = tc::TEAM_RAMPS.get() == nullptr;
    EXPECT_EQ(tc::TEAM_RAMPS.set(first), was_unset);
    EXPECT_FALSE(tc::TEAM_RAMPS.set(second));
    ASSERT_NE(tc::TEAM_RAMPS.get(), nullptr);
    // The refused second set must leave the first value in place.
    EXPECT_EQ((*tc::TEAM_RAMPS.get())[1][4], 0x00ABCDEFu);

    namespace fg = vornakel::fixtures::grp;
    // Index 12 lies inside the team range of 8 to 15, while 7 and 16 sit just outside it and must
    // keep their palette colours.
    const Grp grp = *Grp::parse(fg::write_grp(3, 1, {fg::frame_from_pixels(0, 0, 3, 1, std::vector<std::uint8_t>{12, 7, 16})}));
    render::Palette pal{};
    for (std::uint32_t i = 0; i < 256; ++i)
        pal[i] = 0x500000 + i;
    // One row for each draw: the first colour has a ramp, the second has none and takes the shaded
    // fallback. An x of 1 puts the 3-wide cell's left edge at 1 - 3 / 2 = 0.
    Framebuffer fb(3, 2);
    render::draw_grp_posed(fb, grp, 0, pal, 1, 0, false, {GrpPaint::Team, 0x0050FF});
    render::draw_grp_posed(fb, grp, 0, pal, 1, 1, false, {GrpPaint::Team, 0x123456});
    EXPECT_EQ(fb.pixels, (std::vector<std::uint32_t>{0xABCDEF, 0x500007, 0x500010, 0x08192A, 0x500007, 0x500010}));
    // Palette paint ignores its colour and the ramps.
    Framebuffer plain(3, 1);
    render::draw_grp_posed(plain, grp, 0, pal, 1, 0, false, {GrpPaint::Palette, 0x0050FF});
    EXPECT_EQ(plain.pixels, (std::vector<std::uint32_t>{0x50000C, 0x500007, 0x500010}));
}

TEST(Pcx, DecodesLinesAndPalette) {
    fp::Picture p;
    p.width = 5;
    p.height = 3;
    // 0xC5 and 0xFF have both top bits set, which PCX reads as a run count, so these pixels
    // survive only if they are stored as runs of one.
    p.pixels = {1, 1, 1, 1, 0xC5, 2, 0, 0, 0xFF, 0, 7, 7, 7, 7, 7};
    p.palette = grey_palette();
    // One byte more than the width, so each stored line ends in a padding byte that must not reach
    // the pixels.
    p.bytes_per_line = 6;
    const auto pcx = render::decode_pcx8(fp::write_pcx(p));
    ASSERT_TRUE(pcx);
    EXPECT_EQ(pcx->width, 5u);
    EXPECT_EQ(pcx->height, 3u);
    EXPECT_EQ(pcx->pixels, p.pixels);
    EXPECT_EQ(pcx->palette, p.palette);

    // A run may cross from one line into the next.
    const auto crossing = render::decode_pcx8(fp::write_pcx_raw(2, 2, 2, Bytes{0xC3, 9, 4}, p.palette));
    ASSERT_TRUE(crossing);
    // 0xC3 is a run of 3: two 9s fill the first line, the third opens the second line, and the
    // literal 4 completes it.
    EXPECT_EQ(crossing->pixels, (std::vector<std::uint8_t>{9, 9, 9, 4}));
}

TEST(Pcx, Refusals) {
    const auto pal = grey_palette();
    Bytes good = fp::write_pcx_raw(2, 2, 2, Bytes{1, 2, 3, 4}, pal);
    // The altered copies below prove something only if the unaltered file decodes.
    ASSERT_TRUE(render::decode_pcx8(good));
    Bytes not_pcx = good;
    not_pcx[0] = 0x0B;
    Bytes four_bits = good;
    // Byte 3 of the header is the bits per pixel and byte 65 the number of colour planes; one
    // plane of 8 bits is what decodes.
    four_bits[3] = 4;
    Bytes planes = good;
    planes[65] = 3;
    Bytes no_marker = good;
    no_marker[no_marker.size() - 769] = 0;
    // The 60000 x 60000 case claims 3.6 billion pixels, while its one run supplies at most 63. In
    // the 0xC1 case the run's value would have to come from the palette marker, which is not image
    // data.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"data short of the lines", fp::write_pcx_raw(2, 2, 2, Bytes{1, 2, 3}, pal)},
        {"run value is the palette marker", fp::write_pcx_raw(2, 2, 2, Bytes{1, 2, 3, 0xC1}, pal)},
        {"line shorter than the width", fp::write_pcx_raw(4, 1, 2, Bytes{1, 2, 3, 4}, pal)},
        {"huge claim from little data", fp::write_pcx_raw(60000, 60000, 60000, Bytes{0xFF, 1}, pal)},
        {"wrong maker", not_pcx},
        {"four bits", four_bits},
        {"three planes", planes},
        {"no palette marker", no_marker},
        {"header only", Bytes(128 + 768, 0)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(render::decode_pcx8(c.bytes)) << c.name;
}

TEST(RemapTable, FromPcx) {
    fp::Picture p;
    p.width = 256;
    p.height = 3;
    // Each line gets its own base of 0, 50 or 100 plus a pattern of 0 to 6, so a table with rows
    // swapped or shifted would not match. For example, i = 256 gives 50 + 4 = 54.
    for (std::size_t i = 0; i < 256 * 3; ++i)
        p.pixels.push_back(static_cast<std::uint8_t>(i / 256 * 50 + i % 7));
    p.palette = grey_palette();
    const auto t = RemapTable::from_pcx(fp::write_pcx(p));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rows, 3u);
    EXPECT_EQ(t->table, p.pixels);
    EXPECT_EQ(t->palette, p.palette);
    // The memo starts empty because it only caches colours looked up while drawing.
    EXPECT_TRUE(t->memo.empty());

    p.width = 255;
    // Trimming the pixels to 255 * 3 keeps the picture consistent, so the refusal comes from the
    // width not being 256.
    p.pixels.resize(255 * 3);
    EXPECT_FALSE(RemapTable::from_pcx(fp::write_pcx(p)));
}

}  // namespace
