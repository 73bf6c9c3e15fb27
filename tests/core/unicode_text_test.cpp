// Case mapping and white-space trimming of UTF-8 text.
#include <gtest/gtest.h>

#include <string>

#include "core/unicode_text.hpp"

namespace vornakel {
namespace {

TEST(UnicodeText, LowerMapsFullCaseAndPassesInvalidBytes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"ABC xyz 09", "abc xyz 09"},
        {"\xC3\x89LAN", "\xC3\xA9lan"},                    // É
        {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},           // İ becomes two characters
        {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82"},  // ΣΑΣ: final sigma at the end
        {"\xCE\xA3\xCE\x91\xCE\xA3 x", "\xCF\x83\xCE\xB1\xCF\x82 x"},
        {"\xCE\xA3", "\xCF\x83"},  // a sigma with nothing before it keeps the plain form
        {"\xD0\x96", "\xD0\xB6"},                          // Ж
        {"\xC3\x9F", "\xC3\x9F"},                          // ß has no lower-case change
        {"A\xFF" "B\xC3", "a\xFF" "b\xC3"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lower(c.in), c.out) << c.in;
}

TEST(UnicodeText, UpperAppendsFullMappings) {
    struct Case {
        char32_t in;
        std::string out;
    };
    const Case cases[] = {{U'a', "A"}, {0x00DF, "SS"}, {0xFB03, "FFI"}, {0x00E9, "\xC3\x89"}, {U'1', "1"}};
    for (const Case& c : cases) {
        std::string out = "x";
        append_upper(out, c.in);
        EXPECT_EQ(out, "x" + c.out) << static_cast<std::uint32_t>(c.in);
    }
}

TEST(UnicodeText, TrimRemovesUnicodeWhiteSpaceAtBothEnds) {
    struct Case {
        std::string in, both, end;
    };
    const Case cases[] = {
        {"  a b\t\n", "a b", "  a b"},
        {"\xE3\x80\x80" "x" "\xC2\xA0", "x", "\xE3\x80\x80" "x"},  // ideographic and no-break spaces
        {"\xFF ", "\xFF", "\xFF"},                                  // an invalid byte is no space
        {" \r\n ", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim_white(c.in), c.both) << c.in;
        EXPECT_EQ(trim_white_end(c.in), c.end) << c.in;
    }
}

}  // namespace
}  // namespace vornakel
