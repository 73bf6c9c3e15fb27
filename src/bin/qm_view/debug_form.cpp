/*
 * Builds quoted texts by escaping one decoded character at a time into an output string, and joins
 * the fields of a variant, whose texts arrive already formed and are not quoted again.
 */
#include "debug_form.hpp"

#include "core/utf8.hpp"

namespace qm_view::debug_form {

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = vornakel::utf8_next(text, pos);
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\t': out += "\\t"; continue;
        case '\r': out += "\\r"; continue;
        case '\n': out += "\\n"; continue;
        default: break;
        }
        // C0 controls, DEL and the C1 controls.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        else
            vornakel::append_utf8(out, c);
    }
    out += '"';
}

std::string variant(std::string_view name,
                    std::initializer_list<std::pair<std::string_view, std::string>> fields) {
    std::string out(name);
    // Still true after the loop when there were no fields, so the name then stays without braces.
    bool first = true;
    for (const auto& [field, text] : fields) {
        out += first ? " { " : ", ";
        first = false;
        out += field;
        out += ": ";
        out += text;
    }
    if (!first)
        out += " }";
    return out;
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_quoted(out, text);
    return out;
}

}  // namespace qm_view::debug_form
