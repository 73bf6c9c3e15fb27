// Subtitle files: their time stamps, cue blocks and the files' bounds; the game-intro playlist;
// and the intro's sound track as the decoder gives it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/fifo.hpp"
#include "fixtures/srt.hpp"
#include "fixtures/stub_decoder.hpp"
#include "fixtures/temp_dir.hpp"
#include "video.hpp"

namespace {

namespace fs = std::filesystem;
namespace srt = vornakel::fixtures::srt;
namespace stub = vornakel::fixtures::stub_decoder;
using vornakel::fixtures::TempDir;
using vornakel::video::parse_srt;
using vornakel::video::parse_srt_time;
using vornakel::video::Subtitle;

// Runs install() during static initialisation. In this file the IntroSound tests are the ones that
// set the stub's mode and read its log.
const bool stub_installed = (stub::install(), true);

TEST(SrtTime, StampsReadAsSecondsOrNothing) {
    struct Case {
        const char* text;
        std::optional<float> seconds;
    };
    // Hours, minutes, seconds and milliseconds are added up in seconds: "1:02:03,250" is 3600 +
    // 120 + 3 + 0.25 = 3723.25. Hours need no leading zero, "." may stand for the comma, and
    // blanks around the pieces do not matter, but an empty or unreadable piece spoils the whole
    // stamp.
    const Case cases[] = {
        {"00:00:01,000", 1.0f},
        {"00:00:01.5", 1.005f},  // the fraction counts as milliseconds whatever its digits
        {"1:02:03,250", 3723.25f},
        {"  00:00:01,000  ", 1.0f},
        {"\t1:02:03,250 ", 3723.25f},
        {"00 : 00 : 01 , 000", 1.0f},
        {"00:00:01:99,000", 1.0f},  // pieces past the third are ignored
        {"00:01,000", std::nullopt},
        {"00:00:01", std::nullopt},
        {"aa:00:01,000", std::nullopt},
        {"00:00:01,x", std::nullopt},
        {"00::01,000", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = parse_srt_time(c.text);
        // Stops before the values are compared, so the dereference of c.seconds below cannot meet
        // an empty optional.
        ASSERT_EQ(got.has_value(), c.seconds.has_value()) << c.text;
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.seconds) << c.text;
        }
    }
}

TEST(SrtTime, HugeFieldsReadAsInfinityWithoutACrash) {
    // The hour field has 44 digits, far above the largest float (about 3.4e38), so it overflows to
    // infinity. The result is still a value, not a parse failure.
    const auto huge = parse_srt_time("99999999999999999999999999999999999999999999:00:00,000");
    ASSERT_TRUE(huge.has_value());
    EXPECT_TRUE(std::isinf(*huge));
    // Fields may use exponent notation. 1e-60 lies below the smallest float above zero and reads
    // as 0 instead of being refused.
    const auto tiny = parse_srt_time("00:00:1e-60,000");
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(*tiny, 0.0f);
}

TEST(Srt, NumberedAndUnnumberedBlocksGiveTheSameCue) {
    const Subtitle hello{"Hello\nWorld", 1.0f, 2.5f};
    // The two text lines are separate here and come back joined by "\n" in the parsed cue.
    const srt::Cue cue{srt::stamp(1000), srt::stamp(2500), {"Hello", "World"}, std::nullopt};
    EXPECT_EQ(parse_srt(srt::file({cue})), std::vector<Subtitle>{hello});
    EXPECT_EQ(parse_srt(srt::file({cue}, {.numbered = false})), std::vector<Subtitle>{hello});
    // Text lines are kept as written; blank lines inside a block are passed over.
    EXPECT_EQ(parse_srt("1\n00:00:01,000 --> 00:00:02,500\n  Hello \n \nWorld\n"),
              (std::vector<Subtitle>{{"  Hello \nWorld", 1.0f, 2.5f}}));
    // A timing line with no text gives an empty cue.
    EXPECT_EQ(parse_srt("00:00:03,000 --> 00:00:04,000\n"), (std::vector<Subtitle>{{"", 3.0f, 4.0f}}));
}

TEST(Srt, BadBlocksAreSkippedOneByOne) {
    // Between the good cues stand an end stamp that does not parse, a block with no timing line, a
    // run of blank lines and a number with nothing after it. The good cues must come out unchanged
    // and in file order, which shows that the parser finds its place again after each of them.
    const std::string text = srt::file({
        {srt::stamp(1000), srt::stamp(2000), {"first"}, std::nullopt},
        {"00:00:03,000", "00:00:0x,000", {"unreadable end"}, std::nullopt},
        {srt::stamp(5000), srt::stamp(6000), {"third"}, std::nullopt},
    }) + "7\nno timing here\nwords\n\n" + "\n\n\n" + "8\n\n" +
                             srt::file({{srt::stamp(9000), srt::stamp(9500), {"last"}, 9}});
    // Times are compared exactly, which works because whole and half seconds have exact float
    // values.
    EXPECT_EQ(parse_srt(text), (std::vector<Subtitle>{{"first", 1, 2}, {"third", 5, 6}, {"last", 9, 9.5f}}));
}

TEST(Srt, ByteOrderMarksAndCrLfReadAsPlainText) {
    // 61.001 s has no exact float form, so the variants below are compared with the plain parse
    // and not with literals.
    const std::vector<srt::Cue> cues = {{srt::stamp(1000), srt::stamp(2000), {"One", "Two"}, std::nullopt},
                                        {srt::stamp(61'001), srt::stamp(3'600'000), {"Three"}, std::nullopt}};
    const auto plain = parse_srt(srt::file(cues));
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(parse_srt(srt::file(cues, {.crlf = true, .bom = true})), plain);
    // The fixture writes one mark itself, so this text starts with two, and both have to be passed
    // over.
    EXPECT_EQ(parse_srt("\xEF\xBB\xBF" + srt::file(cues, {.crlf = true, .bom = true})), plain);
    // A lone "\r" is no line end: it stays inside its line's text.
    EXPECT_EQ(parse_srt("00:00:01,000 --> 00:00:02,000\nA\r\rB\n"),
              (std::vector<Subtitle>{{"A\r\rB", 1, 2}}));
}

TEST(Srt, EndsBeforeStartsAreKeptAsWritten) {
    // Such a cue never shows; it must not break the ones around it.
    EXPECT_EQ(parse_srt(srt::file({{srt::stamp(5000), srt::stamp(1000), {"backwards"}, std::nullopt},
                                   {srt::stamp(1000), srt::stamp(2000), {"fine"}, std::nullopt}})),
              (std::vector<Subtitle>{{"backwards", 5, 1}, {"fine", 1, 2}}));
}

TEST(SubtitleFile, OnlyARegularUtf8FileOfAtMostFourMebibytesIsRead) {
    TempDir dir;
    const std::string text = srt::file({{srt::stamp(1000), srt::stamp(2000), {"Hi"}, std::nullopt}});
    const auto good = dir.write("ok.srt", text);
    // The same text is read successfully first, so the empty results below come from the kind,
    // size or encoding of the file and not from its cues.
    EXPECT_EQ(vornakel::video::read_subtitles(good), (std::vector<Subtitle>{{"Hi", 1, 2}}));

    // 0xE9 opens a three-byte UTF-8 sequence, and a line end cannot continue it. One such byte
    // costs the whole file, including the valid cue before it.
    EXPECT_TRUE(vornakel::video::read_subtitles(dir.write("latin1.srt", text + "caf\xE9\n")).empty());
    EXPECT_TRUE(vornakel::video::read_subtitles(dir.path() / "missing.srt").empty());
    EXPECT_TRUE(vornakel::video::read_subtitles(dir.path()).empty());

    const fs::path big = dir.write("big.srt", text);
    fs::resize_file(big, vornakel::video::SUBTITLE_FILE_CAP + 1);  // sparse, valid cues first
    EXPECT_TRUE(vornakel::video::read_subtitles(big).empty());
    // The cap is inclusive: one byte over was refused, exactly the cap is read, and the long run
    // of zero bytes behind the cue adds no second one.
    fs::resize_file(big, vornakel::video::SUBTITLE_FILE_CAP);  // zero bytes are valid UTF-8
    EXPECT_EQ(vornakel::video::read_subtitles(big).size(), 1u);

    // A plain open of a pipe for reading waits until a writer appears. The reader has to turn the
    // pipe away without getting stuck in that wait, which reader_blocked() checks.
    vornakel::fixtures::Fifo fifo(dir.path() / "pipe.srt");
    EXPECT_TRUE(vornakel::video::read_subtitles(fifo.path()).empty());
    EXPECT_FALSE(fifo.reader_blocked());
}

TEST(SubtitleFile, BesideTheVideoInLowerCaseWithTheSrtExtension) {
    const fs::path folder = "/cache/videos";
    // The name is lowered and its last extension replaced, or .srt is added if it has none. In
    // "a.b.webm" only ".webm" goes.
    EXPECT_EQ(vornakel::video::subtitle_path(folder, "smk/Veveda1.WEBM"), "/cache/videos/smk/veveda1.srt");
    EXPECT_EQ(vornakel::video::subtitle_path(folder, "smk/NOEXT"), "/cache/videos/smk/noext.srt");
    EXPECT_EQ(vornakel::video::subtitle_path(folder, "a.b.webm"), "/cache/videos/a.b.srt");
    // Joining an absolute path to a folder with std::filesystem drops the folder, so the result
    // lies beside the video itself.
    EXPECT_EQ(vornakel::video::subtitle_path(folder, "/abs/Clip.webm"), "/abs/clip.srt");
}

TEST(IntroSequence, TheLogoThenTheEditionsIntro) {
    // The flag changes the second entry alone; the first is shared, and the order of the list is
    // part of the check.
    EXPECT_EQ(vornakel::video::intro_sequence(false),
              (std::vector<std::string>{"smk/tarrowin.webm", "smk/quelintr.webm"}));
    EXPECT_EQ(vornakel::video::intro_sequence(true),
              (std::vector<std::string>{"smk/tarrowin.webm", "smk/quelxintr.webm"}));
}

struct IntroSound : ::testing::Test {
    void SetUp() override {
        stub::set_mode("ok");
        // Empties the log so that the run counts below cover the current test alone.
        stub::clear_runs();
    }
    void TearDown() override { stub::set_mode("ok"); }
    TempDir dir;
};

TEST_F(IntroSound, OneRunOfThirteenArgumentsGivesLittleEndianSamples) {
    // One letter is no video, yet the call succeeds: the file has to exist, and judging its
    // contents is left to the decoder.
    const fs::path video = dir.write("smk/intro.webm", "x");
    const auto samples = vornakel::video::extract_intro_sound(video);
    ASSERT_TRUE(samples.has_value());
    // The stand-in writes one second at the asked rate, byte k being k mod 251.
    ASSERT_EQ(samples->size(), 44'100u);
    // Low byte first: bytes 0 and 1 hold 0 and 1, giving 0x0100 = 256. Read the other way round
    // they would give 1.
    EXPECT_EQ((*samples)[0], 0x0100);
    EXPECT_EQ((*samples)[1], 0x0302);
    EXPECT_EQ((*samples)[125], 0x00FA);  // bytes 250 and 0
    const auto runs = stub::runs();
    ASSERT_EQ(runs.size(), 1u);
    // The list is compared whole, so a changed flag or order fails. "-vn" leaves out the picture,
    // "-ac 1" asks for one channel, and the final "-" sends the samples to standard output.
    EXPECT_EQ(runs[0], (std::vector<std::string>{"-y", "-v", "error", "-i", video.string(), "-vn", "-f", "s16le",
                                                 "-ac", "1", "-ar", "44100", "-"}));
}

TEST_F(IntroSound, FailuresGiveNoSound) {
    const fs::path video = dir.write("intro.webm", "x");
    EXPECT_FALSE(vornakel::video::extract_intro_sound(dir.path() / "gone.webm").has_value());
    EXPECT_TRUE(stub::runs().empty());  // a file that is gone starts no decoder
    stub::set_mode("fail");
    EXPECT_FALSE(vornakel::video::extract_intro_sound(video).has_value());
    stub::set_mode("short");  // one byte less: the odd byte is dropped
    const auto odd = vornakel::video::extract_intro_sound(video);
    ASSERT_TRUE(odd.has_value());
    // A full second is 44100 two-byte samples, 88200 bytes. With 88199 there are 44099 whole
    // samples and one byte over.
    EXPECT_EQ(odd->size(), 44'099u);
}

}  // namespace
