/*
 * Follows a video from its manifest row to a decoded poster frame. The rows of manifest.tsv are
 * parsed first, VideoStore::open then needs the folder and at least one usable row, resolve()
 * turns a loosely written name into a file inside that folder, and poster() reads that file's
 * header and runs the decoder on a scratch copy. The StoreTest cases share the stub's mode, its
 * log of runs and the decoder time limit, all of which SetUp resets. The VideoDecoder cases run no
 * decoder and check how its program, scratch folder and path arguments are chosen.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fixtures/stub_decoder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/webm.hpp"
#include "video_store.hpp"

namespace {

namespace fs = std::filesystem;
namespace stub = vornakel::fixtures::stub_decoder;
namespace webm = vornakel::fixtures::webm;
using vornakel::Bytes;
using vornakel::fixtures::TempDir;
using vornakel::video::VideoManifestEntry;
using vornakel::video::VideoStore;

// The poster tests compare pixels with stub::pattern, so the stub has to be installed before they
// run.
const bool stub_installed = (stub::install(), true);

// The parser drops the first line unread, so each manifest written here needs this one in front;
// without it the first row would be lost.
constexpr const char* HEADER = "rel\tsize\tcodec\twidth\theight\tduration_ms\tclusters\thas_audio\n";

// A file with one video track and one cluster, enough for its size and duration to be read. The
// pixels of a poster come from the stub, not from here.
Bytes clip_head(std::uint32_t w, std::uint32_t h, std::optional<double> duration_ms) {
    return webm::file({.duration = duration_ms, .tracks = {{.width = w, .height = h}}, .clusters = 1});
}

// No scratch folder of this process is left (the tests' own folders live there too).
bool scratch_empty() { return stub::scratch_folders().empty(); }

struct StoreTest : ::testing::Test {
    void SetUp() override {
        stub::set_mode("ok");
        stub::clear_runs();
        vornakel::video::set_decoder_time_limit(std::chrono::seconds(30));
    }
    // One test lowers the limit to 300 ms. The limit belongs to the process and not to the
    // fixture, so it is put back for tests that run later.
    void TearDown() override { vornakel::video::set_decoder_time_limit(std::chrono::seconds(30)); }
    TempDir root;
};

TEST_F(StoreTest, ManifestRowsParseAsWritten) {
    struct Case {
        const char* line;
        std::vector<VideoManifestEntry> rows;
    };
    // Seven fields are required, the eighth is optional and counts only as the exact word "true",
    // and a ninth is ignored. A leading "+" is accepted, so "+7" is 7. Numbers that do not parse
    // or fit become 0: "1x", an empty width, 2^32 as a width, 2^64 as a cluster count. A duration
    // that is empty or negative becomes nullopt instead. Paths that are empty, absolute, or hold
    // an empty, "." or ".." part drop the row.
    const std::vector<Case> cases = {
        {"smk/x.webm\t10\tV_VP9\t640\t480\t\t3", {{"smk/x.webm", 10, "V_VP9", 640, 480, std::nullopt, 3, false}}},
        {"smk/x.webm\t10\tV_VP9\t640\t480\t\t3\ttrue", {{"smk/x.webm", 10, "V_VP9", 640, 480, std::nullopt, 3, true}}},
        {"smk/x.webm\t10\tV_VP9\t640\t480\t\t3\tTRUE", {{"smk/x.webm", 10, "V_VP9", 640, 480, std::nullopt, 3, false}}},
        {"smk/x.webm\t10\tV_VP9\t640\t480\t\t3\t1", {{"smk/x.webm", 10, "V_VP9", 640, 480, std::nullopt, 3, false}}},
        {"a.webm\t+7\tc\t1x\t\t+2500\t18446744073709551616\ttrue\textra",
         {{"a.webm", 7, "c", 0, 0, 2500, 0, true}}},
        {"a.webm\t1\tc\t4294967296\t4294967295\t-1\t+\r", {{"a.webm", 1, "c", 0, 4294967295u, std::nullopt, 0, false}}},
        {"a.webm\t1\tc\t2\t3\t4", {}},                      // six fields
        {" \t ", {}},                                        // blank
        {"../up.webm\t1\tc\t2\t3\t4\t5", {}},                // leaves the folder
        {"/abs.webm\t1\tc\t2\t3\t4\t5", {}},
        {"a//b.webm\t1\tc\t2\t3\t4\t5", {}},
        {"./a.webm\t1\tc\t2\t3\t4\t5", {}},
        {"a/..\t1\tc\t2\t3\t4\t5", {}},
        {"\t1\tc\t2\t3\t4\t5", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vornakel::video::parse_video_manifest(std::string(HEADER) + c.line + "\n"), c.rows) << c.line;
    // The first line is skipped whatever it holds.
    EXPECT_TRUE(vornakel::video::parse_video_manifest("a.webm\t1\tc\t2\t3\t4\t5\n").empty());
}

TEST_F(StoreTest, OpensOnlyWithFolderAndUsableRows) {
    // Each step adds one more condition, so each refusal has a single cause: the folder, then the
    // manifest, then a row.
    EXPECT_FALSE(VideoStore::open(root.path())) << "no videos folder";
    fs::create_directories(root.path() / "videos");
    EXPECT_FALSE(VideoStore::open(root.path())) << "no manifest";
    root.write("videos/manifest.tsv", HEADER);
    EXPECT_FALSE(VideoStore::open(root.path())) << "header only";
    root.write("videos/manifest.tsv", std::string(HEADER) + "smk/x.webm\t1\tc\t2\t3\t4\t5\n");
    auto store = VideoStore::open(root.path());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->folder, root.path() / "videos");
    EXPECT_EQ(store->manifest.size(), 1u);

    // The byte 0xff never occurs in UTF-8. Apart from its name the row is like the one accepted
    // above, so the encoding alone makes the store refuse to open.
    root.write("videos/manifest.tsv", std::string(HEADER) + "smk/\xff.webm\t1\tc\t2\t3\t4\t5\n");
    EXPECT_FALSE(VideoStore::open(root.path())) << "not UTF-8";
}

TEST_F(StoreTest, NamesNormaliseAlike) {
    for (const char* name : {"SMK\\Veveda1.webm", "  smk/veveda1.webm \t", "\"smk/veveda1.webm\"", " \"SMK/veveda1.WEBM\" "})
        EXPECT_EQ(vornakel::video::normalise_video_path(name), "smk/veveda1.webm") << name;
    // Outer blanks go first, then the quotes, and nothing is trimmed after that: the blanks inside
    // the quotes remain part of the name.
    EXPECT_EQ(vornakel::video::normalise_video_path("\" a b \""), " a b ");
}

TEST_F(StoreTest, ResolveFindsRowsDirectNamesAndStems) {
    // Rows and files differ on purpose. smk/gone.webm has a row but no file, and the twins are
    // listed with b before a, so picking by name order instead of row order would give the wrong
    // one.
    root.write("videos/manifest.tsv", std::string(HEADER) +
                                          "smk/veveda1.webm\t1\tc\t2\t3\t4\t5\n"
                                          "smk/gone.webm\t1\tc\t2\t3\t4\t5\n"
                                          "other/gone.webm\t1\tc\t2\t3\t4\t5\n"
                                          "other/here.webm\t1\tc\t2\t3\t4\t5\n"
                                          "b/twin.webm\t1\tc\t2\t3\t4\t5\n"
                                          "a/twin.webm\t1\tc\t2\t3\t4\t5\n");
    root.write("videos/a/twin.webm", "x");
    root.write("videos/b/twin.webm", "x");
    root.write("videos/smk/veveda1.webm", "x");
    root.write("videos/other/gone.webm", "x");
    // Present on disk without a row, so it can be found by its direct name alone.
    root.write("videos/direct.webm", "x");
    // This file exists, so the refusals of paths leading to it come from where it lies and not
    // from its absence.
    root.write("outside.webm", "x");
    fs::create_directories(root.path() / "videos/other/here.webm");  // a folder, not a video
    auto store = VideoStore::open(root.path());
    ASSERT_TRUE(store);
    const fs::path v = root.path() / "videos";
    struct Case {
        std::string name;
        std::optional<fs::path> want;
    };
    // A name with no row or file of its own is matched by stem, ignoring folder and extension:
    // "elsewhere/Veveda1.avi" finds smk/veveda1.webm. For "gone.smk" the first row with that stem
    // is smk/gone.webm; its file is absent, and the search does not go on to other/gone.webm,
    // although that one exists.
    const std::vector<Case> cases = {
        {"smk/veveda1.webm", v / "smk/veveda1.webm"},
        {"SMK\\VEVEDA1.WEBM", v / "smk/veveda1.webm"},
        {"smk\\veveda1.smk", v / "smk/veveda1.webm"},   // stem match
        {"elsewhere/Veveda1.avi", v / "smk/veveda1.webm"},
        {"direct.webm", v / "direct.webm"},
        {"gone.smk", std::nullopt},                     // the earlier row decides
        {"c/TWIN.smk", v / "b/twin.webm"},              // of two present, the earlier row
        {"other/here.webm", std::nullopt},              // not a regular file
        {"../outside.webm", std::nullopt},
        {"smk/../../outside.webm", std::nullopt},
        {(root.path() / "outside.webm").string(), std::nullopt},
        {"", std::nullopt},
        {"missing.webm", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store->resolve(c.name), c.want) << c.name;
}

std::string ss_of(const std::vector<std::string>& args) {
    // Written as i + 1 < size() so that the value after "-ss" is in range. With an empty list,
    // size() - 1 would wrap round to a huge number.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "-ss")
            return args[i + 1];
    return "";
}

TEST_F(StoreTest, PosterRunsTheDecoderWithTheFixedArguments) {
    root.write("videos/manifest.tsv", std::string(HEADER) + "smk/quelintr.webm\t1\tV_VP9\t1280\t720\t90000\t1\n");
    const fs::path file = root.write("videos/smk/quelintr.webm", clip_head(1280, 720, 90000.0));
    auto store = VideoStore::open(root.path());
    ASSERT_TRUE(store);
    // The name differs from the row in slash and case, so poster() has to find its file the way
    // resolve() does.
    auto poster = store->poster("SMK\\QuelIntr.webm");
    ASSERT_TRUE(poster);
    EXPECT_EQ(poster->frame.width, 640u);
    EXPECT_EQ(poster->frame.height, 360u);
    // 640 * 360 * 3 = 691200 bytes, the stub's output from its first byte on.
    EXPECT_EQ(poster->frame.rgb, stub::pattern(0, 640 * 360 * 3));
    EXPECT_EQ(poster->info.width, 1280u);
    EXPECT_EQ(poster->info.size, fs::file_size(file));
    const auto runs = stub::runs();
    ASSERT_EQ(runs.size(), 1u);
    // Must hold before index 6 is used below.
    ASSERT_EQ(runs[0].size(), 16u);
    // The folder name differs from run to run, so the input path is taken from the logged call,
    // right after "-i", and then checked piece by piece: the scratch root, a folder carrying this
    // process's id, and the fixed file name.
    const std::string scratch = runs[0][6];
    EXPECT_EQ(fs::path(scratch).filename(), "poster_in.webm");
    EXPECT_EQ(fs::path(scratch).parent_path().parent_path(), stub::scratch_root());
    EXPECT_TRUE(fs::path(scratch).parent_path().filename().native().starts_with("vornakel-" + std::to_string(getpid()) + "-"));
    // "-ss" stands before "-i", which makes ffmpeg seek in the input instead of decoding and
    // discarding up to that time.
    const std::vector<std::string> want = {"-y", "-v",       "error", "-ss",      "9.0",     "-i",
                                           scratch, "-vframes", "1",     "-s",       "640x360", "-f",
                                           "rawvideo", "-pix_fmt", "rgb24", "-"};
    EXPECT_EQ(runs[0], want);
    // The poster is still held here, so the scratch copy has to be gone once poster() returns, not
    // when its result is destroyed.
    EXPECT_TRUE(scratch_empty());
}

TEST_F(StoreTest, PosterTimeAndSizeFollowTheVideo) {
    struct Case {
        std::uint32_t w, h;
        std::optional<double> duration_ms;
        const char* ss;
        std::uint32_t out_w, out_h;
    };
    // The times fit a tenth of the duration held between 1 and 15 s: 5 s gives 0.5, raised to 1.0;
    // 90 s gives 9.0; 600 s gives 60, cut to 15.0; no duration gives 1.0. Widths above 640 are
    // scaled down in proportion and smaller ones kept. For 3000x2 the height would be 2 * 640 /
    // 3000, about 0.43, and becomes 1.
    const std::vector<Case> cases = {
        {320, 240, 5000.0, "1.0", 320, 240},
        {1280, 720, 90000.0, "9.0", 640, 360},
        {640, 480, 600000.0, "15.0", 640, 480},
        {640, 480, std::nullopt, "1.0", 640, 480},
        {3000, 2, 1.0, "1.0", 640, 1},  // the height never drops to 0
    };
    // The row claims 2x3 and 4 ms, which match none of the cases, so the expected sizes and times
    // can come only from the file's own header.
    root.write("videos/manifest.tsv", std::string(HEADER) + "v.webm\t1\tc\t2\t3\t4\t5\n");
    auto store = VideoStore::open(root.path());
    ASSERT_TRUE(store);
    for (const auto& c : cases) {
        stub::clear_runs();
        // The file is replaced while the store stays open, so poster() has to read the header
        // afresh on each call.
        root.write("videos/v.webm", clip_head(c.w, c.h, c.duration_ms));
        auto poster = store->poster("v.webm");
        ASSERT_TRUE(poster) << c.w;
        EXPECT_EQ(poster->frame.width, c.out_w);
        EXPECT_EQ(poster->frame.height, c.out_h);
        EXPECT_EQ(poster->frame.rgb.size(), std::size_t{c.out_w} * c.out_h * 3);
        ASSERT_EQ(stub::runs().size(), 1u);
        EXPECT_EQ(ss_of(stub::runs()[0]), c.ss) << c.w;
    }
}

TEST_F(StoreTest, PosterFailuresGiveNothingAndLeaveNoScratch) {
    // The second row leaves the folder and is dropped in parsing, but its file is a good video.
    // Asking for it later tests the path check alone.
    root.write("videos/manifest.tsv", std::string(HEADER) + "v.webm\t1\tc\t2\t3\t4\t5\n../x.webm\t1\tc\t2\t3\t4\t5\n");
    root.write("videos/v.webm", clip_head(64, 36, 2000.0));
    root.write("x.webm", clip_head(64, 36, 2000.0));
    auto store = VideoStore::open(root.path());
    ASSERT_TRUE(store);
    // A decoder that reports failure and one that delivers less than a whole frame both give no
    // poster, and the scratch folder goes either way.
    for (const char* mode : {"fail", "short"}) {
        stub::set_mode(mode);
        EXPECT_FALSE(store->poster("v.webm")) << mode;
        EXPECT_TRUE(scratch_empty()) << mode;
    }
    // More output than one frame is cut to the frame, and counts.
    stub::set_mode("flood");
    auto flooded = store->poster("v.webm");
    ASSERT_TRUE(flooded);
    EXPECT_EQ(flooded->frame.rgb, stub::pattern(0, 64 * 36 * 3));

    stub::set_mode("hang");
    vornakel::video::set_decoder_time_limit(std::chrono::milliseconds(300));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(store->poster("v.webm"));
    // Five seconds leave room for a slow machine, yet stay far below the usual 30 s limit, so the
    // 300 ms one must have taken effect.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_TRUE(scratch_empty());

    stub::set_mode("ok");
    // From here on the log must stay empty: each refusal below has to happen before a decoder is
    // started, which the last check confirms.
    stub::clear_runs();
    EXPECT_FALSE(store->poster("../x.webm"));
    EXPECT_FALSE(store->poster((root.path() / "x.webm").c_str()));
    EXPECT_FALSE(store->poster("missing.webm"));
    root.write("videos/bad.webm", "not a video");
    EXPECT_FALSE(store->poster("bad.webm"));
    root.write("videos/tall.webm", clip_head(10, 5000, 2000.0));
    EXPECT_FALSE(store->poster("tall.webm")) << "taller than 4096";
    // A pipe with no writer would hold up a plain open, so it has to be turned away by its file
    // type.
    ASSERT_EQ(mkfifo((root.path() / "videos/fifo.webm").c_str(), 0600), 0);
    EXPECT_FALSE(store->poster("fifo.webm"));
    EXPECT_TRUE(stub::runs().empty());
}

TEST(VideoDecoder, ProgramPathPrefersTheVariableThenTheExecutablesFolder) {
    TempDir d;
    const fs::path exe = d.write("bin/qm_view", "x");
    const fs::path own = d.write("tools/ffmpeg", "x");
    fs::create_directories(d.path() / "folder");
    using vornakel::video::choose_ffmpeg;
    EXPECT_EQ(choose_ffmpeg(own.string(), exe), own);
    // A folder does not count as a program. Nothing lies beside the executable yet, so what
    // remains is the bare name, left for the system to look up.
    EXPECT_EQ(choose_ffmpeg((d.path() / "folder").string(), exe), fs::path("ffmpeg"));
    EXPECT_EQ(choose_ffmpeg((d.path() / "missing").string(), std::nullopt), fs::path("ffmpeg"));
    // Created only now, because the checks above need the executable's folder to be without it.
    const fs::path beside = d.write("bin/ffmpeg", "x");
    EXPECT_EQ(choose_ffmpeg((d.path() / "missing").string(), exe), beside);
    EXPECT_EQ(choose_ffmpeg(std::nullopt, exe), beside);
    EXPECT_EQ(choose_ffmpeg(own.string(), exe), own);
}

TEST(VideoDecoder, ScratchFoldersAreOwnerOnlyUniqueAndRemoved) {
    const Bytes data = {1, 2, 3};
    fs::path first_dir;
    {
        // Both copies ask for the same file name, so it is the folder that has to differ between
        // them.
        auto a = vornakel::video::ScratchInput::create(data, "poster_in.webm");
        auto b = vornakel::video::ScratchInput::create(data, "poster_in.webm");
        ASSERT_TRUE(a && b);
        EXPECT_NE(a->dir(), b->dir());
        // Masked to the permission bits, the mode must equal 0700, so group and others have no
        // access.
        EXPECT_EQ(fs::status(a->dir()).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(a->file(), a->dir() / "poster_in.webm");
        EXPECT_EQ(fs::file_size(a->file()), 3u);
        // Copied out because a is destroyed at the end of this block, and the check after it needs
        // the path.
        first_dir = a->dir();
    }
    EXPECT_FALSE(fs::exists(first_dir));
    EXPECT_TRUE(stub::scratch_folders().empty());
}

TEST(VideoDecoder, PathsReachTheDecoderAbsolute) {
    const fs::path cwd = fs::current_path();
    // A relative name starting with "-" would be read by ffmpeg as an option. Made absolute, it
    // starts with "/".
    EXPECT_EQ(vornakel::video::path_argument("-x.webm"), (cwd / "-x.webm").string());
    // The byte 0xff is not valid UTF-8 and is replaced by U+FFFD, whose three bytes are EF BF BD.
    EXPECT_EQ(vornakel::video::path_argument("/a/\xff.webm"), "/a/\xEF\xBF\xBD.webm");
}

}  // namespace
