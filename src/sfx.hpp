// The game's sound-effect table: sound ids to sound file paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.hpp"

namespace vornakel {

inline constexpr std::size_t SFX_TABLE_MAX = 8192;

struct SfxTable {
    // Paths relative to the retail "sound" folder, as the table writes them; index = sound id.
    std::vector<std::string> entries;

    // A u16 count (1..8192), a u16 offset per entry, NUL-ended strings; any bad offset or a
    // short offset table refuses the whole table.
    static std::optional<SfxTable> parse(ByteSpan bytes);
    // Sound `id` below the cache's voices folder: '\' becomes '/', ASCII capitals are lowered.
    std::optional<std::string> cache_path(std::uint16_t id) const;
};

}  // namespace vornakel
