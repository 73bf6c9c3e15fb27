// Lossy UTF-8 decoding: outside text (maps, tables, manifests, arguments) becomes valid UTF-8,
// each invalid sequence (a maximal invalid subpart) replaced by one U+FFFD; control bytes kept.
#pragma once

#include <cstddef>
#include <string>

#include "core/bytes.hpp"

namespace vornakel {

// Most bytes of text one table of strings (a map's strings, a string table, the sound table) may
// take before decoding: offsets may point many entries into one long run of text, and a small
// file must not be able to demand gigabytes.
inline constexpr std::size_t TEXT_TABLE_BYTE_CAP = 32u << 20;

std::string decode_utf8_lossy(ByteSpan bytes);
void append_utf8_lossy(std::string& out, ByteSpan bytes);

}  // namespace vornakel
