// The score screen's art: the letters shared with the glue art, the five items read in order
// from the installation, the cache by race letter and outcome, truncated files left out, and the
// bar painter's caps and stretched middle; the kept backdrop layer and the bars' kept frames give
// the plain drawing's pixels.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "app.hpp"
#include "memory_retail.hpp"
#include "fixtures/dds.hpp"
#include "score_art.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace dds_fx = vornakel::fixtures::dds;
using testing_app::MemoryRetail;
using testing_app::TestApp;
using vornakel::Bytes;
using vornakel::DdsImage;

// Covers the loading and the drawing of the score art. The loading tests serve files from memory
// and use the read log to see which files score_art_for asked for, in what order and whether at
// all. Most drawing tests copy one random start frame, draw one copy through the kept layers or
// the scale cache and the other the plain way, and demand equal pixels. Each generator has a fixed
// seed and feeds its pictures and frames in turn, so adding or moving a noise call changes the
// ones after it.
Bytes solid_dds(std::uint32_t w, std::uint32_t h, std::uint32_t rgb) {
    return dds_fx::argb_file(w, h, std::vector<std::uint32_t>(std::size_t{w} * h, 0xFF000000u | rgb));
}

// The decoded counterpart of solid_dds for tests that need no file. The top byte makes each pixel
// opaque, and w is widened first so that the product is computed as std::size_t.
DdsImage solid(std::uint32_t w, std::uint32_t h, std::uint32_t rgb) {
    DdsImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(std::size_t{w} * h, 0xFF000000u | rgb);
    return img;
}

// A full set for a folder pair: the four pictures and a sheet of three frames.
void fill_set(MemoryRetail& r, char race, char outcome) {
    const std::string folder = fmt::format("glue/score{}{}", race, outcome);
    // The backdrop lies in a pal folder, the other items in the score folder. Each picture has its
    // own grey, so a pixel tells which file it came from.
    r.files[fmt::format("glue/pal{}{}/backgnd.dds", race, outcome)] = solid_dds(4, 4, 0x101010);
    r.files[folder + "/pmain.dds"] = solid_dds(4, 4, 0x202020);
    r.files[folder + "/pinset.dds"] = solid_dds(4, 4, 0x303030);
    r.files[folder + "/scorebox.dds"] = solid_dds(4, 4, 0x404040);
    // Red, green and blue in this order, so the colour of a frame shows its index in the sheet.
    std::vector<dds_fx::Record> frames;
    for (std::uint32_t c : {0xFF0000u, 0x00FF00u, 0x0000FFu})
        frames.push_back({8, 4, solid_dds(8, 4, c)});
    r.files[folder + "/iscore.dds.grp"] = dds_fx::dds_grp(frames);
}

TEST(ScoreLetters, RaceAndOutcomeLettersAreTheGlueArtsOwn) {
    struct Case {
        std::uint8_t race;
        bool victory;
        char r, o;
    };
    // Codes 0 and 2 have letters of their own; 1, 3 and the out-of-range 255 give "t". The outcome
    // letter depends on victory alone.
    const Case cases[] = {{0, true, 'z', 'v'}, {1, false, 't', 'd'}, {2, true, 'p', 'v'}, {3, false, 't', 'd'},
                          {255, true, 't', 'v'}};
    for (const Case& c : cases)
        EXPECT_EQ(vornakel::score_letters(c.race, c.victory), (vornakel::ScoreLetters{c.r, c.o})) << int(c.race);
}

TEST(ScoreArt, ReadsTheFiveItemsInOrderAndCachesByLetterAndOutcome) {
    TestApp t;
    MemoryRetail retail;
    retail.attach(t.app());
    fill_set(retail, 'p', 'v');
    fill_set(retail, 'p', 'd');
    fill_set(retail, 't', 'v');

    // Code 2 with victory gives the letters p and v, hence the folders palpv and scorepv in the
    // log.
    const auto art = t->score_art_for(2, true);
    EXPECT_EQ(retail.read_log, (std::vector<std::string>{"glue/palpv/backgnd.dds", "glue/scorepv/pmain.dds",
                                                         "glue/scorepv/pinset.dds", "glue/scorepv/scorebox.dds",
                                                         "glue/scorepv/iscore.dds.grp"}));
    // Stops the test before a missing item is dereferenced below.
    ASSERT_TRUE(art && art->backdrop && art->main_panel && art->inset && art->score_box);
    EXPECT_EQ(art->main_panel->pixels[0], 0xFF202020u);
    ASSERT_EQ(art->bar_frames.size(), 3u);
    EXPECT_EQ(art->bar_frames[2].pixels[0], 0xFF0000FFu);
    EXPECT_EQ(t->mp.score_art.race, 'p');
    EXPECT_EQ(t->mp.score_art.outcome, 1u);

    // The same letter and outcome: no read, the same set.
    retail.read_log.clear();
    EXPECT_EQ(t->score_art_for(2, true), art);
    EXPECT_TRUE(retail.read_log.empty());
    // Another outcome reads a new set and replaces the cache.
    const auto defeat = t->score_art_for(2, false);
    // All five items are read again; nothing is carried over from the other outcome.
    EXPECT_EQ(retail.read_log.size(), 5u);
    EXPECT_NE(defeat, art);
    EXPECT_EQ(t->mp.score_art.outcome, 0u);
    // Race codes 1 and 3 share the letter "t".
    retail.read_log.clear();
    const auto veveda = t->score_art_for(1, true);
    EXPECT_EQ(retail.read_log.front(), "glue/paltv/backgnd.dds");
    retail.read_log.clear();
    // The cache compares letters, not race codes, so code 3 finds the set read for code 1.
    EXPECT_EQ(t->score_art_for(3, true), veveda);
    EXPECT_TRUE(retail.read_log.empty());
    // Another letter with the same outcome reads again.
    EXPECT_NE(t->score_art_for(0, true), veveda);
    // No files were put there for z and v. The five reads are still tried, and the incomplete set
    // takes the place of the cached one.
    ASSERT_EQ(retail.read_log.size(), 5u);
    EXPECT_EQ(retail.read_log.front(), "glue/palzv/backgnd.dds");
    EXPECT_EQ(t->mp.score_art.race, 'z');
}

TEST(ScoreArt, MissingOrTruncatedFilesLeaveTheirItemOut) {
    TestApp t;
    MemoryRetail retail;
    retail.attach(t.app());
    fill_set(retail, 'z', 'd');
    Bytes& main = retail.files["glue/scorezd/pmain.dds"];
    // One missing byte is enough: the picture is left out rather than shown in part.
    main.resize(main.size() - 1);
    Bytes& sheet = retail.files["glue/scorezd/iscore.dds.grp"];
    sheet.resize(sheet.size() - 3);
    retail.files.erase("glue/scorezd/pinset.dds");
    const auto art = t->score_art_for(0, false);
    // A set is returned even when items are missing, so code that uses it has to test each item.
    ASSERT_TRUE(art);
    EXPECT_TRUE(art->backdrop.has_value());
    EXPECT_FALSE(art->main_panel.has_value());
    EXPECT_FALSE(art->inset.has_value());
    EXPECT_TRUE(art->score_box.has_value());
    // Three bytes cut from the end drop all three frames, not just the one they belong to.
    EXPECT_TRUE(art->bar_frames.empty());

    // Without an installation every item is missing.
    TestApp bare;
    const auto none = bare->score_art_for(0, true);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->backdrop || none->main_panel || none->inset || none->score_box);
    EXPECT_TRUE(none->bar_frames.empty());
}

// Four distinct colours, so a pixel that is none of them shows as "?" in the strip, for instance a
// blend at the seam of two parts.
constexpr std::uint32_t PAPER = 0x777777, LEFT = 0xFF0000, MIDDLE = 0x00FF00, RIGHT = 0x0000FF;

// The colours of row y from x 90 to 209, a frame of the reference size (one pixel a unit).
std::string strip(TestApp& t, std::span<const DdsImage> frames, std::size_t l, std::size_t m, std::size_t r,
                  float length) {
    vornakel::Framebuffer fb(2560, 1440);
    fb.rect(0, 0, 2560, 1440, PAPER);
    // The bar starts at x 100 and y 50 and is 10 high, so it fills rows 50 to 59. The strip reads
    // row 55 and starts at x 90, which puts 10 paper pixels before the bar.
    t->mp_score_bar(frames, fb, l, m, r, 100, 50, length, 10);
    std::string out;
    for (std::int32_t x = 90; x < 210; ++x) {
        // The mask drops the top byte, so only the colour is compared.
        const std::uint32_t p = fb.pixels[55u * fb.width + static_cast<std::uint32_t>(x)] & 0xFFFFFF;
        out += p == LEFT ? 'L' : p == MIDDLE ? 'M' : p == RIGHT ? 'R' : p == PAPER ? '.' : '?';
    }
    // Nothing above or below the bar's rows.
    EXPECT_EQ(fb.pixels[49u * fb.width + 120] & 0xFFFFFF, PAPER);
    EXPECT_EQ(fb.pixels[60u * fb.width + 120] & 0xFFFFFF, PAPER);
    return out;
}

std::string run(char c, std::size_t n) { return std::string(n, c); }

TEST(ScoreBar, CapsShrinkTogetherTheMiddleStretchesAndBadRequestsDrawNothing) {
    TestApp t;
    // Must match the frame size used in strip: there one unit is one pixel, and the counts below
    // can be read as pixels.
    t->update_view(2560, 1440);
    // Caps 40 pixels wide give 30 reference units each: l + m = 60.
    const std::vector<DdsImage> frames = {solid(40, 8, LEFT), solid(4, 8, MIDDLE), solid(40, 8, RIGHT)};
    struct Case {
        float length;
        std::size_t l, m, r;
        std::string want;
    };
    // Each wanted string is 120 long. Length 100 leaves 100 - 30 - 30 = 40 for the middle; length
    // 40 scales the caps by 40 / 60, from 30 to 20 each, and leaves nothing for it.
    const Case cases[] = {
        {100, 0, 1, 2, run('.', 10) + run('L', 30) + run('M', 40) + run('R', 30) + run('.', 10)},
        // Exactly l + m: the caps alone.
        {60, 0, 1, 2, run('.', 10) + run('L', 30) + run('R', 30) + run('.', 50)},
        // Shorter: both caps scaled by length / (l + m), no middle.
        {40, 0, 1, 2, run('.', 10) + run('L', 20) + run('R', 20) + run('.', 70)},
        {0, 0, 1, 2, run('.', 120)},
        {-5, 0, 1, 2, run('.', 120)},
        // A frame index past the sheet leaves the whole bar out.
        {100, 0, 1, 3, run('.', 120)},
        {100, 3, 1, 2, run('.', 120)},
        {100, 0, 7, 2, run('.', 120)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strip(t, frames, c.l, c.m, c.r, c.length), c.want) << c.length << " " << c.r;
    // Without frames even index 0 is past the sheet.
    EXPECT_EQ(strip(t, {}, 0, 0, 0, 100), run('.', 120));
}

// A picture of random pixels; `alpha` 0 gives random alpha too.
DdsImage noise(std::uint32_t w, std::uint32_t h, std::mt19937& rng, std::uint32_t alpha = 0xFF) {
    DdsImage img;
    img.width = w;
    img.height = h;
    img.pixels.resize(std::size_t{w} * h);
    // The shift binds tighter than the or, so alpha lands in the top byte above 24 random colour
    // bits. The cast is there because the generator's result type may be wider than 32 bits.
    for (std::uint32_t& p : img.pixels)
        p = alpha ? (rng() & 0xFFFFFFu) | alpha << 24 : static_cast<std::uint32_t>(rng());
    return img;
}

vornakel::Framebuffer random_frame(std::uint32_t w, std::uint32_t h, std::mt19937& rng) {
    vornakel::Framebuffer fb(w, h);
    // The top byte of a frame pixel stays 0; only the colour is random.
    for (std::uint32_t& p : fb.pixels)
        p = rng() & 0xFFFFFFu;
    return fb;
}

// The base drawn the plain way: the box columns cleared, then the backdrop and panel scaled.
void plain_base(const ScoreArt& art, vornakel::Framebuffer& fb, std::int32_t box_x, std::int32_t box_w,
                vornakel::DdsRect b, vornakel::DdsRect p) {
    // Clears the box over the full height, clipped to the frame. The right edge is computed in 64
    // bits, so it cannot overflow and compares with the unsigned width: a box at -10 of width 220
    // clears columns 0 to 199 of a frame 200 wide.
    for (std::uint32_t y = 0; y < fb.height; ++y)
        for (std::int64_t x = std::max(box_x, 0); x < std::min<std::int64_t>(std::int64_t{box_x} + box_w, fb.width); ++x)
            fb.pixels[std::size_t{y} * fb.width + static_cast<std::size_t>(x)] = 0;
    // The backdrop comes first, since the panel is blended over it. A missing item is skipped.
    if (art.backdrop)
        art.backdrop->draw_scaled(fb, b.x, b.y, b.w, b.h);
    if (art.main_panel)
        art.main_panel->draw_scaled(fb, p.x, p.y, p.w, p.h);
}

TEST(ScoreArt, TheKeptBaseLayerGivesThePlainPixelsOverAnyFrame) {
    std::mt19937 rng(86);
    struct Case {
        const char* name;
        std::uint32_t backdrop_alpha;  // 0: random alpha; 0xFE: one pixel of it, the rest opaque
        vornakel::DdsRect backdrop, panel;
        // The layer is kept only if the backdrop is opaque everywhere, covers the box over the
        // whole frame height and contains the panel; otherwise the old frame could show through. A
        // backdrop at 45 of width 110 leaves columns 40 to 44 open, and one 89 high leaves the
        // last row open.
        bool kept;
    };
    // A 200 x 90 frame with the box at columns 40 .. 159.
    const Case cases[] = {
        {"opaque backdrop over the box", 0xFF, {40, 0, 120, 90}, {50, 0, 90, 60}, true},
        {"wider than the frame", 0xFF, {-30, 0, 260, 90}, {0, 0, 200, 90}, true},
        {"one pixel of alpha 254", 0xFE, {40, 0, 120, 90}, {50, 0, 90, 60}, false},
        {"random alpha", 0, {40, 0, 120, 90}, {50, 0, 90, 60}, false},
        {"narrower than the box", 0xFF, {45, 0, 110, 90}, {50, 0, 90, 60}, false},
        {"short of the bottom", 0xFF, {40, 0, 120, 89}, {50, 0, 90, 60}, false},
        {"panel out of the backdrop", 0xFF, {40, 0, 120, 90}, {30, 0, 90, 60}, false},
    };
    for (const Case& c : cases) {
        ScoreArt art;
        // 0xFE is a marker here: the picture is made opaque first, then a single pixel gets that
        // alpha.
        art.backdrop = noise(37, 23, rng, c.backdrop_alpha == 0xFE ? 0xFF : c.backdrop_alpha);
        if (c.backdrop_alpha == 0xFE)
            art.backdrop->pixels[5] = 0xFE123456;
        // The panel may have any alpha even where the layer is kept: it blends over an opaque
        // backdrop, so the result does not depend on the frame.
        art.main_panel = noise(17, 11, rng, 0);
        // Twice, over different frames: the second draw is the kept one.
        for (int round = 0; round < 2; ++round) {
            // The declarators are initialised from left to right, so want is a copy of the random
            // frame and both ways of drawing start equal.
            vornakel::Framebuffer fb = random_frame(200, 90, rng), want = fb;
            art.draw_base(fb, 40, 120, c.backdrop, c.panel);
            plain_base(art, want, 40, 120, c.backdrop, c.panel);
            EXPECT_EQ(fb.pixels, want.pixels) << c.name << " round " << round;
        }
        // The pixels are right in both cases; this tells whether the layer or the plain path
        // produced them.
        EXPECT_EQ(!art.base_layer.pixels.empty(), c.kept) << c.name;
    }
    // A new frame size or place builds the layer again.
    ScoreArt art;
    art.backdrop = noise(37, 23, rng);
    art.main_panel = noise(17, 11, rng, 0);
    // The same art goes through all three heights, and 90 comes back after 60, so a layer kept for
    // one height must not be used for another.
    for (const std::uint32_t h : {90u, 60u, 90u}) {
        vornakel::Framebuffer fb = random_frame(200, h, rng), want = fb;
        const vornakel::DdsRect b{40, 0, 120, static_cast<std::int32_t>(h)}, p{50, 0, 90, 40};
        art.draw_base(fb, 40, 120, b, p);
        plain_base(art, want, 40, 120, b, p);
        EXPECT_EQ(fb.pixels, want.pixels) << h;
    }
}

TEST(ScoreArt, TheBoxLayerGivesThePlainPixelsOverAnyFrame) {
    std::mt19937 rng(860);
    struct Case {
        const char* name;
        std::int32_t box_x, box_w;
        vornakel::DdsRect backdrop, panel;
        std::vector<vornakel::DdsRect> pieces;
        // Opacity is not asked for here: the box is cleared first, so what lies in it never
        // depends on the frame. What counts is that everything visible stays within the box
        // columns. A backdrop over 120 to 319 fits a box over 100 to 299, as the frame ends at
        // 199; a panel starting at 39 does not fit a box starting at 40.
        bool layered;
    };
    // A 200 x 90 frame; every picture has random alpha, the pieces overlap one another.
    const Case cases[] = {
        {"all within the box", 40, 120, {45, 0, 110, 90}, {50, 0, 90, 60}, {{60, 10, 30, 20}, {70, 15, 40, 10}}, true},
        {"clipped by the frame within the box", 100, 200, {120, -5, 200, 99}, {110, 0, 50, 30}, {{180, 80, 40, 40}},
         true},
        {"a box past both frame edges", -10, 220, {0, 0, 200, 90}, {10, 0, 50, 30}, {{150, 10, 60, 20}}, true},
        {"backdrop past the box", 40, 120, {30, 0, 140, 90}, {50, 0, 90, 60}, {}, false},
        {"panel past the box", 40, 120, {45, 0, 110, 90}, {39, 0, 90, 60}, {}, false},
        {"piece past the box", 40, 120, {45, 0, 110, 90}, {50, 0, 90, 60}, {{60, 10, 30, 20}, {150, 10, 20, 10}}, false},
    };
    for (const Case& c : cases) {
        ScoreArt art;
        art.backdrop = noise(37, 23, rng, 0);
        art.main_panel = noise(17, 11, rng, 0);
        // The pieces point into this vector, so it must neither grow nor go away while they are in
        // use.
        const std::vector<DdsImage> pictures = {noise(9, 5, rng, 0), noise(13, 7, rng, 0)};
        std::vector<ScorePiece> pieces;
        for (std::size_t i = 0; i < c.pieces.size(); ++i)
            pieces.push_back({&pictures[i % pictures.size()], c.pieces[i]});
        // Twice, over different frames, and once more with the first piece moved.
        for (int round = 0; round < 3; ++round) {
            // A layer kept from round 1 would still show the piece three rows higher, so the move
            // has to force a new one.
            if (round == 2 && !pieces.empty())
                pieces[0].at.y += 3;
            vornakel::Framebuffer fb = random_frame(200, 90, rng), want = fb;
            const vornakel::Framebuffer before = fb;
            const bool layered = art.draw_layered(fb, c.box_x, c.box_w, c.backdrop, c.panel, pieces);
            ASSERT_EQ(layered, c.layered) << c.name;
            if (!layered) {
                // A refusal must leave the frame untouched, so that the caller can still draw
                // everything the plain way.
                EXPECT_EQ(fb.pixels, before.pixels) << c.name << ": nothing is drawn";
                continue;
            }
            plain_base(art, want, c.box_x, c.box_w, c.backdrop, c.panel);
            // The pieces come after the backdrop and panel and in their given order; they overlap
            // and have random alpha, so another order gives other pixels.
            for (const ScorePiece& p : pieces)
                p.picture->draw_scaled(want, p.at.x, p.at.y, p.at.w, p.at.h);
            EXPECT_EQ(fb.pixels, want.pixels) << c.name << " round " << round;
            EXPECT_FALSE(art.box_layer.pixels.empty()) << c.name;
        }
    }
}

TEST(ScoreArt, FoldsOnlyPicturesThatNoEarlierStepLeftOutOverlaps) {
    // Only the place of a step matters in this test; the picture's content is never looked at.
    const DdsImage picture = solid(2, 2, 0x123456);
    struct Step {
        bool picture;
        vornakel::DdsRect at;
        // Folded pictures are drawn before everything left out, so a picture may be folded only if
        // no earlier step that was left out overlaps it. It must also lie within the box where the
        // frame shows it: 170 + 20 = 190 passes the box end at 180, while columns -30 to 9 count
        // as 0 to 9.
        bool folded;
        const char* why;
    };
    // A 200 x 90 frame with the box at columns 0 .. 179.
    const Step steps[] = {
        {false, {0, 0, 50, 20}, false, "a text is never folded"},
        {true, {60, 0, 20, 20}, true, "nothing drawn there before"},
        {true, {10, 10, 20, 20}, false, "under the earlier text"},
        {true, {65, 5, 10, 10}, true, "over a folded picture only"},
        {true, {20, 25, 10, 10}, false, "under a picture left out"},
        {true, {50, 0, 10, 20}, true, "touching the text's edge"},
        {true, {170, 40, 20, 10}, false, "past the box"},
        {true, {175, 45, 4, 4}, false, "under a picture past the box"},
        {true, {-30, 60, 40, 10}, true, "off the frame's left, within the box there"},
        {false, {0, 70, 200, 20}, false, "a later text"},
        {true, {0, 60, 5, 30}, false, "under that text"},
    };
    std::vector<ScorePiece> pieces;
    for (const Step& s : steps)
        pieces.push_back({s.picture ? &picture : nullptr, s.at});
    // Two steps overlap only if they share a pixel: the text ends at column 49 and the picture at
    // 50 starts right after it, so that one folds. The frame is const, as folding is a decision
    // and draws nothing.
    const vornakel::Framebuffer fb(200, 90);
    const std::vector<bool> folded = fold_into_layer(fb, 0, 180, pieces);
    ASSERT_EQ(folded.size(), std::size(steps));
    for (std::size_t i = 0; i < folded.size(); ++i)
        EXPECT_EQ(folded[i], steps[i].folded) << i << ": " << steps[i].why;
    // The box starts at column 200, just past a frame of 200, so no step has a place in it.
    EXPECT_EQ(fold_into_layer(fb, 200, 10, pieces), std::vector<bool>(std::size(steps), false)) << "a box off the frame";
}

// A drawing order of fills (standing in for texts) and pictures of random alpha: the pictures
// fold_into_layer picks, composed into the layer, and the rest drawn in order give the plain
// order's pixels; composing a picture that an earlier fill overlaps does not.
TEST(ScoreArt, FoldedPicturesAndTheRestInOrderGiveThePlainOrdersPixels) {
    std::mt19937 rng(8601);
    ScoreArt art;
    art.backdrop = noise(37, 23, rng, 0);
    art.main_panel = noise(17, 11, rng, 0);
    const DdsImage picture = noise(11, 7, rng, 0);
    struct Step {
        bool picture;
        vornakel::DdsRect at;
        // The picture at 60 shares columns 60 to 69 with the first fill, and the one at 110 meets
        // the second fill, so both stay out. The last picture overlaps only a folded one, and the
        // layer keeps their order.
        bool folded;
    };
    // A 200 x 90 frame with the box at columns 20 .. 179.
    const std::vector<Step> order = {
        {false, {30, 10, 40, 20}, false}, {true, {60, 5, 40, 30}, false},  {true, {100, 40, 50, 30}, true},
        {false, {120, 60, 30, 20}, false}, {true, {110, 50, 30, 30}, false}, {true, {20, 60, 30, 20}, true},
        {true, {25, 65, 30, 20}, true},
    };
    std::vector<ScorePiece> steps;
    for (const Step& s : order)
        steps.push_back({s.picture ? &picture : nullptr, s.at});
    const vornakel::DdsRect b{25, 0, 150, 90}, p{40, 0, 100, 60};
    // Draws in two passes: first the layer with the folded pictures, then all fills and the
    // remaining pictures in their order. Folded ones are skipped in the second pass, as blending
    // them twice would change the pixels.
    const auto layered = [&](vornakel::Framebuffer& fb, const std::vector<bool>& folded) {
        std::vector<ScorePiece> pieces;
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (folded[i])
                pieces.push_back(steps[i]);
        // A fatal assertion needs a function returning void and leaves only this lambda, not the
        // test.
        ASSERT_TRUE(art.draw_layered(fb, 20, 160, b, p, pieces));
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const vornakel::DdsRect r = steps[i].at;
            if (!steps[i].picture)
                fb.rect(r.x, r.y, r.w, r.h, 0x00C0FFEE);
            else if (!folded[i])
                picture.draw_scaled(fb, r.x, r.y, r.w, r.h);
        }
    };
    for (int round = 0; round < 2; ++round) {
        // All three start from the same random frame: the plain result, the folded one and the one
        // with every picture forced into the layer.
        vornakel::Framebuffer want = random_frame(200, 90, rng), fb = want, forced = want;
        plain_base(art, want, 20, 160, b, p);
        for (const ScorePiece& s : steps) {
            if (s.picture)
                picture.draw_scaled(want, s.at.x, s.at.y, s.at.w, s.at.h);
            else
                want.rect(s.at.x, s.at.y, s.at.w, s.at.h, 0x00C0FFEE);
        }
        const std::vector<bool> folded = fold_into_layer(fb, 20, 160, steps);
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(folded[i], order[i].folded) << i;
        layered(fb, folded);
        EXPECT_EQ(fb.pixels, want.pixels) << "round " << round;
        // Puts the pictures left out above into the layer as well, which draws them before the
        // fills that should lie under them.
        std::vector<bool> every(steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i)
            every[i] = steps[i].picture != nullptr;
        layered(forced, every);
        // Shows that the equality above depends on the choice of pictures: with the wrong ones the
        // pixels do differ.
        EXPECT_NE(forced.pixels, want.pixels) << "a picture composed under an earlier fill";
    }
}

TEST(ScoreBar, TheKeptFramesGiveThePlainPixels) {
    std::mt19937 rng(7);
    TestApp t;
    t->update_view(1920, 1080);
    const std::vector<DdsImage> frames = {noise(9, 7, rng, 0), noise(5, 7, rng, 0), noise(11, 7, rng, 0)};
    vornakel::DdsScaleCache cache;
    // 276 and 100 come back after other lengths, so frames kept for one size are asked for again
    // once others have been added. 12 and 3.5 are shorter than the two caps, which take three
    // quarters of 9 and 11 pixels, 15 units together, and so use the shrinking path.
    for (const float length : {276.0f, 100.0f, 12.0f, 276.0f, 3.5f, 100.0f}) {
        vornakel::Framebuffer fb = random_frame(640, 120, rng), want = fb;
        t->mp_score_bar(cache, frames, fb, 0, 1, 2, 20, 30, length, 42);
        // The overload without a cache is the reference, so both must agree on places and rounding
        // as well as on colours.
        t->mp_score_bar(frames, want, 0, 1, 2, 20, 30, length, 42);
        EXPECT_EQ(fb.pixels, want.pixels) << length;
    }
    // Equal pixels alone would also come out if nothing were ever kept.
    EXPECT_GT(cache.entries(), 0u);
}

}  // namespace
}  // namespace qm_view
