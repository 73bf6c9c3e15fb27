// The container of every file of the system's own making: a four-character magic, a u16 version,
// the payload, and a SHA-256 digest of everything before it. Little-endian throughout.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include "core/bytes.hpp"
#include "core/files.hpp"

namespace vornakel {

enum class SealedError { TooShort, BadMagic, BadVersion, TooLarge, BadDigest, Io };

std::string_view sealed_error_text(SealedError e);

struct SealedFile {
    std::uint16_t version = 0;
    Bytes payload;
};

constexpr std::size_t SEALED_OVERHEAD = 4 + 2 + 32;

// magic must be four characters.
Bytes seal(std::string_view magic, std::uint16_t version, ByteSpan payload);

// Checks magic, version range, size cap and digest; a file that fails any of them yields an error
// and no data at all.
std::expected<SealedFile, SealedError> unseal(ByteSpan file, std::string_view magic,
                                              std::uint16_t min_version, std::uint16_t max_version,
                                              std::size_t max_payload);

std::expected<void, FileError> write_sealed(const std::filesystem::path& path, std::string_view magic,
                                            std::uint16_t version, ByteSpan payload,
                                            unsigned mode = 0644);

std::expected<SealedFile, SealedError> read_sealed(const std::filesystem::path& path,
                                                   std::string_view magic, std::uint16_t min_version,
                                                   std::uint16_t max_version, std::size_t max_payload);

}  // namespace vornakel
