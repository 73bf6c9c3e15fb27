// Lossy UTF-8 decoding: outside text (maps, tables, manifests, arguments) becomes valid UTF-8,
// each invalid sequence (a maximal invalid subpart) replaced by one U+FFFD; control bytes kept.
#pragma once

#include <string>

#include "core/bytes.hpp"

namespace vornakel {

std::string decode_utf8_lossy(ByteSpan bytes);
void append_utf8_lossy(std::string& out, ByteSpan bytes);

}  // namespace vornakel
