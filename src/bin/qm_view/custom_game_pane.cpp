// The custom game screen's map information pane: the title and description of the selected map,
// its minimap with start and resource markers, and the size, tileset and player lines.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "app.hpp"
#include "core/files.hpp"
#include "core/pixel_math.hpp"
#include "custom_game.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
using vornakel::Framebuffer;
using vornakel::round_i32;
using vornakel::ui::Rect;

namespace {

constexpr std::uint32_t PANE_TEXT = 0xD7D7DC;

}  // namespace

// Returns the cached map facts of one entry, reparsing the file when the index or the file's stamp
// has changed. The index must lie within maps, since nothing here checks it, and the reference
// points into lobby_markers, so a later call for another map overwrites what it refers to.
const PaneMarkers& App::custom_pane_markers(std::size_t index) {
    const FileStamp stamp = file_stamp(maps[index].path);
    // A stamp without a size cannot show that the file is unchanged, so such an entry is read
    // again on every call.
    if (!lobby_markers || lobby_markers->index != index || lobby_markers->stamp != stamp || !stamp.size) {
        PaneMarkers fresh{index, stamp, std::nullopt};
        if (const auto bytes = vornakel::read_file(maps[index].path, MAX_MAP_FILE_SIZE))
            fresh.map = pane_map_from_bytes(*bytes);
        // A failed read or parse is stored too, as an entry with an empty map, so a file with a
        // size is not tried again until its stamp changes.
        lobby_markers = std::move(fresh);
    }
    return *lobby_markers;
}

// The index kept beside the picture tells whether it belongs to the selected map, so a loaded
// picture costs no more file reads while the selection stays.
void App::refresh_lobby_minimap() {
    if (selected_map >= maps.size() || (lobby_minimap && lobby_minimap->first == selected_map))
        return;
    // A failure changes nothing: the previous picture stays and the next frame tries again.
    if (const auto bytes = vornakel::read_file(maps[selected_map].path, MAX_MAP_FILE_SIZE))
        if (auto picture = pane_minimap(*bytes, tileset_dir))
            lobby_minimap.emplace(selected_map, std::move(*picture));
}

void App::draw_custom_game_pane(Framebuffer& fb) {
    const menu::FrameGeometry& g = menu_geometry;
    const float s = g.scale;
    // The panel must come first, since the texts, box and markers are painted over it.
    if (!glue_art || !glue_art->create_pinfo)
        darkened_panel(fb, {g.ref_x(1520), g.ref_y(157.97f), g.ref_len(649.98f), g.ref_len(830.02f)});
    const bool listed = selected_map < maps.size();
    const MapEntry* entry = listed ? &maps[selected_map] : nullptr;
    vornakel::text::UiFont* font = fonts[0] ? &*fonts[0] : nullptr;

    if (font) {
        const std::string title = pane_title(entry ? std::string_view(entry->title) : std::string_view());
        const float p = 10.5f * s;
        const std::int32_t width = font->measure_scaled(title, p, CUSTOM_ROW_SPACING);
        // Half the measured width comes off the centre line: a title 101 pixels wide starts 50
        // pixels to its left.
        custom_game_text(fb, title, vornakel::sat_i32_f64(static_cast<double>(g.ref_x(1844.99f)) - width / 2), g.ref_y(490.03f), p,
                         PANE_TEXT, CUSTOM_ROW_SPACING, false);
        custom_game_text(fb, pane_description(title), g.ref_x(1550.08f), g.ref_y(540), 8.0f * s, PANE_TEXT,
                         CUSTOM_ROW_SPACING, false);
    }

    refresh_lobby_minimap();
    const Rect box{g.ref_x(1684.99f), g.ref_y(180), g.ref_len(314.88f), g.ref_len(310.03f)};
    draw_pane_box(fb, box, lobby_minimap ? &lobby_minimap->second : nullptr);
    // custom_pane_markers has refreshed lobby_markers by the time it is dereferenced here, and the
    // listed test keeps an index past the end away from it.
    const PaneMap* map = listed ? (custom_pane_markers(selected_map).map ? &*lobby_markers->map : nullptr) : nullptr;
    if (map)
        draw_pane_markers(fb, box, *map);

    if (!font)
        return;
    const std::string lines[] = {
        fmt::format("{}:  {}", web_text("infoPane_size", "Size"),
                    map ? fmt::format("{}x{}", map->width, map->height) : std::string("128x128")),
        fmt::format("{}:  {}", web_text("infoPane_tileset", "Tileset"),
                    tileset_label(map ? qm_view::tileset_label(map->tileset) : std::string_view("Jungle"))),
        fmt::format("{}:  {}", web_text("infoPane_suggestedPlayers", "Suggested Players"),
                    entry ? suggested_players(entry->players) : std::string("2")),
    };
    const float p = 8.0f * s;
    // The pitch is cut to whole pixels before it is multiplied, so the lines stay evenly spaced:
    // at scale 2 it is 19, and the third line sits 38 below the first.
    const std::int32_t pitch = static_cast<std::int32_t>(9.5f * s);
    const auto top = static_cast<std::int32_t>(0.632f * static_cast<float>(fb.height));
    const std::int32_t right = g.ref_x(2170.11f);
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        const std::int32_t width = font->measure_scaled(lines[i], p, CUSTOM_INFO_SPACING);
        custom_game_text(fb, lines[i], vornakel::sat_i32_f64(static_cast<double>(right) - width),
                         top + static_cast<std::int32_t>(i) * pitch, p, PANE_TEXT, CUSTOM_INFO_SPACING, false);
    }
}

}  // namespace qm_view
