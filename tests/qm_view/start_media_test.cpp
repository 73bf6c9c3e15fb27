// The media stage: the unit palette and sprites, the interface sounds, the audio thread, the menu
// art, the sound-effect table, the player-colour ramps and the pointer art, each on files that are
// present, missing or bad.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "asset_cache.hpp"
#include "fixtures/install.hpp"
#include "fixtures/media.hpp"
#include "fixtures/sfx.hpp"
#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/threads.hpp"
#include "fixtures/ui_assets.hpp"
#include "fixtures/wav.hpp"
#include "startup_media.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;
using vornakel::Bytes;
using vornakel::Env;
using vornakel::OnceCell;
using vornakel::RetailInstall;

// A palette file whose entry i is (i, i ^ 0xFF, seed).
Bytes palette_bytes(std::size_t size, std::uint8_t seed) {
    // The pattern is written byte by byte, so a size that is not a multiple of three ends inside
    // an entry. With size 301 the loop writes entries 0 to 99 and then the single byte 100, the
    // first byte of entry 100.
    Bytes out;
    // The size is tested here and again before each push: the outer test ends the entries, the
    // inner one cuts the last entry short.
    for (std::size_t i = 0; out.size() < size; ++i)
        for (const std::uint8_t b : {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i ^ 0xFF), seed})
            if (out.size() < size)
                out.push_back(b);
    return out;
}

// Packs the colour that palette_bytes writes for entry i as 0x00RRGGBB. Entry 17 with seed 1 is
// (0x11, 0xEE, 0x01), so 0x0011EE01. As i and i ^ 0xFF are never both zero, a colour from the file
// can't be mistaken for the black of an unfilled entry.
vornakel::render::Rgb entry(std::size_t i, std::uint8_t seed) {
    return static_cast<vornakel::render::Rgb>((i & 0xFF) << 16 | ((i ^ 0xFF) & 0xFF) << 8 | seed);
}

// Each case runs in a folder of its own, and the seed in the lowest byte shows which of the two
// files was read.
TEST(StartMedia, UnitPalette) {
    struct Case {
        const char* name;
        std::optional<std::size_t> unit_pal, units_pal;  // file sizes; none: no file
        std::size_t from_file;                           // entries taken from the file
        std::uint8_t seed;                               // of the file used
    };
    // The first case has both files at full size, so only the order of preference can decide it.
    // The last three are short files: 300 bytes are 100 whole entries, while 301 and 302 leave
    // entry 100 with one or two of its three bytes.
    const Case cases[] = {
        {"unit.pal first", 768, 768, 256, 1},
        {"units.pal alone", std::nullopt, 768, 256, 2},
        {"300 bytes fill 0-99, black above", 300, std::nullopt, 100, 1},
        {"a cut entry is black", 301, std::nullopt, 100, 1},
        {"two bytes of an entry are still black", 302, std::nullopt, 100, 1},
    };
    for (const Case& c : cases) {
        fixtures::TempDir dir;
        if (c.unit_pal)
            dir.write("unit.pal", palette_bytes(*c.unit_pal, 1));
        if (c.units_pal)
            dir.write("units.pal", palette_bytes(*c.units_pal, 2));
        const auto pal = load_unit_palette(dir.path());
        // All 256 entries are checked, not just those in the file, so that leftovers behind a
        // short file would show.
        for (std::size_t i = 0; i < 256; ++i)
            ASSERT_EQ(pal[i], i < c.from_file ? entry(i, c.seed) : 0u) << c.name << " entry " << i;
    }
    fixtures::TempDir none;
    fs::create_directories(none.path() / "unit.pal");  // a folder is no palette
    const auto grey = load_unit_palette(none.path());
    // No palette at all gives one flat grey. That differs from a short file, whose missing entries
    // are black.
    for (const auto rgb : grey)
        ASSERT_EQ(rgb, 0x00B4B4B4u);
}

// Writes a distinct sheet for each listed file, spoils two of them and checks that only the unit
// types drawn from those two are left out.
TEST(StartMedia, UnitSpritesEachTypeItsOwnSheet) {
    fixtures::TempDir dir;
    // The frame count tells the files apart: the cache's n-th sheet has n + 1 frames.
    std::map<std::string_view, std::size_t> frames_of;
    for (const std::string_view sheet : vornakel::retail::UNIT_SPRITES) {
        // The count is taken before the insertion on the next line, so the first sheet gets 1
        // frame, the second 2 and so on.
        const std::size_t n = frames_of.size() + 1;
        frames_of[sheet] = n;
        dir.write("unit/" + std::string(sheet), fixtures::unit_sheet(static_cast<std::uint32_t>(n), n));
    }
    // Replaces the good sheet written by the loop with four bytes that are no sheet. The load has
    // to skip it and go on.
    dir.write("unit/veveda/marine.grp", Bytes{1, 2, 3, 4});
    // The doors lie in "unit/unit/...": a copy directly below "unit" is not read.
    fs::remove(dir.path() / "unit/unit/thingy/tileset/install/didoor1.grp");
    dir.write("unit/thingy/tileset/install/didoor1.grp", fixtures::unit_sheet(0));

    auto sheets = load_unit_sprites(dir.path());
    // Two spoilt files cost three types: 0, 207 and 208. A type without a usable sheet has no
    // entry, rather than an empty one.
    EXPECT_EQ(sheets.size(), UNIT_SHEETS.size() - 3);
    EXPECT_FALSE(sheets.contains(0));
    EXPECT_FALSE(sheets.contains(207));
    EXPECT_FALSE(sheets.contains(208));
    for (const UnitSheet& row : UNIT_SHEETS) {
        if (row.unit_type == 0 || row.unit_type == 207 || row.unit_type == 208)
            continue;
        // ASSERT ends the test before the subscript below is used with a type that has no sheet.
        ASSERT_TRUE(sheets.contains(row.unit_type)) << row.unit_type;
        // The frame count ties the type to the file named in its row. A sheet loaded from any
        // other listed file would have a different count.
        EXPECT_EQ(sheets[row.unit_type].frames.size(), frames_of.at(row.path)) << row.unit_type;
    }
    // The loop above visits only the rows of UNIT_SHEETS and would not notice if these two types
    // had no row.
    ASSERT_TRUE(sheets.contains(205) && sheets.contains(206));

    // Types 5 and 30 share the file but not the sheet.
    ASSERT_TRUE(sheets.contains(5) && sheets.contains(30));
    EXPECT_EQ(sheets[5].frames.size(), sheets[30].frames.size());
    EXPECT_EQ(sheets[5].frames[0].pixels, sheets[30].frames[0].pixels);
    // If both types referred to one sheet, emptying the first would empty the second too.
    sheets[5].frames.clear();
    EXPECT_FALSE(sheets[30].frames.empty());
}

// Starts from a full set of good sounds and then changes three, so that each difference in the
// bank comes from one known file.
TEST(StartMedia, InterfaceSounds) {
    fixtures::TempDir dir;
    namespace wav = fixtures::wav;
    // The baseline is 16-bit PCM with one channel at 44100 Hz. The three changes must come after
    // this loop, which would otherwise write good files over them.
    for (const auto& sound : vornakel::retail::INTERFACE_SOUNDS)
        dir.write("sound/" + std::string(sound.name) + ".wav", wav::tone({1, 1, 44100, 16}, 100, 10));
    dir.write("sound/ui_move.wav", wav::tone({1, 2, 22050, 8}, 100, 10));   // converted
    dir.write("sound/victory.wav", wav::tone({3, 1, 44100, 32}, 100, 10));  // float: refused
    fs::remove(dir.path() / "sound/defeat.wav");
    const auto bank = load_ui_sounds(dir.path());
    // There are 13 interface sounds; the refused victory and the removed defeat leave 11.
    EXPECT_EQ(bank.sounds.size(), 11u);
    EXPECT_FALSE(bank.get("victory"));
    EXPECT_FALSE(bank.get("defeat"));
    ASSERT_TRUE(bank.get("ui_click"));
    EXPECT_EQ(bank.get("ui_click")->size(), 100u);
    ASSERT_TRUE(bank.get("ui_move"));
    // A tone at 22050 Hz needs twice as many samples at 44100 Hz, so 100 become 200. The sound
    // ui_click already has that rate and keeps its 100.
    EXPECT_EQ(bank.get("ui_move")->size(), 200u);
    EXPECT_TRUE(bank.get("vedadod_yes"));
}

// Whatever is wrong with the table, the load returns one with no entries instead of reporting an
// error.
TEST(StartMedia, ABadSoundEffectTableLeavesTheVoicesSilent) {
    struct Case {
        const char* name;
        std::optional<Bytes> table;
        std::size_t entries;
    };
    // The cut table is the start of the good one, so its first five bytes are right and only the
    // length is wrong.
    Bytes cut = fixtures::sfx_table(fixtures::fixture_sfx_entries());
    cut.resize(5);
    const Case cases[] = {
        {"a good table", fixtures::sfx_table(fixtures::fixture_sfx_entries()), 4},
        {"no table", std::nullopt, 0},
        {"a cut table", cut, 0},
        {"garbage", Bytes(64, 0xFF), 0},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the good table of the first case from being found by
        // the case without one.
        fixtures::TempDir dir;
        if (c.table)
            dir.write(SFX_TABLE_PATH, *c.table);
        EXPECT_EQ(load_sfx_table(dir.path()).entries.size(), c.entries) << c.name;
    }
}

TEST(StartMedia, GlueArtCountsOnlyWithItsScoreLayout) {
    namespace ua = fixtures::ui_assets;
    fixtures::TempDir dir;
    // One layout and the backdrop are there, yet the result is empty. Adding the second layout to
    // the same folder is the only change before the next load, so it alone makes the art count.
    ua::write_layout(dir.path(), "glumain", ua::layout_text("glumain", "[0, 0, 640, 480]"));
    dir.write("glue/palmm/backgnd.dds", ua::solid_dds(4, 4, 0xFF102030));
    EXPECT_FALSE(load_glue_art(dir.path()).has_value());
    ua::write_layout(dir.path(), "gluscore", ua::layout_text("gluscore", "[0, 0, 640, 480]"));
    const auto art = load_glue_art(dir.path());
    ASSERT_TRUE(art.has_value());
    EXPECT_TRUE(art->glumain && art->gluscore && art->palmm_backgnd);
}

// An installation of the given storage files, opened.
struct Install {
    // Declared before the installation because members are destroyed in reverse order: the
    // installation goes first, then the folder with its files.
    fixtures::TempDir dir;
    std::optional<RetailInstall> install;

    // A constructor can't use ASSERT, which returns from the function. A failed open is recorded
    // here and leaves install empty, so each test must assert on it before using it.
    explicit Install(const fixtures::FakeInstall& storage) {
        storage.write(dir.path());
        auto opened = RetailInstall::open(dir.path());
        EXPECT_TRUE(opened.has_value());
        if (opened)
            install.emplace(std::move(*opened));
    }
};

fixtures::FakeInstall media_storage() {
    fixtures::FakeInstall storage;
    fixtures::add_media_files(storage);
    return storage;
}

TEST(StartMedia, TeamRampsAreSetOnceAndOnlyFromAnAcceptedPicture) {
    fixtures::FakeInstall without;
    without.add("readme.txt", std::string_view("no picture"));
    const Install bare(without);
    ASSERT_TRUE(bare.install);
    // One cell serves all three attempts. A failed load must leave it empty, or the good picture
    // could no longer be set.
    OnceCell<vornakel::team_colors::Ramps> cell;
    EXPECT_FALSE(load_team_ramps(*bare.install, cell));
    EXPECT_EQ(cell.get(), nullptr);

    fixtures::FakeInstall bad;
    // Forty bytes are less than the 128-byte header of a PCX file, so the picture is found but
    // can't be accepted.
    bad.add("game/tunit.pcx", Bytes(40, 7));
    const Install broken(bad);
    ASSERT_TRUE(broken.install);
    EXPECT_FALSE(load_team_ramps(*broken.install, cell));
    EXPECT_EQ(cell.get(), nullptr);

    const Install media(media_storage());
    ASSERT_TRUE(media.install);
    EXPECT_TRUE(load_team_ramps(*media.install, cell));
    ASSERT_NE(cell.get(), nullptr);
    const auto* first = cell.get();
    // A copy, because comparing through the pointer alone would compare the ramps with themselves.
    const auto held = *first;
    // Loading into a filled cell still reports success, but the address and the contents stay as
    // they were. Pointers handed out earlier therefore remain good.
    EXPECT_TRUE(load_team_ramps(*media.install, cell));
    EXPECT_EQ(cell.get(), first);
    EXPECT_EQ(*cell.get(), held);
}

TEST(StartMedia, PointerArt) {
    fixtures::FakeInstall without;
    without.add("readme.txt", std::string_view("no cursors"));
    const Install bare(without);
    ASSERT_TRUE(bare.install);
    const CursorArt none = CursorArt::load(*bare.install);
    EXPECT_TRUE(none.hd.empty());
    EXPECT_TRUE(none.classic.empty());

    fixtures::FakeInstall storage;
    // The broken files go in first because add_media_files leaves names alone that the storage
    // already has.
    storage.add("cursor/magr.grp", Bytes{9, 9, 9});
    storage.add("cursor/scrollul.dds.grp", Bytes{9, 9, 9});
    fixtures::add_media_files(storage);  // keeps the two broken files
    const Install media(storage);
    ASSERT_TRUE(media.install);
    const CursorArt art = CursorArt::load(*media.install);
    // There are 17 pointer pictures in each set, and one broken file in each leaves 16.
    EXPECT_EQ(art.classic.size(), 16u);
    EXPECT_EQ(art.hd.size(), 16u);
    using K = CursorShape::Kind;
    // The sets are filled independently: the broken magr.grp takes Hover 1 from the classic set
    // only, and the broken scrollul.dds.grp takes Scroll 7 from the other only.
    EXPECT_FALSE(art.classic.contains({K::Hover, 1}));
    EXPECT_TRUE(art.hd.contains({K::Hover, 1}));
    EXPECT_FALSE(art.hd.contains({K::Scroll, 7}));
    EXPECT_TRUE(art.classic.contains({K::Scroll, 7}));
    EXPECT_TRUE(art.classic.contains({K::Target, 255}));
    EXPECT_TRUE(art.hd.contains({K::Arrow, 0}));
}

TEST(StartMedia, QmNoAudioSwitchesTheThreadOff) {
    // Threads of earlier tests in this process end on their own.
    ASSERT_TRUE(fixtures::threads_named_become(vornakel::AUDIO_THREAD_NAME, 0));
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        bool thread;
    };
    // Being set is what counts, not the value: both the empty text and 0 switch the thread off. A
    // value that isn't valid UTF-8 is treated like an unset variable, so the thread runs.
    const Case cases[] = {
        {"set to the empty value", {{"QM_NO_AUDIO", ""}}, false},
        {"set to 0", {{"QM_NO_AUDIO", "0"}}, false},
        {"unset", {}, true},
        {"set to a value that is not UTF-8", {{"QM_NO_AUDIO", "\xFF"}}, true},
    };
    for (const Case& c : cases) {
        // Held in an optional so that the player can be destroyed in the middle of the loop body,
        // before the threads are counted again.
        std::optional<vornakel::AudioPlayer> player = start_audio(Env::from(c.env));
        EXPECT_EQ(player->has_thread(), c.thread) << c.name;
        // Checks the claim of the handle against the threads of the process. The count covers the
        // whole process, so it holds only if every earlier audio thread has ended.
        EXPECT_EQ(fixtures::threads_named(vornakel::AUDIO_THREAD_NAME), c.thread ? 1 : 0) << c.name;
        // The handle takes messages either way; only a thread queues them.
        const vornakel::Samples click = {1, 2, 3};
        player->play(std::span<const std::int16_t>(click));
        EXPECT_EQ(player->send(vornakel::AudioMessage{vornakel::AudioMessage::Output{false}}), c.thread) << c.name;
        player.reset();
        // The thread ends some time after the player is gone, so this waits for the count to fall.
        // A thread left over would upset the count of the next case.
        EXPECT_TRUE(fixtures::threads_named_become(vornakel::AUDIO_THREAD_NAME, 0)) << c.name;
    }
}

TEST(StartMedia, TheWholeStageOnTheFixtureInstallation) {
    fixtures::TempDir dir;
    fixtures::write_fixture_install(dir.path() / "install");
    auto install = RetailInstall::open(dir.path() / "install");
    ASSERT_TRUE(install.has_value());
    const fs::path assets = dir.path() / "assets";
    // Fills the folder that load_media reads from. The table is spoilt only after this step, so
    // that the good copy can't replace the bad one.
    ASSERT_TRUE(install->materialize(assets).has_value());
    // A corrupt table does not stop the stage.
    fixtures::write_file(assets / SFX_TABLE_PATH, Bytes{0xFF, 0xFF, 0x00});

    OnceCell<vornakel::team_colors::Ramps> ramps;
    const StartMedia m = load_media(assets, *install, vornakel::sim::Race::Vare,
                                    Env::from({{"QM_NO_AUDIO", "1"}}), ramps);
    EXPECT_EQ(m.sprites.sheets.size(), UNIT_SHEETS.size());
    // Any colour but the fallback grey shows that a palette file was read.
    EXPECT_NE(m.sprites.palette[17], 0x00B4B4B4u);
    EXPECT_EQ(m.ui_sounds.sounds.size(), vornakel::retail::INTERFACE_SOUNDS.size());
    EXPECT_FALSE(m.audio.has_thread());
    EXPECT_TRUE(m.voices.table.entries.empty());
    // The folder for the voices is set even though the table is empty.
    EXPECT_EQ(m.voices.root, assets / "voices");
    EXPECT_EQ(m.music.root, assets / "music");
    EXPECT_NE(ramps.get(), nullptr);
    EXPECT_EQ(m.cursor_art.hd.size(), CURSOR_ART_NAMES.size());
    EXPECT_EQ(m.cursor_art.classic.size(), CURSOR_ART_NAMES.size());
}

}  // namespace
}  // namespace qm_view
