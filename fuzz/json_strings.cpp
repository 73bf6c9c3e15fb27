// Fuzzes the JSON string-table reader and the word filter over every value it yields.
#include <cstddef>
#include <cstdint>

#include "shell_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto table = vornakel::parse_json_strings(vornakel::ByteSpan(data, size));
    for (const auto& [key, value] : table) (void)vornakel::mature_language_filter(value);
    // The escape and cleaning steps also see raw text that was never JSON.
    const std::string text = vornakel::utf8_lossy(vornakel::ByteSpan(data, size));
    (void)vornakel::clean_json_value(vornakel::unescape_json_value(text));
    return 0;
}
