/*
 * Checks SHA-256 digests, the sealed container built on them, and the file reads and writes
 * beneath it. Sealing wraps a payload with a four-byte tag, a version and a closing digest;
 * unsealing gives the payload back only when tag, version range, size cap and digest all hold. The
 * file tests work in temporary folders and look at what stays on disk after a success or a
 * failure: contents, permissions and leftover temporaries.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "core/sealed.hpp"
#include "core/sha256.hpp"
#include "fixtures/temp_dir.hpp"

namespace vornakel {
namespace {

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(to_hex(sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string abc = "abc";
    EXPECT_EQ(to_hex(sha256(ByteSpan(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Feeding "a" and then "bc" must give the same digest as hashing "abc" in one call.
    Sha256 inc;
    inc.update(ByteSpan(reinterpret_cast<const std::uint8_t*>(abc.data()), 1));
    inc.update(ByteSpan(reinterpret_cast<const std::uint8_t*>(abc.data()) + 1, 2));
    EXPECT_EQ(to_hex(inc.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sealed, RoundTripAndLayout) {
    const Bytes payload = {1, 2, 3, 4, 5};
    Bytes file = seal("VKPF", 3, payload);
    ASSERT_EQ(file.size(), payload.size() + SEALED_OVERHEAD);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "VKPF");
    // The version takes two bytes, low byte first, so 3 is stored as 3, 0.
    EXPECT_EQ(file[4], 3);
    EXPECT_EQ(file[5], 0);
    // The digest covers all that stands before it, tag and version included, not just the payload.
    auto digest = sha256(ByteSpan(file).first(file.size() - 32));
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), file.end() - 32));
    auto back = unseal(file, "VKPF", 1, 3, 1024);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->version, 3);
    EXPECT_EQ(back->payload, payload);
}

TEST(Sealed, RefusesEveryDamageWithoutData) {
    const Bytes payload(100, 0x5A);
    const Bytes good = seal("VKHK", 2, payload);
    // Each call damages a new copy by a single bit, so the cases stay independent.
    auto flipped = [&](std::size_t at) {
        Bytes b = good;
        b[at] ^= 0x01;
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
        std::uint16_t min_v, max_v;
        std::size_t cap;
        SealedError expected;
    };
    // Tag, version and digest take 4 + 2 + 32 = 38 bytes, so 37 is too short even for an empty
    // payload. Flipping byte 0 spoils the digest as well, yet BadMagic is expected: the tag is
    // judged first. With one byte cut off the end, the last 32 bytes are no longer the stored
    // digest, so truncation shows up as BadDigest.
    const Case cases[] = {
        {"empty", {}, 1, 2, 1024, SealedError::TooShort},
        {"37 bytes", Bytes(good.begin(), good.begin() + 37), 1, 2, 1024, SealedError::TooShort},
        {"magic", flipped(0), 1, 2, 1024, SealedError::BadMagic},
        {"version too new", good, 1, 1, 1024, SealedError::BadVersion},
        {"version too old", good, 3, 4, 1024, SealedError::BadVersion},
        {"cap", good, 1, 2, 99, SealedError::TooLarge},
        {"payload byte", flipped(50), 1, 2, 1024, SealedError::BadDigest},
        {"digest byte", flipped(good.size() - 1), 1, 2, 1024, SealedError::BadDigest},
        {"truncated", Bytes(good.begin(), good.end() - 1), 1, 2, 1024, SealedError::BadDigest},
    };
    for (const auto& c : cases) {
        auto r = unseal(c.file, "VKHK", c.min_v, c.max_v, c.cap);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), c.expected) << c.name;
    }
}

TEST(Sealed, WritesAtomicallyThroughATempName) {
    fixtures::TempDir dir;
    auto path = dir.path() / "profiles.bin";
    const Bytes first = {9, 9, 9};
    ASSERT_TRUE(write_sealed(path, "VKPF", 1, first));
    // The second write replaces an existing, longer file; nothing of the first payload may remain.
    ASSERT_TRUE(write_sealed(path, "VKPF", 1, Bytes{7}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "profiles.bin.tmp"));
    // The cap of 16 counts the payload alone: the whole file is 39 bytes and is still accepted.
    auto back = read_sealed(path, "VKPF", 1, 1, 16);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->payload, Bytes{7});
    // At this level a missing file is reported as Io, while read_file says NotFound.
    EXPECT_EQ(read_sealed(dir.path() / "missing.bin", "VKPF", 1, 1, 16).error(), SealedError::Io);
    EXPECT_EQ(read_sealed(path, "VKPF", 1, 1, 0).error(), SealedError::TooLarge);
}

// A write that fails part way (the file-size limit stands in for a full disk) reports it and leaves
// the old sealed file readable, with no temporary beside it.
TEST(Sealed, FailedOverwriteKeepsTheOldFile) {
    fixtures::TempDir dir;
    const auto path = dir.path() / "save.bin";
    ASSERT_TRUE(write_sealed(path, "VKSV", 1, Bytes{1, 2, 3}));
    std::expected<void, FileError> r;
    {
        // The limit lives only in this inner block, so it no longer applies when the result is
        // examined. The 4096-byte payload cannot fit in 512 bytes.
        const fixtures::FileSizeLimit limit(512);
        r = write_sealed(path, "VKSV", 2, Bytes(4096, 7), 0600);
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, FileError::Kind::Io);
    // Accepts versions 1 and 2, so a file wrongly replaced would still open and be caught by the
    // version check below.
    const auto back = read_sealed(path, "VKSV", 1, 2, 8192);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->version, 1);
    EXPECT_EQ(back->payload, (Bytes{1, 2, 3}));
    // Listing the whole folder catches a leftover temporary under any name.
    std::vector<std::filesystem::path> entries;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        entries.push_back(e.path().filename());
    EXPECT_EQ(entries, std::vector<std::filesystem::path>{"save.bin"});
}

TEST(Files, ReadFileCapsBeforeReading) {
    fixtures::TempDir dir;
    auto p = dir.write("a.bin", "hello");
    // The cap is inclusive: five bytes pass a cap of 5 and fail a cap of 4.
    EXPECT_EQ(read_file(p, 5)->size(), 5u);
    EXPECT_EQ(read_file(p, 4).error().kind, FileError::Kind::TooLarge);
    EXPECT_EQ(read_file(dir.path() / "nope").error().kind, FileError::Kind::NotFound);
    EXPECT_EQ(read_file(dir.path()).error().kind, FileError::Kind::Io);
}

// A FIFO with no writer would block a plain open for ever.
TEST(Files, ReadFileRefusesAFifoWithoutBlocking) {
    fixtures::TempDir dir;
    const auto fifo = dir.path() / "profiles.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto r = read_file(fifo, 1 << 20);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, FileError::Kind::Io);
    // The detail is the bare reason, without the path.
    EXPECT_EQ(r.error().detail, "not a regular file");
}

TEST(Files, WriteIntoMissingFolderFailsAndLeavesNothing) {
    fixtures::TempDir dir;
    auto r = write_file_atomic(dir.path() / "no" / "such" / "file", Bytes{1});
    ASSERT_FALSE(r);
    // Looks at the topmost missing folder, which shows that no part of the path was created.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

// A stale temporary from an earlier run must not lend its wider permissions to an owner-only file.
TEST(Files, WriteGivesTheAskedModeEvenOverAStaleTemporary) {
    fixtures::TempDir dir;
    auto path = dir.path() / "hotkeys.bin";
    auto stale = dir.write("hotkeys.bin.tmp", "old");
    // Set explicitly, because the mode given at creation is narrowed by the process's umask.
    ASSERT_EQ(::chmod(stale.c_str(), 0666), 0);
    // The umask belongs to the whole process. Fixing it at 022 makes the default mode predictable,
    // and it is put back before the assertions, since a failing ASSERT leaves the test at once.
    const mode_t old_mask = ::umask(022);
    auto r = write_sealed(path, "VKHK", 1, Bytes{1, 2}, 0600);
    auto plain = write_file_atomic(dir.path() / "shot.bmp", Bytes{3});
    ::umask(old_mask);
    ASSERT_TRUE(r);
    ASSERT_TRUE(plain);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir.path() / "shot.bmp").c_str(), &st), 0);
    // 0644 is what 0666 leaves under a umask of 022.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_FALSE(std::filesystem::exists(stale));
}

}  // namespace
}  // namespace vornakel
