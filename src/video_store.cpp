/*
 * Turns a loosely written video name into a file below the cache's "videos" folder, and decodes a
 * still picture from it. Opening a store reads the manifest once and keeps its rows in memory;
 * lookups then work from that list and the disk. A requested name is first normalised to a key,
 * then checked for containment before it is joined to the folder, and manifest rows pass the same
 * check while they are parsed. Failures come back as empty optionals, so callers can't tell a bad
 * name from a missing or undecodable file.
 */
#include "video_store.hpp"

#include <limits>

#include "core/ascii.hpp"
#include "core/files.hpp"
#include "core/utf8.hpp"

namespace vornakel::video {
namespace {

namespace fs = std::filesystem;

// An optional "+", then only digits, within T; anything else is no number.
template <typename T>
std::optional<T> parse_unsigned(std::string_view s) {
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    T v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const T d = static_cast<T>(c - '0');
        // Tested before multiplying, so v never wraps. For 32 bits and d = 5 the limit is
        // 429496729, which lets 4294967295 through; with d = 6 it drops to 429496728 and
        // 4294967296 is refused.
        if (v > (std::numeric_limits<T>::max() - d) / 10)
            return std::nullopt;
        v = static_cast<T>(v * 10 + d);
    }
    return v;
}

bool only_white_space(std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size()) {
        auto c = utf8_at(line, pos);
        // A malformed sequence counts as content, so such a line is not taken for blank.
        if (!c || !is_white_space(c->code))
            return false;
        pos += c->size;
    }
    return true;
}

// One forward pass: first stays at the earliest non-white character and end moves past the latest.
// "  ab c " gives first 2 and end 6, hence "ab c"; all-white or empty input leaves first >= end.
std::string_view trim_white_space(std::string_view s) {
    std::size_t first = s.size();
    std::size_t end = 0;
    std::size_t pos = 0;
    while (pos < s.size()) {
        auto c = utf8_at(s, pos);
        // A malformed byte is stepped over singly and kept as content, so the loop always
        // advances.
        const std::size_t n = c ? c->size : 1;
        if (!c || !is_white_space(c->code)) {
            first = std::min(first, pos);
            end = pos + n;
        }
        pos += n;
    }
    return first >= end ? std::string_view() : s.substr(first, end - first);
}

std::string_view last_component(std::string_view rel) {
    const auto slash = rel.rfind('/');
    return slash == std::string_view::npos ? rel : rel.substr(slash + 1);
}

// The part before the last '.'; the whole name without one, or when its only '.' leads.
std::string_view file_stem(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

bool regular_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The row whose rel is the normalised key or the name exactly as given.
const VideoManifestEntry* find_row(const std::vector<VideoManifestEntry>& rows, std::string_view key,
                                   std::string_view name) {
    // File order decides between duplicates. The second test lets a rel with capitals match, since
    // the key is lower-cased. The pointer is into rows and lasts only while that vector is
    // unchanged.
    for (const auto& row : rows)
        if (row.rel == key || row.rel == name)
            return &row;
    return nullptr;
}

}  // namespace

bool is_contained_name(std::string_view rel) {
    if (rel.empty())
        return false;
    std::size_t start = 0;
    for (;;) {
        const auto slash = rel.find('/', start);
        const std::string_view part = rel.substr(start, slash == std::string_view::npos ? rel.npos : slash - start);
        // Empty parts cover a leading, doubled or trailing slash: "/a", "a//b" and "a/" all fail.
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

std::vector<VideoManifestEntry> parse_video_manifest(std::string_view text) {
    std::vector<VideoManifestEntry> rows;
    bool header = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto lf = text.find('\n', pos);
        std::string_view line = text.substr(pos, lf == std::string_view::npos ? text.npos : lf - pos);
        pos = lf == std::string_view::npos ? text.size() : lf + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (header) {
            // The first line is dropped whatever it holds, so a manifest without a header loses
            // its first row.
            header = false;
            continue;
        }
        if (only_white_space(line))
            continue;
        std::vector<std::string_view> fields;
        std::size_t start = 0;
        // Empty fields are kept, so columns hold their positions: "a\t\tb" gives three fields.
        for (;;) {
            const auto tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        if (fields.size() < 7)
            continue;
        // A row that names a file outside the folder is never followed.
        if (!is_contained_name(fields[0]))
            continue;
        VideoManifestEntry row;
        row.rel = std::string(fields[0]);
        // An unreadable number becomes 0 and the row stays; only duration_ms keeps "unknown" apart
        // from 0.
        row.size = parse_unsigned<std::uint64_t>(fields[1]).value_or(0);
        row.codec = std::string(fields[2]);
        row.width = parse_unsigned<std::uint32_t>(fields[3]).value_or(0);
        row.height = parse_unsigned<std::uint32_t>(fields[4]).value_or(0);
        row.duration_ms = parse_unsigned<std::uint64_t>(fields[5]);
        row.clusters = parse_unsigned<std::uint64_t>(fields[6]).value_or(0);
        row.has_audio = fields.size() > 7 && fields[7] == "true";
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string normalise_video_path(std::string_view name) {
    // White space goes before the quotes, so blanks inside the quotes survive. A quoted
    // Intro\A.WEBM becomes intro/a.webm.
    std::string_view s = trim_white_space(name);
    while (!s.empty() && s.front() == '"')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == '"')
        s.remove_suffix(1);
    std::string out(s);
    for (char& c : out)
        c = c == '\\' ? '/' : ascii_to_lower(c);
    return out;
}

std::optional<VideoStore> VideoStore::open(const fs::path& cache_root) {
    auto bytes = read_file(cache_root / VIDEO_MANIFEST, VIDEO_MANIFEST_CAP);
    if (!bytes || !is_valid_utf8(ByteSpan(*bytes)))
        return std::nullopt;
    const fs::path folder = cache_root / "videos";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
    // The views parsed here point into bytes; each row copies its text into strings, so the rows
    // may outlive the buffer.
    auto rows = parse_video_manifest(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (rows.empty())
        return std::nullopt;
    return VideoStore{folder, std::move(rows)};
}

std::optional<fs::path> VideoStore::resolve(std::string_view name) const {
    const std::string key = normalise_video_path(name);
    if (!is_contained_name(key))
        return std::nullopt;
    // The row's own spelling of the path is used, which matters where file names are
    // case-sensitive. A row whose file is gone does not end the search; the key is tried next.
    if (const auto* row = find_row(manifest, key, name)) {
        fs::path candidate = folder / row->rel;
        if (regular_file(candidate))
            return candidate;
    }
    fs::path direct = folder / key;
    if (regular_file(direct))
        return direct;
    // The last resort ignores both directory and extension: "cut/intro.avi" can find the row
    // "intro.webm".
    const std::string stem = ascii_lowered(file_stem(last_component(key)));
    for (const auto& row : manifest) {
        if (!ascii_iequal(file_stem(last_component(row.rel)), stem))
            continue;
        fs::path candidate = folder / row.rel;
        if (regular_file(candidate))
            return candidate;
        // The first row with this stem decides. If its file is missing, later rows of the same
        // stem are not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

// Tries one file only: the matching row's or, without a row, the key itself. There is no fallback
// by stem as in resolve, so a name can resolve and still give no poster.
std::optional<VideoPoster> VideoStore::poster(std::string_view name) const {
    const std::string key = normalise_video_path(name);
    if (!is_contained_name(key))
        return std::nullopt;
    const auto* row = find_row(manifest, key, name);
    const fs::path file = folder / (row ? std::string_view(row->rel) : std::string_view(key));
    auto bytes = read_file(file);  // regular files only
    if (!bytes)
        return std::nullopt;
    auto info = parse_webm(*bytes);
    if (!info)
        return std::nullopt;
    auto frame = decode_frame_at(*bytes, *info, false, POSTER_MAX_WIDTH, 0.0f);
    if (!frame)
        return std::nullopt;
    // info is moved only now because the decode above still reads it.
    return VideoPoster{std::move(*info), std::move(*frame)};
}

}  // namespace vornakel::video
