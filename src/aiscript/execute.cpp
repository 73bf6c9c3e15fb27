// The interpreter: one decoded instruction of a script thread run against the World. Every
// change a script makes to the match goes through a recorded World command or action, so a
// replay or a loaded save, which run no AIs, reach the same state.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "aiscript/campaign_ai.hpp"
#include "aiscript/memo.hpp"
#include "aiscript/queries.hpp"
#include "aiscript/unit_view.hpp"
#include "path.hpp"
#include "replay.hpp"
#include "sim/world.hpp"

namespace vornakel::aiscript {

namespace {

// A ground path for a small unit from `from` to `to`; a thread in a loop asks this up to 128
// times a step, so the answer is kept for the update.
bool path_between(const sim::World& world, sim::Point from, sim::Point to) {
    const auto search = [&] {
        const path::PathRequest req{from.x, from.y, to.x, to.y, 2, 2, false};
        return path::find_path_with_regions(world.terrain, {}, req, &world.region_map).has_value();
    };
    // Without an active memo the search simply runs each time; the result is the same, only
    // slower.
    ActionMemo* memo = active_memo();
    if (!memo) return search();
    // The key holds just the two end points in their order, so a path and its reverse are separate
    // entries, and a repeated question within one memo gets the first answer back.
    const std::array<std::int32_t, 4> key{from.x, from.y, to.x, to.y};
    if (const auto it = memo->paths.find(key); it != memo->paths.end()) return it->second;
    const bool found = search();
    memo->paths.emplace(key, found);
    return found;
}

using sim::Order;
using sim::Point;
using sim::Race;
using sim::SimUnit;
using sim::World;

constexpr std::uint64_t SECOND_TICKS = 24, MINUTE_TICKS = 1440;
constexpr std::uint64_t WAIT_SHORT = 16, WAIT_LONG = 24, ATTACK_WAIT = 48;
constexpr std::size_t PARTY_ADD_CAP = 64;
constexpr std::uint8_t BUNKER_CAP = 3, TURRET_CAP = 6;
constexpr std::uint16_t GHOST = 1, DARK_ADEPT = 61, CORSAIR = 60, ARBITER = 71, BUNKER = 125, TURRET = 124;
constexpr std::uint16_t CANNON = 162, CREEP_COLONY = 143;
constexpr std::int32_t NEARBY_PX = 95;
constexpr std::int64_t RESOURCES_LOW = 7500;
constexpr std::int32_t TOP_UP_BELOW = 500;
constexpr int TOP_UP_ACTS = 4;  // of 500 each
constexpr std::uint8_t CHEAT_MINERALS = 1, CHEAT_GAS = 2;
constexpr std::size_t BOARD_CAP = 8;
// Dead-end and alert regions share state 4, so the region list alone does not tell them apart.
// DEAD_END_MAX_STATE is the highest state that MarkDeadEnds may overwrite.
constexpr std::uint8_t REGION_DEAD_END = 4, REGION_CLEAR = 5, REGION_ALERT = 4, DEAD_END_MAX_STATE = 3;

// These states keep WaitRegionsQuiet waiting, and `clear_busy_regions` sets them back to 0. Other
// states, such as 4 and 5, pass through both untouched.
bool busy_state(std::uint8_t s) { return s == 1 || s == 2 || s == 8 || s == 9; }
// JumpIfResourcesLow adds up what these types still hold, and MarkRegionClear leaves them out when
// it looks for enemies.
bool resource_field(std::uint16_t t) { return t == 176 || t == 177 || t == 178 || t == 188; }

std::int32_t completed_count(const World& w, std::uint8_t player, std::uint16_t type) {
    std::int32_t n = 0;
    any_own(w, player, [&](const SimUnit& u) {
        n += u.completed && u.unit_type == type;
        // Returning false keeps the walk going, so every own unit is counted.
        return false;
    });
    return n;
}

// Stops at the first match in unit order and gives null when there is none, which callers must
// test.
const SimUnit* first_of_type(const World& w, std::uint8_t player, std::uint16_t type) {
    const SimUnit* found = nullptr;
    any_own(w, player, [&](const SimUnit& u) {
        if (u.unit_type == type) found = &u;
        return found != nullptr;
    });
    return found;
}

// The ids of the own units passing the test, in unit order; taken before any order is given.
template <typename Pred>
std::vector<std::uint32_t> own_ids(const World& w, std::uint8_t player, Pred pred) {
    std::vector<std::uint32_t> ids;
    any_own(w, player, [&](const SimUnit& u) {
        if (pred(u)) ids.push_back(u.id);
        return false;
    });
    return ids;
}

std::uint16_t transport_type(Race r) {
    switch (r) {
        case Race::Vare: return 42;
        case Race::Vedadod: return 69;
        default: return 11;
    }
}

// Null when the player has no region list or the region lies beyond it, so callers need no range
// checks of their own.
std::uint8_t* own_state(World& w, std::uint8_t player, std::size_t region) {
    if (player >= w.player_regions.size() || region >= w.player_regions[player].size()) return nullptr;
    return &w.player_regions[player][region];
}

void clear_busy_regions(World& w, std::uint8_t player) {
    if (player >= w.player_regions.size()) return;
    for (std::uint8_t& s : w.player_regions[player])
        if (busy_state(s)) s = 0;
}

bool any_busy_region(const World& w, std::uint8_t player) {
    if (player >= w.player_regions.size()) return false;
    return std::ranges::any_of(w.player_regions[player], busy_state);
}

// A player outside the list counts as another team, which also keeps the team lookup below in
// range.
bool other_team(const World& w, std::uint8_t a, std::uint8_t b) {
    if (a >= w.players.size() || b >= w.players.size()) return true;
    return w.players[a].team != w.players[b].team;
}

}  // namespace

std::uint64_t CampaignAi::next_random() {
    // The product wraps at 64 bits, which is the generator's modulus. Its low bits repeat with
    // short periods, so callers take their values from the upper half of the state.
    rng = rng * Lcg::MULTIPLIER + Lcg::INCREMENT;
    return rng;
}

// Each case must leave `pc` where the thread is to continue. True lets `update_in` run the next
// instruction in the same step, up to its cap; false ends the step for this thread but not for its
// children, nor for the upkeep.
bool CampaignAi::execute(World& world, std::optional<Point> target, const AiInstruction& ins) {
    // Leaves `pc` alone, so a case that returns this directly runs the same instruction again
    // after the wait and tests its condition anew. Cases that wait just once advance `pc` first.
    const auto wait = [&](std::uint64_t ticks) {
        wake_tick = world.tick + ticks;
        return false;
    };
    const auto next = [&] {
        ++pc;
        return true;
    };
    // A jump costs no time. "L: Goto L" therefore repeats until the step's instruction cap stops
    // it, and goes on in the next update.
    const auto go = [&](std::uint16_t label) {
        jump(label);
        return true;
    };
    // Where a case checks this count, an instruction with too few operands does nothing and the
    // thread moves on.
    const std::size_t n_ops = ins.operand_count;
    const bool valid_player = player < world.players.size();
    switch (ins.opcode) {
        case 0x00:  // Goto
            return go(ins.u16(0));
        case 0x01:  // JumpUnlessOwned
            if (n_ops >= 2 && count_of(world, player, ins.u16(0)) == 0) return go(ins.u16(1));
            return next();
        case 0x02:  // Wait
            // Advanced before the wait, or the thread would meet the same Wait again on waking. A
            // wait of 0 still ends the step, so the next instruction runs in the next update.
            ++pc;
            return wait(ins.u16(0));
        case 0x03:  // EnableTown
        case 0x04:  // EnableTownAlt
            town_started = true;
            return next();
        case 0x05:  // ForkArg
        case 0x6f:  // ForkArgB
            // The label is the second operand; the first one is not read.
            if (n_ops >= 2) spawn_thread(ins.u16(1));
            return next();
        case 0x06:  // RequestBuild
            request_build(world, ins);
            return next();
        case 0x07:  // RequestUpgrade
        case 0x08:  // RequestTech
            request_research(world, ins);
            return next();
        case 0x09:  // WaitCompleted
            // Polls every 16 ticks and counts finished units only. With 2 of 3 wanted units
            // completed at tick 100, the instruction runs again from tick 116.
            if (completed_count(world, player, ins.u16(1)) < ins.u8(0)) return wait(WAIT_SHORT);
            return next();
        case 0x0a:  // WaitOwned
            if (count_of(world, player, ins.u16(1)) < ins.u8(0)) return wait(WAIT_SHORT);
            return next();
        case 0x0b:  // PartyReset
            party_types.clear();
            party_armed = false;
            // With the busy regions cleared and the cooldown at 0, a following WaitRegionsQuiet
            // passes at once.
            clear_busy_regions(world, player);
            attack_cooldown_until = 0;
            return next();
        case 0x0c:  // PartyAdd
        case 0x60:  // PartyAddB
            // One entry per unit rather than a count: 3 of type 0 append 0, 0, 0. The cap of 64
            // applies to each instruction, not to the whole party, so a count of 200 adds 64.
            if (n_ops >= 2) party_types.insert(party_types.end(), std::min<std::size_t>(ins.u8(0), PARTY_ADD_CAP), ins.u16(1));
            return next();
        case 0x0d:  // PartyArm
            party_armed = true;
            return next();
        case 0x0e:  // AttackNow
            launch_attack(world, target, false);
            // Advanced first, so that waking after 48 ticks does not launch the same attack again.
            ++pc;
            return wait(ATTACK_WAIT);
        case 0x0f: {  // WaitDefenders
            bool ready = false;
            // One filled slot is enough. In each category the stock entry is asked only if the
            // assigned one has no unit, and with all eight slots empty the thread keeps polling
            // every 24 ticks.
            for (std::size_t c = 0; c < 4 && !ready; ++c) {
                if (const auto& a = defence[4 + c]) ready = count_of(world, player, a->unit_type) > 0;
                if (const auto& s = defence[c]; !ready && s) ready = have(world, player, s->unit_type) > 0;
            }
            return ready ? next() : wait(WAIT_LONG);
        }
        case 0x10:  // BuildTownHall
            (void)try_build(player, world, town_hall_type(player, world.players));
            return next();
        case 0x11:  // BuildBunker
            // The counter rises only when `try_build` succeeds, so a failed attempt does not use
            // up one of the 3. It counts orders and does not fall when a bunker is lost.
            if (bunkers_built < BUNKER_CAP && try_build(player, world, BUNKER)) ++bunkers_built;
            return next();
        case 0x12:  // WaitBunkers
            // With 2 ordered and 1 owned the thread waits. Once 3 have been ordered the first test
            // fails and it goes on without looking at the map.
            if (bunkers_built < BUNKER_CAP && count_of(world, player, BUNKER) < bunkers_built) return wait(WAIT_SHORT);
            return next();
        case 0x13: case 0x14: case 0x15: case 0x16:  // StockDefender0-3
            // The opcode picks the slot: 0x15 is slot 2. The entry stays behind for the periodic
            // pass over the stock, while the line below makes one training attempt right away.
            defence[ins.opcode - 0x13] = DefenceEntry{ins.u8(0), ins.u16(1)};
            if (count_of(world, player, ins.u16(1)) < ins.u8(0)) (void)try_train(world, ins.u16(1));
            return next();
        case 0x17: case 0x18: case 0x19: case 0x1a:  // AssignDefender0-3
            // Slots 4 to 7 follow the categories of `answer_attack`: 0x19 fills slot 6, the
            // defenders against flyers that attack ground units.
            defence[4 + (ins.opcode - 0x17)] = DefenceEntry{ins.u8(0), ins.u16(1)};
            return next();
        case 0x1b: case 0x1c: case 0x1d: case 0x1e:  // ClearDefender0-3
            // Stock and assignment of a category go together, so neither training nor answering
            // goes on from a stale half.
            defence[ins.opcode - 0x1b].reset();
            defence[4 + (ins.opcode - 0x1b)].reset();
            return next();
        case 0x1f:  // AttackSend
            // An operand of 1 sends every own unit at the nearest enemy unit; any other value is
            // an ordinary attack. Neither branch waits, unlike AttackNow.
            if (ins.u16(0) == 1) {
                if (const auto e = nearest_enemy_unit(player, world)) {
                    // `nearest_enemy_unit` answers in 1/256 pixels, while orders take pixels.
                    const Point p{sim::fixed_to_px(e->x), sim::fixed_to_px(e->y)};
                    for (const std::uint32_t id : own_ids(world, player, [](const SimUnit&) { return true; }))
                        (void)noted(world.issue(id, Order::AttackMove{p}));
                }
            } else {
                launch_attack(world, target, false);
            }
            return next();
        case 0x20: {  // MarkNearbyEnemies
            const Point c = location_center(world.units);
            for (const SimUnit& u : world.units) {
                if (!u.alive || u.owner == player || u.owner >= world.players.size()) continue;
                const Point p = pixel_of(u);
                // A square test: a unit 95 pixels off on both axes passes, though it is about 134
                // pixels away. The 64-bit difference cannot overflow.
                if (std::abs(std::int64_t{p.x} - c.x) > NEARBY_PX || std::abs(std::int64_t{p.y} - c.y) > NEARBY_PX) continue;
                // Each owner is kept once and in the order found, which matters because
                // `enemy_player` takes the first marked one.
                if (std::ranges::find(enemy_players, u.owner) == enemy_players.end()) enemy_players.push_back(u.owner);
            }
            return next();
        }
        case 0x23:  // ArmyOff
            army_topup = false;
            return next();
        case 0x24:  // Finish
        case 0x25:  // FinishB
        case 0x28:  // FinishC
            // A finished child is erased by its parent at the end of this update. A finished root
            // still gets its upkeep, because `update_in` checks this flag only before running
            // instructions.
            done = true;
            return false;
        case 0x26: {  // SendDarkAdepts
            const Point c = location_center(world.units);
            for (const std::uint32_t id : own_ids(world, player, [](const SimUnit& u) { return u.unit_type == DARK_ADEPT; }))
                (void)noted(world.issue(id, Order::Move{c}));
            return next();
        }
        case 0x29:  // FillBunkers
            enter_bunker(world);
            return next();
        case 0x2a: {  // MarkRegionClear
            const Point c = location_center(world.units);
            const auto r = region_at_tile(world, c.x, c.y);
            // A location on a tile without a region leaves nothing to mark. It also means `r`
            // holds a value below, so a unit on such a tile cannot match it.
            if (!r) return next();
            const bool enemy_here = std::ranges::any_of(world.units, [&](const SimUnit& u) {
                // Resource fields are skipped because they belong to no team of the player's and
                // would keep a region from ever being marked clear.
                if (!u.alive || resource_field(u.unit_type) || u.owner == player || !other_team(world, player, u.owner))
                    return false;
                const Point p = pixel_of(u);
                return region_at_tile(world, p.x, p.y) == r;
            });
            if (!enemy_here) set_region_state(world, player, *r, REGION_CLEAR);
            return next();
        }
        case 0x2c:  // TrainTransport
            if (valid_player) (void)try_train(world, transport_type(world.players[player].race));
            return next();
        case 0x2f:  // PartyClear
            party_types.clear();
            return next();
        case 0x30: {  // JumpRandom
            // Takes eight bits from the upper half, giving 0 to 255. An operand of 128 jumps on 0
            // to 127, half of the values; 0 never jumps and 255 jumps on all values but one. The
            // generator advances whether or not the jump is taken.
            const auto roll = static_cast<std::uint8_t>(next_random() >> 33);
            if (roll < ins.u8(0) && n_ops >= 2) return go(ins.u16(1));
            return next();
        }
        case 0x31:  // JumpAfterMinutes
            // The division rounds down: an operand of 5 jumps from tick 7200 on.
            if (n_ops >= 2 && world.tick / MINUTE_TICKS >= ins.u16(0)) return go(ins.u16(1));
            return next();
        case 0x32:  // SupplyUpkeepOnB
        case 0x33:  // SupplyUpkeepOn
            // The flag serves the later upkeep, which `update_in` runs only once the town has
            // started; the direct call below acts in this step either way.
            supply_upkeep = true;
            maintain_supply(world);
            return next();
        case 0x34:  // BuildTurret
            if (turrets_built < TURRET_CAP && try_build(player, world, TURRET)) ++turrets_built;
            return next();
        case 0x35:  // WaitTurrets
            if (turrets_built < TURRET_CAP && count_of(world, player, TURRET) < turrets_built) return wait(WAIT_SHORT);
            return next();
        case 0x36:  // ArmyOn
            army_topup = true;
            return next();
        case 0x38:  // SetPersistent
            persistent = true;
            return next();
        case 0x39:  // JumpByEnemyRace
            // The labels are not in the order of the cases: operand 0 is for Veveda, 1 for Vare
            // and 2 for Vedadod. With no enemy, another race or a missing label the thread just
            // moves on.
            if (const auto e = enemy_player(world.players)) {
                switch (world.players[*e].race) {
                    case Race::Vare: if (n_ops >= 2) return go(ins.u16(1)); break;
                    case Race::Veveda: if (n_ops >= 1) return go(ins.u16(0)); break;
                    case Race::Vedadod: if (n_ops >= 3) return go(ins.u16(2)); break;
                    default: break;
                }
            }
            return next();
        case 0x3a:  // JumpIfFewRegions
            // The operand counts in units of 32 regions, so 2 jumps on maps with fewer than 64.
            if (n_ops >= 2 && world.region_map.regions.size() < std::size_t{ins.u16(0)} * 32) return go(ins.u16(1));
            return next();
        case 0x3b:  // SetWorkerCap
            if (valid_player)
                if (const auto w = worker_type(world.players[player].race)) max_counts[*w] = ins.u8(0);
            return next();
        case 0x3c: {  // JumpIfPathToEnemy
            const auto h = home(world.units, player);
            // Both ends are needed for the question; without an own home or a known enemy town
            // hall the answer is taken as no path.
            if (!h || !target) return next();
            if (path_between(world, *h, *target)) return go(ins.u16(0));
            return next();
        }
        case 0x3d:  // TrainOneB
        case 0x3f:  // TrainOne
            (void)try_train(world, ins.u16(0));
            return next();
        case 0x3e:  // TrainUpTo
            if (have(world, player, ins.u16(1)) < ins.u8(0)) {
                (void)try_train(world, ins.u16(1));
                // `pc` stays here, so the thread makes one training attempt every 16 ticks until
                // the count is reached. TrainOrMorphUpTo, in contrast, tries once and moves on.
                return wait(WAIT_SHORT);
            }
            return next();
        case 0x40:  // Call
            // Dropping the oldest entry keeps the innermost returns right; it is the outermost
            // return that gets lost.
            if (call_stack.size() >= CALL_STACK_CAP) call_stack.erase(call_stack.begin());
            // For a Call at the end of the script this index equals the list size, and returning
            // to it ends the thread.
            call_stack.push_back(pc + 1);
            return go(ins.u16(0));
        case 0x41:  // Return
            // A Return without a matching Call is passed over.
            if (call_stack.empty()) return next();
            pc = call_stack.back();
            call_stack.pop_back();
            return true;
        case 0x42: {  // AttackIfStronger
            const std::size_t ours = military_ids(world).size();
            std::size_t theirs = 0;
            for (const SimUnit& u : world.units)
                theirs += u.alive && u.owner != player && !is_building(world, u.unit_type);
            // Equal numbers do not attack. The jump is taken only together with the attack, and
            // without the pause that follows AttackNow.
            if (ours > theirs) {
                launch_attack(world, target, false);
                return go(ins.u16(0));
            }
            return next();
        }
        case 0x43:  // BuildStaticDefence
            if (valid_player)
                (void)try_build(player, world, world.players[player].race == Race::Vedadod ? CANNON : CREEP_COLONY);
            return next();
        case 0x44: {  // JumpIfResourcesLow
            // Sums over the whole map, whoever owns the field: a total of 7499 jumps, 7500 does
            // not.
            std::int64_t left = 0;
            for (const SimUnit& u : world.units)
                if (u.alive && resource_field(u.unit_type)) left += u.resource_amount;
            if (left < RESOURCES_LOW) return go(ins.u16(0));
            return next();
        }
        case 0x45:  // BuildUpTo
            if (count_of(world, player, ins.u16(1)) < ins.u8(0)) (void)try_build(player, world, ins.u16(1));
            return next();
        case 0x46:  // TrainOrMorphUpTo
            if (have(world, player, ins.u16(1)) < ins.u8(0)) (void)try_train_or_morph(world, ins.u16(1));
            return next();
        case 0x47:  // WaitResearch
            // The list is worked on by `start_pending_research` at the end of an update, after the
            // instructions, so this has to be polled across steps.
            if (!pending_research.empty()) return wait(WAIT_LONG);
            return next();
        case 0x48:  // Fork
            // The child runs its first instructions in this same update, because `update_in` steps
            // the children after this thread's own loop. A refused fork gives no sign to the
            // script.
            spawn_thread(ins.u16(0));
            return next();
        case 0x49:  // JumpAfterSeconds
            // Same rounding as the minute test: an operand of 90 jumps from tick 2160 on.
            if (n_ops >= 2 && world.tick / SECOND_TICKS >= ins.u16(0)) return go(ins.u16(1));
            return next();
        case 0x4b:  // SetMax
            if (n_ops >= 2) max_counts[ins.u16(1)] = ins.u8(0);
            return next();
        case 0x4c:  // TrainUpToPaced
            // Comes back sooner after a successful attempt, 16 ticks, than after a failed one, 24
            // ticks, and repeats until the count is reached.
            if (have(world, player, ins.u16(1)) < ins.u8(0))
                return wait(try_train(world, ins.u16(1)) ? WAIT_SHORT : WAIT_LONG);
            return next();
        case 0x4d:  // QuickAttack
            // A persistent thread attacks every time and uses no credit. Otherwise each attack
            // takes one, so a credit of 2 allows two quick attacks and further ones are passed
            // over.
            if (persistent || attack_credit > 0) {
                launch_attack(world, target, true);
                if (!persistent && attack_credit > 0) --attack_credit;
            }
            return next();
        case 0x4e:  // WaitQueued
            if (have(world, player, ins.u16(1)) < ins.u8(0)) return wait(WAIT_LONG);
            return next();
        case 0x4f:  // SetAttackCredit
            if (!persistent) attack_credit = ins.u8(0);
            return next();
        case 0x50:  // SetGuardPoint
            // Stored as it is now: later changes of the location do not move the guard point.
            // PatrolGuardPoint does nothing until this has run.
            guard_point = location_center(world.units);
            return next();
        case 0x51:  // PatrolGuardPoint
            if (guard_point)
                for (const std::uint32_t id : military_ids(world))
                    (void)noted(world.issue(id, Order::Patrol{*guard_point, *guard_point, true}));
            return next();
        case 0x52:  // TopUpResources
            top_up_resources(world);
            return next();
        case 0x53: {  // SendUnitsOfType
            if (!target) return next();
            const auto ids = own_ids(world, player, [&](const SimUnit& u) {
                return u.unit_type == ins.u16(2) && !is_building(world, u.unit_type);
            });
            const auto len = static_cast<std::int64_t>(ids.size());
            // Sends all but the first operand's number, at least the second operand's, and never
            // more than exist. With operands 3 and 5, ten units send 7, six send 5 and four send
            // 4. Signed values are needed because the difference may drop below zero.
            const std::int64_t k = std::min(std::max({len - ins.u8(0), std::int64_t{ins.u8(1)}, std::int64_t{0}}), len);
            for (std::int64_t i = 0; i < k; ++i) (void)noted(world.issue(ids[static_cast<std::size_t>(i)], Order::AttackMove{*target}));
            return next();
        }
        case 0x54:  // JumpIfShort
            // A shortage of either resource is enough to jump.
            if (valid_player && (world.players[player].minerals < ins.u16(0) || world.players[player].gas < ins.u16(1)))
                return go(ins.u16(2));
            return next();
        case 0x55:  // BoardTransport
            if (const auto b = nearest_transport(player, world)) {
                // The transport must not be told to board itself. The ids are in unit order, so
                // the cut below keeps the first 8.
                auto ids = own_ids(world, player, [&](const SimUnit& u) { return u.id != *b && !is_building(world, u.unit_type); });
                if (ids.size() > BOARD_CAP) ids.resize(BOARD_CAP);
                for (const std::uint32_t id : ids) (void)noted(world.issue(id, Order::EnterTransport{*b}));
            }
            return next();
        case 0x56:  // UnloadAll
            for (const std::uint32_t id : own_ids(world, player, [&](const SimUnit& u) {
                     const UnitType* r = world.unit_type_record(u.unit_type);
                     return r && r->space_provided > 0;
                 })) {
                (void)noted(world.issue(id, Order::Unload{}));
            }
            return next();
        case 0x59:  // NukeLocation
            if (const SimUnit* g = first_of_type(world, player, GHOST)) {
                const Point c = location_center(world.units);
                (void)noted(world.launch_nuke(g->id, c.x, c.y));
            }
            return next();
        case 0x5b: {  // MarkDeadEnds
            const std::size_t regions = world.region_map.regions.size();
            for (std::size_t r = 0; r < regions; ++r) {
                const std::uint8_t* s = own_state(world, player, r);
                // Overwrites states 0 to 3 only, which includes the busy states 1 and 2; 4 and
                // above stay. A null state passes the test, but `set_region_state` then has
                // nothing to write.
                if ((!s || *s <= DEAD_END_MAX_STATE) && world.region_map.regions[r].neighbours.size() <= 1)
                    set_region_state(world, player, static_cast<std::uint32_t>(r), REGION_DEAD_END);
            }
            return next();
        }
        case 0x5c: {  // MarkOwnRegions
            // The set keeps one entry per region however many units stand there, and writes them
            // in ascending order.
            std::set<std::uint32_t> held;
            any_own(world, player, [&](const SimUnit& u) {
                const Point p = pixel_of(u);
                if (const auto r = region_at_tile(world, p.x, p.y)) held.insert(*r);
                return false;
            });
            for (const std::uint32_t r : held) set_region_state(world, player, r, REGION_CLEAR);
            return next();
        }
        case 0x5d: {  // JumpIfOtherOwns
            const bool owned = std::ranges::any_of(world.units, [&](const SimUnit& u) {
                return u.alive && u.owner != player && u.unit_type == ins.u16(0);
            });
            if (n_ops >= 2 && owned) return go(ins.u16(1));
            return next();
        }
        case 0x5e: {  // JumpIfEnemyRich
            for (std::size_t e = 0; e < world.players.size(); ++e) {
                // The range test must come before the team comparison, which indexes the list with
                // `player`.
                if (e == player || !valid_player || world.players[e].team == world.players[player].team) continue;
                const sim::Player& p = world.players[e];
                if (n_ops >= 3 && p.minerals >= ins.u16(0) && p.gas >= ins.u16(1)) return go(ins.u16(2));
                // Only the first player of another team is looked at; a richer one further down
                // the list does not count.
                break;
            }
            return next();
        }
        case 0x5f: {  // JumpOnTownFlag
            const std::uint16_t f = town_started ? 1 : 0, v = ins.u16(1);
            // With the second operand at 1, mode 0 jumps while the town has not started. With it
            // at 0, mode 1 jumps once it has. Other modes never jump.
            if (n_ops >= 3 && ((ins.u16(0) == 0 && v > f) || (ins.u16(0) == 1 && v < f))) return go(ins.u16(2));
            return next();
        }
        case 0x61:  // FinishIfMarked
            if (finish_mark) {
                done = true;
                return false;
            }
            return next();
        case 0x62:  // SetFinishMark
            finish_mark = true;
            return next();
        case 0x63:  // WaitRegionsQuiet
            if (attack_cooldown_until != 0 && world.tick < attack_cooldown_until) {
                // Sleeps exactly to the end of the cooldown instead of polling, and leaves `pc`
                // here so that the next block runs on waking. A cooldown ending at tick 1000 wakes
                // the thread at 1000.
                wake_tick = attack_cooldown_until;
                return false;
            }
            // The cooldown has run out: the busy marks are wiped even if they are still set, and 0
            // stands again for no cooldown.
            if (attack_cooldown_until != 0) {
                clear_busy_regions(world, player);
                attack_cooldown_until = 0;
                return next();
            }
            // Without a cooldown there is no known end, so the thread polls until nothing in the
            // list is busy.
            if (any_busy_region(world, player)) return wait(WAIT_SHORT);
            return next();
        case 0x64:  // ShortNextCooldown
            short_cooldown = true;
            return next();
        case 0x65:  // WanderIdle
            wander_idle(world);
            return next();
        case 0x67:  // CastWebAtLocation
        case 0x68: {  // CastRecallAtLocation
            const bool web = ins.opcode == 0x67;
            const Point c = location_center(world.units);
            for (const std::uint32_t id : own_ids(world, player, [&](const SimUnit& u) {
                     return u.unit_type == (web ? CORSAIR : ARBITER);
                 })) {
                (void)noted(world.cast(id, web ? sim::Spell::DisruptionWeb : sim::Spell::Recall, sim::SpellTarget::point(c.x, c.y)));
            }
            return next();
        }
        case 0x69:  // SetSeed
            // The seed replaces the whole 64-bit state, so the same seed gives the same later
            // draws for JumpRandom and WanderIdle. An operand of another kind leaves the generator
            // as it was.
            if (n_ops >= 1 && ins.operands[0].kind == AiOperandKind::U32) rng = ins.operands[0].value;
            return next();
        case 0x6a:  // JumpIfOwned
            if (n_ops >= 2 && count_of(world, player, ins.u16(0)) > 0) return go(ins.u16(1));
            return next();
        case 0x6c:  // SpawnUnit
            spawn_unit(world, ins.u16(0), ins.u16(1), ins.u16(2));
            return next();
        case 0x6d:  // NukePoint
            if (const SimUnit* g = first_of_type(world, player, GHOST)) (void)noted(world.launch_nuke(g->id, ins.u16(0), ins.u16(1)));
            return next();
        case 0x6e:  // AlertAllies
            if (valid_player && player < world.player_regions.size()) {
                // A copy, so that writing to the allies' lists cannot disturb the one being read.
                const std::vector<std::uint8_t> mine = world.player_regions[player];
                for (std::size_t p = 0; p < world.players.size(); ++p) {
                    if (p == player || world.players[p].team != world.players[player].team) continue;
                    // Any nonzero state of this player becomes 4 for each ally, whatever the ally
                    // had there before.
                    for (std::size_t r = 0; r < mine.size(); ++r)
                        if (mine[r] != 0) set_region_state(world, static_cast<std::uint8_t>(p), static_cast<std::uint32_t>(r), REGION_ALERT);
                }
            }
            return next();
        case 0x70:  // JumpIfFewTownHalls
            if (n_ops >= 2 && town_halls(player, world.units) < ins.u16(0)) return go(ins.u16(1));
            return next();
        default:  // the no-ops, TextNote, and every opcode from 0x72 on
            // Moving on matters here: a `pc` left in place would run the same opcode until the cap
            // in every update.
            return next();
    }
}

void CampaignAi::top_up_resources(World& world) {
    if (player >= world.players.size()) return;
    // Granted through recorded cheat actions, so replays and loaded saves grant alike.
    const bool minerals = world.players[player].minerals < TOP_UP_BELOW;
    // Both shortages are judged before anything is granted, so one grant cannot affect the other
    // decision.
    const bool gas = world.players[player].gas < TOP_UP_BELOW;
    // Four grants of 500 take 499 minerals to 2499; a player with exactly 500 gets none.
    for (int k = 0; minerals && k < TOP_UP_ACTS; ++k) (void)noted(replay::apply_act(world, sim::RecAct::Cheat{player, CHEAT_MINERALS}));
    for (int k = 0; gas && k < TOP_UP_ACTS; ++k) (void)noted(replay::apply_act(world, sim::RecAct::Cheat{player, CHEAT_GAS}));
}

void CampaignAi::spawn_unit(World& world, std::uint16_t unit_type, std::int32_t x, std::int32_t y) {
    if (player >= world.players.size() || !world.unit_type_record(unit_type)) return;
    (void)noted(replay::apply_act(world, sim::RecAct::AiSpawn{player, unit_type, x, y}));
}

void CampaignAi::wander_idle(World& world) {
    // The thread's own generator: a World draw would be state that no recorded action carries.
    const std::int64_t w = std::max<std::int64_t>(std::int64_t{world.terrain.width} * 32, 1);
    // The lower bound of 1 keeps the remainder below from dividing by zero on a map without size.
    // With 32 pixels to a tile, 128 tiles give values from 0 to 4095.
    const std::int64_t h = std::max<std::int64_t>(std::int64_t{world.terrain.height} * 32, 1);
    for (const std::uint32_t id : own_ids(world, player, [](const SimUnit& u) { return u.order.is<Order::Idle>(); })) {
        // Two draws per unit, x before y, with the units in unit order. Changing that order would
        // send units elsewhere and shift every later draw of this thread.
        const auto x = static_cast<std::int32_t>((next_random() >> 32) % static_cast<std::uint64_t>(w));
        const auto y = static_cast<std::int32_t>((next_random() >> 32) % static_cast<std::uint64_t>(h));
        (void)noted(world.issue(id, Order::Move{{x, y}}));
    }
}

}  // namespace vornakel::aiscript
