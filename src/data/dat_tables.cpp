// The eight .dat tables: parallel arrays at fixed offsets, one value per entry, little-endian.
#include <cstdint>

#include "core/bytes.hpp"
#include "core/result.hpp"
#include "data.hpp"

namespace vornakel {
namespace {

// Reads column values of one table. The file length is checked against the whole fixed layout
// before any column is read, so a failed read cannot happen here; it would give 0.
class Columns {
public:
    // Keeps the bytes for later reads and checks nothing itself; checked() has tested the length
    // by then.
    explicit Columns(ByteSpan data) : data_(data) {}

    // A new reader is made for each value, so no position carries over and columns can be read in
    // any order. The index counts bytes from the column start: u8(8628, 2) reads byte 8630.
    std::uint8_t u8(std::size_t offset, std::size_t i) const {
        ByteReader r(data_);
        if (!r.seek(offset + i))
            return 0;
        return r.u8().value_or(0);
    }
    // A nonzero byte counts as true, so a stored 2 gives the same flag as a stored 1.
    bool flag(std::size_t offset, std::size_t i) const { return u8(offset, i) != 0; }
    // The index is scaled by the value width, so u16(228, 3) reads bytes 234 and 235. Where an
    // entry holds several values, the caller passes the index of the value, not of the entry.
    std::uint16_t u16(std::size_t offset, std::size_t i) const {
        ByteReader r(data_);
        if (!r.seek(offset + 2 * i))
            return 0;
        return r.u16le().value_or(0);
    }
    // Steps four bytes per index: u32(1332, 2) reads bytes 1340 to 1343, low byte first.
    std::uint32_t u32(std::size_t offset, std::size_t i) const {
        ByteReader r(data_);
        if (!r.seek(offset + 4 * i))
            return 0;
        return r.u32le().value_or(0);
    }
    // The cast keeps the bits, so 0xffffff00 becomes -256.
    std::int32_t i32(std::size_t offset, std::size_t i) const {
        return static_cast<std::int32_t>(u32(offset, i));
    }

private:
    ByteSpan data_;
};

// The gate in front of the column reads. A file of exactly the least size passes, and so does a
// longer one: for units.dat 19875 bytes fail and 19876 pass. The error keeps the file name as a
// view, so pass a string literal.
std::expected<Columns, DataError> checked(ByteSpan data, std::string_view file, std::size_t size) {
    if (data.size() < size)
        return std::unexpected(DataError::too_short(file, size, data.size()));
    return Columns(data);
}

}  // namespace

// The offsets step over stretches that are not read, such as bytes 684 to 1331, so an offset
// cannot be worked out by adding up the columns before it. The last value read ends at byte 18735,
// though the length check asks for all 19876.
std::expected<std::vector<UnitType>, DataError> parse_units_dat(ByteSpan data) {
    const Columns c = VK_TRY(checked(data, "units.dat", UNITS_DAT_SIZE));
    std::vector<UnitType> out;
    out.reserve(UNIT_TYPE_COUNT);
    for (std::size_t i = 0; i < UNIT_TYPE_COUNT; ++i) {
        // Tested before the record is filled, so the error names the lowest bad unit index and no
        // partial table gets out. Sizes 0 to 3 pass, 4 does not.
        const std::uint8_t size = c.u8(8628, i);
        if (size > 3)
            return std::unexpected(DataError::bad_unit_size(static_cast<std::uint32_t>(i), size));
        UnitType u;
        // Stored as one byte although the field has 16 bits, so a parsed unit type cannot name a
        // flingy above 255.
        u.flingy = c.u8(0, i);
        u.subunit = c.u16(228, i);
        // The upper half is dropped: 0x00010005 is kept as 5.
        u.construction_image = static_cast<std::uint16_t>(c.u32(1332, i) & 0xffff);
        u.shields_enabled = c.flag(2472, i);
        u.shields = c.u16(2700, i);
        u.hit_points = c.i32(3156, i);
        u.elevation = c.u8(4068, i);
        u.unit_byte = c.u8(4296, i);
        u.rank = c.u8(4524, i);
        u.ground_weapon = c.u8(5892, i);
        u.max_ground_hits = c.u8(6120, i);
        u.air_weapon = c.u8(6348, i);
        u.max_air_hits = c.u8(6576, i);
        u.flags = c.u32(7032, i);
        u.target_acquisition_range = c.u8(7944, i);
        u.sight_range = c.u8(8172, i);
        u.armor_upgrade = c.u8(8400, i);
        u.size = size;
        u.armor = c.u8(8856, i);
        // Width and height alternate, so each unit takes two values: unit 1 has its width at byte
        // 11288 and its height at 11290.
        u.placement_width = c.u16(11284, 2 * i);
        u.placement_height = c.u16(11284, 2 * i + 1);
        // This column starts at unit 106, so the index is rebased: unit 106 reads bytes 12196 to
        // 12199 and unit 201 reads 12576 to 12579. Unit 202 would run into the extents at 12580,
        // hence the upper bound. Units outside the range keep the zeros UnitType starts with.
        if (i >= ADDON_FIRST_UNIT && i < ADDON_FIRST_UNIT + ADDON_UNIT_COUNT) {
            const std::size_t k = i - ADDON_FIRST_UNIT;
            u.addon_x = c.u16(12196, 2 * k);
            u.addon_y = c.u16(12196, 2 * k + 1);
        }
        // Four values per unit, so unit 1 starts at 12580 + 2 * 4 = 12588.
        u.extent_left = c.u16(12580, 4 * i);
        u.extent_up = c.u16(12580, 4 * i + 1);
        u.extent_right = c.u16(12580, 4 * i + 2);
        u.extent_down = c.u16(12580, 4 * i + 3);
        u.portrait = c.u16(14404, i);
        u.mineral_cost = c.u16(14860, i);
        u.gas_cost = c.u16(15316, i);
        u.build_time = c.u16(15772, i);
        u.group_flags = c.u8(16684, i);
        u.supply_provided = c.u8(16912, i);
        u.supply_required = c.u8(17140, i);
        u.space_required = c.u8(17368, i);
        u.space_provided = c.u8(17596, i);
        u.build_score = c.u16(17824, i);
        u.destroy_score = c.u16(18280, i);
        out.push_back(u);
    }
    return out;
}

std::expected<std::vector<WeaponType>, DataError> parse_weapons_dat(ByteSpan data) {
    const Columns c = VK_TRY(checked(data, "weapons.dat", WEAPONS_DAT_SIZE));
    std::vector<WeaponType> out;
    out.reserve(WEAPON_TYPE_COUNT);
    for (std::size_t i = 0; i < WEAPON_TYPE_COUNT; ++i) {
        WeaponType w;
        w.damage_type = c.u8(2340, i);
        // The first weapon with a type above 4 ends the parse with its index and byte, and the
        // weapons collected so far are dropped.
        if (w.damage_type > 4)
            return std::unexpected(
                DataError::bad_damage_type(static_cast<std::uint32_t>(i), w.damage_type));
        w.label = c.u16(0, i);
        w.graphics = c.u32(260, i);
        w.target_flags = c.u16(910, i);
        w.min_range = c.u32(1170, i);
        w.max_range = c.u32(1690, i);
        w.damage_upgrade = c.u8(2210, i);
        w.behaviour = c.u8(2470, i);
        w.remove_after = c.u8(2600, i);
        w.explosion_type = c.u8(2730, i);
        w.inner_splash = c.u16(2860, i);
        w.medium_splash = c.u16(3120, i);
        w.outer_splash = c.u16(3380, i);
        w.damage_amount = c.u16(3640, i);
        w.damage_bonus = c.u16(3900, i);
        w.cooldown = c.u8(4160, i);
        w.damage_factor = c.u8(4290, i);
        w.attack_angle = c.u8(4420, i);
        w.launch_spin = c.u8(4550, i);
        w.forward_offset = c.u8(4680, i);
        w.upward_offset = c.u8(4810, i);
        w.target_error_message = c.u16(4940, i);
        // Weapon 129 ends this column at byte 5459, the last one the length check covers.
        w.icon = c.u16(5200, i);
        out.push_back(w);
    }
    return out;
}

std::expected<std::vector<FlingyType>, DataError> parse_flingy_dat(ByteSpan data) {
    const Columns c = VK_TRY(checked(data, "flingy.dat", FLINGY_DAT_SIZE));
    std::vector<FlingyType> out;
    out.reserve(FLINGY_TYPE_COUNT);
    for (std::size_t i = 0; i < FLINGY_TYPE_COUNT; ++i) {
        FlingyType f;
        f.sprite = c.u16(0, i);
        // Read as signed, so a stored 0xffffffff becomes -1; it is kept that way and not raised to
        // 0 here.
        f.top_speed = c.i32(418, i);
        f.acceleration = c.u16(1254, i);
        f.halt_distance = c.u32(1672, i);
        f.turn_radius = c.u8(2508, i);
        f.movement_control_raw = c.u8(2926, i);
        // A stored 7 gives 3 here and stays 7 in movement_control_raw, while a stored 2 is the
        // same in both.
        f.movement_control = f.movement_control_raw > 3 ? 3 : f.movement_control_raw;
        out.push_back(f);
    }
    return out;
}

std::expected<std::vector<OrderType>, DataError> parse_orders_dat(ByteSpan data) {
    const Columns c = VK_TRY(checked(data, "orders.dat", ORDERS_DAT_SIZE));
    std::vector<OrderType> out;
    out.reserve(ORDER_TYPE_COUNT);
    for (std::size_t i = 0; i < ORDER_TYPE_COUNT; ++i) {
        OrderType o;
        o.label = c.u16(0, i);
        // Four separate columns feed one array, in the order listed. They are not evenly spaced:
        // bytes 756 to 944 lie between the second and the third and are not read.
        o.flags = {c.flag(378, i), c.flag(567, i), c.flag(945, i), c.flag(1323, i)};
        o.queueable = c.flag(1701, i);
        o.flag_after_queueable = c.flag(2079, i);
        o.weapon = c.u8(2646, i);
        o.tech = c.u8(2835, i);
        o.animation = c.u8(3024, i);
        o.icon = c.u16(3213, i);
        o.requirements = c.u16(3591, i);
        o.obscured = c.u8(3969, i);
        out.push_back(o);
    }
    return out;
}

std::expected<std::vector<TechType>, DataError> parse_techdata_dat(ByteSpan data) {
    const Columns c = VK_TRY(checked(data, "techdata.dat", TECHDATA_DAT_SIZE));
    std::vector<TechType> out;
    out.reserve(TECH_TYPE_COUNT);
    for (std::size_t i = 0; i < TECH_TYPE_COUNT; ++i) {
        TechType t;
        t.mineral_cost = c.u16(0, i);
        t.gas_cost = c.u16(88, i);
        t.research_time = c.u16(176, i);
        t.energy_cost = c.u16(264, i);
        // The one four-byte column read from this table: 44 entries take 176 bytes, from 352 up to
        // the icons at 528.
        t.extra = c.u32(352, i);
        t.icon = c.u16(528, i);
        t.label = c.u16(616, i);
        t.race = c.u8(704, i);
        out.push_back(t);
    }
    return out;
}

std::expected<std::vector<UpgradeType>, DataError> parse_upgrades_dat(ByteSpan data) {
    const Columns c = VK_TRY(checked(data, "upgrades.dat", UPGRADES_DAT_SIZE));
    std::vector<UpgradeType> out;
    out.reserve(UPGRADE_TYPE_COUNT);
    for (std::size_t i = 0; i < UPGRADE_TYPE_COUNT; ++i) {
        UpgradeType u;
        u.mineral_cost_base = c.u16(0, i);
        u.mineral_cost_per_level = c.u16(122, i);
        u.gas_cost_base = c.u16(244, i);
        u.gas_cost_per_level = c.u16(366, i);
        u.research_time_base = c.u16(488, i);
        u.research_time_per_level = c.u16(610, i);
        u.extra = c.u16(732, i);
        u.icon = c.u16(854, i);
        u.label = c.u16(976, i);
        u.race = c.u8(1098, i);
        u.max_level = c.u8(1159, i);
        // Upgrade 60 reads byte 1280, the last of the 1281 the length check asks for.
        u.expansion = c.flag(1220, i);
        out.push_back(u);
    }
    return out;
}

std::expected<std::vector<SpriteType>, DataError> parse_sprites_dat(ByteSpan data) {
    const Columns c = VK_TRY(checked(data, "sprites.dat", SPRITES_DAT_SIZE));
    std::vector<SpriteType> out;
    out.reserve(SPRITE_TYPE_COUNT);
    for (std::size_t i = 0; i < SPRITE_TYPE_COUNT; ++i) {
        SpriteType s;
        // Kept as stored, without a check against the image table; script_of in game_data.cpp
        // tests it before indexing.
        s.image = c.u16(0, i);
        s.sprite_byte = c.u8(1421, i);
        s.visible = c.flag(1938, i);
        // Three columns hold 387 entries, not 517, and start at sprite 130. Sprite 130 reads byte
        // 1034 and sprite 516 reads 1034 + 386 = 1420, just before sprite_byte begins at 1421.
        // Using i in place of k would read the neighbouring columns.
        if (i >= SPRITE_FIRST_SELECTABLE) {
            const std::size_t k = i - SPRITE_FIRST_SELECTABLE;
            s.health_bar_width = c.u8(1034, k);
            s.selection_circle_image = c.u8(2455, k);
            s.selection_circle_offset = c.u8(2842, k);
        }
        out.push_back(s);
    }
    return out;
}

std::expected<std::vector<ImageType>, DataError> parse_images_dat(ByteSpan data) {
    const Columns c = VK_TRY(checked(data, "images.dat", IMAGES_DAT_SIZE));
    std::vector<ImageType> out;
    out.reserve(IMAGE_TYPE_COUNT);
    for (std::size_t i = 0; i < IMAGE_TYPE_COUNT; ++i) {
        ImageType m;
        m.grp = c.u32(0, i);
        m.turns = c.flag(3996, i);
        m.clickable = c.flag(4995, i);
        m.full_script = c.flag(5994, i);
        m.draw_if_cloaked = c.flag(6993, i);
        m.draw_function = c.u8(7992, i);
        m.remapping = c.u8(8991, i);
        // The script id and the overlay ids are full 32-bit values, passed on without a range
        // check.
        m.iscript = c.u32(9990, i);
        m.shield_overlay = c.u32(13986, i);
        m.attack_overlay = c.u32(17982, i);
        m.damage_overlay = c.u32(21978, i);
        m.special_overlay = c.u32(25974, i);
        m.landing_dust_overlay = c.u32(29970, i);
        m.liftoff_overlay = c.u32(33966, i);
        out.push_back(m);
    }
    return out;
}

}  // namespace vornakel
