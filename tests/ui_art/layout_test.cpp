/*
 * Checks how layout JSON becomes a flat list of controls and how a point is matched to a
 * rectangle. parse_ui works on raw bytes, while load_ui reads a named layout from a folder. The
 * dialog itself is control 0 and its descendants follow depth first, with a parent index, a rect
 * relative to the parent and an absolute one. A bad name or rect on the dialog refuses the whole
 * text, but bad fields on a child only fall back to empty or zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/temp_dir.hpp"
#include "fixtures/ui_assets.hpp"
#include "ui_art.hpp"

namespace vornakel {
namespace {

namespace ua = fixtures::ui_assets;

// The length comes from size(), not from a terminator, so the zero bytes in the UTF-16 test reach
// the parser.
std::optional<UiDialog> parse_text(const std::string& s) {
    return ui_art::parse_ui(ByteSpan(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

TEST(Layout, ReadsDialogAndNestedChildrenAtAbsolutePositions) {
    fixtures::TempDir dir;
    ua::write_layout(dir.path(), "glumain",
                     ua::layout_text("glumain", "[200, 10, 640, 480]",
                                     R"([{"type": "RECT", "id": 7, "content": "glue\\a.pcx", "flags": ["A", 3, "B"],
                                          "rect": [100, 50, 60, 30],
                                          "children": [{"rect": [5, 5, 10, 10], "children": [{"rect": [5, 5, 1, 2]}]}]},
                                         {"type": "BUTTON", "rect": [1, 2, 3, 4]}])"));
    const auto d = ui_art::load_ui(dir.path(), "glumain");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, "glumain");
    EXPECT_EQ(d->rect, (UiRect{200, 10, 640, 480}));
    ASSERT_EQ(d->controls.size(), 5u);
    const auto& root = d->controls[0];
    EXPECT_FALSE(root.parent);
    EXPECT_EQ(root.kind, "DIALOG");
    EXPECT_EQ(root.content, "glumain");
    EXPECT_EQ(root.abs_rect, d->rect);
    const auto& a = d->controls[1];
    // The parent is optional: 0 means the dialog, which differs from the root's own empty parent.
    EXPECT_EQ(a.parent, 0u);
    EXPECT_EQ(a.kind, "RECT");
    EXPECT_EQ(a.id, 7u);
    EXPECT_EQ(a.content, "glue\\a.pcx");
    // The number 3 in the flags is dropped and the strings around it keep their order.
    EXPECT_EQ(a.flags, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(a.abs_rect, (UiRect{300, 60, 60, 30}));
    EXPECT_EQ(d->controls[2].parent, 1u);
    // Offsets add up along the parents: 200 + 100 + 5 = 305 and 10 + 50 + 5 = 65. The next level
    // adds 5 to each again, giving 310 and 70.
    EXPECT_EQ(d->controls[2].abs_rect, (UiRect{305, 65, 10, 10}));
    EXPECT_EQ(d->controls[2].rect, (UiRect{5, 5, 10, 10}));
    EXPECT_EQ(d->controls[3].parent, 2u);
    EXPECT_EQ(d->controls[3].abs_rect, (UiRect{310, 70, 1, 2}));
    // The sibling comes after the whole subtree of the first child.
    EXPECT_EQ(d->controls[4].parent, 0u);
    EXPECT_EQ(d->controls[4].kind, "BUTTON");
    EXPECT_EQ(d->controls[4].abs_rect, (UiRect{201, 12, 3, 4}));
    const UiDialog copy = d->clone();
    EXPECT_EQ(copy.controls.size(), 5u);
    EXPECT_EQ(copy.controls[1].flags, a.flags);
}

TEST(Layout, ByteOrderMarkSkippedAndUtf16Refused) {
    const std::string body = ua::layout_text("x", "[1, 2, 3, 4]");
    const auto plain = parse_text(body);
    const auto bom = parse_text("\xEF\xBB\xBF" + body);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(bom);
    EXPECT_EQ(bom->rect, plain->rect);
    EXPECT_EQ(bom->name, "x");
    // Little-endian UTF-16: its byte order mark, then each ASCII character followed by a zero
    // byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : body) {
        utf16 += c;
        utf16 += '\0';
    }
    EXPECT_FALSE(parse_text(utf16));
    // Malformed UTF-8 inside a string.
    EXPECT_FALSE(parse_text(ua::layout_text("\xC3(", "[1, 2, 3, 4]")));
}

// Rectangle numbers must be written as integers, so 2.0 and 1e2 are refused although their values
// are whole. 9223372036854775808 is one more than a signed 64-bit integer holds.
TEST(Layout, TopLevelRefusals) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"three numbers", ua::layout_text("x", "[1, 2, 3]")},
        {"fraction", ua::layout_text("x", "[1, 2, 1.5, 4]")},
        {"integral float", ua::layout_text("x", "[1, 2, 2.0, 4]")},
        {"exponent", ua::layout_text("x", "[1, 2, 1e2, 4]")},
        {"string element", ua::layout_text("x", "[1, 2, \"3\", 4]")},
        {"above i64", ua::layout_text("x", "[1, 2, 9223372036854775808, 4]")},
        {"rect not array", ua::layout_text("x", "{}")},
        {"no rect", R"({"name": "x"})"},
        {"no name", R"({"rect": [1, 2, 3, 4]})"},
        {"name not string", R"({"name": 5, "rect": [1, 2, 3, 4]})"},
        {"top-level array", R"([{"name": "x", "rect": [1, 2, 3, 4]}])"},
        {"broken json", R"({"name": "x", "rect": [1, 2, 3, 4])"},
        {"empty", ""},
    };
    for (const auto& c : cases) EXPECT_FALSE(parse_text(c.text)) << c.name;
}

// Only the first four elements count, so a fraction in fifth place does no harm. Values that fit
// 64 bits are cut to their low 32: 4294967297 is 2^32 + 1 and gives 1, and the largest 64-bit
// value has all low bits set and gives -1.
TEST(Layout, RectangleIntegers) {
    const struct {
        const char* rect;
        UiRect want;
    } cases[] = {
        {"[10, 20, 30, 40, 99]", {10, 20, 30, 40}},
        {"[10, 20, 30, 40, 1.5]", {10, 20, 30, 40}},
        {"[-1, -2, 4294967297, 9223372036854775807]", {-1, -2, 1, -1}},
        {"[-4294967297, 0, 0, 0]", {-1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto d = parse_text(ua::layout_text("x", c.rect));
        ASSERT_TRUE(d) << c.rect;
        EXPECT_EQ(d->rect, c.want) << c.rect;
    }
}

TEST(Layout, MalformedChildrenBecomeZeroControls) {
    const auto d = parse_text(ua::layout_text("x", "[200, 10, 5, 5]",
                                              R"([{"rect": [1, 2, 3], "type": 4, "content": [], "flags": "A"},
                                                  {"rect": [1, 2, 1.5, 4]},
                                                  42,
                                                  {"id": -1}, {"id": 2.0}, {"id": "3"}, {"id": 9223372036854775808},
                                                  {"id": 4294967301}, {"children": {"rect": [1, 1, 1, 1]}}])"));
    ASSERT_TRUE(d);
    // Nine children plus the dialog. The bare 42 still takes a place in the list, while the object
    // given as "children" in the last entry adds no control.
    ASSERT_EQ(d->controls.size(), 10u);
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(d->controls[i].rect, UiRect{}) << i;
        // A zero rect still gets its parent's offset, so the absolute position is the dialog's
        // corner.
        EXPECT_EQ(d->controls[i].abs_rect, (UiRect{200, 10, 0, 0})) << i;
        EXPECT_EQ(d->controls[i].parent, 0u);
    }
    EXPECT_EQ(d->controls[1].kind, "");
    EXPECT_EQ(d->controls[1].content, "");
    EXPECT_TRUE(d->controls[1].flags.empty());
    // Ids from integers are cut to 32 bits: -1 gives 4294967295 and 4294967301 gives 5. The float,
    // the string and the number above 64 bits give 0.
    const std::uint32_t ids[] = {4294967295u, 0, 0, 0, 5};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(d->controls[4 + i].id, ids[i]) << i;
}

TEST(Layout, AbsolutePositionsWrapIn32Bits) {
    const auto d = parse_text(ua::layout_text("x", "[2147483647, 0, 1, 1]", R"([{"rect": [1, 0, 1, 1]}])"));
    ASSERT_TRUE(d);
    // 2147483647 + 1 wraps to the smallest 32-bit value, written as a subtraction because
    // 2147483648 alone does not fit an int.
    EXPECT_EQ(d->controls[1].abs_rect.x, -2147483647 - 1);
}

TEST(Layout, DeepNestingDoesNotExhaustTheStack) {
    std::string kids;
    const int depth = 20000;
    // Each level opens an array and an object and shifts by 1, so the innermost control ends at x
    // = 20000. A parser or tree walk that recursed per level would need as many stack frames.
    for (int i = 0; i < depth; ++i) kids += R"([{"rect": [1, 1, 1, 1], "children": )";
    kids += "[]";
    for (int i = 0; i < depth; ++i) kids += "}]";
    const auto d = parse_text(ua::layout_text("x", "[0, 0, 1, 1]", kids));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->controls.size(), std::size_t(depth) + 1);
    EXPECT_EQ(d->controls.back().abs_rect.x, depth);
    EXPECT_EQ(d->controls.back().parent, std::size_t(depth) - 1);
}

TEST(Layout, MissingFileGivesNothing) {
    fixtures::TempDir dir;
    EXPECT_FALSE(ui_art::load_ui(dir.path(), "statbtnz"));
}

// The rectangles cover 10 to 29 and 15 to 34 on both axes. Where they overlap the lower index
// wins, so (20, 20) gives 0, while (30, 20) is just past the first and gives 1. The empty
// rectangle matches nothing, not even its own corner.
TEST(HitTest, FirstMatchAndExclusiveEdges) {
    const std::vector<UiRect> rects = {{10, 10, 20, 20}, {15, 15, 20, 20}, {0, 0, 0, 0}};
    const struct {
        std::int32_t x, y;
        std::optional<std::size_t> want;
    } cases[] = {
        {10, 10, 0}, {20, 20, 0}, {29, 29, 0}, {30, 20, 1}, {20, 30, 1}, {35, 20, std::nullopt},
        {34, 34, 1}, {9, 10, std::nullopt}, {0, 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ui_art::hit_test(rects, c.x, c.y), c.want) << c.x << "," << c.y;
    // x + w beyond i32 does not wrap into a miss.
    EXPECT_EQ(ui_art::hit_test({{2147483600, 0, 100, 1}}, 2147483647, 0), 0u);
}

}  // namespace
}  // namespace vornakel
