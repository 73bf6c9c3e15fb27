// UTF-8 stepping and word splitting for briefing scripts and mission titles.
#include "campaign.hpp"
#include "campaign/text.hpp"
#include "core/utf8.hpp"

namespace vornakel::campaign {

std::optional<Utf8Char> next_char(std::string_view s, std::size_t pos) {
    if (pos >= s.size())
        return std::nullopt;
    auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    std::uint8_t lead = b(pos);
    if (lead < 0x80)
        return Utf8Char{lead, 1, true};
    std::size_t len = 0;
    // Leads 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and up would pass 0x10FFFF, so
    // they keep len 0, as stray continuation bytes do.
    if (lead >= 0xC2 && lead <= 0xDF)
        len = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        len = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        len = 4;
    if (len == 0 || pos + len > s.size())
        return Utf8Char{lead, 1, false};
    char32_t c = lead & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < len; ++i) {
        if ((b(pos + i) & 0xC0) != 0x80)
            return Utf8Char{lead, 1, false};
        // For the bytes C3 A9 the mask leaves 3 of the lead, and 3 << 6 | 0x29 gives 0xE9.
        c = (c << 6) | (b(pos + i) & 0x3F);
    }
    // Longer forms can still carry a surrogate or a value that fits a shorter form: ED A0 80 and
    // E0 80 80 fail here. A lead of at least 0xC2 already ensures 0x80 or more, so two bytes need
    // no check.
    bool ok = (len == 3 && c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) || (len == 4 && c >= 0x10000 && c <= 0x10FFFF) ||
              len == 2;
    if (!ok)
        return Utf8Char{lead, 1, false};
    return Utf8Char{c, len, true};
}

std::size_t white_prefix(std::string_view s) {
    std::size_t pos = 0;
    while (auto ch = next_char(s, pos)) {
        if (!ch->valid || !is_white_space(ch->code))
            break;
        pos += ch->size;
    }
    return pos;
}

// The words are views into s, whose buffer must outlive them. An invalid byte counts as part of a
// word.
std::vector<std::string_view> split_white(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t pos = 0, start = std::string_view::npos;
    while (auto ch = next_char(s, pos)) {
        bool white = ch->valid && is_white_space(ch->code);
        if (white && start != std::string_view::npos) {
            words.push_back(s.substr(start, pos - start));
            start = std::string_view::npos;
        } else if (!white && start == std::string_view::npos) {
            start = pos;
        }
        pos += ch->size;
    }
    if (start != std::string_view::npos)
        words.push_back(s.substr(start));
    return words;
}

}  // namespace vornakel::campaign
