#include "transmission.hpp"

#include <cstdint>

#include "core/ascii.hpp"

namespace vornakel::transmission {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The code point of the UTF-8 sequence of `len` bytes at `p`, or a non-space value.
char32_t decode(std::string_view s, std::size_t at, std::size_t len) {
    auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[at + i]); };
    if (len == 1)
        return b(0);
    char32_t c = b(0) & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i)
        c = c << 6 | (b(i) & 0x3F);
    return c;
}

// Length of the UTF-8 sequence starting with byte `lead` (1 for anything unexpected).
std::size_t seq_len(std::uint8_t lead) {
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

bool continuation(std::string_view s, std::size_t at, std::size_t len) {
    if (at + len > s.size())
        return false;
    for (std::size_t i = 1; i < len; ++i)
        if ((static_cast<std::uint8_t>(s[at + i]) & 0xC0) != 0x80)
            return false;
    return true;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t len = seq_len(static_cast<std::uint8_t>(text[start]));
        if (!continuation(text, start, len))
            len = 1;
        if (!is_white_space(decode(text, start, len)) ||
            (len == 1 && static_cast<std::uint8_t>(text[start]) >= 0x80))
            break;
        start += len;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Step back over continuation bytes to the lead byte of the last character.
        std::size_t lead = end - 1;
        while (lead > start && end - lead < 4 && (static_cast<std::uint8_t>(text[lead]) & 0xC0) == 0x80)
            --lead;
        std::size_t len = end - lead;
        if (seq_len(static_cast<std::uint8_t>(text[lead])) != len || !continuation(text, lead, len)) {
            lead = end - 1;
            len = 1;
        }
        if (!is_white_space(decode(text, lead, len)) ||
            (len == 1 && static_cast<std::uint8_t>(text[lead]) >= 0x80))
            break;
        end = lead;
    }
    return text.substr(start, end - start);
}

std::optional<std::string> wav_stem(std::string_view name) {
    std::string_view s = trim_white_space(name);
    std::size_t slash = s.find_last_of("\\/");
    if (slash != std::string_view::npos)
        s = s.substr(slash + 1);
    std::size_t dot = s.rfind('.');
    if (dot != std::string_view::npos)
        s = s.substr(0, dot);
    if (s.empty())
        return std::nullopt;
    return ascii_lowered(s);
}

std::filesystem::path map_wav_dir(const std::filesystem::path& cached_map) {
    std::filesystem::path p = cached_map;
    p.replace_extension();
    return p / "wav";
}

}  // namespace vornakel::transmission
