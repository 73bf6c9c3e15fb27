// Fuzzes the BLTE decoder: both container forms, raw and zlib frames.
#include <cstddef>
#include <cstdint>

#include "retail.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto out = vornakel::retail::blte_decode(vornakel::ByteSpan(data, size));
    if (out && out->size() > vornakel::retail::MAX_DECODED_SIZE)
        __builtin_trap();
    return 0;
}
