// The local index files "Data/data/BBVVVVVVVV.idx" and the table they fill.
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "core/result.hpp"
#include "retail.hpp"
#include "retail/internal.hpp"

namespace vornakel::retail {

namespace {

std::uint64_t head_of(const Key9& k) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | k[static_cast<std::size_t>(i)];
    return v;
}

std::uint64_t mix(std::uint64_t head, std::uint8_t tail) {
    std::uint64_t v = head ^ (std::uint64_t{tail} << 56 | tail);
    v ^= v >> 33;
    v *= 0xFF51AFD7ED558CCDull;
    v ^= v >> 33;
    v *= 0xC4CEB9FE1A85EC53ull;
    return v ^ (v >> 33);
}

constexpr std::size_t MIN_SLOTS = 16;

}  // namespace

std::size_t LocalIndex::slot_of(std::uint64_t head, std::uint8_t tail) const {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(mix(head, tail)) & mask;
    while (slots_[i].used && (slots_[i].head != head || slots_[i].tail != tail))
        i = (i + 1) & mask;
    return i;
}

std::optional<StorageLocation> LocalIndex::find(const Key9& key) const {
    if (slots_.empty())
        return std::nullopt;
    const Slot& s = slots_[slot_of(head_of(key), key[8])];
    if (!s.used)
        return std::nullopt;
    return StorageLocation{s.archive, s.offset, s.size};
}

void LocalIndex::grow(std::size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    for (const Slot& s : old) {
        if (s.used)
            slots_[slot_of(s.head, s.tail)] = s;
    }
}

void LocalIndex::reserve(std::size_t entries) {
    // Kept at most 3/4 full so probe runs stay short.
    std::size_t want = std::bit_ceil(std::max(MIN_SLOTS, entries + entries / 3 + 1));
    if (want > slots_.size())
        grow(want);
}

void LocalIndex::insert_or_assign(const Key9& key, const StorageLocation& loc) {
    if ((count_ + 1) * 4 > slots_.size() * 3)
        grow(std::max(MIN_SLOTS, slots_.size() * 2));
    std::uint64_t head = head_of(key);
    Slot& s = slots_[slot_of(head, key[8])];
    if (!s.used) {
        s.used = 1;
        s.head = head;
        s.tail = key[8];
        ++count_;
    }
    s.archive = loc.archive;
    s.offset = loc.offset;
    s.size = loc.size;
}

namespace {

constexpr std::size_t IDX_HEADER = 40;
constexpr std::size_t IDX_ENTRY = 18;
// Index files are a few MiB; an entry block beyond this is damaged, not large.
constexpr std::uint64_t IDX_BLOCK_CAP = 1ull << 30;

struct IndexHeader {
    std::uint32_t block = 0;  // entry block length L
    unsigned bits = 0;        // offset bit count
};

// Checks the 40-byte header (fewer bytes when the file is shorter) of an index file of
// `file_size` bytes, in the order the errors are reported.
RetailResult<IndexHeader> check_header(ByteSpan header, std::uint64_t file_size, std::string_view name) {
    if (header.size() < IDX_HEADER)
        return std::unexpected(RetailError::bad(fmt::format("{}: short idx", name)));
    ByteReader r(header);
    auto field = [&](std::size_t pos, auto read) {
        (void)r.seek(pos);
        return *(r.*read)();  // inside the checked 40-byte header
    };
    std::uint32_t marker = field(0, &ByteReader::u32le);
    if (marker != 16)
        return std::unexpected(RetailError::unsupported(fmt::format("{}: index header v1", name)));
    std::uint16_t revision = field(8, &ByteReader::u16le);
    if (revision != 7)
        return std::unexpected(
            RetailError::unsupported(fmt::format("{}: index revision {}", name, revision)));
    std::uint8_t size_len = field(12, &ByteReader::u8);
    std::uint8_t loc_len = field(13, &ByteReader::u8);
    std::uint8_t key_len = field(14, &ByteReader::u8);
    if (size_len != 4 || loc_len != 5 || key_len != 9)
        return std::unexpected(RetailError::bad(fmt::format("{}: unexpected index field sizes", name)));
    IndexHeader h;
    h.bits = field(15, &ByteReader::u8) & 0x3F;
    h.block = field(32, &ByteReader::u32le);
    if (file_size - IDX_HEADER < h.block || h.block > IDX_BLOCK_CAP)
        return std::unexpected(RetailError::bad(fmt::format("{}: bad entry block", name)));
    return h;
}

// Inserts whole 18-byte entries; `entries` holds a multiple of 18 bytes.
void insert_entries(ByteSpan entries, unsigned bits, LocalIndex& out) {
    // offset bits beyond 40 keep the whole location as the offset and leave archive 0
    std::uint64_t offset_mask = bits >= 40 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    for (std::size_t pos = 0; pos + IDX_ENTRY <= entries.size(); pos += IDX_ENTRY) {
        ByteReader e(entries.subspan(pos, IDX_ENTRY));
        Key9 key;
        auto kb = *e.bytes(9);
        std::copy(kb.begin(), kb.end(), key.begin());
        std::uint64_t v = *e.u40be();
        std::uint32_t size = *e.u32le();
        StorageLocation loc;
        loc.archive = static_cast<std::uint16_t>(bits >= 40 ? 0 : v >> bits);
        loc.offset = v & offset_mask;
        loc.size = size;
        out.insert_or_assign(key, loc);
    }
}

}  // namespace

RetailResult<void> parse_local_index(ByteSpan file, std::string_view name, LocalIndex& out) {
    IndexHeader h = VK_TRY(check_header(file.first(std::min(file.size(), IDX_HEADER)), file.size(), name));
    std::size_t count = h.block / IDX_ENTRY;
    out.reserve(out.size() + count);
    insert_entries(file.subspan(IDX_HEADER, count * IDX_ENTRY), h.bits, out);
    return {};
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::size_t utf8_length(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The table is sized up front for at most this many entries (a few times a real storage); one
// holding more grows as its keys arrive, so a file full of one repeated entry costs no memory.
constexpr std::uint64_t RESERVE_CAP = 1u << 20;
// Entries read per system call.
constexpr std::size_t READ_ENTRIES = 64 * 1024;

// Reads up to `n` bytes at `offset`; fewer only at the end of the file.
RetailResult<std::size_t> read_some(const UniqueFd& fd, const std::filesystem::path& path, std::uint8_t* out,
                                    std::size_t n, std::uint64_t offset) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd.get(), out + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(detail::io_errno(path, errno));
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// One chosen index file, open, its header checked.
struct OpenIndex {
    std::filesystem::path path;
    UniqueFd fd;
    IndexHeader header;
};

RetailResult<OpenIndex> open_index(const std::filesystem::path& path) {
    // Regular files only, opened without blocking: a FIFO named like an index must not hang.
    RegularFile file = VK_TRY(detail::open_regular(path));
    OpenIndex f{path, std::move(file.fd), {}};
    std::array<std::uint8_t, IDX_HEADER> head{};
    std::size_t got = VK_TRY(read_some(f.fd, path, head.data(), head.size(), 0));
    f.header = VK_TRY(check_header(ByteSpan(head.data(), got), file.size, path.string()));
    return f;
}

}  // namespace

RetailResult<LocalIndex> read_local_indexes(const std::filesystem::path& install_dir) {
    std::filesystem::path dir = install_dir / "Data" / "data";
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec)
        return std::unexpected(detail::io_error(dir, ec));

    struct Chosen {
        std::uint32_t version;
        std::string name;
    };
    // Ascending bucket order: which file's entry wins a shared key never depends on the order
    // the folder lists them in.
    std::map<int, Chosen> buckets;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::string name = it->path().filename().string();
        if (!name.ends_with(".idx") || !detail::valid_utf8(name) || utf8_length(name) != 14)
            continue;
        int hi = hex_value(name[0]), lo = hex_value(name[1]);
        if (hi < 0 || lo < 0 || hi * 16 + lo >= 16)
            continue;
        int bucket = hi * 16 + lo;
        std::uint32_t version = 0;
        for (int i = 2; i < 10 && name.size() == 14; ++i) {
            int v = hex_value(name[i]);
            if (v < 0) {
                version = 0;
                break;
            }
            version = version << 4 | static_cast<std::uint32_t>(v);
        }
        auto [pos, inserted] = buckets.try_emplace(bucket, Chosen{version, name});
        if (!inserted && version > pos->second.version)
            pos->second = Chosen{version, name};
    }

    // Every header is checked before the table is sized from it: the file lengths say nothing
    // (a sparse file is large and empty), the checked entry blocks say how much there is.
    std::vector<OpenIndex> files;
    std::uint64_t entries = 0;
    for (const auto& [bucket, chosen] : buckets) {
        files.push_back(VK_TRY(open_index(dir / chosen.name)));
        entries += files.back().header.block / IDX_ENTRY;
    }
    LocalIndex index;
    index.reserve(static_cast<std::size_t>(std::min(entries, RESERVE_CAP)));
    Bytes chunk;
    for (const OpenIndex& f : files) {
        std::uint64_t left = f.header.block / IDX_ENTRY * IDX_ENTRY;
        std::uint64_t at = IDX_HEADER;
        chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, READ_ENTRIES * IDX_ENTRY)));
        while (left > 0) {
            std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
            std::size_t got = VK_TRY(read_some(f.fd, f.path, chunk.data(), want, at));
            // The file was long enough when its header was checked.
            if (got < want)
                return std::unexpected(RetailError::bad(fmt::format("{}: bad entry block", f.path.string())));
            insert_entries(ByteSpan(chunk.data(), got), f.header.bits, index);
            left -= got;
            at += got;
        }
    }
    return index;
}

}  // namespace vornakel::retail
