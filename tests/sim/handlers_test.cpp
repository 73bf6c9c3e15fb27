/*
 * Pins the order rows and the handler registry to known numbers, then checks that the pace derived
 * from them agrees by three routes: the precomputed ORDER_PACE, walk_order_rows and the plain scan
 * in reference_pace. An order row leads by its key to a registry row, whose index serves both as
 * the pace's counter and as the slot its stub increments in World::handler_hits. Reordering the
 * registry therefore shifts numbers in several tests at once. Small hand-made tables cover what
 * the real ones lack, such as a cycle of aliases.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "fixtures/world_builder.hpp"
#include "handlers.hpp"
#include "sim/world.hpp"

namespace vornakel::handlers {
namespace {

// The lookup as the order rows describe it, walked row by row with a plain scan of the
// registry, to hold the precomputed table against.
OrderPace reference_pace(std::uint8_t id) {
    OrderPace p;
    // The rate comes from the end of the alias chain. Nothing here guards against a cycle: the
    // loop ends because no alias target in the pinned table (9, 23, 84, 57, 111, 148) is itself an
    // alias row.
    std::size_t at = id;
    while (ORDER_ROWS[at].kind == 2 && ORDER_ROWS[at].alias < 189) at = ORDER_ROWS[at].alias;
    const std::uint8_t kind = ORDER_ROWS[at].kind;
    // Kind 1 alone is throttled. Kind 2 is still seen here only if its alias lies past the 189
    // rows, and then it runs every tick.
    p.every_tick = kind == 0 || kind == 2 || kind == 3 || kind == 4;
    // The counter needs a second walk from the start, because the first row with a registered key
    // wins, even if it is an alias row. Id 8 has no key and points to 9, so its counter is looked
    // up from row 9.
    at = id;
    while (true) {
        const OrderRow& r = ORDER_ROWS[at];
        if (r.key_present == 1) {
            for (std::size_t k = 0; k < HANDLERS.size(); ++k) {
                if (HANDLERS[k].key == r.key) {
                    p.counter = static_cast<std::uint8_t>(k);
                    return p;
                }
            }
        }
        // A chain that ends without a registered key leaves the counter empty but keeps the rate
        // found above.
        if (r.kind != 2 || r.alias >= 189) return p;
        at = r.alias;
    }
}

TEST(OrderRows, KindsAliasesAndRoutinesOfTheRetailTable) {
    std::array<int, 5> kinds{};
    for (const OrderRow& r : ORDER_ROWS) {
        // Must stop the test: a kind of 5 or more would index past the tallies.
        ASSERT_LT(r.kind, 5);
        ++kinds[r.kind];
    }
    // The tallies add up to 189 rows, and the 7 alias rows match the seven pairs below, so that
    // list is complete.
    EXPECT_EQ(kinds, (std::array<int, 5>{40, 128, 7, 1, 13}));
    const std::pair<int, int> aliases[] = {{8, 9},   {16, 23},  {24, 23}, {78, 84},
                                           {109, 57}, {110, 111}, {149, 148}};
    for (auto [from, to] : aliases) {
        EXPECT_EQ(ORDER_ROWS[from].kind, 2) << from;
        EXPECT_EQ(ORDER_ROWS[from].alias, to) << from;
    }
    const std::set<int> without = {5,  8,  12,  13,  16,  24,  37,  38,  39,  40,  63,  68,
                                   73, 78, 102, 104, 109, 110, 123, 131, 138, 146, 149, 188};
    for (int id = 0; id < 189; ++id) {
        EXPECT_EQ(ORDER_ROWS[id].key_present, without.contains(id) ? 0u : 1u) << id;
    }
    struct Spot {
        int id;
        std::uint8_t kind;
    } spots[] = {{0, 0}, {1, 1}, {6, 1}, {37, 3}, {73, 4}, {75, 0}, {151, 0}, {188, 4}, {187, 1}};
    for (const auto& s : spots) EXPECT_EQ(ORDER_ROWS[s.id].kind, s.kind) << s.id;
}

TEST(OrderRows, RegistryAscendsAndServesEachRoutineIdOnce) {
    std::set<int> served;
    for (std::size_t k = 0; k < HANDLERS.size(); ++k) {
        const HandlerRow& h = HANDLERS[k];
        if (k > 0) {
            // Strictly ascending, which also rules out two rows with the same key.
            EXPECT_LT(HANDLERS[k - 1].key, h.key) << k;
        }
        ASSERT_GE(h.served_count, 1);
        // Bounds the loop below, which reads served up to served_count.
        ASSERT_LE(h.served_count, MAX_SERVED);
        ASSERT_NE(h.stub, nullptr);
        for (std::uint8_t j = 0; j < h.served_count; ++j) {
            const int id = h.served[j];
            EXPECT_TRUE(served.insert(id).second) << "id " << id << " served twice";
            EXPECT_EQ(ORDER_ROWS[id].key, h.key) << id;
        }
        EXPECT_EQ(find_handler(HANDLERS, h.key), std::optional<std::size_t>{k});
    }
    // 189 ids less the 24 that have no key.
    EXPECT_EQ(served.size(), 165u);
    EXPECT_EQ(HANDLERS[0].key, 0x7a12ce00u);
    EXPECT_EQ(HANDLERS[136].key, 0x7a1dbef0u);
    EXPECT_EQ(HANDLERS[85].served_count, 15);  // 7a16bea0
    // Only an exact key matches: one above the first key, one below the smallest and the 32-bit
    // maximum find no neighbour.
    EXPECT_FALSE(find_handler(HANDLERS, 0x7a12ce01u));
    EXPECT_FALSE(find_handler(HANDLERS, 0));
    EXPECT_FALSE(find_handler(HANDLERS, 0xFFFFFFFFu));
}

TEST(OrderRows, PrecomputedPaceEqualsTheRowWalkForEveryId) {
    for (int id = 0; id < 189; ++id) {
        const auto u8 = static_cast<std::uint8_t>(id);
        EXPECT_EQ(ORDER_PACE[id], reference_pace(u8)) << id;
        EXPECT_EQ(walk_order_rows(ORDER_ROWS, HANDLERS, u8), reference_pace(u8)) << id;
    }
}

TEST(OrderRows, EachOrderHasItsRateAndCounterRow) {
    using sim::Order;
    // Lies outside the range of the eight-bit counter, so "no counter" cannot be confused with row
    // 0.
    constexpr int NONE = -1;
    struct Case {
        Order order;
        bool every_tick;
        int row;
    } cases[] = {
        {Order::Idle{}, true, 23},         {Order::Stop{}, false, 62},
        {Order::Move{}, false, 58},        {Order::AttackMove{}, false, NONE},
        {Order::AttackUnit{}, false, 49},  {Order::HoldPosition{}, true, 81},
        {Order::Patrol{}, true, 74},       {Order::Gather{}, false, 46},
        {Order::ReturnCargo{}, false, 42}, {Order::Build{}, false, 122},
        {Order::Repair{}, true, 3},        {Order::Construct{}, true, 2},
        {Order::Train{}, true, NONE},      {Order::Research{}, false, 91},
        {Order::Upgrade{}, true, 113},     {Order::Cast{}, false, 49},
        {Order::EnterTransport{}, false, 46}, {Order::PickupTransport{}, false, 107},
        {Order::Unload{}, false, 112},     {Order::MoveUnload{}, false, 112},
        {Order::Burrow{}, false, 85},      {Order::Unburrow{}, false, 124},
        {Order::Siege{}, false, 48},       {Order::Unsiege{}, true, 103},
        {Order::Lift{}, true, NONE},       {Order::Land{}, false, 126},
        {Order::Die{}, true, 23},
    };
    // A new order kind fails here until the list above gains an entry.
    ASSERT_EQ(std::size(cases), Order::KIND_COUNT);
    for (const auto& c : cases) {
        const OrderPace& p = ORDER_PACE[retail_order_id(c.order)];
        EXPECT_EQ(p.every_tick, c.every_tick) << c.order;
        EXPECT_EQ(p.counter ? int{*p.counter} : NONE, c.row) << c.order;
    }
    // AttackUnit counts on the routine it shares with Cast.
    EXPECT_EQ(HANDLERS[49].key, 0x7a1537a0u);
}

TEST(OrderRows, WalkFollowsAliasesAndStopsAtTheTableEnd) {
    std::array<OrderRow, 4> rows{};
    std::array<HandlerRow, 1> regs{};
    regs[0].key = 500;
    // 0 -> 1 -> 2 (throttled, routine 500); 3 aliases past the table.
    rows[0] = {0, 0, 2, 1};
    rows[1] = {1, 999, 2, 2};  // a key the registry lacks: keep walking
    rows[2] = {1, 500, 1, 0};
    rows[3] = {0, 0, 2, 200};
    // Row 2 supplies both results: kind 1 gives the throttled rate, and key 500 gives registry
    // index 0.
    EXPECT_EQ(walk_order_rows(rows, regs, 0), (OrderPace{false, 0}));
    EXPECT_EQ(walk_order_rows(rows, regs, 3), (OrderPace{true, std::nullopt}));
    rows[0].key_present = 7;  // only 1 means present
    rows[0].key = 500;
    EXPECT_EQ(walk_order_rows(rows, regs, 0), (OrderPace{false, 0}));
    rows[2] = {0, 0, 2, 0};  // a cycle ends instead of spinning
    // Row 0 still holds key 500 under the flag 7, so an empty counter also shows that this flag
    // was not taken as present.
    EXPECT_EQ(walk_order_rows(rows, regs, 0).counter, std::nullopt);
    EXPECT_EQ(walk_order_rows(rows, regs, 9), OrderPace{});  // outside the rows
}

TEST(OrderRows, StubsCountOnlyInCountModeAndSaturate) {
    sim::World w = fixtures::WorldBuilder(fixtures::GameDataBuilder().build()).build();
    HandlerContext c{w, 1, 30, MODE_COUNT, {}, 0, 0};
    h_7a12ce00(c);
    h_7a12ce00(c);
    h_7a1dbef0(c);
    // Slots follow registry order: 0 and 136 are the rows whose keys appear in the two stub names.
    EXPECT_EQ(w.handler_hits[0], 2u);
    EXPECT_EQ(w.handler_hits[136], 1u);
    HANDLERS[58].stub(c);
    EXPECT_EQ(w.handler_hits[58], 1u);
    HandlerContext other{w, 1, 30, 0, {}, 0, 0};
    h_7a12ce00(other);
    EXPECT_EQ(w.handler_hits[0], 2u);
    w.handler_hits[5] = std::numeric_limits<std::uint64_t>::max();
    HANDLERS[5].stub(c);
    EXPECT_EQ(w.handler_hits[5], std::numeric_limits<std::uint64_t>::max());
    std::uint64_t total = 0;
    // Skips the saturated slot, which would swamp the sum. The rest is 2 + 1 + 1 = 4, so no other
    // slot moved.
    for (auto n : w.handler_hits) total += n == std::numeric_limits<std::uint64_t>::max() ? 0 : n;
    EXPECT_EQ(total, 4u);
}

}  // namespace
}  // namespace vornakel::handlers
