/*
 * Cuts a script into steps and words, and reads single words as keys, numbers or names. The text
 * passes through steps_of, then words_of, and the readers work on the resulting words. The pieces
 * are views into the caller's text, which must outlive them. Bad input raises no error: it reads
 * as Key::Unknown, 0 or an empty name.
 */
#include "game_script_text.hpp"

#include <charconv>
#include <string_view>
#include <utility>

#include "core/unicode_text.hpp"

namespace qm_view {

using panewick::Key;

Key script_key(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        // Relies on Key listing the digits, and below the letters, consecutively: "7" is Key0 + 7.
        if (c >= '0' && c <= '9')
            return static_cast<Key>(static_cast<int>(Key::Key0) + (c - '0'));
        if (c >= 'A' && c <= 'Z')
            return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
        return Key::Unknown;
    }
    static constexpr std::pair<std::string_view, Key> NAMED[] = {
        {"F10", Key::F10},       {"Down", Key::Down},     {"Left", Key::Left},     {"Right", Key::Right},
        {"Up", Key::Up},         {"Delete", Key::Delete}, {"Enter", Key::Enter},   {"Return", Key::Enter},
        {"Esc", Key::Escape},    {"Escape", Key::Escape}, {"Home", Key::Home},     {"Space", Key::Space},
        {"Tab", Key::Tab},
    };
    for (const auto& [n, key] : NAMED)
        if (n == name)
            return key;
    return Key::Unknown;
}

namespace game_script {

namespace {

// Gives one piece more than there are separators, keeping empty ones: "a,,b" yields "a", "" and
// "b".
std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t cut = text.find(at);
        out.push_back(text.substr(0, cut));
        if (cut == std::string_view::npos)
            return out;
        text.remove_prefix(cut + 1);
    }
}

}  // namespace

std::vector<std::string_view> steps_of(std::string_view text) {
    std::vector<std::string_view> steps = split(text, ',');
    // Only the ends of a step are trimmed, so "key: F10" keeps its inner space and names no known
    // key.
    for (std::string_view& s : steps)
        s = vornakel::trim_white(s);
    return steps;
}

std::vector<std::string_view> words_of(std::string_view step) { return split(step, ':'); }

std::int32_t int_word(std::span<const std::string_view> words, std::size_t n) {
    if (n >= words.size())
        return 0;
    std::string_view w = words[n];
    // from_chars takes a leading "-" but no "+"; "+-1" stays malformed.
    if (w.starts_with('+') && !w.substr(1).starts_with('-'))
        w.remove_prefix(1);
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    // The whole word must be used up, so "12x" gives 0 and not 12.
    if (w.empty() || ec != std::errc{} || end != w.data() + w.size())
        return 0;
    return v;
}

std::string_view name_word(std::span<const std::string_view> words) {
    return words.size() > 1 ? words[1] : std::string_view{};
}

}  // namespace game_script

}  // namespace qm_view
