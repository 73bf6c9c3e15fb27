// The right half of the hotkey editor: the shown unit's command cards with their buttons and
// keys, then the hint, or while a key is being captured the prompt and the command's details.
#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "app.hpp"
#include "core/ascii.hpp"
#include "core/saturating.hpp"
#include "core/utf8.hpp"
#include "hotkey_draw_parts.hpp"
#include "hud_icons.hpp"
#include "ui.hpp"

namespace qm_view {

namespace ui = vornakel::ui;
namespace menu = vornakel::menu;
using vornakel::Framebuffer;
using vornakel::text::UiFont;
using namespace hotkey_draw;

namespace {

// Reference x positions of the three card columns. Labels and buttons have tables of their own
// because the third column differs by one, 1843 against 1844.
constexpr std::array<float, 3> LABEL_COLUMNS = {1164, 1504, 1843};
constexpr std::array<float, 3> BUTTON_COLUMNS = {1164, 1504, 1844};
// The one unit whose two actions show icons of their own instead of the shared ones.
constexpr std::uint16_t SPECIAL_UNIT = 64;

// The swap needs both the unit and the action to match; the same action ids shown on another unit
// keep the icon from the data.
std::string_view icon_of(std::uint16_t shown, const vornakel::CardAction& a) {
    if (shown == SPECIAL_UNIT && a.id == 678)
        return "cmdicons.272.png";
    if (shown == SPECIAL_UNIT && a.id == 679)
        return "cmdicons.273.png";
    return a.icon;
}

// Searches all races in turn. The result points into `data`, so it must not outlive it, and null
// makes the caller draw no cards.
const vornakel::UnitDef* unit_def(const vornakel::HotkeyData& data, std::uint16_t id) {
    for (const auto& [race, units] : data.units)
        for (const vornakel::UnitDef& u : units)
            if (u.id == id)
                return &u;
    return nullptr;
}

// The key a binding shows, a..z upper-cased.
std::string key_text(const vornakel::KeyBind& b) {
    std::string out;
    // Shifts ASCII letters alone: 'q' becomes 'Q', while digits and accented letters stay as they
    // are. A code point that cannot be encoded shows as "?".
    const char32_t c = b.key >= U'a' && b.key <= U'z' ? b.key - U'a' + U'A' : b.key;
    // assign(count, char): g++ 12 warns falsely (-Wrestrict) on assigning a literal here.
    if (!vornakel::append_utf8(out, c))
        out.assign(1, '?');
    return out;
}

// The icon as R, G, B, A bytes for the tinted blit, in a buffer reused across the frame.
ui::RgbaPicture rgba_of(const vornakel::DdsImage& icon, std::vector<std::uint8_t>& scratch) {
    scratch.resize(icon.pixels.size() * 4);
    std::uint8_t* out = scratch.data();
    for (const std::uint32_t p : icon.pixels) {
        // The source pixel holds alpha in its top byte, then red, green and blue: 0x80FF0000 is
        // stored as FF 00 00 80.
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
        out[3] = static_cast<std::uint8_t>(p >> 24);
        out += 4;
    }
    return {scratch, icon.width, icon.height};
}

// A command icon as the tinted blit draws it over a black button: the blit's sampling is fixed
// for the process, so each name and size is drawn once.
const vornakel::DdsImage* tinted(App& app, std::string_view name, std::int32_t side, std::vector<std::uint8_t>& scratch) {
    // Buttons are square, so the side serves as both width and height in the key. On a null result
    // a card button tries the classic art, while the details box stays black.
    return drawn_icon(app, icon_cache_key(name, side, side), name, side, [&](const vornakel::DdsImage& image, Framebuffer& out) {
        ui::blit_tinted_rgba(rgba_of(image, scratch), out, 0, 0, side, side);
    });
}

}  // namespace

// Draws the cards three to a row and appends a rectangle for each button drawn to hotkey_cards,
// which is not cleared here. Without a captured action that has a definition it ends after the
// hint; otherwise the prompt, details box and key box follow.
void App::draw_hotkey_cards(Framebuffer& fb, std::uint16_t shown, const HotkeyDrawSwitches& sw) {
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    const float k = g.ref_scale;
    const vornakel::HotkeyData& data = hotkey_panel();
    const std::int32_t line = px(g, 3), pitch = px(g, 105), d = px(g, 96), badge = px(g, 30);
    // The height of a card row, 30 + 3 * 105 = 345 reference pixels. It is summed from parts
    // already rounded to pixels, so it agrees with the button spacing, and in 64 bits because it
    // is multiplied by the row number.
    const std::int64_t row_pitch = std::int64_t{px(g, 30)} + 3 * std::int64_t{pitch};
    // Either font may be null; its text is then left out, while boxes and icons are still drawn.
    UiFont* regular = slot(fonts, 0);
    UiFont* extended = slot(fonts, 5);
    std::vector<std::uint8_t> scratch;

    const vornakel::UnitDef* unit = unit_def(data, shown);
    const std::size_t cards = unit ? unit->cards.size() : 0;
    // Bindings are indexed by action id. An id past the end and an empty entry both count as
    // unbound.
    const auto bound = [&](std::uint16_t id) -> const vornakel::KeyBind* {
        return id < hotkey_bindings.size() && hotkey_bindings[id] ? &*hotkey_bindings[id] : nullptr;
    };
    // Adds in 64 bits and saturates, so a long card list ends at the edge of the range instead of
    // wrapping back into view.
    const auto at = [](std::int64_t base, std::int64_t off) { return vornakel::saturate_i32(base + off); };

    for (std::size_t c = 0; c < cards; ++c) {
        const vornakel::CardDef& card = unit->cards[c];
        // Card 4 lands in row 4 / 3 = 1 and column 4 % 3 = 1, counted from 0. The cap keeps the
        // product with row_pitch within 64 bits.
        const auto card_row = static_cast<std::int64_t>(std::min<std::size_t>(c / 3, INT32_MAX));
        if (regular) {
            const auto [key, fallback] = hotkey_card_title(card.label);
            const TextStyle s{27.6f * k, LABEL};
            const float base = static_cast<float>(std::int64_t{g.ref_y(255)} + vornakel::round_i32(0.67f * s.size) +
                                                  card_row * row_pitch);
            text_at(*regular, fb, g.ref_x(LABEL_COLUMNS[c % 3]), base, web_text(key, fallback), s);
        }
        const std::int32_t cx = g.ref_x(BUTTON_COLUMNS[c % 3]);
        const std::int32_t cy = at(g.ref_y(304), card_row * row_pitch);
        std::array<bool, 9> used{};
        for (const vornakel::CardAction& a : card.actions) {
            // Positions count from 1. An action outside the 3 x 3 grid is skipped altogether,
            // which also keeps the index into `used` in range.
            if (a.x < 1 || a.x > 3 || a.y < 1 || a.y > 3)
                continue;
            // Column 2 of row 3 gives (3 - 1) * 3 + (2 - 1) = 7.
            used[(a.y - 1) * 3 + (a.x - 1)] = true;
            const std::int32_t bx = at(cx, std::int64_t{a.x - 1} * pitch), by = at(cy, std::int64_t{a.y - 1} * pitch);
            fb.rect(bx, by, d, d, 0);
            const std::string_view name = icon_of(shown, a);
            if (const vornakel::DdsImage* icon = tinted(*this, name, d, scratch)) {
                copy_block(fb, *icon, bx, by);
            } else if (console_art && console_art->cmdicons) {
                const vornakel::Palette& pal = console_art->unit_pal;
                // Reduces the classic palette to two colours by the sum of the channels: 0x404040
                // adds up to 192 and turns gold, 0x303030 to 144 and turns nearly black.
                draw_classic_frame(fb, *console_art->cmdicons, a.id, bx, by, d, [&](std::uint8_t i) {
                    const std::uint32_t p = pal[i];
                    return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) > 169 ? 0xFCE228u : 0x0C0C0Eu;
                });
            }
            const vornakel::KeyBind* key = bound(a.id);
            // Done after the icon and before the border, so an unbound button's picture is scaled
            // down while its border keeps full colour.
            if (!key)
                scale_channels(fb, bx, by, d, d, 4, 5);
            if (hotkey_capture == a.id) {
                nested_outlines(fb, bx, by, d, line, LIT);
            } else {
                fb.rect(bx, by, d, 1, 0x191919);
                fb.rect(bx, by, 1, d, 0x191919);
                fb.rect(at(bx, d - 1), by, 1, d, 0x2A2A2A);
                fb.rect(bx, at(by, d - 1), d, 1, 0x2A2A2A);
            }
            if (key) {
                // The corner under the key is darkened before the text goes on, and starts `line`
                // pixels in so that it clears the border.
                scale_channels(fb, at(bx, line), at(by, line), badge, badge, 2, 5);
                if (regular) {
                    const std::string text = key_text(*key);
                    const TextStyle s{sw.key_px * k, BRIGHT, sw.key_scale};
                    const std::int64_t x = std::int64_t{bx} + line + badge / 2 - regular->measure_scaled(text, s.size, 0) / 2;
                    text_at(*regular, fb, vornakel::saturate_i32(x), baseline(at(by, line + px(g, 7)), s.size, s.scale), text, s);
                }
            }
            // Recorded for unbound buttons and those without a picture too, with the same
            // rectangle that was drawn.
            hotkey_cards.push_back({a.id, bx, by, d, d});
        }
        // Fills the cells no action claimed, after the buttons are known. Index 5 is column 5 % 3
        // = 2 of row 5 / 3 = 1.
        for (std::int64_t slot_i = 0; slot_i < 9; ++slot_i)
            if (!used[static_cast<std::size_t>(slot_i)])
                fb.rect(at(cx, slot_i % 3 * pitch), at(cy, slot_i / 3 * pitch), d, d, EMPTY_SLOT);
    }

    // A capture of an id the definitions lack shows the hint: the letters still rebind it.
    const auto def = hotkey_capture ? data.actions.find(*hotkey_capture) : data.actions.end();
    // No capture at all also ends up here, since it is given the same end iterator; past this
    // block `def` can be dereferenced.
    if (def == data.actions.end()) {
        if (regular) {
            const std::string text =
                web_text("glue_hotkeysPanel_commandSelection_instructions", "Click on a command to change its hotkey");
            const TextStyle s{27.6f * k, LABEL, 1.0f, 0.0f, 1.0f, sw.hint_phase};
            // Up to three cards fill one row and the hint goes right below it. A fourth starts a
            // second row of buttons at 304 + 345 = 649, so the hint moves down to 1000.
            const std::int32_t row = g.ref_y(cards < 4 ? 639 : 1000);
            text_at(*regular, fb, centred_on(*regular, g.ref_x(1654), text, s), baseline(row, s.size), text, s);
        }
        return;
    }
    const std::uint16_t id = def->first;
    const vornakel::ActionDef& action = def->second;
    const auto share_it = data.unit_counts.find(id);
    // An action without a count gets 0, which hides the sharing line just as a count of 1 does.
    const std::uint64_t share = share_it == data.unit_counts.end() ? 0 : share_it->second;
    const vornakel::KeyBind* key = bound(id);

    if (regular) {
        const bool warn = hotkey_unbound_warning;
        const std::string text = warn ? web_text("glue_hotkeysPanel_unboundedInstructions", "Some commands have no key assigned")
                                      : web_text("glue_hotkeysPanel_hotkey_instructions", "Press the desired key");
        const TextStyle s{25.7f * k, warn ? 0xD60E00u : 0xDDDDDDu};
        text_at(*regular, fb, centred_on(*regular, g.ref_x(1655), text, s), baseline(g.ref_y(1021), s.size), text, s);
    }

    // Details box.
    const std::int32_t box_x = g.ref_x(1113), box_y = g.ref_y(1053), box_w = px(g, 1080), box_h = px(g, 195);
    // Painted from back to front: black box, grey inner area, then the dividers along all four
    // edges, which must come last to stay visible.
    fb.rect(box_x, box_y, box_w, box_h, 0);
    fb.rect(g.ref_x(1119), g.ref_y(1059), px(g, 1071), px(g, 182), 0x1C1C1C);
    fb.rect(box_x, box_y, box_w, line, DIVIDER);
    fb.rect(box_x, at(box_y, std::int64_t{box_h} - line), box_w, line, DIVIDER);
    fb.rect(box_x, box_y, line, box_h, DIVIDER);
    const std::int32_t icon_x = g.ref_x(1164), icon_y = g.ref_y(1098);
    fb.rect(icon_x, icon_y, d, d, 0);
    if (const vornakel::DdsImage* icon = tinted(*this, action.icon, d, scratch))
        copy_block(fb, *icon, icon_x, icon_y);
    fb.rect_outline(icon_x, icon_y, d, d, 0x2D2D2D);

    // The description may be absent. The sharing line then moves up from 1136 + 22 = 1158 to 1136,
    // and the row of the default key is worked out from the same two facts, description and count.
    const auto [title, description] = hotkey_label_lines(action.label);
    const std::int32_t text_x = g.ref_x(1287);
    if (extended) {
        const TextStyle s{27.0f * k, 0xEEEEEE, sw.title_scale};
        text_at(*extended, fb, text_x, baseline(g.ref_y(1104), s.size, s.scale), title, s);
    }
    if (regular && description) {
        const TextStyle s{22.0f * k, 0xBEBEBE};
        text_at(*regular, fb, text_x, baseline(g.ref_y(1128), s.size), *description, s);
    }
    if (extended) {
        // Drawn with the regular font, yet inside the test for the extended one, so it needs both.
        if (share > 1 && regular) {
            const TextStyle s{27.0f * k, LABEL};
            text_at(*regular, fb, text_x, baseline(g.ref_y(description ? 1158 : 1136), s.size),
                    fmt::format("{} units share this command", share), s);
        }
        const std::string text = fmt::format("{} {}", web_text("glue_hotkeysPanel_binding_default", "Default:"),
                                             vornakel::ascii_uppered(action.default_text));
        const TextStyle s{27.0f * k, 0x96969B, sw.default_scale};
        text_at(*extended, fb, text_x, baseline(g.ref_y(hotkey_default_row(description.has_value(), share)), s.size, s.scale),
                text, s);
    }

    // Key box.
    const std::int32_t key_x = g.ref_x(1966), key_y = g.ref_y(1098), key_w = px(g, 150), key_h = px(g, 64);
    fb.rect(key_x, key_y, key_w, key_h, EMPTY_SLOT);
    // Builds a thick border from outlines one pixel apart: with a line of 3, the 150 x 64 box gets
    // outlines of 150 x 64, 148 x 62 and 146 x 60. The second condition stops before a tiny box
    // would reach zero or negative sizes.
    for (std::int32_t i = 0; i < line && 2 * i < std::min(key_w, key_h); ++i)
        fb.rect_outline(key_x + i, key_y + i, key_w - 2 * i, key_h - 2 * i, 0x808080);
    // An unbound action leaves the key box empty.
    if (key && extended) {
        const std::string text = key_text(*key);
        const TextStyle s{33.0f * k, 0xF0F0F0};
        const std::int64_t x = std::int64_t{key_x} + key_w / 2 - px(g, 1) - extended->measure_scaled(text, s.size, 0) / 2;
        text_at(*extended, fb, vornakel::saturate_i32(x), baseline(g.ref_y(1118), s.size), text, s);
    }
}

}  // namespace qm_view
