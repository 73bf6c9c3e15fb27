// What a rebuild writes: every list's files at their cache paths with the source bytes, the
// fallbacks, and the report.
#include <set>

#include "helpers.hpp"

using namespace asset_test;
namespace retail = vornakel::retail;

namespace {

// Checks the cache holds exactly the expected files (besides maps), byte for byte.
void expect_cache_matches(const fs::path& cache, const fx::AssetFixture& assets) {
    auto files = tree(cache);
    std::set<std::string> wanted;
    for (const auto& f : assets.expected) {
        wanted.insert(f.path);
        auto it = files.find(f.path);
        // An absent file is reported and skipped, so the end iterator is not dereferenced and the
        // remaining files are still checked.
        if (it == files.end()) {
            ADD_FAILURE() << "not in the cache: " << f.path;
            continue;
        }
        EXPECT_EQ(it->second, f.data) << f.path;
    }
    for (const auto& f : assets.manifests) {
        wanted.insert(f.path);
        // For an absent manifest operator[] adds an empty entry, which then differs from the
        // expected data. Its path is already in wanted, so the loop below does not report it a
        // second time.
        EXPECT_EQ(files[f.path], f.data) << f.path;
    }
    // The opposite direction: a file in the cache that the fixture does not expect is a failure
    // too.
    for (const auto& [path, data] : files)
        EXPECT_TRUE(wanted.contains(path)) << "unexpected file " << path;
}

}  // namespace

TEST(Rebuild, EveryListedFileLandsAtItsCachePathWithItsBytes) {
    Installed in;
    ASSERT_TRUE(in.install);
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report) << report.error().message();
    expect_cache_matches(in.cache, in.assets);
    // Compared with the fixture's own list first, then with empty, so the fixture cannot silently
    // expect gaps here.
    EXPECT_EQ(report->missing, in.assets.missing);
    EXPECT_TRUE(report->missing.empty());
    // Counts the copied files only: the manifests are in the cache as well, but the fixture keeps
    // them apart from expected.
    EXPECT_EQ(report->files, in.assets.expected.size());
    EXPECT_EQ(report->bytes, in.assets.bytes);
    // The counts are written out rather than taken from the fixture, so a list that shrinks in
    // both places still fails.
    EXPECT_EQ(report->console_files, 70u);
    EXPECT_EQ(report->images, 148u);
    EXPECT_EQ(report->layouts, 48u);
    EXPECT_EQ(report->music, 23u);
    EXPECT_EQ(report->maps, 0u);
    EXPECT_EQ(in.assets.console_files, 70u);
    // A few cache names spelled out: the door sprites, HD terrain, tables, the skin beside the
    // plain icons.
    for (const char* path : {"unit/unit/thingy/tileset/install/crdoor1.grp",
                             "hd/tileset/twilight.dds.vr4", "TileSet/ice.wpe",
                             "tables/dvscript.bin", "tables/stat_txt.tbl", "ui/flc.json",
                             "pimbrook/unit/cmdicons/cmdicons.grp", "unit/cmdicons/cmdicons.grp",
                             "sound/ui_swish_out.wav", "ui/glurdyp.ui.json", "music/vareanthem.ogg",
                             "glue/scorezv/iscore.grp", "font/tw.ttf"})
        EXPECT_TRUE(fs::is_regular_file(in.cache / path)) << path;
    // The default fixture yields no maps folder, and materialize itself leaves no .complete file
    // behind.
    EXPECT_FALSE(fs::exists(in.cache / "maps"));
    EXPECT_FALSE(fs::exists(in.cache / ".complete"));
}

// Two kinds of absence: HD terrain is left out without a record, while the interface sound and the
// console skin files each add one to report->missing.
TEST(Rebuild, MissingGroupsAreSkippedOrRecorded) {
    fx::AssetFixtureOptions o;
    o.hd_terrain = false;
    o.krc_skins = false;
    o.ui_click_first = false;
    o.ui_click_second = false;
    Installed in(o);
    ASSERT_TRUE(in.install);
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report) << report.error().message();
    expect_cache_matches(in.cache, in.assets);
    EXPECT_FALSE(fs::exists(in.cache / "hd"));
    // The standard terrain does not depend on the HD files and is copied in full.
    EXPECT_EQ(tree(in.cache / "TileSet").size(), 40u);
    EXPECT_FALSE(fs::exists(in.cache / "sound/ui_click.wav"));
    // One interface sound and 20 console files: 1 + 20 = 21. HD terrain would raise this number if
    // it were recorded.
    ASSERT_EQ(report->missing.size(), 21u);
    EXPECT_EQ(report->missing, in.assets.missing);
    // A sound with no source left is recorded once, under its own name and not under a source
    // path. It comes before the console files, so the order of the records is part of what is
    // checked.
    EXPECT_EQ(report->missing.front(), "ui_click");
    EXPECT_EQ(report->missing[1], "game/consoles/krc_silver/console_center.dds");
    // The 70 console files of a full installation less the 20 missing ones.
    EXPECT_EQ(report->console_files, 50u);
    EXPECT_EQ(report->files, in.assets.expected.size());
}

// With the first source gone the second one supplies the bytes, and the cache name stays
// sound/ui_click.wav.
TEST(Rebuild, InterfaceSoundTakesItsFallbackSource) {
    fx::AssetFixtureOptions o;
    o.ui_click_first = false;
    Installed in(o);
    ASSERT_TRUE(in.install);
    ASSERT_TRUE(in.install->materialize(in.cache));
    EXPECT_EQ(file_bytes(in.cache / "sound/ui_click.wav"),
              fx::asset_bytes("setupdat/audio/mousedown.wav"));
}

// The palette is taken from units.pal, then unit.pal, then arr/units.pal, and only after those
// from the end of tunit.pcx. Each case switches off the sources ahead of the one it expects, and
// whichever source wins, the result lands in unit.pal.
TEST(Rebuild, PaletteFromTheFirstCandidateOrThePcxTail) {
    struct Case {
        const char* name;
        bool units, unit, arr;
        // Size of tunit.pcx in the fixture; nullopt leaves the file out.
        std::optional<std::size_t> pcx;
        bool marker;
        // Bytes expected in unit.pal; nullopt when no source is usable.
        std::optional<Bytes> palette;
    };
    Bytes pcx_tail = fx::asset_bytes("game/tunit.pcx", 1000);
    // A 256-colour PCX ends in 256 RGB triples, 768 bytes, so in a file of 1000 bytes they start
    // at 1000 - 768 = 232.
    pcx_tail = Bytes(pcx_tail.begin() + 232, pcx_tail.end());
    // The first and third cases also have a usable PCX, which shows that the .pal files go before
    // it. A PCX of exactly 768 bytes has no room for the marker byte ahead of the tail, so it
    // gives no palette.
    Case cases[] = {
        {"all candidates", true, true, true, 1000, true, fx::asset_bytes("units.pal")},
        {"second and third", false, true, true, std::nullopt, true, fx::asset_bytes("unit.pal")},
        {"only arr", false, false, true, 1000, true, fx::asset_bytes("arr/units.pal")},
        {"pcx tail", false, false, false, 1000, true, pcx_tail},
        {"pcx without marker", false, false, false, 1000, false, std::nullopt},
        {"pcx of 768 bytes", false, false, false, 768, true, std::nullopt},
        {"nothing", false, false, false, std::nullopt, true, std::nullopt},
    };
    for (const Case& c : cases) {
        fx::AssetFixtureOptions o;
        o.palette_units = c.units;
        o.palette_unit = c.unit;
        o.palette_arr = c.arr;
        o.pcx_size = c.pcx;
        o.pcx_marker = c.marker;
        Installed in(o);
        ASSERT_TRUE(in.install) << c.name;
        auto report = in.install->materialize(in.cache);
        ASSERT_TRUE(report) << c.name;
        EXPECT_EQ(file_bytes(in.cache / "unit.pal"), c.palette) << c.name;
        // Holds for the cases without any palette too: its absence is not recorded as a missing
        // source.
        EXPECT_TRUE(report->missing.empty()) << c.name;
    }
    // The marker sits right before the tail: byte 231 of a 1000-byte file.
    EXPECT_EQ(pcx_tail.size(), 768u);
}

// Both files are overwritten with bytes no source has, so the second run shows which of them it
// writes again. The font keeps the old bytes, since being present is enough, whatever it contains;
// the music track is copied anew.
TEST(Rebuild, CachedFontsAreNeitherReadNorWrittenAgain) {
    Installed in;
    ASSERT_TRUE(in.install);
    auto first = in.install->materialize(in.cache);
    ASSERT_TRUE(first);
    fx::write_file(in.cache / "font/tw.ttf", Bytes{'o', 'l', 'd'});
    fx::write_file(in.cache / "music/title.ogg", Bytes{'o', 'l', 'd'});
    auto second = in.install->materialize(in.cache);
    ASSERT_TRUE(second);
    EXPECT_EQ(file_bytes(in.cache / "font/tw.ttf"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(file_bytes(in.cache / "music/title.ogg"), fx::asset_bytes("music/title.ogg"));
    // The fonts already in place are left out of the count, which makes the second run seven files
    // smaller.
    EXPECT_EQ(second->files, first->files - 7);
}

// With a locale other than enus, layouts come from that locale's folder. Only the help text is
// taken out of it here, so that one file comes from enus while its neighbours stay dede.
TEST(Rebuild, LayoutsTakeTheLocaleCopyAndHelpFallsBackToEnglish) {
    fx::AssetFixtureOptions o;
    o.locale = "dede";
    o.locale_help = false;
    Installed in(o);
    ASSERT_TRUE(in.install);
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report);
    expect_cache_matches(in.cache, in.assets);
    EXPECT_EQ(file_bytes(in.cache / "ui/help_txt.json"),
              fx::asset_bytes("locales/enus/assets/rez/help_txt.json"));
    EXPECT_EQ(file_bytes(in.cache / "ui/tips_txt.json"),
              fx::asset_bytes("locales/dede/assets/rez/tips_txt.json"));
    EXPECT_EQ(file_bytes(in.cache / "ui/minimap.ui.json"),
              fx::asset_bytes("locales/dede/assets/rez/minimap.ui.json"));
    // A layout taken from the fallback counts like the others.
    EXPECT_EQ(report->layouts, 48u);
}

TEST(Rebuild, AnEmptyInstallationRecordsEveryCopyStepSourceAndStillCompletes) {
    // Default options, an empty storage and no fixture assets: every look-up fails.
    Installed in({}, {}, false);
    ASSERT_TRUE(in.install);
    auto report = in.install->materialize(in.cache);
    // Missing sources are not an error. The rebuild succeeds and the report tells what was absent.
    ASSERT_TRUE(report);
    // 13 interface sounds, 70 console files, 148 menu art, 48 layouts, 23 tracks.
    EXPECT_EQ(report->missing.size(), 13u + 70u + 148u + 48u + 23u);
    // The two manifests written below are counted neither as files nor in bytes.
    EXPECT_EQ(report->files, 0u);
    EXPECT_EQ(report->bytes, 0u);
    EXPECT_TRUE(std::find(report->missing.begin(), report->missing.end(),
                          "locales/enus/assets/rez/help_txt.json") != report->missing.end());
    // Only the video and campaign manifests, with their headers alone; the three fixed videos
    // are missing.
    auto files = tree(in.cache);
    // The size is asserted first, because files[...] below would add an entry for a path that is
    // absent.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(as_text(files["campaign/manifest.tsv"]), vornakel::retail::CAMPAIGN_MANIFEST_HEADER);
    EXPECT_EQ(as_text(files["videos/manifest.tsv"]),
              "rel\tsize\tcodec\twidth\theight\tduration_ms\tclusters\thas_audio\n");
    EXPECT_EQ(report->missing_videos,
              (std::vector<std::string>{"smk/quelintr.webm", "smk/quelxintr.webm", "smk/tarrowin.webm"}));
    // The folders the stages make themselves.
    for (const char* dir : {"TileSet", "sound", "ui", "music", "videos", "campaign"})
        EXPECT_TRUE(fs::is_directory(in.cache / dir)) << dir;
}
