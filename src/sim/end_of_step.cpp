// The end of the step: rescue, score accounting, capture the flag and the game-end checks.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/saturating.hpp"
#include "core/unit_box.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

constexpr std::int32_t RESCUE_GAP_PX = 37;  // exclusive
// Bits of a unit type's group_flags. step_score tests the unit bit first, so a type that carries
// both counts as a unit and not as a building.
constexpr std::uint8_t UNIT_SCORE_GROUP = 0x08;
constexpr std::uint8_t BUILDING_SCORE_GROUP = 0x10;
// Indices into Player::score_values.
constexpr std::size_t UNIT_SCORE = 1;
constexpr std::size_t BUILDING_SCORE = 2;
// These three are spans in ticks, added to the current tick to give an absolute one: a flag
// dropped at tick 5000 gets return tick 5720.
constexpr std::uint64_t CTF_LIVE_AFTER = 4320;
constexpr std::uint64_t CTF_BEACON_WINDOW = 14400;
constexpr std::uint64_t CTF_RETURN_AFTER = 720;
// Both reaches are inclusive and are tested on x and y separately, so they describe a square
// around the flag or home, not a circle. An offset of (39, 39) px still touches a flag; (40, 0)
// does not.
constexpr std::int32_t CTF_CAPTURE_REACH = 63;
constexpr std::int32_t CTF_TOUCH_REACH = 39;
constexpr std::size_t CTF_PLAYERS = 8;

// Resources and start locations, which never rescue.
bool is_scenery(std::uint16_t t) { return is_resource_type(t) || t == 214; }

using Px = std::pair<std::int32_t, std::int32_t>;

}  // namespace

// Hands units of rescuable players to the first unit in list order that stands close enough. It
// narrows the candidates to those near the box around all hostages, buckets them, then visits the
// hostages in list order. Reads game_data, which must be loaded. A new owner takes effect at once,
// so a unit rescued early in the pass can rescue a later one in the same pass, but not one the
// pass has already gone by.
void World::step_rescue() {
    if (std::none_of(players.begin(), players.end(), [](const Player& p) { return p.rescuable; })) {
        return;
    }
    // The units that can rescue, in list order, with their boxes (the box of World::box_gap_px).
    // Positions and players do not change in this phase; a rescued unit joins the list.
    struct Rescuer {
        // Position in units. It decides between several rescuers in reach: the lowest wins,
        // whatever the distances are.
        std::size_t index;
        PxBox box;
        std::uint8_t owner;
    };
    // Used for hostages as well as rescuers, so that both sides of the gap test get their box in
    // the same way.
    auto rescuer_of = [&](std::size_t j) {
        const SimUnit& v = units[j];
        return Rescuer{j, unit_box(&game_data->units[v.unit_type], fixed_to_px(v.x), fixed_to_px(v.y)),
                       v.owner};
    };
    // Owners from 8 up never rescue, even where players has an entry for them; hostage() below has
    // no such limit.
    auto can_rescue = [&](const SimUnit& v) {
        if (!v.alive || v.owner >= 8 || v.owner >= players.size()) return false;
        const Player& q = players[v.owner];
        return !q.rescuable && !q.defeated && !q.is_computer && !is_scenery(v.unit_type);
    };
    const auto hostage = [&](const SimUnit& u) {
        return u.alive && u.owner < players.size() && players[u.owner].rescuable;
    };
    // The box around every unit that can be rescued, widened by the gap: a rescuer whose box
    // is clear of it is out of reach of all of them (and of the rescued, who lie inside it).
    bool any = false;
    PxBox reach{};
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (!hostage(units[i])) continue;
        const PxBox b = rescuer_of(i).box;
        if (!any) {
            reach = b;
            any = true;
        }
        reach.left = std::min(reach.left, b.left);
        reach.top = std::min(reach.top, b.top);
        reach.right = std::max(reach.right, b.right);
        reach.bottom = std::max(reach.bottom, b.bottom);
    }
    if (!any) return;
    std::vector<Rescuer> rescuers;
    for (std::size_t j = 0; j < units.size(); ++j) {
        if (!can_rescue(units[j])) continue;
        const Rescuer r = rescuer_of(j);
        const auto [gx, gy] = box_gaps(reach, r.box);
        // The larger of the two axis gaps counts, so a unit 36 px away both across and down is in
        // reach, while 37 px on one axis alone is too far.
        if (std::max(gx, gy) < RESCUE_GAP_PX) rescuers.push_back(r);
    }
    // The rescuers bucketed by the top left corner of their box. A rescuer within the gap of a
    // box has its left edge above a.left - gap - (its width) and below a.right + gap, so the
    // widest and tallest box bound the buckets to look at; the first rescuer in list order
    // among those in reach is the one the unit goes to. Units rescued in the pass join a short
    // list that every later search looks through.
    if (rescuers.empty()) return;
    // The grid covers the corners of the rescuers that are left, not the map, so its size follows
    // how far apart they stand.
    std::int64_t x0 = rescuers[0].box.left, y0 = rescuers[0].box.top, x1 = x0, y1 = y0;
    std::int64_t wide = 0, tall = 0;
    for (const Rescuer& r : rescuers) {
        x0 = std::min(x0, r.box.left);
        x1 = std::max(x1, r.box.left);
        y0 = std::min(y0, r.box.top);
        y1 = std::max(y1, r.box.top);
        wide = std::max(wide, r.box.right - r.box.left);
        tall = std::max(tall, r.box.bottom - r.box.top);
    }
    // Buckets of 64 px or a larger power of two; a shift rounds down where division rounds
    // toward zero, which the clamp to the first column makes the same.
    int shift = 6;
    std::int64_t cols = 0, rows = 0;
    // Doubles the bucket size until the grid has at most 65536 buckets. With corners spread over
    // 20000 px each way, 64 px buckets would give 313 x 313 = 97969, so the shift goes to 7 and
    // the grid becomes 157 x 157 = 24649.
    for (;;) {
        cols = ((x1 - x0) >> shift) + 1;
        rows = ((y1 - y0) >> shift) + 1;
        if (cols * rows <= (1 << 16)) break;
        ++shift;
    }
    const auto col = [&](std::int64_t x) { return std::clamp<std::int64_t>((x - x0) >> shift, 0, cols - 1); };
    const auto row = [&](std::int64_t y) { return std::clamp<std::int64_t>((y - y0) >> shift, 0, rows - 1); };
    // Counting sort into one flat array. Counts go in one slot late, so after the running sum
    // bucket b owns members[first[b]] up to but not including members[first[b + 1]]. Three buckets
    // holding 2, 0 and 1 rescuers give first = 0, 2, 2, 3; the extra last element closes the last
    // bucket.
    std::vector<std::uint32_t> first(static_cast<std::size_t>(cols * rows) + 1, 0);
    const auto bucket_of = [&](const Rescuer& r) { return static_cast<std::size_t>(row(r.box.top) * cols + col(r.box.left)); };
    for (const Rescuer& r : rescuers) first[bucket_of(r) + 1] += 1;
    for (std::size_t b = 1; b < first.size(); ++b) first[b] += first[b - 1];
    // A separate write cursor for each bucket, because first must keep the bucket starts for the
    // searches below.
    std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
    std::vector<std::uint32_t> members(rescuers.size());
    for (std::size_t k = 0; k < rescuers.size(); ++k) members[fill[bucket_of(rescuers[k])]++] = static_cast<std::uint32_t>(k);
    // Rescued units cannot go into the packed buckets, which are fixed by now, so they are kept
    // here and searched in full.
    std::vector<Rescuer> joined;

    for (std::size_t i = 0; i < units.size(); ++i) {
        if (!hostage(units[i])) continue;
        const Rescuer a = rescuer_of(i);
        const Rescuer* best = nullptr;
        // Buckets are not visited in list order, so a later candidate may still replace best if
        // its index is lower. Testing the index first saves the box test for those that could not
        // win.
        const auto consider = [&](const Rescuer& b) {
            if (best && best->index < b.index) return;
            const auto [gx, gy] = box_gaps(a.box, b.box);
            if (std::max(gx, gy) < RESCUE_GAP_PX) best = &b;
        };
        // The lower bounds reach back by the widest and tallest box because buckets hold left and
        // top edges. For a hostage spanning x 1000 to 1032 and a widest rescuer of 64 px, the
        // columns run from x 899 to 1069. Bounds off the grid clamp to its edge; the extra
        // rescuers this brings in are turned away by the exact test in consider.
        const std::int64_t c0 = col(a.box.left - RESCUE_GAP_PX - wide), c1 = col(a.box.right + RESCUE_GAP_PX);
        const std::int64_t r0 = row(a.box.top - RESCUE_GAP_PX - tall), r1 = row(a.box.bottom + RESCUE_GAP_PX);
        for (std::int64_t by = r0; by <= r1; ++by) {
            for (std::int64_t bx = c0; bx <= c1; ++bx) {
                const auto b = static_cast<std::size_t>(by * cols + bx);
                for (std::uint32_t k = first[b]; k < first[b + 1]; ++k) consider(rescuers[members[k]]);
            }
        }
        for (const Rescuer& b : joined) consider(b);
        if (!best) continue;
        // The owner is copied out because best may point into joined, and the push_back below can
        // move that storage.
        const std::uint8_t owner = best->owner;
        units[i].owner = owner;
        rescues.push_back(Rescue{units[i].id, owner});
        // Tested again under the new owner: a rescued unit of a scenery type changes hands but
        // rescues nobody.
        if (can_rescue(units[i])) joined.push_back(rescuer_of(i));
    }
}

// Credits units and buildings to their owner's score once, on the first pass that finds them alive
// and completed. Unfinished ones stay unscored and are looked at again in a later step.
void World::step_score() {
    // The units not scored when listed for the step, or every unit outside it.
    const KindLists* kinds = step_kinds();
    const std::size_t visits = kinds ? kinds->unscored.size() : units.size();
    for (std::size_t v = 0; v < visits; ++v) {
        SimUnit& u = units[kinds ? std::size_t{kinds->unscored[v]} : v];
        if (!u.alive || !u.completed || u.scored) continue;
        // Set before the exclusions below, so resources, hallucinations and units without a valid
        // player are dismissed for good instead of being tested again each step.
        u.scored = true;
        if (is_resource_type(u.unit_type) || u.status.hallucination || u.owner >= players.size()) continue;
        const UnitType& type = game_data->units[u.unit_type];
        Player& p = players[u.owner];
        if ((type.group_flags & UNIT_SCORE_GROUP) != 0) {
            p.score_values[UNIT_SCORE] = saturating_add(p.score_values[UNIT_SCORE], type.build_score);
            p.units_built = saturating_add(p.units_built, 1);
        } else if ((type.group_flags & BUILDING_SCORE_GROUP) != 0) {
            p.score_values[BUILDING_SCORE] = saturating_add(p.score_values[BUILDING_SCORE], type.build_score);
            p.buildings_built = saturating_add(p.buildings_built, 1);
        }
    }
}

// Runs the flags for one step; ctf must be set. The scan over the flags only collects what should
// happen, judged on the state at the start of the step, and the results are applied afterwards in
// a fixed order: drops, timed returns, returns by the owner, pickups, captures. Where a flag lands
// in two lists, the later one decides.
void World::step_ctf() {
    CtfState& c = *ctf;
    auto px_of = [](const SimUnit& u) { return Px{fixed_to_px(u.x), fixed_to_px(u.y)}; };
    if (!c.flag_list.empty() && tick >= c.live_tick) {
        std::vector<std::pair<std::size_t, Px>> drops;
        std::vector<std::size_t> timed_returns;
        std::vector<std::size_t> owner_returns;
        std::vector<std::pair<std::size_t, std::size_t>> pickups;  // flag, unit index
        std::vector<std::uint8_t> captured;
        for (std::size_t k = 0; k < c.flag_list.size(); ++k) {
            const CtfFlag& f = c.flag_list[k];
            if (!f.in_play) continue;
            if (f.carrier) {
                const auto ci = index_of(*f.carrier);
                // The carrier has no record any more, so the flag falls where the last step's
                // update at the end of this method put it.
                if (!ci) {
                    drops.emplace_back(k, f.position);
                    continue;
                }
                const SimUnit& carrier = units[*ci];
                // Being loaded into another unit makes a carrier drop the flag just as death does,
                // so flags cannot be ferried.
                if (!carrier.alive || carrier.carried_by) {
                    drops.emplace_back(k, px_of(carrier));
                    continue;
                }
                if (carrier.owner == f.owner) continue;
                Px home = f.position;
                for (const CtfFlag& own : c.flag_list) {
                    if (own.owner == carrier.owner) {
                        home = own.home;
                        break;
                    }
                }
                const Px at = px_of(carrier);
                if (std::abs(std::int64_t{at.first} - home.first) <= CTF_CAPTURE_REACH &&
                    std::abs(std::int64_t{at.second} - home.second) <= CTF_CAPTURE_REACH) {
                    captured.push_back(f.owner);
                }
                continue;
            }
            // A flag whose time is up goes home without looking for workers near it in this step.
            if (f.return_tick && tick >= *f.return_tick) {
                timed_returns.push_back(k);
                continue;
            }
            for (std::size_t j = 0; j < units.size(); ++j) {
                const SimUnit& v = units[j];
                if (!v.alive || v.carried_by) continue;
                // Flags react to workers alone; other units can stand on them without effect.
                if ((game_data->units[v.unit_type].flags & unit_flags::WORKER) == 0) continue;
                const Px at = px_of(v);
                if (std::abs(std::int64_t{at.first} - f.position.first) > CTF_TOUCH_REACH ||
                    std::abs(std::int64_t{at.second} - f.position.second) > CTF_TOUCH_REACH) {
                    continue;
                }
                if (v.owner == f.owner) {
                    // The search goes on after an owner's touch, so the same flag may be listed
                    // more than once, which is harmless since the return is idempotent. An enemy
                    // worker later in the unit list can still pick it up in the same step, and as
                    // pickups are applied after returns, the pickup stands.
                    if (f.position != f.home) owner_returns.push_back(k);
                    continue;
                }
                pickups.emplace_back(k, j);
                // The first enemy worker in list order gets the flag, so a flag has at most one
                // pickup per step.
                break;
            }
        }
        for (const auto& [k, at] : drops) {
            CtfFlag& f = c.flag_list[k];
            f.carrier.reset();
            f.position = at;
            // Starts the countdown home. A pickup or a return by the owner cancels it by clearing
            // return_tick.
            f.return_tick = tick + CTF_RETURN_AFTER;
        }
        for (std::size_t k : timed_returns) {
            CtfFlag& f = c.flag_list[k];
            f.position = f.home;
            f.return_tick.reset();
            f.in_play = true;
        }
        for (std::size_t k : owner_returns) {
            CtfFlag& f = c.flag_list[k];
            f.position = f.home;
            f.return_tick.reset();
        }
        for (const auto& [k, j] : pickups) {
            CtfFlag& f = c.flag_list[k];
            f.carrier = units[j].id;
            f.return_tick.reset();
            f.position = px_of(units[j]);
        }
        for (std::uint8_t p : captured) {
            // The listed player is the owner of the captured flag, that is the loser. All their
            // units leave play except resources; units riding in a transport are not alive
            // themselves and go when retire_unit handles what holds them.
            if (p >= players.size()) continue;
            players[p].defeated = true;
            for (std::size_t j = 0; j < units.size(); ++j) {
                if (units[j].owner != p || is_resource_type(units[j].unit_type)) continue;
                retire_unit(j);
            }
        }
    }
    if (c.flag_list.empty()) return;
    // Runs before the flags go live too. Positions follow the carriers here, after pickups and
    // drops, which gives the next step its last known position. Flags come into play after the
    // scan has passed, so on the first live step nothing can be picked up yet.
    for (CtfFlag& f : c.flag_list) {
        if (f.carrier) {
            if (const auto ci = index_of(*f.carrier)) f.position = px_of(units[*ci]);
        }
        if (tick >= c.live_tick) f.in_play = true;
    }
}

// Looks for a winner by resource goal, then time limit, then the last team holding units, and
// stops at the first rule that settles it. A single player with cheat_never_lose switches off all
// three.
void World::step_game_end() {
    if (std::any_of(players.begin(), players.end(), [](const Player& p) { return p.cheat_never_lose; })) {
        return;
    }
    // Minerals and gas must each reach the goal; they are not added together. If two players get
    // there in the same step, the lower index wins.
    if (resource_goal && !players.empty()) {
        const std::int64_t goal = *resource_goal;
        for (std::size_t p = 0; p < players.size(); ++p) {
            const Player& pl = players[p];
            if (!pl.defeated && pl.minerals_gathered >= goal && pl.gas_gathered >= goal) {
                winner = static_cast<std::uint8_t>(p);
                return;
            }
        }
    }
    if (time_limit && tick >= *time_limit) {
        std::optional<std::size_t> best;
        for (std::size_t p = 0; p < players.size(); ++p) {
            if (players[p].defeated) continue;
            // The strict comparison leaves a tie with the lower player index. With kills of 12, 20
            // and 20, player 1 wins. If every player is defeated there is no winner.
            if (!best || static_cast<std::uint32_t>(players[p].kills) >
                             static_cast<std::uint32_t>(players[*best].kills)) {
                best = p;
            }
        }
        winner = best ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*best)) : std::nullopt;
        return;
    }
    // Scripted maps skip just the last-team rule; the goal and the time limit above still apply to
    // them.
    if (scripted_map || units.empty()) return;
    // Two players of different teams, neither defeated, that hold a unit: the match goes on
    // whatever the other units are (no single team is left, and nobody wins), so the scan
    // stops there. Owners are below 256, so no later player holds anything.
    std::array<bool, 256> holds{};
    std::optional<std::uint8_t> holder;
    for (const SimUnit& u : units) {
        if (u.owner >= players.size() || holds[u.owner]) continue;
        // Passengers are not alive while carried, so carried_by is tested as well: a player whose
        // last units sit in a transport still holds something. Resources keep nobody in the game.
        if (!(u.alive || u.carried_by) || is_resource_type(u.unit_type)) continue;
        holds[u.owner] = true;
        const Player& p = players[u.owner];
        if (p.defeated) continue;
        if (!holder) {
            holder = u.owner;
        } else if (players[*holder].team != p.team) {
            return;
        }
    }
    const std::uint8_t first_owner = units.front().owner;
    // A world in which a single owner has all the units has no opponent to beat, so it is left
    // undecided instead of being won at once. Dead units still in the list and resources count as
    // units here.
    if (std::all_of(units.begin(), units.end(),
                    [&](const SimUnit& u) { return u.owner == first_owner; })) {
        return;
    }
    std::optional<std::size_t> first;
    bool one_team = true;
    for (std::size_t p = 0; p < players.size(); ++p) {
        if (players[p].defeated || p >= holds.size() || !holds[p]) continue;
        if (!first) {
            first = p;
        } else if (players[p].team != players[*first].team) {
            one_team = false;
        }
    }
    // Nobody undefeated holds anything, so a winner from an earlier step is withdrawn too.
    // Otherwise the team's win is recorded under its lowest player index.
    if (!first) {
        winner.reset();
    } else if (one_team) {
        winner = static_cast<std::uint8_t>(*first);
    }
}

// Sets the mode up once: a flag for each undefeated player among the first eight, with a beacon
// where one can be spawned. A second call does nothing. The state is built aside and stored at the
// end.
void World::start_ctf() {
    if (ctf) return;
    CtfState c;
    const std::size_t count = std::min(players.size(), CTF_PLAYERS);
    for (std::size_t p = 0; p < count; ++p) {
        if (players[p].defeated) continue;
        const auto owner = static_cast<std::uint8_t>(p);
        // The home is taken from the first completed town hall, else from any live unit, else from
        // a fixed spot along the top edge: player 2 would get (48 * 2 + 16, 16) = (112, 16).
        std::optional<Px> home;
        for (const SimUnit& u : units) {
            if (u.alive && u.completed && u.owner == owner && is_town_hall(u.unit_type)) {
                home = Px{fixed_to_px(u.x) + 64, fixed_to_px(u.y) + 48};
                break;
            }
        }
        if (!home) {
            for (const SimUnit& u : units) {
                if (u.alive && u.owner == owner) {
                    home = Px{fixed_to_px(u.x) + 48, fixed_to_px(u.y) + 48};
                    break;
                }
            }
        }
        if (!home) home = Px{48 * static_cast<std::int32_t>(p) + 16, 16};
        std::uint16_t beacon = 198;
        if (players[p].race == Race::Vare) beacon = 197;
        if (players[p].race == Race::Vedadod) beacon = 199;
        // A failed spawn costs the player the beacon but not the flag. The result is used as an
        // index into units, so the new unit is reached through units[*b] and no reference from
        // before the spawn is kept.
        if (const auto b = spawn_px(owner, beacon, home->first, home->second)) {
            units[*b].invincible = true;
            units[*b].completed = true;
            c.beacons[p] = units[*b].id;
        }
        // Position and home start out equal, and the flag stays out of play until step_ctf reaches
        // live_tick.
        c.flag_list.push_back(CtfFlag{std::nullopt, std::nullopt, *home, *home, false, owner});
    }
    c.live_tick = tick + CTF_LIVE_AFTER;
    c.beacon_deadline = tick + CTF_BEACON_WINDOW;
    ctf = std::move(c);
}

// Takes a unit out of play without erasing its record, so indices held by callers stay usable, and
// cuts the ties other units have to it. Calling it for an index out of range or a unit already
// gone does nothing, which also ends the recursion through passengers.
void World::retire_unit(std::size_t index) {
    if (index >= units.size() || !units[index].alive) return;
    SimUnit& u = units[index];
    const std::uint32_t id = u.id;
    u.alive = false;
    u.order = Order::Die{};
    u.saved_order.reset();
    u.order_queue.clear();
    u.production_queue.clear();
    u.waypoints.clear();
    u.target.reset();
    // The list is moved out and the unit's ties are copied to locals before any other unit is
    // touched, so the steps below work from id and these copies, not from a record that is already
    // cleared.
    const std::vector<std::uint32_t> passengers = std::move(u.passengers);
    u.passengers.clear();
    const std::optional<std::uint32_t> carrier = u.carried_by;
    u.carried_by.reset();
    u.in_bunker = false;
    const std::optional<std::uint32_t> link = u.link;
    u.link.reset();
    const std::uint16_t type = u.unit_type;

    if (carrier) {
        if (auto c = index_of(*carrier)) std::erase(units[*c].passengers, id);
    }
    // Passengers leave play with what holds them, as they would die with it.
    for (std::uint32_t p : passengers) {
        const auto pi = index_of(p);
        // Skips entries that no longer name this unit as their holder, so a unit now riding
        // elsewhere is not taken along.
        if (!pi || units[*pi].carried_by != id) continue;
        units[*pi].alive = true;  // carried units are out of play; back in, to leave as any unit
        // Cleared before the recursive call, so the passenger does not go looking for its holder
        // to leave its list.
        units[*pi].carried_by.reset();
        retire_unit(*pi);
    }
    if (link) {
        // The partner's link is cut just when it points back here; one that has since linked to
        // another unit keeps it.
        if (auto other = index_of(*link); other && units[*other].link == id) units[*other].link.reset();
    }
    // The addon tie is recorded on the parent's side, so finding the parent takes a search through
    // all units.
    for (SimUnit& other : units) {
        if (other.addon == id) other.addon.reset();
    }
    end_orders_aimed_at(id, index);
    if (is_creep_provider(type)) creep_dirty = true;
    drop_strikes_of(id);
}

}  // namespace vornakel::sim
