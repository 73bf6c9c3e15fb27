// MD5 digests. Not for security: the retail storage names each file by the MD5 of its bytes, and
// checking that name is how a damaged copy is told from a good one.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vornakel {

using Md5Digest = std::array<std::uint8_t, 16>;

Md5Digest md5(std::span<const std::uint8_t> data);

}  // namespace vornakel
