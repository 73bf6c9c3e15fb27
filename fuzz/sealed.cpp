// Fuzzes the sealed-file reader and a ByteReader walk over its payload: a length-prefixed list of
// records, the shape most of the system's own files take.
#include <cstddef>
#include <cstdint>

#include "core/bytes.hpp"
#include "core/sealed.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vornakel::ByteSpan in(data, size);
    auto file = vornakel::unseal(in, "VKFZ", 1, 1, 1 << 20);
    vornakel::ByteReader r(file ? vornakel::ByteSpan(file->payload) : in);
    auto count = r.u16le();
    if (!count)
        return 0;
    for (unsigned i = 0; i < *count && i < 256; ++i) {
        auto len = r.u8();
        if (!len)
            break;
        auto name = r.bytes(*len);
        if (!name)
            break;
        if (!r.u32le())
            break;
    }
    return 0;
}
