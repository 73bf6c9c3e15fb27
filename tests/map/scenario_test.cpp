/*
 * Checks Scenario::parse from raw bytes to finished fields. A map is a plain run of sections, each
 * with a 4-byte name, a 4-byte length and a body. The parser finds them in two ways: a walk from
 * header to header, where a later copy replaces an earlier one, and a scan of the raw bytes for a
 * tag, mostly when the walk gave nothing usable. Several tests hide a section inside a JUNK body,
 * which the walk steps over but a scan can see. Only DIM and MTXM are required; other fields fall
 * back to defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/chk.hpp"
#include "map.hpp"

namespace vornakel::map {
namespace {

using fixtures::ChkWriter;

Bytes tiles_of(std::uint16_t w, std::uint16_t h, std::uint16_t value = 0) {
    const std::vector<std::uint16_t> t(std::size_t{w} * h, value);
    return fixtures::chk_mtxm(t);
}

// DIM and MTXM of a w x h map; the minimum a map needs.
ChkWriter base(std::uint16_t w = 4, std::uint16_t h = 3) {
    ChkWriter c;
    c.section("DIM", fixtures::chk_dim(w, h));
    c.section("MTXM", tiles_of(w, h));
    return c;
}


// A section header plus body, as raw bytes to hide inside another section's data.
Bytes embedded(std::string_view name, ByteSpan data) {
    // A writer of its own gives a complete header and body without touching the outer map. Inside
    // a JUNK body the walk passes it as plain data, while a scan for its tag meets it.
    ChkWriter c;
    c.section(name, data);
    return c.take();
}

Scenario parse_ok(const Bytes& b) {
    auto s = Scenario::parse(b);
    EXPECT_TRUE(s.has_value()) << (s ? "" : s.error().text());
    return s ? *s : Scenario{};
}

TEST(ScenarioParse, ErrorsCarryTheirTexts) {
    struct Case {
        const char* name;
        Bytes input;
        std::string text;
        ChkError error;
    };
    std::vector<Case> cases;
    // A header takes 8 bytes, so these 7 hold no section although the name is readable. The result
    // is a missing DIM, not a truncated one.
    cases.push_back({"shorter than a header", Bytes{'D', 'I', 'M', ' ', 4, 0, 0},
                     "scenario is missing the DIM section", ChkError::missing("DIM")});
    cases.push_back({"no DIM", ChkWriter().section("MTXM", tiles_of(4, 4)).take(),
                     "scenario is missing the DIM section", ChkError::missing("DIM")});
    cases.push_back({"three-byte DIM", ChkWriter().section("DIM", Bytes{4, 0, 4}).section("MTXM", tiles_of(4, 4)).take(),
                     "scenario section DIM is truncated: expected 4 bytes, got 3",
                     ChkError::truncated("DIM", 4, 3)});
    // This map lacks MTXM as well, yet the size error is expected. DIM has to be settled first,
    // because the number of tile bytes needed depends on it.
    cases.push_back({"width 257", ChkWriter().section("DIM", fixtures::chk_dim(257, 64)).take(),
                     "scenario has an invalid size 257x64", ChkError::bad_dimension(257, 64)});
    cases.push_back({"width 0", ChkWriter().section("DIM", fixtures::chk_dim(0, 64)).take(),
                     "scenario has an invalid size 0x64", ChkError::bad_dimension(0, 64)});
    cases.push_back({"height 300", ChkWriter().section("DIM", fixtures::chk_dim(10, 300)).take(),
                     "scenario has an invalid size 10x300", ChkError::bad_dimension(10, 300)});
    cases.push_back({"no MTXM", ChkWriter().section("DIM", fixtures::chk_dim(64, 64)).take(),
                     "scenario is missing the MTXM section", ChkError::missing("MTXM")});
    {
        Bytes short_tiles = tiles_of(64, 64);
        short_tiles.pop_back();
        cases.push_back({"MTXM one byte short",
                         ChkWriter().section("DIM", fixtures::chk_dim(64, 64)).section("MTXM", short_tiles).take(),
                         "scenario section MTXM is truncated: expected 8192 bytes, got 8191",
                         ChkError::truncated("MTXM", 8192, 8191)});
    }
    for (const auto& c : cases) {
        auto r = Scenario::parse(c.input);
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;
        EXPECT_EQ(r.error().text(), c.text) << c.name;
    }
}

TEST(ScenarioParse, AcceptsTheLimitsOfSizeAndTiles) {
    // 256 is the largest size accepted, as the error cases refuse 257. It gives 65536 tiles, a
    // count that no longer fits in 16 bits.
    auto s = parse_ok(base(256, 256).take());
    EXPECT_EQ(s.width, 256u);
    EXPECT_EQ(s.height, 256u);
    EXPECT_EQ(s.tiles.size(), 65536u);

    // An MTXM longer than needed is fine; only the first width x height tiles are read.
    Bytes tiles = tiles_of(2, 2, 5);
    tiles.push_back(9);
    tiles.push_back(9);
    auto t = parse_ok(ChkWriter().section("DIM", fixtures::chk_dim(2, 2)).section("MTXM", tiles).take());
    EXPECT_EQ(t.tiles, (std::vector<std::uint16_t>{5, 5, 5, 5}));
}

TEST(ScenarioParse, TilesAreReadRowMajor) {
    // The order of the section is kept, so with width 3 the tile (x, y) sits at y * 3 + x: 0xFFFF
    // at index 3 opens the second row.
    const std::vector<std::uint16_t> tiles = {0x0010, 0x8021, 0x1234, 0xFFFF, 0x0001, 0x0002};
    auto s = parse_ok(ChkWriter().section("DIM", fixtures::chk_dim(3, 2)).section("MTXM", fixtures::chk_mtxm(tiles)).take());
    EXPECT_EQ(s.tiles, tiles);
}

TEST(ScenarioParse, OverrunningLengthEndsTheWalk) {
    const std::uint8_t owners[12] = {6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    // The lengths also probe the arithmetic: 0xFFFFFFFF added to a 32-bit offset would wrap to a
    // smaller one, and 0x80000000 is negative when taken as signed. The walk has to stop at JUNK
    // each time, so OWNR behind it is found only by a scan.
    for (std::uint32_t declared : {100000u, 0xFFFFFFFFu, 0x80000000u}) {
        auto b = base()
                     .section_with_length("JUNK", declared, Bytes(16, 0xAB))
                     .section("VER", fixtures::chk_u16(205))
                     .section("OWNR", ByteSpan(owners))
                     .take();
        auto s = parse_ok(b);
        EXPECT_EQ(s.version, 0) << "VER is never scanned for, so it stays unread: " << declared;
        EXPECT_EQ(s.owners[0], 6) << declared;
        EXPECT_EQ(s.owners[11], 7) << declared;
    }
}

// A 2x2 map needs 8 bytes of tiles, so the copies of 2 and 3 bytes are unusable. Getting 7s and
// not 8s shows that the scan starts from the front. In the second map the walked copy is long
// enough and its 8s stay.
TEST(ScenarioParse, TooShortLaterSectionIsReplacedByFirstLongEnough) {
    // Walk: the last MTXM wins and is too short; the scan then takes the first long enough one.
    auto b = ChkWriter()
                 .section("DIM", fixtures::chk_dim(2, 2))
                 .section("MTXM", Bytes{1, 0})
                 .section("MTXM", tiles_of(2, 2, 7))
                 .section("MTXM", tiles_of(2, 2, 8))
                 .section("MTXM", Bytes{3, 0, 3})
                 .take();
    EXPECT_EQ(parse_ok(b).tiles, (std::vector<std::uint16_t>{7, 7, 7, 7}));

    // A usable later copy simply replaces an earlier one.
    auto c = ChkWriter()
                 .section("DIM", fixtures::chk_dim(2, 2))
                 .section("MTXM", tiles_of(2, 2, 7))
                 .section("MTXM", tiles_of(2, 2, 8))
                 .take();
    EXPECT_EQ(parse_ok(c).tiles, (std::vector<std::uint16_t>{8, 8, 8, 8}));
}

TEST(ScenarioParse, DimScanTakesTheFirstValidTagAnywhere) {
    // The visible 64x64 DIM is valid too, but the hidden one comes first in the bytes and wins,
    // because DIM is scanned for even after a good walk.
    const Bytes hidden = embedded("DIM", fixtures::chk_dim(10, 12));
    auto b = ChkWriter()
                 .section("JUNK", hidden)
                 .section("DIM", fixtures::chk_dim(64, 64))
                 .section("MTXM", tiles_of(64, 64))
                 .take();
    auto s = parse_ok(b);
    EXPECT_EQ(s.width, 10u);
    EXPECT_EQ(s.height, 12u);
    // The MTXM body holds 4096 tiles, but the size taken is 10 x 12, so just the first 120 are
    // read.
    EXPECT_EQ(s.tiles.size(), 120u);

    // An invalid hidden copy is passed over.
    const Bytes bad = embedded("DIM", fixtures::chk_dim(0, 12));
    auto c = ChkWriter().section("JUNK", bad).section("DIM", fixtures::chk_dim(3, 3)).section("MTXM", tiles_of(3, 3)).take();
    EXPECT_EQ(parse_ok(c).width, 3u);
}

// JUNK claims almost 4 GiB, which ends the walk, so only the scan can reach the second DIM. MTXM
// stands before JUNK and is walked as usual.
TEST(ScenarioParse, DimRecoveredWhenWalkedCopyIsBad) {
    // The walked DIM is 3 bytes; a valid one follows an overrunning section.
    auto b = ChkWriter()
                 .section("DIM", Bytes{4, 0, 4})
                 .section("MTXM", tiles_of(5, 5))
                 .section_with_length("JUNK", 0xFFFFFFF0u, {})
                 .section("DIM", fixtures::chk_dim(5, 5))
                 .take();
    EXPECT_EQ(parse_ok(b).width, 5u);
}

// VER serves here because no scan recovers it: the version is 205 exactly when the walk accepted
// the name. Spaces, tabs and newlines are trimmed at both ends. A zero byte, an inner space or
// 0xA0 stays part of the name and makes it a different one.
TEST(ScenarioParse, SectionNamesAreTrimmedOfWhiteSpace) {
    struct Case {
        const char* label;
        std::array<std::uint8_t, 4> name;
        bool matches;
    };
    const Case cases[] = {
        {"padded", {'V', 'E', 'R', ' '}, true},
        {"leading space", {' ', 'V', 'E', 'R'}, true},
        {"trailing tab", {'V', 'E', 'R', '\t'}, true},
        {"trailing newline", {'V', 'E', 'R', '\n'}, true},
        {"trailing zero", {'V', 'E', 'R', 0}, false},
        {"leading zero", {0, 'V', 'E', 'R'}, false},
        {"inner space", {'V', ' ', 'E', 'R'}, false},
        {"four-letter name", {'V', 'E', 'R', 'x'}, false},
        {"lower case", {'v', 'e', 'r', ' '}, false},
        {"invalid byte", {'V', 'E', 'R', 0xA0}, false},
    };
    for (const auto& c : cases) {
        ChkWriter w = base();
        w.raw(ByteSpan(c.name));
        ByteWriter len;
        len.u32le(2);
        w.raw(len.data()).raw(fixtures::chk_u16(205));
        EXPECT_EQ(parse_ok(w.take()).version, c.matches ? 205 : 0) << c.label;
    }
    // "ERA\0" is neither walked nor found by the scan (whose tag is "ERA ").
    ChkWriter w = base();
    const std::uint8_t era0[] = {'E', 'R', 'A', 0, 2, 0, 0, 0, 3, 0};
    w.raw(era0);
    EXPECT_EQ(parse_ok(w.take()).tileset, 0);
}

TEST(ScenarioParse, TilesetIsMaskedToThreeBits) {
    struct Case {
        std::uint16_t era;
        std::uint16_t tileset;
    };
    // Only the low three bits count: 0xFFFA ends in binary 1010, which leaves 010 = 2, and 0x0108
    // leaves 0.
    for (auto c : {Case{0, 0}, Case{4, 4}, Case{7, 7}, Case{0x0F, 7}, Case{0xFFFA, 2}, Case{0x0108, 0}}) {
        auto s = parse_ok(base().section("ERA", fixtures::chk_u16(c.era)).take());
        EXPECT_EQ(s.tileset, c.tileset) << c.era;
    }
    // An ERA whose data holds fewer than 2 bytes gives 0; a longer walked one still reads byte 0.
    EXPECT_EQ(parse_ok(base().section("ERA", Bytes{5}).take()).tileset, 0);
    EXPECT_EQ(parse_ok(base().section("ERA", Bytes{5, 0, 0}).take()).tileset, 5);
    // The ERA scan always runs: a hidden 2-byte ERA before the walked one wins.
    auto b = ChkWriter().section("JUNK", embedded("ERA", fixtures::chk_u16(3))).take();
    // Sections follow each other without an outer header, so two finished byte runs can simply be
    // joined. This puts JUNK, and the ERA inside it, ahead of the rest.
    auto rest = base().section("ERA", fixtures::chk_u16(6)).take();
    b.insert(b.end(), rest.begin(), rest.end());
    EXPECT_EQ(parse_ok(b).tileset, 3);
}

TEST(ScenarioParse, MaskDefaultsToFF) {
    // The mask has one byte per tile, 4 x 3 = 12. A short section sets the leading tiles and
    // leaves the others at 0xFF; one of 20 bytes is cut after 12.
    auto none = parse_ok(base(4, 3).take());
    EXPECT_EQ(none.mask, std::vector<std::uint8_t>(12, 0xFF));

    auto part = parse_ok(base(4, 3).section("MASK", Bytes{1, 2, 3}).take());
    std::vector<std::uint8_t> expected(12, 0xFF);
    expected[0] = 1, expected[1] = 2, expected[2] = 3;
    EXPECT_EQ(part.mask, expected);

    Bytes full(20, 0x11);
    EXPECT_EQ(parse_ok(base(4, 3).section("MASK", full).take()).mask, std::vector<std::uint8_t>(12, 0x11));

    // A short walked MASK gives way to a long enough hidden one.
    auto hidden = base(4, 3).section("JUNK", embedded("MASK", Bytes(12, 0x22))).section("MASK", Bytes{1}).take();
    EXPECT_EQ(parse_ok(hidden).mask, std::vector<std::uint8_t>(12, 0x22));
}

TEST(ScenarioParse, OwnersAndSidesAreZeroFilled) {
    // Tries both directions: OWNR has 2 of 12 bytes, so the other owners stay 0, and SIDE has 14,
    // of which the last two are ignored.
    auto s = parse_ok(base().section("OWNR", Bytes{6, 5}).section("SIDE", Bytes(14, 2)).take());
    std::array<std::uint8_t, 12> owners{};
    owners[0] = 6, owners[1] = 5;
    EXPECT_EQ(s.owners, owners);
    std::array<std::uint8_t, 12> sides;
    sides.fill(2);
    EXPECT_EQ(s.sides, sides);
}

TEST(ScenarioParse, ForcesTakeOnlyWholeValues) {
    struct Case {
        const char* name;
        Bytes forc;
        std::array<std::uint8_t, 8> forces;
        std::array<std::uint16_t, 4> names;
        std::array<std::uint8_t, 4> flags;
    };
    // The 20 bytes are 8 force numbers, four 16-bit names at offsets 8 to 15 and four flags at 16
    // to 19. Force numbers above 3 are lowered to 3, so 4, 9 and 255 are expected as 3.
    const Bytes full = fixtures::chk_forc({0, 1, 2, 3, 4, 9, 255, 1}, {10, 11, 0x1234, 13}, {1, 2, 3, 0xFF});
    // Cut at 13 bytes, the record keeps two whole names, and the half of the third is dropped to 0
    // instead of being built from one byte. Cut at 18, it keeps the names and two flags. Missing
    // force bytes stay 0.
    const std::vector<Case> cases = {
        {"absent", {}, {}, {}, {}},
        {"five bytes", Bytes{1, 2, 3, 7, 200}, {1, 2, 3, 3, 3, 0, 0, 0}, {}, {}},
        {"full", full, {0, 1, 2, 3, 3, 3, 3, 1}, {10, 11, 0x1234, 13}, {1, 2, 3, 0xFF}},
        {"half a name", Bytes(full.begin(), full.begin() + 13), {0, 1, 2, 3, 3, 3, 3, 1}, {10, 11, 0, 0}, {}},
        {"two flags", Bytes(full.begin(), full.begin() + 18), {0, 1, 2, 3, 3, 3, 3, 1}, {10, 11, 0x1234, 13}, {1, 2, 0, 0}},
    };
    for (const auto& c : cases) {
        auto w = base();
        if (!c.forc.empty()) w.section("FORC", c.forc);
        auto s = parse_ok(w.take());
        EXPECT_EQ(s.forces, c.forces) << c.name;
        EXPECT_EQ(s.force_names, c.names) << c.name;
        EXPECT_EQ(s.force_flags, c.flags) << c.name;
    }
}

TEST(ScenarioParse, UnitRecordsDecodeEveryField) {
    // The 32-bit fields have a different value in each byte, so a wrong offset or byte order shows
    // in the comparison.
    MapUnit a;
    a.serial = 0x01020304;
    a.x = 0xFFEE;
    a.y = 1234;
    a.unit_type = 214;
    a.valid_properties = 0x1F;
    a.valid_elements = 0x3F;
    a.owner = 7;
    a.hit_points = 100;
    a.shields = 50;
    a.energy = 25;
    a.resources = 0xDEADBEEF;
    a.hangar = 5;
    a.state_flags = 0x11;
    a.related_serial = 0x0A0B0C0D;
    MapUnit b;
    b.serial = 9;
    b.unit_type = 176;
    b.owner = 11;
    const std::vector<MapUnit> units = {a, b};
    auto s = parse_ok(base().section("UNIT", fixtures::chk_units(units)).take());
    EXPECT_EQ(s.units, units);
}

// A UNIT section is usable when its length is a whole number of records, and none at all counts as
// whole. Otherwise a scan looks for a usable copy; if there is none, the walked one is read up to
// its last full record.
TEST(ScenarioParse, UnitSectionRecovery) {
    MapUnit u;
    u.serial = 42;
    u.unit_type = 7;
    const Bytes one = fixtures::chk_units(std::span(&u, 1));
    const Bytes hidden = embedded("UNIT", one);

    // 40 bytes with no other UNIT: one record, the partial one dropped.
    Bytes forty = one;
    forty.resize(40, 0xCC);
    EXPECT_EQ(parse_ok(base().section("UNIT", forty).take()).units.size(), 1u);

    // An empty UNIT is usable and starts no scan, so the hidden record stays unseen.
    EXPECT_TRUE(parse_ok(base().section("JUNK", hidden).section("UNIT", {}).take()).units.empty());
    // Without a walked UNIT the scan finds it.
    auto found = parse_ok(base().section("JUNK", hidden).take());
    ASSERT_EQ(found.units.size(), 1u);
    EXPECT_EQ(found.units[0].serial, 42u);
    // A ragged walked UNIT gives way to the hidden one.
    EXPECT_EQ(parse_ok(base().section("JUNK", hidden).section("UNIT", forty).take()).units.size(), 1u);
}

TEST(ScenarioParse, SpritesLocationsAndPropertiesDecode) {
    const std::vector<MapSprite> sprites = {{0x1ABC, 300, 0xFFFF, 3, 0x9000}, {5, 1, 2, 0, 0}};
    const std::vector<MapLocation> locations = {{1, 2, 0xFFFFFFFF, 0x80000000, 7, 0x0F}, {}};
    std::vector<UnitProperties> props(2);
    props[0] = {0x1F, 0x3E, 4, 100, 90, 80, 0x00ABCDEF, 12, 0x8};
    props[1].owner = 1;
    Bytes thg2 = fixtures::chk_thg2(sprites);
    thg2.resize(thg2.size() + 7, 1);  // partial record dropped
    auto s = parse_ok(base()
                          .section("THG2", thg2)
                          .section("MRGN", fixtures::chk_mrgn(locations))
                          .section("UPRP", fixtures::chk_uprp(props))
                          .take());
    EXPECT_EQ(s.sprites, sprites);
    EXPECT_EQ(s.locations, locations);
    // UPRP has 64 slots of 20 bytes, 1280 in all. Two were given, and the others come back with
    // default values.
    ASSERT_EQ(s.unit_properties.size(), 64u);
    EXPECT_EQ(s.unit_properties[0], props[0]);
    EXPECT_EQ(s.unit_properties[1], props[1]);
    EXPECT_EQ(s.unit_properties[63], UnitProperties{});
}

// Usable means a multiple of 20 bytes for MRGN and exactly 1280 for UPRP. The 60 bytes are three
// whole records but still break the second rule, so a hidden copy wins. Without one they are read
// as those 3 records and not filled up to 64.
TEST(ScenarioParse, RecordSectionsRecoveredByTheirScanRules) {
    const std::vector<MapLocation> loc = {{10, 20, 30, 40, 1, 0}};
    const std::vector<UnitProperties> props = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    const Bytes hidden_mrgn = embedded("MRGN", fixtures::chk_mrgn(loc));
    const Bytes hidden_uprp = embedded("UPRP", fixtures::chk_uprp(props));

    // Ragged walked copies give way to hidden usable ones.
    auto s = parse_ok(base()
                          .section("JUNK", hidden_mrgn)
                          .section("JNK2", hidden_uprp)
                          .section("MRGN", Bytes(30, 1))
                          .section("UPRP", Bytes(60, 1))
                          .take());
    EXPECT_EQ(s.locations, loc);
    ASSERT_EQ(s.unit_properties.size(), 64u);
    EXPECT_EQ(s.unit_properties[0], props[0]);

    // An empty MRGN is usable; a UPRP of other than 1280 bytes is kept when nothing better exists.
    auto t = parse_ok(base().section("JUNK", hidden_mrgn).section("MRGN", {}).section("UPRP", Bytes(60, 0)).take());
    EXPECT_TRUE(t.locations.empty());
    EXPECT_EQ(t.unit_properties.size(), 3u);
}

TEST(ScenarioParse, ScansOfTagsSharingAFirstByteEachFindTheirFirstUsableCopy) {
    // MASK and MRGN, SIDE and STR, UNIT and UPRP: hidden copies in several orders, each kind
    // with an unusable decoy before its usable copy.
    const std::vector<MapLocation> loc = {{1, 2, 3, 4, 5, 6}};
    const std::vector<std::string> strs = {"found"};
    MapUnit u;
    u.serial = 77;
    // The map has no walked section of these names, so the results below come from scans. A search
    // for MRGN also meets the M of MASK, and one for STR the S of SIDE, and each must go on from
    // there.
    ByteWriter junk;
    junk.bytes(embedded("MRGN", Bytes(19, 0)));         // decoy: not a multiple of 20
    junk.bytes(embedded("STR", Bytes{40, 0, 0, 0}));    // decoy: count does not fit
    junk.bytes(embedded("MASK", Bytes(12, 0x33)));
    junk.bytes(embedded("UNIT", fixtures::chk_units(std::span(&u, 1))));
    junk.bytes(embedded("SIDE", Bytes(12, 1)));
    junk.bytes(embedded("MRGN", fixtures::chk_mrgn(loc)));
    junk.bytes(embedded("MASK", Bytes(12, 0x44)));      // later copy: not taken
    junk.bytes(embedded("STR", fixtures::chk_str(strs)));
    junk.bytes(embedded("UPRP", fixtures::chk_uprp({})));
    auto s = parse_ok(base(4, 3).section("JUNK", junk.data()).take());
    // The result is 0x33 and not 0x44: a scan stops at the first usable copy, while in the walk
    // the last one wins.
    EXPECT_EQ(s.mask, std::vector<std::uint8_t>(12, 0x33));
    EXPECT_EQ(s.locations, loc);
    EXPECT_EQ(s.strings, strs);
    ASSERT_EQ(s.units.size(), 1u);
    EXPECT_EQ(s.units[0].serial, 77u);
    EXPECT_EQ(s.sides[0], 1);
    EXPECT_EQ(s.unit_properties.size(), 64u);
}

TEST(ScenarioParse, TriggersAndBriefingAreKeptRaw) {
    fixtures::TrigRecord rec;
    rec.conditions.push_back({1, 2, -3, 4, 5, 6, 7});
    rec.actions.push_back({1, 2, 3, 4, 5, 6, 7, 8, 9, 4});
    rec.flags = 4;
    rec.players[17] = 1;
    const std::vector<fixtures::TrigRecord> recs = {rec, {}};
    const Bytes trig = fixtures::chk_triggers(recs);
    ASSERT_EQ(trig.size(), 4800u);
    const Bytes mbrf = Bytes(77, 0x5A);  // any length is held as is

    auto s = parse_ok(base().section("TRIG", trig).section("MBRF", mbrf).take());
    EXPECT_EQ(s.triggers, trig);
    EXPECT_EQ(s.briefing_triggers, mbrf);

    // A ragged walked TRIG gives way to a hidden whole one; alone it is still copied whole.
    const Bytes one = fixtures::chk_triggers(std::span(recs).first(1));
    // A record takes 2400 bytes, so the walked 100 are no whole number of them and the scan runs.
    // Unlike UNIT and MRGN, an empty TRIG also counts as unusable.
    auto t = parse_ok(base().section("JUNK", embedded("TRIG", one)).section("TRIG", Bytes(100, 1)).take());
    EXPECT_EQ(t.triggers, one);
    EXPECT_EQ(parse_ok(base().section("TRIG", Bytes(100, 1)).take()).triggers, Bytes(100, 1));
    // An empty TRIG starts a scan.
    EXPECT_EQ(parse_ok(base().section("JUNK", embedded("TRIG", one)).section("TRIG", {}).take()).triggers, one);
    auto none = parse_ok(base().take());
    EXPECT_TRUE(none.triggers.empty());
    EXPECT_TRUE(none.briefing_triggers.empty());
}

TEST(ScenarioParse, VersionAndStringNumbers) {
    auto s = parse_ok(base().section("VER", fixtures::chk_u16(59)).section("SPRP", fixtures::chk_sprp(3, 0x1234)).take());
    EXPECT_EQ(s.version, 59);
    EXPECT_EQ(s.title_string, 3);
    EXPECT_EQ(s.description_string, 0x1234);
    // VER needs 2 bytes and SPRP 4. The title's two bytes are present here, yet both numbers stay
    // 0: a short SPRP is not read in part.
    auto t = parse_ok(base().section("VER", Bytes{1}).section("SPRP", Bytes{1, 0, 2}).take());
    EXPECT_EQ(t.version, 0);
    EXPECT_EQ(t.title_string, 0);
    EXPECT_EQ(t.description_string, 0);
}

// ISOM has 3 bytes and no padding after it, so MTXM starts at the odd offset 72 + 12 + 11 = 95.
// The walk has to step by the exact length; rounding up would lose VER, which no scan brings back.
TEST(ScenarioParse, UnknownSectionsAndJunkAreSkipped) {
    auto b = ChkWriter()
                 .section("TILE", Bytes(64, 0xEE))
                 .section("DIM", fixtures::chk_dim(2, 2))
                 .section("ISOM", Bytes(3, 0))
                 .section("MTXM", tiles_of(2, 2, 9))
                 .section("DD2", Bytes(8, 0))
                 .section("VER", fixtures::chk_u16(206))
                 .take();
    auto s = parse_ok(b);
    EXPECT_EQ(s.version, 206);
    EXPECT_EQ(s.tiles, (std::vector<std::uint16_t>{9, 9, 9, 9}));
}

std::vector<std::string> strings_of(const Bytes& chk) { return parse_ok(chk).strings; }

TEST(ScenarioStrings, TablesAndTheirRules) {
    // STRx has a 32-bit count and offsets, STR 16-bit ones. Once a STRx section exists it decides
    // the result, even with count 0 or an unreadable body, and the STR beside it is ignored.
    const std::vector<std::string> two = {"Alpha", "Beta"};
    const std::vector<std::string> other = {"X"};
    struct Case {
        const char* name;
        Bytes chk;
        std::vector<std::string> expected;
    };
    // The unreadable STRx claims 5 strings, which need 4 + 5 x 4 = 24 bytes, but has 6. The STR
    // with count 9 needs 20 and has 4. Both give an empty list and the map still loads.
    const std::vector<Case> cases = {
        {"STR", base().section("STR", fixtures::chk_str(two)).take(), two},
        {"STRx", base().section("STRx", fixtures::chk_strx(two)).take(), two},
        {"STRx beats STR", base().section("STR", fixtures::chk_str(other)).section("STRx", fixtures::chk_strx(two)).take(), two},
        {"STRx count 0 beats a valid STR",
         base().section("STR", fixtures::chk_str(two)).section("STRx", fixtures::chk_strx_raw({}, {}, 0)).take(), {}},
        {"unusable STRx is not replaced",
         base().section("STR", fixtures::chk_str(two)).section("STRx", Bytes{5, 0, 0, 0, 8, 0}).take(), {}},
        {"STRx shorter than 4", base().section("STRx", Bytes{1, 0}).take(), {}},
        {"STR count too large for its length", base().section("STR", Bytes{9, 0, 4, 0}).take(), {}},
        {"no table", base().take(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(strings_of(c.chk), c.expected) << c.name;
}

TEST(ScenarioStrings, OffsetsAndTerminators) {
    // Section: count 4, offsets [10, 13, 15, 16], data "ab\0cd" then "e" without terminator.
    const std::vector<std::uint16_t> offsets = {10, 13, 15, 16};
    const Bytes data = {'a', 'b', 0, 'c', 'd', 'e'};
    const Bytes sec = fixtures::chk_str_raw(offsets, data, 4);
    ASSERT_EQ(sec.size(), 16u);
    // offset 13 -> "cde" runs to the end; 15 -> "e"; 16 = the section length -> empty.
    EXPECT_EQ(strings_of(base().section("STR", sec).take()), (std::vector<std::string>{"ab", "cde", "e", ""}));

    // The head takes 4 + 2 x 4 = 12 bytes here. Offset 1000 is far past the end and gives an empty
    // string, so the entry keeps its place in the list.
    const std::vector<std::uint32_t> xoff = {12, 1000};
    const Bytes xdata = {'o', 'k', 0};
    EXPECT_EQ(strings_of(base().section("STRx", fixtures::chk_strx_raw(xoff, xdata, 2)).take()),
              (std::vector<std::string>{"ok", ""}));

    // Pointing into the offset table is allowed: offset 0 reads the count bytes.
    const std::vector<std::uint16_t> self = {0};
    EXPECT_EQ(strings_of(base().section("STR", fixtures::chk_str_raw(self, {}, 1)).take()),
              (std::vector<std::string>{"\x01"}));
}

TEST(ScenarioStrings, InvalidUtf8BecomesOneReplacementPerSequence) {
    // This is U+FFFD in UTF-8. A cut sequence that began validly becomes one of these, while bytes
    // that cannot belong together are replaced singly: E2 82 gives one, but ED A0 80 gives three,
    // because A0 may not follow ED.
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string raw;
        std::string decoded;
    };
    const std::vector<Case> cases = {
        {"ascii", "Plain", "Plain"},
        {"control bytes kept", "\x03Red\x01\x1F", "\x03Red\x01\x1F"},
        {"valid two-byte", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"valid four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"code page text", "\xE9t\xE9", R + "t" + R},
        {"lone continuation", "a\x80\x80z", "a" + R + R + "z"},
        {"cut three-byte", "\xE2\x82" "A", R + "A"},
        {"cut four-byte at end", "x\xF0\x9F\x98", "x" + R},
        {"overlong", "\xC0\xAF", R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"bytes F5-FF", "\xF5\xFF", R + R},
    };
    std::vector<std::string> raws;
    for (const auto& c : cases) raws.push_back(c.raw);
    auto got = strings_of(base().section("STR", fixtures::chk_str(raws)).take());
    ASSERT_EQ(got.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].decoded) << cases[i].name;
}

// A scan starts when the walked STR is too short for its 16-bit count, and when there is none. The
// last case claims 50 strings, which need 102 bytes, in a body of 4, so the list stays empty.
TEST(ScenarioStrings, StrRecoveredWhenWalkedCopyIsTooShort) {
    const std::vector<std::string> two = {"Alpha", "Beta"};
    const Bytes hidden = embedded("STR", fixtures::chk_str(two));
    EXPECT_EQ(strings_of(base().section("JUNK", hidden).section("STR", Bytes{1}).take()), two);
    EXPECT_EQ(strings_of(base().section("JUNK", hidden).take()), two);
    // A hidden STR whose count does not fit its length is passed over.
    EXPECT_TRUE(strings_of(base().section("JUNK", embedded("STR", Bytes{50, 0, 1, 0})).take()).empty());
}

TEST(ScenarioStrings, OverlappingStringsAreCapped) {
    // 30000 entries all pointing at one 2 KiB run would decode to 60 MB of text.
    const std::size_t count = 30000;
    // The run starts behind the count and the offsets, at 2 + 2 x 30000 = 60002, which still fits
    // a 16-bit offset. With more than 32766 entries it would not.
    const std::uint16_t off = static_cast<std::uint16_t>(2 + 2 * count);
    const std::vector<std::uint16_t> offsets(count, off);
    const Bytes run(2048, 'A');
    auto strings = strings_of(base().section("STR", fixtures::chk_str_raw(offsets, run, count)).take());
    ASSERT_EQ(strings.size(), count);
    std::size_t total = 0, full = 0;
    for (const auto& s : strings) {
        total += s.size();
        full += s.size() == 2048;
    }
    // The cap limits the text, not the number of entries: 30000 strings still come back, the first
    // whole and the last empty, and as many are whole as fit into the cap.
    EXPECT_LE(total, STRING_TABLE_BYTE_CAP);
    EXPECT_EQ(full, STRING_TABLE_BYTE_CAP / 2048);
    EXPECT_EQ(strings.front(), std::string(2048, 'A'));
    EXPECT_EQ(strings.back(), "");
}

// Parsing the same bytes twice must give equal results and leave the input unchanged. The copy is
// made before the first parse, since a later one could not show a change.
TEST(ScenarioParse, IsPureAndRepeatable) {
    fixtures::SimpleMap m;
    m.owners = {6, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    m.strings = {"Title", "Desc"};
    m.units.push_back(MapUnit{1, 100, 200, 214, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const Bytes b = fixtures::simple_chk(m);
    const Bytes copy = b;
    auto first = parse_ok(b);
    EXPECT_EQ(b, copy);
    EXPECT_EQ(parse_ok(b), first);
    EXPECT_EQ(first.strings, m.strings);
    EXPECT_EQ(first.owners, m.owners);
}

}  // namespace
}  // namespace vornakel::map
