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

// The running LAN match: the local actions for the next turn and its pause flag.
struct NetSession {
    std::vector<vornakel::sim::RecAct> pending;
    bool paused = false;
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
