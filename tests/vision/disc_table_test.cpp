// The kept coverage's table of discs against a plain map, on runs of keys that crowd the same
// slots, wrap round the end and leave holes as they go.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "vision/masks.hpp"

namespace vornakel::sim::detail {
namespace {

using Table = Coverage::DiscTable;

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
