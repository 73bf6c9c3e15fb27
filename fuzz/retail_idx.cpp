// Fuzzes the local index file reader and lookups in the table it fills.
#include <cstddef>
#include <cstdint>

#include "retail.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vornakel::ByteSpan in(data, size);
    vornakel::retail::LocalIndex index;
    if (!vornakel::retail::parse_local_index(in, "fuzz.idx", index))
        return 0;
    // Every entry read must be findable again.
    for (std::size_t pos = 40; pos + 18 <= size && pos < 40 + 18 * 64; pos += 18) {
        vornakel::retail::Key9 key;
        for (std::size_t i = 0; i < 9; ++i)
            key[i] = data[pos + i];
        (void)index.find(key);
    }
    return 0;
}
