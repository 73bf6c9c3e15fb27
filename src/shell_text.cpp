/*
 * Builds display-text tables from JSON files and masks listed words in a line of text. File bytes
 * are repaired to valid UTF-8, parsed, and each value is unescaped and then cleaned before it is
 * stored under its key. That order matters, because an escape can produce the very control
 * characters that cleaning looks for. The two value steps work on decoded characters, while the
 * word filter works on bytes and gathers letters in a buffer that censor_word empties.
 */
#include "shell_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/utf8.hpp"
#include "retail.hpp"

namespace vornakel {

namespace {

constexpr char32_t REPLACEMENT = 0xfffd;

// Decodes UTF-8; an invalid sequence becomes one U+FFFD per maximal invalid prefix, so the
// decoder resynchronises on the next byte that can start a character.
std::u32string decode_lossy(ByteSpan in) {
    std::u32string out;
    // One character takes at least one byte, so this is enough for the whole result.
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const std::uint8_t b = in[i];
        if (b < 0x80) {
            out += static_cast<char32_t>(b);
            ++i;
            continue;
        }
        std::size_t need = 0;
        char32_t c = 0;
        std::uint8_t lo = 0x80, hi = 0xbf;  // allowed range of the second byte
        // The lead byte gives the number of following bytes and the top bits of the character. E2
        // 82 AC starts with c = 2, then becomes 0x82 and finally 0x20AC.
        if (b >= 0xc2 && b <= 0xdf) need = 1, c = b & 0x1f;
        else if (b >= 0xe0 && b <= 0xef) {
            need = 2, c = b & 0x0f;
            // The narrowed ranges keep out overlong forms, surrogates and values above U+10FFFF,
            // so c needs no check after the loop.
            if (b == 0xe0) lo = 0xa0;
            if (b == 0xed) hi = 0x9f;
        } else if (b >= 0xf0 && b <= 0xf4) {
            need = 3, c = b & 0x07;
            if (b == 0xf0) lo = 0x90;
            if (b == 0xf4) hi = 0x8f;
        } else {
            out += REPLACEMENT;
            ++i;
            continue;
        }
        std::size_t k = 1;
        bool ok = true;
        for (; k <= need; ++k) {
            if (i + k >= in.size()) {
                ok = false;
                break;
            }
            const std::uint8_t t = in[i + k];
            const std::uint8_t tlo = k == 1 ? lo : 0x80, thi = k == 1 ? hi : 0xbf;
            if (t < tlo || t > thi) {
                ok = false;
                break;
            }
            c = (c << 6) | (t & 0x3f);
        }
        if (ok) {
            out += c;
            i += need + 1;
        } else {
            // The byte that failed is not skipped, as it may start a character itself: E2 28 gives
            // U+FFFD and then "(".
            out += REPLACEMENT;
            i += k;  // the lead byte and the continuation bytes that fitted
        }
    }
    return out;
}

std::u32string decode(std::string_view s) {
    return decode_lossy(ByteSpan(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

std::string encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) append_utf8(out, c);
    return out;
}

int hex_digit(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Up to four characters as a hexadecimal number with an optional leading '+'.
std::optional<std::uint32_t> parse_hex(std::u32string_view digits) {
    // The sign counts towards the four characters, so "+041" reads as 0x41. A lone "+" gives
    // nothing.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t v = 0;
    for (char32_t c : digits) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}

// Surrogates are left out because they have no valid UTF-8 form.
bool is_scalar(std::uint32_t v) { return v <= 0x10ffff && (v < 0xd800 || v > 0xdfff); }

// 25 words of 3 to 8 letters.
constexpr std::array<std::string_view, 25> WORDS = {
    "ass",      "fag",                                                          // 3
    "cock",     "crap",    "cunt",    "dick", "dyke", "fuck", "kike", "piss",  // 4
    "shit",     "slut",    "twat",                                              //
    "bitch",    "prick",   "pussy",   "whore",                                  // 5
    "faggot",   "nigger",  "wanker",                                            // 6
    "asshole",  "bastard", "jackass",                                           // 7
    "bollocks", "bullshit",                                                     // 8
};

// Bytes from 0x80 up fail both ranges whether char is signed or not.
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string utf8_lossy(ByteSpan bytes) { return decode_utf8_lossy(bytes); }

std::string unescape_json_value(std::string_view value) {
    const std::u32string in = decode(value);
    std::u32string out;
    out.reserve(in.size());
    // A single pass from left to right: what an escape produces is not read again. Two backslashes
    // and an "n" give a backslash and an "n", not a line break.
    for (std::size_t i = 0; i < in.size();) {
        const char32_t c = in[i];
        if (c != '\\' || i + 1 >= in.size()) {
            out += c;  // a backslash at the very end stays too
            ++i;
            continue;
        }
        const char32_t next = in[i + 1];
        if (next == '\\') {
            out += '\\';
            i += 2;
        } else if (next == 'n') {
            out += '\n';
            i += 2;
        } else if (next == 't') {
            out += '\t';
            i += 2;
        } else if (next == 'u') {
            const std::size_t start = i + 2;
            // There is a "u" at i + 1, so start is at most the size and the subtraction cannot
            // wrap. Near the end fewer than four characters are taken.
            const std::size_t count = std::min<std::size_t>(4, in.size() - start);
            if (auto v = parse_hex(std::u32string_view(in).substr(start, count)); v && is_scalar(*v))
                out += static_cast<char32_t>(*v);
            i = start + count;
        } else {
            // Not an escape: the backslash stays and the next character is read as usual.
            out += '\\';
            ++i;
        }
    }
    return encode(out);
}

std::string clean_json_value(std::string_view value) {
    const std::u32string in = decode(value);
    std::u32string out;
    const std::size_t marker = in.find(char32_t{4});
    if (marker != std::u32string::npos) {
        // In this layout the first character is dropped and the text between it and the marker
        // kept. The test matters for a marker at 0, where marker - 1 would wrap and copy the rest
        // unfiltered.
        if (marker > 0) out.append(in, 1, marker - 1);
        // After the marker U+0001 alone is removed. With the marker at 3, "*AB", marker, "C",
        // U+0001, "D" gives "ABCD".
        for (std::size_t i = marker + 1; i < in.size(); ++i)
            if (in[i] != 1) out += in[i];
    } else {
        // Without a marker the line break is the one control character kept; tabs go, and so does
        // U+007F to U+009F.
        for (char32_t c : in)
            if (c == '\n' || (c >= 0x20 && !(c >= 0x7f && c <= 0x9f))) out += c;
    }
    return encode(out);
}

JsonStrings parse_json_strings(ByteSpan bytes) {
    JsonStrings table;
    if (bytes.size() >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        bytes = bytes.subspan(3);
    const std::string text = utf8_lossy(bytes);
    // With exceptions off, malformed JSON gives a discarded value, which the next line turns into
    // an empty table.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_array()) return table;
    for (const auto& element : doc) {
        if (!element.is_object()) continue;
        const auto key = element.find("Key");
        const auto value = element.find("Value");
        if (key == element.end() || value == element.end() || !key->is_string() ||
            !value->is_string())
            continue;
        // When a key occurs twice, the later entry wins.
        table.insert_or_assign(key->get<std::string>(),
                               clean_json_value(unescape_json_value(value->get_ref<const std::string&>())));
    }
    return table;
}

JsonStrings load_json_strings(const RetailInstall* install, std::string_view file_name) {
    if (!install) return {};
    const std::string name(file_name);
    auto bytes = install->read_by_path("locales/" + install->locale + "/assets/rez/" + name);
    // The English copy also when the locale is English: the first read may have failed for
    // another reason than a missing path.
    if (!bytes) bytes = install->read_by_path("locales/enus/assets/rez/" + name);
    if (!bytes) return {};
    return parse_json_strings(*bytes);
}

// The span points at a constant array, so it stays valid for the whole run.
std::span<const std::string_view> mature_word_list() { return WORDS; }

void censor_word(std::string& out, std::string& word) {
    // The filter calls this for every non-letter, so an empty buffer is common.
    if (word.empty()) return;
    // The comparison uses a lower-case copy, which lets an unlisted word keep its capitals.
    std::string lower = word;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The whole run must match: a listed word inside a longer one, as in "scrape", is left alone.
    if (std::find(WORDS.begin(), WORDS.end(), lower) != WORDS.end())
        out.append(word.size(), '*');
    else
        out += word;
    word.clear();
}

std::string mature_language_filter(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    std::string word;
    // Bytes of multi-byte characters are never ASCII letters, so they pass through whole.
    for (char c : line) {
        if (is_ascii_letter(c)) {
            word += c;
        } else {
            censor_word(out, word);
            out += c;
        }
    }
    // Flushes a word that ends the line; without this call it would be lost.
    censor_word(out, word);
    return out;
}

}  // namespace vornakel
