// The game start from the lobby: the resolved setup, the local match against computers, the
// refusals, and the LAN start with its Setup messages over the loopback.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "core/files.hpp"
#include "core/sha256.hpp"
#include "fixtures/loopback.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
namespace mpl = vornakel::multiplayer;
namespace net = vornakel::net;
namespace sim = vornakel::sim;
namespace session = vornakel::fixtures::session;

// Takes over the descriptor and moves the transport out to the caller, so that one object owns the
// socket and closing it is what the other end notices.
net::TcpTransport open_end(vornakel::UniqueFd fd) {
    auto t = net::TcpTransport::open(std::move(fd), 5s);
    EXPECT_TRUE(t);
    return std::move(*t);
}

// The last two arguments always add up to the slot count: 8 slots with a split of 3 pass 3 and 5,
// and a split of 0 passes 0 and all the slots.
mpl::Lobby lobby_of(mpl::GameType type, std::size_t slots, std::uint8_t split = 0) {
    return mpl::Lobby::new_host("host", "Duel", slots, type, split, static_cast<std::uint8_t>(slots - split));
}

TEST(MpStart, RandomColoursTakeDefaultsOrTheLowestFree) {
    // Colours picked by hand are reserved first. Slot 0 then finds its default 2 taken by slot 2
    // and falls to the lowest free colour, 1, while slot 1 keeps its default 14 because nobody
    // picked it.
    auto lobby = lobby_of(mpl::GameType::Melee, 4);
    lobby.slots[2].color = 2;  // Red, slot 0's default
    lobby.slots[3].color = 13;  // Teal, slot 2's default, taken by hand
    const auto setup = match_setup_of(lobby);
    ASSERT_EQ(setup.slots.size(), 4u);
    EXPECT_EQ(setup.slots[0].color, 1);
    EXPECT_EQ(setup.slots[1].color, 14);
    EXPECT_EQ(setup.slots[2].color, 2);
    EXPECT_EQ(setup.slots[3].color, 13);

    // Past the eight defaults, and with every colour taken.
    auto many = lobby_of(mpl::GameType::Melee, 12);
    // Takes colours 1 to 11 by hand, which leaves 12 as the lowest free one for the last slot;
    // that slot has no default of its own.
    for (std::size_t i = 0; i < 11; ++i) many.slots[i].color = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(match_setup_of(many).slots[11].color, 12);
    // Both slots carry colour 0 here, and slot 1 still resolves to 14, as it did in the first
    // lobby.
    auto full = lobby_of(mpl::GameType::Melee, 2);
    full.slots[0].color = 0;
    full.slots[1].color = 0;
    EXPECT_EQ(match_setup_of(full).slots[1].color, 14);
}

TEST(MpStart, RacesResolveTheSameEveryStartAndChoicesStay) {
    // Slots 1 and 3 have a race picked by hand; slots 0, 2, 4 and 5 are left for the generator.
    auto lobby = lobby_of(mpl::GameType::Melee, 6);
    lobby.slots[1].race = mpl::LobbyRace::Vedadod;
    lobby.slots[3].race = mpl::LobbyRace::Vare;
    const auto a = match_setup_of(lobby);
    const auto b = match_setup_of(lobby);
    // Two calls on the same lobby must agree, so the generator has to restart from its fixed state
    // each time and keep nothing between calls.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.slots[1].race, sim::Race::Vedadod);
    EXPECT_EQ(a.slots[3].race, sim::Race::Vare);
    // The generator's first draws from its fixed start.
    std::uint64_t state = RACE_RANDOM_START;
    std::vector<sim::Race> want;
    // Four draws for the four undecided slots. Slots with a chosen race use up no draw, so slot 2
    // gets the second number and not the third.
    for (int i = 0; i < 4; ++i) {
        // The product is meant to wrap at 64 bits; unsigned arithmetic defines that, so the
        // sequence is the same on every platform.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The high bits are reduced to 0, 1 or 2, each of which must convert to a race because the
        // result is dereferenced unchecked.
        want.push_back(*mpl::setup_race_from_byte(static_cast<std::uint8_t>((state >> 33) % 3)));
    }
    const std::vector<sim::Race> got = {a.slots[0].race, a.slots[2].race, a.slots[4].race, a.slots[5].race};
    EXPECT_EQ(got, want);
    // Guards against a sequence that gives each slot the same race, which the comparison above
    // would accept if both sides did it.
    EXPECT_FALSE(std::all_of(got.begin(), got.end(), [&](sim::Race r) { return r == got[0]; }));
}

TEST(MpStart, TeamsFollowTheGameType) {
    // A split of 3 means different things by type. In TopVsBottom it is the size of the first
    // team, so 8 slots divide into 3 and 5; in TeamMelee it is the number of teams, so 6 slots
    // make three pairs. Melee and FreeForAll put each slot on its own team.
    const struct {
        mpl::GameType type;
        std::size_t slots;
        std::uint8_t split;
        std::vector<std::uint8_t> teams;
    } cases[] = {
        {mpl::GameType::TopVsBottom, 8, 3, {0, 0, 0, 1, 1, 1, 1, 1}},
        {mpl::GameType::Melee, 4, 0, {0, 1, 2, 3}},
        {mpl::GameType::FreeForAll, 3, 0, {0, 1, 2}},
        {mpl::GameType::TeamMelee, 6, 3, {0, 0, 1, 1, 2, 2}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> got;
        for (const auto& s : match_setup_of(lobby_of(c.type, c.slots, c.split)).slots) got.push_back(s.team);
        EXPECT_EQ(got, c.teams) << static_cast<int>(c.type);
    }
}

// An App in a two-slot lobby it hosts on a two-player map.
struct StartApp {
    testing_app::SessionApp s;
    std::size_t map = 0;
    StartApp() {
        map = s.add_map("duel.chk", session::army_map(4), "Duel");
        App& a = s.app;
        a.mp.lobby = lobby_of(mpl::GameType::Melee, 2);
        a.mp.lobby->slots[0].race = mpl::LobbyRace::Veveda;
        a.mp.lobby_map = map;
        // Speed 3 is not the default, so the 42/67 game speed expected after a start shows that
        // the lobby's choice was used.
        a.mp.speed = 3;
        a.menu_screen = vornakel::menu::MpLobby{};
    }
    App& app() { return s.app; }
    // Reads the map file again on every call, so it works only while the file is still on disk.
    vornakel::Sha256Digest hash() { return vornakel::sha256(*vornakel::read_file(s.app.maps[map].path)); }
};

TEST(MpStart, HostWithComputersPlaysARecordedLocalMatch) {
    for (const bool observing : {false, true}) {
        StartApp t;
        App& app = t.app();
        // Refers into the optional that a successful start empties, so it must not be used after
        // mp_start_game.
        auto& lobby = *app.mp.lobby;
        if (observing) {
            // The host has to leave slot 0 before a computer is put there, or there would be no
            // host to observe.
            ASSERT_TRUE(lobby.move_to_observer(0));
            lobby.set_occupant(0, mpl::Occupant::computer());
            lobby.set_occupant(1, mpl::Occupant::computer());
        } else {
            // The host in the second slot: it is the local player.
            lobby.slots[1] = lobby.slots[0];
            lobby.slots[0].occupant = mpl::Occupant::computer();
        }
        // A replay and a map index from earlier use, which the start has to clear and replace.
        app.replay.emplace();
        app.map_index = 99;
        app.mp_start_game();
        ASSERT_FALSE(app.mp.lobby) << app.status_text;
        EXPECT_EQ(app.local_player, observing ? 0u : 1u);
        // The log must exist but hold nothing yet: recording is on from the first tick, before any
        // act is made.
        ASSERT_TRUE(app.world.act_log);
        EXPECT_TRUE(app.world.act_log->empty());
        EXPECT_EQ(app.map_index, t.map);
        EXPECT_FALSE(app.replay);
        EXPECT_FLOAT_EQ(app.game_speed, 42.0f / 67.0f);
        ASSERT_TRUE(app.mp.match_setup);
        EXPECT_EQ(app.mp.match_setup->slots[0].occupant.kind, mpl::SetupOccupant::Kind::Computer);
        EXPECT_FALSE(app.net);
    }
}

TEST(MpStart, RefusalsKeepTheLobby) {
    // The host observes, and the other slot holds a human who has no connection. The observer
    // refusal is reported ahead of the missing connection.
    StartApp observer;
    auto& ol = *observer.app().mp.lobby;
    ASSERT_TRUE(ol.move_to_observer(0));
    ol.slots[1].occupant = mpl::Occupant::human("guest", 1);

    StartApp unconnected;
    unconnected.app().mp.lobby->slots[1].occupant = mpl::Occupant::human("guest", 1);

    // Joined players without the listener: no match either, and the players are let go.
    StartApp peers_only;
    peers_only.app().mp.lobby->slots[1].occupant = mpl::Occupant::human("guest", 1);
    // A real socket pair, so that letting the players go can be seen from the guest's end.
    auto pair = vornakel::fixtures::loopback_tcp_pair();
    peers_only.app().lan_ui.peers.emplace();
    peers_only.app().lan_ui.peers->joined.push_back(
        net::JoinedPeer{open_end(std::move(pair.server)), net::PeerAddr{false, "127.0.0.1", 1}, sim::Race::Vare, "p"});
    // Kept open until the end of the test, because the last check reads from it.
    net::TcpTransport guest = open_end(std::move(pair.client));

    StartApp no_map;
    no_map.app().mp.lobby->set_occupant(1, mpl::Occupant::computer());
    // The list entry remains while its file is gone, so the start fails only when it tries to read
    // the map.
    std::filesystem::remove(no_map.app().maps[no_map.map].path);

    // Holds pointers, not copies, so that the apps can still be examined after the loop.
    const struct {
        StartApp* t;
        std::string_view status;
    } cases[] = {
        {&observer, "Observers cannot start a game with only computers"},
        {&unconnected, "start failed: no connection to the other players"},
        {&peers_only, "start failed: no connection to the other players"},
        {&no_map, "cannot read map: "},
    };
    for (const auto& c : cases) {
        App& app = c.t->app();
        // A full copy taken before the start, so that any change to a slot or an observer counts
        // as a difference, not just a closed lobby.
        const auto before = app.mp.lobby;
        const auto generation = app.match_generation;
        app.mp_start_game();
        // Compares only the beginning, since the map error goes on after "cannot read map: ".
        EXPECT_TRUE(app.status_text.starts_with(c.status)) << app.status_text;
        EXPECT_EQ(app.mp.lobby, before) << c.status;
        EXPECT_EQ(app.match_generation, generation) << c.status;
        EXPECT_TRUE(std::holds_alternative<vornakel::menu::MpLobby>(app.menu_screen)) << c.status;
    }
    EXPECT_FALSE(peers_only.app().lan_ui.peers);
    // The peers were dropped with their sockets, so the guest finds the connection closed instead
    // of waiting for a message.
    EXPECT_FALSE(guest.recv());
}

// A host lobby of three humans with the two clients' ends held by the test.
struct LanStart {
    StartApp t;
    std::vector<net::TcpTransport> clients;
    LanStart() {
        App& app = t.app();
        auto& lobby = *app.mp.lobby;
        lobby = lobby_of(mpl::GameType::Melee, 3);
        lobby.slots[0].race = mpl::LobbyRace::Veveda;
        lobby.slots[1].occupant = mpl::Occupant::human("one", 1);
        lobby.slots[2].occupant = mpl::Occupant::human("two", 2);
        // Port 0 lets the system choose a free port, so tests running side by side do not collide.
        auto listener = net::Lobby::bind("127.0.0.1:0", t.hash());
        EXPECT_TRUE(listener);
        app.lan_ui.listener = std::move(*listener);
        app.lan_ui.peers.emplace();
        // The position ties everything together: clients[i] talks to joined[i], which is peer i +
        // 1 in the lobby's slots. Adding the two ends in a different order would break the checks
        // on who receives which message.
        for (int i = 0; i < 2; ++i) {
            auto pair = vornakel::fixtures::loopback_tcp_pair();
            clients.push_back(open_end(std::move(pair.client)));
            app.lan_ui.peers->joined.push_back(net::JoinedPeer{open_end(std::move(pair.server)), net::PeerAddr{false, "127.0.0.1", 1}, sim::Race::Vare, "p"});
        }
        app.lan_ui.announcer = net::announcer().value();
    }
};

TEST(MpStart, LanStartSendsSetupToEachPeerInOrder) {
    LanStart l;
    App& app = l.t.app();
    // Has to be worked out before the start, which closes the lobby.
    const auto want_setup = match_setup_of(*app.mp.lobby);
    app.mp_start_game();
    EXPECT_FALSE(app.lan_ui.listener);
    EXPECT_FALSE(app.lan_ui.peers);
    EXPECT_FALSE(app.lan_ui.announcer);
    for (std::size_t i = 0; i < l.clients.size(); ++i) {
        const auto got = l.clients[i].recv();
        ASSERT_TRUE(got) << i;
        const auto* setup = got->get<net::msg::Setup>();
        ASSERT_TRUE(setup) << got->debug();
        // The count includes the host. The host is number 0, so the first client is told 1 and the
        // second 2.
        EXPECT_EQ(setup->peers, 3);
        EXPECT_EQ(setup->you, i + 1);
        EXPECT_EQ(setup->map_hash, l.t.hash());
        EXPECT_EQ(setup->seed, sim::RANDOM_START);
        EXPECT_EQ(setup->ticks_per_turn, 4u);
        ASSERT_TRUE(setup->setup);
        EXPECT_EQ(*setup->setup, want_setup);
        // Two bytes and then five for each slot: 17 bytes for three slots.
        EXPECT_EQ(setup->setup->encode().size(), 2 + 5 * 3u);
        std::vector<sim::Race> races;
        for (const auto& s : want_setup.slots) races.push_back(s.race);
        EXPECT_EQ(setup->races, races);
    }
    ASSERT_TRUE(app.net) << app.lan_ui.status;
    EXPECT_FALSE(app.net->is_client);
    EXPECT_TRUE(app.net->rejoin_listener);
    // One connection for each client and none for the host itself.
    EXPECT_EQ(app.net->transports.size(), 2u);
    EXPECT_FALSE(app.mp.lobby);
    EXPECT_FLOAT_EQ(app.game_speed, 42.0f / 67.0f);
}

TEST(MpStart, AFailedSetupSendClosesEveryConnection) {
    LanStart l;
    App& app = l.t.app();
    // The second peer's connection cannot write: its send fails after the first went out.
    ASSERT_EQ(::shutdown(app.lan_ui.peers->joined[1].transport.fd(), SHUT_WR), 0);
    const auto before = app.mp.lobby;
    app.mp_start_game();
    EXPECT_TRUE(app.status_text.starts_with("start failed: ")) << app.status_text;
    // There must be some reason after the fixed prefix, whatever its wording.
    EXPECT_GT(app.status_text.size(), std::string_view("start failed: ").size());
    EXPECT_EQ(app.mp.lobby, before);
    EXPECT_FALSE(app.net);
    EXPECT_FALSE(app.lan_ui.listener);
    EXPECT_FALSE(app.lan_ui.peers);
    // The first peer got its Setup, then the closed end.
    const auto first = l.clients[0].recv();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->is<net::msg::Setup>());
    for (auto& c : l.clients) EXPECT_FALSE(c.recv());
}

}  // namespace
}  // namespace qm_view
