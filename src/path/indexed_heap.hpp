// The binary min-heap behind both open lists. Where a node's heap index is kept is up to
// `Slots` (a table of its own, or a field of the cell search's per-cell records, which the
// search touches anyway), so the sifting, and with it the order in which equal keys pop, is
// written once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vornakel::path {

// Slots: `std::int32_t get(std::uint32_t node) const` and `void set(std::uint32_t node,
// std::int32_t index)`, -1 meaning "not in the heap".
template <class Slots>
class IndexedHeap {
public:
    struct Entry {
        std::int32_t key;
        std::uint32_t node;
    };

    Slots& slots() { return slots_; }
    const Slots& slots() const { return slots_; }
    // Drops the entries; their nodes' slots are the caller's to forget.
    void clear_entries() { heap_.clear(); }
    bool empty() const { return heap_.empty(); }
    std::size_t size() const { return heap_.size(); }
    const Entry& at(std::size_t index) const { return heap_[index]; }

    // Inserts the node, or gives a node already in the heap a new (lower) key. An entry rises
    // past parents with an equal key: the newest of equal keys pops first.
    void push_or_decrease(std::uint32_t node, std::int32_t key) {
        const std::int32_t at = slots_.get(node);
        std::size_t e;
        if (at == -1) {
            e = heap_.size();
            heap_.push_back(Entry{key, node});
        } else {
            e = static_cast<std::size_t>(at);
        }
        const Entry moving{key, node};
        const Entry* const h = heap_.data();
        if (h[0].key >= key) {
            // Every key above the entry is at least the root's, so none stops it: it rises to the
            // root without a compare per level. Most keys the cell search lists tie with the
            // root's, and the loop's end is then as far off each time.
            while (e > 0) {
                const std::size_t p = (e - 1) / 2;
                place(e, h[p]);
                e = p;
            }
        } else {
            while (e > 0) {
                const std::size_t p = (e - 1) / 2;
                if (h[p].key < key) break;
                place(e, h[p]);
                e = p;
            }
        }
        place(e, moving);
    }

    // False when empty.
    bool pop_min(std::uint32_t& out) {
        if (heap_.empty()) return false;
        Entry* const h = heap_.data();
        const std::size_t n = heap_.size() - 1;  // entries left once the root is out
        const Entry x = h[n];
        out = h[0].node;
        slots_.set(out, -1);
        heap_.pop_back();
        if (n == 0) return true;
        std::size_t i = 0;
        // The right child only when strictly smaller; the entry stops on equal keys. While both
        // children exist the choice is a select rather than a branch: the keys' order is
        // unpredictable, and the sift is the search's hottest loop.
        for (;;) {
            const std::size_t l = 2 * i + 1;
            if (l + 1 >= n) {
                if (l < n && h[l].key < x.key) {
                    place(i, h[l]);
                    i = l;
                }
                break;
            }
            const std::size_t c = l + static_cast<std::size_t>(h[l + 1].key < h[l].key);
            const Entry e = h[c];
            if (e.key >= x.key) break;
            place(i, e);
            i = c;
        }
        place(i, x);
        return true;
    }

private:
    void place(std::size_t index, Entry e) {
        heap_[index] = e;
        slots_.set(e.node, static_cast<std::int32_t>(index));
    }

    std::vector<Entry> heap_;
    Slots slots_;
};

// Heap indices in a table of their own, one per node.
struct TableSlots {
    std::vector<std::int32_t> index;
    std::int32_t get(std::uint32_t node) const { return index[node]; }
    void set(std::uint32_t node, std::int32_t i) { index[node] = i; }
};

}  // namespace vornakel::path
