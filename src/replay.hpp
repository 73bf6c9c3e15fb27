// Player actions on the wire (LAN turns, saves, replays), their application to a World, and the
// 64-bit world state hash the peers compare.
#pragma once

#include <cstdint>
#include <expected>
#include <ostream>
#include <string_view>

#include "core/bytes.hpp"
#include "sim/rec_act.hpp"

namespace vornakel::replay {

// Why a byte sequence is not an action. After any of these the reader's position is of no use:
// the caller refuses the whole message or file.
enum class DecodeError : std::uint8_t {
    Truncated = 0,    // a field runs past the end
    UnknownActTag,    // above 23
    UnknownOrderTag,  // above 26
    BadSpell,         // a Cast spell byte above 32
    BadTargetTag,     // a spell target tag other than 0, 1 and 2
    NotACast,         // a Cast action whose embedded order is another kind
};
std::string_view to_string(DecodeError e);
std::ostream& operator<<(std::ostream& os, DecodeError e);

// The wire tag of an order kind (not its declaration position).
std::uint8_t order_wire_tag(const sim::Order& order);

void encode_order(ByteWriter& out, const sim::Order& order);
void encode_target(ByteWriter& out, const sim::SpellTarget& target);
void encode_act(ByteWriter& out, const sim::RecAct& act);

[[nodiscard]] std::expected<sim::SpellTarget, DecodeError> decode_target(ByteReader& in);
[[nodiscard]] std::expected<sim::Order, DecodeError> decode_order(ByteReader& in);
[[nodiscard]] std::expected<sim::RecAct, DecodeError> decode_act(ByteReader& in);

// SipHash with c compression rounds per block and d finalisation rounds, fed in pieces.
class SipHasher {
public:
    SipHasher(int c_rounds, int d_rounds, std::uint64_t k0 = 0, std::uint64_t k1 = 0);
    void update(ByteSpan bytes);
    std::uint64_t finish() const;

private:
    void compress(std::uint64_t m);
    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;  // pending bytes, little-endian
    std::uint64_t length_ = 0;
    int c_;
    int d_;
};

// SipHash-1-3 of the bytes with the given keys.
std::uint64_t siphash13(ByteSpan bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

}  // namespace vornakel::replay

namespace vornakel::sim {
class World;
}

namespace vornakel::replay {

// The byte stream the state hash is computed over: counters, capture-the-flag state, players,
// units with their orders, projectiles; integers little-endian at their own width.
Bytes state_hash_stream(const sim::World& world);
// SipHash-1-3 with both keys 0 over that stream. Changes nothing in the World.
std::uint64_t state_hash(const sim::World& world);

// Applies one action through its World command. A refusal is dropped without a message, and so
// is a cheat with a bad player or code. Actions whose command does not record are appended to
// the act log here, once, on success.
void apply_act(sim::World& world, const sim::RecAct& act);

}  // namespace vornakel::replay
