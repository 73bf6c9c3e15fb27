#include "sfx.hpp"

#include "tables.hpp"

namespace vornakel {

std::optional<SfxTable> SfxTable::parse(ByteSpan bytes) {
    ByteReader r(bytes);
    auto count = r.u16le();
    if (!count || *count == 0 || *count > SFX_TABLE_MAX)
        return std::nullopt;
    SfxTable table;
    table.entries.reserve(*count);
    std::size_t text = 0;
    while (table.entries.size() < *count) {
        auto offset = r.u16le();  // the offset table ends where the bytes do
        if (!offset || *offset >= bytes.size())
            return std::nullopt;
        ByteSpan rest = bytes.subspan(*offset);
        std::size_t nul = 0;
        while (nul < rest.size() && rest[nul] != 0)
            ++nul;
        if (nul == rest.size())
            return std::nullopt;
        text += nul;
        if (text > SFX_TABLE_TEXT_CAP)
            return std::nullopt;
        table.entries.push_back(decode_utf8_lossy(rest.first(nul)));
    }
    return table;
}

std::optional<std::string> SfxTable::cache_path(std::uint16_t id) const {
    if (id >= entries.size())
        return std::nullopt;
    std::string out = entries[id];
    for (char& c : out) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return out;
}

}  // namespace vornakel
