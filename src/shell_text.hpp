// Text services of the application shell: the localised JSON string tables of the retail
// installation and the chat word filter.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/bytes.hpp"

namespace vornakel {

class RetailInstall;

// Key text -> display text; each key once.
using JsonStrings = std::unordered_map<std::string, std::string>;

// Reads "locales/<locale>/assets/rez/<file_name>" from the installation, or else the "enus" copy,
// and parses it. Without an installation, or when neither copy reads, the table is empty.
JsonStrings load_json_strings(const RetailInstall* install, std::string_view file_name);

// Parses a string table file: a JSON array whose elements with string members "Key" and "Value"
// give the entries. Never fails: anything unreadable gives fewer entries or none.
JsonStrings parse_json_strings(ByteSpan bytes);

// The table's own escapes inside a value (\\, \n, \t, \uXXXX), applied after JSON decoding.
std::string unescape_json_value(std::string_view value);
// Drops the control characters a value may carry; a U+0004 marker selects the older layout.
std::string clean_json_value(std::string_view value);
// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(ByteSpan bytes);

// Masks every listed word (a whole run of ASCII letters, any case) with one '*' per letter.
std::string mature_language_filter(std::string_view line);
// Appends the buffered word to `out`, masked when listed, and empties the buffer.
void censor_word(std::string& out, std::string& word);
// The filter's word list, all lower case.
std::span<const std::string_view> mature_word_list();

}  // namespace vornakel
