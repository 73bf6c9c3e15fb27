// String tables stored as JSON: element rules, the table's own escapes and the value cleaning.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell_text.hpp"

namespace vk = vornakel;

namespace {

// The length comes from the view, so the bytes need no terminating NUL and may contain one. The
// span borrows the text, which has to outlive the call.
vk::JsonStrings parse(std::string_view text) {
    return vk::parse_json_strings(
        vk::ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(JsonStrings, ElementsWithStringKeyAndValueGiveEntries) {
    const auto t = parse(R"([
        {"Key": "a", "Value": "Alpha"},
        {"Key": "n", "Value": 5},
        {"Key": 7, "Value": "seven"},
        {"Value": "no key"},
        {"Key": "novalue"},
        "just text",
        [1, 2],
        {"Key": "x", "Value": "Extra", "Comment": "ignored", "Id": 3},
        {"Key": "dup", "Value": "first"},
        {"Key": "dup", "Value": "second"}
    ])");
    // A faulty element is skipped without spoiling its neighbours, extra members are ignored, and
    // the later of two equal keys wins.
    const vk::JsonStrings want = {{"a", "Alpha"}, {"x", "Extra"}, {"dup", "second"}};
    EXPECT_EQ(t, want);
}

TEST(JsonStrings, WholeFileFaultsGiveAnEmptyTable) {
    // In contrast to a bad element, a fault in the file as a whole discards everything: the
    // truncated case holds one complete element but lacks the closing bracket, and still yields no
    // entry.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"object at top level", R"({"Key": "a", "Value": "b"})"},
        {"not JSON", "Key=Value"},
        {"truncated", R"([{"Key": "a", "Value": "b"})"},
        {"empty", ""},
        {"lone surrogate", R"([{"Key": "a", "Value": "\ud800"}])"},
    };
    for (const auto& [name, text] : cases) EXPECT_TRUE(parse(text).empty()) << name;
}

TEST(JsonStrings, ByteOrderMarkAndInvalidUtf8) {
    const std::string bom = "\xef\xbb\xbf[{\"Key\": \"k\", \"Value\": \"v\"}]";
    EXPECT_EQ(parse(bom), (vk::JsonStrings{{"k", "v"}}));
    // Invalid bytes inside a string become U+FFFD instead of spoiling the file.
    const std::string bad = "[{\"Key\": \"k\", \"Value\": \"a\xff" "b\xe2\x82\"}]";
    // The value holds a lone 0xFF and then a three-byte sequence cut after two bytes. Each becomes
    // one U+FFFD, and the quote after the cut sequence must survive as the end of the string.
    EXPECT_EQ(parse(bad), (vk::JsonStrings{{"k", "a\xef\xbf\xbd" "b\xef\xbf\xbd"}}));
    // A mark in the middle is an ordinary character, and outside a string it is not JSON.
    EXPECT_TRUE(parse("[]\xef\xbb\xbf").empty());
}

TEST(JsonStrings, LossyDecodingReplacesEachInvalidSequence) {
    // A truncated but so far valid prefix counts as one replacement. In ED A0 80 the second byte
    // can't follow ED, so no prefix forms and the three bytes are replaced singly; C0 can't start
    // a sequence at all, so C0 AF gives two.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"\xc3\xa9", "\xc3\xa9"},
        {"\xc3", "\xef\xbf\xbd"},
        {"a\x80z", "a\xef\xbf\xbdz"},
        {"\xe2\x82z", "\xef\xbf\xbdz"},            // a cut three-byte sequence is one replacement
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // encoded surrogate
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},  // overlong
    };
    for (const auto& [in, out] : cases) {
        const vk::ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
        EXPECT_EQ(vk::utf8_lossy(bytes), out);
    }
}

TEST(JsonStrings, TableEscapesInDecodedValues) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(a\nb)", "a\nb"},
        {R"(a\tb)", "a\tb"},
        {R"(a\\b)", "a\\b"},
        {R"(a\\nb)", "a\\nb"},
        {R"(a\qb)", "a\\qb"},
        {R"(ab\)", "ab\\"},
        {R"(\u0041BC)", "ABC"},
        {R"(\uZZZZ!)", "!"},
        {R"(\u00e9)", "\xc3\xa9"},
        {R"(\u+041x)", "Ax"},
        {R"(\u41)", "A"},
        {R"(x\u)", "x"},
        {R"(\uD800z)", "z"},  // a surrogate is no character: nothing, four characters gone
        {"\\u00\xc3\xa9!z", "z"},  // the four are characters, not bytes
        {R"(\\\n)", "\\\n"},
        {R"(\q\n)", "\\q\n"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(vk::unescape_json_value(in), out) << in;
}

// The marker is byte 0x04. Without it, control characters go, including tab, DEL and U+0085, but
// newline stays. With it, the first character, the first 0x04 and a 0x01 are removed, and other
// controls are kept: in "ab", 0x04, "c", 0x04, "d" the a and the first marker go, the second
// stays.
TEST(JsonStrings, CleaningDropsControlsUnlessTheOldMarkerIsThere) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tab\there", "tabhere"},
        {"line\nfeed", "line\nfeed"},
        {std::string("a\x01" "b\x1f" "c\x7f" "d"), "abcd"},
        {"c1\xc2\x85" "x\xc2\xa0" "y", "c1x\xc2\xa0" "y"},  // U+0085 goes, U+00A0 stays
        {std::string("Xhead\x04" "ta\x01" "il\t\x02"), std::string("head" "tail\t\x02")},
        {std::string("\x04" "rest\x01"), "rest"},
        {std::string("ab\x04" "c\x04" "d"), std::string("b" "c\x04" "d")},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(vk::clean_json_value(in), out) << in;
}

TEST(JsonStrings, EscapesAndCleaningTogether) {
    // Escapes are resolved before cleaning. In "tab" both the escaped and the JSON tab are real
    // tabs by then, so both are dropped. In "old" the 0x04 after the # selects the marker rules,
    // so the tab made from the escape survives.
    const auto t = parse(R"([
        {"Key": "nl", "Value": "a\\nb"},
        {"Key": "tab", "Value": "a\\tb\tc"},
        {"Key": "old", "Value": "#\u0004keep\\ttabs\u0001"},
        {"Key": "u", "Value": "\\u0041BC"}
    ])");
    const vk::JsonStrings want = {
        {"nl", "a\nb"}, {"tab", "abc"}, {"old", "keep\ttabs"}, {"u", "ABC"}};
    EXPECT_EQ(t, want);
}

}  // namespace
