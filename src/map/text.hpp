// Text helpers of the map module: lossy UTF-8 decoding and Unicode White_Space trimming.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bytes.hpp"
#include "core/utf8.hpp"

namespace vornakel::map::text {

using vornakel::append_utf8_lossy;
using vornakel::decode_utf8_lossy;

using vornakel::is_white_space;

// Trims Unicode White_Space; the input must be valid UTF-8.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
bool is_blank(std::string_view s);

}  // namespace vornakel::map::text
