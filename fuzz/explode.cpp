// Fuzzes the DCL explode decompressor through the shim and the sector decoder.
#include <cstddef>
#include <cstdint>

#include "mpq.hpp"
#include "qm_shim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The 1 MiB limit also lets size fit the signed 32-bit length passed below.
    if (size > (1u << 20))
        return 0;
    static std::uint8_t out[1 << 16];
    std::uint32_t written = 0;
    // An odd first byte offers the whole buffer and an even one only 100 bytes, so running out of
    // room is tried too.
    std::int32_t cap = size > 0 ? (data[0] % 2 ? 1 << 16 : 100) : 0;
    qm_pklib_explode(data, static_cast<std::int32_t>(size), out, cap, &written);
    if (written > static_cast<std::uint32_t>(cap))
        __builtin_trap();
    vornakel::Bytes sector;
    if (vornakel::retail::decompress_sector(vornakel::ByteSpan(data, size), 4096, sector) &&
        sector.size() != 4096)
        __builtin_trap();
    return 0;
}
