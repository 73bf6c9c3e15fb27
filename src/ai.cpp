/*
 * Plays the computer opponents of a match. Once per tick step_match starts requested campaign
 * scripts and updates them, then updates the simple AIs of players without a script, and steps the
 * world last. A simple AI acts every 12 ticks: it gathers a Cycle, then runs mining, supply,
 * workers or build order, spending, training, defence and attack waves over it, in that order. The
 * steps share the Cycle's counts and the AI's timers, so a building ordered early in a cycle holds
 * back later ones.
 */
#include "ai.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <tuple>

#include "replay.hpp"
#include "sim/production.hpp"
#include "sim/unit_kinds.hpp"
#include "sim/world.hpp"
#include "tech.hpp"

namespace vornakel::ai {

namespace {

using sim::Order;
using sim::Point;
using sim::Race;
using sim::SimUnit;
using sim::World;

constexpr std::uint64_t CYCLE_TICKS = 12;
constexpr std::uint64_t BUILD_PAUSE = 24;
constexpr std::uint64_t DEFENCE_PAUSE = 96;
constexpr std::uint64_t WAVE_PAUSE = 1200;
constexpr std::uint64_t WAVE_RECHECK = 240;
constexpr std::uint64_t LATE_WORKERS_TICK = 2400;
constexpr std::int32_t FREE_SUPPLY_LOW = 6;  // half-units
constexpr std::int32_t SPEND_MINERALS = 350;
constexpr std::int32_t TRAIN_MINERALS = 150;
// Compared with `<=`: an army of 39 still trains and one of 40 does not. It has to stay above the
// largest wave size, 24, or full waves could never gather.
constexpr std::size_t ARMY_CAP = 39;
// In squared pixels, so positions must go through pixel() before they are compared with it.
constexpr std::uint64_t DEFENCE_RANGE_SQ = 640 * 640;
constexpr std::uint8_t GAS_CARGO = 2;
constexpr std::uint8_t DEFEAT_CHEAT = 13;
constexpr Point NO_TARGET{64, 64};

constexpr std::uint16_t MARINE = 0, TANK = 5, FAB = 7, LARVA = 35, EGG = 36, SKITTER = 37,
                        SPITTER = 38, DRONE = 41, OVERLORD = 42, PROBE = 64, VANGUARD = 65,
                        STRIDER = 66;
constexpr std::uint16_t REFINERY = 110, EXTRACTOR = 149, ASSIMILATOR = 157;
constexpr std::uint16_t DEPOT = 109, BARRACKS = 111, ACADEMY = 112, FACTORY = 113, STARPORT = 114,
                        ENGINEERING_BAY = 122;
constexpr std::uint16_t HATCHERY = 131, LAIR = 132, HIVE = 133, SPITTER_DEN = 135,
                        SPAWNING_POOL = 142;
constexpr std::uint16_t PYLON = 156, GATEWAY = 160, CYBERNETICS_CORE = 164, FORGE = 166,
                        STARGATE = 167;

bool is_worker(std::uint16_t t) { return t == FAB || t == DRONE || t == PROBE; }

// The types trained or morphed for the army (0, 5, 37, 38, 65, 66) must be listed here, or the
// army cap, the defence and the waves would overlook them.
bool is_army(std::uint16_t t) {
    switch (t) {
        case 0: case 1: case 2: case 3: case 5: case 8: case 12: case 30: case 32: case 37:
        case 38: case 39: case 43: case 44: case 61: case 62: case 63: case 65: case 66: case 67:
        case 68: case 70: case 72: case 83: case 103:
            return true;
        default:
            return false;
    }
}

std::int32_t pixel(std::int32_t fixed) { return sim::fixed_to_px(fixed); }

// Squares summed without overflow: saturates far off the map instead of wrapping.
std::uint64_t distance_sq(std::int64_t dx, std::int64_t dy) {
    const auto sq = [](std::int64_t d) {
        const std::uint64_t a = d < 0 ? static_cast<std::uint64_t>(-d) : static_cast<std::uint64_t>(d);
        return a * a;  // |d| < 2^32
    };
    // Each square fits 64 bits but their sum may not, hence the test against the room left above y
    // before adding.
    const std::uint64_t x = sq(dx), y = sq(dy);
    return x > std::numeric_limits<std::uint64_t>::max() - y ? std::numeric_limits<std::uint64_t>::max()
                                                            : x + y;
}

// What one cycle reads, gathered in one pass: the player's live units in unit order, their
// counts by type, and the mineral fields with minerals left. Commands of the cycle change no
// unit's owner, life or place and create nothing; a morph changes one type, and `morphed`
// follows it, so the counts stay those of a fresh pass.
struct Cycle {
    const World& world;
    std::uint8_t player;
    // Ascending indices into world.units, not pointers or ids; they hold only while no unit is
    // added to or removed from that vector.
    std::vector<std::size_t> own;
    std::vector<std::size_t> fields;
    std::array<std::size_t, sim::UNIT_TYPES> counts{};

    Cycle(const World& w, std::uint8_t p) : world(w), player(p) {
        for (std::size_t i = 0; i < w.units.size(); ++i) {
            const SimUnit& u = w.units[i];
            if (!u.alive) continue;
            if (u.owner == p) {
                own.push_back(i);
                // Unfinished buildings count too, so the build order moves on as soon as a
                // building exists and does not order a second one.
                if (u.unit_type < counts.size()) ++counts[u.unit_type];
            }
            // Stands outside the owner test because mineral fields are gathered whoever owns them.
            if (sim::is_mineral_field(u.unit_type) && u.resource_amount > 0) fields.push_back(i);
        }
    }

    std::size_t count(std::uint16_t type) const { return type < counts.size() ? counts[type] : 0; }

    void morphed(std::uint16_t from, std::uint16_t to) {
        // The test for 0 keeps the unsigned count from wrapping.
        if (from < counts.size() && counts[from] > 0) --counts[from];
        if (to < counts.size()) ++counts[to];
    }

    // Returns the match with the lowest index, or null. The units are read live, so a type or
    // order changed earlier in the cycle is seen here.
    template <typename Pred>
    const SimUnit* first_own(Pred pred) const {
        for (const std::size_t i : own) {
            if (pred(world.units[i])) return &world.units[i];
        }
        return nullptr;
    }

    const SimUnit* first_larva() const {
        return first_own([](const SimUnit& u) { return u.unit_type == LARVA; });
    }

    std::vector<std::uint32_t> army(bool idle_only) const {
        std::vector<std::uint32_t> ids;
        for (const std::size_t i : own) {
            const SimUnit& u = world.units[i];
            if (!is_army(u.unit_type)) continue;
            if (idle_only && !u.order.is<Order::Idle>() && !u.order.is<Order::Stop>()) continue;
            ids.push_back(u.id);
        }
        return ids;
    }

    // Another player's live unit; allies count only when both players are in the list.
    bool enemy(const SimUnit& u) const {
        // Owners outside the player list pass as enemies, so callers looking for something to
        // attack must also skip resource types.
        if (!u.alive || u.owner == player) return false;
        const std::size_t n = world.players.size();
        if (u.owner < n && player < n && world.players[u.owner].team == world.players[player].team) {
            return false;
        }
        return true;
    }
};

// The steps of a cycle over its gathered state.

void mine(World& world, const Cycle& c) {
    // Only the first finished gas building with gas left is staffed; further ones get no workers
    // from here.
    const SimUnit* gas = c.first_own([](const SimUnit& u) {
        return u.completed && sim::is_gas_building(u.unit_type) && u.resource_amount > 0;
    });
    const std::uint32_t gas_id = gas ? gas->id : 0;
    const Order to_gas = Order::Gather{gas_id};
    const auto on_building = [&](const SimUnit& u) {
        // The test of gas comes first because gas_id is 0 when there is no such building, and 0
        // must not match a worker's last resource.
        return gas && (u.last_resource == gas_id || u.order == to_gas);
    };

    std::size_t on_gas = 0;
    struct Candidate {
        bool busy;
        std::int32_t cargo;
        std::uint32_t id;
    };
    std::vector<Candidate> candidates;
    for (const std::size_t i : c.own) {
        const SimUnit& u = world.units[i];
        if (!is_worker(u.unit_type)) continue;
        // Workers carrying gas or tied to the building are left alone, so they are neither sent to
        // minerals nor sent to gas again.
        if (u.carried_kind == GAS_CARGO || on_building(u)) {
            if (gas) ++on_gas;
            continue;
        }
        candidates.push_back({!u.order.is<Order::Idle>(), u.carried_amount, u.id});
    }
    // Since false sorts before true, an idle worker with cargo 8 comes before a busy one with
    // cargo 0. The id settles ties, which keeps the choice the same on every run.
    std::ranges::sort(candidates, [](const Candidate& a, const Candidate& b) {
        return std::tie(a.busy, a.cargo, a.id) < std::tie(b.busy, b.cargo, b.id);
    });

    // Tops the building up to three workers: with one already on gas, two more go. Busy candidates
    // may be taken when idle ones run out.
    if (gas && on_gas < 3) {
        const std::size_t sent = std::min(3 - on_gas, candidates.size());
        for (std::size_t k = 0; k < sent; ++k) (void)world.issue(candidates[k].id, to_gas);
    }
    for (const Candidate& cand : candidates) {
        // Idle candidates are sorted to the front, so nothing after the first busy one needs a
        // field.
        if (cand.busy) break;
        const SimUnit* worker = world.unit(cand.id);
        // The order is read again because the gas loop above may just have given this worker one,
        // while cand.busy still holds the earlier state.
        if (!worker || !worker->order.is<Order::Idle>()) continue;
        const SimUnit* field = nullptr;
        std::uint64_t best = 0;
        for (const std::size_t i : c.fields) {
            const SimUnit& f = world.units[i];
            // Both positions are in the same fixed-point units, so the distances compare correctly
            // without conversion to pixels.
            const std::uint64_t d = distance_sq(std::int64_t{f.x} - worker->x,
                                                std::int64_t{f.y} - worker->y);
            if (!field || d < best) {
                field = &f;
                best = d;
            }
        }
        if (field) (void)world.issue(cand.id, Order::Gather{field->id});
    }
}

// Tries to start one building, by morphing a finished source building or by sending a worker. It
// indexes world.players with ai.player, which must therefore be in the list; update checks that
// beforehand.
void build(SimpleAi& ai, World& world, Cycle& c, std::uint16_t building) {
    const std::uint64_t t = world.tick;
    // The pause runs from the last accepted order only, so a refused attempt can be repeated next
    // cycle. After an order at tick 240, the cycle at 252 builds nothing and the one at 264 may.
    if (t < ai.last_build_tick + BUILD_PAUSE || !ai.home) return;
    if (!world.has_requirements(ai.player, building)) return;
    const UnitType* record = world.unit_type_record(building);
    const sim::Player& p = world.players[ai.player];
    if (!record || p.minerals < record->mineral_cost || p.gas < record->gas_cost) return;

    if (const auto source = sim::building_morph_source(building)) {
        const SimUnit* from = c.first_own(
            [&](const SimUnit& u) { return u.completed && u.unit_type == *source; });
        if (from) {
            if (world.morph_building(from->id, building)) {
                ai.last_build_tick = t;
                // Without this, later steps of the same cycle would still count the old type.
                c.morphed(*source, building);
            }
            // Once a source building is found, no worker is tried, even if the morph was refused.
            return;
        }
    }
    const auto spot = world.find_build_spot(ai.player, building, ai.home->x, ai.home->y);
    if (!spot) return;
    // Idle workers first, then the emptiest; the earlier unit on ties.
    const SimUnit* builder = nullptr;
    const auto key = [](const SimUnit& w) {
        return std::pair(!w.order.is<Order::Idle>(), w.carried_amount);
    };
    for (const std::size_t i : c.own) {
        const SimUnit& u = world.units[i];
        if (is_worker(u.unit_type) && (!builder || key(u) < key(*builder))) builder = &u;
    }
    if (!builder) return;
    if (world.issue(builder->id, Order::Build{building, *spot})) ai.last_build_tick = t;
}

// Returns whether a build spot exists, not whether anything was ordered. True keeps the build
// order waiting at the gas step, for example until there are enough minerals; false lets it pass
// on to the next building.
bool gas_step(SimpleAi& ai, World& world, Cycle& c, std::uint16_t gas) {
    if (!ai.home || !world.find_build_spot(ai.player, gas, ai.home->x, ai.home->y)) return false;
    build(ai, world, c, gas);
    return true;
}

void train(World& world, const Cycle& c, std::uint16_t unit_type) {
    const auto info = tech::build_info(unit_type);
    if (!info) return;
    std::optional<std::pair<std::size_t, std::uint32_t>> best;  // (load, id)
    for (const std::size_t i : c.own) {
        const SimUnit& u = world.units[i];
        if (!u.completed || u.unit_type != info->producer) continue;
        // A producer that is not idle counts as one more than its queue, so a busy one with a
        // single queued entry has load 2 and is passed over.
        const std::size_t load = u.production_queue.size() + (u.order.is<Order::Idle>() ? 0 : 1);
        if (load >= 2) continue;
        // Pairs compare by load first, then id: load 0 with id 9 beats load 1 with id 4.
        if (!best || std::pair(load, u.id) < *best) best = std::pair(load, u.id);
    }
    if (best) (void)world.train(best->second, unit_type);
}

// Morphs the first larva; whether the World took it.
bool morph_larva(World& world, Cycle& c, std::uint16_t unit_type) {
    // Looked up afresh on each call, so a second morph in the same cycle finds another larva once
    // the first has changed type.
    const SimUnit* larva = c.first_larva();
    if (!larva || !world.morph(larva->id, unit_type)) return false;
    c.morphed(LARVA, EGG);
    return true;
}

}  // namespace

// Returns ids only and gives no orders, as do gather and attack; gather keeps just the units that
// are idle or stopped.
std::vector<std::uint32_t> SimpleAi::army(std::span<const SimUnit> units) const {
    std::vector<std::uint32_t> ids;
    for (const SimUnit& u : units) {
        if (u.alive && u.owner == player && is_army(u.unit_type)) ids.push_back(u.id);
    }
    return ids;
}

std::vector<std::uint32_t> SimpleAi::gather(std::span<const SimUnit> units) const {
    std::vector<std::uint32_t> ids;
    for (const SimUnit& u : units) {
        if (u.alive && u.owner == player && is_army(u.unit_type) &&
            (u.order.is<Order::Idle>() || u.order.is<Order::Stop>())) {
            ids.push_back(u.id);
        }
    }
    return ids;
}

std::vector<std::uint32_t> SimpleAi::attack(std::span<const SimUnit> units) const {
    return army(units);
}

// This and the try_ methods below each gather a fresh Cycle and run one step, without touching
// next_update_tick. Building through them still obeys the shared build pause.
void SimpleAi::keep_workers_mining(World& world) const { mine(world, Cycle(world, player)); }

void SimpleAi::try_build(World& world, std::uint16_t building) {
    Cycle c(world, player);
    build(*this, world, c, building);
}

bool SimpleAi::try_gas(World& world) {
    Cycle c(world, player);
    return gas_step(*this, world, c, ASSIMILATOR);
}

void SimpleAi::try_train(World& world, std::uint16_t unit_type) const {
    train(world, Cycle(world, player), unit_type);
}

void SimpleAi::try_morph(World& world) const {
    Cycle c(world, player);
    (void)morph_larva(world, c, SKITTER);
}

void SimpleAi::update(World& world, std::optional<Point> target) {
    if (player >= world.players.size()) return;
    const std::uint64_t t = world.tick;
    if (t < next_update_tick) return;
    // Set before any work, so the early returns below also wait the full 12 ticks.
    next_update_tick = t + CYCLE_TICKS;

    Cycle c(world, player);
    if (!world.players[player].defeated && c.own.empty()) {
        // Through the act log, so that replays and loaded saves see the defeat too.
        (void)replay::apply_act(world, sim::RecAct::Cheat{player, DEFEAT_CHEAT});
        return;
    }
    // Taken once from the first finished town hall, in pixels, and not changed by later cycles
    // even if that hall is lost. Until it is set there is no building, defence or rallying.
    if (!home) {
        if (const SimUnit* hall = c.first_own([](const SimUnit& u) {
                return u.completed && sim::is_town_hall(u.unit_type);
            })) {
            home = Point{pixel(hall->x), pixel(hall->y)};
        }
    }
    mine(world, c);

    const Race race = world.players[player].race;
    // Supply.
    if (world.supply_cap(player) - world.supply_used(player) <= FREE_SUPPLY_LOW) {
        // An unfinished supply provider blocks another one, since its supply is still to come.
        const auto incomplete = [&](std::uint16_t type) {
            return c.first_own([&](const SimUnit& u) { return u.unit_type == type && !u.completed; });
        };
        if (race == Race::Vare) {
            // An egg's type does not show what it will become, so any egg at all holds back a new
            // overlord.
            if (c.count(EGG) == 0 && !incomplete(OVERLORD)) (void)morph_larva(world, c, OVERLORD);
        } else if (race == Race::Veveda) {
            if (!incomplete(DEPOT)) build(*this, world, c, DEPOT);
        } else if (race == Race::Vedadod) {
            if (!incomplete(PYLON)) build(*this, world, c, PYLON);
        }
    }

    // Workers, or else the build order. A gas step holds only where a geyser is free.
    const std::size_t worker_target = t < LATE_WORKERS_TICK ? 12 : 18;
    const auto gas = [&](std::uint16_t type) {
        return c.count(type) == 0 && gas_step(*this, world, c, type);
    };
    const auto missing = [&](std::uint16_t type) { return c.count(type) == 0; };
    const auto try_building = [&](std::uint16_t type) { build(*this, world, c, type); };
    // Below the target the whole build order waits, while spending and training go on. The target
    // rises from 12 to 18 at tick 2400, so a build order already under way can pause again there.
    if (c.count(FAB) + c.count(DRONE) + c.count(PROBE) < worker_target) {
        if (race == Race::Vare) {
            (void)morph_larva(world, c, DRONE);
        } else if (race == Race::Veveda) {
            train(world, c, FAB);
        } else if (race == Race::Vedadod) {
            train(world, c, PROBE);
        }
    } else if (race == Race::Veveda) {
        // Each chain stops at its first missing building, affordable or not, so the order of the
        // branches is the build order. An empty body means the gas step has used this turn.
        if (missing(BARRACKS)) try_building(BARRACKS);
        else if (gas(REFINERY)) {}
        else if (missing(ACADEMY)) try_building(ACADEMY);
        else if (missing(FACTORY)) try_building(FACTORY);
        else if (missing(ENGINEERING_BAY)) try_building(ENGINEERING_BAY);
        else if (missing(STARPORT)) try_building(STARPORT);
    } else if (race == Race::Vare) {
        if (missing(SPAWNING_POOL)) try_building(SPAWNING_POOL);
        else if (gas(EXTRACTOR)) {}
        else if (missing(SPITTER_DEN)) try_building(SPITTER_DEN);
        else if (missing(LAIR)) try_building(LAIR);
    } else if (race == Race::Vedadod) {
        if (c.count(PYLON) < 2) try_building(PYLON);
        else if (missing(GATEWAY)) try_building(GATEWAY);
        else if (gas(ASSIMILATOR)) {}
        else if (missing(CYBERNETICS_CORE)) try_building(CYBERNETICS_CORE);
        else if (missing(FORGE)) try_building(FORGE);
        else if (missing(STARGATE)) try_building(STARGATE);
    }

    // Spending: more production once minerals pile up.
    if (world.players[player].minerals >= SPEND_MINERALS) {
        // Needs at least one, so the first comes from the build order, and stops at three: with
        // two barracks a third is tried. It shares the build pause, so nothing happens here if a
        // building was ordered earlier this cycle.
        const auto one_or_two = [](std::size_t n) { return n >= 1 && n <= 2; };
        if (race == Race::Veveda && one_or_two(c.count(BARRACKS))) {
            try_building(BARRACKS);
        } else if (race == Race::Vedadod && one_or_two(c.count(GATEWAY))) {
            try_building(GATEWAY);
        } else if (race == Race::Vare &&
                   one_or_two(c.count(HATCHERY) + c.count(LAIR) + c.count(HIVE))) {
            try_building(HATCHERY);
        }
    }

    // Army training.
    if (c.army(false).size() <= ARMY_CAP && world.players[player].minerals >= TRAIN_MINERALS) {
        if (race == Race::Veveda) {
            // The tank is asked for first and so gets first claim on the minerals; the mineral
            // threshold is not tested again before the marine.
            if (c.count(FACTORY) > 0) train(world, c, TANK);
            train(world, c, MARINE);
        } else if (race == Race::Vedadod) {
            if (c.count(CYBERNETICS_CORE) > 0) train(world, c, STRIDER);
            train(world, c, VANGUARD);
        } else if (race == Race::Vare) {
            if (c.count(SPITTER_DEN) > 0) {
                // If the World refuses the spitter, the larva is offered as a skitter in the same
                // cycle.
                if (!morph_larva(world, c, SPITTER)) (void)morph_larva(world, c, SKITTER);
            } else if (c.count(SPAWNING_POOL) > 0) {
                (void)morph_larva(world, c, SKITTER);
            }
        }
    }

    // Defence: the first intruder near home draws the whole army; then no wave this cycle.
    if (home) {
        // The first match in unit order, which need not be the nearest one.
        const SimUnit* intruder = nullptr;
        for (const SimUnit& u : world.units) {
            if (!c.enemy(u) || sim::is_resource_type(u.unit_type)) continue;
            const std::int64_t dx = std::int64_t{pixel(u.x)} - home->x;
            const std::int64_t dy = std::int64_t{pixel(u.y)} - home->y;
            if (distance_sq(dx, dy) <= DEFENCE_RANGE_SQ) {
                intruder = &u;
                break;
            }
        }
        if (intruder) {
            // While an intruder stays near, this return also holds back waves and rallying. With
            // the army sent at tick 480, cycles up to 564 end here and the one at 576 sends it
            // again.
            if (t < last_defence_tick + DEFENCE_PAUSE) return;
            last_defence_tick = t;
            const Point at{pixel(intruder->x), pixel(intruder->y)};
            for (const std::uint32_t id : c.army(false)) (void)world.issue(id, Order::AttackMove{at});
            return;
        }
    }

    // Attack waves of growing size.
    if (t < next_wave_tick) return;
    // Needs 6, 10, 14, 18 and 22 units for the first five waves, then 24 for every later one.
    // Widening before the multiplication keeps a high wave number from overflowing.
    const std::uint64_t needed = 6 + std::min<std::uint64_t>(4 * std::uint64_t{wave}, 18);
    if (c.army(false).size() >= needed) {
        next_wave_tick = t + WAVE_PAUSE;
        ++wave;
        // Used only if the caller gave no target and the search below finds no finished enemy unit
        // or building.
        Point at = NO_TARGET;
        if (target) {
            at = *target;
        } else {
            for (const SimUnit& u : world.units) {
                if (c.enemy(u) && u.completed && !sim::is_resource_type(u.unit_type)) {
                    at = Point{pixel(u.x), pixel(u.y)};
                    break;
                }
            }
        }
        // The whole army goes, including units beyond the needed number and those busy with other
        // orders.
        for (const std::uint32_t id : c.army(false)) (void)world.issue(id, Order::AttackMove{at});
        return;
    }
    // Too few units: look again after 240 ticks instead of the 1200 that follow a wave, and
    // meanwhile move idle units forward.
    next_wave_tick = t + WAVE_RECHECK;
    if (!home || !target) return;
    // A sixth of the way towards the target; lies between the two, so it fits 32 bits.
    const auto toward = [](std::int32_t from, std::int32_t to) {
        // From 600 towards 3000 gives 600 + 2400 / 6 = 1000; from 3000 towards 600 gives 2600. The
        // difference is taken in 64 bits because it may not fit 32.
        return static_cast<std::int32_t>(from + (std::int64_t{to} - from) / 6);
    };
    const Point rally{toward(home->x, target->x), toward(home->y, target->y)};
    for (const std::uint32_t id : c.army(true)) (void)world.issue(id, Order::Move{rally});
}

void start_requested_scripts(const World& world, MatchScripts& scripts) {
    if (!world.triggers) return;
    for (const TriggerScriptRequest& r : scripts.requests.take(world.triggers->script_requests, scripts.generation)) {
        // A request is dropped while the same script still runs for the same player; once that one
        // has finished, it can be started again.
        const auto running = std::any_of(scripts.ais.begin(), scripts.ais.end(), [&](const aiscript::CampaignAi& a) {
            return a.player == r.player && a.script == r.script && !a.finished();
        });
        // The player number is narrowed to 8 bits below, where 256 would turn into player 0.
        if (running || r.player > std::numeric_limits<std::uint8_t>::max()) continue;
        // The expansion's set serves an id the main set lacks or holds no code for.
        const AiScriptId id = ai_script_id(r.script);
        const AiScript* script = world.game_data->aiscript.get(id);
        if (!script || script->code().empty()) script = world.game_data->dvscript.get(id);
        if (!script) continue;
        aiscript::CampaignAi& ai = scripts.ais.emplace_back(static_cast<std::uint8_t>(r.player), *script);
        if (r.at_location) ai.start_point = Point{r.x, r.y};
    }
}

// Scripts requested since the last call start and get their first update in this same call, before
// the world moves on.
void step_match(World& world, std::span<SimpleAi> ais, std::uint8_t preferred_enemy, MatchScripts* scripts) {
    if (scripts) {
        start_requested_scripts(world, *scripts);
        for (aiscript::CampaignAi& ai : scripts->ais) ai.update(world, world.enemy_town_hall(ai.player, preferred_enemy));
    }
    for (SimpleAi& ai : ais) {
        // Any script entry for the player silences its simple AI, a finished one included, so the
        // two never command the same units.
        if (scripts && std::any_of(scripts->ais.begin(), scripts->ais.end(),
                                   [&](const aiscript::CampaignAi& a) { return a.player == ai.player; }))
            continue;
        ai.update(world, world.enemy_town_hall(ai.player, preferred_enemy));
    }
    // Comes last, so the commands given above are in place when the tick is simulated.
    world.step();
}

}  // namespace vornakel::ai
