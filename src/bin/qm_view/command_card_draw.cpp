// The command card's nine buttons with the short pressed look after a use, and the HUD's one
// tooltip box: a command button's name, hotkey and costs, the shield upgrade button's level or
// the minimap terrain button's action.
#include "command_card_draw.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app.hpp"
#include "hud_parts.hpp"
#include "tooltip_text.hpp"
#include "ui.hpp"

namespace qm_view {

namespace buttons = vornakel::buttons;
using vornakel::round_i32;
using vornakel::ui::Rect;
using namespace hud_parts;

namespace {

constexpr std::uint32_t ENABLED_TINT = 0xFFFF39;
constexpr std::uint32_t DISABLED_TINT = 0x969696;
constexpr std::uint32_t TEXT_COLOUR = 0xDFDFFF;
constexpr std::uint32_t HIGHLIGHT_COLOUR = 0xFCFC38;
constexpr std::uint32_t BOX_BODY = 0x040404;
constexpr std::uint32_t BOX_RIM = 0x0C48CC;
constexpr std::uint32_t COST_BODY = 0x0A1432;
// Index into both the upgrade table and each player's upgrade_levels.
constexpr std::size_t SHIELD_UPGRADE = 15;
// This index and the two after it count from 0 and go to game_string directly. Labels and button
// strings held in the game data count from 1 and go through numbered_string.
constexpr std::size_t SHIELDS_WORD = 778;
constexpr std::size_t TERRAIN_OFF = 809;
constexpr std::size_t TERRAIN_ON = 810;

// Used for measuring only. draw_hud_tooltip leaves out the same bytes below 32, so the measured
// width fits what is drawn. The cast to unsigned matters: where char is signed, bytes from 128 up
// would compare as negative and be lost.
std::string without_controls(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char ch : s)
        if (static_cast<unsigned char>(ch) >= 32)
            out += ch;
    return out;
}

// String i (0-based) of the game's table; empty past its end.
std::string game_string(const vornakel::GameData* data, std::size_t i) {
    // Without loaded data, and for an index the table doesn't hold, s is null and the text is
    // empty.
    const std::string* s = data ? data->strings.get(i) : nullptr;
    return s ? *s : std::string();
}

// String number n counted from 1; empty for 0.
std::string numbered_string(const vornakel::GameData* data, std::uint32_t n) {
    // The test for 0 must come first, since 0 - 1 would wrap to the largest index.
    return n == 0 ? std::string() : game_string(data, n - 1);
}

// Must use the face and size that draw_hud_tooltip hands to put_text, or the box would no longer
// fit its text.
float measure_of(App& app, std::string_view s) { return app.glue_measure(s, FACE, SMALL_SIZE); }

}  // namespace

// supply_required counts halves, so 1 and 2 both give 1, and 3 gives 2.
TooltipCosts tooltip_costs(const vornakel::UnitType& type) {
    return {type.mineral_cost, type.gas_cost, (std::int32_t{type.supply_required} + 1) / 2};
}

TooltipBox tooltip_box(const TooltipRequest& r, const TooltipMeasure& measure) {
    TooltipBox box;
    float text = 0.0f;
    if (!r.lines.empty())
        text = std::max(0.0f, measure(without_controls(r.lines[0])));
    // With one_width set, a longer second line doesn't widen the box.
    if (!r.one_width && r.lines.size() > 1)
        text = std::max(text, measure(without_controls(r.lines[1])));
    if (r.costs) {
        // The 55 beside each amount is the 48 from icon to number plus the gap of 7 that
        // draw_hud_tooltip adds after it. Minerals count even at 0, gas and supply only from 1,
        // and the drawing code must keep the same conditions.
        box.cost_width = measure(fmt::format("{}", r.costs->minerals)) + 55.0f;
        if (r.costs->gas >= 1)
            box.cost_width += measure(fmt::format("{}", r.costs->gas)) + 55.0f;
        if (r.costs->supply >= 1)
            box.cost_width += measure(fmt::format("{}", r.costs->supply)) + 55.0f;
        // The row and the text share one left margin, so the wider of them decides. Of the 30
        // added, 16 lie left of the text and 14 right of it.
        box.width = round_i32(std::max(text, box.cost_width) + 30.0f);
    } else {
        box.width = round_i32(text + 30.0f);
    }
    const std::int32_t lines = static_cast<std::int32_t>(r.lines.size());
    box.single = lines == 1 && !r.costs;
    // Two lines without costs give 38 + 52 = 90; one line with costs gives 52 + 56 = 108.
    box.height = box.single ? 59 : (lines - 1) * 38 + 52 + (r.costs ? 56 : 0);
    box.left = r.x;
    box.top = r.y;
    // Turns the anchor from the box's top into its bottom edge; a single-line box ends 2 units
    // higher still.
    if (r.above)
        box.top -= static_cast<float>(box.height) + (box.single ? 2.0f : 0.0f);
    return box;
}

// Tests the command slots, then the shield button, then the terrain button, and answers with the
// first that holds the pointer. Positions go from window pixels to reference units through ref_x
// and ref_y, the units tooltip_box expects.
std::optional<TooltipRequest> hud_tooltip_request(App& app) {
    if (app.pad_radial_open || !app.pointer)
        return std::nullopt;
    const auto [mx, my] = *app.pointer;
    const ConsoleGeometry c = console_geometry(app.game_rect);
    const vornakel::GameData* data = app.world.game_data.get();

    const auto slots = app.command_slots();
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const Rect& slot = slots[k];
        if (!vornakel::ui::holds_point(slot, mx, my))
            continue;
        // Asked for only once the pointer is in a slot. A missing card or a hidden button ends the
        // search here, so the controls tested further down aren't considered.
        const auto card = app.current_card();
        if (!card || card->first[k].state == buttons::State::Hidden)
            return std::nullopt;
        const buttons::Slot& entry = card->first[k];
        const vornakel::Button& b = entry.button;
        // A disabled button without a string of its own falls back to the enabled one.
        const std::uint32_t n =
            entry.state == buttons::State::Disabled && b.disabled_string != 0 ? b.disabled_string : b.enabled_string;
        TooltipRequest r;
        r.lines.push_back(button_tooltip_text(numbered_string(data, n)));
        // For this condition act_arg is a unit type. The bounds test keeps a type past the table
        // from being read, and the tooltip then has no costs.
        if (b.cond == TRAIN_OR_BUILD_CONDITION && data && b.act_arg < data->units.size())
            r.costs = tooltip_costs(data->units[b.act_arg]);
        // The box's bottom edge lies 5 units below the slot's top, so it overlaps the button
        // slightly and grows upward from there.
        r.x = ref_x(c, slot.x) - 13.0f;
        r.y = ref_y(c, slot.y) + 5.0f;
        r.above = true;
        r.one_width = true;
        return r;
    }

    // The shield tooltip needs exactly one selected unit whose type has shields.
    if (app.selection.size() == 1)
        if (const vornakel::sim::SimUnit* u = app.world.unit(app.selection[0])) {
            const vornakel::UnitType* t = app.world.unit_type_record(u->unit_type);
            const Rect shield = app.hud_element("statdata", 3, HUD_SHIELD_BUTTON);
            if (t && t->shields_enabled && vornakel::ui::holds_point(shield, mx, my)) {
                TooltipRequest r;
                // An empty name is still pushed, so the level stays on the second line and the box
                // keeps its two-line height.
                r.lines.push_back(data && data->upgrades.size() > SHIELD_UPGRADE
                                      ? numbered_string(data, data->upgrades[SHIELD_UPGRADE].label)
                                      : std::string());
                const std::string word =
                    data && data->strings.size() > SHIELDS_WORD ? game_string(data, SHIELDS_WORD) : "Shields:";
                const std::uint8_t viewer = app.view_player();
                // The level belongs to the player being viewed; an index that is no player of the
                // World shows 0.
                const unsigned level =
                    viewer < app.world.players.size() ? app.world.players[viewer].upgrade_levels[SHIELD_UPGRADE] : 0;
                r.lines.push_back(fmt::format("{} {}", word, level));
                // above stays false here, so y is the box's top: 96 units right of the button's
                // left edge and 16 above its top.
                r.x = ref_x(c, shield.x) + 96.0f;
                r.y = ref_y(c, shield.y) - 16.0f;
                return r;
            }
        }

    const Rect terrain = app.hud_control(HUD_TERRAIN_BUTTON);
    if (vornakel::ui::holds_point(terrain, mx, my)) {
        TooltipRequest r;
        r.lines.push_back(game_string(data, app.minimap_terrain ? TERRAIN_ON : TERRAIN_OFF));
        r.x = ref_x(c, terrain.x) + 181.0f;
        r.y = ref_y(c, terrain.y) - 8.0f;
        r.one_width = true;
        return r;
    }
    return std::nullopt;
}

void App::draw_command_card(vornakel::Framebuffer& fb) {
    if (!console_art)
        return;
    const auto card = current_card();
    if (!card)
        return;
    const vornakel::ConsoleArt& art = *console_art;
    const auto slots = command_slots();
    // Art is made for a height of 1440, so a game 720 high draws it at half size. The max keeps
    // the scale above zero.
    const float g = static_cast<float>(std::max(game_rect.h, 1)) / 1440.0f;
    const bool veveda = console_race(&art) == 1;
    // Race 1 draws exactly in the slots. Others shift 3 left and 1 down at full scale.
    const std::int32_t dx = veveda ? 0 : round_i32(-3.0f * g);
    const std::int32_t dy = veveda ? 0 : round_i32(g);
    // An instant in the future counts as just pressed.
    const bool flash = pressed_button && now() - pressed_button->second < CARD_PRESS_FLASH;
    // At least one pixel, so that the press still shows in a small window.
    const std::int32_t press = std::max(round_i32(2.0f * g), 1);
    for (std::size_t k = 0; k < std::min(slots.size(), buttons::CARD_SLOTS); ++k) {
        const buttons::Slot& entry = card->first[k];
        if (entry.state == buttons::State::Hidden)
            continue;
        // A pressed button takes frame 1 and moves its icon along with it, since both are centred
        // in the shifted rectangle.
        const bool pressed = flash && pressed_button->first == k;
        const std::int32_t off = pressed ? press : 0;
        const Rect& slot = slots[k];
        // Adding in 64 bits before saturating keeps extreme positions from overflowing.
        const Rect at{vornakel::saturate_i32(std::int64_t{slot.x} + dx + off),
                      vornakel::saturate_i32(std::int64_t{slot.y} + dy + off), slot.w, slot.h};
        // A missing frame skips just this layer. The icon comes second because it lies on top of
        // the button.
        if (const vornakel::DdsImage* p = frame_of(art.cmdbtns_hd, pressed ? 1 : 0))
            draw_centred(fb, *p, at, g);
        if (const vornakel::DdsImage* p = frame_of(art.cmdicons_hd, entry.button.icon))
            draw_centred_tinted(fb, *p, at, g,
                                entry.state == buttons::State::Disabled ? DISABLED_TINT : ENABLED_TINT);
    }
}

void App::draw_hud_tooltip(vornakel::Framebuffer& fb) {
    const std::optional<TooltipRequest> request = hud_tooltip_request(*this);
    if (!request)
        return;
    const ConsoleGeometry c = console_geometry(game_rect);
    const float g = c.g;
    const TooltipBox box = tooltip_box(*request, [&](std::string_view s) { return measure_of(*this, s); });
    // Only x takes the console's offset c.ax; y is scaled alone.
    const auto window_x = [&](float x) { return vornakel::saturate_i32(std::int64_t{round_i32(x * g)} + c.ax); };
    vornakel::ui::draw_rounded_box_alpha(fb,
                                         {window_x(box.left), round_i32(box.top * g),
                                          round_i32(static_cast<float>(box.width) * g),
                                          round_i32(static_cast<float>(box.height) * g)},
                                         BOX_BODY, BOX_RIM, 255, 15.0f * g, 3.5f * g);
    for (std::size_t i = 0; i < request->lines.size(); ++i) {
        const std::string& line = request->lines[i];
        float x = box.left + 16.0f;
        const float y = box.top + 34.0f + 38.0f * static_cast<float>(i) + (box.single ? 2.0f : 0.0f);
        std::uint32_t colour = TEXT_COLOUR;
        std::string run;
        // Draws the text gathered so far in the current colour, then moves x to where put_text
        // ended so the next run joins on. It has to run before colour changes, or the gathered
        // text would take the new colour.
        const auto flush = [&] {
            if (!run.empty())
                x = put_text(*this, fb, {run, colour, x, y, SMALL_SIZE, FACE});
            run.clear();
        };
        // Codes 0 and 1 return to the normal colour, 3 starts the highlight, and other bytes below
        // 32 are dropped. For 3, "T", 1, "rain", the T is highlighted and the rest is normal.
        for (const char ch : line) {
            const auto b = static_cast<unsigned char>(ch);
            if (b == 0 || b == 1) {
                flush();
                colour = TEXT_COLOUR;
            } else if (b == 3) {
                flush();
                colour = HIGHLIGHT_COLOUR;
            } else if (b >= 32) {
                run += ch;
            }
        }
        // Text after the last colour code is still waiting in run.
        flush();
    }
    if (!request->costs)
        return;
    const std::uint8_t race = console_race(console_art ? &*console_art : nullptr);
    const std::int32_t side = round_i32(40.0f * g);
    // Fixed below a first line, whatever the number of lines. This holds because
    // hud_tooltip_request gives costs only to command buttons, which have one line.
    const float row = box.top + 55.0f;
    float x = box.left + 16.0f;
    // Draws one icon box and its amount, then moves x past both. Without console art the box and
    // number still appear.
    const auto cost = [&](std::size_t icon, std::int32_t amount) {
        const std::int32_t bx = window_x(x), by = round_i32(row * g);
        vornakel::ui::draw_rounded_box_alpha(fb, {bx, by, side, side}, COST_BODY, BOX_RIM, 255, 3.0f * g, 2.0f * g);
        if (console_art)
            if (const vornakel::DdsImage* p = frame_of(console_art->icons_hd, icon))
                p->draw_scaled(fb, vornakel::saturate_i32(std::int64_t{bx} + 2),
                               vornakel::saturate_i32(std::int64_t{by} + 2), side - 4, side - 4);
        x = put_text(*this, fb, {fmt::format("{}", amount), TEXT_COLOUR, x + 48.0f, box.top + 85.0f, SMALL_SIZE, FACE}) +
            7.0f;
    };
    cost(0, request->costs->minerals);
    // The race picks the icon: race 1 uses frame 2 for gas and frame 5 for supply.
    if (request->costs->gas >= 1)
        cost(std::size_t{1} + race, request->costs->gas);
    if (request->costs->supply >= 1)
        cost(std::size_t{4} + race, request->costs->supply);
}

}  // namespace qm_view
