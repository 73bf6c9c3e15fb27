// The command card's buttons with their press flash, and the HUD's tooltip: which one the pointer
// asks for, its costs and the size of its box.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "command_card_draw.hpp"
#include "commands_fixture.hpp"
#include "hud_panel_scene.hpp"
#include "tooltip_text.hpp"

namespace qm_view::testing_app {
namespace {

namespace buttons = vornakel::buttons;
using namespace std::chrono_literals;

void install_sets() { (void)vornakel::button_sets::INSTALL_SETS.set(command_sets()); }

// Ten reference units a byte.
float ten_a_byte(std::string_view s) { return 10.0f * static_cast<float>(s.size()); }

TEST(CommandCardTooltip, SupplyCostsRoundHalvesUp) {
    const struct {
        std::uint8_t half_units;
        std::int32_t shown;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {255, 128}};
    for (const auto& c : cases) {
        vornakel::UnitType t;
        t.mineral_cost = 75;
        t.gas_cost = 25;
        t.supply_required = c.half_units;
        EXPECT_EQ(tooltip_costs(t), (TooltipCosts{75, 25, c.shown})) << int(c.half_units);
    }
}

TEST(CommandCardTooltip, TheBoxFitsItsLinesAndItsCostRow) {
    const struct {
        TooltipRequest r;
        std::int32_t width, height;
        float top, cost_width;
    } cases[] = {
        // An empty first line still gives a box 30 wide.
        {{{""}, std::nullopt, 100, 200, false, true}, 30, 59, 200, 0},
        // Control characters take no room; a single line above its anchor ends 2 units higher.
        {{{"Move [\x03M\x01]"}, std::nullopt, 100, 200, true, true}, 110, 59, 200 - 59 - 2, 0},
        // Gas 0 and supply 0: minerals alone, the mineral number's width + 55.
        {{{""}, TooltipCosts{50, 0, 0}, 100, 200, true, true}, 105, 108, 200 - 108, 75},
        {{{"ab"}, TooltipCosts{100, 25, 2}, 0, 300, true, true}, 255, 108, 300 - 108, 85 + 75 + 65},
        // The second line counts only without one-width.
        {{{"ab", "abcdef"}, std::nullopt, 0, 0, false, false}, 90, 90, 0, 0},
        {{{"ab", "abcdef"}, std::nullopt, 0, 0, false, true}, 50, 90, 0, 0},
    };
    for (const auto& c : cases) {
        const TooltipBox b = tooltip_box(c.r, ten_a_byte);
        EXPECT_EQ(b.width, c.width) << c.r.lines[0];
        EXPECT_EQ(b.height, c.height) << c.r.lines[0];
        EXPECT_FLOAT_EQ(b.top, c.top) << c.r.lines[0];
        EXPECT_FLOAT_EQ(b.cost_width, c.cost_width) << c.r.lines[0];
        EXPECT_FLOAT_EQ(b.left, c.r.x) << c.r.lines[0];
    }
}

// A shielded type that has no button set of its own, so its card is empty.
std::uint16_t shielded_type() {
    const auto& sets = command_sets();
    const auto& units = command_data()->units;
    for (std::uint16_t t = 0; t < units.size(); ++t)
        if (units[t].shields_enabled && sets[t].empty())
            return t;
    ADD_FAILURE() << "no shielded type";
    return 0;
}

std::pair<std::int32_t, std::int32_t> middle(vornakel::ui::Rect r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

TEST(CommandCardTooltip, TheButtonUnderThePointerGivesItsNameHotkeyAndCosts) {
    install_sets();
    CommandScene s({{0, MARINE, 200, 200}});
    s->selection = {1};
    const auto slots = s->command_slots();
    s->pointer = middle(slots[0]);
    std::optional<TooltipRequest> r = hud_tooltip_request(s.app());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->lines, (std::vector<std::string>{button_tooltip_text("FAB")}));
    EXPECT_FALSE(r->costs);
    EXPECT_TRUE(r->above);
    EXPECT_TRUE(r->one_width);
    const float g = 480.0f / 1440.0f;
    EXPECT_FLOAT_EQ(r->x, static_cast<float>(slots[0].x) / g - 13.0f);
    EXPECT_FLOAT_EQ(r->y, static_cast<float>(slots[0].y) / g + 5.0f);
    // The ghost's training button carries the training condition: its costs come along.
    s->pointer = middle(slots[4]);
    const auto card = s->current_card();
    ASSERT_TRUE(card);
    ASSERT_NE(card->first[4].state, buttons::State::Hidden);
    r = hud_tooltip_request(s.app());
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->costs);
    EXPECT_EQ(*r->costs, tooltip_costs(command_data()->units[GHOST]));
    // The right and bottom edges lie outside a slot; an empty slot gives nothing at all.
    s->pointer = std::pair{slots[0].x + slots[0].w - 1, slots[0].y + slots[0].h - 1};
    EXPECT_TRUE(hud_tooltip_request(s.app()));
    s->pointer = std::pair{slots[0].x + slots[0].w, slots[0].y};
    EXPECT_FALSE(hud_tooltip_request(s.app()));
    s->pointer = std::pair{slots[0].x, slots[0].y + slots[0].h};
    EXPECT_FALSE(hud_tooltip_request(s.app()));
    s->pointer = middle(slots[2]);
    EXPECT_EQ(card->first[2].state, buttons::State::Hidden);
    EXPECT_FALSE(hud_tooltip_request(s.app()));
    // No tooltip with a radial open or without a pointer.
    s->pointer = middle(slots[0]);
    s->pad_radial_open = true;
    EXPECT_FALSE(hud_tooltip_request(s.app()));
    s->pad_radial_open = false;
    s->pointer.reset();
    EXPECT_FALSE(hud_tooltip_request(s.app()));
}

TEST(CommandCardTooltip, ShieldAndTerrainButtonsAndAnEmptySlotOverTheShieldButton) {
    install_sets();
    const std::uint16_t type = shielded_type();
    CommandScene s({{0, type, 200, 200}});
    s->selection = {1};
    const vornakel::ui::Rect shield = s->hud_element("statdata", 3, HUD_SHIELD_BUTTON);
    s->pointer = middle(shield);
    std::optional<TooltipRequest> r = hud_tooltip_request(s.app());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->lines.size(), 2u);
    EXPECT_EQ(r->lines[1], "#779 0");  // string 778 from 0, the viewer's level
    EXPECT_FALSE(r->above);
    EXPECT_FALSE(r->one_width);
    // A command slot laid over the shield button takes the pointer; being empty, it shows nothing.
    vornakel::ConsoleArt art = panel_scene::panel_art();
    vornakel::UiDialog card;
    card.name = "statbtndefault";
    card.controls.resize(2);
    card.controls[1].parent = 0;
    card.controls[1].id = 1;
    card.controls[1].abs_rect = {242, 441, 39, 36};
    art.layouts["statbtndefault"] = card;
    s->console_art = std::move(art);
    ASSERT_EQ(s->command_slots()[0].x, shield.x);
    EXPECT_FALSE(hud_tooltip_request(s.app()));

    // The minimap terrain button tells what a click would do.
    const vornakel::ui::Rect terrain = s->hud_control(HUD_TERRAIN_BUTTON);
    s->pointer = middle(terrain);
    for (const bool on : {true, false}) {
        s->minimap_terrain = on;
        r = hud_tooltip_request(s.app());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->lines, (std::vector<std::string>{on ? "#811" : "#810"}));
        EXPECT_TRUE(r->one_width);
    }
}

// The bounding box of the pixels the card drew, and whether a colour appears.
struct Drawn {
    std::int32_t x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool has(const vornakel::Framebuffer& fb, std::uint32_t colour) const {
        for (std::int32_t y = y0; y <= y1; ++y)
            for (std::int32_t x = x0; x <= x1; ++x)
                if (panel_scene::pixel(fb, x, y) == colour)
                    return true;
        return false;
    }
};
Drawn drawn_in(const vornakel::Framebuffer& fb, vornakel::ui::Rect slot) {
    Drawn d;
    const std::int32_t w = static_cast<std::int32_t>(fb.width), h = static_cast<std::int32_t>(fb.height);
    for (std::int32_t y = std::max(slot.y - 8, 0); y < std::min(slot.y + slot.h + 8, h); ++y)
        for (std::int32_t x = std::max(slot.x - 8, 0); x < std::min(slot.x + slot.w + 8, w); ++x)
            if (panel_scene::pixel(fb, x, y) != 0) {
                d.x0 = std::min(d.x0, x), d.y0 = std::min(d.y0, y);
                d.x1 = std::max(d.x1, x), d.y1 = std::max(d.y1, y);
            }
    return d;
}

TEST(CommandCardDraw, AUsedButtonFlashesPressedForAFifteenthOfASecond) {
    install_sets();
    const std::uint32_t up = panel_scene::ui_assets::HUD_BUTTON_COLOURS[0] & 0xFFFFFF;
    const std::uint32_t down = panel_scene::ui_assets::HUD_BUTTON_COLOURS[1] & 0xFFFFFF;
    const struct {
        std::uint32_t w, h;
        std::int32_t shift;  // 2 x g pixels, at least 1
    } sizes[] = {{640, 480, 1}, {1920, 1080, 2}};
    for (const auto& z : sizes) {
        CommandScene s({{0, MARINE, 200, 200}});
        s->console_art = panel_scene::panel_art(1);  // Veveda: no race offset
        s->selection = {1};
        s->update_view(z.w, z.h);
        const vornakel::ui::Rect slot = s->command_slots()[0];
        const auto frame = [&](std::optional<std::chrono::milliseconds> age) {
            vornakel::Framebuffer fb(z.w, z.h);
            if (age)
                s->pressed_button = std::pair{std::uint64_t{0}, s->now() - *age};
            else
                s->pressed_button.reset();
            s->draw_command_card(fb);
            return fb;
        };
        const vornakel::Framebuffer idle = frame(std::nullopt);
        const Drawn rest = drawn_in(idle, slot);
        ASSERT_GE(rest.x1, rest.x0) << z.w;
        EXPECT_TRUE(rest.has(idle, up));
        EXPECT_FALSE(rest.has(idle, down));
        const struct {
            std::chrono::milliseconds age;
            bool pressed;
        } ages[] = {{0ms, true}, {149ms, true}, {150ms, false}, {400ms, false}, {-2000ms, true}};
        for (const auto& a : ages) {
            const vornakel::Framebuffer fb = frame(a.age);
            const Drawn d = drawn_in(fb, slot);
            const std::int32_t off = a.pressed ? z.shift : 0;
            EXPECT_EQ(d.x0, rest.x0 + off) << z.w << " " << a.age.count();
            EXPECT_EQ(d.y0, rest.y0 + off) << z.w << " " << a.age.count();
            EXPECT_EQ(d.has(fb, down), a.pressed) << z.w << " " << a.age.count();
        }
        // Another slot's flash leaves slot 0 alone.
        s->pressed_button = std::pair{std::uint64_t{1}, s->now()};
        vornakel::Framebuffer fb(z.w, z.h);
        s->draw_command_card(fb);
        EXPECT_EQ(drawn_in(fb, slot).x0, rest.x0);
    }
}

TEST(CommandCardDraw, IconsAreTintedByStateAndNothingIsDrawnWithoutArtOrCard) {
    install_sets();
    CommandScene s({{0, MARINE, 200, 200}, {1, MARINE, 300, 300}});
    s->console_art = panel_scene::panel_art(1);
    s->selection = {1};
    s->update_view(640, 480);
    const auto card = s->current_card();
    ASSERT_TRUE(card);
    vornakel::Framebuffer fb(640, 480);
    s->draw_command_card(fb);
    const auto slots = s->command_slots();
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const std::uint32_t want = card->first[k].state == buttons::State::Enabled   ? 0xFFFF39
                                   : card->first[k].state == buttons::State::Disabled ? 0x969696
                                                                                      : 0;
        EXPECT_EQ(panel_scene::centre(fb, slots[k]), want) << k;
    }
    // Another player's unit has no card; no art, no card drawing.
    for (const int step : {0, 1}) {
        if (step == 0)
            s->selection = {2};
        else {
            s->selection = {1};
            s->console_art.reset();
        }
        vornakel::Framebuffer none(640, 480);
        s->draw_command_card(none);
        EXPECT_EQ(std::count(none.pixels.begin(), none.pixels.end(), 0u), static_cast<std::ptrdiff_t>(none.pixels.size()))
            << step;
    }
}

}  // namespace
}  // namespace qm_view::testing_app
