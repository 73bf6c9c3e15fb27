// Helpers shared by the retail readers; not part of the module's interface.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/files.hpp"

#include "core/bytes.hpp"
#include "retail.hpp"

namespace vornakel::retail::detail {

bool is_hex_digit(char c);
bool is_space(char c);
std::string_view trim(std::string_view s);
bool valid_utf8(std::string_view s);
// Replaces each invalid sequence by U+FFFD.
std::string utf8_lossy(std::string_view s);
std::string_view as_text(ByteSpan b);
// Position of the first "BLTE" in `b` at or after `from`, or npos.
std::size_t find_magic(ByteSpan b, std::size_t from = 0);
// Asks the kernel for huge pages over a large, not yet touched allocation (a hint only).
void prefer_huge_pages(const void* data, std::size_t bytes);
// Io errors that name the file or folder they are about: "<path>: <system text>".
RetailError io_error(const std::filesystem::path& path, const std::error_code& ec);
RetailError io_errno(const std::filesystem::path& path, int err);
// open_regular_file, its failure as Io "<path>: <what went wrong>".
RetailResult<RegularFile> open_regular(const std::filesystem::path& path);
// Reads a whole regular file as bytes; failures become Io with the path and the system's text.
RetailResult<Bytes> read_bytes(const std::filesystem::path& path, std::uint64_t cap);
// Reads a whole file that must be valid UTF-8.
RetailResult<std::string> read_text(const std::filesystem::path& path, std::uint64_t cap);

}  // namespace vornakel::retail::detail
