// The text LAN screen's input over loopback: hosting the chosen map with its seats, hash, turn
// length and status line, re-hosting and its failures, the start or the join, leaving with the
// hosting closed, the scan, and the found games under the pointer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app.hpp"
#include "core/files.hpp"
#include "core/sha256.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
namespace menu = vornakel::menu;
namespace net = vornakel::net;
namespace session = vornakel::fixtures::session;
using panewick::Key;
using Point = std::pair<std::int32_t, std::int32_t>;

// The LAN screen with one map of `players`, hosting on 127.0.0.1 at a free port, and a clock that
// moves only when told.
struct LanScreenApp {
    testing_app::SessionApp s;
    // Bound to the member above, so s must stay declared before app.
    App& app = s.app;
    // Starting well past the epoch keeps times counted back from it, such as the 5 s in
    // announced_at, above zero.
    Clock::time_point t = Clock::time_point{} + 1000h;

    explicit LanScreenApp(unsigned players = 2, std::string title = "Duel") {
        // The lambda keeps this, so a fixture has to stay at the address where it was built.
        app.clock_source = [this] { return t; };
        app.menu_geometry = menu::frame_geometry(2560, 1440);
        app.menu_screen = menu::Lan{};
        s.add_map("duel.chk", session::army_map(2), std::move(title));
        // The map file is the same for each test. Only the list entry's player count is
        // overwritten, which lets seat counts vary without another map.
        app.maps.back().players = players;
        app.lan_endpoints.host_address = "127.0.0.1";
        // Port 0 asks the system for a free port, so runs side by side do not collide. The real
        // number comes from port().
        app.lan_endpoints.host_port = 0;
        app.lan_ui.map_index = 0;
    }
    // Reads the file again on each call and dereferences the result unchecked, so the first map's
    // file must exist.
    vornakel::Sha256Digest hash() const { return vornakel::sha256(*vornakel::read_file(app.maps[0].path)); }
    void keys(std::vector<Key> ks) {
        MenuInput in;
        in.keys = std::move(ks);
        app.handle_menu_input(in);
    }
    void frame(std::optional<Point> pointer, bool down) {
        MenuInput in;
        in.pointer = pointer;
        in.left_down = down;
        app.handle_menu_input(in);
    }
    // The release frame matters: a press counts only when the button was up before, so without it
    // the next click would be taken as a held button.
    void click(Point p) {
        frame(p, true);
        frame(p, false);
    }
    // Needs a hosted lobby, and gives the port that was really bound.
    std::uint16_t port() const { return app.hosted_lobby->link->port().value(); }
    std::size_t count(std::string_view sound) const {
        return static_cast<std::size_t>(std::count(app.played_sounds.begin(), app.played_sounds.end(), sound));
    }
    // Admission steps of the hosted lobby until `n` players joined (or about 5 s passed). They
    // go around the frame update, whose announcements would leave the machine.
    bool admit(std::size_t n) {
        for (int i = 0; i < 5000 && app.hosted_lobby && app.hosted_lobby->link->joined() < n; ++i) {
            const auto joined = app.hosted_lobby->link->poll_join();
            EXPECT_TRUE(joined) << (joined ? std::string() : joined.error().text);
            std::this_thread::sleep_for(1ms);
        }
        // The count must be exactly n, so an extra player also makes this false.
        return app.hosted_lobby && app.hosted_lobby->link->joined() == n;
    }
};

// The connection of a player that joined the lobby at `port`.
net::TcpTransport joiner(std::uint16_t port, const vornakel::Sha256Digest& hash) {
    // Returns without waiting for the host to admit the player, which is why a test can call this
    // and then admit() on one thread.
    auto t = net::connect_lobby(fmt::format("127.0.0.1:{}", port), hash, vornakel::sim::Race::Vare, "guest");
    EXPECT_TRUE(t) << (t ? std::string() : t.error().text);
    return std::move(*t);
}

// Whether the host closed this player's connection: its next receive ends, never times out.
bool closed_by_host(net::TcpTransport& t) {
    (void)t.stream_timeout(2s);
    // The 2 s timeout turns an open but silent connection into a timed-out error, which gives
    // false instead of a test that hangs.
    const auto got = t.recv();
    return !got && !got.error().timed_out();
}

// The system completes a TCP connect from the listen backlog, so this is true for an open listener
// even when nobody accepts. The stream is dropped at once.
bool port_accepts(std::uint16_t port) { return net::connect_stream(fmt::format("127.0.0.1:{}", port), 1s).has_value(); }

// Seats are the map's player count held between 2 and 8: 10 becomes 8, 1 becomes 2, and 5 stays.
// Latency 0, 1 and 2 give turns of 4, 6 and 8 ticks, and the out-of-range 7 falls back to 4.
TEST(LanHost, TheLobbyTakesTheMapsSeatsHashTurnLengthAndPort) {
    struct Case {
        unsigned players;
        std::uint8_t latency;
        bool prefer_6112;
        unsigned capacity, ticks;
        const char* status;
    };
    const Case cases[] = {
        {2, 0, false, 2, 4, "hosting Duel on :7777 - 1/2 players"},
        {10, 1, false, 8, 6, "hosting Duel on :7777 - 1/8 players"},
        {1, 2, true, 2, 8, "hosting Duel on :6112 - 1/2 players"},
        {5, 7, false, 5, 4, "hosting Duel on :7777 - 1/5 players"},
    };
    for (const Case& c : cases) {
        LanScreenApp l(c.players);
        l.app.live_options.network_latency = c.latency;
        l.app.live_options.network_prefer_6112 = c.prefer_6112;
        l.keys({Key::H});
        ASSERT_TRUE(l.app.hosted_lobby) << l.app.lan_ui.status;
        EXPECT_EQ(l.app.lan_ui.status, c.status);
        EXPECT_EQ(l.app.lan_ui.status_at, l.t);
        EXPECT_EQ(l.app.played_sounds, std::vector<std::string>{"ui_click"});
        HostedLobby& h = *l.app.hosted_lobby;
        EXPECT_EQ(h.map_index, 0u);
        EXPECT_EQ(h.map_hash, l.hash());
        EXPECT_EQ(h.players, c.capacity);
        // The frame update announces at once.
        EXPECT_EQ(h.announced_at, l.t - 5s);
        EXPECT_TRUE(h.link->can_announce());
        EXPECT_EQ(h.link->joined(), 0u);
        // The bound port is the endpoints' free one, whatever the status line names.
        const std::uint16_t bound = l.port();
        EXPECT_NE(bound, 7777);
        EXPECT_TRUE(port_accepts(bound));
        // Taking the parts empties the link, so this comes after the checks made through it. The
        // first part carries the turn length and map hash, the second the seats and the joined
        // players.
        auto parts = h.link->take();
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->first.ticks_per_turn, c.ticks) << unsigned{c.latency};
        EXPECT_EQ(parts->first.map_hash, l.hash());
        EXPECT_EQ(parts->second.capacity, c.capacity) << c.players;
        EXPECT_TRUE(parts->second.joined.empty());
    }
}

TEST(LanHost, HostingAgainClosesTheFirstListenerAndItsPlayers) {
    // Four seats leave room after the one guest, so its arrival does not start the match by
    // itself.
    LanScreenApp l(4, "Four");
    l.keys({Key::H});
    ASSERT_TRUE(l.app.hosted_lobby) << l.app.lan_ui.status;
    const std::uint16_t first = l.port();
    net::TcpTransport guest = joiner(first, l.hash());
    ASSERT_TRUE(l.admit(1));

    l.keys({Key::H});
    ASSERT_TRUE(l.app.hosted_lobby);
    EXPECT_EQ(l.app.lan_ui.status, "hosting Four on :7777 - 1/4 players");
    EXPECT_EQ(l.app.hosted_lobby->link->joined(), 0u);
    // The new listener is bound while the first still holds its port, since a failed bind must
    // leave the first alone. The system therefore cannot hand out the same number twice.
    EXPECT_NE(l.port(), first);
    EXPECT_TRUE(port_accepts(l.port()));
    EXPECT_FALSE(port_accepts(first));
    EXPECT_TRUE(closed_by_host(guest));
    EXPECT_EQ(l.count("ui_click"), 2u);
}

// With one map in the list, index 1 is the first one past its end. The key must change nothing but
// the sound, whether or not a lobby is already open.
TEST(LanHost, AMapPastTheListOnlyClicks) {
    for (const bool hosting : {false, true}) {
        LanScreenApp l;
        if (hosting)
            l.keys({Key::H});
        // Comparing the link's address shows that the very same hosting survived, not an equal new
        // one.
        const LanHostLink* before = hosting ? l.app.hosted_lobby->link.get() : nullptr;
        const std::string status = l.app.lan_ui.status;
        l.app.played_sounds.clear();
        l.app.lan_ui.map_index = 1;
        l.keys({Key::H});
        EXPECT_EQ(l.app.played_sounds, std::vector<std::string>{"ui_click"});
        EXPECT_EQ(l.app.lan_ui.status, status);
        EXPECT_EQ(l.app.hosted_lobby ? l.app.hosted_lobby->link.get() : nullptr, before);
    }
}

TEST(LanHost, AnUnreadableMapOrATakenPortKeepsTheEarlierHosting) {
    LanScreenApp l;
    // This entry names a file that was never written, so reading it fails.
    l.s.app.maps.push_back(MapEntry{l.s.dir.path() / "maps" / "gone.chk", "Gone", std::nullopt, 2});
    l.keys({Key::H});
    ASSERT_TRUE(l.app.hosted_lobby) << l.app.lan_ui.status;
    const LanHostLink* first = l.app.hosted_lobby->link.get();
    const std::uint16_t port = l.port();
    // Another program listens where the next hosting would bind.
    auto blocker = net::Lobby::bind("127.0.0.1:0", {});
    ASSERT_TRUE(blocker);
    const std::uint16_t taken = blocker->local_addr().value().port;
    // The refusal is provoked here to obtain the system's own error text, which the expected
    // status line then repeats instead of a fixed wording.
    const auto refused = net::Lobby::bind(fmt::format("127.0.0.1:{}", taken), {});
    ASSERT_FALSE(refused);
    const auto unreadable = vornakel::read_file(l.app.maps[1].path);
    ASSERT_FALSE(unreadable);

    // The cases run in order on one App, so the second must set map_index back to 0. Otherwise the
    // unreadable map would fail before the taken port is tried.
    const std::pair<std::function<void(App&)>, std::string> cases[] = {
        {[](App& a) { a.lan_ui.map_index = 1; }, "cannot read map: " + unreadable.error().message()},
        {[taken](App& a) {
             a.lan_ui.map_index = 0;
             a.lan_endpoints.host_port = taken;
         },
         "cannot host: " + refused.error().text},
    };
    for (const auto& [set_up, status] : cases) {
        set_up(l.app);
        l.app.played_sounds.clear();
        // Moving the clock makes status_at differ from the earlier hosting's, so a status line
        // that was not renewed would be noticed.
        l.t += 1s;
        l.keys({Key::H});
        EXPECT_EQ(l.app.lan_ui.status, status);
        EXPECT_EQ(l.app.lan_ui.status_at, l.t);
        EXPECT_EQ(l.app.played_sounds, std::vector<std::string>{"ui_click"});
        ASSERT_TRUE(l.app.hosted_lobby);
        EXPECT_EQ(l.app.hosted_lobby->link.get(), first);
        EXPECT_EQ(l.port(), port);
        EXPECT_TRUE(port_accepts(port));
    }
}

// While it lives, this process can open only one more file: the lowest free descriptor.
class OneMoreFile {
public:
    OneMoreFile() {
        EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &old_), 0);
        // open returns the lowest free number, so each number below the probe is in use. If the
        // probe is 7, the limit becomes 8: one more open gets 7 and the next one fails.
        const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        EXPECT_GE(probe, 0);
        ::close(probe);
        // Only the soft limit changes. The hard limit is kept, which lets the destructor raise the
        // soft one again without privileges.
        rlimit lim = old_;
        lim.rlim_cur = static_cast<rlim_t>(probe + 1);
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lim), 0);
    }
    ~OneMoreFile() { ::setrlimit(RLIMIT_NOFILE, &old_); }
    // A copy would restore the old limit at the end of its own life, while the first object still
    // relies on the lowered one.
    OneMoreFile(const OneMoreFile&) = delete;
    OneMoreFile& operator=(const OneMoreFile&) = delete;

private:
    rlimit old_{};
};

TEST(LanHost, AGameWhoseAnnounceSocketCannotOpenIsStillHosted) {
    LanScreenApp l;
    // Host once and drop it first: the sanitizers' first look at a new dynamic type needs a
    // descriptor of its own, which the limited hosting below leaves none for.
    l.keys({Key::H});
    ASSERT_TRUE(l.app.hosted_lobby) << l.app.lan_ui.status;
    // The first hosting must be gone before OneMoreFile probes, so that its descriptors are free
    // again and the probe finds the true lowest number.
    l.app.hosted_lobby.reset();
    l.app.lan_ui.close_hosting();
    {
        // The map file comes and goes, the listener takes the last descriptor, the announce
        // socket finds none.
        OneMoreFile limit;
        l.keys({Key::H});
    }
    // These checks stand outside the block because port_accepts and the guest open descriptors of
    // their own, which the limit would refuse.
    ASSERT_TRUE(l.app.hosted_lobby) << l.app.lan_ui.status;
    EXPECT_EQ(l.app.lan_ui.status, "hosting Duel on :7777 - 1/2 players");
    EXPECT_FALSE(l.app.hosted_lobby->link->can_announce());
    EXPECT_TRUE(port_accepts(l.port()));
    // A player still joins it through the frame update, which has nothing to announce with; the
    // second of two seats starts the match at once.
    net::TcpTransport guest = joiner(l.port(), l.hash());
    // Filling the last seat starts the match inside host_lobby_step, and the start clears
    // hosted_lobby, which ends the loop. The bound of 5000 rounds is about 5 s.
    for (int i = 0; i < 5000 && l.app.hosted_lobby; ++i) {
        l.app.host_lobby_step();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(l.app.hosted_lobby);
    EXPECT_TRUE(l.app.net) << l.app.lan_ui.status;
}

TEST(LanKeys, EnterAndSpaceStartWhileHosting) {
    for (const Key k : {Key::Enter, Key::Space}) {
        // Three seats and no guest: the keys do reach the start, which refuses and leaves the
        // lobby open.
        LanScreenApp l(3);
        l.keys({Key::H});
        ASSERT_TRUE(l.app.hosted_lobby);
        l.keys({k});
        EXPECT_EQ(l.app.lan_ui.status, "need at least one other player");
        EXPECT_TRUE(l.app.hosted_lobby);
        EXPECT_FALSE(l.app.net);
    }
}

TEST(LanKeys, EnterAndSpaceWithoutAHostedLobbyJoin) {
    struct Case {
        const char* name;
        bool game_found;
        std::string status;
    };
    // With nothing found the status keeps its hint. With a game found the join runs, but no local
    // map has its hash, so it fails before any connection is tried.
    const Case cases[] = {
        {"no game found", false, std::string(LAN_UI_HINT)},
        {"a game of an unknown map", true, "join failed: map not found"},
    };
    for (const Key k : {Key::Enter, Key::Space})
        for (const Case& c : cases) {
            LanScreenApp l;
            if (c.game_found) {
                net::Announce a;
                a.map_hash.fill(0x5A);
                a.port = 9;
                l.app.lan_ui.found = {{net::SocketAddrV4{net::LOCALHOST, 9}, a}};
            }
            l.keys({k});
            EXPECT_EQ(l.app.lan_ui.status, c.status) << c.name;
            EXPECT_FALSE(l.app.net) << c.name;
            EXPECT_FALSE(l.app.hosted_lobby) << c.name;
            EXPECT_EQ(l.app.menu_screen, menu::MenuScreen(menu::Lan{})) << c.name;
        }
}

TEST(LanKeys, AGameHostedWithHIsJoinedWithEnterAndStartedWithEnter) {
    // With three seats the single guest does not fill the lobby, so the match waits for the host's
    // own Enter.
    LanScreenApp host(3), guest(3);
    host.app.live_options.network_latency = 1;
    host.keys({Key::H});
    ASSERT_TRUE(host.app.hosted_lobby) << host.app.lan_ui.status;
    net::Announce a;
    a.port = host.port();
    a.map_hash = host.hash();
    // Port 6111 is only the address the announcement came from, which the status line shows. The
    // connection goes to the port inside the announcement.
    guest.app.lan_ui.found = {{net::SocketAddrV4{net::LOCALHOST, 6111}, a}};

    // The guest's join waits for the host's start.
    auto joining = std::async(std::launch::async, [&] { guest.keys({Key::Enter}); });
    ASSERT_TRUE(host.admit(1));
    host.keys({Key::Enter});
    // The guest's App belongs to the other thread until this returns, so nothing of it may be read
    // earlier.
    joining.get();
    ASSERT_TRUE(host.app.net) << host.app.lan_ui.status;
    ASSERT_TRUE(guest.app.net) << guest.app.lan_ui.status;
    EXPECT_EQ(host.app.lan_ui.status, "match started with 2 players");
    EXPECT_EQ(guest.app.lan_ui.status, "joined 127.0.0.1:6111 as player 2");
    // Latency 1 on the host means 6 ticks per turn. The guest's own setting was not touched, so
    // its 6 came from the host.
    EXPECT_EQ(host.app.net->lockstep.ticks_per_turn, 6u);
    EXPECT_EQ(guest.app.net->lockstep.ticks_per_turn, 6u);
    EXPECT_FALSE(host.app.hosted_lobby);
}

TEST(LanKeys, EscapeClosesTheHostingAndShowsGameType) {
    for (const bool hosting : {true, false}) {
        LanScreenApp l(4);
        std::optional<net::TcpTransport> guest;
        std::uint16_t port = 0;
        if (hosting) {
            l.keys({Key::H});
            ASSERT_TRUE(l.app.hosted_lobby);
            port = l.port();
            guest = joiner(port, l.hash());
            ASSERT_TRUE(l.admit(1));
        }
        l.app.played_sounds.clear();
        l.keys({Key::Escape});
        EXPECT_EQ(l.app.menu_screen, menu::MenuScreen(menu::GameType{}));
        EXPECT_EQ(l.app.played_sounds, std::vector<std::string>{"ui_click"});
        EXPECT_FALSE(l.app.hosted_lobby);
        // The screen must hold no part of a hosting either, beside the lobby itself.
        EXPECT_FALSE(l.app.lan_ui.listener || l.app.lan_ui.peers || l.app.lan_ui.announcer);
        if (hosting) {
            EXPECT_FALSE(port_accepts(port));
            EXPECT_TRUE(closed_by_host(*guest));
        }
    }
}

TEST(LanKeys, UpAndDownMoveTheSelectionWithinTheFoundGames) {
    struct Case {
        std::size_t found, from;
        Key key;
        std::size_t to;
    };
    // The selection is clamped after the move: Down from 7 among three games lands on 2, and an
    // empty list stays at 0. The sound plays even when nothing moves.
    const Case cases[] = {
        {3, 0, Key::Down, 1}, {3, 2, Key::Down, 2}, {3, 2, Key::Up, 1}, {3, 0, Key::Up, 0},
        {0, 0, Key::Down, 0}, {0, 0, Key::Up, 0},   {3, 7, Key::Down, 2},
    };
    for (const Case& c : cases) {
        LanScreenApp l;
        l.app.lan_ui.found.resize(c.found);
        l.app.lan_ui.selected = c.from;
        l.keys({c.key});
        EXPECT_EQ(l.app.lan_ui.selected, c.to) << c.found << " " << c.from;
        EXPECT_EQ(l.app.played_sounds, std::vector<std::string>{"ui_move"});
    }
}

TEST(LanKeys, SScans) {
    LanScreenApp l;
    std::uint16_t port = 0;
    {
        // The probe finds a free port and closes at the end of its block, so the scan can bind
        // that port itself.
        auto probe = net::discovery_socket(0);
        ASSERT_TRUE(probe);
        port = probe->local_addr()->port;
    }
    l.app.lan_ui.discovery_port = port;
    // Two leftover entries show that a scan starts from an empty list.
    l.app.lan_ui.found.resize(2);
    l.app.clock_source = nullptr;  // the scan's window runs on the real clock
    l.keys({Key::S});
    EXPECT_TRUE(l.app.lan_ui.found.empty());
    EXPECT_EQ(l.app.lan_ui.status, "no games found (H to host)");
    EXPECT_EQ(l.app.played_sounds, std::vector<std::string>{"ui_move"});
}

// The middle of line `r` of the screen's list as it is drawn now.
Point line(App& app, std::size_t r) {
    const float lines = static_cast<float>(app.lan_screen_lines().size());
    const float top = std::round((1440.0f - (42.0f * lines + 174.0f)) * 0.5f);
    return {1280, static_cast<std::int32_t>(top + 108.0f + 42.0f * static_cast<float>(r) + 21.0f)};
}

TEST(LanRows, AClickSelectsAnotherGameAndASecondClickJoinsIt) {
    LanScreenApp l;
    net::Announce a;
    a.map_hash.fill(0x5A);  // no map of this machine: the join fails at once
    a.port = 9;
    l.app.lan_ui.found = {{net::SocketAddrV4{net::LOCALHOST, 9}, a}, {net::SocketAddrV4{net::LOCALHOST, 10}, a}};
    const std::string hint = l.app.lan_ui.status;

    for (const std::size_t header : {0, 1}) {
        l.click(line(l.app, header));
        EXPECT_EQ(l.app.lan_ui.selected, 0u) << header;
        EXPECT_EQ(l.count("ui_click"), 0u) << header;
        EXPECT_EQ(l.app.lan_ui.status, hint) << header;
    }
    l.click(line(l.app, 3));
    EXPECT_EQ(l.app.lan_ui.selected, 1u);
    EXPECT_EQ(l.count("ui_click"), 1u);
    EXPECT_EQ(l.app.lan_ui.status, hint);

    l.click(line(l.app, 3));
    EXPECT_EQ(l.app.lan_ui.status, "join failed: map not found");
    EXPECT_EQ(l.app.lan_ui.selected, 1u);
    EXPECT_EQ(l.count("ui_click"), 1u);

    // Held down over another game: one press only.
    l.frame(line(l.app, 2), true);
    // The button was already down in the frame before, so this is no press. Taken as one, it would
    // hit the game that was just selected and try to join it.
    l.frame(line(l.app, 2), true);
    EXPECT_EQ(l.app.lan_ui.selected, 0u);
    EXPECT_EQ(l.count("ui_click"), 2u);
}

TEST(LanRows, WhileHostingTheSeatRowsAreNoGames) {
    LanScreenApp l(4);
    l.app.lan_ui.found.resize(2);
    l.keys({Key::H});
    ASSERT_TRUE(l.app.hosted_lobby);
    const std::string status = l.app.lan_ui.status;
    l.app.played_sounds.clear();
    for (const std::size_t r : {2, 3, 3}) {
        l.click(line(l.app, r));
        EXPECT_EQ(l.app.lan_ui.selected, 0u) << r;
    }
    EXPECT_EQ(l.count("ui_click"), 0u);
    EXPECT_EQ(l.app.lan_ui.status, status);
    EXPECT_TRUE(l.app.hosted_lobby);
}

}  // namespace
}  // namespace qm_view
