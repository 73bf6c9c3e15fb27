// Ground plans kept across changes of the blocker list: a plan holds while no blocker box that
// appeared, disappeared or moved since it was made touches the cells its search read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "path.hpp"

namespace vornakel::sim {

class KeptPlans {
public:
    // What a ground plan depends on besides the terrain and the blockers (as in the plan memo).
    struct Key {
        std::int32_t start_col = 0, start_row = 0, goal_col = 0, goal_row = 0;
        std::int32_t half_width = 0, half_height = 0;
        bool apart = false;
        bool operator==(const Key&) const = default;
    };
    struct Plan {
        Key key;
        bool found = false;
        bool goal_last = false;
        std::vector<path::Point> waypoints;
        // The pixels a box must overlap to change a clearance answer the plan read:
        // the union of the read cells' test boxes, right and bottom exclusive.
        std::int64_t left = 0, top = 0, right = 0, bottom = 0;
        std::uint64_t checked = 0;  // changes up to this one are known to miss it
        std::uint64_t used = 0;     // when last kept or answered
    };

    // The blocker list before and after, each with the unit of every box, both ascending by
    // unit: the boxes that differ go to the change log.
    void note_changes(std::span<const path::BlockBox> before, std::span<const std::uint32_t> before_units,
                      std::span<const path::BlockBox> now, std::span<const std::uint32_t> now_units);
    // The kept plan for the key, if no change since it was made touches it.
    const Plan* find(const Key& key);
    // Keeps a plan whose reads are bounded; others are not kept.
    void keep(const Key& key, bool found, bool goal_last, std::span<const path::Point> waypoints,
              const path::PlanReads& reads);
    void forget();

    std::uint64_t answers = 0;  // plans answered from here
    std::uint64_t kept = 0;     // plans kept

    // The units of the blocker list of the last note, ascending.
    std::vector<std::uint32_t> units_seen;
    std::vector<std::uint32_t> units_now;  // filled while the list is collected

private:
    static constexpr std::size_t SLOTS = 1 << 15;  // a power of two
    static constexpr std::size_t WAYS = 4;         // slots a key may take, a power of two
    static constexpr std::size_t LOG_KEEP = 1 << 14;
    // The first slot a key may take and its tag, never 0.
    std::pair<std::size_t, std::uint32_t> place_of(const Key& key) const;
    void log(const path::BlockBox& b);

    std::vector<Plan> plans_;
    // Per slot, the tag of the key of the plan held there, 0 when none: the ways of a key are
    // read in one line, and a plan's own record only where the tag matches.
    std::vector<std::uint32_t> tags_;
    std::uint64_t uses_ = 0;
    std::vector<path::BlockBox> log_;  // boxes that changed, oldest first
    std::uint64_t log_base_ = 0;       // the change number of log_[0]
};

}  // namespace vornakel::sim
