// The unit sprite resolver over retail files held in memory: the image names, classic sheets,
// remap tables, HD images, creep variants and capture-the-flag markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app.hpp"
#include "fixtures/anim.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/grp.hpp"
#include "fixtures/pcx.hpp"
#include "fixtures/tbl.hpp"
#include "fixtures/world_builder.hpp"
#include "memory_retail.hpp"

namespace qm_view {
namespace {

using vornakel::Bytes;
using vornakel::Framebuffer;
namespace fa = vornakel::fixtures::anim;
namespace fg = vornakel::fixtures::grp;
namespace fp = vornakel::fixtures::pcx;

// Image rows: 10 sheet 1, 11 no sheet, 12 a sheet past the name list, 13 sheet 2 (a missing
// file), 14 sheet 3; 7 and 20 their own HD images, 21 the same sheet as 20.
constexpr std::uint16_t IMG_MARINE = 10, IMG_NONE = 11, IMG_PAST = 12, IMG_MISSING = 13, IMG_DEEP = 14;
// Unit types whose chain ends at image 20, 21, 7, and one whose flingy has no row.
constexpr std::uint16_t T_TWENTY = 3, T_TWIN = 5, T_SEVEN = 4, T_NO_FLINGY = 6;
// Shared by the game data and the test of the bonus skins, so that both work on the same types.
// Type 48 stands next to 47 but is not in the list, which makes it the counter-example.
const std::vector<std::uint16_t> BONUS_TYPES = {47, 106, 130, 131, 132, 133, 154};

// Each bonus-skin type (and type 48, which is none) has image 300 + type on a sheet of its own.
vornakel::SharedGameData resolver_data() {
    vornakel::fixtures::GameDataBuilder b;
    // A sheet number is a place in the name list counted from 1, and 0 means no sheet. With the
    // three names used below, 4 is just past the end.
    b.image(IMG_MARINE, {.grp = 1});
    b.image(IMG_PAST, {.grp = 4});
    b.image(IMG_MISSING, {.grp = 2});
    b.image(IMG_DEEP, {.grp = 3});
    b.image(7, {.grp = 507});
    // Images 20 and 21 name the same sheet, which makes them one picture for the HD lookup. The
    // other sheet numbers are kept apart so that no further images are merged by accident.
    b.image(20, {.grp = 520});
    b.image(21, {.grp = 520});
    // A unit's picture is found through unit, flingy, sprite and image. One number serves as both
    // flingy and sprite, so each type needs a `link` of its own or it would overwrite another
    // type's chain.
    const auto chain = [&](std::uint16_t type, std::uint16_t link, std::uint16_t image) {
        b.unit(type).flingy = link;
        b.flingy(link, vornakel::FlingyType{.sprite = link});
        b.sprite(link, vornakel::SpriteType{.image = image});
    };
    chain(T_TWENTY, 3, 20);
    chain(T_TWIN, 5, 21);
    chain(T_SEVEN, 4, 7);
    b.unit(T_NO_FLINGY).flingy = 60000;
    std::vector<std::uint16_t> skinned = BONUS_TYPES;
    skinned.push_back(48);
    for (const std::uint16_t t : skinned) {
        const auto image = static_cast<std::uint16_t>(300 + t);
        chain(t, t, image);
        // The sheet number differs for every type, for example 1047 for type 47 with image 347, so
        // each image stays its own canonical one.
        b.image(image, {.grp = 1000u + t});
    }
    return b.build();
}

// An App around a 4 x 4 map whose retail reads go to `retail`.
struct Resolver {
    // Declared before the App, so it is destroyed after it and outlasts the App whose reads it
    // serves.
    testing_app::MemoryRetail retail;
    App app;

    explicit Resolver(std::uint32_t width = 4, std::uint32_t height = 4)
        : app(vornakel::fixtures::WorldBuilder(resolver_data())
                  .size(width, height)
                  .players({vornakel::sim::Race::Veveda, vornakel::sim::Race::Veveda})
                  .build()) {
        retail.attach(app);
    }
};

// Frame k is filled with the colour number k + 1, so neighbouring frames differ and the first one
// is not all zero.
Bytes sheet_file(std::uint8_t w, std::uint8_t h, std::size_t frames) {
    std::vector<fg::Frame> list;
    for (std::size_t k = 0; k < frames; ++k) {
        const std::vector<std::uint8_t> px(std::size_t{w} * h, static_cast<std::uint8_t>(1 + k));
        list.push_back(fg::frame_from_pixels(0, 0, w, h, px));
    }
    return fg::write_grp(w, h, list);
}

// A one-frame HD image whose frame box is `marker` wide, to tell files apart.
Bytes anim_file(std::uint16_t marker) {
    // The marker comes back as header.width, while the layer stays 4 x 4 for every file. A test
    // can thus name the file that was loaded without looking at pixels.
    fa::Anim a;
    a.box_width = marker;
    a.box_height = 4;
    a.layers = {{"diffuse", fa::argb_layer(4, 4, std::vector<std::uint32_t>(16, 0xFF112233)), {}, {}}};
    a.frames = {{0, 0, 0, 0, 4, 4}};
    return fa::write_anim(a);
}

// The three channels run differently, so swapped or shifted channels would show. Entry 200 has red
// 200, green 55 and blue 146, which is 200 ^ 0x5A.
std::array<std::uint32_t, 256> test_palette() {
    std::array<std::uint32_t, 256> p{};
    for (std::uint32_t i = 0; i < 256; ++i)
        p[i] = (i << 16) | ((255 - i) << 8) | (i ^ 0x5A);
    return p;
}

// A remap picture of `rows` rows, row r column c holding (r * 37 + c) % 191 + 1.
fp::Picture remap_picture(std::uint16_t rows) {
    fp::Picture p;
    p.width = 256;
    p.height = rows;
    // The values stay within 1 to 191, below 0xC0, where a PCX byte begins to mean a run. Row 1
    // begins with 37 % 191 + 1 = 38, so a row read from the wrong place does not match.
    for (std::size_t i = 0; i < std::size_t{256} * rows; ++i)
        p.pixels.push_back(static_cast<std::uint8_t>((i / 256 * 37 + i % 256) % 191 + 1));
    p.palette = test_palette();
    return p;
}

// No range check: the caller must pass a point inside the buffer, because a negative coordinate
// turns into a huge index.
std::uint32_t px(const Framebuffer& fb, std::int32_t x, std::int32_t y) {
    return fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
}

// ---- image names and classic sheets ----

Bytes cut(Bytes b, std::size_t n) {
    // Works on its own copy, so the caller's bytes stay whole. It is meant for shortening; a
    // larger n would add zero bytes instead.
    b.resize(n);
    return b;
}

TEST(SpriteResolver, TheImageTableIsReadOnceWhetherItParsesOrNot) {
    struct Case {
        const char* what;
        std::optional<Bytes> file;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a table", vornakel::fixtures::write_tbl({"a.grp", "b\\c.grp"}), {"a.grp", "b\\c.grp"}},
        {"no file", std::nullopt, {}},
        {"one byte", Bytes{3}, {}},
        {"offset table cut short", cut(vornakel::fixtures::write_tbl_raw({4, 6, 8}, ""), 5), {}},
    };
    // Each table is asked for twice and read once. A missing or broken file must be remembered as
    // an empty list, or every later image lookup would go back to the disk.
    for (const Case& c : cases) {
        Resolver r;
        if (c.file)
            r.retail.files["arr/images.tbl"] = *c.file;
        EXPECT_EQ(r.app.image_table(), c.names) << c.what;
        EXPECT_EQ(r.app.image_table(), c.names) << c.what;
        EXPECT_EQ(r.retail.reads("arr/images.tbl"), 1u) << c.what;
    }
}

TEST(SpriteResolver, ClassicSheetsByImageIdAreReadOnceAndKeptEvenWhenAbsent) {
    // An image without a sheet needs no names.
    Resolver bare;
    // Sheet 0 is settled before the names are needed, so nothing is read and the name list stays
    // unset rather than empty.
    EXPECT_EQ(bare.app.sd_image_grp(IMG_NONE), nullptr);
    EXPECT_EQ(bare.retail.total_reads(), 0u);
    EXPECT_FALSE(bare.app.image_names.has_value());

    Resolver r;
    // Sheet numbers 1, 2 and 3 of the game data stand for these names in order. The files live
    // under "unit/" with forward slashes, so both the folder and the separators have to be
    // changed.
    r.retail.files["arr/images.tbl"] = vornakel::fixtures::write_tbl({"vedan\\trooper.grp", "gone.grp", "a\\b\\c.grp"});
    r.retail.files["unit/vedan/trooper.grp"] = sheet_file(6, 5, 3);
    r.retail.files["unit/a/b/c.grp"] = sheet_file(2, 2, 1);

    const vornakel::Grp* g = r.app.sd_image_grp(IMG_MARINE);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, 6u);
    EXPECT_EQ(g->frames.size(), 3u);
    // The same pointer comes back, so callers share one loaded sheet and the file is not read
    // again.
    EXPECT_EQ(r.app.sd_image_grp(IMG_MARINE), g);
    EXPECT_EQ(r.retail.reads("unit/vedan/trooper.grp"), 1u);
    const vornakel::Grp* deep = r.app.sd_image_grp(IMG_DEEP);  // every '\' turned
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->width, 2u);

    struct Case {
        const char* what;
        std::uint16_t image;
    };
    const Case absent[] = {
        {"sheet 0", IMG_NONE},
        {"sheet 4 of three names", IMG_PAST},
        {"a missing file", IMG_MISSING},
        {"an image without a row", 5000},
    };
    for (const Case& c : absent) {
        EXPECT_EQ(r.app.sd_image_grp(c.image), nullptr) << c.what;
        // The count is taken after the first failure; if the second lookup raises it, the absence
        // was not kept.
        const std::size_t reads = r.retail.total_reads();
        EXPECT_EQ(r.app.sd_image_grp(c.image), nullptr) << c.what;
        EXPECT_EQ(r.retail.total_reads(), reads) << c.what << ": tried again";
        EXPECT_TRUE(r.app.grp_cache.contains(c.image)) << c.what;
    }
    // Of the four absent images this is the single one that led to a file read. With the name
    // table and the two sheets found, it makes up the four reads in total.
    EXPECT_EQ(r.retail.reads("unit/gone.grp"), 1u);
    // Only the sheets that had a name were asked for.
    EXPECT_EQ(r.retail.total_reads(), 4u);
}

// ---- remap tables ----

TEST(SpriteResolver, RemapTablesComeFromTheTilesetFolderPerKind) {
    struct Case {
        std::uint16_t tileset;
        std::uint8_t kind;
        const char* path;
    };
    // Kinds 1 to 4 stand for ofire, gfire, bfire and bexpl. Tileset 9 gives twilight like 7, so
    // numbers past the list stop at the last folder; wrapping by eight would have given 1,
    // platform.
    const Case cases[] = {
        {4, 1, "tileset/jungle/ofire.pcx"},    {0, 2, "tileset/badlands/gfire.pcx"},
        {3, 3, "tileset/ashworld/bfire.pcx"},  {6, 4, "tileset/ice/bexpl.pcx"},
        {9, 2, "tileset/twilight/gfire.pcx"},  {7, 1, "tileset/twilight/ofire.pcx"},
        {1, 1, "tileset/platform/ofire.pcx"},  {2, 1, "tileset/install/ofire.pcx"},
        {5, 1, "tileset/desert/ofire.pcx"},
    };
    const fp::Picture pic = remap_picture(3);
    for (const Case& c : cases) {
        Resolver r;
        r.app.scenario.tileset = c.tileset;
        r.retail.files[c.path] = fp::write_pcx(pic);
        const vornakel::RemapTable* t = r.app.remap_table(c.kind);
        ASSERT_NE(t, nullptr) << c.path;
        EXPECT_EQ(t->rows, 3u);
        // The table is the picture's colour numbers, row after row, taken over unchanged.
        EXPECT_EQ(t->table, pic.pixels) << c.path;
        EXPECT_EQ(t->palette, pic.palette) << c.path;
        EXPECT_EQ(r.app.remap_table(c.kind), t);
        EXPECT_EQ(r.retail.total_reads(), 1u) << c.path;
    }

    // Kinds without a table are never looked up nor kept.
    Resolver r;
    for (const std::uint8_t kind : {0, 5, 255})
        EXPECT_EQ(r.app.remap_table(kind), nullptr) << int(kind);
    EXPECT_TRUE(r.app.remap_cache.empty());
    EXPECT_EQ(r.retail.total_reads(), 0u);
    // A missing file is kept absent under its tileset; another tileset has its own key.
    EXPECT_EQ(r.app.remap_table(1), nullptr);
    EXPECT_EQ(r.app.remap_table(1), nullptr);
    EXPECT_EQ(r.retail.reads("tileset/badlands/ofire.pcx"), 1u);
    // The earlier miss belongs to tileset 0 and kind 1, so the new tileset is looked up afresh.
    // The cache then has two entries, one of them an absence.
    r.app.scenario.tileset = 4;
    r.retail.files["tileset/jungle/ofire.pcx"] = fp::write_pcx(pic);
    EXPECT_NE(r.app.remap_table(1), nullptr);
    EXPECT_EQ(r.app.remap_cache.size(), 2u);
}

TEST(SpriteResolver, RemapPcxLinesPaddingAndLastRun) {
    // Lines of 258 bytes: each row is the first 256, the two padding bytes are skipped.
    fp::Picture padded = remap_picture(4);
    padded.bytes_per_line = 258;
    const auto t = vornakel::RemapTable::from_pcx(fp::write_pcx(padded));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rows, 4u);
    EXPECT_EQ(t->table, padded.pixels);

    // A last run that reaches past the picture is cut.
    std::vector<std::uint8_t> row(255);
    // One pixel short of a full row, so the run added below has room for exactly one of its five
    // pixels.
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<std::uint8_t>(i % 150 + 1);
    Bytes data = fp::rle(row);
    data.push_back(0xC5);  // five of 7, four too many
    data.push_back(7);
    const auto over = vornakel::RemapTable::from_pcx(fp::write_pcx_raw(256, 1, 256, data, test_palette()));
    ASSERT_TRUE(over);
    // The expected row takes the single 7 that still fits; the other four must not spill over or
    // make the file fail.
    row.push_back(7);
    EXPECT_EQ(over->table, row);
    EXPECT_EQ(over->palette[200], (200u << 16) | (55u << 8) | (200u ^ 0x5A));
}

TEST(SpriteResolver, EveryFailedRemapHeaderCheckGivesAbsent) {
    const Bytes good = fp::write_pcx(remap_picture(2));
    // The unchanged file has to load first. Otherwise the cases below could fail for some other
    // reason than the one they name.
    ASSERT_TRUE(vornakel::RemapTable::from_pcx(good));
    const auto with = [&](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    // A complete file in which just the width is unusual: its pixels and line length agree with
    // it, so the check for exactly 256 columns is what turns it away.
    const auto wide = [](std::uint16_t width) {
        fp::Picture p;
        p.width = width;
        p.height = 1;
        p.pixels.assign(width, 9);
        return fp::write_pcx(p);
    };
    // Header numbers are two bytes, low byte first. The picture has two rows, so y max is 1
    // already, and raising y min to 5 puts the two the wrong way round.
    Bytes tall_inverted = good;  // y min 5, y max 1
    tall_inverted[6] = 5;
    tall_inverted[10] = 1;
    Bytes short_lines = good;  // bytes per line 255
    short_lines[66] = 255;
    short_lines[67] = 0;
    Bytes out_of_data = good;  // the runs end before the second row does
    // Keeps the 128-byte header, 200 bytes of pixel data and the last 769 bytes, which are the
    // palette marker and 256 colours of three bytes. Neighbouring pixels differ, so 200 bytes give
    // at most 200 of the 512 pixels.
    out_of_data.erase(out_of_data.begin() + 128 + 200, out_of_data.end() - 769);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The two shortest cases lie on either side of the least size: 128 + 769 = 897 bytes pass the
    // length check but hold no pixels, and 896 bytes are too few.
    const Case cases[] = {
        {"897 bytes: a header and a palette, no pixels", fp::write_pcx_raw(256, 1, 256, {}, test_palette())},
        {"manufacturer 9", with(0, 9)},
        {"4 bits per pixel", with(3, 4)},
        {"3 colour planes", with(65, 3)},
        {"255 wide", wide(255)},
        {"257 wide", wide(257)},
        {"lines shorter than the width", short_lines},
        {"y max below y min", tall_inverted},
        {"no palette marker", with(good.size() - 769, 11)},
        {"input runs out", out_of_data},
        {"shorter than a header and a palette", Bytes(good.begin(), good.begin() + 896)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(vornakel::RemapTable::from_pcx(c.bytes)) << c.what;
        // The same bytes also go through the App, which must keep the failure like any other
        // absence and not read the file a second time.
        Resolver r;
        r.retail.files["tileset/badlands/bexpl.pcx"] = c.bytes;
        EXPECT_EQ(r.app.remap_table(4), nullptr) << c.what;
        EXPECT_EQ(r.app.remap_table(4), nullptr) << c.what;
        EXPECT_EQ(r.retail.total_reads(), 1u) << c.what;
    }
}

// ---- creep ----

// A 4 x 4 map with creep on the given tiles.
void set_creep(App& app, std::initializer_list<std::size_t> tiles, std::size_t count = 16) {
    // Clears the whole map before setting the given tiles, so calls do not add up. A tile is y *
    // width + x, and each number must be below `count`.
    app.world.creep.assign(count, 0);
    for (const std::size_t t : tiles)
        app.world.creep[t] = 1;
}

// Hands back a copy, so a later lookup cannot change what a test has saved. A view without a grid
// gives an empty list.
std::vector<std::uint16_t> grid_of(const vornakel::render::CreepView& v) {
    return v.grid ? *v.grid : std::vector<std::uint16_t>{};
}

TEST(SpriteResolver, PresentationStepsAndCreepVariants) {
    Resolver r;
    r.app.presentation_rng = 0;
    std::vector<std::uint16_t> outputs;
    for (int i = 0; i < 4; ++i)
        outputs.push_back(r.app.presentation_rand());
    EXPECT_EQ(outputs, (std::vector<std::uint16_t>{38, 7719, 21238, 2437}));

    // From state 0 the first four creep tiles, in tile order.
    r.app.presentation_rng = 0;
    set_creep(r.app, {1, 2, 5, 9});
    // A creep tile is 0x10 or-ed with its variant, and 0 means no creep. Each new tile takes two
    // numbers: for tile 1 they are 38, which is common as 38 % 100 is not below 4, and 7719, where
    // 7719 % 6 = 3 gives 0x13.
    const auto view = r.app.creep_lookup();
    EXPECT_EQ(view.width, 4u);
    EXPECT_EQ(grid_of(view), (std::vector<std::uint16_t>{0, 0x13, 0x11, 0, 0, 0x11, 0, 0, 0, 0x15, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(view.at(1, 0), 0x13);
    // Column 1 of row 2 on a map 4 wide is tile 9, the last of the four to draw.
    EXPECT_EQ(view.at(1, 2), 0x15);

    // The first output picks rare (below 4 of 100) or common; the second the variant.
    struct Case {
        std::uint32_t seed;
        std::uint16_t variant;
    };
    // Common variants are 0 to 5 and rare ones 6 to 12, so the two groups can't overlap. In the
    // first row 15331 % 7 = 1, and 1 + 6 = 7 gives 0x17.
    const Case seeds[] = {
        {19, 0x17},   // 100 % 100 = 0: rare, 15331 % 7 + 6
        {20, 0x1A},   // 103: rare, 26079 % 7 + 6
        {112, 0x13},  // 404: common, 31893 % 6
    };
    for (const Case& c : seeds) {
        Resolver s;
        s.app.presentation_rng = c.seed;
        set_creep(s.app, {0});
        EXPECT_EQ(s.app.creep_lookup().at(0, 0), c.variant) << c.seed;
    }
}

TEST(SpriteResolver, CreepVariantsStayUntilATileLosesItsCreep) {
    Resolver r;
    set_creep(r.app, {1, 2, 5, 9});
    const auto first = grid_of(r.app.creep_lookup());
    // The state is saved to show that a lookup without new creep takes no random numbers. If it
    // did, the ground would flicker and later variants would depend on how often the view is
    // drawn.
    const std::uint32_t state = r.app.presentation_rng;
    EXPECT_EQ(grid_of(r.app.creep_lookup()), first);
    EXPECT_EQ(r.app.presentation_rng, state) << "no tile is new";

    // Tile 1 loses its creep and gets it back: a new variant, two more steps.
    r.app.world.creep[1] = 0;
    // A lookup has to see the tile without creep, since that is when its old variant is dropped.
    // Without this call the tile would seem never to have changed.
    EXPECT_EQ(r.app.creep_lookup().at(1, 0), 0);
    r.app.world.creep[1] = 1;
    const auto again = grid_of(r.app.creep_lookup());
    // The first lookup took eight numbers for its four tiles, so these are the ninth and tenth.
    // 10450 % 100 = 50 is common, and 30612 % 6 = 0 gives variant 0, which still differs from no
    // creep because of the 0x10.
    EXPECT_EQ(again[1], 0x10);  // outputs 10450 and 30612
    EXPECT_EQ(again[2], first[2]);
    EXPECT_EQ(again[9], first[9]);

    // A new map of the same size keeps the variants of its creep tiles.
    const auto kept = again;
    // The world is replaced but the App is not, so what is remembered about creep carries over.
    // Tiles 2 and 9 keep their look, tile 1 is bare now, and tile 10 draws for the first time.
    r.app.world = vornakel::fixtures::WorldBuilder(resolver_data()).size(4, 4).build();
    set_creep(r.app, {2, 9, 10});
    const auto same_size = grid_of(r.app.creep_lookup());
    EXPECT_EQ(same_size[2], kept[2]);
    EXPECT_EQ(same_size[9], kept[9]);
    EXPECT_EQ(same_size[1], 0);
    EXPECT_NE(same_size[10], 0);

    // The same tile count at another width starts over.
    r.app.world = vornakel::fixtures::WorldBuilder(resolver_data()).size(8, 2).build();
    set_creep(r.app, {2, 9});
    r.app.presentation_rng = 0;
    const auto reshaped = r.app.creep_lookup();
    EXPECT_EQ(reshaped.width, 8u);
    EXPECT_EQ(reshaped.at(2, 0), 0x13);
    EXPECT_EQ(reshaped.at(1, 1), 0x11);

    // Another width starts over: every creep tile draws again, in tile order (across the blocks
    // the lookup walks).
    r.app.world = vornakel::fixtures::WorldBuilder(resolver_data()).size(16, 8).build();
    set_creep(r.app, {1, 70, 100, 127}, 128);
    // With the state back at 0 the four tiles draw the same variants as on the small map. This
    // shows that the order of drawing counts, not the tile's position.
    r.app.presentation_rng = 0;
    const auto wider = r.app.creep_lookup();
    EXPECT_EQ(wider.width, 16u);
    std::vector<std::uint16_t> expected(128, 0);
    expected[1] = 0x13;
    expected[70] = 0x11;
    expected[100] = 0x11;
    expected[127] = 0x15;
    EXPECT_EQ(grid_of(wider), expected);
    EXPECT_EQ(wider.at(15, 7), 0x15);
    // So does another tile count at the same width.
    set_creep(r.app, {1}, 144);
    r.app.presentation_rng = 0;
    EXPECT_EQ(r.app.creep_lookup().at(1, 0), 0x13);
}

TEST(SpriteResolver, CreepOverridesApplyOnlyWhereThereIsCreep) {
    Resolver r;
    set_creep(r.app, {1, 2});
    // Overrides are kept by column and row. They take the place of the drawn variant when a tile
    // is asked for, so 2 gives 0x10 | 2 = 0x12 while the grid still holds 0x13.
    r.app.creep_cache[{1, 0}] = 2;
    r.app.creep_cache[{0, 0}] = 5;   // no creep there
    // The value already contains the 0x10 bit. Or-ing leaves it at 0x1F, where adding would give
    // 0x2F.
    r.app.creep_cache[{2, 0}] = 0x1F;  // or-ed, not added
    const auto view = r.app.creep_lookup();
    EXPECT_EQ(view.at(1, 0), 0x12);
    EXPECT_EQ(view.at(0, 0), 0);
    EXPECT_EQ(view.at(2, 0), 0x1F);
    EXPECT_EQ((*view.grid)[1], 0x13) << "the stored variant stays";

    // The query off the grid.
    struct Case {
        std::int64_t x, y;
    };
    // A position outside the map on any side answers 0, the same as a tile without creep, so a
    // caller may ask about neighbours at the edge without checking first.
    for (const Case c : {Case{-1, 0}, Case{0, -1}, Case{4, 0}, Case{1, 4}, Case{1 << 20, 0}})
        EXPECT_EQ(view.at(c.x, c.y), 0) << c.x << " " << c.y;
    // A view made without a lookup has no grid to read and must answer 0 as well.
    vornakel::render::CreepView empty;
    EXPECT_EQ(empty.at(0, 0), 0);
}

TEST(SpriteResolver, CreepViewsShareOneSnapshotAndKeepWhatTheyWereGiven) {
    Resolver r;
    set_creep(r.app, {1, 2});
    r.app.creep_cache[{1, 0}] = 4;
    const auto a = r.app.creep_lookup();
    const auto b = r.app.creep_lookup();
    // The pointers are compared, not the contents: as long as nothing has changed, a second lookup
    // copies neither the grid nor the overrides.
    EXPECT_EQ(a.grid.get(), b.grid.get());
    EXPECT_EQ(a.variants.get(), b.variants.get());

    // A change while `a` is held gives new cells; `a` still shows the old ones.
    const auto before = grid_of(a);
    // Creep and overrides both change here, as each has its own snapshot. The old view must keep
    // its 0x14 at tile 1 and must not gain tile 3, or a picture half drawn from it would mix two
    // states.
    r.app.world.creep[1] = 0;
    r.app.world.creep[3] = 1;
    r.app.creep_cache[{3, 0}] = 6;
    const auto c = r.app.creep_lookup();
    EXPECT_EQ(grid_of(a), before);
    EXPECT_EQ(a.at(1, 0), 0x14);
    EXPECT_EQ(a.at(3, 0), 0);
    EXPECT_EQ(c.at(1, 0), 0);
    EXPECT_EQ(c.at(3, 0), 0x16);
    EXPECT_EQ(c.at(2, 0), a.at(2, 0));
}

TEST(SpriteResolver, CreepLookupLeavesTheSimulationsCreepAlone) {
    // Refreshing the coverage from the view would tie the simulation to the frame rate.
    Resolver r;
    set_creep(r.app, {5});
    // The flag is raised by hand so that it can be seen to stay up. A lookup that refreshed the
    // creep would clear it, and the result of the simulation would depend on how often the screen
    // is drawn.
    r.app.world.creep_dirty = true;
    const auto level = r.app.world.creep_level;
    r.app.creep_lookup();
    EXPECT_TRUE(r.app.world.creep_dirty);
    EXPECT_EQ(r.app.world.creep[5], 1);
    EXPECT_EQ(r.app.world.creep_level, level);
}

// ---- HD images ----

TEST(SpriteResolver, HdUnitImagesBySkinWithTheDefaultAsFallback) {
    Resolver r;
    r.retail.files["anim/main_020.anim"] = anim_file(20);
    r.retail.files["anim/main_007.anim"] = anim_file(7);

    // Skin 2 for every type: the cartoon file is missing, so the default one, kept under skin 2.
    r.app.live_options.game_unit_skin = 2;
    const auto img = r.app.hd_unit_image(T_TWENTY);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->header.width, 20);
    EXPECT_EQ(r.retail.reads("anim/pimbrook/main_020.anim"), 1u);
    EXPECT_EQ(r.retail.reads("anim/main_020.anim"), 1u);
    EXPECT_TRUE(r.app.hd_sprites.holds(20, 2));
    EXPECT_FALSE(r.app.hd_sprites.holds(20, 0));
    EXPECT_EQ(r.app.hd_unit_image(T_TWENTY), img);
    EXPECT_EQ(r.retail.total_reads(), 2u);

    // With its own file, skin 2 takes it.
    r.retail.files["anim/pimbrook/main_007.anim"] = anim_file(77);
    const auto cartoon = r.app.hd_unit_image(T_SEVEN);
    ASSERT_NE(cartoon, nullptr);
    EXPECT_EQ(cartoon->header.width, 77);
    EXPECT_EQ(r.retail.reads("anim/main_007.anim"), 0u);

    // Skin 0: image 7 is "anim/main_007.anim".
    r.app.live_options.game_unit_skin = 0;
    // Skin 0 has its own cache entry, so the default file is read now for the first time, although
    // the type is already loaded under skin 2. The number in the name is padded to three digits.
    const auto plain = r.app.hd_unit_image(T_SEVEN);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->header.width, 7);
    EXPECT_EQ(r.retail.reads("anim/main_007.anim"), 1u);

    // Image 21 shares image 20's sheet: one image, under 20.
    const auto twin = r.app.hd_unit_image(T_TWIN);
    EXPECT_EQ(twin, r.app.hd_unit_image(T_TWENTY));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(r.retail.reads("anim/main_021.anim"), 0u);
    EXPECT_EQ(r.app.canonical_image(21), 20);
    EXPECT_EQ(r.app.canonical_image(20), 20);
    EXPECT_EQ(r.app.canonical_image(11), 0) << "sheet 0, as row 0";
    EXPECT_EQ(r.app.canonical_image(5000), 5000);

    // A type whose chain breaks has no image and leaves no entry.
    const std::size_t held = r.app.hd_sprites.size();
    EXPECT_EQ(r.app.hd_unit_image(T_NO_FLINGY), nullptr);
    EXPECT_EQ(r.app.hd_unit_image(60000), nullptr);
    EXPECT_EQ(r.app.hd_sprites.size(), held);
}

TEST(SpriteResolver, BonusSkinTypesUseThePresaleFiles) {
    std::vector<std::uint16_t> types = BONUS_TYPES;
    types.push_back(48);
    for (const bool bonus : {true, false}) {
        Resolver r;
        r.app.live_options.game_bonus_skins = bonus;
        for (const std::uint16_t t : types) {
            // All these image numbers have three digits, from 347 to 454, so no padding is needed
            // here.
            const std::string id = std::to_string(300 + t);
            r.retail.files["anim/main_" + id + ".anim"] = anim_file(1);
            r.retail.files["anim/presale/main_" + id + ".anim"] = anim_file(2);
            const auto img = r.app.hd_unit_image(t);
            ASSERT_NE(img, nullptr) << t;
            // Both files exist for each type, so the width tells which one was chosen: 2 needs the
            // setting and a type from the list. Type 48 gets the ordinary file either way.
            const bool presale = bonus && t != 48;
            EXPECT_EQ(img->header.width, presale ? 2 : 1) << t << " bonus " << bonus;
            // When the presale file is found, the ordinary one must not be opened as well.
            EXPECT_EQ(r.retail.reads("anim/main_" + id + ".anim"), presale ? 0u : 1u) << t;
        }
    }
}

TEST(SpriteResolver, CanonicalIdsFollowTheWorldsGameData) {
    Resolver r;
    // This first question makes the App work out its ids from the old data. An answer still kept
    // from then would give 20 for image 21 after the data is replaced.
    EXPECT_EQ(r.app.canonical_image(21), 20);
    vornakel::fixtures::GameDataBuilder b;
    b.image(21, {.grp = 9});
    b.image(40, {.grp = 9});
    r.app.world.game_data = b.build();
    // In the new data images 21 and 40 share sheet 9, and the lower number stands for both.
    EXPECT_EQ(r.app.canonical_image(40), 21);
    EXPECT_EQ(r.app.canonical_image(21), 21);
}

TEST(SpriteResolver, ImageSkinSharesTheCacheUnderSkinZero) {
    vornakel::HdSprites sprites;
    std::size_t reads = 0;
    // Counts every request, found or not, so the tests below can tell a kept absence from a second
    // try.
    const vornakel::HdSprites::Reader read = [&](std::string_view path) -> std::optional<Bytes> {
        ++reads;
        if (path == "anim/main_042.anim")
            return anim_file(42);
        return std::nullopt;
    };
    const auto img = sprites.image_skin(42, read);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->header.width, 42);
    // Asking by unit skin 0 finds the picture loaded by image_skin: both use the same key, so one
    // file is not held twice.
    EXPECT_EQ(sprites.skinned(42, 0, read), img);
    EXPECT_EQ(sprites.image_skin(43, read), nullptr);
    EXPECT_EQ(sprites.image_skin(43, read), nullptr);
    // One read for image 42 and one for 43, whose absence was kept after the first call.
    EXPECT_EQ(reads, 2u);
    // Without an installation nothing is read, and the absence is kept.
    EXPECT_EQ(sprites.image_skin(44, {}), nullptr);
    EXPECT_TRUE(sprites.holds(44, 0));
    EXPECT_EQ(reads, 2u);
}

// ---- without an installation and with bad files ----

TEST(SpriteResolver, WithoutAnInstallationEveryLoaderFindsNothing) {
    // No retail source is attached to this App, unlike in the Resolver scene. Each loader must
    // give its empty result and still note it, so that the caches hold the absence as they would
    // for a missing file.
    App app(vornakel::fixtures::WorldBuilder(resolver_data()).size(4, 4).build());
    EXPECT_TRUE(app.image_table().empty());
    EXPECT_EQ(app.sd_image_grp(IMG_MARINE), nullptr);
    EXPECT_EQ(app.remap_table(1), nullptr);
    EXPECT_EQ(app.hd_unit_image(T_TWENTY), nullptr);
    EXPECT_TRUE(app.image_names.has_value());
    EXPECT_TRUE(app.grp_cache.contains(IMG_MARINE));
    EXPECT_TRUE(app.remap_cache.contains({0, 1}));
    EXPECT_TRUE(app.hd_sprites.holds(20, 0));
}

TEST(SpriteResolver, BadFilesAreAbsentKeptAndSilent) {
    const Bytes names = vornakel::fixtures::write_tbl({"x.grp"});
    const Bytes grp = sheet_file(4, 4, 2);
    const Bytes pcx = fp::write_pcx(remap_picture(2));
    const Bytes anim = anim_file(5);
    const auto half = [](const Bytes& b) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() / 2)); };
    const Bytes garbage(300, 0xA7);
    // Each file may be damaged on its own. The cases with good names are needed because a broken
    // name table hides the sheet file, which then is not opened at all.
    struct Case {
        const char* what;
        std::optional<Bytes> names, grp, pcx, anim;
    };
    const Case cases[] = {
        {"missing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"truncated", half(names), half(grp), half(pcx), half(anim)},
        {"garbage", Bytes{1}, garbage, garbage, garbage},
        {"names fine, files cut", names, half(grp), half(pcx), half(anim)},
        {"names fine, files garbage", names, garbage, garbage, garbage},
    };
    for (const Case& c : cases) {
        Resolver r;
        const auto put = [&](const char* path, const std::optional<Bytes>& b) {
            if (b)
                r.retail.files[path] = *b;
        };
        put("arr/images.tbl", c.names);
        put("unit/x.grp", c.grp);
        put("tileset/badlands/ofire.pcx", c.pcx);
        put("anim/main_020.anim", c.anim);
        // Everything printed from here on is collected, and a loader that reports a bad file would
        // show up in it. Both streams have to be taken back before the next case starts to collect
        // again.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The second round asks for the same things again, so the read counts below show that each
        // failure was kept.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(r.app.sd_image_grp(IMG_MARINE), nullptr) << c.what;
            EXPECT_EQ(r.app.remap_table(1), nullptr) << c.what;
            EXPECT_EQ(r.app.hd_unit_image(T_TWENTY), nullptr) << c.what;
        }
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out + err, "") << c.what;
        EXPECT_EQ(r.retail.reads("arr/images.tbl"), 1u) << c.what;
        // At most one read and not exactly one: without a usable name table the path of the sheet
        // is unknown. The other two paths don't depend on the names, so they are read once in
        // every case.
        EXPECT_LE(r.retail.reads("unit/x.grp"), 1u) << c.what;
        EXPECT_EQ(r.retail.reads("tileset/badlands/ofire.pcx"), 1u) << c.what;
        EXPECT_EQ(r.retail.reads("anim/main_020.anim"), 1u) << c.what;
    }
    // The good files themselves load.
    Resolver ok;
    ok.retail.files["arr/images.tbl"] = names;
    ok.retail.files["unit/x.grp"] = grp;
    ok.retail.files["tileset/badlands/ofire.pcx"] = pcx;
    ok.retail.files["anim/main_020.anim"] = anim;
    EXPECT_NE(ok.app.sd_image_grp(IMG_MARINE), nullptr);
    EXPECT_NE(ok.app.remap_table(1), nullptr);
    EXPECT_NE(ok.app.hd_unit_image(T_TWENTY), nullptr);
}

// ---- capture-the-flag markers ----

struct Flag {
    // The position is the foot of the pole in map pixels; the flag is drawn upwards and to the
    // right of it.
    std::int32_t x, y;
    std::uint8_t owner = 0;
    bool in_play = true;
};

Framebuffer draw_flags(App& app, std::vector<Flag> flags, vornakel::ui::Rect rect, bool hd, float scale,
                       std::uint32_t w = 100, std::uint32_t h = 100) {
    // Replaces the whole capture-the-flag state, so flags of an earlier call on the same App are
    // gone. The picture starts out all 0, and any other colour in it was drawn by the flags.
    vornakel::sim::CtfState ctf;
    for (const Flag& f : flags) {
        vornakel::sim::CtfFlag flag;
        flag.position = {f.x, f.y};
        flag.owner = f.owner;
        flag.in_play = f.in_play;
        ctf.flag_list.push_back(flag);
    }
    app.world.ctf = std::move(ctf);
    Framebuffer fb(w, h);
    app.draw_ctf_flags(fb, rect, hd, scale);
    return fb;
}

// The bounding box of the pixels of one colour; x1, y1 inclusive. Nothing when none has it.
struct Box {
    // The corners belong to the box, so its width is x1 - x0 + 1: a 2-pixel pole at 40 has x0 = 40
    // and x1 = 41.
    std::int32_t x0, y0, x1, y1;
    bool operator==(const Box&) const = default;
};
// Gives the outer limits of a colour and says nothing of gaps inside. Pole and cloth can be
// measured apart because their colours differ.
std::optional<Box> box_of(const Framebuffer& fb, std::uint32_t colour) {
    std::optional<Box> b;
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(fb.height); ++y)
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(fb.width); ++x)
            if (px(fb, x, y) == colour) {
                if (!b)
                    b = Box{x, y, x, y};
                b->x0 = std::min(b->x0, x);
                b->y0 = std::min(b->y0, y);
                b->x1 = std::max(b->x1, x);
                b->y1 = std::max(b->y1, y);
            }
    return b;
}

constexpr std::uint32_t POLE = 0x1E1E1E;
constexpr std::uint32_t RED = 0xFF2323;  // player 0 by slot

TEST(SpriteResolver, FlagSizesClassicAndHd) {
    struct Case {
        const char* what;
        Flag flag;
        vornakel::ui::Rect rect;
        bool hd;
        float scale;
        std::optional<Box> pole, cloth;
    };
    // In HD the foot is the rectangle's origin plus the scaled position, and sizes are cut to
    // whole pixels. At 2.25 the foot (20, 30) lands on (55, 87), the pole is 4 wide from 4.5, and
    // its 54 rows are 33 to 86. The foot's own row stays empty.
    const Case cases[] = {
        {"classic: 2 x 24 pole, 14 x 9 cloth, the rectangle's origin ignored", {40, 50}, {10, 10, 80, 80}, false, 3.0f,
         Box{40, 26, 41, 49}, Box{42, 26, 55, 34}},
        {"HD at 2.25: 4 x 54 pole, 31 x 20 cloth", {20, 30}, {10, 20, 80, 80}, true, 2.25f,
         Box{55, 33, 58, 86}, Box{59, 33, 89, 52}},
        {"HD below scale 1 keeps the classic sizes", {40, 60}, {0, 0, 100, 100}, true, 0.5f,
         Box{20, 6, 21, 29}, Box{22, 6, 35, 14}},
        {"32 left of the rectangle: drawn", {8, 50}, {40, 0, 50, 100}, false, 1.0f,
         Box{8, 26, 9, 49}, Box{10, 26, 23, 34}},
        {"33 left: not drawn", {7, 50}, {40, 0, 50, 100}, false, 1.0f, std::nullopt, std::nullopt},
        {"32 right of the rectangle: drawn", {82, 50}, {0, 0, 50, 100}, false, 1.0f,
         Box{82, 26, 83, 49}, Box{84, 26, 97, 34}},
        {"33 right: not drawn", {83, 50}, {0, 0, 50, 100}, false, 1.0f, std::nullopt, std::nullopt},
        {"32 below: drawn", {50, 82}, {0, 0, 100, 50}, false, 1.0f, Box{50, 58, 51, 81}, Box{52, 58, 65, 66}},
        {"33 below: not drawn", {50, 83}, {0, 0, 100, 50}, false, 1.0f, std::nullopt, std::nullopt},
        {"33 above: not drawn", {50, 17}, {0, 50, 100, 50}, false, 1.0f, std::nullopt, std::nullopt},
        {"clipped at the top edge", {50, 10}, {0, 0, 100, 100}, false, 1.0f, Box{50, 0, 51, 9}, std::nullopt},
        {"clipped at the left edge", {-5, 50}, {0, 0, 100, 100}, false, 1.0f, std::nullopt, Box{0, 26, 10, 34}},
        {"not in play", {40, 50, 0, false}, {0, 0, 100, 100}, false, 1.0f, std::nullopt, std::nullopt},
    };
    // Classic mode ignores the rectangle's origin when it places a flag but still uses the
    // rectangle to skip flags. The foot may lie up to 32 pixels outside it, so a flag standing
    // just off the edge can still reach into view.
    for (const Case& c : cases) {
        Resolver r;
        const Framebuffer fb = draw_flags(r.app, {c.flag}, c.rect, c.hd, c.scale);
        EXPECT_EQ(box_of(fb, POLE), c.pole) << c.what;
        EXPECT_EQ(box_of(fb, RED), c.cloth) << c.what;
    }

    // The camera moves the foot in both modes.
    Resolver r;
    // In classic mode (70, 70) less the camera is (40, 50), the same place as in the first case.
    // In HD the camera is taken off before scaling: (20, 15) times 2 is (40, 30).
    r.app.camera = {30, 20};
    EXPECT_EQ(box_of(draw_flags(r.app, {{70, 70}}, {0, 0, 100, 100}, false, 1.0f), POLE), (Box{40, 26, 41, 49}));
    EXPECT_EQ(box_of(draw_flags(r.app, {{50, 35}}, {0, 0, 100, 100}, true, 2.0f), POLE),
              (Box{40, 0, 43, 29}));  // 4 x 48, clipped at the top
}

TEST(SpriteResolver, FlagColoursFromTheLobbyAndTheSlot) {
    Resolver r;
    r.app.world.players[0].colour = 3;  // lobby colour 3
    r.app.world.players[1].colour = 0;  // below the table
    struct Case {
        const char* what;
        std::uint8_t owner;
        std::optional<std::uint8_t> colour;
        std::uint32_t expected;
    };
    // Colours 1 to 22 come from the lobby table, and 0 and 23 on either side give the same light
    // grey. Without a colour the slot decides, wrapping after 12: owner 14 gets the colour of slot
    // 2.
    const Case cases[] = {
        {"lobby colour 3", 0, 3, 0xDCBE96},
        {"lobby colour 1", 0, 1, 0xFFAAD2},
        {"lobby colour 22", 0, 22, 0x282828},
        {"custom colour 0", 0, 0, 0xE6E6E6},
        {"custom colour 23", 0, 23, 0xE6E6E6},
        {"no custom colour: slot 1", 1, std::nullopt, 0x0050FF},
        {"no custom colour: slot 0", 0, std::nullopt, 0xFF2323},
        {"not a player: slot 14 % 12", 14, std::nullopt, 0x00C8C8},
        {"not a player: slot 11", 11, std::nullopt, 0xB4B478},
    };
    for (const Case& c : cases) {
        // The world has two players, so the owners 11 and 14 have no entry to set and are left to
        // their slot colour.
        if (c.owner < r.app.world.players.size())
            r.app.world.players[c.owner].colour = c.colour;
        const Framebuffer fb = draw_flags(r.app, {{40, 50, c.owner}}, {0, 0, 100, 100}, false, 1.0f);
        // With the foot at (40, 50) the cloth covers x 42 to 55 and y 26 to 34, so this point lies
        // well inside it.
        EXPECT_EQ(px(fb, 45, 30), c.expected) << c.what;
    }
}

TEST(SpriteResolver, NoFlagsWithoutCaptureTheFlag) {
    Resolver r;
    // Two ways of having no flags: first no capture-the-flag state at all, then a state with an
    // empty list. All 2500 pixels must still be 0 after both.
    Framebuffer fb(50, 50);
    r.app.draw_ctf_flags(fb, {0, 0, 50, 50}, false, 1.0f);
    r.app.world.ctf = vornakel::sim::CtfState{};
    r.app.draw_ctf_flags(fb, {0, 0, 50, 50}, true, 2.0f);
    EXPECT_EQ(std::count(fb.pixels.begin(), fb.pixels.end(), 0u), 2500);
    // Two flags, both drawn, in list order (the later one on top).
    const Framebuffer two = draw_flags(r.app, {{40, 50, 0}, {44, 50, 1}}, {0, 0, 100, 100}, false, 1.0f);
    // The second flag's pole stands at x 44 and 45, inside the first flag's cloth of x 42 to 55.
    // Drawn the other way round, this pixel would be red.
    EXPECT_EQ(px(two, 44, 30), POLE);
    EXPECT_EQ(px(two, 47, 30), 0x0050FFu);
    EXPECT_EQ(px(two, 42, 30), RED);
}

}  // namespace
}  // namespace qm_view
