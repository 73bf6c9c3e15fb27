// Fuzzes the sound-effect table reader and the cache paths of its entries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sfx.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    std::string why;
    auto table = SfxTable::parse(ByteSpan(data, size), &why);
    if (!table) {
        if (why.empty())
            __builtin_trap();  // a refusal says why
        return 0;
    }
    if (table->entries.empty() || table->entries.size() > SFX_TABLE_MAX)
        __builtin_trap();
    std::size_t total = 0;
    for (std::size_t id = 0; id < table->entries.size(); ++id) {
        auto path = table->cache_path(static_cast<std::uint16_t>(id));
        if (!path || path->size() != table->entries[id].size() || path->find('\\') != std::string::npos)
            __builtin_trap();
        total += path->size();
    }
    // Each byte of text decodes to at most three (one U+FFFD).
    if (total > 3 * SFX_TABLE_TEXT_CAP)
        __builtin_trap();
    if (table->cache_path(static_cast<std::uint16_t>(table->entries.size())))
        __builtin_trap();
    return 0;
}
