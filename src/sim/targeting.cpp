// Automatic target acquisition: the nearest attackable enemy of a unit, by the edge gap for
// armed units and by the centre distance for carriers that launch. The plain form looks at
// every unit; the grid form looks only at the buckets within reach and ranks ties by list
// index, so both give the same answer.
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "core/isqrt.hpp"
#include "core/prefetch.hpp"
#include "sim/combat.hpp"

namespace vornakel::sim {

namespace {

// Edge gaps between units stay below 2^26 px; capping ranges at this keeps squares in range.
constexpr std::int64_t MAX_GAP_PX = std::int64_t{1} << 30;
constexpr std::int64_t BUCKET_PX = 128;
constexpr int BUCKET_SHIFT = 7;  // log2 of BUCKET_PX
constexpr std::int64_t MAX_BUCKETS = 1 << 16;
// The table of buckets is cleared and summed every build: it is held to a few entries per unit
// (buckets of all owners together), which a larger bucket costs the searches little, as their
// reach spans several buckets anyway.
constexpr std::int64_t BUCKETS_PER_UNIT = 8;
constexpr std::int64_t MIN_BUCKET_BUDGET = 4096;
constexpr std::uint32_t UNKNOWN_DISTANCE = 0x7FFFFFFF;
// The grid's first pass reads three lines of each unit record; they are fetched this far ahead.
constexpr std::size_t BUILD_AHEAD = 8;

bool is_carrier_type(std::uint16_t t) { return t == 72 || t == 81 || t == 82 || t == 83; }

bool never_a_target(std::uint16_t t) {
    return is_resource_type(t) || t == 214 || (t >= 205 && t <= 208);
}

bool is_detachable_addon(std::uint16_t t) {
    return t == 107 || t == 108 || t == 115 || t == 117 || t == 118 || t == 120;
}

bool hides_while_cloaked(std::uint16_t t) {
    return t == 1 || t == 16 || t == 99 || t == 100 || t == 104;
}

std::int64_t ext(std::uint16_t v) { return static_cast<std::int16_t>(v); }

// What a unit brings against one kind of target (air or ground).
struct SlotReach {
    bool armed = false;
    std::uint16_t target_flags = 0;
    std::int64_t min_px = 0;
    std::int64_t max_px = 0;  // the larger of the acquisition range and weapon range + bonus
};

// A set of owners, one bit each: filled for every seeker, so it stays four words.
struct OwnerSet {
    std::uint64_t bits[4];
    bool operator[](std::uint8_t o) const { return ((bits[o >> 6] >> (o & 63)) & 1) != 0; }
    void fill(bool on) {
        for (std::uint64_t& b : bits) b = on ? ~std::uint64_t{0} : 0;
    }
    void set(std::uint8_t o, bool on) {
        const std::uint64_t bit = std::uint64_t{1} << (o & 63);
        bits[o >> 6] = on ? bits[o >> 6] | bit : bits[o >> 6] & ~bit;
    }
};

// The acting unit, worked out once per search; make_seeker sets every member.
struct Seeker {
    std::uint8_t owner = 0;
    std::optional<std::uint32_t> carrier;
    SlotReach reach[2];  // ground, air
    std::int64_t range_fixed = 0;
    bool launches = false;
    OwnerSet hostile;
    std::int64_t cx = 0, cy = 0;  // centre, pixels
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;  // box, pixels
};

// The record of a unit type, as World::unit_type_record gives it, without the call.
const UnitType* type_record(const World& w, std::uint16_t unit_type) {
    const auto& types = w.game_data->units;
    return unit_type < types.size() ? &types[unit_type] : nullptr;
}

// The owners a unit of `owner` may attack. Owners without a player are enemies unless the
// owner's own player stays out of fights.
OwnerSet hostile_set(const World& w, std::uint8_t owner) {
    OwnerSet h;
    const std::size_t players = std::min<std::size_t>(w.players.size(), 256);
    const bool acts_hostile =
        owner >= w.players.size() || (!w.players[owner].rescuable && !w.players[owner].neutral);
    h.fill(acts_hostile);
    h.set(owner, false);
    for (std::size_t o = 0; o < players; ++o) {
        h.set(static_cast<std::uint8_t>(o), w.hostile(owner, static_cast<std::uint8_t>(o)));
    }
    return h;
}

// Fills `s` for the unit at `index`; false when it does not look for targets. Filled in place:
// the record is large and built for every seeker of every tick. A grid brings the sets of its
// owners, worked out at its build.
bool make_seeker(const World& w, std::size_t index, Seeker& s, const TargetGrid* g = nullptr) {
    if (index >= w.units.size() || !w.game_data) return false;
    const SimUnit& u = w.units[index];
    const UnitType* t = type_record(w, u.unit_type);
    if (!t) return false;
    const auto& weapons = w.game_data->weapons;

    std::int64_t range = t->target_acquisition_range;
    if (t->subunit < UNIT_TYPES) {
        if (const UnitType* sub = type_record(w, t->subunit)) {
            range = std::max<std::int64_t>(range, sub->target_acquisition_range);
        }
    }
    range *= 32;
    const std::uint8_t slot_ids[2] = {w.weapon_slot(*t, false), w.weapon_slot(*t, true)};
    for (const std::uint8_t id : slot_ids) {
        if (id < weapons.size()) range = std::max<std::int64_t>(range, weapons[id].max_range);
    }
    if (u.unit_type == 81 || u.unit_type == 82 || u.unit_type == 83) {
        range = std::max<std::int64_t>(range, 320);
    } else if (u.unit_type == 72) {
        range = std::max<std::int64_t>(range, 256);
    } else if (range == 0) {
        return false;
    }
    if (hides_while_cloaked(u.unit_type) && u.status.cloaked &&
        !u.order.is<Order::HoldPosition>()) {
        return false;
    }

    s.owner = u.owner;
    s.carrier = u.carried_by;
    s.range_fixed = range * 256;
    // The range bonus depends on the target only through whether it is airborne.
    for (int air = 0; air < 2; ++air) {
        const std::uint8_t id = slot_ids[air];
        s.reach[air] = SlotReach{};
        if (id >= weapons.size()) continue;
        const WeaponType& wt = weapons[id];
        const std::int32_t bonus =
            u.owner < w.players.size() ? weapon_range_bonus(u.unit_type, w.players[u.owner], air != 0) : 0;
        s.reach[air] = {true, wt.target_flags, std::min<std::int64_t>(wt.min_range, MAX_GAP_PX),
                        std::min(std::max(range, std::int64_t{wt.max_range} + bonus), MAX_GAP_PX)};
    }
    s.launches = is_carrier_type(u.unit_type) && u.hangar_count > 0;

    const std::uint16_t slot = g && g->owner_slot.size() == 256 ? g->owner_slot[u.owner] : TargetGrid::NO_SLOT;
    if (slot != TargetGrid::NO_SLOT && std::size_t{slot} * 4 + 4 <= g->slot_foes.size()) {
        std::copy_n(g->slot_foes.begin() + std::ptrdiff_t{slot} * 4, 4, s.hostile.bits);
    } else {
        s.hostile = hostile_set(w, u.owner);
    }

    s.cx = fixed_to_px(u.x);
    s.cy = fixed_to_px(u.y);
    s.left = s.cx - ext(t->extent_left);
    s.top = s.cy - ext(t->extent_up);
    s.right = s.cx + ext(t->extent_right);
    s.bottom = s.cy + ext(t->extent_down);
    return true;
}

// Candidate i's distance (1/256 px) when it may be acquired and it is below `beat`.
std::optional<std::int64_t> rank(const World& w, const Seeker& s, std::size_t i,
                                 std::optional<std::int64_t> beat, std::size_t seeker_index) {
    const SimUnit& c = w.units[i];
    if (!c.alive || c.owner == s.owner || !s.hostile[c.owner]) return std::nullopt;
    if (never_a_target(c.unit_type)) return std::nullopt;
    if (s.carrier && c.id == *s.carrier) return std::nullopt;
    if (c.completed && !c.addon_attached && is_detachable_addon(c.unit_type)) return std::nullopt;
    const UnitType* ct = type_record(w, c.unit_type);
    const bool airborne = c.lifted || (ct && (ct->flags & unit_flags::FLYER) != 0);
    const SlotReach& r = s.reach[airborne ? 1 : 0];
    if (r.armed) {
        if (!weapon_can_target(r.target_flags, ct ? ct->flags : 0)) return std::nullopt;
        const std::int64_t cx = fixed_to_px(c.x), cy = fixed_to_px(c.y);
        std::int64_t c_left = cx, c_top = cy, c_right = cx, c_bottom = cy;
        if (ct) {
            c_left -= ext(ct->extent_left);
            c_top -= ext(ct->extent_up);
            c_right += ext(ct->extent_right);
            c_bottom += ext(ct->extent_down);
        }
        const std::int64_t gx = std::max<std::int64_t>({0, s.left - c_right, c_left - s.right});
        const std::int64_t gy = std::max<std::int64_t>({0, s.top - c_bottom, c_top - s.bottom});
        // floor(sqrt(sq)) <= m exactly when sq < (m + 1)^2, so only a new best needs the root.
        const std::int64_t sq = gx * gx + gy * gy;
        if (sq < r.min_px * r.min_px) return std::nullopt;
        if (sq >= (r.max_px + 1) * (r.max_px + 1)) return std::nullopt;
        if (beat) {
            const std::int64_t bound = (*beat + 255) / 256;  // the gap must stay below this
            if (sq >= bound * bound) return std::nullopt;
        }
        if (!w.can_see_unit(s.owner, i)) return std::nullopt;
        return isqrt(sq) * 256;
    }
    if (!s.launches) return std::nullopt;
    const std::int64_t d = w.distance_ids(seeker_index, c.id);
    if (d > s.range_fixed) return std::nullopt;
    if (beat && d >= *beat) return std::nullopt;
    if (!w.can_see_unit(s.owner, i)) return std::nullopt;
    return d;
}

}  // namespace

std::uint32_t World::distance_ids(std::size_t index, std::uint32_t other_id) const {
    const auto j = index_of(other_id);
    if (!j || *j >= units.size()) return UNKNOWN_DISTANCE;
    const SimUnit& a = unit_at(index);
    const SimUnit& b = units[*j];
    const std::int64_t d = distance(std::int64_t{b.x} - a.x, std::int64_t{b.y} - a.y);
    return static_cast<std::uint32_t>(std::min<std::int64_t>(d, std::numeric_limits<std::uint32_t>::max()));
}

namespace {

// Every unit looked at in list order.
std::optional<std::uint32_t> scan_for_target(const World& w, std::size_t index) {
    Seeker s;
    if (!make_seeker(w, index, s)) return std::nullopt;
    std::optional<std::uint32_t> best;
    std::int64_t best_d = 0;
    const std::size_t n = w.units.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Ties keep the earlier unit: a later one must be strictly nearer.
        const auto d = rank(w, s, i, best ? std::optional{best_d} : std::nullopt, index);
        if (d) {
            best = w.units[i].id;
            best_d = *d;
        }
    }
    return best;
}


}  // namespace

std::optional<std::uint32_t> World::acquire_target(std::size_t index) const {
    if (!target_scratch.active) return scan_for_target(*this, index);
    const auto found = acquire_target(index, target_scratch.grid);
    // The checking builds compare with the full scan now and then, so that a change of position
    // or owner that bypassed the grid shows.
    assert((units.size() > 256 && (tick + index) % 8 != 0) || found == scan_for_target(*this, index));
    return found;
}

namespace {

// slot_of of a unit dead at the build: in no bucket.
constexpr std::uint32_t DEAD_AT_BUILD = TargetGrid::NO_UNIT - 1;
// slot_of of a unit on the loose list, with its place there in the bits below.
constexpr std::uint32_t LOOSE = std::uint32_t{1} << 31;

void make_loose(TargetGrid& g, const SimUnit& u, std::size_t index) {
    // A unit joins the list at most once a build, so its place stays below the unit count.
    assert(g.loose.size() < DEAD_AT_BUILD - LOOSE);
    g.slot_of[index] = LOOSE | static_cast<std::uint32_t>(g.loose.size());
    g.loose.push_back({fixed_to_px(u.x), fixed_to_px(u.y), static_cast<std::uint32_t>(index), u.owner});
}

// The largest box extent of the type table; a type table does not change, so the answer is
// kept for the last table asked about (held weakly: a new table never passes for a freed one).
std::int64_t largest_extent(const SharedGameData& data) {
    if (!data) return 0;
    thread_local std::weak_ptr<const GameData> kept;
    thread_local std::int64_t kept_extent = 0;
    if (kept.lock() != data) {
        kept_extent = 0;
        for (const UnitType& t : data->units) {
            kept_extent = std::max({kept_extent, ext(t.extent_left), ext(t.extent_up), ext(t.extent_right),
                                    ext(t.extent_down)});
        }
        kept = data;
    }
    return kept_extent;
}

// The runs of adjacent slots whose owners a unit of `owner` may attack, as from and to slot pairs.
void append_foe_runs(const std::vector<std::uint8_t>& slot_owner, std::uint8_t owner, const OwnerSet& foes,
                     std::vector<std::uint16_t>& runs) {
    const std::size_t n = slot_owner.size();
    const auto foe = [&](std::size_t j) { return slot_owner[j] != owner && foes[slot_owner[j]]; };
    for (std::size_t k = 0; k < n;) {
        if (!foe(k)) {
            ++k;
            continue;
        }
        const std::size_t from = k;
        while (k < n && foe(k)) ++k;
        runs.push_back(static_cast<std::uint16_t>(from));
        runs.push_back(static_cast<std::uint16_t>(k));
    }
}

// Each entry becomes the sum of itself and all before it. The table has several entries per
// unit, most of them empty: four go per step, so the loop's own test is paid once per four.
void prefix_sums(std::vector<std::uint32_t>& v) {
    std::uint32_t sum = 0;
    std::uint32_t* p = v.data();
    const std::size_t n = v.size();
    std::size_t b = 0;
    for (; b + 4 <= n; b += 4) {
        const std::uint32_t a0 = p[b], a1 = p[b + 1], a2 = p[b + 2], a3 = p[b + 3];
        p[b] = sum += a0;
        p[b + 1] = sum += a1;
        p[b + 2] = sum += a2;
        p[b + 3] = sum += a3;
    }
    for (; b < n; ++b) p[b] = sum += p[b];
}

}  // namespace

void World::build_target_grid(TargetGrid& g) const {
    g.unit_count = units.size();
    // The type table does not change under a World: its largest extent is worked out once.
    g.max_extent = largest_extent(game_data);
    g.first.clear();
    g.loose.clear();
    // The first pass writes every unit's slot_of entry: those of the last build are left to it.
    g.slot_of.resize(units.size());
    g.owner_slot.assign(256, TargetGrid::NO_SLOT);
    g.slot_owner.clear();
    g.slot_foes.clear();
    g.foe_runs.clear();
    g.foe_run_first.clear();
    g.cols = g.rows = 0;
    if (units.empty()) {
        g.members.clear();
        return;
    }
    // One pass over the units for the pixels of the live ones, packed in list order; the passes
    // below read only these. It writes every entry it keeps, so those of the last build are left
    // to it rather than cleared first.
    std::vector<TargetGrid::Member>& at = g.members;
    at.resize(units.size());
    std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = x0;
    std::int32_t x1 = std::numeric_limits<std::int32_t>::min(), y1 = x1;
    OwnerSet present;
    present.fill(false);
    std::int64_t live = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (i + BUILD_AHEAD < units.size()) {
            const SimUnit& ahead = units[i + BUILD_AHEAD];
            prefetch_value(ahead.x);
            prefetch_value(ahead.alive);
            prefetch_value(ahead.owner);
        }
        const SimUnit& u = units[i];
        const std::int32_t px = fixed_to_px(u.x), py = fixed_to_px(u.y);
        // The dead count towards the grid's extent but stay out of it: no search takes them, and
        // the order phase brings one back only by unloading it, which passes through
        // sync_target_grid. Dead units lie scattered through the list, so they are left behind
        // without a branch: the next live unit takes the same entry.
        const bool alive = u.alive;
        at[static_cast<std::size_t>(live)] = {px, py, static_cast<std::uint32_t>(i), u.owner};
        x0 = std::min(x0, px);
        y0 = std::min(y0, py);
        x1 = std::max(x1, px);
        y1 = std::max(y1, py);
        present.bits[u.owner >> 6] |= std::uint64_t{alive} << (u.owner & 63);
        live += alive;
        g.slot_of[i] = alive ? TargetGrid::NO_UNIT : DEAD_AT_BUILD;
    }
    const auto bucketed = static_cast<std::size_t>(live);
    for (int word = 0; word < 4; ++word) {
        for (std::uint64_t bits = present.bits[word]; bits != 0; bits &= bits - 1) {
            const int o = word * 64 + std::countr_zero(bits);
            g.owner_slot[static_cast<std::size_t>(o)] = static_cast<std::uint16_t>(g.slot_owner.size());
            g.slot_owner.push_back(static_cast<std::uint8_t>(o));
        }
    }
    // No phase that searches a grid changes a team or a player's part in fights: each owner's
    // foes are worked out once per build rather than once per seeker.
    for (const std::uint8_t o : g.slot_owner) {
        const OwnerSet h = hostile_set(*this, o);
        g.slot_foes.insert(g.slot_foes.end(), std::begin(h.bits), std::end(h.bits));
        g.foe_run_first.push_back(static_cast<std::uint32_t>(g.foe_runs.size()));
        append_foe_runs(g.slot_owner, o, h, g.foe_runs);
    }
    g.foe_run_first.push_back(static_cast<std::uint32_t>(g.foe_runs.size()));
    const std::int64_t slots = std::max<std::int64_t>(1, static_cast<std::int64_t>(g.slot_owner.size()));
    g.origin_x = x0;
    g.origin_y = y0;
    // Units far apart get coarser buckets rather than a huge table; buckets stay powers of two
    // from the origin, so a shift finds one.
    g.bucket_px = BUCKET_PX;
    int shift = BUCKET_SHIFT;
    for (;;) {
        g.cols = (std::int64_t{x1} - x0) / g.bucket_px + 1;
        g.rows = (std::int64_t{y1} - y0) / g.bucket_px + 1;
        const std::int64_t budget = std::min(MAX_BUCKETS, std::max(MIN_BUCKET_BUDGET, BUCKETS_PER_UNIT * live));
        if (g.cols * g.rows * slots <= budget) break;
        g.bucket_px *= 2;
        ++shift;
    }
    g.bucket_shift = shift;
    // Each live unit's bucket number, by its place in `at`, until the members are placed.
    thread_local std::vector<std::uint32_t> bucket;
    bucket.resize(bucketed);
    const std::int64_t cells = g.cols * g.rows;
    const std::size_t slot_count = g.slot_owner.size();
    // Counted two places on, so that after the sums first[b + 1] is bucket b's start and counts
    // up to its end as members go in, leaving first[b] at each start with no copy of the table.
    g.first.assign(static_cast<std::size_t>(cells * static_cast<std::int64_t>(g.slot_owner.size())) + 2, 0);
    for (std::size_t j = 0; j < bucketed; ++j) {
        const auto bx = static_cast<std::uint32_t>((std::int64_t{at[j].x} - x0) >> shift);
        const auto by = static_cast<std::uint32_t>((std::int64_t{at[j].y} - y0) >> shift);
        bucket[j] = (by * static_cast<std::uint32_t>(g.cols) + bx) * static_cast<std::uint32_t>(slot_count) +
                    g.owner_slot[at[j].owner];
        g.first[bucket[j] + 2] += 1;
    }
    prefix_sums(g.first);
    // In list order, so each bucket lists its units by ascending index.
    thread_local std::vector<TargetGrid::Member> placed;
    placed.resize(bucketed);
    for (std::size_t j = 0; j < bucketed; ++j) {
        const std::uint32_t k = g.first[bucket[j] + 1]++;
        placed[k] = at[j];
        g.slot_of[at[j].index] = k;
    }
    g.first.pop_back();
    std::swap(g.members, placed);
}

void World::sync_target_grid(TargetGrid& g, const SimUnit& u, std::size_t index) {
    if (index >= g.unit_count || index >= g.slot_of.size()) return;  // later units are scanned
    const std::uint32_t k = g.slot_of[index];
    const std::int32_t px = fixed_to_px(u.x), py = fixed_to_px(u.y);
    if (k != DEAD_AT_BUILD && (k & LOOSE) != 0) {
        // Loose already: its copies are kept current, so the searches can rule it out by them.
        if ((k & ~LOOSE) < g.loose.size()) g.loose[k & ~LOOSE] = {px, py, static_cast<std::uint32_t>(index), u.owner};
        return;
    }
    if (k == DEAD_AT_BUILD) {
        // Back in play since the build: looked at by every search from now on.
        if (u.alive) make_loose(g, u, index);
        return;
    }
    TargetGrid::Member& m = g.members[k];
    // Buckets are per owner: a change of owner sends the unit to the loose list too. A member's
    // position lies in the grid, so a column and row that match its own do too; an offset below
    // the origin shifts to a negative column, which matches none.
    if (m.owner == u.owner) {
        const int shift = g.bucket_shift;
        // Two offsets shift to the same column when they differ in no bit the shift keeps: one
        // test covers column and row.
        const std::int64_t moved_x = (std::int64_t{px} - g.origin_x) ^ (std::int64_t{m.x} - g.origin_x);
        const std::int64_t moved_y = (std::int64_t{py} - g.origin_y) ^ (std::int64_t{m.y} - g.origin_y);
        if (((moved_x | moved_y) >> shift) == 0) {
            m.x = px;
            m.y = py;
            return;
        }
    }
    m.index = TargetGrid::NO_UNIT;
    m.x = std::numeric_limits<std::int32_t>::min();
    m.y = std::numeric_limits<std::int32_t>::min();
    make_loose(g, u, index);
}

std::optional<std::uint32_t> World::acquire_target(std::size_t index, const TargetGrid& g) const {
    Seeker seeker;
    if (!make_seeker(*this, index, seeker, &g)) return std::nullopt;
    const Seeker* s = &seeker;
    std::optional<std::uint32_t> best;
    std::size_t best_index = 0;
    std::int64_t best_d = 0;
    // Buckets are visited out of list order: an earlier unit also wins at an equal distance.
    const auto consider = [&](std::size_t i) {
        std::optional<std::int64_t> beat;
        if (best) beat = i < best_index ? best_d + 1 : best_d;
        if (const auto d = rank(*this, *s, i, beat, index)) {
            best = units[i].id;
            best_index = i;
            best_d = *d;
        }
    };

    // How far from the seeker's box a candidate's centre may lie and still be in range.
    std::int64_t reach = -1;
    std::int64_t armed_max = -1;
    for (const SlotReach& r : s->reach) {
        if (r.armed) armed_max = std::max(armed_max, r.max_px);
    }
    if (armed_max >= 0) reach = armed_max + 1 + g.max_extent;
    if (s->launches) reach = std::max(reach, s->range_fixed / 256 + 1);
    // When every candidate is measured by the edge gap, a lower bound of that gap from the
    // centres alone rules out the far members, and after a first find those no nearer.
    const bool gap_only = !s->launches || (s->reach[0].armed && s->reach[1].armed);
    const std::int64_t slack_x = std::max({s->cx - s->left, s->right - s->cx, std::int64_t{0}}) + g.max_extent;
    const std::int64_t slack_y = std::max({s->cy - s->top, s->bottom - s->cy, std::int64_t{0}}) + g.max_extent;
    const auto gap_floor_sq = [&](const TargetGrid::Member& m) {
        const std::int64_t gx = std::max<std::int64_t>(0, std::abs(m.x - s->cx) - slack_x);
        const std::int64_t gy = std::max<std::int64_t>(0, std::abs(m.y - s->cy) - slack_y);
        return gx * gx + gy * gy;
    };
    const std::int64_t lo_x = std::min(s->left, s->cx) - reach;
    const std::int64_t hi_x = std::max(s->right, s->cx) + reach;
    const std::int64_t lo_y = std::min(s->top, s->cy) - reach;
    const std::int64_t hi_y = std::max(s->bottom, s->cy) + reach;
    // The copies of position rule most members out without a look at the unit itself.
    const auto visit_member = [&](const TargetGrid::Member& m) {
        if (m.x < lo_x || m.x > hi_x || m.y < lo_y || m.y > hi_y) return;
        if (gap_only) {
            const std::int64_t floor_sq = gap_floor_sq(m);
            if (floor_sq >= (armed_max + 1) * (armed_max + 1)) return;
            if (best) {
                const std::int64_t beat = m.index < best_index ? best_d + 1 : best_d;
                const std::int64_t bound = (beat + 255) / 256;
                if (floor_sq >= bound * bound) return;
            }
        }
        if (m.index < units.size()) consider(m.index);
    };
    if (reach >= 0 && g.cols > 0) {
        // A shift rounds a negative offset down where a division would round it up to 0: the
        // clamp takes either to the first column or row.
        const auto col = [&](std::int64_t x) {
            return std::clamp<std::int64_t>((x - g.origin_x) >> g.bucket_shift, 0, g.cols - 1);
        };
        const auto row = [&](std::int64_t y) {
            return std::clamp<std::int64_t>((y - g.origin_y) >> g.bucket_shift, 0, g.rows - 1);
        };
        const bool outside = hi_x < g.origin_x || hi_y < g.origin_y ||
                             lo_x > g.origin_x + g.cols * g.bucket_px ||
                             lo_y > g.origin_y + g.rows * g.bucket_px;
        // Only the buckets of owners the seeker may attack, in runs of adjacent slots: a cell
        // lists its slots' members one after another. The build worked out the runs of each
        // owner it bucketed; a seeker of another owner works out its own.
        std::span<const std::uint16_t> runs;
        const std::uint16_t slot = g.owner_slot.size() == 256 ? g.owner_slot[s->owner] : TargetGrid::NO_SLOT;
        if (slot != TargetGrid::NO_SLOT && std::size_t{slot} + 1 < g.foe_run_first.size()) {
            const std::uint32_t from = g.foe_run_first[slot], to = g.foe_run_first[slot + 1u];
            runs = std::span(g.foe_runs).subspan(from, to - from);
        } else {
            thread_local std::vector<std::uint16_t> own_runs;
            own_runs.clear();
            append_foe_runs(g.slot_owner, s->owner, s->hostile, own_runs);
            runs = own_runs;
        }
        const std::size_t slot_count = g.slot_owner.size();
        if (!outside && !runs.empty()) {
            const auto visit = [&](std::int64_t bx, std::int64_t by) {
                const auto base = static_cast<std::size_t>(by * g.cols + bx) * slot_count;
                for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
                    const std::uint32_t end = g.first[base + runs[r + 1]];
                    for (std::uint32_t k = g.first[base + runs[r]]; k < end; ++k) visit_member(g.members[k]);
                }
            };
            // Rings of buckets outward from the seeker's, so a near find prunes the rest early.
            const std::int64_t c0 = col(lo_x), c1 = col(hi_x), r0 = row(lo_y), r1 = row(hi_y);
            const std::int64_t cbx = col(s->cx), cby = row(s->cy);
            const std::int64_t rings = std::max({cbx - c0, c1 - cbx, cby - r0, r1 - cby});
            for (std::int64_t k = 0; k <= rings; ++k) {
                if (gap_only && best && k >= 2) {
                    // Every centre on this ring is at least (k - 1) buckets from the seeker's.
                    const std::int64_t near = std::max<std::int64_t>(
                        0, (k - 1) * g.bucket_px - std::max(slack_x, slack_y));
                    const std::int64_t bound = (best_d + 1 + 255) / 256;
                    if (near * near >= bound * bound) break;
                }
                for (std::int64_t by = std::max(r0, cby - k); by <= std::min(r1, cby + k); ++by) {
                    if (by == cby - k || by == cby + k) {
                        for (std::int64_t bx = std::max(c0, cbx - k); bx <= std::min(c1, cbx + k); ++bx) {
                            visit(bx, by);
                        }
                    } else {
                        if (cbx - k >= c0) visit(cbx - k, by);
                        if (k > 0 && cbx + k <= c1) visit(cbx + k, by);
                    }
                }
            }
        }
    }
    // Loose units are out of every bucket, but their copies are as current as the members'. With
    // no reach, no candidate can be acquired.
    if (reach >= 0) {
        for (const TargetGrid::Member& m : g.loose) {
            if (m.owner != s->owner && s->hostile[m.owner]) visit_member(m);
        }
    }
    for (std::size_t i = g.unit_count; i < units.size(); ++i) consider(i);
    return best;
}

}  // namespace vornakel::sim
