// Render calibration fixtures: which files load, what every broken part of one does, the sample
// widening of both kinds, and the memory one parse may take.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "calibration.hpp"
#include "fixtures/calibration.hpp"
#include "fixtures/counting_new.hpp"
#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"

namespace vornakel {
namespace {

namespace fx = fixtures;
using calibration::parse;

// Nothing here ties the sample count to w * h * 3, so a case can build a mismatch on purpose.
fx::VkalFile file(std::uint8_t kind, std::uint32_t w, std::uint32_t h, std::vector<std::int16_t> samples = {}) {
    fx::VkalFile f;
    f.kind = kind;
    f.width = w;
    f.height = h;
    f.samples = std::move(samples);
    return f;
}
// The stream arrives already compressed and stands in for the samples, which stay empty. That lets
// a test store bytes no sample list could give, such as a damaged stream or one that inflates to
// the wrong length.
fx::VkalFile with_stream(std::uint8_t kind, std::uint32_t w, std::uint32_t h, Bytes stream) {
    fx::VkalFile f = file(kind, w, h);
    f.stream = std::move(stream);
    return f;
}
// 2 x 1 pixels of three samples make six. All values lie within -128..127, so both kinds can hold
// them, and the negative ones show up a missing sign extension.
fx::VkalFile two_pixels(std::uint8_t kind) { return file(kind, 2, 1, {-1, 0, 1, 127, -128, 5}); }

TEST(Calibration, BothKindsLoadAndWidenTheirSamples) {
    for (std::uint8_t kind : {1, 2}) {
        const auto f = parse(fx::vkal_bytes(two_pixels(kind)));
        ASSERT_TRUE(f) << int{kind};
        EXPECT_EQ(f->width, 2u);
        EXPECT_EQ(f->height, 1u);
        EXPECT_EQ(f->samples, (std::vector<std::int16_t>{-1, 0, 1, 127, -128, 5})) << int{kind};
    }
    // The raw bytes: kind 1's 0xFF is -1, kind 2's FF 7F is 32767 and 00 80 is -32768.
    fx::VkalFile one = with_stream(1, 1, 1, fx::zlib_compress(Bytes{0xFF, 0x80, 0x7F}));
    // One pixel takes three bytes of kind 1 but six of kind 2, low byte first: FE FF is 0xFFFE,
    // which is -2.
    auto f = parse(fx::vkal_bytes(one));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->samples, (std::vector<std::int16_t>{-1, -128, 127}));
    fx::VkalFile two = with_stream(2, 1, 1, fx::zlib_compress(Bytes{0xFF, 0x7F, 0x00, 0x80, 0xFE, 0xFF}));
    f = parse(fx::vkal_bytes(two));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->samples, (std::vector<std::int16_t>{32767, -32768, -2}));
}

TEST(Calibration, TheFileMustHoldTheDigestAndMayHoldMore) {
    const Bytes exact = fx::vkal_bytes(two_pixels(1));
    ASSERT_TRUE(parse(exact));
    // Without trailing bytes the file has nothing to spare, so losing a single byte must refuse
    // it.
    EXPECT_FALSE(parse(ByteSpan(exact).first(exact.size() - 1)));
    fx::VkalFile longer = two_pixels(1);
    longer.trailing = {1, 2, 3, 4, 5};
    EXPECT_TRUE(parse(fx::vkal_bytes(longer)));
    // 48 bytes or fewer never load, even with a matching digest of an empty stream.
    EXPECT_FALSE(parse(ByteSpan(exact).first(48)));
    EXPECT_FALSE(parse(Bytes{}));
}

TEST(Calibration, BrokenPartsGiveNoFixture) {
    struct Case {
        const char* what;
        fx::VkalFile file;
    };
    // Six samples are just what 2 x 1 pixels need, so the cases using them differ from a loadable
    // file in the named part.
    const std::vector<std::int16_t> six{1, 2, 3, 4, 5, 6};
    Bytes corrupt = fx::zlib_compress(fx::vkal_sample_bytes(1, six));
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt.back() ^= 0xFF;  // the Adler-32 too, so no lucky stream passes
    fx::VkalFile bad_digest = file(1, 2, 1, six);
    bad_digest.break_digest = true;
    fx::VkalFile past_file = file(1, 2, 1, six);
    // 100000 is more than the file holds but far below the limit tried next, so missing bytes are
    // the reason to refuse it.
    past_file.declared_length = 100000;
    fx::VkalFile past_limit = file(1, 2, 1, six);
    past_limit.declared_length = 64'000'001;
    // The oversized sides come with 10001 * 3 = 30003 samples, so the count agrees with the header
    // and only the side is out of range. The short and long cases give 5 and 7 bytes where 6 are
    // due; kind 2 needs 12 and gets 6.
    const Case cases[] = {
        {"width 0", file(1, 0, 1)},
        {"width 10001", file(1, 10001, 1, std::vector<std::int16_t>(30003))},
        {"height 10001", file(1, 1, 10001, std::vector<std::int16_t>(30003))},
        {"kind 3", file(3, 2, 1, six)},
        {"kind 0", file(0, 2, 1, six)},
        {"corrupt zlib", with_stream(1, 2, 1, corrupt)},
        {"not zlib at all", with_stream(1, 2, 1, Bytes{1, 2, 3, 4, 5, 6, 7})},
        {"bad digest", bad_digest},
        {"inflates short", file(1, 2, 1, {1, 2, 3, 4, 5})},
        {"inflates long", file(1, 2, 1, {1, 2, 3, 4, 5, 6, 7})},
        {"kind 2 holding kind 1 bytes", with_stream(2, 2, 1, fx::zlib_compress(fx::vkal_sample_bytes(1, six)))},
        {"length past the file", past_file},
        {"length past the limit", past_limit},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(parse(fx::vkal_bytes(c.file))) << c.what;
    Bytes magic = fx::vkal_bytes(two_pixels(1));
    magic[3] = 'X';
    EXPECT_FALSE(parse(magic));
}

TEST(Calibration, TheLargestSidePassesTheHeader) {
    // 10000 is still accepted while 10001 is refused above. The samples are nonzero so that a tail
    // left at zero would fail the check of the last one.
    fx::VkalFile wide = file(1, 10000, 1, std::vector<std::int16_t>(30000, -3));
    const auto f = parse(fx::vkal_bytes(wide));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width, 10000u);
    EXPECT_EQ(f->samples.size(), 30000u);
    EXPECT_EQ(f->samples.back(), -3);
}

TEST(Calibration, ParseTakesOnlyTheSamplesAndASmallStreamNeverABigBuffer) {
    const fx::VkalFile big = file(2, 640, 360, std::vector<std::int16_t>(640 * 360 * 3, 7));
    const Bytes bytes = fx::vkal_bytes(big);
    // Building the fixture allocates too, so the counters are cleared only once its bytes are
    // ready.
    fx::requested_bytes = 0;
    fx::largest_request = 0;
    auto f = parse(bytes);
    // Copied before the assertions, so that nothing they allocate is counted.
    const std::size_t requested = fx::requested_bytes;
    ASSERT_TRUE(f);
    // 640 * 360 * 3 samples of two bytes are 1,382,400 bytes: room for the result and no second
    // buffer.
    EXPECT_LE(requested, std::size_t{640} * 360 * 6);

    // 10000 x 10000 of kind 2 from a stream of a few bytes: it would need 600 MB.
    const Bytes claim = fx::vkal_bytes(with_stream(2, 10000, 10000, fx::zlib_compress(Bytes(16, 0))));
    fx::largest_request = 0;
    EXPECT_FALSE(parse(claim));
    // Both sides are within the allowed range, so the header alone does not rule the claim out.
    // The bound of 1 MiB per request shows that the claimed size is not allocated first.
    EXPECT_LT(fx::largest_request.load(), std::size_t{1} << 20);

    // A stream that inflates far past the expected size stops at the buffer's end.
    const Bytes bomb = fx::vkal_bytes(with_stream(1, 4, 4, fx::zlib_compress(Bytes(1 << 20, 0))));
    fx::largest_request = 0;
    EXPECT_FALSE(parse(bomb));
    // 4 * 4 * 3 = 48 samples at two bytes each allow 96 bytes, although the stream inflates to 1
    // MiB.
    EXPECT_LE(fx::largest_request.load(), std::size_t{4} * 4 * 3 * 2);
}

TEST(Calibration, LoadReadsOnlyKnownIdsFromTheFolder) {
    fx::TempDir dir;
    fx::write_vkal(dir.path(), "130637", two_pixels(2));
    fx::write_vkal(dir.path(), "134843", two_pixels(1));
    // Valid files under unknown names are never read.
    for (const char* id : {"123456", "13063", "1306370", "", "130637 "})
        fx::write_vkal(dir.path(), id, two_pixels(1));
    fx::TempDir empty;

    EXPECT_TRUE(calibration::load_from(dir.path(), "130637"));
    EXPECT_TRUE(calibration::load_from(dir.path(), "134843"));
    EXPECT_FALSE(calibration::load_from(empty.path(), "130637"));
    // A known id cut short, extended or followed by a space must fail too, so the match has to be
    // exact.
    for (const char* id : {"123456", "13063", "1306370", "", "130637 "}) {
        EXPECT_FALSE(calibration::known_id(id)) << id;
        EXPECT_FALSE(calibration::load_from(dir.path(), id)) << id;
    }
    // A folder in the place of the file, and an oversized sparse file.
    std::filesystem::create_directories(dir.path() / "130704.vkal");
    EXPECT_FALSE(calibration::load_from(dir.path(), "130704"));
    // The front of the file is still complete, and trailing bytes alone do not stop a load, so
    // this one is refused for its size.
    std::filesystem::resize_file(fx::write_vkal(dir.path(), "130712", two_pixels(1)), 64'000'001);
    EXPECT_FALSE(calibration::load_from(dir.path(), "130712"));

    ::setenv("VK_CALIBRATION_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(calibration::fixture_folder(), dir.path());
    const auto f = calibration::load("130637");
    ::unsetenv("VK_CALIBRATION_DIR");
    // The variable is unset before this check because a failed ASSERT leaves the test at once and
    // would let the setting leak into later tests.
    ASSERT_TRUE(f);
    EXPECT_EQ(f->samples.front(), -1);
    EXPECT_EQ(calibration::fixture_folder().filename(), "calibration");
}

}  // namespace
}  // namespace vornakel
