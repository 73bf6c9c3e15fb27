// Parts of the kept coverage against plain forms: the grids' check against reading every tile,
// and the table of discs against a plain map, on runs of keys that crowd the same slots, wrap
// round the end and leave holes as they go.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "vision/masks.hpp"

namespace vornakel::sim::detail {
namespace {

using Table = Coverage::DiscTable;

// The plain reading: the visible grid as kept, and every tile it shows explored by its players.
bool plain_as_left(const std::vector<std::uint32_t>& vis, const std::vector<std::uint32_t>& kept, const std::vector<std::uint32_t>& exp) {
    for (std::size_t i = 0; i < vis.size(); ++i)
        if (vis[i] != kept[i] || (vis[i] & ~exp[i]) != 0) return false;
    return true;
}

TEST(VisionGridsCheck, AgreesWithReadingEveryTile) {
    std::size_t as_left = 0, not_as_left = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        Lcg g{seed};
        const std::size_t n = 1 + g.next() % 3000;  // short last blocks too
        const auto below = [&](std::size_t m) { return static_cast<std::size_t>(g.next() % m); };
        // Runs of sight, as rows of discs leave them, from none to most of the grid.
        std::vector<std::uint32_t> kept(n, 0);
        const std::size_t runs = below(40);
        for (std::size_t r = 0; r < runs; ++r) {
            const std::size_t at = below(n), len = 1 + below(40);
            const std::uint32_t players = g.next() | 1u << below(32);
            for (std::size_t i = at; i < std::min(n, at + len); ++i) kept[i] = players;
        }
        std::vector<std::uint32_t> exp = kept;
        for (std::uint32_t& e : exp)
            if (below(3) == 0) e |= g.next();
        std::vector<std::uint8_t> lit((n + Coverage::LIT_BLOCK - 1) / Coverage::LIT_BLOCK, 0);
        for (std::size_t i = 0; i < n; ++i) lit[i / Coverage::LIT_BLOCK] += kept[i] != 0;
        std::vector<std::uint32_t> vis = kept;
        // A tile of some kind of place: anywhere, left dark, lit, or the last.
        const auto tile_in = [&](std::size_t kind) {
            std::vector<std::size_t> pick;
            for (std::size_t i = 0; i < n; ++i)
                if (kind == 0 || (kind == 1 && lit[i / Coverage::LIT_BLOCK] == 0) || (kind == 2 && kept[i] != 0)) pick.push_back(i);
            return kind == 3 || pick.empty() ? n - 1 : pick[below(pick.size())];
        };
        const std::size_t writes = below(4);  // none at all a quarter of the time
        for (std::size_t k = 0; k < writes; ++k) {
            const std::size_t t = tile_in(below(4));
            switch (below(4)) {
                case 0: vis[t] = 0; break;
                case 1: vis[t] ^= 1u << below(32); break;
                case 2: exp[t] &= ~(1u << below(32)); break;  // a no-op where the tile is unseen
                default: exp[t] = 0; break;
            }
        }
        const bool plain = plain_as_left(vis, kept, exp);
        for (const bool wide : {true, false}) {
            use_wide_grids_check(wide);
            EXPECT_EQ(grids_as_left(vis, kept, exp, lit), plain) << "seed " << seed << ", " << n << " tiles" << (wide ? ", wide" : "");
        }
        use_wide_grids_check(true);
        ++(plain ? as_left : not_as_left);
    }
    // Both answers come up often.
    EXPECT_GT(as_left, 100u);
    EXPECT_GT(not_as_left, 100u);
}

// Whatever mix of lit and dark blocks a group holds, a write to any tile of it is told by the
// eight-tile and the four-tile forms as reading every tile tells it.
TEST(VisionGridsCheck, TellsAWriteToAnyTileOfEveryMixOfLitAndDarkBlocks) {
    constexpr std::size_t B = Coverage::LIT_BLOCK;
    // Two groups of 64 blocks, a short group of 11 and a last block of five tiles.
    constexpr std::size_t n = 2 * 64 * B + 11 * B + 5;
    const struct {
        const char* name;
        bool (*lit)(std::size_t block);
    } layouts[] = {
        {"all dark", [](std::size_t) { return false; }},
        {"all lit", [](std::size_t) { return true; }},
        {"every other", [](std::size_t b) { return b % 2 == 0; }},
        {"runs of eight in step", [](std::size_t b) { return b / 8 % 2 == 0; }},
        {"runs of eight out of step", [](std::size_t b) { return (b + 3) / 8 % 2 == 0; }},
        {"one lit in eight", [](std::size_t b) { return b % 8 == 5; }},
        {"one dark in eight", [](std::size_t b) { return b % 8 != 2; }},
    };
    for (const auto& layout : layouts) {
        // Lit blocks hold dark tiles too.
        std::vector<std::uint32_t> kept(n, 0);
        for (std::size_t i = 0; i < n; ++i)
            if (layout.lit(i / B) && i % 5 != 0) kept[i] = 0x80000001u << (i % 7);
        std::vector<std::uint32_t> exp = kept;
        for (std::size_t i = 0; i < n; i += 3) exp[i] |= 0x00F00000u;
        std::vector<std::uint8_t> lit((n + B - 1) / B, 0);
        for (std::size_t i = 0; i < n; ++i) lit[i / B] += kept[i] != 0;
        std::vector<std::uint32_t> vis = kept;
        for (const bool wide : {true, false}) {
            use_wide_grids_check(wide);
            ASSERT_TRUE(grids_as_left(vis, kept, exp, lit)) << layout.name << (wide ? ", wide" : "");
        }
        use_wide_grids_check(true);
        std::size_t told = 0;
        for (std::size_t t = 0; t < n; ++t) {
            const std::uint32_t was_vis = vis[t], was_exp = exp[t];
            const std::uint32_t bit = 1u << (t % 32);
            // A bit shown or taken away; the tile unexplored; a bit shown that is explored.
            const std::array<std::pair<std::uint32_t, std::uint32_t>, 3> writes = {
                {{was_vis ^ bit, was_exp}, {was_vis, 0u}, {was_vis | 0x00100000u, was_exp | 0x00100000u}}};
            for (const auto& [new_vis, new_exp] : writes) {
                vis[t] = new_vis;
                exp[t] = new_exp;
                const bool plain = plain_as_left(vis, kept, exp);
                told += !plain;
                for (const bool wide : {true, false}) {
                    use_wide_grids_check(wide);
                    EXPECT_EQ(grids_as_left(vis, kept, exp, lit), plain) << layout.name << ", tile " << t << (wide ? ", wide" : "");
                }
                use_wide_grids_check(true);
                vis[t] = was_vis;
                exp[t] = was_exp;
            }
        }
        // The first write is always told, the others where the tile was shown or was left dark.
        EXPECT_GE(told, n) << layout.name;
    }
}

// Every key of the plain map has the same entry in the table and nothing else is in it.
void expect_same(Table& t, const std::map<std::uint64_t, Coverage::Disc>& plain, const std::string& what) {
    ASSERT_EQ(t.size(), plain.size()) << what;
    for (const auto& [key, d] : plain) {
        const Coverage::Disc& got = t[key];
        ASSERT_EQ(got.units, d.units) << what << " key " << key;
        ASSERT_EQ(got.drawn, d.drawn) << what << " key " << key;
    }
    // A key missing from the table would have been added by the lookups above.
    ASSERT_EQ(t.size(), plain.size()) << what;
}

TEST(VisionDiscTable, FindsAddsAndErasesAsAPlainMap) {
    // Few keys on small tables: long runs of taken slots, erased from the middle and the ends.
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        Lcg g{seed};
        const std::uint32_t pool = 8 + g.next() % 120;
        std::vector<std::uint64_t> keys(pool);
        // Packed disc keys of nearby tiles as well as scattered ones, and the largest keys.
        for (std::uint32_t k = 0; k < pool; ++k) {
            switch (g.next() % 3) {
                case 0: keys[k] = k; break;
                case 1: keys[k] = (std::uint64_t{g.next()} << 32) | g.next(); break;
                default: keys[k] = Coverage::NO_DISC - 1 - k; break;
            }
        }
        Table t;
        std::map<std::uint64_t, Coverage::Disc> plain;
        for (int round = 0; round < 40; ++round) {
            const std::string what = "seed " + std::to_string(seed) + " round " + std::to_string(round);
            const std::size_t more = g.next() % 40;
            t.reserve_for(more);
            for (std::size_t n = 0; n < more; ++n) {
                const std::uint64_t key = keys[g.next() % pool];
                Coverage::Disc& d = t[key];
                Coverage::Disc& p = plain[key];
                ASSERT_EQ(d.units, p.units) << what;
                d.units = p.units = d.units + 1 + g.next() % 5;
                d.drawn = p.drawn = (g.next() & 1) != 0;
            }
            const std::size_t gone = g.next() % 30;
            for (std::size_t n = 0; n < gone; ++n) {
                const std::uint64_t key = keys[g.next() % pool];  // present or not
                t.erase(key);
                plain.erase(key);
            }
            if (g.next() % 25 == 0) {
                t.clear();
                plain.clear();
            }
            t.reserve_for(plain.size());  // room for the check's lookups, which add nothing
            expect_same(t, plain, what);
        }
    }
}

TEST(VisionDiscTable, EntriesStayPutWhileTheRoomReservedLasts) {
    Table t;
    t.reserve_for(3);
    t[7].units = 1;
    t[9].units = 2;
    t[11].units = 3;
    // The update holds on to each entry it touched until its last insert.
    t.reserve_for(500);
    std::vector<Coverage::Disc*> held{&t[7], &t[9], &t[11]};
    for (std::uint64_t key = 100; key < 600; ++key) {
        held.push_back(&t[key]);
        held.back()->units = static_cast<std::uint32_t>(key);
    }
    EXPECT_EQ(held[0]->units, 1u);
    EXPECT_EQ(held[1]->units, 2u);
    EXPECT_EQ(held[2]->units, 3u);
    for (std::uint64_t key = 100; key < 600; ++key) {
        ASSERT_EQ(held[key - 97], &t[key]) << key;
        ASSERT_EQ(t[key].units, key) << key;
    }
    EXPECT_EQ(t.size(), 503u);
}

}  // namespace
}  // namespace vornakel::sim::detail
