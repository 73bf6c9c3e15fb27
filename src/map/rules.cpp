// The rule tables: decoding at their exact sizes, the choice between classic and extended
// tables, and what their entries mean.
#include "map/rules_decode.hpp"

namespace vornakel::map {

namespace {

// Every read below is within a size checked up front, so the reader never runs dry.
template <class T, class Container>
void read_list(ByteReader& r, Container& out, std::size_t n) {
    // Vectors are sized here, while a std::array has no resize and keeps its fixed length, so for
    // an array n must not exceed that length.
    if constexpr (requires { out.resize(n); }) out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        if constexpr (sizeof(T) == 1)
            out[i] = *r.u8();
        else if constexpr (sizeof(T) == 2)
            out[i] = *r.u16le();
        else
            out[i] = *r.u32le();
    }
}

// Shared by the tech and upgrade tables, which have the same shape: three blocks with a row for
// each of 12 players and two single global rows. The member pointers must be passed in the order
// the blocks lie in the data.
template <class Table>
std::optional<Table> parse_restrictions(ByteSpan data, std::size_t n, auto... lists) {
    // 12 + 12 + 1 + 1 + 12 = 38 bytes per entry, so 24 techs need 912 bytes. Checking for the
    // exact total is what allows the unchecked reads below.
    if (data.size() != 38 * n) return std::nullopt;
    Table t;
    t.count = n;
    ByteReader r(data);
    // Block lengths, paired by position with the member pointers. The comma fold below runs left
    // to right, so k and the reader advance together.
    const std::size_t sizes[] = {12 * n, 12 * n, n, n, 12 * n};
    std::size_t k = 0;
    (read_list<std::uint8_t>(r, t.*lists, sizes[k++]), ...);
    return t;
}

}  // namespace

// Each unit type takes 1 + 4 + 2 + 1 + 2 + 2 + 2 + 2 = 16 bytes over the eight lists, and 228 x 16
// = 3648. The two weapon lists add 4 bytes per weapon. The lists are stored one after another, so
// the order of the reads is the layout.
std::optional<UnitSettings> UnitSettings::parse(ByteSpan data, std::size_t weapon_count) {
    const std::size_t w = weapon_count == 130 ? 130 : 100;
    if (data.size() != 3648 + 4 * w) return std::nullopt;
    UnitSettings s;
    ByteReader r(data);
    read_list<std::uint8_t>(r, s.use_defaults, UNIT_TYPE_COUNT);
    read_list<std::uint32_t>(r, s.hit_points, UNIT_TYPE_COUNT);
    read_list<std::uint16_t>(r, s.shields, UNIT_TYPE_COUNT);
    read_list<std::uint8_t>(r, s.armor, UNIT_TYPE_COUNT);
    read_list<std::uint16_t>(r, s.build_time, UNIT_TYPE_COUNT);
    read_list<std::uint16_t>(r, s.mineral_cost, UNIT_TYPE_COUNT);
    read_list<std::uint16_t>(r, s.gas_cost, UNIT_TYPE_COUNT);
    read_list<std::uint16_t>(r, s.name_string, UNIT_TYPE_COUNT);
    read_list<std::uint16_t>(r, s.base_damage, w);
    read_list<std::uint16_t>(r, s.upgrade_damage, w);
    return s;
}

// A type outside the table counts as not overridden, and the range test must come first because it
// guards the index.
bool UnitSettings::overrides(std::size_t unit_type) const {
    return unit_type < UNIT_TYPE_COUNT && use_defaults[unit_type] == 0;
}

// The count is narrowed to 44 or 24 before decoding and then stored in the table, so later lookups
// use the same row length the data was read with.
std::optional<TechRestrictions> TechRestrictions::parse(ByteSpan data, std::size_t count) {
    return parse_restrictions<TechRestrictions>(
        data, count == 44 ? 44 : 24, &TechRestrictions::player_available,
        &TechRestrictions::player_researched, &TechRestrictions::global_available,
        &TechRestrictions::global_researched, &TechRestrictions::player_use_defaults);
}

// Works as the tech version does, with rows of 61 or 46 upgrades.
std::optional<UpgradeRestrictions> UpgradeRestrictions::parse(ByteSpan data, std::size_t count) {
    return parse_restrictions<UpgradeRestrictions>(
        data, count == 61 ? 61 : 46, &UpgradeRestrictions::player_max_level,
        &UpgradeRestrictions::player_start_level, &UpgradeRestrictions::global_max_level,
        &UpgradeRestrictions::global_start_level, &UpgradeRestrictions::player_use_defaults);
}

namespace detail {

// One flag byte and six 16-bit values make 13 bytes per upgrade: 13 x 46 = 598, and 13 x 61 + 1
// filler byte = 794.
std::optional<UpgradeSettings> parse_upgrade_settings(ByteSpan data, bool extended) {
    const std::size_t n = extended ? 61 : 46;
    if (data.size() != (extended ? 794u : 598u)) return std::nullopt;
    UpgradeSettings s;
    ByteReader r(data);
    read_list<std::uint8_t>(r, s.use_defaults, n);
    // The 61 flag bytes end at offset 61, so the first 16-bit list starts at 62. The 46-entry form
    // ends on an even offset and has no filler.
    if (extended) (void)r.skip(1);  // filler keeps the u16 lists aligned
    read_list<std::uint16_t>(r, s.mineral_base, n);
    read_list<std::uint16_t>(r, s.mineral_factor, n);
    read_list<std::uint16_t>(r, s.gas_base, n);
    read_list<std::uint16_t>(r, s.gas_factor, n);
    read_list<std::uint16_t>(r, s.time_base, n);
    read_list<std::uint16_t>(r, s.time_factor, n);
    return s;
}

// One flag byte and four 16-bit values make 9 bytes per tech: 9 x 24 = 216 and 9 x 44 = 396. Both
// counts are even, so neither form needs a filler byte.
std::optional<TechSettings> parse_tech_settings(ByteSpan data, bool extended) {
    const std::size_t n = extended ? 44 : 24;
    if (data.size() != (extended ? 396u : 216u)) return std::nullopt;
    TechSettings s;
    ByteReader r(data);
    read_list<std::uint8_t>(r, s.use_defaults, n);
    read_list<std::uint16_t>(r, s.mineral_cost, n);
    read_list<std::uint16_t>(r, s.gas_cost, n);
    read_list<std::uint16_t>(r, s.research_time, n);
    read_list<std::uint16_t>(r, s.energy_cost, n);
    return s;
}

// 12 player rows, one global row and 12 rows of flags make 25 x 228 = 5700 bytes.
std::optional<UnitAvailability> parse_unit_availability(ByteSpan data) {
    if (data.size() != 5700) return std::nullopt;
    UnitAvailability a;
    ByteReader r(data);
    read_list<std::uint8_t>(r, a.player_available, a.player_available.size());
    read_list<std::uint8_t>(r, a.global_available, a.global_available.size());
    read_list<std::uint8_t>(r, a.player_use_defaults, a.player_use_defaults.size());
    return a;
}

}  // namespace detail

bool UnitAvailability::allowed(std::size_t player, std::size_t unit_type) const {
    if (player >= RULE_PLAYER_COUNT || unit_type >= UNIT_TYPE_COUNT) return true;
    // Rows are per player: player 2 and type 10 give 2 x 228 + 10 = 466. The flag is looked up per
    // player and type, but the global row by type alone.
    const std::size_t i = player * UNIT_TYPE_COUNT + unit_type;
    return (player_use_defaults[i] != 0 ? global_available[unit_type] : player_available[i]) != 0;
}

// A table whose count is 0 restricts nothing, since every tech is then at or above the count.
bool TechRestrictions::available(std::size_t player, std::size_t tech) const {
    if (player >= RULE_PLAYER_COUNT || tech >= count) return true;
    const std::size_t i = player * count + tech;
    return (player_use_defaults[i] != 0 ? global_available[tech] : player_available[i]) != 0;
}

std::uint8_t UpgradeRestrictions::max_level(std::size_t player, std::size_t upgrade) const {
    // 255 is the largest value the return type holds, so an index outside the table reads as no
    // limit.
    if (player >= RULE_PLAYER_COUNT || upgrade >= count) return 255;
    const std::size_t i = player * count + upgrade;
    return player_use_defaults[i] != 0 ? global_max_level[upgrade] : player_max_level[i];
}

// Each table is taken whole and copied; entries of the extended and classic forms are never mixed.
// A table of the wrong size was decoded to nothing, so on a version other than 59 a malformed
// extended table falls back on the classic one just as an absent one does.
ScenarioRules ScenarioRules::from_scenario(const Scenario& s) {
    ScenarioRules r;
    if (s.version == CLASSIC_VERSION) {
        r.unit_settings = s.unit_settings;
        r.upgrade_settings = s.upgrade_settings;
        r.tech_settings = s.tech_settings;
        r.tech_restrictions = s.tech_restrictions;
        r.upgrade_restrictions = s.upgrade_restrictions;
    } else {
        r.unit_settings = s.unit_settings_ex ? s.unit_settings_ex : s.unit_settings;
        r.upgrade_settings = s.upgrade_settings_ex ? s.upgrade_settings_ex : s.upgrade_settings;
        r.tech_settings = s.tech_settings_ex ? s.tech_settings_ex : s.tech_settings;
        r.tech_restrictions = s.tech_restrictions_ex ? s.tech_restrictions_ex : s.tech_restrictions;
        r.upgrade_restrictions =
            s.upgrade_restrictions_ex ? s.upgrade_restrictions_ex : s.upgrade_restrictions;
    }
    // This table has a single form, so the version plays no part.
    r.unit_availability = s.unit_availability;
    return r;
}

// The test for an absent table must stand first, as it guards the dereference.
bool ScenarioRules::unit_allowed(std::size_t player, std::size_t unit_type) const {
    return !unit_availability || unit_availability->allowed(player, unit_type);
}

bool ScenarioRules::tech_available(std::size_t player, std::size_t tech) const {
    return !tech_restrictions || tech_restrictions->available(player, tech);
}

std::uint8_t ScenarioRules::upgrade_max_level(std::size_t player, std::size_t upgrade,
                                              std::uint8_t game_max) const {
    // With a table present game_max is not consulted and the table's answer is passed on
    // unclamped.
    return upgrade_restrictions ? upgrade_restrictions->max_level(player, upgrade) : game_max;
}

}  // namespace vornakel::map
