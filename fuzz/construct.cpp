// Fuzzes World construction from any parsed map (maps are player-supplied): the trigger records,
// map units, doodads, links, teams and start units, with a race list and occupied slots taken
// from the input. Construction never fails, and every unit it creates is a valid, indexed unit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fixtures/game_data_builder.hpp"
#include "map.hpp"
#include "sim/world.hpp"
#include "trigger.hpp"

namespace {

using namespace vornakel;

// The tables are built on the first call and shared by later inputs. Values follow from the type
// number, so a failing input meets the same tables again.
const SharedGameData& tables() {
    static const SharedGameData data = [] {
        fixtures::GameDataBuilder b;
        for (std::uint16_t t = 106; t <= 201; ++t) b.unit(t).flags |= unit_flags::BUILDING;
        for (std::uint16_t t = 0; t < UNIT_TYPE_COUNT; ++t) {
            // Every seventh type, starting at 0, has no hit points, while type 6 gets 6 * 256 * 20
            // = 30720.
            b.unit(t).hit_points = (t % 7) * 256 * 20;
            b.unit(t).shields_enabled = t % 3 == 0;
            b.unit(t).shields = t % 3 == 0 ? 40 : 0;
            b.unit(t).extent_left = static_cast<std::uint16_t>(t * 31);  // signed boxes too
            // The cast keeps the low 16 bits: type 34 gives 33218, which is -32318 when read as
            // signed, and type 68 gives 66436, which wraps to 900.
            b.unit(t).extent_down = static_cast<std::uint16_t>(t * 977);
            b.unit(t).placement_width = static_cast<std::uint16_t>((t % 5) * 32);
            b.unit(t).placement_height = static_cast<std::uint16_t>((t % 4) * 32);
        }
        return b.build();
    }();
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan in(data, size);
    auto parsed = map::Scenario::parse(in);
    if (!parsed) return 0;
    const map::Scenario& s = *parsed;

    // The first and last bytes choose the players.
    const std::size_t n = size == 0 ? 0 : data[0] % 14;
    std::vector<sim::Race> races(n);
    // With an empty input n is 0, so the modulo by size is not reached. Inputs shorter than n
    // reuse their bytes.
    for (std::size_t i = 0; i < n; ++i) races[i] = static_cast<sim::Race>(data[i % size] % 4);
    std::optional<std::vector<bool>> occupied;
    // The low bit of the last byte decides whether a list is passed at all. For 11 it is, with 11
    // >> 1 = 5 entries read from bits 0 to 4: true, true, false, true, false. The length does not
    // depend on n, so the list may be shorter or longer than the player list.
    if (size > 1 && (data[size - 1] & 1)) {
        occupied.emplace();
        for (std::size_t i = 0; i < (data[size - 1] >> 1) % 14; ++i) occupied->push_back((data[size - 1] >> (i % 7)) & 1);
    }
    static const Bytes vf4(32 * 16, 0x01);
    const auto w = sim::World::from_scenario_occupied(s, tables(), vf4, std::nullopt, races, occupied);

    if (w.players.size() != n || w.id_map.size() != w.units.size()) std::abort();
    // Ids start at 1 without gaps, so three units leave 4 as the next id.
    if (w.next_unit_id != w.units.size() + 1) std::abort();
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        const auto& u = w.units[i];
        if (u.id != i + 1 || w.id_map[i] != i || u.unit_type >= UNIT_TYPE_COUNT) std::abort();
        // With no players, the owner test rejects any unit, so such a World must have none.
        if (u.owner >= n || u.hp < 0 || u.energy_fixed() > u.max_energy) std::abort();
        if (u.hangar_count > u.hangar_capacity) std::abort();
        // Addons and links are looked up through the World, so each one set must resolve to a
        // unit.
        if (u.addon && !w.unit(*u.addon)) std::abort();
        if (u.link && !w.unit(*u.link)) std::abort();
    }
    if (w.triggers.has_value() != !s.triggers.empty()) std::abort();
    if (w.triggers) {
        const TriggerSystem& t = *w.triggers;
        // The division drops an incomplete last record. Trigger data shorter than one record
        // therefore still yields a trigger system, but with no triggers.
        if (t.triggers.size() != s.triggers.size() / TRIGGER_RECORD_SIZE) std::abort();
        if (t.locations.size() != s.locations.size() || t.preserved.size() != n) std::abort();
        for (const auto& tr : t.triggers) {
            if (tr.conditions.size() > TRIGGER_CONDITION_SLOTS) std::abort();
            if (tr.actions.size() > TRIGGER_ACTION_SLOTS) std::abort();
            for (const auto& c : tr.conditions) {
                // Kind 0 must not survive into the stored lists; the same holds for actions below.
                if (c.kind == 0) std::abort();
                (void)t.condition_owners(w.players, c.group, c.location % 16);
                (void)TriggerSystem::unit_matches(w.game_data->units, c.quantity & 0xFF, c.unit_type);
            }
            for (const auto& a : tr.actions) {
                if (a.kind == 0) std::abort();
                // Only a force group can name nobody.
                const bool force = a.group >= 18 && a.group <= 21;
                // The number is reduced to 0 to 15, which can exceed the player count, and a group
                // other than 18 to 21 must still name somebody.
                if (!force && t.select_owners(a.group, a.number % 16).empty()) std::abort();
            }
        }
    }
    return 0;
}
