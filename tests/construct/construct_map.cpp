/*
 * Builds small worlds for the construction tests. A MapSpec is written out as CHK bytes and parsed
 * back by scenario_of, and build combines that scenario with the game tables, the walkable tile
 * flags and the races into a sim::World. The record helpers supply units for the MapSpec
 * beforehand, and placed reduces the finished world to a list that can be compared.
 */
#include "construct_map.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace vornakel::construct_test {

map::Scenario scenario_of(const MapSpec& m) {
    fixtures::SimpleMap s;
    s.width = m.width;
    s.height = m.height;
    s.owners = m.owners;
    s.sides = {};
    s.units = m.units;
    s.extra_sections = m.extra_sections;
    // FORC is always written, while the sections below are added just when the spec fills them, so
    // an empty list adds no section here.
    s.extra_sections.push_back({"FORC", fixtures::chk_forc(m.forces, {}, m.force_flags)});
    if (!m.sprites.empty()) s.extra_sections.push_back({"THG2", fixtures::chk_thg2(m.sprites)});
    if (!m.locations.empty()) s.extra_sections.push_back({"MRGN", fixtures::chk_mrgn(m.locations)});
    if (!m.unit_properties.empty()) {
        s.extra_sections.push_back({"UPRP", fixtures::chk_uprp(m.unit_properties)});
    }
    if (!m.raw_triggers.empty()) {
        s.extra_sections.push_back({"TRIG", m.raw_triggers});
    } else if (!m.triggers.empty()) {
        s.extra_sections.push_back({"TRIG", fixtures::chk_triggers(m.triggers)});
    }
    if (m.mask) s.extra_sections.push_back({"MASK", *m.mask});
    auto parsed = map::Scenario::parse(fixtures::simple_chk(s));
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().text());
    // After a failed parse the test goes on with an empty Scenario; the recorded failure carries
    // the parser's message.
    return parsed ? std::move(*parsed) : map::Scenario{};
}

fixtures::GameDataBuilder game_tables() {
    fixtures::GameDataBuilder b;
    for (std::uint16_t t = 106; t <= 201; ++t) b.unit(t).flags |= unit_flags::BUILDING;
    for (std::uint16_t t : {MINERALS, std::uint16_t{177}, std::uint16_t{178}, GEYSER}) {
        b.unit(t).flags |= unit_flags::BUILDING | unit_flags::RESOURCE_CONTAINER;
    }
    // Hit points are fixed point with 256 to the unit, so 40 is stored as 10240; shields are given
    // in whole points.
    b.unit(MARINE).hit_points = 40 * 256;
    b.unit(VULTURE).hit_points = 80 * 256;
    b.unit(CARRIER).hit_points = 300 * 256;
    b.unit(CARRIER).shields_enabled = true;
    b.unit(CARRIER).shields = 150;
    b.unit(1).flags |= unit_flags::HAS_ENERGY;  // a caster
    b.unit(1).hit_points = 45 * 256;
    b.unit(10).flags |= unit_flags::HAS_ENERGY | unit_flags::HERO;
    b.unit(COMMAND_CENTER).hit_points = 1500 * 256;
    b.unit(HATCHERY).hit_points = 1250 * 256;
    UnitType& h = b.unit(HATCHERY);
    h.extent_left = static_cast<std::uint16_t>(HATCH_L);
    h.extent_up = static_cast<std::uint16_t>(HATCH_U);
    h.extent_right = static_cast<std::uint16_t>(HATCH_R);
    h.extent_down = static_cast<std::uint16_t>(HATCH_D);
    h.placement_width = 128;
    h.placement_height = 96;
    return b;
}

const Bytes& open_vf4() {
    // Made once on the first call, so the returned reference stays valid for the rest of the run.
    static const Bytes vf4 = [] {
        const fixtures::Vf4Megatile m = fixtures::vf4_uniform(map::VF4_WALKABLE);
        return fixtures::vf4_bytes(std::span(&m, 1));
    }();
    return vf4;
}

sim::World build(const map::Scenario& s, SharedGameData data, std::vector<sim::Race> races,
                 std::optional<std::vector<bool>> occupied) {
    return sim::World::from_scenario_occupied(s, std::move(data), open_vf4(), std::nullopt, races,
                                              occupied);
}

sim::World build(const map::Scenario& s, std::vector<sim::Race> races,
                 std::optional<std::vector<bool>> occupied) {
    // Built on the first call and shared by every world made through this overload, so the tables
    // are not rebuilt for each test.
    static const SharedGameData data = game_tables().build();
    return build(s, data, std::move(races), std::move(occupied));
}

map::MapUnit unit_rec(std::uint32_t serial, std::uint16_t type, std::uint8_t owner, std::uint32_t x,
                      std::uint32_t y) {
    map::MapUnit u;
    u.serial = serial;
    u.unit_type = type;
    u.owner = owner;
    u.x = x;
    u.y = y;
    return u;
}

map::MapUnit start_rec(std::uint8_t owner, std::uint32_t x, std::uint32_t y) {
    // Serials start at 1000, so owner 3 gets 1003: one serial for each owner, clear of low numbers
    // given to units.
    return unit_rec(1000 + owner, START, owner, x, y);
}

std::ostream& operator<<(std::ostream& os, const Placed& p) {
    // Owner is cast because a uint8_t would be printed as a character.
    return os << "{type " << p.unit_type << ", owner " << int(p.owner) << ", " << p.x << ","
              << p.y << "}";
}

std::vector<Placed> placed(const sim::World& w) {
    std::vector<Placed> out;
    for (const auto& u : w.units) {
        out.push_back({u.unit_type, u.owner, sim::fixed_to_px(u.x), sim::fixed_to_px(u.y)});
    }
    return out;
}

}  // namespace vornakel::construct_test
