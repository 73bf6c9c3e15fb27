// Scenario archives: the MPQ subset classic maps use (format versions 0 to 3 with 32-bit table
// offsets, encrypted hash and block tables, optionally encrypted files, sectors stored, zlib
// compressed or imploded with the DCL).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "retail.hpp"

namespace vornakel::retail {

// One slot of the hash table, decrypted.
struct MpqHash {
    std::uint32_t name1 = 0;
    std::uint32_t name2 = 0;
    std::uint32_t block = 0;  // index into the block table; FFFFFFFF marks an empty slot
};

// One entry of the block table, decrypted.
struct MpqBlock {
    std::uint32_t offset = 0;  // from the header
    std::uint32_t stored_size = 0;
    std::uint32_t file_size = 0;
    std::uint32_t flags = 0;
};

inline constexpr std::uint32_t MPQ_FILE_EXISTS = 0x80000000u;
inline constexpr std::uint32_t MPQ_FILE_SINGLE_UNIT = 0x01000000u;
inline constexpr std::uint32_t MPQ_FILE_ADJUSTED_KEY = 0x00020000u;
inline constexpr std::uint32_t MPQ_FILE_ENCRYPTED = 0x00010000u;
inline constexpr std::uint32_t MPQ_FILE_COMPRESSED = 0x00000200u;
inline constexpr std::uint32_t MPQ_FILE_IMPLODED = 0x00000100u;

inline constexpr std::uint32_t MPQ_HASH_TABLE_KEY = 0xC3AF3770u;
inline constexpr std::uint32_t MPQ_BLOCK_TABLE_KEY = 0xEC83B3A3u;

// Largest file an archive may state; larger ones are refused before anything is allocated.
inline constexpr std::uint64_t MPQ_MAX_FILE_SIZE = std::uint64_t{256} << 20;
// Largest archive file read into memory.
inline constexpr std::uint64_t MPQ_MAX_ARCHIVE_SIZE = std::uint64_t{1} << 30;

class MpqArchive {
public:
    // Reads the whole archive and its two tables.
    [[nodiscard]] static RetailResult<MpqArchive> open(const std::filesystem::path& path);
    // The same over bytes already in memory; `path` only names the archive in errors.
    [[nodiscard]] static RetailResult<MpqArchive> from_bytes(Bytes data,
                                                                         std::string_view path);

    // The named file's bytes, or nothing when it is missing or cannot be read for any reason.
    // Lookup ignores ASCII case and treats "/" as "\".
    [[nodiscard]] std::optional<Bytes> read_file(std::string_view name) const;

    std::size_t header_offset() const { return header_offset_; }
    std::uint16_t sector_shift() const { return sector_shift_; }
    const std::vector<MpqHash>& hashes() const { return hashes_; }
    const std::vector<MpqBlock>& blocks() const { return blocks_; }

private:
    Bytes data_;
    std::size_t header_offset_ = 0;
    std::uint16_t sector_shift_ = 0;
    std::vector<MpqHash> hashes_;
    std::vector<MpqBlock> blocks_;
};

// The MPQ string hash of `name` (ASCII letters upper-cased first); type 0 gives the hash-table
// start slot, types 1 and 2 the two name hashes, type 3 a file key.
[[nodiscard]] std::uint32_t mpq_hash(std::string_view name, unsigned type);
// Decrypts whole little-endian words in place; trailing bytes of a length not divisible by 4
// stay as they are.
void mpq_decrypt(std::span<std::uint8_t> data, std::uint32_t key);
// Decodes one compressed sector of `expected` bytes and appends it to `out`. Fails (leaving `out`
// as it was) on an unknown compression, a decoder error, or fewer bytes than expected.
[[nodiscard]] bool decompress_sector(ByteSpan sector, std::size_t expected, Bytes& out);
// Explodes a DCL stream of `expected` bytes and appends them to `out`; fails (leaving `out` as it
// was) unless the stream decodes cleanly to at least that many bytes.
[[nodiscard]] bool explode_sector(ByteSpan data, std::size_t expected, Bytes& out);

}  // namespace vornakel::retail

// ---- Scenario archives of an installation ------------------------------------------------------

namespace vornakel {

// One archive found below the installation's "Maps" folder.
struct RetailMap {
    std::filesystem::path path;      // installation folder / "Maps" / rel_path
    std::filesystem::path rel_path;  // below "Maps", with its subfolders; the sort key
    std::string stem;                // file name without its extension; "map" when not UTF-8
    bool operator==(const RetailMap&) const = default;
};

// A sound a scenario names: "<lower-case stem>.wav" and the bytes read from the archive.
struct MapSound {
    std::string name;
    Bytes data;
    bool operator==(const MapSound&) const = default;
};

}  // namespace vornakel

namespace vornakel::retail {

// Every ".qmm" and ".qmx" archive (extension in any case) below `install_root`/"Maps", sorted by
// `rel_path` component by component. Folders and entries that cannot be read are left out.
std::vector<RetailMap> list_maps(const std::filesystem::path& install_root);
// The archive's "queledit\scenario.chk"; open errors pass through (Io for a file that cannot be
// read, naming it), a missing or unreadable scenario is Missing "<archive>: scenario.chk".
[[nodiscard]] RetailResult<Bytes> read_map(const std::filesystem::path& archive);
// The same from an archive already open; `path` names it in the error.
[[nodiscard]] RetailResult<Bytes> scenario_of(const MpqArchive& archive,
                                              const std::filesystem::path& path);
// The WAV files the strings name, in first-mention order, one per lower-case file name; names
// the archive lacks (or an archive that does not open) just give fewer sounds.
std::vector<MapSound> map_sounds_for_strings(const std::filesystem::path& archive,
                                             const std::vector<std::string>& strings);
// The same from an archive already open: a string that trimmed ends in ".wav" (any case) names
// the archive file of that name, cached as its lower-case stem + ".wav".
std::vector<MapSound> sounds_named_in(const MpqArchive& archive, const std::vector<std::string>& strings);
// The sounds the strings of `scenario` (the bytes read_map returned) name; a scenario that does
// not parse gives none.
std::vector<MapSound> map_sounds(const std::filesystem::path& archive, ByteSpan scenario);
std::vector<MapSound> map_sounds_in(const MpqArchive& archive, ByteSpan scenario);

}  // namespace vornakel::retail
