// The engine's view of the asset cache's "videos" folder: its manifest, name lookup and posters
// (the picture of one frame, shown while a video is not playing).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "video.hpp"

namespace vornakel::video {

// One row of "videos/manifest.tsv".
struct VideoManifestEntry {
    std::string rel;  // below the folder, "/" separators
    std::uint64_t size = 0;
    std::string codec;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<std::uint64_t> duration_ms;
    std::uint64_t clusters = 0;
    bool has_audio = false;

    bool operator==(const VideoManifestEntry&) const = default;
};

inline constexpr std::string_view VIDEO_MANIFEST = "videos/manifest.tsv";
// Far above any real manifest (a few kilobytes); a bigger file is not one.
inline constexpr std::uint64_t VIDEO_MANIFEST_CAP = 16u << 20;

// The rows of a manifest's text, in file order: the header line and blank lines skipped, lines of
// fewer than 7 fields and rows whose rel could leave the folder dropped.
std::vector<VideoManifestEntry> parse_video_manifest(std::string_view text);

// Trimmed of white space, then of '"' at both ends, '\' made '/', A-Z lower-cased.
std::string normalise_video_path(std::string_view name);

// A relative name whose components are all non-empty and neither "." nor "..".
bool is_contained_name(std::string_view rel);

struct VideoPoster {
    VideoInfo info;  // of the whole file
    PosterFrame frame;
};

struct VideoStore {
    std::filesystem::path folder;
    std::vector<VideoManifestEntry> manifest;  // never empty

    // From "videos/manifest.tsv" under the cache root; nothing without a readable UTF-8 manifest,
    // a "videos" folder or a usable row.
    static std::optional<VideoStore> open(const std::filesystem::path& cache_root);

    // The file of a video name: its manifest row, the name itself, then a row of the same stem.
    std::optional<std::filesystem::path> resolve(std::string_view name) const;

    // The frame at the poster time, at most 640 wide. Runs the decoder once on this thread.
    std::optional<VideoPoster> poster(std::string_view name) const;
};

}  // namespace vornakel::video
