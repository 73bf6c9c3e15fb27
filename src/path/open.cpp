// The open list: a binary min-heap with node positions, so a node's key can be lowered in place.
#include "path.hpp"

#include <utility>

namespace vornakel::path {

RetailOpen::RetailOpen(std::uint32_t node_count) { reset(node_count); }

void RetailOpen::reset(std::uint32_t node_count) {
    for (std::uint32_t node : heap_) pos_[node] = -1;
    heap_.clear();
    if (pos_.size() != node_count) {
        pos_.assign(node_count, -1);
        key_.assign(node_count, 0);
    }
}

void RetailOpen::swap_entries(std::size_t a, std::size_t b) {
    std::swap(heap_[a], heap_[b]);
    pos_[heap_[a]] = static_cast<std::int32_t>(a);
    pos_[heap_[b]] = static_cast<std::int32_t>(b);
}

void RetailOpen::push_or_decrease(std::uint32_t node, std::int32_t key) {
    std::size_t e;
    key_[node] = key;
    if (pos_[node] == -1) {
        e = heap_.size();
        heap_.push_back(node);
        pos_[node] = static_cast<std::int32_t>(e);
    } else {
        e = static_cast<std::size_t>(pos_[node]);
    }
    // An entry rises past parents with an equal key: the newest of equal keys pops first.
    while (e > 0) {
        const std::size_t p = (e - 1) / 2;
        if (key_[heap_[p]] < key_[heap_[e]]) break;
        swap_entries(p, e);
        e = p;
    }
}

std::optional<std::uint32_t> RetailOpen::pop_min() {
    if (heap_.empty()) return std::nullopt;
    const std::uint32_t x = heap_.back();
    if (heap_.size() == 1) {
        heap_.pop_back();
        pos_[x] = -1;
        return x;
    }
    const std::uint32_t m = heap_[0];
    heap_[0] = x;
    pos_[x] = 0;
    pos_[m] = -1;
    heap_.pop_back();
    const std::size_t n = heap_.size();
    std::size_t i = 0;
    for (;;) {
        const std::size_t l = 2 * i + 1;
        if (l >= n) break;
        std::size_t c = l;
        // The right child only when strictly smaller; the entry stops on equal keys.
        if (l + 1 < n && key_[heap_[l + 1]] < key_[heap_[l]]) c = l + 1;
        if (key_[heap_[c]] >= key_[heap_[i]]) break;
        swap_entries(c, i);
        i = c;
    }
    return m;
}

}  // namespace vornakel::path
