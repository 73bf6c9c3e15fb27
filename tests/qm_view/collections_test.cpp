// The collections screen: the list's geometry and clipping at the reference height, the equipped
// markers, the detail panel, and the thumbnails' decoder runs with their cache.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app.hpp"
#include "collections.hpp"
#include "core/files.hpp"
#include "fixtures/stub_decoder.hpp"
#include "memory_retail.hpp"
#include "test_app.hpp"
#include "video.hpp"

namespace qm_view {
namespace {

namespace stub = vornakel::fixtures::stub_decoder;
using testing_app::MemoryRetail;
using vornakel::Bytes;
using vornakel::Framebuffer;

// The comma expression runs the install while the program's statics are initialised, before a test
// body starts, and yields true for SetUp to assert.
const bool stub_installed = (stub::install(), true);

// Screen pixels are compared as whole words, so these have a zero top byte. The pixels of a
// thumbnail carry 0xFF there instead, which is why some checks below mask or add it.
constexpr std::uint32_t SELECTION = 0x9CB3FA, GREEN = 0x4CC428, GREY = 0x808080;

std::string picture(std::string_view file) { return std::string(THUMB_FOLDER) + std::string(file); }

// The stub's picture pixel (c, r) of a w-wide RGB frame.
std::uint32_t stub_pixel(std::uint32_t w, std::uint32_t h, std::uint32_t c, std::uint32_t r) {
    // The pattern is rebuilt for the full frame and then indexed row by row, three bytes a pixel.
    // Column 186 of row 123 in a 347-wide frame starts at byte (123 * 347 + 186) * 3 = 128601. The
    // casts widen the products to size_t before multiplying.
    const Bytes b = stub::pattern(0, std::size_t{w} * h * 3);
    const std::size_t i = (std::size_t{r} * w + c) * 3;
    return std::uint32_t{b[i]} << 16 | std::uint32_t{b[i + 1]} << 8 | b[i + 2];
}

// Gives each test its own app over in-memory pictures, with the stub standing in for the decoder,
// so the expected pixels follow from the requested size alone.
class CollectionsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_installed);
        // The stub's mode and its list of runs outlive a test, so both are reset before the app
        // can ask for a picture.
        stub::set_mode("ok");
        stub::clear_runs();
        // Four bytes are enough for a picture here, because the stub's output does not depend on
        // what it is given. The entry has to exist, though: a picture that cannot be read starts
        // no decoder run.
        for (const CollectionItem& item : COLLECTION_TABLE)
            files.files[picture(item.file)] = Bytes{0x89, 'P', 'N', 'G'};
        files.attach(app);
    }
    // The time limit belongs to the video module and not to the app, so a test that lowers it
    // would pass the short limit on to the tests after it.
    void TearDown() override { vornakel::video::set_decoder_time_limit(std::chrono::seconds(30)); }

    // The chrome alone at 2560 x 1440 (k = 1, the box at x 0).
    Framebuffer chrome(float scroll, std::uint64_t sel = 0) {
        // Setting both fields on every call lets a test draw several frames from one app without
        // the previous scroll or selection showing through.
        app.collections_scroll = scroll;
        app.collections_sel = sel;
        Framebuffer fb(2560, 1440);
        app.draw_collections_chrome(fb);
        return fb;
    }
    // There is no bounds check, and a negative coordinate would turn into a huge index, so callers
    // must stay inside the frame.
    static std::uint32_t at(const Framebuffer& fb, std::int32_t x, std::int32_t y) {
        return fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
    }
    static std::size_t count(const Framebuffer& fb, std::uint32_t colour) {
        return static_cast<std::size_t>(std::count(fb.pixels.begin(), fb.pixels.end(), colour));
    }

    testing_app::TestApp t;
    // This reference points into t, so t has to be declared, and thereby constructed, before it.
    App& app = t.app();
    MemoryRetail files;
};

TEST_F(CollectionsScreen, AtTheReferenceHeightItemZeroSpansItsBoxWithThePictureInsideTheOutline) {
    const Framebuffer fb = chrome(0);
    // The box covers columns 411 to 763 and rows 274 to 497, both ends included. (413, 276) is the
    // innermost pixel of the three-pixel outline at the top left corner.
    for (const auto& [x, y] : {std::pair{411, 274}, {763, 274}, {411, 497}, {763, 497}, {413, 276}, {587, 497}})
        EXPECT_EQ(at(fb, x, y), SELECTION) << x << "," << y;
    // Each of these points lies one pixel outside a different side of the box.
    for (const auto& [x, y] : {std::pair{410, 274}, {764, 300}, {500, 273}, {500, 498}})
        EXPECT_NE(at(fb, x, y), SELECTION) << x << "," << y;
    // t = 3: the picture starts three pixels in, cut to the box width (347 of its columns).
    EXPECT_EQ(at(fb, 414, 277), stub_pixel(347, 239, 0, 0));
    // Screen positions become picture positions by taking off the picture's origin (414, 277): 600
    // - 414 = 186 and 400 - 277 = 123. The next check hits the last column, 760 - 414 = 346.
    EXPECT_EQ(at(fb, 600, 400), stub_pixel(347, 239, 186, 123));
    EXPECT_EQ(at(fb, 760, 300), stub_pixel(347, 239, 346, 23));
    // The equipped marker of the default console: 9 x 9 at (742, 282).
    EXPECT_EQ(at(fb, 742, 282), GREEN);
    // A marker of 9 pixels from 742 ends at column 750, so 751 must already show something else.
    EXPECT_EQ(at(fb, 750, 290), GREEN);
    EXPECT_NE(at(fb, 751, 290), GREEN);
    EXPECT_TRUE(app.thumbs.contains("default_console_thumbnail.jpg@347x239"));
}

TEST_F(CollectionsScreen, AnItemAboveTheListTopIsClippedThereWithItsOutline) {
    const Framebuffer fb = chrome(150);  // item 0's box top at row 124
    // Row 180 is the top of the list. The scroll moves the box from rows 274 to 497 up to rows 124
    // to 347, so its upper 56 rows are cut away.
    EXPECT_EQ(at(fb, 411, 180), SELECTION);
    EXPECT_EQ(at(fb, 500, 180), SELECTION);  // the outline's top edge moved down to the list top
    EXPECT_EQ(at(fb, 500, 347), SELECTION);  // and its bottom edge stays at the box bottom
    EXPECT_NE(at(fb, 411, 179), SELECTION);
    EXPECT_NE(at(fb, 500, 179), SELECTION);
    // Picture rows above the list top are not drawn; the first visible one is row 53.
    EXPECT_EQ(at(fb, 420, 183), stub_pixel(347, 239, 6, 56));
    EXPECT_NE(at(fb, 420, 179), stub_pixel(347, 239, 6, 52));
    // Scrolled so far that only hidden rows are left, the item is skipped entirely.
    const Framebuffer gone = chrome(274 - 180 + 224);
    // The scroll is 274 - 180 + 224 = 318, which puts the 224-row box on rows -44 to 179. Its last
    // row is just above the list top, so not even the shifted outline may appear.
    EXPECT_EQ(count(gone, SELECTION), 0u);
}

TEST_F(CollectionsScreen, TheEquippedMarkerGoesAsSoonAsAnyOfItWouldLeaveTheList) {
    struct Case {
        float scroll;
        std::uint8_t announcer;
        std::int32_t x, y;  // the marker's top-left when drawn
        bool shown;
    };
    // The marker is not clipped but dropped whole. At the top, 282 - 102 = 180 still fits and 179
    // does not. At the bottom, a marker from row 1183 ends on 1191, and one row lower it is gone.
    // A negative scroll moves the items down.
    const Case cases[] = {
        {102, 0, 742, 180, true},    {103, 0, 742, 179, false},
        {-17, 3, 742, 1183, true},   {-18, 3, 742, 1184, false},
    };
    for (const Case& c : cases) {
        app.live_options.game_announcer = c.announcer;
        // Selection 99 is past the last item, so the cases do not depend on a selected list entry.
        const Framebuffer fb = chrome(c.scroll, 99);
        std::size_t green = 0;
        for (std::int32_t y = c.y; y < c.y + 9; ++y)
            for (std::int32_t x = c.x; x < c.x + 9; ++x)
                green += at(fb, x, y) == GREEN;
        EXPECT_EQ(green, c.shown ? 81u : 0u) << c.scroll;
    }
}

TEST_F(CollectionsScreen, EquippedFollowsTheThreeOptionsAndUnitSkinOneHasNoItem) {
    struct Case {
        std::uint8_t console, unit, announcer;
        std::vector<std::size_t> equipped;
    };
    // Skins and announcers share one item numbering: console 0 is item 0, unit skin 0 is item 3,
    // unit skin 2 is item 4, and announcer 0 is item 5. Unit skin 1 and values past the known ones
    // match no item.
    const Case cases[] = {
        {0, 0, 0, {0, 3, 5}}, {0, 1, 5, {0, 10}}, {2, 2, 4, {2, 4, 9}}, {3, 7, 6, {}},
    };
    for (const Case& c : cases) {
        vornakel::profile::GameOptions o;
        o.game_console_skin = c.console;
        o.game_unit_skin = c.unit;
        o.game_announcer = c.announcer;
        std::vector<std::size_t> got;
        // Twelve indices are probed although item 10 is the last, so index 11 must answer false
        // too.
        for (std::size_t i = 0; i < 12; ++i)
            if (collection_equipped(o, i))
                got.push_back(i);
        EXPECT_EQ(got, c.equipped) << int{c.unit};
    }
    app.live_options.game_unit_skin = 1;
    const Framebuffer fb = chrome(0);
    EXPECT_NE(at(fb, 742, 603), GREEN);   // item 3's marker place
    EXPECT_NE(at(fb, 1118, 603), GREEN);  // item 4's
    EXPECT_EQ(at(fb, 742, 282), GREEN);   // the console's still shows
}

TEST_F(CollectionsScreen, ASelectionPastTheListShowsItemTenWithAGreyEquip) {
    // Index 11 is one past the last item: no list entry gets the outline, while the detail panel
    // falls back to item 10.
    const Framebuffer past = chrome(0, 11);
    EXPECT_GT(count(past, GREY), 0u);
    EXPECT_EQ(count(past, SELECTION), 0u);
    EXPECT_TRUE(app.thumbs.contains("tamsuri_announcer.png@349x237"));
    // The preview sits at (1719, 118), unclipped by the list.
    EXPECT_EQ(at(past, 1719, 118), stub_pixel(349, 237, 0, 0));
    // The far corner of the 349 x 237 preview is checked as well. Its first row, 118, is above the
    // list top at 180, so list clipping would have removed it.
    EXPECT_EQ(at(past, 1719 + 348, 118 + 236), stub_pixel(349, 237, 348, 236));

    // The same panel with item 10 really selected shows that the grey came from the invalid
    // selection.
    const Framebuffer ten = chrome(0, 10);
    EXPECT_EQ(count(ten, GREY), 0u);
    EXPECT_GT(count(ten, SELECTION), 0u);
}

TEST_F(CollectionsScreen, EachThumbnailKeyRunsTheDecoderOnceWithItsThirteenArguments) {
    // Sizes below 1 are raised to 1, so this request gets the 1 x 1 thumbnail and shares its cache
    // entry with the later request for (1, 1).
    const auto a = app.thumb("skins_default.jpg", 0, -3);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->width, 1u);
    EXPECT_EQ(a->height, 1u);
    EXPECT_EQ(a->pixels, std::vector<std::uint32_t>{0xFF000000u | stub_pixel(1, 1, 0, 0)});
    const auto b = app.thumb("skins_default.jpg", 5, 4);
    ASSERT_TRUE(b.has_value());
    ASSERT_EQ(b->pixels.size(), 20u);
    // Index 19 is the last pixel of a 5 x 4 picture: 3 * 5 + 4.
    EXPECT_EQ(b->pixels[19] & 0xFFFFFF, stub_pixel(5, 4, 4, 3));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(app.thumb("skins_default.jpg", 5, 4));
        EXPECT_TRUE(app.thumb("skins_default.jpg", 1, 1));
    }
    const auto runs = stub::runs();
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[1].size(), 13u);
    // The scratch folder's name is not known in advance, so the path is taken from the run itself
    // and only its file name is checked.
    const std::filesystem::path input = runs[1][3];
    EXPECT_EQ(input.filename(), "still.jpg");
    EXPECT_EQ(runs[1], (std::vector<std::string>{"-v", "error", "-i", input.string(), "-frames:v", "1", "-vf",
                                                 "scale=5:4", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}));
    EXPECT_EQ(runs[0][7], "scale=1:1");
    EXPECT_TRUE(stub::scratch_folders().empty());
    // The picture is read once per size, and the six repeated requests above read nothing.
    EXPECT_EQ(files.reads(picture("skins_default.jpg")), 2u);
    // Only the last extension is kept, and a name without one is given .png.
    EXPECT_EQ(thumb_scratch_name("a.b.png"), "still.png");
    EXPECT_EQ(thumb_scratch_name("noext"), "still.png");
}

TEST_F(CollectionsScreen, FailuresGiveNoThumbnailAndAreNotTriedAgain) {
    // The hanging decoder has to run into the limit, and a short one keeps that case quick.
    vornakel::video::set_decoder_time_limit(std::chrono::milliseconds(300));
    struct Case {
        const char* what;
        const char* mode;
        std::string file;
        bool install;
        std::size_t runs;
    };
    const Case cases[] = {
        {"a failing decoder", "fail", "quab_announcer.png", true, 1},
        {"short output", "short", "quab_announcer.png", true, 1},
        {"a hanging decoder", "hang", "quab_announcer.png", true, 1},
        {"a missing picture", "ok", "none.png", true, 0},
        {"no installation", "ok", "quab_announcer.png", false, 0},
    };
    for (const Case& c : cases) {
        // A new app for each case starts with an empty cache, so an earlier failure cannot answer
        // for this one.
        testing_app::TestApp fresh;
        if (c.install)
            files.attach(fresh.app());
        stub::set_mode(c.mode);
        stub::clear_runs();
        // The first request stores an empty entry, and the two that follow must find it instead of
        // starting the decoder again.
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_FALSE(fresh->thumb(c.file, 8, 6)) << c.what;
        // Zero runs means the failure came before the decoder: the picture could not be read.
        EXPECT_EQ(stub::runs().size(), c.runs) << c.what;
        ASSERT_EQ(fresh->thumbs.size(), 1u) << c.what;
        EXPECT_FALSE(fresh->thumbs.begin()->second) << c.what;
        EXPECT_TRUE(stub::scratch_folders().empty()) << c.what;
    }
    // A missing picture leaves the box, outline and marker drawn.
    testing_app::TestApp bare;
    Framebuffer fb(2560, 1440);
    bare->draw_collections_chrome(fb);
    EXPECT_EQ(at(fb, 411, 274), SELECTION);
    EXPECT_EQ(at(fb, 742, 282), GREEN);
}

TEST_F(CollectionsScreen, LongOutputIsCutAtWidthTimesHeightTimesThree) {
    stub::set_mode("flood");
    const auto pic = app.thumb("vask_announcer.png", 4, 3);
    ASSERT_TRUE(pic.has_value());
    ASSERT_EQ(pic->pixels.size(), 12u);
    for (std::uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(pic->pixels[i], 0xFF000000u | stub_pixel(4, 3, i % 4, i / 4)) << i;
    // A 4 x 3 picture needs 36 bytes. One byte fewer gives no thumbnail, and one more is ignored.
    EXPECT_FALSE(thumb_from_run(Bytes(35), 4, 3));
    EXPECT_TRUE(thumb_from_run(Bytes(37), 4, 3));
    EXPECT_FALSE(thumb_from_run(std::nullopt, 4, 3));
}

// The real decoder on a small PNG it wrote itself; only where ffmpeg is installed.
TEST_F(CollectionsScreen, TheRealDecoderScalesAPictureToTheAskedSize) {
    if (!std::filesystem::exists("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "no /usr/bin/ffmpeg";
    const std::filesystem::path png = stub::scratch_root() / "blue.png";
    const std::string make = "/usr/bin/ffmpeg -v error -y -f lavfi -i color=c=0x0000FF:s=16x8 -frames:v 1 '" +
                             png.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const auto bytes = vornakel::read_file(png, 1 << 20);
    // The file goes before the read is checked, so a failed assertion does not leave it behind.
    std::filesystem::remove(png);
    ASSERT_TRUE(bytes.has_value());
    // A real decoder needs a real picture, so this replaces the four bytes stored by SetUp.
    files.files[picture("obrel_announcer.png")] = *bytes;
    stub::set_mode("real");
    const auto pic = app.thumb("obrel_announcer.png", 7, 5);
    ASSERT_TRUE(pic.has_value());
    EXPECT_EQ(pic->width, 7u);
    EXPECT_EQ(pic->height, 5u);
    // Of the 35 pixels these are the first, the centre (17 = 2 * 7 + 3) and the last. Colour
    // conversion may shift a channel slightly, so bounds are used instead of exact blue.
    for (std::uint32_t p : {pic->pixels.front(), pic->pixels[17], pic->pixels.back()}) {
        EXPECT_GE(p & 0xFF, 0xF0u) << std::hex << p;
        EXPECT_LE(p >> 8 & 0xFFFF, 0x1010u) << std::hex << p;
    }
    EXPECT_TRUE(stub::scratch_folders().empty());
}

}  // namespace
}  // namespace qm_view
