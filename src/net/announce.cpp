// The game announcement datagram, the sockets that send and hear it, and the broadcast.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/utf8.hpp"
#include "net.hpp"
#include "net/socket_options.hpp"

namespace vornakel::net {

namespace {

using detail::last_error;

// The length written is that of the cut text, not of the text passed in, so the count and the
// bytes after it agree. The cut uses the same limit that take_text refuses beyond, so an over-long
// title is shortened here rather than making the whole announcement unreadable at the other end.
void put_text(ByteWriter& w, std::string_view text) {
    const std::string_view cut = utf8_prefix(text, MAX_ANNOUNCE_TEXT_BYTES);
    w.u32le(static_cast<std::uint32_t>(cut.size()));
    w.bytes(cut);
}

std::optional<std::string> take_text(ByteReader& in) {
    const auto n = in.u32le();
    // The claimed length is judged before any text is read, so a datagram that claims a huge text
    // is dropped at once. A length of exactly MAX_ANNOUNCE_TEXT_BYTES still passes.
    if (!n || *n > MAX_ANNOUNCE_TEXT_BYTES) return std::nullopt;
    const auto b = in.bytes(*n);
    if (!b) return std::nullopt;
    return decode_utf8_lossy(*b);
}

// The port is swapped to network order, but the octets are copied as they stand because Ipv4
// already keeps them in that order. Port 0x1234 is stored as the bytes 12 34 on any machine.
sockaddr_in to_sockaddr(const SocketAddrV4& a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(a.port);
    std::memcpy(&sa.sin_addr, a.ip.octets.data(), 4);
    return sa;
}

Ipv4 from_in_addr(const in_addr& a) {
    Ipv4 ip;
    std::memcpy(ip.octets.data(), &a, 4);
    return ip;
}

SocketAddrV4 from_sockaddr(const sockaddr_in& sa) { return {from_in_addr(sa.sin_addr), ntohs(sa.sin_port)}; }

void set_flag_ignoring_failure(int fd, int option) {
    const int one = 1;
    (void)::setsockopt(fd, SOL_SOCKET, option, &one, sizeof one);
}

}  // namespace

// ---- the datagram ----

Bytes Announce::encode() const {
    // The order of these writes is the wire format, and decode reads the same order back. The
    // fixed part takes 52 bytes, including the two four-byte text lengths, so a four-byte title
    // and a four-byte map name give 60 bytes. A field added anywhere but at the end shifts what
    // follows it and needs a new PROTOCOL_VERSION.
    ByteWriter w;
    w.reserve(MAX_ANNOUNCE_BYTES);
    w.u16le(PROTOCOL_VERSION);
    put_text(w, title);
    w.bytes(ByteSpan(map_hash));
    w.u16le(port);
    w.u8(players);
    w.u8(starting ? 1 : 0);
    w.u8(game_type);
    put_text(w, map_name);
    w.u16le(map_width);
    w.u16le(map_height);
    w.u8(speed);
    return w.take();
}

// Gives nullopt for a short datagram, another protocol version or an over-long text; a partly
// filled Announce never gets out. The version is tested first because the rest of the layout
// depends on it.
std::optional<Announce> Announce::decode(ByteSpan datagram) {
    ByteReader in(datagram);
    const auto version = in.u16le();
    if (!version || *version != PROTOCOL_VERSION) return std::nullopt;
    Announce a;
    auto title = take_text(in);
    if (!title) return std::nullopt;
    a.title = std::move(*title);
    const auto hash = in.bytes(32);
    const auto port = in.u16le();
    const auto players = in.u8();
    const auto starting = in.u8();
    const auto game_type = in.u8();
    // The five reads above are checked together, before the first of them is used.
    if (!hash || !port || !players || !starting || !game_type) return std::nullopt;
    std::copy(hash->begin(), hash->end(), a.map_hash.begin());
    a.port = *port;
    a.players = *players;
    // Any byte other than zero counts as true, although encode writes just 0 or 1.
    a.starting = *starting != 0;
    a.game_type = *game_type;
    auto map_name = take_text(in);
    if (!map_name) return std::nullopt;
    a.map_name = std::move(*map_name);
    const auto width = in.u16le();
    const auto height = in.u16le();
    const auto speed = in.u8();
    if (!width || !height || !speed) return std::nullopt;
    a.map_width = *width;
    a.map_height = *height;
    a.speed = *speed;
    return a;  // later bytes are for newer senders
}

// ---- addresses and sockets ----

std::string Ipv4::to_string() const {
    return fmt::format("{}.{}.{}.{}", octets[0], octets[1], octets[2], octets[3]);
}

std::ostream& operator<<(std::ostream& os, const Ipv4& a) { return os << a.to_string(); }

std::string SocketAddrV4::to_string() const { return fmt::format("{}:{}", ip.to_string(), port); }

// After a bind to port 0 this is the way to learn which port the system picked.
std::expected<SocketAddrV4, IoError> UdpSocket::local_addr() const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return std::unexpected(last_error());
    if (sa.sin_family != AF_INET)
        return std::unexpected(IoError{IoError::Kind::InvalidInput, 0, "not an IPv4 socket"});
    return from_sockaddr(sa);
}

// The bytes go out as one datagram. Success means that the system took it, not that anybody heard
// it. A call interrupted by a signal is simply made again.
std::expected<void, IoError> UdpSocket::send_to(ByteSpan bytes, const SocketAddrV4& to) const {
    const sockaddr_in sa = to_sockaddr(to);
    ssize_t k;
    do {
        k = ::sendto(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa),
                     sizeof sa);
    } while (k < 0 && errno == EINTR);
    if (k < 0) return std::unexpected(last_error());
    return {};
}

// One call takes one datagram, and the part of it that does not fit in the buffer is lost, so the
// buffer should hold the largest message expected. On a socket from discovery_socket, a wait that
// reaches the read time-out comes back as an error too.
std::expected<Datagram, IoError> UdpSocket::recv_from(std::span<std::uint8_t> buffer) const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ssize_t k;
    do {
        // The system overwrites len with the size of the address it stored, so it is set anew for
        // each try.
        len = sizeof sa;
        k = ::recvfrom(fd_.get(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sa), &len);
    } while (k < 0 && errno == EINTR);
    if (k < 0) return std::unexpected(last_error());
    return Datagram{static_cast<std::size_t>(k), from_sockaddr(sa)};
}

// Port 0 lets the system choose a free port, so announcing does not collide with a
// discovery_socket on the same machine.
std::expected<UdpSocket, IoError> announcer() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (::getaddrinfo("0.0.0.0", "0", &hints, &found) != 0 || !found)
        return std::unexpected(IoError{IoError::Kind::InvalidInput, 0, "could not resolve to any address"});
    IoError last{IoError::Kind::InvalidInput, 0, "could not resolve to any address"};
    std::optional<UniqueFd> bound;
    for (const addrinfo* ai = found; ai && !bound; ai = ai->ai_next) {
        UniqueFd fd(::socket(ai->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (fd.get() < 0) {
            // The error is read before the descriptor is closed at the end of this pass, since
            // closing may change errno.
            last = last_error();
            continue;
        }
        if (::bind(fd.get(), ai->ai_addr, ai->ai_addrlen) != 0) {
            last = last_error();
            continue;
        }
        bound = std::move(fd);
    }
    ::freeaddrinfo(found);
    if (!bound) return std::unexpected(last);
    const int one = 1;
    // Without this option the system refuses to send to a broadcast address, so here a failure is
    // final, unlike in discovery_socket.
    if (::setsockopt(bound->get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0)
        return std::unexpected(last_error());  // the socket closes with `bound`
    return UdpSocket(std::move(*bound));
}

std::expected<UdpSocket, IoError> discovery_socket(std::uint16_t port, const DiscoveryOptions& options) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return std::unexpected(last_error());
    // Several listeners on one machine share the port; without these it is simply one listener.
    set_flag_ignoring_failure(fd.get(), SO_REUSEADDR);
    // These options have to be set before bind, which is the moment the system decides whether the
    // port may be shared.
    set_flag_ignoring_failure(fd.get(), SO_REUSEPORT);
    set_flag_ignoring_failure(fd.get(), SO_BROADCAST);
    const sockaddr_in sa = to_sockaddr({options.bind, port});
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return std::unexpected(last_error());
    // The time-out bounds each recv_from, so a listening loop regains control even when no game is
    // announced.
    if (auto r = detail::set_time_limit(fd.get(), SO_RCVTIMEO, options.read_timeout); !r) return std::unexpected(r.error());
    return UdpSocket(std::move(fd));
}

// ---- broadcast ----

std::expected<std::vector<Interface>, IoError> list_interfaces() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::unexpected(last_error());
    std::vector<Interface> out;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface appears once for each address it has, and an entry may have no address at
        // all. Just the IPv4 entries are kept, so one name can occur several times in the result.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        Interface it;
        it.name = i->ifa_name ? i->ifa_name : "";
        it.up = (i->ifa_flags & IFF_UP) != 0;
        it.can_broadcast = (i->ifa_flags & IFF_BROADCAST) != 0;
        it.address = from_in_addr(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr);
        // The same field holds the point-to-point peer when the broadcast flag is clear.
        if (it.can_broadcast && i->ifa_broadaddr && i->ifa_broadaddr->sa_family == AF_INET)
            it.broadcast = from_in_addr(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr);
        out.push_back(std::move(it));
    }
    ::freeifaddrs(list);
    return out;
}

std::vector<Ipv4> broadcast_targets(std::span<const Interface> interfaces) {
    std::vector<Ipv4> out{LIMITED_BROADCAST};
    std::vector<Ipv4> seen;
    for (const Interface& i : interfaces) {
        if (!i.up || !i.can_broadcast || !i.address || !i.broadcast) continue;
        if (std::find(seen.begin(), seen.end(), *i.broadcast) != seen.end()) continue;
        seen.push_back(*i.broadcast);
        out.push_back(*i.broadcast);
    }
    out.push_back(LOCALHOST);
    return out;
}

std::expected<void, IoError> broadcast(const UdpSocket& socket, const Announce& announce,
                                       const BroadcastOptions& options) {
    std::vector<Ipv4> targets;
    // Targets given by the caller replace the computed list entirely, even when they are empty.
    // Otherwise a missing or failing interface listing is no error: the two fixed targets remain.
    if (options.targets) {
        targets = *options.targets;
    } else {
        std::vector<Interface> interfaces;
        if (options.interfaces) {
            if (auto listed = options.interfaces()) interfaces = std::move(*listed);
        }
        targets = broadcast_targets(interfaces);
    }
    const Bytes datagram = announce.encode();
    // One target reached is enough for success, as some interfaces may well refuse while others
    // work. If none accepts the datagram, the error of the last attempt is returned, or "no
    // broadcast target" when the list was empty.
    bool sent = false;
    IoError last{IoError::Kind::InvalidInput, 0, "no broadcast target"};
    for (const Ipv4& t : targets) {
        if (auto r = socket.send_to(datagram, {t, options.port}))
            sent = true;
        else
            last = r.error();
    }
    if (sent) return {};
    return std::unexpected(last);
}

}  // namespace vornakel::net
