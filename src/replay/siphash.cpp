/*
 * Computes a keyed 64-bit SipHash with a chosen number of rounds, over input that may arrive in
 * pieces. update() mixes whole 8-byte little-endian words into the state and keeps up to 7
 * leftover bytes for the next call, so how the input is split does not change the result. finish()
 * pads and closes a copy.
 */
#include "replay.hpp"

#include <bit>
#include <cstring>

namespace vornakel::replay {

namespace {

// Each step reads what earlier ones wrote, so their order is part of the hash. The additions wrap
// modulo 2^64.
inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
}

}  // namespace

SipHasher::SipHasher(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ull),
      v1_(k1 ^ 0x646f72616e646f6dull),
      v2_(k0 ^ 0x6c7967656e657261ull),
      v3_(k1 ^ 0x7465646279746573ull),
      c_(c_rounds),
      d_(d_rounds) {}

[[gnu::always_inline]] inline void SipHasher::compress(std::uint64_t m) {
    v3_ ^= m;
    for (int i = 0; i < c_; ++i) sip_round(v0_, v1_, v2_, v3_);
    v0_ ^= m;
}

void SipHasher::update(ByteSpan bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    // Top up a partly filled block first.
    while ((length_ & 7) != 0 && i < n) {
        tail_ |= std::uint64_t{bytes[i]} << (8 * (length_ & 7));
        ++length_;
        ++i;
        if ((length_ & 7) == 0) {
            compress(tail_);
            tail_ = 0;
        }
    }
    // The loop works on local copies, so the members are stale until they are written back. With 5
    // bytes pending, 20 new ones split into 3 to top up, 16 here and 1 for the tail.
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    const std::size_t start = i;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t m;
        std::memcpy(&m, bytes.data() + i, 8);
        if constexpr (std::endian::native == std::endian::big) m = std::byteswap(m);
        v3 ^= m;
        for (int r = 0; r < c_; ++r) sip_round(v0, v1, v2, v3);
        v0 ^= m;
    }
    v0_ = v0;
    v1_ = v1;
    v2_ = v2;
    v3_ = v3;
    length_ += i - start;
    for (; i < n; ++i) {
        tail_ |= std::uint64_t{bytes[i]} << (8 * (length_ & 7));
        ++length_;
    }
}

std::uint64_t SipHasher::finish() const {
    SipHasher s = *this;
    // The tail holds at most 7 bytes, leaving the top byte free for the length modulo 256.
    const std::uint64_t last = s.tail_ | ((s.length_ & 0xFF) << 56);
    s.compress(last);
    s.v2_ ^= 0xFF;
    for (int i = 0; i < s.d_; ++i) sip_round(s.v0_, s.v1_, s.v2_, s.v3_);
    return s.v0_ ^ s.v1_ ^ s.v2_ ^ s.v3_;
}

std::uint64_t siphash13(ByteSpan bytes, std::uint64_t k0, std::uint64_t k1) {
    SipHasher h(1, 3, k0, k1);
    h.update(bytes);
    return h.finish();
}

}  // namespace vornakel::replay
