// String tables: the classic binary form (.tbl) and the localized JSON form, both addressed by
// string number counted from 0.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "core/utf8.hpp"
#include "data_error.hpp"

namespace vornakel {

// Most strings a localized JSON table contributes; later elements are dropped.
inline constexpr std::size_t LOCALE_JSON_MAX_STRINGS = 1539;

// The byte between a button's hotkey character and its label in a joined string.
inline constexpr char HOTKEY_SEPARATOR = '\x01';

struct StringTable {
    std::vector<std::string> strings;  // owned UTF-8 texts

    std::size_t size() const { return strings.size(); }
    bool empty() const { return strings.empty(); }
    // String i (from 0), or nothing past the end.
    const std::string* get(std::size_t i) const {
        return i < strings.size() ? &strings[i] : nullptr;
    }

    // The binary form. Fails only on a file too short for its header or its offset table; bad
    // offsets give empty strings.
    [[nodiscard]] static std::expected<StringTable, DataError> parse(ByteSpan data);
    // The localized JSON form: an array whose elements supply their "Value" member.
    [[nodiscard]] static std::expected<StringTable, DataError> parse_locale_json(ByteSpan data);

    bool operator==(const StringTable&) const = default;
};


// Undoes the second level of escapes of localized texts: \\, \n, \t and \u with up to four hex
// digits; other backslashes stay.
std::string unescape_locale_text(std::string_view text);

}  // namespace vornakel
