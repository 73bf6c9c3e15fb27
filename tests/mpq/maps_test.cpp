// The map listing, scenario reading and map sounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/chk.hpp"
#include "fixtures/install.hpp"
#include "fixtures/mpq.hpp"
#include "fixtures/temp_dir.hpp"
#include "mpq.hpp"
#include "transmission.hpp"

using vornakel::Bytes;
namespace fx = vornakel::fixtures;
namespace retail = vornakel::retail;
namespace fs = std::filesystem;

namespace {

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Archive members built here are both compressed and encrypted, so a successful read goes through
// decryption and the decompressor. MPQ derives a file's key from its name without the folder,
// which makes the name matter for more than the lookup.
fx::MpqFile file(std::string name, Bytes data) {
    fx::MpqFile f;
    f.name = std::move(name);
    f.data = std::move(data);
    f.packing = fx::MpqPacking::Implode;
    f.encrypted = true;
    return f;
}

std::vector<std::string> rel_paths(const std::vector<vornakel::RetailMap>& maps) {
    std::vector<std::string> out;
    for (const auto& m : maps)
        out.push_back(m.rel_path.string());
    return out;
}

}  // namespace

// Of the fifteen files nine remain. Extensions match in any case, but sorting goes by byte value,
// so Z.qmm comes before a.qmm. Paths compare component by component: the folder "a" is a prefix of
// "a.qmm" and sorts first, whereas comparing whole strings would put "a.qmm" ahead of "a/B.qmx",
// since a dot is below a slash. A name that is only ".qmm" has no extension, and a folder called
// dir.qmm is walked rather than listed.
TEST(MapListing, KeepsMapExtensionsInAnyCaseAndSortsByComponent) {
    fx::TempDir dir;
    for (const char* rel : {"Maps/A.QMX", "Maps/b.qmm", "Maps/notes.txt", "Maps/.qmm", "Maps/c.QmM",
                            "Maps/a.qmm", "Maps/a/x.qmm", "Maps/a/B.qmx", "Maps/Z.qmm",
                            "Maps/sub/deep/m.qmx", "Maps/x.qm", "Maps/plain", "Maps/y.qmm.bak",
                            "Maps/dir.qmm/inner.qmm", "Other/o.qmm"})
        dir.write(rel, "x");
    auto maps = retail::list_maps(dir.path());
    EXPECT_EQ(rel_paths(maps), (std::vector<std::string>{
                                   "A.QMX", "Z.qmm", "a/B.qmx", "a/x.qmm", "a.qmm", "b.qmm", "c.QmM",
                                   "dir.qmm/inner.qmm", "sub/deep/m.qmx"}));
    // Stops the test on a wrong count, because the checks below index up to maps[8].
    ASSERT_EQ(maps.size(), 9u);
    EXPECT_EQ(maps[0].path, dir.path() / "Maps" / "A.QMX");
    EXPECT_EQ(maps[0].stem, "A");
    EXPECT_EQ(maps[3].path, dir.path() / "Maps" / "a" / "x.qmm");
    EXPECT_EQ(maps[8].stem, "m");
}

// Needs a file system that takes arbitrary bytes in names. A stem that is not UTF-8 falls back to
// "map" and the file stays listed, while a broken extension simply fails to match. Only the last
// extension is cut, so "two.dots.qmx" keeps its inner dot.
TEST(MapListing, StemOfANonUtf8NameIsMapAndAnInvalidExtensionIsSkipped) {
    fx::TempDir dir;
    dir.write("Maps/\xff\xfe.qmm", "x");
    dir.write("Maps/ok.qm\xff", "x");
    dir.write("Maps/two.dots.qmx", "x");
    auto maps = retail::list_maps(dir.path());
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].stem, "two.dots");
    EXPECT_EQ(maps[1].stem, "map");
    // The relative path keeps the raw bytes, so the fallback stem does not lose the real file
    // name.
    EXPECT_EQ(maps[1].rel_path, fs::path("\xff\xfe.qmm"));
}

TEST(MapListing, FollowsFolderLinksAndSurvivesLinkCycles) {
    fx::TempDir dir;
    dir.write("Elsewhere/linked.qmm", "x");
    dir.write("Maps/own.qmm", "x");
    fs::create_directory_symlink(dir.path() / "Elsewhere", dir.path() / "Maps" / "ext");
    // This link leads back to the folder being listed. The walk has to end, and own.qmm must
    // appear once, not again under loop/. Files behind the other link are listed under the link's
    // name, ext/, not under their real folder.
    fs::create_directory_symlink(dir.path() / "Maps", dir.path() / "Maps" / "loop");
    auto maps = retail::list_maps(dir.path());
    EXPECT_EQ(rel_paths(maps), (std::vector<std::string>{"ext/linked.qmm", "own.qmm"}));
}

// A missing Maps folder and a missing installation folder both count as having no maps; neither is
// reported as an error.
TEST(MapListing, NoMapsFolderGivesNothing) {
    fx::TempDir dir;
    EXPECT_TRUE(retail::list_maps(dir.path()).empty());
    EXPECT_TRUE(retail::list_maps(dir.path() / "missing").empty());
}

TEST(ReadMap, ReturnsTheScenarioFileOrNamesWhatIsMissing) {
    fx::TempDir dir;
    const Bytes chk = text("VER \x02\x00\x00\x00\xCD\x00 and more scenario bytes");
    auto good = dir.write("Maps/good.qmm", fx::write_mpq({file("queledit\\scenario.chk", chk)}));
    auto none = dir.write("Maps/none.qmm", fx::write_mpq({file("queledit\\other.chk", chk)}));
    auto junk = dir.write("Maps/junk.qmm", "not an archive");

    auto read = retail::read_map(good);
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(*read, chk);

    // The archive opens but lacks the scenario, which gives Missing with the archive path and the
    // bare file name. An archive that is itself absent gives Io instead, as the last check shows.
    auto missing = retail::read_map(none);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, vornakel::RetailError::Missing);
    EXPECT_EQ(missing.error().message(), "missing retail file: " + none.string() + ": scenario.chk");

    auto bad = retail::read_map(junk);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message(), "bad retail format: " + junk.string() + ": no MPQ header");

    auto absent = retail::read_map(dir.path() / "Maps" / "absent.qmm");
    ASSERT_FALSE(absent.has_value());
    EXPECT_EQ(absent.error().kind, vornakel::RetailError::Io);
}

// Strings are taken in order and the first one found for a lower-cased file name wins. Both alert
// files exist in the archive with different contents, so comparing the data proves which was read.
// The entry with forward slashes still finds the member stored with backslashes, and ".wav" and
// "wav" name nothing, one for want of a stem, the other of an extension.
TEST(MapSounds, CollectsNamedWavFilesOncePerLowerCaseName) {
    fx::TempDir dir;
    const Bytes alert = text("RIFF alert sound");
    const Bytes other = text("RIFF a different file of the same stem");
    const Bytes hit = text("RIFF hit");
    auto path = dir.write("Maps/m.qmm", fx::write_mpq({
                                            file("staredit\\wav\\alert.wav", alert),
                                            file("sound\\ALERT.WAV", other),
                                            file("staredit\\wav\\Hit.wav", hit),
                                            file("staredit\\wav\\notes.txt", text("no")),
                                        }));
    const std::vector<std::string> strings = {
        "Welcome",
        "  staredit\\wav\\alert.wav \t",  // read as trimmed, case kept
        "sound\\ALERT.WAV",               // same name in another case: already collected
        "staredit\\wav\\missing.wav",     // not in the archive
        "staredit\\wav\\notes.txt",
        ".wav",
        "staredit/wav/Hit.wav",
        "wav",
    };
    auto sounds = retail::map_sounds_for_strings(path, strings);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].name, "alert.wav");
    EXPECT_EQ(sounds[0].data, alert);
    EXPECT_EQ(sounds[1].name, "hit.wav");
    EXPECT_EQ(sounds[1].data, hit);
}

TEST(MapSounds, ReadsTheNamesFromTheScenarioStrings) {
    fx::TempDir dir;
    const Bytes wav = text("RIFF....WAVEfmt ");
    fx::SimpleMap m;
    m.width = 64;
    m.height = 64;
    // The string differs from the stored name in case and has spaces around it. MPQ lookups ignore
    // case, so trimming is enough to find the file, and the sound is returned under the
    // lower-cased name.
    m.strings = {"Mission", " staredit\\wav\\Alert.WAV ", "victory"};
    const Bytes chk = fx::simple_chk(m);
    auto path = dir.write("Maps/m.qmm", fx::write_mpq({file("queledit\\scenario.chk", chk),
                                                       file("staredit\\wav\\alert.wav", wav)}));
    auto read = retail::read_map(path);
    ASSERT_TRUE(read.has_value());
    auto sounds = retail::map_sounds(path, *read);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].name, "alert.wav");
    EXPECT_EQ(sounds[0].data, wav);

    // A scenario the reader rejects names nothing, whatever the archive holds.
    EXPECT_TRUE(retail::map_sounds(path, text("not a scenario")).empty());
    // These are the same strings that gave a sound above, in a scenario without its tile section.
    Bytes no_tiles =
        fx::ChkWriter().section("DIM", fx::chk_dim(64, 64)).section("STR", fx::chk_str(m.strings)).take();
    EXPECT_TRUE(retail::map_sounds(path, no_tiles).empty());
}

TEST(MapSounds, ABadArchiveGivesNoSounds) {
    fx::TempDir dir;
    auto path = dir.write("Maps/junk.qmm", "junk");
    // read_map reports an error for such a file; the sound lookup turns the same condition into an
    // empty list.
    EXPECT_TRUE(retail::map_sounds_for_strings(path, {"a.wav"}).empty());
}

// The steps are trim, cut after the last slash or backslash, drop the last extension, lower the
// case. "  folder\alert.WAV  " becomes "alert.WAV" and then "alert"; "a/b/c.d.wav" keeps "c.d". An
// empty stem gives no value, but an extension is not required, so "noext" passes here although map
// sounds need ".wav".
TEST(WavStem, TrimsCutsAndLowers) {
    struct Case {
        const char* in;
        std::optional<std::string> out;
    } cases[] = {
        {"staredit\\wav\\Alert.WAV", "alert"},
        {"  folder\\alert.WAV  ", "alert"},
        {"a/b/c.d.wav", "c.d"},
        {"noext", "noext"},
        {".wav", std::nullopt},
        {"dir\\", std::nullopt},
        {"   ", std::nullopt},
        {"\xc2\xa0x.wav\xe3\x80\x80", "x"},  // no-break space and ideographic space trimmed
    };
    for (const Case& c : cases)
        EXPECT_EQ(vornakel::transmission::wav_stem(c.in), c.out) << c.in;
}

// Only the last extension goes, so the map's own one stays in the folder name: m.qmm.chk and
// m.qmx.chk would lead to different sound folders.
TEST(WavStem, MapWavDirDropsTheExtension) {
    EXPECT_EQ(vornakel::transmission::map_wav_dir("/cache/maps/sub/m.qmm.chk"),
              fs::path("/cache/maps/sub/m.qmm/wav"));
    EXPECT_EQ(vornakel::transmission::map_wav_dir("/cache/maps/x.chk"), fs::path("/cache/maps/x/wav"));
}

TEST(RetailInstallMaps, ListsReadsAndCollectsThroughTheOpenedInstallation) {
    fx::TempDir dir;
    fx::write_fixture_install(dir.path());
    fx::SimpleMap m;
    m.strings = {"staredit\\wav\\go.wav"};
    const Bytes chk = fx::simple_chk(m);
    const Bytes wav = text("RIFF go");
    dir.write("Maps/Campaign/one.qmx", fx::write_mpq({file("queledit\\scenario.chk", chk),
                                                      file("staredit\\wav\\go.wav", wav)}));
    // Listing goes by name alone, so a file that is no archive still appears and fails only when
    // it is read.
    dir.write("Maps/two.qmm", "broken");
    auto install = vornakel::RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value()) << install.error().message();

    auto maps = install->maps();
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].rel_path, fs::path("Campaign/one.qmx"));
    EXPECT_EQ(maps[0].path, dir.path() / "Maps" / "Campaign" / "one.qmx");
    EXPECT_EQ(maps[1].stem, "two");

    auto read = install->read_map(maps[0].path);
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(*read, chk);
    auto sounds = install->map_sounds(maps[0].path, *read);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], (vornakel::MapSound{"go.wav", wav}));

    auto broken = install->read_map(maps[1].path);
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().message(), "bad retail format: " + maps[1].path.string() + ": no MPQ header");
    // The scenario passed in is the valid one of the other map, so the empty result comes from the
    // broken archive.
    EXPECT_TRUE(install->map_sounds(maps[1].path, *read).empty());
}
