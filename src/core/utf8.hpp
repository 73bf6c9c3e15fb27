// UTF-8 helpers shared by every module that meets outside text.
// Lossy decoding: outside text (maps, tables, manifests, arguments) becomes valid UTF-8, each
// invalid sequence (a maximal invalid subpart) replaced by one U+FFFD; control bytes kept.
#pragma once

#include <string>

#include "core/bytes.hpp"

namespace vornakel {

std::string decode_utf8_lossy(ByteSpan bytes);
void append_utf8_lossy(std::string& out, ByteSpan bytes);

// Appends the UTF-8 form of a Unicode scalar value; a surrogate or a value above U+10FFFF
// appends nothing and answers false.
bool append_utf8(std::string& out, char32_t c);

}  // namespace vornakel
