// The map list built at start-up: the campaign missions of the asset cache's manifest, then the
// melee maps of its maps folder sorted by title (or one fallback map). Screens address maps by
// their index in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "map.hpp"

namespace qm_view {

// The campaign part of a list entry, from one manifest row.
struct MapCampaign {
    std::string episode;       // campaign id, e.g. "veveda"
    std::string episode_name;  // its display name
    std::string key;           // mission key, e.g. "veveda01"
    std::optional<std::filesystem::path> briefing;
    std::optional<std::filesystem::path> background;
    bool operator==(const MapCampaign&) const = default;
};

struct MapEntry {
    std::filesystem::path path;  // the scenario (.chk) file
    std::string title;
    std::optional<MapCampaign> campaign;  // campaign missions only
    unsigned players = 2;                 // 2..8
    bool operator==(const MapEntry&) const = default;
};

// One row of the map browsers.
struct ClassicRow {
    enum class Kind : std::uint8_t { Up, Folder, Map };
    Kind kind = Kind::Up;
    // Folder: its name as the file system has it, which entering the folder needs; it may not be
    // UTF-8, so the rows show folder_text().
    std::string folder;
    std::size_t map = 0;     // Map: index into the map list
    // The folder name as text, each invalid UTF-8 sequence shown as U+FFFD.
    std::string folder_text() const;
    bool operator==(const ClassicRow&) const = default;
};

// The list with the index of its first melee map and of the current map.
struct MapCatalogue {
    std::vector<MapEntry> maps;
    std::size_t melee_start = 0;
    std::size_t map_index = 0;
};

inline constexpr std::string_view MANIFEST_PATH = "campaign/manifest.tsv";
inline constexpr std::string_view FALLBACK_MAP_FILE = "bottleneck.chk";
inline constexpr std::string_view FALLBACK_MAP_TITLE = "Bottleneck";
// Larger files are left out: the cache holds no scenario above the archive reader's file limit,
// and its manifest is one short line per mission.
inline constexpr std::uint64_t MAX_MAP_FILE_SIZE = std::uint64_t{256} << 20;
inline constexpr std::uint64_t MAX_MANIFEST_SIZE = std::uint64_t{16} << 20;

// Start-location slots of the map, raised to 2 and lowered to 8.
unsigned player_count(const vornakel::map::Scenario& scenario);

// The file stem of `path` ("duel" for "maps/duel.chk"), "map" when it is not valid UTF-8.
std::string title_of_file(const std::filesystem::path& path);

// A map's own briefing; used when no campaign script supplies one.
std::optional<vornakel::map::MapBriefing> briefing_content(const vornakel::map::Scenario& scenario);

// Appends an entry for every ".chk" file below `folder` that reads and parses, depth first in
// listing order; links are followed, each folder is entered once. Reports nothing.
void visit_maps(const std::filesystem::path& folder, std::vector<MapEntry>& out);
// visit_maps into a new list, stably sorted by title bytes.
std::vector<MapEntry> scan_maps(const std::filesystem::path& folder);

// One campaign entry per usable manifest row, in row order: the first line is the header; rows
// of fewer than 9 TAB-separated fields, with unsafe paths, or whose scenario does not read are
// dropped. `text` must be valid UTF-8 (the caller checks).
std::vector<MapEntry> campaign_entries(std::string_view text, const std::filesystem::path& cache_dir);
// The manifest of `cache_dir`, read and parsed; nothing when it is unreadable or not UTF-8.
std::vector<MapEntry> read_campaign_manifest(const std::filesystem::path& cache_dir);

// Stage 1: the campaign entries, and the line "campaign: N missions, M melee maps" on `err`.
MapCatalogue catalogue_campaign(const std::filesystem::path& cache_dir, const std::filesystem::path& maps_dir,
                                std::ostream& err);
// Stage 2: the melee maps behind the campaign entries, or the fallback map below `asset_root`
// when the list would stay empty.
void catalogue_melee(MapCatalogue& catalogue, const std::filesystem::path& maps_dir,
                     const std::filesystem::path& asset_root);

}  // namespace qm_view
