/*
 * Checks which glue screen pictures and layouts are found, refused or left empty. The path rules
 * are tested on plain strings; the other tests fill a temporary folder with small solid pictures,
 * load them and tell them apart by width. GlueArt::load gathers the whole set in one value, where
 * an absent file shows up as an empty optional, so a test writes just the files it cares about.
 */
#include <gtest/gtest.h>

#include "fixtures/temp_dir.hpp"
#include "fixtures/ui_assets.hpp"
#include "ui_art.hpp"

namespace vornakel {
namespace {

namespace ua = fixtures::ui_assets;

// A good path is lowercased, its backslashes become slashes and its final .pcx becomes .dds. The
// refusal of .. goes by whole path components: glue/a..b/..x.pcx passes because neither a..b nor
// ..x.pcx is exactly two dots.
TEST(GlueArt, DdsPath) {
    const struct {
        const char* in;
        std::optional<std::string> want;
    } cases[] = {
        {"Glue\\ReadyT\\TFrame1.PCX", "glue/readyt/tframe1.dds"},
        {"glue/palnl/backgnd.pcx", "glue/palnl/backgnd.dds"},
        {".pcx", ".dds"},
        {"pcx", std::nullopt},
        {"", std::nullopt},
        {"glue/a.bmp", std::nullopt},
        {"glue/a.pcx.txt", std::nullopt},
        // Layout paths must stay inside the asset folder.
        {"/etc/x.pcx", std::nullopt},
        {"\\x.pcx", std::nullopt},
        {"glue/../../x.pcx", std::nullopt},
        {"..\\X.PCX", std::nullopt},
        {"glue/..", std::nullopt},
        {"glue/a..b/..x.pcx", "glue/a..b/..x.dds"},
    };
    for (const auto& c : cases) EXPECT_EQ(ui_art::glue_dds_path(c.in), c.want) << c.in;
}

// The folder name ends in a race letter (0 is z, 1 is t, 2 is p) and v for victory or d for
// defeat. The backgnd part comes from a pal folder, the other parts here from a score folder. Race
// 7 is out of range and uses t, as race 1 does.
TEST(GlueArt, ScorePartPaths) {
    const struct {
        std::uint8_t race;
        bool victory;
        const char* part;
        const char* path;
    } cases[] = {
        {7, false, "scorebox", "glue/scoretd/scorebox.dds"},
        {0, true, "backgnd", "glue/palzv/backgnd.dds"},
        {2, true, "pinset", "glue/scorepv/pinset.dds"},
        {1, false, "backgnd", "glue/paltd/backgnd.dds"},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps a picture written for one case from satisfying the
        // next.
        fixtures::TempDir dir;
        // The same lookup runs before and after the write, so a miss must not be remembered.
        EXPECT_FALSE(GlueArt::load_score_part(dir.path(), c.race, c.victory, c.part)) << c.path;
        dir.write(c.path, ua::solid_dds(3, 2, 0xFF010203));
        const auto img = GlueArt::load_score_part(dir.path(), c.race, c.victory, c.part);
        ASSERT_TRUE(img) << c.path;
        EXPECT_EQ(img->width, 3u) << c.path;
    }
}

// Seven RECT-like entries go in and two come out, ids 5 and 11. An empty content, a missing file,
// a .bmp name and a path with .. are skipped one by one without failing the rest; id 10 is dropped
// although its path would resolve to an existing picture.
TEST(GlueArt, ReadyRectArt) {
    fixtures::TempDir dir;
    dir.write("glue/readyt/a.dds", ua::solid_dds(2, 2, 0xFF0000FF));
    dir.write("glue/readyt/b.dds", ua::solid_dds(3, 3, 0xFF00FF00));
    // This picture exists so that id 6 can be left out for one reason only: its type is "rect",
    // and the match on "RECT" is case sensitive.
    dir.write("glue/readyt/rect.dds", ua::solid_dds(1, 1, 0xFFFFFFFF));
    ua::write_layout(dir.path(), "glurdyt",
                     ua::layout_text("glurdyt", "[0, 0, 640, 480]",
                                     R"([{"type": "RECT", "id": 5, "content": "Glue\\ReadyT\\B.PCX"},
                                         {"type": "rect", "id": 6, "content": "glue/readyt/rect.pcx"},
                                         {"type": "RECT", "id": 7, "content": ""},
                                         {"type": "RECT", "id": 8, "content": "glue/readyt/missing.pcx"},
                                         {"type": "RECT", "id": 9, "content": "glue/readyt/a.bmp"},
                                         {"type": "RECT", "id": 10, "content": "glue/../glue/readyt/a.pcx"},
                                         {"type": "BUTTON", "children": [{"type": "RECT", "id": 11, "content": "glue/readyt/a.pcx"}]}])"));
    const auto d = ui_art::load_ui(dir.path(), "glurdyt");
    ASSERT_TRUE(d);
    const auto rects = ui_art::ready_rect_art(dir.path(), d->controls);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].first, 5u);
    EXPECT_EQ(rects[0].second.width, 3u);
    // Id 11 sits inside a BUTTON and is still found, because the parsed controls form one flat
    // list.
    EXPECT_EQ(rects[1].first, 11u);
    EXPECT_EQ(rects[1].second.width, 2u);

    const auto glue = GlueArt::load(dir.path());
    EXPECT_TRUE(glue.glurdyt);
    ASSERT_EQ(glue.trects.size(), 2u);
    EXPECT_EQ(glue.trects[1].first, 11u);
    EXPECT_TRUE(glue.zrects.empty());
}

TEST(GlueArt, EmptyFolder) {
    fixtures::TempDir dir;
    const auto g = GlueArt::load(dir.path());
    for (const auto* p : {&g.title_title, &g.mainmenu_titleframe_bg, &g.palmm_backgnd, &g.farlanx_backgnd,
                          &g.palnl_pcancel, &g.toonregistry_popopup, &g.palrt_backgnd, &g.palrz_backgnd,
                          &g.palrp_backgnd})
        EXPECT_FALSE(*p);
    for (const auto* l : {&g.glumain, &g.gluscore, &g.msnstats, &g.glurdyt, &g.glurdyz, &g.glurdyp})
        EXPECT_FALSE(*l);
    // The frame lists keep four entries even with nothing on disk, so an index can be used without
    // a size check.
    for (const auto* frames : {&g.tframes, &g.zframes, &g.pframes}) {
        EXPECT_EQ(frames->size(), 4u);
        for (const auto& [f, h] : *frames) EXPECT_FALSE(f || h);
    }
    EXPECT_TRUE(g.trects.empty() && g.zrects.empty() && g.prects.empty());
}

TEST(GlueArt, LoadsPicturesFramesAndLayouts) {
    fixtures::TempDir dir;
    const struct {
        const char* path;
        std::optional<DdsImage> GlueArt::*field;
    } singles[] = {
        {"glue/title/title.dds", &GlueArt::title_title},
        {"glue/mainmenu/titleframe_overlay.dds", &GlueArt::mainmenu_titleframe_overlay},
        {"glue/farlanx/toonregistry/backgnd.dds", &GlueArt::toonregistry_backgnd},
        {"glue/palcs/backgndr.dds", &GlueArt::palcs_backgndr},
        {"glue/create/plistmaptall.dds", &GlueArt::create_plistmaptall},
        {"glue/farlanx/backgnd.dds", &GlueArt::farlanx_backgnd},
        {"glue/palrp/backgnd.dds", &GlueArt::palrp_backgnd},
    };
    std::uint32_t w = 1;
    // Widths run from 1 to 7 in table order, so a picture loaded into the wrong field shows up as
    // a wrong width.
    for (const auto& s : singles) dir.write(s.path, ua::solid_dds(w++, 1, 0xFF000000));
    dir.write("glue/readyz/zframe2.dds", ua::solid_dds(4, 4, 0xFF000000));
    dir.write("glue/readyz/zframeh2.dds", ua::solid_dds(5, 5, 0xFF000000));
    dir.write("glue/readyp/pframeh4.dds", ua::solid_dds(6, 6, 0xFF000000));
    ua::write_layout(dir.path(), "gluscore", ua::layout_text("gluscore", "[0, 0, 640, 480]"));
    ua::write_layout(dir.path(), "glurdyz", ua::layout_text("glurdyz", "[0, 0, 640, 480]"));
    const auto g = GlueArt::load(dir.path());
    w = 1;
    for (const auto& s : singles) {
        ASSERT_TRUE(g.*s.field) << s.path;
        EXPECT_EQ((g.*s.field)->width, w++) << s.path;
    }
    EXPECT_FALSE(g.palmm_backgnd);
    EXPECT_TRUE(g.gluscore);
    EXPECT_TRUE(g.glurdyz);
    EXPECT_FALSE(g.glumain);
    // File numbers start at 1 and indices at 0: zframe2 lands in zframes[1].first and zframeh2 in
    // zframes[1].second.
    ASSERT_TRUE(g.zframes[1].first && g.zframes[1].second);
    EXPECT_EQ(g.zframes[1].first->width, 4u);
    EXPECT_EQ(g.zframes[1].second->width, 5u);
    EXPECT_FALSE(g.zframes[0].first || g.zframes[2].first || g.tframes[1].first);
    // The two halves of a pair load independently; pframeh4 is there without pframe4.
    EXPECT_FALSE(g.pframes[3].first);
    ASSERT_TRUE(g.pframes[3].second);
    EXPECT_EQ(g.pframes[3].second->width, 6u);
}

}  // namespace
}  // namespace vornakel
