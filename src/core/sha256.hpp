// SHA-256 digests.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vornakel {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> data);

// Incremental digest for data that arrives in pieces.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::uint8_t> data);
    Sha256Digest finish();

private:
    void* ctx_;
};

}  // namespace vornakel
