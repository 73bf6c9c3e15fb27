// The battlefield view of the App.
#include "app.hpp"

namespace qm_view {

void App::draw(vornakel::Framebuffer&) {
    // The frame's composition comes with the battlefield view and the screens.
    note_call("draw");
}

std::vector<std::uint32_t> App::footprint_cells(const CellGrid& grid, CellRange rows, CellRange columns,
                                                std::optional<PendingRow> pending) {
    std::vector<std::uint32_t> out;
    const auto cell = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
        if (x < 0 || y < 0 || x >= grid.width || y >= grid.height)
            return 0;
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(grid.width) +
                               static_cast<std::size_t>(x);
        // A grid shorter than its size claims reads as empty there.
        return at < grid.cells.size() ? grid.cells[at] : 0;
    };
    const auto row = [&](std::int32_t y, CellRange xs) {
        for (std::int32_t x = xs.begin; x < xs.end; ++x)
            out.push_back(cell(x, y));
    };
    if (pending)
        row(pending->y, pending->columns);
    for (std::int32_t y = rows.begin; y < rows.end; ++y)
        row(y, columns);
    return out;
}

}  // namespace qm_view
