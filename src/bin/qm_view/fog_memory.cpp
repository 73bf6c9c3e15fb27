// The fog memory of buildings: refreshed every match frame, spliced into the World only for the
// drawing, and restored by a guard on every way out of the frame.
#include "fog_memory.hpp"

#include <algorithm>
#include <type_traits>

#include "app.hpp"
#include "draw_rules.hpp"

namespace qm_view {

namespace sim = vornakel::sim;

namespace {

// The restore moves live units back in place; it must not be able to fail half way.
static_assert(std::is_nothrow_move_assignable_v<sim::SimUnit>);

bool is_building(const sim::World& world, const sim::SimUnit& u) {
    const vornakel::GameData* data = world.game_data.get();
    return data && u.unit_type < data->units.size() &&
           (data->units[u.unit_type].flags & vornakel::unit_flags::BUILDING) != 0;
}

// The index of an alive unit with this id, if there is one.
std::optional<std::size_t> alive_index(const sim::World& world, std::uint32_t id) {
    const auto i = world.index_of(id);
    if (!i || *i >= world.units.size() || !world.units[*i].alive || world.units[*i].id != id)
        return std::nullopt;
    return i;
}

// Whether the viewer sees the tile under a copy now; every spot counts as seen without vision
// data, and a spot off the vision grid is never seen.
bool spot_visible(const sim::World& world, std::uint32_t bit, const sim::SimUnit& copy) {
    if (!world.vision)
        return true;
    const std::int64_t tx = copy.x / 256 / 32, ty = copy.y / 256 / 32;
    return world.vision->sees(bit, tx, ty);
}

}  // namespace

bool refresh_fog_memory(FogMemory& memory, const sim::World& world, std::uint64_t local_player) {
    const std::uint8_t viewer = viewer_slot(local_player);
    const std::uint32_t bit = viewer_bit(local_player);
    bool changed = false;
    for (std::size_t i = 0; i < world.units.size(); ++i) {
        const sim::SimUnit& u = world.units[i];
        if (!u.alive || u.owner == viewer || !is_building(world, u) || !world.can_see_unit(viewer, i))
            continue;
        const auto [at, inserted] = memory.copies.try_emplace(u.id, u);
        if (inserted)
            changed = true;
        else if (!(at->second == u))
            at->second = u;  // reuses the copy's storage
    }
    for (auto it = memory.copies.begin(); it != memory.copies.end();) {
        const sim::SimUnit& copy = it->second;
        bool stale = false;
        if (spot_visible(world, bit, copy)) {
            const auto i = alive_index(world, it->first);
            if (!i) {
                stale = true;  // destroyed or removed, and the viewer sees the spot
            } else {
                const sim::SimUnit& u = world.units[*i];
                stale = !world.can_see_unit(viewer, *i) && (u.x != copy.x || u.y != copy.y);
            }
        }
        if (stale) {
            it = memory.copies.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    return changed;
}

void splice_fog_memory(FogMemory& memory, sim::World& world, std::uint64_t local_player) {
    // A splice over a splice would lose the first one's live units.
    restore_fog_memory(memory, world);
    const std::uint8_t viewer = viewer_slot(local_player);
    // Decided on the World as it stands, before any copy goes in.
    std::vector<std::pair<std::size_t, std::uint32_t>> in_place;
    std::vector<std::uint32_t> gone;
    for (const auto& [id, copy] : memory.copies) {
        if (const auto i = alive_index(world, id)) {
            if (!world.can_see_unit(viewer, *i))
                in_place.emplace_back(*i, id);
        } else {
            gone.push_back(id);
        }
    }
    // Each step is recorded as soon as it is made, so a restore after a failure undoes exactly
    // what was done.
    memory.swaps.reserve(in_place.size());
    for (const auto& [i, id] : in_place) {
        memory.swaps.emplace_back(i, memory.copies.at(id));
        std::swap(world.units[i], memory.swaps.back().second);
    }
    world.units.reserve(world.units.size() + gone.size());
    for (const std::uint32_t id : gone) {
        world.units.push_back(memory.copies.at(id));
        world.units.back().alive = true;
        ++memory.ghosts;
    }
}

void restore_fog_memory(FogMemory& memory, sim::World& world) noexcept {
    const std::size_t ghosts = memory.ghosts;
    memory.ghosts = 0;
    // The list only grows between splice and restore; a shorter one is left alone.
    if (world.units.size() >= ghosts)
        world.units.erase(world.units.end() - static_cast<std::ptrdiff_t>(ghosts), world.units.end());
    for (auto& [i, live] : memory.swaps)
        if (i < world.units.size())
            world.units[i] = std::move(live);
    memory.swaps.clear();
}

void FogSplice::splice() {
    App& app = app_;
    if (refresh_fog_memory(app.fog_memory, app.world, app.local_player)) {
        app.remembered_units.clear();
        for (const auto& entry : app.fog_memory.copies)
            app.remembered_units.insert(entry.first);
    }
    if (app.fog_applies())
        splice_fog_memory(app.fog_memory, app.world, app.local_player);
}

void FogSplice::restore() noexcept { restore_fog_memory(app_.fog_memory, app_.world); }

std::vector<vornakel::MinimapDot> App::remembered_minimap_dots() const {
    // The copies sit in a hash map: walking them by id keeps the picture the same from run to run.
    std::vector<std::uint32_t> ids;
    ids.reserve(fog_memory.copies.size());
    for (const auto& entry : fog_memory.copies)
        ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    const std::uint8_t viewer = viewer_slot(local_player);
    std::vector<vornakel::MinimapDot> dots;
    for (const std::uint32_t id : ids) {
        // A unit the viewer sees again has its live dot.
        if (const auto i = world.index_of(id);
            i && *i < world.units.size() && world.units[*i].alive && world.can_see_unit(viewer, *i))
            continue;
        const sim::SimUnit& copy = fog_memory.copies.at(id);
        vornakel::MinimapDot dot;
        if (const vornakel::UnitType* t = world.unit_type_record(copy.unit_type)) {
            dot.width = t->placement_width;
            dot.height = t->placement_height;
        }
        dot.x = world_pixel(copy.x);
        dot.y = world_pixel(copy.y);
        dot.colour = world.minimap_colour(copy.owner);
        dot.owner = copy.owner;
        dot.capped = true;
        dots.push_back(dot);
    }
    return dots;
}

}  // namespace qm_view
