/*
 * Checks a client's return to a running match in three layers: the times at which it tries again,
 * the replay that rebuilds its world, and the Rejoin and Resync exchange over loopback sockets.
 * PlayedMatch plays a scripted host, and its turn and recording feed the replay and network tests,
 * where state_hash decides whether two worlds agree. The host side is polled through decide, while
 * the client is either a bare connection from send_from or request_resync on another thread. A
 * request must carry the lobby's map hash, hash_of(7), to be accepted.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <thread>

#include "fixtures/lan_match.hpp"
#include "net.hpp"
#include "replay.hpp"

namespace vornakel::net {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Sha256Digest hash_of(std::uint8_t b) {
    Sha256Digest d{};
    d.fill(b);
    return d;
}

// ---- the retry schedule ----

TEST(Backoff, TriesAtTheScheduleThenGivesUpAfterTheEighth) {
    const Clock::time_point lost{std::chrono::hours(1)};
    Backoff b = Backoff::from(lost);
    std::vector<double> tries;
    std::vector<bool> left;
    // Every try fails the moment it is made; time runs in 10 ms frames.
    for (Clock::time_point now = lost; now < lost + 30s && b.tries < b.max_tries; now += 10ms) {
        if (!b.due(now)) continue;
        tries.push_back(std::chrono::duration<double>(now - lost).count());
        left.push_back(b.fail(now));
    }
    // The waits between tries are 0.25, 0.5, 1 and 2 s, then 4 s three times: doubling from the
    // base until the cap holds. Each is a whole number of 10 ms frames, so frame rounding does not
    // enter the comparison.
    const std::vector<double> want{0, 0.25, 0.75, 1.75, 3.75, 7.75, 11.75, 15.75};
    ASSERT_EQ(tries.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(tries[i], want[i], 1e-9) << i;
    EXPECT_EQ(left, (std::vector<bool>{true, true, true, true, true, true, true, false}));
    EXPECT_FALSE(b.due(lost + 1h));
}

TEST(Backoff, AHugeExponentOrAnOverflowCountsAsTheCap) {
    const Clock::time_point t0{};
    Backoff many = Backoff::from(t0);
    many.max_tries = 100;
    many.tries = 40;  // exponent 40
    // The default base of 250 ms times 2^40 is about 2.7e20 ns, more than the 9.2e18 a signed
    // 64-bit count holds, so the product has to be capped before it can wrap.
    many.fail(t0);
    EXPECT_EQ(many.next_try - t0, many.cap);
    Backoff big = Backoff::from(t0);
    // Half the range times 2^3 is four times the largest value; a wrapped product could come out
    // negative and make the next try due at once.
    big.base = std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::max() / 2);
    big.cap = 1s;
    big.tries = 3;  // base x 8 overflows
    big.fail(t0);
    EXPECT_EQ(big.next_try - t0, 1s);
}

// ---- the replay of a recording ----

// A host that committed `turns` turns of the scripted actions of three peers.
struct PlayedMatch {
    sim::World world = fixtures::lan_world(3);
    Lockstep ls;
    explicit PlayedMatch(std::uint32_t turns) {
        ls.humans = 3;
        ls.ais.emplace_back(2);
        for (std::uint32_t t = 0; t < turns; ++t)
            ls.commit(world, {fixtures::lan_script(t, 0), fixtures::lan_script(t, 1), fixtures::lan_script(t, 2)});
    }
};

TEST(ApplyResync, ReplaysToTheHostsTurnAndGoesOnInStep) {
    PlayedMatch host(12);
    ASSERT_FALSE(host.ls.recording.empty());

    sim::World w = fixtures::lan_world(3);
    Lockstep ls;
    ls.humans = 3;
    ls.local_peer = 2;
    ls.ais.emplace_back(2);
    apply_resync(w, ls, host.ls.turn, host.ls.recording);
    // Twelve turns of four ticks each.
    EXPECT_EQ(w.tick, 48u);
    EXPECT_EQ(ls.turn, 12u);
    EXPECT_EQ(ls.recording, host.ls.recording);
    EXPECT_EQ(replay::state_hash(w), replay::state_hash(host.world));

    // Turns 0 to 11 are done, so 12 is the next one. state_hash sees only the world; committing
    // one more common turn also brings out a difference in what the two Lockstep objects hold.
    const std::vector<std::vector<sim::RecAct>> next{fixtures::lan_script(12, 0), fixtures::lan_script(12, 1),
                                                     fixtures::lan_script(12, 2)};
    host.ls.commit(host.world, next);
    ls.commit(w, next);
    EXPECT_EQ(replay::state_hash(w), replay::state_hash(host.world));
}

TEST(ApplyResync, TurnZeroReplaysNothing) {
    sim::World w = fixtures::lan_world(3);
    const std::uint64_t before = replay::state_hash(w);
    Lockstep ls;
    apply_resync(w, ls, 0, {});
    EXPECT_EQ(w.tick, 0u);
    EXPECT_EQ(ls.turn, 0u);
    EXPECT_EQ(replay::state_hash(w), before);
}

// ---- the host's answer and the client's request over loopback ----

Lobby rejoin_lobby() {
    // Port 0 lets the system pick a free port, which address_of and send_from read back from the
    // lobby.
    auto l = Lobby::bind("127.0.0.1:0", hash_of(7));
    if (!l) ADD_FAILURE() << l.error();
    return std::move(*l);
}

std::string address_of(const Lobby& l) { return "127.0.0.1:" + std::to_string(l.local_addr()->port); }

// Polls the host's step until it decides, for at most 5 s.
std::expected<std::optional<Rejoined>, IoError> decide(Lobby& l, const Lockstep& ls, std::span<const std::string> ips) {
    const auto until = Clock::now() + 5s;
    for (;;) {
        auto r = poll_rejoin(l, ls, ips);
        // An error means refused and a filled optional means accepted; an empty one means nothing
        // is decided yet. Past the deadline the empty result is returned, so the caller's
        // assertion fails instead of the loop hanging.
        if (!r || *r || Clock::now() > until) return r;
        std::this_thread::sleep_for(1ms);
    }
}

// A connection from `source` (an address of the loopback net) that sends one message.
TcpTransport send_from(const char* source, const Lobby& l, const Msg& m) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    // Binding before connect fixes the source address the host will see. The port in from stays 0,
    // so the system picks one.
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(l.local_addr()->port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // The kernel completes the connection in the listen queue, so this returns before the lobby
    // has accepted and one thread can play both ends.
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    auto t = TcpTransport::open(std::move(fd), 5s);
    EXPECT_TRUE(t);
    EXPECT_TRUE(t->send(m));
    return std::move(*t);
}

TEST(PollRejoin, RefusesEachBadRejoinAndClosesIt) {
    PlayedMatch host(3);
    // Peer n belongs to entry n - 1, so two entries admit peers 1 and 2 and leave 0 and 3 unknown.
    const std::vector<std::string> ips{"127.0.0.1", "127.0.0.1"};
    struct Case {
        const char* source;
        Msg m;
        const char* error;
    };
    // The first case is the wrong kind of message. Each of the others departs in one field, or in
    // its source, from an acceptable Rejoin, which ties each error text to one check.
    const Case cases[] = {
        {"127.0.0.1", msg::Bye{}, "expected Rejoin, got Bye"},
        {"127.0.0.1", msg::Rejoin{1, hash_of(8), sim::RANDOM_START}, "rejoin map mismatch"},
        {"127.0.0.1", msg::Rejoin{1, hash_of(7), 5}, "rejoin seed mismatch"},
        {"127.0.0.1", msg::Rejoin{0, hash_of(7), sim::RANDOM_START}, "rejoin from unknown peer 0"},
        {"127.0.0.1", msg::Rejoin{3, hash_of(7), sim::RANDOM_START}, "rejoin from unknown peer 3"},
        {"127.0.0.2", msg::Rejoin{1, hash_of(7), sim::RANDOM_START}, "rejoin from another address"},
    };
    Lobby l = rejoin_lobby();
    for (const Case& c : cases) {
        TcpTransport client = send_from(c.source, l, c.m);
        const auto r = decide(l, host.ls, ips);
        ASSERT_FALSE(r) << c.error;
        EXPECT_EQ(r.error().text, c.error);
        const auto answer = client.recv();  // closed with nothing sent back
        ASSERT_FALSE(answer) << c.error;
        EXPECT_EQ(answer.error().kind, IoError::Kind::UnexpectedEnd) << c.error;
        EXPECT_TRUE(l.pending.empty());
    }
}

TEST(PollRejoin, ARecordingAboveOneFrameIsRefused) {
    Lockstep ls;
    ls.humans = 2;
    ls.turn = 9000;
    for (std::uint64_t t = 0; t < 200'000; ++t)
        ls.recording.push_back({t, sim::rec_act::Issue{1, sim::Order::Move{{1000, 2000}}}});
    ASSERT_GT(replay::encode_recording(ls.to_recording()).size(), MAX_RESYNC_LOG_BYTES);
    Lobby l = rejoin_lobby();
    const std::vector<std::string> ips{"127.0.0.1"};
    // The request itself is valid, so what is left to refuse it is the size of the recording.
    TcpTransport client = send_from("127.0.0.1", l, msg::Rejoin{1, hash_of(7), sim::RANDOM_START});
    const auto r = decide(l, ls, ips);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "match recording too large");
}

TEST(RequestResync, RebuildsTheHostsMatchOverLoopback) {
    PlayedMatch host(12);
    Lobby l = rejoin_lobby();
    const std::vector<std::string> ips{"127.0.0.1", "127.0.0.1"};
    // request_resync blocks until the host answers, and the host answers only while decide polls,
    // hence the second thread. If an assertion returns early, the future's destructor waits for
    // that thread, and it runs before l is destroyed.
    auto client = std::async(std::launch::async, [&] { return request_resync(address_of(l), hash_of(7), 2); });
    auto accepted = decide(l, host.ls, ips);
    ASSERT_TRUE(accepted) << accepted.error();
    ASSERT_TRUE(*accepted);
    EXPECT_EQ((*accepted)->peer, 2);
    // The two ends come back with different time-outs: the host's is already the one for the
    // match, the client's is still the one for joining.
    EXPECT_EQ((*accepted)->transport.read_timeout(), MATCH_READ_TIMEOUT);
    auto got = client.get();
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->turn, 12u);
    EXPECT_EQ(got->recording.acts, host.ls.recording);
    EXPECT_EQ(got->transport.read_timeout(), JOIN_READ_TIMEOUT);

    sim::World w = fixtures::lan_world(3);
    Lockstep ls;
    ls.ais.emplace_back(2);
    apply_resync(w, ls, got->turn, got->recording.acts);
    EXPECT_EQ(replay::state_hash(w), replay::state_hash(host.world));
}

TEST(RequestResync, AWrongAnswerOrNoHostIsTheTrysError) {
    struct Case {
        Msg answer;
        const char* error;
    };
    const Case cases[] = {
        {msg::Sum{1, 2}, "expected Resync, got Sum { turn: 1, hash: 2 }"},
        {msg::Resync{3, Bytes{1, 2, 3}}, "bad resync log"},
    };
    for (const Case& c : cases) {
        Lobby l = rejoin_lobby();
        auto client = std::async(std::launch::async, [&] { return request_resync(address_of(l), hash_of(7), 1, 5s); });
        std::optional<std::pair<UniqueFd, PeerAddr>> in;
        // accept yields an empty optional while no client is waiting, so this polls for about 5 s.
        for (int i = 0; i < 5000 && !in; ++i) {
            in = std::move(*Lobby::accept(l.listener.get()));
            if (!in) std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(in);
        auto host_end = TcpTransport::open(std::move(in->first), 5s);
        ASSERT_TRUE(host_end);
        const auto rejoin = host_end->recv();
        ASSERT_TRUE(rejoin);
        EXPECT_EQ(*rejoin, Msg(msg::Rejoin{1, hash_of(7), sim::RANDOM_START}));
        ASSERT_TRUE(host_end->send(c.answer));
        const auto r = client.get();
        ASSERT_FALSE(r) << c.error;
        EXPECT_EQ(r.error().kind, IoError::Kind::InvalidData);
        EXPECT_EQ(r.error().text, c.error);
    }

    const auto bad = request_resync("nowhere", hash_of(7), 1);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text, "no address");
    Lobby closed = rejoin_lobby();
    const std::string addr = address_of(closed);
    // The port is noted before the listener closes, so the connect goes to a port where nobody
    // listens.
    closed.listener.reset();
    const auto refused = request_resync(addr, hash_of(7), 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ECONNREFUSED);
}

}  // namespace
}  // namespace vornakel::net
