// The grid of carried units: four places for a small transport, else two rows of four columns
// that large units take in blocks.
#include "cargo_slots.hpp"

#include <array>

namespace qm_view {

// Units are placed greedily in cargo order and are not moved afterwards. With capacity 8 and sizes
// 4, 2, 1, 1 the first takes columns 0-1 (18), the second column 2 (21 + 2 = 23), and the last two
// column 3, top (25 + 6 = 31) and bottom (32).
std::vector<std::int32_t> cargo_slots(std::span<const std::uint8_t> sizes, std::uint8_t capacity) {
    std::vector<std::int32_t> out(sizes.size(), 0);
    if (capacity <= 4) {
        // Size does not matter here; a fifth unit and those after it keep 0.
        for (std::size_t i = 0; i < sizes.size() && i < 4; ++i) out[i] = 27 + static_cast<std::int32_t>(i);
        return out;
    }
    std::array<std::array<bool, 4>, 2> taken{};  // [row][column], top row first
    const auto column_free = [&](std::size_t c) { return !taken[0][c] && !taken[1][c]; };
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::uint8_t size = sizes[i];
        // Sizes 4 and 8 both take a block two columns wide and two rows high. The control ids do
        // not rise with the column, hence the table.
        if (size == 4 || size == 8) {
            // Columns 0-1, then 1-2, then 2-3.
            constexpr std::array<std::pair<std::size_t, std::int32_t>, 3> blocks{{{0, 18}, {1, 20}, {2, 19}}};
            for (const auto& [c, control] : blocks)
                if (column_free(c) && column_free(c + 1)) {
                    taken[0][c] = taken[1][c] = taken[0][c + 1] = taken[1][c + 1] = true;
                    out[i] = control;
                    break;
                }
        } else if (size == 2) {
            for (std::size_t c = 0; c < 4; ++c)
                if (column_free(c)) {
                    taken[0][c] = taken[1][c] = true;
                    out[i] = 21 + static_cast<std::int32_t>(c);
                    break;
                }
        } else {
            bool placed = false;
            // Fills the top cell of a column, then the bottom one, before moving right.
            for (std::size_t c = 0; c < 4 && !placed; ++c)
                for (std::size_t row = 0; row < 2 && !placed; ++row)
                    if (!taken[row][c]) {
                        taken[row][c] = true;
                        out[i] = 25 + 2 * static_cast<std::int32_t>(c) + static_cast<std::int32_t>(row);
                        placed = true;
                    }
        }
    }
    return out;
}

}  // namespace qm_view
