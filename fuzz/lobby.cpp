// Fuzzes the lobby-blob reader: an accepted lobby re-encodes to a blob that decodes to itself, and
// stays encodable after every lobby operation a peer's message can lead to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "multiplayer.hpp"

namespace {

using vornakel::multiplayer::Lobby;

void check_round_trip(const Lobby& l) {
    const auto back = Lobby::decode(l.encode());
    if (!back || !(*back == l)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    const auto lobby = Lobby::decode(ByteSpan(data, size));
    if (!lobby) return 0;
    check_round_trip(*lobby);
    const auto teams = lobby->teams();
    for (const auto& t : teams)
        if (t.first > t.end || t.end > lobby->slots.size()) std::abort();
    (void)lobby->free_colors();
    (void)lobby->can_start();
    for (std::uint8_t peer = 0; peer < 4; ++peer) {
        Lobby l = lobby->clone();
        if (l.move_to_observer(peer) && !l.observer_of_peer(peer)) std::abort();
        check_round_trip(l);
        l.leave_observers(peer, peer % 2 ? std::optional<std::size_t>{} : std::optional<std::size_t>{peer / 2u});
        check_round_trip(l);
        l.move_to_team(peer, 1);
        l.set_occupant(peer, multiplayer::Occupant::computer());
        check_round_trip(l);
        l.remove_peer(static_cast<std::uint8_t>(peer + 1));
        check_round_trip(l);
    }
    return 0;
}
