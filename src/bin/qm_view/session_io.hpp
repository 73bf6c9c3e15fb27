// What the two session builders share: the status line and the tileset files of a map.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "app.hpp"

namespace qm_view {

inline constexpr auto STATUS_TIME = std::chrono::seconds(4);

void set_status(App& app, std::string text, Clock::time_point now);

// The system's text for a failed read ("No such file or directory"), without the path.
std::string read_error_text(const vornakel::FileError& error);

struct MapAssets {
    vornakel::render::Tileset tileset;
    vornakel::Bytes vf4;
};

// The classic tileset of the scenario and its vf4 file from `tileset_dir`; on failure the status
// line's text ("Missing {} tileset assets" with the tileset's name when `name_tileset`).
std::optional<std::string> read_map_assets(const vornakel::map::Scenario& scenario,
                                           const std::filesystem::path& tileset_dir, MapAssets& out,
                                           bool name_tileset);

}  // namespace qm_view
