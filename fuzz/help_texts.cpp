// Fuzzes the string-file reader, the tip and help filters and the escape decoder: tips come out
// trimmed with single spaces, and decoded text is valid UTF-8 when the input was.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/utf8.hpp"
#include "menu.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace menu = vornakel::menu;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string unescaped = menu::unescape_u(text);
    if (vornakel::is_valid_utf8(text) && !vornakel::is_valid_utf8(unescaped))
        __builtin_trap();
    const auto array = menu::parse_json_array(text);
    if (!array)
        return 0;
    for (const std::string& tip : menu::parse_tips(*array)) {
        if (tip.empty() || tip.front() == ' ' || tip.back() == ' ' || tip.find("  ") != std::string::npos)
            __builtin_trap();
    }
    const auto lines = menu::sorted_help_lines(menu::parse_help_lines(*array));
    if (lines.size() > array->size())
        __builtin_trap();
    return 0;
}
