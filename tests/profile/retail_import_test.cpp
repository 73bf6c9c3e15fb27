/*
 * Checks the import of retail character files from the inside out: a single block, a zero-ended
 * string, a whole character file, the listing of a folder, and at last the merge into a
 * ProfileStore. The fixtures build valid files in memory, and the tests then change one thing at a
 * time to see what is refused. The import tests write such files to a temporary folder, call
 * import_retail_dir, and compare the returned count, the message and the store. That count covers
 * files that created a profile or raised its progress, so a file with nothing new adds nothing to
 * it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fixtures/profiles.hpp"
#include "fixtures/temp_dir.hpp"
#include "profile.hpp"

namespace {

namespace fx = vornakel::fixtures;
using namespace vornakel::profile;
using vornakel::ByteReader;
using vornakel::Bytes;
using vornakel::campaign_progress::Campaign;

// A baseline character that reads successfully as it stands; the fixed creation time lets the
// tests check that it reaches the profile.
fx::RetailCharacterFile character(std::string name) {
    fx::RetailCharacterFile ch;
    ch.second_name = std::move(name);
    ch.created = 1000000000;
    return ch;
}

TEST(RetailBlocks, StoredAndZlibAgree) {
    Bytes data(112);
    // 31 is odd, so the 112 values are all different modulo 256 and a misplaced byte would show.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 31 + 7);
    for (bool compressed : {false, true}) {
        fx::SpcBlock block;
        block.data = data;
        block.compressed = compressed;
        Bytes file = fx::spc_block(block);
        if (compressed) {
            // A stored block is exactly 12 header bytes plus the data, 124 here; another size
            // shows that the fixture really compressed it.
            EXPECT_NE(file.size(), 12 + data.size());
        }
        // One byte after the block, so the remaining count can tell whether the reader took too
        // much or too little.
        file.push_back(0xEE);
        ByteReader r(file);
        const auto got = read_retail_block(r, 112);
        ASSERT_TRUE(got) << compressed;
        EXPECT_EQ(*got, data);
        EXPECT_EQ(r.remaining(), 1u);  // the cursor stops right after the block
    }
}

TEST(RetailBlocks, RefusedBlocks) {
    const Bytes data(112, 0x41);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // Builds a good block, applies one change and serialises the result, so each refusal has a
    // single cause.
    auto add = [&](const char* what, auto change) {
        fx::SpcBlock b;
        b.data = data;
        change(b);
        cases.push_back({what, fx::spc_block(b)});
    };
    add("wrong check value", [](fx::SpcBlock& b) { b.check = 0x12345678; });
    add("check not complemented", [&](fx::SpcBlock& b) {
        // Serialises the still unchanged block to get its correct check value, which is the first
        // little-endian word, and inverts it.
        b.check = ~*ByteReader(fx::spc_block(b)).u32le();
    });
    add("format word 2", [](fx::SpcBlock& b) { b.format = 2; });
    add("format word 0", [](fx::SpcBlock& b) { b.format = 0; });
    // Claims one byte more than the 112 that follow the header.
    add("stored data past the end", [](fx::SpcBlock& b) { b.stored_length = 113; });
    // The caller asks for 112 bytes and the stream must give exactly that many; one fewer or one
    // more is refused.
    add("stream inflates to 111 bytes", [](fx::SpcBlock& b) {
        b.data.resize(111);
        b.compressed = true;
    });
    add("stream inflates to 113 bytes", [](fx::SpcBlock& b) {
        b.data.resize(113);
        b.compressed = true;
    });
    add("damaged stream", [](fx::SpcBlock& b) {
        b.compressed = true;
        b.stored_length = 10;
        b.data.resize(112);
    });
    // Nine bytes: the check, format word 1 and the first byte of a length, three short of the
    // 12-byte header.
    cases.push_back({"header cut", Bytes{1, 2, 3, 4, 1, 0, 0, 0, 112}});
    cases.push_back({"empty", Bytes{}});
    for (const Case& c : cases) {
        ByteReader r(c.bytes);
        EXPECT_FALSE(read_retail_block(r, 112)) << c.what;
    }
}

TEST(RetailBlocks, CStringStopsAtZeroAndWantsUtf8) {
    struct Case {
        Bytes in;
        std::optional<std::string> out;
    };
    // Bytes after the zero are ignored and a missing zero means the whole input is used. A lone
    // 0xC3 starts a two-byte sequence that never ends, and 0xFF occurs nowhere in UTF-8, so both
    // give no string, which differs from the empty string.
    for (const Case& c : {Case{{'A', 'd', 'a', 0, 'x'}, "Ada"}, Case{{'A', 'd', 'a'}, "Ada"}, Case{{0, 'x'}, ""},
                          Case{{0xC3, 0xA9, 0}, "\xC3\xA9"}, Case{{'A', 0xC3, 0}, std::nullopt},
                          Case{{0xFF, 0}, std::nullopt}, Case{{}, ""}})
        EXPECT_EQ(c_string(c.in), c.out);
}

TEST(RetailCharacters, FieldsAndProgressClamps) {
    auto ch = character("Orla");
    ch.first_name = "OldName";
    // File order: Vare, Veveda, Vedadod, expansion Vare, expansion Veveda, expansion Vedadod.
    ch.progress = {0, 7, 40, 70, 44, 1};
    const auto got = read_retail_character(fx::spc_file(ch));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name, "Orla");
    EXPECT_EQ(got->created, 1000000000u);
    // Values outside a campaign's range move to its nearest end: Vare 0 rises to 12, Vedadod 40
    // drops to 32, while Veveda 7 is kept.
    EXPECT_EQ(got->progress[Campaign::Vare], 12);
    EXPECT_EQ(got->progress[Campaign::Veveda], 7);
    EXPECT_EQ(got->progress[Campaign::Vedadod], 32);
    EXPECT_EQ(got->progress[Campaign::ExpVare], 65);
    EXPECT_EQ(got->progress[Campaign::ExpVeveda], 44);
    EXPECT_EQ(got->progress[Campaign::ExpVedadod], 32);

    struct Case {
        std::uint32_t stored;
        std::uint16_t vare;
    };
    // The stored word counts as unsigned: 0xFFFFFFFF goes to the upper end, 22, whereas read as -1
    // it would land on 12.
    for (const Case c : {Case{0, 12}, Case{5, 12}, Case{17, 17}, Case{22, 22}, Case{40, 22}, Case{0xFFFFFFFF, 22}}) {
        ch.progress[0] = c.stored;
        const auto r = read_retail_character(fx::spc_file(ch));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->progress[Campaign::Vare], c.vare) << c.stored;
    }
}

TEST(RetailCharacters, NameFromTheSecondBlockElseTheFirst) {
    // An empty second name is not an error; it makes the reader fall back to the first block.
    auto ch = character("");
    ch.first_name = "Kestrel";
    auto got = read_retail_character(fx::spc_file(ch));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name, "Kestrel");

    ch.second_name = "Bad\xFF";
    got = read_retail_character(fx::spc_file(ch));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name, "Kestrel");

    // Now neither block holds a usable name, so the whole file is refused.
    ch.first_name = "Also\xC3";
    EXPECT_FALSE(read_retail_character(fx::spc_file(ch)));

    // A good second name is enough, even though the first is still not valid UTF-8.
    ch.second_name = std::string(96, 'n');  // no zero byte: all 96
    got = read_retail_character(fx::spc_file(ch));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name, std::string(96, 'n'));
}

TEST(RetailCharacters, WholeFileRefusals) {
    auto ch = character("Tamsin");
    // The unchanged file must be accepted, or the refusals below would prove nothing.
    EXPECT_TRUE(read_retail_character(fx::spc_file(ch)));
    auto trailing = ch;
    trailing.trailing = {0};
    EXPECT_FALSE(read_retail_character(fx::spc_file(trailing)));
    auto kind = ch;
    kind.kind = 0x112234;
    EXPECT_FALSE(read_retail_character(fx::spc_file(kind)));
    Bytes one_block = fx::spc_file(ch);
    // Cuts the file right after the first block, 12 header bytes and 112 of data, so the second is
    // gone.
    one_block.resize(12 + 112);
    EXPECT_FALSE(read_retail_character(one_block));

    // Exactly 4,096 bytes is a character file; 4,097 otherwise the same is not.
    for (std::size_t size : {std::size_t{4096}, std::size_t{4097}}) {
        auto padded = ch;
        padded.compress_first = true;
        // What is left after two 12-byte headers and the 96 bytes of the second block: 3976 for a
        // file of 4096, 3977 for 4097.
        padded.first_stream_size = size - 12 - 12 - 96;
        const Bytes file = fx::spc_file(padded);
        ASSERT_EQ(file.size(), size);
        EXPECT_EQ(read_retail_character(file).has_value(), size == 4096) << size;
    }
}

void write(const fx::TempDir& dir, const std::string& name, const fx::RetailCharacterFile& ch) {
    dir.write(name, fx::spc_file(ch));
}

TEST(RetailImport, ReadsSpcFilesInPathOrder) {
    fx::TempDir dir;
    auto a = character("Same");
    a.progress[1] = 5;  // Veveda 5
    auto b = character("same");
    b.progress[1] = 9;  // a case variant: raises Veveda to 9
    write(dir, "a.SPC", a);
    write(dir, "b.spc", b);
    // The extension matches in any letter case, but the whole of it must match: .spcx, .sp and a
    // bare "spc" are passed over. So is a folder with the right extension, along with the file
    // inside it.
    write(dir, "c.SpC", character("Third"));
    write(dir, "x.spcx", character("NotRead1"));
    write(dir, "spc", character("NotRead2"));
    write(dir, "y.sp", character("NotRead3"));
    std::filesystem::create_directory(dir.path() / "folder.spc");
    dir.write("folder.spc/inner.spc", fx::spc_file(character("NotRead4")));

    const auto files = retail_character_files(dir.path());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].filename(), "a.SPC");
    EXPECT_EQ(files[1].filename(), "b.spc");
    EXPECT_EQ(files[2].filename(), "c.SpC");

    ProfileStore s = ProfileStore::fresh(1);
    std::ostringstream err;
    // Two files create profiles and b.spc raises one, which makes three. The store grows by only
    // two, from the two profiles it starts with to four.
    EXPECT_EQ(s.import_retail_dir(dir.path().string(), err), 3u);
    EXPECT_EQ(err.str(), "imported 3 retail Registry ID(s) from " + dir.path().string() + "\n");
    ASSERT_EQ(s.profiles.size(), 4u);
    // The spelling from the first file read stays, so path order decides between "Same" and
    // "same".
    EXPECT_EQ(s.profiles[2].name, "Same");
    EXPECT_EQ(s.profiles[2].created, 1000000000u);
    EXPECT_EQ(s.profiles[2].progress[Campaign::Veveda], 9);
    EXPECT_EQ(s.profiles[3].name, "Third");
    EXPECT_EQ(s.selected, 0u);

    // Nothing is higher the second time.
    const ProfileStore after = s;
    std::ostringstream again;
    EXPECT_EQ(s.import_retail_dir(dir.path().string(), again), 0u);
    EXPECT_EQ(again.str(), "imported 0 retail Registry ID(s) from " + dir.path().string() + "\n");
    EXPECT_EQ(s, after);
}

// A folder of more character files than any store could use costs no more than the cap.
TEST(RetailImport, ListingKeepsTheFirstFilesByPath) {
    fx::TempDir dir;
    // Writes one file more than the cap, highest number first, so creation order is the reverse of
    // path order. The zero padding makes names sort like numbers, and the file left out must be
    // the highest. Empty files will do, as the listing does not look inside.
    for (std::size_t i = 0; i <= MAX_RETAIL_FILES; ++i)
        dir.write(fmt::format("{:05}.spc", MAX_RETAIL_FILES - i), "");
    const auto files = retail_character_files(dir.path());
    ASSERT_EQ(files.size(), MAX_RETAIL_FILES);
    EXPECT_EQ(files.front().filename(), "00000.spc");
    EXPECT_EQ(files.back().filename(), fmt::format("{:05}.spc", MAX_RETAIL_FILES - 1));
}

TEST(RetailImport, RaisesOnlyHigherValues) {
    fx::TempDir dir;
    ProfileStore s;
    ASSERT_TRUE(s.create("Fenwick", 5));
    s.profiles[0].progress = Progress{{4, 15, 22, 32, 45, 49}};
    auto ch = character("FENWICK");
    // Given in file order, while next has its own order: Vare is slot 0 here and next[1] there,
    // expansion Vare slot 3 and next[5]. The clamp comes before the comparison, so the last 0
    // counts as 32, which only equals the profile's value and raises nothing.
    ch.progress = {13, 2, 0, 0, 41, 0};  // each at most what the profile has
    write(dir, "f.spc", ch);
    std::ostringstream err;
    EXPECT_EQ(s.import_retail_dir(dir.path().string(), err), 0u);
    EXPECT_EQ(s.profiles[0].progress.next, (std::array<std::uint16_t, 6>{4, 15, 22, 32, 45, 49}));

    ch.progress = {20, 2, 0, 60, 41, 0};  // Vare 20 and expansion Vare 60 rise
    write(dir, "f.spc", ch);
    EXPECT_EQ(s.import_retail_dir(dir.path().string(), err), 1u);
    EXPECT_EQ(s.profiles[0].progress.next, (std::array<std::uint16_t, 6>{4, 20, 22, 32, 45, 60}));
    // The names match regardless of letter case, and the profile keeps its own spelling.
    EXPECT_EQ(s.profiles[0].name, "Fenwick");
    EXPECT_EQ(s.profiles.size(), 1u);
}

TEST(RetailImport, SkipsWhatCannotBeAProfile) {
    fx::TempDir dir;
    write(dir, "1.spc", character(" padded"));
    write(dir, "2.spc", character("ok|not"));
    write(dir, "3.spc", character("Good"));
    dir.write("4.spc", "not a character file");
    auto big = character("Big");
    big.compress_first = true;
    // Makes the file 4097 bytes long, one over the limit.
    big.first_stream_size = 4097 - 12 - 12 - 96;
    write(dir, "5.spc", big);
    ProfileStore s;
    std::ostringstream err;
    // A bad file does not end the import: 3.spc is still read after two unusable names.
    EXPECT_EQ(s.import_retail_dir(dir.path().string(), err), 1u);
    EXPECT_EQ(s.names(), std::vector<std::string>{"Good"});

    ProfileStore full;
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(full.create(fmt::format("p{}", i), 1));
    // Same folder as before, but a store of 256 profiles has no room even for "Good", so nothing
    // counts.
    EXPECT_EQ(full.import_retail_dir(dir.path().string(), err), 0u);
}

TEST(RetailImport, UnreadableFolderCountsZero) {
    ProfileStore s = ProfileStore::fresh(1);
    std::ostringstream err;
    EXPECT_EQ(s.import_retail_dir("/nonexistent/chars", err), 0u);
    // A folder that cannot be read raises no error; the usual message appears with a count of 0
    // and the store stays as it was.
    EXPECT_EQ(err.str(), "imported 0 retail Registry ID(s) from /nonexistent/chars\n");
    EXPECT_EQ(s, ProfileStore::fresh(1));

    // A file named as the folder.
    fx::TempDir dir;
    const auto file = dir.write("chars", "x");
    std::ostringstream err2;
    EXPECT_EQ(s.import_retail_dir(file.string(), err2), 0u);
    EXPECT_EQ(err2.str(), "imported 0 retail Registry ID(s) from " + file.string() + "\n");
}

}  // namespace
