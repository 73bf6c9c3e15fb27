/*
 * Checks how a finished frame is placed or scaled into a window and masked at the sides, along
 * with small helpers for text, time and paths. Plain placement is compared with placed, a simple
 * pixel-by-pixel version of the rule, on frames whose pixels all differ. Scaling and side bars are
 * compared with small hand-written results. Two tests change state shared by the whole process,
 * the GAME_PILLARBOX flag and an environment variable, and clear it at the end so that later tests
 * do not inherit it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "pixels.hpp"
#include "render.hpp"

namespace vornakel {
namespace {

using test::ascii;
using Rows = std::vector<std::string>;

Framebuffer numbered(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    // Counting from 1 gives each pixel its own value and keeps 0 free to mean black.
    for (std::size_t i = 0; i < fb.pixels.size(); ++i)
        fb.pixels[i] = static_cast<std::uint32_t>(i + 1);
    return fb;
}

// The presentation array pixel by pixel, straight from the placement rule.
std::vector<std::uint32_t> placed(const Framebuffer& f, std::uint32_t W, std::uint32_t H, int x, int y) {
    // A negative offset counts as 0. The arithmetic is 64 bits wide because offsets up to
    // INT32_MAX are tested.
    const std::int64_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    std::vector<std::uint32_t> out(std::size_t{W} * H, 0);
    for (std::int64_t wy = 0; wy < H; ++wy)
        for (std::int64_t wx = 0; wx < W; ++wx) {
            const std::int64_t fx = wx - x0, fy = wy - y0;
            if (fx >= 0 && fy >= 0 && fx < f.width && fy < f.height)
                out[wy * W + wx] = f.pixels[fy * f.width + fx];
        }
    return out;
}

TEST(PresentInto, PlacesTheFrameOnBlack) {
    struct Case {
        const char* name;
        std::uint32_t fw, fh, W, H;
        int x, y;
    };
    // A frame that does not fit is cut at the right and bottom: 90 pixels placed at x = 30 in a
    // window 80 wide show frame columns 0 to 49.
    const Case cases[] = {
        {"centred in a larger window", 64, 48, 80, 60, 8, 6},
        {"negative offset is 0", 64, 48, 80, 60, -10, -5},
        {"wider than the window", 90, 20, 80, 60, 0, 0},
        {"wider with offset", 90, 70, 80, 60, 30, 50},
        {"offset past the right", 10, 10, 80, 60, 80, 0},
        {"offset past the bottom", 10, 10, 80, 60, 0, 61},
        {"huge offset", 10, 10, 80, 60, INT32_MAX, INT32_MAX},
        {"empty frame", 0, 0, 20, 10, 3, 3},
        {"zero-height window", 10, 10, 20, 0, 0, 0},
        {"same size", 20, 10, 20, 10, 0, 0},
    };
    for (const Case& c : cases) {
        const Framebuffer f = numbered(c.fw, c.fh);
        const auto want = placed(f, c.W, c.H, c.x, c.y);
        // The output starts empty, at the right size or too large, filled with a value that must
        // not survive. So present_into has to set the size and write the black border as well as
        // the frame.
        for (std::size_t stale : {std::size_t{0}, want.size(), want.size() * 2 + 7}) {
            std::vector<std::uint32_t> out(stale, 0xDEADBEEF);
            render::present_into(f, c.W, c.H, c.x, c.y, out);
            EXPECT_EQ(out, want) << c.name << " (stale size " << stale << ")";
        }
    }
}

TEST(PresentInto, BorderOf640x480In800x600) {
    Framebuffer f(640, 480);
    f.rect(0, 0, 640, 480, 0x00FFFFFF);
    std::vector<std::uint32_t> out;
    render::present_into(f, 800, 600, 80, 60, out);
    ASSERT_EQ(out.size(), 800u * 600u);
    for (std::size_t y = 0; y < 600; ++y)
        for (std::size_t x = 0; x < 800; ++x) {
            // The frame ends before 80 + 640 = 720 across and 60 + 480 = 540 down.
            const bool inside = x >= 80 && x < 720 && y >= 60 && y < 540;
            ASSERT_EQ(out[y * 800 + x], inside ? 0x00FFFFFFu : 0u) << x << "," << y;
        }
}

Framebuffer from_rows(const Rows& rows) {
    // The first string sets the width, so rows must not be empty and its strings need equal
    // lengths; a longer one would run into the next row of pixels.
    Framebuffer fb(static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            fb.pixels[y * fb.width + x] = rows[y][x] == '#' ? 0x0000FF : 0;
    return fb;
}

// Scaled, each target pixel is the rounded mean of the frame pixels its area covers, or the
// nearest one when it covers less than one; the offset plays no part.
TEST(PresentInto, ScaledFillsTheWholeTarget) {
    struct Case {
        const char* name;
        Rows frame;
        std::uint32_t W, H;
        std::vector<std::uint32_t> want;
    };
    // '#' is 0x0000FF, '.' 0: a 2x2 block of one '#' and three '.' gives 0xFF / 4 rounded = 0x40.
    const Case cases[] = {
        {"halved", {"#...", "..##", "##..", "...."}, 2, 2, {0x40, 0x80, 0x80, 0x00}},
        {"same size", {"#.", ".#"}, 2, 2, {0xFF, 0, 0, 0xFF}},
        {"doubled", {"#."}, 4, 2, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}},
        {"each axis on its own", {"##..", "##.."}, 2, 1, {0xFF, 0}},
        {"uneven", {"#.#"}, 2, 1, {0xFF, 0x80}},
    };
    // In the uneven case three pixels go to two targets. The edge at 3 / 2 is taken as 1, so the
    // first target covers one '#' and stays 0xFF, while the second covers '.' and '#', and 127.5
    // rounds up to 0x80.
    for (const Case& c : cases) {
        const Framebuffer f = from_rows(c.frame);
        for (const int off : {0, 7}) {
            // No case has three target pixels, so the array must change size each time.
            std::vector<std::uint32_t> out(3, 0xDEADBEEF);
            render::present_into(f, c.W, c.H, off, off, out, render::Placement::Scaled);
            EXPECT_EQ(out, c.want) << c.name;
        }
    }
    // Channels are averaged apart, and a supersampled 3413 x 1920 frame of one colour stays that
    // colour in every target pixel.
    Framebuffer two(2, 1);
    // Red and green each average 255 and 0 to 127.5, rounded to 0x80; blue averages 0x10 and 0x20
    // to 0x18.
    two.pixels = {0xFF0010, 0x00FF20};
    std::vector<std::uint32_t> out;
    render::present_into(two, 1, 1, 0, 0, out, render::Placement::Scaled);
    EXPECT_EQ(out, std::vector<std::uint32_t>{0x808018});
    Framebuffer big(3413, 1920);
    big.rect(0, 0, 3413, 1920, 0x336699);
    // 3413 / 1000 is not whole, so targets cover differing numbers of pixels; each sum must be
    // divided by its own count to keep the colour.
    render::present_into(big, 1000, 1000, 0, 0, out, render::Placement::Scaled);
    EXPECT_EQ(out, std::vector<std::uint32_t>(1000 * 1000, 0x336699));
    // An empty frame has nothing to average, and the target becomes black.
    render::present_into(Framebuffer(0, 0), 3, 2, 0, 0, out, render::Placement::Scaled);
    EXPECT_EQ(out, std::vector<std::uint32_t>(6, 0));
}

TEST(PresentInto, AsIsOnlyWhenWindowSizedAtOrigin) {
    const Framebuffer f(20, 10);
    EXPECT_TRUE(render::presents_as_is(f, 20, 10, 0, 0));
    EXPECT_FALSE(render::presents_as_is(f, 20, 10, 1, 0));
    // Refused although present_into treats -1 as 0: the answer is yes only for equal size and
    // offsets of exactly 0.
    EXPECT_FALSE(render::presents_as_is(f, 20, 10, 0, -1));
    EXPECT_FALSE(render::presents_as_is(f, 21, 10, 0, 0));
    EXPECT_FALSE(render::presents_as_is(f, 20, 9, 0, 0));
}

TEST(MaskPillarbox, BlacksTheSideBars) {
    struct Case {
        const char* name;
        int x, width;
        Rows want;
    };
    const Case cases[] = {
        {"centred", 2, 4, {"..####..", "..####.."}},
        {"right bar one wider", 1, 4, {".####...", ".####..."}},
        {"no left bar", 0, 6, {"######..", "######.."}},
        {"negative x", -3, 6, {"###.....", "###....."}},
        {"no right bar", 3, 5, {"...#####", "...#####"}},
        {"game area past the right", 5, 100, {".....###", ".....###"}},
        {"whole frame", 0, 8, {"########", "########"}},
        {"zero width", 4, 0, {"........", "........"}},
        {"negative width", 6, -2, {"........", "........"}},
        {"far left", INT32_MIN, INT32_MAX, {"........", "........"}},
        {"far right", INT32_MAX, INT32_MAX, {"........", "........"}},
    };
    constexpr std::uint32_t C = 0x00123456;
    // The kept columns run from x up to x + width, cut to the frame: x = -3 with width 6 keeps
    // columns 0 to 2. In the far right case that sum does not fit in 32 bits, and the frame must
    // still turn black.
    for (const Case& c : cases) {
        Framebuffer fb(8, 2);
        fb.rect(0, 0, 8, 2, C);
        render::mask_pillarbox(fb, c.x, c.width);
        EXPECT_EQ(ascii(fb, C), c.want) << c.name;
    }
    Framebuffer empty(8, 0);
    render::mask_pillarbox(empty, 2, 4);
    EXPECT_TRUE(empty.pixels.empty());
}

TEST(MaskPillarbox, FullHdGameArea) {
    Framebuffer fb = numbered(1920, 1080);
    // Copied first because the mask changes the frame in place. No pixel of numbered is 0, so a
    // kept pixel cannot pass for a bar.
    const Framebuffer before = fb;
    render::mask_pillarbox(fb, 240, 1440);
    for (std::size_t y = 0; y < 1080; ++y)
        for (std::size_t x = 0; x < 1920; ++x) {
            const std::size_t i = y * 1920 + x;
            ASSERT_EQ(fb.pixels[i], (x < 240 || x >= 1680) ? 0u : before.pixels[i]) << x << "," << y;
        }
}

TEST(GameArea, WidthFromHeight) {
    struct Case {
        std::uint32_t height;
        bool pillarbox;
        std::uint32_t want;
    };
    // The width is the height times 16 / 9, or 4 / 3 with the flag set, rounded to the nearest
    // whole number: 480 gives 853.3 and so 853, 600 gives 1066.7 and so 1067.
    const Case cases[] = {{1080, false, 1920}, {1080, true, 1440}, {480, false, 853}, {480, true, 640},
                          {600, false, 1067}, {600, true, 800},  {1, false, 2},     {1, true, 1},
                          {0, false, 0},      {2, true, 3}};
    for (const Case& c : cases) {
        GAME_PILLARBOX = c.pillarbox;
        EXPECT_EQ(render::game_area_width(c.height), c.want) << c.height << " " << c.pillarbox;
    }
    GAME_PILLARBOX = false;
}

TEST(WrapText, Lines) {
    using L = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        L want;
    };
    const std::string twenty(20, 'w');
    // A line takes words while its bytes, with one space between words, stay within the limit. Six
    // bytes, a space and six bytes make 13, so the accented words split at 12. A line feed ends a
    // line rather than separating two, which is why a single one gives one empty line and empty
    // text gives none.
    const Case cases[] = {
        {"fits at the limit", "a bb ccc", 4, {"a bb", "ccc"}},
        {"one word a line", "a bb ccc", 3, {"a", "bb", "ccc"}},
        {"long word stays whole", twenty + " is long", 10, {twenty, "is long"}},
        {"long word after a word", "is " + twenty + " x", 10, {"is", twenty, "x"}},
        {"blank line kept, final line feed adds none", "one\n\ntwo\n", 40, {"one", "", "two"}},
        {"carriage return with the line feed", "line\r\nnext", 40, {"line", "next"}},
        {"empty text", "", 40, {}},
        {"only spaces", "   ", 40, {""}},
        {"only a line feed", "\n", 40, {""}},
        {"two line feeds", "\n\n", 40, {"", ""}},
        {"runs of white space", "  a \t\v\f b  ", 40, {"a b"}},
        {"lone carriage return separates", "a\rb", 40, {"a b"}},
        {"unicode white space", "a\u00A0b\u3000c\u2028d\u0085e", 40, {"a b c d e"}},
        {"no-break look-alikes are not white space", "a\u200Bb", 40, {"a\u200Bb"}},
        {"bytes, not characters", "\u00E9\u00E9\u00E9 \u00E9\u00E9\u00E9", 12, {"\u00E9\u00E9\u00E9", "\u00E9\u00E9\u00E9"}},
        {"bytes fit exactly", "\u00E9\u00E9\u00E9 \u00E9\u00E9\u00E9", 13, {"\u00E9\u00E9\u00E9 \u00E9\u00E9\u00E9"}},
        {"limit zero", "a b", 0, {"a", "b"}},
        {"malformed bytes stay in words", "a\xFF b", 40, {"a\xFF b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render::wrap_text(c.text, c.limit), c.want) << c.name;
}

TEST(FormatTime, MinutesAndSeconds) {
    struct Case {
        std::uint64_t ticks;
        const char* want;
    };
    // 24 ticks make a second and the remainder is dropped, so 23 still reads 00:00. Minutes never
    // turn into hours and may need more than two digits. The largest tick count shows that no step
    // may narrow to 32 bits.
    const Case cases[] = {{0, "00:00"},       {23, "00:00"},         {24, "00:01"},
                          {1439, "00:59"},    {1440, "01:00"},       {24 * 61, "01:01"},
                          {59 * 1440 + 24 * 59, "59:59"}, {60 * 1440, "60:00"}, {100 * 1440, "100:00"},
                          {UINT64_MAX, "12810238940076077:30"}};
    for (const Case& c : cases)
        EXPECT_EQ(render::format_time(c.ticks), c.want) << c.ticks;
}

TEST(AssetRoot, Lookup) {
    const auto built = std::filesystem::path(VK_SOURCE_DIR) / "assets";
    // Repeats the fallback rule, so the wanted path is right whether or not the source folder
    // exists on the machine running the test.
    const auto fallback = std::filesystem::is_directory(built) ? built : std::filesystem::path("assets");
    struct Case {
        const char* name;
        const char* env;  // nullptr: unset
        std::filesystem::path want;
    };
    const Case cases[] = {
        {"set", "/srv/vk-assets", "/srv/vk-assets"},
        {"set to UTF-8", "/srv/\xC3\xA9", "/srv/\xC3\xA9"},
        {"not UTF-8", "/srv/\xFF", fallback},
        {"unset", nullptr, fallback},
    };
    for (const Case& c : cases) {
        // The variable changes from case to case, so asset_root has to read it on each call. A
        // value that is not UTF-8 is treated as if it were unset.
        if (c.env)
            ::setenv("VORNAKEL_ASSETS", c.env, 1);
        else
            ::unsetenv("VORNAKEL_ASSETS");
        EXPECT_EQ(render::asset_root(), c.want) << c.name;
    }
    ::unsetenv("VORNAKEL_ASSETS");
}

}  // namespace
}  // namespace vornakel
