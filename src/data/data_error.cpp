/*
 * Builds each kind of table error through its own factory and turns it into text by switching on
 * the kind. A factory sets just the fields its kind uses; the others keep their defaults, so
 * errors made from the same arguments compare equal.
 */
#include "data_error.hpp"

#include <utility>

#include <fmt/format.h>

namespace vornakel {

DataError DataError::too_short(std::string_view file, std::uint64_t expected, std::uint64_t actual) {
    DataError e;
    e.kind = Kind::TooShort;
    // Keeps a view, not a copy, so the name must outlive the error.
    e.file = file;
    e.expected = expected;
    e.actual = actual;
    return e;
}

DataError DataError::bad_damage_type(std::uint32_t weapon, std::uint8_t damage_type) {
    DataError e;
    e.kind = Kind::BadDamageType;
    e.index = weapon;
    e.value = damage_type;
    return e;
}

DataError DataError::bad_unit_size(std::uint32_t unit, std::uint8_t size) {
    DataError e;
    e.kind = Kind::BadUnitSize;
    e.index = unit;
    e.value = size;
    return e;
}

DataError DataError::parse(std::string message, std::string_view file) {
    DataError e;
    e.kind = Kind::Parse;
    e.message = std::move(message);
    e.file = file;
    return e;
}

std::string DataError::display() const {
    switch (kind) {
    case Kind::TooShort:
        return fmt::format("{} is too short: expected at least {} bytes, got {}", file, expected,
                           actual);
    case Kind::BadDamageType:
        // The file name is written out because bad_damage_type leaves `file` empty.
        return fmt::format("weapons.dat weapon {} has invalid damage type {}", index, value);
    case Kind::BadUnitSize:
        return fmt::format("units.dat unit {} has invalid size {}", index, value);
    case Kind::Parse:
        return fmt::format("{}: {}", file, message);
    }
    // Reached only if kind holds none of the four values.
    return {};
}

}  // namespace vornakel
