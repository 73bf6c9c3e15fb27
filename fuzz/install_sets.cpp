// Fuzzes the command-button table reader of the retail executable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "button_sets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    const auto sets = button_sets::parse_install_sets(ByteSpan(data, size));
    if (!sets)
        return 0;
    if (sets->size() != button_sets::SET_COUNT)
        std::abort();
    std::size_t filled = 0;
    for (const auto& set : *sets) {
        if (set.size() > button_sets::MAX_SET_BUTTONS)
            std::abort();
        // Empty sets are legal one by one, so the non-empty ones are counted for the minimum
        // checked after the loop.
        filled += set.empty() ? 0 : 1;
        // Accepted buttons sit at positions 1 to 9; 0 must not get through.
        for (const Button& b : set)
            if (b.pos < 1 || b.pos > 9)
                std::abort();
    }
    if (filled < button_sets::MIN_FILLED_SETS)
        std::abort();
    return 0;
}
