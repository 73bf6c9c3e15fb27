/*
 * Runs whole rebuilds over a fake storage with a sound table and a few clips, then checks the
 * voices folder, its index and the report. The table drives the stage: its entries name the clips
 * to copy, and an entry's position is the id written to the index. Locale and announcer clips are
 * copied besides, but only when the table could be read.
 */
#include <gtest/gtest.h>

#include "fixtures/sfx.hpp"
#include "helpers.hpp"

namespace {

using namespace asset_test;

// Only the tag's bytes, not a playable sound. Clips are copied without being decoded, so the tag
// tells which source a copy came from.
Bytes wav(std::string_view tag) { return Bytes(tag.begin(), tag.end()); }

TEST(RebuildVoices, IndexHoldsCopiedEntriesAndMissingClipsAreRecorded) {
    fx::FakeInstall storage;
    // Entries use backslashes and mixed case; "Veveda\Marine\A.WAV" is looked up as
    // sound/veveda/marine/a.wav. The second entry has no clip in the storage.
    Bytes tbl = fx::sfx_table({"Misc\\Button.wav", "Misc\\Gone.wav", "Veveda\\Marine\\A.WAV"});
    storage.add("arr/sfxdata.tbl", tbl);
    storage.add("sound/misc/button.wav", wav("RIFF button"));
    storage.add("sound/veveda/marine/a.wav", wav("RIFF a"));
    storage.add("locales/enus/assets/sd/sound/veveda/marine/a.wav", wav("RIFF sd a"));
    storage.add("locales/enus/assets/sound/veveda/marine/a.wav", wav("RIFF loc a"));
    storage.add("locales/enus/assets/sound/misc/b.wav", wav("RIFF loc b"));
    storage.add("sound/qml/announcers/suri/x.wav", wav("RIFF suri x"));
    storage.add("sound/qml/announcers/tovrin/y.wav", wav("RIFF tovrin y"));
    Installed in({}, std::move(storage), false);
    ASSERT_TRUE(in.install);
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report) << report.error().message();

    EXPECT_EQ(file_bytes(in.cache / "tables/sfxdata.tbl"), tbl);
    EXPECT_FALSE(fs::exists(in.cache / "tables/sfxdata.dat"));
    // Id 1 is left out and the last entry keeps id 2: ids are table positions and are not
    // renumbered when a clip is missing.
    EXPECT_EQ(as_text(*file_bytes(in.cache / "voices/index.tsv")),
              "id\tpath\n0\tmisc/button.wav\n2\tveveda/marine/a.wav\n");
    EXPECT_EQ(file_bytes(in.cache / "voices/misc/button.wav"), wav("RIFF button"));
    EXPECT_EQ(file_bytes(in.cache / "voices/veveda/marine/a.wav"), wav("RIFF a"));
    // Under both prefixes: the second copy wins.
    EXPECT_EQ(file_bytes(in.cache / "voices/sd/veveda/marine/a.wav"), wav("RIFF loc a"));
    EXPECT_EQ(file_bytes(in.cache / "voices/sd/misc/b.wav"), wav("RIFF loc b"));
    EXPECT_EQ(file_bytes(in.cache / "voices/qml/announcers/suri/x.wav"), wav("RIFF suri x"));
    EXPECT_EQ(file_bytes(in.cache / "voices/qml/announcers/tovrin/y.wav"), wav("RIFF tovrin y"));
    // The record is the source path in its normalised form, not the table's spelling.
    EXPECT_NE(std::find(report->missing.begin(), report->missing.end(), "sound/misc/gone.wav"),
              report->missing.end());
    // Two table entries, three locale clips and two announcer clips. The overwritten a.wav counts
    // both times, so 7 copies leave 6 clips on disk.
    EXPECT_EQ(report->voices, 2u + 3u + 2u);
}

// Without a readable table even the announcer clip, which the storage does have, is not copied.
TEST(RebuildVoices, NoUsableSoundTableMeansNoVoicesFolder) {
    for (bool present : {false, true}) {
        // Built anew on each pass, because it is moved into Installed.
        fx::FakeInstall storage;
        if (present)
            storage.add("arr/sfxdata.tbl", Bytes{0, 0});  // count 0: refused
        storage.add("arr/sfxdata.dat", wav("dat"));
        storage.add("sound/qml/announcers/suri/x.wav", wav("RIFF suri x"));
        Installed in({}, std::move(storage), false);
        ASSERT_TRUE(in.install);
        auto report = in.install->materialize(in.cache);
        ASSERT_TRUE(report) << report.error().message();
        EXPECT_FALSE(fs::exists(in.cache / "voices")) << present;
        EXPECT_EQ(file_bytes(in.cache / "tables/sfxdata.dat"), wav("dat")) << present;
        // The table file itself is copied as it is, even when its contents are refused.
        EXPECT_EQ(fs::exists(in.cache / "tables/sfxdata.tbl"), present);
        EXPECT_EQ(report->voices, 0u);
    }
}

// From voices/, "../../escape.wav" would land in the folder above the cache. That entry is
// dropped, and ok.wav after it is still copied under its own id 1.
TEST(RebuildVoices, AnEntryThatWouldLeaveTheVoicesFolderIsRefused) {
    fx::FakeInstall storage;
    storage.add("arr/sfxdata.tbl", fx::sfx_table({"..\\..\\escape.wav", "ok.wav"}));
    storage.add("sound/ok.wav", wav("RIFF ok"));
    Installed in({}, std::move(storage), false);
    ASSERT_TRUE(in.install);
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(as_text(*file_bytes(in.cache / "voices/index.tsv")), "id\tpath\n1\tok.wav\n");
    EXPECT_FALSE(fs::exists(in.dir.path() / "escape.wav"));
}

}  // namespace
