// The game's sound-effect table: sound ids to sound file paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.hpp"

namespace vornakel {

inline constexpr std::size_t SFX_TABLE_MAX = 8192;
// Entries may share bytes, so a small file could name one long run of text thousands of times;
// the retail table's paths add up to a few dozen kilobytes.
inline constexpr std::size_t SFX_TABLE_TEXT_CAP = std::size_t{4} << 20;

struct SfxTable {
    // Paths relative to the retail "sound" folder, as the table writes them; index = sound id.
    std::vector<std::string> entries;

    // A u16 count (1..8192), a u16 offset per entry, NUL-ended strings; any bad offset, a short
    // offset table or entries taking more than SFX_TABLE_TEXT_CAP bytes of text refuse the whole
    // table, and `why` (when given) gets the reason.
    static std::optional<SfxTable> parse(ByteSpan bytes, std::string* why = nullptr);
    // The table used when the asset cache has no usable one: empty, so every sound id has no
    // path and unit voices stay silent.
    static SfxTable bundled() { return {}; }
    // Sound `id` below the cache's voices folder: '\' becomes '/', ASCII capitals are lowered.
    std::optional<std::string> cache_path(std::uint16_t id) const;
};

}  // namespace vornakel
