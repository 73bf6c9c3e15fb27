// Opening an archive and reading a named file out of it.
#include <algorithm>

#include <fmt/format.h>

#include "core/files.hpp"
#include "mpq.hpp"

namespace vornakel::retail {

namespace {

constexpr std::uint8_t MPQ_MAGIC[4] = {0x4D, 0x50, 0x51, 0x1A};
constexpr std::size_t HEADER_SIZE = 32;
constexpr std::size_t ENTRY_SIZE = 16;
constexpr std::uint32_t EMPTY_SLOT = 0xFFFFFFFFu;
// The largest shift that fits: 512 is 2^9, so 54 gives 2^63, while 55 would push the only set bit
// out of 64 bits and leave a sector size of 0.
constexpr unsigned MAX_SECTOR_SHIFT = 54;

std::uint32_t load_u32le(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// A decrypted copy of one table: `count` entries of 16 bytes at `pos`.
Bytes read_table(const Bytes& data, std::size_t pos, std::size_t count, std::uint32_t key) {
    // The range is not checked here: from_bytes compares both tables with the size of `data`
    // beforehand. Working on a copy leaves `data` itself encrypted.
    Bytes table(data.begin() + static_cast<std::ptrdiff_t>(pos),
                data.begin() + static_cast<std::ptrdiff_t>(pos + count * ENTRY_SIZE));
    mpq_decrypt(table, key);
    return table;
}

}  // namespace

RetailResult<MpqArchive> MpqArchive::open(const std::filesystem::path& path) {
    // The size is checked before anything is allocated; an archive too large to be a map is
    // damaged, not unreadable.
    auto data = vornakel::read_file(path, MPQ_MAX_ARCHIVE_SIZE);
    if (!data && data.error().kind == FileError::Kind::TooLarge)
        return std::unexpected(RetailError::bad(data.error().message()));
    if (!data)
        return std::unexpected(RetailError::io(data.error().message()));
    return from_bytes(std::move(*data), path.string());
}

RetailResult<MpqArchive> MpqArchive::from_bytes(Bytes data, std::string_view path) {
    // The first match at any offset counts, so an archive may follow other data. Table and file
    // offsets are relative to this point, which is why it is kept in header_offset_.
    auto found = std::search(data.begin(), data.end(), std::begin(MPQ_MAGIC), std::end(MPQ_MAGIC));
    if (found == data.end())
        return std::unexpected(RetailError::bad(fmt::format("{}: no MPQ header", path)));
    std::size_t at = static_cast<std::size_t>(found - data.begin());
    if (data.size() - at < HEADER_SIZE)
        return std::unexpected(RetailError::bad("short MPQ header"));

    // Skips the magic and the two words after it. The fields must be read in this order and take 2
    // + 2 + 4 * 4 = 20 bytes, the rest of the header.
    ByteReader r(ByteSpan(data).subspan(at + 12, HEADER_SIZE - 12));
    // The header is known to hold all 32 bytes, so none of these reads can fail.
    std::uint16_t version = r.u16le().value_or(0);
    std::uint16_t shift = r.u16le().value_or(0);
    std::uint32_t hash_offset = r.u32le().value_or(0);
    std::uint32_t block_offset = r.u32le().value_or(0);
    std::uint64_t hash_count = r.u32le().value_or(0);
    std::uint64_t block_count = r.u32le().value_or(0);
    if (version > 3)
        return std::unexpected(RetailError::unsupported(fmt::format("{}: MPQ version {}", path, version)));
    // A hash table that starts before the block table is cut to the entries that fit between them:
    // offsets 0x1000 and 0x1100 leave room for 256 / 16 = 16, even if the header states more.
    if (hash_offset < block_offset)
        hash_count = std::min<std::uint64_t>(hash_count, (block_offset - hash_offset) / ENTRY_SIZE);

    // Summed in 64 bits, because an offset plus count * 16 can exceed 32 bits and a wrapped sum
    // would slip through the range test below.
    std::uint64_t hash_pos = std::uint64_t{at} + hash_offset;
    std::uint64_t block_pos = std::uint64_t{at} + block_offset;
    if (hash_pos + hash_count * ENTRY_SIZE > data.size() ||
        block_pos + block_count * ENTRY_SIZE > data.size())
        return std::unexpected(RetailError::bad("MPQ tables out of range"));

    MpqArchive a;
    a.header_offset_ = at;
    a.sector_shift_ = shift;
    Bytes hashes = read_table(data, hash_pos, hash_count, MPQ_HASH_TABLE_KEY);
    a.hashes_.reserve(hash_count);
    for (std::size_t i = 0; i < hash_count; ++i) {
        const std::uint8_t* e = hashes.data() + i * ENTRY_SIZE;
        a.hashes_.push_back({load_u32le(e), load_u32le(e + 4), load_u32le(e + 12)});
    }
    Bytes blocks = read_table(data, block_pos, block_count, MPQ_BLOCK_TABLE_KEY);
    a.blocks_.reserve(block_count);
    for (std::size_t i = 0; i < block_count; ++i) {
        const std::uint8_t* e = blocks.data() + i * ENTRY_SIZE;
        a.blocks_.push_back({load_u32le(e), load_u32le(e + 4), load_u32le(e + 8), load_u32le(e + 12)});
    }
    a.data_ = std::move(data);
    return a;
}

std::optional<Bytes> MpqArchive::read_file(std::string_view name) const {
    if (hashes_.empty())
        return std::nullopt;
    std::string key_name(name);
    std::replace(key_name.begin(), key_name.end(), '/', '\\');

    // Probe from the name's start slot; an empty slot or a full round ends the search.
    std::size_t count = hashes_.size();
    std::size_t mask = count - 1;
    // The slots hold no names: two hashes of different types stand in for the name, and a third
    // picks the slot where probing starts.
    std::uint32_t h1 = mpq_hash(key_name, 1);
    std::uint32_t h2 = mpq_hash(key_name, 2);
    std::size_t slot = mpq_hash(key_name, 0) & mask;
    const MpqHash* match = nullptr;
    for (std::size_t probes = 0; probes < count; ++probes, slot = (slot + 1) & mask) {
        const MpqHash& h = hashes_[slot];
        if (h.block == EMPTY_SLOT)
            return std::nullopt;
        if (h.name1 == h1 && h.name2 == h2) {
            match = &h;
            break;
        }
    }
    // A matching slot can still carry an index past the block table; that counts as a missing
    // file.
    if (!match || match->block >= blocks_.size())
        return std::nullopt;
    const MpqBlock& b = blocks_[match->block];
    if (!(b.flags & MPQ_FILE_EXISTS))
        return std::nullopt;

    std::uint64_t start = std::uint64_t{header_offset_} + b.offset;
    if (start + b.stored_size > data_.size())
        return std::nullopt;
    // Refuse absurd sizes before allocating anything for them.
    std::uint64_t file_size = b.file_size;
    if (file_size > MPQ_MAX_FILE_SIZE || file_size > std::uint64_t{b.stored_size} * MAX_INFLATE_RATIO)
        return std::nullopt;

    // Decryption works in place, so it gets a copy; data_ stays as loaded and the same file can be
    // read again.
    Bytes stored(data_.begin() + static_cast<std::ptrdiff_t>(start),
                 data_.begin() + static_cast<std::ptrdiff_t>(start + b.stored_size));
    bool encrypted = b.flags & MPQ_FILE_ENCRYPTED;
    std::uint32_t key = 0;
    if (encrypted) {
        // Only the part after the last backslash makes the key: "queledit\scenario.chk" is keyed
        // by "scenario.chk", and a name without a backslash is used whole.
        std::size_t cut = key_name.rfind('\\');
        key = mpq_hash(std::string_view(key_name).substr(cut == std::string::npos ? 0 : cut + 1), 3);
        // Takes the offset as the block table states it, without header_offset_, so the key does
        // not depend on where the archive starts in the data.
        if (b.flags & MPQ_FILE_ADJUSTED_KEY)
            key = (key + b.offset) ^ b.file_size;
    }
    bool single = b.flags & MPQ_FILE_SINGLE_UNIT;
    std::uint32_t compression = b.flags & (MPQ_FILE_COMPRESSED | MPQ_FILE_IMPLODED);
    // False when both bits are set; such data goes to decompress_sector.
    bool imploded = compression == MPQ_FILE_IMPLODED;

    auto sector_size = [&]() -> std::optional<std::uint64_t> {
        if (sector_shift_ > MAX_SECTOR_SHIFT)
            return std::nullopt;
        return std::uint64_t{512} << sector_shift_;
    };

    if (compression == 0) {
        if (encrypted) {
            if (single) {
                mpq_decrypt(stored, key);
            } else {
                auto ss = sector_size();
                if (!ss)
                    return std::nullopt;
                std::uint32_t k = key;
                // Each sector is a cipher run of its own with a key one higher than the last, so
                // the data cannot be decrypted in one go. With 4096-byte sectors, 10000 stored
                // bytes are split into 4096, 4096 and 1808 under key, key + 1 and key + 2.
                for (std::uint64_t pos = 0; pos < stored.size(); pos += *ss, ++k) {
                    std::uint64_t n = std::min<std::uint64_t>(*ss, stored.size() - pos);
                    mpq_decrypt(std::span(stored).subspan(pos, n), k);
                }
            }
        }
        // Stored data shorter than the file would be a truncated file.
        if (stored.size() < file_size)
            return std::nullopt;
        stored.resize(file_size);
        return stored;
    }

    if (single) {
        if (encrypted)
            mpq_decrypt(stored, key);
        // Equal sizes mean the data was stored as it is despite the compression flag, so it must
        // not reach a decoder.
        if (stored.size() == file_size)
            return stored;
        Bytes out;
        out.reserve(file_size);
        bool ok = imploded ? explode_sector(stored, file_size, out)
                           : decompress_sector(stored, file_size, out);
        if (!ok)
            return std::nullopt;
        return out;
    }

    auto ss = sector_size();
    if (!ss)
        return std::nullopt;
    // Rounds up: 10000 bytes in 4096-byte sectors make 3 sectors. The table holds one more offset
    // to mark the end of the last sector, here 4 * 4 = 16 bytes.
    std::uint64_t sectors = (file_size + *ss - 1) / *ss;
    std::uint64_t table_size = 4 * (sectors + 1);
    if (stored.size() < table_size)
        return std::nullopt;
    std::vector<std::uint32_t> offsets(sectors + 1);
    {
        Bytes table(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(table_size));
        // The table uses the key just below that of sector 0; for a key of 0 the unsigned
        // subtraction wraps to FFFFFFFF.
        if (encrypted)
            mpq_decrypt(table, key - 1);
        for (std::size_t i = 0; i <= sectors; ++i)
            offsets[i] = load_u32le(table.data() + 4 * i);
    }
    Bytes out;
    out.reserve(file_size);
    Bytes piece;
    for (std::size_t i = 0; i < sectors; ++i) {
        std::uint32_t from = offsets[i];
        std::uint32_t to = offsets[i + 1];
        // Offsets count from the start of the stored data, table included. Together the two tests
        // also keep `from` in bounds, which the copy below relies on.
        if (to < from || to > stored.size())
            return std::nullopt;
        // A full sector except at the end of the file: the third sector of 10000 bytes expects
        // 10000 - 8192 = 1808.
        std::size_t expected = static_cast<std::size_t>(std::min<std::uint64_t>(*ss, file_size - out.size()));
        piece.assign(stored.begin() + from, stored.begin() + to);
        if (encrypted)
            mpq_decrypt(piece, key + static_cast<std::uint32_t>(i));
        bool ok;
        // Compression is settled sector by sector: a piece as long as its expected output is taken
        // as stored and copied.
        if (piece.size() == expected) {
            out.insert(out.end(), piece.begin(), piece.end());
            ok = true;
        } else {
            ok = imploded ? explode_sector(piece, expected, out)
                          : decompress_sector(piece, expected, out);
        }
        if (!ok)
            return std::nullopt;
    }
    out.resize(file_size);
    return out;
}

}  // namespace vornakel::retail
