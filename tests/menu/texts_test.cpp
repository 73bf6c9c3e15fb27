/*
 * Checks how the menu reads its tip and help texts, first on JSON values built in memory and then
 * on files in a temporary directory. The parsers skip entries they cannot use instead of failing
 * the whole list. Help lines pass through two steps, parsing into numbered pairs and then sorting,
 * while tips keep their file order. The file readers turn any failure into an empty list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures/temp_dir.hpp"
#include "menu.hpp"

namespace {

namespace fx = vornakel::fixtures;
using namespace vornakel::menu;
using nlohmann::json;

json entry(const std::string& key, const std::string& value) { return json{{"Key", key}, {"Value", value}}; }

// Unicode spaces such as U+00A0 and U+3000 count as white space, so runs containing them shrink to
// one space too. A tip needs a string Value but no Key. Escapes written as literal text stay as
// they are, unlike in help lines.
TEST(Tips, WhiteSpaceCollapsesAndEmptyTipsGo) {
    const json file = json::array({
        entry("STR_TIP_1", "  Build  more\r\n pylons. "),
        entry("STR_TIP_2", "   "),
        entry("STR_TIP_3", "one\u00A0two\u3000three\u2028four\u0085five\tsix"),
        json{{"Value", 5}},
        json{{"Key", "no value"}},
        json("a bare string"),
        json{{"Value", "keys are not needed"}, {"Other", 1}},
        entry("STR_TIP_4", "\\u00e9 is not decoded"),
        entry("STR_TIP_5", ""),
    });
    EXPECT_EQ(parse_tips(file), (std::vector<std::string>{"Build more pylons.", "one two three four five six",
                                                          "keys are not needed", "\\u00e9 is not decoded"}));
    EXPECT_TRUE(parse_tips(json::object()).empty());
}

// The number after the dash is the position, and the bare key means 0. One leading plus is
// accepted; 4294967296 is skipped because it exceeds 32 bits by one.
TEST(HelpLines, KeysGiveTheirOrder) {
    const json file = json::array({
        entry("STR_HELP_1-2", "two"),
        entry("STR_HELP_1", "zero"),
        entry("STR_HELP_1-10", "ten"),
        entry("STR_HELP_1-+3", "three"),
        entry("STR_HELP_1-", "skipped"),
        entry("STR_HELP_1--4", "skipped"),
        entry("STR_HELP_1-x", "skipped"),
        entry("STR_HELP_1-2a", "skipped"),
        entry("STR_HELP_1-++2", "skipped"),
        entry("STR_HELP_2", "skipped"),
        entry("STR_HELP_10", "skipped"),
        entry("STR_HELP_105", "skipped"),
        entry("STR_HELP_1-4294967296", "skipped"),
        entry("STR_HELP_1-4294967295", "last"),
        entry("STR_HELP_1-2", "second two"),
        entry("STR_HELP_1-5", "<<PLACEHOLDER>>"),
        entry("STR_HELP_1-6", " <<PLACEHOLDER>>"),
        entry("STR_HELP_1-7", "caf\\u00e9"),
        json{{"Key", "STR_HELP_1-8"}, {"Value", 8}},
        json{{"Key", 1}, {"Value", "no"}},
    });
    const auto pairs = parse_help_lines(file);
    using P = std::pair<std::uint32_t, std::string>;
    // Pairs stay in file order with duplicates kept. An exact placeholder becomes an empty line
    // that still holds position 5; a leading space makes it ordinary text.
    EXPECT_EQ(pairs, (std::vector<P>{{2, "two"}, {0, "zero"}, {10, "ten"}, {3, "three"}, {4294967295u, "last"},
                                     {2, "second two"}, {5, ""}, {6, " <<PLACEHOLDER>>"}, {7, "caf\xC3\xA9"}}));
    // Equal numbers keep their file order, so the sort has to be stable: "two" stays before
    // "second two".
    EXPECT_EQ(sorted_help_lines(pairs), (std::vector<std::string>{"zero", "two", "second two", "three", "",
                                                                  " <<PLACEHOLDER>>", "caf\xC3\xA9", "ten", "last"}));
}

TEST(HelpLines, UnescapeOnlyWhatDecodes) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"caf\\u00e9", "caf\xC3\xA9"},
        {"\\u00E9", "\xC3\xA9"},
        {"\\uZZZZ", "\\uZZZZ"},
        {"\\ud800", "\\ud800"},
        {"\\u+0e9", "\xC3\xA9"},
        {"\\u00", "\\u00"},
        {"a\\nb", "a\\nb"},
        {"\\u0041\\u0042", "AB"},
        {"\\\\u0041", "\\A"},
        {"\\u\\u0041", "\\uA"},
        {"\\u-041", "\\u-041"},
        {"\\u+-41", "\\u+-41"},
        {"\\u 041", "\\u 041"},
        {"\\u00\xC3\xA9", "\\u00\xC3\xA9"},
        {"\\u20AC!", "\xE2\x82\xAC!"},
        {"no escapes", "no escapes"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unescape_u(c.in), c.out) << c.in;
}

// Several byte order marks in a row are dropped at the start, but one inside the text makes the
// JSON invalid.
TEST(StringFiles, ReadingSkipsByteOrderMarksAndFailsQuietly) {
    fx::TempDir dir;
    const std::string bom = "\xEF\xBB\xBF";
    dir.write("ok/ui/tips_txt.json", bom + bom + bom + R"([{"Key":"T","Value":"  a   tip "}])");
    dir.write("ok/ui/help_txt.json", bom + bom + R"([{"Key":"STR_HELP_1-1","Value":"b"},{"Key":"STR_HELP_1","Value":"a"}])");
    EXPECT_EQ(read_tips(dir.path() / "ok"), std::vector<std::string>{"a tip"});
    EXPECT_EQ(read_help_lines(dir.path() / "ok"), (std::vector<std::string>{"a", "b"}));

    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> bad = {
        {"not JSON", "[{"},
        {"not an array", R"({"Key":"T","Value":"tip"})"},
        {"not UTF-8", "[{\"Key\":\"T\",\"Value\":\"\xFF\"}]"},
        {"a mark in the middle", "[" + bom + "]"},
        {"empty", ""},
    };
    for (const Case& c : bad) {
        const auto root = dir.path() / c.what;
        dir.write(std::string(c.what) + "/ui/tips_txt.json", c.text);
        EXPECT_FALSE(parse_json_array(c.text)) << c.what;
        EXPECT_TRUE(read_tips(root).empty()) << c.what;
    }
    EXPECT_TRUE(read_tips(dir.path() / "missing").empty());
    EXPECT_TRUE(read_help_lines(dir.path() / "missing").empty());
    // A directory with the file's name exists but cannot be read as a file.
    std::filesystem::create_directories(dir.path() / "folder/ui/help_txt.json");
    EXPECT_TRUE(read_help_lines(dir.path() / "folder").empty());
}

}  // namespace
