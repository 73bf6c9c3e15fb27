/*
 * Keeps finished ground plans in a hashed table and answers with one only while no changed blocker
 * box overlaps the pixels its search read. note_changes compares two blocker lists and logs the
 * boxes that differ; keep stamps a plan with the end of that log, and find tests just the boxes
 * logged after the stamp. Blocker changes must therefore be noted before plans are asked for or
 * kept.
 */
#include "sim/kept_plans.hpp"

#include <algorithm>
#include <cassert>

namespace vornakel::sim {

void KeptPlans::log(const path::BlockBox& b) {
    if (log_.size() >= 2 * LOG_KEEP) {
        // Plans not checked since the dropped changes are dropped in find.
        log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(LOG_KEEP));
        // Keeps change numbers steady: the box that moves from index 16384 to 0 still has the same
        // number.
        log_base_ += LOG_KEEP;
    }
    log_.push_back(b);
}

void KeptPlans::note_changes(std::span<const path::BlockBox> before,
                             std::span<const std::uint32_t> before_units,
                             std::span<const path::BlockBox> now,
                             std::span<const std::uint32_t> now_units) {
    assert(before.size() == before_units.size() && now.size() == now_units.size());
    assert(std::is_sorted(before_units.begin(), before_units.end()));
    assert(std::is_sorted(now_units.begin(), now_units.end()));
    std::size_t i = 0, j = 0;
    while (i < before.size() || j < now.size()) {
        if (j == now.size() || (i < before.size() && before_units[i] < now_units[j])) {
            log(before[i++]);
        } else if (i == before.size() || now_units[j] < before_units[i]) {
            log(now[j++]);
        } else {
            // A box that moved is logged at both places, since leaving can open cells and arriving
            // can block them.
            if (!(before[i] == now[j])) {
                log(before[i]);
                log(now[j]);
            }
            ++i;
            ++j;
        }
    }
}

std::pair<std::size_t, std::uint32_t> KeptPlans::place_of(const Key& k) const {
    std::uint64_t h = static_cast<std::uint32_t>(k.start_col);
    for (const std::int32_t v : {k.start_row, k.goal_col, k.goal_row, k.half_width, k.half_height})
        h = (h ^ static_cast<std::uint32_t>(v)) * 0x9E3779B97F4A7C15ull;
    h ^= k.apart ? 1u : 0u;
    // The mask clears the low two bits, so the first slot is a multiple of 4 and all four ways lie
    // inside the table.
    return {static_cast<std::size_t>((h ^ (h >> 29)) & (SLOTS - WAYS)), static_cast<std::uint32_t>(h >> 32) | 1u};
}

const KeptPlans::Plan* KeptPlans::find(const Key& key) {
    if (plans_.empty()) return nullptr;
    const auto [first, tag] = place_of(key);
    for (std::size_t w = 0; w < WAYS; ++w) {
        if (tags_[first + w] != tag) continue;
        Plan& p = plans_[first + w];
        // Different keys can share a tag, so the whole key decides.
        if (!(p.key == key)) continue;
        // Some changes since the last check are no longer in the log, so the plan can't be proved
        // good.
        if (p.checked < log_base_) {
            tags_[first + w] = 0;
            return nullptr;
        }
        for (std::size_t i = static_cast<std::size_t>(p.checked - log_base_); i < log_.size(); ++i) {
            const path::BlockBox& b = log_[i];
            if (b.left < p.right && p.left < b.right && b.top < p.bottom && p.top < b.bottom) {
                tags_[first + w] = 0;
                return nullptr;
            }
        }
        // The next find starts from here and doesn't test these boxes again.
        p.checked = log_base_ + log_.size();
        p.used = ++uses_;
        answers += 1;
        return &p;
    }
    return nullptr;
}

void KeptPlans::keep(const Key& key, bool found, bool goal_last, std::span<const path::Point> waypoints,
                     const path::PlanReads& reads) {
    // A plan without a cell search costs less to make again than to keep.
    if (!reads.bounded || reads.searches == 0) return;
    if (plans_.empty()) {
        plans_.resize(SLOTS);
        tags_.assign(SLOTS, 0);
    }
    // The way not held, else the one used longest ago.
    const auto [first, tag] = place_of(key);
    std::size_t put = first;
    for (std::size_t w = first; w < first + WAYS; ++w) {
        if (tags_[w] == 0) {
            put = w;
            break;
        }
        if (plans_[w].used < plans_[put].used) put = w;
    }
    Plan& p = plans_[put];
    tags_[put] = tag;
    p.key = key;
    p.found = found;
    p.goal_last = goal_last;
    p.waypoints.assign(waypoints.begin(), waypoints.end());
    if (reads.col0 > reads.col1) {
        // Nothing read: no box can change the answer.
        p.left = p.top = 0;
        p.right = p.bottom = 0;
    } else {
        // A cell's test box is its centre (8 c + 4) widened by the clearance either way.
        p.left = 8 * reads.col0 + 4 - key.half_width;
        // For columns 10 to 12 and a half width of 6, left is 84 - 6 = 78 and right is 100 + 6 =
        // 106.
        p.right = 8 * reads.col1 + 4 + key.half_width;
        p.top = 8 * reads.row0 + 4 - key.half_height;
        p.bottom = 8 * reads.row1 + 4 + key.half_height;
    }
    p.checked = log_base_ + log_.size();
    p.used = ++uses_;
    kept += 1;
}

void KeptPlans::forget() {
    // Clearing the tags is enough to hide every plan, and it is what lets change numbers restart
    // at 0.
    std::fill(tags_.begin(), tags_.end(), 0u);
    log_.clear();
    log_base_ = 0;
    units_seen.clear();
    units_now.clear();
}

}  // namespace vornakel::sim
