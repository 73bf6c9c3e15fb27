// The start-up stage in one process: the locale, the installation search and the cache folder,
// on the fixture installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "asset_cache.hpp"
#include "fixtures/install.hpp"
#include "fixtures/temp_dir.hpp"
#include "retail_startup.hpp"

namespace vornakel {
namespace {

namespace fs = std::filesystem;

// Members are initialised in the order they are declared, so dir must stay above install and home,
// whose initialisers call dir.path(). Nothing here creates the home folder; it is just a path
// inside the temporary one.
struct Stage {
    fixtures::TempDir dir;
    fs::path install = dir.path() / "install";
    fs::path home = dir.path() / "home";
    int windows = 0;
    std::ostringstream err;

    Stage() { fixtures::write_fixture_install(install); }

    // Runs the stage once with the given arguments and variables. The arguments must be ones that
    // LaunchOptions::parse accepts, because the parsed options are dereferenced below whatever the
    // check reported.
    std::expected<RetailStartup, int> run(const std::vector<std::string>& args,
                                          std::map<std::string, std::string> env) {
        // Output and counter start afresh, so a second run on the same Stage can compare its whole
        // error text and expect zero windows after an earlier run showed one.
        err.str("");
        windows = 0;
        // The map is still needed for the start itself, so it is passed on unmoved here and given
        // away in the last statement.
        auto options = LaunchOptions::parse(args, Env::from(env));
        EXPECT_TRUE(options.has_value());
        // The callback just counts its calls in this Stage, which lets a test check that the
        // window was asked for without one being opened here.
        return start_retail(*options, Env::from(std::move(env)),
                            StartupIo{err, false, [this](const auto&) { ++windows; }});
    }
};

TEST(StartRetail, GivesTheCacheAndTheFoldersDerivedFromIt) {
    Stage s;
    const fs::path cache = s.dir.path() / "cache";
    // The three folder options point at /elsewhere on purpose: the results below must still come
    // from the cache folder, so these options have to lose against it.
    auto r = s.run({"--install", s.install.string(), "--cache", cache.string(), "--assets",
                    "/elsewhere", "--maps", "/elsewhere", "--tiles", "/elsewhere"},
                   {{"HOME", s.home.string()}});
    ASSERT_TRUE(r.has_value()) << s.err.str();
    EXPECT_EQ(r->locale, "enus");
    EXPECT_EQ(r->install.locale, "enus");
    EXPECT_EQ(r->install.root, s.install);
    EXPECT_EQ(r->cache_dir, cache);
    EXPECT_EQ(r->asset_dir, cache);
    EXPECT_EQ(r->maps_dir, cache / "maps");
    EXPECT_EQ(r->tileset_dir, cache / "TileSet");
    EXPECT_TRUE(retail::cache_is_complete(cache, "enus", r->install.build_key));
    // Checking just the end of the text leaves room for other messages before the final line.
    EXPECT_TRUE(s.err.str().ends_with("retail assets: " + cache.string() + "\n")) << s.err.str();
}

// Walks down the order of locale sources: option, variable, locale.txt in the saves folder, then
// enus. The cases share one Stage and one cache root, so folders made for earlier locales are
// still there for later ones.
TEST(StartRetail, LocalePrecedence) {
    Stage s;
    const fs::path saves = s.dir.path() / "saves";
    // Mixed case and a line break are written deliberately; the expected "itit" shows that both
    // are normalised.
    fixtures::write_file(saves / "locale.txt", Bytes{'i', 't', 'I', 'T', '\n'});
    const fs::path xdg = s.dir.path() / "xdg";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string locale;
    };
    const std::map<std::string, std::string> base = {{"VORNAKEL_SAVES", saves.string()},
                                                     {"XDG_CACHE_HOME", xdg.string()}};
    // map::insert leaves existing keys alone, so a value in extra would win over the same key in
    // base.
    auto with = [&](std::map<std::string, std::string> extra) {
        extra.insert(base.begin(), base.end());
        return extra;
    };
    // An empty variable counts as a choice and gives enus although the file says itit, while one
    // with an invalid byte falls through to the file. Unknown option text likewise ends at enus
    // and does not go on to the file.
    const Case cases[] = {
        {"option over everything", {"--locale", "frFR"}, with({{"VORNAKEL_LOCALE", "dede"}}),
         "frfr"},
        {"--language is the same option", {"--language", "Deutsch"},
         with({{"VORNAKEL_LOCALE", "eses"}}), "dede"},
        {"variable over the file", {}, with({{"VORNAKEL_LOCALE", "ruRU"}}), "ruru"},
        {"empty variable: enus without the file", {}, with({{"VORNAKEL_LOCALE", ""}}), "enus"},
        {"non-UTF-8 variable counts as unset", {}, with({{"VORNAKEL_LOCALE", "de\xFF"}}), "itit"},
        {"the file", {}, base, "itit"},
        {"no file: enus", {}, {{"XDG_CACHE_HOME", xdg.string()}}, "enus"},
        {"unknown option text: enus", {"--locale", "klingon"}, base, "enus"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--install", s.install.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = s.run(args, c.env);
        ASSERT_TRUE(r.has_value()) << c.name << ": " << s.err.str();
        EXPECT_EQ(r->locale, c.locale) << c.name;
        EXPECT_EQ(r->install.locale, c.locale) << c.name;
        // The default cache folder carries the locale unless it is English.
        const std::string name = r->cache_dir.filename().string();
        EXPECT_EQ(r->cache_dir.parent_path(), xdg / "vornakel") << c.name;
        EXPECT_TRUE(name.starts_with("retail-")) << name;
        // The search starts at index 7, the length of "retail-", so the dash of the prefix is not
        // taken for the one before a locale.
        if (c.locale == "enus")
            EXPECT_EQ(name.find('-', 7), std::string::npos) << c.name << ": " << name;
        else
            EXPECT_TRUE(name.ends_with("-" + c.locale)) << c.name << ": " << name;
        EXPECT_TRUE(retail::cache_is_complete(r->cache_dir, c.locale, r->install.build_key)) << c.name;
    }
}

// The first variable names a folder that exists but holds no usable installation. The search must
// move on to the next one and print nothing that mentions the bad folder.
TEST(StartRetail, ABrokenVariableIsPassedOverSilently) {
    Stage s;
    fixtures::write_file(s.dir.path() / "broken/Data/data/junk", Bytes{'x'});
    auto r = s.run({}, {{"HOME", s.home.string()},
                        {"QM_INSTALL", (s.dir.path() / "broken").string()},
                        {"VORNAKEL_INSTALL", s.install.string()},
                        {"VORNAKEL_CACHE", (s.dir.path() / "cache").string()}});
    ASSERT_TRUE(r.has_value()) << s.err.str();
    EXPECT_EQ(r->install.root, s.install);
    EXPECT_EQ(s.err.str().find("broken"), std::string::npos) << s.err.str();
    EXPECT_EQ(s.windows, 0);
}

// QM_INSTALL names a good installation here, so the run would succeed if the search went on after
// the option failed.
TEST(StartRetail, TheInstallOptionAloneIsTried) {
    Stage s;
    const fs::path nowhere = s.dir.path() / "nowhere";
    auto r = s.run({"--install", nowhere.string()},
                   {{"HOME", s.home.string()}, {"QM_INSTALL", s.install.string()},
                    {"VORNAKEL_CACHE", (s.dir.path() / "cache").string()}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), 2);
    EXPECT_EQ(s.err.str(), "cannot open retail install " + nowhere.string() +
                               ": missing retail file: " + (nowhere / "Data/data").string() +
                               "\n");
    // A failed open must come before any work on the cache, so no folder may be left behind.
    EXPECT_FALSE(fs::exists(s.dir.path() / "cache"));
    EXPECT_EQ(s.windows, 0);
}

TEST(StartRetail, NotFoundShowsTheWindowUnlessAShotIsAsked) {
    Stage s;
    const std::string lines =
        "Quellmark: Lumivar was not found.\n\nStart Vornakel with --install <Quellmark folder>\n"
        "or set QM_INSTALL to that folder.\n";
    // HOME lies in the temporary folder, which keeps the tester's real home out of the search.
    const std::map<std::string, std::string> env = {
        {"HOME", s.home.string()}, {"QM_INSTALL", (s.dir.path() / "none").string()}};

    auto windowed = s.run({}, env);
    ASSERT_FALSE(windowed.has_value());
    EXPECT_EQ(windowed.error(), 2);
    EXPECT_EQ(s.err.str(), lines);
    EXPECT_EQ(s.windows, 1);

    // Same environment and same text as before; asking for a shot changes just the window count,
    // which run has set back to zero.
    auto shot = s.run({"--shot", (s.dir.path() / "x.bmp").string()}, env);
    ASSERT_FALSE(shot.has_value());
    EXPECT_EQ(shot.error(), 2);
    EXPECT_EQ(s.err.str(), lines);
    EXPECT_EQ(s.windows, 0);
}

}  // namespace
}  // namespace vornakel
