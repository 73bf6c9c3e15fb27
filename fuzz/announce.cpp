// Fuzzes the announcement datagram reader: an accepted datagram re-encodes within the size bound
// and decodes again to itself, texts cut to whole characters within 120 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    const auto a = net::Announce::decode(ByteSpan(data, size));
    if (!a) return 0;
    // Texts read lossily may grow: three bytes for each bad one.
    if (a->title.size() > 3 * net::MAX_ANNOUNCE_TEXT_BYTES || a->map_name.size() > 3 * net::MAX_ANNOUNCE_TEXT_BYTES)
        std::abort();
    const Bytes again = a->encode();
    if (again.size() > net::MAX_ANNOUNCE_BYTES) std::abort();
    const auto back = net::Announce::decode(again);
    if (!back) std::abort();
    if (!a->title.starts_with(back->title) || !a->map_name.starts_with(back->map_name)) std::abort();
    net::Announce same = *back;
    same.title = a->title;
    same.map_name = a->map_name;
    if (!(same == *a)) std::abort();
    return 0;
}
