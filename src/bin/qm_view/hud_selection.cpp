// The console's selection panel: the wireframes of a group, or one unit's wireframe, name, status
// block (training, research, upgrade, construction or its statistics), carried units, hit points
// and supply. Every position comes from the "statdata" layout, else a default; every number read
// from the tables is checked before it indexes anything.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app.hpp"
#include "cargo_slots.hpp"
#include "commands_parts.hpp"
#include "hud_parts.hpp"
#include "hud_selection.hpp"
#include "ui_art.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
using vornakel::round_i32;
using vornakel::ui::Rect;
using namespace hud_parts;

namespace {

constexpr std::uint32_t TEXT_COLOUR = 0xDFDFFF;
constexpr std::uint32_t ICON_TINT = 0xFFFF39;
// Limits the group display; control ids 33 to 44 and the fallback grid of group_cell both follow
// from it.
constexpr std::size_t GROUP_CELLS = 12;
// upgrade_entries skips this weapon id explicitly, so it gives no icon even if the weapon table is
// long enough to contain it.
constexpr std::uint8_t NO_WEAPON = 130;
constexpr std::uint32_t BUILDING_FLAG = 1u << 0;
// Selects button frame 19 instead of 13 behind a unit's wireframe in the group display.
constexpr std::uint32_t ALT_CELL_FLAG = 1u << 6;
// Unit types whose panel also lists supply, as long as the unit is completed and not training,
// researching or upgrading.
constexpr std::array<std::uint16_t, 5> TOWN_HALLS = {106, 131, 132, 133, 154};

// Console units of the controls that have a default; every other control defaults to nothing.
constexpr Rect SINGLE_WIREFRAME{168, 388, 64, 64};
constexpr Rect NAME_LINE{240, 388, 152, 14};
constexpr Rect HIT_POINTS_LINE{148, 452, 100, 12};

// Cells fill column by column, two to a column: i = 5 gives x = 168 + 36 * 2 = 240 and, being odd,
// the lower row at y = 433.
Rect group_cell(std::size_t i) {
    return {static_cast<std::int32_t>(168 + 36 * (i / 2)), i % 2 == 0 ? 396 : 433, 33, 34};
}

// The order's kind as the status block sees it.
enum class Work { None, Train, Research, Upgrade };
// Any order other than these three counts as None, which lets single fall through to the
// statistics and supply show its lines.
Work work_of(const sim::Order& o) {
    if (o.is<sim::Order::Train>())
        return Work::Train;
    if (o.is<sim::Order::Research>())
        return Work::Research;
    if (o.is<sim::Order::Upgrade>())
        return Work::Upgrade;
    return Work::None;
}

// State for drawing one frame's panel. It is built by aggregate initialisation, so the member
// order must match the braces in draw_hud_selection. Both art and data may be null; the methods
// test them before use.
struct Panel {
    App& app;
    vornakel::Framebuffer& fb;
    const vornakel::ConsoleArt* art;
    const vornakel::GameData* data;
    ConsoleGeometry c;

    // Null without game data or for a type past the table, so callers must test the result before
    // reading it.
    const vornakel::UnitType* type_of(std::uint16_t t) const {
        return data && t < data->units.size() ? &data->units[t] : nullptr;
    }

    // Layout ids may be negative; the cast wraps them to unsigned, so -15 is looked up as
    // 4294967281. The fallback is in console units, while the result is in window pixels.
    Rect control(std::int32_t id, Rect fallback = {}) {
        return app.hud_rect("statdata", console_element(art, "statdata", static_cast<std::uint32_t>(id), fallback));
    }

    std::string stat(std::uint32_t n) const { return data ? stat_string(data->strings, n) : std::string(); }

    // Text centred across the rectangle at the given size and line offset.
    void centred_text(std::string text, const Rect& r, float size, float dy, std::uint32_t colour = TEXT_COLOUR) {
        // Measured before the text is moved away below. The width is in reference units, so r.w is
        // divided by c.g to match: 300 pixels at g = 1.5 are 200 units, and text 80 wide starts 60
        // units in. Wider text overhangs both sides equally.
        const float width = app.glue_measure(text, FACE, size);
        put_text(app, fb, {std::move(text), colour, ref_x(c, r.x) + (static_cast<float>(r.w) / c.g - width) / 2.0f,
                           ref_y(c, r.y) + dy, size, FACE});
    }
    void title(std::string text, const Rect& r) { centred_text(std::move(text), r, TITLE_SIZE, 30.9f); }
    void small(std::string text, const Rect& r) { centred_text(std::move(text), r, SMALL_SIZE, 25.4f); }

    // An index past the sheet draws its last frame, because frame_of clamps it.
    void button_frame(std::size_t n, const Rect& r) {
        if (art)
            if (const vornakel::DdsImage* p = frame_of(art->cmdbtns_hd, n))
                draw_centred(fb, *p, r, c.g);
    }
    // Drawn as a silhouette in ICON_TINT, unlike the upgrade icons in statistics, which keep their
    // own colours.
    void icon(std::size_t n, const Rect& r) {
        if (art)
            if (const vornakel::DdsImage* p = frame_of(art->cmdicons_hd, n))
                draw_centred_tinted(fb, *p, r, c.g, ICON_TINT);
    }

    void progress_bar(std::int32_t id, const sim::SimUnit& u) {
        if (!art)
            return;
        const Rect r = control(id);
        if (art->pbrempt)
            art->pbrempt->draw_scaled(fb, r.x, r.y, r.w, r.h);
        // The timer holds the work remaining, so 30 left of 120 fills 0.75 of the bar. The clamp
        // is needed because build_progress can leave the 0 to 1 range, which would make the crop
        // below exceed the picture.
        const float p = std::clamp(build_progress(u.work_timer, u.work_time_total), 0.0f, 1.0f);
        if (!art->pbrfull)
            return;
        const vornakel::DdsImage& full = *art->pbrfull;
        // Source and target widths shrink by the same fraction, so the bar is cropped and not
        // squeezed: at p = 0.25, a picture 200 wide and a control 120 wide give 50 columns drawn
        // into 30 pixels.
        const std::int32_t src_w = round_i32(static_cast<float>(full.width) * p);
        const std::int32_t dst_w = round_i32(static_cast<float>(r.w) * p);
        // Rounding can bring either width to zero at the start of the work; nothing is drawn then.
        if (src_w > 0 && dst_w > 0)
            full.draw_sub(fb, {0, 0, src_w, static_cast<std::int32_t>(full.height)}, {r.x, r.y, dst_w, r.h});
    }

    // The HD wireframe in `hd`, else the classic one in `classic`.
    void wireframe(const sim::SimUnit& u, const Rect& hd, const Rect& classic) {
        if (!art)
            return;
        const vornakel::UnitType* t = type_of(u.unit_type);
        // An unknown type passes a maximum of 0 hit points, so no type record is needed to get
        // this far.
        const std::uint32_t states = vornakel::ui_art::wireframe_states(u.hp, t ? t->hit_points : 0, u.id);
        // The HD call reports whether it drew; the classic wireframe is the fallback and takes no
        // shield flag.
        if (!art->draw_wireframe_hd(fb, u.unit_type, hd.x, hd.y, hd.w, hd.h, states, t && t->shields_enabled))
            art->draw_wireframe(fb, u.unit_type, classic.x, classic.y, classic.w, classic.h, states);
    }

    // A group or cargo cell: its button frame and a wireframe square of 0.86 of its short side.
    void cell(const sim::SimUnit& u, const Rect& r, std::size_t frame) {
        button_frame(frame, r);
        // Based on the shorter side so that the square fits either way: a 33 x 34 cell gives 33 *
        // 0.86 = 28.38, rounded to 28.
        const std::int32_t side = round_i32(static_cast<float>(std::min(r.w, r.h)) * 0.86f);
        const auto [x, y] = centred(r, side, side);
        wireframe(u, {x, y, side, side}, {x, y, side, side});
    }

    void group() {
        std::vector<const sim::SimUnit*> units;
        for (const std::uint32_t id : app.selection) {
            // The limit counts units found, not ids read. Ids without a unit are skipped and later
            // units move up, so the cells have no gaps.
            if (units.size() == GROUP_CELLS)
                break;
            if (const sim::SimUnit* u = app.world.unit(id))
                units.push_back(u);
        }
        if (!art)
            return;
        for (std::size_t i = 0; i < units.size(); ++i) {
            const vornakel::UnitType* t = type_of(units[i]->unit_type);
            cell(*units[i], control(static_cast<std::int32_t>(33 + i), group_cell(i)),
                 t && (t->flags & ALT_CELL_FLAG) ? 19 : 13);
        }
    }

    // Control 2 shows the unit in training and controls 3 to 6 the queue behind it; the bar is
    // control 7.
    void training(const sim::SimUnit& u) {
        title(stat(772), control(-15));
        const Rect current = control(2);
        button_frame(2, current);
        if (const auto* train = u.order.get<sim::Order::Train>())
            icon(train->unit_type, current);
        // The "1" is placed from the lower right corner of a square 108 reference units wide,
        // centred on the control, whatever the control's own size. With g = 1 and a control 100
        // wide, that edge lies (100 + 108) / 2 = 104 from the control's left.
        const std::int32_t r = round_i32(108.0f * c.g);
        const float width = app.glue_measure("1", FACE, SMALL_SIZE);
        put_text(app, fb,
                 {"1", TEXT_COLOUR,
                  static_cast<float>(std::int64_t{current.x} - c.ax + (std::int64_t{current.w} + r) / 2) / c.g - 15.0f -
                      width,
                  static_cast<float>(std::int64_t{current.y} + (std::int64_t{current.h} + r) / 2) / c.g - 21.0f,
                  SMALL_SIZE, FACE});
        progress_bar(7, u);
        // Queue entries of other kinds are left out before slots are assigned, so the icons stay
        // contiguous.
        std::vector<std::uint16_t> queued;
        for (const sim::Order& o : u.production_queue)
            if (const auto* t = o.get<sim::Order::Train>())
                queued.push_back(t->unit_type);
        // Entries beyond the fourth are not drawn. An empty slot gets frame 7 + j, that is 7 to
        // 10, over its border.
        for (std::size_t j = 0; j < 4; ++j) {
            const Rect slot = control(static_cast<std::int32_t>(3 + j));
            button_frame(j == 3 ? 2 : 4, slot);
            if (j < queued.size())
                icon(queued[j], slot);
            else
                button_frame(7 + j, slot);
        }
    }

    void research(const sim::SimUnit& u) {
        title(stat(769), control(-35));
        const Rect slot = control(15);
        button_frame(2, slot);
        // Frame 0 remains the icon when there is no game data or the id lies past the table.
        std::size_t n = 0;
        if (const auto* r = u.order.get<sim::Order::Research>(); r && data && r->tech_id < data->techs.size())
            n = data->techs[r->tech_id].icon;
        icon(n, slot);
        progress_bar(14, u);
    }

    void upgrade(const sim::SimUnit& u) {
        title(stat(766), control(-40));
        const Rect slot = control(17);
        button_frame(2, slot);
        // As in research, 0 stands when the upgrade cannot be looked up.
        std::size_t n = 0;
        if (const auto* r = u.order.get<sim::Order::Upgrade>(); r && data && r->upgrade_id < data->upgrades.size())
            n = data->upgrades[r->upgrade_id].icon;
        icon(n, slot);
        progress_bar(16, u);
    }

    void construction(const sim::SimUnit& u) {
        title(stat(800), control(-30));
        progress_bar(13, u);
    }

    void statistics(const sim::SimUnit& u, const vornakel::UnitType* t) {
        // Rank 0 has no title; rank 1 reads string 1303.
        if (t && t->rank != 0)
            title(stat(1302u + t->rank), control(-20));
        title(fmt::format("{} {}", stat(764), u.kills), control(-21));
        // The kills line above needs neither the type nor the tables; everything below
        // dereferences both.
        if (!t || !data)
            return;
        const std::vector<UpgradeEntry> entries = upgrade_entries(*data, *t);
        const std::uint8_t viewer = app.view_player();
        // Null when the viewer has no entry among the players; the levels below then read 0.
        const sim::Player* p = viewer < app.world.players.size() ? &app.world.players[viewer] : nullptr;
        // Types with shields start one control later, leaving control 3 to the rectangle that
        // upgrade_button_rect returns.
        const std::int32_t first = t->shields_enabled ? 4 : 3;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            Rect r = control(first + static_cast<std::int32_t>(k));
            // The shift comes before all drawing in this loop, so icon, frame and level number
            // move together.
            r.x = vornakel::saturate_i32(std::int64_t{r.x} + round_i32(-4.0f * c.g));
            r.y = vornakel::saturate_i32(std::int64_t{r.y} + round_i32(-6.0f * c.g));
            if (art) {
                if (const vornakel::DdsImage* i = frame_of(art->cmdicons_hd, entries[k].icon))
                    draw_centred(fb, *i, r, c.g);
                button_frame(12, r);
            }
            const std::uint8_t id = entries[k].upgrade;
            // The upgrade id comes from the tables and is checked against the player's level array
            // before indexing.
            const unsigned level = p && id < p->upgrade_levels.size() ? p->upgrade_levels[id] : 0;
            put_text(app, fb,
                     {fmt::format("{}", level), TEXT_COLOUR, ref_x(c, std::int64_t{r.x} + r.w) - 38.0f,
                      ref_y(c, std::int64_t{r.y} + r.h) - 11.0f, SMALL_SIZE, FACE});
        }
    }

    void cargo(const sim::SimUnit& u) {
        // carried and sizes must stay parallel, since slots[k] is the control id for carried[k].
        // Passengers whose id finds no unit are left out of both.
        std::vector<const sim::SimUnit*> carried;
        std::vector<std::uint8_t> sizes;
        for (const std::uint32_t id : u.passengers)
            if (const sim::SimUnit* p = app.world.unit(id)) {
                carried.push_back(p);
                sizes.push_back(commands::space_required(app.world, p->unit_type));
            }
        if (!art)
            return;
        const std::vector<CargoSlot> slots = cargo_slots(sizes, commands::space_provided(app.world, u.unit_type));
        // A slot value of 0 or less means no cell for that passenger; the others are still drawn.
        for (std::size_t k = 0; k < carried.size() && k < slots.size(); ++k)
            if (slots[k] > 0)
                cell(*carried[k], control(slots[k]), 13);
    }

    void hit_points(const sim::SimUnit& u, const vornakel::UnitType* t) {
        const HitPointsLine line = hit_points_line(u, t);
        // All runs are measured first so that the line is centred as a whole. Each run then starts
        // at the pen position returned by the one before, which keeps differently coloured parts
        // adjoining.
        float total = 0;
        for (const auto& [text, colour] : line.runs)
            total += app.glue_measure(text, FACE, SMALL_SIZE);
        const Rect r = control(-7, HIT_POINTS_LINE);
        float x = ref_x(c, r.x) + (static_cast<float>(r.w) / c.g - total) / 2.0f;
        for (const auto& [text, colour] : line.runs)
            x = put_text(app, fb, {text, colour, x, ref_y(c, r.y) + 25.4f, SMALL_SIZE, FACE});
    }

    void supply(const sim::SimUnit& u, const vornakel::UnitType* t) {
        if (!u.completed || std::find(TOWN_HALLS.begin(), TOWN_HALLS.end(), u.unit_type) == TOWN_HALLS.end() ||
            work_of(u.order) != Work::None)
            return;
        const std::uint8_t race = console_race(art);
        // Offset into groups of three consecutive strings: for r = 2 the labels are 822, 816, 819
        // and 825.
        const std::uint32_t r = race == 0 || race == 2 ? race : 1;
        const sim::World& w = app.world;
        // The range check precedes the narrowing to eight bits, so a large player number cannot
        // wrap onto a real player; used and cap are 0 in that case.
        const bool player = app.local_player < w.players.size();
        const std::uint8_t local = static_cast<std::uint8_t>(app.local_player);
        const std::int32_t used = player ? w.supply_used(local) : 0;
        const std::int32_t cap = player ? w.supply_cap(local) : 0;
        // Supply is held in half units, and the division drops an odd half: 17 used is shown as 8.
        small(fmt::format("{} {}", stat(820 + r), used / 2), control(-10, {281, 418, 111, 14}));
        small(fmt::format("{} {}", stat(814 + r), (t ? t->supply_provided : 0) / 2), control(-11, {281, 432, 111, 14}));
        small(fmt::format("{} {}", stat(817 + r), cap / 2), control(-12, {281, 446, 111, 14}));
        small(fmt::format("{} 200", stat(823 + r)), control(-13, {281, 460, 111, 14}));
    }

    void single(const sim::SimUnit& u) {
        const vornakel::UnitType* t = type_of(u.unit_type);
        if (art) {
            const Rect r = control(1, SINGLE_WIREFRAME);
            // The HD wireframe is a square of the control's height, centred across it: a control
            // 100 x 64 puts it 18 pixels in. The classic one fills the whole control.
            wireframe(u, {vornakel::saturate_i32(std::int64_t{r.x} + (std::int64_t{r.w} - r.h) / 2), r.y, r.h, r.h}, r);
        }
        // Unit names are indexed from 0 by unit type, so this reads the table directly and not
        // through stat, which counts from 1.
        const std::string* name = data ? data->strings.get(u.unit_type) : nullptr;
        title(name ? *name : std::string(), control(-5, NAME_LINE));

        const Work work = work_of(u.order);
        const bool building = t && (t->flags & BUILDING_FLAG);
        // Tested before the orders, so an unfinished building shows its construction whatever its
        // order says. A finished building without one of the three orders gets no status block,
        // while a unit of unknown type counts as no building and reaches statistics.
        if (building && !u.completed) {
            construction(u);
        } else if (work == Work::Train) {
            training(u);
        } else if (work == Work::Research) {
            research(u);
        } else if (work == Work::Upgrade) {
            upgrade(u);
        } else if (!building) {
            statistics(u, t);
        }
        // Cargo is drawn in addition to the status block, not in place of it.
        if (t && t->space_provided != 0 && !u.passengers.empty())
            cargo(u);
        hit_points(u, t);
        supply(u, t);
    }
};

// Takes an unsigned char because a signed one would make UTF-8 bytes from 128 up negative, and
// they would pass the test for less than 32.
bool trimmed_char(unsigned char c) { return c < 32 || c == 127; }

}  // namespace

std::string stat_string(const vornakel::StringTable& strings, std::uint32_t n) {
    // Zero is handled first, since n - 1 would wrap to the largest unsigned value.
    const std::string* s = n == 0 ? nullptr : strings.get(n - 1);
    if (!s)
        return {};
    std::string_view v = *s;
    // Code points 128 to 159 are the two bytes 0xC2 0x80-0x9F: trimmed whole, so no half of a
    // longer character is ever cut off.
    const auto c1_at = [&](std::size_t i) {
        // Both bytes must match: a text ending in 0xC3 0x85 keeps its last byte, because 0xC3
        // starts an ordinary letter.
        return i + 1 < v.size() && static_cast<unsigned char>(v[i]) == 0xC2 &&
               static_cast<unsigned char>(v[i + 1]) >= 0x80 && static_cast<unsigned char>(v[i + 1]) <= 0x9F;
    };
    while (!v.empty()) {
        if (trimmed_char(static_cast<unsigned char>(v.front())))
            v.remove_prefix(1);
        else if (c1_at(0))
            v.remove_prefix(2);
        else
            break;
    }
    while (!v.empty()) {
        // The size test in the next branch keeps v.size() - 2 from wrapping on a single remaining
        // byte.
        if (trimmed_char(static_cast<unsigned char>(v.back())))
            v.remove_suffix(1);
        else if (v.size() >= 2 && c1_at(v.size() - 2))
            v.remove_suffix(2);
        else
            break;
    }
    return std::string(v);
}

float build_progress(std::int32_t remaining, std::int32_t total) {
    // Avoids dividing by zero for a unit with no work time set.
    if (total < 1)
        return 0.0f;
    return 1.0f - static_cast<float>(remaining) / static_cast<float>(total);
}

HitPointsLine hit_points_line(const sim::SimUnit& u, const vornakel::UnitType* t) {
    HitPointsLine line;
    // Hit points are stored in 1/256ths. 10240 shows as 40; 128 shifts down to 0 and is raised to
    // 1, so a fraction of a point never reads as 0. Negative values show 0.
    std::int32_t shown = static_cast<std::int16_t>(static_cast<std::uint32_t>(u.hp >> 8) & 0xFFFFu);
    if (shown == 0)
        shown = 1;
    else if (shown < 0)
        shown = 0;
    const std::int32_t max = t ? t->hit_points / 256 : 0;
    if (t && t->shields_enabled)
        line.runs.emplace_back(fmt::format("{}/{} ", u.shields / 256, t->shields), TEXT_COLOUR);
    std::uint32_t colour = 0x00DC00;
    // Without a known maximum the line stays green.
    if (max > 0) {
        // Thirds are compared by multiplying, in 64 bits, to avoid rounding. With a maximum of 60,
        // 19 is red (57 < 60), 20 is yellow (60 < 120) and 40 is green (120 is not below 120).
        if (3 * std::int64_t{shown} < max)
            colour = 0xDC281E;
        else if (3 * std::int64_t{shown} < 2 * std::int64_t{max})
            colour = 0xE8DC28;
    }
    line.runs.emplace_back(fmt::format("{}/{}", shown, max), colour);
    return line;
}

std::vector<UpgradeEntry> upgrade_entries(const vornakel::GameData& data, const vornakel::UnitType& t) {
    std::vector<UpgradeEntry> out;
    const auto add = [&](std::uint16_t icon, std::uint8_t upgrade) {
        // Duplicates are judged by icon, not by upgrade id; the first entry keeps its place and
        // its upgrade.
        for (const UpgradeEntry& e : out)
            if (e.icon == icon)
                return;
        out.push_back({icon, upgrade});
    };
    if (t.armor_upgrade < data.upgrades.size())
        add(data.upgrades[t.armor_upgrade].icon, t.armor_upgrade);
    // A turret's weapon lives on its subunit.
    const auto weapon = [&](std::uint8_t own, std::uint8_t vornakel::UnitType::*field) {
        std::uint8_t w = own;
        // Ids above 129 defer to the subunit's field, if the subunit lies in the table; otherwise
        // the unit's own id stays and must pass the next check.
        if (w > 129 && t.subunit < sim::UNIT_TYPES && t.subunit < data.units.size())
            w = data.units[t.subunit].*field;
        if (w != NO_WEAPON && w < data.weapons.size())
            add(data.weapons[w].icon, data.weapons[w].damage_upgrade);
    };
    weapon(t.ground_weapon, &vornakel::UnitType::ground_weapon);
    weapon(t.air_weapon, &vornakel::UnitType::air_weapon);
    return out;
}

void App::draw_hud_selection(vornakel::Framebuffer& fb) {
    const sim::SimUnit* first = first_selected();
    if (!first)
        return;
    Panel p{*this, fb, console_art ? &*console_art : nullptr, world.game_data.get(), console_geometry(game_rect)};
    // Counts selected ids, not units found, so two ids with one missing unit still give the group
    // display.
    if (selection.size() > 1)
        p.group();
    else
        p.single(*first);
}

Rect App::upgrade_button_rect() { return hud_element("statdata", 3, HUD_SHIELD_BUTTON); }

}  // namespace qm_view
