// Unicode case mapping and white-space trimming of UTF-8 text, for sort keys, titles and texts
// shown from outside files. Bytes that are not valid UTF-8 pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace vornakel {

// Full lower-case mapping (one character may become several).
std::string lower(std::string_view s);
// Full upper-case mapping of one character, appended as UTF-8.
void append_upper(std::string& out, char32_t c);

// The text without leading and trailing Unicode white space.
std::string_view trim_white(std::string_view s);
std::string_view trim_white_end(std::string_view s);

}  // namespace vornakel
