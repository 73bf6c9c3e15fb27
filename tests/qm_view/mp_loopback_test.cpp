// Two screen states in one process over the loopback, driven only by drawn frames and clicks: the
// host creates a game, the client hears it and joins, both choose races, the host's OK runs the
// countdown, and both end in the same LAN match.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "mp_scene.hpp"
#include "replay.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;
namespace net = vornakel::net;
namespace session = vornakel::fixtures::session;

// The whole exchange takes under a second of wall time; instrumented builds run several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto WALL_LIMIT = 5s;
#else
constexpr auto WALL_LIMIT = 1s;
#endif

bool mp_screen(const App& app) {
    const menu::MenuKind k = menu::kind_of(app.menu_screen);
    return app.menu_shown && (k == menu::MenuKind::Connection || k == menu::MenuKind::Games ||
                              k == menu::MenuKind::MpCreate || k == menu::MenuKind::MpLobby);
}

// One player's screens: the App, its frame and the mouse button.
struct Player {
    testing_app::SessionApp s;
    vornakel::Framebuffer fb{1280, 720};
    App& app = s.app;

    explicit Player(Clock::time_point& t) {
        app.clock_source = [&t] { return t; };
        EXPECT_TRUE(mp_scene::load_font(app));
        s.add_map("duel.chk", session::army_map(2), "Duel");
        LanEndpoints& e = app.lan_endpoints;
        e.discovery_bind = net::LOCALHOST;
        e.discovery_ports = {0, 0};
        e.host_address = "127.0.0.1";
        e.host_port = 0;
        e.announce_targets = std::vector<net::Ipv4>{net::LOCALHOST};
    }
    // The input of a frame on what the last frame drew, then the frame.
    void frame(std::optional<std::pair<std::int32_t, std::int32_t>> pointer = std::nullopt, bool down = false) {
        if (!mp_screen(app))
            return;
        MenuInput in;
        in.pointer = pointer;
        in.left_down = down;
        app.handle_mp_input(in, menu::kind_of(app.menu_screen));
        if (!mp_screen(app))
            return;
        app.update_view(fb.width, fb.height);
        app.draw_mp(fb, app.menu_screen);
    }
    bool click(MpTarget kind, std::uint64_t index = 0) {
        for (const MpHit& h : app.mp.hits)
            if (h.target == kind && h.index == index) {
                const std::pair p{h.x + h.w / 2, h.y + h.h / 2};
                frame(p, true);
                frame(p, false);
                return true;
            }
        ADD_FAILURE() << "no target " << static_cast<int>(kind) << " " << index;
        return false;
    }
};

// Frames of both players until `done`, the loopback given a moment between them.
template <class Done>
bool until(Player& a, Player& b, Clock::time_point& t, Clock::duration step, Done done) {
    for (int i = 0; i < 400; ++i) {
        if (done())
            return true;
        t += step;
        a.frame();
        b.frame();
        std::this_thread::sleep_for(200us);
    }
    return done();
}

TEST(MpLoopback, TwoScreensMeetInTheSameMatch) {
    const auto wall = std::chrono::steady_clock::now();
    Clock::time_point t = Clock::time_point{} + 1000h;
    Player host(t), guest(t);
    host.app.mp_enter_games();
    guest.app.mp_enter_games();
    ASSERT_TRUE(guest.app.mp.discovery);
    host.app.lan_endpoints.announce_port = guest.app.mp.discovery->local_addr().value().port;
    host.frame();
    guest.frame();

    // The host opens Create Game with its map, confirms, and the 0.7 s delay opens its lobby.
    ASSERT_TRUE(host.click(MpTarget::CreateGame));
    ASSERT_TRUE(std::holds_alternative<menu::MpCreate>(host.app.menu_screen));
    ASSERT_EQ(host.app.mp.create_map, 0u);
    ASSERT_TRUE(host.click(MpTarget::Ok));
    ASSERT_TRUE(until(host, guest, t, 100ms, [&] { return host.app.mp.lobby.has_value(); })) << host.app.status_text;
    ASSERT_TRUE(std::holds_alternative<menu::MpLobby>(host.app.menu_screen));

    // The guest hears the game, highlights it and joins with a second click.
    ASSERT_TRUE(until(host, guest, t, 1ms, [&] { return !guest.app.mp.games.empty(); }));
    ASSERT_TRUE(guest.click(MpTarget::Row, 0));
    ASSERT_TRUE(guest.click(MpTarget::Row, 0));
    ASSERT_TRUE(guest.app.mp.host_link) << guest.app.status_text;
    ASSERT_TRUE(until(host, guest, t, 1ms, [&] {
        return guest.app.mp.lobby && guest.app.mp.host_link && guest.app.mp.host_link->you == 1;
    }));
    ASSERT_TRUE(guest.app.mp.lobby->slots[1].occupant.is_human(1));

    // Both choose their races from the lists of their own slots.
    ASSERT_TRUE(host.click(MpTarget::Race, 0));
    ASSERT_TRUE(host.click(MpTarget::DropItem, 0));
    ASSERT_TRUE(guest.click(MpTarget::Race, 1));
    ASSERT_TRUE(guest.click(MpTarget::DropItem, 1));
    ASSERT_TRUE(until(host, guest, t, 1ms, [&] {
        return host.app.mp.lobby->slots[1].race == mpl::LobbyRace::Veveda &&
               guest.app.mp.lobby->slots[0].race == mpl::LobbyRace::Vare;
    }));
    ASSERT_TRUE(host.app.mp.lobby->can_start());

    // The host's OK: the countdown, the launch, Setup, and a match on both sides.
    ASSERT_TRUE(host.click(MpTarget::Ok));
    ASSERT_TRUE(host.app.mp.countdown_since);
    ASSERT_TRUE(until(host, guest, t, 250ms, [&] { return host.app.net && guest.app.net; }))
        << host.app.status_text << " / " << guest.app.status_text;
    EXPECT_FALSE(host.app.net->is_client);
    EXPECT_TRUE(guest.app.net->is_client);
    EXPECT_EQ(host.app.world.players.size(), guest.app.world.players.size());
    EXPECT_EQ(vornakel::replay::state_hash(host.app.world), vornakel::replay::state_hash(guest.app.world));
    EXPECT_LT(std::chrono::steady_clock::now() - wall, WALL_LIMIT);
}

}  // namespace
}  // namespace qm_view
