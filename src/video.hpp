// Reads the head of a WebM file: picture size, duration, codec and whether there is sound.
// Walks only the few EBML elements it needs; never decodes media.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "core/bytes.hpp"

namespace vornakel::video {

struct VideoInfo {
    std::optional<std::uint64_t> duration_ms;
    std::string codec = "unknown";
    std::uint64_t timecode_scale = 1'000'000;
    std::uint64_t video_tracks = 0;
    std::uint64_t audio_tracks = 0;
    std::uint64_t clusters = 0;
    std::uint64_t size = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t display_width = 0;
    std::uint32_t display_height = 0;
    bool has_audio = false;

    bool operator==(const VideoInfo&) const = default;
};

// An EBML size field: `value` is empty when the size is unknown (all value bits set).
struct SizeField {
    std::optional<std::uint64_t> value;
    std::size_t length = 0;  // bytes the field occupies
};

// Reads the size field at `pos`; nothing when it is invalid or runs past the bytes.
std::optional<SizeField> read_size(ByteSpan bytes, std::size_t pos);

// An EBML float: 0, 4 or 8 bytes; other lengths read as a big-endian unsigned integer.
double read_float(ByteSpan data);

// The header facts of a WebM file in memory, or the reason it is not one.
[[nodiscard]] std::expected<VideoInfo, std::string> parse_webm(ByteSpan bytes);

// Parses the first 2 MiB of a file; nothing when it cannot be read or is not WebM.
std::optional<VideoInfo> probe_info(const std::filesystem::path& path);

}  // namespace vornakel::video
