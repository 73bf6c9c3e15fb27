/*
 * Walks UTF-8 bytes one sequence at a time. One decoder checks length, continuation bytes and
 * range; the stepping function turns its zero length into a replacement character and a one-byte
 * step, counting repeats those steps, and validation stops at the first zero. The stepping
 * function reads a byte at once, so its position must be below the string's size.
 */
#include "render/utf8.hpp"

#include <cstdint>

namespace vornakel::render {

namespace {

// Decodes one well-formed sequence; returns its length, or 0 when it is malformed.
std::size_t decode(std::string_view s, std::size_t pos, char32_t& out) {
    const auto b0 = static_cast<std::uint8_t>(s[pos]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - pos < len)
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<std::uint8_t>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // min is the smallest value that needs len bytes: C0 80 decodes to 0, below 0x80, so it is
    // refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    out = cp;
    return len;
}

}  // namespace

char32_t utf8_next(std::string_view s, std::size_t& pos) {
    char32_t cp = 0;
    const std::size_t len = decode(s, pos, cp);
    if (len == 0) {
        // One byte only, so a good sequence starting right after the bad byte is still decoded.
        ++pos;
        return REPLACEMENT_CHAR;
    }
    pos += len;
    return cp;
}

std::size_t utf8_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < s.size(); ++n)
        utf8_next(s, pos);
    return n;
}

bool utf8_valid(std::string_view s) {
    char32_t cp = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t len = decode(s, pos, cp);
        if (len == 0)
            return false;
        pos += len;
    }
    return true;
}

}  // namespace vornakel::render
