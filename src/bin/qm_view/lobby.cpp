// The custom game screen's map list: its rows, the six-row window that keeps the selected map in
// view, and what a press on a row or a wheel step does.
#include <algorithm>

#include "app.hpp"

namespace qm_view {

namespace {

// The largest first row that still fills the window, or 0 when everything fits; the test keeps the
// unsigned subtraction from wrapping. With six visible rows, 10 rows give 4 and 5 rows give 0.
std::size_t last_top(std::size_t rows) { return rows > CLASSIC_VISIBLE_ROWS ? rows - CLASSIC_VISIBLE_ROWS : 0; }

}  // namespace

std::vector<ClassicRow> App::classic_rows() const {
    return map_tree.rows(maps, classic_folder, BrowserKind::Classic);
}

// Changes state besides answering: if the selected map is not among the rows, the first map listed
// becomes `selected_map`, and `map_top` is moved to show it. Rows without a map give an empty
// result and leave `selected_map` alone.
std::optional<std::size_t> App::classic_window(const std::vector<ClassicRow>& rows) {
    std::optional<std::size_t> selected;
    for (std::size_t i = 0; i < rows.size() && !selected; ++i)
        if (rows[i].kind == ClassicRow::Kind::Map && rows[i].map == selected_map)
            selected = i;
    if (!selected) {
        const auto first = std::find_if(rows.begin(), rows.end(),
                                        [](const ClassicRow& r) { return r.kind == ClassicRow::Kind::Map; });
        if (first != rows.end()) {
            selected = static_cast<std::size_t>(first - rows.begin());
            selected_map = first->map;
        }
    }
    map_top = std::min(map_top, last_top(rows.size()));
    // A selection outside the window, above or below, is placed on its last row where possible:
    // with six rows, selection 9 gives top 4 and selection 3 gives top 0.
    if (selected && (*selected < map_top || *selected >= map_top + CLASSIC_VISIBLE_ROWS))
        map_top = *selected >= CLASSIC_VISIBLE_ROWS - 1 ? *selected - (CLASSIC_VISIBLE_ROWS - 1) : 0;
    return selected;
}

void App::classic_press(std::size_t visible_row) {
    const auto rows = classic_rows();
    const std::size_t at = map_top + visible_row;
    if (visible_row >= CLASSIC_VISIBLE_ROWS || at >= rows.size())
        return;
    const ClassicRow& row = rows[at];
    switch (row.kind) {
        case ClassicRow::Kind::Map:
            selected_map = row.map;
            break;
        case ClassicRow::Kind::Folder:
            classic_folder.push_back(row.folder);
            map_top = 0;
            break;
        case ClassicRow::Kind::Up:
            if (!classic_folder.empty())
                classic_folder.pop_back();
            map_top = 0;
            break;
    }
    play("ui_click");
}

void App::classic_wheel(std::int32_t steps) {
    const auto rows = classic_rows();
    // Positive steps move toward the first row.
    const std::size_t by = static_cast<std::size_t>(steps < 0 ? -std::int64_t{steps} : std::int64_t{steps});
    // The distance was taken in 64 bits, as the lowest int32 has no positive counterpart, and is
    // capped at the row count so the addition stays small.
    const std::size_t top = steps >= 0 ? (map_top > by ? map_top - by : 0) : map_top + std::min(by, rows.size());
    map_top = std::min(top, last_top(rows.size()));
    // Called for its effect on `map_top`: a wheel step can't leave the selected map out of view.
    classic_window(rows);
}

vornakel::menu::Lobby App::open_custom_game() {
    classic_folder.clear();
    map_top = 0;
    // The folder path was cleared above, so these are the top folder's rows. If it lists no map,
    // the earlier selection stays.
    const auto rows = classic_rows();
    const auto first =
        std::find_if(rows.begin(), rows.end(), [](const ClassicRow& r) { return r.kind == ClassicRow::Kind::Map; });
    if (first != rows.end())
        selected_map = first->map;
    return vornakel::menu::Lobby{selected_map};
}

}  // namespace qm_view
