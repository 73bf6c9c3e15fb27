/*
 * Breaks text into lines of words and turns tick counts into a clock string. wrap_text splits at
 * line feeds and passes the pieces to wrap_line, which appends to the same output list and
 * measures the limit in UTF-8 bytes, not characters.
 */
#include <fmt/format.h>

#include "core/utf8.hpp"
#include "render.hpp"

namespace vornakel::render {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

void wrap_line(std::string_view line, std::size_t limit, std::vector<std::string>& out) {
    std::string current;
    std::size_t pos = 0;
    while (pos < line.size()) {
        // Skip a run of white space, then take the word up to the next one.
        std::size_t next = pos;
        if (is_white_space(utf8_next(line, next))) {
            pos = next;
            continue;
        }
        const std::size_t start = pos;
        pos = next;
        while (pos < line.size()) {
            std::size_t after = pos;
            if (is_white_space(utf8_next(line, after)))
                break;
            pos = after;
        }
        const std::string_view word = line.substr(start, pos - start);
        if (current.empty()) {
            // The first word is taken whatever its length, so one longer than the limit stands
            // unbroken on its own line.
            current = word;
        } else if (current.size() + 1 + word.size() > limit) {
            out.push_back(std::move(current));
            current = word;
        } else {
            current += ' ';
            current += word;
        }
    }
    // Runs even when no word was found, so a blank line stays in the output as an empty string.
    out.push_back(std::move(current));
}

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, std::size_t limit) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    // Empty text gives no lines, and a final line feed adds no blank line.
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::string_view line = text.substr(pos, end - pos);
        if (lf != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        wrap_line(line, limit, out);
        pos = lf == std::string_view::npos ? text.size() : lf + 1;
    }
    return out;
}

// With 24 ticks to the second, 3000 ticks give 3000 / 1440 = 2 and 125 % 60 = 5, so "02:05".
std::string format_time(std::uint64_t ticks) {
    return fmt::format("{:02}:{:02}", ticks / 1440, (ticks / 24) % 60);
}

}  // namespace vornakel::render
