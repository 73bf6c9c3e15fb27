// The hotkey editor's icons: the decoder run for an image of the installation, the cache of
// results and failures by name and size, and the area filter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app.hpp"
#include "core/files.hpp"
#include "fixtures/stub_decoder.hpp"
#include "hud_icons.hpp"
#include "memory_retail.hpp"
#include "test_app.hpp"
#include "video.hpp"

namespace qm_view {
namespace {

namespace stub = vornakel::fixtures::stub_decoder;
using testing_app::MemoryRetail;
using vornakel::Bytes;
using vornakel::DdsImage;

// The comma expression installs the stub while the globals are initialised and then yields true,
// so the stub is in place before a test body runs.
const bool stub_installed = (stub::install(), true);

const std::string MOVE = "cmdicons_move.png";
// Callers and cache keys use the bare file name; the image itself is read from this folder of the
// installation.
const std::string MOVE_PATH = "webui/dist/lib/images/cmdicons_move.png";

// Thirteen arguments: one frame, scaled to 128 x 128 and written to standard output as raw RGBA,
// which makes 128 x 128 x 4 = 65536 bytes. The input path is at index 3, where the test below
// picks it up.
std::vector<std::string> expected_args(const std::string& input) {
    return {"-v", "error", "-i", input, "-frames:v", "1", "-vf", "scale=128:128", "-f", "rawvideo", "-pix_fmt",
            "rgba", "-"};
}

// The icon the stub's first frame makes: its bytes R, G, B, A per pixel.
DdsImage stub_icon() {
    const Bytes b = stub::pattern(0, ICON_DECODE_BYTES);
    DdsImage img;
    img.width = img.height = 128;
    // Each four bytes become one number with alpha on top: 1, 2, 3, 4 give 0x04010203.
    for (std::size_t i = 0; i < b.size(); i += 4)
        img.pixels.push_back(std::uint32_t{b[i + 3]} << 24 | std::uint32_t{b[i]} << 16 | std::uint32_t{b[i + 1]} << 8 |
                             b[i + 2]);
    return img;
}

class HotkeyIcons : public ::testing::Test {
protected:
    // The stub's mode, its list of runs and the environment outlive a single test, so they are
    // reset here. The four bytes stored as the image are not a whole PNG; the stub gives its
    // pattern without needing one.
    void SetUp() override {
        ASSERT_TRUE(stub_installed);
        stub::set_mode("ok");
        stub::clear_runs();
        ::unsetenv("VK_ICON_FILTER");
        files.files[MOVE_PATH] = Bytes{0x89, 'P', 'N', 'G'};
        files.attach(app);
    }
    // Runs even when an assertion ends a test early, so neither a filter nor the shortened time
    // limit of the failure test reaches the next one.
    void TearDown() override {
        ::unsetenv("VK_ICON_FILTER");
        vornakel::video::set_decoder_time_limit(std::chrono::seconds(30));
    }

    // The order of the members matters: app refers to what t owns and so has to be initialised
    // after it.
    testing_app::TestApp t;
    App& app = t.app();
    MemoryRetail files;
};

TEST_F(HotkeyIcons, OneRunWithTheFixedArgumentsGivesThe128SquareAndLeavesNoScratchFile) {
    const auto icon = app.hotkey_icon(MOVE, 96, 96);
    ASSERT_TRUE(icon.has_value());
    // The request was for 96 x 96, but without the filter the icon stays the decoder's 128 square.
    // The requested size shows in the cache key alone.
    EXPECT_EQ(icon->width, 128u);
    EXPECT_EQ(icon->height, 128u);
    EXPECT_EQ(icon->pixels, stub_icon().pixels);

    const auto runs = stub::runs();
    // The counts are asserted before the input path is taken from index 3.
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), 13u);
    const std::filesystem::path input = runs[0][3];
    EXPECT_EQ(input.filename(), "still.png");
    EXPECT_TRUE(input.is_absolute());
    EXPECT_EQ(runs[0], expected_args(input.string()));
    EXPECT_EQ(icon_decode_args(input), runs[0]);
    // The input was a scratch file for the decoder, and its folder has to be gone by the time the
    // call returns.
    EXPECT_TRUE(stub::scratch_folders().empty());
    EXPECT_EQ(files.reads(MOVE_PATH), 1u);
    ASSERT_TRUE(app.hotkey_icons.contains("cmdicons_move.png@96x96"));
}

TEST_F(HotkeyIcons, EachNameAndSizeDecodesOnceAndLaterFramesStartNothing) {
    // One frame asks three times, but for two different sizes.
    const auto frame = [&] {
        EXPECT_TRUE(app.hotkey_icon(MOVE, 96, 96));
        EXPECT_TRUE(app.hotkey_icon(MOVE, 128, 128));
        EXPECT_TRUE(app.hotkey_icon(MOVE, 96, 96));
    };
    frame();
    // Each size reads the image and runs the decoder for itself, though both results are the same
    // 128 square.
    EXPECT_EQ(stub::runs().size(), 2u);
    EXPECT_EQ(files.reads(MOVE_PATH), 2u);
    frame();
    frame();
    EXPECT_EQ(stub::runs().size(), 2u);
    EXPECT_EQ(files.reads(MOVE_PATH), 2u);
    EXPECT_EQ(app.hotkey_icons.size(), 2u);
    // The caller's copy is its own.
    auto mine = app.hotkey_icon(MOVE, 96, 96);
    mine->pixels.clear();
    EXPECT_EQ(app.hotkey_icon(MOVE, 96, 96)->pixels.size(), 128u * 128u);
}

TEST_F(HotkeyIcons, EveryFailureIsNoIconAndIsTriedOncePerKey) {
    // Ends the hanging decoder after 0.3 seconds, which keeps its case well within the five
    // seconds checked below.
    vornakel::video::set_decoder_time_limit(std::chrono::milliseconds(300));
    struct Case {
        const char* what;
        const char* mode;
        std::string name;
        bool install;
        std::size_t runs;
    };
    const Case cases[] = {
        {"a failing decoder", "fail", MOVE, true, 1},
        {"short output", "short", MOVE, true, 1},
        {"a hanging decoder", "hang", MOVE, true, 1},
        {"a missing image", "ok", "cmdicons_none.png", true, 0},
        {"an empty image", "ok", "cmdicons_empty.png", true, 0},
        {"no installation", "ok", MOVE, false, 0},
    };
    for (const Case& c : cases) {
        // A new app for each case starts with an empty cache. Several cases share one key, and a
        // failure remembered from the case before would keep the next from being tried.
        testing_app::TestApp fresh;
        MemoryRetail retail;
        retail.files[MOVE_PATH] = Bytes{1, 2, 3};
        retail.files["webui/dist/lib/images/cmdicons_empty.png"] = Bytes{};
        if (c.install)
            retail.attach(fresh.app());
        stub::set_mode(c.mode);
        stub::clear_runs();
        const auto started = std::chrono::steady_clock::now();
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_FALSE(fresh->hotkey_icon(c.name, 64, 64)) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.what;
        EXPECT_EQ(stub::runs().size(), c.runs) << c.what;
        // A missing or empty image costs one read and no decoder run; without an installation
        // there is not even a read.
        EXPECT_EQ(retail.total_reads(), c.install ? 1u : 0u) << c.what;
        // The failure is cached as an entry without a picture, which is what keeps the second and
        // third frame from trying again.
        ASSERT_EQ(fresh->hotkey_icons.size(), 1u) << c.what;
        EXPECT_FALSE(fresh->hotkey_icons.begin()->second) << c.what;
        EXPECT_TRUE(stub::scratch_folders().empty()) << c.what;
    }
}

TEST_F(HotkeyIcons, TheAreaFilterMakesTheRequestedSizeOnlyWhenSwitchedOnExactly) {
    struct Case {
        const char* filter;  // nullptr: unset
        std::int32_t w, h;
        std::uint32_t out_w, out_h;
    };
    // Only the exact text "area" switches the filter on; a capital or a trailing blank leaves it
    // off. Sizes below 1 are raised to 1, so -5 x 40 gives 1 x 40, and 200 x 96 enlarges one side
    // while it shrinks the other.
    const Case cases[] = {
        {nullptr, 32, 32, 128, 128}, {"Area", 32, 32, 128, 128}, {"area ", 32, 32, 128, 128},
        {"area", 0, 0, 1, 1},        {"area", -5, 40, 1, 40},    {"area", 64, 32, 64, 32},
        {"area", 128, 128, 128, 128}, {"area", 200, 96, 200, 96}, {"area", 128, 64, 128, 64},
    };
    for (const Case& c : cases) {
        // The cache key has the name and size but not the filter, so in a shared app the later 32
        // x 32 cases would just get the first one's result.
        testing_app::TestApp fresh;
        files.attach(fresh.app());
        if (c.filter)
            ::setenv("VK_ICON_FILTER", c.filter, 1);
        else
            ::unsetenv("VK_ICON_FILTER");
        const auto icon = fresh->hotkey_icon(MOVE, c.w, c.h);
        const std::string what = std::string(c.filter ? c.filter : "unset") + " " + std::to_string(c.w);
        ASSERT_TRUE(icon.has_value()) << what;
        EXPECT_EQ(icon->width, c.out_w) << what;
        EXPECT_EQ(icon->height, c.out_h) << what;
        EXPECT_EQ(icon->pixels.size(), std::size_t{c.out_w} * c.out_h) << what;
        // At 128 x 128 the pixels have to be exactly the decoded ones, with the filter on or off.
        if (c.out_w == 128 && c.out_h == 128) {
            EXPECT_EQ(icon->pixels, stub_icon().pixels) << what;
        }
    }
}

// A 128 x 128 source whose four 64 x 64 quarters are filled by `quarter(q, x, y)`.
template <typename F>
DdsImage quarters(F quarter) {
    DdsImage img;
    img.width = img.height = 128;
    img.pixels.resize(128 * 128);
    // Quarters are numbered row by row: x = 70, y = 10 gives 0 x 2 + 1 = 1, with the place (6, 10)
    // inside it.
    for (std::uint32_t y = 0; y < 128; ++y)
        for (std::uint32_t x = 0; x < 128; ++x)
            img.pixels[y * 128 + x] = quarter((y / 64) * 2 + x / 64, x % 64, y % 64);
    return img;
}

TEST(HotkeyIconArea, TwoByTwoAveragesWeighColoursByAlpha) {
    struct Case {
        const char* what;
        std::uint32_t a, b;  // the two colours of a quarter, in alternate columns
        std::uint32_t expected;
    };
    // For the half-clear green, alpha is (128 + 255) / 2 = 191.5, rounded to 192 (C0). Green
    // weighed by its alpha averages 64, and 64 x 255 / 192 = 85 (55). For the red beside clear
    // blue, alpha 127.5 rounds to 128, so red comes back as 127.5 x 255 / 128 = 254 (FE).
    const Case cases[] = {
        {"one opaque colour", 0xFF102030, 0xFF102030, 0xFF102030},
        {"two opaque colours", 0xFF000000, 0xFFFF0000, 0xFF800000},  // 127.5 rounds up
        {"opaque red beside clear blue: the blue does not tint", 0xFFFF0000, 0x000000FF, 0x80FE0000},
        {"half-clear green beside opaque black", 0x8000FF00, 0xFF000000, 0xC0005500},
        {"all clear", 0x00FFFFFF, 0x00123456, 0x00000000},
        // Alpha 0.5 rounds to 1, and the colours come back through that rounded alpha.
        {"nearly clear", 0x00FFFFFF, 0x01FFFFFF, 0x01808080},
    };
    for (const Case& c : cases) {
        // Quarter q holds the case's colours in columns, and quarter 3 keeps them apart from
        // the others with its own colour.
        const DdsImage src = quarters([&](std::uint32_t q, std::uint32_t x, std::uint32_t) {
            if (q == 3)
                return 0xFF0000FFu;
            return x % 2 == 0 ? c.a : c.b;
        });
        // Each target pixel covers exactly one quarter with 32 columns of either colour, so the
        // two weigh the same.
        const DdsImage out = area_resample(src, 2, 2);
        ASSERT_EQ(out.width, 2u) << c.what;
        ASSERT_EQ(out.height, 2u) << c.what;
        for (std::size_t q = 0; q < 3; ++q)
            EXPECT_EQ(out.pixels[q], c.expected) << c.what << " quarter " << q;
        EXPECT_EQ(out.pixels[3], 0xFF0000FFu) << c.what;
    }
}

TEST(HotkeyIconArea, FootprintsWeighPartlyCoveredPixelsByTheirShare) {
    // 128 -> 3 columns: each footprint is 42.67 pixels wide, so column 42 counts two thirds to
    // the first target and one third to the second. Only column 42 is white.
    DdsImage src;
    src.width = src.height = 128;
    src.pixels.assign(128 * 128, 0xFF000000);
    // The column is white in each row, so averaging the whole height into one row does not change
    // its share.
    for (std::uint32_t y = 0; y < 128; ++y)
        src.pixels[y * 128 + 42] = 0xFFFFFFFF;
    const DdsImage out = area_resample(src, 3, 1);
    ASSERT_EQ(out.pixels.size(), 3u);
    // 255 x (2/3) / (128/3) = 3.98 and 255 x (1/3) / (128/3) = 1.99.
    EXPECT_EQ(out.pixels[0], 0xFF040404u);
    EXPECT_EQ(out.pixels[1], 0xFF020202u);
    // The third footprint starts at 85.33, well past column 42, and stays black.
    EXPECT_EQ(out.pixels[2], 0xFF000000u);
    // One faint white column in four: the alpha rounds to 0, and the pixel is transparent black.
    for (std::size_t i = 0; i < src.pixels.size(); ++i)
        src.pixels[i] = i % 4 == 0 ? 0x01FFFFFFu : 0u;
    EXPECT_EQ(area_resample(src, 2, 2).pixels, std::vector<std::uint32_t>(4, 0u));
    // Up-sampling a single pixel fills every target with it.
    DdsImage one;
    one.width = one.height = 1;
    one.pixels = {0x80406080};
    const DdsImage big = area_resample(one, 3, 2);
    EXPECT_EQ(big.pixels, std::vector<std::uint32_t>(6, 0x80406080));
}

TEST(HotkeyIconOutput, OnlyAFullSquareOfOutputCounts) {
    // One byte short of the square is no icon at all; the missing byte is not filled in.
    EXPECT_FALSE(icon_from_output(Bytes(ICON_DECODE_BYTES - 1, 7)));
    Bytes full(ICON_DECODE_BYTES + 9, 0);
    full[0] = 1, full[1] = 2, full[2] = 3, full[3] = 4;
    full[ICON_DECODE_BYTES] = 0xEE;  // past the square: ignored
    const auto icon = icon_from_output(full);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixels[0], 0x04010203u);
    EXPECT_EQ(icon->pixels[1], 0u);
    EXPECT_FALSE(icon_from_run(std::nullopt, false, 128, 128));
    // The key holds the sizes as requested, before they are raised to 1, so -1 and 1 make separate
    // entries.
    EXPECT_EQ(icon_cache_key("a.png", -1, 300), "a.png@-1x300");
}

// The real decoder on a small PNG it wrote itself; only where ffmpeg is installed.
TEST_F(HotkeyIcons, TheRealDecoderGivesTheImageScaledToTheSquare) {
    if (!std::filesystem::exists("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "no /usr/bin/ffmpeg";
    const std::filesystem::path png = stub::scratch_root() / "red.png";
    // The command goes through the shell, so the path stands in single quotes.
    const std::string make = "/usr/bin/ffmpeg -v error -y -f lavfi -i color=c=0xFF0000:s=16x16 -frames:v 1 '" +
                             png.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const auto bytes = vornakel::read_file(png, 1 << 20);
    // The file is removed before the read is asserted, so a failed read leaves nothing behind.
    std::filesystem::remove(png);
    ASSERT_TRUE(bytes.has_value());
    files.files[MOVE_PATH] = *bytes;
    // Switches from the stub's pattern to the installed decoder; the next test's SetUp sets the
    // mode back to "ok".
    stub::set_mode("real");
    const auto icon = app.hotkey_icon(MOVE, 48, 48);
    ASSERT_TRUE(icon.has_value());
    // 48 x 48 was asked for, but with the filter unset the result is still the 128 square. The
    // checks below index its middle and last pixel, so the size is asserted first.
    ASSERT_EQ(icon->pixels.size(), 128u * 128u);
    // The colour source goes through YUV, so red comes back a little off full strength.
    for (std::uint32_t p : {icon->pixels.front(), icon->pixels[64 * 128 + 64], icon->pixels.back()}) {
        EXPECT_EQ(p >> 24, 0xFFu) << std::hex << p;
        EXPECT_GE(p >> 16 & 0xFF, 0xF0u) << std::hex << p;
        EXPECT_LE(p & 0xFFFF, 0x1010u) << std::hex << p;
    }
}

}  // namespace
}  // namespace qm_view
