// Whole-file reads of outside paths: regular files only, never a blocking open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/files.hpp"
#include "fixtures/fifo.hpp"
#include "fixtures/temp_dir.hpp"

namespace vornakel {
namespace {

// Opening a pipe for reading normally waits for a writer, so a plain open of the first case could
// hang the test.
TEST(Files, ReadsOnlyRegularFilesAndNeverWaitsOnAPipe) {
    fixtures::TempDir dir;
    fixtures::Fifo fifo(dir.path() / "pipe");
    const auto folder = dir.path() / "folder";
    std::filesystem::create_directories(folder);
    struct Case {
        std::filesystem::path path;
        std::string message;
    } cases[] = {
        {fifo.path(), fifo.path().string() + ": not a regular file"},
        {"/dev/null", "/dev/null: not a regular file"},
        {folder, folder.string() + ": is a folder"},
    };
    // Both the whole read and the head read must refuse each path with the same message, the path
    // followed by the reason. A folder has its own wording.
    for (const Case& c : cases) {
        auto whole = read_file(c.path);
        ASSERT_FALSE(whole) << c.path;
        EXPECT_EQ(whole.error().kind, FileError::Kind::Io) << c.path;
        EXPECT_EQ(whole.error().message(), c.message);
        auto head = read_file_head(c.path, 16);
        ASSERT_FALSE(head) << c.path;
        EXPECT_EQ(head.error().message(), c.message);
    }
    // Checked after the loop, once both kinds of read have tried the pipe.
    EXPECT_FALSE(fifo.reader_blocked());
}

TEST(Files, HeadReadsAtMostTheLimit) {
    fixtures::TempDir dir;
    const auto p = dir.write("a.bin", "0123456789");
    struct Case {
        std::uint64_t limit;
        std::string bytes;
    } cases[] = {{0, ""}, {4, "0123"}, {10, "0123456789"}, {1000, "0123456789"}};
    // The limit cuts and does not refuse: 0 succeeds with no bytes, and 1000 on this ten-byte file
    // returns all ten.
    for (const Case& c : cases) {
        auto head = read_file_head(p, c.limit);
        ASSERT_TRUE(head) << c.limit;
        EXPECT_EQ(std::string(head->begin(), head->end()), c.bytes) << c.limit;
    }
    // A missing path is told apart from an unsuitable one, which gives Io.
    auto missing = read_file_head(dir.path() / "nope", 4);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, FileError::Kind::NotFound);
}

}  // namespace
}  // namespace vornakel
