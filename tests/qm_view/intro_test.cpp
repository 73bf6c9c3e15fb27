// The intro player: its playlist and the end of it, the stalled entry's picture, the typed title
// card, the stretch of a frame onto the game area, subtitles and the sound track as the music.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "briefing_kit.hpp"
#include "fixtures/fifo.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/srt.hpp"
#include "fixtures/stub_decoder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/webm.hpp"
#include "intro.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace stub = vornakel::fixtures::stub_decoder;
namespace webm = vornakel::fixtures::webm;
namespace srt = vornakel::fixtures::srt;
using namespace std::chrono_literals;
using testing_app::solid_frame;
using testing_app::solid_image;
using testing_app::TestApp;
using vornakel::Framebuffer;
using vornakel::video::PosterFrame;

const bool stub_installed = (stub::install(), true);

std::uint64_t fnv1a(const std::vector<std::uint32_t>& pixels) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const std::uint32_t p : pixels)
        for (int b = 0; b < 4; ++b) {
            // Bytes are taken from the lowest up by shifting, not by reading memory, so the golden
            // hashes do not depend on the host's byte order.
            h ^= (p >> (8 * b)) & 0xFF;
            h *= 0x100000001b3ull;
        }
    return h;
}

// A w x h frame whose every pixel tells its own position.
PosterFrame numbered_frame(std::uint32_t w, std::uint32_t h) {
    PosterFrame f;
    f.width = w;
    f.height = h;
    f.rgb.resize(std::size_t{w} * h * 3);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = f.rgb.data() + (std::size_t{y} * w + x) * 3;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            // The third byte holds the high bits of both coordinates, four bits each, so positions
            // stay distinct up to 4096 x 4096. Pixel (600, 300) becomes 88, 44, 0x12: 600 = 2 *
            // 256 + 88 and 300 = 1 * 256 + 44.
            p[2] = static_cast<std::uint8_t>(x >> 8 | (y >> 8) << 4);
        }
    return f;
}

// The stretch as its rule reads: every pixel's source found by its own division.
Framebuffer plain_stretch(std::uint32_t fw, std::uint32_t fh, const PosterFrame& f, bool pillarbox) {
    // Expects a frame with non-zero sides and all its rgb bytes, since nothing is checked here.
    // Pixels outside the box are not touched and keep what a new Framebuffer holds.
    Framebuffer fb(fw, fh);
    const float hh = static_cast<float>(std::max<std::uint32_t>(fh, 1));
    const float aspect = pillarbox ? 4.0f / 3.0f : 16.0f / 9.0f;
    // The box follows the height and is cut to the frame's width. At 1080 rows, 16:9 gives 1920
    // columns and 4:3 gives 1440, which leaves (1920 - 1440) / 2 = 240 on each side; a frame 1000
    // wide cuts the box to 1000.
    const auto box = std::min<std::int64_t>(std::max<std::int64_t>(fw, 1),
                                            std::max<std::int64_t>(std::llround(aspect * hh), 1));
    const std::int64_t x0 = (std::int64_t{fw} - box) / 2;
    for (std::uint32_t y = 0; y < fh; ++y)
        for (std::int64_t x = 0; x < box; ++x) {
            // Matters for a frame of width 0: the box is still at least 1 wide, so without this
            // test column 0 would be written into an empty buffer.
            if (x0 + x < 0 || x0 + x >= fw) continue;
            // One source row covers hh / height output rows: 1080 / 480 = 2.25, so row 1079 reads
            // row 479. The clamp keeps a float quotient that rounds up from reading past the last
            // row.
            const auto sy = std::min<std::uint32_t>(f.height - 1, static_cast<std::uint32_t>(std::floor(
                                                                      static_cast<float>(y) / (hh / static_cast<float>(f.height)))));
            const auto sx = std::min<std::uint32_t>(
                f.width - 1, static_cast<std::uint32_t>(std::floor(static_cast<float>(x) /
                                                                   (static_cast<float>(box) / static_cast<float>(f.width)))));
            const std::uint8_t* p = f.rgb.data() + (std::size_t{sy} * f.width + sx) * 3;
            fb.pixels[std::size_t{y} * fw + static_cast<std::size_t>(x0 + x)] =
                std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        }
    return fb;
}

TEST(IntroStretch, GoldenBoxesAtFullHdAndANarrowFrame) {
    struct Case {
        const char* what;
        std::uint32_t fw, fh, w, h;
        bool pillarbox;
        std::int32_t x0;
        std::uint32_t box;
        std::uint64_t golden;
    };
    // In the last case the picture is squeezed, not cropped: all 640 source columns go into 1000
    // output columns while the rows still fill 1080.
    const Case cases[] = {
        {"4:3 onto 16:9 fills the box", 1920, 1080, 640, 480, false, 0, 1920, 0x7bce986c14eadb25ull},
        {"pillarbox: 1440 box between bars", 1920, 1080, 640, 480, true, 240, 1440, 0x741f27a035682325ull},
        {"a narrower frame than the box", 1000, 1080, 640, 480, false, 0, 1000, 0xb4bcbc605166e625ull},
    };
    for (const Case& c : cases) {
        const StretchBox box = stretch_box(c.fw, c.fh, c.pillarbox);
        EXPECT_EQ(box.x0, c.x0) << c.what;
        EXPECT_EQ(box.width, c.box) << c.what;
        const PosterFrame frame = numbered_frame(c.w, c.h);
        Framebuffer fb(c.fw, c.fh);
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0xABCDEFu);  // every pixel is written
        FrameStretch stretch;
        stretch.draw(fb, frame, c.pillarbox);
        // The reference shows that both ways of computing agree; the hash below also catches a
        // change made to both alike.
        EXPECT_EQ(fb.pixels, plain_stretch(c.fw, c.fh, frame, c.pillarbox).pixels) << c.what;
        EXPECT_EQ(fnv1a(fb.pixels), c.golden) << c.what << fmt::format(" 0x{:x}", fnv1a(fb.pixels));
        // The bars are black, the box's edge columns show the frame's edge columns.
        const std::size_t mid = std::size_t{540} * c.fw;
        // Looks at the columns just outside the box, 239 and 1680 in the pillarbox case. The other
        // cases have no bars, and x0 - 1 would land in the row before.
        if (c.x0 > 0) {
            EXPECT_EQ(fb.pixels[mid + c.x0 - 1], 0u) << c.what;
            EXPECT_EQ(fb.pixels[mid + c.x0 + c.box], 0u) << c.what;
        }
        // The red byte carries the low eight bits of the source column, so a box that began a few
        // source columns in would show a non-zero value.
        EXPECT_EQ(fb.pixels[mid + c.x0] >> 16, 0u) << c.what;  // source column 0
        // Drawn again through the kept look-ups, the same picture.
        const auto first = fb.pixels;
        stretch.draw(fb, frame, c.pillarbox);
        EXPECT_EQ(fb.pixels, first) << c.what;
    }
    // The look-ups follow a change of aspect with the same sizes.
    FrameStretch stretch;
    Framebuffer fb(1920, 1080);
    stretch.draw(fb, numbered_frame(640, 480), false);
    // Only the flag differs from the draw before. Look-ups kept by size alone would still describe
    // the 1920 box here instead of the 1440 one.
    stretch.draw(fb, numbered_frame(640, 480), true);
    EXPECT_EQ(fb.pixels, plain_stretch(1920, 1080, numbered_frame(640, 480), true).pixels);
}

TEST(IntroStretch, FramesThatCannotBeDrawnLeaveBlack) {
    FrameStretch stretch;
    Framebuffer fb(64, 36);
    // Starts from a colour that is not black, so the zeros found later must have been written by
    // draw().
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0x123456u);
    PosterFrame short_bytes = solid_frame(8, 8, 0xFFFFFF);
    // 191 bytes where 8 x 8 x 3 = 192 are needed: a single missing byte is enough for the whole
    // frame to be refused.
    short_bytes.rgb.resize(8 * 8 * 3 - 1);
    stretch.draw(fb, short_bytes, false);
    EXPECT_TRUE(std::all_of(fb.pixels.begin(), fb.pixels.end(), [](std::uint32_t p) { return p == 0; }));
    Framebuffer empty(0, 0);
    stretch.draw(empty, solid_frame(8, 8, 0xFFFFFF), false);  // no rows to write: no fault
    Framebuffer flat(16, 0);
    stretch.draw(flat, solid_frame(8, 8, 0xFFFFFF), false);
    EXPECT_TRUE(flat.pixels.empty());
}

TEST(IntroPieces, TitleCardStemsCueLinesAndTheSoundsCatchUp) {
    // The name between the last slash and the last dot decides, whatever its case. So
    // "veveda1.old" and "veveda10" do not match, a leading dot belongs to the name, and a folder
    // called veveda1 does not count.
    for (const auto& [name, card] : std::vector<std::pair<std::string, bool>>{{"smk/Veveda1.webm", true},
                                                                              {"VEVEDA1.WEBM", true},
                                                                              {"smk/veveda1", true},
                                                                              {"smk/veveda1.old.webm", false},
                                                                              {"smk/.veveda1", false},
                                                                              {"smk/veveda10.webm", false},
                                                                              {"veveda1/intro.webm", false}})
        EXPECT_EQ(has_title_card(name), card) << name;
    // The byte 0xFF occurs in no valid UTF-8 text, so there is no stem to give.
    EXPECT_EQ(intro_stem("smk/\xFF.webm"), std::nullopt);

    // A newline at the very end opens no further line and the carriage return is dropped, but an
    // empty line in the middle is kept.
    EXPECT_EQ(cue_lines("a\r\nb\n"), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_EQ(cue_lines("a\n\nb"), (std::vector<std::string_view>{"a", "", "b"}));
    EXPECT_TRUE(cue_lines("").empty());

    // The values climb to 29,999, which fits 16 bits, and repeat only every 30,000 samples, so a
    // start that is off by fewer samples than that shows as a wrong value.
    vornakel::Samples track(100'000);
    for (std::size_t i = 0; i < track.size(); ++i) track[i] = static_cast<std::int16_t>(i % 30'000);
    // Two seconds at 44,100 samples each are 88,200 samples cut from the front, leaving 11,800.
    const vornakel::Samples at_two = intro_music(track, 2.0f);
    ASSERT_EQ(at_two.size(), 100'000u - 88'200u);
    EXPECT_EQ(at_two.front(), track[88'200]);
    EXPECT_EQ(intro_music(track, 0.0f), track);
    // Past the end of a shorter track the loop goes on where it would stand.
    const vornakel::Samples second(track.begin(), track.begin() + 44'100);
    // 2.5 s is sample 110,250; less two whole rounds of 44,100 that is 22,050, the middle of the
    // one-second track.
    EXPECT_EQ(intro_music(second, 2.5f).front(), second[22'050]);
}

// An App on the test clock whose video folder is a temporary tree.
struct IntroTest : ::testing::Test {
    // The stub's mode and its list of runs live outside the fixture and would carry over from the
    // test before. TearDown puts the mode back as well, for tests that set a failing or slow one.
    void SetUp() override {
        stub::set_mode("ok");
        stub::clear_runs();
        t->videos = vornakel::video::VideoStore{dir.path(), {}};
        t->update_view(fb.width, fb.height);
    }
    void TearDown() override { stub::set_mode("ok"); }

    // A video head the probe reads: `seconds` long, 640 x 480, with a sound track or without.
    void video(const std::string& name, double seconds, bool sound) {
        const webm::TrackSpec picture{.type = 1, .codec = "V_VP8", .width = 640, .height = 480};
        const webm::TrackSpec audio{.type = 2, .codec = "A_VORBIS"};
        // The duration goes into the file in milliseconds, so 2 seconds are written as 2000.
        const auto bytes = sound ? webm::file({.duration = seconds * 1000, .tracks = {picture, audio}, .clusters = 1})
                                 : webm::file({.duration = seconds * 1000, .tracks = {picture}, .clusters = 1});
        dir.write("videos/" + name, bytes);
    }
    // The clock moves before the draw, so frame(1s) shows the state one second later and frame()
    // draws again at the same instant.
    void frame(Clock::duration step = 0s) {
        t.clock().advance(step);
        t->draw_intro(fb);
    }
    // Searches everything recorded since the last clear_records(); a test that wants one frame's
    // calls has to clear before it.
    std::vector<std::string> calls_with(std::string_view part) const {
        std::vector<std::string> out;
        for (const auto& c : t.calls())
            if (c.find(part) != std::string::npos) out.push_back(c);
        return out;
    }
    // Tells sound extraction from picture decoding by the raw sample format among the run's
    // arguments.
    std::size_t sound_runs() const {
        std::size_t n = 0;
        for (const auto& run : stub::runs())
            n += std::find(run.begin(), run.end(), "s16le") != run.end();
        return n;
    }

    // Declared before the App and therefore destroyed after it: the folder is still there while
    // the App shuts down.
    vornakel::fixtures::TempDir dir;
    TestApp t;
    Framebuffer fb{1920, 1080};
};

// The base fixture's store is rooted at the temporary folder itself. Here the root is its "videos"
// folder, where video() writes, so playlist entries such as "smk/one.webm" are found.
struct IntroStore : IntroTest {
    void SetUp() override {
        IntroTest::SetUp();
        t->videos = vornakel::video::VideoStore{dir.path() / "videos", {}};
    }
};

TEST_F(IntroStore, AnEmptyPlaylistFinishesAtTheNextFrame) {
    // Even an empty playlist starts the intro and hides the menu; the end is noticed by the next
    // draw, not here.
    t->begin_intro({}, std::nullopt);
    EXPECT_TRUE(t->intro_playing);
    EXPECT_FALSE(t->menu_shown);
    t.clear_records();
    frame();
    EXPECT_FALSE(t->intro_playing);
    EXPECT_TRUE(t->menu_shown);
    EXPECT_EQ(calls_with("play_music"), std::vector<std::string>{"play_music title"});
}

TEST_F(IntroStore, AMissingFileShowsThePosterElseTheTitlePictureElseBlackUntilASkip) {
    struct Case {
        const char* what;
        bool poster, title;
        std::uint32_t colour;
    };
    // The first case offers both pictures, which shows that the poster goes before the title
    // picture.
    for (const Case c : {Case{"poster", true, true, 0x405060}, Case{"title picture", false, true, 0x112233},
                         Case{"black", false, false, 0}}) {
        t->intro_poster.reset();
        t->glue_art.reset();
        t->intro_static.reset();
        if (c.poster) t->intro_poster = solid_frame(4, 3, 0x405060);
        if (c.title) {
            t->glue_art.emplace();
            // The picture has an alpha byte and the framebuffer does not: 0xFF112233 is expected
            // back as 0x112233.
            t->glue_art->title_title = solid_image(16, 9, 0xFF112233);
        }
        t->current_music.clear();
        t->begin_intro({"smk/missing.webm"}, std::nullopt);
        // Fifty seconds go by: an entry that cannot play has no time limit, and only
        // advance_intro() moves past it.
        for (int i = 0; i < 5; ++i) frame(10s);
        EXPECT_TRUE(t->intro_playing) << c.what;
        EXPECT_EQ(t->intro_cinematic, nullptr) << c.what;
        EXPECT_TRUE(std::all_of(fb.pixels.begin(), fb.pixels.end(), [&](std::uint32_t p) { return p == c.colour; }))
            << c.what;
        t.clear_records();
        t->advance_intro();
        EXPECT_FALSE(t->intro_playing) << c.what;
        EXPECT_TRUE(t->menu_shown) << c.what;
        EXPECT_TRUE(t->intro_playlist.empty()) << c.what;
        EXPECT_EQ(calls_with("play_music"), std::vector<std::string>{"play_music title"}) << c.what;
    }
    EXPECT_TRUE(stub::runs().empty());
}

TEST_F(IntroStore, TheTitlePictureIsCoveredOncePerFramebufferSize) {
    t->glue_art.emplace();
    t->glue_art->title_title = solid_image(16, 9, 0xFF112233);
    t->begin_intro({"smk/missing.webm"}, std::nullopt);
    frame();
    ASSERT_TRUE(t->intro_static.has_value());
    EXPECT_EQ(fb.pixels[0], 0x112233u);
    // Kept while the size stays: a new picture shows only with a new size.
    t->glue_art->title_title = solid_image(16, 9, 0xFF445566);
    frame(1s);
    EXPECT_EQ(fb.pixels[0], 0x112233u);
    // A second framebuffer size forces the kept picture to be built again, and only then does the
    // colour set above appear.
    Framebuffer small(320, 180);
    t->draw_intro(small);
    EXPECT_EQ(small.pixels[0], 0x445566u);
    EXPECT_EQ(t->intro_static->width, 320u);
    // Without the picture nothing is kept, and it is looked for again the next frame.
    t->glue_art->title_title.reset();
    frame(1s);
    EXPECT_FALSE(t->intro_static.has_value());
    EXPECT_EQ(fb.pixels[0], 0u);
    t->glue_art->title_title = solid_image(16, 9, 0xFF778899);
    frame(1s);
    EXPECT_EQ(fb.pixels[0], 0x778899u);
}

TEST_F(IntroStore, PastTheLastEntryTheMapAfterItLoads) {
    t->maps.push_back(MapEntry{});
    // No file is written at this path, so the load fails at once and the status text is the proof
    // that it was tried. On this route the menu stays hidden and the title music is not asked for.
    t->maps.back().path = dir.path() / "maps" / "gone.chk";
    t->begin_intro({"smk/missing.webm"}, 0);
    frame();
    t.clear_records();
    t->advance_intro();
    EXPECT_FALSE(t->intro_playing);
    EXPECT_EQ(t->intro_map, std::nullopt);
    EXPECT_FALSE(t->menu_shown);
    EXPECT_TRUE(calls_with("play_music").empty());
    EXPECT_TRUE(t->status_text.starts_with("Cannot read")) << t->status_text;  // load_map tried map 0
}

TEST_F(IntroTest, WithoutAVideoStoreEveryEntryIsStalled) {
    t->videos.reset();
    // The file does exist, so the stall comes from the lack of a store and not from a missing
    // video. The playlist names it by full path and by relative path to cover both.
    video("smk/one.webm", 1, true);
    t->begin_intro({dir.path().string() + "/videos/smk/one.webm", "smk/one.webm"}, std::nullopt);
    for (int entry = 0; entry < 2; ++entry) {
        for (int i = 0; i < 3; ++i) frame(2s);
        EXPECT_TRUE(t->intro_playing);
        EXPECT_EQ(t->intro_cinematic, nullptr);
        EXPECT_FALSE(t->intro_audio.has_value());
        EXPECT_EQ(t->intro_index, static_cast<std::size_t>(entry));
        t->advance_intro();
    }
    EXPECT_FALSE(t->intro_playing);
    EXPECT_TRUE(stub::runs().empty());
}

TEST_F(IntroStore, APlayingEntryEndsWithItsVideoAndOpensTheNext) {
    video("smk/tarrowin.webm", 1, false);
    video("smk/quelintr.webm", 2, false);
    // The two files written above are the entries the sequence is expected to name, in that order,
    // 1 s and 2 s long.
    t->begin_intro(vornakel::video::intro_sequence(false), std::nullopt);
    frame();
    ASSERT_NE(t->intro_cinematic, nullptr);
    EXPECT_EQ(t->intro_cinematic->fps(), 15.0f);
    EXPECT_NE(fb.pixels[540 * 1920 + 960], 0u);  // the stand-in's first frame is not black
    frame(900ms);
    EXPECT_EQ(t->intro_index, 0u);
    // Reaching the duration exactly counts as the end. This frame only moves the index on and
    // drops the old video; the next one is opened by the draw after it.
    frame(100ms);
    EXPECT_EQ(t->intro_index, 1u);  // 1.0 s of a 1 s video
    EXPECT_EQ(t->intro_cinematic, nullptr);
    frame();
    ASSERT_NE(t->intro_cinematic, nullptr);
    EXPECT_EQ(t->intro_cinematic->path(), dir.path() / "videos" / "smk/quelintr.webm");
    frame(2s);
    EXPECT_FALSE(t->intro_playing);
    EXPECT_TRUE(t->menu_shown);
}

// The lines the card asks for in the last frame.
std::vector<std::string> card_lines(const std::vector<std::string>& calls) {
    // Picks out the card's text by its colour, which the subtitles do not use.
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.starts_with("glue_text_face") && c.find("0x28D228") != std::string::npos) out.push_back(c);
    return out;
}

TEST_F(IntroStore, TheTitleCardTypesItsThreeLinesThenOpensTheVideo) {
    video("smk/Veveda1.webm", 5, false);
    t->begin_intro({"smk/Veveda1.webm"}, std::nullopt);
    const auto line = [](std::string_view text, int y) {
        return fmt::format("glue_text_face \"{}\" 0x28D228 false 80 {} 40 3", text, y);
    };
    struct Step {
        std::chrono::microseconds at;
        std::vector<std::string> lines;
    };
    // One character appears every 15,625 us, 64 a second, counted through all three lines. The
    // first has 16 characters and is full at 250,000 us; the 17th, the V of the second line, needs
    // 265,625 us, so 1 us earlier it is absent. All 49 are out at 765,625 us, and the card then
    // stays 2.5 s more, until 3,265,625 us.
    const Step steps[] = {
        {0us, {}},
        {15'625us, {line("P", 1120)}},
        {234'375us, {line("PERIMETER PATRO", 1120)}},
        {250'000us, {line("PERIMETER PATROL", 1120)}},
        {265'624us, {line("PERIMETER PATROL", 1120)}},
        {265'625us, {line("PERIMETER PATROL", 1120), line("V", 1170)}},
        {750'000us, {line("PERIMETER PATROL", 1120), line("VURAVOVEDOZ BORDER COLONY", 1170), line("DIR UZE", 1220)}},
        {765'625us, {line("PERIMETER PATROL", 1120), line("VURAVOVEDOZ BORDER COLONY", 1170), line("DIR UZEV", 1220)}},
        {3'265'624us, {line("PERIMETER PATROL", 1120), line("VURAVOVEDOZ BORDER COLONY", 1170), line("DIR UZEV", 1220)}},
    };
    Clock::duration done{};
    for (const Step& s : steps) {
        t.clear_records();
        // The table holds times from the start while frame() takes a step, hence the difference.
        frame(s.at - done);
        done = s.at;
        EXPECT_EQ(card_lines(t.calls()), s.lines) << s.at.count();
        EXPECT_EQ(t->intro_cinematic, nullptr) << s.at.count();
        EXPECT_EQ(fb.pixels[10], 0u);
    }
    EXPECT_TRUE(stub::runs().empty());
    t.clear_records();
    frame(1us);  // 3.265625 s: the card is over and the video opens in the same frame
    EXPECT_TRUE(card_lines(t.calls()).empty());
    ASSERT_NE(t->intro_cinematic, nullptr);
    // Time spent on the card does not count as playing time of the video.
    EXPECT_EQ(t->intro_cinematic->time(), 0.0f);  // from its beginning
    EXPECT_FALSE(stub::runs().empty());
}

TEST_F(IntroStore, ASkipDuringTheCardMovesOnWithoutOpeningIt) {
    video("smk/veveda1.webm", 5, true);
    t->begin_intro({"smk/veveda1.webm", "smk/missing.webm"}, std::nullopt);
    frame();
    frame(1s);
    EXPECT_FALSE(card_lines(t.calls()).empty());
    t->advance_intro();
    // Four seconds would have outlasted the card, so a card still running after the skip would
    // have opened its video and left a decoder run behind.
    frame(4s);
    EXPECT_EQ(t->intro_index, 1u);
    EXPECT_EQ(t->intro_cinematic, nullptr);
    EXPECT_TRUE(stub::runs().empty());
}

TEST_F(IntroStore, SubtitlesShowTheFirstCueOfTheirTimeOverTheVideo) {
    video("smk/Talk.webm", 10, false);
    // The subtitle file carries the entry's stem in lower case: "smk/Talk.webm" is served by
    // "talk.srt".
    dir.write("videos/smk/talk.srt",
              srt::file({{srt::stamp(1000), srt::stamp(2000), {"Who goes", "there?"}, std::nullopt},
                         {srt::stamp(1500), srt::stamp(3000), {"Later"}, std::nullopt}}));
    t->live_options.game_language_filter = false;
    // A fixed 10 units a character makes the centring easy to check: "Who goes" is 80 wide and
    // starts at 1280 - 40 = 1240, "there?" is 60 wide and starts at 1250.
    t->stub_results.glue_measure = [](std::string_view text, std::uint8_t, float) {
        return 10.0f * static_cast<float>(text.size());
    };
    t->begin_intro({"smk/Talk.webm"}, std::nullopt);
    const auto drawn = [&] {
        std::vector<std::string> out;
        for (const auto& c : t.calls())
            if (c.starts_with("glue_text_face")) out.push_back(c);
        return out;
    };
    frame();
    ASSERT_NE(t->intro_cinematic, nullptr);
    ASSERT_TRUE(t->subtitles.has_value());
    EXPECT_EQ(t->subtitles->first, "smk/Talk.webm");
    EXPECT_EQ(t->subtitles->second.size(), 2u);
    EXPECT_TRUE(drawn().empty());
    // Read once per entry: a changed file is not read again.
    dir.write("videos/smk/talk.srt", std::string_view("1\n00:00:00,000 --> 00:00:09,000\nnew\n"));
    t.clear_records();
    frame(1s);  // t = 1.0: the first cue, two lines, the last at 1395
    // Each line is drawn twice, first in black 2 units right and down, then in white on top; the
    // other order would put the shadow over the text. Lines stand 40 apart and build upwards from
    // the last one.
    EXPECT_EQ(drawn(), (std::vector<std::string>{
                           "glue_text_face \"Who goes\" 0x000000 false 1242 1357 31.2 3",
                           "glue_text_face \"Who goes\" 0xFFFFFF false 1240 1355 31.2 3",
                           "glue_text_face \"there?\" 0x000000 false 1252 1397 31.2 3",
                           "glue_text_face \"there?\" 0xFFFFFF false 1250 1395 31.2 3",
                       }));
    t.clear_records();
    frame(500ms);  // both cues: the earlier one in the file shows
    // Two lines with their shadows make four calls; the later cue would have made two.
    EXPECT_EQ(drawn().size(), 4u);
    t.clear_records();
    frame(500ms);  // t = 2.0: the first cue is gone at its end
    // A cue shows from its start up to but not including its end, so at 2.0 s the second cue takes
    // over.
    EXPECT_EQ(drawn(), (std::vector<std::string>{"glue_text_face \"Later\" 0x000000 false 1257 1397 31.2 3",
                                                 "glue_text_face \"Later\" 0xFFFFFF false 1255 1395 31.2 3"}));
    t.clear_records();
    frame(1s);
    EXPECT_TRUE(drawn().empty());
    // Off in the settings: nothing drawn.
    t->live_options.cinematic_subtitles = false;
    t.clear_records();
    frame(-1500ms);  // a clock that went back moves nothing
    EXPECT_TRUE(drawn().empty());
}

TEST_F(IntroStore, ASubtitleFifoOrNonUtf8FileGivesNoCues) {
    video("smk/a.webm", 10, false);
    video("smk/b.webm", 10, false);
    // 0xC0 never occurs in valid UTF-8. The cue's time covers the first frame, so its absence
    // shows that one bad byte rejects the whole file.
    dir.write("videos/smk/b.srt", std::string_view("00:00:00,000 --> 00:00:09,000\n\xC0\n"));
    // Opening a FIFO for reading normally blocks until a writer comes, which would freeze the
    // frame that loads the subtitles.
    vornakel::fixtures::Fifo fifo(dir.path() / "videos" / "smk" / "a.srt");
    t->begin_intro({"smk/a.webm", "smk/b.webm"}, std::nullopt);
    frame();
    ASSERT_TRUE(t->subtitles.has_value());
    EXPECT_TRUE(t->subtitles->second.empty());
    EXPECT_FALSE(fifo.reader_blocked());
    t->advance_intro();
    frame();
    // An empty result is stored under the entry's name too, so the name moves on with the
    // playlist.
    EXPECT_EQ(t->subtitles->first, "smk/b.webm");
    EXPECT_TRUE(t->subtitles->second.empty());
}

// Out of line: g++ 12 inlining the channel's pop into the loop below warns of a moved-from
// vector it cannot follow.
[[gnu::noinline]] std::optional<vornakel::AudioMessage> next_message(
    const vornakel::Receiver<vornakel::AudioMessage>& r) {
    return r.try_recv();
}

// The music messages the App sent.
struct Sink {
    std::pair<vornakel::Sender<vornakel::AudioMessage>, vornakel::Receiver<vornakel::AudioMessage>> ends =
        vornakel::make_channel<vornakel::AudioMessage>();
    // Empties the channel: each call gives only the tracks sent since the one before, and messages
    // of other kinds are dropped.
    std::vector<vornakel::SharedSamples> tracks() const {
        std::vector<vornakel::SharedSamples> out;
        while (auto m = next_message(ends.second))
            if (auto* music = std::get_if<vornakel::AudioMessage::Music>(&m->kind)) out.push_back(music->track);
        return out;
    }
};

// Frames without time passing until the entry's sound is the music (or five seconds pass).
bool wait_for_sound(IntroTest& test) {
    // The test clock stands still while real time passes for the extraction. It also returns true
    // when no sound is pending, so the entry must have been opened by an earlier frame.
    for (int i = 0; i < 500; ++i) {
        test.frame();
        if (!test.t->intro_audio) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST_F(IntroStore, TheSoundTrackBecomesTheMusicAndAnEntryWithoutOneKeepsIt) {
    Sink sink;
    t->audio = vornakel::AudioPlayer::over(sink.ends.first);
    t->current_music = "title";
    video("smk/loud.webm", 10, true);
    video("smk/quiet.webm", 10, false);
    t->begin_intro({"smk/quiet.webm", "smk/loud.webm", "smk/quiet.webm"}, std::nullopt);
    for (int i = 0; i < 5; ++i) frame(100ms);
    EXPECT_EQ(t->current_music, "title");
    EXPECT_TRUE(sink.tracks().empty());
    EXPECT_EQ(sound_runs(), 0u);

    t->advance_intro();
    frame();
    ASSERT_TRUE(wait_for_sound(*this));
    EXPECT_EQ(t->current_music, "intro-movie");
    const auto tracks = sink.tracks();
    ASSERT_EQ(tracks.size(), 1u);
    ASSERT_TRUE(tracks[0]);
    EXPECT_EQ(tracks[0]->size(), 44'100u);  // the stand-in's one second, nothing due yet
    // With its two bytes swapped this sample would be 0x0001, so the check also holds the byte
    // order.
    EXPECT_EQ((*tracks[0])[0], 0x0100);
    std::vector<std::string> args;
    for (const auto& run : stub::runs())
        if (std::find(run.begin(), run.end(), "s16le") != run.end()) args = run;
    // Picture dropped, one channel, 44,100 samples a second, raw to standard output: the rate has
    // to match the one intro_music() uses to turn seconds into samples.
    EXPECT_EQ(args, (std::vector<std::string>{"-y", "-v", "error", "-i",
                                              (dir.path() / "videos" / "smk/loud.webm").string(), "-vn", "-f",
                                              "s16le", "-ac", "1", "-ar", "44100", "-"}));

    t->advance_intro();
    for (int i = 0; i < 5; ++i) frame(100ms);
    EXPECT_EQ(t->current_music, "intro-movie");  // the previous entry's sound goes on
    EXPECT_TRUE(sink.tracks().empty());
    EXPECT_EQ(sound_runs(), 1u);
}

TEST_F(IntroStore, ASoundThatFailsOrArrivesAfterASkipIsNotTheMusic) {
    Sink sink;
    t->audio = vornakel::AudioPlayer::over(sink.ends.first);
    t->current_music = "title";
    video("smk/loud.webm", 10, true);
    stub::set_mode("ok\nafter 1 fail");  // the picture's first frame, then every run fails
    t->begin_intro({"smk/loud.webm", "smk/loud.webm"}, std::nullopt);
    frame();
    // Waits until the second run has been started; the sleep after it gives that run time to fail
    // before the frames look for a result.
    ASSERT_TRUE(stub::wait_for_runs(2));
    std::this_thread::sleep_for(200ms);
    for (int i = 0; i < 3; ++i) frame(100ms);
    EXPECT_TRUE(t->intro_audio.has_value());  // nothing arrived: the receiver waits on
    EXPECT_EQ(t->current_music, "title");
    EXPECT_TRUE(sink.tracks().empty());

    stub::set_mode("sleep 300");
    t->advance_intro();
    frame();
    // This was the last entry, so the skip ends the intro. The 600 ms wait below outlasts the
    // stub's delay, giving a late result time to arrive if it were still wanted.
    t->advance_intro();  // skipped while its sound is extracted
    EXPECT_FALSE(t->intro_playing);
    std::this_thread::sleep_for(600ms);
    EXPECT_TRUE(sink.tracks().empty());
    EXPECT_EQ(t->current_music, "title");
}

// A real 3 s clip with a tone, made by the system's ffmpeg.
std::optional<fs::path> real_clip(const fs::path& folder) {
    // No ffmpeg at this path, or a run that fails below, for instance for want of an encoder,
    // gives nullopt, and the test is skipped instead of failing.
    if (!fs::exists("/usr/bin/ffmpeg")) return std::nullopt;
    fs::create_directories(folder / "smk");
    const fs::path out = folder / "smk" / "tone.webm";
    const auto made = vornakel::fixtures::run_program(
        "/usr/bin/ffmpeg",
        {"-hide_banner", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=15", "-f", "lavfi", "-i",
         "sine=frequency=440:sample_rate=44100", "-t", "3", "-c:v", "libvpx", "-c:a", "libvorbis", "-y", out.string()},
        {"PATH=/usr/bin:/bin"}, folder, folder);
    if (made.status != 0) return std::nullopt;
    return out;
}

TEST_F(IntroStore, TheSoundStartsWhereThePictureStandsWhenItArrives) {
    const auto clip = real_clip(dir.path() / "videos");
    if (!clip) GTEST_SKIP() << "no ffmpeg to make a clip";
    stub::set_mode("real");
    // The whole track, extracted directly, is the reference that the player's cut track is
    // compared with.
    const auto full = vornakel::video::extract_intro_sound(*clip);
    ASSERT_TRUE(full.has_value());
    // Makes sure that something is left once the first two seconds are cut off.
    ASSERT_GT(full->size(), 88'200u + 1000);

    Sink sink;
    t->audio = vornakel::AudioPlayer::over(sink.ends.first);
    t->begin_intro({"smk/tone.webm"}, std::nullopt);
    frame();  // opens the video and starts the sound's extraction
    ASSERT_NE(t->intro_cinematic, nullptr);
    ASSERT_TRUE(t->intro_audio.has_value());
    frame(2s);  // the picture runs on while the sound is extracted
    EXPECT_EQ(t->intro_cinematic->time(), 2.0f);
    // The frames drawn while waiting add no time, so the picture still stands at 2.0 s and 88,200
    // samples are due to be cut.
    ASSERT_TRUE(wait_for_sound(*this));
    const auto tracks = sink.tracks();
    ASSERT_EQ(tracks.size(), 1u);
    ASSERT_EQ(tracks[0]->size(), full->size() - 88'200);
    // Compares the samples as well as the count, since a track cut at its end would have the same
    // length.
    EXPECT_TRUE(std::equal(tracks[0]->begin(), tracks[0]->end(), full->begin() + 88'200));
    EXPECT_EQ(t->current_music, "intro-movie");
}

}  // namespace
}  // namespace qm_view
