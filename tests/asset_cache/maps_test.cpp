// Scenario maps and their sounds in the cache.
#include "helpers.hpp"

using namespace asset_test;
namespace retail = vornakel::retail;

namespace {

// Turns literal text into file contents, without a terminating null.
Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace

// The archives are written after the installation was opened, so these tests also rely on the Maps
// folder being scanned during the build and not at opening.
TEST(RebuildMaps, ScenariosLandAsChkWithTheirSoundsInTheWavFolder) {
    Installed in({}, {}, false);
    ASSERT_TRUE(in.install);
    // The helper returns the scenario bytes stored in the archive, which are what the .chk file
    // must hold.
    Bytes example = fx::write_map_archive(
        in.root, "sub/Example.qmx",
        {{"staredit\\wav\\Hello.WAV", bytes_of("RIFF hello")}, {"staredit\\wav\\bye.wav", bytes_of("RIFF bye")}});
    // Only the last extension is dropped: "x.old.qmx" becomes "x.old.chk", with its sounds under
    // "x.old".
    Bytes dotted = fx::write_map_archive(in.root, "x.old.qmx", {{"a.wav", bytes_of("RIFF a")}});
    Bytes plain = fx::write_map_archive(in.root, "Plain.qmm");
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(file_bytes(in.cache / "maps/sub/Example.chk"), example);
    // The folders inside the archive are dropped and the name is lower-cased, so
    // "staredit\wav\Hello.WAV" lands as "hello.wav".
    EXPECT_EQ(file_bytes(in.cache / "maps/sub/Example/wav/hello.wav"), bytes_of("RIFF hello"));
    EXPECT_EQ(file_bytes(in.cache / "maps/sub/Example/wav/bye.wav"), bytes_of("RIFF bye"));
    EXPECT_EQ(file_bytes(in.cache / "maps/x.old.chk"), dotted);
    EXPECT_EQ(file_bytes(in.cache / "maps/x.old/wav/a.wav"), bytes_of("RIFF a"));
    EXPECT_EQ(file_bytes(in.cache / "maps/Plain.chk"), plain);
    // A map with no sounds gets no folder of its own.
    EXPECT_FALSE(fs::exists(in.cache / "maps/Plain"));
    EXPECT_EQ(report->maps, 3u);
    // Maps are not files; their sounds are.
    EXPECT_EQ(report->files, 3u);
    // Bytes cover scenarios as well as sounds, although the file count leaves scenarios out. The
    // sounds are "RIFF hello" with 10 bytes, "RIFF bye" with 8 and "RIFF a" with 6.
    EXPECT_EQ(report->bytes, example.size() + dotted.size() + plain.size() + 10 + 8 + 6);
    EXPECT_TRUE(report->skipped_maps.empty());
}

TEST(RebuildMaps, ADamagedArchiveIsRecordedAndSkipped) {
    Installed in({}, {}, false);
    ASSERT_TRUE(in.install);
    Bytes good_a = fx::write_map_archive(in.root, "a.qmm", {{"s.wav", bytes_of("RIFF s")}});
    // Placed between two good archives, so the test shows that the build carries on past the
    // damaged one.
    fx::write_file(in.root / "Maps/b.qmm", bytes_of("not an archive at all"));
    Bytes good_c = fx::write_map_archive(in.root, "c.qmm");
    std::ostringstream err;
    auto dir = retail::setup_asset_cache(*in.install, in.cache.string(), vornakel::Env::from({}),
                                         err, false);
    ASSERT_TRUE(dir) << err.str();
    EXPECT_EQ(file_bytes(in.cache / "maps/a.chk"), good_a);
    EXPECT_EQ(file_bytes(in.cache / "maps/c.chk"), good_c);
    EXPECT_FALSE(fs::exists(in.cache / "maps/b.chk"));
    // A skipped map does not count as a failed build, so the cache is still stamped complete.
    EXPECT_TRUE(fs::exists(in.cache / ".complete"));

    // Setup returns only the folder, so a second, direct build supplies the report. It counts both
    // good maps again although their files already exist.
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->skipped_maps.size(), 1u);
    EXPECT_TRUE(report->skipped_maps[0].starts_with((in.root / "Maps/b.qmm").string() + ": "))
        << report->skipped_maps[0];
    EXPECT_EQ(report->maps, 2u);
}

TEST(RebuildMaps, TheFirstArchiveOfACacheNameIsKept) {
    Installed in({}, {}, false);
    ASSERT_TRUE(in.install);
    Bytes first = fx::write_map_archive(in.root, "a.qmm", {{"one.wav", bytes_of("RIFF 1")}});
    Bytes second = fx::write_map_archive(in.root, "a.qmx", {{"two.wav", bytes_of("RIFF 2")}});
    // Equal scenarios would make the next check pass whichever archive was kept.
    ASSERT_NE(first, second);
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report);
    EXPECT_EQ(file_bytes(in.cache / "maps/a.chk"), first);
    EXPECT_TRUE(fs::exists(in.cache / "maps/a/wav/one.wav"));
    // The later archive is skipped whole, so its sounds do not mix with those of the map that was
    // kept.
    EXPECT_FALSE(fs::exists(in.cache / "maps/a/wav/two.wav"));
    EXPECT_EQ(report->maps, 1u);
    ASSERT_EQ(report->skipped_maps.size(), 1u);
    EXPECT_EQ(report->skipped_maps[0], (in.root / "Maps/a.qmx").string() +
                                           ": same cache name as " +
                                           (in.root / "Maps/a.qmm").string());
}

TEST(RebuildMaps, NoArchivesMeansNoMapsFolder) {
    Installed in({}, {}, false);
    ASSERT_TRUE(in.install);
    // A subfolder without archives must not create an empty maps folder in the cache either.
    fs::create_directories(in.root / "Maps/empty");
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report);
    EXPECT_FALSE(fs::exists(in.cache / "maps"));
    EXPECT_EQ(report->maps, 0u);
}

TEST(RebuildMaps, AMapThatCannotBeWrittenStopsTheBuild) {
    Installed in({}, {}, false);
    ASSERT_TRUE(in.install);
    fx::write_map_archive(in.root, "a.qmm");
    // A plain file where the maps folder belongs makes writing fail. Unlike a damaged archive,
    // which is skipped, a failed write ends the build with an I/O error.
    fx::write_file(in.cache / "maps", bytes_of("file"));
    auto report = in.install->materialize(in.cache);
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().kind, vornakel::RetailError::Io);
    EXPECT_FALSE(fs::exists(in.cache / "music"));
}
