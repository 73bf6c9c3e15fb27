/*
 * Builds the tables that tie order ids to handlers and to their pace. VK_HANDLER_LIST is expanded
 * three times, into registry entries, handler functions and handler rows, so an index means the
 * same row in each and also in the world's hit counters. The order rows are made from the entries
 * and the kind lists, and the pace table from following the aliases in those rows. Lookups by key
 * are binary searches and need ascending keys.
 */
#include "handlers.hpp"

#include <algorithm>
#include <limits>

#include "sim/world.hpp"

namespace vornakel::handlers {

namespace {

// Only the first count ids are set; the rest stay 0, which is also a listed order id, so readers
// must stop at count.
struct Served {
    std::array<std::uint8_t, MAX_SERVED> ids{};
    std::uint8_t count = 0;
};

template <typename... Ids>
constexpr Served served_ids(Ids... ids) {
    static_assert(sizeof...(Ids) >= 1 && sizeof...(Ids) <= MAX_SERVED);
    Served s;
    for (const int id : {static_cast<int>(ids)...}) s.ids[s.count++] = static_cast<std::uint8_t>(id);
    return s;
}

struct Entry {
    std::uint32_t key;
    Served served;
};

#define VK_ENTRY(addr, ...) Entry{0x##addr##u, served_ids(__VA_ARGS__)},
constexpr std::array<Entry, HANDLER_COUNT> ENTRIES = {VK_HANDLER_LIST(VK_ENTRY)};
#undef VK_ENTRY

// Strict order also rules out duplicates, so row_of has a single match per listed address.
constexpr bool entries_ascend() {
    for (std::size_t k = 1; k < ENTRIES.size(); ++k) {
        if (ENTRIES[k - 1].key >= ENTRIES[k].key) return false;
    }
    return true;
}
static_assert(entries_ascend(), "registry rows must ascend strictly by address");

// The registry row of an address; the address must be listed.
constexpr std::size_t row_of(std::uint32_t key) {
    std::size_t lo = 0, hi = ENTRIES.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (ENTRIES[mid].key < key) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

constexpr std::uint8_t KIND0[] = {0,   4,   22,  26,  30,  31,  33,  34,  41,  42,  44,  45,  48,  65,
                                  66,  71,  72,  75,  76,  88,  89,  91,  98,  99,  105, 106, 124, 129,
                                  130, 150, 151, 155, 165, 166, 174, 176, 177, 178, 179, 183};
constexpr std::uint8_t KIND4[] = {5, 38, 39, 40, 63, 68, 73, 102, 104, 123, 131, 138, 188};
// Pairs of an id and the id it stands for. No target here is itself an alias, so a chain ends
// after one step.
constexpr std::pair<std::uint8_t, std::uint8_t> ALIASES[] = {
    {8, 9}, {16, 23}, {24, 23}, {78, 84}, {109, 57}, {110, 111}, {149, 148}};
constexpr std::uint8_t TRAIN_ID = 37;  // kind 3

constexpr std::array<OrderRow, ORDER_ROW_COUNT> make_order_rows() {
    std::array<OrderRow, ORDER_ROW_COUNT> rows{};
    // Ids in none of the lists stay throttled. Later steps overwrite earlier ones, and of two
    // entries serving the same id the one with the higher key would win.
    for (OrderRow& r : rows) r.kind = KIND_THROTTLED;
    for (const std::uint8_t id : KIND0) rows[id].kind = 0;
    for (const std::uint8_t id : KIND4) rows[id].kind = 4;
    rows[TRAIN_ID].kind = 3;
    for (const auto& [id, to] : ALIASES) {
        rows[id].kind = KIND_ALIAS;
        rows[id].alias = to;
    }
    for (const Entry& e : ENTRIES) {
        for (std::uint8_t k = 0; k < e.served.count; ++k) {
            rows[e.served.ids[k]].key_present = 1;
            rows[e.served.ids[k]].key = e.key;
        }
    }
    return rows;
}

constexpr std::optional<std::size_t> search(std::span<const HandlerRow> rows, std::uint32_t key) {
    std::size_t lo = 0, hi = rows.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (rows[mid].key < key) lo = mid + 1;
        else if (rows[mid].key > key) hi = mid;
        else return mid;
    }
    return std::nullopt;
}

constexpr OrderPace walk(std::span<const OrderRow> rows, std::span<const HandlerRow> handlers,
                         std::uint8_t id) {
    OrderPace pace;
    if (id >= rows.size()) return pace;
    // Rate: follow aliases to the row that decides; an alias out of the table counts as full rate.
    std::size_t at = id;
    for (std::size_t guard = 0; guard < rows.size(); ++guard) {
        if (rows[at].kind != KIND_ALIAS || rows[at].alias >= rows.size()) break;
        at = rows[at].alias;
    }
    // Id 8 leads to 9, which is in no kind list and so is throttled: every_tick becomes false. A
    // cycle cut short by the guard stops on an alias row and, like an alias out of the table,
    // gives true.
    pace.every_tick = rows[at].kind != KIND_THROTTLED;
    // Counter: the first row on the chain whose key names a registry entry.
    // The guards only stop alias cycles, which the retail rows do not have.
    at = id;
    for (std::size_t guard = 0; guard <= rows.size(); ++guard) {
        const OrderRow& r = rows[at];
        // An id's own key goes before that of its alias target; a key missing from the registry
        // does not stop the search along the chain.
        if (r.key_present == 1) {
            if (const auto k = search(handlers, r.key)) {
                pace.counter = static_cast<std::uint8_t>(*k);
                break;
            }
        }
        if (r.kind != KIND_ALIAS || r.alias >= rows.size()) break;
        at = r.alias;
    }
    return pace;
}

void count_hit(HandlerContext& c, std::size_t row) {
    if (c.mode != MODE_COUNT) return;
    std::uint64_t& n = c.world.handler_hits[row];
    if (n != std::numeric_limits<std::uint64_t>::max()) ++n;
}

}  // namespace

// Handlers index handler_hits by registry row, so the two counts must agree.
static_assert(sim::HANDLER_ROWS == HANDLER_COUNT);

#define VK_DEFINE_HANDLER(addr, ...) \
    void h_##addr(HandlerContext& c) { count_hit(c, row_of(0x##addr##u)); }
VK_HANDLER_LIST(VK_DEFINE_HANDLER)
#undef VK_DEFINE_HANDLER

constexpr std::array<OrderRow, ORDER_ROW_COUNT> ORDER_ROWS_DATA = make_order_rows();
const std::array<OrderRow, ORDER_ROW_COUNT> ORDER_ROWS = ORDER_ROWS_DATA;

#define VK_ROW(addr, ...)                                                          \
    HandlerRow{0x##addr##u, served_ids(__VA_ARGS__).ids, served_ids(__VA_ARGS__).count, \
               &h_##addr},
constexpr std::array<HandlerRow, HANDLER_COUNT> HANDLERS_DATA = {VK_HANDLER_LIST(VK_ROW)};
#undef VK_ROW
const std::array<HandlerRow, HANDLER_COUNT> HANDLERS = HANDLERS_DATA;

namespace {
constexpr std::array<OrderPace, ORDER_ROW_COUNT> make_pace() {
    std::array<OrderPace, ORDER_ROW_COUNT> pace{};
    for (std::size_t id = 0; id < ORDER_ROW_COUNT; ++id) {
        // The _DATA tables are constexpr and can be read in a constant expression, which the plain
        // const arrays cannot. The cast needs every id to fit 8 bits.
        pace[id] = walk(ORDER_ROWS_DATA, HANDLERS_DATA, static_cast<std::uint8_t>(id));
    }
    return pace;
}
}  // namespace

const std::array<OrderPace, ORDER_ROW_COUNT> ORDER_PACE = make_pace();

// rows must be sorted by ascending key; the result is an index into rows, or nullopt for a key
// without a row.
std::optional<std::size_t> find_handler(std::span<const HandlerRow> rows, std::uint32_t key) {
    return search(rows, key);
}

// The same walk that fills ORDER_PACE, for tables supplied by the caller; a counter it finds is an
// index into handlers.
OrderPace walk_order_rows(std::span<const OrderRow> rows, std::span<const HandlerRow> handlers,
                          std::uint8_t id) {
    return walk(rows, handlers, id);
}

}  // namespace vornakel::handlers
