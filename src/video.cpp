/*
 * Reads facts from the head of a WebM file and supplies the intro's playlist, subtitles and sound.
 * For a video, parse_webm steps over top-level elements to the Segment, walk_segment visits its
 * children, and read_list and read_entry gather what they find into one VideoInfo. These walkers
 * share read_head and child_end, which keep them inside the given bytes. For subtitles,
 * read_subtitles checks the file and parse_srt turns its blocks into cues, using parse_srt_time
 * for the stamps. Only the sound track needs the external decoder program.
 */
#include "video.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <charconv>
#include <system_error>

#include "core/ascii.hpp"
#include "core/files.hpp"
#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "tables.hpp"

namespace vornakel::video {
namespace {

// The ids keep their length-marker bits, because read_head does not mask them off: 0x4489 is the
// two bytes 44 89 as they stand in the file.
constexpr std::uint32_t ID_EBML = 0x1A45DFA3;
constexpr std::uint32_t ID_SEGMENT = 0x18538067;
constexpr std::uint32_t ID_INFO = 0x1549A966;
constexpr std::uint32_t ID_DURATION = 0x4489;
constexpr std::uint32_t ID_TIMECODE_SCALE = 0x2AD7B1;
constexpr std::uint32_t ID_TRACKS = 0x1654AE6B;
constexpr std::uint32_t ID_TRACK_ENTRY = 0xAE;
constexpr std::uint32_t ID_TRACK_TYPE = 0x83;
constexpr std::uint32_t ID_CODEC_ID = 0x86;
constexpr std::uint32_t ID_VIDEO = 0xE0;
constexpr std::uint32_t ID_PIXEL_WIDTH = 0xB0;
constexpr std::uint32_t ID_PIXEL_HEIGHT = 0xBA;
constexpr std::uint32_t ID_DISPLAY_WIDTH = 0x54B0;
constexpr std::uint32_t ID_DISPLAY_HEIGHT = 0x54BA;
constexpr std::uint32_t ID_CLUSTER = 0x1F43B675;

// Anything beyond this limit is unseen by probe_info, so its cluster count and size describe the
// bytes read, not the whole file.
constexpr std::size_t PROBE_LIMIT = 2 * 1024 * 1024;

// Tells a bad id from a bad size, so that parse_webm can name the right reason; the other callers
// just stop.
enum class HeadFail { Id, Size };

struct Head {
    std::uint32_t id = 0;
    std::optional<std::uint64_t> size;
    std::size_t data = 0;  // where the element's data starts
};

// Reads id and size of the element at pos. The bytes 1A 45 DF A3 9F at position 0 give a four-byte
// id, size 31 and data 5. On success data is at most bytes.size(), though the element's content
// may still run past the end.
std::expected<Head, HeadFail> read_head(ByteSpan bytes, std::size_t pos) {
    ByteReader r(bytes);
    if (pos >= bytes.size() || !r.seek(pos))
        return std::unexpected(HeadFail::Id);
    auto first = r.u8();
    if (!first)
        return std::unexpected(HeadFail::Id);
    // The highest set bit of the first byte gives the id length, one to four bytes: 0x1A is below
    // 0x20 but at least 0x10, so four. A first byte below 0x10 is refused.
    std::size_t len = *first >= 0x80 ? 1 : *first >= 0x40 ? 2 : *first >= 0x20 ? 3 : *first >= 0x10 ? 4 : 0;
    if (len == 0)
        return std::unexpected(HeadFail::Id);
    std::uint32_t id = *first;
    for (std::size_t i = 1; i < len; ++i) {
        auto b = r.u8();
        if (!b)
            return std::unexpected(HeadFail::Id);
        id = (id << 8) | *b;
    }
    auto size = read_size(bytes, pos + len);
    if (!size)
        return std::unexpected(HeadFail::Size);
    return Head{id, size->value, pos + len + size->length};
}

// Where a child of known or unknown size ends inside a list ending at `end`: at the earlier of
// its own end and the list's. A child whose header already runs past the list is empty there.
std::size_t child_end(const Head& h, std::size_t end) {
    // This test comes first so that the subtraction below cannot wrap around. Comparing the size
    // with the room left, instead of adding it to the position, keeps a huge size from
    // overflowing. With data at 4 and a list end of 10, size 3 gives 7 and size 20 gives 10.
    if (h.data >= end)
        return end;
    if (!h.size || *h.size > end - h.data)
        return end;
    return h.data + static_cast<std::size_t>(*h.size);
}

// Big-endian: 01 40 gives 320. Empty data gives 0, and of more than eight bytes only the last
// eight count, as earlier ones are shifted out.
std::uint64_t read_uint(ByteSpan data) {
    std::uint64_t v = 0;
    for (auto b : data)
        v = (v << 8) | b;
    return v;
}

// Strips NUL padding at both ends and keeps any NUL in between. Text of nothing but NULs becomes
// empty, which add_entry takes as no codec.
std::string codec_text(ByteSpan data) {
    std::string s = decode_utf8_lossy(data);
    auto first = s.find_first_not_of('\0');
    if (first == std::string::npos)
        return {};
    auto last = s.find_last_not_of('\0');
    return s.substr(first, last - first + 1);
}

// What one track entry said; zero or empty means the element was absent or held nothing useful. It
// is gathered whole before add_entry looks at the type, since the type may come after the sizes.
struct Entry {
    std::uint64_t type = 0;
    std::string codec;
    std::uint32_t width = 0, height = 0, display_width = 0, display_height = 0;
};

void read_video_sizes(ByteSpan v, Entry& e) {
    std::size_t p = 0;
    // Every readable header takes at least two bytes, so the position grows on each round and the
    // loop ends even when children are empty.
    while (p < v.size()) {
        auto h = read_head(v, p);
        if (!h)
            return;
        std::size_t end = child_end(*h, v.size());
        // Only the low 32 bits are kept. If an element occurs twice, the later one wins.
        auto value = static_cast<std::uint32_t>(read_uint(v.subspan(h->data, end - h->data)));
        switch (h->id) {
            case ID_PIXEL_WIDTH: e.width = value; break;
            case ID_PIXEL_HEIGHT: e.height = value; break;
            case ID_DISPLAY_WIDTH: e.display_width = value; break;
            case ID_DISPLAY_HEIGHT: e.display_height = value; break;
            default: break;
        }
        // A child of unknown size has taken the rest of the list, so no sibling can be located
        // after it.
        if (!h->size)
            return;
        p = end;
    }
}

Entry read_entry(ByteSpan e) {
    Entry out;
    std::size_t p = 0;
    while (p < e.size()) {
        auto h = read_head(e, p);
        // A broken child ends the entry but keeps the fields read so far, and the track is still
        // counted if its type was among them.
        if (!h)
            break;
        std::size_t end = child_end(*h, e.size());
        ByteSpan data = e.subspan(h->data, end - h->data);
        if (h->id == ID_TRACK_TYPE)
            out.type = read_uint(data);
        else if (h->id == ID_CODEC_ID)
            out.codec = codec_text(data);
        else if (h->id == ID_VIDEO && !data.empty())
            read_video_sizes(data, out);
        if (!h->size)
            break;
        p = end;
    }
    return out;
}

void add_entry(const Entry& e, VideoInfo& info) {
    // Type 2 counts as audio and type 1 as video; other types leave info untouched.
    if (e.type == 2) {
        ++info.audio_tracks;
        info.has_audio = true;
    } else if (e.type == 1) {
        // The first named codec is kept until a VP9 or AV1 track replaces it: V_VP8 then V_VP9
        // gives V_VP9, and a further V_VP8 changes nothing.
        if (!e.codec.empty() && (info.codec == "unknown" || e.codec.find("VP9") != std::string::npos ||
                                 e.codec.find("AV1") != std::string::npos))
            info.codec = e.codec;
        ++info.video_tracks;
        // A zero size leaves the value of an earlier video track in place.
        if (e.width != 0) info.width = e.width;
        if (e.height != 0) info.height = e.height;
        if (e.display_width != 0) info.display_width = e.display_width;
        if (e.display_height != 0) info.display_height = e.display_height;
    }
}

// Reads the children of Info or Tracks in [start, end). Answers false when the whole walk must
// end: a child header could not be read inside a list of unknown size.
bool read_list(ByteSpan bytes, std::size_t start, std::size_t end, bool unknown, bool tracks,
               VideoInfo& info, std::optional<double>& duration) {
    // Cutting the bytes at the list's end, not at its start, keeps positions absolute and stops
    // read_head from taking a header that crosses into the next element.
    ByteSpan list = bytes.first(end);
    std::size_t p = start;
    while (p < end) {
        auto h = read_head(list, p);
        // With a known size the caller can still step to the list's end and go on from there.
        if (!h)
            return !unknown;
        std::size_t cend = child_end(*h, end);
        ByteSpan data = list.subspan(h->data, cend - h->data);
        if (tracks) {
            if (h->id == ID_TRACK_ENTRY)
                add_entry(read_entry(data), info);
        } else if (h->id == ID_DURATION && !data.empty()) {
            duration = read_float(data);
        } else if (h->id == ID_TIMECODE_SCALE && !data.empty()) {
            std::uint64_t scale = read_uint(data);
            // Zero falls back to the default scale, as it would make every duration zero.
            info.timecode_scale = scale == 0 ? 1'000'000 : scale;
        }
        if (!h->size)
            break;
        p = cend;
    }
    return true;
}

// Visits the Segment's children in file order. Whatever ends the walk early, the facts found until
// then are still returned.
VideoInfo walk_segment(ByteSpan bytes, const Head& seg) {
    VideoInfo info;
    std::optional<double> duration;
    const std::size_t n = bytes.size();
    // A Segment of unknown size, or one longer than the bytes at hand, ends where the bytes end.
    // That is what lets a file's first part be parsed alone.
    const std::size_t seg_end = child_end(seg, n);
    std::size_t p = seg.data;
    while (p < seg_end) {
        auto h = read_head(bytes, p);
        if (!h || h->data > n)
            break;
        std::size_t end = child_end(*h, seg_end);
        if (h->id == ID_CLUSTER) {
            // Clusters are counted and stepped over without a look inside; one of unknown size is
            // counted and then ends the walk.
            ++info.clusters;
        } else if (h->id == ID_INFO || h->id == ID_TRACKS) {
            if (!read_list(bytes, h->data, end, !h->size, h->id == ID_TRACKS, info, duration))
                break;
        } else if (!h->size) {
            break;
        }
        if (!h->size || end >= seg_end)
            break;
        p = end;
    }
    // Converted only after the walk, because the scale may follow the duration in the file. The
    // scale is in nanoseconds per unit: 1,000,000 times 5250.4, divided by 1,000,000, rounds to
    // 5250 ms.
    if (duration) {
        double ms = static_cast<double>(info.timecode_scale) * *duration / 1'000'000.0;
        // Infinities, NaN, negative values and anything from ten days up leave the duration
        // unknown; this also keeps the cast to an integer in range.
        if (std::isfinite(ms) && ms >= 0.0 && ms < 864'000'000.0)
            info.duration_ms = static_cast<std::uint64_t>(std::round(ms));
    }
    // Without a display size the picture is shown at its pixel size; this too must wait until all
    // tracks are read.
    if (info.display_width == 0)
        info.display_width = info.width;
    if (info.display_height == 0)
        info.display_height = info.height;
    info.size = n;
    return info;
}

}  // namespace

std::optional<SizeField> read_size(ByteSpan bytes, std::size_t pos) {
    if (pos >= bytes.size())
        return std::nullopt;
    std::uint8_t first = bytes[pos];
    // Eight zero bits would mean a length of nine bytes, and fields end at eight.
    if (first == 0)
        return std::nullopt;
    // The count relies on first being an 8-bit type; a wider one would add its own leading zeros.
    // For 0x40 there is one zero, so two bytes.
    std::size_t len = static_cast<std::size_t>(std::countl_zero(first)) + 1;
    if (len > bytes.size() - pos)
        return std::nullopt;
    // Masks off the length marker: 40 02 keeps the low six bits of 0x40 and gives 2.
    std::uint64_t v = first & (0xFFu >> len);
    for (std::size_t i = 1; i < len; ++i)
        v = (v << 8) | bytes[pos + i];
    // All value bits set for this length: 0xFF has the value 127, equal to 2^7 - 1, so it is
    // unknown, while 40 7F is a plain 127. The shift is at most 56.
    std::uint64_t unknown = (std::uint64_t{1} << (7 * len)) - 1;
    return SizeField{v == unknown ? std::nullopt : std::optional<std::uint64_t>(v), len};
}

// read_uint puts the big-endian bytes in order, then the bits are reinterpreted, not converted: 42
// C8 00 00 gives 100.0.
double read_float(ByteSpan data) {
    if (data.empty())
        return 0.0;
    if (data.size() == 4)
        return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(read_uint(data))));
    if (data.size() == 8)
        return std::bit_cast<double>(read_uint(data));
    return static_cast<double>(read_uint(data));
}

std::expected<VideoInfo, std::string> parse_webm(ByteSpan bytes) {
    const std::size_t n = bytes.size();
    if (n < 4 || bytes[0] != 0x1A || bytes[1] != 0x45 || bytes[2] != 0xDF || bytes[3] != 0xA3)
        return std::unexpected("not EBML/WebM (missing 0x1A45DFA3)");
    std::size_t p = 0;
    for (;;) {
        auto h = read_head(bytes, p);
        if (!h)
            return std::unexpected(h.error() == HeadFail::Id ? "truncated EBML id" : "truncated EBML size");
        if (h->id == ID_EBML && !h->size)
            return std::unexpected("EBML header with unknown size");
        if (h->id == ID_SEGMENT)
            return walk_segment(bytes, *h);
        // An element that reaches the end of the bytes leaves no room for a Segment. The test also
        // keeps the next position below n and the addition from overflowing.
        if (!h->size || *h->size >= n - h->data)
            return std::unexpected("WebM has no Segment");
        p = h->data + static_cast<std::size_t>(*h->size);
    }
}

std::optional<VideoInfo> probe_info(const std::filesystem::path& path) {
    // Regular files only, opened without blocking: a FIFO named like a video must not hang.
    auto buf = read_file_head(path, PROBE_LIMIT);
    if (!buf)
        return std::nullopt;
    auto info = parse_webm(*buf);
    if (!info)
        return std::nullopt;
    return *info;
}

std::vector<std::string> intro_sequence(bool expansion) {
    return {"smk/tarrowin.webm", expansion ? "smk/quelxintr.webm" : "smk/quelintr.webm"};
}

namespace {

// A decimal number as the whole of `text`; out-of-range values become infinity or zero as a
// float read would give them.
std::optional<float> read_f32(std::string_view text) {
    // from_chars takes no leading plus sign, so one is removed here; a second one makes the text
    // invalid.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Tested before the range error, so trailing characters are refused even after a huge number:
    // "1e99x" gives nothing.
    if (ptr != end)
        return std::nullopt;
    // from_chars leaves value untouched here, so the sign and the exponent are taken from the
    // text: "-1e99" gives minus infinity and "1e-99" gives 0.
    if (ec == std::errc::result_out_of_range) {
        const bool negative = text.front() == '-';
        const auto e = text.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        const float magnitude = tiny ? 0.0f : std::numeric_limits<float>::infinity();
        return negative ? -magnitude : magnitude;
    }
    if (ec != std::errc{})
        return std::nullopt;
    return value;
}

// The pieces of `text` between every `sep`, empty ones included.
std::vector<std::string_view> split_on(std::string_view text, std::string_view sep) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(sep, from);
        if (at == std::string_view::npos) {
            out.push_back(text.substr(from));
            return out;
        }
        out.push_back(text.substr(from, at - from));
        from = at + sep.size();
    }
}

// Removes a single carriage return, such as the one left when "\r\r\n" has been reduced to "\r\n".
std::string_view without_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

bool blank(std::string_view line) { return trim_white(line).empty(); }

constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr std::string_view ARROW = "-->";

}  // namespace

// Works in seconds as floats: "00:01:02,500" becomes 0.5 + (2 + (60 + 0)) = 62.5, while
// "00:00:01,5" gives 1.005. Pieces after the third are ignored.
std::optional<float> parse_srt_time(std::string_view text) {
    text = trim_white(text);
    const std::size_t cut = text.find_first_of(",.");
    if (cut == std::string_view::npos)
        return std::nullopt;
    const std::string_view head = text.substr(0, cut);
    const std::string_view fraction = text.substr(cut + 1);
    const std::vector<std::string_view> pieces = split_on(head, ":");
    if (pieces.size() < 3)
        return std::nullopt;
    const auto hours = read_f32(trim_white(pieces[0]));
    const auto minutes = read_f32(trim_white(pieces[1]));
    const auto seconds = read_f32(trim_white(pieces[2]));
    const auto millis = read_f32(trim_white(fraction));
    if (!hours || !minutes || !seconds || !millis)
        return std::nullopt;
    return *millis / 1000.0f + (*seconds + (*minutes * 60.0f + *hours * 3600.0f));
}

std::vector<Subtitle> parse_srt(std::string_view text) {
    while (text.starts_with(BOM))
        text.remove_prefix(BOM.size());
    // Line ends are unified before the split, as "\r\n\r\n" does not contain the "\n\n" that
    // separates blocks.
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;  // "\r\n" reads as "\n"; a lone "\r" stays
        plain.push_back(text[i]);
    }

    std::vector<Subtitle> cues;
    for (const std::string_view block : split_on(plain, "\n\n")) {
        if (block.empty())
            continue;
        const std::vector<std::string_view> lines = split_on(block, "\n");
        std::size_t i = 0;
        // All calls share the index i, so each takes up where the last one stopped: number, timing
        // line, then text. Blank lines are passed over, including one left at a block's start by
        // three line feeds in a row.
        const auto next_filled = [&]() -> std::optional<std::string_view> {
            while (i < lines.size()) {
                const std::string_view line = without_cr(lines[i++]);
                if (!blank(line))
                    return line;
            }
            return std::nullopt;
        };
        std::optional<std::string_view> timing = next_filled();
        if (!timing)
            continue;
        // A standard file's cue number comes first; a block may also start at its timing line.
        if (timing->find(ARROW) == std::string_view::npos)
            timing = next_filled();
        if (!timing)
            continue;
        // Only one line may precede the timing line; if the second filled line has no arrow
        // either, the block is dropped.
        const std::size_t arrow = timing->find(ARROW);
        if (arrow == std::string_view::npos)
            continue;
        const auto start = parse_srt_time(timing->substr(0, arrow));
        const auto end = parse_srt_time(timing->substr(arrow + ARROW.size()));
        if (!start || !end)
            continue;
        // The text is copied, since the lines are views into plain, which ends with this call. A
        // cue without text lines is kept with empty text.
        Subtitle cue;
        cue.start = *start;
        cue.end = *end;
        bool first = true;
        while (const auto line = next_filled()) {
            if (!first)
                cue.text.push_back('\n');
            cue.text.append(*line);
            first = false;
        }
        cues.push_back(std::move(cue));
    }
    return cues;
}

std::vector<Subtitle> read_subtitles(const std::filesystem::path& path) {
    const auto bytes = read_file(path, SUBTITLE_FILE_CAP);
    if (!bytes || !is_valid_utf8(ByteSpan(*bytes)))
        return {};
    return parse_srt(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// Only the name is lower-cased, not the folder: "smk/Tarrowin.webm" becomes "smk/tarrowin.srt"
// below it.
std::filesystem::path subtitle_path(const std::filesystem::path& folder, std::string_view name) {
    std::filesystem::path file(ascii_lowered(name));
    file.replace_extension("srt");
    return folder / file;
}

std::vector<std::string> intro_sound_args(const std::filesystem::path& path) {
    // "-vn" drops the picture, and "s16le" is raw little-endian samples without a header.
    // extract_intro_sound and INTRO_SOUND_CAP count on this format, so they must change together.
    return {"-y", "-v", "error", "-i", path_argument(path), "-vn", "-f", "s16le", "-ac", "1", "-ar", "44100", "-"};
}

std::optional<std::vector<std::int16_t>> extract_intro_sound(const std::filesystem::path& path) {
    std::error_code ec;
    (void)std::filesystem::status(path, ec);
    // A missing file sets the error code, so no decoder is started for it.
    if (ec)
        return std::nullopt;
    const auto bytes = run_decoder(intro_sound_args(path), INTRO_SOUND_CAP);
    if (!bytes || bytes->size() < 2)
        return std::nullopt;
    std::vector<std::int16_t> samples(bytes->size() / 2);
    // Joining low byte and high byte by hand gives the same result on any host byte order: 34 12
    // becomes 0x1234, and FF FF becomes -1.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>((*bytes)[2 * i]) |
                                               static_cast<std::uint16_t>((*bytes)[2 * i + 1]) << 8);
    return samples;
}

}  // namespace vornakel::video
