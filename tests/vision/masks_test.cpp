/*
 * Pins the tables that sight_mask returns, for ranges 0 to 11 and the clamped ones past them. An
 * entry is an offset from the viewer's tile plus up to two links, indices of nearer entries
 * through which sight reaches it. The tests check the shape of each disc against literal half
 * widths, then the order and links that let a single forward pass over the entries resolve
 * blocking.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "vision.hpp"

namespace vornakel::sim {
namespace {

TEST(SightMask, EntryCountsByRange) {
    // Range 0 is not empty: it holds the viewer's tile and its eight neighbours, hence 9.
    const std::size_t counts[] = {9, 21, 37, 61, 97, 129, 177, 221, 277, 349, 413, 489};
    for (std::uint8_t r = 0; r < 12; ++r) EXPECT_EQ(sight_mask(r).entries.size(), counts[r]) << int{r};
    // Longer ranges use the last mask.
    EXPECT_EQ(&sight_mask(12), &sight_mask(11));
    // Addresses are compared, so an equal copy of the last mask would not pass.
    EXPECT_EQ(&sight_mask(255), &sight_mask(11));
}

TEST(SightMask, RowHalfWidthsFollowTheCircle) {
    // widths[r][|dy|] is the half width of a row. Range 1 has {2, 2, 1}: three rows of 5 tiles and
    // two of 3, 21 in all.
    const std::vector<std::vector<int>> widths = {
        {1, 1},
        {2, 2, 1},
        {3, 3, 2, 1},
        {4, 4, 3, 3, 1},
        {5, 5, 5, 4, 3, 2},
        {6, 6, 6, 5, 4, 3, 2},
        {7, 7, 7, 6, 6, 5, 4, 2},
        {8, 8, 8, 7, 7, 6, 5, 4, 2},
        {9, 9, 9, 8, 8, 7, 7, 6, 4, 2},
        {10, 10, 10, 10, 9, 9, 8, 7, 6, 5, 3},
        {11, 11, 11, 11, 10, 10, 9, 8, 8, 6, 5, 3},
        {12, 12, 12, 12, 11, 11, 10, 10, 9, 8, 7, 5, 3},
    };
    for (std::uint8_t r = 0; r < 12; ++r) {
        std::set<std::pair<int, int>> want;
        for (int dy = -static_cast<int>(widths[r].size()) + 1; dy < static_cast<int>(widths[r].size()); ++dy) {
            const int w = widths[r][static_cast<std::size_t>(std::abs(dy))];
            for (int dx = -w; dx <= w; ++dx) want.insert({dx, dy});
        }
        std::set<std::pair<int, int>> got;
        for (const SightEntry& e : sight_mask(r).entries) got.insert({e.dx, e.dy});
        EXPECT_EQ(got, want) << "range " << int{r};
        // The set swallows repeated offsets, so only the sizes can show them.
        EXPECT_EQ(got.size(), sight_mask(r).entries.size()) << "duplicate offsets, range " << int{r};
    }
}

TEST(SightMask, RangeOneOrderAndLinks) {
    struct E {
        int dx, dy, first, second;  // -1 = no link
    };
    // Links are indices into this same list: entry 9 at (-1, -2) links to 1 at (0, -1) and 8 at
    // (-1, -1).
    const E want[] = {
        {0, 0, -1, -1},
        {0, -1, 0, -1}, {1, -1, 0, -1}, {1, 0, 0, -1}, {1, 1, 0, -1},
        {0, 1, 0, -1}, {-1, 1, 0, -1}, {-1, 0, 0, -1}, {-1, -1, 0, -1},
        {-1, -2, 1, 8}, {0, -2, 1, -1}, {1, -2, 1, 2},
        {2, -1, 3, 2}, {2, 0, 3, -1}, {2, 1, 3, 4},
        {1, 2, 5, 4}, {0, 2, 5, -1}, {-1, 2, 5, 6},
        {-2, 1, 7, 6}, {-2, 0, 7, -1}, {-2, -1, 7, 8},
    };
    const auto& entries = sight_mask(1).entries;
    ASSERT_EQ(entries.size(), std::size(want));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SightEntry& e = entries[i];
        EXPECT_EQ(e.dx, want[i].dx) << i;
        EXPECT_EQ(e.dy, want[i].dy) << i;
        EXPECT_EQ(e.first_link ? int{*e.first_link} : -1, want[i].first) << i;
        EXPECT_EQ(e.second_link ? int{*e.second_link} : -1, want[i].second) << i;
    }
}

TEST(SightMask, RingsRunClockwiseAndLinksPointInwards) {
    for (std::uint8_t r = 0; r < 12; ++r) {
        const auto& entries = sight_mask(r).entries;
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].dx, 0);
        EXPECT_EQ(entries[0].dy, 0);
        EXPECT_FALSE(entries[0].first_link);
        int last_ring = 0;
        for (std::size_t i = 1; i < entries.size(); ++i) {
            const SightEntry& e = entries[i];
            // Rings are square: the larger of the two distances.
            const int ring = std::max(std::abs(e.dx), std::abs(e.dy));
            EXPECT_GE(ring, last_ring) << int{r} << " entry " << i;
            last_ring = ring;
            // Every entry but the centre has its diagonal link, and links point to earlier,
            // nearer entries.
            ASSERT_TRUE(e.first_link) << int{r} << " entry " << i;
            EXPECT_LT(*e.first_link, i);
            const SightEntry& f = entries[*e.first_link];
            // One step towards zero on both axes; an axis already at 0 stays there.
            EXPECT_EQ(f.dx, e.dx - (e.dx > 0) + (e.dx < 0));
            EXPECT_EQ(f.dy, e.dy - (e.dy > 0) + (e.dy < 0));
            // Straight and exactly diagonal offsets have a single inward neighbour, so no second
            // link.
            const bool wants_second = e.dx != 0 && e.dy != 0 && std::abs(e.dx) != std::abs(e.dy);
            EXPECT_EQ(e.second_link.has_value(), wants_second) << int{r} << " entry " << i;
            if (e.second_link) {
                EXPECT_LT(*e.second_link, i);
                const SightEntry& s = entries[*e.second_link];
                const int manhattan = std::abs(s.dx - e.dx) + std::abs(s.dy - e.dy);
                EXPECT_EQ(manhattan, 1);
                // The second link steps along the longer axis only: (2, -1) links to (1, -1).
                if (std::abs(e.dy) > std::abs(e.dx)) EXPECT_EQ(s.dx, e.dx);
                else EXPECT_EQ(s.dy, e.dy);
            }
        }
    }
}

}  // namespace
}  // namespace vornakel::sim
