/*
 * Loads game data end to end through RetailInstall::game_data. A test starts from the sample
 * files, a map from path to bytes, and may drop or replace some; open_with then writes them as a
 * storage into a temporary folder, opens it and sets the locale. The load is checked for its
 * tables, its choice of string table and its first error. The caller owns the temporary folder, so
 * the files outlive open_with.
 */
#include <gtest/gtest.h>

#include <string>

#include "data.hpp"
#include "fixtures/dat.hpp"
#include "fixtures/game_tables.hpp"
#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"
#include "retail.hpp"

namespace vornakel {
namespace {

// Writes a storage holding `files` and opens it with the given locale.
RetailInstall open_with(const fixtures::TempDir& dir, const fixtures::GameTableFiles& files,
                        std::string locale = "enus") {
    fixtures::FakeInstall storage;
    fixtures::add_game_tables(storage, files);
    // The check avoids adding the path a second time when the test's own files already contain it.
    if (!storage.has("fixture/readme.txt"))
        storage.add("fixture/readme.txt", std::string_view("keeps the storage non-empty\n"));
    storage.write(dir.path());
    auto install = RetailInstall::open(dir.path());
    // error() may be called only when there is no value, so the message is built conditionally.
    EXPECT_TRUE(install) << (install ? "" : install.error().message());
    // The locale is set by hand after opening and before the load, which uses it to pick the
    // string table.
    install->locale = std::move(locale);
    return std::move(*install);
}

TEST(GameDataLoad, LoadsEveryTableAndTheScripts) {
    fixtures::TempDir dir;
    const auto files = fixtures::sample_game_table_files();
    const RetailInstall install = open_with(dir, files);
    auto data = install.game_data();
    ASSERT_TRUE(data) << data.error();
    // The first star opens the expected, the second follows the pointer it holds.
    const GameData& d = **data;
    // The sample files must have been made from these same tables, or the comparisons fail.
    const auto tables = fixtures::sample_dat_tables();
    EXPECT_EQ(d.units, tables.units);
    EXPECT_EQ(d.weapons, tables.weapons);
    EXPECT_EQ(d.flingy, tables.flingy);
    EXPECT_EQ(d.images, tables.images);
    // The English JSON table replaced the classic strings, escapes undone.
    ASSERT_EQ(d.strings.size(), 3u);
    EXPECT_EQ(d.strings.strings[0], "Marine (en)");
    // The hex escape ends after 01 because the M that follows is not a hex digit, so the string
    // holds the control character 1 followed by "Move".
    EXPECT_EQ(d.strings.strings[2], "M\x01Move (en)\n");
    // Scripts: the walk tables reach the lookups through the unit's chain.
    EXPECT_FALSE(d.iscript.bytes.empty());
    EXPECT_EQ(d.unit_speed(d.units[0]), 4 * 256);
    // Speeds and cycle entries share one scale: 1024 is 4 × 256 and 1280 is 5 × 256, so the two
    // entries of unit 1 differ.
    EXPECT_EQ(d.unit_walk_cycle(d.units[0]), (std::vector<std::int32_t>{1024, 1024}));
    EXPECT_EQ(d.unit_walk_cycle(d.units[1]), (std::vector<std::int32_t>{1280, 1024}));
    EXPECT_EQ(d.unit_speed(d.units[106]), 0);  // a building
    EXPECT_TRUE(d.unit_walk_cycle(d.units[106]).empty());
    // Each AI-script file is read with its own entry size: read with 8-byte entries, the
    // aiscript table would end at the first entry's zero extra words and lose "ZBSx".
    EXPECT_EQ(d.aiscript, aiscript::parse_table(files.at("scripts/aiscript.bin"), 16));
    EXPECT_EQ(d.dvscript, aiscript::parse_table(files.at("scripts/dvscript.bin"), 8));
    ASSERT_NE(d.aiscript.get(ai_script_id("TMCx")), nullptr);
    ASSERT_NE(d.dvscript.get(ai_script_id("ZBSx")), nullptr);
    EXPECT_FALSE(d.dvscript.get(ai_script_id("ZBSx"))->code().empty());
    // The entry is found in this table as well but is marked as having no code, so finding an
    // entry does not mean that it can be run from there.
    EXPECT_TRUE(d.aiscript.get(ai_script_id("ZBSx"))->no_code);
}

// A missing table hands over to the next one: the locale's JSON, the English JSON, then the
// classic strings. A table that exists but is malformed goes straight to the classic strings, even
// if the English one is good. The load itself succeeds in all these cases.
TEST(GameDataLoad, LocalizedStringsWithFallbacks) {
    const std::string de_path = "locales/dede/assets/rez/stat_txt.json";
    const std::string en_path = "locales/enus/assets/rez/stat_txt.json";
    struct Case {
        const char* name;
        std::string locale;
        std::vector<std::string> drop;  // files left out
        std::map<std::string, std::string> replace;
        std::string first;
    };
    // The text {"Value":1} is correct JSON syntax, so that case is about the wrong shape, while
    // "[oops" is broken syntax.
    const Case cases[] = {
        {"German table for dede", "dede", {}, {}, "Marine (de)"},
        {"English table for a locale without one", "frfr", {}, {}, "Marine (en)"},
        {"English when the German one is missing", "dede", {de_path}, {}, "Marine (en)"},
        {"classic strings without any JSON", "dede", {de_path, en_path}, {}, "Marine"},
        {"classic strings when the JSON is malformed", "enus", {}, {{en_path, "{\"Value\":1}"}},
         "Marine"},
        {"a malformed German table is not replaced by English", "dede", {},
         {{de_path, "[oops"}}, "Marine"},
    };
    for (const Case& c : cases) {
        auto files = fixtures::sample_game_table_files();
        for (const auto& p : c.drop)
            files.erase(p);
        for (const auto& [p, text] : c.replace)
            files[p] = Bytes(text.begin(), text.end());
        fixtures::TempDir dir;
        // The install is a temporary that is gone after this statement, so the loaded data must
        // not depend on it.
        auto data = open_with(dir, files, c.locale).game_data();
        ASSERT_TRUE(data) << c.name << ": " << data.error();
        ASSERT_FALSE((*data)->strings.empty()) << c.name;
        EXPECT_EQ((*data)->strings.strings[0], c.first) << c.name;
    }
}

// Unlike the JSON tables, the files dropped or damaged here have no fallback, so one bad file
// fails the whole load.
TEST(GameDataLoad, FirstFailureIsTheLoadsError) {
    fixtures::DatTables bad_units = fixtures::sample_dat_tables();
    bad_units.units[5].size = 4;
    struct Case {
        const char* name;
        std::vector<std::string> drop;
        std::map<std::string, Bytes> replace;
        std::string error;
    };
    // In the last case the bytes 200, 0, 0, 0 give a little-endian offset of 200, and four bytes
    // must fit there, hence 204. Bytes(10) is ten zero bytes, whereas Bytes{1} is a single byte of
    // value 1.
    const Case cases[] = {
        {"units missing", {"arr/units.dat"}, {}, "missing retail file: arr/units.dat"},
        {"images missing", {"arr/images.dat"}, {}, "missing retail file: arr/images.dat"},
        {"classic strings missing", {"rez/stat_txt.tbl"}, {},
         "missing retail file: rez/stat_txt.tbl"},
        {"animation scripts missing", {"scripts/iscript.bin"}, {},
         "missing retail file: scripts/iscript.bin"},
        {"AI scripts missing", {"scripts/aiscript.bin"}, {},
         "missing retail file: scripts/aiscript.bin"},
        {"expansion AI scripts missing", {"scripts/dvscript.bin"}, {},
         "missing retail file: scripts/dvscript.bin"},
        {"the first missing file is named", {"arr/flingy.dat", "scripts/dvscript.bin"}, {},
         "missing retail file: arr/flingy.dat"},
        {"bad unit size", {}, {{"arr/units.dat", fixtures::write_units_dat(bad_units.units)}},
         "units.dat unit 5 has invalid size 4"},
        {"short weapons", {}, {{"arr/weapons.dat", Bytes(10)}},
         "weapons.dat is too short: expected at least 5460 bytes, got 10"},
        {"short classic strings", {}, {{"rez/stat_txt.tbl", Bytes{1}}},
         "stat_txt.tbl is too short: expected at least 2 bytes, got 1"},
        {"short animation scripts", {}, {{"scripts/iscript.bin", Bytes{1, 2, 3}}},
         "iscript.bin is too short: expected at least 8 bytes, got 3"},
        {"animation-script table past the end", {},
         {{"scripts/iscript.bin", Bytes{200, 0, 0, 0, 0, 0, 0, 0}}},
         "iscript.bin is too short: expected at least 204 bytes, got 8"},
    };
    for (const Case& c : cases) {
        auto files = fixtures::sample_game_table_files();
        for (const auto& p : c.drop)
            files.erase(p);
        for (const auto& [p, b] : c.replace)
            files[p] = b;
        fixtures::TempDir dir;
        auto data = open_with(dir, files).game_data();
        ASSERT_FALSE(data) << c.name;
        EXPECT_EQ(data.error(), c.error) << c.name;
    }
}

// A file that is present but empty is not the same as a missing one, which fails the load. The
// animation scripts are stricter and need at least 8 bytes.
TEST(GameDataLoad, EmptyAiScriptFilesStillLoad) {
    auto files = fixtures::sample_game_table_files();
    // Assigning an empty value keeps the path in the map, where erase would remove the file.
    files["scripts/aiscript.bin"] = {};
    files["scripts/dvscript.bin"] = {};
    fixtures::TempDir dir;
    auto data = open_with(dir, files).game_data();
    ASSERT_TRUE(data) << data.error();
    EXPECT_TRUE((*data)->aiscript.empty());
}

}  // namespace
}  // namespace vornakel
