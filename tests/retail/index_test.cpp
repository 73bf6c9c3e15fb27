// Local index files: the header checks, the entries, and which files of "Data/data" are read.
#include <gtest/gtest.h>

#include "fixtures/fifo.hpp"
#include "fixtures/memory.hpp"
#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"
#include "retail.hpp"

namespace vornakel {
namespace {

using fixtures::IdxEntry;
using fixtures::IdxHeader;
using fixtures::TempDir;

// Builds a nine-byte key with only its first and last bytes set. k9(2) and k9(2, 9) therefore
// differ in the last byte alone, which shows whether a lookup compares the whole key.
retail::Key9 k9(std::uint8_t first, std::uint8_t last = 0) {
    retail::Key9 k{};
    k[0] = first;
    k[8] = last;
    return k;
}

TEST(RetailIndex, DecodesEntries) {
    IdxHeader h;
    h.offset_bits = 30;
    // The second entry holds the largest values that fit: with 30 offset bits the highest offset
    // is 2^30 - 1 = 1073741823, and the size is a full 32 bits. Archive 0 beside it would change
    // if an offset bit spilled into the archive number.
    Bytes file = fixtures::idx_file({{k9(1), 5, 16, 300}, {k9(2, 9), 0, (1u << 30) - 1, 0xFFFFFFFFu}}, h);
    retail::LocalIndex index;
    ASSERT_TRUE(retail::parse_local_index(file, "x.idx", index));
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index.find(k9(1)), (retail::StorageLocation{5, 16, 300}));
    EXPECT_EQ(index.find(k9(2, 9)), (retail::StorageLocation{0, (1u << 30) - 1, 0xFFFFFFFFu}));
    EXPECT_FALSE(index.find(k9(2)).has_value());
}

TEST(RetailIndex, LocationBytesSplitAtTheOffsetBitCount) {
    // Location bytes 01 40 00 00 10 with 30 offset bits: archive 5, offset 16.
    Bytes file = fixtures::idx_file({}, {});
    // Byte 32 is the low byte of the block length, 0 in a file without entries. It must become 18
    // for the entry appended below to count as part of the block.
    file[32] = 18;
    // Nine key bytes, five location bytes in big-endian order, four size bytes in little-endian
    // order. 0x0140000010 shifted right by 30 is 5, its low 30 bits are 16, and 2A 00 00 00 is 42.
    const std::uint8_t entry[18] = {7, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x40, 0x00, 0x00, 0x10, 0x2A, 0, 0, 0};
    file.insert(file.end(), std::begin(entry), std::end(entry));
    retail::LocalIndex index;
    ASSERT_TRUE(retail::parse_local_index(file, "x.idx", index));
    EXPECT_EQ(index.find(k9(7)), (retail::StorageLocation{5, 16, 42}));

    // Only the low 6 bits of the count are used: 0x5E is 30 as well.
    file[15] = 0x5E;
    retail::LocalIndex again;
    ASSERT_TRUE(retail::parse_local_index(file, "x.idx", again));
    EXPECT_EQ(again.find(k9(7)), (retail::StorageLocation{5, 16, 42}));
}

// The number of entries is the stated block length divided by 18, rounded down: 35 bytes give one
// entry and 36 give two, although both files hold two whole entries.
TEST(RetailIndex, BlockLengthRules) {
    struct Case {
        const char* name;
        std::uint32_t block;
        std::size_t entries_written;
        std::size_t expected;
    };
    const Case cases[] = {
        {"empty block", 0, 0, 0},
        {"35 bytes: one entry, the rest ignored", 35, 2, 1},
        {"36 bytes", 36, 2, 2},
    };
    for (const auto& c : cases) {
        std::vector<IdxEntry> entries;
        for (std::size_t i = 0; i < c.entries_written; ++i)
            entries.push_back({k9(static_cast<std::uint8_t>(i + 1)), 0, i, 1});
        IdxHeader h;
        h.block_length = c.block;
        retail::LocalIndex index;
        Bytes file = fixtures::idx_file(entries, h);
        ASSERT_TRUE(retail::parse_local_index(file, "x.idx", index)) << c.name;
        EXPECT_EQ(index.size(), c.expected) << c.name;
    }
    Bytes exact = fixtures::idx_file({}, {});
    EXPECT_EQ(exact.size(), 40u);
}

TEST(RetailIndex, LaterEntryOfTheSameKeyWins) {
    // Both entries carry the same nine bytes. Entries are applied in file order, so {2, 20, 6}
    // replaces {1, 10, 5} and the count stays 1.
    Bytes file = fixtures::idx_file({{k9(1), 1, 10, 5}, {k9(1), 2, 20, 6}});
    retail::LocalIndex index;
    ASSERT_TRUE(retail::parse_local_index(file, "x.idx", index));
    EXPECT_EQ(index.size(), 1u);
    EXPECT_EQ(index.find(k9(1)), (retail::StorageLocation{2, 20, 6}));
}

TEST(RetailIndex, HeaderErrors) {
    // Starts from a valid file of one 18-byte entry and changes one header field, so that the
    // check under test is the one that fails. A block length of 19 thus reaches one byte past the
    // end. With 0xFFFFFFFF, a 32-bit sum with the 40 header bytes would wrap to 39 and look as if
    // it fitted.
    auto with = [](auto change) {
        IdxHeader h;
        change(h);
        return fixtures::idx_file({{k9(1), 0, 0, 1}}, h);
    };
    struct Case {
        const char* name;
        Bytes file;
        std::string expected;
    };
    const Case cases[] = {
        {"39 bytes", Bytes(39, 0), "bad retail format: F: short idx"},
        {"marker", with([](IdxHeader& h) { h.marker = 0x10000; }), "unsupported retail format: F: index header v1"},
        {"revision", with([](IdxHeader& h) { h.revision = 8; }), "unsupported retail format: F: index revision 8"},
        {"size field", with([](IdxHeader& h) { h.size_len = 5; }), "bad retail format: F: unexpected index field sizes"},
        {"location field", with([](IdxHeader& h) { h.location_len = 4; }), "bad retail format: F: unexpected index field sizes"},
        {"key field", with([](IdxHeader& h) { h.key_len = 16; }), "bad retail format: F: unexpected index field sizes"},
        {"block beyond the file", with([](IdxHeader& h) { h.block_length = 19; }), "bad retail format: F: bad entry block"},
        {"huge block", with([](IdxHeader& h) { h.block_length = 0xFFFFFFFFu; }), "bad retail format: F: bad entry block"},
    };
    for (const auto& c : cases) {
        retail::LocalIndex index;
        auto r = retail::parse_local_index(c.file, "F", index);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().message(), c.expected) << c.name;
    }
}

// A name counts when it is 14 characters long: two hexadecimal digits for a bucket from 0 to 15,
// eight characters for the version, then a lower-case ".idx". The highest version of each bucket
// is read and the other files are passed over without an error.
TEST(RetailIndex, ChoosesTheNewestFileOfEachBucket) {
    TempDir dir;
    auto write = [&](const std::string& name, std::uint16_t archive, retail::Key9 key) {
        dir.write("Data/data/" + name, fixtures::idx_file({{key, archive, 0, 1}}));
    };
    write("0000000001.idx", 1, k9(1));
    write("0000000002.idx", 2, k9(2));  // bucket 0, version 2: the only one read of bucket 0
    write("01zzzzzzzz.idx", 3, k9(3));  // version 0 of bucket 1
    write("0000000002.IDX", 4, k9(4));  // wrong suffix case
    write("000000002.idx", 5, k9(5));   // 13 characters
    write("00000000002.idx", 6, k9(6)); // 15 characters
    write("11000000ff.idx", 7, k9(7));  // bucket 17
    write("g000000003.idx", 8, k9(8));  // bucket not hexadecimal
    write("0f00000001.idx", 9, k9(9));
    dir.write("Data/data/data.000", "not an index");
    auto index = retail::read_local_indexes(dir.path());
    ASSERT_TRUE(index.has_value()) << index.error().message();
    EXPECT_EQ(index->size(), 3u);
    EXPECT_TRUE(index->find(k9(2)).has_value());
    EXPECT_TRUE(index->find(k9(3)).has_value());
    EXPECT_TRUE(index->find(k9(9)).has_value());
}

TEST(RetailIndex, HigherBucketWinsASharedKeyWhateverTheListingOrder) {
    // The same key in buckets 2, 10 and 5: read in ascending order, bucket 10's location stays.
    for (const char* names : {"abc", "cba", "bac"}) {
        TempDir dir;
        for (const char* n = names; *n; ++n) {
            // The archive number equals the bucket number, so the location found names the file it
            // came from. In ascending order the names start with 02, 05 and 0a, and the last one
            // read replaces the earlier two.
            int bucket = *n == 'a' ? 2 : *n == 'b' ? 10 : 5;
            dir.write("Data/data/" + fixtures::idx_name(bucket, 1),
                      fixtures::idx_file({{k9(1), static_cast<std::uint16_t>(bucket), 0, 1}}));
        }
        auto index = retail::read_local_indexes(dir.path());
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(index->find(k9(1))->archive, 10) << names;
    }
}

TEST(RetailIndex, FolderErrors) {
    TempDir dir;
    auto none = retail::read_local_indexes(dir.path());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(),
              "I/O error: " + (dir.path() / "Data/data").string() + ": No such file or directory");
    // A folder that exists but holds no index files gives an empty index, not an error; a caller
    // that needs entries has to look at the result.
    std::filesystem::create_directories(dir.path() / "Data/data");
    auto empty = retail::read_local_indexes(dir.path());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    dir.write("Data/data/0300000001.idx", Bytes(12, 0));
    auto bad = retail::read_local_indexes(dir.path());
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(),
              "bad retail format: " + (dir.path() / "Data/data/0300000001.idx").string() + ": short idx");
}

TEST(RetailIndex, AnIndexThatIsNoRegularFileIsNamedAndNeverWaitedOn) {
    TempDir dir;
    const auto data = dir.path() / "Data/data";
    // Opening a pipe for reading normally waits for a writer, so the kind of file has to be known
    // before a blocking open. Bucket 1 holds a valid file, yet buckets 3 and 5 still fail the
    // whole read.
    fixtures::Fifo fifo(data / fixtures::idx_name(3, 1));
    std::filesystem::create_directories(data / fixtures::idx_name(5, 1));
    dir.write("Data/data/" + fixtures::idx_name(1, 1), fixtures::idx_file({{k9(1), 0, 0, 1}}));
    // Reported in bucket order; each removed once reported.
    struct Case {
        std::filesystem::path path;
        std::string expected;
    } cases[] = {
        {fifo.path(), "I/O error: " + fifo.path().string() + ": not a regular file"},
        {data / fixtures::idx_name(5, 1), "I/O error: " + (data / fixtures::idx_name(5, 1)).string() + ": is a folder"},
    };
    for (const Case& c : cases) {
        auto index = retail::read_local_indexes(dir.path());
        ASSERT_FALSE(index) << c.path;
        EXPECT_EQ(index.error().message(), c.expected);
        // The error of bucket 3 hides that of bucket 5 until the pipe is gone. The removal also
        // works for the folder, since it is empty.
        std::filesystem::remove(c.path);
    }
    EXPECT_FALSE(fifo.reader_blocked());
    auto index = retail::read_local_indexes(dir.path());
    ASSERT_TRUE(index) << index.error().message();
    EXPECT_EQ(index->size(), 1u);

    // A data folder that is no folder is named too.
    TempDir other;
    other.write("Data/data", "a file");
    auto file = retail::read_local_indexes(other.path());
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().message(), "I/O error: " + (other.path() / "Data/data").string() + ": Not a directory");
}

// The file lengths say nothing: a sparse index of 1 GiB is empty. Nothing is sized before its
// header is checked, and a checked block of one repeated entry costs what its one entry costs.
TEST(RetailIndex, SparseIndexFilesAreNotTakenAtTheirLength) {
    const std::uint64_t gib = 1ull << 30;
    {
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "Data/data");
        for (int b = 0; b < 16; ++b)
            std::filesystem::resize_file(dir.write("Data/data/" + fixtures::idx_name(b, 1), ""), gib);
        // The peak of a process does not fall again, so it is taken after the set-up and compared
        // with the peak after the read.
        const std::uint64_t before = fixtures::peak_rss_bytes();
        auto index = retail::read_local_indexes(dir.path());
        ASSERT_FALSE(index);
        EXPECT_EQ(index.error().message(), "unsupported retail format: " +
                                               (dir.path() / "Data/data" / fixtures::idx_name(0, 1)).string() +
                                               ": index header v1");
        EXPECT_LT(fixtures::peak_rss_bytes(), before + (64ull << 20));
    }
    {
        TempDir dir;
        IdxHeader h;
        h.block_length = 512u << 20;
        auto path = dir.write("Data/data/" + fixtures::idx_name(0, 1), fixtures::idx_file({}, h));
        // The extension reads as zeros and completes the stated block: 536870912 / 18 gives
        // 29826161 entries, all with the zero key and the zero location. The limit of 128 MiB
        // below is a quarter of the block, so the block can't be held in memory whole.
        std::filesystem::resize_file(path, 40 + (512ull << 20));
        const std::uint64_t before = fixtures::peak_rss_bytes();
        auto index = retail::read_local_indexes(dir.path());
        ASSERT_TRUE(index) << index.error().message();
        EXPECT_EQ(index->size(), 1u);  // every entry is the zero key
        EXPECT_EQ(index->find(k9(0)), (retail::StorageLocation{0, 0, 0}));
        EXPECT_LT(fixtures::peak_rss_bytes(), before + (128ull << 20));
    }
    {
        // A block past 1 GiB is damaged however long the file: refused before any of it is read.
        TempDir dir;
        IdxHeader h;
        h.block_length = (1u << 30) + 18;
        auto path = dir.write("Data/data/" + fixtures::idx_name(0, 1), fixtures::idx_file({}, h));
        // The file is long enough for the stated block, so a comparison with the file length
        // passes and the refusal comes from the 1 GiB limit.
        std::filesystem::resize_file(path, 40 + (1ull << 30) + 18);
        auto index = retail::read_local_indexes(dir.path());
        ASSERT_FALSE(index);
        EXPECT_EQ(index.error().message(), "bad retail format: " + path.string() + ": bad entry block");
    }
}

TEST(RetailIndex, ManyEntriesStayFindable) {
    retail::LocalIndex index;
    for (std::uint32_t i = 0; i < 100000; ++i) {
        retail::Key9 k{};
        // The four bytes of i, lowest first, become the start of the key, which makes every key
        // distinct.
        for (int b = 0; b < 4; ++b)
            k[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(i >> (8 * b));
        index.insert_or_assign(k, {static_cast<std::uint16_t>(i % 7), i, i + 1});
    }
    EXPECT_EQ(index.size(), 100000u);
    // Steps of 997 look up 101 keys spread over the range. For i = 997 the expected location is
    // archive 3, offset 997, size 998.
    for (std::uint32_t i = 0; i < 100000; i += 997) {
        retail::Key9 k{};
        for (int b = 0; b < 4; ++b)
            k[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(i >> (8 * b));
        EXPECT_EQ(index.find(k), (retail::StorageLocation{static_cast<std::uint16_t>(i % 7), i, i + 1}));
    }
}

}  // namespace
}  // namespace vornakel
