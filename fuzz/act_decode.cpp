// Fuzzes the player-action decoder: reads actions until the bytes end or one is refused; every
// accepted action must survive a second encode and decode unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "replay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    ByteReader in(data, size);
    while (!in.at_end()) {
        const std::size_t start = in.pos();
        auto act = replay::decode_act(in);
        if (!act) break;
        if (in.pos() <= start || in.pos() - start > 23) std::abort();
        ByteWriter w;
        replay::encode_act(w, *act);
        const Bytes again = w.take();
        if (again.size() != in.pos() - start) std::abort();
        ByteReader back(again);
        auto twice = replay::decode_act(back);
        if (!twice || !(*twice == *act) || !back.at_end()) std::abort();
    }
    return 0;
}
