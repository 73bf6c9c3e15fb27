/*
 * Checks how the unit, upgrade and tech tables of a map are decoded and then queried. Helpers fill
 * tables with patterned values, the fixtures encode them as sections behind a 2x2 map, and
 * Scenario::parse turns them back into optional tables that are compared with the originals.
 * ScenarioRules::from_scenario then picks the classic or the extended table of a kind, and the
 * query tests ask the result what a player may use. A table is accepted only at its exact byte
 * size, so the sample counts have to match one of the two layouts.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "fixtures/chk.hpp"
#include "map.hpp"

namespace vornakel::map {
namespace {

using fixtures::ChkWriter;

// The least map that parses, plus the version that later steers the table choice. The tile body is
// 2 x 2 tiles of 2 bytes; a larger DIM needs a longer body.
ChkWriter base(std::uint16_t version) {
    ChkWriter c;
    c.section("VER", fixtures::chk_u16(version));
    c.section("DIM", fixtures::chk_dim(2, 2));
    c.section("MTXM", Bytes(8, 0));
    return c;
}

Scenario parse_ok(const Bytes& b) {
    auto s = Scenario::parse(b);
    EXPECT_TRUE(s.has_value());
    return s ? *s : Scenario{};
}

// Distinct values in every list so that a shifted list shows.
UnitSettings sample_unit_settings(std::size_t weapons, std::uint16_t salt) {
    // The salt goes only into hit points, shields and base damage. Samples with salts 1 and 2
    // differ there, which shows when a classic table lands in the extended field.
    UnitSettings s;
    for (std::size_t i = 0; i < UNIT_TYPE_COUNT; ++i) {
        s.use_defaults[i] = static_cast<std::uint8_t>(i % 3);
        s.hit_points[i] = static_cast<std::uint32_t>(0x10000 * i + salt);
        s.shields[i] = static_cast<std::uint16_t>(i + 1000 + salt);
        s.armor[i] = static_cast<std::uint8_t>(i ^ 0x55);
        s.build_time[i] = static_cast<std::uint16_t>(2000 + i);
        s.mineral_cost[i] = static_cast<std::uint16_t>(3000 + i);
        s.gas_cost[i] = static_cast<std::uint16_t>(4000 + i);
        s.name_string[i] = static_cast<std::uint16_t>(5000 + i);
    }
    // Only the weapon lists follow the argument. Going from 100 to 130 weapons adds 30 x 2 lists x
    // 2 bytes, the 120 bytes between the sizes 4048 and 4168.
    for (std::size_t i = 0; i < weapons; ++i) {
        s.base_damage.push_back(static_cast<std::uint16_t>(600 + i + salt));
        s.upgrade_damage.push_back(static_cast<std::uint16_t>(700 + i));
    }
    return s;
}

UpgradeSettings sample_upgrade_settings(std::size_t n) {
    UpgradeSettings s;
    auto fill = [&](auto& v, int base) {
        v.resize(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::remove_reference_t<decltype(v[0])>>(base + i);
    };
    fill(s.use_defaults, 1);
    fill(s.mineral_base, 100);
    fill(s.mineral_factor, 200);
    fill(s.gas_base, 300);
    fill(s.gas_factor, 400);
    fill(s.time_base, 500);
    fill(s.time_factor, 600);
    return s;
}

TechSettings sample_tech_settings(std::size_t n) {
    TechSettings s;
    for (std::size_t i = 0; i < n; ++i) {
        s.use_defaults.push_back(static_cast<std::uint8_t>(i & 1));
        s.mineral_cost.push_back(static_cast<std::uint16_t>(100 + i));
        s.gas_cost.push_back(static_cast<std::uint16_t>(200 + i));
        s.research_time.push_back(static_cast<std::uint16_t>(300 + i));
        s.energy_cost.push_back(static_cast<std::uint16_t>(400 + i));
    }
    return s;
}

template <class T>
T sample_restrictions(std::size_t n) {
    T t;
    t.count = n;
    // One counter runs through the lists and wraps from 255 to 0. With 24 techs the first list
    // takes 288 values, so the second starts at 33 instead of 1 and swapped lists do not compare
    // equal.
    std::uint8_t v = 1;
    auto fill = [&](std::vector<std::uint8_t>& list, std::size_t len) {
        for (std::size_t i = 0; i < len; ++i) list.push_back(v++);
    };
    // Both types have lists of 12n, 12n, n, n and 12n entries under different names. At one byte
    // each that is 38 per entry: 24 x 38 = 912 for PTEC.
    if constexpr (std::is_same_v<T, TechRestrictions>) {
        fill(t.player_available, 12 * n);
        fill(t.player_researched, 12 * n);
        fill(t.global_available, n);
        fill(t.global_researched, n);
    } else {
        fill(t.player_max_level, 12 * n);
        fill(t.player_start_level, 12 * n);
        fill(t.global_max_level, n);
        fill(t.global_start_level, n);
    }
    fill(t.player_use_defaults, 12 * n);
    return t;
}

// Sends eleven tables through one map. The encoded sizes are checked first, so a wrong fixture
// shows apart from a wrong parser. UPGx is 61 x 13 bytes plus one filler byte, 794 in all.
TEST(RuleTables, DecodeAtTheirExactSizes) {
    const auto unis = sample_unit_settings(100, 1);
    const auto unix = sample_unit_settings(130, 2);
    const auto upgs = sample_upgrade_settings(46);
    const auto upgx = sample_upgrade_settings(61);
    const auto tecs = sample_tech_settings(24);
    const auto tecx = sample_tech_settings(44);
    const auto ptec = sample_restrictions<TechRestrictions>(24);
    const auto ptex = sample_restrictions<TechRestrictions>(44);
    const auto upgr = sample_restrictions<UpgradeRestrictions>(46);
    const auto pupx = sample_restrictions<UpgradeRestrictions>(61);
    UnitAvailability puni;
    for (std::size_t i = 0; i < puni.player_available.size(); ++i) {
        puni.player_available[i] = static_cast<std::uint8_t>(i);
        puni.player_use_defaults[i] = static_cast<std::uint8_t>(i >> 4);
    }
    for (std::size_t i = 0; i < puni.global_available.size(); ++i) puni.global_available[i] = static_cast<std::uint8_t>(i + 7);

    struct Sized {
        const char* name;
        Bytes body;
        std::size_t size;
    };
    const Sized bodies[] = {
        {"UNIS", fixtures::chk_unit_settings(unis, 100), 4048},
        {"UNIx", fixtures::chk_unit_settings(unix, 130), 4168},
        {"UPGS", fixtures::chk_upgrade_settings(upgs, false), 598},
        {"UPGx", fixtures::chk_upgrade_settings(upgx, true), 794},
        {"TECS", fixtures::chk_tech_settings(tecs, false), 216},
        {"TECx", fixtures::chk_tech_settings(tecx, true), 396},
        {"PUNI", fixtures::chk_puni(puni), 5700},
        {"PTEC", fixtures::chk_tech_restrictions(ptec), 912},
        {"PTEx", fixtures::chk_tech_restrictions(ptex), 1672},
        {"UPGR", fixtures::chk_upgrade_restrictions(upgr), 1748},
        {"PUPx", fixtures::chk_upgrade_restrictions(pupx), 2318},
    };
    auto w = base(205);
    for (const auto& b : bodies) {
        EXPECT_EQ(b.body.size(), b.size) << b.name;
        w.section(b.name, b.body);
    }
    auto s = parse_ok(w.take());
    EXPECT_EQ(s.unit_settings, unis);
    EXPECT_EQ(s.unit_settings_ex, unix);
    EXPECT_EQ(s.upgrade_settings, upgs);
    EXPECT_EQ(s.upgrade_settings_ex, upgx);
    EXPECT_EQ(s.tech_settings, tecs);
    EXPECT_EQ(s.tech_settings_ex, tecx);
    EXPECT_EQ(s.unit_availability, puni);
    EXPECT_EQ(s.tech_restrictions, ptec);
    EXPECT_EQ(s.tech_restrictions_ex, ptex);
    EXPECT_EQ(s.upgrade_restrictions, upgr);
    EXPECT_EQ(s.upgrade_restrictions_ex, pupx);

    // One byte more or less leaves each table absent, and the map still loads.
    for (int delta : {-1, 1}) {
        auto v = base(205);
        for (const auto& b : bodies) {
            Bytes body = b.body;
            // For -1 the cast gives the largest size_t and the addition wraps round, so 4048
            // becomes 4047.
            body.resize(body.size() + static_cast<std::size_t>(delta), 0);
            v.section(b.name, body);
        }
        auto t = parse_ok(v.take());
        EXPECT_FALSE(t.unit_settings || t.unit_settings_ex || t.upgrade_settings || t.upgrade_settings_ex ||
                     t.tech_settings || t.tech_settings_ex || t.unit_availability || t.tech_restrictions ||
                     t.tech_restrictions_ex || t.upgrade_restrictions || t.upgrade_restrictions_ex)
            << delta;
    }
}

TEST(RuleTables, ExtendedUpgradeSettingsSkipTheFillerByte) {
    auto body = fixtures::chk_upgrade_settings(sample_upgrade_settings(61), true);
    // The 61 flag bytes fill offsets 0 to 60. A decoder that did not skip the filler would join
    // 0x77 and 0x64 into the first mineral cost and get 25719 instead of 100.
    body[61] = 0x77;  // whatever the filler holds
    auto s = parse_ok(base(205).section("UPGx", body).take());
    ASSERT_TRUE(s.upgrade_settings_ex);
    EXPECT_EQ(s.upgrade_settings_ex->use_defaults.back(), 61);
    EXPECT_EQ(s.upgrade_settings_ex->mineral_base.front(), 100);  // u16 at 62
    EXPECT_EQ(s.upgrade_settings_ex->time_factor.back(), 660);
}

// The count selects a layout and is not taken as the number of entries: 30 techs gives the classic
// 24, 0 upgrades the classic 46. The size must then fit that layout, so 912 bytes fail for 44
// techs, which need 1672.
TEST(RuleTables, ParseOperationsChooseTheLayoutByCount) {
    const Bytes unis = fixtures::chk_unit_settings(sample_unit_settings(100, 0), 100);
    EXPECT_TRUE(UnitSettings::parse(unis, 100));
    EXPECT_TRUE(UnitSettings::parse(unis, 7)) << "any count but 130 means the classic layout";
    EXPECT_FALSE(UnitSettings::parse(unis, 130));
    const Bytes ptec(912, 1);
    auto t = TechRestrictions::parse(ptec, 30);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->count, 24u);
    EXPECT_FALSE(TechRestrictions::parse(ptec, 44));
    auto u = UpgradeRestrictions::parse(Bytes(1748, 1), 0);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->count, 46u);
    EXPECT_FALSE(UpgradeRestrictions::parse(Bytes(1748, 1), 61));
}

// Version 59 looks only at classic tables, even when the map has nothing but extended ones.
// Versions 205 and 206 prefer the extended table and fall back to the classic one. In the cases,
// nullopt means that no table may be used.
TEST(ScenarioRules, VersionChoosesClassicOrExtendedTables) {
    const auto unis = sample_unit_settings(100, 1);
    const auto unix = sample_unit_settings(130, 2);
    const auto ptec = sample_restrictions<TechRestrictions>(24);
    const auto ptex = sample_restrictions<TechRestrictions>(44);
    struct Case {
        const char* name;
        std::uint16_t version;
        bool with_classic, with_extended;
        std::optional<UnitSettings> units;
        std::optional<TechRestrictions> techs;
    };
    const Case cases[] = {
        {"classic map with both", 59, true, true, unis, ptec},
        {"classic map with extended only", 59, false, true, std::nullopt, std::nullopt},
        {"extended map with classic only", 205, true, false, unis, ptec},
        {"extended map with both", 205, true, true, unix, ptex},
        {"extended map with extended only", 206, false, true, unix, ptex},
        {"no version with neither", 0, false, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto w = base(c.version);
        if (c.with_classic)
            w.section("UNIS", fixtures::chk_unit_settings(unis, 100)).section("PTEC", fixtures::chk_tech_restrictions(ptec));
        if (c.with_extended)
            w.section("UNIx", fixtures::chk_unit_settings(unix, 130)).section("PTEx", fixtures::chk_tech_restrictions(ptex));
        auto rules = ScenarioRules::from_scenario(parse_ok(w.take()));
        EXPECT_EQ(rules.unit_settings, c.units) << c.name;
        EXPECT_EQ(rules.tech_restrictions, c.techs) << c.name;
    }
}

TEST(ScenarioRules, AllFiveKindsAndAvailabilityAreCopied) {
    UnitAvailability puni;
    puni.global_available[3] = 1;
    // UPGS comes with UPGx, but TECS and UPGR come alone. The choice therefore has to be made for
    // each kind by itself: extended upgrade settings next to classic tech settings and upgrade
    // restrictions.
    auto w = base(205)
                 .section("UPGS", fixtures::chk_upgrade_settings(sample_upgrade_settings(46), false))
                 .section("UPGx", fixtures::chk_upgrade_settings(sample_upgrade_settings(61), true))
                 .section("TECS", fixtures::chk_tech_settings(sample_tech_settings(24), false))
                 .section("UPGR", fixtures::chk_upgrade_restrictions(sample_restrictions<UpgradeRestrictions>(46)))
                 .section("PUNI", fixtures::chk_puni(puni));
    const auto s = parse_ok(w.take());
    const auto rules = ScenarioRules::from_scenario(s);
    EXPECT_EQ(rules.upgrade_settings, s.upgrade_settings_ex);
    EXPECT_EQ(rules.tech_settings, s.tech_settings);
    EXPECT_EQ(rules.upgrade_restrictions, s.upgrade_restrictions);
    EXPECT_EQ(rules.unit_availability, puni);
    ScenarioRules copy = rules;  // deep copy: the copy owns its lists
    // The entry was 100 in both. If the lists were shared, both would now hold 9999 and still
    // compare equal.
    copy.upgrade_settings->mineral_base[0] = 9999;
    EXPECT_NE(copy, rules);
}

TEST(ScenarioRules, ClassicPtecLeavesLaterTechsAllowed) {
    TechRestrictions ptec;
    ptec.count = 24;
    // Only this list is filled. The test counts on the encoder to pad the others, since a section
    // of other than 912 bytes would leave the table absent.
    ptec.player_available.assign(12 * 24, 0);  // nothing allowed to anyone
    auto s = parse_ok(base(59).section("PTEC", fixtures::chk_tech_restrictions(ptec)).take());
    const auto rules = ScenarioRules::from_scenario(s);
    ASSERT_TRUE(rules.tech_restrictions);
    EXPECT_EQ(rules.tech_restrictions->count, 24u);
    for (std::size_t p = 0; p < 12; ++p) {
        // Tech 5 lies inside the table of 24 and is refused by it. Tech 30 lies past its end,
        // where a classic table has no say, so the answer is yes.
        EXPECT_FALSE(rules.tech_available(p, 5)) << p;
        EXPECT_TRUE(rules.tech_available(p, 30)) << p;
    }
    EXPECT_TRUE(rules.tech_available(12, 5));
}

TEST(ScenarioRules, AnyNonzeroUseDefaultsByteSelectsTheDefault) {
    // An entry sits at player x 228 + type, here 238 and 476. The two players have opposite
    // answers in their own row and the default row, so a lookup in the wrong row fails.
    UnitAvailability a;
    // Player 1, type 10: own entry says no, default row says yes.
    a.player_available[1 * 228 + 10] = 0;
    a.global_available[10] = 1;
    // Player 2, type 20: own entry yes, default row no.
    a.player_available[2 * 228 + 20] = 1;
    a.global_available[20] = 0;
    struct Case {
        std::uint8_t use_defaults;
        bool p1_allowed, p2_allowed;
    };
    // The bytes 2 and 0xFF would catch a lookup that compares with exactly 1 instead of testing
    // for nonzero.
    for (auto c : {Case{0, false, true}, Case{1, true, false}, Case{2, true, false}, Case{0xFF, true, false}}) {
        UnitAvailability t = a;
        t.player_use_defaults[1 * 228 + 10] = c.use_defaults;
        t.player_use_defaults[2 * 228 + 20] = c.use_defaults;
        auto s = parse_ok(base(205).section("PUNI", fixtures::chk_puni(t)).take());
        const auto rules = ScenarioRules::from_scenario(s);
        EXPECT_EQ(rules.unit_allowed(1, 10), c.p1_allowed) << int(c.use_defaults);
        EXPECT_EQ(rules.unit_allowed(2, 20), c.p2_allowed) << int(c.use_defaults);
    }
    EXPECT_TRUE(a.allowed(12, 10)) << "players above 11 are always allowed";
    EXPECT_TRUE(a.allowed(0, 228)) << "types above 227 are always allowed";
    EXPECT_TRUE(ScenarioRules{}.unit_allowed(0, 0)) << "no table: everything allowed";

    UnitSettings u = sample_unit_settings(100, 0);
    // The sample pattern i % 3 would give 2, 0 and 1 here, so the bytes are set anew. Only zero
    // makes the map's values override the defaults; type 228 is past the end and overrides
    // nothing.
    u.use_defaults[5] = 0;
    u.use_defaults[6] = 1;
    u.use_defaults[7] = 2;
    EXPECT_TRUE(u.overrides(5));
    EXPECT_FALSE(u.overrides(6));
    EXPECT_FALSE(u.overrides(7));
    EXPECT_FALSE(u.overrides(228));
}

TEST(ScenarioRules, UpgradeMaximumLevels) {
    UpgradeRestrictions r;
    r.count = 46;
    r.player_max_level.assign(12 * 46, 0);
    r.player_start_level.assign(12 * 46, 0);
    r.global_max_level.assign(46, 0);
    r.global_start_level.assign(46, 0);
    r.player_use_defaults.assign(12 * 46, 0);
    // Player 3 has flag 0 and reads its own entry at 3 x 46 + 4 = 142. Player 5's own entry is 0,
    // so its expected 3 can only come from the global row.
    r.player_max_level[3 * 46 + 4] = 2;
    r.global_max_level[4] = 3;
    r.player_use_defaults[5 * 46 + 4] = 2;
    auto s = parse_ok(base(205).section("UPGR", fixtures::chk_upgrade_restrictions(r)).take());
    const auto rules = ScenarioRules::from_scenario(s);
    // The last argument is the answer when there is no table at all. With a table present it is
    // not used: players or upgrades out of range get 255, not 9.
    EXPECT_EQ(rules.upgrade_max_level(3, 4, 9), 2);    // the player's own row
    EXPECT_EQ(rules.upgrade_max_level(5, 4, 9), 3);    // the global row
    EXPECT_EQ(rules.upgrade_max_level(12, 4, 9), 255); // players above 11
    EXPECT_EQ(rules.upgrade_max_level(3, 46, 9), 255); // upgrades past the table
    EXPECT_EQ(ScenarioRules{}.upgrade_max_level(3, 4, 9), 9);
}

}  // namespace
}  // namespace vornakel::map
