// Whole-file reads with a size cap, and atomic replacement of files of the system's own making.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "core/bytes.hpp"

namespace vornakel {

struct FileError {
    enum class Kind { NotFound, Io, TooLarge };
    Kind kind = Kind::Io;
    std::string path;
    std::string detail;  // strerror text, or the size limit
    std::string message() const;
};

// Reads a whole regular file, refusing one larger than `cap` bytes before allocating.
std::expected<Bytes, FileError> read_file(const std::filesystem::path& path,
                                          std::uint64_t cap = std::uint64_t{1} << 30);

// Writes "<path>.tmp" with permissions `mode`, flushes it to disk and renames it over `path`, so a
// reader sees the old file or the new one, never a torn one. The player's own state files (profiles,
// key bindings, saves, replays) pass 0600; other outputs keep 0644.
std::expected<void, FileError> write_file_atomic(const std::filesystem::path& path, ByteSpan data,
                                                 unsigned mode = 0644);

}  // namespace vornakel
