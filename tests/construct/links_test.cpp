/*
 * Checks how records that name each other become add-on and link relations when a world is built.
 * Each test lists records with related serials, builds a world from them and then reads addon,
 * addon_attached or link on the units. The lookups rely on units standing in the world in the same
 * order as their records.
 */
#include <gtest/gtest.h>

#include "construct_map.hpp"

namespace vornakel::construct_test {
namespace {

using sim::Race;

map::MapUnit linked(std::uint32_t serial, std::uint16_t type, std::uint32_t x, std::uint32_t y,
                    std::uint32_t related) {
    auto u = unit_rec(serial, type, 0, x, y);
    u.related_serial = related;
    return u;
}

// Index of the unit made from the record with this serial (records in these maps are all placed).
std::size_t by_serial(const MapSpec& m, std::uint32_t serial) {
    for (std::size_t i = 0; i < m.units.size(); ++i)
        if (m.units[i].serial == serial) return i;
    ADD_FAILURE() << "no serial " << serial;
    // Index 0 lets the calling test carry on after the recorded failure.
    return 0;
}

TEST(Links, AddOnsAttachByRecordThenByProximity) {
    MapSpec m;
    m.units = {
        linked(1, COMMAND_CENTER, 500, 500, 0),
        linked(2, COMMAND_CENTER, 1000, 500, 0),
        linked(3, COMMAND_CENTER, 1500, 500, 0),
        linked(10, COMSAT, 1900, 1900, 1),   // names the first: attached wherever it is
        linked(11, COMSAT, 1096, 596, 1),    // names the same one: loose, then 96 px from the second
        linked(12, COMSAT, 1597, 500, 0),    // 97 px from the third: stays loose
        linked(13, FACTORY, 200, 1500, 14),  // a parent naming its add-on
        linked(14, MACHINE_SHOP, 1800, 100, 0),
        linked(15, COMSAT, 300, 1800, 13),   // the wrong parent type
    };
    const auto w = build(scenario_of(m), {Race::Veveda});
    auto u = [&](std::uint32_t serial) -> const sim::SimUnit& { return w.units[by_serial(m, serial)]; };
    EXPECT_EQ(u(1).addon, u(10).id);
    EXPECT_EQ(u(2).addon, u(11).id);
    EXPECT_EQ(u(3).addon, std::nullopt);
    // Here the parent names the add-on, yet the result is the same as when the add-on names its
    // parent; these two are far apart, so distance plays no part.
    EXPECT_EQ(u(13).addon, u(14).id);
    EXPECT_EQ(u(15).addon, std::nullopt);
    const std::pair<std::uint32_t, bool> attached[] = {{10, true}, {11, true}, {12, false},
                                                       {14, true}, {15, false}};
    for (auto [serial, want] : attached) EXPECT_EQ(u(serial).addon_attached, want) << serial;
    for (std::uint32_t s : {10u, 11u, 12u, 13u, 14u, 15u}) EXPECT_FALSE(u(s).link) << s;
}

TEST(Links, ProximityLooksAtBothAxesInclusive) {
    struct Case {
        std::uint32_t x, y;
        bool attached;
    };
    // The limit is 96 px on each axis taken alone, not a straight-line distance: 596,596 attaches
    // although it is about 136 px away, while 597,500 fails at 97 on one axis. The same position,
    // 500,500, counts as near.
    const Case cases[] = {{596, 596, true}, {404, 404, true}, {597, 500, false},
                          {500, 403, false}, {500, 500, true}};
    for (const auto& c : cases) {
        MapSpec m;
        m.units = {linked(1, COMMAND_CENTER, 500, 500, 0), linked(2, COMSAT, c.x, c.y, 0)};
        const auto w = build(scenario_of(m), {Race::Veveda});
        EXPECT_EQ(w.units[1].addon_attached, c.attached) << c.x << "," << c.y;
        EXPECT_EQ(w.units[0].addon.has_value(), c.attached) << c.x << "," << c.y;
    }
}

TEST(Links, WormwaysLinkBothWaysAndSelfLinksAreSkipped) {
    MapSpec m;
    m.units = {
        linked(20, WORMWAY, 100, 100, 21),
        linked(21, WORMWAY, 1800, 1800, 0),
        linked(22, WORMWAY, 500, 500, 22),  // names itself
        linked(23, COMSAT, 900, 900, 23),
        linked(24, WORMWAY, 700, 700, 99),  // names nothing
        linked(25, WORMWAY, 800, 800, 1),   // names a comsat
        linked(1, COMSAT, 1200, 1200, 0),
    };
    const auto w = build(scenario_of(m), {Race::Veveda});
    // Record 20 names 21, but 21 names nothing; one named side is enough to link both.
    EXPECT_EQ(w.units[0].link, w.units[1].id);
    EXPECT_EQ(w.units[1].link, w.units[0].id);
    // Starts after the linked pair. The comsats stay loose because this map has no parent building
    // for them.
    for (std::size_t i = 2; i < w.units.size(); ++i) {
        EXPECT_FALSE(w.units[i].link) << i;
        EXPECT_FALSE(w.units[i].addon) << i;
    }
}

}  // namespace
}  // namespace vornakel::construct_test
