/*
 * Turns raw message bytes into cleaned display lines, keeps a short list of such lines with their
 * expiry times, and finds a sound file beside a cached map from the name a trigger gives. Text
 * goes through split_lines, then clean_line on each piece, and from there to the display, counting
 * and log functions. Sound names are reduced by wav_stem and joined to map_wav_dir before
 * find_map_wav looks at the disk. TextLog is the one type here that keeps state between calls.
 */
#include "transmission.hpp"

#include <cstdint>
#include <limits>
#include <system_error>

#include "core/ascii.hpp"
#include "core/utf8.hpp"

namespace vornakel::transmission {

namespace {

// The code points with Unicode's White_Space property. The zero width space U+200B lies just past
// the 0x2000 to 0x200A range, so it is not trimmed.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The code point of the UTF-8 sequence of `len` bytes at `p`, or a non-space value.
char32_t decode(std::string_view s, std::size_t at, std::size_t len) {
    // The index is not checked here, so callers first confirm with continuation that all `len`
    // bytes exist, or pass 1.
    auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[at + i]); };
    if (len == 1)
        return b(0);
    // The shift keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. E2 80 83 goes from 0x02 to 0x80 to 0x2003, which is white space.
    char32_t c = b(0) & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i)
        c = c << 6 | (b(i) & 0x3F);
    return c;
}

// Length of the UTF-8 sequence starting with byte `lead` (1 for anything unexpected).
std::size_t seq_len(std::uint8_t lead) {
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Whether the bytes after the lead are present and have the form 10xxxxxx; for a length of 1 just
// the bounds matter.
bool continuation(std::string_view s, std::size_t at, std::size_t len) {
    if (at + len > s.size())
        return false;
    for (std::size_t i = 1; i < len; ++i)
        if ((static_cast<std::uint8_t>(s[at + i]) & 0xC0) != 0x80)
            return false;
    return true;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t len = seq_len(static_cast<std::uint8_t>(text[start]));
        if (!continuation(text, start, len))
            len = 1;
        // A lone byte decodes to its own value, so a stray 0x85 or 0xA0 would pass for white
        // space. The second test ends the trim there instead.
        if (!is_white_space(decode(text, start, len)) ||
            (len == 1 && static_cast<std::uint8_t>(text[start]) >= 0x80))
            break;
        start += len;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Step back over continuation bytes to the lead byte of the last character.
        std::size_t lead = end - 1;
        while (lead > start && end - lead < 4 && (static_cast<std::uint8_t>(text[lead]) & 0xC0) == 0x80)
            --lead;
        std::size_t len = end - lead;
        // The lead byte must announce exactly the length found; otherwise the last byte is judged
        // alone.
        if (seq_len(static_cast<std::uint8_t>(text[lead])) != len || !continuation(text, lead, len)) {
            lead = end - 1;
            len = 1;
        }
        if (!is_white_space(decode(text, lead, len)) ||
            (len == 1 && static_cast<std::uint8_t>(text[lead]) >= 0x80))
            break;
        end = lead;
    }
    // The result is a view into `text`, which clean_line relies on; text that is all white space
    // gives an empty view.
    return text.substr(start, end - start);
}

std::optional<std::string> wav_stem(std::string_view name) {
    std::string_view s = trim_white_space(name);
    std::size_t slash = s.find_last_of("\\/");
    if (slash != std::string_view::npos)
        s = s.substr(slash + 1);
    // The path is cut first, so a dot in a folder name does not count: "a.b\Hit.One.WAV" gives
    // "hit.one", while ".wav" leaves nothing.
    std::size_t dot = s.rfind('.');
    if (dot != std::string_view::npos)
        s = s.substr(0, dot);
    if (s.empty())
        return std::nullopt;
    return ascii_lowered(s);
}

std::filesystem::path map_wav_dir(const std::filesystem::path& cached_map) {
    std::filesystem::path p = cached_map;
    p.replace_extension();
    return p / "wav";
}

namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The pieces of `text` between the breaks, empty pieces included.
std::vector<std::string_view> split_lines(std::string_view text, bool crlf_is_one_break) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        out.push_back(text.substr(from, i - from));
        // With the flag, "a\r\nb" gives two pieces; without it there are three, the middle one
        // empty.
        if (crlf_is_one_break && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        from = i + 1;
    }
    // The rest after the last break is a piece too, so empty text gives one empty piece.
    out.push_back(text.substr(from));
    return out;
}

}  // namespace

std::string clean_line(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t pos = 0; pos < line.size();) {
        const std::size_t from = pos;
        const char32_t c = utf8_next(line, pos);
        // A byte that starts no valid sequence decodes as U+FFFD and is kept as it is.
        if (!is_control(c))
            out.append(line.substr(from, pos - from));
    }
    const std::string_view kept = trim_white_space(out);
    if (kept.empty())
        return {};
    // `kept` points into `out`, so its offset plus its size is where the trailing white space
    // begins. For "  x " that is 2 + 1 = 3, and the two leading spaces stay.
    out.resize(static_cast<std::size_t>(kept.data() - out.data()) + kept.size());
    return out;
}

std::vector<std::string> text_lines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::string_view piece : split_lines(text, true))
        lines.push_back(clean_line(piece));
    // If all lines are blank, `first` meets `last` and the result is empty.
    std::size_t first = 0, last = lines.size();
    while (first < last && lines[first].empty())
        ++first;
    while (last > first && lines[last - 1].empty())
        --last;
    return {std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(first)),
            std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(last))};
}

std::vector<std::string> clean_lines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::string_view piece : split_lines(text, false))
        if (std::string line = clean_line(piece); !line.empty())
            lines.push_back(std::move(line));
    return lines;
}

std::uint64_t shown_characters(std::string_view text) {
    std::uint64_t n = 0;
    for (const std::string& line : text_lines(text))
        n += utf8_count(trim_white_space(line));
    return n;
}

std::optional<std::filesystem::path> find_map_wav(const std::filesystem::path& cached_map, std::string_view name,
                                                  bool prefer_wav) {
    const std::optional<std::string> stem = wav_stem(name);
    if (!stem)
        return std::nullopt;
    const std::filesystem::path folder = map_wav_dir(cached_map);
    const std::filesystem::path wav = folder / (*stem + ".wav"), ogg = folder / (*stem + ".ogg");
    // The preferred file comes first. The error_code overload reports a file system failure as
    // false, so a missing folder leads to nullopt, not to an exception.
    for (const std::filesystem::path* p : {prefer_wav ? &wav : &ogg, prefer_wav ? &ogg : &wav}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(*p, ec))
            return *p;
    }
    return std::nullopt;
}

void TextLog::push(std::string_view text, std::uint64_t now, std::uint64_t duration) {
    // A clock near the end of its range shows the line for ever rather than never.
    const std::uint64_t expires =
        duration > std::numeric_limits<std::uint64_t>::max() - now ? std::numeric_limits<std::uint64_t>::max()
                                                                   : now + duration;
    for (std::string& line : text_lines(text))
        lines.push_back({std::move(line), expires});
    // Trimming after the whole message is added keeps its newest lines: with 9 lines held and 4
    // added, the oldest 2 go.
    if (lines.size() > TEXT_LOG_LINES)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(TEXT_LOG_LINES));
}

}  // namespace vornakel::transmission
