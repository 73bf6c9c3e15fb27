// The running LAN match and the text LAN screen's hosted lobby, as the game loop sees them. The
// session's turns come with the LAN session; the lobby reaches the network through a link that
// tests replace.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "core/sha256.hpp"
#include "net.hpp"
#include "sim/rec_act.hpp"

namespace qm_view {

// The running LAN match of the App: its turn state, the peers' connections, the record the
// World was built from, and how a lost peer comes back.
struct NetSession {
    // The local player's actions for the next turn (the command card appends them).
    std::vector<vornakel::sim::RecAct> pending;
    // Set with the App's paused flag when the match halted on a desync.
    bool paused = false;
    vornakel::net::Lockstep lockstep;
    // The host: one per client in peer-number order, none once that client left; a client: the
    // host alone.
    std::vector<std::optional<vornakel::net::TcpTransport>> transports;
    // The match's start without actions; a resynchronising client rebuilds from it.
    vornakel::replay::SaveFile save;
    // The host's lobby with its listener, kept for clients that reconnect.
    std::optional<vornakel::net::Lobby> rejoin_listener;
    std::string host_addr;  // "IP:PORT" on a client, empty on the host
    std::optional<vornakel::net::Backoff> reconnect;  // a client while it reconnects
    // The host while it waits for a dropped client: its peer number and the deadline.
    std::optional<std::pair<std::uint8_t, std::chrono::steady_clock::time_point>> waiting;
    vornakel::Sha256Digest map_hash{};
    bool is_client = false;
    bool desynced = false;  // for good once a turn reported a desync
    // The host: the IP address each client played from (by peer - 1); only it may rejoin.
    std::vector<std::string> peer_ips;
};

// What the host side of the lobby needs of the network.
class LanHostLink {
public:
    virtual ~LanHostLink() = default;
    // Whether the UDP announce socket is open.
    virtual bool can_announce() const = 0;
    virtual std::expected<void, vornakel::net::IoError> announce(const vornakel::net::Announce& announce) = 0;
    // One admission step: a new peer's address, nothing, or the error of a refused joiner.
    virtual std::expected<std::optional<vornakel::net::PeerAddr>, vornakel::net::IoError> poll_join() = 0;
    // The listening port; nothing when it cannot be read.
    virtual std::optional<std::uint16_t> port() const = 0;
    virtual std::size_t joined() const = 0;
    // The lobby with its listener and the joined players, taken out for the match start; none
    // when the link has no listener (then its players are closed).
    virtual std::optional<std::pair<vornakel::net::Lobby, vornakel::net::JoinQueue>> take() { return std::nullopt; }
};

// The link over real sockets: `net::broadcast` and `Lobby::poll_join`.
class SocketHostLink final : public LanHostLink {
public:
    SocketHostLink(std::optional<vornakel::net::UdpSocket> announcer, vornakel::net::Lobby lobby, std::uint8_t capacity);
    bool can_announce() const override { return announcer_.has_value(); }
    std::expected<void, vornakel::net::IoError> announce(const vornakel::net::Announce& announce) override;
    std::expected<std::optional<vornakel::net::PeerAddr>, vornakel::net::IoError> poll_join() override;
    std::optional<std::uint16_t> port() const override;
    std::size_t joined() const override { return queue_.joined.size(); }
    std::optional<std::pair<vornakel::net::Lobby, vornakel::net::JoinQueue>> take() override;

private:
    std::optional<vornakel::net::UdpSocket> announcer_;
    vornakel::net::Lobby lobby_;
    vornakel::net::JoinQueue queue_;
};

// A lobby hosted from the text LAN screen.
struct HostedLobby {
    std::unique_ptr<LanHostLink> link;
    std::size_t map_index = 0;  // into the App's map list
    vornakel::Sha256Digest map_hash{};
    std::uint8_t players = 2;  // the lobby's player count, the host included
    std::optional<std::chrono::steady_clock::time_point> announced_at;
};

}  // namespace qm_view
