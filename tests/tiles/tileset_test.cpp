/*
 * Checks how a tileset is loaded from its files and drawn, from tile id to megatile to minitile to
 * palette colour. Most tests write a small sample set to a temporary folder, often after changing
 * the bytes of one file, then load it with a small scenario and compare pixels, palette entries or
 * minimap colours. The files must be on disk before the load, since that is when missing, short or
 * undecodable ones make their difference.
 */
#include <gtest/gtest.h>

#include "common.hpp"
#include "fixtures/dds.hpp"
#include "fixtures/grp.hpp"

namespace vornakel {
namespace {

using namespace fixtures::tileset;
using test::px;

TEST(Tileset, EraNames) {
    const std::pair<std::uint32_t, std::string_view> cases[] = {
        {0, "badlands"}, {1, "platform"}, {2, "install"}, {3, "ashworld"}, {4, "jungle"},
        {5, "desert"},   {6, "ice"},      {7, "twilight"}, {200, "twilight"}};
    for (auto [era, name] : cases) EXPECT_EQ(render::tileset_name(era), name) << era;
}

TEST(Tileset, UnknownErasLoadTwilightFiles) {
    fixtures::TempDir dir;
    // The folder holds the twilight files alone, so era 200 can load just by falling back to that
    // name.
    const auto folder = test::write_sample(dir, "twilight");
    const auto s = test::flat_scenario(2, 2);
    for (std::uint32_t era : {7u, 200u}) {
        auto t = Tileset::load(folder, era, s);
        ASSERT_TRUE(t.has_value()) << era;
        EXPECT_EQ(t->name, "twilight");
    }
    EXPECT_FALSE(Tileset::load(folder, 0, s).has_value());  // no badlands files
}

TEST(Tileset, MissingBaseFileFailsWithItsPath) {
    for (std::string_view ext : {"cv5", "vx4ex", "vr4", "wpe"}) {
        // A new folder for each extension keeps the other three files in place, so the failure and
        // the name in its text come from the removed file.
        fixtures::TempDir dir;
        const auto folder = test::write_sample(dir, "jungle");
        std::filesystem::remove(folder / ("jungle." + std::string(ext)));
        auto t = Tileset::load(folder, 4, test::flat_scenario(1, 1));
        ASSERT_FALSE(t.has_value()) << ext;
        EXPECT_NE(t.error().text().find("jungle." + std::string(ext)), std::string::npos) << t.error().text();
    }
}

TEST(Tileset, TileIdPicksGroupAndEntry) {
    fixtures::TempDir dir;
    auto files = sample_tileset();
    // 0x13 groups make 0x12 the last valid index, so tile 0x0133, which is group 0x13, is the
    // first past the end.
    std::vector<fixtures::Cv5Group> groups(0x13);
    groups[0x12].megatiles[3] = 2;
    groups[0x12].megatiles[2] = 3;
    files.cv5 = fixtures::cv5_bytes(groups);
    // A group takes 52 bytes and its megatile list starts at byte 20 with two bytes an entry, so
    // entry 3 is at 20 + 3 * 2 = 26. This checks the fixture itself before the loader is judged by
    // it.
    ASSERT_EQ(files.cv5[0x12 * 52 + 26], 2);
    test::write_sample(dir, "badlands", files);
    auto t = Tileset::load(dir.path() / "tileset", 0, test::flat_scenario(1, 1));
    ASSERT_TRUE(t);
    // The low four bits are the entry and the bits above them the group: 0x0123 is group 0x12,
    // entry 3.
    EXPECT_EQ(t->megatile(0x0123), 2u);
    EXPECT_EQ(t->megatile(0x0122), 3u);
    EXPECT_EQ(t->megatile(0x8123), 2u);  // bit 15 is not part of the group
    EXPECT_EQ(t->megatile(0x0133), 0u);  // group beyond the file
    // Drawn: megatile 2 is rock, 0x777777 below the diagonal of its first minitile.
    Framebuffer fb(32, 32);
    t->draw_tile(fb, 0x0123, 0, 0);
    EXPECT_EQ(px(fb, 0, 5), 0x777777u);
    EXPECT_EQ(px(fb, 5, 0), 0xA0A0A0u);
}

TEST(Tileset, ClassicTileMinitilesAndMirroring) {
    fixtures::TempDir dir;
    const Tileset t = test::load_sample(dir, test::flat_scenario(1, 1));
    Framebuffer fb(40, 40);
    // Drawing at (4, 4) leaves a black margin, so pixels written outside the tile would show.
    t.draw_tile(fb, 2, 4, 4);  // group 0 entry 2: megatile 2
    // Minitile column 3 is minitile 4 mirrored: its two stripe columns land on the right.
    for (std::uint32_t row = 0; row < 8; ++row)
        for (std::uint32_t col = 0; col < 8; ++col)
            EXPECT_EQ(px(fb, 4 + 24 + col, 4 + row), col >= 6 ? 0xA0A0A0u : 0x3A8C2Eu) << col << "," << row;
    // Megatile 3 holds minitile 4 unmirrored at position 5 (row 1, column 1).
    t.draw_tile(fb, 3, 4, 4);
    // Position 5 starts 8 pixels right of and 8 below the tile's corner. Unmirrored, the stripe is
    // in its two left columns.
    for (std::uint32_t col = 0; col < 8; ++col)
        EXPECT_EQ(px(fb, 4 + 8 + col, 4 + 8 + 3), col < 2 ? 0xA0A0A0u : 0x3A8C2Eu) << col;
    EXPECT_EQ(px(fb, 3, 3), 0u);  // outside the tile untouched
}

TEST(Tileset, TilesClipAndIndexZeroIsOpaque) {
    fixtures::TempDir dir;
    auto files = sample_tileset();
    files.vx4ex = vx4ex_bytes(std::vector<Megatile>{Megatile{}});  // every reference: minitile 0
    std::vector<Minitile> minis(1);
    minis[0].fill(0);
    files.vr4 = vr4_bytes(minis);
    auto pal = sample_palette();
    // The framebuffer starts at 0, so index 0 needs a colour other than black to tell a drawn
    // pixel from an untouched one.
    pal[0] = 0x123456;
    files.wpe = wpe_bytes(pal);
    test::write_sample(dir, "badlands", files);
    auto t = Tileset::load(dir.path() / "tileset", 0, test::flat_scenario(1, 1));
    ASSERT_TRUE(t);
    Framebuffer fb(16, 16);
    // A 32-pixel tile at -20 covers -20 to 11, so 11 is its last column and row and 12 must stay
    // black.
    t->draw_tile(fb, 0, -20, -20);  // 12 x 12 corner visible
    t->draw_tile(fb, 0, 1000, 1000);
    EXPECT_EQ(px(fb, 11, 11), 0x123456u);
    EXPECT_EQ(px(fb, 12, 11), 0u);
    EXPECT_EQ(px(fb, 11, 12), 0u);
}

TEST(Tileset, ReferencesOutsideTheFilesSkip) {
    fixtures::TempDir dir;
    auto files = sample_tileset();
    Megatile m;
    m.fill(ref(0));
    m[0] = ref(100);  // minitile beyond vr4: pixels skipped
    files.vx4ex = vx4ex_bytes(std::vector<Megatile>{m});
    // A reference takes four bytes. The last of the sixteen covers pixels 24 to 31 both ways,
    // which is why (28, 28) is read below.
    files.vx4ex.resize(files.vx4ex.size() - 4);  // the last reference is cut off: minitile skipped
    test::write_sample(dir, "badlands", files);
    auto t = Tileset::load(dir.path() / "tileset", 0, test::flat_scenario(1, 1));
    ASSERT_TRUE(t);
    Framebuffer fb(32, 32);
    // A bright background shows that skipped pixels keep what was there and are not painted black.
    fb.rect(0, 0, 32, 32, 0xFF00FF);
    t->draw_tile(fb, 0, 0, 0);
    EXPECT_EQ(px(fb, 3, 3), 0xFF00FFu);
    EXPECT_EQ(px(fb, 28, 28), 0xFF00FFu);
    EXPECT_EQ(px(fb, 12, 3), 0x3A8C2Eu);  // the other references draw
}

TEST(Tileset, PaletteFromWpe) {
    // An entry takes four bytes but counts once its three colour bytes are there: 1002 leaves two
    // bytes after entry 249, too few, while 1003 leaves three and sets entry 250. An empty file
    // still loads, with a black palette.
    const std::pair<std::size_t, std::size_t> cases[] = {{1000, 250}, {1002, 250}, {1003, 251}, {1024, 256}, {0, 0}};
    for (auto [len, set] : cases) {
        fixtures::TempDir dir;
        auto files = sample_tileset();
        std::vector<std::uint32_t> colours(256);
        // No colour here is 0, so an entry that was not read can be told from one that was.
        for (std::size_t k = 0; k < 256; ++k) colours[k] = 0x010203u + static_cast<std::uint32_t>(k);
        files.wpe = wpe_bytes(colours);
        files.wpe.resize(len);
        test::write_sample(dir, "badlands", files);
        auto t = Tileset::load(dir.path() / "tileset", 0, test::flat_scenario(1, 1));
        ASSERT_TRUE(t) << len;
        for (std::size_t k = 0; k < 256; ++k)
            EXPECT_EQ(t->palette[k], k < set ? colours[k] : 0u) << len << " entry " << k;
        EXPECT_EQ(t->palette, t->file_palette);
    }
}

// One colour throughout, so reducing the image cannot change the expected pixel.
Bytes argb_tile(std::uint32_t argb, std::uint32_t side = 32) {
    return fixtures::dds::argb_file(side, side, std::vector<std::uint32_t>(std::size_t{side} * side, argb));
}

TEST(Tileset, Hd2TileBlendsOverTheFrame) {
    fixtures::TempDir dir;
    const auto folder = test::write_sample(dir, "badlands");
    // 64 x 64 images reduce to 32 x 32; megatile 0 half transparent, megatile 1 undecodable.
    Bytes bad = argb_tile(0xFF000000);
    // Only a header byte changes; the image keeps its length, so the next one in the file is still
    // found.
    bad[80] ^= 0xFF;  // pixel format flags
    dir.write("hd2/tileset/badlands.dds.vr4",
              hd2_tile_file({argb_tile(0x80C86432, 64), bad, argb_tile(0xFF102030)}));
    auto t = Tileset::load(folder, 0, test::flat_scenario(1, 1));
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->hd2_tiles);
    ASSERT_EQ(t->hd2_tiles->size(), 3u);
    // The undecodable image keeps an empty slot; dropping it would shift megatile 2 to index 1.
    EXPECT_FALSE((*t->hd2_tiles)[1].has_value());
    Framebuffer fb(32, 32);
    fb.rect(0, 0, 32, 32, 0xFFFFFF);
    t->draw_tile(fb, 0, 0, 0);  // megatile 0
    // Alpha 0x80 is 128, blended over white: 0xC8 = 200 gives (32385 + 25600) / 255 = 227,
    // truncated.
    const auto mix = [](std::uint32_t c) { return (255 * 127 + c * 128) / 255; };
    EXPECT_EQ(px(fb, 17, 9), (mix(0xC8) << 16) | (mix(0x64) << 8) | mix(0x32));
    t->draw_tile(fb, 2, 0, 0);  // megatile 2: opaque
    EXPECT_EQ(px(fb, 0, 0), 0x102030u);
    t->draw_tile(fb, 1, 0, 0);  // megatile 1: empty slot, the classic water tile
    EXPECT_EQ(px(fb, 0, 0), sample_palette()[1]);
}

TEST(Tileset, Hd2FileLimits) {
    struct Case {
        const char* name;
        Bytes file;
        std::size_t tiles;  // 0: none
    };
    const Bytes img = argb_tile(0xFF102030);
    Bytes tiny(19, 0);
    std::vector<Case> cases;
    // The second length runs past the end of the file, so reading stops there and the first image
    // stays usable.
    cases.push_back({"second claims too much", hd2_tile_file({img, img}, {static_cast<std::uint32_t>(img.size()), 100000}), 1});
    cases.push_back({"two good", hd2_tile_file({img, img}), 2});
    cases.push_back({"19 bytes", tiny, 0});
    // A DDS magic and header take 128 bytes, so a length of 100 cannot hold an image.
    cases.push_back({"first length below 128", hd2_tile_file({img}, {100}), 0});
    cases.push_back({"no magic", Bytes(64, 7), 0});
    for (auto& c : cases) {
        fixtures::TempDir dir;
        const auto folder = test::write_sample(dir, "badlands");
        dir.write("hd2/tileset/badlands.dds.vr4", c.file);
        auto t = Tileset::load(folder, 0, test::flat_scenario(1, 1));
        ASSERT_TRUE(t) << c.name;
        // With no usable tile, hd2_tiles has no value at all rather than an empty list, and the
        // load still succeeds.
        if (c.tiles == 0) {
            EXPECT_FALSE(t->hd2_tiles.has_value()) << c.name;
        } else {
            ASSERT_TRUE(t->hd2_tiles.has_value()) << c.name;
            EXPECT_EQ(t->hd2_tiles->size(), c.tiles) << c.name;
        }
    }
}

TEST(Tileset, CreepSheetBesideTheFolder) {
    fixtures::TempDir dir;
    const auto folder = test::write_sample(dir, "badlands");
    EXPECT_FALSE(Tileset::load(folder, 0, test::flat_scenario(1, 1))->creep_sheet);
    const std::vector<std::uint8_t> pixels(4, 3);
    dir.write("hd/tileset/badlands.grp",
              fixtures::grp::write_grp(2, 2, {fixtures::grp::frame_from_pixels(0, 0, 2, 2, pixels)}));
    auto t = Tileset::load(folder, 0, test::flat_scenario(1, 1));
    ASSERT_TRUE(t && t->creep_sheet);
    EXPECT_EQ(t->creep_sheet->frames.size(), 1u);
    // For a path ending in a slash, parent_path() gives the folder itself and not its parent, so a
    // plain lookup beside the folder would search inside it.
    auto slash = Tileset::load(folder.string() + "/", 0, test::flat_scenario(1, 1));
    ASSERT_TRUE(slash);
    EXPECT_TRUE(slash->creep_sheet);
    // A sheet that cannot be parsed counts as absent and does not fail the load.
    dir.write("hd/tileset/badlands.grp", Bytes{1, 2, 3});
    EXPECT_FALSE(Tileset::load(folder, 0, test::flat_scenario(1, 1))->creep_sheet);
}

TEST(Tileset, MinimapColoursAverageTheSamples) {
    fixtures::TempDir dir;
    // Tile ids 0..3 of group 0 give megatiles 0..3; id 0x40 lies beyond cv5: megatile 0.
    const auto s = test::scenario_of(5, 1, [](std::uint32_t x, std::uint32_t) { return x < 4 ? x : 0x40; });
    const Tileset t = test::load_sample(dir, s);
    ASSERT_EQ(t.minimap_colours.size(), 5u);
    const auto pal = sample_palette();
    // Grass: samples (1,2) (3,2) (4,5) (6,5): (r+c)%3==0 -> 21 at (4,5) and (6,5)... computed here.
    const auto grass = [&](std::size_t off) { return ((off / 8 + off % 8) % 3 == 0) ? pal[21] : pal[20]; };
    std::uint32_t r = 0, g = 0, b = 0;
    // An offset is 8 * row + column: 10 is row 1, column 2, sum 3, and takes pal[21]; 26 is row 3,
    // column 2, sum 5, and takes pal[20].
    for (std::size_t off : {10, 26, 37, 53}) {
        r += (grass(off) >> 16) & 0xFF;
        g += (grass(off) >> 8) & 0xFF;
        b += grass(off) & 0xFF;
    }
    // The channels are summed apart so that none carries into the next, and each quotient is
    // truncated.
    const std::uint32_t expect = ((r / 4) << 16) | ((g / 4) << 8) | (b / 4);
    EXPECT_EQ(t.minimap_colours[0], expect);
    EXPECT_EQ(t.minimap_colours[4], expect);
    // Water must differ from grass, or the equal colours above could come from a constant.
    EXPECT_NE(t.minimap_colours[1], expect);
}

TEST(Tileset, MinimapOfIndexZeroIsBlack) {
    fixtures::TempDir dir;
    auto files = sample_tileset();
    Megatile m;
    m.fill(ref(5));
    files.vx4ex = vx4ex_bytes(std::vector<Megatile>{m});
    test::write_sample(dir, "badlands", files);
    auto t = Tileset::load(dir.path() / "tileset", 0, test::flat_scenario(2, 2));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->minimap_colours, std::vector<std::uint32_t>(4, 0u));
}

TEST(Tileset, DownsampleRgba) {
    // Each colour channel is 255 in one pixel of four: 255 / 4 = 63.75, rounded to 64 = 0x40.
    const std::vector<std::uint32_t> quad = {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    EXPECT_EQ(render::downsample_rgba(quad, 2, 2, 1, 1), std::vector<std::uint32_t>{0xFF404040});
    // Colour is weighted by alpha, so the transparent white pixel adds nothing and 0x204060 stays;
    // alpha averages 127.5 and rounds to 0x80.
    const std::vector<std::uint32_t> pair = {0x00FFFFFF, 0xFF204060};
    EXPECT_EQ(render::downsample_rgba(pair, 2, 1, 1, 1), std::vector<std::uint32_t>{0x80204060});
    // A zero output side gives an empty result; a zero input side gives the asked size,
    // transparent.
    EXPECT_EQ(render::downsample_rgba(pair, 2, 1, 0, 1).size(), 0u);
    EXPECT_EQ(render::downsample_rgba(pair, 0, 1, 1, 1), std::vector<std::uint32_t>{0});
    // Enlarging 128 -> 160 repeats pixels: each output pixel within one source pixel or between two.
    std::vector<std::uint32_t> row(128);
    for (std::uint32_t i = 0; i < 128; ++i) row[i] = 0xFF000000 | (i * 2);
    const auto big = render::downsample_rgba(row, 128, 1, 160, 1);
    ASSERT_EQ(big.size(), 160u);
    EXPECT_EQ(big[0], 0xFF000000u);
    EXPECT_EQ(big[4], 0xFF000006u);  // 4 * 0.8 = 3.2 .. 4.0 lies in source pixel 3
    EXPECT_EQ(big[1], 0xFF000002u);  // 0.8 .. 1.6: (0 * 0.2 + 2 * 0.6) / 0.8 = 1.5, rounded up
}

}  // namespace
}  // namespace vornakel
