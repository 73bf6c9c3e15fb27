// Fuzzes the portrait tables: the first 1,320 bytes as "arr/portdata.dat" (all of a shorter
// input, which must be refused), the rest as the clip-name table, then every clip path and a
// run of clip choices over them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "portrait.hpp"
#include "tables.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    const ByteSpan all(data, size);
    const ByteSpan dat = all.first(std::min(size, PORTDATA_SIZE));
    auto tables = PortData::parse(dat);
    if (dat.size() != PORTDATA_SIZE) {
        if (tables)
            __builtin_trap();  // only the exact size loads
        return 0;
    }
    if (!tables || tables->idle_clips.size() != PORTRAIT_IDS || tables->variant_weights[3].size() != PORTRAIT_IDS)
        __builtin_trap();
    auto names = StringTable::parse(all.subspan(PORTDATA_SIZE));
    if (!names)
        return 0;
    for (std::uint32_t id = 0; id <= PORTRAIT_IDS; ++id)
        for (const bool talking : {false, true})
            for (std::uint8_t v = 0; v < 4; ++v) {
                const auto path = portrait::clip_path(*tables, *names, portrait::clip_key(static_cast<std::uint16_t>(id), v, talking), v);
                if (!path)
                    continue;
                if (path->rfind("portrait/", 0) != 0 || path->size() < 15 || path->find('\\') != std::string::npos)
                    __builtin_trap();
                for (const char c : *path)
                    if (c >= 'A' && c <= 'Z')
                        __builtin_trap();
            }
    PortraitPlayer player;
    std::uint32_t seed = size > PORTDATA_SIZE ? data[PORTDATA_SIZE] : 0;
    for (std::uint16_t id = 0; id < 8; ++id) {
        player.set(*tables, static_cast<std::uint16_t>(id * 16), (id & 1) != 0, id);
        for (int k = 0; k < 4; ++k)
            player.clip_ended(*tables, seed, (k & 1) != 0, id + k * 0.5);
        if (player.talking > 1 || player.variant > 3 || (player.talking == 1 && player.variant > 2))
            __builtin_trap();
    }
    return 0;
}
