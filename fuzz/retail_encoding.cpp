// Fuzzes the ENCODING manifest reader.
#include <cstddef>
#include <cstdint>

#include "retail.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The map starts empty for each input, so entries from one run cannot reach the next.
    vornakel::retail::EncodingMap map;
    (void)vornakel::retail::parse_encoding_manifest(vornakel::ByteSpan(data, size), map);
    return 0;
}
