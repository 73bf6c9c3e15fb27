// ".build.info", the build configuration and the configuration folder walk.
#include <sys/stat.h>

#include <set>

#include <gtest/gtest.h>

#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"
#include "retail.hpp"

namespace vornakel {
namespace {

using fixtures::TempDir;

// Mixed case on purpose: the build info tests expect the key back exactly as written, while the
// build configuration tests expect it in lower case.
const std::string KEY = "0123456789abcdef0123456789ABCDEF";

TEST(RetailBuildInfo, FindsTheBuildKeyColumnAndRow) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;  // the key, or the error message
    };
    // Also a well-formed key, so reading the wrong column or row yields a wrong value that the
    // comparison catches, not an error.
    const std::string k2 = std::string(32, 'b');
    // The column is matched by the start of its name, with case and leading spaces significant, so
    // "Build Key!HEX:16" matches and " Build Key" does not. The first row that is not blank is
    // final: if it is too short, the result is an error even though the next row holds a good key.
    const Case cases[] = {
        {"suffix after Build Key", "Branch!STRING:0|Build Key!HEX:16|CDN Key!HEX:16\neu|" + KEY + "|" + k2 + "\n", KEY},
        {"exact column name", "Build Key\n" + KEY + "\n", KEY},
        {"CRLF lines", "A|Build Key\r\nx|" + KEY + "\r\n", KEY},
        {"no final newline", "A|Build Key\nx|" + KEY, KEY},
        {"blank line before the row", "A|Build Key\n\n   \nx|" + KEY + "\n", KEY},
        {"spaces around the key", "A|Build Key\nx|  " + KEY + "\t\n", KEY},
        {"first matching column wins", "Build Key A|Build Key B\n" + KEY + "|" + k2 + "\n", KEY},
        {"later rows ignored", "A|Build Key\nx|" + KEY + "\ny|" + k2 + "\n", KEY},
        {"lower-case column name", "A|build key\nx|" + KEY + "\n", "bad retail format: .build.info has no Build Key column"},
        {"column name not trimmed", "A| Build Key\nx|" + KEY + "\n", "bad retail format: .build.info has no Build Key column"},
        {"empty file", "", "bad retail format: .build.info has no Build Key column"},
        {"header only", "A|Build Key!HEX:16\n", "bad retail format: .build.info has no build row"},
        {"first row too short", "A|Build Key\nx\ny|" + KEY + "\n", "bad retail format: .build.info build key"},
        {"31 digits", "Build Key\n" + KEY.substr(1) + "\n", "bad retail format: .build.info build key"},
        {"33 digits", "Build Key\n" + KEY + "0\n", "bad retail format: .build.info build key"},
        {"not hexadecimal", "Build Key\n" + std::string(31, 'a') + "g\n", "bad retail format: .build.info build key"},
    };
    for (const auto& c : cases) {
        auto r = retail::parse_build_info(c.text);
        // The key and the error message share one expected string, so a case that fails when it
        // should succeed prints its message.
        EXPECT_EQ(r ? *r : r.error().message(), c.expected) << c.name;
    }
}

TEST(RetailBuildInfo, ReadsTheFileOfTheInstallation) {
    TempDir dir;
    // Read before the file is written, to show that a missing file is an I/O error and not a
    // format error.
    auto missing = retail::read_build_key(dir.path());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, RetailError::Io);
    // The space before the key checks that trimming also applies when reading from disk.
    dir.write(".build.info", "Build Key\n " + KEY + "\n");
    EXPECT_EQ(retail::read_build_key(dir.path()), KEY);
}

TEST(RetailBuildConfig, ParsesEncodingAndRootLines) {
    const std::string a = std::string(32, 'a'), b = std::string(32, 'B'), c = std::string(32, 'c');
    // The expected form of b, which is written in upper case in the input.
    const std::string lb = std::string(32, 'b');
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> encoding, root;
    };
    // Tokens that are not exactly 32 hexadecimal digits are dropped before one is chosen. In "root
    // = xyz", then a 33-digit token, then c, only c is left. For encoding the second remaining
    // token wins if there are two, and a later encoding line with none clears the earlier result.
    // Names may carry a suffix, as root-key does, but the -size lines are ignored.
    const Case cases[] = {
        {"two encoding keys take the second", "encoding = " + a + " " + b + "\n", lb, {}},
        {"one encoding key", "encoding = " + a + "\n", a, {}},
        {"encoding-size ignored", "encoding = " + a + " " + c + "\nencoding-size = 12 34\n", c, {}},
        {"later encoding line without key clears", "encoding = " + a + "\nencoding = 12 34\n", {}, {}},
        {"root line", "root = " + a + "\n", {}, a},
        {"root-size ignored", "root = " + a + "\nroot-size = " + c + "\n", {}, a},
        {"comment line", "# root = " + a + "\n", {}, {}},
        {"indented comment", "   # root = " + a + "\n", {}, {}},
        {"root with a suffix", "root-key = " + b + "\n", {}, lb},
        {"other names ignored", "install = " + a + "\nbuild-name = x\n", {}, {}},
        {"line without '='", "root " + a + "\n", {}, {}},
        {"other tokens dropped", "root = xyz " + a + "0 " + c + "\n", {}, c},
        {"spaces and CRLF", "  encoding=" + a + "\t" + c + "  \r\n  root  =  " + b + "\r\n", c, lb},
    };
    for (const auto& x : cases) {
        auto cfg = retail::parse_build_config(x.text);
        EXPECT_EQ(cfg.encoding, x.encoding) << x.name;
        EXPECT_EQ(cfg.root, x.root) << x.name;
    }
}

TEST(RetailBuildConfig, HexTokensKeepOnly32DigitTokensInLowerCase) {
    // The 33-digit token is dropped whole, not cut to 32, and space, tab and newline all separate
    // tokens.
    EXPECT_EQ(retail::hex_tokens(" 12 " + KEY + "\t" + KEY + "0 zz\n" + std::string(32, 'F')),
              (std::vector<std::string>{"0123456789abcdef0123456789abcdef", std::string(32, 'f')}));
    EXPECT_TRUE(retail::hex_tokens("").empty());
}

TEST(RetailBuildConfig, FindsTheFileByKeyLowerCaseNameOrWalk) {
    // The direct path is formed from the first two pairs of digits, AB and CD, followed by the
    // whole key as the file name.
    const std::string upper = "ABCDEF0123456789ABCDEF0123456789";
    const std::string text = "root = " + KEY + "\nencoding = " + KEY + "\n";
    struct Case {
        const char* name;
        std::string rel;  // below Data/config, empty for no file
        bool found;
    };
    // The last place that can succeed has neither the key in its name nor the usual folders, so
    // that file can be recognised by its contents alone.
    const Case cases[] = {
        {"exact", "AB/CD/" + upper, true},
        {"lower-case file name", "AB/CD/" + retail::normalise(upper), true},
        {"lower-case folders: found by the walk", "ab/cd/" + retail::normalise(upper), true},
        {"anywhere below the folder", "x/y/z/file", true},
        {"nowhere", "", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "Data/config");
        // Present in every case, so the folder is never empty and the walk has to reject a file
        // that does not qualify.
        dir.write("Data/config/cdn-config", "archives = " + KEY + "\n");  // mentions neither
        if (!c.rel.empty())
            dir.write("Data/config/" + c.rel, text);
        auto cfg = retail::read_build_config(dir.path(), upper);
        if (!c.found) {
            ASSERT_FALSE(cfg) << c.name;
            EXPECT_EQ(cfg.error().message(), "missing retail file: build configuration");
            // Skips the checks below, which would dereference a result without a value.
            continue;
        }
        ASSERT_TRUE(cfg.has_value()) << c.name;
        EXPECT_EQ(cfg->root, retail::normalise(KEY)) << c.name;
    }
}

TEST(RetailBuildConfig, WalkSkipsNonUtf8AndNeedsBothWords) {
    TempDir dir;
    // Contains both words, so only the invalid UTF-8 bytes at the start can rule it out.
    dir.write("cfg/a/bin", "\xff\xfe encoding root");
    dir.write("cfg/a/one", "encoding only");
    EXPECT_FALSE(retail::find_build_config_text(dir.path() / "cfg").has_value());
    dir.write("cfg/b/both", "encoding = 1\nroot = 2\n");
    EXPECT_EQ(retail::find_build_config_text(dir.path() / "cfg"), "encoding = 1\nroot = 2\n");
    // A folder that does not exist gives an empty result, the same as a folder without a match.
    EXPECT_FALSE(retail::find_build_config_text(dir.path() / "nowhere").has_value());
}

TEST(RetailBuildConfig, WalkPassesOverAFifo) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "cfg/a");
    // Opening a FIFO for reading normally blocks until a writer appears, so a walk that tried to
    // read this one would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir.path() / "cfg/a/pipe").c_str(), 0600), 0);
    dir.write("cfg/b/both", "encoding root");
    EXPECT_EQ(retail::find_build_config_text(dir.path() / "cfg"), "encoding root");
}

TEST(RetailWalk, FollowsLinksAndEndsOnACycle) {
    TempDir dir;
    dir.write("cfg/a/file1", "x");
    dir.write("cfg/b/file2", "y");
    // Points back to the folder that contains it, so a walk that follows links without remembering
    // where it has been would go round in a circle.
    std::filesystem::create_directory_symlink(dir.path() / "cfg", dir.path() / "cfg/a/loop");
    // Makes folder b reachable by two paths, directly and through a.
    std::filesystem::create_directory_symlink(dir.path() / "cfg/b", dir.path() / "cfg/a/to_b");
    std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "cfg/dangling");
    // A multiset keeps duplicates, so entering b twice would show up as a second file2, which a
    // plain set would hide.
    std::multiset<std::string> seen;
    retail::walk(dir.path() / "cfg", [&](const std::filesystem::path& p) { seen.insert(p.filename().string()); });
    // Each folder is entered once, however many links reach it; a broken link is an entry.
    EXPECT_EQ(seen, (std::multiset<std::string>{"file1", "file2", "dangling"}));
}

}  // namespace
}  // namespace vornakel
