/*
 * Checks a WebM reader by building byte strings from small EBML pieces and comparing what comes
 * back with expected facts. Most inputs are made in memory and go straight to parse_webm, which
 * gives either the facts of the clip or an error text. The size and float decoders are also called
 * on their own, and probe_info is given paths to reach the same parsing through the file system.
 * The last test encodes real clips with ffmpeg, so the reader is also held against bytes that the
 * fixtures did not write.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "fixtures/fifo.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/webm.hpp"
#include "video.hpp"

namespace {

using namespace vornakel::fixtures::webm;
using vornakel::Bytes;
using vornakel::video::parse_webm;

// These ids keep their length marker bits, so each is written out as the same four bytes it shows
// here; the Segment id appears as 0x18 0x53 0x80 0x67 in a handwritten input further down.
constexpr std::uint32_t SEGMENT = 0x18538067;
constexpr std::uint32_t INFO = 0x1549A966;
constexpr std::uint32_t TRACKS = 0x1654AE6B;
constexpr std::uint32_t CLUSTER = 0x1F43B675;

// The rows follow the order in which a parse can fail: first the magic, then the header's size,
// then the search for a Segment among the elements after the header. The exact text is compared,
// so rewording an error or reordering the checks shows up here.
TEST(WebmProbe, HeaderErrors) {
    struct Case {
        const char* name;
        Bytes in;
        std::string error;
    };
    const std::string not_ebml = "not EBML/WebM (missing 0x1A45DFA3)";
    std::vector<Case> cases = {
        {"empty", {}, not_ebml},
        {"three bytes", {0x1A, 0x45, 0xDF}, not_ebml},
        {"other magic", {0x1A, 0x45, 0xDF, 0xA4, 0x80}, not_ebml},
        {"magic alone", {0x1A, 0x45, 0xDF, 0xA3}, "truncated EBML size"},
        {"size zero byte", {0x1A, 0x45, 0xDF, 0xA3, 0x00}, "truncated EBML size"},
        {"header unknown size", cat({id(0x1A45DFA3), unknown_size()}), "EBML header with unknown size"},
        {"header then end", ebml_header(), "WebM has no Segment"},
        {"bad id after header", cat({ebml_header(), Bytes{0x05}}), "truncated EBML id"},
        {"cut id after header", cat({ebml_header(), Bytes{0x1F, 0x43}}), "truncated EBML id"},
        {"unknown-size element before segment",
         cat({ebml_header(), element_unknown(0xEC, {}), element(SEGMENT, {})}), "WebM has no Segment"},
        {"header running past end", cat({id(0x1A45DFA3), size(100), Bytes{1, 2}}), "WebM has no Segment"},
    };
    for (const auto& c : cases) {
        auto r = parse_webm(c.in);
        // ASSERT leaves the test at the first input that parses, because there is no error to read
        // from a success.
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;
    }
}

// An EBML size starts with a marker: the place of the first set bit gives the length in bytes, and
// the bits after it give the value. For 0x40 0x02 the marker is the second bit, so two bytes are
// used and the value is 2. Value bits that are all ones mean an unknown size. 0x20 asks for three
// bytes, so two are not enough, and 0x00 has no marker at all.
TEST(WebmProbe, ReadSize) {
    struct Case {
        const char* name;
        Bytes in;
        // Kept apart from the value because an unknown size is a successful read with no value,
        // while a failed read gives no result at all.
        bool ok;
        std::optional<std::uint64_t> value;
        std::size_t length;
    };
    std::vector<Case> cases = {
        {"one byte", {0x85}, true, 5, 1},
        {"one byte unknown", {0xFF}, true, std::nullopt, 1},
        {"two bytes", {0x40, 0x02}, true, 2, 2},
        {"two bytes unknown", {0x7F, 0xFF}, true, std::nullopt, 2},
        {"eight bytes unknown", {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true, std::nullopt, 8},
        {"eight bytes", {0x01, 0, 0, 0, 0, 0, 0x01, 0x00}, true, 256, 8},
        {"zero byte", {0x00}, false, std::nullopt, 0},
        {"cut", {0x20, 0x01}, false, std::nullopt, 0},
        {"empty", {}, false, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        auto r = vornakel::video::read_size(c.in, 0);
        ASSERT_EQ(r.has_value(), c.ok) << c.name;
        if (!r)
            continue;
        EXPECT_EQ(r->value, c.value) << c.name;
        EXPECT_EQ(r->length, c.length) << c.name;
    }
}

// The number of bytes picks the format. 0x41480000 has exponent 130 - 127 = 3 and fraction 1.5625,
// giving 1.5625 * 8 = 12.5. Exact comparison is fine because 12.5 has an exact binary form in both
// widths.
TEST(WebmProbe, ReadFloat) {
    EXPECT_EQ(vornakel::video::read_float({}), 0.0);
    EXPECT_EQ(vornakel::video::read_float(Bytes{0x41, 0x48, 0x00, 0x00}), 12.5);  // single
    EXPECT_EQ(vornakel::video::read_float(Bytes{0x40, 0x29, 0, 0, 0, 0, 0, 0}), 12.5);
    EXPECT_EQ(vornakel::video::read_float(Bytes{0x01, 0x00}), 256.0);  // other length: integer
}

// A duration counts ticks of timecode_scale nanoseconds, so milliseconds are duration * scale /
// 1,000,000. 2500 ticks at 1000 give 2.5 ms, expected as 3; rounding halves to even would give 2,
// and would turn 12.5 into 12 instead of 13. Durations that are negative, NaN or as long as ten
// days are dropped without failing the parse.
TEST(WebmProbe, HeadFacts) {
    struct Case {
        const char* name;
        Bytes in;
        std::optional<std::uint64_t> duration_ms;
        std::string codec;
        // Zero means that no size was found. A later track replaces just the sizes it carries: in
        // the VP9 row width becomes 160, while height 200 and the 640 by 400 display size stay
        // from the earlier track.
        std::uint32_t width, height, display_width, display_height;
        std::uint64_t video_tracks, audio_tracks, clusters;
        bool has_audio;
    };
    std::vector<Case> cases = {
        {"vp9 with sound",
         file({.duration = 90000.0, .tracks = {{.type = 1, .codec = "V_VP9", .width = 64, .height = 48},
                                               {.type = 2, .codec = "A_VORBIS"}},
               .clusters = 3}),
         90000, "V_VP9", 64, 48, 64, 48, 1, 1, 3, true},
        {"half rounds away from zero", file({.duration = 12.5, .timecode_scale = 1'000'000}), 13, "unknown",
         0, 0, 0, 0, 0, 0, 0, false},
        {"scale zero is the default", file({.duration = 40.0, .timecode_scale = 0}), 40, "unknown", 0, 0, 0,
         0, 0, 0, 0, false},
        {"scale in microseconds", file({.duration = 2500.0, .timecode_scale = 1000}), 3, "unknown", 0, 0, 0,
         0, 0, 0, 0, false},
        {"ten days is too long", file({.duration = 864'000'000.0}), std::nullopt, "unknown", 0, 0, 0, 0, 0, 0,
         0, false},
        {"negative", file({.duration = -1.0}), std::nullopt, "unknown", 0, 0, 0, 0, 0, 0, 0, false},
        {"nan", file({.duration = std::nan("")}), std::nullopt, "unknown", 0, 0, 0, 0, 0, 0, 0, false},
        {"vp9 wins over an earlier codec; last sizes win",
         file({.tracks = {{.type = 1, .codec = "V_MPEG4/ISO/AVC", .width = 320, .height = 200,
                           .display_width = 640, .display_height = 400},
                          {.type = 1, .codec = "V_VP9", .width = 160}}}),
         std::nullopt, "V_VP9", 160, 200, 640, 400, 2, 0, 0, false},
        {"first codec kept unless vp9 or av1",
         file({.tracks = {{.type = 1, .codec = "V_VP8"}, {.type = 1, .codec = "V_THEORA"}}}), std::nullopt,
         "V_VP8", 0, 0, 0, 0, 2, 0, 0, false},
        {"other track types add nothing", file({.tracks = {{.type = 17, .codec = "S_TEXT/UTF8"}}}),
         std::nullopt, "unknown", 0, 0, 0, 0, 0, 0, 0, false},
        {"empty segment", cat({ebml_header(), element(SEGMENT, {})}), std::nullopt, "unknown", 0, 0, 0, 0, 0,
         0, 0, false},
    };
    for (const auto& c : cases) {
        auto r = parse_webm(c.in);
        // The streamed message is evaluated only when the assertion fails, so error() is not
        // touched on a successful parse.
        ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error();
        EXPECT_EQ(r->duration_ms, c.duration_ms) << c.name;
        EXPECT_EQ(r->codec, c.codec) << c.name;
        EXPECT_EQ(r->width, c.width) << c.name;
        EXPECT_EQ(r->height, c.height) << c.name;
        EXPECT_EQ(r->display_width, c.display_width) << c.name;
        EXPECT_EQ(r->display_height, c.display_height) << c.name;
        EXPECT_EQ(r->video_tracks, c.video_tracks) << c.name;
        EXPECT_EQ(r->audio_tracks, c.audio_tracks) << c.name;
        EXPECT_EQ(r->clusters, c.clusters) << c.name;
        EXPECT_EQ(r->has_audio, c.has_audio) << c.name;
        EXPECT_EQ(r->size, c.in.size()) << c.name;
    }
}

TEST(WebmProbe, SegmentBoundsAndDamage) {
    Bytes tracks = element(TRACKS, track_entry({.type = 1, .codec = "V_VP8", .width = 32, .height = 16}));
    // No scale is given, so the default of one millisecond a tick applies and 500.0 reads as 500
    // ms.
    Bytes info = element(INFO, float_element(0x4489, 500.0));
    Bytes cluster = element(CLUSTER, Bytes{0xE7, 0x81, 0x00});

    // Unknown-size segment reaches to the end of the bytes.
    auto unknown = parse_webm(cat({ebml_header(), element_unknown(SEGMENT, cat({info, tracks, cluster}))}));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->duration_ms, 500u);
    EXPECT_EQ(unknown->width, 32u);
    // The cluster comes last in the Segment, so counting it shows that the walk went on past the
    // tracks.
    EXPECT_EQ(unknown->clusters, 1u);

    // A declared size past the end is cut at the end.
    auto past = parse_webm(cat({ebml_header(), id(SEGMENT), size(100000), info, tracks}));
    ASSERT_TRUE(past);
    EXPECT_EQ(past->codec, "V_VP8");
    EXPECT_EQ(past->duration_ms, 500u);

    // Cut inside a cluster after the tracks: sizes and codec are still there.
    Bytes whole = cat({ebml_header(), element(SEGMENT, cat({info, tracks, cluster, cluster}))});
    // Dropping two bytes leaves one of the last cluster's three data bytes, so both that cluster
    // and the Segment declare more than is there.
    Bytes cut(whole.begin(), whole.end() - 2);
    auto r = parse_webm(cut);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->codec, "V_VP8");
    EXPECT_EQ(r->height, 16u);

    // A segment sized to hold only the info never reaches the tracks after it.
    auto short_seg = parse_webm(cat({ebml_header(), id(SEGMENT), size(info.size()), info, tracks}));
    ASSERT_TRUE(short_seg);
    EXPECT_EQ(short_seg->codec, "unknown");
    EXPECT_EQ(short_seg->duration_ms, 500u);

    // An unknown-size cluster stops the walk: the tracks after it are not read.
    auto stop = parse_webm(cat({ebml_header(), element(SEGMENT, cat({element_unknown(CLUSTER, {}), tracks}))}));
    ASSERT_TRUE(stop);
    // The unknown-size cluster is itself counted before the walk ends.
    EXPECT_EQ(stop->clusters, 1u);

    // Elements before the segment are skipped; NULs around the codec id are dropped.
    Bytes nul_codec = element(TRACKS, element(0xAE, cat({uint_element(0x83, 1),
                                                         element(0x86, Bytes{0, 'V', '_', 'A', 'V', '1', 0, 0})})));
    // The leading element has a known size of three bytes, so it can be stepped over. The same id
    // with an unknown size ends in "WebM has no Segment" in the header errors above.
    auto nul = parse_webm(cat({ebml_header(), element(0xEC, Bytes{1, 2, 3}), element(SEGMENT, nul_codec)}));
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul->codec, "V_AV1");

    // A track entry whose header reaches past the tracks' end does not crash and counts nothing
    // beyond what it holds.
    Bytes bad_tracks = cat({id(TRACKS), size(4), Bytes{0xAE, 0x88, 0x83, 0x81}});
    // The entry declares eight bytes (0x88) but two remain, 0x83 0x81: a track type's id and size
    // without its data byte. With no type read, the entry is not counted as video.
    auto bad = parse_webm(cat({ebml_header(), element(SEGMENT, bad_tracks)}));
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->video_tracks, 0u);
}

// A child whose header already runs past its Segment's end is empty there: nothing after the
// Segment, nor after the bytes handed in, is read as its data.
TEST(WebmProbe, AChildHeaderPastItsSegmentReadsNothingBeyond) {
    // An empty EBML header (size 0x80) followed by a Segment of size one (0x81): ten bytes, so the
    // Segment ends at byte eleven.
    const Bytes segment_of_one = {0x1A, 0x45, 0xDF, 0xA3, 0x80, 0x18, 0x53, 0x80, 0x67, 0x81};
    // The Segment holds one byte; an Info header of five bytes starts in it.
    Bytes issue = cat({segment_of_one, Bytes{0x15, 0x49, 0xA9, 0x66, 0x85, 0x80}});
    // The same with a Duration right behind the bytes handed in: an Info read past the Segment
    // would find it there.
    Bytes behind = cat({segment_of_one, Bytes{0x15, 0x49, 0xA9, 0x66, 0x88},
                        Bytes{0x44, 0x89, 0x84, 0x43, 0xFA, 0x00, 0x00, 0x00}});
    struct Case {
        const char* name;
        Bytes buffer;       // exactly the bytes allocated
        std::size_t given;  // how many of them the reader sees
    } cases[] = {
        {"16 bytes", issue, issue.size()},
        {"duration behind the input", behind, 15},
    };
    for (const Case& c : cases) {
        // The view stops at 15 bytes, right after the Info header, while the buffer holds eight
        // more. Reading too far therefore lands in allocated memory and gives a wrong duration
        // that the checks can see.
        auto r = parse_webm(vornakel::ByteSpan(c.buffer).first(c.given));
        ASSERT_TRUE(r) << c.name << ": " << r.error();
        // The hidden float 0x43FA0000 is 500.0, so a read past the end would report 500 ms here.
        EXPECT_EQ(r->duration_ms, std::nullopt) << c.name;
        EXPECT_EQ(r->codec, "unknown") << c.name;
        EXPECT_EQ(r->size, c.given) << c.name;
    }
}

TEST(WebmProbe, ProbeInfoOnFiles) {
    vornakel::fixtures::TempDir dir;
    auto good = dir.write("a.webm", file({.duration = 1000.0, .tracks = {{.width = 8, .height = 8}}}));
    auto info = vornakel::video::probe_info(good);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 8u);
    EXPECT_EQ(info->size, std::filesystem::file_size(good));
    EXPECT_FALSE(vornakel::video::probe_info(dir.path() / "missing.webm"));
    EXPECT_FALSE(vornakel::video::probe_info(dir.path()));
    {
        // Opening a named pipe for reading normally waits for a writer, and none exists here. The
        // probe has to refuse it without hanging.
        vornakel::fixtures::Fifo fifo(dir.path() / "pipe.webm");
        EXPECT_FALSE(vornakel::video::probe_info(fifo.path()));
        EXPECT_FALSE(fifo.reader_blocked());
    }
    EXPECT_FALSE(vornakel::video::probe_info(dir.write("b.webm", "plain text")));

    // Only the first 2 MiB are read.
    Bytes big = file({.tracks = {{.width = 4, .height = 2}}});
    // The padding comes after the real content, so the facts still lie inside the part that is
    // read. The reported size is then the 2,097,152 bytes read, not the file's 3,145,728.
    big.resize(3 * 1024 * 1024, 0);
    auto huge = vornakel::video::probe_info(dir.write("big.webm", big));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->size, 2u * 1024 * 1024);
}

TEST(WebmProbe, RealClipsFromFfmpeg) {
    // The shell's lookup exits non-zero when the program is missing, which skips the test instead
    // of failing it.
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg not installed";
    vornakel::fixtures::TempDir dir;
    struct Case {
        const char* name;
        std::string args;
        std::string codec;
        bool audio;
    };
    std::vector<Case> cases = {
        {"vp8", "-f lavfi -i testsrc=size=64x48:rate=10 -t 1 -c:v libvpx", "V_VP8", false},
        {"vp9 with vorbis",
         "-f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i sine=frequency=440:duration=1 -t 1 -c:v libvpx-vp9 "
         "-c:a libvorbis",
         "V_VP9", true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        // Files are named by index because the case names contain spaces.
        auto out = dir.path() / ("clip" + std::to_string(i) + ".webm");
        // The quotes keep a path with spaces in one piece, and -y stops ffmpeg from asking before
        // it overwrites.
        std::string cmd = "ffmpeg -hide_banner -loglevel error " + c.args + " -y '" + out.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << c.name;
        auto info = vornakel::video::probe_info(out);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->codec, c.codec) << c.name;
        EXPECT_EQ(info->width, 64u) << c.name;
        EXPECT_EQ(info->height, 48u) << c.name;
        EXPECT_EQ(info->has_audio, c.audio) << c.name;
        ASSERT_TRUE(info->duration_ms) << c.name;
        // The clips are cut at one second, and the tolerance of 100 ms is one frame at 10 frames a
        // second.
        EXPECT_NEAR(static_cast<double>(*info->duration_ms), 1000.0, 100.0) << c.name;
        // How many clusters a clip gets is the muxer's choice, so just a lower bound is checked.
        EXPECT_GE(info->clusters, 1u) << c.name;
    }
}

}  // namespace
