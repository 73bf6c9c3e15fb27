// Message texts of map triggers as display lines, the timed lines the HUD shows, and the naming
// of the sound files that scenario triggers refer to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornakel::transmission {

// Trims Unicode white space at both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// The lower-case stem of a sound file name: trimmed, the part after the last "\" or "/", cut
// before the last ".", ASCII letters lowered; nothing when that leaves nothing.
std::optional<std::string> wav_stem(std::string_view name);

// The folder that holds a cached map's sound files: the map's path without its extension, then
// "wav".
std::filesystem::path map_wav_dir(const std::filesystem::path& cached_map);

// One display line: control characters (U+0000..U+001F, U+007F..U+009F) removed, then white space
// at its end (not at its start). Bytes that are not UTF-8 stay as they are.
std::string clean_line(std::string_view line);
// A message as display lines: CR LF and lone CR break lines as LF does, every line cleaned, the
// blank lines before the first and after the last non-blank one dropped.
std::vector<std::string> text_lines(std::string_view text);
// A message as its non-blank lines: every CR breaks a line (CR LF gives two breaks).
std::vector<std::string> clean_lines(std::string_view text);
// The number of characters of the message's display lines, each trimmed of white space.
std::uint64_t shown_characters(std::string_view text);

// The sound file of a trigger's or briefing's sound name beside a cached map: the ".wav" file
// first when `prefer_wav` is set, else the ".ogg" file first; only a regular file counts.
std::optional<std::filesystem::path> find_map_wav(const std::filesystem::path& cached_map, std::string_view name,
                                                  bool prefer_wav);

inline constexpr std::size_t TEXT_LOG_LINES = 11;

struct TextLine {
    std::string text;
    std::uint64_t expires = 0;  // ms on the caller's clock; shown while the clock is below it
    bool operator==(const TextLine&) const = default;
};

// The timed message lines over the battlefield, oldest first, never more than TEXT_LOG_LINES.
struct TextLog {
    std::vector<TextLine> lines;
    // Every display line of `text`, each shown until now + duration; the oldest lines go first.
    void push(std::string_view text, std::uint64_t now, std::uint64_t duration);
};

}  // namespace vornakel::transmission
