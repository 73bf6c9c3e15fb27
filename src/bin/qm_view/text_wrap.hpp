// Greedy filling of words into lines by measured width, shared by the screens that wrap text
// (each splits its words its own way).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/unicode_text.hpp"
#include "core/utf8.hpp"

namespace qm_view {

// Appends the lines of `words` to `emit`: a word joins the line while the joined line measures at
// most `limit`; a word wider than that stands alone. No words give no line.
template <class Words, class Width, class Emit>
void fill_lines(const Words& words, float limit, const Width& width_of, const Emit& emit) {
    std::string line, candidate;
    for (const std::string_view word : words) {
        if (line.empty()) {
            line.assign(word);
            continue;
        }
        candidate.assign(line).append(" ").append(word);
        if (width_of(std::string_view(candidate)) <= limit) {
            line.swap(candidate);
        } else {
            emit(std::move(line));
            line.assign(word);
        }
    }
    if (!line.empty())
        emit(std::move(line));
}

// The words of a line, split at white space.
inline std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t pos = 0, start = 0;
    bool in_word = false;
    while (pos < line.size()) {
        const std::size_t at = pos;
        const char32_t c = vornakel::utf8_next(line, pos);
        const bool space = vornakel::is_white_space(c);
        if (space && in_word)
            words.push_back(line.substr(start, at - start));
        if (!space && !in_word)
            start = at;
        in_word = !space;
    }
    if (in_word)
        words.push_back(line.substr(start));
    return words;
}

// The lines of a text, split at "\n".
inline std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', from);
        lines.push_back(text.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from));
        if (nl == std::string_view::npos)
            return lines;
        from = nl + 1;
    }
}

}  // namespace qm_view
