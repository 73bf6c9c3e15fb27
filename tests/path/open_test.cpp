/*
 * Checks a binary min-heap of nodes, one entry per node, whose order among equal keys must stay
 * fixed. Hand-written push and pop scripts go through one replay helper and are compared with
 * exact pop orders, while other tests look at heap slots, node positions and reuse after a reset.
 * A long pseudo-random run then drives the heap in lockstep with a plain reference heap and
 * compares their layouts as well as their results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "path.hpp"
#include "plain_heap.hpp"

namespace vornakel::path {
namespace {

using test::PlainHeap;

// One scripted step. The replay reads node and key only for a push, so a pop carries zeros there.
struct Op {
    bool pop;
    std::uint32_t node;
    std::int32_t key;
};
Op push(std::uint32_t node, std::int32_t key) { return Op{false, node, key}; }
Op pop() { return Op{true, 0, 0}; }

struct OpenCase {
    std::string name;
    std::vector<Op> ops;
    std::vector<std::uint32_t> popped;  // every pop, then the rest drained in order
};

// Replays the script and then drains the heap, so the result holds every node in the order it left
// and the heap ends empty. A pop on an empty heap adds nothing to the result.
std::vector<std::uint32_t> run(RetailOpen& open, const std::vector<Op>& ops) {
    std::vector<std::uint32_t> out;
    for (const Op& op : ops) {
        if (op.pop) {
            if (auto n = open.pop_min()) out.push_back(*n);
        } else {
            // A node already listed gets its key lowered instead of a second entry: pushing 0, 1,
            // 2 and then 2 again yields three pops, not four.
            open.push_or_decrease(op.node, op.key);
        }
    }
    while (auto n = open.pop_min()) out.push_back(*n);
    return out;
}

// With three keys of 5, each new node climbs past its equal parent, giving the heap [2, 0, 1].
// Popping 2 moves the last entry, 1, to the root, where it stays because 0 is not strictly
// smaller, hence 2, 1, 0.
TEST(RetailOpen, TieBreaksAreFixed) {
    const std::vector<OpenCase> cases = {
        {"a newer node rises above a parent with an equal key", {push(0, 5), push(1, 5)}, {1, 0}},
        {"three equal keys: the newest first, then the entry moved to the root",
         {push(0, 5), push(1, 5), push(2, 5)},
         {2, 1, 0}},
        {"a moved node stops sinking when no child is strictly smaller",
         {push(0, 1), push(1, 2), push(2, 2), pop()},
         {0, 2, 1}},
        {"the right child only when strictly smaller than the left",
         {push(0, 1), push(1, 3), push(2, 3), push(3, 9)},
         {0, 1, 2, 3}},
        {"a decreased node rises past an equal parent",
         {push(0, 5), push(1, 6), push(2, 7), push(2, 5)},
         {2, 0, 1}},
        {"smaller keys first whatever the order of pushing",
         {push(4, 40), push(3, 30), push(2, 20), push(1, 10), push(0, 50)},
         {1, 2, 3, 4, 0}},
        {"negative keys", {push(0, 0), push(1, -3), push(2, 7)}, {1, 0, 2}},
    };
    for (const auto& c : cases) {
        RetailOpen open(8);
        EXPECT_EQ(run(open, c.ops), c.popped) << c.name;
    }
}

TEST(RetailOpen, PositionsFollowTheHeap) {
    RetailOpen open(4);
    // Position -1 marks a node that is not in the heap, both before its first push and after its
    // pop.
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(open.position(i), -1);
    EXPECT_EQ(open.pop_min(), std::nullopt);
    open.push_or_decrease(0, 1);
    open.push_or_decrease(1, 3);
    open.push_or_decrease(2, 3);
    open.push_or_decrease(3, 9);
    // Heap [0, 1, 2, 3]; popping 0 moves 3 to the root, and it sinks to the left child's place.
    EXPECT_EQ(open.pop_min(), 0u);
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open.heap_node(0), 1u);
    EXPECT_EQ(open.heap_node(1), 3u);
    EXPECT_EQ(open.heap_node(2), 2u);
    EXPECT_EQ(open.position(0), -1);
    EXPECT_EQ(open.position(1), 0);
    EXPECT_EQ(open.position(3), 1);
    EXPECT_EQ(open.position(2), 2);
    EXPECT_EQ(open.key(3), 9);
}

TEST(RetailOpen, ResetKeepsNoEntries) {
    RetailOpen reused(6);
    reused.push_or_decrease(5, 1);
    reused.push_or_decrease(4, 1);
    reused.reset(6);
    EXPECT_TRUE(reused.empty());
    EXPECT_EQ(reused.position(5), -1);
    EXPECT_EQ(reused.position(4), -1);
    // Nodes 5 and 4 are pushed again on purpose: a position left over from before the reset would
    // make them look already listed.
    const std::vector<Op> ops = {push(3, 2), push(5, 2), push(1, 2), pop(), push(4, 0)};
    RetailOpen fresh(6);
    EXPECT_EQ(run(reused, ops), run(fresh, ops));
}


TEST(RetailOpen, KeepsThePlainHeapsLayoutAndOrderUnderManyTies) {
    constexpr std::uint32_t NODES = 300;
    // Narrow key ranges make most keys equal; the wide one checks ordinary sifting.
    for (const std::int32_t spread : {2, 5, 40, 100000}) {
        RetailOpen open(NODES);
        PlainHeap plain(NODES);
        std::uint32_t seed = 99u + static_cast<std::uint32_t>(spread);
        auto next = [&] {
            // Unsigned arithmetic wraps modulo 2^32, and the shift drops the low bits, which
            // repeat with short periods in such a generator.
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        std::size_t pops = 0;
        for (int step = 0; step < 20000; ++step) {
            if (next() % 5 < 2) {
                const auto got = open.pop_min();
                ASSERT_EQ(got, plain.pop_min()) << "spread " << spread << " step " << step;
                pops += got.has_value();
                continue;
            }
            const std::uint32_t node = next() % NODES;
            std::int32_t key = static_cast<std::int32_t>(next() % static_cast<std::uint32_t>(spread));
            // Only lower keys for nodes already listed, as the searches do.
            if (open.position(node) != -1) key = std::min(key, open.key(node));
            open.push_or_decrease(node, key);
            plain.push_or_decrease(node, key);
            // Equal sizes must hold first, since the loop below indexes both heaps by the same
            // slots.
            ASSERT_EQ(open.size(), plain.heap.size());
            for (std::size_t i = 0; i < plain.heap.size(); ++i) {
                ASSERT_EQ(open.heap_node(i), plain.heap[i].node) << "spread " << spread << " step " << step;
                ASSERT_EQ(open.position(plain.heap[i].node), static_cast<std::int32_t>(i))
                    << "spread " << spread << " step " << step;
            }
        }
        // Counts only pops that returned a node, so the run cannot pass by mostly popping empty
        // heaps.
        EXPECT_GT(pops, 5000u);
        while (auto n = plain.pop_min()) ASSERT_EQ(open.pop_min(), n);
        // The drain stops once the plain heap is empty, so an extra entry left in the other heap
        // would show only here.
        EXPECT_TRUE(open.empty());
    }
}

}  // namespace
}  // namespace vornakel::path
