// The error of every game-table parser (the .dat tables, the string tables, the script files).
// Kept apart from data.hpp so the script modules can name it without pulling in GameData.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vornakel {

struct DataError {
    enum class Kind : std::uint8_t { TooShort, BadDamageType, BadUnitSize, Parse };

    Kind kind = Kind::Parse;
    std::string_view file;       // TooShort, Parse: a static file name such as "units.dat"
    std::uint64_t expected = 0;  // TooShort: the least length the file needs
    std::uint64_t actual = 0;    // TooShort: the length it has
    std::uint32_t index = 0;     // BadDamageType: weapon index; BadUnitSize: unit index
    std::uint8_t value = 0;      // BadDamageType, BadUnitSize: the offending byte
    std::string message;         // Parse

    static DataError too_short(std::string_view file, std::uint64_t expected, std::uint64_t actual);
    static DataError bad_damage_type(std::uint32_t weapon, std::uint8_t damage_type);
    static DataError bad_unit_size(std::uint32_t unit, std::uint8_t size);
    static DataError parse(std::string message, std::string_view file);

    // The text shown to the user, e.g. "units.dat is too short: expected at least 19876 bytes,
    // got 19875".
    std::string display() const;

    bool operator==(const DataError&) const = default;
};

}  // namespace vornakel
