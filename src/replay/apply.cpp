// Turning one recorded action into one World command. Refusals are dropped: the World is
// deterministic, so the same action fails alike on every peer and in every replay.
#include <algorithm>
#include <type_traits>

#include "replay.hpp"
#include "sim/world.hpp"

namespace vornakel::replay {

namespace {

using sim::World;
namespace ra = sim::rec_act;

// Highest code with a case in apply_cheat. Raising it without adding a case would let the new code
// succeed and be logged while doing nothing.
constexpr std::uint8_t LAST_CHEAT_CODE = 15;
constexpr std::uint8_t MAX_CHEAT_LEVEL = 3;

// Adds through unsigned arithmetic because signed overflow is undefined, while peers and replays
// must all reach the same number. The sum wraps: 2147483647 + 500 gives -2147483149.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Applies a cheat; refused when the player or the code is out of range.
std::expected<void, sim::SimError> apply_cheat(World& w, const ra::Cheat& c) {
    // Checked first because the player indexes the array below; a cheat with both fields out of
    // range therefore reports BadOwner.
    if (c.player >= w.players.size()) return std::unexpected(sim::SimError::BadOwner);
    if (c.code > LAST_CHEAT_CODE) return std::unexpected(sim::SimError::Unsupported);
    sim::Player& p = w.players[c.player];
    // Codes that flip a flag undo themselves when applied twice, so a replay has to apply every
    // logged cheat exactly once.
    switch (c.code) {
        case 0:
            p.minerals = wrapping_add(p.minerals, 10000);
            p.gas = wrapping_add(p.gas, 10000);
            break;
        case 1: p.minerals = wrapping_add(p.minerals, 500); break;
        case 2: p.gas = wrapping_add(p.gas, 500); break;
        case 3: p.cheat_invulnerable = !p.cheat_invulnerable; break;
        case 4: p.cheat_free_energy = !p.cheat_free_energy; break;
        case 5: p.cheat_unlimited_supply = !p.cheat_unlimited_supply; break;
        // Both codes flip the same flag, so 6 followed by 7 leaves it as it was.
        case 6:
        case 7: p.cheat_map_revealed = !p.cheat_map_revealed; break;
        case 8: p.cheat_fast_build = !p.cheat_fast_build; break;
        case 9:
            // Raises each level by one up to the cap: 2 becomes 3 and 3 stays 3. The sum is an
            // int, so 255 is capped as well instead of wrapping to 0.
            for (std::uint8_t& level : p.upgrade_levels)
                level = static_cast<std::uint8_t>(std::min<int>(level + 1, MAX_CHEAT_LEVEL));
            break;
        case 10:
            // The second flag copies the first after the flip rather than flipping by itself, so
            // the two are equal afterwards even if they differed before.
            p.cheat_all_techs = !p.cheat_all_techs;
            p.cheat_instant_upgrade = p.cheat_all_techs;
            break;
        case 11: p.cheat_no_requirements = !p.cheat_no_requirements; break;
        case 12: w.winner = c.player; break;
        // Set, not flipped: using the code again leaves the player defeated.
        case 13: p.defeated = true; break;
        case 14: p.cheat_never_lose = !p.cheat_never_lose; break;
        // This flag belongs to the World, so any player's cheat flips it for the whole match.
        case 15: w.computer_spells_blocked = !w.computer_spells_blocked; break;
    }
    return {};
}

// Creates the unit with its point kept inside the map, so a replay clamps as the AI did.
std::expected<void, sim::SimError> apply_ai_spawn(World& w, const ra::AiSpawn& a) {
    if (a.player >= w.players.size()) return std::unexpected(sim::SimError::BadOwner);
    const auto clamp = [](std::int32_t v, std::uint32_t tiles) {
        // A tile counts as 32 pixels, so 128 tiles end at pixel 4095. The 64-bit product holds for
        // any u32 size, and the floor of 0 covers a map of 0 tiles, where the upper bound would be
        // -1 and std::clamp would be undefined.
        const std::int64_t last = std::max<std::int64_t>(std::int64_t{tiles} * 32 - 1, 0);
        // Narrowing back loses nothing: the result is 0 or lies between 0 and v, which was 32-bit
        // already.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, last));
    };
    const auto made = w.spawn_px(a.player, a.unit, clamp(a.x, w.terrain.width), clamp(a.y, w.terrain.height));
    // What the spawn returns on success is dropped; only a refusal is passed on.
    if (!made) return std::unexpected(made.error());
    return {};
}

}  // namespace

// Picks the World command by the action's type. Each kind must reach the act log once, either from
// its command or from append_if; doing both would make a replay run the action twice. The visitor
// spells out its return type because std::visit needs one type from every branch.
std::expected<void, sim::SimError> apply_act(sim::World& w, const sim::RecAct& act) {
    return std::visit(
        [&](const auto& a) -> std::expected<void, sim::SimError> {
            using T = std::decay_t<decltype(a)>;
            // Kinds whose World command does not record: appended here on success.
            auto append_if = [&](std::expected<void, sim::SimError> result) {
                // Logs the action as it was received, so an AiSpawn entry keeps its unclamped
                // point and is clamped again on replay.
                if (result) w.record(act);
                return result;
            };
            // For commands whose success carries a value: the value is dropped and the error kept.
            auto done = [](const auto& result) -> std::expected<void, sim::SimError> {
                if (!result) return std::unexpected(result.error());
                return {};
            };
            if constexpr (std::is_same_v<T, ra::Issue>) {
                return w.issue(a.unit, a.order);
            } else if constexpr (std::is_same_v<T, ra::Train>) {
                return w.train(a.building, a.unit);
            } else if constexpr (std::is_same_v<T, ra::Morph>) {
                return w.morph(a.larva, a.unit);
            } else if constexpr (std::is_same_v<T, ra::MorphBuilding>) {
                return w.morph_building(a.source, a.unit);
            } else if constexpr (std::is_same_v<T, ra::Research>) {
                return w.research(a.building, a.tech);
            } else if constexpr (std::is_same_v<T, ra::Upgrade>) {
                return w.upgrade(a.building, a.upgrade);
            } else if constexpr (std::is_same_v<T, ra::Cancel>) {
                return w.cancel_production(a.building);
            } else if constexpr (std::is_same_v<T, ra::Rally>) {
                w.set_rally(a.unit, a.x, a.y);  // never refuses
                return {};
            } else if constexpr (std::is_same_v<T, ra::Addon>) {
                return w.build_addon(a.parent, a.unit);
            } else if constexpr (std::is_same_v<T, ra::Cast>) {
                return append_if(w.cast_unrecorded(a.caster, a.spell, a.target));
            } else if constexpr (std::is_same_v<T, ra::CancelBuild>) {
                return append_if(w.cancel_construction_unrecorded(a.building));
            } else if constexpr (std::is_same_v<T, ra::UnloadOne>) {
                return w.unload_unit(a.transport, a.unit);
            } else if constexpr (std::is_same_v<T, ra::MorphUnit>) {
                return append_if(w.morph_unit_unrecorded(a.unit, a.unit_type));
            } else if constexpr (std::is_same_v<T, ra::Cloak>) {
                return w.set_cloak(a.unit, a.cloaked);
            } else if constexpr (std::is_same_v<T, ra::Nuke>) {
                return w.launch_nuke(a.ghost, a.x, a.y);
            } else if constexpr (std::is_same_v<T, ra::ShieldBattery>) {
                return done(w.shield_battery(a.battery, a.target));
            } else if constexpr (std::is_same_v<T, ra::Hangar>) {
                return w.build_hangar_unit(a.unit);
            } else if constexpr (std::is_same_v<T, ra::SpawnLarva>) {
                return w.spawn_larva(a.hatchery);
            } else if constexpr (std::is_same_v<T, ra::CancelAddon>) {
                return append_if(w.cancel_addon_unrecorded(a.building));
            } else if constexpr (std::is_same_v<T, ra::CancelMorph>) {
                return w.cancel_morph(a.building);
            } else if constexpr (std::is_same_v<T, ra::Cheat>) {
                // Same rule as append_if: a refused cheat leaves no log entry.
                const auto r = apply_cheat(w, a);
                if (r) w.record(act);
                return r;
            } else if constexpr (std::is_same_v<T, ra::Beacon>) {
                return w.move_beacon(a.player, a.x, a.y);
            } else if constexpr (std::is_same_v<T, ra::Dequeue>) {
                return done(w.dequeue_production(a.building));
            } else if constexpr (std::is_same_v<T, ra::QueueOrder>) {
                // Unlike issue above, this command leaves the logging to append_if, though its
                // name does not say so.
                return append_if(w.queue_order(a.unit, a.order));
            } else if constexpr (std::is_same_v<T, ra::AiSpawn>) {
                return append_if(apply_ai_spawn(w, a));
            } else {
                // The condition depends on T, so it fails only when a kind without a branch is
                // instantiated: a new action kind does not compile until it is handled here.
                static_assert(sizeof(T) == 0, "every action kind is applied");
            }
        },
        act.value);
}

}  // namespace vornakel::replay
