// The retail order rows and the order-handler registry. Each Order maps to a retail order id;
// the row of that id says whether the order works every tick or only on the unit's ninth tick,
// and links it to a registry entry whose hit counter in the World counts how often the order's
// logic ran. Nothing in the match reads the counters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/order.hpp"

namespace vornakel::sim {
class World;
}

namespace vornakel::handlers {

inline constexpr std::size_t ORDER_ROW_COUNT = 189;
inline constexpr std::size_t HANDLER_COUNT = 137;
inline constexpr std::size_t MAX_SERVED = 15;

// Row kinds: 0, 3 and 4 work every tick, 1 on the throttle tick only, 2 stands for another row.
inline constexpr std::uint8_t KIND_ALIAS = 2;
inline constexpr std::uint8_t KIND_THROTTLED = 1;

struct OrderRow {
    std::uint32_t key_present = 0;  // 1 = `key` names a registry entry
    std::uint32_t key = 0;          // routine address
    std::uint8_t kind = 1;
    std::uint8_t alias = 0;         // kind 2: the row that stands for this one
    bool operator==(const OrderRow&) const = default;
};

// What a handler is called with; built fresh for each call.
struct HandlerContext {
    sim::World& world;
    std::uint32_t unit = 0;   // unit id
    std::uint8_t order = 0;   // retail order id
    std::uint8_t mode = 0;
    std::vector<std::uint32_t> trace;  // filled only when tracing
    std::uint32_t word_a = 0;
    std::uint32_t word_b = 0;
};
inline constexpr std::uint8_t MODE_COUNT = 1;

using Stub = void (*)(HandlerContext&);

struct HandlerRow {
    std::uint32_t key = 0;  // routine address; rows ascend by it
    std::array<std::uint8_t, MAX_SERVED> served{};  // retail order ids
    std::uint8_t served_count = 0;
    Stub stub = nullptr;
};

extern const std::array<OrderRow, ORDER_ROW_COUNT> ORDER_ROWS;
extern const std::array<HandlerRow, HANDLER_COUNT> HANDLERS;

// Binary search of a routine address among the rows.
std::optional<std::size_t> find_handler(std::span<const HandlerRow> rows, std::uint32_t key);

// How an order of one retail id is paced and counted.
struct OrderPace {
    bool every_tick = false;                 // otherwise only when the throttle byte was 0
    std::optional<std::uint8_t> counter;     // registry row whose counter grows
    bool operator==(const OrderPace&) const = default;
};

// Follows the rows from `id` (alias chains included) to its pace.
OrderPace walk_order_rows(std::span<const OrderRow> rows, std::span<const HandlerRow> handlers,
                          std::uint8_t id);
// The pace of every retail order id, worked out once.
extern const std::array<OrderPace, ORDER_ROW_COUNT> ORDER_PACE;

// Retail order id of each Order tag (Idle first, Die last).
inline constexpr std::array<std::uint8_t, sim::Order::KIND_COUNT> ORDER_RETAIL_IDS = {
    0, 1, 6, 13, 8, 106, 151, 78, 85, 15, 34, 33, 37, 74, 75, 80,
    90, 94, 110, 111, 115, 117, 97, 98, 73, 70, 0};
inline std::uint8_t retail_order_id(const sim::Order& o) { return ORDER_RETAIL_IDS[o.tag()]; }

// The registry: (routine address, retail order ids it serves), ascending by address.
#define VK_HANDLER_LIST(X) \
    X(7a12ce00, 30) \
    X(7a12d160, 44) \
    X(7a12d270, 33) \
    X(7a12d7e0, 34) \
    X(7a12dd40, 150) \
    X(7a1305c0, 154) \
    X(7a1305f0, 153) \
    X(7a1306b0, 155) \
    X(7a130f70, 50, 56, 57) \
    X(7a131000, 53) \
    X(7a1310a0, 55) \
    X(7a131250, 52) \
    X(7a131290, 69) \
    X(7a131340, 64) \
    X(7a1317a0, 58, 61, 62) \
    X(7a131890, 59) \
    X(7a131930, 7) \
    X(7a131970, 65) \
    X(7a13f110, 163) \
    X(7a13f1b0, 11) \
    X(7a13f250, 14) \
    X(7a13f290, 157) \
    X(7a13f350, 10) \
    X(7a13f3b0, 0) \
    X(7a13f880, 2) \
    X(7a13f950, 160) \
    X(7a13fa10, 158) \
    X(7a13fb50, 107) \
    X(7a13fbe0, 128) \
    X(7a13fe40, 127) \
    X(7a13fe80, 152) \
    X(7a140080, 3) \
    X(7a140120, 135) \
    X(7a1401c0, 134) \
    X(7a1402e0, 18) \
    X(7a140330, 19) \
    X(7a140380, 22) \
    X(7a140520, 4) \
    X(7a14ba20, 79, 81) \
    X(7a14bb30, 83) \
    X(7a14bcd0, 82) \
    X(7a14bd20, 87) \
    X(7a14bed0, 85) \
    X(7a14c150, 86) \
    X(7a14c1a0, 88) \
    X(7a14c1c0, 89) \
    X(7a14c1e0, 84, 90) \
    X(7a153260, 17) \
    X(7a1533d0, 97) \
    X(7a1537a0, 9, 28, 35, 54, 60, 80, 114) \
    X(7a153c30, 166) \
    X(7a153d60, 173) \
    X(7a153e90, 169) \
    X(7a153ee0, 168) \
    X(7a153f40, 172) \
    X(7a154060, 49) \
    X(7a154250, 167) \
    X(7a154370, 170) \
    X(7a154430, 6, 51) \
    X(7a154490, 187) \
    X(7a154650, 171) \
    X(7a1546a0, 21) \
    X(7a1547e0, 1) \
    X(7a154800, 100) \
    X(7a157f10, 165) \
    X(7a158090, 23) \
    X(7a15a440, 31) \
    X(7a15a6d0, 48) \
    X(7a15a8d0, 174) \
    X(7a15aa20, 32) \
    X(7a15af50, 148) \
    X(7a15b1a0, 182) \
    X(7a15b340, 184) \
    X(7a15ba30, 108, 136) \
    X(7a160fb0, 151) \
    X(7a162100, 130) \
    X(7a162140, 67) \
    X(7a1621a0, 164) \
    X(7a162210, 66) \
    X(7a162410, 91) \
    X(7a162460, 105) \
    X(7a1642e0, 106) \
    X(7a1643a0, 183) \
    X(7a1645f0, 137) \
    X(7a1656e0, 133) \
    X(7a16bea0, 113, 115, 119, 120, 121, 122, 142, 143, 144, 145, 147, 180, 181, 185, 186) \
    X(7a171e80, 124) \
    X(7a171ef0, 36) \
    X(7a1723a0, 141) \
    X(7a172e60, 71) \
    X(7a173230, 72) \
    X(7a1733b0, 74) \
    X(7a173520, 175) \
    X(7a1735c0, 176) \
    X(7a173680, 177) \
    X(7a173780, 178) \
    X(7a173870, 179) \
    X(7a173890, 125) \
    X(7a173b50, 126) \
    X(7a173b80, 129) \
    X(7a173c80, 132) \
    X(7a173dd0, 139) \
    X(7a173fc0, 140) \
    X(7a173fe0, 98) \
    X(7a174190, 99) \
    X(7a1742c0, 20) \
    X(7a174d80, 92) \
    X(7a174e60, 94) \
    X(7a174f00, 95) \
    X(7a174f30, 112) \
    X(7a1750e0, 96) \
    X(7a175270, 93) \
    X(7a1752c0, 111) \
    X(7a17a100, 75) \
    X(7a17a1c0, 76) \
    X(7a17b2b0, 45) \
    X(7a17b5f0, 26) \
    X(7a17b850, 25) \
    X(7a17b880, 42) \
    X(7a17ba80, 46) \
    X(7a17bbb0, 41) \
    X(7a17bd20, 43) \
    X(7a17cd00, 15) \
    X(7a17ced0, 116) \
    X(7a17d140, 117) \
    X(7a17d1c0, 118) \
    X(7a17d3b0, 70) \
    X(7a17d6d0, 47) \
    X(7a17d780, 101) \
    X(7a17d7c0, 77) \
    X(7a17da30, 27) \
    X(7a17db50, 29) \
    X(7a17fbc0, 103) \
    X(7a1dba50, 156) \
    X(7a1dbc00, 159) \
    X(7a1dbcf0, 162) \
    X(7a1dbef0, 161) \

// One counting routine per registry entry; in count mode it adds 1 to its own counter.
#define VK_DECLARE_HANDLER(addr, ...) void h_##addr(HandlerContext& c);
VK_HANDLER_LIST(VK_DECLARE_HANDLER)
#undef VK_DECLARE_HANDLER

}  // namespace vornakel::handlers
