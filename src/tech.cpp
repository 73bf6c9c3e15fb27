/*
 * Answers tech-tree questions about numeric unit, upgrade and tech ids from constants laid out at
 * compile time. build_info takes two steps, from the unit type to a slot in TREE_INDEX and from
 * there to a Row in TREE, while the other lookups are switches or plain comparisons. The spans
 * handed out point into TREE or the small constant arrays, so they own nothing and stay valid for
 * the whole run. No state changes after compilation, so calls need no order and no locking.
 * Lookups that return a span or an optional give an empty one for an id they do not list.
 */
#include "tech.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace vornakel::tech {

namespace {

// Marks a row that needs no tech. Zero cannot do this, because research_buildings treats 0 as a
// real tech id; 0xFF is therefore unavailable as one.
constexpr std::uint8_t NO_TECH = 0xFF;

// Holds its requirements inline so that the table can be constexpr. Only the first
// requirement_count slots mean anything: an unused slot is a default Requirement, which would read
// as a need for one unit of type 0, itself a listed type.
struct Row {
    std::uint16_t unit_type;
    std::uint16_t producer;
    std::array<Requirement, 2> requirements;
    std::uint8_t requirement_count;
    std::uint8_t tech;
};

// The overloads keep requirement_count in step with the buildings given, one of each. row(111, 7,
// 106) is type 111, made by 7, needing one 106.
constexpr Row row(std::uint16_t type, std::uint16_t producer) { return {type, producer, {}, 0, NO_TECH}; }
constexpr Row row(std::uint16_t type, std::uint16_t producer, std::uint16_t a) {
    return {type, producer, {Requirement{a, 1}, Requirement{}}, 1, NO_TECH};
}
constexpr Row row(std::uint16_t type, std::uint16_t producer, std::uint16_t a, std::uint16_t b) {
    return {type, producer, {Requirement{a, 1}, Requirement{b, 1}}, 2, NO_TECH};
}
// Has its own name because a third argument to row is a building: row(103, 38, 32) would ask for
// unit type 32, not tech 32.
constexpr Row row_tech(std::uint16_t type, std::uint16_t producer, std::uint8_t tech) {
    return {type, producer, {}, 0, tech};
}

// Rows may stand in any order, since TREE_INDEX is computed from them. Each unit_type must be
// below 256, or the constant evaluation of the index fails to compile, and must appear once, as a
// later duplicate would silently replace the earlier row.
constexpr Row TREE[] = {
    // Veveda worker
    row(106, 7), row(109, 7), row(110, 7), row(111, 7, 106), row(112, 7, 111), row(113, 7, 111),
    row(114, 7, 113), row(116, 7, 114), row(122, 7, 106), row(123, 7, 113), row(124, 7, 122),
    row(125, 7, 111),
    // larva
    row(37, 35, 142), row(38, 35, 135), row(39, 35, 140), row(41, 35), row(42, 35),
    row(43, 35, 141), row(45, 35, 138), row(46, 35, 136), row(47, 35, 141),
    row_tech(103, 38, 32),
    // Vare worker
    row(131, 41), row(134, 41, 133), row(135, 41, 142), row(136, 41, 133), row(138, 41, 132),
    row(139, 41, 131), row(140, 41, 133), row(141, 41, 132), row(142, 41, 131), row(143, 41),
    row(149, 41),
    row(44, 43, 137), row(62, 43, 137),
    // Vedadod worker
    row(154, 64), row(155, 64, 164), row(156, 64), row(157, 64), row(159, 64, 155),
    row(160, 64, 154), row(162, 64, 166), row(163, 64, 164), row(164, 64, 160), row(165, 64, 163),
    row(166, 64, 154), row(167, 64, 164), row(169, 64, 167), row(170, 64, 167, 165),
    row(171, 64, 155), row(172, 64, 160),
    // Veveda buildings
    row(7, 106), row(107, 106, 112), row(108, 106, 117),
    row(14, 108),
    row(0, 111), row(1, 111, 117, 112), row(32, 111, 112), row(34, 111, 112),
    row(2, 113), row(3, 113, 123), row(5, 113), row(120, 113),
    row(8, 114), row(9, 114, 116), row(11, 114), row(12, 114, 118), row(58, 114, 123),
    row(115, 114),
    row(117, 116), row(118, 116),
    // Vare morphs and buildings
    row(50, 130),
    row(132, 131, 142), row(133, 132, 138), row(137, 141, 133), row(144, 143, 139),
    row(146, 143, 142),
    // Vedadod buildings
    row(64, 154),
    row(69, 155), row(83, 155, 171), row(84, 155, 159),
    row(61, 160, 165), row(65, 160), row(66, 160, 164), row(67, 160, 165),
    row(60, 167), row(70, 167), row(71, 167, 170), row(72, 167, 169),
};

constexpr std::size_t INDEXED_TYPES = 256;

// Row of each unit type below 256, or -1.
constexpr std::array<std::int16_t, INDEXED_TYPES> TREE_INDEX = [] {
    std::array<std::int16_t, INDEXED_TYPES> index{};
    // Row 0 is a real entry, type 106, so a zero-filled index would make unlisted types resolve to
    // it.
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(TREE); ++i) {
        index[TREE[i].unit_type] = static_cast<std::int16_t>(i);
    }
    return index;
}();
// Keeps the narrowing of row numbers above lossless, so that no valid row turns negative and looks
// unlisted.
static_assert(std::size(TREE) < std::numeric_limits<std::int16_t>::max());

// These arrays are named constants because the functions below return spans over them, which must
// outlive the call. Where two types are listed, either will do.
constexpr std::uint16_t UB_122[] = {122};
constexpr std::uint16_t UB_123[] = {123};
constexpr std::uint16_t UB_139[] = {139};
constexpr std::uint16_t UB_141[] = {141, 137};
constexpr std::uint16_t UB_166[] = {166};
constexpr std::uint16_t UB_164[] = {164};
constexpr std::uint16_t UB_112[] = {112};
constexpr std::uint16_t UB_120[] = {120};
constexpr std::uint16_t UB_116[] = {116};
constexpr std::uint16_t UB_117[] = {117};
constexpr std::uint16_t UB_115[] = {115};
constexpr std::uint16_t UB_118[] = {118};
constexpr std::uint16_t UB_132[] = {132, 133};
constexpr std::uint16_t UB_142[] = {142};
constexpr std::uint16_t UB_135[] = {135};
constexpr std::uint16_t UB_138[] = {138};
constexpr std::uint16_t UB_136[] = {136};
constexpr std::uint16_t UB_163[] = {163};
constexpr std::uint16_t UB_171[] = {171};
constexpr std::uint16_t UB_159[] = {159};
constexpr std::uint16_t UB_165[] = {165};
constexpr std::uint16_t UB_169[] = {169};
constexpr std::uint16_t UB_170[] = {170};
constexpr std::uint16_t UB_140[] = {140};
// The same three types that satisfies_requirement accepts for 131, so a caller can compare types
// exactly.
constexpr std::uint16_t RB_HATCHERY[] = {131, 132, 133};

}  // namespace

std::optional<BuildInfo> build_info(std::uint16_t unit_type) {
    // The range test must come first: a 16-bit type can reach 65535, far past the end of the
    // index.
    if (unit_type >= INDEXED_TYPES || TREE_INDEX[unit_type] < 0) return std::nullopt;
    const Row& r = TREE[static_cast<std::size_t>(TREE_INDEX[unit_type])];
    BuildInfo info;
    info.producer = r.producer;
    // r has to stay a reference into TREE; a span over a local copy of the row would dangle after
    // the return.
    info.requirements = std::span<const Requirement>(r.requirements.data(), r.requirement_count);
    if (r.tech != NO_TECH) info.required_tech = r.tech;
    return info;
}

// Ids in the gaps, such as 18 or 45, reach the default and give an empty span.
std::span<const std::uint16_t> upgrade_buildings(std::uint8_t upgrade) {
    switch (upgrade) {
        case 0: case 7: return UB_122;
        case 1: case 2: case 8: case 9: return UB_123;
        case 3: case 10: case 11: return UB_139;
        case 4: case 12: return UB_141;
        case 5: case 13: case 15: return UB_166;
        case 6: case 14: case 33: return UB_164;
        case 16: case 51: return UB_112;
        case 17: case 54: return UB_120;
        case 19: return UB_116;
        case 20: case 21: return UB_117;
        case 22: return UB_115;
        case 23: return UB_118;
        case 24: case 25: case 26: return UB_132;
        case 27: case 28: return UB_142;
        case 29: case 30: return UB_135;
        case 31: return UB_138;
        case 32: return UB_136;
        case 34: return UB_163;
        case 35: case 36: case 37: return UB_171;
        case 38: case 39: return UB_159;
        case 40: case 49: return UB_165;
        case 41: case 42: case 43: case 47: return UB_169;
        case 44: return UB_170;
        case 52: case 53: return UB_140;
        default: return {};
    }
}

// Tech ids are numbered apart from upgrade ids although both share the arrays: tech 0 gives 112,
// upgrade 0 gives 122.
std::span<const std::uint16_t> research_buildings(std::uint8_t tech) {
    switch (tech) {
        case 0: case 24: case 30: return UB_112;
        case 1: case 10: return UB_117;
        case 2: case 7: return UB_116;
        case 3: case 5: return UB_120;
        case 8: return UB_118;
        case 9: return UB_115;
        case 11: return RB_HATCHERY;
        case 13: case 18: return UB_138;
        case 15: case 16: return UB_136;
        case 19: case 20: case 27: case 29: case 31: return UB_165;
        case 21: case 22: return UB_170;
        case 25: return UB_169;
        case 32: return UB_135;
        default: return {};
    }
}

// Upgrade 3 asks for nothing extra at level 0, for 132 at level 1 and for 133 from level 2 on.
std::optional<std::uint16_t> upgrade_extra_building(std::uint8_t upgrade, std::uint8_t level) {
    if (level == 0) return std::nullopt;
    switch (upgrade) {
        case 0: case 1: case 2: case 7: case 8: case 9: return 116;
        case 3: case 4: case 10: case 11: case 12: return level == 1 ? 132 : 133;
        case 5: case 13: return 165;
        case 6: case 14: case 15: return 169;
        case 28: return 133;
        default: return std::nullopt;
    }
}

// Works in one direction and without recursion: an owned 133 meets a need for 131, but not the
// reverse. Each case must therefore list every later form itself, as 131 does with both 132 and
// 133.
bool satisfies_requirement(std::uint16_t required, std::uint16_t owned) {
    if (owned == required) return true;
    switch (required) {
        case 131: return owned == 132 || owned == 133;
        case 132: return owned == 133;
        case 141: return owned == 137;
        case 143: return owned == 144 || owned == 146;
        default: return false;
    }
}

std::optional<std::uint16_t> addon_parent(std::uint16_t t) {
    switch (t) {
        case 107: case 108: return 106;
        case 115: return 114;
        case 117: case 118: return 116;
        case 120: return 113;
        default: return std::nullopt;
    }
}

// Derived from addon_parent, so the two cannot disagree about which types are add-ons.
bool is_addon(std::uint16_t t) { return addon_parent(t).has_value(); }

// The range skips 156, the power provider itself. It also covers 158, 161 and 168, for which TREE
// has no row.
bool needs_power(std::uint16_t t) { return t == 155 || (t >= 157 && t <= 172); }

}  // namespace vornakel::tech
