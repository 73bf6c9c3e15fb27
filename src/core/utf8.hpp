// UTF-8 helpers shared by every module that meets outside text.
// Lossy decoding: outside text (maps, tables, manifests, arguments) becomes valid UTF-8, each
// invalid sequence (a maximal invalid subpart) replaced by one U+FFFD; control bytes kept.
// Strict checking: no overlong forms, surrogates or values above U+10FFFF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.hpp"

namespace vornakel {

// Most bytes of text one table of strings (a map's strings, a string table, the sound table) may
// take before decoding: offsets may point many entries into one long run of text, and a small
// file must not be able to demand gigabytes.
inline constexpr std::size_t TEXT_TABLE_BYTE_CAP = 32u << 20;

std::string decode_utf8_lossy(ByteSpan bytes);
void append_utf8_lossy(std::string& out, ByteSpan bytes);

// True when every byte belongs to a well-formed sequence.
bool is_valid_utf8(std::string_view text);
bool is_valid_utf8(ByteSpan bytes);

// The longest prefix of whole characters that fits in `max_bytes`: a cut never splits a
// character, so valid text stays valid.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// Appends the UTF-8 form of a Unicode scalar value; a surrogate or a value above U+10FFFF
// appends nothing and answers false.
bool append_utf8(std::string& out, char32_t c);

struct Utf8Char {
    char32_t code = 0;
    std::size_t size = 0;  // bytes
};
// The character that starts at `pos`; none at the end or where no whole valid sequence starts.
std::optional<Utf8Char> utf8_at(std::string_view text, std::size_t pos);

inline constexpr char32_t REPLACEMENT_CHAR = 0xFFFD;

// Decodes the scalar value at `pos` and advances past it, for walking text a glyph at a time.
// Where no whole valid sequence starts it yields U+FFFD and skips one byte.
char32_t utf8_next(std::string_view text, std::size_t& pos);

// Number of scalar values, counted as utf8_next walks them.
std::size_t utf8_count(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

}  // namespace vornakel
