/*
 * Drives a LAN lobby over real loopback sockets: it listens on a free port, takes connections
 * without blocking, reads a Join from them and then queues the player or closes the stream. Both
 * ends run on one thread, so a client connects or sends first and the lobby is then polled until
 * something happens. Between accept and Join a connection sits in l.pending, and admission or
 * refusal takes it out. A poll gives an error, an admitted address or a success holding nothing,
 * and the tests keep these three apart. The last tests check what connect_lobby sends and what
 * JoinQueue sends back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "fixtures/net_wire.hpp"
#include "net.hpp"

namespace vornakel::net {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Fills the whole digest with one byte, so two calls match exactly when their bytes do. host_lobby
// uses 7, which makes map_hash(8) a different map.
Sha256Digest map_hash(std::uint8_t b) {
    Sha256Digest d;
    d.fill(b);
    return d;
}

// Port 0 lets the system pick a free port, so tests can run side by side; the real one is read
// back through local_addr. A failure aborts because gtest's ASSERT macros need a function that
// returns void.
Lobby host_lobby() {
    auto l = Lobby::bind("127.0.0.1:0", map_hash(7));
    if (!l) std::abort();
    return std::move(*l);
}

std::string lobby_address(const Lobby& l) {
    const auto a = l.local_addr();
    if (!a) std::abort();
    return a->to_string();
}

// A plain connection to the lobby that sends nothing by itself.
TcpTransport raw_client(const Lobby& l) {
    const auto a = l.local_addr();
    if (!a) std::abort();
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(a->port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) std::abort();
    auto t = TcpTransport::open(std::move(fd), 5s);
    if (!t) std::abort();
    return std::move(*t);
}

// Sets what a test lobby compares or stores and leaves protocol and seed at their defaults, which
// the lobby accepts. The refusal cases change single fields of this message.
msg::Join good_join() {
    msg::Join j;
    j.map_hash = map_hash(7);
    j.name = "ann";
    j.race = sim::Race::Vedadod;
    return j;
}

// Polls until an outcome, at most about two seconds.
std::expected<std::optional<PeerAddr>, IoError> poll_outcome(Lobby& l, JoinQueue& q) {
    for (int i = 0; i < 2000; ++i) {
        auto r = l.poll_join(q);
        // Stops on an error as well as on an admitted address. A success holding nothing means no
        // connection has been decided yet.
        if (!r || *r) return r;
        std::this_thread::sleep_for(1ms);
    }
    // Running out of tries is also a success, with nothing inside, so callers have to test both
    // the result and the optional in it.
    return std::optional<PeerAddr>{};
}

// The refused client sees its connection end without a message.
void expect_closed_silently(TcpTransport& client) {
    const auto r = client.recv();
    ASSERT_FALSE(r) << "the host sent " << *r;
    // UnexpectedEnd means the host closed the stream. A host that merely kept quiet would show up
    // as a time-out instead.
    EXPECT_EQ(r.error().kind, IoError::Kind::UnexpectedEnd) << r.error();
}

TEST(Lobby, BindListensCloseOnExecWithAddressReuseAndDefaults) {
    Lobby l = host_lobby();
    ASSERT_GE(l.listener.get(), 0);
    EXPECT_NE(::fcntl(l.listener.get(), F_GETFD) & FD_CLOEXEC, 0);
    int reuse = 0;
    socklen_t len = sizeof reuse;
    ASSERT_EQ(::getsockopt(l.listener.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, &len), 0);
    EXPECT_NE(reuse, 0);
    int listening = 0;
    ASSERT_EQ(::getsockopt(l.listener.get(), SOL_SOCKET, SO_ACCEPTCONN, &listening, &len), 0);
    EXPECT_NE(listening, 0);
    EXPECT_EQ(l.ticks_per_turn, 4u);
    EXPECT_EQ(l.seed, sim::RANDOM_START);
    EXPECT_EQ(l.map_hash, map_hash(7));
    const auto a = l.local_addr();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ip, "127.0.0.1");
    EXPECT_NE(a->port, 0);

    // The same port again: the operating system's error, passed on.
    const auto again = Lobby::bind(a->to_string(), map_hash(7));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, IoError::Kind::System);
    // The first lobby is still listening here. SO_REUSEADDR does not let a second socket bind a
    // port that has a live listener.
    EXPECT_EQ(again.error().code, EADDRINUSE);

    // Bad input in different ways: no colon, no port, a port that is not a number, one above
    // 65535, and an IPv6 address without brackets.
    for (const char* bad : {"7777", "127.0.0.1", "127.0.0.1:port", "127.0.0.1:70000", "::1:7777"}) {
        const auto r = Lobby::bind(bad, map_hash(7));
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().kind, IoError::Kind::InvalidInput) << bad;
    }
}

TEST(Lobby, AcceptNeverWaitsAndGivesABlockingStream) {
    Lobby l = host_lobby();
    const auto start = Clock::now();
    auto none = Lobby::accept(l.listener.get());
    ASSERT_TRUE(none);
    // An empty backlog is a success without a connection, not an error, so a poll loop can tell it
    // from a broken listener.
    EXPECT_FALSE(*none);
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(::fcntl(l.listener.get(), F_GETFL) & O_NONBLOCK, 0) << "the listener is put back";

    TcpTransport c = raw_client(l);
    std::optional<std::pair<UniqueFd, PeerAddr>> got;
    for (int i = 0; i < 1000 && !got; ++i) {
        auto r = Lobby::accept(l.listener.get());
        ASSERT_TRUE(r) << r.error();
        got = std::move(*r);
        if (!got) std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(got);
    // Accepting without waiting must not leak into the stream: the new descriptor has to block on
    // reads, as the listener's own flags are checked above.
    EXPECT_EQ(::fcntl(got->first.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(got->second.ip, "127.0.0.1");
    EXPECT_EQ(got->second.to_string(), "127.0.0.1:" + std::to_string(got->second.port));
}

TEST(Lobby, AGoodJoinIsAdmittedWithItsAddressRaceAndName) {
    Lobby l = host_lobby();
    // The 4 is the lobby's capacity and counts the host, so three players can join this queue.
    JoinQueue q{{}, 4};
    auto client = connect_lobby(lobby_address(l), map_hash(7), sim::Race::Vedadod, "ann");
    ASSERT_TRUE(client) << client.error();
    EXPECT_EQ(client->read_timeout(), JOIN_READ_TIMEOUT);

    const auto r = poll_outcome(l, q);
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(*r);
    ASSERT_EQ(q.joined.size(), 1u);
    EXPECT_EQ(q.joined[0].addr, **r);
    EXPECT_EQ(q.joined[0].race, sim::Race::Vedadod);
    EXPECT_EQ(q.joined[0].name, "ann");
    EXPECT_EQ(q.joined[0].transport.read_timeout(), JOIN_READ_TIMEOUT);
    sockaddr_in own{};
    socklen_t len = sizeof own;
    ASSERT_EQ(::getsockname(client->fd(), reinterpret_cast<sockaddr*>(&own), &len), 0);
    // The host must report the client's own end of the connection. getsockname on the client gives
    // that port, which differs from the lobby's listening port.
    EXPECT_EQ((*r)->port, ntohs(own.sin_port));
    EXPECT_TRUE(l.pending.empty());
}

TEST(Lobby, RefusedJoinsAreClosedWithTheirReason) {
    struct Case {
        const char* name;
        Bytes body;
        IoError::Kind kind;
        std::string text;
    };
    auto body = [](const Msg& m) { return m.encode(); };
    msg::Join old_protocol = good_join();
    // Only the field inside a well-formed body is changed, so the message decodes and the protocol
    // comparison refuses it. The "version 3 body" case below fails earlier, in decoding, and gets
    // another text.
    old_protocol.protocol = 3;
    msg::Join wrong_map = good_join();
    wrong_map.map_hash = map_hash(8);
    wrong_map.seed = 1;  // the map is compared first
    msg::Join wrong_seed = good_join();
    wrong_seed.seed = 1;
    Bytes v3 = Msg(good_join()).encode();
    v3[0] = 3;  // an older build's body
    const Case cases[] = {
        {"protocol", body(old_protocol), IoError::Kind::InvalidData, "protocol mismatch"},
        {"map", body(wrong_map), IoError::Kind::Other, "map mismatch"},
        {"seed", body(wrong_seed), IoError::Kind::Other, "seed mismatch"},
        {"chat", body(msg::Chat{1, "hi"}), IoError::Kind::InvalidData,
         "expected Join, got Chat { from: 1, text: \"hi\" }"},
        {"version 3 body", v3, IoError::Kind::InvalidData, "bad message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new lobby and queue for each case keep one refusal from affecting the next.
        Lobby l = host_lobby();
        JoinQueue q{{}, 4};
        TcpTransport client = raw_client(l);
        const Bytes frame = fixtures::net_frame(c.body);
        // The frame goes out through the plain socket so that a body which does not decode can be
        // sent too. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE
        // that would end the test program.
        ASSERT_EQ(::send(client.fd(), frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
        const auto r = poll_outcome(l, q);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().text, c.text);
        EXPECT_TRUE(q.joined.empty());
        EXPECT_TRUE(l.pending.empty());
        expect_closed_silently(client);
    }
}

TEST(Lobby, AFullQueueAcceptsNothing) {
    Lobby l = host_lobby();
    // Capacity 2 is the host and one player, so the first join fills the lobby.
    JoinQueue q{{}, 2};
    auto first = connect_lobby(lobby_address(l), map_hash(7), sim::Race::Vare, "");
    ASSERT_TRUE(first);
    ASSERT_TRUE(poll_outcome(l, q));
    ASSERT_EQ(q.joined.size(), 1u);

    auto second = connect_lobby(lobby_address(l), map_hash(7), sim::Race::Vare, "");
    ASSERT_TRUE(second) << "the backlog takes the connection";
    // Fifty polls over about 50 ms have to report nothing at all: a full lobby neither admits nor
    // refuses the second client.
    for (int i = 0; i < 50; ++i) {
        const auto r = l.poll_join(q);
        ASSERT_TRUE(r);
        EXPECT_FALSE(*r);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(q.joined.size(), 1u);
    EXPECT_TRUE(l.pending.empty());
    // Still waiting in the listener's backlog: never accepted.
    const auto waiting = Lobby::accept(l.listener.get());
    ASSERT_TRUE(waiting);
    // The outer result says accept worked, the inner optional that a connection was there. Had
    // poll_join taken it earlier, this would be empty.
    EXPECT_TRUE(*waiting);
}

TEST(Lobby, AJoinFinishingWhenTheLastPlaceIsTakenIsClosed) {
    Lobby l = host_lobby();
    JoinQueue q{{}, 2};
    TcpTransport a = raw_client(l);
    TcpTransport b = raw_client(l);
    // Both accepted while the lobby has room, neither has sent its Join.
    for (int i = 0; i < 2000 && l.pending.size() < 2; ++i) {
        ASSERT_TRUE(l.poll_join(q));
        std::this_thread::sleep_for(1ms);
    }
    // Waiting connections do not count as joined, so both got in while one place was free. That is
    // why the capacity has to be checked again when a Join arrives.
    ASSERT_EQ(l.pending.size(), 2u);
    ASSERT_TRUE(a.send(good_join()));
    ASSERT_TRUE(b.send(good_join()));
    // Gives both Joins time to arrive, so the two outcomes below compete for the one place.
    std::this_thread::sleep_for(20ms);

    const auto admitted = poll_outcome(l, q);
    ASSERT_TRUE(admitted);
    ASSERT_TRUE(*admitted);
    const auto refused = poll_outcome(l, q);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "lobby full");
    EXPECT_EQ(q.joined.size(), 1u) << "the host and two players would pass capacity 2";
    EXPECT_TRUE(l.pending.empty());
    // The refused one is b, because a connected first and its Join was handled first.
    expect_closed_silently(b);
}

TEST(Lobby, ASilentConnectionNeitherBlocksNorStopsAnotherJoin) {
    Lobby l = host_lobby();
    // Shortened so the time-out at the end comes well within poll_outcome's two seconds, yet stays
    // far above the 50 ms allowed for one poll.
    l.join_wait = 300ms;
    JoinQueue q{{}, 4};
    TcpTransport silent = raw_client(l);
    std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(l.poll_join(q));
    ASSERT_EQ(l.pending.size(), 1u);

    auto good = connect_lobby(lobby_address(l), map_hash(7), sim::Race::Vare, "bo");
    ASSERT_TRUE(good);
    Clock::duration slowest{};
    std::optional<PeerAddr> joined;
    for (int i = 0; i < 2000 && !joined; ++i) {
        const auto start = Clock::now();
        const auto r = l.poll_join(q);
        // Times single polls, not the whole loop: the join may take several rounds, but no round
        // may wait on the silent stream.
        slowest = std::max(slowest, Clock::now() - start);
        ASSERT_TRUE(r) << r.error();
        joined = *r;
        if (!joined) std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(joined);
    EXPECT_EQ(q.joined.size(), 1u);
    // A blocking read would wait out the join time of the silent one.
    EXPECT_LT(slowest, 50ms);

    // Its time runs out: the stream's time-out error, and it is closed.
    const auto timed_out = poll_outcome(l, q);
    ASSERT_FALSE(timed_out);
    EXPECT_TRUE(timed_out.error().timed_out()) << timed_out.error();
    EXPECT_TRUE(l.pending.empty());
    expect_closed_silently(silent);
}

TEST(Lobby, ANinthWaitingConnectionIsClosedAtOnce) {
    Lobby l = host_lobby();
    // Capacity is set above the number of waiting connections, so the refusal comes from the limit
    // on pending joins and not from a full lobby.
    JoinQueue q{{}, 12};
    std::vector<TcpTransport> waiting;
    for (std::size_t i = 0; i < MAX_PENDING_JOINS; ++i) waiting.push_back(raw_client(l));
    for (int i = 0; i < 2000 && l.pending.size() < MAX_PENDING_JOINS; ++i) {
        ASSERT_TRUE(l.poll_join(q));
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(l.pending.size(), MAX_PENDING_JOINS);
    TcpTransport ninth = raw_client(l);
    const auto r = poll_outcome(l, q);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, IoError::Kind::Other);
    EXPECT_TRUE(r.error().text.starts_with("too many joins waiting")) << r.error();
    // The newcomer is turned away and those already waiting keep their places.
    EXPECT_EQ(l.pending.size(), MAX_PENDING_JOINS);
    expect_closed_silently(ninth);
}

TEST(ConnectLobby, NeedsALiteralAddressAndPort) {
    // A host name is refused like malformed input, since only a literal address is taken. All of
    // these give the same text, whatever part is wrong.
    for (const char* bad : {"localhost:7777", "7777", "127.0.0.1", "127.0.0.1:", "127.0.0.1:99999", "[::1]", ""}) {
        const auto r = connect_lobby(bad, map_hash(7), sim::Race::Vare, "");
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().kind, IoError::Kind::InvalidInput) << bad;
        EXPECT_EQ(r.error().text, "need IP:PORT") << bad;
    }
}

TEST(ConnectLobby, SendsJoinWithThisProtocolAndTheFixedSeed) {
    // This lobby is never polled: the test accepts the connection itself and reads the raw Join.
    // Hash 9 therefore gets through although the lobby was bound with 7.
    Lobby l = host_lobby();
    auto c = connect_lobby(lobby_address(l), map_hash(9), sim::Race::Veveda, "cy");
    ASSERT_TRUE(c) << c.error();
    std::optional<std::pair<UniqueFd, PeerAddr>> got;
    for (int i = 0; i < 1000 && !got; ++i) {
        got = std::move(*Lobby::accept(l.listener.get()));
        if (!got) std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(got);
    auto host_end = TcpTransport::open(std::move(got->first), 5s);
    ASSERT_TRUE(host_end);
    const auto m = host_end->recv();
    ASSERT_TRUE(m) << m.error();
    msg::Join want;
    want.protocol = PROTOCOL_VERSION;
    want.map_hash = map_hash(9);
    want.seed = sim::RANDOM_START;
    want.race = sim::Race::Veveda;
    want.name = "cy";
    EXPECT_EQ(*m, Msg(want));

    // Nobody listens on a closed port: the connection is refused.
    const auto port = l.local_addr()->port;
    l.listener.reset();
    const auto refused = connect_lobby("127.0.0.1:" + std::to_string(port), map_hash(9), sim::Race::Vare, "");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ECONNREFUSED);
}

TEST(JoinQueue, SendLobbyGivesThePeersWhoseSendFailed) {
    Lobby l = host_lobby();
    JoinQueue q{{}, 4};
    std::vector<TcpTransport> clients;
    // Joining one at a time ties the orders together: clients[i] is q.joined[i] and has peer
    // number i + 1. The checks below rely on that.
    for (int i = 0; i < 3; ++i) {
        auto c = connect_lobby(lobby_address(l), map_hash(7), sim::Race::Vare, "");
        ASSERT_TRUE(c);
        clients.push_back(std::move(*c));
        ASSERT_TRUE(poll_outcome(l, q));
    }
    ASSERT_EQ(q.joined.size(), 3u);
    // Peer 2's stream can no longer be written.
    ASSERT_EQ(::shutdown(q.joined[1].transport.fd(), SHUT_WR), 0);

    const multiplayer::Lobby model = multiplayer::Lobby::new_host("host", "map", 4, multiplayer::GameType::Melee, 0, 0);
    // Failures come back as peer numbers, not indexes: joined[1] is peer 2. Clients 0 and 2 still
    // get the state, so one failed send does not end the round.
    EXPECT_EQ(q.send_lobby(model), (std::vector<std::uint8_t>{2}));
    for (int i : {0, 2}) {
        const auto m = clients[i].recv();
        ASSERT_TRUE(m) << m.error();
        const auto* s = m->get<msg::LobbyState>();
        ASSERT_NE(s, nullptr);
        // Peer numbers start at 1 for the first joined player.
        EXPECT_EQ(s->you, i + 1);
        EXPECT_EQ(s->lobby, model);
    }

    q.send_all(msg::LobbyCountdown{true});
    for (int i : {0, 2}) {
        const auto m = clients[i].recv();
        ASSERT_TRUE(m);
        EXPECT_EQ(*m, Msg(msg::LobbyCountdown{true}));
    }
}

}  // namespace
}  // namespace vornakel::net
