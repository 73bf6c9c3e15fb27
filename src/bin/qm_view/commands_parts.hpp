// What the command files share: the unit classes their rules test and the hand-over of World
// commands that are not orders.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>

#include "app.hpp"
#include "button_sets.hpp"
#include "data.hpp"
#include "sim/rec_act.hpp"
#include "sim/world.hpp"

namespace qm_view::commands {

// Unit types the rules name.
inline constexpr std::uint16_t GHOST = 1;
inline constexpr std::uint16_t FAB = 7;
inline constexpr std::uint16_t MEDIC = 34;
inline constexpr std::uint16_t LARVA = 35;
inline constexpr std::uint16_t SPITTER = 38;
inline constexpr std::uint16_t WYVERN = 43;
inline constexpr std::uint16_t QUEEN = 45;
inline constexpr std::uint16_t DARK_ADEPT = 61;
inline constexpr std::uint16_t HIGH_ADEPT = 67;
inline constexpr std::uint16_t SHIELD_BATTERY = 172;

inline std::uint32_t type_flags(const vornakel::sim::World& world, std::uint16_t unit_type) {
    const vornakel::UnitType* t = world.unit_type_record(unit_type);
    return t ? t->flags : 0;
}
inline bool is_building(const vornakel::sim::World& world, const vornakel::sim::SimUnit& u) {
    return (type_flags(world, u.unit_type) & vornakel::unit_flags::BUILDING) != 0;
}
inline bool is_worker(const vornakel::sim::World& world, const vornakel::sim::SimUnit& u) {
    return (type_flags(world, u.unit_type) & vornakel::unit_flags::WORKER) != 0;
}
inline bool is_mobile(const vornakel::sim::World& world, const vornakel::sim::SimUnit& u) {
    return !is_building(world, u) || u.lifted;
}
inline std::uint8_t space_provided(const vornakel::sim::World& world, std::uint16_t unit_type) {
    const vornakel::UnitType* t = world.unit_type_record(unit_type);
    return t ? t->space_provided : 0;
}
inline std::uint8_t space_required(const vornakel::sim::World& world, std::uint16_t unit_type) {
    const vornakel::UnitType* t = world.unit_type_record(unit_type);
    return t ? t->space_required : 0;
}
// The gas buildings, the mineral fields and the ventium geyser.
constexpr bool is_resource_target(std::uint16_t unit_type) {
    switch (unit_type) {
    case 110: case 149: case 157: case 176: case 177: case 178: case 188: return true;
    default: return false;
    }
}
inline vornakel::sim::Point pixel_pos(const vornakel::sim::SimUnit& u) {
    return {vornakel::sim::fixed_to_px(u.x), vornakel::sim::fixed_to_px(u.y)};
}

// A counter one higher, staying at the u32 maximum.
std::uint32_t bump(std::uint32_t count);
// Whether a right-click on `t` counts as on a friend: own, allied, a neutral or rescuable side on
// either end, or a resource.
bool friendly(const vornakel::sim::World& world, std::uint64_t local_player, const vornakel::sim::SimUnit& t);
// The spell of a TargetTech button's argument: the first whose tech is the argument's low byte.
std::optional<vornakel::sim::Spell> tech_spell(std::uint16_t arg);
// Spells aimed at the clicked point even over a unit.
bool is_area_spell(vornakel::sim::Spell s);
// The first selected own unit whose own card holds a TargetTech button (enabled or disabled)
// with exactly this argument.
std::optional<std::uint32_t> first_tech_caster(const vornakel::sim::World& world,
                                               std::span<const std::uint32_t> selection, std::uint64_t local_player,
                                               std::uint16_t arg, const vornakel::button_sets::Sets* sets);
// A LAN game's one cancel act for a building, from its state: a morph, an own add-on under
// construction, its own construction, its production queue; none when nothing can be cancelled.
std::optional<vornakel::sim::RecAct> lan_cancel_act(const vornakel::sim::World& world, const vornakel::sim::SimUnit& b);

// A World command that is not an order: run at once with its refusal line, or in a LAN game its
// act appended to the next turn (counted as accepted). `run` gives the command's expected result.
template <class Run>
bool hand_over(App& app, vornakel::sim::RecAct act, Run&& run, bool show_refusal = true) {
    if (app.net) {
        app.net->pending.push_back(std::move(act));
        return true;
    }
    const auto result = std::forward<Run>(run)();
    if (result) return true;
    if (show_refusal) app.show_sim_error(result.error());
    return false;
}

}  // namespace qm_view::commands
