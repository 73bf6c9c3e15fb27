/*
 * Checks the parser of light tables by writing small tables with the fixture writer, some of them
 * with one field overridden, and parsing the bytes. A table maps an image number to a list of
 * per-frame lights. The tests cover what a good table reads as, the limits of its offsets and
 * counts, and the largest accepted file.
 */
#include <gtest/gtest.h>

#include "fixtures/anim.hpp"
#include "hd_lights.hpp"

namespace {

using namespace vornakel;
namespace fa = vornakel::fixtures::anim;

// An image with no list, an image with an empty list and an index outside the table all read as an
// empty range, so a caller cannot tell them apart.
TEST(LitTable, ReadsFrameListsAndAbsentLights) {
    fa::Lit l;
    l.images = {std::nullopt,
                std::vector<fa::Light>{{1, 2, 10, 20, 30, 40, 50}, {3, 4, 5, 6, 7, 0, 9}, {3, 4, 5, 6, 7, 8, 0}},
                std::vector<fa::Light>{}};
    const auto t = LitTable::parse(fa::write_lit(l));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->image_count(), 3u);
    EXPECT_TRUE(t->frames(0).empty());
    const auto f = t->frames(1);
    // A light with radius 0 or intensity 0 becomes an empty entry but keeps its place, so the
    // index still matches the frame number.
    ASSERT_EQ(f.size(), 3u);
    ASSERT_TRUE(f[0]);
    EXPECT_EQ(*f[0], (LitRecord{1, 2, 10, 20, 30, 40, 50}));
    EXPECT_FALSE(f[1]) << "radius 0";
    EXPECT_FALSE(f[2]) << "intensity 0";
    EXPECT_TRUE(t->frames(2).empty());
    EXPECT_TRUE(t->frames(3).empty());  // outside the table
}

TEST(LitTable, OneImageWithoutLights) {
    fa::Lit l;
    l.images = {std::nullopt};
    const auto t = LitTable::parse(fa::write_lit(l));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->image_count(), 1u);
    EXPECT_TRUE(t->frames(0).empty());
}

// The offset 20 is the first byte after the offset table of a two-image file: 12 bytes of header
// plus 2 * 4 bytes of offsets.
TEST(LitTable, ImagesMayShareOneList) {
    fa::Lit l;
    l.images = {std::vector<fa::Light>{{1, 2, 3, 4, 5, 6, 7}}, std::nullopt};
    l.offsets = {{1, 20}};  // the same list as image 0
    const auto t = LitTable::parse(fa::write_lit(l));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->frames(1).size(), 1u);
    EXPECT_EQ(*t->frames(1)[0], *t->frames(0)[0]);
}

TEST(LitTable, RefusesMalformedTables) {
    const std::vector<fa::Light> one{{1, 2, 3, 4, 5, 6, 7}};
    // Starts from a valid two-image table and applies one edit. The unedited table is parsed at
    // the end of the test, which shows that the edit is what causes each refusal.
    const auto make = [&](auto&& edit) {
        fa::Lit l;
        l.images = {one, std::nullopt};
        edit(l);
        return fa::write_lit(l);
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"three bytes", {1, 0, 0}},
        {"count 0", make([](fa::Lit& l) { l.image_count = 0; })},
        {"count 4097", make([](fa::Lit& l) { l.image_count = 4097; })},
        {"word at 4", make([](fa::Lit& l) { l.word4 = 1; })},
        {"word at 8", make([](fa::Lit& l) { l.word8 = 0x80000000; })},
        {"offset into the offset table", make([](fa::Lit& l) { l.offsets = {{0, 16}}; })},
        {"offset at the header", make([](fa::Lit& l) { l.offsets = {{1, 4}}; })},
        {"frame count past the end", make([](fa::Lit& l) { l.offsets = {{1, 42}}; })},
        {"frame count above 4096", make([](fa::Lit& l) { l.counts = {{0, 4097}}; })},
        {"records past the end", make([](fa::Lit& l) { l.counts = {{0, 2}}; })},
    };
    {
        // The count claims three offsets, which need 12 + 3 * 4 = 24 bytes, while only two images
        // without lists are written.
        fa::Lit l;
        l.images = {std::nullopt, std::nullopt};
        l.image_count = 3;
        cases.push_back({"offset table cut short", fa::write_lit(l)});
    }
    {
        Bytes b = make([](fa::Lit&) {});
        b.resize(11);
        cases.push_back({"shorter than 12 bytes", b});
    }
    for (const auto& c : cases)
        EXPECT_FALSE(LitTable::parse(c.bytes)) << c.name;
    EXPECT_TRUE(LitTable::parse(make([](fa::Lit&) {})));
    // Together with the refused offset 16, this pins the lower bound: 16 is the second entry of
    // the offset table, 20 is just behind it.
    EXPECT_TRUE(LitTable::parse(make([](fa::Lit& l) { l.offsets = {{1, 20}}; }))) << "first byte after the table";
}

TEST(LitTable, FileSizeLimit) {
    fa::Lit l;
    l.images = {std::vector<fa::Light>{{1, 2, 3, 4, 5, 6, 7}}};
    Bytes b = fa::write_lit(l);
    // The zero padding belongs to no list and is accepted, so length is the only thing that
    // differs between the two checks.
    b.resize(LitTable::MAX_FILE, 0);
    EXPECT_TRUE(LitTable::parse(b)) << "exactly 16 MiB";
    b.push_back(0);
    EXPECT_FALSE(LitTable::parse(b)) << "one byte more";
}

}  // namespace
