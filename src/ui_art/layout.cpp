// Reader of the ".ui.json" dialog layouts and the rectangle hit test.
#include <limits>
#include <string>

#include "core/files.hpp"
#include "ui_art.hpp"
#include "ui_art/layout_json.hpp"

namespace vornakel {
namespace {

using json = nlohmann::json;

// A JSON integer cut to its low 32 bits; unsigned values must still fit in i64.
std::optional<std::uint32_t> low32(const json& v) {
    // Has to come before the test for integers in general, which is also true for unsigned values
    // in this JSON library.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        // Keeping the low bits lets a file write a negative number in unsigned form: 4294967295
        // becomes 0xFFFFFFFF, which parse_rect reads as -1, the same as a plain -1.
        return static_cast<std::uint32_t>(u);
    }
    if (v.is_number_integer())
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.get<std::int64_t>()));
    // Floating-point numbers end here too, even whole ones such as 1.0.
    return std::nullopt;
}

std::string string_or_empty(const json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it != obj.end() && it->is_string())
        return it->get<std::string>();
    return {};
}

// The pointer refers into the caller's JSON value and is valid only as long as that value is. An
// empty array is still returned, not null.
const json* children_of(const json& v) {
    if (!v.is_object())
        return nullptr;
    const auto it = v.find("children");
    return it != v.end() && it->is_array() ? &*it : nullptr;
}

// Never rejects an element: a bad field falls back to empty or zero, and something that is not an
// object still becomes a blank control. With a zero rectangle the control sits at its parent's
// corner.
UiControl control_from(const json& v, std::size_t parent, std::int32_t ax, std::int32_t ay) {
    UiControl c;
    c.parent = parent;
    if (v.is_object()) {
        if (const auto it = v.find("rect"); it != v.end())
            c.rect = ui::parse_rect(*it).value_or(UiRect{});
        c.kind = string_or_empty(v, "type");
        c.content = string_or_empty(v, "content");
        if (const auto it = v.find("id"); it != v.end())
            c.id = low32(*it).value_or(0);
        if (const auto it = v.find("flags"); it != v.end() && it->is_array())
            for (const auto& f : *it)
                if (f.is_string())
                    c.flags.push_back(f.get<std::string>());
    }
    // Wrapping 32-bit addition.
    c.abs_rect = {static_cast<std::int32_t>(static_cast<std::uint32_t>(ax) + static_cast<std::uint32_t>(c.rect.x)),
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(ay) + static_cast<std::uint32_t>(c.rect.y)),
                  c.rect.w, c.rect.h};
    return c;
}

}  // namespace

namespace ui {

// All four numbers must be usable or there is no rectangle; elements after the fourth are ignored.
// For the dialog itself that refuses the whole layout, for a child it only means a zero rectangle.
std::optional<UiRect> parse_rect(const json& value) {
    if (!value.is_array() || value.size() < 4)
        return std::nullopt;
    std::array<std::int32_t, 4> v{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto n = low32(value[i]);
        if (!n)
            return std::nullopt;
        v[i] = static_cast<std::int32_t>(*n);
    }
    return UiRect{v[0], v[1], v[2], v[3]};
}

// For a root at index 0 with children A and C, where A holds B, the order is A 1, B 2, C 3, and
// B's parent is 1. The root must already be in out, since parent is an index into it.
void flatten(const json& children, std::size_t parent, std::int32_t ax, std::int32_t ay,
             std::vector<UiControl>& out) {
    // An explicit stack instead of recursion: a deeply nested file cannot exhaust the call stack.
    struct Level {
        const json* array;
        std::size_t next;
        std::size_t parent;
        std::int32_t ax, ay;
    };
    if (!children.is_array())
        return;
    std::vector<Level> stack{{&children, 0, parent, ax, ay}};
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next >= top.array->size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before any push below, because pushing may move the stack's
        // storage and leave top dangling. Nothing may use top after that push.
        const json& element = (*top.array)[top.next++];
        const std::size_t index = out.size();
        out.push_back(control_from(element, top.parent, top.ax, top.ay));
        // The new level is handled before the remaining siblings, which gives the depth-first
        // order. Its base is the absolute corner of the control just added.
        if (const json* kids = children_of(element))
            stack.push_back({kids, 0, index, out.back().abs_rect.x, out.back().abs_rect.y});
    }
}

}  // namespace ui

namespace ui_art {

std::optional<UiDialog> parse_ui(ByteSpan bytes) {
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        bytes = bytes.subspan(3);
    // The JSON reader refuses malformed UTF-8 inside strings and any non-ASCII byte outside them.
    json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // The parser is told not to throw, so bad JSON arrives as a discarded value. Unlike a child
    // control, the dialog must have a string name and a valid rectangle.
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    const auto name = doc.find("name");
    const auto rect_it = doc.find("rect");
    if (name == doc.end() || !name->is_string() || rect_it == doc.end())
        return std::nullopt;
    const auto rect = ui::parse_rect(*rect_it);
    if (!rect)
        return std::nullopt;
    UiDialog d;
    d.name = name->get<std::string>();
    d.rect = *rect;
    UiControl root;
    root.kind = "DIALOG";
    root.content = d.name;
    // The root has no parent, so its own position is already absolute: with a root at 10, 20 a
    // child written at 5, 5 lands at 15, 25.
    root.rect = root.abs_rect = *rect;
    d.controls.push_back(std::move(root));
    if (const json* kids = children_of(doc))
        ui::flatten(*kids, 0, rect->x, rect->y, d.controls);
    return d;
}

std::optional<UiDialog> load_ui(const std::filesystem::path& root, std::string_view name) {
    const auto bytes = read_file(root / "ui" / (std::string(name) + ".ui.json"), MAX_LAYOUT_BYTES);
    if (!bytes)
        return std::nullopt;
    return parse_ui(*bytes);
}

// Where rectangles overlap the lower index wins, so the caller's order decides. With x 10 and w 5
// the columns 10 to 14 match; a zero or negative size matches nothing.
std::optional<std::size_t> hit_test(const std::vector<UiRect>& rects, std::int32_t px, std::int32_t py) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const auto& r = rects[i];
        // 64-bit edges: x + w must not wrap.
        if (px >= r.x && py >= r.y && std::int64_t{px} < std::int64_t{r.x} + r.w &&
            std::int64_t{py} < std::int64_t{r.y} + r.h)
            return i;
    }
    return std::nullopt;
}

}  // namespace ui_art
}  // namespace vornakel
