// The retail storage of an installed game: its build info, build configuration, local indexes,
// archives, ENCODING and ROOT manifests and BLTE containers, and `RetailInstall`, the opened
// installation that reads any game file by its logical path ("arr/units.dat", ...).
//
// Usage:
//     auto install = vornakel::RetailInstall::open("/games/Quellmark");
//     if (!install) report(install.error().message());
//     auto bytes = install->read_by_path("rez/stat_txt.tbl");   // std::expected<Bytes, RetailError>
//
// Every reader here returns its failure as a `RetailError`; nothing prints or ends the process.
// A `RetailInstall` belongs to one thread: reads fill its archive cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/bytes.hpp"
#include "core/unique_fd.hpp"

namespace vornakel {

struct GameData;

// The error of every retail storage reader. Callers report it by `message()`.
struct RetailError {
    enum Kind : std::uint8_t {
        Io,           // the operating system or the zlib decompressor failed
        Missing,      // a file, key or manifest is absent
        Bad,          // malformed data
        Unsupported,  // well-formed data this reader does not handle
    };
    Kind kind = Io;
    std::string text;

    // "I/O error: ...", "missing retail file: ...", "bad retail format: ...",
    // "unsupported retail format: ...".
    std::string message() const;
    bool operator==(const RetailError&) const = default;

    static RetailError io(std::string t) { return {Io, std::move(t)}; }
    static RetailError missing(std::string t) { return {Missing, std::move(t)}; }
    static RetailError bad(std::string t) { return {Bad, std::move(t)}; }
    static RetailError unsupported(std::string t) { return {Unsupported, std::move(t)}; }
};

template <typename T>
using RetailResult = std::expected<T, RetailError>;

namespace retail {

using Key16 = std::array<std::uint8_t, 16>;  // content key or encoded key
using Key9 = std::array<std::uint8_t, 9>;    // the indexed prefix of an encoded key

// Where one stored record lies: the file "data.NNN" (at least three digits) of the data folder.
struct StorageLocation {
    std::uint16_t archive = 0;
    std::uint64_t offset = 0;
    std::uint32_t size = 0;  // record length, the archive's record header included
    bool operator==(const StorageLocation&) const = default;
};

// Encoded-key prefix -> record location. An open-addressing table: it holds one entry per record
// of the storage (millions), so each entry is a flat 24-byte slot.
class LocalIndex {
public:
    std::optional<StorageLocation> find(const Key9& key) const;
    // Replaces the location of a key already present.
    void insert_or_assign(const Key9& key, const StorageLocation& loc);
    void reserve(std::size_t entries);
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

private:
    struct Slot {
        std::uint64_t head = 0;  // key bytes 0-7, then byte 8: compared as two integers
        std::uint8_t tail = 0;
        std::uint8_t used = 0;
        std::uint16_t archive = 0;
        std::uint32_t size = 0;
        std::uint64_t offset = 0;
    };
    std::size_t slot_of(std::uint64_t head, std::uint8_t tail) const;
    void grow(std::size_t capacity);

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

struct BuildConfig {
    std::optional<std::string> encoding;  // encoded key of the ENCODING manifest, lower-case hex
    std::optional<std::string> root;      // content key of the ROOT manifest, lower-case hex
};

// One content key of the ENCODING manifest.
struct EncodingEntry {
    std::vector<Key16> ekeys;  // in manifest order
    std::uint32_t size = 0;    // decoded size the manifest states
};

struct Key16Hash {
    std::size_t operator()(const Key16& k) const noexcept;
};
using EncodingMap = std::unordered_map<Key16, EncodingEntry, Key16Hash>;
using PathMap = std::unordered_map<std::string, Key16>;  // normalised logical path -> content key

// Largest decoded output a BLTE container may produce, and largest inflate ratio a zlib stream
// can reach; stated sizes beyond either are refused before anything is allocated.
inline constexpr std::uint64_t MAX_DECODED_SIZE = std::uint64_t{1} << 30;
inline constexpr std::uint64_t MAX_INFLATE_RATIO = 1032;
// Largest stored record: the largest decoded file with room for its framing. An index entry
// naming a longer one is damaged and refused before anything is allocated.
inline constexpr std::uint64_t MAX_RECORD_SIZE = MAX_DECODED_SIZE + (MAX_DECODED_SIZE >> 4);

// Whether an error only says the storage does not hold the file in a usable form (absent from a
// manifest or the local index, or in a frame form this reader cannot decode), as opposed to a
// read fault or damaged data.
bool is_absent(const RetailError& e);
// For readers that leave out what they cannot read: keeps in `*fault` (when `fault` is given and
// holds nothing yet) an error that is not `is_absent`, as "<path>: <text>", so a caller that
// must not ignore read faults (the cache builder) can stop.
void note_fault(std::optional<RetailError>* fault, std::string_view path, const RetailError& e);

// --- text helpers ---
// 32 lower-case hexadecimal digits.
std::string hex(const Key16& key);
// Exactly 32 hexadecimal digits, either case; anything else gives nothing.
std::optional<Key16> parse_key(std::string_view text);
// '\' becomes '/', A-Z become a-z; nothing else changes (same length in bytes).
std::string normalise(std::string_view path);
// The whitespace-separated tokens that are exactly 32 hex digits, in order, in lower case.
std::vector<std::string> hex_tokens(std::string_view text);

// --- build info and build configuration ---
// The build key of ".build.info" in the installation folder, trimmed, case kept.
RetailResult<std::string> read_build_key(const std::filesystem::path& install_dir);
// Parses the text of ".build.info" (the part of read_build_key after the file read).
RetailResult<std::string> parse_build_info(std::string_view text);
// Reads the build configuration named by `build_key` below "Data/config"; when neither the key's
// own name nor its lower-case name exists, the first file of the folder that mentions both
// "encoding" and "root".
RetailResult<BuildConfig> read_build_config(const std::filesystem::path& install_dir,
                                            std::string_view build_key);
// Parsing never fails: unusable lines are skipped.
BuildConfig parse_build_config(std::string_view text);
// Depth-first walk following symbolic links; folders are entered once each (by device and
// inode), so a link cycle ends the walk. Every non-folder entry goes to `visit`.
void walk(const std::filesystem::path& folder,
          const std::function<void(const std::filesystem::path&)>& visit);
std::optional<std::string> find_build_config_text(const std::filesystem::path& config_dir);

// --- local indexes ---
// The newest ".idx" file of each bucket in "Data/data", read in ascending bucket order (a later
// bucket's entry replaces an earlier one of the same key).
RetailResult<LocalIndex> read_local_indexes(const std::filesystem::path& install_dir);
// Adds the entries of one index file to `out`; `name` is the path shown in errors.
RetailResult<void> parse_local_index(ByteSpan file, std::string_view name, LocalIndex& out);

// --- BLTE ---
// Decodes the container that starts at the first "BLTE" in `data` (a record header before it is
// skipped). Frame-table containers must decode each frame to exactly its stated size.
RetailResult<Bytes> blte_decode(ByteSpan data);
// Appends one frame ('N' raw, 'Z' zlib) to `out`. `stated_size` is the frame's decoded size when
// the container states it: the output must be exactly that long.
RetailResult<void> decode_frame(ByteSpan frame, Bytes& out,
                                std::optional<std::uint32_t> stated_size = std::nullopt);

// --- manifests ---
// Adds the content-key pages of a decoded ENCODING manifest to `out` (a later entry of the same
// key replaces an earlier one). On an entry error, the entries before it stay in `out`.
RetailResult<void> parse_encoding_manifest(ByteSpan data, EncodingMap& out);
// Adds "path|key" lines of a decoded ROOT manifest to `out`; fails when `out` stays empty.
RetailResult<void> parse_root_manifest(ByteSpan data, PathMap& out);
// Largest slice the last-resort ENCODING search decodes from each "BLTE" it finds.
inline constexpr std::size_t ENCODING_SCAN_SLICE = 4 * 1024 * 1024;

// A read-only file kept open for repeated positioned reads.
class ArchiveFile {
public:
    ArchiveFile() = default;
    // Regular files only, opened without blocking: a FIFO named like an archive must not hang.
    static RetailResult<ArchiveFile> open(const std::filesystem::path& path);

    std::uint64_t size() const { return size_; }
    // Reads exactly `size` bytes at `offset`. A record past the end of the file ("<path>: failed
    // to fill whole buffer") or longer than MAX_RECORD_SIZE is refused before anything is
    // allocated.
    RetailResult<Bytes> read_at(std::uint64_t offset, std::uint32_t size) const;

private:
    UniqueFd fd_;
    std::uint64_t size_ = 0;
    std::string path_;  // named in errors
};

// "data." plus the archive number, at least three digits.
std::string archive_name(std::uint16_t archive);

}  // namespace retail

struct RetailMap;  // mpq.hpp
struct MapSound;   // mpq.hpp
struct AssetReport;  // asset_cache.hpp
namespace retail {
class AssetProgress;  // asset_cache.hpp
}

// An opened retail installation. Made only by `open`; afterwards read-only except for the archive
// cache (and `locale`, which start-up sets). Use from one thread only.
class RetailInstall {
public:
    // Reads the build key, build configuration and local indexes of `folder`, then fetches and
    // parses the ENCODING and ROOT manifests (with their fallbacks). Fails with the first error.
    static RetailResult<RetailInstall> open(const std::filesystem::path& folder);

    // --- reads by logical path (compared normalised: '\' == '/', ASCII case ignored) ---
    // The file's decoded bytes; a path the ROOT manifest lacks is Missing with the path as given.
    RetailResult<Bytes> read_by_path(std::string_view path) const;
    // read_by_path with every error dropped.
    std::optional<Bytes> read(std::string_view path) const;
    // read_by_path whose bytes must also hash (MD5) to the content key the ROOT manifest lists,
    // trying the next encoded key on a mismatch. A fault (read error, damaged data, mismatch) is
    // reported as "<path>: <what went wrong>"; an absent file as read_by_path reports it.
    RetailResult<Bytes> read_verified(std::string_view path) const;
    // Whether the ROOT manifest lists the path; touches no file.
    bool contains(std::string_view path) const;
    // Every listed path beginning with the normalised prefix and ending with the lower-cased
    // suffix, normalised, in ascending byte order.
    std::vector<std::string> list(std::string_view prefix, std::string_view suffix) const;
    // "locales/<locale>/assets/<rel>" when listed (or the locale is "enus"), else the English copy.
    std::string localized_path(std::string_view rel) const;
    // The same choice for a folder: the locale's folder when any listed path begins with it.
    std::string localized_dir(std::string_view rel) const;

    // --- game data ---
    // The game tables, the string table (localized when the locale has one) and the scripts,
    // loaded once at start-up; the error is the display text of the first failure.
    std::expected<std::shared_ptr<const GameData>, std::string> game_data() const;

    // --- reads by key ---
    RetailResult<Bytes> read_encoded_bytes(const retail::Key16& ekey) const;
    RetailResult<Bytes> read_encoded(std::string_view ekey_hex) const;  // "bad EKey" unless 32 hex
    RetailResult<Bytes> read_by_ckey_bytes(const retail::Key16& ckey) const;
    RetailResult<Bytes> read_by_ckey(std::string_view ckey_hex) const;  // "bad CKey" unless 32 hex

    // --- scenario archives below "Maps" (mpq.hpp) ---
    // Every ".qmm"/".qmx" archive, sorted by relative path; never fails.
    std::vector<RetailMap> maps() const;
    // The archive's scenario file, or the archive's open error, or Missing "<archive>: scenario.chk".
    RetailResult<Bytes> read_map(const std::filesystem::path& archive) const;
    // The WAV files the scenario's strings name, in first-mention order; never fails.
    std::vector<MapSound> map_sounds(const std::filesystem::path& archive, ByteSpan scenario) const;

    // --- the asset cache (asset_cache.hpp) ---
    // Builds or refreshes the cache tree under `folder`; files there are overwritten in place and
    // nothing is deleted. Stops at the first fatal error; writes no stamp.
    RetailResult<AssetReport> materialize(const std::filesystem::path& folder,
                                          retail::AssetProgress* progress = nullptr) const;

    // --- steps of the open sequence ---
    RetailResult<void> parse_encoding(ByteSpan data) { return retail::parse_encoding_manifest(data, encoding); }
    RetailResult<void> parse_root(ByteSpan data) { return retail::parse_root_manifest(data, paths); }
    // The last resort when the ENCODING manifest is not reachable through the index: the first
    // "BLTE" container in the "data.*" files (ascending name order) that decodes to "EN...".
    // Archives are scanned in windows, never read whole.
    static RetailResult<Bytes> find_encoding_manifest(const std::filesystem::path& data_dir);

    std::filesystem::path root;      // the installation folder as given
    std::filesystem::path data_dir;  // root / "Data" / "data"
    std::string locale = "enus";
    retail::LocalIndex index;
    retail::EncodingMap encoding;
    retail::PathMap paths;
    std::string build_key;
    std::string encoding_key;  // 32 hex digits
    std::string root_key;      // 32 hex digits

private:
    RetailInstall() = default;
    RetailResult<Bytes> read_ckey(const retail::Key16& ckey, bool verify) const;
    // Archive number -> open file, filled on first use; closed with the record.
    mutable std::unordered_map<std::uint16_t, retail::ArchiveFile> archives_;
};

}  // namespace vornakel
