#include "map/text.hpp"

#include <algorithm>

namespace vornakel::map::text {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Length of the valid sequence at bytes[i], or 0 when it is invalid; `bad` then gets the length
// of its maximal invalid subpart (at least 1), the bytes one U+FFFD stands for.
std::size_t sequence_length(ByteSpan b, std::size_t i, std::size_t& bad) {
    const std::uint8_t lead = b[i];
    std::size_t need = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) lo = 0xA0;        // no overlong forms
        if (lead == 0xED) hi = 0x9F;        // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;        // nothing above U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    std::size_t k = 1;
    for (; k <= need; ++k) {
        if (i + k >= b.size()) break;
        const std::uint8_t c = b[i + k];
        const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (c < l || c > h) break;
    }
    if (k == need + 1) return need + 1;
    bad = k;
    return 0;
}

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

void append_utf8_lossy(std::string& out, ByteSpan bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Fast path over ASCII runs.
        std::size_t j = i;
        while (j < bytes.size() && bytes[j] < 0x80) ++j;
        if (j > i) {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), j - i);
            i = j;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t n = sequence_length(bytes, i, bad);
        if (n != 0) {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
            i += n;
        } else {
            out.append(REPLACEMENT);
            i += bad;
        }
    }
}

std::string decode_utf8_lossy(ByteSpan bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_utf8_lossy(out, bytes);
    return out;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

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
