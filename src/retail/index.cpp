// The local index files "Data/data/BBVVVVVVVV.idx" and the table they fill.
#include <bit>
#include <map>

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

RetailResult<void> parse_local_index(ByteSpan file, std::string_view name, LocalIndex& out) {
    constexpr std::size_t HEADER = 40;
    constexpr std::size_t ENTRY = 18;
    if (file.size() < HEADER)
        return std::unexpected(RetailError::bad(fmt::format("{}: short idx", name)));
    ByteReader r(file);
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
    unsigned bits = field(15, &ByteReader::u8) & 0x3F;
    std::uint32_t block = field(32, &ByteReader::u32le);
    if (file.size() - HEADER < block)
        return std::unexpected(RetailError::bad(fmt::format("{}: bad entry block", name)));

    std::size_t count = block / ENTRY;
    out.reserve(out.size() + count);
    const std::uint8_t* p = file.data() + HEADER;
    // offset bits beyond 40 keep the whole location as the offset and leave archive 0
    std::uint64_t offset_mask = bits >= 40 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    for (std::size_t i = 0; i < count; ++i, p += ENTRY) {
        ByteReader e(p, ENTRY);  // every entry lies inside the block checked above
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

// Index files are a few MiB at most; a cap keeps a stray huge file from being read whole.
constexpr std::uint64_t IDX_CAP = 1ull << 30;

}  // namespace

RetailResult<LocalIndex> read_local_indexes(const std::filesystem::path& install_dir) {
    std::filesystem::path dir = install_dir / "Data" / "data";
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec)
        return std::unexpected(detail::io_error(ec));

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

    // Size the table once from the file lengths, so it is not rehashed file after file.
    LocalIndex index;
    std::uint64_t expected = 0;
    for (const auto& [bucket, chosen] : buckets) {
        std::error_code size_ec;
        std::uint64_t n = std::filesystem::file_size(dir / chosen.name, size_ec);
        if (!size_ec && n > 40)
            expected += std::min<std::uint64_t>(n, IDX_CAP) / 18;
    }
    index.reserve(static_cast<std::size_t>(expected));
    for (const auto& [bucket, chosen] : buckets) {
        std::filesystem::path path = dir / chosen.name;
        Bytes file = VK_TRY(detail::read_bytes(path, IDX_CAP));
        VK_TRY(parse_local_index(file, path.string(), index));
    }
    return index;
}

}  // namespace vornakel::retail
