// The console HUD of the App: console geometry, the plates, the counters, the clock, the APM
// counter, the shield upgrade button and the menu button.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/saturating.hpp"
#include "hud.hpp"
#include "input_dispatch.hpp"

namespace qm_view {

namespace {

using vornakel::round_i32;
using vornakel::ui::Rect;

// The in-game dialogs, centred in the game area; every other element but the minimap and the
// status panel meets the area's right edge.
constexpr std::string_view CENTRED_LAYOUTS[] = {"quit",     "help",     "restart",  "objctdlg", "tips_dlg",
                                                "wmission", "lmission", "gamemenu", "abrtmenu", "quit2mnu",
                                                "helpmenu", "savegame", "loadgame"};

constexpr std::uint8_t HUD_FACE = 3;
// Both text sizes are in 1440-line reference units, so they grow with the window: 31.2 comes out
// as 23.4 pixels at a height of 1080.
constexpr float COUNTER_SIZE = 31.2f;
constexpr float SMALL_SIZE = 25.6f;
// Sixty seconds of 24 ticks. It has nothing to do with the 1440 reference lines.
constexpr std::uint64_t TICKS_PER_MINUTE = 1440;
constexpr std::size_t SHIELD_UPGRADE = 15;
constexpr std::size_t SHIELD_BUTTON_FRAME = 12;
// Plates layers of more cells than about a 1920 x 1080 console are applied in bands.
constexpr std::size_t PARALLEL_LAYER_CELLS = std::size_t{1} << 20;

// The operands are 64-bit so that two 32-bit values can't wrap before the clamp: 2147483647 plus
// 10 stays 2147483647.
std::int32_t sat_add(std::int64_t a, std::int64_t b) { return vornakel::saturate_i32(a + b); }

// Window pixels of a picture drawn at 0.75 reference units per picture pixel.
std::pair<std::int32_t, std::int32_t> hd_size(const vornakel::DdsImage& p, float g) {
    // At a height of 1080, g is 0.75, so a picture 100 pixels wide is drawn 56 wide (56.25
    // rounded).
    return {round_i32(static_cast<float>(p.width) * 0.75f * g), round_i32(static_cast<float>(p.height) * 0.75f * g)};
}

// Frame min(index, count - 1) of a set; none for an absent or empty set.
const vornakel::DdsImage* frame_of(const std::optional<vornakel::DdsGrp>& set, std::size_t index) {
    // The empty check has to come first, as size() - 1 would wrap round on an empty set. The
    // pointer handed back points into the set, which keeps ownership.
    if (!set || set->frames.empty())
        return nullptr;
    return &set->frames[std::min(index, set->frames.size() - 1)];
}

// A window x as a reference x: from the game area's left edge, in 1/1440 of the height.
float ref_x(const ConsoleGeometry& c, std::int64_t x) { return static_cast<float>(x - c.ax) / c.g; }
float ref_y(const ConsoleGeometry& c, std::int64_t y) { return static_cast<float>(y) / c.g; }

// 0 Vare, 1 Veveda, 2 Vedadod, by the console art's race.
std::uint8_t race_index(const vornakel::ConsoleArt& art) {
    if (art.race == "vare")
        return 0;
    if (art.race == "vedadod")
        return 2;
    // Any other race name lands here too, and resources() uses the same 1 when there is no art.
    return 1;
}

}  // namespace

// For an area of 1920 x 1080 at x 0: s is 2.25, spare 213.33, uw 853, uh 345, cx 240 and g 0.75.
ConsoleGeometry console_geometry(const Rect& area) {
    ConsoleGeometry c;
    c.ax = area.x;
    c.ay = area.y;
    // At least 1 for both sides, because g comes from h and the drawing code divides by g.
    c.aw = std::max(area.w, 1);
    c.h = std::max(area.h, 1);
    const float aw = static_cast<float>(c.aw), h = static_cast<float>(c.h);
    // The floor takes hold below 240 lines. Above that s is three times g; below it g goes on
    // shrinking while s stays at 0.5.
    c.s = std::max(h / 480.0f, 0.5f);
    // Negative when the area is narrower than 4:3: 600 x 480 gives s 1 and spare -40, and
    // right-aligned elements then move left by 40 units.
    c.spare = aw / c.s - 640.0f;
    c.uw = std::max(round_i32(aw / c.s), 320);
    // The share taken off is the console's, about 135 of the 480 units of height.
    c.uh = std::max(round_i32((h - 0.2813f * h) / c.s), 180);
    c.cx = sat_add(c.ax, round_i32((aw - 640.0f * c.s) * 0.5f));
    c.g = h / 1440.0f;
    return c;
}

Rect console_element(const vornakel::ConsoleArt* art, std::string_view layout, std::uint32_t id, Rect fallback) {
    if (!art)
        return fallback;
    const vornakel::UiDialog* d = art->layout(layout);
    if (!d)
        return fallback;
    const vornakel::UiControl* c = dispatch::control_with_id(*d, id);
    if (!c)
        return fallback;
    return {c->abs_rect.x, c->abs_rect.y, c->abs_rect.w, c->abs_rect.h};
}

std::string hud_clock(std::uint64_t ticks) {
    // Minutes aren't folded into hours. 2000 ticks give "01:23", and 144000 ticks give "100:00".
    return fmt::format("{:02}:{:02}", ticks / TICKS_PER_MINUTE, (ticks / 24) % 60);
}

// A tick counts as 42 ms here but as 1/24 s in hud_clock, so the first rate appears at tick 1429
// (60018 ms), slightly before the clock reads 01:00.
std::int64_t hud_apm(std::uint64_t actions, std::uint64_t ticks) {
    constexpr std::uint64_t MS_PER_TICK = 42;
    // A tick count too large to multiply is held at the maximum instead of wrapping to a small
    // time.
    const std::uint64_t ms = ticks > std::numeric_limits<std::uint64_t>::max() / MS_PER_TICK
                                 ? std::numeric_limits<std::uint64_t>::max()
                                 : ticks * MS_PER_TICK;
    if (ms < 60000)
        return 0;
    // The integer division drops the part second: 3000 ticks are 126000 ms, 126 s or 2.1 minutes,
    // so 210 actions give 100.
    const double minutes = static_cast<double>(ms / 1000) / 60.0;
    return vornakel::saturate_i64(std::round(static_cast<double>(actions) / minutes));
}

// The first mark is just the starting time and its label isn't printed. Marks at 0, 1.2 and 1.5 ms
// give "plates 1.2 | resources 0.3" after the prefix; fewer than two marks leave the prefix alone.
std::string hud_profile_line(const std::vector<HudMark>& marks) {
    std::string line = "hud: ";
    for (std::size_t i = 1; i < marks.size(); ++i) {
        if (i > 1)
            line += " | ";
        // A clock that went back counts as no time.
        const double ms =
            std::max(0.0, std::chrono::duration<double, std::milli>(marks[i].second - marks[i - 1].second).count());
        line += fmt::format("{} {:.1f}", marks[i].first, ms);
    }
    line += '\n';
    return line;
}

// Turns console units into window pixels after choosing a sideways shift by layout. The default
// shift is the whole spare width, which keeps an element's distance from the right edge: in a 1920
// x 1080 area at x 0, the mineral counter's 436 becomes (436 + 213.33) * 2.25 = 1461.
Rect App::hud_rect(std::string_view layout, Rect console_rect) {
    const ConsoleGeometry c = console_geometry(game_rect);
    float off = c.spare;
    if (layout == "minimap") {
        off = 0.0f;
        // Position 1 moves the minimap in by half the spare width. In an area narrower than 4:3
        // the lower bound of 0 keeps it from sliding out past the left edge.
        if (live_options.minimap_position == 1)
            off += std::max(0.0f, c.spare * 0.5f);
    } else if (layout == "statdata") {
        // Works from the rounded width and halves in integers, so the panel moves by whole console
        // units (106 for uw 853) and stays put in a narrow area.
        off = static_cast<float>(std::max(0, c.uw - 640) / 2);
    } else if (std::find(std::begin(CENTRED_LAYOUTS), std::end(CENTRED_LAYOUTS), layout) != std::end(CENTRED_LAYOUTS)) {
        off = c.spare * 0.5f;
    }
    return {round_i32((static_cast<float>(console_rect.x) + off) * c.s + static_cast<float>(c.ax)),
            sat_add(round_i32(static_cast<float>(console_rect.y) * c.s), c.ay),
            round_i32(static_cast<float>(console_rect.w) * c.s), round_i32(static_cast<float>(console_rect.h) * c.s)};
}

// The fallback is in console units as well, and goes through the same shift and scale as a
// rectangle from the art.
Rect App::hud_element(std::string_view layout, std::uint32_t id, Rect fallback) {
    return hud_rect(layout, console_element(console_art ? &*console_art : nullptr, layout, id, fallback));
}

// Looked up in the minimap layout, so it shifts along with the minimap when minimap_position is 1.
Rect App::hud_control(Rect fallback) { return hud_element("minimap", 2, fallback); }

// This layout has no case of its own in hud_rect, so the button keeps to the right edge.
Rect App::menu_button_rect() { return hud_element("stat_f10", 1, HUD_MENU_BUTTON); }

namespace {

// The state the drawing steps of one frame share. It holds references and a borrowed art pointer,
// so it must not outlive the draw_hud call that builds it. A null art is allowed: resources() then
// draws its texts without icons, and the other steps draw nothing.
struct HudFrame {
    App& app;
    vornakel::Framebuffer& fb;
    ConsoleGeometry c;
    const vornakel::ConsoleArt* art;

    // The probe, when set, sees the text just before it is drawn, with the same values.
    void text(std::string text, std::uint32_t colour, float x, float y, float size) {
        HudText t{std::move(text), colour, x, y, size, HUD_FACE};
        if (app.hud_text_probe)
            app.hud_text_probe(t);
        app.glue_text_face(fb, t.text, t.colour, std::nullopt, t.x, t.y, t.size, t.face);
    }

    void picture(const vornakel::DdsImage& p, std::int32_t x, std::int32_t y) const {
        const auto [w, h] = hd_size(p, c.g);
        p.draw_scaled(fb, x, y, w, h);
    }

    void plates() {
        if (!art)
            return;
        const bool shift = app.live_options.minimap_position == 1;
        // The key holds whatever the plates depend on: frame size, area, art serial and minimap
        // shift. Anything new that changes how they look must join it, or the cached layer goes on
        // showing the old plates.
        std::string key = fmt::format("{} {} {} {} {} {} {}", fb.width, fb.height, c.ax, c.aw, c.h, art->serial, shift);
        if (!app.hud_layer || app.hud_layer->first != key) {
            // The plates are drawn over black and over white. Black shows the light they add
            // themselves, and the difference between the two shows how much of the background
            // comes through, so the layer can be laid over any later frame without drawing the
            // plates again.
            vornakel::Framebuffer black(fb.width, fb.height);
            vornakel::Framebuffer white(fb.width, fb.height);
            std::fill(white.pixels.begin(), white.pixels.end(), 0xFFFFFFu);
            art->draw_plates_in(black, c.h, c.ax, c.aw, shift);
            art->draw_plates_in(white, c.h, c.ax, c.aw, shift);
            app.hud_layer.emplace(std::move(key), vornakel::ui::LayerCache(black, white.pixels));
        }
        const vornakel::ui::LayerCache& layer = app.hud_layer->second;
        // Large layers (4K and up) are re-composited in bands on their own threads.
        if (layer.add.size() < PARALLEL_LAYER_CELLS) {
            layer.apply(fb);
            return;
        }
        // Bands over the layer's own rows, clipped to the frame.
        const std::int64_t rows = static_cast<std::int64_t>(layer.add.size() / static_cast<std::size_t>(layer.width));
        // Bottom is clamped from top upwards, so the span can't get a negative length. A layer at
        // y -10 with 100 rows covers rows 0 to 90, and one wholly below the frame gives an empty
        // span.
        const std::int64_t top = std::clamp<std::int64_t>(layer.y, 0, fb.height);
        const std::int64_t bottom = std::clamp<std::int64_t>(std::int64_t{layer.y} + rows, top, fb.height);
        const std::span<std::uint32_t> span(fb.pixels.data() + static_cast<std::size_t>(top) * fb.width,
                                            static_cast<std::size_t>(bottom - top) * fb.width);
        // The bands are separate rows, so the threads don't write to the same pixels. Their first
        // row counts from the start of the span, hence the added top: with top 700, a band of 95
        // rows starting at 95 covers rows 795 to 890.
        vornakel::render::par_bands(span, fb.width, [&](std::size_t first_row, std::span<std::uint32_t> band) {
            const std::int64_t first = top + static_cast<std::int64_t>(first_row);
            layer.apply_rows(fb, first, first + static_cast<std::int64_t>(band.size() / fb.width));
        });
    }

    void resources() {
        const vornakel::sim::World& w = app.world;
        const std::uint8_t viewer = app.view_player();
        const vornakel::sim::Player* p = viewer < w.players.size() ? &w.players[viewer] : nullptr;
        // The race picks the icon frame: 0 is minerals, 1 to 3 gas and 4 to 6 supply, so Vedadod
        // (2) takes 3 and 6. It follows the console art, not the viewed player.
        const std::uint8_t race = art ? race_index(*art) : 1;
        const std::int32_t used = p ? w.supply_used(viewer) : 0;
        const std::int32_t cap = p ? w.supply_cap(viewer) : 0;
        struct Counter {
            std::uint32_t id;
            Rect fallback;
            std::size_t icon;
            std::string text;
        };
        // A viewer without a player entry gets zeros. Supply is halved for display and an odd
        // count loses its half: 17 of 36 shows as 8/18.
        const Counter counters[] = {
            {3, HUD_MINERALS, 0, fmt::format("{}", p ? p->minerals : 0)},
            {2, HUD_GAS, std::size_t{1} + race, fmt::format("{}", p ? p->gas : 0)},
            {1, HUD_SUPPLY, std::size_t{4} + race, fmt::format("{}/{}", used / 2, cap / 2)},
        };
        for (const Counter& k : counters) {
            const Rect r = app.hud_element("statres", k.id, k.fallback);
            if (art)
                if (const vornakel::DdsImage* icon = frame_of(art->icons_hd, k.icon)) {
                    // Centred on the element's height; an icon taller than the element starts
                    // above it.
                    const auto [iw, ih] = hd_size(*icon, c.g);
                    icon->draw_scaled(fb, r.x, sat_add(r.y, (std::int64_t{r.h} - ih) / 2), iw, ih);
                }
            text(k.text, HUD_RESOURCE_COLOUR, ref_x(c, r.x) + 49.0f, ref_y(c, r.y) + 40.0f, COUNTER_SIZE);
        }
    }

    // A clock-style counter centred on its background, whose left edge it returns.
    std::int64_t badge(const vornakel::DdsImage& background, std::int64_t right, std::int64_t top, std::string label,
                       std::uint32_t colour) {
        // The badge grows leftwards from `right`, so the caller can put the next one beside the
        // returned edge.
        const auto [iw, ih] = hd_size(background, c.g);
        const std::int64_t x = right - iw;
        background.draw_scaled(fb, sat_add(x, 0), sat_add(top, 0), iw, ih);
        // The measured width is in reference units, so the background's is divided by g before
        // centring: 90 pixels at g 0.75 are 120 units, and a text 50 wide starts 35 in.
        const float width = app.glue_measure(label, HUD_FACE, SMALL_SIZE);
        text(std::move(label), colour, ref_x(c, x) + (static_cast<float>(iw) / c.g - width) * 0.5f,
             (static_cast<float>(top) + static_cast<float>(ih) * 0.66f) / c.g, SMALL_SIZE);
        return x;
    }

    // The badges hang under the supply counter, flush with its right edge. The clock goes first
    // and the APM to its left; without a clock the APM takes the clock's place.
    void clock_and_apm() {
        const auto& o = app.live_options;
        if (!art || !(o.game_timer || o.apm_display))
            return;
        const Rect r = app.hud_element("statres", 1, HUD_SUPPLY);
        const std::int64_t top = std::int64_t{r.y} + r.h + round_i32(6.0f * c.g);
        std::int64_t right = std::int64_t{r.x} + r.w;
        // Once there is a result, both badges use the tick it came at, so the clock stands still.
        const std::uint64_t ticks = app.game_result ? app.result_tick : app.world.tick;
        if (o.game_timer && art->console_time) {
            const std::int64_t x = badge(*art->console_time, right, top, hud_clock(ticks), HUD_CLOCK_COLOUR);
            right = x - round_i32(6.0f * c.g);
        }
        if (!o.apm_display || !art->console_apm)
            return;
        const std::uint64_t actions = app.world.act_log ? app.world.act_log->size() : app.command_count;
        const std::int64_t apm = hud_apm(actions, ticks);
        // hud_apm gives 0 early on, so without the full-minute condition every game would begin
        // with an alert. A rate equal to the rounded threshold isn't low.
        const bool low = ticks >= TICKS_PER_MINUTE && o.apm_alert && apm < round_i32(o.apm_threshold);
        if (low) {
            // Sounds once for each dip. The flag is set even with the sound off, and is cleared
            // when the rate recovers or the alert is switched off.
            if (!app.apm_alerted) {
                if (o.apm_play_sound)
                    app.play("ui_move");
                app.apm_alerted = true;
            }
        } else {
            app.apm_alerted = false;
        }
        badge(*art->console_apm, right, top, fmt::format("APM {}", apm),
              low && o.apm_color_text ? HUD_LOW_APM_COLOUR : HUD_CLOCK_COLOUR);
    }

    void shield_button() {
        if (!art || app.selection.size() != 1)
            return;
        const vornakel::sim::World& w = app.world;
        const vornakel::sim::SimUnit* u = w.unit(app.selection[0]);
        // The selection can still name a unit that is gone or dead.
        if (!u || !u->alive)
            return;
        const vornakel::UnitType* type = w.unit_type_record(u->unit_type);
        if (!type || !type->shields_enabled)
            return;
        const Rect r = app.hud_element("statdata", 3, HUD_SHIELD_BUTTON);
        const std::int64_t x = std::int64_t{r.x} + round_i32(-4.0f * c.g);
        const std::int64_t y = std::int64_t{r.y} + round_i32(-6.0f * c.g);
        // Centres a picture in the shifted button rectangle. The icon is drawn first and the
        // button frame over it, both around the same middle.
        const auto centred = [&](const vornakel::DdsImage& p) {
            const auto [iw, ih] = hd_size(p, c.g);
            p.draw_scaled(fb, sat_add(x, (std::int64_t{r.w} - iw) / 2), sat_add(y, (std::int64_t{r.h} - ih) / 2), iw, ih);
        };
        // Without an entry in the upgrade table the icon stays at frame 0.
        std::size_t icon = 0;
        if (w.game_data && w.game_data->upgrades.size() > SHIELD_UPGRADE)
            icon = w.game_data->upgrades[SHIELD_UPGRADE].icon;
        if (const vornakel::DdsImage* p = frame_of(art->cmdicons_hd, icon))
            centred(*p);
        if (const vornakel::DdsImage* p = frame_of(art->cmdbtns_hd, SHIELD_BUTTON_FRAME))
            centred(*p);
        // The level is the viewed player's, whoever owns the selected unit, and a 0 is drawn too.
        const std::uint8_t viewer = app.view_player();
        const std::uint32_t level = viewer < w.players.size() ? w.players[viewer].upgrade_levels[SHIELD_UPGRADE] : 0;
        text(fmt::format("{}", level), HUD_LEVEL_COLOUR, ref_x(c, x + r.w) - 38.0f, ref_y(c, y + r.h) - 11.0f,
             SMALL_SIZE);
    }

    void menu_button() {
        if (!art)
            return;
        const Rect r = app.menu_button_rect();
        if (const vornakel::DdsImage* p = frame_of(art->dlg_hd, 0))
            picture(*p, sat_add(r.x, round_i32(-3.0f * c.g)), sat_add(r.y, round_i32(0.0f * c.g)));
        // In the order of race_index: Vare, Veveda, Vedadod. The two have to change together.
        static constexpr std::pair<float, float> OFFSETS[] = {{-9.0f, 18.0f}, {-11.0f, 18.0f}, {-8.0f, 13.0f}};
        const auto [dx, dy] = OFFSETS[race_index(*art)];
        const float width = app.glue_measure("MENU", HUD_FACE, SMALL_SIZE);
        text("MENU", HUD_MENU_COLOUR, dx + ref_x(c, r.x) + (static_cast<float>(r.w) / c.g - width) * 0.5f,
             dy + ref_y(c, r.y) + 25.4f, SMALL_SIZE);
    }
};

}  // namespace

void App::draw_hud(vornakel::Framebuffer& fb) {
    // The same geometry the battlefield used, settled from this framebuffer.
    update_view(fb.width, fb.height);
    HudFrame f{*this, fb, console_geometry(game_rect), console_art ? &*console_art : nullptr};
    const bool profiling = std::getenv("VK_PROFILE") != nullptr;
    std::vector<HudMark> marks;
    // A label covers the work since the mark before it, so "resources" includes the clock and
    // "card" the menu button.
    const auto mark = [&](std::string_view label) {
        if (profiling)
            marks.emplace_back(label, now());
    };
    mark("start");
    f.plates();
    mark("plates");
    f.resources();
    f.clock_and_apm();
    mark("resources");
    draw_minimap(fb);
    mark("minimap");
    draw_hud_selection(fb);
    mark("selection");
    draw_minimap_button(fb);
    f.shield_button();
    mark("buttons");
    portrait_frame(fb);
    mark("portrait");
    f.menu_button();
    draw_command_card(fb);
    mark("card");
    draw_hud_tooltip(fb);
    // Printed here, the timing leaves out the tooltip, which has no mark after it, and the four
    // draws that follow.
    if (profiling) {
        const std::string line = hud_profile_line(marks);
        std::fputs(line.c_str(), stderr);
    }
    draw_hud_text(fb, f.c);
    draw_pad_wheel(fb);
    draw_player_list(fb);
    draw_mission_stats(fb);
}

}  // namespace qm_view
