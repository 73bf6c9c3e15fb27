/*
 * Inflates zlib streams and computes CRC-32 through libdeflate, with a decompressor that each
 * thread reuses.
 */
#include "core/zlib.hpp"

#include <libdeflate.h>

#include <memory>

namespace vornakel {

namespace {

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

libdeflate_decompressor* zlib_decompressor() {
    // The thread keeps ownership, so callers must not free the pointer. A failed allocation is not
    // retried on that thread.
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(libdeflate_alloc_decompressor());
    return d.get();
}

std::optional<Bytes> inflate_exact(ByteSpan stream, std::size_t size) {
    libdeflate_decompressor* d = zlib_decompressor();
    if (d == nullptr)
        return std::nullopt;
    Bytes out(size);
    std::size_t got = 0;
    const libdeflate_result r = libdeflate_zlib_decompress(d, stream.data(), stream.size(), out.data(), size, &got);
    // Given &got, libdeflate reports success for a short stream too; the size test rejects it.
    if (r != LIBDEFLATE_SUCCESS || got != size)
        return std::nullopt;
    return out;
}

std::uint32_t crc32(ByteSpan data) {
    return libdeflate_crc32(0, data.data(), data.size());
}

}  // namespace vornakel
