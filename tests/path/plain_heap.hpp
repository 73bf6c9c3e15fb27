// The heap written the plain way, branch by branch: the shared heap must keep its exact layout
// and pop order, because equal keys are everywhere in a cell search and their order picks the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vornakel::path::test {

struct PlainHeap {
    struct Entry {
        std::int32_t key;
        std::uint32_t node;
    };
    std::vector<Entry> heap;
    std::vector<std::int32_t> pos;

    explicit PlainHeap(std::uint32_t nodes) : pos(nodes, -1) {}
    void place(std::size_t i, Entry e) {
        heap[i] = e;
        pos[e.node] = static_cast<std::int32_t>(i);
    }
    void push_or_decrease(std::uint32_t node, std::int32_t key) {
        std::size_t e;
        if (pos[node] == -1) {
            e = heap.size();
            heap.push_back(Entry{key, node});
        } else {
            e = static_cast<std::size_t>(pos[node]);
        }
        while (e > 0) {
            const std::size_t p = (e - 1) / 2;
            if (heap[p].key < key) break;
            place(e, heap[p]);
            e = p;
        }
        place(e, Entry{key, node});
    }
    std::optional<std::uint32_t> pop_min() {
        if (heap.empty()) return std::nullopt;
        const std::uint32_t out = heap[0].node;
        const Entry x = heap.back();
        heap.pop_back();
        pos[out] = -1;
        if (heap.empty()) return out;
        std::size_t i = 0;
        for (;;) {
            const std::size_t l = 2 * i + 1;
            if (l >= heap.size()) break;
            std::size_t c = l;
            if (l + 1 < heap.size() && heap[l + 1].key < heap[l].key) c = l + 1;
            if (heap[c].key >= x.key) break;
            place(i, heap[c]);
            i = c;
        }
        place(i, x);
        return out;
    }
};

}  // namespace vornakel::path::test
