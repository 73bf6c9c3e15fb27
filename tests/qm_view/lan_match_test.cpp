// The App's LAN match: its start, the per-frame driver with its failures, the LAN screen's join and
// scan, over loopback and a fake clock.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/sha256.hpp"
#include "fixtures/loopback.hpp"
#include "replay.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
namespace net = vornakel::net;
namespace sim = vornakel::sim;
namespace session = vornakel::fixtures::session;

// An App with a two-player map and a clock that moves only when told.
struct LanApp {
    testing_app::SessionApp s;
    Clock::time_point t = Clock::time_point{} + 1000h;
    // Index of the map in the App's list, which start() and hash() use.
    std::size_t map = 0;

    LanApp() {
        s.app.clock_source = [this] { return t; };
        map = s.add_map("duel.chk", session::army_map(4), "Duel");
    }
    App& app() { return s.app; }
    // Read from disk on each call, so the result follows the file and the file must still be
    // there.
    vornakel::Sha256Digest hash() { return vornakel::sha256(*vornakel::read_file(s.app.maps[map].path)); }
    // Starts a match of two humans on the fixture's map. With no ends on the host side nobody is
    // waited for, and the turns run on the clock alone. The client address is only a placeholder,
    // so a test that reconnects calls start_net_match itself.
    bool start(bool client, std::vector<net::TcpTransport> ends, std::uint8_t peer = 0,
               std::optional<net::Lobby> lobby = std::nullopt) {
        return s.app.start_net_match(client, std::move(ends), {sim::Race::Vare, sim::Race::Veveda}, map, peer, hash(),
                                     std::move(lobby), client ? "127.0.0.1:1" : "", std::nullopt);
    }
    // Calls only update_net, so the clock and the turn driver advance without the rest of the
    // App's frame.
    void frame(Clock::duration dt = 17ms) {
        t += dt;
        s.app.update_net();
    }
    // Frames until the Lockstep has committed `turn` turns, or the session ended or lost a peer.
    void play_to(std::uint32_t turn) {
        // A turn lasts about 168 ms, so it takes three or four of these frames. The conditions on
        // waiting and reconnect end the loop early, so callers must check which state they got.
        for (int i = 0; i < 100'000 && s.app.net && s.app.net->lockstep.turn < turn && !s.app.net->waiting &&
                        !s.app.net->reconnect;
             ++i)
            frame(50ms);
    }
};

// Takes the descriptor over. The transport owns it from here and closes it when destroyed.
net::TcpTransport open_end(vornakel::UniqueFd fd) {
    auto t = net::TcpTransport::open(std::move(fd), 10s);
    EXPECT_TRUE(t);
    return std::move(*t);
}

// A client of the test's own: its World is the host's map built by another App.
struct RawClient {
    LanApp mirror;  // only its World is used
    net::Lockstep ls;
    // Empty until the test gives it its side of the pair.
    std::optional<net::TcpTransport> end;
    RawClient() {
        // Built with the same map and races as the host's, so both Worlds begin equal. The session
        // is dropped right after, since only ls is meant to drive this side.
        EXPECT_TRUE(mirror.start(false, {}));
        mirror.app().net.reset();
        // The host is peer 0, so the other of the two humans is 1.
        ls.local_peer = 1;
        ls.humans = 2;
    }
    std::expected<bool, net::IoError> turn(const std::vector<sim::RecAct>& acts = {}) {
        return net::client_turn(ls, mirror.app().world, *end, acts);
    }
};

// The ids come in the order of w.units, so Worlds built alike give the same list. It can be empty,
// which callers rule out before they take the first id.
std::vector<std::uint32_t> own_soldiers(const sim::World& w, std::uint8_t owner) {
    std::vector<std::uint32_t> ids;
    for (const auto& u : w.units)
        if (u.alive && u.owner == owner && u.unit_type == 0) ids.push_back(u.id);
    return ids;
}

// ---- the start ----

TEST(StartNetMatch, AMissingOrUnreadableMapStartsNothingAndClosesTheTransports) {
    struct Case {
        bool unreadable;
        const char* status;
    };
    // The first case points one past the map list. The second keeps a valid entry but removes its
    // file, so only the reading fails.
    for (const Case c : {Case{false, "no map selected"}, Case{true, "cannot read map: "}}) {
        LanApp h;
        auto pair = vornakel::fixtures::loopback_tcp_pair();
        net::TcpTransport peer = open_end(std::move(pair.client));
        std::vector<net::TcpTransport> ends;
        ends.push_back(open_end(std::move(pair.server)));
        std::size_t index = h.map + 1;
        if (c.unreadable) {
            std::filesystem::remove(h.app().maps[h.map].path);
            index = h.map;
        }
        // The transports are moved into the call, so a refused start must destroy them. The peer
        // notices that as the end of its stream.
        EXPECT_FALSE(h.s.app.start_net_match(false, std::move(ends), {sim::Race::Vare}, index, 0, {}, std::nullopt, "",
                                             std::nullopt));
        EXPECT_TRUE(h.app().lan_ui.status.starts_with(c.status)) << h.app().lan_ui.status;
        EXPECT_FALSE(h.app().net);
        const auto closed = peer.recv();
        ASSERT_FALSE(closed);
        EXPECT_EQ(closed.error().kind, net::IoError::Kind::UnexpectedEnd);
    }
}

TEST(StartNetMatch, BuildsTheWorldAndASessionWithItsActLog) {
    LanApp h;
    // These values stand for a game played before. The start must reset them, or the match would
    // begin paused, at double speed or with an old log.
    h.app().chat_log = {"old"};
    h.app().game_speed = 2.0f;
    h.app().paused = true;
    ASSERT_TRUE(h.start(false, {}));
    ASSERT_TRUE(h.app().net);
    const NetSession& n = *h.app().net;
    EXPECT_EQ(n.lockstep.ticks_per_turn, 4u);
    EXPECT_EQ(n.lockstep.humans, 2);
    EXPECT_EQ(n.map_hash, h.hash());
    EXPECT_EQ(n.save.save_tick, 0u);
    EXPECT_TRUE(n.save.recording.acts.empty());
    EXPECT_TRUE(h.app().world.act_log.has_value());
    EXPECT_TRUE(h.app().chat_log.empty());
    EXPECT_EQ(h.app().game_speed, 1.0f);
    EXPECT_FALSE(h.app().paused);
    EXPECT_FALSE(h.app().menu_shown);
    // Counting from now keeps the first frame from taking the time before the start for play time.
    EXPECT_EQ(h.app().last_step_time, h.t);
}

// ---- the turn clock ----

TEST(UpdateNet, ATurnEveryTenthOrEleventhFrameAndAStallCountsAsATenthOfASecond) {
    // A tick lasts 42 ms, so a turn of 4 ticks lasts 168 ms. At 16.7 ms per frame that is 10.06
    // frames, hence a turn after 10 frames and now and then after 11. The 200 frames cover 3.34 s,
    // or about 19 turns.
    LanApp h;
    ASSERT_TRUE(h.start(false, {}));
    std::vector<int> gaps;
    int since = 0;
    for (int f = 0; f < 200; ++f) {
        const auto before = h.app().net->lockstep.turn;
        h.frame(16'700us);
        ++since;
        if (h.app().net->lockstep.turn != before) {
            gaps.push_back(since);
            since = 0;
        }
    }
    ASSERT_GE(gaps.size(), 15u);
    for (int g : gaps) EXPECT_TRUE(g == 10 || g == 11) << g;
    // Ticks are run only in whole committed turns, so the World stands at a multiple of 4.
    EXPECT_EQ(h.app().world.tick, 4u * h.app().net->lockstep.turn);

    // Progress is measured in ticks: 4 for each committed turn plus the fraction still in the
    // accumulator. The sum does not jump when a turn is taken out of the accumulator.
    const float before = h.app().step_accumulator + 4.0f * static_cast<float>(h.app().net->lockstep.turn);
    // A frame of 2 s counts as 0.1 s, which is 0.1 / 0.042 = 2.381 ticks, so a stall does not
    // cause a burst of turns.
    h.frame(2s);
    const float after = h.app().step_accumulator + 4.0f * static_cast<float>(h.app().net->lockstep.turn);
    EXPECT_NEAR(after - before, 2.381f, 0.001f);
}

TEST(UpdateNet, ARefusedOwnActionReachesTheRefusalHookAndADecidedResultKeepsTurnsGoing) {
    LanApp h;
    ASSERT_TRUE(h.start(false, {}));
    // No unit has this id, so the action is committed with the turn but the World refuses it as
    // BadUnit.
    h.app().net->pending.push_back(sim::RecAct::Train{99'999, 0});
    h.play_to(1);
    ASSERT_FALSE(h.app().stub_calls.empty());
    EXPECT_EQ(h.app().stub_calls.back(), fmt::format("own_act_refused {}", static_cast<int>(sim::SimError::BadUnit)));
    // Any value here means the game is decided, be it won or lost.
    h.app().game_result = false;
    const auto ids = own_soldiers(h.app().world, 0);
    ASSERT_FALSE(ids.empty());
    h.app().net->pending.push_back(sim::RecAct::Issue{ids[0], sim::Order::Move{{900, 900}}});
    h.play_to(3);
    ASSERT_TRUE(h.app().net);
    EXPECT_EQ(h.app().net->lockstep.turn, 3u);
    // The refused Train is not in the record either: only actions the World accepted are kept.
    EXPECT_TRUE(h.app().net->lockstep.recording.empty());  // no own orders once decided
}

// ---- a host and a client App over loopback ----

TEST(UpdateNet, TwoOrdersOfOneTurnReachBothPeersAtOneTickInOrder) {
    // Host and client are both full Apps, each with its own World and its own clock.
    LanApp host, client;
    auto pair = vornakel::fixtures::loopback_tcp_pair();
    std::vector<net::TcpTransport> h_ends, c_ends;
    h_ends.push_back(open_end(std::move(pair.server)));
    c_ends.push_back(open_end(std::move(pair.client)));
    ASSERT_TRUE(host.start(false, std::move(h_ends)));
    ASSERT_TRUE(client.start(true, std::move(c_ends), 1));
    const auto ids = own_soldiers(host.app().world, 0);
    ASSERT_GE(ids.size(), 2u);
    // Both orders go to one soldier, so their sequence matters: the queued move has to follow the
    // direct one. Swapped on one peer, the two Worlds would differ.
    const sim::RecAct first = sim::RecAct::Issue{ids[0], sim::Order::Move{{700, 300}}};
    const sim::RecAct second = sim::RecAct::QueueOrder{ids[0], sim::Order::Move{{900, 500}}};
    // Set before the first frame, so both go out in the first turn and are recorded at tick 0.
    host.app().net->pending = {first, second};

    // Each side's turn waits for messages of the other, so they need a thread each. On one thread
    // the first to wait would block for good.
    auto other = std::async(std::launch::async, [&] { client.play_to(20); });
    host.play_to(20);
    other.get();
    ASSERT_TRUE(host.app().net && client.app().net);
    const auto& rec = host.app().net->lockstep.recording;
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0], (sim::ActEntry{0, first}));
    EXPECT_EQ(rec[1], (sim::ActEntry{0, second}));
    // The client issued nothing itself, so its record can only have come through the host's turns.
    EXPECT_EQ(client.app().net->lockstep.recording, rec);
    EXPECT_EQ(*client.app().world.act_log, *host.app().world.act_log);
    EXPECT_EQ(vornakel::replay::state_hash(client.app().world), vornakel::replay::state_hash(host.app().world));
    EXPECT_FALSE(host.app().net->desynced);
}

// ---- failures of the host ----

TEST(UpdateNet, TheHostWaitsThirtySecondsForADroppedClientThenPlaysOn) {
    LanApp h;
    // The lobby goes along with the match and stays open as the listener through which a dropped
    // player may return.
    auto lobby = net::Lobby::bind("127.0.0.1:0", h.hash());
    ASSERT_TRUE(lobby);
    auto pair = vornakel::fixtures::loopback_tcp_pair();
    std::vector<net::TcpTransport> ends;
    ends.push_back(open_end(std::move(pair.server)));
    ASSERT_TRUE(h.start(false, std::move(ends), 0, std::move(*lobby)));
    // Closing this end makes the host's first turn fail, so play_to stops at turn 0 with waiting
    // set.
    pair.client.reset();  // the client is gone
    h.play_to(1);
    ASSERT_TRUE(h.app().net);
    ASSERT_TRUE(h.app().net->waiting);
    EXPECT_TRUE(h.app().status_text.starts_with("player 2 dropped (")) << h.app().status_text;
    EXPECT_TRUE(h.app().status_text.ends_with(") - waiting for it")) << h.app().status_text;
    // The wait follows the whole elapsed time, not the 0.1 s that the turn clock would count.
    // After 29 s the session still stands, and the 2 s below bring it to 31, past the 30 allowed.
    h.frame(29s);
    ASSERT_TRUE(h.app().net);
    EXPECT_EQ(h.app().net->lockstep.turn, 0u);
    h.frame(2s);
    EXPECT_FALSE(h.app().net);
    EXPECT_EQ(h.app().status_text, "player 2 did not return - match ended");
    // The World runs on under the local loop.
    h.app().menu_shown = false;
    const auto tick = h.app().world.tick;
    // With the session gone update() steps the World by itself, as in a local game.
    h.t += 1s;
    h.app().update();
    EXPECT_GT(h.app().world.tick, tick);
}

TEST(UpdateNet, WithoutARejoinListenerADropEndsTheSession) {
    LanApp h;
    auto pair = vornakel::fixtures::loopback_tcp_pair();
    std::vector<net::TcpTransport> ends;
    ends.push_back(open_end(std::move(pair.server)));
    // No lobby is passed, so there is nothing a dropped player could connect to.
    ASSERT_TRUE(h.start(false, std::move(ends)));
    pair.client.reset();
    h.play_to(1);
    ASSERT_TRUE(h.app().net && h.app().net->waiting);
    // The drop itself only sets waiting. The next frame finds no listener and ends the session.
    h.frame();
    EXPECT_FALSE(h.app().net);
    EXPECT_EQ(h.app().status_text, "LAN session ended: no rejoin listener");
}

TEST(UpdateNet, AClientsByeIsDroppedAtOnceAndAHostsByeEndsTheClient) {
    {
        LanApp h;
        RawClient c;
        auto pair = vornakel::fixtures::loopback_tcp_pair();
        std::vector<net::TcpTransport> ends;
        ends.push_back(open_end(std::move(pair.server)));
        c.end = open_end(std::move(pair.client));
        ASSERT_TRUE(h.start(false, std::move(ends)));
        // Sent before the host's first turn, so it is already in the socket when the host looks
        // for the client's message.
        ASSERT_TRUE(c.end->send(net::msg::Bye{}));
        h.play_to(1);
        ASSERT_TRUE(h.app().net);
        // A Bye is a wish to leave, so unlike a broken connection it starts no wait. The
        // transport's slot is emptied but stays in the list.
        EXPECT_FALSE(h.app().net->waiting);
        EXPECT_FALSE(h.app().net->transports[0]);
        h.play_to(3);  // turns go on without it
        EXPECT_EQ(h.app().net->lockstep.turn, 3u);
    }
    {
        LanApp c;
        auto pair = vornakel::fixtures::loopback_tcp_pair();
        net::TcpTransport host = open_end(std::move(pair.server));
        std::vector<net::TcpTransport> ends;
        ends.push_back(open_end(std::move(pair.client)));
        ASSERT_TRUE(c.start(true, std::move(ends), 1));
        // Without a host there are no turns to follow, so for the client the same message ends the
        // whole session.
        ASSERT_TRUE(host.send(net::msg::Bye{}));
        c.play_to(1);
        EXPECT_FALSE(c.app().net);
        EXPECT_EQ(c.app().status_text, "LAN session ended: host left");
        // Leaving a match tells the other side.
        LanApp h;
        auto pair2 = vornakel::fixtures::loopback_tcp_pair();
        net::TcpTransport peer = open_end(std::move(pair2.client));
        std::vector<net::TcpTransport> ends2;
        ends2.push_back(open_end(std::move(pair2.server)));
        ASSERT_TRUE(h.start(false, std::move(ends2)));
        // Opening the menu leaves the match, and the Bye must be sent before the transport closes,
        // or the peer would see only a broken connection.
        h.app().open_menu();
        EXPECT_FALSE(h.app().net);
        const auto bye = peer.recv();
        ASSERT_TRUE(bye) << bye.error();
        EXPECT_TRUE(bye->is<net::msg::Bye>());
    }
}

// ---- failures of the client ----

TEST(UpdateNet, AfterADesyncTheClientSendsNoMoreTurns) {
    // The host side here is a bare Lockstep driven by the test, so a World that differs can be put
    // behind it.
    LanApp c;
    auto pair = vornakel::fixtures::loopback_tcp_pair();
    net::TcpTransport host_end = open_end(std::move(pair.server));
    std::vector<net::TcpTransport> ends;
    ends.push_back(open_end(std::move(pair.client)));
    ASSERT_TRUE(c.start(true, std::move(ends), 1));
    // A host whose World differs: one of its soldiers was moved outside the turns.
    LanApp other;
    ASSERT_TRUE(other.start(false, {}));
    sim::World& hw = other.app().world;
    // Issued directly, this order is part of no turn. The client never hears of it and the state
    // hashes come apart.
    ASSERT_TRUE(hw.issue(own_soldiers(hw, 0)[0], sim::Order::Move{{1500, 1500}}));
    net::Lockstep ls;
    ls.humans = 2;
    std::vector<net::Transport*> clients{&host_end};
    // The host's turn waits for the client's answer and the client for the host's turn, so one of
    // them needs a thread of its own. A true verdict means that the states differed.
    auto host = std::async(std::launch::async, [&] { return net::host_turn_peers(ls, hw, clients, {}); });
    c.play_to(1);
    const auto verdict = host.get();
    ASSERT_TRUE(verdict) << verdict.error().error;
    EXPECT_TRUE(*verdict);
    ASSERT_TRUE(c.app().net);
    EXPECT_TRUE(c.app().net->desynced);
    EXPECT_TRUE(c.app().paused);
    EXPECT_EQ(c.app().status_text, "LAN DESYNC - match halted");
    c.app().paused = false;  // even unpaused, a halted match sends nothing
    // 50 frames of 50 ms are 2.5 s, time for about 14 turns if the match still ran.
    for (int i = 0; i < 50; ++i) c.frame(50ms);
    const auto more = host_end.try_recv();
    // The outer result says that reading worked, the inner one that no message was there.
    ASSERT_TRUE(more);
    EXPECT_FALSE(*more);
}

TEST(UpdateNet, AClientCutMidMatchReconnectsResyncsAndAgrees) {
    LanApp host, client;
    auto lobby = net::Lobby::bind("127.0.0.1:0", host.hash());
    ASSERT_TRUE(lobby);
    // The address has to be that of the host's real listener, because the client dials it after
    // the cut. That is why this client does not use start() with its placeholder.
    const std::string addr = "127.0.0.1:" + std::to_string(lobby->local_addr()->port);
    auto pair = vornakel::fixtures::loopback_tcp_pair();
    std::vector<net::TcpTransport> h_ends, c_ends;
    h_ends.push_back(open_end(std::move(pair.server)));
    c_ends.push_back(open_end(std::move(pair.client)));
    ASSERT_TRUE(host.start(false, std::move(h_ends), 0, std::move(*lobby)));
    ASSERT_TRUE(client.s.app.start_net_match(true, std::move(c_ends), {sim::Race::Vare, sim::Race::Veveda}, client.map,
                                             1, client.hash(), std::nullopt, addr, std::nullopt));
    // Kept to show that a resync, which builds the World anew, does not count as a new match.
    const auto generation = client.app().match_generation;
    const auto ids = own_soldiers(host.app().world, 0);
    const auto theirs = own_soldiers(client.app().world, 1);
    ASSERT_FALSE(ids.empty());
    ASSERT_FALSE(theirs.empty());

    std::atomic<bool> cut{false};
    bool reconnected = false, rejoined = false;
    auto other = std::async(std::launch::async, [&] {
        for (int i = 0; i < 200'000 && client.app().net && client.app().net->lockstep.turn < 30; ++i) {
            if (!cut && client.app().net->lockstep.turn == 10) {
                // This order is pending at the moment of the cut, so the two records must agree
                // about it as well.
                client.app().net->pending.push_back(sim::RecAct::Issue{theirs[0], sim::Order::Move{{300, 300}}});
                // The connection breaks under both peers.
                ::shutdown(client.app().net->transports[0]->fd(), SHUT_RDWR);
                cut = true;
            }
            client.frame(50ms);
            // Looked at after each frame, because the status line may be replaced before the loop
            // ends.
            if (client.app().status_text.starts_with("reconnected at turn ")) reconnected = true;
            std::this_thread::sleep_for(100us);
        }
    });
    for (int i = 0; i < 200'000 && host.app().net && host.app().net->lockstep.turn < 30; ++i) {
        // Turn 5 spans several frames, and the check for an empty pending list keeps the order
        // from being added again in each of them.
        if (host.app().net->lockstep.turn == 5 && host.app().net->pending.empty())
            host.app().net->pending.push_back(sim::RecAct::Issue{ids[0], sim::Order::Move{{800, 800}}});
        // The 30 s limit runs on the fake clock. At 50 ms a frame it would pass in 600 frames,
        // perhaps before the client has really reconnected. At 1 ms it takes 30,000.
        host.frame(host.app().net->waiting ? 1ms : 50ms);
        if (host.app().status_text == "player 2 rejoined") rejoined = true;
        std::this_thread::sleep_for(100us);
    }
    other.get();
    ASSERT_TRUE(host.app().net && client.app().net);
    EXPECT_TRUE(cut);
    EXPECT_TRUE(reconnected);
    EXPECT_TRUE(rejoined);
    EXPECT_EQ(host.app().net->lockstep.turn, 30u);
    EXPECT_EQ(client.app().net->lockstep.turn, 30u);
    EXPECT_EQ(client.app().net->lockstep.recording, host.app().net->lockstep.recording);
    // The client rebuilt its state from what the host sent, so equal hashes show that the resync
    // and the turns after it led to the same World.
    EXPECT_EQ(vornakel::replay::state_hash(client.app().world), vornakel::replay::state_hash(host.app().world));
    EXPECT_EQ(client.app().match_generation, generation);
    EXPECT_TRUE(client.app().world.act_log.has_value());
}

// ---- the LAN screen ----

TEST(LanJoin, NoLocalMapOfTheAnnouncedHashConnectsNothing) {
    LanApp c;
    // A real listener stands at the announced port, so that a connection made by mistake would be
    // seen.
    auto lobby = net::Lobby::bind("127.0.0.1:0", {});
    ASSERT_TRUE(lobby);
    net::Announce a;
    a.port = lobby->local_addr()->port;
    a.map_hash.fill(0x5A);
    c.app().lan_ui.found = {{net::SocketAddrV4{net::LOCALHOST, 9}, a}};
    c.app().lan_join();
    EXPECT_EQ(c.app().lan_ui.status, "join failed: map not found");
    EXPECT_FALSE(c.app().net);
    // Gives a connect that is under way time to reach the listener before it is asked.
    std::this_thread::sleep_for(20ms);
    const auto pending = net::Lobby::accept(lobby->listener.get());
    ASSERT_TRUE(pending);
    // The accept succeeded but found nobody, so the join stopped at the map lookup.
    EXPECT_FALSE(*pending);
}

TEST(LanJoin, JoinsAHostedLobbyAndBothStart) {
    LanApp host, client;
    auto lobby = net::Lobby::bind("127.0.0.1:0", host.hash());
    ASSERT_TRUE(lobby);
    const auto port = lobby->local_addr()->port;
    // Set on the lobby itself and different from the 4 of other matches, so both sides must have
    // taken it from there.
    lobby->ticks_per_turn = 3;
    // The link has no announcer, so nothing is broadcast. Two seats mean that the one guest fills
    // the lobby and the match starts without a key.
    host.app().hosted_lobby =
        HostedLobby{std::make_unique<SocketHostLink>(std::nullopt, std::move(*lobby), 2), host.map, host.hash(), 2, {}};
    net::Announce a;
    a.port = port;
    a.map_hash = host.hash();
    client.app().lan_ui.found = {{net::SocketAddrV4{net::LOCALHOST, 5555}, a}};
    // lan_join blocks until the host starts the match, so the host's steps have to run on another
    // thread meanwhile.
    auto hosting = std::async(std::launch::async, [&] {
        for (int i = 0; i < 5000 && !host.app().net; ++i) {
            host.app().host_lobby_step();
            std::this_thread::sleep_for(1ms);
        }
    });
    client.app().lan_join();
    hosting.get();
    ASSERT_TRUE(host.app().net);
    ASSERT_TRUE(client.app().net) << client.app().lan_ui.status;
    EXPECT_EQ(client.app().lan_ui.status, "joined 127.0.0.1:5555 as player 2");
    EXPECT_EQ(host.app().lan_ui.status, "match started with 2 players");
    EXPECT_EQ(client.app().net->lockstep.ticks_per_turn, 3u);
    EXPECT_EQ(host.app().net->lockstep.ticks_per_turn, 3u);
    // The address kept for reconnecting uses the lobby's port from the announcement, not the
    // source port 5555 that the status line shows.
    EXPECT_EQ(client.app().net->host_addr, "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(client.app().local_player, 1u);
    EXPECT_FALSE(host.app().hosted_lobby);
}

TEST(LanStartHosted, NobodyJoinedKeepsTheLobbyOpen) {
    LanApp h;
    auto lobby = net::Lobby::bind("127.0.0.1:0", h.hash());
    ASSERT_TRUE(lobby);
    h.app().hosted_lobby =
        HostedLobby{std::make_unique<SocketHostLink>(std::nullopt, std::move(*lobby), 2), h.map, h.hash(), 2, {}};
    h.app().lan_start_hosted();
    EXPECT_EQ(h.app().lan_ui.status, "need at least one other player");
    // The refusal must not consume the lobby, so players can still join and the start can be tried
    // again.
    EXPECT_TRUE(h.app().hosted_lobby);
    EXPECT_FALSE(h.app().net);
}

TEST(LanScan, TwoAnnouncementsFromOneSourceAreOneEntry) {
    LanApp h;
    // A free port of this machine for the scan.
    std::uint16_t port = 0;
    {
        auto probe = net::discovery_socket(0);
        ASSERT_TRUE(probe);
        port = probe->local_addr()->port;
    }
    h.app().lan_ui.discovery_port = port;
    // Past any list this test can produce, so the scan has to pull it back: to 1 with two games
    // found, and to 0 with none.
    h.app().lan_ui.selected = 5;
    h.app().clock_source = nullptr;  // the scan window runs on the real clock
    // Two sockets have two source ports, and entries are told apart by source address. The same
    // game sent from both is therefore two entries, while a repeat from one socket adds none.
    auto a = net::announcer();
    auto b = net::announcer();
    ASSERT_TRUE(a && b);
    net::Announce game;
    game.title = "Duel";
    game.port = 7000;
    std::atomic<bool> stop{false};
    // The sender repeats because it cannot know when the scan has opened its socket, and datagrams
    // sent earlier are lost. The three junk bytes do not decode and must add no entry.
    auto sender = std::async(std::launch::async, [&] {
        const auto bytes = game.encode();
        const vornakel::Bytes junk{1, 2, 3};
        while (!stop) {
            (void)a->send_to(bytes, {net::LOCALHOST, port});
            (void)a->send_to(bytes, {net::LOCALHOST, port});
            (void)b->send_to(bytes, {net::LOCALHOST, port});
            (void)b->send_to(junk, {net::LOCALHOST, port});
            std::this_thread::sleep_for(10ms);
        }
    });
    h.app().lan_scan();
    stop = true;
    sender.get();
    ASSERT_EQ(h.app().lan_ui.found.size(), 2u) << h.app().lan_ui.status;
    EXPECT_NE(h.app().lan_ui.found[0].first, h.app().lan_ui.found[1].first);
    EXPECT_EQ(h.app().lan_ui.found[0].second, game);
    EXPECT_EQ(h.app().lan_ui.selected, 1u);
    EXPECT_EQ(h.app().lan_ui.status, "2 game(s) found");

    // The sender has ended, so this window stays silent and the games of the first scan must not
    // linger.
    h.app().lan_scan();  // nothing heard
    EXPECT_TRUE(h.app().lan_ui.found.empty());
    EXPECT_EQ(h.app().lan_ui.selected, 0u);
    EXPECT_EQ(h.app().lan_ui.status, "no games found (H to host)");
}

}  // namespace
}  // namespace qm_view

namespace qm_view {
namespace {

// The act log of a LAN match holds the committed actions and the computer player's own: a replay
// of it without computer players and a resync of the peers' record with them both end on the
// host's World.
TEST(LanActLog, AReplayAndAResyncEndOnTheHostsHash) {
    LanApp host;
    vornakel::multiplayer::GameSetup setup;
    // Seat 0 is a human and the other a computer player. The setup describes both, so the list of
    // races stays empty in the call below.
    setup.slots = {{vornakel::multiplayer::SetupOccupant::human(0), sim::Race::Vare, 1, 1},
                   {vornakel::multiplayer::SetupOccupant::computer(), sim::Race::Veveda, 2, 2}};
    ASSERT_TRUE(host.s.app.start_net_match(false, {}, {}, host.map, 0, host.hash(), std::nullopt, "", setup));
    ASSERT_EQ(host.app().net->lockstep.ais.size(), 1u);
    const auto ids = own_soldiers(host.app().world, 0);
    ASSERT_FALSE(ids.empty());
    host.app().net->pending.push_back(sim::RecAct::Issue{ids[0], sim::Order::Move{{1200, 1200}}});
    // No transports, so the turns run without waiting. 400 turns of 4 ticks are 1600 ticks, in
    // which the computer player acts as well.
    host.play_to(400);
    ASSERT_EQ(host.app().net->lockstep.turn, 400u);
    const auto& log = *host.app().world.act_log;
    // The recording holds what went through the turns, while the act log also has what the
    // computer player did on its own.
    ASSERT_GT(log.size(), host.app().net->lockstep.recording.size());  // the computer's own actions
    const std::uint64_t hash = vornakel::replay::state_hash(host.app().world);

    // The replay file's record takes the act log.
    const vornakel::replay::SaveFile replay = host.app().replay_record();
    ASSERT_EQ(replay.recording.acts, log);
    LanApp viewer;
    // The log already contains the computer player's actions, so the replay must run without one,
    // or they would happen twice.
    ASSERT_TRUE(viewer.app().build_from_save(replay));
    EXPECT_EQ(vornakel::replay::state_hash(viewer.app().world), hash);

    LanApp resynced;
    // The session's save is the match as it began, with no actions in it, so this World stands at
    // the start and needs the turns applied.
    ASSERT_TRUE(resynced.app().build_from_save(host.app().net->save));
    net::Lockstep ls;
    ls.setup = setup;
    // Here the computer player has to run again, because the recording lacks its actions. It must
    // decide the same from the same World, or the hashes differ.
    ls.ais = std::move(resynced.app().simple_ais);
    ASSERT_EQ(ls.ais.size(), 1u);
    // Goes through all 400 turns, feeding in the recorded actions at their ticks while the
    // computer player acts beside them.
    net::apply_resync(resynced.app().world, ls, 400, host.app().net->lockstep.recording);
    EXPECT_EQ(vornakel::replay::state_hash(resynced.app().world), hash);
}

}  // namespace
}  // namespace qm_view
