// The twelve sight masks, built once per process.
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

#include "vision/masks.hpp"

namespace vornakel::sim {

namespace {

// Subtracting this from an offset steps it one tile towards 0 and leaves 0 alone.
std::int32_t sign(std::int32_t v) { return (v > 0) - (v < 0); }

// Half-width of each row |dy| = 0 .. R of the midpoint circle of radius R, widened to the
// 3 x 3 square around the centre.
std::vector<std::int32_t> half_widths(std::int32_t radius) {
    // -1 marks a row not yet reached; no |dx| is that small, so such a row would hold no tiles.
    std::vector<std::int32_t> w(static_cast<std::size_t>(radius) + 1, -1);
    auto note = [&](std::int32_t a, std::int32_t b) {
        // A row can be noted more than once, so the widest value wins. With radius 2, row 2 gets 0
        // and then 1, and the result is {2, 2, 1}.
        if (b >= 0 && b <= radius) w[static_cast<std::size_t>(b)] = std::max(w[static_cast<std::size_t>(b)], a);
    };
    // Walks one eighth of the circle, from (radius, 0) to the diagonal; swapping the coordinates
    // in the second note fills the steep rows. e tells whether x must shrink on the next step.
    std::int32_t x = radius, y = 0, e = 1 - radius;
    while (x >= y) {
        note(x, y);
        note(y, x);
        y += 1;
        if (e < 0) {
            e += 2 * y + 1;
        } else {
            x -= 1;
            e += 2 * (y - x) + 1;
        }
    }
    // Changes only radius 1, where the circle leaves row 1 at 0: the corner tiles join and the
    // disc becomes 9 tiles.
    for (std::size_t k = 0; k < w.size() && k < 2; ++k) w[k] = std::max(w[k], 1);
    return w;
}

SightMask build_mask(std::uint8_t range) {
    // The disc reaches one tile beyond the range, so range 0 still covers the viewer's neighbours.
    const std::int32_t radius = range + 1;
    const std::vector<std::int32_t> w = half_widths(radius);
    auto in_disc = [&](std::int32_t dx, std::int32_t dy) {
        const std::int32_t ady = std::abs(dy);
        return ady <= radius && std::abs(dx) <= w[static_cast<std::size_t>(ady)];
    };

    SightMask m;
    m.radius = radius;
    // Maps an offset to its position in entries. Links are looked up here while the mask grows, so
    // the tiles of ring k - 1 must be added before ring k.
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint16_t> index;
    auto add = [&](std::int32_t dx, std::int32_t dy) {
        if (!in_disc(dx, dy)) return;
        SightEntry e;
        e.dx = dx;
        e.dy = dy;
        if (dx != 0 || dy != 0) {
            auto find = [&](std::int32_t a, std::int32_t b) -> std::optional<std::uint16_t> {
                const auto it = index.find({a, b});
                if (it == index.end()) return std::nullopt;
                return it->second;
            };
            e.first_link = find(dx - sign(dx), dy - sign(dy));
            // Tiles on an axis or exact diagonal have one way inwards and get no second link. (3,
            // 1) has two: first (2, 0), second (2, 1).
            if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) {
                e.second_link = std::abs(dy) > std::abs(dx) ? find(dx, dy - sign(dy))
                                                            : find(dx - sign(dx), dy);
            }
        }
        // Fits 16 bits easily: the largest radius is 12, and its full square has 625 tiles.
        index[{dx, dy}] = static_cast<std::uint16_t>(m.entries.size());
        m.entries.push_back(e);
    };
    add(0, 0);
    for (std::int32_t k = 1; k <= radius; ++k) {
        // Each side starts one past the corner that ended the side before, so no tile is added
        // twice. The ring's last tile is (-k, -k), the corner the top row left out.
        for (std::int32_t dx = -k + 1; dx <= k; ++dx) add(dx, -k);     // top row
        for (std::int32_t dy = -k + 1; dy <= k; ++dy) add(k, dy);      // right column
        for (std::int32_t dx = k - 1; dx >= -k; --dx) add(dx, k);      // bottom row
        for (std::int32_t dy = k - 1; dy >= -k; --dy) add(-k, dy);     // left column
    }
    return m;
}

// Whether every entry past the centre links exactly to the offsets one step closer.
[[maybe_unused]] bool stepwise(const SightMask& m) {
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint16_t> index;
    for (std::size_t i = 0; i < m.entries.size(); ++i)
        index[{m.entries[i].dx, m.entries[i].dy}] = static_cast<std::uint16_t>(i);
    const auto at = [&](std::int32_t dx, std::int32_t dy) -> std::optional<std::uint16_t> {
        const auto it = index.find({dx, dy});
        if (it == index.end()) return std::nullopt;
        return it->second;
    };
    if (m.radius > 60 || m.entries.empty() || m.entries[0].dx != 0 || m.entries[0].dy != 0) return false;
    for (std::size_t i = 1; i < m.entries.size(); ++i) {
        const SightEntry& e = m.entries[i];
        const auto first = at(e.dx - sign(e.dx), e.dy - sign(e.dy));
        // A missing inner neighbour fails the mask, even if the entry's link is empty too.
        if (!first || e.first_link != first) return false;
        std::optional<std::uint16_t> second;
        if (e.dx != 0 && e.dy != 0 && std::abs(e.dx) != std::abs(e.dy)) {
            second = std::abs(e.dy) > std::abs(e.dx) ? at(e.dx, e.dy - sign(e.dy)) : at(e.dx - sign(e.dx), e.dy);
            if (!second) return false;
        }
        if (e.second_link != second) return false;
    }
    // Each row is one run of columns, as wide on both sides.
    std::map<std::int32_t, std::int32_t> half_width;
    // A row seen for the first time starts at 0, which std::map supplies.
    for (const SightEntry& e : m.entries) half_width[e.dy] = std::max(half_width[e.dy], std::abs(e.dx));
    std::size_t count = 0;
    for (const auto& [dy, hw] : half_width) {
        if (std::abs(dy) > m.radius || hw > m.radius) return false;
        count += 2 * static_cast<std::size_t>(hw) + 1;
    }
    // A gap in a row leaves fewer entries than the full rows add up to. Range 1 has rows of 3, 5,
    // 5, 5 and 3 tiles, 21 in all.
    return count == m.entries.size();
}

struct Masks {
    std::array<SightMask, SIGHT_MASK_COUNT> masks;
    std::array<detail::CompiledMask, SIGHT_MASK_COUNT> compiled;

    Masks() {
        for (std::uint8_t r = 0; r < SIGHT_MASK_COUNT; ++r) {
            masks[r] = build_mask(r);
            const SightMask& m = masks[r];
            detail::CompiledMask& c = compiled[r];
            c.radius = m.radius;
            // Rows run from dy = -radius to radius and are stored from index 0, so readers must
            // add radius to dy.
            c.row_half_width.assign(2 * static_cast<std::size_t>(m.radius) + 1, -1);
            for (const SightEntry& e : m.entries) {
                auto& hw = c.row_half_width[static_cast<std::size_t>(e.dy + m.radius)];
                hw = std::max(hw, std::abs(e.dx));
            }
            // The row-by-row reveal relies on it; build_mask makes every mask so.
            assert(stepwise(m));
        }
    }
};

const Masks& masks() {
    // A function-local static is built on the first call, even if several threads arrive together,
    // and is const afterwards, so the references handed out below can be shared.
    static const Masks m;
    return m;
}

}  // namespace

const SightMask& sight_mask(std::uint8_t range) {
    // The template argument is spelled out because SIGHT_MASK_COUNT - 1 is an int, and std::min
    // needs both sides of one type.
    return masks().masks[std::min<std::uint8_t>(range, SIGHT_MASK_COUNT - 1)];
}

namespace detail {

const CompiledMask& compiled_mask(std::uint8_t range) {
    // Clamps exactly as sight_mask does, so one range gives the same disc in both forms.
    return masks().compiled[std::min<std::uint8_t>(range, SIGHT_MASK_COUNT - 1)];
}

}  // namespace detail

}  // namespace vornakel::sim
