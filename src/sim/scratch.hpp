// Working memory the World keeps between uses: no part of the match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "path.hpp"
#include "sim/kept_plans.hpp"

namespace vornakel::sim {

// The last ground plan of each unit index, for a unit that re-plans without its start cell,
// goal cell, clearance box or the blockers having changed (a chaser whose target moved within
// its cell): the plan is the same but for a last waypoint that is the goal point.
struct PlanMemo {
    struct Entry {
        std::uint64_t generation = 0;  // of the blocker list it was planned with; 0: none
        std::int32_t start_col = 0, start_row = 0, goal_col = 0, goal_row = 0;
        std::int32_t half_width = 0, half_height = 0;
        bool apart = false;  // start and goal points differ
        bool found = false;
        bool goal_last = false;
        std::vector<path::Point> waypoints;
    };
    std::vector<Entry> entries;                 // by unit index
    std::vector<path::BlockBox> blockers_seen;  // the list of `generation`
    std::uint64_t generation = 0;               // raised when the blocker list changes
    // Plans of any unit by their cells, for a unit whose own last plan does not fit: units that
    // stand in one cell and head for one cell share a plan. Slots by a hash of the cells.
    std::vector<Entry> shared;
    std::uint64_t searches = 0;  // plans not reused from here: searched, or kept across lists
};

// The path planner's reused arrays and result. Working memory only: copies start empty and any
// two compare equal.
struct PathWork {
    path::Scratch scratch;
    path::Path plan;
    PlanMemo memo;
    KeptPlans kept;  // plans kept across blocker changes that miss them
    PathWork() = default;
    PathWork(const PathWork&) {}
    // The state assigned into may be another match on other terrain: its plans go.
    PathWork& operator=(const PathWork& other) {
        scratch = other.scratch;  // forgets its clearance answers, keeps its arrays
        memo = PlanMemo{};
        kept = KeptPlans{};
        return *this;
    }
    PathWork(PathWork&&) noexcept = default;
    PathWork& operator=(PathWork&&) noexcept = default;
    bool operator==(const PathWork&) const { return true; }
};

// Units bucketed by position, for target acquisition (sim/targeting.cpp). A grid answers exactly
// while its members' copies of position and owner are current: World::sync_target_grid brings one
// unit's copies up to date, moving a unit that left its bucket to the loose list, which every
// search looks through by the copies kept there. The owners' foes are those of the build: a
// change of team, or of a player's part in fights, needs a new build.
struct TargetGrid {
    struct Member {
        std::int32_t x = 0, y = 0;  // pixels
        std::uint32_t index = 0;    // NO_UNIT once the unit has moved to the loose list
        std::uint8_t owner = 0;
    };
    static constexpr std::uint32_t NO_UNIT = 0xFFFFFFFF;
    std::int64_t origin_x = 0, origin_y = 0;  // pixels
    std::int64_t bucket_px = 128;
    int bucket_shift = 7;  // log2 of bucket_px
    std::int64_t cols = 0, rows = 0;
    std::vector<std::uint32_t> first;  // per bucket, its start in `members`; one more at the end
    std::vector<Member> members;       // ascending unit index within a bucket
    std::size_t unit_count = 0;          // units bucketed; later ones are looked at one by one
    std::int64_t max_extent = 0;         // largest box extent of any unit type, pixels
    // Per unit below unit_count, its member, its place in `loose` with the top bit set, or a mark
    // of a unit dead at the build.
    std::vector<std::uint32_t> slot_of;
    std::vector<Member> loose;  // units below unit_count out of their bucket, copies kept current
    // Buckets are kept per owner: `first` holds each cell's buckets of every owner slot in turn,
    // so a search looks only at the owners it may attack, reading a cell's runs of foe slots as
    // one. A member whose owner changes goes to the loose list.
    static constexpr std::uint16_t NO_SLOT = 0xFFFF;
    std::vector<std::uint16_t> owner_slot;  // per owner (256), its slot or NO_SLOT
    std::vector<std::uint8_t> slot_owner;   // per slot, its owner, ascending
    std::vector<std::uint64_t> slot_foes;   // per slot, four words: the owners it may attack
    std::vector<std::uint16_t> foe_runs;    // runs of adjacent slots of foes, from and to
    std::vector<std::uint32_t> foe_run_first;  // per slot, its runs' start in foe_runs; one more
};

// The units whose type may block path planning (buildings, resources, types 205 to 208 with
// their blocker bit), in list order, for units below `count`; a change of any unit's type
// drops the list. Working memory only: copies start empty and any two compare equal.
struct BlockerScratch {
    std::vector<std::uint32_t> candidates;
    std::size_t count = 0;
    bool valid = false;
    BlockerScratch() = default;
    BlockerScratch(const BlockerScratch&) {}
    BlockerScratch& operator=(const BlockerScratch&) {
        valid = false;
        return *this;
    }
    BlockerScratch(BlockerScratch&&) noexcept = default;
    BlockerScratch& operator=(BlockerScratch&&) noexcept = default;
    bool operator==(const BlockerScratch&) const { return true; }
};

// The dark swarms among the units below `count`, in list order, for the cover test of every hit:
// only spawning makes a dark swarm (no change of type does) and units are only ever added, so
// the list grows as units are added. Working memory only: copies start empty and any two
// compare equal.
struct SwarmScratch {
    std::vector<std::uint32_t> swarms;
    std::size_t count = 0;
    SwarmScratch() = default;
    SwarmScratch(const SwarmScratch&) {}
    SwarmScratch& operator=(const SwarmScratch&) {
        swarms.clear();
        count = 0;
        return *this;
    }
    SwarmScratch(SwarmScratch&&) noexcept = default;
    SwarmScratch& operator=(SwarmScratch&&) noexcept = default;
    bool operator==(const SwarmScratch&) const { return true; }
};

// The grid the order phase keeps for the acquisitions of its units. Working memory only:
// copies start inactive and any two compare equal.
struct TargetScratch {
    TargetGrid grid;
    bool active = false;
    TargetScratch() = default;
    TargetScratch(const TargetScratch&) {}
    TargetScratch& operator=(const TargetScratch&) {
        active = false;
        return *this;
    }
    TargetScratch(TargetScratch&&) noexcept = default;
    TargetScratch& operator=(TargetScratch&&) noexcept = default;
    bool operator==(const TargetScratch&) const { return true; }
};

// The units that some phases of the step look for, listed in ascending index by one scan when
// the step starts instead of one scan of every unit per phase: mineral fields, town halls,
// spider mines, bunkers, hatcheries, larvae, pylons, medics and nuclear missiles by type (a
// change of any unit's type
// drops the lists), and the units whose mining timer ran or that were not scored when listed
// (only the order phase starts a timer and only the score phase scores). Units added later
// are listed when the lists are next asked for. Only World::step uses them (`active`).
// Working memory only: copies start empty and any two compare equal.
struct KindLists {
    std::vector<std::uint32_t> fields, halls, mines, bunkers, hatcheries, larvae, pylons, medics, missiles;
    std::vector<std::uint32_t> miners, unscored;
    std::size_t count = 0;  // units listed
    bool valid = false;
    bool active = false;
    bool enabled = true;  // false: every phase scans every unit, the plain way (the tests' reference)
    KindLists() = default;
    KindLists(const KindLists&) {}
    KindLists& operator=(const KindLists&) {
        valid = false;
        active = false;
        return *this;
    }
    KindLists(KindLists&&) noexcept = default;
    KindLists& operator=(KindLists&&) noexcept = default;
    bool operator==(const KindLists&) const { return true; }
};

}  // namespace vornakel::sim
