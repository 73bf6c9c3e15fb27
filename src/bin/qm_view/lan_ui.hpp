// The LAN text screen's state. Its sockets and the games it found come with the LAN screen; at
// start there are none, and the status line shows the screen's two keys.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net.hpp"

namespace qm_view {

inline constexpr std::string_view LAN_UI_HINT = "S: scan   H: host";
// The hint is stamped this long before start-up, so it shows as already old.
inline constexpr std::chrono::seconds LAN_UI_HINT_AGE{5};

// Where the multiplayer screens bind and send: discovery on the first port that opens, the host's
// lobby on `host_address` with `host_port` (none: 7777, or 6112 when the options prefer it), and
// the announcements to `announce_targets` (none: the broadcast targets) on `announce_port`.
struct LanEndpoints {
    vornakel::net::Ipv4 discovery_bind = vornakel::net::ANY_ADDRESS;
    std::array<std::uint16_t, 2> discovery_ports{vornakel::net::ANNOUNCE_PORT, 0};
    std::string host_address = "0.0.0.0";
    std::optional<std::uint16_t> host_port;
    std::optional<std::vector<vornakel::net::Ipv4>> announce_targets;
    std::uint16_t announce_port = vornakel::net::ANNOUNCE_PORT;
};

struct LanUi {
    std::string status{LAN_UI_HINT};
    std::chrono::steady_clock::time_point status_at{};
    // The games the last scan heard, by source address, and the one chosen.
    std::vector<std::pair<vornakel::net::SocketAddrV4, vornakel::net::Announce>> found;
    std::size_t selected = 0;
    // The map to host; into the App's map list.
    std::size_t map_index = 0;
    // Where a scan listens.
    std::uint16_t discovery_port = vornakel::net::ANNOUNCE_PORT;
    // The multiplayer lobby's hosting: the listener (with the map hash, seed and ticks per turn a
    // match starts with), the joined players and the announcement socket.
    std::optional<vornakel::net::Lobby> listener;
    std::optional<vornakel::net::JoinQueue> peers;
    std::optional<vornakel::net::UdpSocket> announcer;
    // When the lobby last announced itself.
    std::optional<std::chrono::steady_clock::time_point> announced_at;

    // Closes the listener, every joined player's connection and the announcement socket.
    void close_hosting() {
        listener.reset();
        peers.reset();
        announcer.reset();
    }

    // The start state for a run that started at `now`.
    static LanUi fresh(std::chrono::steady_clock::time_point now) {
        LanUi ui;
        ui.status_at = now - LAN_UI_HINT_AGE;
        return ui;
    }
};

}  // namespace qm_view
