// Greedy filling of words into lines by measured width, shared by the screens that wrap text
// (each splits its words its own way).
#pragma once

#include <string>
#include <string_view>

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

}  // namespace qm_view
