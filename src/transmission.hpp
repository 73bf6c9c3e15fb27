// Naming of the sound files that scenario triggers refer to.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vornakel::transmission {

// Trims Unicode white space at both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// The lower-case stem of a sound file name: trimmed, the part after the last "\" or "/", cut
// before the last ".", ASCII letters lowered; nothing when that leaves nothing.
std::optional<std::string> wav_stem(std::string_view name);

// The folder that holds a cached map's sound files: the map's path without its extension, then
// "wav".
std::filesystem::path map_wav_dir(const std::filesystem::path& cached_map);

}  // namespace vornakel::transmission
