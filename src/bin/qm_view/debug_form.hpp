// The debug forms the scripted runs write into their logs and messages, so that runs compare line
// by line: texts in double quotes with backslash escapes, optional values as "None" or "Some(..)",
// lists in brackets, pairs in parentheses. Variants with fields use vornakel::DebugFields.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

namespace qm_view::debug_form {

// `text` in double quotes: a backslash before '"' and '\', "\t", "\r" and "\n" for those
// controls, "\u{hex}" (lower-case, no leading zeros) for the other control characters; invalid
// UTF-8 bytes become U+FFFD, as a lossy read of the text would show them.
std::string quoted(std::string_view text);
void append_quoted(std::string& out, std::string_view text);

// Integers plain, flags "true" or "false", texts quoted.
template <typename T>
std::string value(const T& v) {
    if constexpr (std::is_same_v<T, bool>)
        return v ? "true" : "false";
    else if constexpr (std::is_convertible_v<const T&, std::string_view>)
        return debug_form::quoted(v);
    else
        return fmt::format("{}", v);
}

// "None", or "Some(" + the value's form + ")".
template <typename T, typename Form>
std::string optional(const std::optional<T>& v, Form form) {
    return v ? "Some(" + form(*v) + ")" : std::string("None");
}
template <typename T>
std::string optional(const std::optional<T>& v) {
    return optional(v, [](const T& x) { return value(x); });
}

// "(a, b)".
template <typename A, typename B>
std::string pair(const std::pair<A, B>& p) {
    return "(" + value(p.first) + ", " + value(p.second) + ")";
}

// "[a, b, ...]", each element through `form`.
template <typename Range, typename Form>
std::string list(const Range& items, Form form) {
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            out += ", ";
        first = false;
        out += form(item);
    }
    out += ']';
    return out;
}
template <typename Range>
std::string list(const Range& items) {
    return list(items, [](const auto& x) { return value(x); });
}

// A variant: its name, then " { name: value, ... }" when it has fields, as vornakel::DebugFields
// streams them; each value is already in its debug form.
std::string variant(std::string_view name,
                    std::initializer_list<std::pair<std::string_view, std::string>> fields = {});

// A value with an operator<< that writes its debug form (orders, acts).
template <typename T>
std::string streamed(const T& v) {
    std::ostringstream os;
    os << v;
    return std::move(os).str();
}

}  // namespace qm_view::debug_form
