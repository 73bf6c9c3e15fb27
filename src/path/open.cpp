// The open list: a binary min-heap with node positions, so a node's key can be lowered in place.
#include "path.hpp"

namespace vornakel::path {

RetailOpen::RetailOpen(std::uint32_t node_count) { reset(node_count); }

void RetailOpen::reset(std::uint32_t node_count) {
    for (const Entry& e : heap_) pos_[e.node] = -1;
    heap_.clear();
    if (pos_.size() != node_count) pos_.assign(node_count, -1);
}

void RetailOpen::push_or_decrease(std::uint32_t node, std::int32_t key) {
    std::size_t e;
    if (pos_[node] == -1) {
        e = heap_.size();
        heap_.push_back(Entry{key, node});
    } else {
        e = static_cast<std::size_t>(pos_[node]);
    }
    // An entry rises past parents with an equal key: the newest of equal keys pops first.
    const Entry moving{key, node};
    while (e > 0) {
        const std::size_t p = (e - 1) / 2;
        if (heap_[p].key < key) break;
        place(e, heap_[p]);
        e = p;
    }
    place(e, moving);
}

std::optional<std::uint32_t> RetailOpen::pop_min() {
    if (heap_.empty()) return std::nullopt;
    const Entry x = heap_.back();
    if (heap_.size() == 1) {
        heap_.pop_back();
        pos_[x.node] = -1;
        return x.node;
    }
    const std::uint32_t m = heap_[0].node;
    pos_[m] = -1;
    heap_.pop_back();
    const std::size_t n = heap_.size();
    std::size_t i = 0;
    for (;;) {
        const std::size_t l = 2 * i + 1;
        if (l >= n) break;
        std::size_t c = l;
        // The right child only when strictly smaller; the entry stops on equal keys.
        if (l + 1 < n && heap_[l + 1].key < heap_[l].key) c = l + 1;
        if (heap_[c].key >= x.key) break;
        place(i, heap_[c]);
        i = c;
    }
    place(i, x);
    return m;
}

}  // namespace vornakel::path
