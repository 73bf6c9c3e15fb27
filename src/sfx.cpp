/*
 * Decodes the binary sound table into a list of paths and turns a sound id into a path in the
 * cache's spelling. Parsing is all or nothing: the first bad entry discards what was read so far.
 */
#include "sfx.hpp"

#include <cstring>

#include <fmt/format.h>

#include "core/ascii.hpp"
#include "core/utf8.hpp"

namespace vornakel {

std::optional<SfxTable> SfxTable::parse(ByteSpan bytes, std::string* why) {
    const auto refuse = [&](std::string reason) -> std::optional<SfxTable> {
        if (why)
            *why = std::move(reason);
        return std::nullopt;
    };
    ByteReader r(bytes);
    auto count = r.u16le();
    if (!count)
        return refuse("shorter than its entry count");
    if (*count == 0 || *count > SFX_TABLE_MAX)
        return refuse(fmt::format("entry count {} is not between 1 and {}", *count, SFX_TABLE_MAX));
    SfxTable table;
    // The count has been checked by now, so a damaged file cannot ask for a huge reservation.
    table.entries.reserve(*count);
    // Entries may share one long string: their total is capped, checked before each is decoded.
    std::size_t total = 0;
    while (table.entries.size() < *count) {
        auto offset = r.u16le();  // the offset table ends where the bytes do
        if (!offset)
            return refuse(fmt::format("offset table ends after {} of {} entries", table.entries.size(), *count));
        // Offsets count from the start of the file, and this test leaves at least one byte to
        // search.
        if (*offset >= bytes.size())
            return refuse(fmt::format("entry {} starts past the end of the file", table.entries.size()));
        ByteSpan rest = bytes.subspan(*offset);
        const auto* nul = static_cast<const std::uint8_t*>(std::memchr(rest.data(), 0, rest.size()));
        if (!nul)
            return refuse(fmt::format("entry {} has no end", table.entries.size()));
        const std::size_t len = static_cast<std::size_t>(nul - rest.data());
        // The total never passes the cap, so this subtraction cannot wrap.
        if (len > SFX_TABLE_TEXT_CAP - total)
            return refuse(fmt::format("its entries take more than {} bytes of text", SFX_TABLE_TEXT_CAP));
        total += len;
        table.entries.push_back(decode_utf8_lossy(rest.first(len)));
    }
    return table;
}

std::optional<std::string> SfxTable::cache_path(std::uint16_t id) const {
    // An id past the table gives nothing, whereas an empty entry gives an empty path.
    if (id >= entries.size())
        return std::nullopt;
    std::string out = entries[id];
    for (char& c : out) {
        if (c == '\\')
            c = '/';
        else
            c = ascii_to_lower(c);
    }
    return out;
}

}  // namespace vornakel
