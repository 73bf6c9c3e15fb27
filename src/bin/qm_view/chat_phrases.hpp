// The chat line's text rules, apart from the App.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qm_view {

// The line without white space at either end.
std::string_view trim_chat(std::string_view line);
// The cheat code of a phrase: compared trimmed, with A to Z lower-cased; none for any other line.
std::optional<std::uint8_t> cheat_code(std::string_view line);
// The first `count` characters of UTF-8 text (whole characters; bytes of invalid text count one
// each).
std::string_view first_chars(std::string_view text, std::size_t count);

}  // namespace qm_view
