// The custom game screen: the frame it shares with the replay browser, the map list with its scroll
// bar and game type line, the computer slots with their race picker, the capture panels, and the
// screen's input (wheel, pointer and keys) that ends in a game on the selected map.
#include "custom_game.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app.hpp"
#include "core/pixel_math.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
using panewick::Key;
using vornakel::Framebuffer;
using vornakel::round_i32;
using vornakel::sim::Race;
using vornakel::ui::Rect;

namespace {

constexpr std::uint32_t TITLE = 0xC6DAFF, LIT = 0xDAFF8C, ROW = 0x5CED30, GLYPH = 0xE7C900, BAR_FILL = 0x0A0404,
                        LINE = 0x6C0000, THUMB = 0x961919, TYPE_LABEL = 0x969BA5, VALUE = 0xD7D7DC,
                        ARROW = 0xDCC828, SLOT_NAME = 0x78EB78, PICKER_FILL = 0x02040A, PICK_BAR = 0x0E1842,
                        PICK_LIT = 0xE1EBFF, CHAT_FILL = 0x0A020C, CHAT_LINE = 0x331F1F, CHAT_HEAD = 0x110016,
                        CHAT_AREA = 0x301C1E, CHAT_TEXT = 0x468C3C;
// Rows are drawn from 406 but accept the pointer from 398, so the strip just above a row's text
// still belongs to it. The hit area is 342 units tall, exactly six pitches of 57.
constexpr float ROWS_TOP = 406, ROW_PITCH = 57, HIT_ROWS_TOP = 398, HIT_ROWS_BOTTOM = 740;
// The right edge equals that of the fallback panel in draw_custom_game_slots, 300.03 plus its
// width 1232.90, which gives 1532.93.
constexpr float SLOTS_TOP = 960, SLOT_PITCH = 48, SLOTS_RIGHT = 300.03f + 1232.90f;

// Half-open, so a coordinate on the border of two touching ranges belongs to the later one alone.
bool within(float v, float lo, float hi) { return v >= lo && v < hi; }

// Callers add and multiply in double first, where products and sums of 32-bit pixel values do not
// overflow, and convert once at the end.
std::int32_t sat(double v) { return vornakel::sat_i32_f64(v); }

// The top of a picker opened on slot j, in reference units.
float picker_top(std::size_t slot) { return SLOTS_TOP + SLOT_PITCH * static_cast<float>(slot) - 8.64f; }

}  // namespace

void draw_row_folder_glyph(Framebuffer& fb, const menu::FrameGeometry& g, std::int32_t top) {
    const std::int32_t x = g.ref_x(504), w = g.ref_len(42);
    // The height is the difference of two converted lengths, so the body ends at ref_len(35) below
    // `top` however the scale rounds. The lid is 7 units tall and overlaps the body, which starts
    // at 4, so no gap can open between them.
    fb.rect(x, top + g.ref_len(4), w, g.ref_len(35) - g.ref_len(4), GLYPH);
    fb.rect(x, top, round_i32(0.55f * static_cast<float>(w)), g.ref_len(7), GLYPH);
}

bool App::lobby_replays_mode() const {
    if (menu::kind_of(menu_screen) == menu::MenuKind::Replays || shot_screen == "replays")
        return true;
    // While a screen slides out, the one recorded in the transition also counts, whatever
    // menu_screen holds by then. Without this the replay browser's panels could turn into the
    // custom game's in the middle of the slide.
    return screen_transition.phase == ScreenTransition::Phase::SlideOut && screen_transition.screen &&
           menu::kind_of(*screen_transition.screen) == menu::MenuKind::Replays;
}

void App::custom_game_text(Framebuffer& fb, std::string_view text, std::int32_t x, std::int32_t y, float size,
                           std::uint32_t colour, float spacing, bool fallback) {
    // The record lets the screen's tests follow which texts were asked for in which colour.
    note_call(fmt::format("custom_game_text {:?} 0x{:06X}", text, colour));
    // The test comes after the record, so an empty text is noted although nothing is drawn for it.
    if (text.empty())
        return;
    if (vornakel::text::UiFont* font = fonts[0] ? &*fonts[0] : nullptr) {
        // `y` is the top of the text and the font wants a baseline, taken 0.67 of the size lower:
        // y 100 at size 16 gives 100 + round(10.72) = 111. The sum is made in 64 bits so that a
        // saturated y cannot overflow.
        const float baseline = static_cast<float>(std::int64_t{y} + round_i32(0.67f * size));
        font->draw_at_scaled_xy_phase(fb, x, 0.0f, baseline, text, size, colour, spacing, 1.0f, 1.0f, true);
    } else if (fallback) {
        // Without the first font the text goes out at the top position itself, and `size` and
        // `spacing` have no effect.
        fb.text(x, y, text, colour, 1);
    }
}

// One entry for each slot the selected map offers, slot 0 included, in slot order. A selection
// past the end of the map list gives an empty vector. With six players the entries come from
// choices 0, 1, 2, 3, 4 and 0 again, matching what draw_custom_game_slots shows.
std::vector<std::optional<Race>> App::custom_game_races() const {
    std::vector<std::optional<Race>> out;
    if (selected_map < maps.size())
        for (std::size_t i = 0; i < std::min<std::size_t>(maps[selected_map].players, CUSTOM_SLOTS); ++i)
            out.push_back(to_race(lobby_choices[i % CUSTOM_CHOICE_CYCLE]));
    return out;
}

// The common end of the Ok button, Enter and Space. The races are worked out at this moment, so
// changes made by the picker or the R key earlier in the same input are included.
void App::start_custom_game() {
    play("ui_click");
    note_call(fmt::format("load_map {}", selected_map));
    load_map(selected_map, custom_game_races(), now());
}

// ---- drawing ----

void App::draw_lobby(Framebuffer& fb) {
    const menu::FrameGeometry& g = menu_geometry;
    const bool replays = lobby_replays_mode();
    float a = 0, b = 0, c = 0, d = 0;
    // The offsets stay zero for the custom game, so only the replay browser's panels move. `a` has
    // the opposite sign to the others, which sends the left panels the other way from the right
    // ones; `d` shifts the cancel panel vertically.
    if (replays) {
        a = -3.0f * swish_offset(468);
        b = 3.0f * swish_offset(347);
        c = 3.0f * swish_offset(311);
        d = 3.0f * swish_offset(124);
    }
    // Only the panels slide; the contents wait until the slide has settled.
    const bool settled = !replays || glue_texts_visible();
    // The layer is declared still only when the texts are due and all four offsets are exactly
    // zero. A frame with a panel under way must not pass for the resting picture.
    mp_still_layer(fb, replays ? "Replays" : "Lobby", settled && a == 0 && b == 0 && c == 0 && d == 0, [&] {
        if (glue_art) {
            const auto panel = [&](const std::optional<vornakel::DdsImage>& image, float x, float y, float w,
                                   float h) {
                // Each image is optional on its own: a missing one is skipped and the rest are
                // still drawn.
                if (image)
                    image->draw_scaled(fb, g.ref_x(x), g.ref_y(y), g.ref_len(w), g.ref_len(h));
            };
            panel(glue_art->create_plistmap2, -21 + a, 0, 1425, 879);
            panel(glue_art->create_pinfo, 1519 + b, 0, 1065, 999);
            panel(glue_art->create_pslots, -57 + a, 855, 1461, 579);
            panel(glue_art->palnl_pok, 1627 + c, 1006, 1062, 214);
            panel(glue_art->palnl_pcancel, 1734, 1068 + d, 940, 273);
        }
        if (settled && (!glue_art || !glue_art->create_plistmap))
            darkened_panel(fb, {g.ref_x(359.94f), g.ref_y(29.95f), g.ref_len(1177.09f), g.ref_len(790.85f)});
    });
    if (!settled)
        return;

    draw_hd_text(fb, ui_text("gluCreat-1", "Create"), false, g.origin_x, 41, 73.333f, 65, 16, g.scale, TITLE, true);
    // The tab's folder glyph: the body, then the lid above it.
    fb.rect(g.ref_x(492), g.ref_y(324), g.ref_len(48), g.ref_y(351) - g.ref_y(324), GLYPH);
    // Lid and body are both measured from the converted edge at 324, so they meet without a gap or
    // overlap at every scale.
    fb.rect(g.ref_x(496), g.ref_y(318), g.ref_x(540) - g.ref_x(496), g.ref_y(324) - g.ref_y(318), GLYPH);
    if (replays)
        draw_hd_text(fb, web_text("gameCloudReplays", "Replays"), false, g.origin_x, 77.667f, 107.667f, 145.0f / 3,
                     13, g.scale, TITLE, false);
    else
        draw_hd_text(fb, web_text("gameCloudMaps", "Maps"), false, g.origin_x, 77.667f, 107.667f, 104.0f / 3, 13,
                     g.scale, TITLE, false);

    if (replays) {
        draw_replay_browser(fb);
    } else {
        // The result is a row index, not a map index, and is empty when no row is selected. It
        // gates the slots because draw_custom_game_slots indexes maps[selected_map] without a
        // check of its own.
        const std::optional<std::size_t> selected = draw_custom_game_list(fb);
        if (selected)
            draw_custom_game_slots(fb);
        if (shot_screen == "lobby-chat")
            draw_mock_chat(fb);
        // The picker comes after the slots because it covers them: opened on slot 0 it reaches
        // from 951.36 to about 1231, over the rows below. The forced item 0 lights Vare whatever
        // the pointer does.
        if (shot_screen == "lobby-race")
            draw_race_picker(fb, 1, 0);
        else if (race_drop.open)
            draw_race_picker(fb, race_drop.slot, std::nullopt);
        draw_custom_game_pane(fb);
    }
    draw_glue_button(fb, ui_text("gluCreat-2", "Ok"), {441, 383, 152, 22}, true);
    draw_glue_button(fb, ui_text("gluCreat-3", "Cancel"), {477, 419, 132, 22}, true);
}

std::optional<std::size_t> App::draw_custom_game_list(Framebuffer& fb) {
    const menu::FrameGeometry& g = menu_geometry;
    const std::vector<ClassicRow> rows = classic_rows();
    const std::optional<std::size_t> selected = classic_window(rows);
    const std::int32_t pitch = g.ref_len(ROW_PITCH), first = g.ref_y(ROWS_TOP);
    const float size = 16.0f * g.scale;
    // The second condition ends the loop early when fewer rows remain below map_top than the
    // window holds.
    for (std::size_t v = 0; v < CLASSIC_VISIBLE_ROWS && map_top + v < rows.size(); ++v) {
        const ClassicRow& row = rows[map_top + v];
        const std::int32_t top = sat(first + static_cast<double>(v) * pitch);
        std::uint32_t colour = ROW;
        std::string label;
        if (row.kind == ClassicRow::Kind::Map) {
            colour = selected == map_top + v ? LIT : ROW;
            fb.rect_outline(g.ref_x(504), top - 4, g.ref_len(36), g.ref_len(42), colour);
            // A row whose map index is outside the list gets the bare label ".qmm" instead of
            // reading past the end.
            label = fmt::format("{}.qmm", row.map < maps.size() ? maps[row.map].title : std::string());
        } else {
            draw_row_folder_glyph(fb, g, top);
            label = row.kind == ClassicRow::Kind::Up ? std::string("[Up One Level]")
                                                     : fmt::format("[{}]", row.folder_text());
        }
        custom_game_text(fb, label, g.ref_x(555), top, size, colour, CUSTOM_ROW_SPACING, true);
    }

    const Rect bar{g.ref_x(1314), g.ref_y(390), g.ref_len(48), g.ref_len(347)};
    fb.rect(bar.x, bar.y, bar.w, bar.h, BAR_FILL);
    fb.rect_outline(bar.x, bar.y, bar.w, bar.h, LINE);
    // The thumb has a fixed share of the bar and does not shrink with a longer list. A bar of 347
    // pixels gives a thumb of 215 and a travel of 132; a bar shorter than the 24-pixel minimum
    // gives a travel of 0.
    const std::int32_t thumb = std::max(static_cast<std::int32_t>(0.62f * static_cast<float>(bar.h)), 24);
    const std::int64_t travel = std::max(bar.h - thumb, 0);
    std::int64_t thumb_top = bar.y;
    // The guard keeps the unsigned difference from wrapping and the divisor above zero. With a
    // travel of 132 and 6 rows beyond the window, map_top 3 puts the thumb 66 pixels down and
    // map_top 6 puts it at the bottom.
    if (rows.size() > CLASSIC_VISIBLE_ROWS)
        thumb_top += travel * static_cast<std::int64_t>(map_top) /
                     static_cast<std::int64_t>(rows.size() - CLASSIC_VISIBLE_ROWS);
    fb.rect(bar.x + bar.w / 4, sat(static_cast<double>(thumb_top)), bar.w / 2, thumb, THUMB);

    if (selected) {
        const float s = g.scale;
        const std::int32_t y = g.ref_y(839.95f);
        custom_game_text(fb, web_text("infoPane_gameType", "Game Type"), g.ref_x(443.90f), y, 8.5f * s, TYPE_LABEL,
                         CUSTOM_ROW_SPACING, true);
        custom_game_text(fb, game_type_name(custom_game_type), g.ref_x(764.93f), y, 8.5f * s, VALUE,
                         CUSTOM_ROW_SPACING, true);
        // A small triangle pointing down: rows narrowing by two pixels.
        const std::int32_t h = std::max(round_i32(2.0f * s), 1), x = g.ref_x(1336.32f), y0 = y + round_i32(4.0f * s);
        // Each line starts one pixel further right and is two narrower, so the shape stays
        // centred: h = 4 gives widths 7, 5, 3 and 1.
        for (std::int32_t j = 0; j < h; ++j)
            fb.rect(x + j, y0 + j, 2 * (h - j) - 1, 1, ARROW);
    }
    return selected;
}

void App::draw_custom_game_slots(Framebuffer& fb) {
    const menu::FrameGeometry& g = menu_geometry;
    const float k = g.ref_scale, s = g.scale;
    if (!glue_art || !glue_art->create_pslots)
        darkened_panel(fb, {g.ref_x(300.03f), g.ref_y(864), g.ref_len(1232.90f), g.ref_len(576)});
    const std::size_t count = std::min<std::size_t>(maps[selected_map].players, CUSTOM_SLOTS);
    const std::int32_t lift = round_i32(2.0f * k), height = static_cast<std::int32_t>(0.031f * static_cast<float>(fb.height));
    const std::int32_t bar_h = std::max(round_i32(2.0f * k), 1), step = round_i32(k), step2 = round_i32(2.0f * k);
    const std::string own = active_name(), computer = lobby_label("Computer");
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t y = g.ref_y(SLOTS_TOP + SLOT_PITCH * static_cast<float>(i));
        // Both insets are subtracted, so a right inset pulls the edge in while a left one pushes
        // it out. At k = 1 the three boxes span 421 to 618, 624 to 898 and 902 to about 1523; the
        // last matches the range custom_game_hit accepts for a slot.
        const auto field = [&](float from, float left_inset, float to, float right_inset) {
            const std::int32_t x0 = sat(static_cast<double>(g.ref_x(from)) - round_i32(left_inset * k));
            const std::int32_t x1 = sat(static_cast<double>(g.ref_x(to)) - round_i32(right_inset * k));
            fb.rect_outline(x0, y - lift, x1 - x0, height, LINE);
        };
        field(431, 10, 630, 12);
        field(630, 6, 910, 12);
        field(910, 8, SLOTS_RIGHT, 10);
        const CustomRace race = lobby_choices[i % CUSTOM_CHOICE_CYCLE];
        custom_game_text(fb, i == 0 ? own : computer, g.ref_x(431), y, 8.5f * s, SLOT_NAME, CUSTOM_ROW_SPACING, true);
        custom_game_text(fb, lobby_label(name_of(race)), g.ref_x(910), y, 8.5f * s, VALUE, CUSTOM_ROW_SPACING, true);
        const std::int32_t y0 = y + static_cast<std::int32_t>(3.0f * s);
        for (const float gx : {630.0f, 1300.0f}) {
            const std::int32_t x = g.ref_x(gx);
            fb.rect(x, y0, std::max(round_i32(18.0f * k), 1), bar_h, ARROW);
            fb.rect(x + step, y0 + step, std::max(round_i32(14.0f * k), 1), bar_h, ARROW);
            fb.rect(x + step2, y0 + step2, std::max(round_i32(10.0f * k), 1), bar_h, ARROW);
        }
    }
}

void App::draw_race_picker(Framebuffer& fb, std::size_t slot, std::optional<std::size_t> forced) {
    const menu::FrameGeometry& g = menu_geometry;
    const float top = picker_top(slot);
    const Rect panel{g.ref_x(900.10f), g.ref_y(top), g.ref_len(444.93f), g.ref_len(279.94f)};
    fb.rect(panel.x, panel.y, panel.w, panel.h, PICKER_FILL);
    fb.rect_outline(panel.x, panel.y, panel.w, panel.h, LINE);
    // The lit item is chosen in order: the forced one, then the band under the pointer, then the
    // slot's current choice.
    std::optional<std::size_t> lit = forced;
    if (!lit) {
        if (menu_hover.kind == MenuHit::SlotRace && menu_hover.index == slot) {
            // The band below the items picks Random, so it lights Random.
            lit = std::min<std::size_t>(menu_hover.index2, CUSTOM_PICKER_ORDER.size() - 1);
        } else if (slot < lobby_choices.size()) {
            const auto at = std::find(CUSTOM_PICKER_ORDER.begin(), CUSTOM_PICKER_ORDER.end(), lobby_choices[slot]);
            // Computer is a possible choice but not a picker item, so a slot set to it opens with
            // nothing lit.
            if (at != CUSTOM_PICKER_ORDER.end())
                lit = static_cast<std::size_t>(at - CUSTOM_PICKER_ORDER.begin());
        }
    }
    for (std::size_t n = 0; n < CUSTOM_PICKER_ORDER.size(); ++n) {
        // These tops must stay in step with the bands in custom_game_hit: slot 0's first item is
        // drawn at 965.76 and its band starts at 965, both about 55 units apart from item to item.
        const std::int32_t y = g.ref_y(top + 14.4f + 55.01f * static_cast<float>(n));
        if (lit == n)
            fb.rect(panel.x + 1, y - 2, panel.w - 2, g.ref_len(51.84f), PICK_BAR);
        custom_game_text(fb, lobby_label(name_of(CUSTOM_PICKER_ORDER[n])), g.ref_x(900.10f + 15.36f), y,
                         8.5f * g.scale, lit == n ? PICK_LIT : SLOT_NAME, CUSTOM_ROW_SPACING, true);
    }
}

void App::draw_mock_chat(Framebuffer& fb) {
    const menu::FrameGeometry& g = menu_geometry;
    const Rect panel{g.ref_x(858), g.ref_y(783), g.ref_len(516), g.ref_len(398)};
    fb.rect(panel.x, panel.y, panel.w, panel.h, CHAT_FILL);
    fb.rect_outline(panel.x, panel.y, panel.w, panel.h, CHAT_LINE);
    fb.rect(panel.x + 2, panel.y + 2, panel.w - 4, g.ref_len(164), CHAT_HEAD);
    fb.rect(panel.x + g.ref_len(39), panel.y + g.ref_len(192), g.ref_len(450), g.ref_len(206), CHAT_AREA);
    // The first number is the distance below the panel's top at 783, so the lines stand at 1013,
    // 1073 and 1133.
    const std::pair<float, std::string_view> lines[] = {{230, "[All] hello"}, {290, "[All] gl hf"}, {350, "[All] gg"}};
    for (const auto& [dy, text] : lines)
        custom_game_text(fb, text, g.ref_x(858 + 48), g.ref_y(783 + dy), 9.0f * g.scale, CHAT_TEXT,
                         CUSTOM_ROW_SPACING, true);
}

// ---- input ----

void App::custom_game_hit(std::int32_t px, std::int32_t py, MenuHit& hit) const {
    const menu::FrameGeometry& g = menu_geometry;
    // All tests below run in reference units, so one set of numbers serves every frame size. The
    // first match wins, and `hit` is left untouched when nothing matches.
    const float x = g.to_ref_x(px), y = g.to_ref_y(py);
    if (within(x, 1637, 2100) && within(y, 1143, 1208)) {
        hit.kind = MenuHit::Ok;
        return;
    }
    if (within(x, 1753, 2176) && within(y, 1255, 1321)) {
        hit.kind = MenuHit::Back;
        return;
    }
    // The open picker is tested before the slots it covers; the other way round, a click on an
    // item would reach the slot beneath.
    if (race_drop.open && race_drop.slot < CUSTOM_SLOTS) {
        const float top = 965.0f + SLOT_PITCH * static_cast<float>(race_drop.slot);
        for (std::size_t n = 0; n < CUSTOM_PICKER_BANDS; ++n) {
            const float band = top + 55.0f * static_cast<float>(n);
            if (within(x, 902, 1343) && within(y, band, band + 52)) {
                hit.kind = MenuHit::SlotRace;
                hit.index = race_drop.slot;
                hit.index2 = n;
                return;
            }
        }
    }
    for (std::size_t i = 0; i < CUSTOM_SLOTS; ++i) {
        // Each band is 46 of the 48 units of the pitch, so two units between slots hit nothing:
        // slot 2 takes 1054 up to 1100.
        const float top = 958.0f + SLOT_PITCH * static_cast<float>(i);
        if (within(x, 902, 1523) && within(y, top, top + 46)) {
            hit.kind = MenuHit::Slot;
            hit.index = i;
            return;
        }
    }
    if (within(y, HIT_ROWS_TOP, HIT_ROWS_BOTTOM)) {
        // The range test above keeps the difference from being negative before the unsigned cast.
        // The index counts from the first visible row, not from the start of the list: y 460 gives
        // 62 / 57, row 1.
        const auto v = static_cast<std::uint64_t>((y - HIT_ROWS_TOP) / ROW_PITCH);
        if (v < CLASSIC_VISIBLE_ROWS) {
            hit.kind = MenuHit::Row;
            hit.index = v;
        }
    }
}

void App::handle_custom_game_input(const MenuInput& input) {
    // The screen's wheel steps count toward the first row; the frame's count toward the later ones.
    if (input.wheel != 0)
        classic_wheel(input.wheel == INT32_MIN ? INT32_MAX : -input.wheel);
    const auto cancel = [this] {
        menu_screen = menu::Main{};
        menu_cursor = 0;
        play("ui_click");
    };
    const MenuHit hit = menu_pointer(input);
    if (hit.clicked) {
        switch (hit.kind) {
            // Ok and Back return at once, so keys that arrived with the click do not act on a
            // screen that has been left.
            case MenuHit::Ok: start_custom_game(); return;
            case MenuHit::Back: cancel(); return;
            case MenuHit::SlotRace:
                if (hit.index < lobby_choices.size())
                    lobby_choices[hit.index] = picker_race(hit.index2);
                race_drop.open = false;
                play("ui_click");
                break;
            case MenuHit::Slot:
                // A click on the slot whose picker is open closes it; a click on another slot
                // moves the picker there.
                if (race_drop.open && race_drop.slot == hit.index) {
                    race_drop.open = false;
                } else {
                    race_drop.open = true;
                    race_drop.slot = hit.index;
                }
                play("ui_click");
                break;
            case MenuHit::Row: classic_press(hit.index); break;
            default: break;
        }
    }
    for (const Key k : input.keys) {
        switch (k) {
            case Key::Down:
                // With an empty list, maps.size() - 1 would wrap to a huge index, so the selection
                // is left alone.
                if (!maps.empty())
                    selected_map = std::min(selected_map + 1, maps.size() - 1);
                play("ui_move");
                break;
            case Key::Up:
                selected_map = selected_map > 0 ? selected_map - 1 : 0;
                play("ui_move");
                break;
            case Key::Enter:
            case Key::Space: start_custom_game(); return;
            case Key::Escape: cancel(); return;
            case Key::R:
                // Slot 4 keeps its choice, but slots 5 to 7 repeat choices 0 to 2 and so change
                // along with the first slots.
                for (std::size_t i = 0; i < CUSTOM_CYCLED; ++i)
                    lobby_choices[i] = next_race(lobby_choices[i]);
                play("ui_click");
                break;
            default: break;
        }
    }
}

}  // namespace qm_view
