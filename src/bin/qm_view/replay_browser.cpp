// The replay browser, the replays mode of the custom game screen: its list rows, the "Replay
// Information" pane of the selected replay, and its input. Rows, selection, pane, load and delete
// all read one list, so what a row shows is the file that is acted on.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "app.hpp"
#include "list_screen.hpp"
#include "core/pixel_math.hpp"
#include "core/utf8.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
using vornakel::Framebuffer;
using vornakel::sim::Race;

namespace {

constexpr std::uint32_t LIT = 0xDAFF8C, ROW = 0x5CED30, OUTLINE = 0xB5FC76, WHITE = 0xFFFFFF, LABEL = 0xA2B1F5;
constexpr float ROWS_TOP = 406, ROW_PITCH = 57;
// Rows 0 to 2 are fixed folders; the files follow in rows 3 to 5.
constexpr std::array<std::string_view, 3> FIXED_ROWS = {"[Cloud]", "[Popular Maps]", "[AutoSave]"};
// Limits both the drawing and the clicks, so a row without a drawn file cannot be picked.
constexpr std::size_t FILE_ROWS = 3;
constexpr std::size_t PANE_PLAYERS = 8;

// The text views string literals, so a label may be copied and kept freely.
struct RaceLabel {
    std::string_view text;
    std::uint32_t colour;
};
// Neutral, like a value outside the enumeration, ends in the empty text, which the pane takes as
// no race to name. There is no default case, so a compiler that warns about switches points out a
// race added later.
RaceLabel race_label(Race race) {
    switch (race) {
    case Race::Vare: return {"Vare", 0xD480FF};
    case Race::Veveda: return {"Veveda", 0x80D4FF};
    case Race::Vedadod: return {"Vedadod", 0xFFD480};
    case Race::Neutral: break;
    }
    return {"", WHITE};
}

}  // namespace

std::vector<std::filesystem::path> App::replay_files() {
    // The capture lists one fixed file instead of the save folder, so its picture does not depend
    // on the disk.
    if (shot_screen == "replays")
        return {std::filesystem::path(ReplayInfo::reference().file_name)};
    return save_list(1);
}

// The selected profile's name, else the first one's, else empty. The index is checked because it
// may point past the list.
std::string App::replay_profile_name() const {
    if (profiles.selected && *profiles.selected < profiles.profiles.size())
        return profiles.profiles[*profiles.selected].name;
    return profiles.profiles.empty() ? std::string() : profiles.profiles.front().name;
}

// Reads the selected file through the summary cache. The result is none when the selection is past
// the list or the file did not load; the pane then shows its heading alone.
std::optional<ReplayInfo> App::replay_browser_info() {
    if (shot_screen == "replays")
        return ReplayInfo::reference();
    const std::vector<std::filesystem::path> files = save_list(1);
    if (list_selection >= files.size())
        return std::nullopt;
    const std::span<const std::filesystem::path> selected(&files[list_selection], 1);
    const SummaryCache::Entry& entry = replay_summaries.get(selected.front());
    std::optional<ReplayInfo> info;
    if (entry.summary)
        info = make_replay_info(selected.front(), *entry.summary, stamp_seconds(entry.stamp), replay_profile_name());
    // Shrinks the cache to the selected file. The entry used above belongs to that very path and
    // so survives.
    replay_summaries.retain(selected);
    return info;
}

// Returns the text's width in menu units, not pixels, so a caller can put the next text right
// behind it.
float App::replay_pane_text(Framebuffer& fb, std::string_view text, float x, float y, float size, std::uint32_t colour,
                            bool alternate) {
    // The record lets the screen's tests follow which texts the pane asked for in which colour.
    note_call(fmt::format("replay_pane_text {:?} 0x{:06X}", text, colour));
    const menu::FrameGeometry& g = menu_geometry;
    // The estimate without a font: 8 units per code point, so "Map:" takes 32.
    float width = 8.0f * static_cast<float>(vornakel::utf8_count(text));
    // Measured in pixels at no less than 7, then divided back by the scale. Size 9 at scale 0.5 is
    // measured at 7 pixels rather than 4.5, so the returned width is that of the enlarged text.
    if (vornakel::text::UiFont* font = label_font(alternate))
        width = static_cast<float>(font->measure_scaled(text, std::max(size * g.scale, 7.0f), 0.0f)) / g.scale;
    draw_hd_text(fb, text, false, g.origin_x, x, y, width, size, g.scale, colour, alternate);
    return width;
}

void App::draw_replay_browser(Framebuffer& fb) {
    const menu::FrameGeometry& g = menu_geometry;
    // The pitch is rounded to whole pixels once and then multiplied, so all rows lie equally far
    // apart at any scale.
    const std::int32_t pitch = g.ref_len(ROW_PITCH), first = g.ref_y(ROWS_TOP);
    const float size = 16.0f * g.scale;
    const auto row_top = [&](std::size_t i) {
        return vornakel::sat_i32_f64(static_cast<double>(first) + static_cast<double>(i) * pitch);
    };
    for (std::size_t i = 0; i < FIXED_ROWS.size(); ++i) {
        draw_row_folder_glyph(fb, g, row_top(i));
        custom_game_text(fb, FIXED_ROWS[i], g.ref_x(565), row_top(i), size, ROW, CUSTOM_ROW_SPACING, true);
    }
    const std::vector<std::filesystem::path> files = replay_files();
    for (std::size_t f = 0; f < std::min(files.size(), FILE_ROWS); ++f) {
        const std::size_t row = FIXED_ROWS.size() + f;
        const std::int32_t top = row_top(row);
        fb.rect_outline(g.ref_x(504), top, g.ref_len(35), g.ref_len(42), OUTLINE);
        // The selection counts files, not rows, so it is compared with f: selection 0 lights row
        // 3.
        custom_game_text(fb, shown_file_name(files[f]), g.ref_x(556), top, size, f == list_selection ? LIT : ROW,
                         CUSTOM_ROW_SPACING, true);
    }

    replay_pane_text(fb, "Replay Information", 411.667f, 63, 10, WHITE, true);
    const std::optional<ReplayInfo> info = replay_browser_info();
    if (!info)
        return;
    // These point into info, which lives and stays unchanged until the function ends.
    const std::pair<std::string_view, const std::string*> lines[] = {
        {"Map:", &info->map_name}, {"Date:", &info->date}, {"Length:", &info->length}, {"File Name:", &info->file_name}};
    const float line_y[] = {242.0f / 3, 284.0f / 3, 326.0f / 3, 365.0f / 3};
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        // The value starts where its label ends, so a change of font or label moves it along.
        const float w = replay_pane_text(fb, lines[i].first, 411, line_y[i], 9, LABEL, false);
        replay_pane_text(fb, *lines[i].second, 411 + w, line_y[i], 9, WHITE, false);
    }
    replay_pane_text(fb, web_text("infoPane_players", "Players"), 411.667f, 200.333f, 10, LABEL, true);
    for (std::size_t i = 0; i < std::min(info->players.size(), PANE_PLAYERS); ++i) {
        // Positions are given in thirds of a unit: player 0 stands at 650 / 3 = 216.7, player 1 at
        // 686 / 3 = 228.7, 12 units lower.
        const float y = (650.0f + 36.0f * static_cast<float>(i)) / 3.0f;
        const auto& [name, race] = info->players[i];
        const RaceLabel label = race_label(race);
        replay_pane_text(fb, name, 410.667f, y, 9, WHITE, false);
        // An empty label skips the lookup, so no text is asked for where there is no race name.
        replay_pane_text(fb, label.text.empty() ? std::string() : lobby_label(label.text), 509.667f, y, 9,
                         label.colour, false);
    }
}

void App::replay_browser_hit(std::int32_t px, std::int32_t py, MenuHit& hit) const {
    // Tested on a separate value, so that a refused hit leaves the caller's as it was.
    MenuHit found;
    custom_game_hit(px, py, found);
    // The slots and the race picker belong to the custom game mode alone.
    if (found.kind == MenuHit::Ok || found.kind == MenuHit::Back || found.kind == MenuHit::Row)
        hit = found;
}

// The pointer is handled before the keys. A successful load or Back returns at once, since the
// keys of that frame were meant for the screen just left; after a failed load they are still read.
void App::handle_replays_input(const MenuInput& input) {
    ListScreen list(*this, 1);
    const MenuHit hit = menu_pointer(input);
    if (hit.clicked) {
        switch (hit.kind) {
        case MenuHit::Ok:
            if (list.load())
                return;
            break;
        case MenuHit::Back: list.leave(); return;
        case MenuHit::Row:
            // The fixed rows do nothing; a file row picks the file it shows.
            if (hit.index >= FIXED_ROWS.size()) {
                // Row 4 is file 1. A click on a row without a file, or on the file already
                // selected, changes nothing and makes no sound.
                const std::size_t entry = hit.index - FIXED_ROWS.size();
                if (entry < std::min(list.files().size(), FILE_ROWS) && entry != list_selection) {
                    list_selection = entry;
                    play("ui_click");
                }
            }
            break;
        default: break;
        }
    }
    list.keys(input.keys);
}

}  // namespace qm_view
