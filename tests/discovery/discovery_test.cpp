/*
 * Checks what start-up decides before the game opens: which language to use, where user files go,
 * and which folder holds the installed data. Variables are handed over as maps through Env::from
 * and files are mostly put in temporary folders, so the user's own settings play no part. The
 * search tests replace the real installation by a small probe that records which folders it was
 * asked to open. A shared helper runs the search with that probe and collects the result, the
 * error text and the number of windows shown.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixtures/fifo.hpp"
#include "fixtures/temp_dir.hpp"
#include "retail_discovery.hpp"
#include "user_folders.hpp"

namespace vornakel {
namespace {

using retail::InstallSearchArgs;

// Any input must end in a usable code, so an unknown name, a region without its own entry such as
// fr_CA, an empty string and invalid UTF-8 become enus. White space, including the Unicode kinds,
// is trimmed only at the ends. Lowering covers ASCII letters alone, which is why the all-capitals
// Spanish name with its Ñ is not recognised.
TEST(NormalizeLocale, CodesRegionFormsAndNames) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"enus", "enus"},
        {"deDE", "dede"},
        {"deDE\n", "dede"},
        {"  frFR \t", "frfr"},
        {"\xE3\x80\x80jaJP\xC2\xA0", "jajp"},  // ideographic space, no-break space
        {"nola", "nola"},
        {"en-US", "enus"},
        {"pt_BR", "ptbr"},
        {"zh-Hant", "zhtw"},
        {"zh-Hans", "zhcn"},
        {"es-419", "esmx"},
        {"es-MX", "esmx"},
        {"fr_CA", "enus"},
        {"ZH", "zhcn"},
        {"Deutsch", "dede"},
        {"FRENCH", "frfr"},
        {"Espa\xC3\xB1ol - Latino", "esmx"},
        {"espa\xC3\xB1ol - espa\xC3\xB1" "a", "eses"},
        {"Espanol - Espana", "eses"},
        {"espa\xC3\xB1ol", "enus"},
        {"ESPA\xC3\x91OL - LATINO", "enus"},  // a non-ASCII capital is not lowered
        {"Fran\xC3\xA7" "ais", "frfr"},
        {"Portugu\xC3\xAAs", "ptbr"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "jajp"},
        {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "kokr"},
        {"\xD1\x80\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9", "ruru"},
        {"\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87", "zhcn"},
        {"\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87", "zhtw"},
        {"traditional", "zhtw"},
        {"latam", "esmx"},
        {"polski", "plpl"},
        {"Italiano", "itit"},
        {"Korean", "kokr"},
        {"ja", "jajp"},
        {"english", "enus"},
        {"", "enus"},
        {"klingon", "enus"},
        {"\xFF\xFE", "enus"},
        {"de de", "enus"},  // a space keeps the lowered text, which is no spelling
    };
    for (const Case& c : cases)
        EXPECT_EQ(retail::normalize_locale(c.in), c.out) << c.in;
}

// The first source that is present decides, even when its value is useless: an empty variable
// gives enus and the deDE in the saved file is not consulted. A variable that is not valid UTF-8
// counts as absent, so there the search does go on to the file.
TEST(StartupLocale, OptionThenVariableThenSavedFile) {
    fixtures::TempDir saves;
    // The trailing newline must be trimmed before the code is looked up.
    saves.write("locale.txt", std::string_view("deDE\n"));
    const std::string dir = saves.path().string();
    struct Case {
        const char* name;
        std::optional<std::string> option;
        std::map<std::string, std::string> env;
        std::string want;
    };
    const Case cases[] = {
        {"option wins", "frFR", {{"VORNAKEL_LOCALE", "itIT"}, {"VORNAKEL_SAVES", dir}}, "frfr"},
        {"variable next", std::nullopt, {{"VORNAKEL_LOCALE", "itIT"}, {"VORNAKEL_SAVES", dir}},
         "itit"},
        {"empty variable is used", std::nullopt,
         {{"VORNAKEL_LOCALE", ""}, {"VORNAKEL_SAVES", dir}}, "enus"},
        {"non-UTF-8 variable is unset", std::nullopt,
         {{"VORNAKEL_LOCALE", "\xFF"}, {"VORNAKEL_SAVES", dir}}, "dede"},
        {"saved file", std::nullopt, {{"VORNAKEL_SAVES", dir}}, "dede"},
        {"no file", std::nullopt, {{"VORNAKEL_SAVES", dir + "/missing"}}, "enus"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(retail::startup_locale(c.option, Env::from(c.env)), c.want) << c.name;
}

// One bad byte rejects the whole file; the readable "de" before it is not used.
TEST(StartupLocale, SavedFileThatIsNotUtf8GivesEnglish) {
    fixtures::TempDir saves;
    const Bytes bad = {'d', 'e', 0xFF};
    saves.write("locale.txt", bad);
    EXPECT_EQ(retail::startup_locale(std::nullopt,
                                     Env::from({{"VORNAKEL_SAVES", saves.path().string()}})),
              "enus");
}

// A locale file that is no regular file (here a pipe no one writes) must not stall start-up.
TEST(StartupLocale, SavedFileThatIsAPipeGivesEnglishAtOnce) {
    // Opening a pipe for reading normally blocks until someone opens it for writing, so the reader
    // has to notice the file type or open without blocking. The last check confirms that no reader
    // was left waiting.
    fixtures::TempDir saves;
    fixtures::Fifo fifo(saves.path() / "locale.txt");
    EXPECT_EQ(retail::startup_locale(std::nullopt,
                                     Env::from({{"VORNAKEL_SAVES", saves.path().string()}})),
              "enus");
    EXPECT_FALSE(fifo.reader_blocked());
}

// XDG_CACHE_HOME wins over HOME, but only when it is an absolute path in valid UTF-8.
// VORNAKEL_SAVES moves the locale file alone and leaves the cache root where it was.
TEST(UserFolders, CacheRootAndSavedLocalePath) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::string root;
        std::string locale_file;
    };
    const Case cases[] = {
        {"XDG_CACHE_HOME", {{"XDG_CACHE_HOME", "/x/cache"}, {"HOME", "/h"}}, "/x/cache/vornakel",
         "/x/cache/vornakel/locale.txt"},
        {"HOME", {{"HOME", "/h"}}, "/h/.cache/vornakel", "/h/.cache/vornakel/locale.txt"},
        {"empty XDG_CACHE_HOME ignored", {{"XDG_CACHE_HOME", ""}, {"HOME", "/h"}},
         "/h/.cache/vornakel", "/h/.cache/vornakel/locale.txt"},
        {"relative XDG_CACHE_HOME ignored", {{"XDG_CACHE_HOME", "rel/c"}, {"HOME", "/h"}},
         "/h/.cache/vornakel", "/h/.cache/vornakel/locale.txt"},
        {"non-UTF-8 XDG_CACHE_HOME unset", {{"XDG_CACHE_HOME", "/\xFF"}, {"HOME", "/h"}},
         "/h/.cache/vornakel", "/h/.cache/vornakel/locale.txt"},
        {"VORNAKEL_SAVES for the locale file", {{"HOME", "/h"}, {"VORNAKEL_SAVES", "/s"}},
         "/h/.cache/vornakel", "/s/locale.txt"},
    };
    for (const Case& c : cases) {
        const Env env = Env::from(c.env);
        EXPECT_EQ(retail::user_cache_root(env).string(), c.root) << c.name;
        EXPECT_EQ(saved_locale_path(env).string(), c.locale_file) << c.name;
    }
    // Neither variable usable: below the temporary folder.
    EXPECT_EQ(retail::user_cache_root(Env::from({{"HOME", "\xC3"}})),
              std::filesystem::temp_directory_path() / "vornakel");
}

// The order is part of the contract, as the search takes the first folder that opens. Without a
// usable HOME the three entries below it are left out, rather than built from an empty path.
TEST(UserFolders, DefaultInstallCandidates) {
    const auto with_home = retail::default_install_candidates(Env::from({{"HOME", "/h"}}));
    const std::vector<std::filesystem::path> want = {
        "/opt/Quellmark",
        "/usr/local/games/Quellmark",
        "/h/.wine/drive_c/Program Files (x86)/Quellmark",
        "/h/.wine/drive_c/Program Files/Quellmark",
        "/h/Quellmark",
    };
    EXPECT_EQ(with_home, want);
    const std::vector<std::filesystem::path> two(want.begin(), want.begin() + 2);
    EXPECT_EQ(retail::default_install_candidates(Env::from({})), two);
    EXPECT_EQ(retail::default_install_candidates(Env::from({{"HOME", "/\xFF"}})), two);
}

// An installation stand-in: a folder with "Data/data" and a marker file opens; anything else
// fails with the text a real open gives for a missing data folder.
struct FakeInstall {
    std::string folder;
};

// Records a folder before looking at it, so failed attempts appear in the list too. It tells a
// missing data folder from a damaged one, because the search treats these differently for the
// default folders.
struct Probe {
    std::vector<std::string> opened;
    std::expected<FakeInstall, std::string> operator()(const std::string& folder) {
        opened.push_back(folder);
        const std::filesystem::path data = std::filesystem::path(folder) / "Data" / "data";
        if (!std::filesystem::is_directory(data))
            return std::unexpected("missing retail file: " + data.string());
        if (!std::filesystem::exists(data / "good"))
            return std::unexpected(std::string("retail data is damaged"));
        return FakeInstall{folder};
    }
};

struct SearchRun {
    std::expected<FakeInstall, int> result;
    std::string err;
    int windows = 0;
    std::vector<std::string> opened;
};

// Runs one search with the given variables only. The window callback counts its calls and keeps
// the lines, so no real window opens.
SearchRun run_search(const InstallSearchArgs& args, std::map<std::string, std::string> env) {
    // Called through a lambda that captures it by reference, so the folders are recorded in this
    // object and can be read after the search.
    Probe probe;
    std::ostringstream err;
    int windows = 0;
    std::array<std::string, 4> shown;
    auto result = retail::search_install<FakeInstall>(
        args, Env::from(std::move(env)), err,
        [&](const std::array<std::string, 4>& lines) {
            ++windows;
            shown = lines;
        },
        [&](const std::string& f) { return probe(f); });
    // The text is compared only if a window was shown; otherwise the array still holds empty
    // strings.
    if (windows) {
        EXPECT_EQ(shown, (std::array<std::string, 4>{
                             "Quellmark: Lumivar was not found.", "",
                             "Start Vornakel with --install <Quellmark folder>",
                             "or set QM_INSTALL to that folder."}));
    }
    return {std::move(result), err.str(), windows, probe.opened};
}

// The same four lines as in the window, each ended by a newline, so the wording has to change in
// both places together.
const std::string NOT_FOUND =
    "Quellmark: Lumivar was not found.\n\nStart Vornakel with --install <Quellmark folder>\n"
    "or set QM_INSTALL to that folder.\n";

// A folder named by the option is a firm choice. When it fails, the search reports the reason and
// gives exit code 2, although QM_INSTALL points to a folder that would open, and no window
// appears.
TEST(InstallSearch, OptionFolderIsOpenedWithoutFallback) {
    fixtures::TempDir t;
    t.write("good/Data/data/good", std::string_view("x"));
    std::filesystem::create_directories(t.path() / "broken");
    const std::string good = (t.path() / "good").string();
    const std::string broken = (t.path() / "broken").string();

    auto r = run_search({.install = broken}, {{"QM_INSTALL", good}});
    ASSERT_FALSE(r.result);
    EXPECT_EQ(r.result.error(), 2);
    EXPECT_EQ(r.err, "cannot open retail install " + broken + ": missing retail file: " + broken +
                         "/Data/data\n");
    EXPECT_EQ(r.windows, 0);
    EXPECT_EQ(r.opened, std::vector<std::string>{broken});

    auto ok = run_search({.install = good}, {});
    ASSERT_TRUE(ok.result);
    EXPECT_EQ(ok.result->folder, good);
    EXPECT_EQ(ok.err, "");
}

// The variables are tried as QM_INSTALL, VORNAKEL_INSTALL, QUELLMARK_HOME. A folder that fails is
// passed over without a message, and a value that is not UTF-8 is not even opened. Unlike the
// default folders, a folder from a variable is opened without checking for its data first, so
// "/nonexistent" is in the list.
TEST(InstallSearch, EnvironmentVariablesInOrderFailuresSilent) {
    fixtures::TempDir t;
    t.write("good/Data/data/good", std::string_view("x"));
    t.write("damaged/Data/data/other", std::string_view("x"));
    const std::string good = (t.path() / "good").string();
    const std::string damaged = (t.path() / "damaged").string();
    // This folder is never created, so nothing can be found below HOME.
    const std::string home = (t.path() / "home").string();

    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        // The folder that wins is listed twice, since it is opened again after the attempt that
        // succeeded.
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"broken QM_INSTALL, good VORNAKEL_INSTALL",
         {{"QM_INSTALL", damaged}, {"VORNAKEL_INSTALL", good}, {"HOME", home}},
         {damaged, good, good}},
        {"QUELLMARK_HOME last",
         {{"QM_INSTALL", "/nonexistent"}, {"QUELLMARK_HOME", good}, {"HOME", home}},
         {"/nonexistent", good, good}},
        {"non-UTF-8 value passed over",
         {{"QM_INSTALL", good + "\xFF"}, {"VORNAKEL_INSTALL", good}, {"HOME", home}},
         {good, good}},
        {"first success ends the search",
         {{"QM_INSTALL", good}, {"VORNAKEL_INSTALL", damaged}, {"HOME", home}}, {good, good}},
    };
    for (const Case& c : cases) {
        auto r = run_search({}, c.env);
        ASSERT_TRUE(r.result) << c.name;
        EXPECT_EQ(r.result->folder, good) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.opened, c.opened) << c.name;
    }
}

// The two system folders come before those below HOME, so the expected list assumes that neither
// has a Data/data folder on the machine running the test.
TEST(InstallSearch, DefaultFoldersBelowHome) {
    fixtures::TempDir t;
    const std::filesystem::path home = t.path();
    // The x86 wine folder has no data folder (not opened), the next one is damaged (opened,
    // dropped), the last one works.
    std::filesystem::create_directories(home / ".wine/drive_c/Program Files (x86)/Quellmark");
    t.write(".wine/drive_c/Program Files/Quellmark/Data/data/other", std::string_view("x"));
    t.write("Quellmark/Data/data/good", std::string_view("x"));
    auto r = run_search({}, {{"HOME", home.string()}});
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.result->folder, (home / "Quellmark").string());
    EXPECT_EQ(r.err, "");
    const std::string wine = (home / ".wine/drive_c/Program Files/Quellmark").string();
    const std::string last = (home / "Quellmark").string();
    EXPECT_EQ(r.opened, (std::vector<std::string>{wine, last, last}));
}

// A screenshot run must not wait for a user, so it gets the printed text and the error code but no
// window. Both settings are tried with no variables at all, and with an empty home plus a
// QM_INSTALL that does not exist. The system folders must hold no installation here either.
TEST(InstallSearch, NothingFoundPrintsTheLinesAndShowsTheWindowUnlessShot) {
    fixtures::TempDir t;
    const std::string empty_home = t.path().string();
    for (bool shot : {false, true}) {
        for (const auto& env : {std::map<std::string, std::string>{},
                                std::map<std::string, std::string>{{"HOME", empty_home},
                                                                   {"QM_INSTALL", "/nope"}}}) {
            InstallSearchArgs args;
            args.shot = shot;
            auto r = run_search(args, env);
            ASSERT_FALSE(r.result);
            EXPECT_EQ(r.result.error(), 2);
            EXPECT_EQ(r.err, NOT_FOUND);
            EXPECT_EQ(r.windows, shot ? 0 : 1);
        }
    }
}

}  // namespace
}  // namespace vornakel
