#include "sim/movement.hpp"

#include <algorithm>
#include <cassert>
#include <deque>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/det_math.hpp"
#include "core/isqrt.hpp"
#include "core/prefetch.hpp"
#include "core/saturating.hpp"
#include "sim/kept_by_type.hpp"

namespace vornakel::sim {

namespace {

constexpr std::int32_t MIN_PLAN_HALF_EXTENT = 4;
constexpr std::int32_t UNKNOWN_DISTANCE = std::numeric_limits<std::int32_t>::max();
constexpr std::uint8_t STUCK_LIMIT = 7;
// A unit stuck on its last waypoint this close to the goal counts as arrived.
constexpr std::int64_t GIVE_UP_RADIUS = 96 * 256;
constexpr std::int32_t MIN_WAYPOINT_RADIUS_PX = 16;
constexpr std::int32_t STIM_SPEED_FLOOR = 853;
constexpr std::int32_t FAST_TYPE_SPEED = 1707;
constexpr std::int32_t LIFTED_SPEED = 256;

std::int32_t extent(std::uint16_t v) { return static_cast<std::int16_t>(v); }

// delta * budget / d for both deltas, truncated toward zero. Exact in 64 bits: a delta between two
// i32 positions stays below 2^32 and the budget, what is left of a speed, below 2^31.
std::pair<std::int64_t, std::int64_t> parts_of(std::int64_t dx, std::int64_t dy, std::int32_t budget,
                                               std::int64_t d) {
    [[maybe_unused]] constexpr std::int64_t SPAN = std::int64_t{1} << 32;
    assert(budget >= 0 && d > 0 && dx > -SPAN && dx < SPAN && dy > -SPAN && dy < SPAN);
    return {dx * budget / d, dy * budget / d};
}

// Whether the list holds a second point: cheaper than a deque's size, which counts its blocks.
bool has_second(const std::deque<Point>& points) {
    return !points.empty() && std::next(points.begin()) != points.end();
}

// Acceleration or turn rate scaled by the movement modifiers.
std::int32_t scaled(std::int32_t v, std::int32_t mods) {
    if (mods > 0) return 2 * v;
    if (mods < 0) return v - v / 4;
    return v;
}

// The upgrade that gives a unit type its speed bonus; ALWAYS for types that always have it.
constexpr int ALWAYS = -1;
constexpr int NEVER = -2;
int speed_upgrade(std::uint16_t type) {
    switch (type) {
        case 2: case 19: return 17;
        case 37: return 27;
        case 38: return 29;
        case 39: return 53;
        case 42: return 26;
        case 65: return 34;
        case 69: return 37;
        case 70: return 42;
        case 84: return 39;
        case 53: case 57: case 77: case 80: case 88: case 103: return ALWAYS;
        default: return NEVER;
    }
}

// What a move reads from a unit's type: the walk profile (empty when the type has none) and the
// speed without one, the speed upgrade, and the flags, box and steering a step looks at. Fixed by
// the type table, so worked out once per table; a type without a record reads the defaults.
struct TypeMotion {
    std::span<const std::int32_t> profile;
    std::int32_t plain_speed = 0;
    int upgrade = NEVER;
    std::uint32_t flags = 0;
    std::int32_t plan_half_width = MIN_PLAN_HALF_EXTENT, plan_half_height = MIN_PLAN_HALF_EXTENT;
    // A waypoint before the last this near counts as passed (1/256 px).
    std::int64_t pass_radius = std::int64_t{MIN_WAYPOINT_RADIUS_PX} * 256;
    bool steered = false;
    std::int32_t accel = 0;
    std::int32_t turn_radius = 0;
};

TypeMotion type_motion_of(const GameData& d, const UnitType& t, std::uint16_t type) {
    TypeMotion m;
    if (t.flingy < d.flingy.size()) {
        const std::uint16_t sprite = d.flingy[t.flingy].sprite;
        if (sprite < d.sprites.size()) {
            const std::uint16_t image = d.sprites[sprite].image;
            if (image < d.images.size()) m.profile = d.iscript.unit_walk_cycle(t.flags, d.images[image].iscript);
        }
    }
    if (m.profile.empty()) m.plain_speed = d.unit_speed(t);
    m.upgrade = speed_upgrade(type);
    m.flags = t.flags;
    const std::int32_t left = std::max(extent(t.extent_left), 0);
    const std::int32_t up = std::max(extent(t.extent_up), 0);
    const std::int32_t right = std::max(extent(t.extent_right), 0);
    const std::int32_t down = std::max(extent(t.extent_down), 0);
    m.plan_half_width = std::max({left, right, MIN_PLAN_HALF_EXTENT});
    m.plan_half_height = std::max({up, down, MIN_PLAN_HALF_EXTENT});
    std::int64_t r = 2 * std::max({left, up, right, down});
    if (r < MIN_WAYPOINT_RADIUS_PX + 1) r = MIN_WAYPOINT_RADIUS_PX;
    m.pass_radius = r * 256;
    if (t.flingy < d.flingy.size()) {
        const FlingyType& f = d.flingy[t.flingy];
        m.steered = f.movement_control == 0;
        m.accel = static_cast<std::int16_t>(f.acceleration);
        m.turn_radius = f.turn_radius;
    }
    return m;
}

// The kept motion of a unit's type; none when the type has no record.
[[gnu::always_inline]] inline const TypeMotion* type_motion(const World& w, std::uint16_t type) {
    if (!w.unit_type_record(type)) return nullptr;
    const auto& by_type = kept_by_type(w.game_data, [](const GameData& d, const UnitType& t) {
        return type_motion_of(d, t, static_cast<std::uint16_t>(&t - d.units.data()));
    });
    return &by_type[type];
}

const TypeMotion NO_RECORD{};

// Stim, ensnare and the speed bonus, with the type's bonus upgrade handed in.
std::int32_t mods_with(const World& w, const SimUnit& u, int up) {
    // Counted without branches: this runs for every moving unit every tick.
    std::int32_t m = std::int32_t{u.status.stim_timer > 0} - std::int32_t{u.status.ensnare_timer > 0};
    if (u.owner < w.players.size()) {
        if (up == ALWAYS ||
            (up >= 0 && w.players[u.owner].upgrade_levels[static_cast<std::size_t>(up)] >= 1)) {
            m += 1;
        }
    }
    return m;
}

// speed_of with the unit's kept type motion (none without a record) handed in.
[[gnu::always_inline]] inline std::int32_t speed_with(const SimUnit& u, const TypeMotion* motion,
                                                      std::int32_t mods) {
    // A lifted building flies at its own fixed speed whatever else holds.
    if (u.lifted && motion && (motion->flags & unit_flags::BUILDING) != 0) return LIFTED_SPEED;
    const Status& s = u.status;
    if (s.lockdown_timer > 0 || s.stasis_timer > 0 || s.sieged || s.burrowed) return 0;

    std::int32_t c = 0;
    bool from_script = false;
    if (u.anim) {
        if (u.anim->speed_override > 0) {
            c = saturate_i32(u.anim->speed_override);
            from_script = true;
        } else if (u.anim->slot == WALK_SLOT && u.anim->speed > 0) {
            c = saturate_i32(u.anim->speed);
            from_script = true;
        }
    }
    if (!from_script && motion) {
        const std::span<const std::int32_t> profile = motion->profile;
        c = profile.empty() ? motion->plain_speed : profile[u.upkeep_ticks % profile.size()];
    }

    if (mods > 0) {
        if (u.unit_type == 70 || u.unit_type == 80 || u.unit_type == 88) return FAST_TYPE_SPEED;
        const std::int64_t fast = std::int64_t{c} + c / 2;
        return fast < STIM_SPEED_FLOOR + 1 ? STIM_SPEED_FLOOR : saturate_i32(fast);
    }
    if (mods < 0) return c / 2;
    return c;
}

}  // namespace

std::int32_t World::distance_to_point(std::size_t index, std::int32_t x, std::int32_t y) const {
    const SimUnit& u = unit_at(index);
    const std::int64_t d = distance(std::int64_t{u.x} - x, std::int64_t{u.y} - y);
    return static_cast<std::int32_t>(std::min<std::int64_t>(d, INT32_MAX));
}

std::optional<std::pair<std::int32_t, std::int32_t>> type_collision_extents(const UnitType& t,
                                                                             std::size_t type) {
    if ((type >= 205 && type <= 208) || (t.flags & (unit_flags::BUILDING | unit_flags::FLYER)) != 0)
        return std::nullopt;
    const std::int32_t hx = std::max({extent(t.extent_left), extent(t.extent_right), MIN_HALF_EXTENT});
    const std::int32_t hy = std::max({extent(t.extent_up), extent(t.extent_down), MIN_HALF_EXTENT});
    return std::pair{hx * 256, hy * 256};
}

std::optional<std::pair<std::int32_t, std::int32_t>> World::collision_extents(
    std::size_t index) const {
    if (index >= units.size()) return std::nullopt;
    const SimUnit& u = units[index];
    // Every test below only rules the unit out.
    if (!u.alive) return std::nullopt;
    const UnitType* t = unit_type_record(u.unit_type);
    if (!t) return std::nullopt;
    const auto e = type_collision_extents(*t, u.unit_type);
    if (!e || u.carried_by || u.status.burrowed) return std::nullopt;
    if (u.order.is<Order::Gather>() || u.order.is<Order::ReturnCargo>()) return std::nullopt;
    return e;
}

std::int32_t World::movement_mods(std::size_t index) const {
    if (index >= units.size()) return 0;
    const SimUnit& u = units[index];
    return mods_with(*this, u, speed_upgrade(u.unit_type));
}

std::int32_t World::speed_of(std::size_t index) const {
    if (index >= units.size()) return 0;
    const SimUnit& u = units[index];
    const TypeMotion* motion = type_motion(*this, u.unit_type);
    const int up = motion ? motion->upgrade : speed_upgrade(u.unit_type);
    return speed_with(u, motion, mods_with(*this, u, up));
}

namespace {

// Whether a unit of this type can block plans at all; its state decides the rest.
bool may_block(const SimUnit& b, const UnitType* bt) {
    if (!bt) return false;
    if (b.unit_type >= 205 && b.unit_type <= 208) return true;
    if (!is_resource_type(b.unit_type) && (bt->flags & unit_flags::BUILDING) == 0) return false;
    const std::int32_t l = extent(bt->extent_left), r = extent(bt->extent_right);
    const std::int32_t t = extent(bt->extent_up), d = extent(bt->extent_down);
    return l + r > 0 || t + d > 0;
}

// Whether a unit that may block does block now, and its box.
bool blocks_now(const SimUnit& b) {
    if (!b.alive || !b.completed) return false;
    if (b.unit_type >= 205 && b.unit_type <= 208) return (b.blocker_flag & 1) != 0;
    return !b.lifted;
}

// The box of a type around a unit's centre, in pixels.
struct TypeBox {
    std::int32_t left = 0, up = 0, right = 0, down = 0;
};

TypeBox type_box_of(const UnitType& t) {
    return {extent(t.extent_left), extent(t.extent_up), extent(t.extent_right), extent(t.extent_down)};
}

path::BlockBox block_box(const SimUnit& b, const TypeBox& e) {
    const std::int32_t px = fixed_to_px(b.x), py = fixed_to_px(b.y);
    return {px - e.left, py - e.up, px + e.right, py + e.down};
}

// Four edges compared without a branch per edge.
bool same_box(const path::BlockBox& a, const path::BlockBox& b) {
    return ((a.left ^ b.left) | (a.top ^ b.top) | (a.right ^ b.right) | (a.bottom ^ b.bottom)) == 0;
}

// A blocker's state and position lie on two lines of its record, away from the last candidate's:
// both are asked for this many candidates ahead.
constexpr std::size_t BLOCKER_AHEAD = 8;

// The checking builds compare the list with the scan of every unit now and then, so that a
// change of type that bypassed unit_type_changed shows.
void check_path_blockers([[maybe_unused]] const World& w) {
#ifndef NDEBUG
    if (w.units.size() <= 256 || w.tick % 8 == 0) {
        std::vector<path::BlockBox> all;
        for (const SimUnit& b : w.units) {
            const UnitType* bt = w.unit_type_record(b.unit_type);
            if (may_block(b, bt) && blocks_now(b)) all.push_back(block_box(b, type_box_of(*bt)));
        }
        assert(all == w.path_blockers);
    }
#endif
}

}  // namespace

void World::collect_path_blockers() {
    // Only units whose type may block are looked at; the list of them lasts until a type changes.
    BlockerScratch& c = blocker_scratch;
    if (!c.valid) {
        c.candidates.clear();
        c.count = 0;
        c.valid = true;
    }
    for (; c.count < units.size(); ++c.count) {
        const SimUnit& b = units[c.count];
        if (may_block(b, unit_type_record(b.unit_type))) c.candidates.push_back(static_cast<std::uint32_t>(c.count));
    }
    // A candidate's type has a record (it was listed by it, and a type change drops the list):
    // its box comes from the types' boxes kept side by side, a line for many types.
    const std::span<const TypeBox> boxes =
        game_data ? std::span<const TypeBox>(kept_by_type(game_data, [](const GameData&, const UnitType& t) {
                        return type_box_of(t);
                    }))
                  : std::span<const TypeBox>();
    const std::vector<std::uint32_t>& listed = c.candidates;
    const auto fetch_ahead = [&](std::size_t k) {
        if (k + BLOCKER_AHEAD < listed.size()) {
            const SimUnit& ahead = units[listed[k + BLOCKER_AHEAD]];
            prefetch_value(ahead.alive);
            prefetch_value(ahead.x);
        }
    };
    const auto box_of = [&](const SimUnit& b) {
        assert(b.unit_type < boxes.size());
        return block_box(b, boxes[b.unit_type]);
    };
    PlanMemo& memo = path_work.memo;
    const std::vector<path::BlockBox>& seen = memo.blockers_seen;
    // Mostly the blockers are those of the last call, which path_blockers still holds: a pass that
    // only compares comes first, and the lists are built again only once it meets a change.
    const auto as_seen = [&] {
        std::size_t n = 0;
        for (std::size_t k = 0; k < listed.size(); ++k) {
            fetch_ahead(k);
            const SimUnit& b = units[listed[k]];
            if (!blocks_now(b)) continue;
            if (n == seen.size() || !same_box(seen[n], box_of(b))) return false;
            ++n;
        }
        return n == seen.size();
    };
    if (memo.generation != 0 && path::same_boxes(path_blockers, seen) && as_seen()) {
        check_path_blockers(*this);
        return;
    }
    // One pass builds the list and compares it with the one the plans of this generation saw.
    bool same = memo.generation != 0;
    path_blockers.clear();
    KeptPlans& kept = path_work.kept;
    if (memo.generation == 0) kept.forget();
    kept.units_now.clear();
    for (std::size_t k = 0; k < listed.size(); ++k) {
        fetch_ahead(k);
        const std::uint32_t i = listed[k];
        const SimUnit& b = units[i];
        if (!blocks_now(b)) continue;
        const path::BlockBox box = box_of(b);
        same = same && path_blockers.size() < seen.size() && same_box(seen[path_blockers.size()], box);
        path_blockers.push_back(box);
        kept.units_now.push_back(i);
    }
    if (!same || path_blockers.size() != seen.size()) {
        kept.note_changes(seen, kept.units_seen, path_blockers, kept.units_now);
        std::swap(kept.units_seen, kept.units_now);
        memo.blockers_seen = path_blockers;
        memo.generation += 1;
    }
    check_path_blockers(*this);
}

namespace {

// What a ground plan depends on besides the terrain and the blockers.
struct PlanKey {
    std::int32_t start_col, start_row, goal_col, goal_row, half_width, half_height;
    bool apart;
};

PlanKey plan_key(const path::PathRequest& q) {
    return {q.start_x >> 3, q.start_y >> 3, q.goal_x >> 3, q.goal_y >> 3, q.half_width, q.half_height,
            q.start_x != q.goal_x || q.start_y != q.goal_y};
}

bool fits(const PlanMemo::Entry& e, std::uint64_t generation, const PlanKey& k) {
    return e.generation == generation && e.start_col == k.start_col && e.start_row == k.start_row &&
           e.goal_col == k.goal_col && e.goal_row == k.goal_row && e.half_width == k.half_width &&
           e.half_height == k.half_height && e.apart == k.apart;
}

void keep(PlanMemo::Entry& e, std::uint64_t generation, const PlanKey& k, bool found, bool goal_last,
          const std::vector<path::Point>& waypoints) {
    e.generation = generation;
    e.start_col = k.start_col;
    e.start_row = k.start_row;
    e.goal_col = k.goal_col;
    e.goal_row = k.goal_row;
    e.half_width = k.half_width;
    e.half_height = k.half_height;
    e.apart = k.apart;
    e.found = found;
    e.goal_last = goal_last;
    e.waypoints.assign(waypoints.begin(), waypoints.end());
}

constexpr std::size_t SHARED_PLANS = 1024;  // a power of two

std::size_t shared_slot(const PlanKey& k) {
    std::uint64_t h = static_cast<std::uint32_t>(k.start_col);
    for (const std::int32_t v : {k.start_row, k.goal_col, k.goal_row, k.half_width, k.half_height})
        h = (h ^ static_cast<std::uint32_t>(v)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>((h ^ (h >> 29) ^ (k.apart ? 1u : 0u)) & (SHARED_PLANS - 1));
}

}  // namespace

bool World::plan_path(std::size_t index, const path::PathRequest& q) {
    path::Path& plan = path_work.plan;
    // Nothing changes the terrain within a tick.
    path_work.scratch.keep_clearance_for(tick);
    if (q.flyer) {
        return path::find_path_with_regions(terrain, path_blockers, q, &region_map, path_work.scratch, plan);
    }
    PlanMemo& memo = path_work.memo;
    if (index >= memo.entries.size()) memo.entries.resize(std::max(index + 1, units.size()));
    PlanMemo::Entry& e = memo.entries[index];
    const PlanKey key = plan_key(q);
    const auto reuse = [&](const auto& from) {
        plan.waypoints.assign(from.waypoints.begin(), from.waypoints.end());
        if (from.goal_last && !plan.waypoints.empty()) plan.waypoints.back() = path::Point{q.goal_x, q.goal_y};
        return from.found;
    };
    if (fits(e, memo.generation, key)) return reuse(e);
    if (memo.shared.size() != SHARED_PLANS) memo.shared.resize(SHARED_PLANS);
    PlanMemo::Entry& s = memo.shared[shared_slot(key)];
    if (fits(s, memo.generation, key)) {
        keep(e, s.generation, key, s.found, s.goal_last, s.waypoints);
        return reuse(s);
    }
    // A plan kept from an earlier blocker list that no change since touches.
    const KeptPlans::Key long_key{key.start_col, key.start_row, key.goal_col,  key.goal_row,
                                  key.half_width, key.half_height, key.apart};
    if (const KeptPlans::Plan* k = path_work.kept.find(long_key)) {
        memo.searches += 1;
        keep(e, memo.generation, key, k->found, k->goal_last, k->waypoints);
        keep(s, memo.generation, key, k->found, k->goal_last, k->waypoints);
        return reuse(*k);
    }
    bool goal_last = false;
    path::PlanReads reads;
    const bool found = path::find_path_with_regions(terrain, path_blockers, q, &region_map, path_work.scratch,
                                                    plan, &goal_last, &reads);
    memo.searches += 1;
    keep(e, memo.generation, key, found, goal_last, plan.waypoints);
    keep(s, memo.generation, key, found, goal_last, plan.waypoints);
    path_work.kept.keep(long_key, found, goal_last, plan.waypoints, reads);
    return found;
}

bool World::move_towards(std::size_t index, std::int32_t gx, std::int32_t gy, std::int32_t radius) {
    if (index >= units.size()) return false;
    const std::uint16_t type_id = units[index].unit_type;
    const TypeMotion* record = type_motion(*this, type_id);
    const TypeMotion& type = record ? *record : NO_RECORD;
    const std::uint32_t flags = type.flags;
    {
        const SimUnit& u = units[index];
        if ((flags & unit_flags::BUILDING) != 0 && !u.status.sieged && !u.lifted) return true;
        const bool ground = (flags & unit_flags::FLYER) == 0 && !u.lifted;
        if (ground) start_walk_animation(index);
    }
    SimUnit& u = units[index];
    const std::int32_t tx = px_to_fixed(gx);
    const std::int32_t ty = px_to_fixed(gy);

    // Planning changes nothing speed_of reads, so one look serves the plan and the step. The
    // walk animation began above may have changed the type speed_of reads.
    const TypeMotion* speed_type = u.unit_type == type_id ? record : type_motion(*this, u.unit_type);
    const std::int32_t speed_mods =
        mods_with(*this, u, speed_type ? speed_type->upgrade : speed_upgrade(u.unit_type));
    std::int32_t v = speed_with(u, speed_type, speed_mods);
    if (!u.path_goal || *u.path_goal != Point{tx, ty}) {
        collect_path_blockers();
        const std::int32_t s = v;
        path::PathRequest request;
        request.start_x = fixed_to_px(u.x);
        request.start_y = fixed_to_px(u.y);
        request.goal_x = gx;
        request.goal_y = gy;
        request.half_width = type.plan_half_width;
        request.half_height = type.plan_half_height;
        request.flyer = (flags & unit_flags::FLYER) != 0 || u.lifted || s <= 0;
        path::Path& plan = path_work.plan;
        plan.waypoints.clear();
        // Within one 8 px cell the plan would be the cell's centre alone, short of a goal
        // beside it: walk the straight line instead.
        const bool same_cell = request.start_x >> 3 == gx >> 3 && request.start_y >> 3 == gy >> 3;
        if (s > 0 && !same_cell && !plan_path(index, request)) plan.waypoints.clear();
        u.waypoints.clear();
        u.path_goal = Point{tx, ty};
        for (const path::Point& p : plan.waypoints) {
            u.waypoints.push_back(Point{px_to_fixed(p.x), px_to_fixed(p.y)});
        }
        // No plan, or an empty one: the straight line to the goal.
        if (u.waypoints.empty()) u.waypoints.push_back(Point{tx, ty});
    }

    if (v <= 0) return true;

    // A step often measures the same two points twice and turns along the delta it then walks:
    // the last answer of each is kept.
    std::int64_t memo_dx = 0, memo_dy = 0, memo_d = 0;
    bool memo_held = false;
    const auto measure = [&](std::int64_t dx, std::int64_t dy) {
        if (!memo_held || dx != memo_dx || dy != memo_dy) {
            memo_dx = dx;
            memo_dy = dy;
            memo_d = distance(dx, dy);
            memo_held = true;
        }
        return memo_d;
    };
    const auto to_point = [&](std::int32_t x, std::int32_t y) {
        return measure(std::int64_t{x} - u.x, std::int64_t{y} - u.y);
    };
    std::int64_t facing_dx = 0, facing_dy = 0;
    std::uint8_t facing_memo = 0;
    bool facing_held = false;
    const auto facing_along = [&](std::int64_t dx, std::int64_t dy) {
        if (!facing_held || dx != facing_dx || dy != facing_dy) {
            facing_dx = dx;
            facing_dy = dy;
            // A unit walking on toward the same point mostly keeps its facing: tried first.
            facing_memo = facing_from_delta_near(dx, dy, u.facing);
            facing_held = true;
        }
        return facing_memo;
    };

    const auto goal_beyond = [&](std::int64_t r) {
        return farther_than(std::int64_t{tx} - u.x, std::int64_t{ty} - u.y, r);
    };

    const bool steered = type.steered;
    const std::int32_t mods = steered ? speed_mods : 0;
    const std::int32_t accel = type.accel;
    if (steered && accel > 0) {
        const std::int64_t a = scaled(accel, mods);
        // The speed reached lapses when the unit skipped a tick of movement.
        const std::int64_t p = u.move_tick + 1 == tick ? u.current_speed : 0;
        const std::int64_t braking = p * p / (2 * a);
        const std::int64_t next = goal_beyond(std::max(braking, a)) ? std::min<std::int64_t>(v, p + a)
                                                                     : std::max(p - a, a);
        v = saturate_i32(next);
        u.current_speed = v;
        u.move_tick = tick;
    }

    if (steered && type.turn_radius != 0 && !u.waypoints.empty() &&
        u.waypoints.front() != Point{u.x, u.y}) {
        const std::int32_t turn = scaled(type.turn_radius, mods);
        const Point& w = u.waypoints.front();
        const std::uint8_t desired = facing_along(std::int64_t{w.x} - u.x, std::int64_t{w.y} - u.y);
        const auto k = static_cast<std::int8_t>(static_cast<std::uint8_t>(desired - u.facing));
        if (k != 0) {
            if (std::abs(std::int32_t{k}) > turn) {
                const std::int32_t step = k > 0 ? turn : -turn;
                u.facing = static_cast<std::uint8_t>(u.facing + step);
                u.current_speed = 0;
                return false;
            }
            u.facing = desired;
        }
    }

    auto goal_distance = [&] { return to_point(tx, ty); };
    auto arrive = [&] {
        stop_walk_animation(index);
        return true;
    };

    if (!u.waypoints.empty()) {
        const Point& w = u.waypoints.front();
        const std::int32_t d = saturate_i32(to_point(w.x, w.y));
        if (d >= u.last_waypoint_distance) {
            if (u.stuck_ticks < 255) u.stuck_ticks += 1;
        } else {
            u.stuck_ticks = 0;
        }
        u.last_waypoint_distance = d;
        if (u.stuck_ticks > STUCK_LIMIT) {
            u.stuck_ticks = 0;
            u.last_waypoint_distance = UNKNOWN_DISTANCE;
            if (u.waypoints.size() >= 2) {
                u.waypoints.pop_front();
            } else if (goal_distance() <= GIVE_UP_RADIUS) {
                u.waypoints.clear();
                return arrive();
            }
        }
    }

    const std::int64_t r = type.pass_radius;

    std::int64_t budget = v;
    for (;;) {
        while (has_second(u.waypoints) && to_point(u.waypoints.front().x, u.waypoints.front().y) <= r) {
            u.waypoints.pop_front();
            u.last_waypoint_distance = UNKNOWN_DISTANCE;
        }
        if (u.waypoints.empty()) {
            if (goal_beyond(radius)) {
                u.path_goal.reset();
                return false;
            }
            return arrive();
        }
        const Point w = u.waypoints.front();
        const std::int64_t dx = std::int64_t{w.x} - u.x;
        const std::int64_t dy = std::int64_t{w.y} - u.y;
        const std::int64_t d = measure(dx, dy);
        if (budget >= d) {
            u.x = w.x;
            u.y = w.y;
            u.waypoints.pop_front();
            budget -= d;
            if (budget <= 0) break;
            continue;
        }
        // Here 0 < budget < d, and the budget began as a speed in the i32 range.
        const auto [px, py] = parts_of(dx, dy, static_cast<std::int32_t>(budget), d);
        u.x = static_cast<std::int32_t>(u.x + px);
        u.y = static_cast<std::int32_t>(u.y + py);
        u.facing = facing_along(dx, dy);
        break;
    }
    if (goal_beyond(radius)) return false;
    return u.waypoints.empty();
}

}  // namespace vornakel::sim
