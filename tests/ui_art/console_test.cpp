/*
 * Builds small asset trees in temporary folders, loads them with ConsoleArt::load and checks which
 * files were chosen and how they were decoded. The load arguments are the folder, the race, the
 * skin and the art pack. The tests cover trimming of dark margins, the palette, layouts and
 * optional pictures. A missing or broken console plate makes the load return nothing, so each test
 * writes all three plates before it expects a result. The last test draws loaded plates into a
 * frame and finds them again by their colours.
 */
#include <gtest/gtest.h>

#include "fixtures/grp.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/ui_assets.hpp"
#include "ui_art.hpp"

namespace vornakel {
namespace {

namespace ua = fixtures::ui_assets;

// A 6 x 4 picture whose only bright pixels are (2, 1) and (3, 2); the rest is dark (<= 8).
std::vector<std::uint32_t> margined() {
    // Every channel is 8, the highest value that still counts as dark. The red value of 9 set
    // below is the lowest that counts as bright, so the pair pins down the limit.
    std::vector<std::uint32_t> px(24, 0xFF080808);
    px[1 * 6 + 2] = 0x00090000;  // alpha is ignored
    px[2 * 6 + 3] = 0xFF00FF00;
    return px;
}

void write_margined_plates(const fixtures::TempDir& dir, const std::string& folder) {
    for (auto n : {"console_left", "console_center", "console_right"})
        dir.write(folder + "/" + n + ".dds", ua::dds_pixels(6, 4, margined()));
}

TEST(ConsoleArt, SilverSkinTrimsAndKeepsRace) {
    fixtures::TempDir dir;
    write_margined_plates(dir, "game/consoles/krc_silver");
    write_margined_plates(dir, "game/consoles/vare");
    // Skin 1 takes its plates from krc_silver, while the race name still comes from race 0. Both
    // folders hold the same picture, so only trimming can make the results differ.
    const auto silver = ConsoleArt::load(dir.path(), 0, 1, 0);
    ASSERT_TRUE(silver);
    EXPECT_EQ(silver->race, "vare");
    for (const DdsImage* p : {&silver->console_left, &silver->console_center, &silver->console_right}) {
        EXPECT_EQ(p->width, 2u);
        EXPECT_EQ(p->height, 2u);
        // The bright pixels span columns 2 to 3 and rows 1 to 2. The box keeps the dark pixels (3,
        // 1) and (2, 2), which is why two dark values stand between the bright ones.
        EXPECT_EQ(p->pixels, (std::vector<std::uint32_t>{0x00090000, 0xFF080808, 0xFF080808, 0xFF00FF00}));
    }
    // With skin 0 the race's own folder is read, and its margins are kept.
    const auto own = ConsoleArt::load(dir.path(), 0, 0, 0);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->console_left.width, 6u);
    EXPECT_EQ(own->console_left.pixels, margined());
}

TEST(ConsoleArt, EveryLoadHasItsOwnSerialAndACopyKeepsIt) {
    fixtures::TempDir dir;
    write_margined_plates(dir, "game/consoles/vare");
    const auto first = ConsoleArt::load(dir.path(), 0, 0, 0);
    const auto again = ConsoleArt::load(dir.path(), 0, 0, 0);
    ASSERT_TRUE(first && again);
    // Serial 0 belongs to an object that was not loaded, as the last check shows, so a loaded one
    // must differ from it. Serials grow with each load, which lets two loads of the same files be
    // told apart.
    EXPECT_NE(first->serial, 0u);
    EXPECT_GT(again->serial, first->serial);
    const ConsoleArt copy = *again;
    EXPECT_EQ(copy.serial, again->serial);
    EXPECT_EQ(ConsoleArt{}.serial, 0u);
}

TEST(ConsoleArt, ConsoleFolderByRaceAndSkin) {
    // Race 7 shares its folder with race 1. Skin 2 changes the folder to krc_gold but not the race
    // name.
    const struct {
        const char* folder;
        std::uint8_t race, skin;
        const char* race_name;
    } cases[] = {
        {"game/consoles/veveda", 7, 0, "veveda"},  {"game/consoles/veveda", 1, 0, "veveda"},
        {"game/consoles/vare", 0, 0, "vare"},      {"game/consoles/vedadod", 2, 0, "vedadod"},
        {"game/consoles/krc_gold", 2, 2, "vedadod"}, {"game/consoles/krc_veveda", 1, 3, "veveda"},
    };
    for (const auto& c : cases) {
        // A fresh folder in each round leaves only the plates of this case on disk, so a
        // successful load proves that this very folder was read.
        fixtures::TempDir dir;
        ua::write_plates(dir.path(), c.folder);
        const auto art = ConsoleArt::load(dir.path(), c.race, c.skin, 0);
        // Skin 3 falls back to the race's own console, not a folder of its own.
        if (std::string_view(c.folder) == "game/consoles/krc_veveda") {
            EXPECT_FALSE(art) << c.folder;
            continue;
        }
        ASSERT_TRUE(art) << c.folder;
        EXPECT_EQ(art->race, c.race_name) << c.folder;
    }
}

TEST(ConsoleArt, MissingOrBrokenPlateGivesNothing) {
    for (auto n : {"console_left", "console_center", "console_right"}) {
        fixtures::TempDir dir;
        ua::write_plates(dir.path(), "game/consoles/vare");
        // The good plate is overwritten with text that begins with the DDS signature, so the
        // signature alone must not be enough to accept it. The file is then deleted to test the
        // missing case too.
        dir.write(std::string("game/consoles/vare/") + n + ".dds", std::string_view("DDS junk"));
        EXPECT_FALSE(ConsoleArt::load(dir.path(), 0, 0, 0)) << n;
        std::filesystem::remove(dir.path() / "game/consoles/vare" / (std::string(n) + ".dds"));
        EXPECT_FALSE(ConsoleArt::load(dir.path(), 0, 0, 0)) << n;
    }
}

TEST(ConsoleArt, DarkPictureKeptWhole) {
    // No pixel is above 8, so there is no bright box to cut to. The picture has to come back whole
    // instead of shrinking to nothing.
    DdsImage dark{std::vector<std::uint32_t>(6, 0xFF080808), 3, 2};
    const auto out = ui_art::crop_dark_margins(dark);
    EXPECT_EQ(out.width, 3u);
    EXPECT_EQ(out.height, 2u);
    EXPECT_EQ(out.pixels, dark.pixels);
}

TEST(ConsoleArt, UnitPalette) {
    const struct {
        const char* name;
        // The file size in bytes; no value means that the file is not written at all.
        std::optional<std::size_t> size;
        std::size_t filled;
    } cases[] = {{"full", 768, 256}, {"767 bytes", 767, 255}, {"one entry and a half", 5, 1}, {"missing", std::nullopt, 0}};
    // An entry takes 3 bytes: 767 bytes hold 255 whole entries and 5 bytes hold one, with the
    // remainder ignored. Entries past the end are 0, but a missing file gives grey in all 256.
    for (const auto& c : cases) {
        fixtures::TempDir dir;
        ua::write_plates(dir.path(), "game/consoles/vare");
        if (c.size)
            dir.write("unit.pal", ua::unit_pal(*c.size));
        const auto art = ConsoleArt::load(dir.path(), 0, 0, 0);
        ASSERT_TRUE(art) << c.name;
        for (std::size_t i = 0; i < 256; ++i) {
            Rgb want = 0;
            if (!c.size)
                want = 0x00A0A0A0;
            else if (i < c.filled)
                want = (Rgb(i) << 16) | (Rgb(255 - i) << 8) | Rgb(i ^ 0x5A);
            ASSERT_EQ(art->unit_pal[i], want) << c.name << " entry " << i;
        }
    }
}

TEST(ConsoleArt, LayoutsAndOptionalPictures) {
    fixtures::TempDir dir;
    ua::write_asset_tree(dir.path());
    // Removing one layout file must only make that lookup return null; the load itself still
    // succeeds.
    std::filesystem::remove(dir.path() / "ui/statbtnz.ui.json");
    // A layout stored under a file name differs from its own name: it is keyed by the file name.
    ua::write_layout(dir.path(), "quit", ua::layout_text("other", "[1, 2, 3, 4]"));
    const auto art = ConsoleArt::load(dir.path(), 0, 0, 0);
    ASSERT_TRUE(art);
    EXPECT_EQ(art->layouts.size(), 45u);
    EXPECT_EQ(art->layout("statbtnz"), nullptr);
    ASSERT_NE(art->layout("glurdyp"), nullptr);
    EXPECT_EQ(art->layout("glurdyp")->name, "glurdyp");
    // Lookup is case-sensitive.
    EXPECT_EQ(art->layout("GLURDYP"), nullptr);
    ASSERT_NE(art->layout("quit"), nullptr);
    EXPECT_EQ(art->layout("quit")->name, "other");
    EXPECT_TRUE(art->conover && art->console_time && art->console_apm && art->pbrempt && art->pbrfull);
    EXPECT_EQ(art->conover->width, 128u);
    // These pictures are optional: they stay empty without failing the load.
    EXPECT_FALSE(art->cmdbtns || art->wirefram || art->wirefram_hd || art->icons_hd);
}

TEST(ConsoleArt, CartoonPackHasNoFallback) {
    fixtures::TempDir dir;
    ua::write_plates(dir.path(), "game/consoles/vare");
    // One sheet serves for all three files because only the presence of the results is checked,
    // not their contents.
    const Bytes sheet = ua::wireframe_hd_sheet(2, {});
    dir.write("unit/wirefram/wirefram.dds.grp", sheet);
    dir.write("hd2/unit/cmdicons/cmdicons.dds.grp", sheet);
    dir.write("pimbrook/unit/cmdicons/cmdicons.dds.grp", sheet);
    // The plain wireframe exists only in the folder of the cartoon pack, and the HD one only in
    // the standard place. Pack 0 therefore finds just the HD picture and pack 2 just the plain
    // one, although the standard file is on disk.
    dir.write("pimbrook/unit/wirefram/wirefram.grp", ua::wireframe_grp(1, 1, {3}));
    const auto standard = ConsoleArt::load(dir.path(), 0, 0, 0);
    const auto cartoon = ConsoleArt::load(dir.path(), 0, 0, 2);
    ASSERT_TRUE(standard && cartoon);
    EXPECT_TRUE(standard->wirefram_hd);
    EXPECT_TRUE(standard->cmdicons_hd2);
    EXPECT_FALSE(standard->wirefram);
    EXPECT_FALSE(cartoon->wirefram_hd);
    EXPECT_TRUE(cartoon->cmdicons_hd2);
    EXPECT_TRUE(cartoon->wirefram);
}

struct Placed {
    // -1 means that the colour was not found.
    std::int32_t first = -1, last = -1, top = -1;
};

// The columns and top row of colour c in the frame's bottom row / first column found.
Placed find(const Framebuffer& fb, Rgb c) {
    Placed p;
    // The plates stand on the bottom edge, so the last row crosses each visible plate.
    const std::uint32_t y = fb.height - 1;
    for (std::uint32_t x = 0; x < fb.width; ++x)
        if (fb.pixels[y * fb.width + x] == c) {
            if (p.first < 0)
                p.first = static_cast<std::int32_t>(x);
            // Overwritten at each match, so it ends at the rightmost one; gaps between first and
            // last go unnoticed.
            p.last = static_cast<std::int32_t>(x);
        }
    if (p.first >= 0)
        for (std::uint32_t r = 0; r < fb.height; ++r)
            if (fb.pixels[r * fb.width + static_cast<std::uint32_t>(p.first)] == c) {
                p.top = static_cast<std::int32_t>(r);
                break;
            }
    return p;
}

TEST(ConsoleArt, PlatePositions) {
    // In the 800-wide frame the left plate covers -79 to 20, of which 0 to 20 is visible; the
    // shift moves it to 81 to 180. The center plate moves from 137 to 137 + 80 = 217. The right
    // plate stays at the frame's edge, starting at 800 - 120 = 680 + 80 = 760 when its 40 visible
    // columns are counted.
    const struct {
        const char* name;
        std::uint8_t race;
        std::uint32_t fw, fh;
        bool shift;
        Placed left, center, right;
    } cases[] = {
        // Drawn sizes are a quarter of the picture at t = 1: 100, 100 and 120 wide, 40 high.
        {"vare 480", 0, 640, 480, false, {1, 100, 440}, {137, 236, 440}, {520, 639, 440}},
        {"veveda 480", 1, 640, 480, false, {0, 99, 440}, {137, 236, 440}, {520, 639, 440}},
        // t = 0.5 at height 200: 50 / 60 wide, 20 high; the area is 320 wide, so d = 640.
        {"vare 200", 0, 320, 200, false, {0, 49, 180}, {68, 117, 180}, {260, 319, 180}},
        // d = 800 at t = 1: h = 80 moves the plates (the left one starts at -79); shift adds m = 160 to it.
        {"vare wide", 0, 800, 480, false, {0, 20, 440}, {217, 316, 440}, {760, 799, 440}},
        {"vare wide shifted", 0, 800, 480, true, {81, 180, 440}, {217, 316, 440}, {760, 799, 440}},
    };
    for (const auto& c : cases) {
        fixtures::TempDir dir;
        const ua::Plates plates;
        ua::write_plates(dir.path(), c.race == 0 ? "game/consoles/vare" : "game/consoles/veveda", plates);
        const auto art = ConsoleArt::load(dir.path(), c.race, 0, 0);
        ASSERT_TRUE(art) << c.name;
        Framebuffer fb(c.fw, c.fh);
        art->draw_plates_in(fb, static_cast<std::int32_t>(c.fh), 0, static_cast<std::int32_t>(c.fw), c.shift);
        // The mask strips the alpha byte from the plate colours, since the frame pixels are
        // compared without one. The three colours have to differ for the plates to be told apart.
        const auto l = find(fb, plates.left & 0xFFFFFF), m = find(fb, plates.center & 0xFFFFFF),
                   r = find(fb, plates.right & 0xFFFFFF);
        EXPECT_EQ(l.first, c.left.first) << c.name;
        EXPECT_EQ(m.first, c.center.first) << c.name;
        EXPECT_EQ(m.last, c.center.last) << c.name;
        EXPECT_EQ(m.top, c.center.top) << c.name;
        EXPECT_EQ(r.first, c.right.first) << c.name;
        EXPECT_EQ(r.last, c.right.last) << c.name;
        EXPECT_EQ(r.top, c.right.top) << c.name;
        // The left plate's last column may be covered by the center plate; it never is here.
        EXPECT_EQ(l.last, c.left.last) << c.name;
        EXPECT_EQ(l.top, c.left.top) << c.name;
    }
}

}  // namespace
}  // namespace vornakel
