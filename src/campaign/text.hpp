// Text helpers of the campaign readers: UTF-8 stepping and word splitting; case mapping and
// trimming come from the core.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/unicode_text.hpp"

namespace vornakel::campaign {

struct Utf8Char {
    char32_t code = 0;  // the lead byte when not valid
    std::size_t size = 1;
    bool valid = true;
};
// The character at `pos`; an invalid byte is one invalid character of one byte.
std::optional<Utf8Char> next_char(std::string_view s, std::size_t pos);
// Bytes of leading white space.
std::size_t white_prefix(std::string_view s);
// The words between runs of white space.
std::vector<std::string_view> split_white(std::string_view s);

}  // namespace vornakel::campaign
