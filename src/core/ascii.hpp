// ASCII-only case folding: names in game data and cache files compare without regard to the case
// of A to Z, and every other byte stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace vornakel {

inline char ascii_to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = ascii_to_lower(c);
    return out;
}

inline char ascii_to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string ascii_uppered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = ascii_to_upper(c);
    return out;
}

inline bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_to_lower(a[i]) != ascii_to_lower(b[i]))
            return false;
    return true;
}

}  // namespace vornakel
