// The economy of an AI-script thread: training, building, supply, workers, the standing army,
// and the build and research requests retried every 24 ticks.
#include <algorithm>
#include <limits>

#include "aiscript/campaign_ai.hpp"
#include "aiscript/memo.hpp"
#include "aiscript/queries.hpp"
#include "aiscript/unit_view.hpp"
#include "sim/production.hpp"
#include "sim/unit_kinds.hpp"
#include "sim/world.hpp"
#include "tech.hpp"

namespace vornakel::aiscript {

namespace {

using sim::Order;
using sim::Race;
using sim::SimUnit;
using sim::World;

constexpr std::uint16_t LARVA = 35, OVERLORD = 42, DEPOT = 109, PYLON = 156;
constexpr std::uint8_t GAS_CARGO = 2;
constexpr std::int32_t SUPPLY_MAX = 400;      // half-units
constexpr std::int32_t SUPPLY_SLACK = 4;      // half-units left before more supply is made
constexpr std::int32_t WORKER_CAP_MAX = 30;
constexpr std::int32_t WORKER_CAP_DEFAULT = 24;
constexpr std::int32_t ARMY_MINERALS = 600;
constexpr std::int32_t ARMY_GAS = 150;
// army_top_up reads a stored cap of this value as no cap at all.
constexpr std::uint8_t NO_MAX = 255;
constexpr std::size_t GAS_WORKERS = 3;

// Answering true ends the walk at the first match, while callbacks that count answer false to see
// the remaining units. Null when nothing matches, so callers test the pointer before taking an id
// from it.
template <typename Pred>
const SimUnit* first_own(const World& w, std::uint8_t player, Pred pred) {
    const SimUnit* found = nullptr;
    any_own(w, player, [&](const SimUnit& u) {
        if (pred(u)) found = &u;
        return found != nullptr;
    });
    return found;
}

// A larva's egg becomes the type it morphs into, so it counts as one of them already.
bool of_type(const SimUnit& u, std::uint16_t type) {
    return u.unit_type == type || u.morph_target == type;
}

bool trains(const Order& o, std::uint16_t type) {
    const auto* t = o.get<Order::Train>();
    return t && t->unit_type == type;
}

// queued(T): the item in the making has left the queue for the producer's order; it counts too.
std::int32_t queued(const SimUnit& u, std::uint16_t type) {
    // Starts at 1 when the current order already trains the type: a producer making one with two
    // more in its queue gives 3.
    std::int32_t n = trains(u.order, type);
    for (const Order& o : u.production_queue) n += trains(o, type);
    return n;
}

// Whether the player can pay for the type; false for a type without a record.
bool affordable(const World& w, std::uint8_t player, std::uint16_t type) {
    const UnitType* r = w.unit_type_record(type);
    const sim::Player& p = w.players[player];
    return r && p.minerals >= r->mineral_cost && p.gas >= r->gas_cost;
}

// Works on the raw fixed-point positions, not on pixels like the overload for points. Its results
// only serve to compare distances with each other, so no root is taken.
std::uint64_t distance_sq(const SimUnit& a, const SimUnit& b) {
    const auto sq = [](std::int64_t d) { return static_cast<std::uint64_t>(d * d); };
    return sq(std::int64_t{a.x} - b.x) + sq(std::int64_t{a.y} - b.y);  // each below 2^64 / 2
}

// Whether a research entry can still be served: a tech not yet had that some building
// researches, or an upgrade level not yet reached that some building carries out. Requests
// no building can serve are not kept, so a script waiting on research cannot wait for ever.
bool research_needed(const sim::Player& p, const Research& r) {
    // A player at level 1 still needs level 2 but not level 1 again. The test against the table
    // size comes before the table is read, so a larger id never indexes it: such a tech counts as
    // not yet had, such an upgrade as wanted at any level but 0.
    if (r.is_tech) {
        if (p.cheat_all_techs || tech::research_buildings(r.id).empty()) return false;
        return r.id >= sim::TECH_COUNT || p.researched[r.id] == 0;
    }
    if (tech::upgrade_buildings(r.id).empty()) return false;
    if (r.id >= sim::UPGRADE_COUNT) return r.level != 0;
    return p.upgrade_levels[r.id] < r.level;
}

// A stored cap fits in 8 bits, so 256 cannot be mistaken for a real one: a thread without a cap
// and a thread capped at 255 get different memo keys.
std::uint16_t cap_of(const std::map<std::uint16_t, std::uint8_t>& caps, std::uint16_t type) {
    const auto it = caps.find(type);
    return it == caps.end() ? 256 : it->second;
}

// The bodies of the attempts the update's memo answers when it can.
bool train_now(CampaignAi& t, World& world, std::uint16_t unit_type);
bool train_or_morph_now(CampaignAi& t, World& world, std::uint16_t unit_type);
bool build_now(std::uint8_t player, World& world, std::uint16_t unit_type);
void supply_now(CampaignAi& t, World& world);
void mining_now(const CampaignAi& t, World& world);

}  // namespace

// The answer is shared by the threads of an update and stays good until a command succeeds, so any
// command that alters the units must go through noted(), or a stale count comes back.
std::int32_t count_of(const World& w, std::uint8_t player, std::uint16_t type) {
    return counted(memo_key(MemoKind::CountOf, player, type), [&] {
        std::int32_t n = 0;
        any_own(w, player, [&](const SimUnit& u) {
            n += of_type(u, type);
            return false;
        });
        return n;
    });
}

// Adds what each unit is and what it has in the making: three finished units and a producer with
// two of them on order give 5. Callers that aim at a total use it so that they don't order the
// same unit twice.
std::int32_t have(const World& w, std::uint8_t player, std::uint16_t type) {
    return counted(memo_key(MemoKind::Have, player, type), [&] {
        std::int32_t n = 0;
        any_own(w, player, [&](const SimUnit& u) {
            n += of_type(u, type) + queued(u, type);
            return false;
        });
        return n;
    });
}

bool is_building(const World& w, std::uint16_t type) {
    const UnitType* r = w.unit_type_record(type);
    return r && (r->flags & unit_flags::BUILDING) != 0;
}

// A town hall still under construction is accepted as well, unlike in town_halls. Empty when the
// player has none.
std::optional<sim::Point> home(std::span<const SimUnit> units, std::uint8_t player) {
    for (const SimUnit& u : units)
        if (own(u, player) && sim::is_town_hall(u.unit_type)) return pixel_of(u);
    return std::nullopt;
}

// Other races have no worker type, so callers must handle the empty answer: build_now fails,
// worker_upkeep skips the training, and mining_now does nothing.
std::optional<std::uint16_t> worker_type(Race race) {
    switch (race) {
        case Race::Vare: return 41;
        case Race::Veveda: return 7;
        case Race::Vedadod: return 64;
        default: return std::nullopt;
    }
}

// Counts just the items in the making, not the units that exist, and goes over the given units
// afresh on each call without the memo.
std::int32_t CampaignAi::training_count(std::uint8_t player, std::span<const SimUnit> units,
                                        std::uint16_t unit_type) {
    std::int32_t n = 0;
    for (const SimUnit& u : units)
        if (own(u, player)) n += queued(u, unit_type);
    return n;
}

std::int32_t CampaignAi::town_halls(std::uint8_t player, std::span<const SimUnit> units) {
    std::int32_t n = 0;
    for (const SimUnit& u : units) n += own(u, player) && u.completed && sim::is_town_hall(u.unit_type);
    return n;
}

// 106 also serves as the answer for a player index out of range and for a race without a case of
// its own.
std::uint16_t CampaignAi::town_hall_type(std::uint8_t player, std::span<const sim::Player> players) {
    if (player >= players.size()) return 106;
    switch (players[player].race) {
        case Race::Vare: return 131;
        case Race::Vedadod: return 154;
        default: return 106;
    }
}

// The cap is part of the key because it can change the answer: with five units alive, a thread
// capped at 5 is told true while one capped at 8 goes on to train. With one shared key the second
// could be given the first one's answer.
bool CampaignAi::try_train(World& world, std::uint16_t unit_type) {
    if (player >= world.players.size()) return false;
    return remembered(memo_key(MemoKind::Train, player, unit_type, cap_of(max_counts, unit_type)),
                      [&] { return train_now(*this, world, unit_type); });
}

namespace {

// True means that training began or that there is nothing to ask for, as with a type that has no
// build info or has reached its cap. Requirements and price are tested before the cap, so a capped
// type still answers false while the player cannot pay for it.
bool train_now(CampaignAi& t, World& world, std::uint16_t unit_type) {
    const auto info = tech::build_info(unit_type);
    if (!info) return true;
    if (!world.has_requirements(t.player, unit_type)) return false;
    if (!affordable(world, t.player, unit_type)) return false;
    if (const auto it = t.max_counts.find(unit_type);
        it != t.max_counts.end() && count_of(world, t.player, unit_type) >= it->second) {
        return true;
    }
    // The first completed producer found is asked, whatever it is doing; world.train settles
    // whether it takes the order.
    const SimUnit* producer = first_own(world, t.player, [&](const SimUnit& u) {
        return u.unit_type == info->producer && u.completed;
    });
    // noted() must wrap the command inside the attempt: the raised change count tells remembered()
    // not to store this success as fruitless, and makes older answers expire.
    return producer && noted(world.train(producer->id, unit_type)).has_value();
}

}  // namespace

// Has a memo kind of its own, since for the same type and cap it may find a larva where try_train
// would look for a producer. When it hands over to try_train, that call takes a second attempt
// from the update's budget.
bool CampaignAi::try_train_or_morph(World& world, std::uint16_t unit_type) {
    if (player >= world.players.size()) return false;
    return remembered(memo_key(MemoKind::TrainOrMorph, player, unit_type, cap_of(max_counts, unit_type)),
                      [&] { return train_or_morph_now(*this, world, unit_type); });
}

namespace {

bool train_or_morph_now(CampaignAi& t, World& world, std::uint16_t unit_type) {
    const auto info = tech::build_info(unit_type);
    if (!is_building(world, unit_type) && (!info || info->producer != LARVA))
        return t.try_train(world, unit_type);
    // The larva path does not look at max_counts, so a caller that keeps a cap tests it
    // beforehand, as worker_upkeep and army_top_up do. Without a larva the type goes through
    // try_train and its checks.
    if (const SimUnit* larva =
            first_own(world, t.player, [](const SimUnit& u) { return u.unit_type == LARVA; })) {
        return noted(world.morph(larva->id, unit_type)).has_value();
    }
    return t.try_train(world, unit_type);
}

}  // namespace

// The key carries no cap because build_now reads nothing from the thread; threads of one player
// therefore share the answer.
bool CampaignAi::try_build(std::uint8_t player, World& world, std::uint16_t unit_type) {
    if (player >= world.players.size()) return false;
    return remembered(memo_key(MemoKind::Build, player, unit_type), [&] { return build_now(player, world, unit_type); });
}

namespace {

// True means that the building was ordered, is under way already or has no build info; false means
// that it is worth asking again later. The checks that need no search for a place come first.
bool build_now(std::uint8_t player, World& world, std::uint16_t unit_type) {
    const auto info = tech::build_info(unit_type);
    if (!info) return true;
    if (!world.has_requirements(player, unit_type)) return false;
    if (!affordable(world, player, unit_type)) return false;
    if (first_own(world, player,
                  [&](const SimUnit& u) { return of_type(u, unit_type) && !u.completed; })) {
        return true;  // one is going up already
    }
    // Once a free parent is found, its command alone decides the answer, and a refusal is not
    // passed on to a worker. The building morph below works the same way.
    if (const auto parent = tech::addon_parent(unit_type)) {
        if (const SimUnit* p = first_own(world, player, [&](const SimUnit& u) {
                return u.unit_type == *parent && u.completed && !u.addon;
            })) {
            return noted(world.build_addon(p->id, unit_type)).has_value();
        }
    } else if (const auto source = sim::building_morph_source(unit_type)) {
        if (const SimUnit* s = first_own(world, player, [&](const SimUnit& u) {
                return u.unit_type == *source && u.completed;
            })) {
            return noted(world.morph_building(s->id, unit_type)).has_value();
        }
    }
    // The building is not among the units until the worker starts it, so the check for an
    // unfinished one misses this case. Without this test, repeated calls could send a second
    // worker for the same building.
    if (first_own(world, player, [&](const SimUnit& u) {
            const auto* b = u.order.get<Order::Build>();
            return b && b->unit_type == unit_type;
        })) {
        return true;  // a builder is on its way
    }
    // The search for a spot starts from this hall, finished or not; a player without one cannot
    // place a building by worker.
    const SimUnit* hall =
        first_own(world, player, [](const SimUnit& u) { return sim::is_town_hall(u.unit_type); });
    if (!hall) return false;
    // An add-on or a building morph without its parent is placed by a worker, like any other
    // building: its own producer is a building that cannot walk there.
    std::uint16_t builder_type = info->producer;
    const UnitType* producer = world.unit_type_record(builder_type);
    if (!producer || (producer->flags & unit_flags::WORKER) == 0) {
        const auto w = worker_type(world.players[player].race);
        if (!w) return false;
        builder_type = *w;
    }
    // A worker that is gathering or has cargo is passed over, so building waits until one is idle
    // and empty-handed.
    const SimUnit* builder = first_own(world, player, [&](const SimUnit& u) {
        return u.unit_type == builder_type && u.order.is<Order::Idle>() && u.carried_kind == 0;
    });
    // The builder first: the spot search is the dear part, and without a builder it is wasted.
    if (!builder) return false;
    const std::uint32_t builder_id = builder->id;
    const auto spot = world.find_build_spot(player, unit_type, sim::fixed_to_px(hall->x),
                                            sim::fixed_to_px(hall->y));
    return spot && noted(world.issue(builder_id, Order::Build{unit_type, *spot})).has_value();
}

}  // namespace

// The cap for OVERLORD is in the key because supply_now may end in try_train_or_morph, whose
// answer depends on it. The attempts nest, and each takes from the budget: Vare without a larva
// can spend three, for supply, for the morph and for the training. The answer is not used, so the
// attempt just returns false.
void CampaignAi::maintain_supply(World& world) {
    if (player >= world.players.size()) return;
    (void)remembered(memo_key(MemoKind::Supply, player, 0, cap_of(max_counts, OVERLORD)), [&] {
        supply_now(*this, world);
        return false;
    });
}

namespace {

void supply_now(CampaignAi& t, World& world) {
    const sim::Player& p = world.players[t.player];
    const std::int32_t used = world.supply_used(t.player);
    std::int32_t provided = SUPPLY_MAX;
    if (!p.cheat_unlimited_supply) {
        provided = 0;
        // Units not yet completed add nothing here, so supply on its way does not stop another
        // request. The sum is held at SUPPLY_MAX after each unit.
        any_own(world, t.player, [&](const SimUnit& u) {
            const UnitType* r = u.completed ? world.unit_type_record(u.unit_type) : nullptr;
            if (r) provided = std::min(provided + r->supply_provided, SUPPLY_MAX);
            return false;
        });
    }
    // With 36 provided, 32 used leaves 4 and more is asked for; 31 used leaves 5 and nothing
    // happens.
    if (provided - used > SUPPLY_SLACK) return;
    switch (p.race) {
        case Race::Vare: (void)t.try_train_or_morph(world, OVERLORD); break;
        case Race::Veveda: (void)CampaignAi::try_build(t.player, world, DEPOT); break;
        case Race::Vedadod: (void)CampaignAi::try_build(t.player, world, PYLON); break;
        default: break;
    }
}

}  // namespace

void CampaignAi::worker_upkeep(World& world) {
    if (player >= world.players.size()) return;
    if (const auto w = worker_type(world.players[player].race)) {
        std::int32_t cap = WORKER_CAP_DEFAULT;
        // A script's cap of 40 is lowered to 30, one of 12 is kept, and without one the default of
        // 24 applies.
        if (const auto it = max_counts.find(*w); it != max_counts.end())
            cap = std::min<std::int32_t>(it->second, WORKER_CAP_MAX);
        // Workers in eggs and queues count too: 22 alive and 2 in the making already meet a cap of
        // 24.
        if (have(world, player, *w) < cap) (void)try_train_or_morph(world, *w);
    }
    if (supply_upkeep) maintain_supply(world);
}

// Threads of one player share this pass: once it has found nothing to order, it is not repeated in
// the update until some command succeeds.
void CampaignAi::keep_workers_mining(World& world) {
    if (player >= world.players.size()) return;
    // Reads nothing of the thread but its player.
    (void)remembered(memo_key(MemoKind::Mining, player, 0), [&] {
        mining_now(*this, world);
        return false;
    });
}

namespace {

// Goes over the workers once, then gives orders in two steps: it fills up one gas building first,
// then sends the workers still idle to the nearest field.
void mining_now(const CampaignAi& t, World& world) {
    const auto w = worker_type(world.players[t.player].race);
    if (!w) return;
    // Only the first completed gas building with gas left is staffed. The id is 0 when there is
    // none, and each use of it below is guarded by the pointer.
    const SimUnit* gas = first_own(world, t.player, [](const SimUnit& u) {
        return u.completed && sim::is_gas_building(u.unit_type) && u.resource_amount > 0;
    });
    const std::uint32_t gas_id = gas ? gas->id : 0;

    // Keeps ids instead of pointers, because orders are given between the walk and the last use;
    // the second step looks each worker up again.
    struct Candidate {
        bool busy;
        std::uint32_t id;
    };
    std::vector<Candidate> candidates;
    std::size_t assigned = 0;
    any_own(world, t.player, [&](const SimUnit& u) {
        if (u.unit_type != *w) return false;
        const bool on_gas = gas && u.last_resource == gas_id;
        // Any one sign marks a gas worker: gas in hand, this building as its last resource, or an
        // order to gather there. One sent out for the first time may show just the order, and one
        // bringing gas home may have another order by then.
        if (gas && (u.carried_kind == GAS_CARGO || on_gas || u.order == Order{Order::Gather{gas_id}}))
            ++assigned;
        if (u.carried_kind != GAS_CARGO && !on_gas) candidates.push_back({!u.order.is<Order::Idle>(), u.id});
        return false;
    });
    // Idle workers come first, so that gas takes them before it pulls others off their work, and
    // the loop over the fields can stop at the first busy one. The id breaks ties, which keeps the
    // choice independent of the order of the walk.
    std::ranges::sort(candidates, [](const Candidate& a, const Candidate& b) {
        return std::pair(a.busy, a.id) < std::pair(b.busy, b.id);
    });
    if (gas && assigned < GAS_WORKERS) {
        // With one worker on gas and five candidates, two are sent. The minimum also covers an
        // empty list.
        const std::size_t n = std::min(GAS_WORKERS - assigned, candidates.size());
        for (std::size_t k = 0; k < n; ++k) (void)noted(world.issue(candidates[k].id, Order::Gather{gas_id}));
    }
    for (const Candidate& c : candidates) {
        if (c.busy) break;
        const SimUnit* worker = world.unit(c.id);
        // The busy flag dates from before the gas orders, so a worker just sent to gas still looks
        // idle in the list. Reading its order again keeps it from being sent away to a field.
        if (!worker || !worker->order.is<Order::Idle>()) continue;
        const SimUnit* field = nullptr;
        std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
        each_resource(world, t.player, [&](const SimUnit& f) {
            if (f.resource_amount <= 0) return;
            const std::uint64_t d = distance_sq(f, *worker);
            // On equal distance the field found first stays. Emptied fields were left out above,
            // so a worker may end up with no field and remains idle.
            if (!field || d < best) {
                field = &f;
                best = d;
            }
        });
        if (field) (void)noted(world.issue(c.id, Order::Gather{field->id}));
    }
}

}  // namespace

// Needs both stocks at their threshold and asks for at most one unit per call. The order of each
// race's list is the order of preference: a later type is reached only when those before it are
// capped or fail.
void CampaignAi::army_top_up(World& world) {
    if (!army_topup || player >= world.players.size()) return;
    const sim::Player& p = world.players[player];
    if (p.minerals < ARMY_MINERALS || p.gas < ARMY_GAS) return;
    static constexpr std::uint16_t VARE[] = {37, 38, 43, 39};
    static constexpr std::uint16_t VEVEDA[] = {0, 32, 5, 3, 8};
    static constexpr std::uint16_t VEDADOD[] = {65, 66, 70, 72};
    std::span<const std::uint16_t> list;
    switch (p.race) {
        case Race::Vare: list = VARE; break;
        case Race::Veveda: list = VEVEDA; break;
        case Race::Vedadod: list = VEDADOD; break;
        default: return;
    }
    for (const std::uint16_t t : list) {
        // Capped types must be skipped here, since train_now answers true for them and the loop
        // would take that for a success and return before trying the types behind them.
        if (const auto it = max_counts.find(t);
            it != max_counts.end() && it->second != NO_MAX && count_of(world, player, t) >= it->second) {
            continue;
        }
        if (try_train_or_morph(world, t)) return;
    }
}

void CampaignAi::request_build(World& world, const AiInstruction& ins) {
    const std::uint8_t n = ins.operand_count == 0 ? 1 : ins.u8(0);
    const std::uint16_t t = ins.u16(1);
    // Each type has one entry, whose count can only grow: after requests for 2, 5 and 3 it stands
    // at 5. The immediate attempt below still uses the count of this instruction, and the entry
    // stays for the later passes.
    const auto it = std::ranges::find(build_requests, t, &std::pair<std::uint16_t, std::uint8_t>::first);
    if (it != build_requests.end()) {
        it->second = std::max(it->second, n);
    } else {
        build_requests.emplace_back(t, n);
    }
    fill_build_request(world, t, n);
}

// Makes one attempt per call, so a larger shortfall is filled over several passes. When the
// update's attempts are spent it returns before counting, as the attempt would fail anyway.
void CampaignAi::fill_build_request(World& world, std::uint16_t unit_type, std::uint8_t count) {
    if (player >= world.players.size() || attempts_spent()) return;
    // Has its own memo kind because, unlike have(), it also counts workers on their way to build
    // the type. With one standing and one worker on its way, a request for 2 is met.
    const std::int32_t had = counted(memo_key(MemoKind::Had, player, unit_type), [&] {
        std::int32_t n = 0;
        any_own(world, player, [&](const SimUnit& u) {
            const auto* b = u.order.get<Order::Build>();
            n += of_type(u, unit_type) + queued(u, unit_type) + (b && b->unit_type == unit_type);
            return false;
        });
        return n;
    });
    if (had >= count) return;
    if (is_building(world, unit_type)) {
        (void)try_build(player, world, unit_type);
    } else {
        (void)try_train_or_morph(world, unit_type);
    }
}

void CampaignAi::request_research(World& world, const AiInstruction& ins) {
    if (player >= world.players.size()) return;
    Research r;
    // The operands of an upgrade come as level, then id. With one operand it is the level of
    // upgrade 0, and with none level 1 of upgrade 0 is meant. A tech has no level, so 0 is stored.
    if (ins.opcode == 0x08) {
        r = {1, ins.u8(0), 0};
    } else if (ins.operand_count >= 2) {
        r = {0, ins.u8(1), ins.u8(0)};
    } else {
        r = {0, 0, ins.operand_count == 0 ? std::uint8_t{1} : ins.u8(0)};
    }
    // Levels 1 and 2 of one upgrade are separate entries, while a tech is matched by its id alone.
    const bool pending = std::ranges::any_of(pending_research, [&](const Research& e) {
        return e.is_tech == r.is_tech && e.id == r.id && (r.is_tech || e.level == r.level);
    });
    if (!pending && research_needed(world.players[player], r)) pending_research.push_back(r);
    // Goes over the whole list, so older entries are tried again before the new one.
    try_pending_research(world);
}

// Takes the list apart and puts it together again: an entry goes when it is no longer needed or
// its command succeeded, and the others stay in their order.
void CampaignAi::try_pending_research(World& world) {
    if (player >= world.players.size()) return;
    std::vector<Research> list = std::move(pending_research);
    // A vector that was moved from has no guaranteed content; clearing it makes sure that the list
    // starts empty.
    pending_research.clear();
    std::vector<Research> kept;
    for (const Research& r : list) {
        const sim::Player& p = world.players[player];
        if (!research_needed(p, r)) continue;
        // Packs the entry into the low 32 bits of the key: tech 5 gives 0x10500, level 2 of
        // upgrade 5 gives 0x502. The flag keeps a tech and an upgrade with the same id apart.
        const std::uint32_t what = std::uint32_t{r.is_tech} << 16 | std::uint32_t{r.id} << 8 | r.level;
        const bool started = remembered(memo_key(MemoKind::Research, player, what), [&] {
            const auto buildings = r.is_tech ? tech::research_buildings(r.id) : tech::upgrade_buildings(r.id);
            const SimUnit* at = first_own(world, player, [&](const SimUnit& u) {
                return u.completed && std::ranges::find(buildings, u.unit_type) != buildings.end();
            });
            if (!at) return false;
            if (!r.is_tech) {
                // From level 1 on, the next level may call for a second building besides the one
                // that does the work. An id outside the table counts as level 0 and so asks for
                // none.
                const std::uint8_t level = r.id < sim::UPGRADE_COUNT ? p.upgrade_levels[r.id] : 0;
                const auto extra = level >= 1 ? tech::upgrade_extra_building(r.id, level) : std::nullopt;
                if (extra && !first_own(world, player, [&](const SimUnit& u) { return u.unit_type == *extra; }))
                    return false;
            }
            return (r.is_tech ? noted(world.research(at->id, r.id)) : noted(world.upgrade(at->id, r.id))).has_value();
        });
        // False also comes back when the update's attempts are spent, so the entry waits for a
        // later pass instead of being lost.
        if (!started) kept.push_back(r);
    }
    // Nothing above adds to the list, but keep anything that did arrive behind the kept ones.
    kept.insert(kept.end(), pending_research.begin(), pending_research.end());
    pending_research = std::move(kept);
}

void CampaignAi::start_pending_research(World& world) {
    // Adding the player spreads the passes over the ticks: with 24 ticks between them, player 0
    // runs at tick 24 and player 3 at 21 and 45. The early return also skips the children, so a
    // child is served only when its parent's test passes too.
    if ((world.tick + player) % REQUEST_PASS_TICKS != 0 || player >= world.players.size()) return;
    try_pending_research(world);
    // Walks a copy, so the loop stays valid even if the list should change while requests are
    // being filled.
    const auto requests = build_requests;
    for (const auto& [t, n] : requests) fill_build_request(world, t, n);
    for (std::size_t k = 0; k < 4; ++k) {
        // Units in training count as well, and a slot asks for at most one unit per pass. Research
        // and buildings were tried before, so they have first call on the money.
        const auto& e = defence[k];
        if (e && have(world, player, e->unit_type) < e->count) (void)try_train(world, e->unit_type);
    }
    for (CampaignAi& child : children) child.start_pending_research(world);
}

}  // namespace vornakel::aiscript
