/*
 * Runs the host's side of a lobby over real sockets: announcements leave through an optional UDP
 * socket, and polling admits joiners into a queue with a set capacity, until take moves lobby and
 * queue out together for the match.
 */
#include "lan_host.hpp"

namespace qm_view {

namespace net = vornakel::net;

SocketHostLink::SocketHostLink(std::optional<net::UdpSocket> announcer, net::Lobby lobby, std::uint8_t capacity)
    : announcer_(std::move(announcer)), lobby_(std::move(lobby)) {
    queue_.capacity = capacity;
}

std::expected<void, net::IoError> SocketHostLink::announce(const net::Announce& announce) {
    if (!announcer_) return std::unexpected(net::IoError{net::IoError::Kind::InvalidInput, 0, "no announce socket"});
    return net::broadcast(*announcer_, announce);
}

std::expected<std::optional<net::PeerAddr>, net::IoError> SocketHostLink::poll_join() { return lobby_.poll_join(queue_); }

std::optional<std::pair<net::Lobby, net::JoinQueue>> SocketHostLink::take() {
    // The game is no longer announced once it starts.
    announcer_.reset();
    // A negative descriptor means there is no listener; clearing the queue then drops the joined
    // players' connections.
    if (lobby_.listener.get() < 0) {
        queue_.joined.clear();
        return std::nullopt;
    }
    return std::pair{std::move(lobby_), std::move(queue_)};
}

std::optional<std::uint16_t> SocketHostLink::port() const {
    const auto addr = lobby_.local_addr();
    if (!addr) return std::nullopt;
    return addr->port;
}

}  // namespace qm_view
