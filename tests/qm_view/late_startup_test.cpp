// The late start-up stage: key bindings, profile store, UI fonts, help and tips, the HD light
// table, the seeds; in one process and through the real program.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <bit>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/anim.hpp"
#include "fixtures/hotkeys_file.hpp"
#include "fixtures/install.hpp"
#include "fixtures/profiles.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/ttf.hpp"
#include "app_fixture.hpp"
#include "startup.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;
namespace profile = vornakel::profile;
using vornakel::Bytes;
using vornakel::Env;
using vornakel::LaunchOptions;

using testing_app::options_of;

// Gives the same reading on each call, so a test can state exact creation times and seeds. The
// value is below 2^32, so the casts to 32 bits further down lose nothing.
std::uint64_t fixed_clock() { return 1'700'000'000; }

TEST(LateStartup, ProfilesPersistByOptionsAndVornakelSaves) {
    struct Case {
        std::vector<std::string> args;
        bool saves_set;
        bool persistent;
    };
    // The two "--menu-script" rows are the only pair whose answer changes with VORNAKEL_SAVES:
    // without it the scripted menu must not touch the user's profiles, with it the store may be
    // written. "--shot" and "--start-screen" stay non-persistent either way, and a plain run stays
    // persistent either way.
    const Case cases[] = {
        {{}, false, true},
        {{}, true, true},
        {{"--shot", "x.bmp"}, false, false},
        {{"--shot", "x.bmp"}, true, false},
        {{"--start-screen", "menu"}, false, false},
        {{"--start-screen", "menu"}, true, false},
        {{"--menu-script", "walk.txt"}, false, false},
        {{"--menu-script", "walk.txt"}, true, true},
        {{"--game-script", "play.txt"}, false, true},
        {{"--import-characters", "/chars"}, false, true},
    };
    for (const Case& c : cases) {
        // Each row's environment holds one variable, not both: VORNAKEL_SAVES when the row counts
        // as set, otherwise just HOME.
        const Env env = c.saves_set ? Env::from({{"VORNAKEL_SAVES", ""}}) : Env::from({{"HOME", "/h"}});
        EXPECT_EQ(profiles_persistent(options_of(c.args), env), c.persistent)
            << fmt::format("{} saves={}", fmt::join(c.args, " "), c.saves_set);
    }
    // A value that is not UTF-8 does not count as set.
    EXPECT_FALSE(profiles_persistent(options_of({"--menu-script", "w"}), Env::from({{"VORNAKEL_SAVES", "\xFF"}})));
}

TEST(LateStartup, StartUpTipsOnlyInAnInteractiveRun) {
    struct Case {
        std::vector<std::string> args;
        bool allowed;
    };
    // Tips follow a stricter rule than persistence: "--game-script" keeps its profiles persistent
    // in the table above, yet gets no tips here, because nobody is there to read them. An import
    // alone still counts as interactive.
    const Case cases[] = {
        {{}, true},
        {{"--import-characters", "/chars"}, true},
        {{"--shot", "x.bmp"}, false},
        {{"--start-screen", "menu"}, false},
        {{"--menu-script", "walk.txt"}, false},
        {{"--game-script", "play.txt"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startup_tips_allowed(options_of(c.args)), c.allowed) << fmt::format("{}", fmt::join(c.args, " "));
}

TEST(LateStartup, SeedsComeFromTwoClockReadingsOrAreFixedForScreenshots) {
    // Two different readings show which one feeds which seed. The first is wider than 32 bits, so
    // it also shows the truncation: 0x1'2345'6789 becomes 0x2345'6789. There is no third entry, so
    // the code must read the clock exactly twice.
    std::vector<std::uint64_t> readings = {0x1'2345'6789, 0xABCD'1234};
    std::size_t calls = 0;
    const WallClock clock = [&] { return readings[calls++]; };
    const PresentationSeeds s = presentation_seeds(options_of({}), clock);
    EXPECT_EQ(calls, 2u);
    EXPECT_EQ(s.presentation_rng, 0x2345'6789u);  // the low 32 bits of the first reading
    // All three portrait seeds derive from the second reading: the value itself, the value with
    // its 16-bit halves swapped, and its complement. 0xABCD'1234 gives 0x1234'ABCD and
    // 0x5432'EDCB.
    EXPECT_EQ(s.portrait, (std::array<std::uint32_t, 3>{0xABCD'1234u, 0x1234'ABCDu, 0x5432'EDCBu}));

    // With an unchanging clock both readings agree, so the presentation seed and the first
    // portrait seed are the same number. The other two are still a rotation by 16 bits and the
    // complement of it.
    const std::uint32_t f = static_cast<std::uint32_t>(fixed_clock());
    const PresentationSeeds fixed = presentation_seeds(options_of({}), fixed_clock);
    EXPECT_EQ(fixed.presentation_rng, f);
    EXPECT_EQ(fixed.portrait, (std::array<std::uint32_t, 3>{f, std::rotl(f, 16), ~f}));

    // A screenshot must come out the same each time, so the clock is not read at all. The seeds
    // are what a reading of zero would give: 0, 0 rotated, which is still 0, and the complement of
    // 0, which is 0xFFFF'FFFF.
    calls = 0;
    const PresentationSeeds shot = presentation_seeds(options_of({"--shot", "x.bmp"}), clock);
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(shot.presentation_rng, 0u);
    EXPECT_EQ(shot.portrait, (std::array<std::uint32_t, 3>{0, 0, 0xFFFF'FFFFu}));
}

// A per-user data root and the options of one run.
struct Root {
    // Must stay the first member: env and profiles are initialised from dir.path(), and members
    // are built in the order they are declared.
    fixtures::TempDir dir;
    Env env = Env::from({{"VORNAKEL_SAVES", dir.path().string()}});
    fs::path profiles = dir.path() / "profiles.bin";
    std::ostringstream err;

    // Runs the profile step as the late stage does, with the persistence answer worked out from
    // the same options and environment. 500 is the current time given to the store, so a profile
    // made during the call shows 500 as its creation time. Messages collect in err.
    profile::ProfileStore start(std::vector<std::string> args = {}) {
        const LaunchOptions options = options_of(args);
        return start_profiles(options, env, profiles_persistent(options, env), 500, err);
    }
};

std::string upper(std::string_view s) {
    std::string out(s);
    // std::toupper is undefined for negative values other than EOF, so each char goes through
    // unsigned char first.
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

TEST(LateStartup, TheStoreAtStart) {
    fixtures::CampaignFile legacy;
    // Two entries that add just one profile: "Newcomer" is unknown, while the upper-case name
    // matches a fixed profile when case is ignored. The entries differ at index 0 (3 and 1) and at
    // index 3 (32 and 35), so the checks can tell whose numbers landed where.
    legacy.entries = {{"Newcomer", {3, 12, 22, 32, 40, 49}}, {upper(profile::FRESH_NAMES[1]), {1, 12, 22, 35, 40, 49}}};
    const Bytes book = fixtures::campaign_bin(legacy);
    {
        Root r;  // none, and a new name plus a case variant of a fixed one in campaign.bin
        r.dir.write("campaign.bin", book);
        const auto s = r.start();
        // Two fixed profiles plus one new one. The matched profile keeps its own spelling, not the
        // upper-case form from campaign.bin.
        ASSERT_EQ(s.names(), (std::vector<std::string>{std::string(profile::FRESH_NAMES[0]),
                                                       std::string(profile::FRESH_NAMES[1]), "Newcomer"}));
        EXPECT_EQ(s.profiles[1].progress.next[3], 35);  // the fixed profile, updated
        EXPECT_EQ(s.profiles[2].progress.next[0], 3);
        EXPECT_EQ(s.profiles[2].created, 500u);
        // Merging leaves the selection on the first fixed profile; a newly added one is not
        // selected.
        EXPECT_EQ(s.selected, 0u);
        EXPECT_EQ(r.err.str(), "");
    }
    {
        Root r;  // a good profile file is used as it is, campaign.bin not merged
        // The times 7 and 9 and the selection of index 2 differ from what a fresh store made at
        // 500 would hold, so the comparison fails if the file is replaced by a new store or has
        // anything merged into it.
        profile::ProfileStore stored = profile::ProfileStore::fresh(7);
        ASSERT_TRUE(stored.create("Ada", 9).has_value());
        stored.selected = 2;
        r.dir.write("profiles.bin", stored.to_bytes());
        r.dir.write("campaign.bin", book);
        EXPECT_EQ(r.start(), stored);
    }
    {
        Root r;  // 262,145 bytes: not read, kept aside
        // One byte more than 256 KiB (262,144), the largest size that is read.
        const Bytes big(262'145, 0x5A);
        r.dir.write("profiles.bin", big);
        r.dir.write("campaign.bin", book);
        // Once the oversized file is set aside, the start goes on as if there had been none: a
        // fresh store of two, with "Newcomer" merged in from campaign.bin.
        EXPECT_EQ(r.start().profiles.size(), 3u);
        // The file is renamed, not copied: the old path is gone and the ".bad" file has the full
        // size.
        EXPECT_FALSE(fs::exists(r.profiles));
        ASSERT_TRUE(fs::exists(r.dir.path() / "profiles.bin.bad"));
        EXPECT_EQ(fs::file_size(r.dir.path() / "profiles.bin.bad"), 262'145u);
        EXPECT_NE(r.err.str().find("profiles.bin.bad"), std::string::npos) << r.err.str();
    }
    {
        Root r;  // 262,144 bytes is read (and refused: it is no profile file)
        r.dir.write("profiles.bin", Bytes(262'144, 0x5A));
        // There is no campaign.bin in this folder, so the result is the plain fresh store made at
        // time 500.
        EXPECT_EQ(r.start(), profile::ProfileStore::fresh(500));
        EXPECT_TRUE(fs::exists(r.dir.path() / "profiles.bin.bad"));
    }
    // Root sets VORNAKEL_SAVES, but for these two options that does not make the run persistent,
    // so the user's folder must stay untouched and err must stay empty.
    for (const char* option : {"--shot", "--start-screen"}) {
        Root r;  // not persistent: a fresh store, nothing merged, a damaged file left where it is
        r.dir.write("profiles.bin", Bytes(100, 1));
        r.dir.write("campaign.bin", book);
        EXPECT_EQ(r.start({option, "x"}), profile::ProfileStore::fresh(500)) << option;
        EXPECT_TRUE(fs::exists(r.profiles)) << option;
        EXPECT_FALSE(fs::exists(r.dir.path() / "profiles.bin.bad")) << option;
        EXPECT_EQ(r.err.str(), "") << option;
    }
}

TEST(LateStartup, TheImportRunsInEveryModeAndPrintsItsLine) {
    for (const bool shot : {false, true}) {
        Root r;
        fixtures::RetailCharacterFile ch;
        ch.second_name = "Orla";
        // Differs from the 500 that Root::start passes, so the check below shows that an imported
        // profile keeps the creation time from its character file.
        ch.created = 1'000'000'000;
        ch.progress = {0, 5, 0, 0, 0, 0};
        r.dir.write("chars/orla.spc", fixtures::spc_file(ch));
        // Kept as text because the printed line repeats the folder just as it was given on the
        // command line.
        const std::string folder = (r.dir.path() / "chars").string();
        std::vector<std::string> args = {"--import-characters", folder};
        if (shot)
            args.insert(args.end(), {"--shot", "x.bmp"});
        const auto s = r.start(args);
        // The exact match also shows that nothing else was printed: with no profile file in the
        // folder, the import line is the only message, with or without "--shot".
        EXPECT_EQ(r.err.str(), "imported 1 retail Registry ID(s) from " + folder + "\n");
        ASSERT_EQ(s.profiles.size(), 3u) << shot;
        EXPECT_EQ(s.profiles[2].name, "Orla");
        EXPECT_EQ(s.profiles[2].created, 1'000'000'000u);
    }
    Root r;
    // A folder that does not exist is no error: it counts as zero characters, the line is still
    // printed and the store stays fresh.
    const auto s = r.start({"--import-characters", "/nope"});
    EXPECT_EQ(r.err.str(), "imported 0 retail Registry ID(s) from /nope\n");
    EXPECT_EQ(s, profile::ProfileStore::fresh(500));
}

// An asset folder with these files.
struct Assets {
    fixtures::TempDir dir;
    void put(std::string_view path, const Bytes& bytes) const { dir.write(path, bytes); }
};

TEST(LateStartup, FontSlotsTakeTheFirstCandidateThatLoads) {
    const Bytes font = fixtures::sample_ttf();
    const Bytes garbage(600, 0x42);
    {
        Assets a;  // "font/tw.ttf" alone fills slot 3 only
        a.put("font/tw.ttf", font);
        const FontSlots slots = load_ui_fonts(a.dir.path());
        for (std::size_t i = 0; i < FONT_SLOTS; ++i)
            EXPECT_EQ(slots[i].has_value(), i == 3) << i;
        // A slot's font is named after the file without folder and extension: "font/tw.ttf"
        // becomes "tw".
        EXPECT_EQ(slots[3]->name(), "tw");
    }
    {
        Assets a;  // a garbage first slot-0 candidate falls through to the second
        a.put("webui/dist/lib/fonts/eurostile-reg.otf", garbage);
        a.put("font/eurostile-reg.ttf", font);
        const FontSlots slots = load_ui_fonts(a.dir.path());
        ASSERT_TRUE(slots[0].has_value());
        EXPECT_EQ(slots[0]->name(), "eurostile-reg");
        // Both candidates would be named "eurostile-reg", so the name cannot tell them apart. The
        // size can: the garbage has 600 bytes, and the data must be as long as the real font.
        EXPECT_EQ(slots[0]->data().size(), font.size());
        // One file may serve several slots. Slot 1 also lists one of these paths, while slot 5
        // lists neither and stays empty.
        EXPECT_TRUE(slots[1].has_value());
        EXPECT_FALSE(slots[5].has_value());
    }
    {
        Assets a;  // the last slot-0 candidate, and the second of slot 5
        a.put("font/tarrowin-regular.ttf", font);
        a.put("font/eurostileext-reg.ttf", font);
        const FontSlots slots = load_ui_fonts(a.dir.path());
        ASSERT_TRUE(slots[0].has_value());
        // Position in the candidate list decides, not the order in which the files were written.
        // Both files are candidates for slot 0, and the earlier entry wins.
        EXPECT_EQ(slots[0]->name(), "eurostileext-reg");  // the fourth candidate comes first
        EXPECT_EQ(slots[5]->name(), "eurostileext-reg");
        EXPECT_EQ(slots[4]->name(), "tarrowin-regular");
        EXPECT_EQ(slots[6]->name(), "tarrowin-regular");
    }
    {
        Assets a;  // every candidate present: slot 7 still empty
        // Candidate lists may contain empty entries. They name no file, so they are skipped when
        // the folder is filled.
        for (const auto& list : FONT_CANDIDATES)
            for (std::string_view p : list)
                if (!p.empty())
                    a.put(p, font);
        const FontSlots slots = load_ui_fonts(a.dir.path());
        for (std::size_t i = 0; i < FONT_SLOTS; ++i)
            EXPECT_EQ(slots[i].has_value(), i != 7) << i;
    }
    // With no font files at all, loading still succeeds and every slot is simply empty.
    Assets none;
    for (const auto& slot : load_ui_fonts(none.dir.path()))
        EXPECT_FALSE(slot.has_value());
}

std::string text_of(std::string_view s) { return std::string(s); }

TEST(LateStartup, HelpAndTipsFromTheAssetFolder) {
    Assets a;
    const std::string bom = "\xEF\xBB\xBF";
    // Checks several rules at once. Two byte order marks in front do not stop the parse. Entries
    // come out in key order, so "STR_HELP_1" precedes "1-1" and "1-2". The placeholder value
    // becomes an empty line that keeps its place, and the two entries sharing a key both stay, in
    // file order.
    a.dir.write("ui/help_txt.json",
                bom + bom +
                    R"([{"Key":"STR_HELP_1-2","Value":"second a"},{"Key":"STR_HELP_1","Value":"first"},)"
                    R"({"Key":"STR_HELP_1-2","Value":"second b"},{"Key":"STR_HELP_1-1","Value":"<<PLACEHOLDER>>"}])");
    // Tips, unlike help lines, keep the order of the file: "t2" stays ahead of "t1". The double
    // space in "Scout  early." is reduced to one.
    a.dir.write("ui/tips_txt.json", R"([{"Key":"t2","Value":"Build more."},{"Key":"t1","Value":"Scout  early."}])");
    std::ostringstream err;
    const LateStart late = load_late(options_of({}), Env::from({{"VORNAKEL_SAVES", (a.dir.path() / "user").string()}}),
                                     a.dir.path(), nullptr, vornakel::HotkeyData{}, err, fixed_clock);
    EXPECT_EQ(late.help_lines, (std::vector<std::string>{"first", "", "second a", "second b"}));
    EXPECT_EQ(late.tips, (std::vector<std::string>{"Build more.", "Scout early."}));

    Assets broken;
    // The first file is valid JSON of the wrong shape, the second is cut off in the middle. Either
    // way the list is empty and the rest of the late stage still completes.
    broken.dir.write("ui/help_txt.json", text_of(R"({"Key":"STR_HELP_1","Value":"not in an array"})"));
    broken.dir.write("ui/tips_txt.json", text_of("[{"));
    const LateStart empty = load_late(options_of({}), Env::from({{"VORNAKEL_SAVES", ""}}), broken.dir.path(), nullptr,
                                      vornakel::HotkeyData{}, err, fixed_clock);
    EXPECT_TRUE(empty.help_lines.empty());
    EXPECT_TRUE(empty.tips.empty());
}

TEST(LateStartup, TheLightTableIsUsedOnlyWhenItParses) {
    fixtures::anim::Lit good;
    good.images = {std::vector<fixtures::anim::Light>{{4, 5, 255, 128, 0, 32, 150}}, std::nullopt};
    const Bytes valid = fixtures::anim::write_lit(good);
    // Copies the good table, changes one field and encodes it again, so each refused row built
    // this way differs from the valid one in that field alone.
    const auto with = [&](auto change) {
        fixtures::anim::Lit l = good;
        change(l);
        return fixtures::anim::write_lit(l);
    };
    Bytes huge = valid;
    // The content in front is still the valid table; the zero bytes added behind it take the size
    // one past the limit. The padded row stops exactly at the limit and is accepted, so size alone
    // makes the difference.
    huge.resize(vornakel::LitTable::MAX_FILE + 1);
    struct Case {
        const char* name;
        // No value means the table is not added to the storage at all.
        std::optional<Bytes> file;
        bool table;
    };
    const Case cases[] = {
        {"valid", valid, true},
        {"valid, padded to 16 MiB", [&] { Bytes b = valid; b.resize(vornakel::LitTable::MAX_FILE); return b; }(), true},
        {"count 0", with([](auto& l) { l.image_count = 0; }), false},
        {"count 4,097", with([](auto& l) { l.image_count = 4097; }), false},
        {"a non-zero word at 4", with([](auto& l) { l.word4 = 1; }), false},
        {"a non-zero word at 8", with([](auto& l) { l.word8 = 1; }), false},
        {"11 bytes", Bytes(valid.begin(), valid.begin() + 11), false},
        {"16 MiB + 1", huge, false},
        {"absent", std::nullopt, false},
    };
    for (const Case& c : cases) {
        fixtures::TempDir dir;
        fixtures::FakeInstall storage;
        // Gives the storage a file in the "absent" row too, so each row opens an installation that
        // has something in it.
        storage.add("fixture/readme.txt", std::string_view("x"));
        if (c.file)
            storage.add(std::string(LIGHT_TABLE_PATH), *c.file);
        storage.write(dir.path());
        const auto install = vornakel::RetailInstall::open(dir.path());
        ASSERT_TRUE(install.has_value()) << c.name;
        const auto table = load_lit_table(&*install);
        EXPECT_EQ(table.has_value(), c.table) << c.name;
        // A wrong outcome is already reported above. This guard avoids dereferencing an empty
        // result and looks inside the table only where one is expected.
        if (table && c.table) {
            EXPECT_EQ(table->frames(0).size(), 1u) << c.name;
        }
    }
    // Having no installation is allowed and gives no table.
    EXPECT_FALSE(load_lit_table(nullptr).has_value());
}

TEST(LateStartup, CreditsFontsAreLookedUpLazily) {
    const Bytes font = fixtures::sample_ttf();
    // std::less<> lets find() take the string_view directly, without building a std::string for
    // each lookup.
    const std::map<std::string, Bytes, std::less<>> files = {
        {"b/junk.ttf", Bytes(300, 7)}, {"c/good.ttf", font}, {"d/later.ttf", font}};
    // Records each path asked for, including those not found, so the checks can see how far the
    // search went.
    std::vector<std::string> read;
    const auto reader = [&](std::string_view path) -> std::optional<Bytes> {
        read.emplace_back(path);
        const auto it = files.find(path);
        // The second branch names its type because std::nullopt and Bytes have no common type of
        // their own.
        return it == files.end() ? std::nullopt : std::optional<Bytes>(it->second);
    };
    const std::vector<std::string_view> candidates = {"a/absent.ttf", "b/junk.ttf", "c/good.ttf", "d/later.ttf"};
    const auto got = first_font(candidates, reader);
    ASSERT_TRUE(got.has_value());
    // Here the name is the whole candidate path, unlike the UI font slots, which use the bare file
    // name.
    EXPECT_EQ(got->name(), "c/good.ttf");
    // Absent and unusable files are passed over, and the search stops at the first font that
    // loads: "d/later.ttf" would load too but is not read.
    EXPECT_EQ(read, (std::vector<std::string>{"a/absent.ttf", "b/junk.ttf", "c/good.ttf"}));

    read.clear();
    const std::vector<std::string_view> hopeless = {"a/absent.ttf", "b/junk.ttf"};
    EXPECT_FALSE(first_font(hopeless, reader).has_value());
    EXPECT_EQ(read.size(), 2u);
    // An empty candidate list gives no font and is no error.
    EXPECT_FALSE(first_font({}, reader).has_value());

    // The same walk over the installation's storage.
    fixtures::TempDir dir;
    fixtures::FakeInstall storage;
    storage.add("b/junk.ttf", Bytes(300, 7));
    storage.add("c/good.ttf", font);
    storage.write(dir.path());
    const auto install = vornakel::RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value());
    const auto credits = App::credits_fallback_fonts(*install, candidates);
    ASSERT_TRUE(credits.has_value());
    EXPECT_EQ(credits->name(), "c/good.ttf");
    EXPECT_FALSE(App::credits_fallback_fonts(*install, hopeless).has_value());
}

TEST(LateStartup, BindingsComeFromTheDataRootTwice) {
    fixtures::TempDir dir;
    fixtures::HotkeysFile file;
    // The position in the list is the action's number. Code 0 unbinds action 0, 'k' binds action
    // 1, and action 2 lies past the end of the list, so it keeps its default.
    file.codes = {0, 'k'};
    dir.write("hotkeys.bin", fixtures::hotkeys_bin(file));
    vornakel::HotkeyData hk;
    vornakel::ActionDef a;
    a.default_text = "a";
    a.default_code = 'a';
    // All three actions share the default 'a', so any difference in the result must come from the
    // file.
    hk.actions = {{0, a}, {1, a}, {2, a}};
    std::ostringstream err;
    const LateStart late = load_late(options_of({}), Env::from({{"VORNAKEL_SAVES", dir.path().string()}}),
                                     dir.path(), nullptr, hk, err, fixed_clock);
    // A code from the file gets an upper-case label, so 'k' (107) shows as U'K'. The untouched
    // default keeps the label from its own text, U'a' with code 97.
    const vornakel::Bindings expected = {std::nullopt, vornakel::KeyBind{U'K', 107}, vornakel::KeyBind{U'a', 97}};
    EXPECT_EQ(late.hotkey_bindings, expected);
    // The second copy holds the bindings as last saved. It starts equal to the current ones, so a
    // fresh start shows no unsaved change.
    EXPECT_EQ(late.saved_hotkey_bindings, expected);
    EXPECT_EQ(err.str(), "");
}

// The whole start-up on the fixture installation, its data root holding the player's files.
struct FullRun {
    // Declared first because the three paths below are built from it.
    fixtures::TempDir dir;
    fs::path install = dir.path() / "install";
    fs::path cache = dir.path() / "cache";
    fs::path user = dir.path() / "user";
    // The cells belong to this object rather than to start(), so a test can still look into them
    // after the run, as the full start-up test does with hotkeys.
    vornakel::OnceCell<vornakel::button_sets::Sets> sets;
    vornakel::OnceCell<vornakel::RawData> hotkeys;
    std::ostringstream err;

    FullRun() { fixtures::write_fixture_install(install); }

    // Can be called with extra options, which go after the fixed install and cache paths. HOME and
    // the data root both lie in the temporary folder, keeping the run away from the real user's
    // files.
    std::expected<Startup, int> start(std::vector<std::string> extra) {
        std::vector<std::string> args = {"--install", install.string(), "--cache", cache.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const Env env = Env::from({{"HOME", dir.path().string()}, {"VORNAKEL_SAVES", user.string()}});
        return run_startup(options_of(args, env), env, vornakel::StartupIo{err, false, [](const auto&) {}},
                           StartupCells{sets, hotkeys}, fixed_clock);
    }
};

TEST(LateStartup, TheFullStartUpHandsOnEveryValue) {
    FullRun r;
    fixtures::HotkeysFile file;
    file.codes = {0, 0, 0, 'x'};
    // Must be written before start(), since the bindings are read during start-up.
    fixtures::write_file(r.user / "hotkeys.bin", fixtures::hotkeys_bin(file));
    const auto s = r.start({"--import-characters", "/nope"});
    ASSERT_TRUE(s.has_value()) << r.err.str();
    // Only the end of the output is compared, so earlier lines may change freely. The order
    // matters, though: the import line must come after the campaign and menu lines.
    EXPECT_TRUE(r.err.str().ends_with("campaign: 3 missions, 0 melee maps\nmenu: space layers unavailable (install without glue/mainmenu webm)\nimported 0 retail Registry ID(s) from /nope\n"))
        << r.err.str();
    const LateStart& late = s->late;
    // The fixture installation's panel binds actions 1 and 3; the file unbinds 1 and rebinds 3.
    ASSERT_NE(r.hotkeys.get(), nullptr);
    const vornakel::Bindings defaults = vornakel::HotkeyData::build(*r.hotkeys.get()).default_bindings();
    ASSERT_EQ(defaults.size(), 4u);
    // Shows that action 1 has a default; its empty entry in the expected list is then the work of
    // the zero in the file, not of a missing binding.
    ASSERT_TRUE(defaults[1].has_value());
    const vornakel::Bindings expected = {std::nullopt, std::nullopt, std::nullopt, vornakel::KeyBind{U'X', 120}};
    EXPECT_EQ(late.hotkey_bindings, expected);
    EXPECT_EQ(late.saved_hotkey_bindings, expected);
    EXPECT_TRUE(late.profiles_persistent);
    EXPECT_EQ(late.profiles, profile::ProfileStore::fresh(fixed_clock()));
    // The saved bytes are the store in its file form, taken at start-up, against which later
    // changes can be told.
    EXPECT_EQ(late.saved_profile_bytes, late.profiles.to_bytes());
    EXPECT_EQ(late.presentation_rng, static_cast<std::uint32_t>(fixed_clock()));
    EXPECT_TRUE(late.startup_tips_allowed);
    EXPECT_FALSE(late.lit_table.has_value());  // the fixture storage has no "anim/main.lit"
}

TEST(LateStartup, TheSnapshotFollowsTheImport) {
    FullRun r;
    fixtures::RetailCharacterFile ch;
    ch.second_name = "Orla";
    r.dir.write("chars/orla.spc", fixtures::spc_file(ch));
    const auto s = r.start({"--import-characters", (r.dir.path() / "chars").string(), "--shot", "x.bmp"});
    ASSERT_TRUE(s.has_value()) << r.err.str();
    EXPECT_FALSE(s->late.profiles_persistent);
    EXPECT_FALSE(s->late.startup_tips_allowed);
    ASSERT_EQ(s->late.profiles.profiles.size(), 3u);
    // The snapshot must be taken after the import. Taken earlier, it would hold two profiles
    // instead of three and the bytes would differ.
    EXPECT_EQ(s->late.saved_profile_bytes, s->late.profiles.to_bytes());
    EXPECT_EQ(s->late.portrait, (std::array<std::uint32_t, 3>{0, 0, 0xFFFF'FFFFu}));
}

// Content and modification time together: a file rewritten with the same bytes would show up in
// the time alone.
struct FileState {
    Bytes bytes;
    struct timespec mtime {};
};

FileState state_of(const fs::path& p) {
    FileState s;
    const auto bytes = vornakel::read_file(p);
    // A failed read or stat is reported but does not stop the helper, which then returns empty
    // bytes or a zero time.
    EXPECT_TRUE(bytes.has_value()) << p;
    s.bytes = bytes.value_or(Bytes{});
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    s.mtime = st.st_mtim;
    return s;
}

TEST(LateStartupProgram, AScreenshotRunLeavesTheProfileFileAlone) {
    fixtures::TempDir dir;
    fixtures::write_fixture_install(dir.path() / "install");
    const fs::path user = dir.path() / "user";
    profile::ProfileStore stored = profile::ProfileStore::fresh(3);
    ASSERT_TRUE(stored.create("Ada", 4).has_value());
    fs::create_directories(dir.path() / "work");
    fs::create_directories(dir.path() / "scratch");
    // Starts the real program with the same install, cache and user folders each time, so what one
    // run leaves in the user folder is there for the next.
    const auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"--install", (dir.path() / "install").string(), "--cache",
                                         (dir.path() / "cache").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return fixtures::run_program(fs::path(VK_BINARY_DIR) / "qm_view", args,
                                     {"HOME=" + dir.path().string(), "VORNAKEL_SAVES=" + user.string()},
                                     dir.path() / "work", dir.path() / "scratch");
    };
    // A good file and one the store refuses: a persistent run would move the latter aside.
    for (const Bytes& content : {stored.to_bytes(), Bytes(64, 0x33)}) {
        fixtures::write_file(user / "profiles.bin", content);
        // The two entries are access time and modification time. A time far in the past makes any
        // rewrite visible, even one that follows within the file system's time resolution.
        struct timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (user / "profiles.bin").c_str(), old, 0), 0);
        // Read back after setting the time, so the comparison uses the values the file system
        // really stored.
        const FileState before = state_of(user / "profiles.bin");
        const auto r = run({"--shot", (dir.path() / "x.bmp").string()});
        EXPECT_EQ(r.status, 0) << r.err;
        const FileState after = state_of(user / "profiles.bin");
        EXPECT_EQ(after.bytes, before.bytes);
        EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
        EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
        EXPECT_FALSE(fs::exists(user / "profiles.bin.bad"));
    }
    // The same refused file without "--shot" is kept aside (the window then finds no display).
    const auto r = run({});
    // Status 1 comes from the missing display, not from the damaged file. The file has been moved
    // even so, which shows that the profile step runs before the window is opened.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.err.ends_with(fixtures::NO_WINDOW_LINE)) << r.err;
    EXPECT_FALSE(fs::exists(user / "profiles.bin"));
    EXPECT_TRUE(fs::exists(user / "profiles.bin.bad"));
}

}  // namespace
}  // namespace qm_view
