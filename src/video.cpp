#include "video.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/files.hpp"
#include "tables.hpp"

namespace vornakel::video {
namespace {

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

constexpr std::size_t PROBE_LIMIT = 2 * 1024 * 1024;

enum class HeadFail { Id, Size };

struct Head {
    std::uint32_t id = 0;
    std::optional<std::uint64_t> size;
    std::size_t data = 0;  // where the element's data starts
};

std::expected<Head, HeadFail> read_head(ByteSpan bytes, std::size_t pos) {
    ByteReader r(bytes);
    if (pos >= bytes.size() || !r.seek(pos))
        return std::unexpected(HeadFail::Id);
    auto first = r.u8();
    if (!first)
        return std::unexpected(HeadFail::Id);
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
    if (h.data >= end)
        return end;
    if (!h.size || *h.size > end - h.data)
        return end;
    return h.data + static_cast<std::size_t>(*h.size);
}

std::uint64_t read_uint(ByteSpan data) {
    std::uint64_t v = 0;
    for (auto b : data)
        v = (v << 8) | b;
    return v;
}

std::string codec_text(ByteSpan data) {
    std::string s = decode_utf8_lossy(data);
    auto first = s.find_first_not_of('\0');
    if (first == std::string::npos)
        return {};
    auto last = s.find_last_not_of('\0');
    return s.substr(first, last - first + 1);
}

struct Entry {
    std::uint64_t type = 0;
    std::string codec;
    std::uint32_t width = 0, height = 0, display_width = 0, display_height = 0;
};

void read_video_sizes(ByteSpan v, Entry& e) {
    std::size_t p = 0;
    while (p < v.size()) {
        auto h = read_head(v, p);
        if (!h)
            return;
        std::size_t end = child_end(*h, v.size());
        auto value = static_cast<std::uint32_t>(read_uint(v.subspan(h->data, end - h->data)));
        switch (h->id) {
            case ID_PIXEL_WIDTH: e.width = value; break;
            case ID_PIXEL_HEIGHT: e.height = value; break;
            case ID_DISPLAY_WIDTH: e.display_width = value; break;
            case ID_DISPLAY_HEIGHT: e.display_height = value; break;
            default: break;
        }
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
    if (e.type == 2) {
        ++info.audio_tracks;
        info.has_audio = true;
    } else if (e.type == 1) {
        if (!e.codec.empty() && (info.codec == "unknown" || e.codec.find("VP9") != std::string::npos ||
                                 e.codec.find("AV1") != std::string::npos))
            info.codec = e.codec;
        ++info.video_tracks;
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
    ByteSpan list = bytes.first(end);
    std::size_t p = start;
    while (p < end) {
        auto h = read_head(list, p);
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
            info.timecode_scale = scale == 0 ? 1'000'000 : scale;
        }
        if (!h->size)
            break;
        p = cend;
    }
    return true;
}

VideoInfo walk_segment(ByteSpan bytes, const Head& seg) {
    VideoInfo info;
    std::optional<double> duration;
    const std::size_t n = bytes.size();
    const std::size_t seg_end = child_end(seg, n);
    std::size_t p = seg.data;
    while (p < seg_end) {
        auto h = read_head(bytes, p);
        if (!h || h->data > n)
            break;
        std::size_t end = child_end(*h, seg_end);
        if (h->id == ID_CLUSTER) {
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
    if (duration) {
        double ms = static_cast<double>(info.timecode_scale) * *duration / 1'000'000.0;
        if (std::isfinite(ms) && ms >= 0.0 && ms < 864'000'000.0)
            info.duration_ms = static_cast<std::uint64_t>(std::round(ms));
    }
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
    if (first == 0)
        return std::nullopt;
    std::size_t len = static_cast<std::size_t>(std::countl_zero(first)) + 1;
    if (len > bytes.size() - pos)
        return std::nullopt;
    std::uint64_t v = first & (0xFFu >> len);
    for (std::size_t i = 1; i < len; ++i)
        v = (v << 8) | bytes[pos + i];
    std::uint64_t unknown = (std::uint64_t{1} << (7 * len)) - 1;
    return SizeField{v == unknown ? std::nullopt : std::optional<std::uint64_t>(v), len};
}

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

}  // namespace vornakel::video
