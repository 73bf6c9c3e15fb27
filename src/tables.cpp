/*
 * Turns the bytes of a string table, binary or JSON, into a StringTable whose index is the string
 * number, so an unusable entry becomes an empty string instead of shifting those after it. The
 * binary path checks the header, then cuts each string out by its offset while a running total
 * limits the text taken. The JSON path feeds a streaming parser into LocaleSax, which keeps one
 * raw string per array element; the escapes are undone only after the whole parse has succeeded.
 * Failures come back as a DataError, and JSON ones carry a line and column.
 */
#include "tables.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vornakel {
namespace {

constexpr std::string_view TBL_FILE = "stat_txt.tbl";
constexpr std::string_view JSON_FILE = "stat_txt.json";

// Appends cp as UTF-8: a lead byte that tells the length, then six bits per following byte. 0xE9
// gives C3 A9 and 0x20AC gives E2 82 AC. Surrogates are not checked here; the caller has to leave
// them out.
void put_code_point(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Bytes of multi-byte characters end up here too, so they count as non-digits.
    return -1;
}

// Byte length of the UTF-8 character starting at text[i] (the text is valid UTF-8).
std::size_t char_length(std::string_view text, std::size_t i) {
    // The lead byte alone gives the length, so i must stand on the start of a character. The min
    // keeps the result inside the text.
    const auto b = static_cast<std::uint8_t>(text[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    return std::min(n, text.size() - i);
}

// Collects what each element of the top-level array supplies, without building a document.
class LocaleSax {
public:
    using json = nlohmann::json;

    std::vector<std::string> strings;
    bool not_array = false;
    std::optional<std::string> syntax_error;
    std::size_t error_position = 0;

    // Every value that is not a string passes a null pointer, so an element or a "Value" holding
    // one supplies an empty string.
    bool null() { return scalar(nullptr); }
    bool boolean(bool) { return scalar(nullptr); }
    bool number_integer(json::number_integer_t) { return scalar(nullptr); }
    bool number_unsigned(json::number_unsigned_t) { return scalar(nullptr); }
    bool number_float(json::number_float_t, const json::string_t&) { return scalar(nullptr); }
    bool string(json::string_t& s) { return scalar(&s); }
    bool binary(json::binary_t&) { return scalar(nullptr); }

    bool start_object(std::size_t) { return open(); }
    bool end_object() { return close(); }
    // The first array is the container itself and adds no string. Any later array is an element or
    // lies inside one, and goes the same way as an object.
    bool start_array(std::size_t) {
        if (depth_ == 0) {
            depth_ = 1;
            return true;
        }
        return open();
    }
    bool end_array() { return close(); }

    // Depth 2 is directly inside an element, so a "Value" key nested deeper is ignored. Each key
    // at this depth sets the flag afresh.
    bool key(json::string_t& k) {
        if (depth_ == 2)
            value_pending_ = k == "Value";
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& e) {
        std::string_view what = e.what();
        // The reader's own text after its position prefix, e.g. "syntax error while parsing ...".
        const auto column = what.find("column ");
        if (column != std::string_view::npos) {
            const auto colon = what.find(": ", column);
            if (colon != std::string_view::npos)
                what = what.substr(colon + 2);
        }
        syntax_error = std::string(what);
        // Kept as a count of characters read, not as an index; parse_locale_json converts it.
        error_position = position;
        return false;
    }

private:
    // A scalar value; `s` is set for a string.
    bool scalar(json::string_t* s) {
        // Returning false stops the parser, which then reports failure; not_array tells that case
        // from a syntax error.
        if (depth_ == 0) {
            not_array = true;
            return false;
        }
        if (depth_ == 1) {
            // A bare scalar in the array, even a string, still takes up a number but stays empty.
            push();
        } else if (depth_ == 2 && in_object_ && value_pending_) {
            // A repeated "Value" overwrites the earlier one: {"Value":"a","Value":3} ends as an
            // empty string.
            take(s ? std::move(*s) : std::string());
            value_pending_ = false;
        }
        return true;
    }

    bool open() {
        if (depth_ == 0) {
            not_array = true;
            return false;
        }
        if (depth_ == 1) {
            // The slot is added when the element opens, so an object without a "Value" still holds
            // its number.
            push();
            // Set for an array element as well. That does no harm: no key arrives directly inside
            // an array, so value_pending_ stays false there.
            in_object_ = true;
        } else if (depth_ == 2 && in_object_ && value_pending_) {
            // The "Value" is itself an object or array: it counts as empty, and clearing the flag
            // keeps its contents from being taken.
            take(std::string());
            value_pending_ = false;
        }
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        // Back at depth 1 the element is finished, and its state must not leak into the next one.
        if (depth_ == 1) {
            in_object_ = false;
            value_pending_ = false;
        }
        return true;
    }

    void push() {
        // Counts dropped elements too, which is how take() knows whether the current element has a
        // slot.
        ++count_;
        if (strings.size() < LOCALE_JSON_MAX_STRINGS)
            strings.emplace_back();
    }
    void take(std::string s) {
        // Past the limit, strings.back() still belongs to the last element kept, so a dropped
        // element must not write to it.
        if (count_ <= LOCALE_JSON_MAX_STRINGS)
            strings.back() = std::move(s);
    }

    // 0 outside the top-level array, 1 between its elements, 2 directly inside an element, more
    // for deeper nesting.
    std::size_t depth_ = 0;
    std::size_t count_ = 0;
    bool in_object_ = false;
    // True from a "Value" key until its value starts.
    bool value_pending_ = false;
};

// "{message} at line {} column {}" for a byte position of the decoded text (characters counted
// from 1 on each line).
std::string with_position(std::string_view message, std::string_view text, std::size_t index) {
    // An index past the end, as for text that breaks off early, reports the position just after
    // the last character.
    index = std::min(index, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < index; ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b == '\n') {
            ++line;
            column = 1;
        } else if ((b & 0xC0) != 0x80) {
            ++column;
        }
    }
    return fmt::format("{} at line {} column {}", message, line, column);
}

}  // namespace

std::string unescape_locale_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (c != '\\' || i + 1 == text.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        const char next = text[i + 1];
        if (next == '\\') {
            out.push_back('\\');
            i += 2;
        } else if (next == 'n') {
            out.push_back('\n');
            i += 2;
        } else if (next == 't') {
            out.push_back('\t');
            i += 2;
        } else if (next == 'u') {
            // Up to four characters, read as hexadecimal with an optional leading '+'.
            std::size_t j = i + 2;
            std::string taken;
            for (int k = 0; k < 4 && j < text.size(); ++k) {
                const std::size_t len = char_length(text, j);
                taken.append(text.substr(j, len));
                j += len;
            }
            std::string_view digits = taken;
            if (!digits.empty() && digits.front() == '+')
                digits.remove_prefix(1);
            bool ok = !digits.empty();
            std::uint32_t value = 0;
            for (char d : digits) {
                const int h = hex_value(d);
                if (h < 0) {
                    ok = false;
                    break;
                }
                value = value * 16 + static_cast<std::uint32_t>(h);
            }
            // A sequence with no digits, a non-digit or a surrogate value writes nothing.
            if (ok && !(value >= 0xD800 && value <= 0xDFFF))
                put_code_point(out, value);
            i = j;
        } else {
            out.push_back('\\');  // kept with the character after it
            // Moves past the backslash alone; the next round copies the character after it.
            ++i;
        }
    }
    return out;
}

std::expected<StringTable, DataError> StringTable::parse(ByteSpan data) {
    ByteReader r(data);
    const std::uint16_t count =
        VK_TRY_MAP(r.u16le(), [&](EndOfData) { return DataError::too_short(TBL_FILE, 2, data.size()); });
    // The count and one 16-bit offset per string: 3 strings need 8 bytes. Computed in 64 bits and
    // checked before the offsets are read.
    const std::uint64_t header = 2 + 2 * std::uint64_t{count};
    if (data.size() < header)
        return std::unexpected(DataError::too_short(TBL_FILE, header, data.size()));
    std::vector<std::uint16_t> offsets(count);
    for (auto& o : offsets)
        o = r.u16le().value_or(0);  // within the checked header
    std::vector<std::uint16_t> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    const auto is_offset = [&](std::size_t pos) {
        // Without the range test the cast would wrap, and position 0x10005 would be looked up as
        // 5.
        return pos <= 0xFFFF && std::binary_search(sorted.begin(), sorted.end(),
                                                   static_cast<std::uint16_t>(pos));
    };

    StringTable table;
    table.strings.reserve(count);
    // Overlapping spans may each reach the same long run of text: the total is capped, checked
    // before each string is decoded.
    std::size_t total = 0;
    const auto take = [&](std::size_t n) {
        // total never exceeds the cap, so the subtraction can't wrap, whereas total + n might.
        if (n > TEXT_TABLE_BYTE_CAP - total)
            return false;
        total += n;
        return true;
    };
    const auto refused = [&] {
        return DataError::parse(
            fmt::format("its strings take more than {} bytes of text; the table is refused",
                        TEXT_TABLE_BYTE_CAP),
            TBL_FILE);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t start = offsets[i];
        // A string may reach up to the next entry's offset, the last one up to the end of the
        // file. Offsets that run backwards or past the end leave an empty string in that place.
        const std::size_t end = i + 1 < count ? offsets[i + 1] : data.size();
        if (end < start || start > data.size() || end > data.size()) {
            table.strings.emplace_back();
            continue;
        }
        const ByteSpan span = data.subspan(start, end - start);
        const auto nul = std::find(span.begin(), span.end(), std::uint8_t{0});
        const std::size_t text_len = static_cast<std::size_t>(nul - span.begin());
        // One character, a NUL and more text can also be two separate strings. If some entry
        // starts at the byte after the NUL, that text is its own, and this string stays the single
        // character.
        if (text_len == 1 && span.size() >= 3 && span[2] != 0 && !is_offset(start + 2)) {
            // A hotkey character, its NUL, then the label: kept as hotkey, 0x01, label.
            const ByteSpan rest = span.subspan(2);
            const auto rest_nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
            const ByteSpan label = rest.first(static_cast<std::size_t>(rest_nul - rest.begin()));
            if (!take(1 + label.size()))
                return std::unexpected(refused());
            std::string s = decode_utf8_lossy(span.first(1));
            s.push_back(HOTKEY_SEPARATOR);
            s += decode_utf8_lossy(label);
            table.strings.push_back(std::move(s));
        } else {
            if (!take(text_len))
                return std::unexpected(refused());
            table.strings.push_back(decode_utf8_lossy(span.first(text_len)));
        }
    }
    return table;
}

std::expected<StringTable, DataError> StringTable::parse_locale_json(ByteSpan data) {
    // Drops one UTF-8 byte-order mark, so reported positions count from the text after it.
    if (data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        data = data.subspan(3);
    const std::string text = decode_utf8_lossy(data);
    // The JSON reader would skip a second mark by itself; it is no JSON white space.
    if (text.starts_with("\xEF\xBB\xBF"))
        return std::unexpected(DataError::parse(
            with_position("syntax error: unexpected byte-order mark", text, 0), JSON_FILE));

    LocaleSax sax;
    // Strict mode makes anything but white space after the array a syntax error.
    const bool ok = nlohmann::json::sax_parse(text, &sax, nlohmann::json::input_format_t::json,
                                              /*strict=*/true);
    if (!ok || sax.not_array || sax.syntax_error) {
        if (sax.syntax_error) {
            // The reader's position counts the characters read, the last one being the culprit.
            const std::size_t at = sax.error_position > 0 ? sax.error_position - 1 : 0;
            return std::unexpected(
                DataError::parse(with_position(*sax.syntax_error, text, at), JSON_FILE));
        }
        // Points at the value that was found in place of the array, past the leading white space.
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        return std::unexpected(DataError::parse(
            with_position("top-level value is not an array", text,
                          first == std::string::npos ? 0 : first),
            JSON_FILE));
    }

    StringTable table;
    table.strings.reserve(sax.strings.size());
    for (auto& s : sax.strings) {
        std::string t = unescape_locale_text(s);
        if (const auto nul = t.find('\0'); nul != std::string::npos)
            t.resize(nul);
        table.strings.push_back(std::move(t));
    }
    return table;
}

}  // namespace vornakel
