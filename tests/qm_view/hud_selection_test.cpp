// The console's selection panel: the group cells, the status block each unit shows, the hit
// points line, the upgrade icons, the progress bars, the supply block and the carried units'
// places.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cargo_slots.hpp"
#include "hud_panel_scene.hpp"
#include "hud_selection.hpp"

namespace qm_view {
namespace {

using namespace panel_scene;
namespace sim = vornakel::sim;

TEST(CargoSlots, SmallTransportsTakeFourPlacesAndLargeOnesBlocks) {
    const struct {
        std::uint8_t capacity;
        std::vector<std::uint8_t> sizes;
        std::vector<CargoSlot> controls;
    } cases[] = {
        {4, {1, 4, 2, 8, 1}, {27, 28, 29, 30, 0}},  // whatever the sizes; a fifth unit gets no place
        {4, {8, 8, 8, 8}, {27, 28, 29, 30}},
        {8, {1, 4, 2, 1}, {25, 20, 24, 26}},
        {8, {4, 4, 4}, {18, 19, 0}},            // the third block finds no room
        {8, {1, 1, 1, 1, 1, 4, 1}, {25, 26, 27, 28, 29, 0, 30}},  // a later unit still fits
    };
    for (const auto& c : cases)
        EXPECT_EQ(cargo_slots(c.sizes, c.capacity), c.controls) << int(c.capacity) << " " << c.sizes.size();
}

TEST(SelectionPanel, StatStringsCountFromOneAndLoseTheirControlCharacters) {
    vornakel::StringTable t;
    t.strings = {"\x01\x02Kills:\x7f", "\xc2\x85Rank\xc2\x9f", " Name \x03", "caf\xc3\xa9", "\xc4\x80"};
    const struct {
        std::uint32_t n;
        std::string want;
    } cases[] = {
        {0, ""}, {1, "Kills:"}, {2, "Rank"}, {3, " Name "}, {4, "caf\xc3\xa9"}, {5, "\xc4\x80"}, {6, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stat_string(t, c.n), c.want) << c.n;
}

TEST(SelectionPanel, HitPointsLineRoundsDownAndColoursByThirds) {
    vornakel::UnitType plain;
    plain.hit_points = 90 * 256;
    vornakel::UnitType shielded = plain;
    shielded.shields_enabled = true;
    shielded.shields = 40;
    vornakel::UnitType none;
    const struct {
        const vornakel::UnitType* type;
        std::int32_t hp, shields;
        std::vector<std::pair<std::string, std::uint32_t>> runs;
    } cases[] = {
        {&plain, 128, 0, {{"1/90", 0xDC281E}}},     // half a point shows 1
        {&plain, -300, 0, {{"0/90", 0xDC281E}}},    // below nothing shows 0
        {&plain, 29 * 256, 0, {{"29/90", 0xDC281E}}},
        {&plain, 30 * 256, 0, {{"30/90", 0xE8DC28}}},
        {&plain, 59 * 256 + 255, 0, {{"59/90", 0xE8DC28}}},
        {&plain, 60 * 256, 0, {{"60/90", 0x00DC00}}},
        {&shielded, 90 * 256, 10214, {{"39/40 ", 0xDFDFFF}, {"90/90", 0x00DC00}}},  // 39.9 shows 39
        {&none, 5 * 256, 0, {{"5/0", 0x00DC00}}},
        {nullptr, 5 * 256, 0, {{"5/0", 0x00DC00}}},  // an unknown type
    };
    for (const auto& c : cases) {
        sim::SimUnit u;
        u.hp = c.hp;
        u.shields = c.shields;
        EXPECT_EQ(hit_points_line(u, c.type).runs, c.runs) << c.hp;
    }
}

TEST(SelectionPanel, UpgradeEntriesTakeATurretsWeaponAndSkipRepeatedIcons) {
    const vornakel::SharedGameData data = panel_data();
    vornakel::UnitType t = data->units[T_TURRET];
    EXPECT_EQ(upgrade_entries(*data, t), (std::vector<UpgradeEntry>{{0, 0}, {6, 9}}));
    t.air_weapon = 4;  // the same icon as the ground weapon's: left out
    EXPECT_EQ(upgrade_entries(*data, t), (std::vector<UpgradeEntry>{{0, 0}, {6, 9}}));
    t.subunit = 228;  // no subunit: the own "none" stays
    t.air_weapon = 130;
    EXPECT_EQ(upgrade_entries(*data, t), (std::vector<UpgradeEntry>{{0, 0}}));
    t.armor_upgrade = 200;  // past the upgrade table
    t.ground_weapon = 140;  // past the weapon table, no subunit
    EXPECT_TRUE(upgrade_entries(*data, t).empty());
}

TEST(SelectionPanel, GroupShowsTwelveCellsInSixColumnsOfTwoAndSkipsUnknownIds) {
    PanelScene s;
    // Even units solid, odd hollow; a thirteenth unit has no cell.
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 13; ++i)
        ids.push_back(s.add(0, i % 2 == 0 ? T_SOLID : T_HOLLOW));
    s.app.selection = ids;
    vornakel::Framebuffer fb = s.panel();
    for (std::size_t i = 0; i < 12; ++i) {
        const vornakel::ui::Rect r = s.control(static_cast<std::int32_t>(33 + i));
        // Column i / 2, top row for even i.
        EXPECT_EQ(r.x, vornakel::round_i32(static_cast<float>(168 + 36 * (i / 2)))) << i;
        EXPECT_EQ(r.y, i % 2 == 0 ? 396 : 433) << i;
        EXPECT_EQ(centre(fb, r) == GREEN, i % 2 == 0) << i;
    }
    // An id the World does not know moves every later unit up a cell.
    s.app.selection.insert(s.app.selection.begin() + 1, 999999u);
    fb = s.panel();
    // (a gap in cell 34 would put the hollow second unit in cell 35).
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(centre(fb, s.control(static_cast<std::int32_t>(33 + i))) == GREEN, i % 2 == 0) << i;
    // Without console art the group view draws nothing.
    s.app.console_art.reset();
    fb = s.panel();
    EXPECT_EQ(std::count(fb.pixels.begin(), fb.pixels.end(), 0u), static_cast<std::ptrdiff_t>(fb.pixels.size()));
}

// The titles of a single unit's status block as the probe saw them.
std::vector<std::string> titles(const PanelScene& s) {
    std::vector<std::string> out;
    for (const HudText& t : s.texts)
        if (t.size == 31.2f)
            out.push_back(t.text);
    return out;
}

TEST(SelectionPanel, TheStatusBlockFollowsTheOrderAndTheBuildingState) {
    const struct {
        std::uint16_t type;
        bool completed;
        sim::Order order;
        std::vector<std::string> titles;  // name first, then the block's
    } cases[] = {
        {T_SOLID, true, sim::Order::Train{T_HOLLOW}, {"s1", "s772"}},
        {T_SOLID, true, sim::Order::Research{3}, {"s1", "s769"}},
        {T_SOLID, true, sim::Order::Upgrade{3, 1}, {"s1", "s766"}},
        {T_SOLID, true, sim::Order::Idle{}, {"s1", "s764 0"}},
        {T_HALL, false, sim::Order::Train{T_SOLID}, {"s107", "s800"}},  // unfinished: construction wins
        {T_HALL, true, sim::Order::Train{T_SOLID}, {"s107", "s772"}},
        {T_HALL, true, sim::Order::Research{2}, {"s107", "s769"}},
        {T_HALL, true, sim::Order::Upgrade{2, 1}, {"s107", "s766"}},
        {T_HALL, true, sim::Order::Idle{}, {"s107"}},  // a finished building shows no block
    };
    for (const auto& c : cases) {
        PanelScene s;
        const std::uint32_t id = s.add(0, c.type);
        s.unit(id).completed = c.completed;
        s.unit(id).order = c.order;
        s.app.selection = {id};
        s.panel();
        EXPECT_EQ(titles(s), c.titles) << c.type << " " << c.order;
    }
}

TEST(SelectionPanel, TheSupplyBlockIsOnlyForAFinishedTownHallThatIsIdle) {
    const struct {
        std::uint16_t type;
        bool completed;
        sim::Order order;
        bool shown;
    } cases[] = {
        {T_HALL, true, sim::Order::Idle{}, true},
        {T_HALL, true, sim::Order::Train{T_SOLID}, false},
        {T_HALL, false, sim::Order::Idle{}, false},
        {T_SOLID, true, sim::Order::Idle{}, false},
    };
    for (const auto& c : cases) {
        PanelScene s;
        const std::uint32_t id = s.add(0, c.type);
        s.unit(id).completed = c.completed;
        s.unit(id).order = c.order;
        s.app.selection = {id};
        s.panel();
        // Veveda's lines: strings 821, 815, 818 and 824.
        EXPECT_EQ(s.text("s815 10").has_value(), c.shown) << c.type;
        EXPECT_EQ(s.text("s824 200").has_value(), c.shown) << c.type;
    }
    // Vare's console takes the first of each triple.
    PanelScene s(0);
    s.app.selection = {s.add(0, T_HALL)};
    s.panel();
    EXPECT_TRUE(s.text("s814 10"));
    EXPECT_TRUE(s.text("s823 200"));
}

TEST(SelectionPanel, AShieldedUnitsFirstUpgradeIconSitsInControlFour) {
    for (const std::uint16_t type : {T_SOLID, T_SHIELDED}) {
        PanelScene s;
        const std::uint32_t id = s.add(0, type);
        s.app.world.players[0].upgrade_levels[3] = 7;  // the shielded type's armour
        s.app.world.players[0].upgrade_levels[0] = 2;  // the plain type's armour
        s.app.selection = {id};
        s.panel();
        const bool shields = type == T_SHIELDED;
        const std::optional<HudText> level = s.text(shields ? "7" : "2");
        ASSERT_TRUE(level) << type;
        // The lower right corner of the control moved by (-4, -6) reference units.
        const vornakel::ui::Rect r = s.control(shields ? 4 : 3);
        const float g = 480.0f / 1440.0f;
        const float x = static_cast<float>(r.x + vornakel::round_i32(-4.0f * g) + r.w) / g - 38.0f;
        EXPECT_FLOAT_EQ(level->x, x) << type;
    }
}

TEST(SelectionPanel, TrainingShowsTheQueueAndAZeroTotalLeavesTheBarEmpty) {
    PanelScene s;
    const std::uint32_t id = s.add(0, T_HALL);
    sim::SimUnit& u = s.unit(id);
    u.order = sim::Order::Train{T_SOLID};
    for (int k = 0; k < 3; ++k)
        u.production_queue.push_back(sim::Order::Train{T_HOLLOW});
    s.app.selection = {id};
    const struct {
        std::int32_t remaining, total;
        float filled;  // share of the bar in the full colour
    } bars[] = {{0, 0, 0.0f}, {50, 0, 0.0f}, {25, 100, 0.75f}, {-10, 100, 1.0f}, {200, 100, 0.0f}};
    for (const auto& b : bars) {
        u.work_timer = b.remaining;
        u.work_time_total = b.total;
        const vornakel::Framebuffer fb = s.panel();
        const vornakel::ui::Rect bar = s.control(7);
        std::int32_t full = 0, empty = 0;
        for (std::int32_t x = bar.x; x < bar.x + bar.w; ++x) {
            const std::uint32_t p = pixel(fb, x, bar.y + bar.h / 2);
            full += p == (ui_assets::HUD_BAR_FULL_COLOUR & 0xFFFFFF);
            empty += p == (ui_assets::HUD_BAR_EMPTY_COLOUR & 0xFFFFFF);
        }
        EXPECT_EQ(full, vornakel::round_i32(static_cast<float>(bar.w) * b.filled)) << b.remaining << "/" << b.total;
        EXPECT_EQ(full + empty, bar.w) << b.remaining << "/" << b.total;
        // Three queued icons in slots 3-5, slot 6 shows its empty-slot frame.
        for (std::int32_t j = 0; j < 4; ++j)
            EXPECT_EQ(centre(fb, s.control(3 + j)) == 0xFFFF39, j < 3) << j;
    }
}

TEST(SelectionPanel, ATransportDrawsItsCargoWhereTheClickFindsIt) {
    PanelScene s;
    const std::uint32_t ship = s.add(0, T_TRANSPORT);
    const std::uint32_t a = s.add(0, T_SOLID), b = s.add(0, T_HOLLOW);
    s.unit(ship).passengers = {a, 999999u, b};  // an id the World lost is skipped
    s.app.selection = {ship};
    const vornakel::Framebuffer fb = s.panel();
    // Both take one place: control 25 (column 0, top) and 26 (column 0, bottom).
    EXPECT_EQ(centre(fb, s.control(25)), GREEN);
    const vornakel::ui::Rect second = s.control(26);
    EXPECT_NE(centre(fb, second), GREEN);
    EXPECT_EQ(pixel(fb, second.x + second.w / 2, second.y + (second.h - vornakel::round_i32(35 * 0.86f)) / 2), GREEN);
}

}  // namespace
}  // namespace qm_view
