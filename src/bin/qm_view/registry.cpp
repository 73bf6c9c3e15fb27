// The player-ID registry: the list dialog, the new-ID dialog and the notice over it, and their
// input. The dialogs register their buttons as multiplayer pointer targets, so one test serves
// both and the multiplayer screens' Ok and Cancel look alike.
#include "registry.hpp"

#include <algorithm>
#include <cstdint>

#include "core/pixel_math.hpp"
#include "pixel_rect.hpp"
#include "user_folders.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
using panewick::Key;
using vornakel::round_i32;

namespace {

// Kept in 64 bits so it mixes with menu_cursor. Drawing and the pointer test both take their
// window from it, so the row a click picks is the row that was drawn.
constexpr std::uint64_t VISIBLE_ROWS = menu::REGISTRY_LIST_ROWS;

constexpr std::uint32_t FRAME_RED = 0x9C0C0C;
constexpr std::uint32_t OUTER_BORDER = 0x4C4842;
constexpr std::uint32_t PALE_BLUE = 0xC6DAFF;
constexpr std::uint32_t LABEL = 0xA8E65A;
constexpr std::uint32_t LABEL_HOVER = 0xB4FC74;
constexpr std::uint32_t LABEL_DISABLED = 0x808080;

// In bytes, and tested here only for the period and the space, which are appended straight to the
// text; the other characters go through the input's push.
constexpr std::size_t NAME_LIMIT = 24;

// A reference rectangle in pixels, at least one pixel each way.
struct Box {
    std::int32_t x, y, w, h;
};
Box ref_box(const menu::FrameGeometry& g, float x, float y, float w, float h) {
    return {g.ref_x(x), g.ref_y(y), std::max(g.ref_len(w), 1), std::max(g.ref_len(h), 1)};
}

// Every channel divided by 3, clipped to the frame.
void darken_third(vornakel::Framebuffer& fb, Box b) {
    // Integer division per channel, so 0xFFFFFF becomes 0x555555 and the top byte comes out 0.
    // Each call darkens what is already there: a notice over the name dialog takes the same box
    // down a second time, 255 to 85 to 28.
    map_rect_pixels(fb, b.x, b.y, b.w, b.h, [](std::uint32_t p) {
        return ((p >> 16 & 0xFF) / 3) << 16 | ((p >> 8 & 0xFF) / 3) << 8 | (p & 0xFF) / 3;
    });
}

// One line in UI font 0 with its left end at x.
void ui_line(vornakel::text::UiFont& font, vornakel::Framebuffer& fb, std::string_view text, std::int64_t x,
             std::int32_t baseline, float size, std::uint32_t colour) {
    // Callers centre and right-align by subtracting a text width in 64 bits; the clamp keeps an
    // extreme result from wrapping in the narrowing cast.
    font.draw_at_scaled_xy_phase(fb, static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX)), 0.0f,
                                 static_cast<float>(baseline), text, size, colour, 0.0f, 1.0f, 1.0f, false);
}

std::int32_t text_baseline(const menu::FrameGeometry& g, float top, float size) {
    // The baseline lies 0.67 of the text size under the top: at size 40 that is 26.8, so 27
    // pixels. The sum is made in double and saturated, so a huge frame cannot overflow it.
    return vornakel::sat_i32_f64(static_cast<double>(g.ref_y(top)) + round_i32(0.67f * size));
}

// Steps 2 to 4 of both dialogs: the darkened box, its chamfered border and the red inner frame.
void dialog_frame(vornakel::Framebuffer& fb, const menu::FrameGeometry& g) {
    const Box outer = ref_box(g, 740, 420, 1078, 595);
    darken_third(fb, outer);
    const std::int32_t b = std::max(g.ref_len(5), 1);
    App::mp_border_t(fb, outer.x, outer.y, outer.w, outer.h, b, b, OUTER_BORDER);
    const Box inner = ref_box(g, 754, 434, 1050, 567);
    const std::int32_t f = std::max(g.ref_len(2), 1);
    fb.rect(inner.x, inner.y, inner.w, f, FRAME_RED);
    // The bottom and right strips start f inside the far edge, so the whole frame stays within the
    // inner box.
    fb.rect(inner.x, inner.y + inner.h - f, inner.w, f, FRAME_RED);
    fb.rect(inner.x, inner.y, f, inner.h, FRAME_RED);
    fb.rect(inner.x + inner.w - f, inner.y, f, inner.h, FRAME_RED);
}

// The border thickness of a box of pixel height h.
std::int32_t box_thickness(std::int32_t h) { return std::clamp(round_i32(static_cast<float>(h) / 22.0f), 1, 3); }

}  // namespace

// With the cursor on 8 the top is 2 and rows 2 to 8 show. Comparing before subtracting keeps the
// unsigned result from wrapping for small cursors.
std::uint64_t registry_top(std::uint64_t cursor) { return cursor >= VISIBLE_ROWS - 1 ? cursor - (VISIBLE_ROWS - 1) : 0; }

std::vector<GlueRow> registry_rows(std::span<const std::string> names, std::uint64_t cursor) {
    const std::uint64_t top = registry_top(cursor);
    std::vector<GlueRow> rows;
    // Also covers an empty list, and keeps the unsigned names.size() - top below from wrapping.
    if (top >= names.size())
        return rows;
    // The cursor's place inside the window: itself while the top is 0, the last row afterwards. A
    // cursor past the last name matches no row, so nothing is lit.
    const std::uint64_t lit = std::min<std::uint64_t>(cursor, VISIBLE_ROWS - 1);
    const std::uint64_t n = std::min<std::uint64_t>(names.size() - top, VISIBLE_ROWS);
    for (std::uint64_t i = 0; i < n; ++i)
        rows.push_back(GlueRow{names[top + i], i == lit});
    return rows;
}

std::vector<GlueButton> registry_buttons(std::size_t profiles) {
    return {{"New ID", true}, {"Delete", profiles > 0}, {"Ok", profiles > 0}, {"Cancel", true}};
}

// Both the drawn Ok button and the Enter key ask this, so they agree on when a name may be taken.
// A space typed before a further word does not by itself turn Ok off, since it is cut before the
// test.
bool registry_name_acceptable(std::string_view typed) {
    return vornakel::profile::validate_name(without_trailing_space(typed)).has_value();
}

void App::draw_registry(vornakel::Framebuffer& fb) {
    const std::vector<std::string> names = profiles.names();
    const std::vector<GlueRow> rows = registry_rows(names, menu_cursor);
    const std::vector<GlueButton> buttons = registry_buttons(names.size());
    // Null when the art or this one panel is not loaded; the list is then drawn with no panel
    // image passed.
    const vornakel::DdsImage* panel = glue_art && glue_art->login_plist ? &*glue_art->login_plist : nullptr;
    draw_glue_list(fb, menu::REGISTRY_LIST, panel, "Registry", rows, buttons);
}

// Drawing also fills mp.hits, which registry_dialog_press reads, so a button answers the pointer
// only once a frame with it has been drawn. The sizes come from this framebuffer, so the targets
// match the pixels on screen.
void App::draw_registry_dialogs(vornakel::Framebuffer& fb) {
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    const float k = g.ref_scale;
    // Text never goes under 6 pixels, however small the frame.
    const float z40 = std::max(40.0f * k, 6.0f), z48 = std::max(48.0f * k, 6.0f);
    // Without the font the boxes are still drawn and the buttons still register their targets;
    // just the texts are left out.
    vornakel::text::UiFont* font = fonts[0] ? &*fonts[0] : nullptr;
    const auto hovered = [&](MpTarget t) { return mp.hover && mp.hover->first == t; };

    // A button of the dialogs: its border, its label centred on `centre`, and its target when enabled.
    const auto button = [&](Box r, float centre, float label_top, std::string_view label, MpTarget target,
                            bool enabled) {
        // A button 80 pixels high gives 80 / 22 = 3.6, rounded to 4 and clamped to 3.
        const std::int32_t t = box_thickness(r.h);
        mp_border_t(fb, r.x, r.y, r.w, r.h, t, t + 1, FRAME_RED);
        // Disabled is tested first, so a hover left over from when the button was enabled does not
        // light it.
        const std::uint32_t colour = !enabled ? LABEL_DISABLED : hovered(target) ? LABEL_HOVER : LABEL;
        if (font)
            ui_line(*font, fb, label, std::int64_t{g.ref_x(centre)} - font->measure_scaled(label, z40, 0.0f) / 2,
                    text_baseline(g, label_top, z40), z40, colour);
        // A disabled button gets no target, so the pointer can neither hover over it nor press it.
        // The press handler relies on this and does not test the name again.
        if (enabled)
            mp.hits.push_back(MpHit{r.x, r.y, r.w, r.h, target, 0});
    };

    if (registry_name_input) {
        const std::string typed = registry_name_input->text;
        // Drops the targets of whatever lies beneath, so that only the dialog's own buttons can be
        // hit.
        mp.hits.clear();
        dialog_frame(fb, g);
        if (font)
            ui_line(*font, fb, "Enter new character name:", g.ref_x(772), text_baseline(g, 466, z48), z48, PALE_BLUE);
        const Box field = ref_box(g, 793, 643, 970, 79);
        const std::int32_t tb = box_thickness(field.h);
        mp_border_t(fb, field.x, field.y, field.w, field.h, tb, tb + 1, FRAME_RED);
        if (font) {
            const std::int32_t baseline = text_baseline(g, 672.7f, z40);
            ui_line(*font, fb, typed, g.ref_x(810), baseline, z40, PALE_BLUE);
            const std::string tag = "| " + vornakel::input_language_tag(locale);
            // Right-aligned: the measured width is taken off the right end at 1756, so a longer
            // tag grows to the left.
            ui_line(*font, fb, tag, std::int64_t{g.ref_x(1756)} - font->measure_scaled(tag, z40, 0.0f), baseline, z40,
                    PALE_BLUE);
        }
        // A thin bar at the left end of the text, shown only until the first character is typed.
        if (typed.empty())
            fb.rect(g.ref_x(810), g.ref_y(670), std::max(g.ref_len(2), 1), std::max(g.ref_len(30), 1), PALE_BLUE);
        button(ref_box(g, 793, 900, 467, 80), 793 + 467 / 2.0f, 925.7f, ui_text("gluCreat-2", "Ok"), MpTarget::Ok,
               registry_name_acceptable(typed));
        button(ref_box(g, 1300, 900, 461, 80), 1300 + 461 / 2.0f, 925.7f, ui_text("gluCreat-3", "Cancel"),
               MpTarget::Dismiss, true);
    }
    // Not an else: with both set, the name dialog stays visible underneath, but clearing the
    // targets again leaves the notice's Ok as the only one that can be pressed.
    if (registry_notice) {
        mp.hits.clear();
        dialog_frame(fb, g);
        if (font)
            ui_line(*font, fb, *registry_notice,
                    std::int64_t{g.ref_x(1280)} - font->measure_scaled(*registry_notice, z48, 0.0f) / 2,
                    text_baseline(g, 466, z48), z48, PALE_BLUE);
        button(ref_box(g, 1055, 903, 469, 80), 1289.5f, 928.7f, ui_text("gluCreat-2", "Ok"), MpTarget::Ok, true);
    }
}

// Updates the hover and returns the target in the one call where the button goes down over it.
// Both dialogs share it, each acting on the returned target itself. Without a pointer the hover is
// left as it was.
std::optional<MpTarget> App::registry_dialog_press(const MenuInput& input) {
    std::optional<MpTarget> pressed;
    if (input.pointer) {
        const MpHit* hit = hit_at(mp.hits, input.pointer->first, input.pointer->second);
        if (hit) {
            // The sound marks a change of target, so moving about inside one button stays silent.
            if (!mp.hover || !same_target(mp.hover->first, mp.hover->second, hit->target, hit->index)) {
                mp.hover = std::pair{hit->target, hit->index};
                play("ui_move");
            }
            if (input.left_down && !button_latch)
                pressed = hit->target;
        } else {
            mp.hover.reset();
        }
    }
    // Set on every call, hit or not: a press that began outside a button and is dragged onto it
    // finds the latch closed and does not count.
    button_latch = input.left_down;
    return pressed;
}

// Accepts the row under the cursor and goes on to the screen the registry was opened for: the
// multiplayer games, the campaign's episodes or else the main menu. The flag that chose the way is
// cleared, so the next visit starts without it.
void App::registry_continue() {
    // With no profiles, or a cursor past the end, the earlier selection stays.
    if (menu_cursor < profiles.profiles.size())
        profiles.selected = static_cast<std::size_t>(menu_cursor);
    if (mp.registry_from_mp) {
        mp.registry_from_mp = false;
        mp_enter_games();
    } else if (registry_for_campaign) {
        registry_for_campaign = false;
        episode_cursor = expansion ? 3 : 0;
        menu_screen = menu::Episode{};
    } else {
        menu_screen = menu::Main{};
        // The same cursor serves the registry list and the main menu, so it must not carry a
        // profile's row over.
        menu_cursor = 0;
    }
    play("ui_click");
}

// The input goes to the topmost layer alone: the notice, then the name dialog, then the list. Each
// of the first two returns before the next, so a key meant for the dialog, such as N or D, never
// works the list behind it.
void App::handle_registry_input(const MenuInput& input) {
    // Leaves without touching the selected profile. Coming from multiplayer both ways lead to the
    // connection screen; otherwise Escape follows the menu's back destination, and Cancel goes to
    // the main menu.
    const auto leave = [&](bool escape) {
        registry_for_campaign = false;
        if (mp.registry_from_mp)
            menu_screen = menu::Connection{};
        else
            menu_screen = escape ? menu::back_destination(menu::MenuKind::Registry).value_or(menu::Main{}) : menu::Main{};
        mp.registry_from_mp = false;
        menu_cursor = 0;
        play("ui_click");
    };

    if (registry_notice) {
        if (registry_dialog_press(input) == MpTarget::Ok) {
            registry_notice.reset();
            play("ui_click");
            return;
        }
        for (const Key k : input.keys)
            if (k == Key::Enter || k == Key::Escape || k == Key::NumPadEnter) {
                registry_notice.reset();
                play("ui_click");
                // The rest of this frame's keys are dropped with the notice, so a second Enter
                // does not reach the name dialog underneath.
                return;
            }
        return;
    }

    if (registry_name_input) {
        const std::optional<MpTarget> pressed = registry_dialog_press(input);
        if (pressed == MpTarget::Ok) {
            registry_new_id_close();
            return;
        }
        if (pressed == MpTarget::Dismiss) {
            registry_name_input.reset();
            play("ui_click");
            return;
        }
        for (const Key k : input.keys) {
            // Taken anew for each key. The branches that close the dialog return at once, so the
            // reference is not used after the input is gone.
            std::string& text = registry_name_input->text;
            if (k == Key::Enter || k == Key::NumPadEnter) {
                // Enter on an unacceptable name does nothing, and the keys after it are still
                // read.
                if (registry_name_acceptable(text)) {
                    registry_new_id_close();
                    return;
                }
            } else if (k == Key::Escape) {
                registry_name_input.reset();
                play("ui_click");
                return;
            } else if (k == Key::Backspace) {
                // The last character, not its last byte.
                std::size_t cut = text.size();
                // Steps back over UTF-8 continuation bytes, 10xxxxxx, to just behind the lead
                // byte, which the resize then removes. For the bytes C3 A9 cut goes from 2 to 1
                // and the text becomes empty; an empty text stays empty.
                while (cut > 0 && (static_cast<unsigned char>(text[cut - 1]) & 0xC0) == 0x80)
                    --cut;
                text.resize(cut > 0 ? cut - 1 : 0);
            } else if (k >= Key::A && k <= Key::Z) {
                // Relies on the Key values A to Z being consecutive, as the digits below do on
                // Key0 to Key9.
                const char letter = static_cast<char>('a' + (static_cast<int>(k) - static_cast<int>(Key::A)));
                registry_name_input->push(static_cast<char32_t>(input.shift_down ? letter - 'a' + 'A' : letter));
            } else if (k >= Key::Key0 && k <= Key::Key9) {
                registry_name_input->push(static_cast<char32_t>('0' + (static_cast<int>(k) - static_cast<int>(Key::Key0))));
            } else if (k == Key::Minus) {
                registry_name_input->push(input.shift_down ? U'_' : U'-');
            } else if (k == Key::Period) {
                if (text.size() < NAME_LIMIT)
                    text += '.';
            } else if (k == Key::Space) {
                // A name cannot begin with a space; one at the end is allowed here and ignored
                // when the name is judged.
                if (!text.empty() && text.size() < NAME_LIMIT)
                    text += ' ';
            }
        }
        return;
    }

    const std::size_t count = profiles.profiles.size();
    if (input.pointer) {
        const std::uint64_t top = registry_top(menu_cursor);
        const std::size_t n = top < count ? static_cast<std::size_t>(std::min<std::uint64_t>(count - top, VISIBLE_ROWS)) : 0;
        const float s = menu_geometry.scale;
        // Pixels to menu units: the origin shifts x alone, then both are divided by the scale.
        // With origin 100 and scale 2 the pixel (300, 50) becomes (100, 25).
        const float sx = static_cast<float>(std::int64_t{input.pointer->first} - menu_geometry.origin_x) / s;
        const float sy = static_cast<float>(input.pointer->second) / s;
        const std::optional<menu::ListHit> hit = menu::REGISTRY_LIST.hit(n, sx, sy);
        if (input.left_down && !button_latch) {
            // Closed even when the click hits nothing, so a held button acts once. The dialogs use
            // the same latch, so the click that opens one is not also taken as a press in it.
            button_latch = true;
            if (hit) {
                switch (hit->kind) {
                case menu::ListHit::Kind::Ok: registry_continue(); break;
                case menu::ListHit::Kind::Cancel: leave(false); break;
                case menu::ListHit::Kind::Third: registry_new_id(); break;
                case menu::ListHit::Kind::Extra: registry_delete(); break;
                case menu::ListHit::Kind::Row:
                    // The hit counts rows from the top of the window. With the cursor on 8 the top
                    // is 2, so a click on window row 3 gives 5; the window is then worked out from
                    // 5 and slides back to the top.
                    menu_cursor = top + hit->row;
                    play("ui_move");
                    break;
                }
            }
            return;
        }
    }
    // Only a release opens the latch again, whether or not there is a pointer position.
    if (!input.left_down)
        button_latch = false;
    for (const Key k : input.keys) {
        if (k == Key::Enter || k == Key::Space) {
            registry_continue();
        } else if (k == Key::N) {
            registry_new_id();
        } else if (k == Key::D) {
            registry_delete();
        } else if (k == Key::Escape) {
            leave(true);
        } else if (k == Key::Down) {
            // The test on count keeps count - 1 from wrapping for an empty list, where the cursor
            // stays on 0.
            menu_cursor = std::min<std::uint64_t>(menu_cursor + 1, count > 0 ? count - 1 : 0);
            play("ui_move");
        } else if (k == Key::Up) {
            menu_cursor = menu_cursor > 0 ? menu_cursor - 1 : 0;
            play("ui_move");
        }
    }
}

}  // namespace qm_view
