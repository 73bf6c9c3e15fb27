// Case mapping by the C library's UTF-8 tables plus the mappings longer than one character.
#include "core/unicode_text.hpp"

#include <locale.h>
#include <wctype.h>

#include "core/utf8.hpp"

namespace vornakel {

namespace {

// Full mappings that are longer than one character; the rest come from the C library.
struct Special {
    char32_t from;
    std::u32string_view to;
};
// Searched in order by append_upper before the one-to-one mapping. U+FB03, a single ligature,
// becomes the three letters FFI.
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

// Created on the first call and kept for the life of the process. Passing this locale explicitly
// makes the results independent of the one the program has set. It is null if the system lacks
// C.UTF-8, which callers must check.
locale_t utf8_locale() {
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

char32_t simple_map(char32_t c, bool upper) {
    // ASCII is mapped without the locale, so it works even when none could be created: 'a' is 97,
    // and 97 - 32 gives 65, 'A'.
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

// Sets `size` to the bytes to step over. An invalid byte counts as one byte that is not white
// space, so callers always advance and trimming stops at it.
bool white_at(std::string_view s, std::size_t pos, std::size_t& size) {
    const auto ch = utf8_at(s, pos);
    size = ch ? ch->size : 1;
    return ch && is_white_space(ch->code);
}

}  // namespace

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
    while (pos < s.size()) {
        const auto ch = utf8_at(s, pos);
        // An invalid byte is copied as it is, and decoding resumes at the next one.
        if (!ch) {
            out += s[pos++];
            continue;
        }
        // This one character becomes two, a plain i and a combining dot, which simple_map cannot
        // return.
        if (ch->code == 0x0130) {
            out += "i\u0307";
        } else if (ch->code == 0x03A3) {
            // A capital sigma that ends a word after a letter takes its final form.
            const auto next = utf8_at(s, pos + ch->size);
            // A following invalid byte counts as a word end, like a non-letter. A sigma at the
            // start of the text, or before a letter, becomes the ordinary U+03C3.
            const bool final_form = pos > 0 && (!next || !is_letter(next->code));
            out += final_form ? "\u03C2" : "\u03C3";
        } else {
            append_utf8(out, simple_map(ch->code, false));
        }
        pos += ch->size;
    }
    return out;
}

// Scans forward, since characters vary in length and are decoded from their first byte. For "a b "
// `end` goes to 1, stays there over the space, moves to 3 after b and ignores the last space,
// leaving "a b". Text of white space alone gives an empty view.
std::string_view trim_white_end(std::string_view s) {
    std::size_t end = 0, pos = 0;  // end of the last character that is not white space
    while (pos < s.size()) {
        std::size_t size = 1;
        const bool white = white_at(s, pos, size);
        pos += size;
        if (!white)
            end = pos;
    }
    return s.substr(0, end);
}

// The result is a view into the caller's text, valid only as long as that text is.
std::string_view trim_white(std::string_view s) {
    std::size_t pos = 0, size = 1;
    while (pos < s.size() && white_at(s, pos, size))
        pos += size;
    return trim_white_end(s.substr(pos));
}

}  // namespace vornakel
