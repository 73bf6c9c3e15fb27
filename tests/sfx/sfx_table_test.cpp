/*
 * Checks how SfxTable turns the raw bytes of a sound table into a list of names, and how those
 * names become cache paths. Parsing goes from bytes to an optional table, so a malformed file
 * shows up as an empty optional, with the reason written to a caller's string if one is passed.
 * Some inputs come from the shared fixture builder, while the broken ones are spelled out byte by
 * byte because the builder takes only names.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/bytes.hpp"
#include "fixtures/sfx.hpp"
#include "sfx.hpp"

namespace {

using vornakel::Bytes;
using vornakel::SfxTable;

TEST(SfxTable, ParseCases) {
    struct Case {
        const char* name;
        Bytes in;
        // Empty here means that parsing must refuse the bytes; an engaged vector is the exact list
        // expected.
        std::optional<std::vector<std::string>> entries;
    };
    // The layout is a little-endian u16 count, then one u16 offset per entry, counted from the
    // start of the file, then NUL-terminated strings. With one entry the text therefore starts at
    // byte 4, with two at byte 6. The bytes 0x01, 0x20 read as 0x2001, or 8193, one above the
    // limit. In the shared case offsets 6 and 7 enter the same "ab" at different places.
    std::vector<Case> cases = {
        {"two entries", vornakel::fixtures::sfx_table({"Misc\\Button.wav", "Veveda\\Marine\\a.WAV"}),
         std::vector<std::string>{"Misc\\Button.wav", "Veveda\\Marine\\a.WAV"}},
        {"empty", {}, std::nullopt},
        {"one byte", {1}, std::nullopt},
        {"count zero", {0, 0}, std::nullopt},
        {"count above 8192", {0x01, 0x20, 4, 0, 0}, std::nullopt},
        {"count alone", {1, 0}, std::nullopt},
        {"offset table too short", {2, 0, 4, 0, 'a', 0}, std::nullopt},
        {"offset past the end", {1, 0, 9, 0, 'a', 0}, std::nullopt},
        {"no NUL", {1, 0, 4, 0, 'a', 'b'}, std::nullopt},
        {"offset at a NUL gives an empty entry", {1, 0, 5, 0, 'a', 0}, std::vector<std::string>{""}},
        {"shared bytes", {2, 0, 6, 0, 7, 0, 'a', 'b', 0}, std::vector<std::string>{"ab", "b"}},
        {"invalid UTF-8 replaced", {1, 0, 4, 0, 0xFF, 'x', 0}, std::vector<std::string>{"\xEF\xBF\xBDx"}},
    };
    for (const auto& c : cases) {
        auto t = SfxTable::parse(c.in);
        // This must be an ASSERT: it leaves the test on a mismatch, so the dereference of the
        // expected entries below happens only when they exist.
        ASSERT_EQ(t.has_value(), c.entries.has_value()) << c.name;
        if (t) {
            EXPECT_EQ(t->entries, *c.entries) << c.name;
        }
    }
    // The largest count parses.
    std::vector<std::string> many(8192, "x.wav");
    auto big = SfxTable::parse(vornakel::fixtures::sfx_table(many));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->entries.size(), 8192u);

}

// 8,192 entries may all point at one string: their decoded total is capped, so a small file
// cannot demand gigabytes, and the reason of a refusal is given.
TEST(SfxTable, EntriesSharingOneLongStringAreCapped) {
    // Every entry at the one string of `len` bytes.
    auto shared = [](std::size_t len) {
        vornakel::ByteWriter w;
        w.u16le(8192);
        // Each offset is 2 + 2 * 8192 = 16386, the first byte after the offset table, which still
        // fits in a u16.
        for (int i = 0; i < 8192; ++i)
            w.u16le(2 + 2 * 8192);
        w.bytes(std::string(len, 'x'));
        w.u8(0);
        return w.take();
    };
    // 8192 * 512 is exactly 4194304, so the cap itself is allowed and one more byte per entry
    // exceeds it. The last file has 16386 + 100000 + 1 bytes but names 819,200,000 bytes of text.
    struct Case {
        const char* name;
        Bytes file;
        bool refused;
    } cases[] = {
        {"8,192 x 512 bytes is the cap", shared(512), false},
        {"8,192 x 513 bytes", shared(513), true},
        {"116 KB naming 800 MB", shared(100000), true},
    };
    for (const Case& c : cases) {
        std::string why;
        auto t = SfxTable::parse(c.file, &why);
        if (!c.refused) {
            ASSERT_TRUE(t) << c.name << ": " << why;
            EXPECT_EQ(t->entries.back(), std::string(512, 'x')) << c.name;
            continue;
        }
        ASSERT_FALSE(t) << c.name;
        EXPECT_EQ(why, "its entries take more than 4194304 bytes of text") << c.name;
    }
    // Other refusals say why too.
    std::string why;
    // Two entries need 2 + 4 bytes but only five are given, so one whole offset and a stray byte
    // can be read.
    ASSERT_FALSE(SfxTable::parse(Bytes{2, 0, 4, 0, 0}, &why));
    EXPECT_EQ(why, "offset table ends after 1 of 2 entries");
}

TEST(SfxTable, CachePath) {
    // Backslashes become slashes and only ASCII letters are lowered. An empty entry gives an empty
    // path, which differs from the nullopt of an id outside the table.
    SfxTable t{{"Veveda\\Marine\\TMaPss00.WAV", "caf\xC3\x89\\Z.wav", ""}};
    EXPECT_EQ(t.cache_path(0), "veveda/marine/tmapss00.wav");
    EXPECT_EQ(t.cache_path(1), "caf\xC3\x89/z.wav");  // non-ASCII kept as it is
    EXPECT_EQ(t.cache_path(2), "");
    EXPECT_EQ(t.cache_path(3), std::nullopt);  // id equal to the count
}

}  // namespace
