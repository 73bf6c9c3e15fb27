// The byte form of player actions, orders and spell targets. No length prefix: each kind has a
// fixed size once its tag is known.
#include <array>
#include <type_traits>

#include "core/result.hpp"
#include "replay.hpp"
#include "replay/wire.hpp"

namespace vornakel::replay {

using sim::Order;
using sim::RecAct;
using sim::SpellTarget;

namespace {

// Indexed by the enum's value, so the names must stay in the order in which DecodeError declares
// them.
constexpr std::array<std::string_view, 6> DECODE_ERROR_NAMES = {
    "Truncated", "UnknownActTag", "UnknownOrderTag", "BadSpell", "BadTargetTag", "NotACast"};

// Inverts WIRE_TAG_OF_POSITION: if position 5 has wire tag t, slot t receives 5. The table must be
// a permutation of 0 to 26; a tag listed twice would leave another slot at 0, and that tag would
// decode as the kind at position 0.
constexpr std::array<std::uint8_t, 27> position_of_wire_tag() {
    std::array<std::uint8_t, 27> out{};
    for (std::uint8_t p = 0; p < 27; ++p) out[WIRE_TAG_OF_POSITION[p]] = p;
    return out;
}
// Built at compile time, where a tag of 27 or more in the source table is a compile error rather
// than a write past the array.
constexpr std::array<std::uint8_t, 27> POSITION_OF_WIRE_TAG = position_of_wire_tag();

// Mapper handed to VK_TRY_MAP: running out of bytes is the one way a ByteReader read fails here,
// and it becomes Truncated.
DecodeError truncated(EndOfData) { return DecodeError::Truncated; }

// Does the same translation for the short readers in decode_act, so that their results already
// carry a DecodeError and can go straight through VK_TRY.
template <typename T>
std::expected<T, DecodeError> widen(std::expected<T, EndOfData> v) {
    if (!v) return std::unexpected(DecodeError::Truncated);
    return *v;
}

// x comes before y, 8 bytes in all. Any pair of values is accepted, negative ones included;
// whether the point lies on the map is not a matter for decoding.
std::expected<sim::Point, DecodeError> read_point(ByteReader& in) {
    sim::Point p;
    p.x = VK_TRY_MAP(in.i32le(), truncated);
    p.y = VK_TRY_MAP(in.i32le(), truncated);
    return p;
}

// Any nonzero byte counts as true, so 2 decodes like 1 and there is no error for an odd value.
std::expected<bool, DecodeError> read_bool(ByteReader& in) {
    return VK_TRY_MAP(in.u8(), truncated) != 0;
}

// A default-constructed alternative for a declaration position, filled in by the caller.
template <std::size_t... I>
Order order_at_position(std::size_t pos, std::index_sequence<I...>) {
    Order out;
    ((pos == I ? (out.value.emplace<I>(), 0) : 0), ...);
    return out;
}

}  // namespace

// A value cast from outside the enum gets the fallback text instead of reading past the names.
std::string_view to_string(DecodeError e) {
    const auto i = static_cast<std::size_t>(e);
    return i < DECODE_ERROR_NAMES.size() ? DECODE_ERROR_NAMES[i] : std::string_view{"DecodeError(?)"};
}
std::ostream& operator<<(std::ostream& os, DecodeError e) { return os << to_string(e); }

// The tag of an Order is its position in the declaration, which the table turns into the wire
// number. If kinds are reordered, the table must be reordered with them, or saves and peers would
// read one kind as another.
std::uint8_t order_wire_tag(const Order& order) { return WIRE_TAG_OF_POSITION[order.tag()]; }

void encode_target(ByteWriter& out, const SpellTarget& t) { write_target(out, t); }

void encode_order(ByteWriter& out, const Order& order) { write_order(out, order); }

// Takes 1, 5 or 9 bytes: the tag alone, the tag with a unit id, or the tag with a point. The unit
// id is not checked for existence.
std::expected<SpellTarget, DecodeError> decode_target(ByteReader& in) {
    const std::uint8_t tag = VK_TRY_MAP(in.u8(), truncated);
    switch (tag) {
        case 0:
            return SpellTarget::none();
        case 1:
            return SpellTarget::unit_id(VK_TRY_MAP(in.u32le(), truncated));
        case 2: {
            const sim::Point p = VK_TRY(read_point(in));
            return SpellTarget::point(p.x, p.y);
        }
        default:
            return std::unexpected(DecodeError::BadTargetTag);
    }
}

// Works in three steps: the wire tag gives a declaration position, the position gives an empty
// alternative of that kind, and the visitor reads that kind's fields into it. The field order here
// has to match what encode_order writes.
std::expected<Order, DecodeError> decode_order(ByteReader& in) {
    const std::uint8_t tag = VK_TRY_MAP(in.u8(), truncated);
    // Has to come before the table lookup: tags 0 to 26 have a slot, 27 and up do not.
    if (tag >= POSITION_OF_WIRE_TAG.size()) return std::unexpected(DecodeError::UnknownOrderTag);
    Order order = order_at_position(POSITION_OF_WIRE_TAG[tag],
                                    std::make_index_sequence<Order::KIND_COUNT>{});
    // Carries the outcome out of the visitor, which itself returns nothing.
    std::expected<void, DecodeError> filled;
    std::visit(
        [&](auto& o) {
            using T = std::decay_t<decltype(o)>;
            // A lambda with an expected return type gives VK_TRY somewhere to return its error to;
            // leaving it ends the reading of this order at the first failed field.
            auto fill = [&]() -> std::expected<void, DecodeError> {
                if constexpr (std::is_same_v<T, Order::Move> || std::is_same_v<T, Order::AttackMove> ||
                              std::is_same_v<T, Order::MoveUnload> || std::is_same_v<T, Order::Land>) {
                    o.pos = VK_TRY(read_point(in));
                } else if constexpr (std::is_same_v<T, Order::AttackUnit> ||
                                     std::is_same_v<T, Order::Repair>) {
                    o.target = VK_TRY_MAP(in.u32le(), truncated);
                } else if constexpr (std::is_same_v<T, Order::Patrol>) {
                    // The longest order: 1 tag byte, two points of 8 and a flag make 18. With the
                    // action tag and unit id of an Issue in front that is 23, the value of
                    // MAX_ACT_BYTES.
                    o.a = VK_TRY(read_point(in));
                    o.b = VK_TRY(read_point(in));
                    o.forward = VK_TRY(read_bool(in));
                } else if constexpr (std::is_same_v<T, Order::Gather>) {
                    o.resource = VK_TRY_MAP(in.u32le(), truncated);
                } else if constexpr (std::is_same_v<T, Order::ReturnCargo>) {
                    o.depot = VK_TRY_MAP(in.u32le(), truncated);
                } else if constexpr (std::is_same_v<T, Order::Build>) {
                    o.unit_type = VK_TRY_MAP(in.u16le(), truncated);
                    o.pos = VK_TRY(read_point(in));
                } else if constexpr (std::is_same_v<T, Order::Construct>) {
                    o.building = VK_TRY_MAP(in.u32le(), truncated);
                } else if constexpr (std::is_same_v<T, Order::Train>) {
                    o.unit_type = VK_TRY_MAP(in.u16le(), truncated);
                } else if constexpr (std::is_same_v<T, Order::Research>) {
                    o.tech_id = VK_TRY_MAP(in.u8(), truncated);
                } else if constexpr (std::is_same_v<T, Order::Upgrade>) {
                    o.upgrade_id = VK_TRY_MAP(in.u8(), truncated);
                    o.level = VK_TRY_MAP(in.u8(), truncated);
                } else if constexpr (std::is_same_v<T, Order::Cast>) {
                    const std::uint8_t spell = VK_TRY_MAP(in.u8(), truncated);
                    // Checked before the cast to the enum, so an Order never holds a spell outside
                    // the known range.
                    if (spell >= sim::SPELL_COUNT) return std::unexpected(DecodeError::BadSpell);
                    o.spell = static_cast<sim::Spell>(spell);
                    o.target = VK_TRY(decode_target(in));
                } else if constexpr (std::is_same_v<T, Order::EnterTransport>) {
                    o.transport = VK_TRY_MAP(in.u32le(), truncated);
                } else if constexpr (std::is_same_v<T, Order::PickupTransport>) {
                    o.unit = VK_TRY_MAP(in.u32le(), truncated);
                }
                // Kinds without fields arrive here having read only their tag. Nothing at compile
                // time demands a branch for a new kind, so one with fields must be added above, or
                // its bytes would be taken for whatever follows.
                return {};
            };
            filled = fill();
        },
        order.value);
    // The half-filled order is discarded; the bytes already read are not given back.
    if (!filled) return std::unexpected(filled.error());
    return order;
}

// Writes the tag and then the fields with no length or padding, so decode_act must read the same
// fields in the same order and widths. A change on one side alone shifts everything that follows.
void encode_act(ByteWriter& out, const RecAct& act) {
    out.u8(act.tag());
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            namespace ra = sim::rec_act;
            if constexpr (std::is_same_v<T, ra::Issue> || std::is_same_v<T, ra::QueueOrder>) {
                out.u32le(a.unit);
                encode_order(out, a.order);
            } else if constexpr (std::is_same_v<T, ra::Train> || std::is_same_v<T, ra::Morph> ||
                                 std::is_same_v<T, ra::MorphBuilding> ||
                                 std::is_same_v<T, ra::Addon>) {
                // These four kinds share one layout, a u32 id and a u16 unit type, 7 bytes with
                // the tag. Only the name of the id field differs, hence the separate tests.
                if constexpr (std::is_same_v<T, ra::Train>) out.u32le(a.building);
                if constexpr (std::is_same_v<T, ra::Morph>) out.u32le(a.larva);
                if constexpr (std::is_same_v<T, ra::MorphBuilding>) out.u32le(a.source);
                if constexpr (std::is_same_v<T, ra::Addon>) out.u32le(a.parent);
                out.u16le(a.unit);
            } else if constexpr (std::is_same_v<T, ra::Research>) {
                out.u32le(a.building);
                out.u8(a.tech);
            } else if constexpr (std::is_same_v<T, ra::Upgrade>) {
                out.u32le(a.building);
                out.u8(a.upgrade);
            } else if constexpr (std::is_same_v<T, ra::Cancel> || std::is_same_v<T, ra::CancelBuild> ||
                                 std::is_same_v<T, ra::CancelAddon> ||
                                 std::is_same_v<T, ra::CancelMorph> ||
                                 std::is_same_v<T, ra::Dequeue>) {
                out.u32le(a.building);
            } else if constexpr (std::is_same_v<T, ra::Rally>) {
                out.u32le(a.unit);
                out.i32le(a.x);
                out.i32le(a.y);
            } else if constexpr (std::is_same_v<T, ra::Cast>) {
                out.u32le(a.caster);
                // The spell and target travel as a complete Order::Cast with its own wire tag,
                // which lets decode_act reuse decode_order. At most this takes 16 bytes: 5 for tag
                // and caster, 2 for order tag and spell, 9 for a point target.
                encode_order(out, Order::Cast{a.spell, a.target});
            } else if constexpr (std::is_same_v<T, ra::UnloadOne>) {
                out.u32le(a.transport);
                out.u32le(a.unit);
            } else if constexpr (std::is_same_v<T, ra::MorphUnit>) {
                out.u32le(a.unit);
                out.u16le(a.unit_type);
            } else if constexpr (std::is_same_v<T, ra::Cloak>) {
                out.u32le(a.unit);
                // Writes exactly 1 or 0, so a flag that was read from some other nonzero byte is
                // not written back as that byte.
                out.u8(a.cloaked ? 1 : 0);
            } else if constexpr (std::is_same_v<T, ra::Nuke>) {
                out.u32le(a.ghost);
                out.i32le(a.x);
                out.i32le(a.y);
            } else if constexpr (std::is_same_v<T, ra::ShieldBattery>) {
                out.u32le(a.battery);
                out.u32le(a.target);
            } else if constexpr (std::is_same_v<T, ra::Hangar>) {
                out.u32le(a.unit);
            } else if constexpr (std::is_same_v<T, ra::SpawnLarva>) {
                out.u32le(a.hatchery);
            } else if constexpr (std::is_same_v<T, ra::Cheat>) {
                // The shortest action, 3 bytes with the tag, which is MIN_ACT_BYTES.
                out.u8(a.player);
                out.u8(a.code);
            } else if constexpr (std::is_same_v<T, ra::Beacon>) {
                out.u8(a.player);
                out.i32le(a.x);
                out.i32le(a.y);
            } else if constexpr (std::is_same_v<T, ra::AiSpawn>) {
                // The player is a single byte and comes first, unlike the u32 ids that lead the
                // unit actions; the whole action takes 12 bytes.
                out.u8(a.player);
                out.u16le(a.unit);
                out.i32le(a.x);
                out.i32le(a.y);
            } else {
                // Stops the build when a new action kind has no branch here. decode_act has no
                // such guard, so its case must be added by hand.
                static_assert(sizeof(T) == 0, "every action kind has a wire form");
            }
        },
        act.value);
}

// Checks form only: a cheat's player and code, for example, pass through as read and are refused
// later by apply_act. The case numbers must agree with what act.tag() gives in encode_act.
std::expected<RecAct, DecodeError> decode_act(ByteReader& in) {
    namespace ra = sim::rec_act;
    const std::uint8_t tag = VK_TRY_MAP(in.u8(), truncated);
    // Short readers that hold the reader by reference, so each call moves it on and the calls must
    // follow the wire order.
    auto u32 = [&]() { return widen(in.u32le()); };
    auto u16 = [&]() { return widen(in.u16le()); };
    auto u8 = [&]() { return widen(in.u8()); };
    auto i32 = [&]() { return widen(in.i32le()); };
    switch (tag) {
        case 0: {
            const std::uint32_t unit = VK_TRY(u32());
            return RecAct{ra::Issue{unit, VK_TRY(decode_order(in))}};
        }
        case 1: {
            const std::uint32_t b = VK_TRY(u32());
            return RecAct{ra::Train{b, VK_TRY(u16())}};
        }
        case 2: {
            const std::uint32_t b = VK_TRY(u32());
            return RecAct{ra::Morph{b, VK_TRY(u16())}};
        }
        case 3: {
            const std::uint32_t b = VK_TRY(u32());
            return RecAct{ra::MorphBuilding{b, VK_TRY(u16())}};
        }
        case 4: {
            const std::uint32_t b = VK_TRY(u32());
            return RecAct{ra::Research{b, VK_TRY(u8())}};
        }
        case 5: {
            const std::uint32_t b = VK_TRY(u32());
            return RecAct{ra::Upgrade{b, VK_TRY(u8())}};
        }
        case 6:
            return RecAct{ra::Cancel{VK_TRY(u32())}};
        case 7: {
            const std::uint32_t b = VK_TRY(u32());
            const std::int32_t x = VK_TRY(i32());
            return RecAct{ra::Rally{b, x, VK_TRY(i32())}};
        }
        case 8: {
            const std::uint32_t b = VK_TRY(u32());
            return RecAct{ra::Addon{b, VK_TRY(u16())}};
        }
        case 9: {
            const std::uint32_t caster = VK_TRY(u32());
            // The embedded order is read in full before its kind is looked at. Bytes that form no
            // order report their own error, such as UnknownOrderTag; NotACast means a sound order
            // of the wrong kind.
            const Order order = VK_TRY(decode_order(in));
            const auto* cast = order.get<Order::Cast>();
            if (!cast) return std::unexpected(DecodeError::NotACast);
            return RecAct{ra::Cast{caster, cast->spell, cast->target}};
        }
        case 10:
            return RecAct{ra::CancelBuild{VK_TRY(u32())}};
        case 11: {
            const std::uint32_t t = VK_TRY(u32());
            return RecAct{ra::UnloadOne{t, VK_TRY(u32())}};
        }
        case 12: {
            const std::uint32_t u = VK_TRY(u32());
            return RecAct{ra::MorphUnit{u, VK_TRY(u16())}};
        }
        case 13: {
            const std::uint32_t u = VK_TRY(u32());
            // Accepts any nonzero byte as cloaked, as read_bool does.
            return RecAct{ra::Cloak{u, VK_TRY(u8()) != 0}};
        }
        case 14: {
            const std::uint32_t g = VK_TRY(u32());
            const std::int32_t x = VK_TRY(i32());
            return RecAct{ra::Nuke{g, x, VK_TRY(i32())}};
        }
        case 15: {
            const std::uint32_t b = VK_TRY(u32());
            return RecAct{ra::ShieldBattery{b, VK_TRY(u32())}};
        }
        case 16:
            return RecAct{ra::Hangar{VK_TRY(u32())}};
        case 17:
            return RecAct{ra::SpawnLarva{VK_TRY(u32())}};
        case 18:
            return RecAct{ra::CancelAddon{VK_TRY(u32())}};
        case 19:
            return RecAct{ra::CancelMorph{VK_TRY(u32())}};
        case 20: {
            const std::uint8_t p = VK_TRY(u8());
            return RecAct{ra::Cheat{p, VK_TRY(u8())}};
        }
        case 21: {
            const std::uint8_t p = VK_TRY(u8());
            const std::int32_t x = VK_TRY(i32());
            return RecAct{ra::Beacon{p, x, VK_TRY(i32())}};
        }
        case 22:
            return RecAct{ra::Dequeue{VK_TRY(u32())}};
        case 23: {
            // Same layout as case 0; only the action tag tells a queued order from an issued one.
            const std::uint32_t unit = VK_TRY(u32());
            return RecAct{ra::QueueOrder{unit, VK_TRY(decode_order(in))}};
        }
        case 24: {
            const std::uint8_t p = VK_TRY(u8());
            const std::uint16_t unit = VK_TRY(u16());
            // The point is kept as sent, even when negative or beyond the map; apply_ai_spawn
            // clamps it when the action is applied.
            const std::int32_t x = VK_TRY(i32());
            return RecAct{ra::AiSpawn{p, unit, x, VK_TRY(i32())}};
        }
        default:
            // Only the tag has been consumed here. With no length prefix the size of an unknown
            // action cannot be told, so it cannot be skipped.
            return std::unexpected(DecodeError::UnknownActTag);
    }
}

}  // namespace vornakel::replay
