// The gamepad hint bar: the hint list of the pad's current mode, its layout above the command
// card, and the badges (darkened discs with a coloured ring and letter, or button tags) beside
// right-aligned labels. Nothing is kept between frames.
#include "pad_hints.hpp"

#include <algorithm>
#include <cmath>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/saturating.hpp"

namespace qm_view {

namespace {

constexpr std::uint32_t LABEL_COLOUR = 0xF0ECE0;
// LETTER_SIZE and LABEL_SIZE are fractions of the frame height. pad_hint_layout repeats both
// numbers in letter_lift and label_lift, which raise the text by half its size to centre it on the
// row, so a change here must be made there too.
constexpr float LETTER_SIZE = 0.015f;
constexpr float LABEL_SIZE = 0.0205f;
constexpr std::int32_t GLYPH = 8;  // tag width per character without the HD UI font

struct Badge {
    std::uint32_t colour;
    std::string_view letter;
};

// Tag gives an empty badge; draw_pad_hints handles tags on their own branch and does not ask for
// one.
Badge badge(PadHintKind kind) {
    switch (kind) {
    case PadHintKind::A: return {0x78D66E, "A"};
    case PadHintKind::B: return {0xEC6058, "B"};
    case PadHintKind::X: return {0x68A8F4, "X"};
    case PadHintKind::Y: return {0xF4D05C, "Y"};
    case PadHintKind::Tag: break;
    }
    return {0, ""};
}

struct ListBuilder {
    PadHintList list;
    void add(PadHintKind kind, std::string_view label) { add(kind, {}, label); }
    void add(PadHintKind kind, std::string_view tag, std::string_view label) {
        // A hint past the array's end is dropped silently, so a longer list needs a larger array
        // in PadHintList.
        if (list.count < list.hints.size()) list.hints[list.count++] = PadHint{kind, tag, label};
    }
};

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once.
std::int32_t code_points(std::string_view text) {
    return static_cast<std::int32_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

PadHintList pad_hint_list(const App& app) {
    ListBuilder b;
    if (!app.pad_pointer_mode || app.open_dialog || app.paused) return b.list;
    using enum PadHintKind;
    // The cases follow the order in which PadFrameStep reads the pad: an open radial first, then
    // the minimap mode, then a pending target or site. Change both together, or the bar names
    // buttons that do something else.
    if (app.pad_radial_open) {
        b.add(A, "Select");
        if (app.wheel_kind == 0) {
            // radial() ignores LB and RB on kind 0 with fewer than two pages, so the hint is left
            // out then.
            if (app.wheel_entries.size() >= 2) b.add(Tag, "LB RB", "Switch Radial");
        } else if (app.wheel_kind != 1) {
            b.add(X, "Assign Selection");
        }
        b.add(B, "Close");
    } else if (app.pad_minimap_mode) {
        b.add(A, "Jump");
        b.add(B, "Leave Minimap");
    } else if (app.targeting || app.placing) {
        b.add(A, "Confirm");
        b.add(B, "Cancel");
    } else {
        // Plain play fills all seven places of the list.
        b.add(Tag, "LB RB", "Actions");
        b.add(Tag, "RT", "Shortcuts");
        b.add(Tag, "LT", "Groups");
        b.add(A, "Select");
        b.add(X, "Order");
        b.add(Y, "Attack");
        b.add(B, "Cancel");
    }
    return b.list;
}

PadHintLayout pad_hint_layout(std::uint32_t width, std::uint32_t height, bool pillarbox,
                              std::optional<std::int32_t> first_slot_top) {
    using vornakel::round_i32;
    using vornakel::sat_i32;
    const auto hi = static_cast<float>(std::max<std::uint32_t>(height, 1));
    const std::int64_t w = std::max<std::uint32_t>(width, 1);
    PadHintLayout l;
    // The scale is 1 at a height of 480 and 2.25 at 1080, and stops falling at 0.5, below 240.
    l.u = std::max(hi / 480.0f, 0.5f);
    const float aspect = pillarbox ? 4.0f / 3.0f : 16.0f / 9.0f;
    // The game area is centred in the window and no wider than it. A pillarboxed 1920x1080 frame
    // gives gw 1440 and gx 240, so the badges end at 240 + 1440 - 55 = 1625.
    const std::int64_t gw = std::min<std::int64_t>(w, std::max(round_i32(aspect * hi), 1));
    const std::int64_t gx = (std::int64_t{width} - gw) / 2;
    l.step = sat_i32(0.048f * hi);
    l.radius = sat_i32(0.013f * hi);
    const std::int64_t base = first_slot_top ? std::int64_t{*first_slot_top} - round_i32(22.0f * l.u)
                                             : std::int64_t{std::max<std::uint32_t>(height, 1)};
    // The lower of the two limits on screen is never passed. At height 480 a first slot at 400
    // gives 400 - 22 - 11 = 367; without slots 480 - 11 = 469 is held to 458.
    l.bottom = vornakel::saturate_i32(std::min<std::int64_t>(base - l.step / 2, sat_i32(0.955f * hi)));
    l.right = vornakel::saturate_i32(gx + gw - sat_i32(0.051f * hi));
    l.tag_margin = sat_i32(0.012f * hi);
    l.label_gap = sat_i32(0.01f * hi);
    l.letter_lift = sat_i32(0.015f * hi * 0.5f);
    l.label_lift = sat_i32(0.0205f * hi * 0.5f);
    l.tag_size = std::max(7.2f * l.u, 7.0f);
    return l;
}

// Works row by row and clips to the frame, so the disc may lie partly or wholly outside it. A
// radius of 0 still darkens one pixel.
void darken_disc(vornakel::Framebuffer& fb, std::int32_t cx, std::int32_t cy, std::int32_t r) {
    if (r < 0) return;
    const std::int64_t w = fb.width, h = fb.height;
    for (std::int64_t dy = -r; dy <= r; ++dy) {
        const std::int64_t y = std::int64_t{cy} + dy;
        if (y < 0 || y >= h) continue;
        // Half the chord of the circle at this row: r = 5 and dy = 3 give sqrt(2 * 8) = 4, so nine
        // pixels.
        const std::int64_t half =
            static_cast<std::int64_t>(std::sqrt(static_cast<double>(std::max<std::int64_t>((r - dy) * (r + dy), 0))));
        const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{cx} - half, 0);
        const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{cx} + half, w - 1);
        std::uint32_t* row = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width;
        for (std::int64_t x = x0; x <= x1; ++x) {
            const std::uint32_t p = row[x];
            // The old channel keeps 25 parts of 255 and 3220 is 14 * 230, so 255 becomes 37 and 0
            // becomes 12. The sum stays below 256 and cannot spill into the next channel.
            const std::uint32_t red = (25 * ((p >> 16) & 0xFF) + 3220) / 255;
            const std::uint32_t green = (25 * ((p >> 8) & 0xFF) + 3220) / 255;
            const std::uint32_t blue = (25 * (p & 0xFF) + 3680) / 255;
            row[x] = (red << 16) | (green << 8) | blue;
        }
    }
}

void App::draw_pad_hints(vornakel::Framebuffer& fb) {
    const PadHintList list = pad_hint_list(*this);
    if (list.count == 0) return;
    const auto slots = command_slots();
    const PadHintLayout l = pad_hint_layout(fb.width, fb.height, vornakel::GAME_PILLARBOX.load(std::memory_order_relaxed),
                                            slots.empty() ? std::nullopt : std::optional{slots.front().y});
    const float h = static_cast<float>(std::max<std::uint32_t>(fb.height, 1));
    vornakel::text::UiFont* font = fonts[0] ? &*fonts[0] : nullptr;
    // Signed, so that the row arithmetic below works without unsigned wrap.
    const std::int64_t n = static_cast<std::int64_t>(list.count);
    for (std::int64_t k = 0; k < n; ++k) {
        const PadHint& hint = list.hints[static_cast<std::size_t>(k)];
        // Rows are counted up from the bottom: the last hint sits at l.bottom and the first is n -
        // 1 steps higher.
        const std::int32_t y = vornakel::saturate_i32(std::int64_t{l.bottom} - (n - 1 - k) * l.step);
        std::int64_t badge_w = 0;
        if (hint.kind == PadHintKind::Tag) {
            // The width is brought to unscaled units because it is multiplied by l.u below.
            // Without a font "LB RB" is 5 * 8 = 40 units, or 90 pixels at scale 2.25.
            const float t = font ? static_cast<float>(font->measure_scaled(hint.tag, l.tag_size, 0.0f)) / l.u
                                 : static_cast<float>(GLYPH * code_points(hint.tag));
            badge_w = std::int64_t{vornakel::sat_i32(t * l.u)} + l.tag_margin;
            draw_pad_tag(fb, hint.tag, vornakel::saturate_i32(std::int64_t{l.right} - badge_w / 2), y, h);
        } else {
            const Badge b = badge(hint.kind);
            const std::int32_t cx = vornakel::saturate_i32(std::int64_t{l.right} - l.radius);
            // The disc is darkened before the ring and letter are drawn, or it would darken them
            // as well.
            darken_disc(fb, cx, y, l.radius);
            fb.circle_outline(cx, y, l.radius, b.colour);
            pad_label(fb, b.letter, cx, vornakel::saturate_i32(std::int64_t{y} - l.letter_lift), LETTER_SIZE, b.colour,
                      false);
            badge_w = 2 * std::int64_t{l.radius};
        }
        // The label ends label_gap left of its own badge, so labels beside wide tags end further
        // left than those beside discs.
        pad_label(fb, hint.label, vornakel::saturate_i32(std::int64_t{l.right} - (badge_w + l.label_gap)),
                  vornakel::saturate_i32(std::int64_t{y} - l.label_lift), LABEL_SIZE, LABEL_COLOUR, true);
    }
}

}  // namespace qm_view
