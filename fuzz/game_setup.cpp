// Fuzzes the game-setup reader: an accepted setup is 2 + 5 x count bytes and re-encodes to a
// setup that decodes to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "multiplayer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    const auto setup = multiplayer::GameSetup::decode(ByteSpan(data, size));
    if (!setup) return 0;
    if (setup->slots.size() > multiplayer::MAX_SLOTS || size != 2 + 5 * setup->slots.size()) std::abort();
    const Bytes again = setup->encode();
    if (again.size() != size) std::abort();
    const auto twice = multiplayer::GameSetup::decode(again);
    if (!twice || !(*twice == *setup)) std::abort();
    return 0;
}
