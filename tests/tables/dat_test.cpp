/*
 * Puts known values into table structs, has the fixture writers turn them into file bytes, parses
 * those bytes and compares the result. Some tests go through GameData::parse_all to check all the
 * tables together, others call a single parser to pin down one rule. A round trip alone only shows
 * that writer and parser agree, so literal record counts, file sizes and byte offsets tie the
 * layout down as well. The remaining tests fix the error texts and which error is reported when
 * several files are bad.
 */
#include <gtest/gtest.h>

#include <string>

#include "data.hpp"
#include "fixtures/dat.hpp"
#include "fixtures/tbl.hpp"

namespace vornakel {
namespace {

using fixtures::DatOptions;

// Bytes outside the written arrays get 0xA5, and the upper half of the construction image gets
// 0xBEEF. A parser that reads the wrong place then meets a non-zero value instead of a zero that
// happens to look right.
const DatOptions NOISY{.filler = 0xA5, .construction_image_high = 0xBEEF};

TEST(DatTables, EveryLayoutReadsBackWhatWasWritten) {
    for (std::uint64_t seed : {1u, 2u, 77u}) {
        // The random tables may hold only values that the parsers can give back. A non-zero add-on
        // position on unit 0, for example, would be read as zero and break the comparison below.
        const auto t = fixtures::random_dat_tables(seed);
        const auto f = fixtures::write_dat_files(t, NOISY);
        const Bytes tbl = fixtures::write_tbl({"one", "two"});
        auto d = GameData::parse_all(f.units, f.weapons, f.flingy, f.orders, f.techdata, f.upgrades,
                                     f.sprites, f.images, tbl);
        ASSERT_TRUE(d) << d.error().display();
        EXPECT_EQ(d->units, t.units) << seed;
        EXPECT_EQ(d->weapons, t.weapons) << seed;
        EXPECT_EQ(d->flingy, t.flingy) << seed;
        EXPECT_EQ(d->orders, t.orders) << seed;
        EXPECT_EQ(d->techs, t.techs) << seed;
        EXPECT_EQ(d->upgrades, t.upgrades) << seed;
        EXPECT_EQ(d->sprites, t.sprites) << seed;
        EXPECT_EQ(d->images, t.images) << seed;
        // The extra parentheses keep the preprocessor from splitting the macro argument at the
        // comma inside the braces.
        EXPECT_EQ(d->strings.strings, (std::vector<std::string>{"one", "two"}));
        // The scripts start empty until the start-up load fills them.
        EXPECT_TRUE(d->iscript.bytes.empty());
        EXPECT_TRUE(d->aiscript.empty());
        EXPECT_TRUE(d->dvscript.empty());
    }
}

// The expected counts are written as numbers and not taken from DatTables, so a change of size in
// the shared structs cannot slip through. The string table with no entries is valid input too,
// unlike a file of zero bytes, which is too short.
TEST(DatTables, RecordCountsAreFixed) {
    const auto f = fixtures::write_dat_files(fixtures::DatTables{});
    auto d = GameData::parse_all(f.units, f.weapons, f.flingy, f.orders, f.techdata, f.upgrades,
                                 f.sprites, f.images, fixtures::write_tbl({}));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->units.size(), 228u);
    EXPECT_EQ(d->weapons.size(), 130u);
    EXPECT_EQ(d->flingy.size(), 209u);
    EXPECT_EQ(d->orders.size(), 189u);
    EXPECT_EQ(d->techs.size(), 44u);
    EXPECT_EQ(d->upgrades.size(), 61u);
    EXPECT_EQ(d->sprites.size(), 517u);
    EXPECT_EQ(d->images.size(), 999u);
}

// The slots cover 201 - 106 + 1 = 96 types, so the index into the file is not the unit type
// itself.
TEST(DatTables, AddOnPositionsOnlyForTypes106To201) {
    // Filler bytes everywhere outside the written arrays: types without an add-on slot must still
    // read zero.
    fixtures::DatTables t;
    // Values grow with the index so that a shift by one slot would show: type 106 must read 1106
    // and 2106, not its neighbour's 1107 and 2107.
    for (std::size_t i = 0; i < t.units.size(); ++i) {
        t.units[i].addon_x = static_cast<std::uint16_t>(1000 + i);
        t.units[i].addon_y = static_cast<std::uint16_t>(2000 + i);
    }
    auto units = parse_units_dat(fixtures::write_units_dat(t.units, NOISY));
    ASSERT_TRUE(units);
    // 105 and 202 lie directly outside the range, 0 and 227 are the ends of the table.
    for (std::size_t i : {0u, 105u, 202u, 227u}) {
        EXPECT_EQ((*units)[i].addon_x, 0) << i;
        EXPECT_EQ((*units)[i].addon_y, 0) << i;
    }
    for (std::size_t i : {106u, 150u, 201u}) {
        EXPECT_EQ((*units)[i].addon_x, 1000 + i) << i;
        EXPECT_EQ((*units)[i].addon_y, 2000 + i) << i;
    }
}

// With the noisy options the image is stored as 0xBEEF1234 and must come back as 0x1234. The
// negative hit points must come back as they are, neither clamped nor turned into a large positive
// number.
TEST(DatTables, ConstructionImageKeepsLow16BitsAndHitPointsKeepTheirBits) {
    fixtures::DatTables t;
    t.units[3].construction_image = 0x1234;
    t.units[3].hit_points = -5;
    auto units = parse_units_dat(fixtures::write_units_dat(t.units, NOISY));
    ASSERT_TRUE(units);
    EXPECT_EQ((*units)[3].construction_image, 0x1234);
    EXPECT_EQ((*units)[3].hit_points, -5);
    EXPECT_EQ((*units)[3].flingy, 0);  // u8 widened
}

TEST(DatTables, SpritesBelow130HaveNoHealthBarOrSelectionCircle) {
    fixtures::DatTables t;
    // Three different values, so that fields read from each other's arrays would be noticed. They
    // are set on all the sprites, including those for which the file has no room.
    for (auto& s : t.sprites) {
        s.health_bar_width = 9;
        s.selection_circle_image = 8;
        s.selection_circle_offset = 7;
    }
    auto sprites = parse_sprites_dat(fixtures::write_sprites_dat(t.sprites, NOISY));
    ASSERT_TRUE(sprites);
    // 129 is the last sprite without these fields and 130 the first with them; 0 and 516 are the
    // ends of the table.
    for (std::size_t i : {0u, 129u}) {
        EXPECT_EQ((*sprites)[i].health_bar_width, 0) << i;
        EXPECT_EQ((*sprites)[i].selection_circle_image, 0) << i;
        EXPECT_EQ((*sprites)[i].selection_circle_offset, 0) << i;
    }
    for (std::size_t i : {130u, 516u}) {
        EXPECT_EQ((*sprites)[i].health_bar_width, 9) << i;
        EXPECT_EQ((*sprites)[i].selection_circle_image, 8) << i;
        EXPECT_EQ((*sprites)[i].selection_circle_offset, 7) << i;
    }
}

// The kind is the raw byte limited to 3, so 2 stays 2 while 7 and 255 both become 3. The raw byte
// is kept beside it unchanged.
TEST(DatTables, MovementControlIsClampedAndKeptRaw) {
    struct Case {
        std::uint8_t raw, kind;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}, {255, 3}};
    fixtures::DatTables t;
    // Each case takes its own flingy entry, so one parse covers the whole list.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        t.flingy[i].movement_control_raw = cases[i].raw;
    auto flingy = parse_flingy_dat(fixtures::write_flingy_dat(t.flingy));
    ASSERT_TRUE(flingy);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A std::uint8_t would be streamed as a character, hence the conversion to int for the
        // message.
        EXPECT_EQ((*flingy)[i].movement_control, cases[i].kind) << int(cases[i].raw);
        EXPECT_EQ((*flingy)[i].movement_control_raw, cases[i].raw);
    }
}

TEST(DatTables, FlagBytesAreTrueWhenNotZero) {
    fixtures::DatTables t;
    Bytes images = fixtures::write_images_dat(t.images);
    // 3996 is 4 × 999, so the flags begin after four bytes for each of the 999 images. The value
    // 0x80 has its lowest bit clear and would read as false if the parser tested just that bit.
    images[3996 + 10] = 0x80;  // turns flag of image 10
    Bytes orders = fixtures::write_orders_dat(t.orders);
    // 1701 is 9 × 189, which puts the flags after nine bytes for each of the 189 orders. The value
    // 2 again has its lowest bit clear.
    orders[1701 + 4] = 2;  // queueable flag of order 4
    EXPECT_TRUE((*parse_images_dat(images))[10].turns);
    // The neighbour must stay false, which shows that the changed byte belongs to image 10 alone.
    EXPECT_FALSE((*parse_images_dat(images))[11].turns);
    EXPECT_TRUE((*parse_orders_dat(orders))[4].queueable);
}

// The table length comes from the fixed layout and not from the file size: 100 more bytes must
// neither add records nor move the arrays.
TEST(DatTables, LongerFilesParseAndIgnoreTheExtraBytes) {
    const auto t = fixtures::random_dat_tables(5);
    Bytes units = fixtures::write_units_dat(t.units);
    units.resize(units.size() + 100, 0xFF);
    auto parsed = parse_units_dat(units);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, t.units);
}

// A parser's result without its records.
template <auto Parse>
std::expected<void, DataError> status_of(ByteSpan b) {
    // The parsers return different record types. Dropping the records gives all instances of this
    // template the same signature, so the cases below can hold them in one kind of function
    // pointer.
    auto r = Parse(b);
    if (!r)
        return std::unexpected(r.error());
    return {};
}

// Some sizes are a plain product, such as 44 × 19 = 836 for techdata.dat and 130 × 42 = 5460 for
// weapons.dat. Those of units.dat and sprites.dat are not multiples of their record counts,
// because some fields exist for just a part of the records.
TEST(DatTables, ExactLengthParsesOneByteLessIsTooShort) {
    const auto f = fixtures::write_dat_files(fixtures::DatTables{});
    struct Case {
        const char* name;
        Bytes file;
        std::expected<void, DataError> (*parse)(ByteSpan);
        std::size_t size;
    };
    const Case cases[] = {
        {"units.dat", f.units, status_of<parse_units_dat>, 19876},
        {"weapons.dat", f.weapons, status_of<parse_weapons_dat>, 5460},
        {"flingy.dat", f.flingy, status_of<parse_flingy_dat>, 3135},
        {"orders.dat", f.orders, status_of<parse_orders_dat>, 4158},
        {"techdata.dat", f.techdata, status_of<parse_techdata_dat>, 836},
        {"upgrades.dat", f.upgrades, status_of<parse_upgrades_dat>, 1281},
        {"sprites.dat", f.sprites, status_of<parse_sprites_dat>, 3229},
        {"images.dat", f.images, status_of<parse_images_dat>, 37962},
    };
    for (const Case& c : cases) {
        // The fixture must write exactly the minimum length; otherwise the cut below would not
        // land one byte under the limit.
        ASSERT_EQ(c.file.size(), c.size) << c.name;
        EXPECT_TRUE(c.parse(c.file)) << c.name;
        // The shortened input is a view into c.file, which stays alive for the whole loop body.
        auto cut = c.parse(ByteSpan(c.file).first(c.size - 1));
        ASSERT_FALSE(cut) << c.name;
        EXPECT_EQ(cut.error().display(),
                  std::string(c.name) + " is too short: expected at least " +
                      std::to_string(c.size) + " bytes, got " + std::to_string(c.size - 1));
        // Compares the error itself too, since two different errors could still print the same
        // text.
        EXPECT_EQ(cut.error(), DataError::too_short(c.name, c.size, c.size - 1));
    }
}

// The limits differ: 3 is the highest unit size accepted, 4 the highest damage type. Both sides of
// each limit are tried.
TEST(DatTables, BadUnitSizeAndDamageTypeNameTheEntry) {
    fixtures::DatTables t;
    t.units[5].size = 4;
    t.units[9].size = 200;  // later unit: the first bad one is reported
    auto units = parse_units_dat(fixtures::write_units_dat(t.units));
    ASSERT_FALSE(units);
    EXPECT_EQ(units.error().display(), "units.dat unit 5 has invalid size 4");

    t.weapons[7].damage_type = 5;
    auto weapons = parse_weapons_dat(fixtures::write_weapons_dat(t.weapons));
    ASSERT_FALSE(weapons);
    EXPECT_EQ(weapons.error().display(), "weapons.dat weapon 7 has invalid damage type 5");

    // Both units have to be repaired, as unit 9 with its size of 200 would still make the file
    // fail after unit 5 is fixed.
    t.weapons[7].damage_type = 4;
    t.units[5].size = 3;
    t.units[9].size = 3;
    EXPECT_TRUE(parse_weapons_dat(fixtures::write_weapons_dat(t.weapons)));
    EXPECT_TRUE(parse_units_dat(fixtures::write_units_dat(t.units)));
}

// In the failing cases the files before the bad one are good and those after it are empty. Parsing
// in another order would therefore report another file. The second case also shows that the
// contents of units.dat are checked before the length of weapons.dat.
TEST(DatTables, FirstFailingFileInArgumentOrderWins) {
    const auto good = fixtures::write_dat_files(fixtures::DatTables{});
    const Bytes tbl = fixtures::write_tbl({"x"});
    fixtures::DatTables bad_units;
    bad_units.units[5].size = 4;
    const Bytes units_bad_size = fixtures::write_units_dat(bad_units.units);
    const Bytes empty;

    struct Case {
        const char* name;
        // These are views that own no bytes, so the buffers they point into, such as good,
        // units_bad_size, tbl and empty, must be named objects that outlive the cases.
        ByteSpan units, weapons, flingy, orders, techdata, upgrades, sprites, images, stat_txt;
        std::string error;
    };
    const Case cases[] = {
        {"all empty", empty, empty, empty, empty, empty, empty, empty, empty, empty,
         "units.dat is too short: expected at least 19876 bytes, got 0"},
        {"bad unit size before short weapons", units_bad_size, empty, empty, empty, empty, empty,
         empty, empty, empty, "units.dat unit 5 has invalid size 4"},
        {"weapons", good.units, ByteSpan(good.weapons).first(5459), empty, empty, empty, empty,
         empty, empty, empty, "weapons.dat is too short: expected at least 5460 bytes, got 5459"},
        {"flingy", good.units, good.weapons, empty, empty, empty, empty, empty, empty, empty,
         "flingy.dat is too short: expected at least 3135 bytes, got 0"},
        {"orders", good.units, good.weapons, good.flingy, empty, empty, empty, empty, empty, empty,
         "orders.dat is too short: expected at least 4158 bytes, got 0"},
        {"techdata", good.units, good.weapons, good.flingy, good.orders, empty, empty, empty,
         empty, empty, "techdata.dat is too short: expected at least 836 bytes, got 0"},
        {"upgrades", good.units, good.weapons, good.flingy, good.orders, good.techdata, empty,
         empty, empty, empty, "upgrades.dat is too short: expected at least 1281 bytes, got 0"},
        {"sprites", good.units, good.weapons, good.flingy, good.orders, good.techdata,
         good.upgrades, empty, empty, empty,
         "sprites.dat is too short: expected at least 3229 bytes, got 0"},
        {"images", good.units, good.weapons, good.flingy, good.orders, good.techdata,
         good.upgrades, good.sprites, empty, empty,
         "images.dat is too short: expected at least 37962 bytes, got 0"},
        {"strings", good.units, good.weapons, good.flingy, good.orders, good.techdata,
         good.upgrades, good.sprites, good.images, empty,
         "stat_txt.tbl is too short: expected at least 2 bytes, got 0"},
        {"all good", good.units, good.weapons, good.flingy, good.orders, good.techdata,
         good.upgrades, good.sprites, good.images, tbl, ""},
    };
    for (const Case& c : cases) {
        auto d = GameData::parse_all(c.units, c.weapons, c.flingy, c.orders, c.techdata,
                                     c.upgrades, c.sprites, c.images, c.stat_txt);
        // An empty error text marks the case that must succeed.
        if (c.error.empty()) {
            EXPECT_TRUE(d) << c.name;
        } else {
            ASSERT_FALSE(d) << c.name;
            EXPECT_EQ(d.error().display(), c.error) << c.name;
        }
    }
}

TEST(DatTables, WithStringsReplacesTheTable) {
    const auto f = fixtures::write_dat_files(fixtures::random_dat_tables(3));
    auto d = GameData::parse_all(f.units, f.weapons, f.flingy, f.orders, f.techdata, f.upgrades,
                                 f.sprites, f.images, fixtures::write_tbl({"old"}));
    ASSERT_TRUE(d);
    // A copy is taken first because the next statement moves the data away, and reading d after
    // that would prove nothing.
    const auto units = d->units;
    GameData g = GameData::with_strings(std::move(*d), StringTable{{"new", "second"}});
    EXPECT_EQ(g.strings.strings, (std::vector<std::string>{"new", "second"}));
    EXPECT_EQ(g.units, units);
}

TEST(DataErrorText, EveryVariantDisplays) {
    EXPECT_EQ(DataError::too_short("units.dat", 19876, 19875).display(),
              "units.dat is too short: expected at least 19876 bytes, got 19875");
    EXPECT_EQ(DataError::bad_damage_type(3, 9).display(),
              "weapons.dat weapon 3 has invalid damage type 9");
    EXPECT_EQ(DataError::bad_unit_size(12, 4).display(), "units.dat unit 12 has invalid size 4");
    // The message comes first and the file name second in this call, but the text shows the file
    // name first. The other calls take the entry's index before the bad value.
    EXPECT_EQ(DataError::parse("oops at line 1 column 2", "stat_txt.json").display(),
              "stat_txt.json: oops at line 1 column 2");
}

}  // namespace
}  // namespace vornakel
