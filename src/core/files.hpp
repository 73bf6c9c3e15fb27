// Whole-file reads with a size cap, and atomic replacement of files of the system's own making.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "core/bytes.hpp"
#include "core/unique_fd.hpp"

namespace vornakel {

struct FileError {
    enum class Kind { NotFound, Io, TooLarge };
    Kind kind = Kind::Io;
    std::string path;
    std::string detail;  // strerror text, "not a regular file", "is a folder", or the size limit
    std::string message() const;
};

// An outside file open for reading, and its size.
struct RegularFile {
    UniqueFd fd;
    std::uint64_t size = 0;
};

// Opens `path` for reading without ever blocking (a FIFO would wait for a writer for ever) and
// refuses anything but a regular file: "is a folder", "not a regular file" (a FIFO, a device).
// Every read of an outside file starts here.
std::expected<RegularFile, FileError> open_regular_file(const std::filesystem::path& path);

// Reads a whole regular file (opened as open_regular_file does), refusing one larger than `cap`
// bytes before allocating.
std::expected<Bytes, FileError> read_file(const std::filesystem::path& path,
                                          std::uint64_t cap = std::uint64_t{1} << 30);

// The first `limit` bytes of a regular file (all of a shorter one), opened as read_file does.
std::expected<Bytes, FileError> read_file_head(const std::filesystem::path& path,
                                               std::uint64_t limit);

// Whether write_file_atomic flushes the file before renaming it. `Later` is for a batch of files
// whose writer flushes the whole file system once before relying on them.
enum class FileSync { Now, Later };

// Writes "<path>.tmp" with permissions `mode`, flushes it to disk and renames it over `path`, so a
// reader sees the old file or the new one, never a torn one. The player's own state files (profiles,
// key bindings, saves, replays) pass 0600; other outputs keep 0644.
std::expected<void, FileError> write_file_atomic(const std::filesystem::path& path, ByteSpan data,
                                                 unsigned mode = 0644,
                                                 FileSync sync = FileSync::Now);

// Creates `folder` and any missing ancestors with permissions `mode` (the umask still applies);
// folders that exist keep theirs. The player's own data folders pass 0700. An existing path that is
// no folder is an error.
std::expected<void, FileError> create_folders(const std::filesystem::path& folder, unsigned mode = 0755);

}  // namespace vornakel
