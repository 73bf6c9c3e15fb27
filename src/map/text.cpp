#include "map/text.hpp"

#include <algorithm>

namespace vornakel::map::text {

namespace {

// Decodes the character at s[i]; a byte that does not start a whole sequence reads as U+FFFD
// of length 1, so text that did not come through the lossy decoder is still walked safely.
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& c) {
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    const std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    c = 0xFFFD;
    if (n == 0 || i + n > s.size()) return 1;
    char32_t v = b0 & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<std::uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 1;
        v = (v << 6) | (b & 0x3F);
    }
    c = v;
    return n;
}

// Byte length of the last code point of s (s valid UTF-8, non-empty).
std::size_t last_length(std::string_view s) {
    std::size_t n = 1;
    while (n < s.size() && n < 4 && (static_cast<std::uint8_t>(s[s.size() - n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

}  // namespace


std::string_view trim_start(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t c = 0;
        const std::size_t n = decode_at(s, i, c);
        if (!is_white_space(c)) break;
        i += n;
    }
    return s.substr(std::min(i, s.size()));  // a cut sequence at the end must not overrun
}

std::string_view trim(std::string_view s) {
    s = trim_start(s);
    while (!s.empty()) {
        const std::size_t n = last_length(s);
        char32_t c = 0;
        decode_at(s, s.size() - n, c);
        if (!is_white_space(c)) break;
        s.remove_suffix(n);
    }
    return s;
}

bool is_blank(std::string_view s) { return trim_start(s).empty(); }

}  // namespace vornakel::map::text
