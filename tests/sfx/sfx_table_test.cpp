#include <gtest/gtest.h>

#include "fixtures/sfx.hpp"
#include "sfx.hpp"

namespace {

using vornakel::Bytes;
using vornakel::SfxTable;

TEST(SfxTable, ParseCases) {
    struct Case {
        const char* name;
        Bytes in;
        std::optional<std::vector<std::string>> entries;
    };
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

    // Every offset at one run of text: 8192 entries of 512 bytes are the most a table may hold.
    for (const auto& [run, accepted] : {std::pair{512u, true}, std::pair{513u, false}}) {
        Bytes shared = {0x00, 0x20};
        for (std::size_t i = 0; i < 8192; ++i)
            shared.insert(shared.end(), {0x02, 0x40});
        shared.insert(shared.end(), run, 'a');
        shared.push_back(0);
        const auto t = SfxTable::parse(shared);
        ASSERT_EQ(t.has_value(), accepted) << run;
        if (t) {
            EXPECT_EQ(t->entries.size(), 8192u);
            EXPECT_EQ(t->entries.back().size(), run);
        }
    }
}

TEST(SfxTable, CachePath) {
    SfxTable t{{"Veveda\\Marine\\TMaPss00.WAV", "caf\xC3\x89\\Z.wav", ""}};
    EXPECT_EQ(t.cache_path(0), "veveda/marine/tmapss00.wav");
    EXPECT_EQ(t.cache_path(1), "caf\xC3\x89/z.wav");  // non-ASCII kept as it is
    EXPECT_EQ(t.cache_path(2), "");
    EXPECT_EQ(t.cache_path(3), std::nullopt);  // id equal to the count
}

}  // namespace
