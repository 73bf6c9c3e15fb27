// The multiplayer screens' per-frame LAN work over the loopback: the Games list from heard
// announcements, the Create Game delay into a hosted lobby, the host with its peers, the client
// with its host, and the countdown into the match.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/sha256.hpp"
#include "fixtures/loopback.hpp"
#include "fixtures/netns.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;
namespace net = vornakel::net;
namespace sim = vornakel::sim;
namespace session = vornakel::fixtures::session;

// Asks by type which screen is showing; the state that the screen carries plays no part.
template <class S>
bool on(const App& app) {
    return std::holds_alternative<S>(app.menu_screen);
}

net::UdpSocket loopback_udp(net::Ipv4 ip = net::LOCALHOST) {
    // Port 0 lets the system pick a free port, so tests do not compete for one. The read timeout
    // is what turns "nothing was sent" into an answer after 200 ms instead of an endless wait.
    net::DiscoveryOptions o;
    o.bind = ip;
    o.read_timeout = 200ms;
    auto s = net::discovery_socket(0, o);
    EXPECT_TRUE(s) << (s ? "" : s.error().text);
    return std::move(*s);
}

// The port is known only once the socket is bound, so it is read back from the socket.
std::uint16_t port_of(const net::UdpSocket& s) { return s.local_addr().value().port; }

// An App whose screens bind the loopback on free ports and announce to the test's own socket.
struct LobbyApp {
    testing_app::SessionApp s;
    // The screens read this clock and it moves only when a test moves it, so limits such as 699 ms
    // against 700 ms are exact however slow the machine is.
    Clock::time_point t = Clock::time_point{} + 1000h;
    net::UdpSocket ear = loopback_udp();
    LobbyApp() {
        // The clock source keeps the address of this object, so a LobbyApp must not be copied or
        // moved after construction.
        app().clock_source = [this] { return t; };
        LanEndpoints& e = app().lan_endpoints;
        e.discovery_bind = net::LOCALHOST;
        // Free ports again for discovery and, below, for the host; address() and port_of() read
        // back what was really bound.
        e.discovery_ports = {0, 0};
        e.host_address = "127.0.0.1";
        e.host_port = 0;
        e.announce_targets = std::vector<net::Ipv4>{net::LOCALHOST};
        // Announcements go to `ear`, which as a member is already open when this body runs.
        e.announce_port = port_of(ear);
    }
    App& app() { return s.app; }
    std::size_t map(const std::string& file, unsigned players = 4) {
        const std::size_t i = s.add_map(file, session::army_map(2), file + " title");
        // Overrides the player count in the app's map list and leaves the file as it is, so one
        // small map can stand for lobbies of 2 to 8 slots.
        app().maps[i].players = players;
        return i;
    }
    // Reads the file again at each call, so it may be used only while the map is still on disk.
    vornakel::Sha256Digest hash(std::size_t i) { return vornakel::sha256(*vornakel::read_file(app().maps[i].path)); }
    // One menu frame of the current screen, `dt` after the last.
    void frame(Clock::duration dt = 0ms) {
        // The clock moves before the frame runs, so the frame already sees the time `dt` later.
        t += dt;
        app().handle_mp_input(MenuInput{}, menu::kind_of(app().menu_screen));
    }
    // Create Game on `map`, OK, and the 0.7 s delay.
    void host(std::size_t map, mpl::GameType type = mpl::GameType::Melee) {
        app().menu_screen = menu::MpCreate{};
        app().mp.create_map = map;
        app().mp.create_type = mpl::game_type_byte(type);
        // OK only starts the delay at the current time; the lobby opens in the frame that finds
        // 700 ms gone. A test that needs the steps in between does them itself.
        app().mp_ok(menu::MpCreate{});
        frame(700ms);
    }
    // Needs a running listener, so it is of use only after host() has succeeded.
    std::string address() { return fmt::format("127.0.0.1:{}", app().lan_ui.listener->local_addr().value().port); }
    // The next announcement the test's socket hears.
    std::optional<net::Announce> heard() {
        std::array<std::uint8_t, 1500> buf{};
        // Skips up to five datagrams that do not decode. An empty result normally means that the
        // socket stayed silent for its 200 ms timeout.
        for (int i = 0; i < 5; ++i) {
            const auto got = ear.recv_from(buf);
            if (!got) return std::nullopt;
            if (auto a = net::Announce::decode(vornakel::ByteSpan(buf.data(), got->size))) return a;
        }
        return std::nullopt;
    }
    // A player joining the hosted lobby; frames run until the host took it in.
    net::TcpTransport join(std::string name, std::size_t lobby_map = 0) {
        // Success here means connected, not admitted: no host frame runs during the call, so the
        // frames below have to take the player in.
        auto peer = net::connect_lobby(address(), hash(lobby_map), sim::Race::Vare, name);
        EXPECT_TRUE(peer) << (peer ? "" : peer.error().text);
        const std::size_t before = app().lan_ui.peers->joined.size();
        // These frames leave the clock where it is, so waiting for a join brings no resend,
        // countdown or expiry nearer. The loop gives up after 200 tries, and the check below then
        // reports the name.
        for (int i = 0; i < 200 && app().lan_ui.peers->joined.size() == before; ++i) {
            frame();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(app().lan_ui.peers->joined.size(), before + 1) << name;
        return std::move(*peer);
    }
};

// The next message of type T from `from`, passing over others.
template <class T>
std::optional<T> next_of(net::TcpTransport& from) {
    // Messages passed over are consumed and lost, so the order of calls matters: asking for a Chat
    // also discards a LobbyState that came before it. A failed receive ends the search.
    for (int i = 0; i < 50; ++i) {
        auto m = from.recv();
        if (!m) return std::nullopt;
        if (const T* v = m->get<T>()) return *v;
    }
    return std::nullopt;
}

// Whether anything is waiting on `t`, after giving the loopback a moment.
bool pending(net::TcpTransport& t) {
    std::this_thread::sleep_for(5ms);
    // A message found here is taken off the connection, so after a true answer it can no longer be
    // read. A broken connection answers false, just like a quiet one.
    auto m = t.try_recv();
    return m && m->has_value();
}

net::Announce announce(std::string title, std::uint8_t hash0, std::uint16_t port, bool starting = false) {
    net::Announce a;
    a.title = std::move(title);
    // One byte of the hash is enough to tell two maps apart here; the rest keeps its initial
    // value.
    a.map_hash[0] = hash0;
    a.port = port;
    a.starting = starting;
    return a;
}

TEST(LobbyNet, DiscoveryMergesRowsAndForgetsSilentGames) {
    LobbyApp m;
    App& app = m.app();
    app.mp_enter_games();
    ASSERT_TRUE(app.mp.discovery);
    const net::SocketAddrV4 to{net::LOCALHOST, port_of(*app.mp.discovery)};
    const net::UdpSocket one = loopback_udp(net::LOCALHOST);
    // A second loopback address makes this socket look like another machine, which lets the test
    // tell matching by address from matching by name, hash and port.
    const net::UdpSocket two = loopback_udp(net::Ipv4::of(127, 0, 0, 2));
    auto send = [&](const net::UdpSocket& from, const net::Announce& a) {
        ASSERT_TRUE(from.send_to(a.encode(), to));
    };
    auto titles = [&] {
        std::vector<std::string> out;
        for (const FoundGame& g : app.mp.games) out.push_back(g.announce.title);
        return out;
    };

    send(one, announce("A", 1, 6000));
    m.frame();
    ASSERT_EQ(titles(), std::vector<std::string>{"A"});
    // A row's address joins the sender's IP with the port named in the announcement, not the port
    // the datagram was sent from.
    EXPECT_EQ(app.mp.games[0].addr, (net::SocketAddrV4{net::LOCALHOST, 6000}));
    // Same sender and port, a new name: the row stays and shows the new name.
    send(one, announce("B", 1, 6000));
    // Another address with the same name, hash and port: the first row, whose address stays.
    m.t += 500ms;
    send(two, announce("B", 1, 6000));
    // A new game of the second address, and bytes that are no announcement.
    send(two, announce("C", 2, 6001));
    ASSERT_TRUE(two.send_to(vornakel::Bytes{1, 2, 3}, to));
    m.frame();
    // One frame read all four datagrams: the first renamed row A to B, the second was merged into
    // it, C became a new row, and the three stray bytes were dropped.
    ASSERT_EQ(titles(), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(app.mp.games[0].addr, (net::SocketAddrV4{net::LOCALHOST, 6000}));
    // The second address's announcement refreshed the merged row although the row keeps the first
    // address.
    EXPECT_EQ(app.mp.games[0].last_seen, m.t);

    // Silence: 2.9 s keeps a row, 3.0 s removes it and clears the highlight.
    app.mp.game_sel = 1;
    m.frame(2900ms);
    EXPECT_EQ(app.mp.games.size(), 2u);
    EXPECT_EQ(app.mp.game_sel, std::optional<std::size_t>{1});
    // Only C is heard again, so after the next 100 ms B reaches 3.0 s of silence and goes while C
    // stays.
    send(two, announce("C", 2, 6001));
    m.frame(100ms);
    EXPECT_EQ(titles(), std::vector<std::string>{"C"});
    // The highlight was on C, which is still listed but has moved from index 1 to 0. The selection
    // is dropped, not shifted, so an index never ends up on another game.
    EXPECT_FALSE(app.mp.game_sel);

    // A started flag removes every matching row, by address or by name, hash and port.
    send(one, announce("D", 3, 6002));
    // The same hash and port as D, but neither its address nor its name, so E must get a row of
    // its own.
    send(two, announce("E", 3, 6002));
    m.frame();
    ASSERT_EQ(titles(), (std::vector<std::string>{"C", "D", "E"}));
    // From the second address: D goes by name, hash and port, E by address.
    send(two, announce("D", 3, 6002, true));
    m.frame();
    EXPECT_EQ(titles(), std::vector<std::string>{"C"});
    // Name and hash match nothing listed; the address and port of C's row are enough to remove it.
    send(two, announce("x", 9, 6001, true));
    m.frame();
    EXPECT_TRUE(app.mp.games.empty());
}

TEST(LobbyNet, AFrameTakesAtMost64Datagrams) {
    LobbyApp m;
    App& app = m.app();
    app.mp_enter_games();
    const net::SocketAddrV4 to{net::LOCALHOST, port_of(*app.mp.discovery)};
    const net::UdpSocket from = loopback_udp();
    // The ports 7000 to 7069 make 70 different games out of one title and hash, so the number of
    // rows shows how many datagrams were read.
    for (std::uint16_t i = 0; i < 70; ++i) ASSERT_TRUE(from.send_to(announce("g", 1, 7000 + i).encode(), to));
    m.frame();
    // The other six wait in the socket for the next frame. The bound keeps a flood of
    // announcements from holding up a single frame.
    EXPECT_EQ(app.mp.games.size(), 64u);
    m.frame();
    EXPECT_EQ(app.mp.games.size(), 70u);
}

TEST(LobbyNet, CreationOpensAHostedLobbyAndAnnouncesAtOnce) {
    // `chosen` is a split picked by hand and wins over the default. By default Top vs Bottom
    // halves the players with the odd one at the bottom, so 3 gives 1 and 2, while Melee keeps {2,
    // 0} even with eight. Each latency step adds two ticks per turn to the first 4.
    const struct {
        unsigned players;
        mpl::GameType type;
        std::optional<std::pair<std::uint8_t, std::uint8_t>> chosen;
        std::pair<std::uint8_t, std::uint8_t> split;
        std::uint8_t latency;
        std::uint32_t ticks;
    } cases[] = {
        {8, mpl::GameType::TopVsBottom, std::nullopt, {4, 4}, 0, 4},
        {3, mpl::GameType::TopVsBottom, std::nullopt, {1, 2}, 1, 6},
        {2, mpl::GameType::TopVsBottom, std::nullopt, {1, 1}, 2, 8},
        {8, mpl::GameType::Melee, std::nullopt, {2, 0}, 0, 4},
        {8, mpl::GameType::TopVsBottom, std::pair<std::uint8_t, std::uint8_t>{3, 5}, {3, 5}, 0, 4},
    };
    for (const auto& c : cases) {
        LobbyApp m;
        App& app = m.app();
        const std::size_t map = m.map("duel.chk", c.players);
        app.live_options.network_latency = c.latency;
        // A line from an earlier lobby, which must be gone once the new one opens.
        app.mp.chat = {"old"};
        app.mp.speed = 3;
        app.mp.create_split = c.chosen;
        app.menu_screen = menu::MpCreate{};
        app.mp.create_map = map;
        app.mp.create_type = mpl::game_type_byte(c.type);
        app.mp_ok(menu::MpCreate{});
        // One millisecond short of the delay, so Create Game must still be showing; the next frame
        // reaches 700 ms exactly and opens the lobby.
        m.frame(699ms);
        EXPECT_TRUE(on<menu::MpCreate>(app));
        m.frame(1ms);
        ASSERT_TRUE(on<menu::MpLobby>(app)) << c.players;
        ASSERT_TRUE(app.mp.lobby);
        const mpl::Lobby& lobby = *app.mp.lobby;
        // No profile exists here, so the game gets the fallback name; the next test shows a
        // profile's name taking its place.
        EXPECT_EQ(lobby.game_name, "Player");
        EXPECT_EQ(lobby.map_name, "duel.chk title");
        EXPECT_EQ(lobby.slots.size(), c.players);
        EXPECT_EQ(lobby.split, c.split) << c.players;
        EXPECT_EQ(lobby.game_type, c.type);
        EXPECT_EQ(app.mp.chat, std::vector<std::string>{"Availability set to offline."});
        EXPECT_EQ(app.mp.lobby_map, map);
        EXPECT_EQ(app.map_index, map);
        ASSERT_TRUE(app.lan_ui.listener && app.lan_ui.peers);
        EXPECT_EQ(app.lan_ui.peers->capacity, std::clamp(c.players, 2u, 8u));
        EXPECT_EQ(app.lan_ui.listener->ticks_per_turn, c.ticks);
        EXPECT_EQ(app.lan_ui.listener->map_hash, m.hash(map));
        EXPECT_TRUE(app.mp_lobby_hosting);

        const auto a = m.heard();
        ASSERT_TRUE(a) << "no announcement in the frame that opened the lobby";
        EXPECT_EQ(a->title, "Player");
        EXPECT_EQ(a->map_name, "duel.chk title");
        EXPECT_EQ(a->map_hash, m.hash(map));
        EXPECT_EQ(a->port, app.lan_ui.listener->local_addr()->port);
        // The host counts as a player, so a lobby that nobody has joined yet announces 1.
        EXPECT_EQ(a->players, 1);
        EXPECT_FALSE(a->starting);
        EXPECT_EQ(a->game_type, mpl::game_type_byte(c.type));
        EXPECT_EQ(std::pair(a->map_width, a->map_height), (std::pair<std::uint16_t, std::uint16_t>{64, 64}));
        EXPECT_EQ(a->speed, 3);
    }
}

TEST(LobbyNet, CreationWithoutMapOrPortStillOpensTheLobby) {
    LobbyApp m;
    App& app = m.app();
    app.profiles.profiles.resize(1);
    app.profiles.profiles[0].name = "Kel";
    const std::size_t good = m.map("good.chk");
    const std::size_t gone = m.map("gone.chk");

    // No map information at all: Create Game stays, with the label.
    std::filesystem::remove(app.maps[gone].path);
    m.host(gone);
    EXPECT_TRUE(on<menu::MpCreate>(app));
    EXPECT_FALSE(app.mp.lobby);
    EXPECT_EQ(app.status_text, "cannot read map: " + app.mp_map_file(gone));

    // An address that cannot be bound: the lobby opens with the reason, nobody can join.
    app.lan_endpoints.host_address = "192.0.2.1";
    m.host(good);
    ASSERT_TRUE(on<menu::MpLobby>(app));
    ASSERT_TRUE(app.mp.lobby);
    EXPECT_EQ(app.mp.lobby->game_name, "Kel");
    EXPECT_TRUE(app.status_text.starts_with("cannot host: ")) << app.status_text;
    EXPECT_GT(app.status_text.size(), std::string_view("cannot host: ").size());
    EXPECT_FALSE(app.lan_ui.listener);
    EXPECT_FALSE(app.mp_lobby_hosting);
    // Without a listener there must be no announcement either, or other players would see a game
    // they cannot join. This check waits out the socket's timeout.
    EXPECT_FALSE(m.heard());

    // The information is known but the file went away since: the same.
    app.lan_endpoints.host_address = "127.0.0.1";
    app.menu_screen = menu::MpCreate{};
    // Loads the map's information while the file still exists. Done after the removal, it would
    // lead to the first case, where Create Game stays open.
    ASSERT_TRUE(app.mp_info(good));
    std::filesystem::remove(app.maps[good].path);
    m.host(good);
    ASSERT_TRUE(on<menu::MpLobby>(app));
    EXPECT_TRUE(app.status_text.starts_with("cannot host: ")) << app.status_text;
    EXPECT_FALSE(app.lan_ui.listener);
}

TEST(LobbyNet, HostAdmitsPlayersAndKeepsThemInStep) {
    LobbyApp m;
    App& app = m.app();
    const std::size_t map = m.map("four.chk", 4);
    m.host(map);
    ASSERT_TRUE(app.lan_ui.listener);
    // Drops the sounds of opening the lobby, so that the count below covers the join alone.
    app.played_sounds.clear();

    net::TcpTransport first = m.join("");
    // A reference and not a copy, so the later checks see the host's changes. It is valid only
    // while this lobby stays in place.
    const mpl::Lobby& lobby = *app.mp.lobby;
    // The empty name is replaced by one made from the slot: index 1 becomes "Player 2".
    EXPECT_EQ(lobby.slots[1].occupant, mpl::Occupant::human("Player 2", 1));
    EXPECT_EQ(lobby.slots[1].race, mpl::LobbyRace::Random);
    EXPECT_EQ(app.mp.chat.back(), "Player 2 has joined the game.");
    EXPECT_EQ(std::count(app.played_sounds.begin(), app.played_sounds.end(), "ui_click"), 1);
    auto state = next_of<net::msg::LobbyState>(first);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->you, 1);
    EXPECT_EQ(state->lobby, lobby);

    net::TcpTransport second = m.join("Bob");
    EXPECT_EQ(lobby.slots[2].occupant, mpl::Occupant::human("Bob", 2));
    state = next_of<net::msg::LobbyState>(second);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->you, 2);
    // The second join is sent to the first player too. Reading it here empties that connection,
    // which the check for silence below depends on.
    ASSERT_TRUE(next_of<net::msg::LobbyState>(first));

    // Unchanged: sent again once a whole second passed, not before.
    m.frame(999ms);
    EXPECT_FALSE(pending(first));
    m.frame(1ms);
    ASSERT_TRUE(next_of<net::msg::LobbyState>(first));
    ASSERT_TRUE(next_of<net::msg::LobbyState>(second));

    // Race 5 or 0 and a colour someone holds change nothing; good choices go out in the same frame.
    app.mp.lobby->slots[0].color = 7;
    m.frame(100ms);  // the host's own edit goes out at once
    ASSERT_TRUE(next_of<net::msg::LobbyState>(first));
    ASSERT_TRUE(next_of<net::msg::LobbyState>(second));
    ASSERT_TRUE(first.send(net::msg::LobbyRace{5}));
    ASSERT_TRUE(first.send(net::msg::LobbyRace{0}));  // none chosen is no choice
    ASSERT_TRUE(second.send(net::msg::LobbyColor{7}));
    std::this_thread::sleep_for(5ms);
    // The frames here are 100 ms apart, well within the resend interval, so a LobbyState that
    // arrives can come only from a change in the lobby.
    m.frame(100ms);
    EXPECT_EQ(lobby.slots[1].race, mpl::LobbyRace::Random);
    // Slot 0 took colour 7 above, so the request is refused and the slot keeps its old value.
    EXPECT_EQ(lobby.slots[2].color, 0);
    EXPECT_FALSE(pending(first));
    ASSERT_TRUE(first.send(net::msg::LobbyRace{2}));
    ASSERT_TRUE(second.send(net::msg::LobbyColor{9}));
    std::this_thread::sleep_for(5ms);
    m.frame(100ms);
    EXPECT_EQ(lobby.slots[1].race, mpl::LobbyRace::Veveda);
    EXPECT_EQ(lobby.slots[2].color, 9);
    state = next_of<net::msg::LobbyState>(first);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->lobby.slots[1].race, mpl::LobbyRace::Veveda);

    // Chat goes back to everyone, the sender included, under the sender's name.
    ASSERT_TRUE(second.send(net::msg::Chat{0, "hi"}));
    std::this_thread::sleep_for(5ms);
    m.frame(100ms);
    EXPECT_EQ(app.mp.chat.back(), "Bob: hi");
    for (net::TcpTransport* peer : {&first, &second}) {
        const auto chat = next_of<net::msg::Chat>(*peer);
        ASSERT_TRUE(chat);
        // The sender wrote 0 as its number. The host puts in the number it knows for that
        // connection and adds the name, so a player cannot speak as someone else.
        EXPECT_EQ(*chat, (net::msg::Chat{2, "Bob: hi"}));
    }

    // Two departures in one frame: the higher number first, so each line names its own player.
    ASSERT_TRUE(first.send(net::msg::Bye{}));
    ASSERT_TRUE(second.send(net::msg::Bye{}));
    std::this_thread::sleep_for(5ms);
    m.frame(100ms);
    const std::vector<std::string> tail(app.mp.chat.end() - 2, app.mp.chat.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Bob has left the game.", "Player 2 has left the game."}));
    EXPECT_TRUE(app.lan_ui.peers->joined.empty());
    // A slot left by its player opens again and can take the next joiner.
    EXPECT_EQ(lobby.slots[1].occupant, mpl::Occupant::open());
    EXPECT_EQ(lobby.slots[2].occupant, mpl::Occupant::open());
}

TEST(LobbyNet, HostDropsPeersItCannotReachAndHoldsJoinsInTheCountdown) {
    LobbyApp m;
    App& app = m.app();
    m.host(m.map("four.chk", 4));
    net::TcpTransport kept = m.join("Ann");
    net::TcpTransport lost = m.join("Cy");
    ASSERT_TRUE(next_of<net::msg::LobbyState>(kept));
    // The host's end of Cy's connection can no longer send; receiving still works.
    ASSERT_EQ(::shutdown(app.lan_ui.peers->joined[1].transport.fd(), SHUT_WR), 0);
    const auto chat_lines = app.mp.chat.size();
    // A whole second brings the regular resend, and that is the send that fails on Cy's
    // connection.
    m.frame(1s);
    ASSERT_EQ(app.lan_ui.peers->joined.size(), 1u);
    EXPECT_EQ(app.lan_ui.peers->joined[0].name, "Ann");
    EXPECT_EQ(app.mp.chat.size(), chat_lines) << "a failed send drops the peer silently";
    EXPECT_EQ(app.mp.lobby->slots[2].occupant, mpl::Occupant::open());

    // No join while the countdown runs; the launch delay takes joiners again.
    app.mp.countdown_since = m.t;
    // The connection itself succeeds, since the listening socket still takes it; only the
    // admission into the lobby is held back.
    auto late = net::connect_lobby(m.address(), m.hash(0), sim::Race::Vare, "Late");
    ASSERT_TRUE(late);
    // Twenty frames of 10 ms make 200 ms, far less than the 5.1 s countdown, so it is still
    // running at the check below.
    for (int i = 0; i < 20; ++i) {
        m.frame(10ms);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(app.lan_ui.peers->joined.size(), 1u);
    app.mp.countdown_since.reset();
    app.mp.launch_since = m.t;
    // Neither frame moves the clock, so the launch delay cannot run out before the waiting player
    // is admitted.
    m.frame();
    std::this_thread::sleep_for(5ms);
    m.frame();
    EXPECT_EQ(app.lan_ui.peers->joined.size(), 2u);
}

TEST(LobbyNet, ASilentPeerAndAJoinInPiecesNeverHoldAFrame) {
    LobbyApp m;
    App& app = m.app();
    const std::size_t map = m.map("four.chk", 4);
    m.host(map);
    net::TcpTransport silent = m.join("Quiet");  // never reads, never sends
    // A bare stream instead of a transport, so the test decides where the message is cut.
    auto stream = net::connect_stream(m.address(), 1s);
    ASSERT_TRUE(stream);
    net::msg::Join join;
    join.map_hash = m.hash(map);
    join.name = "Slow";
    const vornakel::Bytes body = net::Msg(join).encode();
    // The message is preceded by its length in four bytes, lowest first. Only the lowest is filled
    // in, which holds for bodies of up to 255 bytes; this short name stays below that.
    vornakel::Bytes frame = {static_cast<std::uint8_t>(body.size()), 0, 0, 0};
    frame.insert(frame.end(), body.begin(), body.end());
    // Five bytes at a time: the first piece is the length and a single byte of the body, so the
    // host meets a message that has begun and is not complete.
    for (std::size_t at = 0; at < frame.size(); at += 5) {
        const std::size_t n = std::min<std::size_t>(5, frame.size() - at);
        // MSG_NOSIGNAL turns a connection closed by the host into a failed check; otherwise the
        // signal would end the whole test program.
        ASSERT_EQ(::send(stream->get(), frame.data() + at, n, MSG_NOSIGNAL), static_cast<ssize_t>(n));
        // Real time, unlike the clock moved by frame(): it shows whether the host waited for the
        // missing bytes instead of going on with its frame.
        const auto started = std::chrono::steady_clock::now();
        m.frame(20ms);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 50ms) << "at byte " << at;
        // The last piece is left out, since the host may admit the player in the very frame that
        // completes the message.
        if (at + n < frame.size()) {
            EXPECT_EQ(app.lan_ui.peers->joined.size(), 1u) << "admitted before its Join";
        }
    }
    for (int i = 0; i < 50 && app.lan_ui.peers->joined.size() < 2; ++i) {
        std::this_thread::sleep_for(1ms);
        m.frame();
    }
    ASSERT_EQ(app.lan_ui.peers->joined.size(), 2u);
    EXPECT_EQ(app.mp.lobby->slots[2].occupant, mpl::Occupant::human("Slow", 2));
}

TEST(LobbyNet, APeerThatStopsReadingNeverHoldsAFrame) {
    LobbyApp m;
    App& app = m.app();
    m.host(m.map("four.chk", 4));
    net::TcpTransport stalled = m.join("Stall");  // sends, but never reads
    const int small = 4096;
    // A small send buffer on the host's side makes its sends fail after a few rounds rather than
    // after megabytes of chat.
    ASSERT_EQ(::setsockopt(app.lan_ui.peers->joined[0].transport.fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    const std::string text(400, 'x');
    bool dropped = false;
    // Every chat line is sent back to its sender, who never reads, so the replies fill the peer's
    // receive buffer and then the host's send buffer. Forty rounds of 100 ms also make a regular
    // LobbyState come due several times.
    for (int round = 0; round < 40 && !dropped; ++round) {
        // The result is ignored because sending may fail once the host has dropped the peer, which
        // is the outcome wanted here.
        for (int i = 0; i < 32; ++i) (void)stalled.send(net::msg::Chat{0, text});
        std::this_thread::sleep_for(2ms);
        const auto started = std::chrono::steady_clock::now();
        m.frame(100ms);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 50ms) << "round " << round;
        dropped = app.lan_ui.peers->joined.empty();
    }
    // Its buffers full, it cannot take a LobbyState and leaves the lobby.
    EXPECT_TRUE(dropped);
    EXPECT_EQ(app.mp.lobby->slots[1].occupant, mpl::Occupant::open());
}

TEST(LobbyNet, AFloodingPeerIsReadInShares) {
    LobbyApp m;
    App& app = m.app();
    m.host(m.map("four.chk", 4));
    net::TcpTransport peer = m.join("Chatty");
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(peer.send(net::msg::Chat{0, fmt::format("{}", i)}));
    std::this_thread::sleep_for(10ms);
    const std::size_t before = app.mp.chat.size();
    m.frame();
    // At most 32 messages of one peer are handled per frame; the other 8 of the 40 wait for the
    // next, so one talkative player cannot hold up the screen.
    EXPECT_EQ(app.mp.chat.size(), before + 32);
    m.frame();
    EXPECT_EQ(app.mp.chat.size(), before + 40);
    // The chat keeps its last hundred lines.
    for (int i = 0; i < 120; ++i) {
        app.mp_chat_line(fmt::format("line {}", i));
        ASSERT_LE(app.mp.chat.size(), 100u) << i;
    }
    ASSERT_EQ(app.mp.chat.size(), 100u);
    EXPECT_EQ(app.mp.chat.front(), "line 20");
    EXPECT_EQ(app.mp.chat.back(), "line 119");
}

TEST(LobbyNet, WhileHostingTheTextLanServiceStaysQuiet) {
    LobbyApp m;
    App& app = m.app();
    m.host(m.map("four.chk", 4));
    ASSERT_TRUE(app.mp_lobby_hosting);
    // Leaving the lobby has to close the listener and clear the hosting flag together, or the flag
    // would speak of a lobby that is gone.
    app.mp_cancel(menu::MpLobby{});
    EXPECT_FALSE(app.mp_lobby_hosting);
    EXPECT_FALSE(app.lan_ui.listener);
}

// A client's lobby over a connection the test holds the host end of.
struct ClientApp {
    LobbyApp m;
    // Optional so that a test can close the host's end at a chosen moment by resetting it.
    std::optional<net::TcpTransport> host;
    std::size_t map = 0;
    explicit ClientApp(std::uint8_t speed = 3) {
        map = m.map("duel.chk", 2);
        auto pair = vornakel::fixtures::loopback_tcp_pair();
        auto h = net::TcpTransport::open(std::move(pair.server), 5s);
        auto c = net::TcpTransport::open(std::move(pair.client), 5s);
        EXPECT_TRUE(h && c);
        host = std::move(*h);
        App& app = m.app();
        // The player's own number is left empty, as on a fresh connection; the first LobbyState
        // fills it in. The hash is that of the client's own copy of the map.
        app.mp.host_link.emplace(HostLink{std::move(*c), {net::LOCALHOST, 7777}, m.hash(map), std::nullopt, speed});
        app.mp.lobby_map = map;
        app.menu_screen = menu::MpLobby{};
    }
    void send(const net::Msg& msg) { ASSERT_TRUE(host->send(msg)); }
    void frame(Clock::duration dt = 0ms) {
        // Real time for the loopback to deliver what was sent, while `dt` moves only the screens'
        // clock.
        std::this_thread::sleep_for(5ms);
        m.frame(dt);
    }
};

TEST(LobbyNet, ClientFollowsTheHostsLobbyCountdownAndChat) {
    ClientApp c;
    App& app = c.m.app();
    auto lobby = mpl::Lobby::new_host("Host", "Duel", 2, mpl::GameType::Melee, 0, 0);
    lobby.slots[1].occupant = mpl::Occupant::human("Me", 1);
    app.mp.open_drop = OpenDrop{};
    // Sent first on purpose: it tells the client that it is number 1, which it must know to
    // recognise its own chat line further down.
    c.send(net::msg::LobbyState{1, lobby});
    c.send(net::msg::LobbyCountdown{true});
    // The host returns each line to its sender as well. The client is expected to leave out the
    // one under its own number, so only the host's line is in the chat below.
    c.send(net::msg::Chat{1, "Me: own line"});
    c.send(net::msg::Chat{0, "Host: hello"});
    // A message the lobby has no use for; it must be passed over without ending the connection.
    c.send(net::msg::Sum{3, 4});
    c.frame();
    ASSERT_TRUE(app.mp.host_link);
    EXPECT_EQ(app.mp.host_link->you, std::optional<std::uint8_t>{1});
    EXPECT_EQ(app.mp.lobby, std::optional{lobby});
    // The countdown runs from the client's own clock at the moment the message is handled, as no
    // time travels with it.
    EXPECT_EQ(app.mp.countdown_since, std::optional{c.m.t});
    EXPECT_FALSE(app.mp.open_drop);
    EXPECT_EQ(app.mp.chat, std::vector<std::string>{"Host: hello"});

    // The countdown runs out into the launch delay, which never starts a client's match.
    c.frame(5099ms);
    EXPECT_TRUE(app.mp.countdown_since);
    c.frame(1ms);
    EXPECT_FALSE(app.mp.countdown_since);
    EXPECT_EQ(app.mp.launch_since, std::optional{c.m.t});
    // Five seconds is well past the 1.33 s after which a host launches. The client still stays in
    // the lobby, since only a Setup starts its match.
    c.frame(5s);
    EXPECT_FALSE(app.net);
    EXPECT_TRUE(on<menu::MpLobby>(app));

    c.send(net::msg::LobbyCountdown{true});
    c.frame();
    EXPECT_TRUE(app.mp.countdown_since);
    c.send(net::msg::LobbyCountdown{false});
    c.frame();
    EXPECT_FALSE(app.mp.countdown_since);
}

TEST(LobbyNet, ClientSetupStartsTheMatchAndAFailedStartReturnsToGames) {
    for (const bool map_ok : {true, false}) {
        ClientApp c(3);
        App& app = c.m.app();
        // An index past the end of the map list, so the match cannot be loaded and the start
        // fails.
        if (!map_ok) app.mp.lobby_map = 99;
        app.mp.lobby = mpl::Lobby::new_host("Host", "Duel", 2, mpl::GameType::Melee, 0, 0);
        net::msg::Setup setup;
        setup.peers = 2;
        setup.you = 1;
        setup.map_hash = c.m.hash(c.map);
        setup.races = {sim::Race::Vare, sim::Race::Veveda};
        // Zero would give turns that never advance; the client raises it to 1, as checked below.
        setup.ticks_per_turn = 0;
        mpl::GameSetup game;
        game.game_type = mpl::GameType::Melee;
        mpl::SetupSlot host_slot{mpl::SetupOccupant::human(0), sim::Race::Vare, 0, 2};
        mpl::SetupSlot own_slot{mpl::SetupOccupant::human(1), sim::Race::Veveda, 1, 14};
        game.slots = {host_slot, own_slot};
        setup.setup = game;
        c.send(setup);
        // Arrives together with the Setup. The lobby must stop reading at the Setup and leave this
        // line to the match, so it must not show up in the lobby's chat.
        c.send(net::msg::Chat{0, "Host: after the start"});
        c.frame();
        // Link and lobby are gone in both cases: the match has taken over, or the failed start has
        // led back to the Games list.
        EXPECT_FALSE(app.mp.host_link) << map_ok;
        EXPECT_FALSE(app.mp.lobby) << map_ok;
        if (!map_ok) {
            EXPECT_TRUE(on<menu::Games>(app));
            EXPECT_FALSE(app.net);
            continue;
        }
        ASSERT_TRUE(app.net);
        EXPECT_TRUE(app.net->is_client);
        EXPECT_EQ(app.net->host_addr, "127.0.0.1:7777");
        EXPECT_EQ(app.net->lockstep.local_peer, 1);
        EXPECT_EQ(app.net->lockstep.ticks_per_turn, 1u) << "at least one tick per turn";
        EXPECT_EQ(app.net->lockstep.setup, std::optional{game});
        EXPECT_EQ(app.net->map_hash, c.m.hash(c.map));
        // Speed 3 came with the host link and not with the Setup; it gives the factor 42/67, about
        // 0.63.
        EXPECT_FLOAT_EQ(app.game_speed, 42.0f / 67.0f);
        EXPECT_TRUE(app.mp.chat.empty()) << "what follows the Setup belongs to the match";
    }
}

TEST(LobbyNet, ClientThatLosesTheHostGoesBackToGames) {
    ClientApp c;
    App& app = c.m.app();
    app.mp.lobby = mpl::Lobby::new_host("Host", "Duel", 2, mpl::GameType::Melee, 0, 0);
    // Destroys the host's transport, so the client's next frame finds the connection closed.
    c.host.reset();
    c.frame();
    EXPECT_TRUE(on<menu::Games>(app));
    EXPECT_FALSE(app.mp.host_link);
    EXPECT_FALSE(app.mp.lobby);
    EXPECT_TRUE(app.status_text.starts_with("Lost the host: ")) << app.status_text;
    // Some reason has to follow the prefix; the exact words depend on how the connection failed
    // and are not checked.
    EXPECT_GT(app.status_text.size(), std::string_view("Lost the host: ").size());
}

TEST(LobbyNet, HostCountdownAnnouncesTheStartAndLaunches) {
    LobbyApp m;
    App& app = m.app();
    const std::size_t map = m.map("duel.chk", 2);
    m.host(map);
    // Takes the announcement made when the lobby opened, which does not carry the started flag
    // yet.
    ASSERT_TRUE(m.heard());
    app.mp.lobby->slots[0].race = mpl::LobbyRace::Vare;
    // A computer fills the second slot, so the game can start without another player and becomes a
    // local match.
    app.mp.lobby->set_occupant(1, mpl::Occupant::computer());
    app.mp_ok(menu::MpLobby{});
    ASSERT_TRUE(app.mp.countdown_since);
    m.frame(5099ms);
    EXPECT_TRUE(app.mp.countdown_since);
    m.frame(1ms);
    EXPECT_FALSE(app.mp.countdown_since);
    ASSERT_TRUE(app.mp.launch_since);
    // The announcements of the launch delay carry the started flag.
    while (m.heard()) {
    }
    m.frame(1s);
    const auto a = m.heard();
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->starting);
    // Together with the second before it this makes 1329 ms of launch delay, one short of the 1330
    // ms at which the lobby gives way to the match.
    m.frame(329ms);
    EXPECT_TRUE(app.mp.lobby);
    m.frame(1ms);
    EXPECT_FALSE(app.mp.lobby);
    EXPECT_FALSE(app.mp.launch_since);
    EXPECT_EQ(app.map_index, map);
    EXPECT_TRUE(app.world.act_log) << "the local match is recorded";
    // No one else takes part, so the match needs no network and hosting ends with the lobby.
    EXPECT_FALSE(app.mp_lobby_hosting);
}

TEST(LobbyNet, DefaultPortsAndTargetsInsideAnOwnNetwork) {
    // The fixed default ports could be taken on the machine, hence the separate network. The
    // function returns the first thing that went wrong as text, and an empty string means success.
    const std::string result = vornakel::fixtures::in_own_network([]() -> std::string {
        testing_app::SessionApp s;
        App& app = s.app;
        Clock::time_point t = Clock::time_point{} + 1000h;
        app.clock_source = [&] { return t; };
        // Default endpoints replace the loopback settings of the other tests, because the defaults
        // themselves are what is checked here.
        app.lan_endpoints = LanEndpoints{};
        const std::size_t map = s.add_map("duel.chk", session::army_map(2), "Duel");
        // The Games screen has to listen before the host announces, as a datagram sent to a closed
        // port is lost.
        app.mp_enter_games();
        if (!app.mp.discovery) return "no discovery socket";
        if (app.mp.discovery->local_addr()->port != 7778) return "discovery not on 7778";
        // A second screen state hosts on the same machine: its announcement reaches the first.
        testing_app::SessionApp h;
        App& host = h.app;
        host.clock_source = [&] { return t; };
        host.lan_endpoints = LanEndpoints{};
        h.add_map("duel.chk", session::army_map(2), "Duel");
        host.menu_screen = menu::MpCreate{};
        host.mp.create_map = 0;
        host.mp_ok(menu::MpCreate{});
        t += 700ms;
        host.lobby_network_frame();
        if (!host.lan_ui.listener) return "no listener: " + host.status_text;
        const auto bound = host.lan_ui.listener->local_addr();
        if (!bound || bound->port != 7777 || bound->ip != "0.0.0.0") return "listener not on 0.0.0.0:7777";
        // The host runs no further frame here, so its first announcement alone has to arrive. The
        // shared clock stands still as well, so the row cannot expire while the loop waits.
        for (int i = 0; i < 100 && app.mp.games.empty(); ++i) {
            std::this_thread::sleep_for(2ms);
            app.lobby_network_frame();
        }
        if (app.mp.games.size() != 1) return fmt::format("{} games heard", app.mp.games.size());
        if (app.mp.games[0].addr.port != 7777) return "wrong port announced";
        // And the join over the default port reaches the host's lobby.
        app.mp.game_sel = 0;
        app.mp_ok(menu::Games{});
        if (!app.mp.host_link) return "join failed: " + app.status_text;
        // Only the host's frames are needed now: the client has already connected, and the host
        // has to take it in.
        for (int i = 0; i < 100 && host.lan_ui.peers->joined.empty(); ++i) {
            std::this_thread::sleep_for(2ms);
            host.lobby_network_frame();
        }
        (void)map;
        return host.lan_ui.peers->joined.size() == 1 ? "" : "the host admitted nobody";
    });
    EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace qm_view
