// UTF-8 decoding for the renderer's text routines.
#pragma once

#include <cstddef>
#include <string_view>

namespace vornakel::render {

inline constexpr char32_t REPLACEMENT_CHAR = 0xFFFD;

// Decodes the scalar value at `pos` and advances past it. A malformed or truncated sequence, an
// overlong form, a surrogate or a value above U+10FFFF yields U+FFFD and skips one byte.
char32_t utf8_next(std::string_view s, std::size_t& pos);

// Number of scalar values, counted as utf8_next walks them.
std::size_t utf8_count(std::string_view s);

// True when the whole string is well-formed UTF-8.
bool utf8_valid(std::string_view s);

}  // namespace vornakel::render
