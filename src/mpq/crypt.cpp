// The MPQ string hash and block cipher, both driven by one table of 1280 words.
#include <array>

#include "mpq.hpp"

namespace vornakel::retail {

namespace {

using CryptTable = std::array<std::uint32_t, 1280>;

// Fills slot i of all five 256-word blocks before moving on to i + 1. The seed runs on through the
// loops, so swapping them would change the whole table.
CryptTable build_crypt_table() {
    CryptTable table{};
    std::uint32_t seed = 0x00100001u;
    for (unsigned i = 0; i < 256; ++i) {
        for (unsigned j = 0; j < 5; ++j) {
            // Two draws make one word, upper half first: the first seeds are 0x2555C6 and
            // 0x1036E2, so table[0] is 0x55C636E2.
            seed = (seed * 125 + 3) % 0x2AAAABu;
            std::uint32_t high = (seed & 0xFFFFu) << 16;
            seed = (seed * 125 + 3) % 0x2AAAABu;
            std::uint32_t low = seed & 0xFFFFu;
            table[j * 256 + i] = high | low;
        }
    }
    return table;
}

// Built once, on first use; it never changes afterwards.
const CryptTable& crypt_table() {
    static const CryptTable table = build_crypt_table();
    return table;
}

}  // namespace

std::uint32_t mpq_hash(std::string_view name, unsigned type) {
    const CryptTable& table = crypt_table();
    std::uint32_t s1 = 0x7FED7FEDu;
    std::uint32_t s2 = 0xEEEEEEEEu;
    // Each type has its own 256-word block; capping it at 4 keeps the index at 1024 + 255 = 1279
    // or below.
    unsigned base = (type > 4 ? 4 : type) * 256;
    for (char ch : name) {
        // Goes through an unsigned byte so that characters above 0x7F cannot give a negative
        // index.
        std::uint32_t c = static_cast<std::uint8_t>(ch);
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        s1 = table[base + c] ^ (s1 + s2);
        s2 = c + s1 + s2 + (s2 << 5) + 3;
    }
    return s1;
}

void mpq_decrypt(std::span<std::uint8_t> data, std::uint32_t key) {
    const CryptTable& table = crypt_table();
    std::uint32_t s2 = 0xEEEEEEEEu;
    std::size_t words = data.size() / 4;
    std::uint8_t* p = data.data();
    for (std::size_t i = 0; i < words; ++i, p += 4) {
        s2 += table[1024 + (key & 0xFFu)];
        std::uint32_t w = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                          std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
        // The plain word feeds s2 for the next one, so words must be decrypted in order from the
        // start of the run that was encrypted.
        std::uint32_t plain = w ^ (key + s2);
        key = ((~key << 21) + 0x11111111u) | (key >> 11);
        s2 = plain + s2 + (s2 << 5) + 3;
        p[0] = static_cast<std::uint8_t>(plain);
        p[1] = static_cast<std::uint8_t>(plain >> 8);
        p[2] = static_cast<std::uint8_t>(plain >> 16);
        p[3] = static_cast<std::uint8_t>(plain >> 24);
    }
}

}  // namespace vornakel::retail
