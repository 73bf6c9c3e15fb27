// BLTE containers: one frame, or a frame table followed by the frames; frames are raw ('N') or
// zlib streams ('Z').
#include <libdeflate.h>

#include <cstring>

#include <fmt/format.h>

#include "core/result.hpp"
#include "core/zlib.hpp"
#include "retail.hpp"
#include "retail/internal.hpp"

namespace vornakel::retail {

namespace {

RetailError zlib_error(libdeflate_result r) {
    switch (r) {
    case LIBDEFLATE_BAD_DATA:
        return RetailError::io("corrupt deflate stream");
    case LIBDEFLATE_SHORT_OUTPUT:
        return RetailError::io("deflate stream ended early");
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        return RetailError::io("deflate stream longer than its buffer");
    default:
        return RetailError::io("deflate error");
    }
}

RetailError size_mismatch() {
    return RetailError::bad("BLTE frame size mismatch");
}

RetailError too_large() {
    return RetailError::bad("BLTE frame too large");
}

// Output a zlib stream of `in_size` bytes can produce at most, within the container-wide limit.
std::uint64_t inflate_bound(std::size_t in_size, std::size_t already) {
    std::uint64_t left = already >= MAX_DECODED_SIZE ? 0 : MAX_DECODED_SIZE - already;
    return std::min<std::uint64_t>(left, MAX_INFLATE_RATIO * in_size);
}

RetailResult<void> inflate_stated(ByteSpan in, Bytes& out, std::uint32_t stated) {
    if (stated > inflate_bound(in.size(), out.size()))
        return std::unexpected(too_large());
    libdeflate_decompressor* d = zlib_decompressor();
    if (!d)
        return std::unexpected(RetailError::io("out of memory"));
    std::size_t base = out.size();
    out.resize(base + stated);
    std::size_t got = 0;
    libdeflate_result r = libdeflate_zlib_decompress(d, in.data(), in.size(), out.data() + base, stated, &got);
    if (r == LIBDEFLATE_SUCCESS && got == stated)
        return {};
    out.resize(base);
    if (r == LIBDEFLATE_SUCCESS || r == LIBDEFLATE_INSUFFICIENT_SPACE)
        return std::unexpected(size_mismatch());
    return std::unexpected(zlib_error(r));
}

// No stated size: grow the buffer geometrically up to the bound; each try restarts the stream.
RetailResult<void> inflate_unstated(ByteSpan in, Bytes& out) {
    libdeflate_decompressor* d = zlib_decompressor();
    if (!d)
        return std::unexpected(RetailError::io("out of memory"));
    std::size_t base = out.size();
    std::uint64_t bound = inflate_bound(in.size(), base);
    std::uint64_t room = std::min<std::uint64_t>(bound, std::max<std::uint64_t>(64 * 1024, 4 * std::uint64_t{in.size()}));
    for (;;) {
        out.resize(base + room);
        std::size_t got = 0;
        libdeflate_result r = libdeflate_zlib_decompress(d, in.data(), in.size(), out.data() + base, room, &got);
        if (r == LIBDEFLATE_SUCCESS) {
            out.resize(base + got);
            return {};
        }
        if (r != LIBDEFLATE_INSUFFICIENT_SPACE || room >= bound) {
            out.resize(base);
            return std::unexpected(r == LIBDEFLATE_INSUFFICIENT_SPACE ? too_large() : zlib_error(r));
        }
        room = std::min(bound, room * 2);
    }
}

}  // namespace

RetailResult<void> decode_frame(ByteSpan frame, Bytes& out, std::optional<std::uint32_t> stated_size) {
    if (frame.empty())
        return std::unexpected(RetailError::bad("empty BLTE frame"));
    ByteSpan payload = frame.subspan(1);
    switch (frame[0]) {
    case 'N':
        if (stated_size && payload.size() != *stated_size)
            return std::unexpected(size_mismatch());
        if (out.size() + payload.size() > MAX_DECODED_SIZE)
            return std::unexpected(too_large());
        out.insert(out.end(), payload.begin(), payload.end());
        return {};
    case 'Z':
        return stated_size ? inflate_stated(payload, out, *stated_size) : inflate_unstated(payload, out);
    case 'E':
        return std::unexpected(RetailError::unsupported("encrypted BLTE frame (no keyring)"));
    default:
        break;
    }
    // The mode byte shown as the character of its code point (bytes above 0x7F as UTF-8).
    char32_t cp = frame[0];
    std::string shown;
    if (cp < 0x80) {
        shown.push_back(static_cast<char>(cp));
    } else {
        shown.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        shown.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return std::unexpected(RetailError::unsupported(fmt::format("BLTE frame mode {}", shown)));
}

RetailResult<Bytes> blte_decode(ByteSpan data) {
    std::size_t at = detail::find_magic(data);
    if (at == std::string_view::npos)
        return std::unexpected(RetailError::bad("no BLTE header"));
    ByteSpan blte = data.subspan(at);
    if (blte.size() < 8)
        return std::unexpected(RetailError::bad("short BLTE header"));
    ByteReader r(blte);
    (void)r.skip(4);
    std::uint32_t header = *r.u32be();
    Bytes out;
    if (header == 0) {
        VK_TRY(decode_frame(blte.subspan(8), out));
        return out;
    }
    if (blte.size() < 12)
        return std::unexpected(RetailError::bad("bad BLTE frame table"));
    std::uint8_t flag = *r.u8();
    std::uint32_t count = *r.u24be();
    if (flag != 0x0F)
        return std::unexpected(RetailError::bad("bad BLTE frame table"));
    if (std::uint64_t{header} != 24 * std::uint64_t{count} + 12 || header > blte.size())
        return std::unexpected(RetailError::bad("bad BLTE frame count"));

    // The table lies inside the header checked above. Reserve the stated total once when every
    // frame is in range and plausible, so frames inflate straight into place.
    struct Entry {
        std::uint32_t comp, plain;
    };
    std::vector<Entry> table(count);
    std::uint64_t end = header, total = 0;
    bool plausible = true;
    for (auto& e : table) {
        e.comp = *r.u32be();
        e.plain = *r.u32be();
        (void)r.skip(16);
        end += e.comp;
        total += e.plain;
        if (end > blte.size() || e.plain > MAX_INFLATE_RATIO * e.comp || total > MAX_DECODED_SIZE)
            plausible = false;
    }
    if (plausible) {
        out.reserve(static_cast<std::size_t>(total));
        // Written once front to back: huge pages spare the kernel a page fault per 4 KiB, which
        // otherwise costs more than the inflate itself.
        detail::prefer_huge_pages(out.data(), out.capacity());
    }

    std::uint64_t pos = header;
    for (const auto& e : table) {
        if (pos + e.comp > blte.size())
            return std::unexpected(RetailError::bad("BLTE frame out of range"));
        VK_TRY(decode_frame(blte.subspan(static_cast<std::size_t>(pos), e.comp), out, e.plain));
        pos += e.comp;
    }
    return out;
}

}  // namespace vornakel::retail
