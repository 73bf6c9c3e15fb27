// Decoding of compressed sectors: zlib, DCL implode, or the payload as it is.
#include <libdeflate.h>

#include <climits>

#include "core/zlib.hpp"
#include "mpq.hpp"
#include "qm_shim.h"

namespace vornakel::retail {

namespace {

constexpr std::uint8_t SECTOR_ZLIB = 0x02;
constexpr std::uint8_t SECTOR_IMPLODE = 0x08;

// Inflates a zlib stream and appends its first `expected` bytes; a stream that yields fewer is
// a failure.
bool inflate_sector(ByteSpan payload, std::size_t expected, Bytes& out) {
    libdeflate_decompressor* d = zlib_decompressor();
    if (!d)
        return false;
    // A stream may hold more than the sector needs; deflate never expands more than 1032 to 1,
    // which bounds the retry.
    std::uint64_t limit = std::min<std::uint64_t>(payload.size() * MAX_INFLATE_RATIO + 1024,
                                                  MPQ_MAX_FILE_SIZE);
    std::size_t room = expected;
    std::size_t base = out.size();
    for (;;) {
        out.resize(base + room);
        std::size_t produced = 0;
        libdeflate_result r = libdeflate_zlib_decompress_ex(
            d, payload.data(), payload.size(), out.data() + base, room, nullptr, &produced);
        if (r == LIBDEFLATE_SUCCESS && produced >= expected) {
            out.resize(base + expected);
            return true;
        }
        if (r != LIBDEFLATE_INSUFFICIENT_SPACE || room >= limit) {
            out.resize(base);
            return false;
        }
        room = static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{room} * 2 + 4096, limit));
    }
}

}  // namespace

bool explode_sector(ByteSpan data, std::size_t expected, Bytes& out) {
    if (data.size() > INT32_MAX || expected > INT32_MAX)
        return false;
    std::size_t base = out.size();
    out.resize(base + expected, 0);
    std::uint32_t written = 0;
    std::int32_t r = qm_pklib_explode(data.data(), static_cast<std::int32_t>(data.size()),
                                      out.data() + base, static_cast<std::int32_t>(expected),
                                      &written);
    // A failed or short stream never passes as the sector: its bytes would be partial data.
    if (r != 0 || written < expected) {
        out.resize(base);
        return false;
    }
    return true;
}

bool decompress_sector(ByteSpan sector, std::size_t expected, Bytes& out) {
    if (sector.empty())
        return false;
    if (sector.size() == expected) {
        out.insert(out.end(), sector.begin(), sector.end());
        return true;
    }
    std::uint8_t type = sector[0];
    ByteSpan payload = sector.subspan(1);
    if (type & SECTOR_ZLIB)
        return inflate_sector(payload, expected, out);
    if (type & SECTOR_IMPLODE)
        return explode_sector(payload, expected, out);
    if (type != 0)
        return false;
    // Uncompressed payload behind a type byte: it must cover the sector, and only the sector's
    // bytes are kept so that later sectors stay in place.
    if (payload.size() < expected)
        return false;
    out.insert(out.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(expected));
    return true;
}

}  // namespace vornakel::retail
