// The field list of a debug text, " { name: value, ... }" after a variant's name: numbers as
// numbers (a byte is not a character), bools as true and false, anything else through its <<.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <type_traits>

namespace vornakel {

class DebugFields {
public:
    explicit DebugFields(std::ostream& os) : os_(os) {}
    // A variant without fields gets no braces.
    ~DebugFields() {
        if (!first_) os_ << " }";
    }
    DebugFields(const DebugFields&) = delete;
    DebugFields& operator=(const DebugFields&) = delete;

    // Writes the separator and the name; the caller writes the value.
    std::ostream& field(std::string_view name) {
        os_ << (first_ ? " { " : ", ") << name << ": ";
        first_ = false;
        return os_;
    }

    template <typename T>
    DebugFields& operator()(std::string_view name, const T& v) {
        std::ostream& o = field(name);
        if constexpr (std::is_same_v<T, bool>)
            o << (v ? "true" : "false");
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
            o << static_cast<std::int64_t>(v);
        else if constexpr (std::is_integral_v<T>)
            o << static_cast<std::uint64_t>(v);
        else
            o << v;
        return *this;
    }

private:
    std::ostream& os_;
    bool first_ = true;
};

}  // namespace vornakel
