// Sample messages shared by the LAN wire tests.
#pragma once

#include <vector>

#include "net.hpp"

namespace vornakel::net::samples {

// Counts up from first, so digest_of(9) holds 9, 10, 11 and so on; unlike a constant fill, this
// shows up a codec that swaps or shifts bytes. The cast wraps past 255 to 0.
inline Sha256Digest digest_of(std::uint8_t first) {
    Sha256Digest d{};
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(first + i);
    return d;
}

// One human and one computer slot, so both occupant kinds get encoded.
inline multiplayer::GameSetup two_slot_setup() {
    multiplayer::GameSetup g;
    g.game_type = multiplayer::GameType::TopVsBottom;
    g.slots = {{multiplayer::SetupOccupant::human(0), sim::Race::Vedadod, 1, 3},
               {multiplayer::SetupOccupant::computer(), sim::Race::Vare, 2, 22}};
    return g;
}

// One message of every kind, each field set apart from its default.
inline std::vector<Msg> every_msg() {
    msg::Setup setup{3, 1, digest_of(9), 77, {sim::Race::Vare, sim::Race::Veveda, sim::Race::Vedadod, sim::Race::Neutral}, 4,
                     two_slot_setup()};
    // Tests can send these and compare them in list order. They cover only the kinds listed, so a
    // new kind needs an entry here. Wide values such as 0x0123456789ABCDEF have distinct bytes and
    // so expose a wrong width or byte order.
    return {
        msg::Join{4, digest_of(1), 0x0123456789ABCDEFull, sim::Race::Vedadod, "\xC3\x85lice"},
        setup,
        msg::Turn{7, {sim::rec_act::Cheat{1, 4}, sim::rec_act::Issue{5, sim::Order::Patrol{{1, -2}, {3, 4}, true}},
                      sim::rec_act::Cast{6, sim::Spell::Lockdown, sim::SpellTarget::unit_id(11)}}},
        msg::Bundle{9, {{}, {sim::rec_act::Cheat{0, 1}}, {sim::rec_act::Cancel{70000}, sim::rec_act::Rally{8, -9, 10}}}},
        msg::Sum{10, 0xFEDCBA9876543210ull},
        msg::LobbyState{2, multiplayer::Lobby::new_host("Host", "(4)Map.qmm", 4, multiplayer::GameType::Melee, 0, 0)},
        msg::LobbyRace{200},
        msg::LobbyColor{22},
        msg::LobbyCountdown{true},
        msg::Desync{11, 2},
        msg::Chat{1, "gg \xE2\x9C\x93"},
        msg::Resync{12, Bytes{1, 2, 3, 4}},
        msg::Rejoin{3, digest_of(40), 99},
        msg::Bye{},
    };
}

}  // namespace vornakel::net::samples
