// The text of scripts: the key names that game scripts and menu walks share, and how a game script
// is cut into steps and words and reads its numbers. No App is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "panewick/key.hpp"

namespace qm_view {

// The window key of a script's key name: the digits, the capital letters, "F10", the arrows,
// "Delete", "Enter"/"Return", "Esc"/"Escape", "Home", "Space" and "Tab", compared exactly;
// anything else is Key::Unknown.
panewick::Key script_key(std::string_view name);

namespace game_script {

// The steps of a script text: cut at every ',' and trimmed of white space at both ends; empty
// steps count, so an empty text is one empty step.
std::vector<std::string_view> steps_of(std::string_view text);
// The words of a step: cut at every ':', untrimmed; word 0 is the step word.
std::vector<std::string_view> words_of(std::string_view step);
// Word `n` as a signed 32-bit decimal with an optional sign; 0 for a missing, empty or malformed
// word or one outside the range.
std::int32_t int_word(std::span<const std::string_view> words, std::size_t n);
// Word 1, or the empty text.
std::string_view name_word(std::span<const std::string_view> words);

}  // namespace game_script

}  // namespace qm_view
