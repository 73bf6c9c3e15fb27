/*
 * Checks how a game is announced over UDP: the datagram codec, the choice of broadcast targets,
 * and the sockets that send and listen. The socket tests let the kernel pick the listener's port
 * and hand it to broadcast, so the listener has to exist before anything is sent. Some tests run
 * in a network namespace of their own, where broadcast_heard sends the sample and counts arrivals
 * by destination address, and expect_heard turns a wrong count into text.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures/net_wire.hpp"
#include "fixtures/netns.hpp"
#include "net.hpp"

namespace vornakel::net {
namespace {

using namespace std::chrono_literals;
using fixtures::RawAnnounce;

Announce sample() {
    Announce a;
    a.title = "Duel at dusk";
    a.map_name = "(2)Ridge.qmm";
    a.map_hash.fill(0x33);
    a.map_width = 128;
    a.map_height = 96;
    a.port = 7777;
    a.starting = true;
    a.players = 3;
    a.game_type = 9;
    a.speed = 6;
    return a;
}

TEST(Announce, EncodeLaysOutTheDatagramAndDecodeReadsItBack) {
    const Announce a = sample();
    const Bytes bytes = a.encode();
    // The hash is given as one byte to repeat, and the empty braces override neither text length.
    // With two texts of 12 bytes the datagram is 52 + 24 = 76 bytes.
    const RawAnnounce raw{4, "Duel at dusk", {}, 0x33, 7777, 3, 1, 9, "(2)Ridge.qmm", {}, 128, 96, 6};
    EXPECT_EQ(bytes, fixtures::announce_datagram(raw));
    EXPECT_EQ(bytes.size(), 52u + a.title.size() + a.map_name.size());
    EXPECT_EQ(Announce::decode(bytes), a);
}

TEST(Announce, DecodeNeedsEveryFieldAndIgnoresWhatFollows) {
    const Bytes empty = fixtures::announce_datagram({});
    ASSERT_EQ(empty.size(), 52u);
    EXPECT_TRUE(Announce::decode(empty).has_value());
    for (std::size_t n = 0; n < empty.size(); ++n)
        EXPECT_FALSE(Announce::decode(ByteSpan(empty).first(n)).has_value()) << n << " bytes";
    // Bytes after the last field are accepted and ignored, while a version of 2 or 3 is refused
    // even though the layout fits.
    Bytes sixty = empty;
    sixty.resize(60, 0xEE);
    EXPECT_EQ(Announce::decode(sixty), Announce::decode(empty));

    RawAnnounce v3;
    v3.version = 3;
    EXPECT_FALSE(Announce::decode(fixtures::announce_datagram(v3)));
    v3.version = 2;
    EXPECT_FALSE(Announce::decode(fixtures::announce_datagram(v3)));

    const std::string t121(121, 't'), t120(120, 't');
    RawAnnounce title;
    title.title = t121;
    EXPECT_FALSE(Announce::decode(fixtures::announce_datagram(title))) << "title length 121";
    title.title = t120;
    const auto ok = Announce::decode(fixtures::announce_datagram(title));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->title, t120);
    RawAnnounce map;
    map.map_name = t121;
    EXPECT_FALSE(Announce::decode(fixtures::announce_datagram(map))) << "map name length 121";
    RawAnnounce lie;
    lie.title = "abc";
    // In 32-bit arithmetic an offset plus this length would wrap to a small number, so the length
    // has to be checked before it is added to anything.
    lie.title_length = 0xFFFFFFFF;
    EXPECT_FALSE(Announce::decode(fixtures::announce_datagram(lie)));
}

TEST(Announce, ValuesComeAsTheyAreAndTextsLossily) {
    RawAnnounce raw;
    raw.title = "a\xFF";
    raw.map_name = "\xC3";
    // The byte 7 reads as true. Type 200 and speed 9 arrive without a range check, so a caller
    // that uses them as an index or enum has to check them itself.
    raw.starting = 7;
    raw.game_type = 200;
    raw.speed = 9;
    raw.players = 255;
    const auto a = Announce::decode(fixtures::announce_datagram(raw));
    ASSERT_TRUE(a);
    // A broken byte becomes U+FFFD, which is EF BF BD in UTF-8, so a bad title does not cost the
    // whole announcement.
    EXPECT_EQ(a->title, "a\xEF\xBF\xBD");
    EXPECT_EQ(a->map_name, "\xEF\xBF\xBD");
    EXPECT_TRUE(a->starting);
    EXPECT_EQ(a->game_type, 200);
    EXPECT_EQ(a->speed, 9);
    EXPECT_EQ(a->players, 255);
    raw.starting = 0;
    EXPECT_FALSE(Announce::decode(fixtures::announce_datagram(raw))->starting);
}

TEST(Announce, TextsAreSentAsAtMost120BytesOfWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t sent;
    } cases[] = {
        {std::string(150, 'x'), 120},
        {std::string(119, 'x') + "\xC3\xA9", 119},  // a 2-byte character across byte 120
        {std::string(118, 'x') + "\xC3\xA9", 120},
    };
    for (const Case& c : cases) {
        Announce a;
        a.title = c.text;
        a.map_name = c.text;
        const Bytes bytes = a.encode();
        EXPECT_EQ(bytes.size(), 52 + 2 * c.sent);
        const auto back = Announce::decode(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->title, c.text.substr(0, c.sent));
        EXPECT_EQ(back->map_name, c.text.substr(0, c.sent));
    }
}

Interface iface(std::string name, bool up, bool bcast, std::optional<Ipv4> addr, std::optional<Ipv4> brd) {
    return Interface{std::move(name), up, bcast, addr, brd};
}

TEST(Broadcast, TargetsAreTheLimitedAddressEachInterfaceOnceAndLocalhost) {
    const Ipv4 lan = Ipv4::of(192, 168, 1, 255), other = Ipv4::of(10, 0, 0, 255), addr = Ipv4::of(10, 0, 0, 1);
    // An interface adds a target only if it is up, can broadcast and has an address of its own.
    // The result keeps an order: the limited address, then interface addresses in list order
    // without repeats, then LOCALHOST, which is there even when no interface is listed.
    const std::vector<Interface> interfaces = {
        iface("lo", true, false, LOCALHOST, std::nullopt),
        iface("eth0", true, true, addr, lan),
        iface("eth0:1", true, true, addr, lan),         // the same address again
        iface("wlan0", false, true, addr, Ipv4::of(172, 16, 0, 255)),  // down
        iface("tun0", true, false, addr, other),        // not broadcast-capable
        iface("odd", true, true, std::nullopt, other),  // no address of its own
        iface("eth1", true, true, addr, other),
    };
    EXPECT_EQ(broadcast_targets(interfaces), (std::vector<Ipv4>{LIMITED_BROADCAST, lan, other, LOCALHOST}));
    EXPECT_EQ(broadcast_targets({}), (std::vector<Ipv4>{LIMITED_BROADCAST, LOCALHOST}));
    EXPECT_EQ(LIMITED_BROADCAST.to_string(), "255.255.255.255");
    EXPECT_EQ((SocketAddrV4{LOCALHOST, 7778}.to_string()), "127.0.0.1:7778");
}

TEST(Broadcast, AnAnnouncementToLocalhostReachesADiscoverySocket) {
    // Port 0 lets the kernel choose a free one, and the 2 s time-out keeps a lost datagram from
    // hanging the test.
    auto listener = discovery_socket(0, {LOCALHOST, 2s});
    ASSERT_TRUE(listener) << listener.error();
    const auto at = listener->local_addr();
    ASSERT_TRUE(at);
    EXPECT_EQ(at->ip, LOCALHOST);
    ASSERT_NE(at->port, 0);

    auto sender = announcer();
    ASSERT_TRUE(sender) << sender.error();
    BroadcastOptions options;
    options.port = at->port;
    options.targets = std::vector<Ipv4>{LOCALHOST};
    ASSERT_TRUE(broadcast(*sender, sample(), options));

    std::array<std::uint8_t, MAX_ANNOUNCE_BYTES> buffer{};
    const auto got = listener->recv_from(buffer);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->from.ip, LOCALHOST);
    EXPECT_EQ(got->from.port, sender->local_addr()->port);
    EXPECT_EQ(Announce::decode(ByteSpan(buffer).first(got->size)), sample());
}

TEST(Broadcast, FailsWithTheLastErrorOnlyWhenEveryTargetFailed) {
    // Without the broadcast permission every broadcast address is refused.
    UdpSocket plain(UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)));
    auto listener = discovery_socket(0, {LOCALHOST, 2s});
    ASSERT_TRUE(listener);
    BroadcastOptions options;
    options.port = listener->local_addr()->port;
    options.targets = std::vector<Ipv4>{LIMITED_BROADCAST, Ipv4::of(127, 255, 255, 255)};
    const auto r = broadcast(plain, sample(), options);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, IoError::Kind::System);

    // One target that works makes the whole call succeed, despite the two failures before it.
    options.targets->push_back(LOCALHOST);
    EXPECT_TRUE(broadcast(plain, sample(), options));
    // With no targets no send can succeed, which counts as a failure too.
    options.targets->clear();
    EXPECT_FALSE(broadcast(plain, sample(), options));
}

TEST(DiscoverySocket, SharesItsPortWaitsAQuarterSecondAndTimesOut) {
    auto first = discovery_socket(0, {LOCALHOST});
    ASSERT_TRUE(first) << first.error();
    timeval tv{};
    socklen_t len = sizeof tv;
    ASSERT_EQ(::getsockopt(first->fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, &len), 0);
    // The kernel keeps the time-out in clock ticks.
    EXPECT_EQ(tv.tv_sec, 0);
    // At 100 ticks a second a tick is 10 ms, which is the slack given here.
    EXPECT_NEAR(tv.tv_usec, 250'000, 10'000);
    int on = 0;
    len = sizeof on;
    ASSERT_EQ(::getsockopt(first->fd(), SOL_SOCKET, SO_BROADCAST, &on, &len), 0);
    EXPECT_NE(on, 0);

    // Linux lets a second socket bind the same UDP port only when both have asked for reuse, so
    // the listener on `port` below depends on these.
    for (int option : {SO_REUSEADDR, SO_REUSEPORT}) {
        on = 0;
        ASSERT_EQ(::getsockopt(first->fd(), SOL_SOCKET, option, &on, &len), 0);
        EXPECT_NE(on, 0) << option;
    }

    const std::uint16_t port = first->local_addr()->port;
    auto second = discovery_socket(port, {LOCALHOST, 30ms});
    ASSERT_TRUE(second) << "port reuse: " << second.error();
    std::array<std::uint8_t, 16> buffer{};
    const auto r = second->recv_from(buffer);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().timed_out()) << r.error();

    // For SO_RCVTIMEO zero means no time-out at all, so a wait of 0 s would block forever and is
    // refused instead.
    EXPECT_EQ(discovery_socket(0, {LOCALHOST, 0s}).error().kind, IoError::Kind::InvalidInput);
}

TEST(Announcer, BindsAnyAddressWithBroadcastAllowedAndCloseOnExec) {
    auto s = announcer();
    ASSERT_TRUE(s) << s.error();
    const auto at = s->local_addr();
    ASSERT_TRUE(at);
    EXPECT_EQ(at->ip, ANY_ADDRESS);
    // The kernel assigns a port when a socket is bound, so a nonzero one shows that announcer has
    // bound it before the first send.
    EXPECT_NE(at->port, 0);
    int on = 0;
    socklen_t len = sizeof on;
    ASSERT_EQ(::getsockopt(s->fd(), SOL_SOCKET, SO_BROADCAST, &on, &len), 0);
    EXPECT_NE(on, 0);
    EXPECT_NE(::fcntl(s->fd(), F_GETFD) & FD_CLOEXEC, 0);
}

// ---- inside a network namespace of our own, where only the loopback exists ----

using fixtures::in_own_network;

// Every datagram heard within the time-out, counted by the address it was sent to.
std::map<std::string, int> heard_by_destination(const UdpSocket& s) {
    // The loop ends when recvmsg fails, normally by the socket's receive time-out, so the socket
    // must have one or this may never return. Each datagram starts the wait anew. IP_PKTINFO must
    // be on as well, since a decodable datagram without that control message is not counted.
    std::map<std::string, int> seen;
    for (;;) {
        std::array<std::uint8_t, MAX_ANNOUNCE_BYTES> buffer{};
        iovec iov{buffer.data(), buffer.size()};
        // The CMSG macros read this buffer as cmsghdr, and a plain char array might not be aligned
        // for that.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        msghdr m{};
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = control;
        // recvmsg overwrites this length with what it stored, so it is set again for each
        // datagram.
        m.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(s.fd(), &m, 0);
        if (n < 0) break;
        if (!Announce::decode(ByteSpan(buffer).first(static_cast<std::size_t>(n)))) {
            ++seen["undecodable"];
            continue;
        }
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            Ipv4 to;
            std::memcpy(to.octets.data(), &info.ipi_addr, 4);
            ++seen[to.to_string()];
        }
    }
    return seen;
}

std::string expect_heard(const std::map<std::string, int>& seen, const std::string& address, int times) {
    // An address that was not heard counts as 0. A match gives an empty string, so results can be
    // joined with + and stay empty if all are right.
    const auto it = seen.find(address);
    const int got = it == seen.end() ? 0 : it->second;
    if (got == times) return "";
    return address + " heard " + std::to_string(got) + " times, not " + std::to_string(times);
}

// Broadcasts the sample with `options` (the port set here) to a listener on any address; gives
// what it heard by destination, or why it could not.
std::expected<std::map<std::string, int>, std::string> broadcast_heard(BroadcastOptions options) {
    auto listener = discovery_socket(0, {ANY_ADDRESS, 100ms});
    if (!listener) return std::unexpected("discovery socket: " + listener.error().text);
    const int one = 1;
    ::setsockopt(listener->fd(), IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
    auto sender = announcer();
    if (!sender) return std::unexpected("announcer: " + sender.error().text);
    options.port = listener->local_addr()->port;
    if (auto sent = broadcast(*sender, sample(), options); !sent)
        return std::unexpected("broadcast: " + sent.error().text);
    // The datagrams wait in the listener's receive buffer, so sending first and reading afterwards
    // on one thread is enough.
    return heard_by_destination(*listener);
}

TEST(BroadcastInOwnNetwork, OnlyALoopbackStillReachesAListenerThroughLocalhost) {
    const std::string r = in_own_network([]() -> std::string {
        const auto seen = broadcast_heard({});
        if (!seen) return seen.error();
        if (seen->contains("undecodable")) return "an undecodable datagram";
        // The limited address is a target too, but only the datagram to localhost is required,
        // since broadcast succeeds when one target does.
        return expect_heard(*seen, "127.0.0.1", 1);
    });
    EXPECT_EQ(r, "");
}

TEST(BroadcastInOwnNetwork, TwoInterfacesWithOneBroadcastAddressGetOneSend) {
    const std::string r = in_own_network([]() -> std::string {
        const Ipv4 loop_broadcast = Ipv4::of(127, 255, 255, 255);
        BroadcastOptions options;
        options.interfaces = [&]() -> std::expected<std::vector<Interface>, IoError> {
            return std::vector<Interface>{iface("a", true, true, LOCALHOST, loop_broadcast),
                                          iface("b", true, true, Ipv4::of(127, 0, 0, 2), loop_broadcast)};
        };
        const auto seen = broadcast_heard(options);
        if (!seen) return seen.error();
        return expect_heard(*seen, "127.255.255.255", 1) + expect_heard(*seen, "127.0.0.1", 1);
    });
    EXPECT_EQ(r, "");
}

TEST(BroadcastInOwnNetwork, AnUnreadableInterfaceListLeavesTheFixedTargets) {
    const std::string r = in_own_network([]() -> std::string {
        BroadcastOptions options;
        options.interfaces = []() -> std::expected<std::vector<Interface>, IoError> {
            // broadcast does not pass this error on: it still sends to the targets that need no
            // interface list.
            return std::unexpected(IoError::system(EACCES));
        };
        const auto seen = broadcast_heard(options);
        if (!seen) return seen.error();
        return expect_heard(*seen, "127.0.0.1", 1);
    });
    EXPECT_EQ(r, "");
}

TEST(ListInterfaces, TheLoopbackIsListedWithItsAddress) {
    const auto list = list_interfaces();
    ASSERT_TRUE(list) << list.error();
    bool found = false;
    for (const Interface& i : *list)
        if (i.address == LOCALHOST) found = true;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace vornakel::net
