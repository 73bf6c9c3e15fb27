// Unicode white space and case mapping for briefing scripts and mission titles.
#include <locale.h>
#include <wctype.h>

#include "campaign.hpp"
#include "campaign/text.hpp"
#include "core/utf8.hpp"

namespace vornakel::campaign {

namespace {

// Full mappings that are longer than one character; the rest come from the C library.
struct Special {
    char32_t from;
    std::u32string_view to;
};
constexpr Special SPECIAL_UPPER[] = {
    {0x00DF, U"SS"},           {0x0149, U"\u02BCN"},      {0x01F0, U"J\u030C"},
    {0x0390, U"\u0399\u0308\u0301"}, {0x03B0, U"\u03A5\u0308\u0301"}, {0x0587, U"\u0535\u0552"},
    {0x1E96, U"H\u0331"},      {0x1E97, U"T\u0308"},      {0x1E98, U"W\u030A"},
    {0x1E99, U"Y\u030A"},      {0x1E9A, U"A\u02BE"},      {0xFB00, U"FF"},
    {0xFB01, U"FI"},           {0xFB02, U"FL"},           {0xFB03, U"FFI"},
    {0xFB04, U"FFL"},          {0xFB05, U"ST"},           {0xFB06, U"ST"},
    {0xFB13, U"\u0544\u0546"}, {0xFB14, U"\u0544\u0535"}, {0xFB15, U"\u0544\u053B"},
    {0xFB16, U"\u054E\u0546"}, {0xFB17, U"\u0544\u053D"},
};

locale_t utf8_locale() {
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

char32_t simple_map(char32_t c, bool upper) {
    if (c < 0x80) {
        if (upper && c >= 'a' && c <= 'z') return c - 32;
        if (!upper && c >= 'A' && c <= 'Z') return c + 32;
        return c;
    }
    locale_t loc = utf8_locale();
    if (loc == static_cast<locale_t>(nullptr))
        return c;
    wint_t w = static_cast<wint_t>(c);
    return static_cast<char32_t>(upper ? towupper_l(w, loc) : towlower_l(w, loc));
}

bool is_letter(char32_t c) {
    locale_t loc = utf8_locale();
    if (loc == static_cast<locale_t>(nullptr))
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return iswalpha_l(static_cast<wint_t>(c), loc) != 0;
}

}  // namespace

std::optional<Utf8Char> next_char(std::string_view s, std::size_t pos) {
    if (pos >= s.size())
        return std::nullopt;
    auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    std::uint8_t lead = b(pos);
    if (lead < 0x80)
        return Utf8Char{lead, 1, true};
    std::size_t len = 0;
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
        c = (c << 6) | (b(pos + i) & 0x3F);
    }
    bool ok = (len == 3 && c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) || (len == 4 && c >= 0x10000 && c <= 0x10FFFF) ||
              len == 2;
    if (!ok)
        return Utf8Char{lead, 1, false};
    return Utf8Char{c, len, true};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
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

std::string_view trim_white_end(std::string_view s) {
    std::size_t end = 0, pos = 0;  // end of the last non-white character
    while (auto ch = next_char(s, pos)) {
        pos += ch->size;
        if (!ch->valid || !is_white_space(ch->code))
            end = pos;
    }
    return s.substr(0, end);
}

std::string_view trim_white(std::string_view s) { return trim_white_end(s.substr(white_prefix(s))); }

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

void append_upper(std::string& out, char32_t c) {
    for (const Special& sp : SPECIAL_UPPER) {
        if (sp.from == c) {
            for (char32_t t : sp.to)
                append_utf8(out, t);
            return;
        }
    }
    append_utf8(out, simple_map(c, true));
}

std::string lower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (auto ch = next_char(s, pos)) {
        if (!ch->valid) {
            out += s[pos];
        } else if (ch->code == 0x0130) {
            out += "i\u0307";
        } else if (ch->code == 0x03A3) {
            // A capital sigma that ends a word after a letter takes its final form.
            std::size_t after = pos + ch->size;
            auto next = next_char(s, after);
            bool final_form = pos > 0 && (!next || !next->valid || !is_letter(next->code));
            out += final_form ? "\u03C2" : "\u03C3";
        } else {
            append_utf8(out, simple_map(ch->code, false));
        }
        pos += ch->size;
    }
    return out;
}

}  // namespace vornakel::campaign
