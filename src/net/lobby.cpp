// The hosted lobby: its listener, admission of joining players, and the client's connect step.
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net.hpp"
#include "net/socket_options.hpp"

namespace vornakel::net {

namespace {

using detail::last_error;
using Clock = std::chrono::steady_clock;

// These three build errors that do not come from a system call, so their code is 0 and the text
// carries the reason.
IoError invalid_input(std::string text) { return IoError{IoError::Kind::InvalidInput, 0, std::move(text)}; }
IoError invalid_data(std::string text) { return IoError{IoError::Kind::InvalidData, 0, std::move(text)}; }
IoError other(std::string text) { return IoError{IoError::Kind::Other, 0, std::move(text)}; }

// Both parts stay text: the host may be a name, a numeric address or empty, and the callers pass
// the port through parse_port themselves.
struct HostPort {
    std::string host;
    std::string port;
};

// "host:port", or "[v6]:port"; the port is not checked here.
std::optional<HostPort> split_host_port(std::string_view text) {
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return std::nullopt;
        // For "[::1]:6112" the bracket closes at index 4, so the host is the three characters from
        // index 1, "::1", and the port starts at index 6.
        return HostPort{std::string(text.substr(1, close - 1)), std::string(text.substr(close + 2))};
    }
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // A bare IPv6 address has several colons and needs brackets around it.
    if (text.substr(0, colon).find(':') != std::string_view::npos) return std::nullopt;
    // Either side may be empty. ":6112" gives an empty host, which Lobby::bind takes as every
    // local address, and "host:" gives an empty port, which parse_port refuses.
    return HostPort{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

// A decimal 0..65535 with nothing around it.
std::optional<std::uint16_t> parse_port(std::string_view s) {
    // Five digits at most keep the sum below 100000, so it cannot overflow before the range test.
    // "65535" passes, "65536" fails that test, and "00080" is read as 80.
    if (s.empty() || s.size() > 5) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (v > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(v);
}

// Returns the flags as they were before the change, which lets Lobby::accept restore them exactly.
// The second call is skipped when the mode is already right.
std::expected<int, IoError> set_nonblocking(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return std::unexpected(last_error());
    const int want = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (want != flags && ::fcntl(fd, F_SETFL, want) != 0) return std::unexpected(last_error());
    return flags;
}

// The checks of a Join, in order; the first failure is the refusal.
std::expected<void, IoError> check_join(const Lobby& lobby, const Msg& m) {
    // A first message that is not a Join, or one with another protocol, is InvalidData; a Join
    // that is well formed but meant for a different map or seed is Other. The protocol goes before
    // the map and seed.
    const auto* join = m.get<msg::Join>();
    if (!join) return std::unexpected(invalid_data("expected Join, got " + m.debug()));
    if (join->protocol != PROTOCOL_VERSION) return std::unexpected(invalid_data("protocol mismatch"));
    if (join->map_hash != lobby.map_hash) return std::unexpected(other("map mismatch"));
    if (join->seed != lobby.seed) return std::unexpected(other("seed mismatch"));
    return {};
}

// A non-blocking connect bounded by the time-out; the stream comes back in blocking mode.
std::expected<UniqueFd, IoError> connect_addr(const sockaddr* sa, socklen_t len, std::chrono::nanoseconds timeout) {
    UniqueFd fd(::socket(sa->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return std::unexpected(last_error());
    if (::connect(fd.get(), sa, len) != 0) {
        if (errno != EINPROGRESS) return std::unexpected(last_error());
        // The deadline is fixed once, so a wait broken off by signals resumes with the time that
        // is left instead of starting over.
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            // Rounded up because poll counts whole milliseconds: with 0.4 ms left it waits 1 ms,
            // where rounding down would give 0 and end the wait early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::unexpected(IoError::system(ETIMEDOUT));
            pollfd p{fd.get(), POLLOUT, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0) {
                if (errno == EINTR) continue;
                return std::unexpected(last_error());
            }
            if (ready == 0) return std::unexpected(IoError::system(ETIMEDOUT));
            break;
        }
        // A writable socket only means that the attempt has ended. SO_ERROR tells how: 0 for
        // connected, otherwise the reason, such as a refused connection.
        int err = 0;
        socklen_t elen = sizeof err;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &elen) != 0) return std::unexpected(last_error());
        if (err != 0) return std::unexpected(IoError::system(err));
    }
    if (auto r = set_nonblocking(fd.get(), false); !r) return std::unexpected(r.error());
    return fd;
}

}  // namespace

namespace detail {

// Turns a system address into text and a port in host order. A family other than IPv4 or IPv6
// gives nullopt, which the callers report as EINVAL.
std::optional<PeerAddr> peer_addr_of(const sockaddr_storage& ss) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET) {
        const auto& sa = reinterpret_cast<const sockaddr_in&>(ss);
        if (!::inet_ntop(AF_INET, &sa.sin_addr, buf, sizeof buf)) return std::nullopt;
        return PeerAddr{false, buf, ntohs(sa.sin_port)};
    }
    if (ss.ss_family == AF_INET6) {
        const auto& sa = reinterpret_cast<const sockaddr_in6&>(ss);
        if (!::inet_ntop(AF_INET6, &sa.sin6_addr, buf, sizeof buf)) return std::nullopt;
        return PeerAddr{true, buf, ntohs(sa.sin6_port)};
    }
    return std::nullopt;
}

}  // namespace detail

using detail::peer_addr_of;

// Asks the system for the far end of the connection, so it fails once the socket is no longer
// connected.
std::expected<PeerAddr, IoError> TcpTransport::peer_addr() const {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getpeername(fd(), reinterpret_cast<sockaddr*>(&ss), &len) != 0) return std::unexpected(last_error());
    const auto a = peer_addr_of(ss);
    if (!a) return std::unexpected(IoError::system(EINVAL));
    return *a;
}

// The host may be a name here, unlike in connect_lobby. A malformed address, a bad port and a
// failed lookup all give the same "no address" error.
std::expected<UniqueFd, IoError> connect_stream(std::string_view address, std::chrono::nanoseconds timeout) {
    const IoError none = invalid_input("no address");
    const auto hp = split_host_port(address);
    if (!hp || !parse_port(hp->port)) return std::unexpected(none);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(hp->host.c_str(), hp->port.c_str(), &hints, &found);
    if (rc != 0 || !found) {
        if (found) ::freeaddrinfo(found);
        return std::unexpected(none);
    }
    // Addresses are tried in the order the lookup gave them until one connects, and each gets the
    // full time-out: three silent addresses with 2 s each can take 6 s. If all fail, the caller
    // sees the error of the last one.
    std::expected<UniqueFd, IoError> last = std::unexpected(none);
    for (const addrinfo* a = found; a; a = a->ai_next) {
        last = connect_addr(a->ai_addr, a->ai_addrlen, timeout);
        if (last) break;
    }
    ::freeaddrinfo(found);
    return last;
}

// The brackets keep the port apart from the colons of an IPv6 address, so split_host_port can take
// the text apart again.
std::string PeerAddr::to_string() const {
    return ipv6 ? fmt::format("[{}]:{}", ip, port) : fmt::format("{}:{}", ip, port);
}

std::ostream& operator<<(std::ostream& os, const PeerAddr& a) { return os << a.to_string(); }

// ---- the queue ----

std::vector<std::uint8_t> JoinQueue::send_lobby(const multiplayer::Lobby& lobby) {
    // Peer numbers follow the position in joined, starting at 1 because 0 is the host: joined[0]
    // is told that it is peer 1. Peers whose send failed are only reported, not removed. Removing
    // an entry moves every later peer down by one number, so the lobby state has to be sent again
    // after that.
    std::vector<std::uint8_t> failed;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        const auto you = static_cast<std::uint8_t>(i + 1);
        if (!joined[i].transport.send(msg::LobbyState{you, lobby.clone()})) failed.push_back(you);
    }
    return failed;
}

void JoinQueue::send_all(const Msg& m) {
    // A failed send is passed over so that one broken connection does not keep the message from
    // the others.
    for (JoinedPeer& p : joined) (void)p.transport.send(m);
}

// ---- the listener ----

std::expected<Lobby, IoError> Lobby::bind(std::string_view address, const Sha256Digest& map_hash) {
    // The address and port are checked before any lookup, so the user gets an error that quotes
    // the part that is wrong.
    const auto hp = split_host_port(address);
    if (!hp) return std::unexpected(invalid_input(fmt::format("need HOST:PORT, got \"{}\"", address)));
    if (!parse_port(hp->port)) return std::unexpected(invalid_input(fmt::format("bad port \"{}\"", hp->port)));

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    // A null host together with AI_PASSIVE asks for the wildcard address, so ":6112" listens on
    // all interfaces.
    const int rc = ::getaddrinfo(hp->host.empty() ? nullptr : hp->host.c_str(), hp->port.c_str(), &hints, &found);
    if (rc != 0 || !found) {
        if (found) ::freeaddrinfo(found);
        return std::unexpected(invalid_input(fmt::format("no address for \"{}\"", address)));
    }

    std::optional<IoError> last;
    std::optional<Lobby> lobby;
    for (const addrinfo* a = found; a && !lobby; a = a->ai_next) {
        UniqueFd fd(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (fd.get() < 0) {
            last = last_error();
            continue;
        }
        // SO_REUSEADDR must be set before bind. It lets a host open the lobby again at once while
        // connections of the previous one still linger in the system.
        const int one = 1;
        if (::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
            ::bind(fd.get(), a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd.get(), LISTEN_BACKLOG) != 0) {
            last = last_error();
            continue;
        }
        // The lobby comes into being only after listen has succeeded, which also ends the loop.
        // The descriptor of a failed attempt closes at the end of its pass.
        lobby.emplace();
        lobby->map_hash = map_hash;
        lobby->listener = std::move(fd);
    }
    ::freeaddrinfo(found);
    if (!lobby) return std::unexpected(last ? *last : invalid_input(fmt::format("no address for \"{}\"", address)));
    return std::move(*lobby);
}

// Takes at most one waiting connection and never blocks. The result is a stream with its address,
// nullopt when nobody is waiting, or an error.
std::expected<std::optional<std::pair<UniqueFd, PeerAddr>>, IoError> Lobby::accept(int listener) {
    const auto flags = set_nonblocking(listener, true);
    if (!flags) return std::unexpected(flags.error());
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    int fd;
    do {
        len = sizeof ss;
        fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // Saved at once, because the fcntl that follows may change errno and the real reason of a
    // failed accept would be lost.
    const int accept_errno = errno;
    // Put the listener back as the caller had it.
    if (::fcntl(listener, F_SETFL, *flags) != 0 && fd >= 0) {
        // The error is taken before the close for the same reason. The new stream is still a bare
        // descriptor here, so it has to be closed by hand.
        const IoError e = last_error();
        ::close(fd);
        return std::unexpected(e);
    }
    if (fd < 0) {
        // An empty queue is the normal case for a lobby that is polled again and again, so it is
        // not an error.
        if (accept_errno == EAGAIN || accept_errno == EWOULDBLOCK) return std::nullopt;
        return std::unexpected(IoError::system(accept_errno));
    }
    UniqueFd stream(fd);
    const auto addr = peer_addr_of(ss);
    if (!addr) return std::unexpected(IoError::system(EINVAL));
    // accept4 gives a blocking stream unless asked otherwise; said here so it never depends on
    // the listener's flags.
    if (auto r = set_nonblocking(stream.get(), false); !r) return std::unexpected(r.error());
    return std::optional<std::pair<UniqueFd, PeerAddr>>(std::pair{std::move(stream), *addr});
}

std::expected<PeerAddr, IoError> Lobby::local_addr() const {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&ss), &len) != 0)
        return std::unexpected(last_error());
    const auto a = peer_addr_of(ss);
    if (!a) return std::unexpected(IoError::system(EINVAL));
    return *a;
}

// ---- admission ----

std::expected<std::optional<PeerAddr>, IoError> Lobby::poll_join(JoinQueue& queue) {
    // The host takes one seat: with a capacity of 4 the lobby is full at three joined peers, as 3
    // + 1 >= 4. A full lobby accepts no new connections, but those already pending are still
    // decided below. One call accepts at most one connection and decides at most one, so the
    // caller has to keep calling. An error concerns a single connection, and nullopt means that
    // nobody was admitted this time.
    const bool full = queue.capacity == 0 || queue.joined.size() + 1 >= queue.capacity;
    if (!full && listener.get() >= 0) {
        auto got = accept(listener.get());
        if (!got) return std::unexpected(got.error());
        if (*got) {
            auto& [stream, addr] = **got;
            // The accepted stream is owned by got, so returning here closes it. The bound keeps
            // connections that never send a Join from piling up.
            if (pending.size() >= MAX_PENDING_JOINS) {
                return std::unexpected(other(fmt::format("too many joins waiting, {} closed", addr.to_string())));
            }
            auto t = TcpTransport::open(std::move(stream), JOIN_READ_TIMEOUT);
            if (!t) return std::unexpected(t.error());
            // Each connection gets its own deadline, counted from its acceptance, so a silent one
            // gives way without holding up the others.
            pending.push_back(PendingJoin{std::move(*t), addr, Clock::now() + join_wait});
        }
    }

    const auto now = Clock::now();
    for (std::size_t i = 0; i < pending.size(); ++i) {
        PendingJoin& p = pending[i];
        auto got = p.transport.try_recv();
        // Nothing complete has arrived yet. Before the deadline the next connection gets its turn;
        // after it the wait becomes a time-out error and takes the same way out as any other
        // failure.
        if (got && !*got) {
            if (now < p.deadline) continue;
            got = std::unexpected(IoError::system(ETIMEDOUT));
        }
        // Whatever came, this connection is decided now: admitted or closed.
        PendingJoin done = std::move(p);
        // The entry was moved out first, since erasing makes p refer to something else. Every path
        // from here on returns, so the loop never goes on with shifted indices, and a return
        // without admission drops the connection together with done.
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        if (!got) return std::unexpected(got.error());
        const Msg& m = **got;
        if (auto ok = check_join(*this, m); !ok) return std::unexpected(ok.error());
        // Two Joins may finish in one frame: the second finds the lobby full.
        if (queue.capacity == 0 || queue.joined.size() + 1 >= queue.capacity)
            return std::unexpected(other("lobby full"));
        const auto& join = *m.get<msg::Join>();
        // The transport moves into the queue, so the connection stays open from the lobby into the
        // match. The new peer goes at the end and leaves the numbers of the earlier ones
        // unchanged.
        queue.joined.push_back(JoinedPeer{std::move(done.transport), done.addr, join.race, join.name});
        return std::optional<PeerAddr>(queue.joined.back().addr);
    }
    return std::nullopt;
}

// ---- the client ----

std::expected<TcpTransport, IoError> connect_lobby(std::string_view address, const Sha256Digest& map_hash,
                                                   sim::Race race, std::string_view name) {
    // Only numeric addresses are taken and no name is looked up, so a host name gives the same
    // "need IP:PORT" error as a missing port.
    const IoError need = invalid_input("need IP:PORT");
    const auto hp = split_host_port(address);
    if (!hp) return std::unexpected(need);
    const auto port = parse_port(hp->port);
    if (!port) return std::unexpected(need);
    sockaddr_storage ss{};
    socklen_t len = 0;
    // Both names are views of the same zeroed storage. The parse that succeeds decides the family
    // and the length passed to connect, and IPv4 is tried first.
    auto& v4 = reinterpret_cast<sockaddr_in&>(ss);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(ss);
    if (::inet_pton(AF_INET, hp->host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(*port);
        len = sizeof v4;
    } else if (::inet_pton(AF_INET6, hp->host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(*port);
        len = sizeof v6;
    } else {
        return std::unexpected(need);
    }

    auto fd = connect_addr(reinterpret_cast<const sockaddr*>(&ss), len, CONNECT_TIMEOUT);
    if (!fd) return std::unexpected(fd.error());

    auto t = TcpTransport::open(std::move(*fd), JOIN_READ_TIMEOUT);
    if (!t) return std::unexpected(t.error());
    msg::Join join;
    join.protocol = PROTOCOL_VERSION;
    join.map_hash = map_hash;
    // The client has no choice of seed, so check_join admits it only to a lobby whose seed is this
    // same value.
    join.seed = sim::RANDOM_START;
    join.race = race;
    join.name = std::string(name);
    // Returns as soon as the Join is sent, without waiting for an answer. A refusal therefore
    // shows up later, when the caller uses the transport.
    if (auto r = t->send(join); !r) return std::unexpected(r.error());
    return std::move(*t);
}

}  // namespace vornakel::net
