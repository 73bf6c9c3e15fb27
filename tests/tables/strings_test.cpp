/*
 * Covers the two ways a string table is read, from the binary tbl format and from a locale's JSON,
 * and the two text steps behind them. The tbl tests hand offsets and a body to the parser and look
 * at how spans are cut, joined and decoded. The JSON tests check that array elements keep their
 * positions and that values pass through a second round of escapes before being cut at a NUL.
 * Lossy UTF-8 decoding and the escapes are also tested on their own. Expected error messages are
 * spelled out, so a change of wording fails here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/tbl.hpp"
#include "tables.hpp"

namespace vornakel {
namespace {

using Strings = std::vector<std::string>;

// Built from the view's length, so NUL bytes inside a std::string survive.
Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(StringTableTbl, ReadsBackWrittenStringsAndHotkeyJoins) {
    // The \x01 is the mark the parser puts between a one-byte hotkey and its label. The other
    // control bytes must come back untouched, and so must an empty string in the middle, which
    // holds an index.
    const Strings in = {"Marine", "", "A\x01ttack", "Zergling\nline", "\x03\x02 control bytes"};
    auto t = StringTable::parse(fixtures::write_tbl(in));
    ASSERT_TRUE(t) << t.error().display();
    EXPECT_EQ(t->strings, in);
}

TEST(StringTableTbl, HeaderErrors) {
    struct Case {
        const char* name;
        Bytes file;
        std::string error;  // empty: parses
    };
    // The header is a two-byte little-endian count followed by a two-byte offset per string. A
    // count of 3 thus needs 2 + 3 * 2 = 8 bytes, and 7 are refused. A count of 0 is a valid, empty
    // table.
    const Case cases[] = {
        {"empty file", {}, "stat_txt.tbl is too short: expected at least 2 bytes, got 0"},
        {"one byte", {0x00}, "stat_txt.tbl is too short: expected at least 2 bytes, got 1"},
        {"count 3 in 7 bytes", {3, 0, 8, 0, 8, 0, 8},
         "stat_txt.tbl is too short: expected at least 8 bytes, got 7"},
        {"count 0", {0, 0}, ""},
    };
    for (const Case& c : cases) {
        auto t = StringTable::parse(c.file);
        if (c.error.empty()) {
            ASSERT_TRUE(t) << c.name;
            EXPECT_TRUE(t->empty()) << c.name;
        } else {
            ASSERT_FALSE(t) << c.name;
            EXPECT_EQ(t.error().display(), c.error) << c.name;
        }
    }
}

TEST(StringTableTbl, SpansFromOffsets) {
    // The body starts at 2 + 2 * count.
    struct Case {
        const char* name;
        std::vector<std::uint16_t> offsets;
        std::string body;
        Strings want;
    };
    // A span runs from an entry's offset to the next entry's offset, the last one to the end of
    // the file, and its text stops at the first NUL. For {8, 60, 8} with a 4-byte body the file is
    // 12 bytes long: 8..60 ends past it, 60..8 runs backwards, and 8..12 gives "abc". A NUL as
    // second byte marks a hotkey and is replaced by \x01 if a label follows. Bodies with NULs are
    // built with a length, since a plain literal would end at the first one.
    const Case cases[] = {
        {"same offset twice: first empty", {6, 6}, std::string("abc\0", 4), {"", "abc"}},
        {"offset past end empties it and the one before", {8, 60, 8},
         std::string("abc\0", 4), {"", "", "abc"}},
        {"end before start is empty", {9, 6}, std::string("ab\0cd\0", 6), {"", "ab"}},
        {"no NUL takes the whole span", {6, 9}, "abcdef", {"abc", "def"}},
        {"first byte NUL", {4}, std::string("\0abc", 4), {""}},
        {"joined hotkey", {4}, std::string("A\0ttack\0", 8), {"A\x01ttack"}},
        {"hotkey label ends at span end", {4}, std::string("A\0ttack", 7), {"A\x01ttack"}},
        {"another string starts at the label", {6, 8}, std::string("A\0ttack\0", 8),
         {"A", "ttack"}},
        // The span itself holds the label; only another entry's offset at its third byte
        // keeps it apart, wherever that entry stands in the table.
        {"a later entry starts at the label", {8, 16, 10}, std::string("A\0ttack\0", 8),
         {"A", "", "ttack"}},
        {"a later entry starts inside the label", {8, 16, 11}, std::string("A\0ttack\0", 8),
         {"A\x01ttack", "", "tack"}},
        {"span of two bytes is not joined", {6, 8}, std::string("A\0B\0", 4), {"A", "B"}},
        {"third byte NUL is not joined", {4}, std::string("A\0\0x", 4), {"A"}},
        {"NUL later than the second byte", {4}, std::string("AB\0C", 4), {"AB"}},
        {"invalid UTF-8 replaced", {4}, std::string("a\xFF" "b\xE2\x82", 5),
         {"a\xEF\xBF\xBD" "b\xEF\xBF\xBD"}},
        {"joined parts decoded apart", {4}, std::string("\xC3\0\xA9x", 4),
         {"\xEF\xBF\xBD\x01\xEF\xBF\xBDx"}},
    };
    for (const Case& c : cases) {
        // The raw writer takes offsets as given, which allows the overlapping and out-of-range
        // ones above.
        auto t = StringTable::parse(fixtures::write_tbl_raw(c.offsets, c.body));
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->strings, c.want) << c.name;
    }
}

// Offsets that point many entries into one long run of text: the decoded total is capped and a
// table past the cap is refused with a message that says so.
TEST(StringTableTbl, OverlappingSpansPastTheTextCapAreRefused) {
    // `pairs` entries spanning the whole body of `len` bytes, every other entry empty (it ends
    // before it starts), then one entry of the body's last `extra` bytes.
    auto overlapping = [](std::size_t pairs, std::size_t len, std::size_t extra) {
        // The last 1 is the closing entry pushed at the end. The count has to be known first
        // because the body's start depends on it: 1024 pairs without an extra entry make 2049
        // offsets and a body at 4100.
        const std::size_t count = 2 * pairs + (extra ? 1 : 0) + 1;
        const auto base = static_cast<std::uint16_t>(2 + 2 * count);
        // Offsets are 16 bits wide, so base + len must stay at or below 65535. The largest case
        // here ends at 4102 + 32768 = 36870.
        const auto end = static_cast<std::uint16_t>(base + len);
        std::vector<std::uint16_t> offsets;
        for (std::size_t i = 0; i < pairs; ++i) {
            offsets.push_back(base);
            // The step from base to end takes in the whole body, and the step from end back to the
            // next base runs backwards and is empty.
            offsets.push_back(end);
        }
        if (extra)
            offsets.push_back(static_cast<std::uint16_t>(end - extra));
        offsets.push_back(end);  // the file's end: empty
        return fixtures::write_tbl_raw(offsets, std::string(len, 'x'));
    };
    // The 128 KiB file of the report: 8,192 spans of 32 KiB and one of 64 KiB into one body.
    std::vector<std::uint16_t> offsets;
    // 16384 offsets put the body at 2 + 2 * 16384 = 32770, and 65535 is the highest offset that 16
    // bits can hold.
    for (int i = 0; i < 8192; ++i) {
        offsets.push_back(32770);
        offsets.push_back(65535);
    }
    const Bytes report = fixtures::write_tbl_raw(offsets, std::string(131072 - 32770, 'x'));
    ASSERT_EQ(report.size(), 131072u);
    struct Case {
        const char* name;
        Bytes file;
        bool refused;
    } cases[] = {
        {"128 KiB decoding to 256 MiB", report, true},
        {"exactly the cap", overlapping(1024, 32768, 0), false},
        {"one byte past the cap", overlapping(1024, 32768, 1), true},
    };
    for (const Case& c : cases) {
        auto t = StringTable::parse(c.file);
        if (!c.refused) {
            ASSERT_TRUE(t) << c.name << ": " << t.error().display();
            // The body is plain ASCII, so the decoded size equals the span's size in bytes.
            EXPECT_EQ(t->strings[0].size(), 32768u) << c.name;
            continue;
        }
        ASSERT_FALSE(t) << c.name;
        EXPECT_EQ(t.error().display(),
                  "stat_txt.tbl: its strings take more than 33554432 bytes of text; the table is "
                  "refused")
            << c.name;
    }
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
    struct Case {
        std::string in, out;
    };
    const std::string R = "\xEF\xBF\xBD";
    // A lead byte and the continuation bytes that could still belong to it are replaced together;
    // a byte that can't follow is judged anew. F0 9F 98 is a valid beginning, so it gives one
    // mark. In F4 90 80 80 the 90 is already too high after F4, so the lead and the three strays
    // give four marks.
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\x80", R},
        {"\xC0\xAF", R + R},          // overlong lead
        {"\xE0\x80\x80", R + R + R},  // overlong 3-byte: lead alone, then two strays
        {"\xED\xA0\x80", R + R + R},  // surrogate
        {"\xF0\x9F\x98", R},          // cut 4-byte sequence counts once
        {"\xF4\x90\x80\x80", R + R + R + R},  // past U+10FFFF
        {"a\xE2\x82z", "a" + R + "z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_utf8_lossy(bytes_of(c.in)), c.out) << to_hex(bytes_of(c.in));
}

TEST(LocaleText, SecondLevelEscapes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {R"(a\nb)", "a\nb"},
        {R"(a\tb)", "a\tb"},
        {R"(a\\n)", "a\\n"},
        {R"(\u0041)", "A"},
        {R"(\u00e9!)", "\xC3\xA9!"},
        {R"(\u+41)", "A"},
        {R"(\u41)", "A"},  // fewer digits at the end of the text
        {R"(\uZZZZrest)", "rest"},
        {R"(\uD800x)", "x"},  // a surrogate is no scalar value
        {R"(\u)", ""},
        {R"(x\u)", "x"},
        {R"(\u+)", ""},
        {R"(\q)", R"(\q)"},
        {R"(end\)", R"(end\)"},
        {"\\u\xC3\xA9" "00xy", "y"},  // characters, not bytes, are taken
    };
    for (const Case& c : cases)
        EXPECT_EQ(unescape_locale_text(c.in), c.out) << c.in;
}

TEST(StringTableJson, ElementsSupplyTheirValue) {
    struct Case {
        const char* name;
        std::string json;
        Strings want;
    };
    // An element without a usable string still yields an empty one, because callers find strings
    // by index and a skipped element would shift the rest. In "escapes twice" the JSON reader
    // turns \\n into \n, and the second step turns that into a line break. The cut at NUL comes
    // after both steps, as either of them can produce the NUL.
    const Case cases[] = {
        {"values", R"([{"Key":"a","Value":"Marine"},{"Value":"Ghost"}])", {"Marine", "Ghost"}},
        {"non-object and non-string values are empty",
         R"([1, "text", null, {"Value": 5}, {"Other": "x"}, [{"Value": "deep"}], {"Value": {"Value": "y"}}])",
         {"", "", "", "", "", "", ""}},
        {"escapes twice", R"([{"Value":"line\\none"},{"Value":"\\u0041B"}])", {"line\none", "AB"}},
        {"cut at NUL", R"([{"Value":"ab\u0000cd"},{"Value":"x\\u0000y"}])", {"ab", "x"}},
        {"empty array", "[]", {}},
        {"white space around", " \n[ ]\r\n\t", {}},
        {"byte-order mark", "\xEF\xBB\xBF[{\"Value\":\"x\"}]", {"x"}},
        {"invalid UTF-8 replaced", "[{\"Value\":\"a\xFF\"}]", {"a\xEF\xBF\xBD"}},
    };
    for (const Case& c : cases) {
        auto t = StringTable::parse_locale_json(bytes_of(c.json));
        ASSERT_TRUE(t) << c.name << ": " << t.error().display();
        EXPECT_EQ(t->strings, c.want) << c.name;
    }
}

TEST(StringTableJson, KeepsAtMost1539Strings) {
    std::string json = "[";
    for (int i = 0; i < 2000; ++i) {
        // JSON allows no comma after the last element, so it goes in front of all but the first.
        if (i)
            json += ',';
        json += "{\"Value\":\"s";
        json += std::to_string(i);
        json += "\"}";
    }
    json += "]";
    auto t = StringTable::parse_locale_json(bytes_of(json));
    ASSERT_TRUE(t);
    // Surplus elements are dropped from the end without an error, so the last string kept is
    // number 1538, counted from 0.
    ASSERT_EQ(t->size(), 1539u);
    EXPECT_EQ(t->strings.back(), "s1538");
}

TEST(StringTableJson, MalformedInputIsAParseErrorWithPosition) {
    struct Case {
        const char* name;
        std::string json;
        std::string position;  // expected at the end of the message
    };
    // Lines and columns count from 1. For the syntax error the column is that of the closing quote
    // of the unexpected string, and for unterminated input it is one past the last character. One
    // byte-order mark is skipped and not counted, so a second one is reported at column 1.
    const Case cases[] = {
        {"object at top level", R"({"Value":"x"})", "at line 1 column 1"},
        {"string at top level", "\n  \"x\"", "at line 2 column 3"},
        {"trailing characters", "[] x", "at line 1 column 4"},
        {"syntax error", "[\n{\"Value\" \"x\"}]", "at line 2 column 12"},
        {"unterminated", "[", "at line 1 column 2"},
        {"empty", "", "at line 1 column 1"},
        {"second byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBF[]", "at line 1 column 1"},
    };
    for (const Case& c : cases) {
        auto t = StringTable::parse_locale_json(bytes_of(c.json));
        ASSERT_FALSE(t) << c.name;
        EXPECT_EQ(t.error().kind, DataError::Kind::Parse) << c.name;
        const std::string text = t.error().display();
        // The wording between the file name and the position is left open.
        EXPECT_TRUE(text.starts_with("stat_txt.json: ")) << text;
        EXPECT_TRUE(text.ends_with(c.position)) << c.name << ": " << text;
    }
}

TEST(StringTableJson, DeepNestingDoesNotExhaustTheStack) {
    // A parser that calls itself per level would need 200000 nested calls here. The outer array
    // has one element, itself an array and not an object, hence a single empty string.
    std::string json(200000, '[');
    json += std::string(200000, ']');
    auto t = StringTable::parse_locale_json(bytes_of(json));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->strings, Strings{""});
}

}  // namespace
}  // namespace vornakel
