// The open sequence and the reads by path, on storages written by the fixture kit.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/campaign.hpp"
#include "fixtures/fifo.hpp"
#include "fixtures/game_dialogs.hpp"
#include "fixtures/game_tables.hpp"
#include "fixtures/install.hpp"
#include "fixtures/media.hpp"
#include "fixtures/memory.hpp"
#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"
#include "retail.hpp"

namespace vornakel {
namespace {

using fixtures::BlteForm;
using fixtures::FakeInstall;
using fixtures::TempDir;
using StorageKey = fixtures::StorageKey;

// Copies the view's full length, zero bytes included. A plain literal, however, turns into a view
// that ends at its first zero byte, so a caller that needs zeros passes a string_view with an
// explicit length, as the "empty frame" case does.
Bytes bytes_of(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Makes repeatable test content: the same size and seed give the same bytes, so a test can rebuild
// the expected data instead of keeping it. About one byte in seven can have any value and the rest
// are the letters a to d, which leaves the content compressible but not uniform.
Bytes pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        // The product is meant to wrap at 32 bits, which unsigned arithmetic defines, so the
        // sequence is the same on every platform.
        x = x * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>((x >> 16) % 7 == 0 ? x >> 24 : 'a' + (x >> 20) % 4);
    }
    return b;
}

// The files most tests store: every frame form, an empty file, and two files sharing content.
FakeInstall sample_storage() {
    // Tests change the returned object before they write it, for example by adding files or moving
    // the ENCODING record. Paths, sizes and seeds here have to agree with sample_contents(), which
    // lists what the reads must return.
    FakeInstall f;
    f.add("arr/units.dat", pattern(5000, 1), BlteForm::SingleZlib);
    f.add("arr/weapons.dat", pattern(777, 2), BlteForm::SingleRaw);
    f.add("arr/flingy.dat", pattern(50000, 3), BlteForm::Frames);
    f.add("rez/stat_txt.tbl", pattern(3000, 4), BlteForm::Frames);
    f.add("rez/empty.bin", Bytes{}, BlteForm::SingleRaw);
    f.add("rez/empty_table.bin", Bytes{}, BlteForm::Frames);
    f.add("locales/enus/assets/sound/intro.wav", pattern(1000, 5));
    f.add("locales/enus/assets/sound/outro.wav", pattern(1000, 6));
    f.add("locales/dede/assets/sound/intro.wav", pattern(1000, 7));
    f.add("locales/frfr/assets/soundtrack/theme.ogg", pattern(100, 8));
    f.add("copy/of/units.dat", pattern(5000, 1), BlteForm::SingleZlib);
    // With 4096-byte frames the 50000 bytes of arr/flingy.dat take 13 frames, twelve full ones and
    // a last one of 848 bytes, while the 3000 bytes of rez/stat_txt.tbl fit in one.
    f.frame_size = 4096;
    f.archive_limit = 16 * 1024;  // several archives
    return f;
}

void expect_all_files_read(const RetailInstall& install, const FakeInstall& f, const fixtures::StorageReport& report,
                           const std::vector<std::pair<std::string, Bytes>>& expected) {
    (void)f;
    // The counts are compared first, so a file added to the storage but not to the expected list
    // is noticed. A failed ASSERT leaves only this helper; the calling test goes on after it.
    ASSERT_EQ(report.files.size(), expected.size());
    for (const auto& [path, data] : expected) {
        auto got = install.read_by_path(path);
        ASSERT_TRUE(got.has_value()) << path << ": " << got.error().message();
        EXPECT_EQ(*got, data) << path;
    }
}

// The counterpart of sample_storage(): a file added there, or given another size or seed, needs
// the same change here. The two empty files are expected as empty content, not as missing.
std::vector<std::pair<std::string, Bytes>> sample_contents() {
    return {
        {"arr/units.dat", pattern(5000, 1)},
        {"arr/weapons.dat", pattern(777, 2)},
        {"arr/flingy.dat", pattern(50000, 3)},
        {"rez/stat_txt.tbl", pattern(3000, 4)},
        {"rez/empty.bin", {}},
        {"rez/empty_table.bin", {}},
        {"locales/enus/assets/sound/intro.wav", pattern(1000, 5)},
        {"locales/enus/assets/sound/outro.wav", pattern(1000, 6)},
        {"locales/dede/assets/sound/intro.wav", pattern(1000, 7)},
        {"locales/frfr/assets/soundtrack/theme.ogg", pattern(100, 8)},
        {"copy/of/units.dat", pattern(5000, 1)},
    };
}

TEST(RetailOpen, EveryWrittenFileReadsBackByItsPath) {
    TempDir dir;
    FakeInstall f = sample_storage();
    auto report = f.write(dir.path());
    // Guards the set-up: with everything in a single archive, the reads below would not show that
    // the archive number of a location is honoured.
    ASSERT_GE(report.archives, 2u);
    auto install = RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value()) << install.error().message();
    expect_all_files_read(*install, f, report, sample_contents());
    // The locale nobody has set is "enus"; tests that need another one assign the member after
    // opening.
    EXPECT_EQ(install->locale, "enus");
    EXPECT_EQ(install->root, dir.path());
    EXPECT_EQ(install->data_dir, dir.path() / "Data" / "data");
    EXPECT_EQ(install->build_key, report.build_key);
    // The two keys are of different kinds: the manifest ENCODING is known by its encoded key,
    // while ROOT is known by its content key and needs ENCODING to be resolved first.
    EXPECT_EQ(install->encoding_key, fixtures::key_text(report.encoding_ekey));
    EXPECT_EQ(install->root_key, fixtures::key_text(report.root_ckey));
    // Reads by key reach the same records.
    auto units = install->read_by_ckey(fixtures::key_text(report.files[0].ckey, true));
    // The report keeps its files in the order they were added, so files[0] is arr/units.dat and
    // files[1] below is arr/weapons.dat.
    ASSERT_TRUE(units.has_value());
    EXPECT_EQ(*units, pattern(5000, 1));
    // An encoded key leads straight to the index and the archive, without the step through
    // ENCODING that a content key takes.
    auto by_ekey = install->read_encoded(fixtures::key_text(report.files[1].ekey));
    ASSERT_TRUE(by_ekey.has_value());
    EXPECT_EQ(*by_ekey, pattern(777, 2));
}

TEST(RetailOpen, PathsCompareWithBackslashesAndAnyCase) {
    TempDir dir;
    sample_storage().write(dir.path());
    auto install = RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value()) << install.error().message();
    auto plain = install->read_by_path("arr/units.dat");
    // A lookup folds case and turns backslashes into slashes before it compares, so this spelling
    // reaches the same entry as the plain one.
    auto odd = install->read_by_path("ARR\\Units.DAT");
    ASSERT_TRUE(plain && odd);
    EXPECT_EQ(*plain, *odd);
    EXPECT_TRUE(install->contains("ARR\\UNITS.DAT"));
    EXPECT_TRUE(install->contains("arr/units.dat"));
    // One character short of a listed path: the match must be exact, not by prefix.
    EXPECT_FALSE(install->contains("arr/units.da"));
    EXPECT_FALSE(install->contains("arr//units.dat"));  // no other rewriting
    EXPECT_TRUE(install->read("Rez\\Stat_Txt.TBL").has_value());
}

TEST(RetailOpen, MixedCaseRootPathsAreStoredNormalised) {
    TempDir dir;
    FakeInstall f;
    // The spelling in the ROOT manifest is folded as well, not only the one the caller passes. If
    // just one side were folded, this file could not be found by any spelling.
    f.add("Fixture\\Packed.TXT", "packed");
    f.write(dir.path());
    auto install = RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value()) << install.error().message();
    EXPECT_EQ(install->list("", ""), std::vector<std::string>{"fixture/packed.txt"});
    EXPECT_EQ(install->read("fixture/packed.txt"), bytes_of("packed"));
}

TEST(RetailOpen, MissingPathIsReportedAsPassed) {
    TempDir dir;
    sample_storage().write(dir.path());
    auto install = RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value());
    auto r = install->read_by_path("ARR\\NOPE.DAT");
    ASSERT_FALSE(r);
    // The message repeats the caller's spelling, not the folded form used for the lookup. The
    // shorter read() drops the reason and returns no value.
    EXPECT_EQ(r.error().message(), "missing retail file: ARR\\NOPE.DAT");
    EXPECT_FALSE(install->read("ARR\\NOPE.DAT").has_value());
}

TEST(RetailList, ReturnsNormalisedPathsInByteOrder) {
    TempDir dir;
    FakeInstall f = sample_storage();
    // These four files bring the total to 11 + 4 = 15. Their mixed case shows that the order is
    // that of the folded paths: by the raw bytes, capitals would sort before all lower-case
    // letters.
    f.add("ARR\\Orders.DAT", "o");
    f.add("arr/Z_last.dat", "z");
    f.add("arr/B_first.dat", "b");
    f.add("arr/readme.txt", "r");
    f.write(dir.path());
    auto install = RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value());
    std::vector<std::string> arr = {"arr/b_first.dat", "arr/flingy.dat", "arr/orders.dat",
                                    "arr/units.dat",   "arr/weapons.dat", "arr/z_last.dat"};
    EXPECT_EQ(install->list("arr/", ".dat"), arr);
    // The prefix is folded like a path, backslash included, but in the suffix only the case is
    // folded, as the last check of this test shows.
    EXPECT_EQ(install->list("ARR\\", ".DAT"), arr);
    std::vector<std::string> all_dat = arr;
    all_dat.push_back("copy/of/units.dat");
    EXPECT_EQ(install->list("", ".DAT"), all_dat);
    auto everything = install->list("", "");
    EXPECT_EQ(everything.size(), sample_contents().size() + 4);
    EXPECT_TRUE(std::is_sorted(everything.begin(), everything.end()));
    // Prefix and suffix are tested independently: they may overlap.
    EXPECT_EQ(install->list("arr/readme", "readme.txt"), std::vector<std::string>{"arr/readme.txt"});
    // A backslash in the suffix is kept, so it matches nothing.
    EXPECT_TRUE(install->list("", "\\units.dat").empty());
}

TEST(RetailLocalized, ChoosesTheLocaleCopyOnlyWhenListed) {
    TempDir dir;
    sample_storage().write(dir.path());
    auto install = RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value());
    // "path" is the result expected of localized_path() and "folder" that of localized_dir() for
    // the same relative name. The first asks whether that exact file is listed, the second whether
    // any listed path starts with the folder's name.
    struct Case {
        const char* locale;
        const char* rel;
        const char* path;
        const char* folder;
    };
    // The "enus" form is the fallback and is returned even if nothing is listed there, as for
    // nowhere.wav; the caller learns of the absence when it reads. Matching ignores case, yet the
    // result keeps the caller's spelling, as in Sound/Intro.WAV.
    const Case cases[] = {
        {"enus", "sound/nowhere.wav", "locales/enus/assets/sound/nowhere.wav", "locales/enus/assets/sound/nowhere.wav"},
        {"dede", "sound/intro.wav", "locales/dede/assets/sound/intro.wav", "locales/dede/assets/sound/intro.wav"},
        {"dede", "sound/outro.wav", "locales/enus/assets/sound/outro.wav", "locales/enus/assets/sound/outro.wav"},
        {"dede", "sound", "locales/enus/assets/sound", "locales/dede/assets/sound"},
        {"dede", "Sound/Intro.WAV", "locales/dede/assets/Sound/Intro.WAV", "locales/dede/assets/Sound/Intro.WAV"},
        // "sound" is a prefix of the listed folder "soundtrack": the folder counts as present.
        {"frfr", "sound", "locales/enus/assets/sound", "locales/frfr/assets/sound"},
        {"frfr", "music", "locales/enus/assets/music", "locales/enus/assets/music"},
    };
    for (const auto& c : cases) {
        // The locale is consulted on each call, so one opened install serves all rows without
        // being opened again.
        install->locale = c.locale;
        EXPECT_EQ(install->localized_path(c.rel), c.path) << c.locale << " " << c.rel;
        EXPECT_EQ(install->localized_dir(c.rel), c.folder) << c.locale << " " << c.rel;
    }
}

TEST(RetailOpen, FindsTheEncodingByScanningWhenItIsNotIndexed) {
    TempDir dir;
    FakeInstall f = sample_storage();
    // With no index entry for the ENCODING record, opening has to search the archives for a
    // container whose decoded content starts with "EN".
    f.encoding_in_index = false;
    // Another container that decodes to "EN..." in a later archive and a file that is no archive.
    f.loose_records.push_back({5, fixtures::archive_record(fixtures::key_of_text("x"),
                                                           fixtures::blte_single('N', bytes_of("ENnot a manifest")))});
    // Archive 0 comes before the other container in archive 5, and the search ends at its first
    // match, so the real manifest is the one taken.
    f.encoding_archive = 0;
    auto report = f.write(dir.path());
    fixtures::write_file(dir.path() / "Data/data/cache.000",
                         fixtures::blte_single('N', bytes_of("EN also not a manifest")));
    auto install = RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value()) << install.error().message();
    expect_all_files_read(*install, f, report, sample_contents());
}

TEST(RetailOpen, ScanTriesArchivesInAscendingOrder) {
    TempDir dir;
    FakeInstall f = sample_storage();
    f.encoding_in_index = false;
    f.encoding_archive = 6;
    // The content passes the two-letter test of the search but fails the header check that
    // follows. The search is not resumed after that failure, although the real manifest is in
    // archive 6.
    f.loose_records.push_back({5, fixtures::archive_record(fixtures::key_of_text("x"),
                                                           fixtures::blte_single('N', bytes_of("ENnot a manifest")))});
    f.write(dir.path());
    // data.005 comes before data.006: its container is taken, and is no ENCODING manifest.
    auto install = RetailInstall::open(dir.path());
    ASSERT_FALSE(install.has_value());
    EXPECT_EQ(install.error().message(), "bad retail format: ENCODING header");
}

TEST(RetailOpen, RootKeyRecordIsTakenBeforeTheScan) {
    TempDir dir;
    FakeInstall f = sample_storage();
    f.encoding_in_index = false;
    // The order in opening is: the encoding key, then the root key, then the scan. Here the root
    // key leads to an indexed record, which is taken for ENCODING; it holds ROOT, so the header
    // check fails and the scan that would have found the manifest is not reached.
    f.root_ckey_in_encoding = false;  // the root key is also an indexed encoded key
    f.write(dir.path());
    auto install = RetailInstall::open(dir.path());
    ASSERT_FALSE(install.has_value());
    EXPECT_EQ(install.error().message(), "bad retail format: ENCODING header");
}

TEST(RetailOpen, RootContentKeyFoundAsEncodedKey) {
    TempDir dir;
    FakeInstall f = sample_storage();
    // ENCODING then has no entry for the root's content key. Opening falls back to using the same
    // 16 bytes as an encoded key and finds the record through the index.
    f.root_ckey_in_encoding = false;
    auto report = f.write(dir.path());
    auto install = RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value()) << install.error().message();
    // Confirms the set-up took effect; if the key were listed, the test would pass through the
    // ordinary route and prove nothing about the fallback.
    EXPECT_FALSE(install->encoding.contains(report.root_ckey));
    expect_all_files_read(*install, f, report, sample_contents());
}

TEST(RetailOpen, BuildConfigurationUnderAnotherName) {
    struct Case {
        const char* name;
        bool upper;
        fixtures::ConfigPlace place;
    };
    // Together the rows cover the exact name, the lower-case name for a key written in capitals,
    // and a configuration that has to be found by walking the folders.
    const Case cases[] = {
        {"upper-case key, lower-case file name", true, fixtures::ConfigPlace::LowerCaseName},
        {"upper-case key, exact file name", true, fixtures::ConfigPlace::Exact},
        {"lower-case key, stored elsewhere", false, fixtures::ConfigPlace::Elsewhere},
        {"upper-case key, stored elsewhere", true, fixtures::ConfigPlace::Elsewhere},
    };
    for (const auto& c : cases) {
        TempDir dir;
        FakeInstall f = sample_storage();
        f.upper_case_build_key = c.upper;
        f.config_place = c.place;
        auto report = f.write(dir.path());
        auto install = RetailInstall::open(dir.path());
        ASSERT_TRUE(install.has_value()) << c.name << ": " << install.error().message();
        // The key keeps the spelling of .build.info, even where the file was found under another
        // one.
        EXPECT_EQ(install->build_key, report.build_key) << c.name;
        EXPECT_TRUE(install->read("arr/units.dat").has_value()) << c.name;
    }
}

TEST(RetailOpen, OlderIndexRevisionOfABucketIsIgnored) {
    TempDir dir;
    FakeInstall f = sample_storage();
    // Adds index files of a lower version beside the current ones. The full read-back below would
    // fail if a location from an older file displaced the current one for a key in use.
    f.stale_index_files = true;
    auto report = f.write(dir.path());
    auto install = RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value()) << install.error().message();
    expect_all_files_read(*install, f, report, sample_contents());
}

TEST(RetailRead, ContentKeyFallsBackToItsSecondEncodedKey) {
    TempDir dir;
    FakeInstall f;
    f.add("real.bin", "real bytes", BlteForm::SingleRaw);
    // The first write serves only to learn the encoded key of real.bin. The same object is written
    // again to dir2 below, and the test relies on that second write giving real.bin the same key.
    auto probe = f.write(dir.path());  // learn the stored keys
    StorageKey missing = fixtures::key_of_text("not indexed");
    StorageKey missing2 = fixtures::key_of_text("not indexed either");
    StorageKey both = fixtures::key_of_text("two keys");
    StorageKey neither = fixtures::key_of_text("no keys found");
    // The first encoded key has no index entry, the second belongs to real.bin. A key missing from
    // the index moves the read on to the next one instead of ending it.
    f.extra_encoding.push_back({both, 10, {missing, probe.files[0].ekey}});
    f.extra_encoding.push_back({neither, 10, {missing, missing2}});
    f.extra_root.push_back({"second.bin", both});
    f.extra_root.push_back({"neither.bin", neither});
    TempDir dir2;
    f.write(dir2.path());
    auto install = RetailInstall::open(dir2.path());
    ASSERT_TRUE(install.has_value()) << install.error().message();
    EXPECT_EQ(install->encoding.at(both).ekeys.size(), 2u);
    // The content key "both" was not made from these bytes, and the read still succeeds: read()
    // does not compare content with its key. read_verified() is the call that does.
    EXPECT_EQ(install->read("second.bin"), bytes_of("real bytes"));
    auto r = install->read_by_path("neither.bin");
    ASSERT_FALSE(r);
    // When all encoded keys fail, the error names the last one tried, missing2, not the first.
    EXPECT_EQ(r.error().message(), "missing retail file: EKey " + fixtures::key_text(missing2));
}

std::string archive_file(std::uint16_t archive) { return retail::archive_name(archive); }

// Every display text, each from a storage broken in one way.
TEST(RetailErrors, EveryDisplayTextFromAMalformedStorage) {
    // One row is one broken storage. The loop below runs shape on the sample storage, writes it,
    // runs damage on the files, then runs act or a plain open, and compares the error text. A
    // nullptr skips the step. The expected text is a function because the temporary path and the
    // stored keys exist only once the storage is written.
    struct Case {
        std::string name;
        std::function<void(FakeInstall&)> shape;                            // before writing
        std::function<void(const std::filesystem::path&, const fixtures::StorageReport&)> damage;  // after
        std::function<std::optional<RetailError>(const std::filesystem::path&)> act;  // default: open
        std::function<std::string(const std::filesystem::path&, const fixtures::StorageReport&)> expected;
    };
    auto text = [](std::string s) {
        return [s](const std::filesystem::path&, const fixtures::StorageReport&) { return s; };
    };
    // Must name the same index file as break_idx, which replaces it, since the error is expected
    // to carry that path.
    auto idx_path = [](const std::filesystem::path& root, const fixtures::StorageReport& r) {
        return (root / "Data" / "data" / r.index_files[3]).string();
    };
    auto break_idx = [](Bytes bytes) {
        return [bytes](const std::filesystem::path& root, const fixtures::StorageReport& r) {
            fixtures::write_file(root / "Data" / "data" / r.index_files[3], bytes);
        };
    };
    // Makes an index file without entries, so it is the bare 40-byte header with one field
    // changed. A stated block of 18 bytes is then already too long, as nothing follows the header.
    auto idx_header = [](auto change) {
        fixtures::IdxHeader h;
        h.bucket = 3;
        change(h);
        return fixtures::idx_file({}, h);
    };
    auto overwrite = [](std::string rel, std::string content) {
        return [rel, content](const std::filesystem::path& root, const fixtures::StorageReport&) {
            fixtures::write_file(root / rel, bytes_of(content));
        };
    };
    // For faults that show only when a file is read. If the open itself fails, its error is
    // returned and the text comparison reveals it; a read that succeeds gives nullopt, which the
    // loop reports as "no error".
    auto read_path = [](std::string path) {
        return [path](const std::filesystem::path& root) -> std::optional<RetailError> {
            auto install = RetailInstall::open(root);
            if (!install)
                return install.error();
            auto r = install->read_by_path(path);
            if (r)
                return std::nullopt;
            return r.error();
        };
    };
    // Puts the container into the storage byte for byte, so a malformed one reaches the decoder
    // unchanged. Opening does not decode it, because only a read of this path needs it.
    auto stored = [](std::string path, Bytes container) {
        return [path, container](FakeInstall& f) { f.add_container(path, container, 3); };
    };
    auto encoding_with = [](Bytes manifest) {
        return [manifest](FakeInstall& f) { f.encoding_override = manifest; };
    };
    // Writes a bare ENCODING header of 22 bytes: two letters, three single bytes, two 16-bit and
    // two 32-bit numbers, one byte and a last 32-bit number, all big-endian. Nothing follows it,
    // so any page or skip length it states lies outside the manifest unless the caller appends the
    // bytes.
    auto encoding_header = [](std::uint8_t format, std::uint8_t ckey_len, std::uint8_t ekey_len, std::uint16_t page_kib,
                              std::uint32_t pages, std::uint32_t skip) {
        ByteWriter w;
        w.u8('E');
        w.u8('N');
        w.u8(format);
        w.u8(ckey_len);
        w.u8(ekey_len);
        w.u16be(page_kib);
        w.u16be(0);
        w.u32be(pages);
        w.u32be(0);
        w.u8(0);
        w.u32be(skip);
        return w.take();
    };
    // A key has 32 hexadecimal digits; these two are one digit short and one digit over, so they
    // test both sides of the length check.
    const std::string key31 = std::string(31, 'a');
    const std::string key33 = std::string(33, 'a');
    // Keys that no stored record has. A file is reached by ROOT, then ENCODING, then the index,
    // then the archive; each case adds links up to the point where it wants the chain to break.
    const StorageKey ghost = fixtures::key_of_text("ghost");
    const StorageKey ghost_ckey = fixtures::key_of_text("ghost content");

    Bytes entry_past_page = encoding_header(1, 16, 16, 1, 1, 0);
    // One page needs 32 bytes in the page table, placed straight after the header because the skip
    // length is 0.
    entry_past_page.resize(entry_past_page.size() + 32, 0);
    {
        ByteWriter e;
        // 22 + 16 * 63 is 1030, six bytes over the page of 1024. With 62 keys the entry would take
        // 1014 bytes and fit, so 63 is the smallest count that fails.
        e.u16le(63);  // 22 + 16 * 63 bytes: more than the 1 KiB page
        e.u32be(5);
        e.zeros(16);
        Bytes b = e.take();
        entry_past_page.insert(entry_past_page.end(), b.begin(), b.end());
        // Fills the page to its full 1024 bytes, giving 22 + 32 + 1024 = 1078 in all. A shorter
        // page would be refused as out of range before its entry was looked at.
        entry_past_page.resize(entry_past_page.size() + 1024 - b.size(), 0);
    }

    std::vector<Case> cases = {
        {"no data folder", nullptr,
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             std::filesystem::remove_all(root / "Data" / "data");
         },
         nullptr,
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             // Opening checks the folder before it reads any index, so the text differs from the
             // I/O error that read_local_indexes() gives for the same state.
             return "missing retail file: " + (root / "Data" / "data").string();
         }},
        {"data folder is a file", nullptr,
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             std::filesystem::remove_all(root / "Data" / "data");
             fixtures::write_file(root / "Data" / "data", bytes_of("x"));
             // With .build.info gone too there are two faults, and the error about the folder
             // shows that the folder is checked first.
             std::filesystem::remove(root / ".build.info");
         },
         nullptr,
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             return "missing retail file: " + (root / "Data" / "data").string();
         }},
        {"no .build.info", nullptr,
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             std::filesystem::remove(root / ".build.info");
         },
         nullptr,
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             return "I/O error: " + (root / ".build.info").string() + ": No such file or directory";
         }},
        {".build.info not UTF-8", nullptr, overwrite(".build.info", "Build Key\n\xff\xfe\n"), nullptr,
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             return "I/O error: " + (root / ".build.info").string() + ": stream did not contain valid UTF-8";
         }},
        {".build.info a folder", nullptr,
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             // The file has to go first, as a folder can't be created under a name that a file
             // holds.
             std::filesystem::remove(root / ".build.info");
             std::filesystem::create_directories(root / ".build.info");
         },
         nullptr,
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             return "I/O error: " + (root / ".build.info").string() + ": is a folder";
         }},
        {"no Build Key column", nullptr, overwrite(".build.info", "Branch|build key\neu|" + std::string(32, 'a') + "\n"),
         nullptr, text("bad retail format: .build.info has no Build Key column")},
        {"empty .build.info", nullptr, overwrite(".build.info", ""), nullptr,
         text("bad retail format: .build.info has no Build Key column")},
        {"no build row", nullptr, overwrite(".build.info", "Build Key!HEX:16\n  \n\n"), nullptr,
         text("bad retail format: .build.info has no build row")},
        {"31-digit build key", nullptr, overwrite(".build.info", "Build Key!HEX:16\n" + key31 + "\n"), nullptr,
         text("bad retail format: .build.info build key")},
        {"33-digit build key", nullptr, overwrite(".build.info", "Build Key!HEX:16\n" + key33 + "\n"), nullptr,
         text("bad retail format: .build.info build key")},
        {"missing build configuration", nullptr,
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             // Removes the whole folder rather than one file, so the walk for a configuration
             // stored under another name finds nothing either.
             std::filesystem::remove_all(root / "Data" / "config");
         },
         nullptr, text("missing retail file: build configuration")},
        {"no encoding line",
         [](FakeInstall& f) { f.build_config_override = "root = " + std::string(32, 'a') + "\nencoding-size = 1 2\n"; },
         nullptr, nullptr, text("bad retail format: build config has no encoding key")},
        {"no root line", [](FakeInstall& f) { f.build_config_override = "encoding = " + std::string(32, 'a') + "\n"; },
         nullptr, nullptr, text("bad retail format: build config has no root key")},
        {"short idx", nullptr, break_idx(Bytes(39, 0)), nullptr,
         [=](auto& root, auto& r) { return "bad retail format: " + idx_path(root, r) + ": short idx"; }},
        {"idx header v1", nullptr, break_idx(idx_header([](auto& h) { h.marker = 8; })), nullptr,
         [=](auto& root, auto& r) { return "unsupported retail format: " + idx_path(root, r) + ": index header v1"; }},
        {"idx revision", nullptr, break_idx(idx_header([](auto& h) { h.revision = 6; })), nullptr,
         [=](auto& root, auto& r) { return "unsupported retail format: " + idx_path(root, r) + ": index revision 6"; }},
        {"idx field sizes", nullptr, break_idx(idx_header([](auto& h) { h.location_len = 6; })), nullptr,
         [=](auto& root, auto& r) {
             return "bad retail format: " + idx_path(root, r) + ": unexpected index field sizes";
         }},
        {"idx key field size", nullptr, break_idx(idx_header([](auto& h) { h.key_len = 16; })), nullptr,
         [=](auto& root, auto& r) {
             return "bad retail format: " + idx_path(root, r) + ": unexpected index field sizes";
         }},
        {"idx entry block", nullptr, break_idx(idx_header([](auto& h) { h.block_length = 18; })), nullptr,
         [=](auto& root, auto& r) { return "bad retail format: " + idx_path(root, r) + ": bad entry block"; }},
        {"ENCODING header", encoding_with(bytes_of("EN\x02 and the rest of a header...")), nullptr, nullptr,
         text("bad retail format: ENCODING header")},
        {"ENCODING too short", encoding_with(bytes_of("EN\x01\x10\x10")), nullptr, nullptr,
         text("bad retail format: ENCODING header")},
        {"ENCODING key lengths", encoding_with(encoding_header(1, 16, 9, 4, 0, 0)), nullptr, nullptr,
         text("unsupported retail format: CKey/EKey lengths 16/9")},
        {"ENCODING page out of range", encoding_with(encoding_header(1, 16, 16, 4, 1, 0)), nullptr, nullptr,
         text("bad retail format: ENCODING pages out of range")},
        {"ENCODING skip out of range", encoding_with(encoding_header(1, 16, 16, 0, 0, 100)), nullptr, nullptr,
         text("bad retail format: ENCODING pages out of range")},
        {"ENCODING entry out of range", encoding_with(entry_past_page), nullptr, nullptr,
         text("bad retail format: ENCODING entry out of range")},
        {"ENCODING nowhere",
         [](FakeInstall& f) { f.encoding_in_index = false; },
         [](const std::filesystem::path& root, const fixtures::StorageReport& r) {
             // Keep the archives but cut the manifest's container from them.
             for (std::size_t a = 0; a < r.archives; ++a) {
                 std::string number = std::to_string(a);
                 // Pads the number to three digits, so 7 gives data.007. The min() keeps the
                 // unsigned subtraction from going below zero for numbers of more than three
                 // digits.
                 auto p = root / "Data" / "data" / ("data." + std::string(3 - std::min<std::size_t>(3, number.size()), '0') + number);
                 std::ifstream in(p, std::ios::binary);
                 std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                 // The manifest's container is the last one in the last archive, so cutting at the
                 // last magic removes it alone. The other archives are written back with the bytes
                 // they had.
                 std::size_t last = all.rfind("BLTE");
                 if (a + 1 == r.archives)
                     all.resize(last);
                 fixtures::write_file(p, bytes_of(all));
             }
         },
         nullptr, text("missing retail file: ENCODING manifest")},
        {"empty ROOT", [](FakeInstall& f) { f.root_override = "no bar here\nx|" + std::string(31, 'a') + "\n"; },
         nullptr, nullptr, text("bad retail format: empty ROOT manifest")},
        {"ROOT record not indexed",
         [&](FakeInstall& f) {
             // Makes opening use the root's content key as an encoded key, so the index is the
             // only way left to its record; the damage step then takes that entry away.
             f.root_ckey_in_encoding = false;
             f.extra_encoding.clear();
         },
         [](const std::filesystem::path& root, const fixtures::StorageReport& r) {
             // Rewrite the root key's bucket without it.
             fixtures::IdxHeader h;
             // The bucket follows from the key bytes, so it is computed here: an empty file for
             // any other bucket would leave the root key findable.
             auto b = fixtures::idx_bucket(fixtures::key_prefix(r.root_ekey));
             h.bucket = static_cast<std::uint8_t>(b);
             fixtures::write_file(root / "Data" / "data" / fixtures::idx_name(b, 3), fixtures::idx_file({}, h));
         },
         nullptr,
         [](auto&, const fixtures::StorageReport& r) {
             // The content key appears as an EKey in the text, because the lookup that failed used
             // it as one.
             return "missing retail file: EKey " + fixtures::key_text(r.root_ckey);
         }},
        {"no BLTE magic", stored("bad.bin", bytes_of("XXXXXXXXXXXX")), nullptr, read_path("bad.bin"),
         text("bad retail format: no BLTE header")},
        {"short BLTE header", stored("bad.bin", bytes_of("BLTE\0\0\0")), nullptr, read_path("bad.bin"),
         text("bad retail format: short BLTE header")},
        {"bad table flag", stored("bad.bin", fixtures::blte_table({{bytes_of("Nabc"), 3}}, {0x10, {}, {}})), nullptr,
         read_path("bad.bin"), text("bad retail format: bad BLTE frame table")},
        {"bad frame count", stored("bad.bin", fixtures::blte_table({{bytes_of("Nabc"), 3}}, {0x0F, 60, {}})), nullptr,
         read_path("bad.bin"), text("bad retail format: bad BLTE frame count")},
        {"frame out of range",
         stored("bad.bin",
                [] {
                    Bytes b = fixtures::blte_table({{bytes_of("Nabc"), 3}});
                    // The table still states a stored frame of four bytes, "Nabc", but only three
                    // are left in the container.
                    b.pop_back();
                    return b;
                }()),
         nullptr, read_path("bad.bin"), text("bad retail format: BLTE frame out of range")},
        {"empty frame", stored("bad.bin", bytes_of(std::string_view("BLTE\0\0\0\0", 8))), nullptr, read_path("bad.bin"),
         text("bad retail format: empty BLTE frame")},
        {"encrypted frame", stored("bad.bin", fixtures::blte_single('E', bytes_of("secret"))), nullptr,
         read_path("bad.bin"), text("unsupported retail format: encrypted BLTE frame (no keyring)")},
        {"unknown frame mode", stored("bad.bin", fixtures::blte_single('F', bytes_of("abc"))), nullptr,
         read_path("bad.bin"), text("unsupported retail format: BLTE frame mode F")},
        {"corrupt zlib",
         stored("bad.bin",
                [] {
                    Bytes b = fixtures::blte_single('Z', bytes_of("some text to compress, some text"));
                    // Bytes 0 to 7 are the container header, 8 is the mode letter, and 9 and 10
                    // are the zlib header. Bytes 12 and 13 lie in the compressed data, so the
                    // fault comes up while inflating rather than at the zlib header.
                    b[12] ^= 0xFF;
                    b[13] ^= 0xFF;
                    return b;
                }()),
         nullptr, read_path("bad.bin"), text("I/O error: corrupt deflate stream")},
        {"frame longer than stated", stored("bad.bin", fixtures::blte_table({{fixtures::blte_frame('Z', bytes_of("abcd")), 3}})),
         nullptr, read_path("bad.bin"), text("bad retail format: BLTE frame size mismatch")},
        {"raw frame shorter than stated", stored("bad.bin", fixtures::blte_table({{bytes_of("Nabc"), 4}})), nullptr,
         read_path("bad.bin"), text("bad retail format: BLTE frame size mismatch")},
        {"stated size beyond any inflate", stored("bad.bin", fixtures::blte_table({{fixtures::blte_frame('Z', bytes_of("a")), 0xFFFFFFFFu}})),
         nullptr, read_path("bad.bin"), text("bad retail format: BLTE frame too large")},
        {"record cut short",
         [&](FakeInstall& f) {
             // A record of 1 GiB at offset 10 of archive 0 has a size that is accepted as
             // possible, so the archive is opened and the read fails at the end of the file.
             f.extra_index_entries.push_back({fixtures::key_prefix(ghost), 0, 10, 1u << 30});
             f.extra_encoding.push_back({ghost_ckey, 1, {ghost}});
             f.extra_root.push_back({"ghost.bin", ghost_ckey});
         },
         nullptr, read_path("ghost.bin"),
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             return "I/O error: " + (root / "Data/data/data.000").string() + ": failed to fill whole buffer";
         }},
        {"record too large for any file",
         [&](FakeInstall& f) {
             // This size is refused by its value alone, before any read, and the text therefore
             // gives size and offset instead of a short read.
             f.extra_index_entries.push_back({fixtures::key_prefix(ghost), 0, 0, 0xFFFFFFFFu});
             f.extra_encoding.push_back({ghost_ckey, 1, {ghost}});
             f.extra_root.push_back({"ghost.bin", ghost_ckey});
         },
         nullptr, read_path("ghost.bin"),
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             return "bad retail format: " + (root / "Data/data/data.000").string() +
                    ": record of 4294967295 bytes at offset 0 is larger than any stored file";
         }},
        {"archive missing",
         [&](FakeInstall& f) {
             // The index is not checked against the archives when opening; the missing data.042 is
             // noticed only when a record in it is read.
             f.extra_index_entries.push_back({fixtures::key_prefix(ghost), 42, 0, 100});
             f.extra_encoding.push_back({ghost_ckey, 1, {ghost}});
             f.extra_root.push_back({"ghost.bin", ghost_ckey});
         },
         nullptr, read_path("ghost.bin"),
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             return "I/O error: " + (root / "Data/data/data.042").string() + ": No such file or directory";
         }},
        // A fault reading a manifest's record is what went wrong, not a key that a fallback
        // then cannot find.
        {"ROOT record cut short", [](FakeInstall& f) { f.encoding_archive = 20; },
         [](const std::filesystem::path& root, const fixtures::StorageReport& r) {
             // Cuts off the last byte of the ROOT record. ENCODING was placed in archive 20 to
             // keep it out of the archive that is shortened; otherwise the open could fail on it
             // first.
             std::filesystem::resize_file(root / "Data/data" / archive_file(r.root_record.archive),
                                          r.root_record.offset + r.root_record.size - 1);
         },
         nullptr,
         [](const std::filesystem::path& root, const fixtures::StorageReport& r) {
             return "I/O error: ROOT manifest: " +
                    (root / "Data/data" / archive_file(r.root_record.archive)).string() +
                    ": failed to fill whole buffer";
         }},
        {"ENCODING record damaged", [](FakeInstall& f) { f.encoding_archive = 20; },
         [](const std::filesystem::path& root, const fixtures::StorageReport& r) {
             // The last byte of its zlib stream: the stream's checksum.
             fixtures::flip_byte(root / "Data/data" / archive_file(20), r.encoding_record.offset + r.encoding_record.size - 1);
         },
         nullptr,
         [](const std::filesystem::path&, const fixtures::StorageReport& r) {
             // The text names the manifest and its key in front of the cause, so the damage is not
             // mistaken for a fault in an ordinary file.
             return "I/O error: ENCODING manifest (EKey " + fixtures::key_text(r.encoding_ekey) +
                    "): corrupt deflate stream";
         }},
        {"ENCODING archive a folder", [](FakeInstall& f) { f.encoding_archive = 20; },
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             // The same name must be free before the folder can take it. The index still points to
             // archive 20, so opening tries to read the record from the folder.
             std::filesystem::remove(root / "Data/data" / archive_file(20));
             std::filesystem::create_directories(root / "Data/data" / archive_file(20));
         },
         nullptr,
         [](const std::filesystem::path& root, const fixtures::StorageReport&) {
             return "I/O error: " + (root / "Data/data" / archive_file(20)).string() + ": is a folder";
         }},
        {"encoded key not indexed",
         [&](FakeInstall& f) {
             f.extra_encoding.push_back({ghost_ckey, 1, {ghost}});
             f.extra_root.push_back({"ghost.bin", ghost_ckey});
         },
         nullptr, read_path("ghost.bin"), text("missing retail file: EKey " + fixtures::key_text(ghost))},
        {"content key not in ENCODING", [&](FakeInstall& f) { f.extra_root.push_back({"ghost.bin", ghost_ckey}); },
         nullptr, read_path("GHOST.bin"), text("missing retail file: CKey " + fixtures::key_text(ghost_ckey))},
        {"path not listed", nullptr, nullptr, read_path("ARR\\Nothing.dat"),
         text("missing retail file: ARR\\Nothing.dat")},
        {"entry without encoded keys", nullptr, nullptr,
         [](const std::filesystem::path& root) -> std::optional<RetailError> {
             auto install = RetailInstall::open(root);
             if (!install)
                 return install.error();
             // Changes the opened install in memory: paths gives the content key of a path, and
             // encoding gives that key's entry. With the list of encoded keys emptied, the read
             // has nothing to try and must report this rather than return empty content.
             auto key = install->paths.at("arr/units.dat");
             install->encoding.at(key).ekeys.clear();
             auto r = install->read_by_path("arr/units.dat");
             return r ? std::nullopt : std::optional<RetailError>(r.error());
         },
         text("missing retail file: no encoded key")},
        {"4-digit EKey", nullptr, nullptr,
         [](const std::filesystem::path& root) -> std::optional<RetailError> {
             auto install = RetailInstall::open(root);
             if (!install)
                 return install.error();
             // Four digits are not a whole key. The answer is a format error, so a badly written
             // key is told apart from a well-formed key that is not found.
             auto r = install->read_encoded("abcd");
             return r ? std::nullopt : std::optional<RetailError>(r.error());
         },
         text("bad retail format: bad EKey")},
        {"4-digit CKey", nullptr, nullptr,
         [](const std::filesystem::path& root) -> std::optional<RetailError> {
             auto install = RetailInstall::open(root);
             if (!install)
                 return install.error();
             auto r = install->read_by_ckey("ABCD");
             return r ? std::nullopt : std::optional<RetailError>(r.error());
         },
         text("bad retail format: bad CKey")},
    };

    for (const auto& c : cases) {
        TempDir dir;
        FakeInstall f = sample_storage();
        // A std::function made from nullptr is empty and tests false; calling it would throw, so
        // each optional step is checked first.
        if (c.shape)
            c.shape(f);
        auto report = f.write(dir.path());
        if (c.damage)
            c.damage(dir.path(), report);
        std::optional<RetailError> err;
        if (c.act) {
            err = c.act(dir.path());
        } else {
            auto install = RetailInstall::open(dir.path());
            if (!install)
                err = install.error();
        }
        // A case without an error ends the whole test, because err->message() needs a value. A
        // wrong text fails only its own case and the loop goes on.
        ASSERT_TRUE(err.has_value()) << c.name << ": no error";
        EXPECT_EQ(err->message(), c.expected(dir.path(), report)) << c.name;
    }
}

std::uint64_t peak_rss() { return fixtures::peak_rss_bytes(); }

Bytes read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes_of(all);
}

// Writes b into an existing file at the given offset and then sets the file's length. The total
// must be at least offset plus the size of b, or the resize would cut off what was just written.
void write_at(const std::filesystem::path& p, std::uint64_t offset, const Bytes& b, std::uint64_t total) {
    // Opening for both input and output keeps the existing content; output alone would empty the
    // file and lose its length.
    std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
    ASSERT_TRUE(out) << p;
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    // Closing first flushes the buffered bytes to the file, so the resize works on its final
    // content.
    out.close();
    std::filesystem::resize_file(p, total);
}

// The ENCODING record moved to `offset` of a sparse archive data.001 of `total` bytes.
void move_encoding_into_sparse_archive(const std::filesystem::path& root, std::uint64_t offset, std::uint64_t total) {
    auto data = root / "Data" / "data";
    // The archive holds only the ENCODING record, so the whole file can be moved. It is removed
    // afterwards to leave the moved copy as the only one a search can find.
    Bytes enc = read_all(data / "data.002");
    std::filesystem::remove(data / "data.002");
    auto sparse = data / "data.001";
    // Shrinking to 0 first drops the loose record, so everything before the offset reads as zeros.
    // Growing to the offset afterwards leaves a hole instead of written data.
    std::filesystem::resize_file(sparse, 0);
    std::filesystem::resize_file(sparse, offset);
    write_at(sparse, offset, enc, total);
}

TEST(RetailScan, FindsTheManifestAcrossWindowBoundaries) {
    const std::uint64_t mib = 1024 * 1024;
    // Record offsets; the magic sits RECORD_HEADER_SIZE bytes further. The last three put the
    // magic itself across the first 4 MiB window, one to three of its bytes before the edge.
    const std::uint64_t magic = fixtures::RECORD_HEADER_SIZE;
    const std::uint64_t offsets[] = {0, 1, 4 * mib - 3, 4 * mib - 2, 4 * mib - 1, 4 * mib, 8 * mib - 2, 12 * mib + 7,
                                     4 * mib - magic - 3, 4 * mib - magic - 2, 4 * mib - magic - 1};
    for (auto offset : offsets) {
        TempDir dir;
        FakeInstall f = sample_storage();
        // The large limit keeps all sample files together in data.000, away from the archives that
        // are rewritten.
        f.archive_limit = 1 << 30;
        f.encoding_in_index = false;
        f.encoding_archive = 2;
        // Ten zero bytes are there only to make data.001 exist, since the move below reuses that
        // file.
        f.loose_records.push_back({1, Bytes(10, 0)});
        auto report = f.write(dir.path());
        ASSERT_EQ(report.archives, 3u);
        // Six MiB follow the start of the record, more than one 4 MiB window, so the record is not
        // at the end of the file and the search can't depend on it being there.
        move_encoding_into_sparse_archive(dir.path(), offset, offset + 6 * mib);
        auto install = RetailInstall::open(dir.path());
        ASSERT_TRUE(install.has_value()) << offset << ": " << install.error().message();
        // Reading a file of many frames shows that the manifest was decoded whole, not just that
        // its magic was seen.
        EXPECT_EQ(install->read("arr/flingy.dat"), pattern(50000, 3)) << offset;
    }
}

TEST(RetailScan, HugeSparseArchiveIsNotReadWhole) {
    const std::uint64_t gib = 1024ull * 1024 * 1024;
    TempDir dir;
    FakeInstall f = sample_storage();
    f.archive_limit = 1 << 30;
    f.encoding_in_index = false;
    f.encoding_archive = 2;
    f.loose_records.push_back({1, Bytes(10, 0)});
    f.write(dir.path());
    // The magic lies past the first GiB, or just around it, so the search has to go through the
    // hole to reach it. The limit of 256 MiB below leaves room for buffers but not for the
    // archive.
    move_encoding_into_sparse_archive(dir.path(), gib - 5, gib + 1000000);
    std::uint64_t before = peak_rss();
    auto install = RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value()) << install.error().message();
    EXPECT_TRUE(install->read("arr/units.dat").has_value());
    // Reading the 1 GiB archive whole would raise the peak by that much.
    EXPECT_LT(peak_rss(), before + 256 * 1024 * 1024);
}

TEST(RetailScan, ArchiveThatIsNoRegularFileEndsTheSearch) {
    TempDir dir;
    dir.write("data/data.000", fixtures::blte_single('N', bytes_of("not it")));
    // A plain open of this pipe for reading would wait for a writer that does not come. Its number
    // puts it between a container that does not match and one that does.
    ASSERT_EQ(::mkfifo((dir.path() / "data/data.001").c_str(), 0600), 0);
    dir.write("data/data.002", fixtures::blte_single('N', bytes_of("ENcoding after the pipe")));
    auto r = RetailInstall::find_encoding_manifest(dir.path() / "data");
    ASSERT_FALSE(r);
    // The search stops with an error instead of passing on to data.002. Skipping the pipe would
    // hide that an archive could not be examined.
    EXPECT_EQ(r.error().message(), "I/O error: " + (dir.path() / "data/data.001").string() + ": not a regular file");
    std::filesystem::remove(dir.path() / "data/data.001");
    auto found = RetailInstall::find_encoding_manifest(dir.path() / "data");
    ASSERT_TRUE(found.has_value());
    // The decoded content is returned after the two-letter test alone; this text is no valid
    // manifest, and checking the header is left to the caller.
    EXPECT_EQ(*found, bytes_of("ENcoding after the pipe"));
}

// A pipe where the storage has a file must not stall the open: each is refused and named.
TEST(RetailOpen, PipesInTheStorageAreRefusedAndNamed) {
    struct Case {
        const char* name;
        // Works out the place from the report, because index names, the configuration's path and
        // the archive of ENCODING are known only after writing.
        std::function<std::filesystem::path(const std::filesystem::path&, const fixtures::StorageReport&)> where;
        std::function<std::string(const std::filesystem::path&)> expected;
    };
    const Case cases[] = {
        {".build.info", [](auto& root, auto&) { return root / ".build.info"; },
         [](const std::filesystem::path& p) { return "I/O error: " + p.string() + ": not a regular file"; }},
        {"index file", [](auto& root, auto& r) { return root / "Data/data" / r.index_files[0]; },
         [](const std::filesystem::path& p) { return "I/O error: " + p.string() + ": not a regular file"; }},
        // The walk for a configuration stored elsewhere passes over it.
        {"build configuration", [](auto& root, auto& r) { return root / r.config_file; },
         [](const std::filesystem::path&) { return std::string("missing retail file: build configuration"); }},
        {"archive", [](auto& root, auto& r) { return root / "Data/data" / archive_file(r.encoding_record.archive); },
         [](const std::filesystem::path& p) { return "I/O error: " + p.string() + ": not a regular file"; }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto report = sample_storage().write(dir.path());
        const auto path = c.where(dir.path(), report);
        // The pipe takes over the name of the real file, so that name has to be free. The path was
        // computed before the removal and serves for the expected text too.
        std::filesystem::remove(path);
        fixtures::Fifo fifo(path);
        auto install = RetailInstall::open(dir.path());
        ASSERT_FALSE(install) << c.name;
        EXPECT_EQ(install.error().message(), c.expected(path)) << c.name;
        // Checked in addition to the text, since a correct message would not show by itself
        // whether a reader had been left waiting on the pipe.
        EXPECT_FALSE(fifo.reader_blocked()) << c.name;
    }
}

// A verified read hashes the decoded bytes against the content key: flipped bytes in a raw
// record are an error naming the path, and another encoded key of the same content is tried.
TEST(RetailRead, VerifiedReadsCatchDamagedRecords) {
    TempDir dir;
    FakeInstall f;
    const Bytes content = pattern(3000, 9);
    // Equal content in two forms gives one content key with two encoded keys, in the order of the
    // adds. That order matters: the damaged record has to be the one tried first.
    f.add("raw.bin", content, BlteForm::SingleRaw);    // first encoded key of the content
    f.add("zlib.bin", content, BlteForm::SingleZlib);  // second
    f.add("other.bin", pattern(500, 10), BlteForm::SingleRaw);
    auto report = f.write(dir.path());
    // Confirms that the two files share a content key; without that there would be no second
    // record to fall back to.
    ASSERT_EQ(report.files[0].ckey, report.files[1].ckey);
    auto payload_byte = [&](const fixtures::StoredFile& file, std::uint64_t k) {
        // Record header, BLTE header of 8 bytes, the mode byte, then the payload.
        return file.offset + fixtures::RECORD_HEADER_SIZE + 8 + 1 + k;
    };
    // The damage is done to raw records because a flipped byte there still decodes without
    // complaint. In a zlib record the stream's own checksum would report it, and the comparison
    // with the content key would not be tested.
    fixtures::flip_byte(dir.path() / "Data/data" / archive_file(report.files[0].archive), payload_byte(report.files[0], 100));
    fixtures::flip_byte(dir.path() / "Data/data" / archive_file(report.files[2].archive), payload_byte(report.files[2], 7));
    auto install = RetailInstall::open(dir.path());
    ASSERT_TRUE(install) << install.error().message();

    // Unverified, the damaged raw record reads as wrong bytes.
    auto plain = install->read_by_path("other.bin");
    // The read succeeds and only the content is wrong, so a caller that needs correct bytes can't
    // rely on the absence of an error from read_by_path().
    ASSERT_TRUE(plain);
    EXPECT_NE(*plain, pattern(500, 10));
    auto checked = install->read_verified("OTHER.bin");
    ASSERT_FALSE(checked);
    // The text gives the path as the caller spelled it and both keys, so the damaged record and
    // the content it should have held can be identified.
    EXPECT_EQ(checked.error().message(), "bad retail format: OTHER.bin: content of EKey " +
                                             fixtures::key_text(report.files[2].ekey) +
                                             " does not match its content key " +
                                             fixtures::key_text(report.files[2].ckey));
    // The first encoded key's record is damaged, the second is whole.
    auto fallback = install->read_verified("raw.bin");
    // A failed comparison counts like a missing encoded key: the next one is tried, and the error
    // is kept for the case where none gives the right content.
    ASSERT_TRUE(fallback) << fallback.error().message();
    EXPECT_EQ(*fallback, content);
    // Absent files are reported as by read_by_path.
    auto absent = install->read_verified("nothing.bin");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().message(), "missing retail file: nothing.bin");
    // Only a file that is not there counts as absent. Damaged content does not, so a caller that
    // treats absence as normal will still notice the damage.
    EXPECT_TRUE(retail::is_absent(absent.error()));
    EXPECT_FALSE(retail::is_absent(checked.error()));
}

TEST(RetailFixtureInstall, WritesAStorageThatOpens) {
    TempDir dir;
    FakeInstall extra;
    extra.add("arr/extra.dat", "extra");
    // This path is also in the fixture's own set; the caller's version has to win and must be
    // counted once in the total below.
    extra.add("fixture/readme.txt", "caller's copy");
    auto report = fixtures::write_fixture_install(dir.path(), std::move(extra));
    auto install = RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value()) << install.error().message();
    EXPECT_EQ(install->read("arr/extra.dat"), bytes_of("extra"));
    EXPECT_EQ(install->read("fixture/readme.txt"), bytes_of("caller's copy"));
    EXPECT_EQ(install->read("FIXTURE\\packed.txt"), bytes_of(std::string(20000, 'q') + "packed in frames\n"));
    // The German copy of the greeting is listed, so localized_path() picks it; if it were not, the
    // "enus" path would be read and the text would differ.
    install->locale = "dede";
    EXPECT_EQ(install->read(install->localized_path("fixture/greeting.txt")), bytes_of("Hallo.\n"));
    // The caller's readme replaced the fixture's; the game tables, the campaign files, the
    // hotkey panel script, the media and the in-game dialog layouts come on top.
    FakeInstall campaign_files, media_files, dialog_files;
    // The three scratch installs are never written. They are there because the functions that add
    // files return how many they added, which keeps the expected total right when those sets grow.
    EXPECT_EQ(report.storage.files.size(), 6u + fixtures::sample_game_table_files().size() +
                                               fixtures::add_campaign_files(campaign_files) +
                                               fixtures::add_media_files(media_files) +
                                               fixtures::game_dialogs::add_game_dialog_layouts(dialog_files));
}

}  // namespace
}  // namespace vornakel
