/*
 * Checks two byte-level rules for UTF-8 strings: a text cut to a byte limit must not split a
 * character, and malformed sequences must be refused. The cases are tables of raw byte strings, so
 * the results do not depend on the source file's encoding. The prefix tests also run each cut from
 * valid text through the validator, so a fault in is_valid_utf8 can show up as a failure in both
 * groups.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/utf8.hpp"

namespace vornakel {
namespace {

TEST(Utf8Prefix, CutsBeforeACharacterThatDoesNotFit) {
    const std::string two = "\xC3\xA9";           // é
    const std::string three = "\xE2\x82\xAC";     // €
    const std::string four = "\xF0\x9F\x98\x80";  // an emoji
    struct Case {
        std::string text;
        std::size_t max;
        std::size_t kept;
    } cases[] = {
        {"abc", 5, 3},
        {"abc", 3, 3},
        {"abcdef", 3, 3},
        {"ab" + two, 3, 2},             // the cut would split é
        {"ab" + two, 4, 4},
        {"a" + two + "b", 3, 3},        // é ends right at the cut
        {"a" + three, 3, 1},
        {"a" + three, 2, 1},
        {"a" + three + "z", 4, 4},
        {"a" + four, 4, 1},
        {"a" + four, 2, 1},
        {four + four, 7, 4},
        {four, 3, 0},
        {two, 0, 0},
        {"", 0, 0},
    };
    // The limit counts bytes, not characters: an "a" with the four-byte emoji needs 5, so a limit
    // of 4 falls back to 1.
    for (const auto& c : cases) {
        const std::string_view cut = utf8_prefix(c.text, c.max);
        EXPECT_EQ(cut.size(), c.kept) << c.text << " within " << c.max;
        // The result is a view into the caller's string, so it is valid only as long as that
        // string.
        EXPECT_EQ(cut.data(), c.text.data());
        EXPECT_TRUE(is_valid_utf8(cut)) << c.text << " within " << c.max;
    }
}

TEST(Utf8Prefix, InvalidTextIsCutAtTheLimit) {
    // Five continuation bytes start no character: nothing better than the byte limit exists.
    const std::string junk = "a\x80\x80\x80\x80\x80";
    EXPECT_EQ(utf8_prefix(junk, 5).size(), 5u);
}

TEST(Utf8Valid, RefusesMalformedOverlongSurrogateAndOutOfRange) {
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii\x7F", true},
        {"\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xC3", false},              // cut short
        {"\xC3\x28", false},          // no continuation
        {"\x80", false},              // continuation alone
        {"\xC0\x80", false},          // overlong NUL
        {"\xE0\x80\x80", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"ok\xFF", false},
    };
    for (const auto& c : cases) {
        // Shown as hex because malformed bytes would be unreadable in the log.
        EXPECT_EQ(is_valid_utf8(c.text), c.valid) << to_hex(ByteSpan(
            reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()));
    }
}

}  // namespace
}  // namespace vornakel
