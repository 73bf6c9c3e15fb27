/*
 * Turns an order into text: the name of its kind, followed by its fields in braces if it carries
 * any. The name comes from a table indexed by the variant's active alternative, the fields from a
 * visitor with one overload per kind that has something to print.
 */
#include "sim/order.hpp"

#include <array>
#include <sstream>

namespace vornakel::sim {

namespace {

// Must follow the order of the variant's alternatives, as name() indexes it directly: Patrol, at
// index 6, needs alternative 6. A missing entry still compiles and leaves an empty name at the
// end.
constexpr std::array<std::string_view, Order::KIND_COUNT> ORDER_NAMES = {
    "Idle",      "Stop",     "Move",           "AttackMove",      "AttackUnit", "HoldPosition",
    "Patrol",    "Gather",   "ReturnCargo",    "Build",           "Repair",     "Construct",
    "Train",     "Research", "Upgrade",        "Cast",            "EnterTransport",
    "PickupTransport", "Unload", "MoveUnload", "Burrow",          "Unburrow",   "Siege",
    "Unsiege",   "Lift",     "Land",           "Die"};

// Has to stay above FieldPrinter, whose members find it by ordinary lookup.
std::ostream& operator<<(std::ostream& os, const Point& p) {
    return os << "(" << p.x << ", " << p.y << ")";
}

struct FieldPrinter {
    std::ostream& os;
    void operator()(const orders::Move& o) { os << " { pos: " << o.pos << " }"; }
    void operator()(const orders::AttackMove& o) { os << " { pos: " << o.pos << " }"; }
    void operator()(const orders::AttackUnit& o) { os << " { target: " << o.target << " }"; }
    void operator()(const orders::Patrol& o) {
        os << " { a: " << o.a << ", b: " << o.b << ", forward: " << (o.forward ? "true" : "false")
           << " }";
    }
    void operator()(const orders::Gather& o) { os << " { resource: " << o.resource << " }"; }
    void operator()(const orders::ReturnCargo& o) { os << " { depot: " << o.depot << " }"; }
    void operator()(const orders::Build& o) {
        os << " { unit_type: " << o.unit_type << ", pos: " << o.pos << " }";
    }
    void operator()(const orders::Repair& o) { os << " { target: " << o.target << " }"; }
    void operator()(const orders::Construct& o) { os << " { building: " << o.building << " }"; }
    void operator()(const orders::Train& o) { os << " { unit_type: " << o.unit_type << " }"; }
    // Streams print byte-wide integers as characters, so the ids go through int to come out as
    // digits.
    void operator()(const orders::Research& o) { os << " { tech_id: " << int{o.tech_id} << " }"; }
    void operator()(const orders::Upgrade& o) {
        os << " { upgrade_id: " << int{o.upgrade_id} << ", level: " << int{o.level} << " }";
    }
    void operator()(const orders::Cast& o) {
        os << " { spell: " << o.spell << ", target: " << o.target << " }";
    }
    void operator()(const orders::EnterTransport& o) { os << " { transport: " << o.transport << " }"; }
    void operator()(const orders::PickupTransport& o) { os << " { unit: " << o.unit << " }"; }
    void operator()(const orders::MoveUnload& o) { os << " { pos: " << o.pos << " }"; }
    void operator()(const orders::Land& o) { os << " { pos: " << o.pos << " }"; }
    // Exact overloads win over this template. A new kind with fields but no overload of its own
    // lands here without a compile error and prints its name only.
    template <typename T>
    void operator()(const T&) {}  // no payload
};

}  // namespace

std::string_view Order::name() const { return ORDER_NAMES[value.index()]; }

// A Move to (3, 4) gives "Move { pos: (3, 4) }", a Siege just "Siege".
std::string Order::debug() const {
    std::ostringstream os;
    os << name();
    std::visit(FieldPrinter{os}, value);
    return os.str();
}

std::ostream& operator<<(std::ostream& os, const Order& o) { return os << o.debug(); }

}  // namespace vornakel::sim
