// The ENCODING and ROOT manifests, and the last-resort search for the ENCODING manifest in the
// archives themselves.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>

#include <fmt/format.h>

#include "core/result.hpp"
#include "retail.hpp"
#include "retail/internal.hpp"

namespace vornakel::retail {

RetailResult<void> parse_encoding_manifest(ByteSpan data, EncodingMap& out) {
    constexpr std::size_t HEADER = 22;
    if (data.size() < HEADER || data[0] != 'E' || data[1] != 'N' || data[2] != 1)
        return std::unexpected(RetailError::bad("ENCODING header"));
    if (data[3] != 16 || data[4] != 16)
        return std::unexpected(RetailError::unsupported(fmt::format("CKey/EKey lengths {}/{}", data[3], data[4])));
    ByteReader r(data);
    (void)r.seek(5);
    std::uint64_t page = std::uint64_t{*r.u16be()} * 1024;
    (void)r.seek(9);
    std::uint64_t pages = *r.u32be();
    (void)r.seek(18);
    std::uint64_t skip = *r.u32be();
    // At most 2^26 * 2^32 + 2^37 + 2^32: no 64-bit overflow.
    std::uint64_t first = HEADER + skip + 32 * pages;
    if (data.size() < first + page * pages)
        return std::unexpected(RetailError::bad("ENCODING pages out of range"));
    if (pages == 0 || page == 0)
        return {};
    for (std::uint64_t p = 0; p < pages; ++p) {
        ByteSpan body = data.subspan(static_cast<std::size_t>(first + p * page), static_cast<std::size_t>(page));
        std::size_t pos = 0;
        while (body.size() - pos >= 22) {
            ByteReader e(body.subspan(pos));
            std::uint16_t k = *e.u16le();
            if (k == 0)
                break;
            std::size_t len = 22 + 16 * std::size_t{k};
            if (len > body.size() - pos)
                return std::unexpected(RetailError::bad("ENCODING entry out of range"));
            EncodingEntry entry;
            entry.size = *e.u32be();
            Key16 ckey;
            auto cb = *e.bytes(16);
            std::copy(cb.begin(), cb.end(), ckey.begin());
            entry.ekeys.resize(k);
            for (auto& ek : entry.ekeys) {
                auto b = *e.bytes(16);
                std::copy(b.begin(), b.end(), ek.begin());
            }
            out.insert_or_assign(ckey, std::move(entry));
            pos += len;
        }
    }
    return {};
}

RetailResult<void> parse_root_manifest(ByteSpan data, PathMap& out) {
    std::string text = detail::utf8_lossy(detail::as_text(data));
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::size_t bar = line.rfind('|');
        if (bar == std::string_view::npos)
            continue;
        auto key = parse_key(detail::trim(line.substr(bar + 1)));
        if (!key)
            continue;
        out.insert_or_assign(normalise(line.substr(0, bar)), *key);
    }
    if (out.empty())
        return std::unexpected(RetailError::bad("empty ROOT manifest"));
    return {};
}

namespace {

constexpr std::size_t SCAN_CHUNK = 4 * 1024 * 1024;

// Searches one archive in windows: the buffer holds at most one decode slice plus two chunks, so
// a multi-GiB archive is never held in memory. Finds what a search over the whole file finds.
RetailResult<std::optional<Bytes>> scan_archive(const std::filesystem::path& path) {
    // Regular files only, opened without blocking: a FIFO named like an archive must not hang.
    const RegularFile file = VK_TRY(detail::open_regular(path));
    const int fd = file.fd.get();
    // Only the bytes read are ever looked at: the window is not cleared first, so scanning a
    // small archive costs what it reads, not 12 MiB of zeros.
    constexpr std::size_t WINDOW = ENCODING_SCAN_SLICE + 2 * SCAN_CHUNK;
    auto window = std::make_unique_for_overwrite<std::uint8_t[]>(WINDOW);
    std::span<std::uint8_t> buf(window.get(), WINDOW);
    std::size_t len = 0;         // valid bytes at the start of buf
    std::uint64_t file_pos = 0;  // file offset just past buf's last valid byte
    bool eof = false;
    // Reads up to one chunk (or to the end of the file) onto the valid bytes.
    auto fill = [&]() -> RetailResult<void> {
        std::size_t want = std::min(SCAN_CHUNK, buf.size() - len);
        std::size_t got = 0;
        while (got < want) {
            ssize_t n = ::pread(fd, buf.data() + len, want - got, static_cast<off_t>(file_pos));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return std::unexpected(detail::io_errno(path, errno));
            }
            if (n == 0) {
                eof = true;
                break;
            }
            got += static_cast<std::size_t>(n);
            len += static_cast<std::size_t>(n);
            file_pos += static_cast<std::uint64_t>(n);
        }
        return {};
    };
    auto drop_front = [&](std::size_t n) {
        std::memmove(buf.data(), buf.data() + n, len - n);
        len -= n;
    };

    VK_TRY(fill());
    std::size_t pos = 0;
    for (;;) {
        std::size_t m = detail::find_magic(ByteSpan(buf.data(), len), pos);
        if (m == std::string_view::npos) {
            if (eof)
                return std::optional<Bytes>{};
            // A magic may straddle the window's end: keep its first three bytes.
            drop_front(std::max(pos, len > 3 ? len - 3 : std::size_t{0}));
            pos = 0;
            VK_TRY(fill());
            continue;
        }
        if (!eof && len - m < ENCODING_SCAN_SLICE) {
            drop_front(m);
            pos = m = 0;
            // Read one chunk beyond the slice, so the next few magics need no new compaction.
            while (!eof && len < ENCODING_SCAN_SLICE + SCAN_CHUNK)
                VK_TRY(fill());
        }
        std::size_t n = std::min(len - m, ENCODING_SCAN_SLICE);
        auto decoded = blte_decode(ByteSpan(buf.data() + m, n));
        if (decoded && decoded->size() >= 2 && (*decoded)[0] == 'E' && (*decoded)[1] == 'N')
            return std::optional<Bytes>(std::move(*decoded));
        pos = m + 1;
    }
}

}  // namespace
}  // namespace vornakel::retail

namespace vornakel {

using retail::detail::io_error;

RetailResult<Bytes> RetailInstall::find_encoding_manifest(const std::filesystem::path& data_dir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(data_dir, ec);
    if (ec)
        return std::unexpected(io_error(data_dir, ec));
    std::vector<std::string> names;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::string name = it->path().filename().string();
        if (name.size() >= 5 && name.starts_with("data.") && retail::detail::valid_utf8(name))
            names.push_back(std::move(name));
    }
    // Ascending byte order: data.000 before data.001, whatever order the folder lists.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        auto found = VK_TRY(retail::scan_archive(data_dir / name));
        if (found)
            return std::move(*found);
    }
    return std::unexpected(RetailError::missing("ENCODING manifest"));
}

}  // namespace vornakel
