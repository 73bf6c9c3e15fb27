// zlib streams and the CRC-32 of the zlib polynomial, over the linked libdeflate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/bytes.hpp"

struct libdeflate_decompressor;

namespace vornakel {

// One decompressor per thread, made on first use; null when it cannot be allocated.
libdeflate_decompressor* zlib_decompressor();

// Inflates a zlib stream that must yield exactly `size` bytes: the output buffer is that size,
// so a stream that would give more fails instead of growing it.
std::optional<Bytes> inflate_exact(ByteSpan stream, std::size_t size);

std::uint32_t crc32(ByteSpan data);

}  // namespace vornakel
