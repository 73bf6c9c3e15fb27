// The game loop's host side of the text LAN screen's lobby, over a scripted link.
#include <gtest/gtest.h>

#include <deque>

#include "app_fixture.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
namespace net = vornakel::net;

// A link without sockets: a test sets what it reports and queues the results of poll_join, and the
// link records the announcements sent.
struct ScriptedLink final : LanHostLink {
    bool socket = true;
    std::optional<std::uint16_t> bound_port = 6200;
    // Joined peers without the host, so an announcement counts one player more.
    std::size_t peers = 0;
    std::vector<net::Announce> sent;
    std::deque<std::expected<std::optional<net::PeerAddr>, net::IoError>> joins;

    bool can_announce() const override { return socket; }
    std::expected<void, net::IoError> announce(const net::Announce& a) override {
        sent.push_back(a);
        return std::unexpected(net::IoError{net::IoError::Kind::Other, 0, "send failed"});  // ignored
    }
    // Hands out one queued result per call: an error, an empty value for "nobody yet", or the
    // address of a joiner. An empty queue also means nobody.
    std::expected<std::optional<net::PeerAddr>, net::IoError> poll_join() override {
        if (joins.empty()) return std::nullopt;
        auto next = std::move(joins.front());
        joins.pop_front();
        // The error test must come first, because an expected that holds an error has no value to
        // look at. Only a real address counts as a peer.
        if (next && *next) ++peers;
        return next;
    }
    std::optional<std::uint16_t> port() const override { return bound_port; }
    std::size_t joined() const override { return peers; }
    // The match start takes the lobby out; this link has none to give.
    std::size_t* takes = nullptr;
    // Counts the call and gives nothing back, which lets a test see that a start was tried without
    // a real lobby.
    std::optional<std::pair<net::Lobby, net::JoinQueue>> take() override {
        if (takes) ++*takes;
        return std::nullopt;
    }
};

// An App that hosts a lobby over a ScriptedLink, on a clock moved by frame().
struct Hosting {
    App app = testing_app::bare_app();
    Clock::time_point t = Clock::time_point{} + 1000h;
    ScriptedLink* link = nullptr;
    std::size_t starts = 0;

    explicit Hosting(std::uint8_t players = 4) {
        // The clock source holds a pointer to this object, so a Hosting must stay where it was
        // built.
        app.clock_source = [this] { return t; };
        app.maps.push_back({"maps/a.chk", "Lost Temple", {}});
        auto owned = std::make_unique<ScriptedLink>();
        // The raw pointer is taken before ownership moves into the App. It is valid only as long
        // as hosted_lobby exists.
        link = owned.get();
        // The counter lives in Hosting and not in the link, so it can still be read after the App
        // has given the link up.
        link->takes = &starts;
        app.hosted_lobby = HostedLobby{std::move(owned), 0, {}, players, {}};
        // One nonzero byte is enough to show that the hash reaches the announcement.
        app.hosted_lobby->map_hash[0] = 0xAB;
    }
    void frame(Clock::duration dt) {
        t += dt;
        app.update();
    }
};

TEST(HostLobby, AnnouncesAtMostOncePerWholeSecond) {
    Hosting h;
    h.frame(0ms);
    h.frame(999ms);
    ASSERT_EQ(h.link->sent.size(), 1u);
    // 999 ms after the first announcement nothing more is sent. The next two go out at 1000 ms and
    // 2500 ms, which makes three.
    h.frame(1ms);
    h.frame(1500ms);
    ASSERT_EQ(h.link->sent.size(), 3u);
    const net::Announce& a = h.link->sent.front();
    EXPECT_EQ(a.title, "Lost Temple");
    EXPECT_EQ(a.map_name, "");
    EXPECT_EQ(a.map_hash[0], 0xAB);
    // With nobody joined the host alone counts as one player, and the port is the one the link
    // reports.
    EXPECT_EQ(std::tie(a.map_width, a.map_height, a.port, a.starting, a.players, a.game_type, a.speed),
              std::make_tuple(std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{6200}, false, std::uint8_t{1},
                              std::uint8_t{0}, std::uint8_t{6}));
    EXPECT_EQ(h.app.world.tick, 0u);  // the front end does not step

    // Two peers and the host make the three players announced.
    h.link->peers = 2;
    // Without a bound port the announcement falls back to 7777.
    h.link->bound_port.reset();
    // The list has one map, so index 5 must give an empty title and not read past the end.
    h.app.hosted_lobby->map_index = 5;  // out of the map list
    h.frame(1s);
    EXPECT_EQ(h.link->sent.back().players, 3);
    EXPECT_EQ(h.link->sent.back().port, 7777);
    EXPECT_EQ(h.link->sent.back().title, "");

    h.link->socket = false;
    h.frame(2s);
    // The count stays at four: three from before and the one with the fallbacks, none without a
    // socket.
    EXPECT_EQ(h.link->sent.size(), 4u);
}

TEST(HostLobby, JoinersRefusalsAndStartWhenFull) {
    // Three places including the host, so the second joiner fills the lobby.
    Hosting h(3);
    h.link->joins.push_back(std::unexpected(net::IoError{net::IoError::Kind::InvalidData, 0, "wrong map"}));
    h.link->joins.push_back(std::optional<net::PeerAddr>{});
    h.link->joins.push_back(net::PeerAddr{false, "10.0.0.5", 4000});
    h.link->joins.push_back(net::PeerAddr{false, "10.0.0.6", 4001});
    // Each frame takes one result from the queue, so the four results need four frames: a refusal,
    // nothing, and two joiners.
    h.frame(10ms);
    EXPECT_EQ(h.app.lan_ui.status, "join refused: wrong map");
    EXPECT_EQ(h.app.lan_ui.status_at, h.t);
    h.frame(10ms);
    EXPECT_EQ(h.app.lan_ui.status, "join refused: wrong map");  // nothing new
    h.frame(10ms);
    EXPECT_EQ(h.app.lan_ui.status, "10.0.0.5:4000 joined - 2/3 players (ENTER: start)");
    // Two of three places are taken, so the match does not start yet.
    EXPECT_EQ(h.starts, 0u);
    h.frame(10ms);
    EXPECT_EQ(h.app.lan_ui.status, "10.0.0.6:4001 joined - 3/3 players (ENTER: start)");
    // The last joiner starts the match in the same frame, without ENTER. From here on h.link must
    // not be used, since the lobby that owned it is gone.
    EXPECT_EQ(h.starts, 1u);
    EXPECT_FALSE(h.app.hosted_lobby);  // without a listener the lobby is given up
}

TEST(HostLobby, StandsDownWhileTheMultiplayerLobbyHosts) {
    Hosting h;
    h.app.mp_lobby_hosting = true;
    h.link->joins.push_back(net::PeerAddr{false, "10.0.0.5", 4000});
    h.frame(2s);
    EXPECT_TRUE(h.link->sent.empty());
    // The joiner is still in the queue: while the other lobby hosts, this one neither announces
    // nor polls.
    EXPECT_EQ(h.link->joins.size(), 1u);
}

TEST(GameLoopNet, LanMatchRunsItsOwnClockAndDropsCheats) {
    App app = testing_app::bare_app();
    Clock::time_point t = Clock::time_point{} + 1000h;
    app.clock_source = [&] { return t; };
    app.menu_shown = false;
    // A track name and start time are set so that update() has a current track and does not ask
    // for the mission music.
    app.current_music = "veveda1";
    app.music_started = t;
    // Without this the first frame would measure its elapsed time from a different starting point
    // than t.
    app.last_step_time = t;
    // The presence of net is what makes this a LAN match for update() and step_once().
    app.net.emplace();
    app.world.act_log.emplace();
    t += 100ms;
    app.update();
    EXPECT_EQ(app.world.tick, 0u);
    // The turn clock ran instead of the local loop: 0.1 s owes 2.38 ticks, short of a turn.
    EXPECT_NEAR(app.step_accumulator, 2.381f, 0.001f);
    app.pending_cheats = {14};
    app.step_once();
    // In a local match cheat 14 sets cheat_never_lose and is logged. Here the list is emptied, but
    // the cheat reaches neither the player, the log nor the outgoing queue.
    EXPECT_TRUE(app.pending_cheats.empty());
    EXPECT_FALSE(app.world.players[0].cheat_never_lose);
    EXPECT_TRUE(app.world.act_log->empty());
    EXPECT_TRUE(app.net->pending.empty());
}

}  // namespace
}  // namespace qm_view
