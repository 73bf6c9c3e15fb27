// Fuzzes the overlay offset file reader: whatever it accepts lists slots in order, inside the
// header's slot count, with no fully empty pair.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/bytes.hpp"
#include "unit_anim.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    const auto slots = unit_anim::parse_lo_slots(ByteSpan(data, size));
    if (!slots)
        return 0;
    if (size < 12)
        std::abort();
    const std::uint32_t count = std::uint32_t{data[4]} | std::uint32_t{data[5]} << 8 |
                                std::uint32_t{data[6]} << 16 | std::uint32_t{data[7]} << 24;
    if (slots->size() > count)
        std::abort();
    for (std::size_t i = 0; i < slots->size(); ++i) {
        const unit_anim::LoSlot& s = (*slots)[i];
        if (s.slot >= count || (i > 0 && s.slot <= (*slots)[i - 1].slot))
            std::abort();
        if (s.x == 127 && s.y == 127)
            std::abort();
    }
    return 0;
}
