// Fuzzes the run-length PCX readers: the team-colour ramps and the remap tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/bytes.hpp"
#include "render/grp.hpp"
#include "render/pcx.hpp"
#include "team_colors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    const ByteSpan bytes(data, size);
    if (const auto ramps = team_colors::ramps_from_pcx(bytes); ramps && ramps->empty())
        std::abort();
    if (const auto pcx = render::decode_pcx8(bytes))
        if (pcx->pixels.size() != static_cast<std::size_t>(pcx->width) * pcx->height)
            std::abort();
    if (const auto t = RemapTable::from_pcx(bytes)) {
        if (t->rows == 0 || t->table.size() != t->rows * 256u)
            std::abort();
        // A table is only made of a picture exactly 256 wide.
        const auto pcx = render::decode_pcx8(bytes);
        if (!pcx || pcx->width != 256 || pcx->height != t->rows)
            std::abort();
        const std::uint8_t n = t->nearest(size * 2654435761u);
        if (t->nearest(size * 2654435761u) != n)
            std::abort();
    }
    return 0;
}
