// The match's one random generator: a 64-bit linear congruential generator. Every random decision
// of a match draws from it in step order, so peers that apply the same actions stay identical.
#pragma once

#include <cstdint>

namespace vornakel {

struct Lcg {
    static constexpr std::uint64_t MULTIPLIER = 6364136223846793005ull;
    static constexpr std::uint64_t INCREMENT = 1442695040888963407ull;

    std::uint64_t state = 0;

    // Advances the state and yields its bits 32 to 63.
    constexpr std::uint32_t next() {
        state = state * MULTIPLIER + INCREMENT;
        return static_cast<std::uint32_t>(state >> 32);
    }
    // A roll from 0 to 255: bits 32 to 39 of the new state.
    constexpr std::uint8_t roll() { return static_cast<std::uint8_t>(next()); }

    bool operator==(const Lcg&) const = default;
};

}  // namespace vornakel
