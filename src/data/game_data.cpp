/*
 * Gathers the parsed tables into one GameData and answers questions that span them. The speed
 * queries follow ids from unit type to flingy, sprite, image and animation script, testing each
 * before it indexes, because the table parsers do not compare ids between tables. The weapon test
 * works from the list and target it is given.
 */
#include <utility>

#include "core/result.hpp"
#include "data.hpp"

namespace vornakel {

std::expected<GameData, DataError> GameData::parse_all(ByteSpan units, ByteSpan weapons,
                                                       ByteSpan flingy, ByteSpan orders,
                                                       ByteSpan techdata, ByteSpan upgrades,
                                                       ByteSpan sprites, ByteSpan images,
                                                       ByteSpan stat_txt) {
    // Filled locally, so a failure part way hands back the error and no half-built object.
    GameData d;
    d.units = VK_TRY(parse_units_dat(units));
    d.weapons = VK_TRY(parse_weapons_dat(weapons));
    d.flingy = VK_TRY(parse_flingy_dat(flingy));
    d.orders = VK_TRY(parse_orders_dat(orders));
    d.techs = VK_TRY(parse_techdata_dat(techdata));
    d.upgrades = VK_TRY(parse_upgrades_dat(upgrades));
    d.sprites = VK_TRY(parse_sprites_dat(sprites));
    d.images = VK_TRY(parse_images_dat(images));
    d.strings = VK_TRY(StringTable::parse(stat_txt));
    return d;
}

// The memo has no move of its own, so the returned object starts with an empty one.
GameData GameData::with_strings(GameData data, StringTable strings) {
    data.strings = std::move(strings);
    return data;
}

bool GameData::weapon_target_ok(std::span<const WeaponType> weapons, std::uint8_t weapon,
                                std::uint8_t attacker_owner, const WeaponTarget& target) {
    if (weapon >= weapons.size())
        return false;
    const std::uint16_t f = weapons[weapon].target_flags;
    // Only GROUND_POSITION counts here; a weapon with just GROUND cannot be aimed at a bare spot.
    if (std::holds_alternative<GroundTarget>(target))
        return (f & target_flags::GROUND_POSITION) != 0;
    const UnitTarget& t = std::get<UnitTarget>(target);
    if (t.cannot_be_hit || t.type == nullptr)
        return false;
    const std::uint32_t s = t.type->flags;
    using namespace target_flags;
    // From here each test can only refuse, so set bits add up: 0x012 (GROUND and NO_BUILDINGS)
    // hits a landed unit unless it is a building.
    if (!(f & (t.in_air ? AIR : GROUND)))
        return false;
    if ((f & MECHANICAL_ONLY) && !(s & unit_flags::MECHANICAL))
        return false;
    if ((f & NO_ROBOTIC) && (s & unit_flags::ROBOTIC))
        return false;
    if ((f & ORGANIC_ONLY) && !(s & unit_flags::ORGANIC))
        return false;
    if ((f & NO_BUILDINGS) && (s & unit_flags::BUILDING))
        return false;
    // Either trait is enough, whereas ORGANIC_ONLY and MECHANICAL_ONLY set together demand both.
    if ((f & ORGANIC_OR_MECHANICAL) && !(s & (unit_flags::ORGANIC | unit_flags::MECHANICAL)))
        return false;
    if ((f & OWN_UNITS_ONLY) && t.owner != attacker_owner)
        return false;
    return true;
}

namespace {

// flingy -> sprite -> image -> animation-script id; nothing when an id on the way is out of range.
std::optional<std::uint32_t> script_of(const GameData& d, const FlingyType& f) {
    if (f.sprite >= d.sprites.size())
        return std::nullopt;
    const std::uint16_t image = d.sprites[f.sprite].image;
    if (image >= d.images.size())
        return std::nullopt;
    return d.images[image].iscript;
}

}  // namespace

std::vector<std::int32_t> GameData::unit_walk_cycle(const UnitType& type) const {
    std::optional<std::uint32_t> script;
    if (type.flingy < flingy.size())
        script = script_of(*this, flingy[type.flingy]);
    // A broken id chain arrives as an empty script, and the flags still go along.
    const auto cycle = iscript.unit_walk_cycle(type.flags, script);
    return {cycle.begin(), cycle.end()};
}

std::int32_t GameData::unit_speed(const UnitType& type) const {
    if (type.flingy >= flingy.size())
        return iscript.unit_speed(type.flags, std::nullopt, std::nullopt);
    const FlingyType& f = flingy[type.flingy];
    // A bad sprite or image id loses only the script; the top speed is still passed.
    return iscript.unit_speed(type.flags, f.top_speed, script_of(*this, f));
}

}  // namespace vornakel
