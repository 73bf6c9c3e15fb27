/*
 * Checks, decodes and encodes UTF-8. sequence_length judges what is well formed for the lossy
 * decoder, the validators and utf8_at, so these agree on it; utf8_next and utf8_count build on
 * utf8_at. utf8_prefix looks at continuation bits alone, and append_utf8 works the other way, from
 * a code point to bytes. Positions are byte offsets, and the functions keep no state between
 * calls.
 */
#include "core/utf8.hpp"

#include <string_view>

namespace vornakel {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Length of the valid sequence at bytes[i], or 0 when it is invalid; `bad` then gets the length
// of its maximal invalid subpart (at least 1), the bytes one U+FFFD stands for.
std::size_t sequence_length(ByteSpan b, std::size_t i, std::size_t& bad) {
    // Read without a bounds check, so callers must pass i < b.size().
    const std::uint8_t lead = b[i];
    std::size_t need = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // C0 and C1 fall through to the invalid case: they could encode only values below 0x80,
        // which already have a one-byte form.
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
        // The lead byte narrows the first continuation byte alone; later ones take the full
        // 80..BF.
        const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (c < l || c > h) break;
    }
    // k gets past need only when no byte broke the loop. For E2 82 41, k stops at 2, so bad is 2
    // and the 41 is read afresh as the next character.
    if (k == need + 1) return need + 1;
    bad = k;
    return 0;
}

}  // namespace

void append_utf8_lossy(std::string& out, ByteSpan bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Fast path over ASCII runs.
        std::size_t j = i;
        while (j < bytes.size() && bytes[j] < 0x80) ++j;
        // Going back to the loop test matters: the run may have reached the end, and
        // sequence_length needs a byte at i.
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
            // One bad byte can turn into three here, so the output may be longer than the input.
            out.append(REPLACEMENT);
            i += bad;
        }
    }
}

bool is_valid_utf8(ByteSpan bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t n = sequence_length(bytes, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool is_valid_utf8(std::string_view text) {
    return is_valid_utf8(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    // Index max_bytes is readable because the text is longer than that. With 61 E2 82 AC and a
    // limit of 3, end walks back from AC over 82 to E2 and the prefix is the single byte 61.
    auto continuation = [&](std::size_t i) { return (static_cast<std::uint8_t>(text[i]) & 0xC0) == 0x80; };
    // The byte just past the cut starts the next character unless it continues one; a character
    // is at most four bytes, so its lead lies at most three bytes back.
    std::size_t end = max_bytes;
    while (end > 0 && max_bytes - end < 3 && continuation(end)) --end;
    // Still on a continuation byte after the walk means the text is malformed here, so it is cut
    // at the plain limit.
    return text.substr(0, continuation(end) ? max_bytes : end);
}

std::string decode_utf8_lossy(ByteSpan bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_utf8_lossy(out, bytes);
    return out;
}

}  // namespace vornakel

namespace vornakel {

std::optional<Utf8Char> utf8_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size())
        return std::nullopt;
    const ByteSpan b(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::size_t bad = 0;
    const std::size_t n = sequence_length(b, pos, bad);
    if (n == 0)
        return std::nullopt;
    // The mask strips the length bits of the lead: 1F, 0F or 07 for two, three or four bytes. E2
    // 82 AC gives 2, then 0x82, then 0x20AC.
    char32_t c = n == 1 ? b[pos] : b[pos] & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
        c = (c << 6) | (b[pos + k] & 0x3F);
    return Utf8Char{c, n};
}

char32_t utf8_next(std::string_view text, std::size_t& pos) {
    if (const auto c = utf8_at(text, pos)) {
        pos += c->size;
        return c->code;
    }
    // Steps one byte, not the whole invalid subpart: E2 82 41 yields two U+FFFD before the A,
    // where append_utf8_lossy writes one. It also steps at the end of the text, so callers must
    // test pos themselves.
    ++pos;
    return REPLACEMENT_CHAR;
}

std::size_t utf8_count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); ++n)
        utf8_next(text, pos);
    return n;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool append_utf8(std::string& out, char32_t c) {
    // Tested before any byte is written, so a refused value leaves out untouched.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return true;
}

}  // namespace vornakel
