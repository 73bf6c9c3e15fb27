// The object-literal parser of the hotkey panel script.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hotkey_data.hpp"

namespace vornakel {
namespace {

// A canonical text of a parsed value: members and elements comma-separated, strings quoted,
// booleans as words, index references as i[n].
std::string dump(const Js& v) {
    // The kind decides which field of the value is meaningful; the others are not read.
    switch (v.kind) {
    case Js::Kind::Object: {
        std::string s = "{";
        // Members are written in stored order with repeats kept, so "{a:1,a:2}" shows that the
        // parser does not merge equal keys.
        for (std::size_t i = 0; i < v.members.size(); ++i) {
            if (i > 0)
                s += ',';
            s.append(v.members[i].key).append(":").append(dump(v.members[i].value));
        }
        return s + "}";
    }
    case Js::Kind::Array: {
        std::string s = "[";
        for (std::size_t i = 0; i < v.elements.size(); ++i) {
            if (i > 0)
                s += ',';
            s += dump(v.elements[i]);
        }
        return s + "]";
    }
    case Js::Kind::String:
        // The text goes out unescaped, so a string ending in a backslash looks like an escaped
        // quote in the expected values.
        return "\"" + v.text + "\"";
    case Js::Kind::Number:
        return std::to_string(v.number);
    case Js::Kind::Boolean:
        return v.boolean ? "true" : "false";
    case Js::Kind::Index:
        return "i[" + std::to_string(v.index) + "]";
    }
    // Reached only by a kind outside the enumeration.
    return "?";
}

std::optional<std::string> parse(std::string_view text) {
    // Reads one value and does not look at what is left, so trailing text is no failure here.
    JsParser p(text);
    const auto v = p.value();
    if (!v)
        return std::nullopt;
    return dump(*v);
}

// For 2 levels this gives "[[]]".
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(JsParser, ParsesTheMinifiersLiteralsAndRefusesTheRest) {
    struct Case {
        std::string input;
        std::optional<std::string> dump;  // nothing: the literal fails
    };
    const Case cases[] = {
        // Separators
        {"[1 2]", "[1,2]"},
        {"{a:1,}", "{a:1}"},
        {"{a:1 b:2}", "{a:1,b:2}"},
        {"[1,,2]", std::nullopt},
        {"{a:1,,b:2}", std::nullopt},
        {"{a:1,a:2}", "{a:1,a:2}"},
        {" \t\r\n\f[ 1 ,\n2\f]", "[1,2]"},
        {"\v1", std::nullopt},
        {"[1\v]", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"{a:1", std::nullopt},
        {"[1,", std::nullopt},
        // Keys
        {"{\"a\":1}", "{a:1}"},
        {"{ \"a_$9\" : 1}", "{a_$9:1}"},
        {"{\"a \":1}", "{a:1}"},
        {"{\"a b\":1}", std::nullopt},
        {"{\"\":1}", std::nullopt},
        {"{:1}", std::nullopt},
        {"{\"a:1}", std::nullopt},
        {"{a-b:1}", std::nullopt},
        {"{a 1}", std::nullopt},
        // Strings: no escapes
        {"\"a\\\"b\"", "\"a\\\""},
        {"\"\"", "\"\""},
        {"\"abc", std::nullopt},
        // Booleans
        {"!0", "true"},
        {"!1", "false"},
        {"!x", "false"},
        {"!", std::nullopt},
        {"[!0,!1]", "[true,false]"},
        // Index references
        {"i[0]", "i[0]"},
        {"i[65535]", "i[65535]"},
        {"i[65536]", std::nullopt},
        {"i[-1]", std::nullopt},
        {"i[ 1]", std::nullopt},
        {"i[1 ]", "i[1]"},
        {"i1]", std::nullopt},
        {"i[1", std::nullopt},
        {"i", std::nullopt},
        // Numbers
        {"-12", "-12"},
        {"-", std::nullopt},
        {"[1.5]", std::nullopt},
        {"{a:1.5}", std::nullopt},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"9223372036854775808", std::nullopt},
        {"true", std::nullopt},
        {"+1", std::nullopt},
        // Depth
        {nested(32), nested(32)},
        {nested(33), std::nullopt},
        {"{a:" + nested(31) + "}", "{a:" + nested(31) + "}"},
        {"{a:" + nested(32) + "}", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.input), c.dump) << c.input;
}

TEST(JsParser, LeavesThePositionAfterTheLiteral) {
    JsParser frac("1.5");
    const auto one = frac.value();
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->number, 1);
    EXPECT_EQ(frac.pos(), 1u);  // the "." is left for the caller

    JsParser two("{a:[1]} tail");
    ASSERT_TRUE(two.value().has_value());
    // The literal is seven characters long; the blank after it is not consumed.
    EXPECT_EQ(two.pos(), 7u);

    JsParser minus("-x");
    // The minus sign is taken before the missing digit is noticed, and the position is not put
    // back on failure.
    EXPECT_FALSE(minus.digits().has_value());
    EXPECT_EQ(minus.pos(), 1u);

    // Each parse starts at depth 0 again: a parser is good for one literal after another.
    const std::string deep = nested(32) + nested(32);
    JsParser again(deep);
    EXPECT_TRUE(again.value().has_value());
    EXPECT_TRUE(again.value().has_value());
}

TEST(JsParser, FieldFindsTheFirstMemberOfAnObjectOnly) {
    JsParser p("{a:1,b:2,a:3}");
    const auto v = p.value();
    ASSERT_TRUE(v.has_value());
    // Must stop the test, because the next line dereferences the pointer.
    ASSERT_NE(v->field("a"), nullptr);
    EXPECT_EQ(v->field("a")->number, 1);
    EXPECT_EQ(v->field("b")->number, 2);
    // Names match by exact case, and an absent one gives null.
    EXPECT_EQ(v->field("A"), nullptr);
    EXPECT_EQ(v->field("c"), nullptr);
    EXPECT_EQ(v->members[0].value.field("a"), nullptr);  // a number has no fields
}

TEST(JsParser, BoundsTheValuesOfOneLiteral) {
    std::string many = "[";
    // As many zeros as the limit allows, which together with the enclosing array makes one value
    // too many.
    for (std::size_t i = 0; i < JsParser::MAX_VALUES; ++i)
        many += "0,";
    many += "]";
    // The array itself counts too: one element fewer fits.
    EXPECT_FALSE(JsParser(many).value().has_value());
    // Cuts the first "0," behind the bracket. The comma before the closing bracket remains and is
    // accepted without adding an element.
    many.erase(1, 2);
    const auto fits = JsParser(many).value();
    ASSERT_TRUE(fits.has_value());
    // MAX_VALUES - 1 elements plus the array reach the limit exactly.
    EXPECT_EQ(fits->elements.size(), JsParser::MAX_VALUES - 1);
}

}  // namespace
}  // namespace vornakel
