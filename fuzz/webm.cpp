// Fuzzes the WebM header reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "video.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto info = vornakel::video::parse_webm(vornakel::ByteSpan(data, size));
    if (info && info->size != size)
        __builtin_trap();
    return 0;
}
