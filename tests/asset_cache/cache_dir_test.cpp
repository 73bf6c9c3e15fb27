// Where the cache lies, its stamp, and the start-up step around the rebuild.
#include <sys/stat.h>

#include <sstream>

#include "fixtures/fifo.hpp"
#include "helpers.hpp"

using namespace asset_test;
namespace retail = vornakel::retail;
using vornakel::Env;

namespace {

// The first eight characters, 00112233, reappear in the default folder names expected further
// down.
const std::string BUILD = "00112233445566778899aabbccddeeff";
// Spelled out in full so that a change to any word of the stamp fails a test. The pieces join into
// one line whose only line feed is the last byte, and the locale and build inside it must agree
// with "enus" and BUILD.
const std::string STAMP_ENUS =
    "vornakel retail cache v28 (locale enus) (build 00112233445566778899aabbccddeeff) (cinematic subtitles, help / save / load dialogs + "
    "help text, startup tips text, end mission menu + prompts, map trigger sounds, creep edges, "
    "objectives/tips dialogs, hd console dlg, hd hud art, minimap layout, hd terrain, consoles + "
    "krc skins, pimbrook hud, announcers, classic sd voices, menus, cinematics, fonts, ui layouts, "
    "campaign console, palcs backdrop, phist popup, campaign prompt, glue small font, create "
    "variants, chat + toon registry, login/load list plates, swish-out sound, retail mission "
    "titles, rescue sounds, ready rooms, score backdrops + icons)\n";

// Keeps the nanoseconds, which the comparison of unchanged files relies on. If stat fails, the
// test is marked failed but continues with a zero time.
struct timespec mtime_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mtim;
}

}  // namespace

TEST(CacheStamp, TextIsExactAndNamesTheLocaleAndTheBuild) {
    EXPECT_EQ(retail::cache_stamp_text("enus", BUILD), STAMP_ENUS);
    std::string dede = STAMP_ENUS;
    // Only the first match may be replaced. The locale comes first in the text, while the word
    // "menus" further on contains the same four letters.
    dede.replace(dede.find("enus"), 4, "dede");
    EXPECT_EQ(retail::cache_stamp_text("dede", BUILD), dede);
}

// The stamp text of a fixture installation's cache.
std::string stamp_of(const Installed& in) {
    // Reads the locale and build key at the time of the call, so a test that alters
    // in.install->locale gets the stamp for the new locale. in.install must hold an installation,
    // which the callers assert first.
    return retail::cache_stamp_text(in.install->locale, in.install->build_key);
}

TEST(CacheStamp, OnlyTheExactBytesMakeACacheComplete) {
    fx::TempDir dir;
    struct Case {
        const char* name;
        // nullopt means that no stamp file is written, while an empty string writes a file of zero
        // bytes. Neither makes the cache complete.
        std::optional<std::string> stamp;
        bool complete;
    } cases[] = {
        {"exact", STAMP_ENUS, true},
        {"no final line feed", STAMP_ENUS.substr(0, STAMP_ENUS.size() - 1), false},
        {"extra line", STAMP_ENUS + "\n", false},
        {"older version", std::string(STAMP_ENUS).replace(STAMP_ENUS.find("v28"), 3, "v27"), false},
        {"other locale", retail::cache_stamp_text("frfr", BUILD), false},
        {"other build", retail::cache_stamp_text("enus", "ffeeddccbbaa99887766554433221100"), false},
        {"upper-case build key", retail::cache_stamp_text("enus", "00112233445566778899AABBCCDDEEFF"), false},
        {"empty", std::string(), false},
        {"absent", std::nullopt, false},
    };
    for (const Case& c : cases) {
        // One folder per case keeps a stamp from leaking into the next one. The "exact" folder
        // holds nothing but its stamp and still counts as complete, so completeness says nothing
        // about the other files in a cache.
        fs::path folder = dir.path() / c.name;
        fs::create_directories(folder);
        if (c.stamp)
            dir.write(std::string(c.name) + "/.complete", *c.stamp);
        EXPECT_EQ(retail::cache_is_complete(folder, "enus", BUILD), c.complete) << c.name;
    }
    // A folder in place of the stamp file is unreadable: stale.
    fs::create_directories(dir.path() / "dir/.complete");
    EXPECT_FALSE(retail::cache_is_complete(dir.path() / "dir", "enus", BUILD));
    // So is a pipe, which is never waited on.
    fx::Fifo pipe(dir.path() / "pipe/.complete");
    EXPECT_FALSE(retail::cache_is_complete(dir.path() / "pipe", "enus", BUILD));
    EXPECT_FALSE(pipe.reader_blocked());
}

TEST(CacheFolder, NameTakesEightCharactersOfTheKeyAndTheLocaleUnlessEnglish) {
    // The limit of eight counts characters, not bytes: the two-byte "\xc3\xa9" is one character,
    // so seven digits follow it. Shorter keys are taken whole, and an empty key still gives
    // "retail-".
    struct Case {
        std::string key, locale, name;
    } cases[] = {
        {"0123456789abcdef", "dede", "retail-01234567-dede"},
        {"0123456789abcdef", "enus", "retail-01234567"},
        {"abcde", "enus", "retail-abcde"},
        {"abcde", "frfr", "retail-abcde-frfr"},
        {"", "enus", "retail-"},
        {"\xc3\xa9" "1234567890", "enus", "retail-\xc3\xa9" "1234567"},
    };
    for (const Case& c : cases) {
        auto name = retail::cache_folder_name(c.key, c.locale);
        ASSERT_TRUE(name) << c.key;
        EXPECT_EQ(*name, c.name) << c.key << " " << c.locale;
    }
    // A key that would climb out of the cache root names no folder.
    EXPECT_FALSE(retail::cache_folder_name("../../x", "enus"));
    // The explicit length 5 carries the zero byte and "cd" into the string; built from the literal
    // alone it would end after "ab" and be an acceptable key.
    EXPECT_FALSE(retail::cache_folder_name(std::string("ab\0cd", 5), "enus"));
}

TEST(CacheFolder, OptionThenVariableThenCacheRoot) {
    const std::string key = "00112233445566778899aabbccddeeff";
    auto env = Env::from({{"VORNAKEL_CACHE", "/from/env"}, {"XDG_CACHE_HOME", "/xdg"}});
    auto no_var = Env::from({{"XDG_CACHE_HOME", "/xdg"}});
    // The byte 0xff cannot occur in UTF-8, so this variable is passed over and the default folder
    // is used. An empty variable or option is treated as if it were not given.
    auto bad_var = Env::from({{"VORNAKEL_CACHE", "/bad\xff"}, {"XDG_CACHE_HOME", "/xdg"}});
    auto empty_var = Env::from({{"VORNAKEL_CACHE", ""}, {"XDG_CACHE_HOME", "/xdg"}});
    struct Case {
        const char* name;
        std::optional<std::string> option;
        const Env* env;
        std::string locale;
        fs::path folder;
    } cases[] = {
        {"option wins", "/from/option", &env, "enus", "/from/option"},
        {"variable", std::nullopt, &env, "enus", "/from/env"},
        {"default", std::nullopt, &no_var, "enus", "/xdg/vornakel/retail-00112233"},
        {"default with locale", std::nullopt, &no_var, "dede", "/xdg/vornakel/retail-00112233-dede"},
        {"variable not UTF-8", std::nullopt, &bad_var, "enus", "/xdg/vornakel/retail-00112233"},
        {"empty variable", std::nullopt, &empty_var, "enus", "/xdg/vornakel/retail-00112233"},
        {"empty option", std::string(), &env, "enus", "/from/env"},
    };
    for (const Case& c : cases) {
        // Only the default folder has the key and locale in its name. A folder from the option or
        // the variable is used as it stands, so different builds or locales can meet in it and the
        // stamp has to tell them apart.
        auto folder = retail::choose_cache_dir(c.option, *c.env, key, c.locale);
        ASSERT_TRUE(folder) << c.name;
        EXPECT_EQ(*folder, c.folder) << c.name;
    }
}

TEST(CachePath, RefusesNamesThatLeaveTheFolder) {
    const fs::path root = "/cache";
    // Names are judged by component: ".." is refused, but "..wav" is an ordinary file name. Empty
    // components, "." and a trailing slash are refused too. An absolute name matters because
    // joining it to a path with operator/ would discard the root altogether.
    struct Case {
        std::string rel;
        std::optional<fs::path> path;
    } cases[] = {
        {"maps/a.chk", fs::path("/cache/maps/a.chk")},
        {"a", fs::path("/cache/a")},
        {"maps/x.old/wav/..wav", fs::path("/cache/maps/x.old/wav/..wav")},
        {"", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"maps/../../x", std::nullopt},
        {"..", std::nullopt},
        {"./a", std::nullopt},
        {"a//b", std::nullopt},
        {"a/", std::nullopt},
        {std::string("a/b\0c", 5), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(retail::cache_path(root, c.rel), c.path) << c.rel;
}

TEST(WriteFile, CreatesFoldersTruncatesAndReportsTheSystemError) {
    fx::TempDir dir;
    fs::path file = dir.path() / "a" / "b" / "c.bin";
    ASSERT_TRUE(retail::write_file(file, Bytes{1, 2, 3, 4}));
    EXPECT_EQ(file_bytes(file), (Bytes{1, 2, 3, 4}));
    // One byte written over four must leave exactly one; without truncation the old 2, 3, 4 would
    // remain behind it.
    ASSERT_TRUE(retail::write_file(file, Bytes{9}));
    EXPECT_EQ(file_bytes(file), (Bytes{9}));
    EXPECT_FALSE(retail::write_file("", Bytes{}));

    dir.write("plain", "x");
    // "plain" is a regular file, so no folder can be created below it. The message has to carry
    // the system's own reason after the "I/O error: " prefix.
    auto blocked = retail::write_file(dir.path() / "plain" / "sub" / "f", Bytes{1});
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind, vornakel::RetailError::Io);
    EXPECT_NE(blocked.error().message().find("I/O error: "), std::string::npos);
    EXPECT_NE(blocked.error().message().find("Not a directory"), std::string::npos)
        << blocked.error().message();
}

TEST(CacheSetup, BuildsStampsAndThenLeavesAnUnchangedCacheAlone) {
    Installed in;
    ASSERT_TRUE(in.install);
    std::ostringstream first;
    // The last argument says whether the output is a terminal. With false, progress must come as
    // plain lines, hence the check below that no carriage return was written.
    auto folder = retail::setup_asset_cache(*in.install, in.cache.string(), Env::from({}), first,
                                            false);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, in.cache);
    EXPECT_EQ(as_text(*file_bytes(in.cache / ".complete")), stamp_of(in));
    std::string out = first.str();
    EXPECT_TRUE(out.starts_with("building retail assets into " + in.cache.string() + "\n")) << out;
    EXPECT_NE(out.find("retail assets built: "), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("\nretail assets: " + in.cache.string() + "\n")) << out;
    EXPECT_EQ(out.find('\r'), std::string::npos);

    // Push every time back, so a rewrite cannot hide inside the clock's resolution.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    // The cache folder is added by hand because the recursive iterator does not list its own
    // starting point. Its time matters as well: creating, removing or renaming an entry changes
    // the folder's time.
    std::vector<fs::path> files{in.cache};
    std::size_t regular = 0;
    for (const auto& e : fs::recursive_directory_iterator(in.cache)) {
        files.push_back(e.path());
        regular += e.is_regular_file();
    }
    for (const fs::path& f : files)
        fs::last_write_time(f, old);
    // Guards against an empty pass, since the comparison at the end would also succeed over a
    // nearly empty tree.
    ASSERT_GT(regular, 400u);
    // The times are read back from disk instead of being compared with the value just set, as a
    // file system may store them more coarsely.
    std::vector<struct timespec> before;
    for (const fs::path& f : files)
        before.push_back(mtime_of(f));

    std::ostringstream second;
    // Asks for terminal output this time: an up-to-date cache prints only the final line in that
    // mode too.
    ASSERT_TRUE(retail::setup_asset_cache(*in.install, in.cache.string(), Env::from({}), second,
                                          true));
    EXPECT_EQ(second.str(), "retail assets: " + in.cache.string() + "\n");
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto now = mtime_of(files[i]);
        EXPECT_TRUE(now.tv_sec == before[i].tv_sec && now.tv_nsec == before[i].tv_nsec) << files[i];
    }
}

TEST(CacheSetup, AStampWithoutItsLineFeedRebuildsEverything) {
    Installed in;
    ASSERT_TRUE(in.install);
    std::ostringstream err;
    ASSERT_TRUE(retail::setup_asset_cache(*in.install, in.cache.string(), Env::from({}), err, false));
    // Damage the tree and cut the stamp's last byte.
    fs::remove(in.cache / "unit.pal");
    // One file is missing and this one has wrong contents, so the rebuild must overwrite existing
    // files and not just fill gaps.
    fx::write_file(in.cache / "music/title.ogg", Bytes{0});
    const std::string stamp = stamp_of(in);
    // Everything but the final line feed is kept, the smallest possible difference from a valid
    // stamp.
    fx::write_file(in.cache / ".complete", Bytes(stamp.begin(), stamp.end() - 1));
    std::ostringstream again;
    ASSERT_TRUE(retail::setup_asset_cache(*in.install, in.cache.string(), Env::from({}), again, false));
    EXPECT_NE(again.str().find("retail assets built: "), std::string::npos);
    EXPECT_EQ(as_text(*file_bytes(in.cache / ".complete")), stamp_of(in));
    for (const auto& f : in.assets.expected) {
        if (f.path == "unit.pal" || f.path == "music/title.ogg") {
            EXPECT_EQ(file_bytes(in.cache / f.path), f.data) << f.path;
        }
    }
}

TEST(CacheSetup, ALocaleChangeRebuildsASharedFolder) {
    fx::AssetFixtureOptions options;
    options.locale = "dede";
    Installed in(options);
    ASSERT_TRUE(in.install);
    // Only the field changes; the fixture's assets were made for "dede". The first run therefore
    // leaves a stamp for "enus", which no longer fits once the locale is set back.
    in.install->locale = "enus";
    std::ostringstream err;
    ASSERT_TRUE(retail::setup_asset_cache(*in.install, in.cache.string(), Env::from({}), err, false));
    in.install->locale = "dede";
    std::ostringstream again;
    // Reaches the same folder through the variable instead of the option, so the rebuild must
    // follow from the stamp and not from a different path.
    ASSERT_TRUE(retail::setup_asset_cache(*in.install, std::nullopt,
                                          Env::from({{"VORNAKEL_CACHE", in.cache.string()}}),
                                          again, false));
    EXPECT_NE(again.str().find("retail assets built: "), std::string::npos);
    EXPECT_EQ(as_text(*file_bytes(in.cache / ".complete")), stamp_of(in));
    EXPECT_EQ(as_text(*file_bytes(in.cache / "ui/help_txt.json")),
              as_text(fx::asset_bytes("locales/dede/assets/rez/help_txt.json")));
}

TEST(CacheSetup, AFileWhereTheFolderShouldBeFailsWithStatusTwo) {
    Installed in;
    ASSERT_TRUE(in.install);
    fx::write_file(in.cache, Bytes{'x'});
    // The failure has to look the same in both output modes. The second round can reuse the setup
    // because the first must leave the blocking file as it was.
    for (bool terminal : {false, true}) {
        std::ostringstream err;
        auto r = retail::setup_asset_cache(*in.install, in.cache.string(), Env::from({}), err,
                                           terminal);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), 2);
        std::string prefix = "cannot materialise retail assets into " + in.cache.string() +
                             ": I/O error: ";
        std::string out = err.str();
        // Searched for anywhere in the output, because progress text may come before the error.
        auto at = out.find(prefix);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_TRUE(out.ends_with("\n"));
        EXPECT_EQ(out.find("retail assets: " + in.cache.string() + "\n"), std::string::npos) << out;
        EXPECT_EQ(file_bytes(in.cache), (Bytes{'x'}));
    }
}

TEST(CacheSetup, APipeInPlaceOfTheStampIsReplacedByARebuild) {
    Installed in;
    ASSERT_TRUE(in.install);
    // Opening a pipe for reading normally waits for a writer, so reading the stamp carelessly
    // would hang the start-up. The rebuild must also put a regular file in its place, as writing
    // into the pipe would leave no stamp on disk.
    fx::Fifo pipe(in.cache / ".complete");
    std::ostringstream err;
    ASSERT_TRUE(retail::setup_asset_cache(*in.install, in.cache.string(), Env::from({}), err, false)) << err.str();
    EXPECT_NE(err.str().find("retail assets built: "), std::string::npos) << err.str();
    EXPECT_TRUE(fs::is_regular_file(in.cache / ".complete"));
    EXPECT_EQ(as_text(*file_bytes(in.cache / ".complete")), stamp_of(in));
    EXPECT_FALSE(pipe.reader_blocked());
}

TEST(CacheSetup, AWriteFailureMidwayLeavesNoStamp) {
    Installed in;
    ASSERT_TRUE(in.install);
    // "game" as a file: the console art cannot be written.
    fx::write_file(in.cache / "game", Bytes{'x'});
    std::ostringstream err;
    auto r = retail::setup_asset_cache(*in.install, in.cache.string(), Env::from({}), err, false);
    ASSERT_FALSE(r);
    EXPECT_NE(err.str().find("cannot materialise retail assets into " + in.cache.string() +
                             ": I/O error: "),
              std::string::npos)
        << err.str();
    // A partly written cache must not carry a stamp, or the next start would take it for complete
    // and never fill in the rest.
    EXPECT_FALSE(fs::exists(in.cache / ".complete"));
    // Stages before the failure stay written.
    EXPECT_TRUE(fs::exists(in.cache / "TileSet/badlands.vf4"));
    // Music belongs to a stage after the failing one, so its absence shows that the build stopped
    // at the first error.
    EXPECT_FALSE(fs::exists(in.cache / "music"));

    // The report path: materialize itself fails with the Io error.
    auto built = in.install->materialize(in.cache);
    // Called directly, materialize returns the error with its kind, whereas setup_asset_cache
    // prints the message and hands back only a status number.
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().kind, vornakel::RetailError::Io);
}

TEST(CacheSetup, ATerminalGetsOneLineRewrittenInPlace) {
    Installed in;
    ASSERT_TRUE(in.install);
    std::ostringstream err;
    ASSERT_TRUE(retail::setup_asset_cache(*in.install, in.cache.string(), Env::from({}), err, true));
    std::string out = err.str();
    // The carriage return moves the cursor to the start of the line, so each progress text is
    // drawn over the one before.
    EXPECT_NE(out.find("\rretail assets: tilesets: "), std::string::npos) << out;
    // The rewritten line holds no line feed until the summary.
    auto summary = out.find("retail assets built: ");
    ASSERT_NE(summary, std::string::npos);
    // This also rules out the "building retail assets into" line that opens the plain output,
    // since that one ends in a line feed.
    EXPECT_EQ(out.substr(0, summary).find('\n'), std::string::npos);
    EXPECT_TRUE(out.ends_with("\nretail assets: " + in.cache.string() + "\n"));
}
