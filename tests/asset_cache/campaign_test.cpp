/*
 * Checks the campaign part of the asset cache: the scenarios, sounds, briefing texts and images it
 * copies, and the tab-separated manifest that lists the missions. Most tests fill a fake storage,
 * open it through Installed, materialize it into a temporary cache, then compare the manifest
 * text, the files on disk and the counters of the report. Two tests go through run_stage instead,
 * which feeds hand-made missions to the campaign stage alone, and one formats manifest lines with
 * no storage. Expected manifests are written out byte for byte, so a change of column order,
 * spacing or line end fails here.
 */
#include <gtest/gtest.h>

#include "asset_cache/internal.hpp"
#include "fixtures/campaign.hpp"
#include "helpers.hpp"

namespace {

using namespace asset_test;
namespace campaign = vornakel::campaign;
namespace detail = vornakel::retail::detail;
using vornakel::retail::CAMPAIGN_MANIFEST_HEADER;

// A missing manifest comes back as a marker text, so a comparison fails with a readable message
// instead of dereferencing an empty optional.
std::string manifest_of(const fs::path& cache) {
    auto bytes = file_bytes(cache / "campaign/manifest.tsv");
    return bytes ? as_text(*bytes) : "(no manifest)";
}

// Counts tabs plus one, so empty trailing columns still count and an empty line has one field.
std::size_t field_count(std::string_view line) { return static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) + 1; }

TEST(RebuildCampaign, ManifestScenariosSoundsBriefingsAndBackgrounds) {
    fx::FakeInstall storage;
    fx::add_campaign_files(storage);
    // A mission of no table, titled by its scenario with a tab in it.
    storage.add(fx::mission_storage_path("veveda", "veveda99"), fx::mission_chk({"Tab\there\r\nand line"}, 2));
    // Passing false leaves out the standard asset files, so the counters checked below come from
    // the campaign files alone.
    Installed in({}, std::move(storage), false);
    ASSERT_TRUE(in.install);
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report) << report.error().message();

    std::string want(CAMPAIGN_MANIFEST_HEADER);
    want += "veveda\tVeveda Campaign\t0\ttutorial\tFirst Orders\tveveda\tveveda/tutorial.chk\t\t\n";
    want += "veveda\tVeveda Campaign\t1\tveveda01\tDry Reach\tveveda\tveveda/veveda01.chk\tbriefing/estt01.txt\t"
            "glue/readyt/backgnd.dds\n";
    // The tab, the carriage return and the newline each turn into one space, hence two spaces
    // before "and". The race column differs from the episode here, so it cannot be filled from the
    // episode key.
    want += "veveda\tVeveda Campaign\t2\tveveda99\tTab here  and line\tvedadod\tveveda/veveda99.chk\t\t\n";
    want += "vare\tVare Campaign\t0\tvare01\tAshen Halls\tvare\tvare/vare01.chk\t\t\n";
    EXPECT_EQ(manifest_of(in.cache), want);
    // The expected text starts from this same constant, so only this literal comparison notices a
    // changed header.
    EXPECT_EQ(CAMPAIGN_MANIFEST_HEADER, "episode\tepisode_name\torder\tkey\tname\trace\tchk\tbriefing\tbackground\n");
    std::string_view rest = want;
    // Each line must end in a newline: without one, find gives npos, nl + 1 wraps to 0 and the
    // loop never advances.
    while (!rest.empty()) {
        auto nl = rest.find('\n');
        EXPECT_EQ(field_count(rest.substr(0, nl)), 9u) << rest.substr(0, nl);
        rest.remove_prefix(nl + 1);
    }

    EXPECT_EQ(file_bytes(in.cache / "campaign/veveda/veveda01.chk"),
              fx::mission_chk({"T1) Dry Reach"}, 1));
    EXPECT_EQ(as_text(*file_bytes(in.cache / "campaign/veveda/veveda01/wav/brief01.wav")), "RIFF brief01");
    EXPECT_TRUE(fs::is_regular_file(in.cache / "campaign/vare/vare01/wav/intro.ogg"));
    EXPECT_TRUE(fs::is_regular_file(in.cache / "briefing/estt01.txt"));
    EXPECT_EQ(as_text(*file_bytes(in.cache / "glue/readyt/backgnd.dds")), "DDS readyt backdrop");
    EXPECT_EQ(report->campaign_maps, 4u);
    EXPECT_EQ(report->briefing_texts, 1u);
    EXPECT_EQ(report->images, 1u);
    // Four scenarios, one briefing text, one image and two sounds make 8; campaign scenarios count
    // as files as well as campaign maps.
    EXPECT_EQ(report->files, 4u + 1u + 1u + 2u);
    // Nothing of this stage is missing: the list is that of an installation without campaigns.
    Installed empty({}, {}, false);
    ASSERT_TRUE(empty.install);
    EXPECT_EQ(report->missing, empty.install->materialize(empty.cache)->missing);
}

TEST(RebuildCampaign, ASecondRebuildKeepsImagesAndRewritesTheRest) {
    fx::FakeInstall storage;
    fx::add_campaign_files(storage);
    Installed in({}, std::move(storage), false);
    ASSERT_TRUE(in.install);
    ASSERT_TRUE(in.install->materialize(in.cache));
    std::string first = manifest_of(in.cache);
    // Marker contents tell the two policies apart: an existing image must survive the second
    // build, while the scenario, the briefing and the manifest must be replaced.
    fx::write_file(in.cache / "glue/readyt/backgnd.dds", vornakel::ByteSpan(Bytes{'k', 'e', 'p', 't'}));
    fx::write_file(in.cache / "campaign/veveda/veveda01.chk", vornakel::ByteSpan(Bytes{'x'}));
    fx::write_file(in.cache / "briefing/estt01.txt", vornakel::ByteSpan(Bytes{'x'}));
    fx::write_file(in.cache / "campaign/manifest.tsv", vornakel::ByteSpan(Bytes{'x'}));
    auto again = in.install->materialize(in.cache);
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(as_text(*file_bytes(in.cache / "glue/readyt/backgnd.dds")), "kept");
    EXPECT_EQ(again->images, 0u);
    EXPECT_EQ(file_bytes(in.cache / "campaign/veveda/veveda01.chk"), fx::mission_chk({"T1) Dry Reach"}, 1));
    EXPECT_NE(file_bytes(in.cache / "briefing/estt01.txt"), (Bytes{'x'}));
    // The column names the image whether or not it was copied this time.
    EXPECT_EQ(manifest_of(in.cache), first);
}

TEST(RebuildCampaign, BackgroundIsTheFirstImageOfTheLastPageThatHasOne) {
    // Backgrounds are script-wide, so every page names the last one; the font-colour file is each
    // page's second image and never the background.
    fx::FakeInstall storage;
    // The scenario's own title "x" does not reach the name column, which reads "Dry Reach". With
    // no tutorial stored, this mission has order 0 instead of the 1 it has in the first test.
    storage.add(fx::mission_storage_path("veveda", "veveda01"), fx::mission_chk({"x"}));
    std::string script = "</BACKGROUND first.pcx>\n</FONTCOLOR glue\\tfont.pcx>\none\n</PAGE>\ntwo\n"
                         "</BACKGROUND second.pcx>\n";
    storage.add(fx::briefing_storage_path("estt01"), script);
    storage.add("first.pcx", "first");
    storage.add("second.pcx", "second");
    storage.add("glue/tfont.pcx", "font");
    Installed in({}, std::move(storage), false);
    ASSERT_TRUE(in.install);
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(manifest_of(in.cache), std::string(CAMPAIGN_MANIFEST_HEADER) +
                                         "veveda\tVeveda Campaign\t0\tveveda01\tDry Reach\tveveda\tveveda/veveda01.chk\t"
                                         "briefing/estt01.txt\tsecond.pcx\n");
    EXPECT_TRUE(fs::is_regular_file(in.cache / "second.pcx"));
    EXPECT_TRUE(fs::is_regular_file(in.cache / "glue/tfont.pcx"));
    EXPECT_FALSE(fs::exists(in.cache / "first.pcx"));
    // The last background and the font-colour file. The first background is overridden before any
    // page is finished with it, so it is not copied at all.
    EXPECT_EQ(report->images, 2u);
}

// What one run of the stage leaves behind: the cache folder, the manifest text and a copy of the
// report, which outlives the build object.
struct Staged {
    fs::path cache;
    std::string manifest;
    vornakel::AssetReport report;
};

// The campaign stage alone over a hand-made catalogue.
Staged run_stage(Installed& in, const std::vector<campaign::Campaign>& catalogue) {
    // The stage adds its counts and missing paths to this object's report, so the report is read
    // only after the call.
    detail::CacheBuild b(*in.install, in.cache, nullptr);
    auto r = detail::copy_campaign_missions(b, catalogue);
    EXPECT_TRUE(r) << (r ? "" : r.error().message());
    return {in.cache, manifest_of(in.cache), b.report};
}

// Fills in a minimal mission. Order, race and briefing keep their defaults, so a test sets only
// the field it is about.
campaign::CampaignMission mission(std::string key, std::string chk) {
    campaign::CampaignMission m;
    m.episode = "veveda";
    m.episode_name = "Veveda Campaign";
    m.key = std::move(key);
    m.name = "Name";
    m.chk = std::move(chk);
    return m;
}

TEST(RebuildCampaign, OnlyScenarioChkPathsListTheirWavFolder) {
    fx::FakeInstall storage;
    storage.add("sd/campaign/veveda/veveda01/queledit/scenario.chk", fx::mission_chk({"x"}));
    storage.add("sd/campaign/veveda/veveda01/queledit/wav/a.wav", "RIFF a");
    storage.add("locales/enus/assets/campaign/veveda/veveda01/queledit/wav/b.ogg", "OggS b");
    Installed in({}, std::move(storage), false);
    ASSERT_TRUE(in.install);
    for (bool exact : {true, false}) {
        std::error_code ec;
        // Without a fresh cache, a.wav from the exact pass would still be there in the second pass
        // and hide the difference.
        fs::remove_all(in.cache, ec);
        // Both spellings open the scenario, as the count of one campaign map shows, but only the
        // exact lower-case path leads to the sounds beside it. The exact pass writes the scenario,
        // a.wav and b.ogg, 3 files; the other loses a.wav and writes 2, since the localised sound
        // does not depend on the spelling.
        auto m = mission("veveda01", exact ? "sd/campaign/veveda/veveda01/queledit/scenario.chk"
                                           : "SD/Campaign/Veveda/Veveda01/QuelEdit/Scenario.CHK");
        auto s = run_stage(in, {{"veveda", "Veveda Campaign", {m}}});
        EXPECT_EQ(fs::exists(in.cache / "campaign/veveda/veveda01/wav/a.wav"), exact);
        EXPECT_TRUE(fs::exists(in.cache / "campaign/veveda/veveda01/wav/b.ogg")) << exact;
        EXPECT_EQ(s.report.files, exact ? 3u : 2u);
        EXPECT_EQ(s.report.campaign_maps, 1u);
    }
}

TEST(RebuildCampaign, UnreadableScenariosAndUnsafeNamesLeaveNoLine) {
    fx::FakeInstall storage;
    storage.add("ok.chk", fx::mission_chk({"x"}));
    // The storage does hold this image, so leaving it out has to come from its name and not from
    // its absence.
    storage.add("../escape.dds", "outside");
    storage.add(fx::briefing_storage_path("estt01"), "</BACKGROUND ../escape.dds>\ntext");
    Installed in({}, std::move(storage), false);
    ASSERT_TRUE(in.install);
    auto gone = mission("gone", "missing.chk");
    // Below campaign/veveda the three steps up pass campaign and the cache folder and end in the
    // temporary folder, which is why escape.chk is looked for there.
    auto unsafe = mission("../../../escape", "ok.chk");
    auto bad_image = mission("veveda01", "ok.chk");
    bad_image.briefing = "estt01";
    auto s = run_stage(in, {{"veveda", "Veveda Campaign", {gone, unsafe, bad_image}}});
    // A bad image costs the mission only its last column: the line, the scenario and the briefing
    // stay. A scenario that cannot be found, or a key that leaves the cache, costs the whole line.
    EXPECT_EQ(s.manifest, std::string(CAMPAIGN_MANIFEST_HEADER) +
                              "veveda\tVeveda Campaign\t0\tveveda01\tName\tveveda\tveveda/veveda01.chk\t"
                              "briefing/estt01.txt\t\n");
    EXPECT_FALSE(fs::exists(in.dir.path() / "escape.chk"));
    EXPECT_FALSE(fs::exists(in.dir.path() / "escape.dds"));
    EXPECT_EQ(s.report.campaign_maps, 1u);
    EXPECT_EQ(s.report.images, 0u);
    // The refused image is recorded as missing, and the stage still succeeds.
    EXPECT_NE(std::find(s.report.missing.begin(), s.report.missing.end(), "../escape.dds"), s.report.missing.end());
}

TEST(RebuildCampaign, ManifestFieldsCannotBreakALine) {
    // Every text field carries a separator, the key and episode included, as they also form the
    // chk column: "vev\neda" and "k\tey" give "vev eda/k ey.chk". The storage path "x" does not
    // appear in the line.
    auto m = mission("k\tey", "x");
    m.episode = "vev\neda";
    m.episode_name = "Veveda\r\nCampaign";
    m.name = "a\tb\nc";
    m.order = 7;
    struct Case {
        vornakel::sim::Race race;
        const char* column;
    };
    // Neutral has no column text of its own and falls back to "veveda".
    for (auto c : {Case{vornakel::sim::Race::Vare, "vare"}, Case{vornakel::sim::Race::Veveda, "veveda"},
                   Case{vornakel::sim::Race::Vedadod, "vedadod"}, Case{vornakel::sim::Race::Neutral, "veveda"}}) {
        m.race = c.race;
        EXPECT_EQ(detail::campaign_manifest_line(m, "brief\ting", "back\rground"),
                  std::string("vev eda\tVeveda  Campaign\t7\tk ey\ta b c\t") + c.column +
                      "\tvev eda/k ey.chk\tbrief ing\tback ground\n");
    }
}

// The manifest is written even with no missions, so a reader finds a valid header and no rows.
TEST(RebuildCampaign, EmptyCatalogueWritesTheHeaderAlone) {
    Installed in({}, {}, false);
    ASSERT_TRUE(in.install);
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(manifest_of(in.cache), std::string(CAMPAIGN_MANIFEST_HEADER));
    EXPECT_EQ(report->campaign_maps, 0u);
}

}  // namespace
