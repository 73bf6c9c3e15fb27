// The multiplayer screens' operations: the moves between the screens with their OK and Cancel,
// the join over the loopback, the Create Game list, the countdown cancel and the combo lists.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/sha256.hpp"
#include "fixtures/loopback.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;
namespace net = vornakel::net;
namespace sim = vornakel::sim;
namespace session = vornakel::fixtures::session;

// Counts exact matches, so a test can tell one played sound from two or from silence.
std::size_t count_of(const std::vector<std::string>& v, std::string_view s) {
    return static_cast<std::size_t>(std::count(v.begin(), v.end(), s));
}

template <class S>
bool on(const App& app) {
    return std::holds_alternative<S>(app.menu_screen);
}

// An app on a clock the test moves by hand. The clock lambda holds this, so an MpApp must stay
// where it was built: a moved or copied one would leave the app reading the t of the old object.
struct MpApp {
    testing_app::SessionApp s;
    Clock::time_point t = Clock::time_point{} + 1000h;
    MpApp() { s.app.clock_source = [this] { return t; }; }
    App& app() { return s.app; }
    // Returns the map's index in app.maps. The map content comes from per_side alone, so two files
    // with the same per_side have equal digests and a different per_side gives another digest; the
    // join tests build on both.
    std::size_t map(const std::string& file, std::uint32_t per_side = 4) {
        return s.add_map(file, session::army_map(per_side), file);
    }
    // Reads the file anew at each call, so the digest is that of the bytes on disk now, and the
    // file must exist.
    vornakel::Sha256Digest hash(std::size_t i) { return vornakel::sha256(*vornakel::read_file(s.app.maps[i].path)); }
};

// The descriptor moves into the transport, so the member of the fixture pair it came from is spent
// afterwards.
net::TcpTransport open_end(vornakel::UniqueFd fd) {
    auto t = net::TcpTransport::open(std::move(fd), 5s);
    EXPECT_TRUE(t);
    return std::move(*t);
}

// One app walks through all the screens, and most steps start from the state the step before left
// behind, so their order matters.
TEST(MpOps, ScreensMoveThroughConnectionRegistryGamesCreateAndBack) {
    MpApp m;
    App& app = m.app();
    m.map("a.chk");
    // Three profiles with the last one selected: the registry cursor must then read 2, which an
    // untouched cursor at 0 would not.
    app.profiles.profiles.resize(3);
    app.profiles.selected = 2;
    app.menu_screen = menu::Connection{};
    app.mp.provider_sel = 0;

    app.mp_ok(menu::Connection{});
    EXPECT_TRUE(on<menu::Registry>(app));
    EXPECT_TRUE(app.mp.registry_from_mp);
    EXPECT_EQ(app.menu_cursor, 2u);

    // Entering Games opens the discovery socket, and both ways out of it tested below, to Create
    // Game and by Cancel, must close it again.
    app.mp_enter_games();
    EXPECT_TRUE(on<menu::Games>(app));
    ASSERT_TRUE(app.mp.discovery);
    EXPECT_TRUE(app.mp.discovery->local_addr());

    app.mp_enter_create();
    EXPECT_TRUE(on<menu::MpCreate>(app));
    EXPECT_FALSE(app.mp.discovery);
    ASSERT_EQ(app.mp.create_map, std::optional<std::size_t>{0});

    // OK starts the delay once; Cancel first stops it, then goes back to Games.
    app.mp_ok(menu::MpCreate{});
    EXPECT_EQ(app.mp.creating_since, std::optional{m.t});
    m.t += 100ms;
    // A second OK 100 ms later must keep the first start time. m.t has moved on by then, so the
    // expected value is m.t - 100ms; a restarted delay would read m.t.
    app.mp_ok(menu::MpCreate{});
    EXPECT_EQ(app.mp.creating_since, std::optional{m.t - 100ms});
    app.mp_cancel(menu::MpCreate{});
    EXPECT_TRUE(on<menu::MpCreate>(app));
    EXPECT_FALSE(app.mp.creating_since);
    app.mp_cancel(menu::MpCreate{});
    EXPECT_TRUE(on<menu::Games>(app));

    // A lobby without a countdown: Cancel leaves it for Games.
    app.menu_screen = menu::MpLobby{};
    // The lobby is put in place by hand and countdown_since stays unset, so Cancel has no
    // countdown to stop and goes straight to leaving.
    app.mp.lobby = mpl::Lobby::new_host("me", "a", 2, mpl::GameType::Melee, 0, 0);
    app.mp_cancel(menu::MpLobby{});
    EXPECT_TRUE(on<menu::Games>(app));
    EXPECT_FALSE(app.mp.lobby);

    app.mp_cancel(menu::Games{});
    EXPECT_TRUE(on<menu::Connection>(app));
    EXPECT_FALSE(app.mp.discovery);
    // The first OK of this test set the flag; leaving for Connection has to drop it.
    EXPECT_FALSE(app.mp.registry_from_mp);
    // The provider row must be chosen again before OK moves on.
    const auto clicks = count_of(app.played_sounds, "ui_click");
    app.mp_ok(menu::Connection{});
    EXPECT_TRUE(on<menu::Connection>(app));
    // An OK that is refused is silent too: the click count is the one taken before it.
    EXPECT_EQ(count_of(app.played_sounds, "ui_click"), clicks);
    app.mp.provider_sel = 0;
    app.mp_ok(menu::Connection{});
    EXPECT_TRUE(on<menu::Registry>(app));

    app.menu_screen = menu::Connection{};
    app.mp_cancel(menu::Connection{});
    EXPECT_TRUE(on<menu::Main>(app));
    // Other screens are not these operations' business.
    app.mp_cancel(menu::Main{});
    app.mp_ok(menu::Options{});
    EXPECT_TRUE(on<menu::Main>(app));
}

TEST(MpOps, ClientCancelSaysByeEvenWhenTheSendFails) {
    // The first round has a host that can still read the Bye, the second one whose socket is
    // closed. The client must end on Games without a link in both.
    for (const bool host_gone : {false, true}) {
        MpApp m;
        App& app = m.app();
        auto pair = vornakel::fixtures::loopback_tcp_pair();
        std::optional<net::TcpTransport> host_end = open_end(std::move(pair.server));
        // An engaged host_link is what makes this app a client; the cancel has to send through it
        // before dropping it.
        app.mp.host_link.emplace(HostLink{open_end(std::move(pair.client)), {}, {}, std::nullopt, 6});
        if (host_gone) {
            // Destroying the host's end closes its socket. With TCP the first write after that can
            // still succeed and just provoke a reset, so one Bye is spent here and the one sent by
            // mp_cancel is the write that meets the error.
            host_end.reset();
            (void)app.mp.host_link->transport.send(net::msg::Bye{});  // takes the reset
        }
        app.menu_screen = menu::MpLobby{};
        app.mp_cancel(menu::MpLobby{});
        EXPECT_TRUE(on<menu::Games>(app)) << host_gone;
        EXPECT_FALSE(app.mp.host_link) << host_gone;
        if (!host_gone) {
            // The Bye was written before the link was dropped, so it is still there to read after
            // the client's end has gone.
            const auto got = host_end->recv();
            ASSERT_TRUE(got);
            EXPECT_TRUE(got->is<net::msg::Bye>());
        }
    }
}

TEST(MpOps, CreatePicksTheCurrentPlayerMapElseTheFirstMapRow) {
    MpApp m;
    App& app = m.app();
    const std::size_t a = m.map("a.chk");
    const std::size_t b = m.map("b.chk");
    // A map with a campaign is in app.maps but is no choice for Create Game, so having it as the
    // current map must fall back to the first map row.
    const std::size_t mission = m.s.add_map("m.chk", session::army_map(2), "Mission", m.s.campaign(std::nullopt));
    // With a, b and mission at indices 0, 1 and 2: a current map of 1 is kept, 2 is the campaign
    // map and gives 0, and 99 lies past the end of the list and gives 0 as well.
    const struct {
        std::size_t current;
        std::optional<std::size_t> want;
    } cases[] = {{b, b}, {mission, a}, {99, a}};
    for (const auto& c : cases) {
        app.map_index = c.current;
        // A folder left over from an earlier visit. Entering the screen must go back to the top
        // folder, or the chosen map might not be among the rows shown.
        app.mp.create_folder = {"gone"};
        app.mp_enter_create();
        EXPECT_EQ(app.mp.create_map, c.want) << c.current;
        EXPECT_TRUE(app.mp.create_folder.empty());
    }
    // Without maps there is no row to fall back on, so the choice is empty and not index 0.
    app.maps.clear();
    app.mp_enter_create();
    EXPECT_FALSE(app.mp.create_map);
}

// A host of the test's own on the loopback: it reads the Join of the one connection it accepts.
struct FakeHost {
    net::Lobby lobby;
    // Declared after lobby on purpose of order: members are destroyed in reverse, and the
    // destructor of a future from std::async waits for its task. The task is therefore done before
    // lobby closes the listener it polls.
    std::future<std::optional<net::msg::Join>> join;
    explicit FakeHost(const vornakel::Sha256Digest& hash) {
        auto bound = net::Lobby::bind("127.0.0.1:0", hash);
        EXPECT_TRUE(bound);
        lobby = std::move(*bound);
        // The task gets the bare descriptor and lobby keeps owning it, so lobby must already hold
        // the bound listener when this line runs.
        join = std::async(std::launch::async, [fd = lobby.listener.get()]() -> std::optional<net::msg::Join> {
            // Accept does not block: an empty result means nobody has connected yet. 500 tries
            // with 10 ms between them give up after about five seconds, so a join that never comes
            // yields nullopt and does not hang the test.
            for (int i = 0; i < 500; ++i) {
                auto got = net::Lobby::accept(fd);
                if (!got) return std::nullopt;
                if (!*got) {
                    std::this_thread::sleep_for(10ms);
                    continue;
                }
                auto t = net::TcpTransport::open(std::move((*got)->first), 5s);
                if (!t) return std::nullopt;
                auto m = t->recv();
                if (!m || !m->get<net::msg::Join>()) return std::nullopt;
                // The transport is local to the task, so returning closes the connection. The test
                // can still check the client's lobby because it runs no network frame after the
                // join.
                return *m->get<net::msg::Join>();
            }
            return std::nullopt;
        });
    }
    // The bind asked for port 0, so the system picked the port and it has to be read back.
    std::uint16_t port() { return lobby.local_addr().value().port; }
};

// The port goes into both the announcement and the address; fields not set here keep their
// defaults.
FoundGame game_at(std::uint16_t port, const vornakel::Sha256Digest& hash, std::uint8_t speed) {
    FoundGame g;
    g.announce.map_hash = hash;
    g.announce.port = port;
    g.announce.speed = speed;
    g.addr = net::SocketAddrV4{net::LOCALHOST, port};
    return g;
}

TEST(MpOps, JoinFindsTheEarlierOfEqualMapsAndReachesTheLobby) {
    // An announced speed of 3 is taken as it is, while 255 lies beyond the last speed and must
    // come out as 6.
    for (const std::uint8_t announced : {std::uint8_t{3}, std::uint8_t{255}}) {
        MpApp m;
        App& app = m.app();
        // An unreadable map first: the search passes over it.
        app.maps.push_back(MapEntry{m.s.dir.path() / "missing.chk", "missing", std::nullopt, 2});
        // The list is now missing at 0, other at 1, same1 at 2 and same2 at 3. The last two have
        // the same digest, so the search must stop at 2.
        m.map("other.chk", 2);
        const std::size_t first = m.map("same1.chk");
        m.map("same2.chk");
        app.profiles.profiles.resize(1);
        app.profiles.profiles[0].name = "Kel";
        app.default_race = sim::Race::Vedadod;
        app.mp.chat = {"old line"};
        FakeHost host(m.hash(first));
        app.menu_screen = menu::Games{};
        app.mp.games = {game_at(host.port(), m.hash(first), announced)};
        app.mp.game_sel = 0;
        app.mp_ok(menu::Games{});
        ASSERT_TRUE(on<menu::MpLobby>(app)) << app.status_text;
        // Waits for the host task. The join has already returned by now, so the message is sent or
        // on its way.
        const auto join = host.join.get();
        ASSERT_TRUE(join);
        EXPECT_EQ(join->protocol, 4);
        EXPECT_EQ(join->map_hash, m.hash(first));
        EXPECT_EQ(join->seed, sim::RANDOM_START);
        EXPECT_EQ(join->race, sim::Race::Vedadod);
        EXPECT_EQ(join->name, "Kel");
        EXPECT_EQ(app.mp.lobby_map, first);
        // min(3, 6) is 3 and min(255, 6) is 6; the app and its link must agree on the value.
        const std::size_t want_speed = std::min<std::size_t>(announced, 6);
        EXPECT_EQ(app.mp.speed, std::optional{want_speed});
        ASSERT_TRUE(app.mp.host_link);
        EXPECT_EQ(app.mp.host_link->speed, want_speed);
        EXPECT_EQ(app.mp.host_link->map_hash, m.hash(first));
        EXPECT_TRUE(app.mp.chat.empty());
        EXPECT_EQ(count_of(app.played_sounds, "ui_click"), 1u);
    }
}

TEST(MpOps, JoinFailuresStayOnGames) {
    MpApp m;
    App& app = m.app();
    const std::size_t a = m.map("a.chk");
    // A port that was bound and closed again refuses the connection.
    std::uint16_t closed_port = 0;
    {
        auto l = net::Lobby::bind("127.0.0.1:0", {});
        ASSERT_TRUE(l);
        // The port must be read before the block ends, since the end of the block closes the
        // listener.
        closed_port = l->local_addr().value().port;
    }
    // A digest that none of the test's maps has.
    vornakel::Sha256Digest unknown{};
    unknown[0] = 1;
    // Both cases point at the closed port. The second still reports the absent map and no failed
    // join, which shows that the map is looked up before any connection is tried.
    const struct {
        FoundGame game;
        std::string_view status;
        bool exact;
    } cases[] = {
        {game_at(closed_port, m.hash(a), 6), "join failed: ", false},
        {game_at(closed_port, unknown, 6), "You do not have the map of this game", true},
    };
    for (const auto& c : cases) {
        app.menu_screen = menu::Games{};
        app.status_text.clear();
        app.mp.games = {c.game};
        app.mp.game_sel = 0;
        app.mp_ok(menu::Games{});
        EXPECT_TRUE(on<menu::Games>(app)) << c.status;
        EXPECT_TRUE(app.status_text.starts_with(c.status)) << app.status_text;
        // The text after "join failed: " comes from the error and may differ between systems, so
        // that case just asks for some text after the prefix.
        if (c.exact)
            EXPECT_EQ(app.status_text, c.status);
        else
            EXPECT_GT(app.status_text.size(), c.status.size()) << "no error text";
        EXPECT_FALSE(app.mp.host_link);
    }
    // No highlighted row: nothing, not even a click; a vanished row clicks and does nothing else.
    app.played_sounds.clear();
    app.mp.game_sel.reset();
    app.mp_ok(menu::Games{});
    EXPECT_TRUE(app.played_sounds.empty());
    // The list holds one game, so row 5 stands for a highlight whose game has gone.
    app.mp.game_sel = 5;
    app.status_text.clear();
    app.mp_ok(menu::Games{});
    EXPECT_EQ(count_of(app.played_sounds, "ui_click"), 1u);
    EXPECT_TRUE(app.status_text.empty());
    EXPECT_TRUE(on<menu::Games>(app));
}

TEST(MpOps, AHostThatClosesDuringTheConnectLeavesTheClientOnGames) {
    // Whether the reset lands before or after the Join is sent is a race, so several rounds give
    // both outcomes a chance; each of them is accepted below.
    for (int round = 0; round < 5; ++round) {
        MpApp m;
        App& app = m.app();
        const std::size_t a = m.map("a.chk");
        auto bound = net::Lobby::bind("127.0.0.1:0", m.hash(a));
        ASSERT_TRUE(bound);
        const std::uint16_t port = bound->local_addr().value().port;
        // The host takes the connection and resets it at once, without a word.
        std::thread host([fd = bound->listener.get()] {
            for (int i = 0; i < 2000; ++i) {
                auto got = net::Lobby::accept(fd);
                if (!got) return;
                if (!*got) {
                    std::this_thread::sleep_for(1ms);
                    continue;
                }
                // Linger switched on with a time of zero makes the close send a reset in place of
                // the normal end of stream. The close itself comes with the return, when got is
                // destroyed.
                const linger reset{1, 0};
                (void)::setsockopt((*got)->first.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                return;
            }
        });
        app.menu_screen = menu::Games{};
        app.mp.games = {game_at(port, m.hash(a), 6)};
        app.mp.game_sel = 0;
        app.mp_ok(menu::Games{});
        // After the join the host has closed its end, so whatever the client missed can now be
        // found by the lobby frame.
        host.join();
        // The reset may only show after the Join went out: then the lobby's first frame finds it.
        const bool failed_at_once = on<menu::Games>(app);
        if (!failed_at_once) {
            ASSERT_TRUE(on<menu::MpLobby>(app)) << app.status_text;
            // Gives the reset a moment to reach the client's socket; otherwise the single frame
            // below could run before there is anything to find.
            std::this_thread::sleep_for(5ms);
            app.lobby_network_frame();
        }
        EXPECT_TRUE(on<menu::Games>(app)) << round;
        EXPECT_FALSE(app.mp.host_link) << round;
        EXPECT_FALSE(app.mp.lobby) << round;
        // The same reset is reported in two ways: as a failed join if mp_ok met it, as a lost host
        // if the lobby did.
        const std::string_view want = failed_at_once ? "join failed: " : "Lost the host: ";
        EXPECT_TRUE(app.status_text.starts_with(want)) << app.status_text;
        EXPECT_GT(app.status_text.size(), want.size()) << "no error text";
    }
}

TEST(MpOps, TheGameTypeChoiceOpensConnectionWithNothingChosen) {
    MpApp m;
    App& app = m.app();
    app.menu_screen = menu::GameType{};
    app.gametype_mode = 1;
    app.gametype_hover = 0;
    // Leftovers of an earlier visit: a chosen provider, its time and the registry flag. Opening
    // Connection from the game type screen has to clear all three.
    app.mp.provider_sel = 0;
    app.mp.provider_selected_at = m.t;
    app.mp.registry_from_mp = true;
    MenuInput enter;
    enter.keys = {panewick::Key::Enter};
    app.handle_menu_input(enter);
    ASSERT_TRUE(on<menu::Connection>(app));
    EXPECT_EQ(app.mp.provider_sel, NO_PROVIDER);
    EXPECT_FALSE(app.mp.provider_selected_at);
    EXPECT_FALSE(app.mp.registry_from_mp);
    // Nothing chosen yet: OK stays; with the provider row it moves on to the registry.
    app.mp_ok(menu::Connection{});
    EXPECT_TRUE(on<menu::Connection>(app));
    app.mp.provider_sel = 0;
    app.mp_ok(menu::Connection{});
    EXPECT_TRUE(on<menu::Registry>(app));
    EXPECT_TRUE(app.mp.registry_from_mp);
}

TEST(MpOps, TheJoinSearchReadsAChangedMapAgain) {
    MpApp m;
    App& app = m.app();
    // Different per_side values, so a and b start with different digests and the first search can
    // match b alone.
    const std::size_t a = m.map("a.chk", 2);
    const std::size_t b = m.map("b.chk", 3);
    const auto hash_b = m.hash(b);
    EXPECT_EQ(app.mp_map_with_hash(hash_b), std::optional{b});
    // Map a now holds other bytes: the digest kept for it no longer counts.
    std::filesystem::copy_file(app.maps[b].path, app.maps[a].path, std::filesystem::copy_options::overwrite_existing);
    // Map a comes first in the list and now equals b. A search using the digest remembered from
    // the call above would still skip a and answer b.
    EXPECT_EQ(app.mp_map_with_hash(hash_b), std::optional{a});
    // With its file gone, a is passed over although its digest matched a moment ago.
    std::filesystem::remove(app.maps[a].path);
    EXPECT_EQ(app.mp_map_with_hash(hash_b), std::optional{b});
    EXPECT_EQ(app.mp_map_with_hash({}), std::nullopt);
}

TEST(MpOps, ScrollClampsAndTheSelectionStaysInView) {
    MpApp m;
    App& app = m.app();
    for (int i = 0; i < 10; ++i) m.map(fmt::format("m{:02}.chk", i));
    // Two fixed folder rows come first, then the ten maps.
    ASSERT_EQ(app.mp_map_rows().size(), 12u);
    // Six of the 12 rows fit, so the top can be at most 12 - 6 = 6: from 2, a step of 100 ends at
    // 6. The top is unsigned, so 0 with a step of -1 must stay 0 and not wrap round.
    const struct {
        std::size_t top;
        std::int32_t delta;
        std::size_t want;
    } scrolls[] = {{0, -1, 0}, {0, 3, 3}, {2, 100, 6}, {4, -2, 2}, {3, -100, 0}, {6, 1, 6}};
    for (const auto& c : scrolls) {
        app.mp.create_top = c.top;
        app.mp_scroll(c.delta);
        EXPECT_EQ(app.mp.create_top, c.want) << c.top << " " << c.delta;
    }
    // A chosen row out of view becomes the last one shown; a visible one stays put.
    const struct {
        // With top 0 the rows 0 to 5 show. Row 8 is made the last one shown, so the top becomes 8
        // - 5 = 3. Rows above the view follow the same rule: with top 4, row 2 would give 2 - 5,
        // which is held at 0.
        std::size_t top;
        std::size_t row;
        std::size_t want;
    } views[] = {{0, 8, 3}, {4, 2, 0}, {4, 6, 4}, {0, 5, 0}, {3, 9, 4}, {4, 3, 0}};
    for (const auto& c : views) {
        app.mp.create_top = c.top;
        app.mp.create_map = app.mp_map_rows()[c.row].map;
        app.mp_scroll_to_selection();
        EXPECT_EQ(app.mp.create_top, c.want) << c.top << " " << c.row;
    }
    // Few rows: the list never moves.
    app.maps.resize(2);
    app.mp.create_top = 0;
    app.mp_scroll(2);
    EXPECT_EQ(app.mp.create_top, 0u);
}

TEST(MpOps, PickingRowsChoosesMapsAndASecondClickCreatesOnce) {
    MpApp m;
    App& app = m.app();
    m.map("a.chk");
    m.map("b.chk");
    const auto rows = app.mp_map_rows();
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[2].kind, ClassicRow::Kind::Map);
    app.mp.create_map = rows[2].map;
    // Split, type and top get values a reset would change. Picking another map must clear the
    // split, which depends on the map, and leave type and top alone.
    app.mp.create_split = std::pair<std::uint8_t, std::uint8_t>{1, 1};
    app.mp.create_type = 9;
    app.mp.create_top = 1;
    app.mp_pick_row(3);
    EXPECT_EQ(app.mp.create_map, std::optional{rows[3].map});
    EXPECT_FALSE(app.mp.create_split);
    EXPECT_EQ(app.mp.create_type, 9);
    EXPECT_EQ(app.mp.create_top, 1u);
    EXPECT_FALSE(app.mp.creating_since);
    // Picking the row that is already chosen acts as OK and starts the delay.
    app.mp_pick_row(3);
    EXPECT_EQ(app.mp.creating_since, std::optional{m.t});
    m.t += 200ms;
    // While the delay runs, a further pick neither restarts it nor clicks: the start stays 200 ms
    // back and the count stays at the two earlier clicks.
    app.mp_pick_row(3);
    EXPECT_EQ(app.mp.creating_since, std::optional{m.t - 200ms});
    EXPECT_EQ(count_of(app.played_sounds, "ui_click"), 2u);
    app.mp_pick_row(4);  // past the rows
    EXPECT_EQ(count_of(app.played_sounds, "ui_click"), 2u);

    // Into a folder and back up, each time to the top of the list.
    ASSERT_EQ(rows[0].kind, ClassicRow::Kind::Folder);
    app.mp_pick_row(0);
    EXPECT_EQ(app.mp.create_folder, std::vector{rows[0].folder});
    EXPECT_EQ(app.mp.create_top, 0u);
    ASSERT_EQ(app.mp_map_rows().at(0).kind, ClassicRow::Kind::Up);
    // A top other than 0 before going up, so that the reset to the start of the list can be seen.
    app.mp.create_top = 1;
    app.mp_pick_row(0);
    EXPECT_TRUE(app.mp.create_folder.empty());
    EXPECT_EQ(app.mp.create_top, 0u);
    // Two clicks from the map rows, one for entering the folder and one for leaving it.
    EXPECT_EQ(count_of(app.played_sounds, "ui_click"), 4u);
}

TEST(MpOps, LobbyCancelStopsOnlyAnEarlyHostCountdown) {
    // A host may stop the countdown at 1.5 s but no longer at 2 s exactly. A clock that reads one
    // second before the start counts as early. A client at 1.5 s cannot stop it.
    const struct {
        Clock::duration elapsed;
        bool client;
        bool stops;
    } cases[] = {{1500ms, false, true}, {2000ms, false, false}, {-1s, false, true}, {1500ms, true, false}};
    for (const auto& c : cases) {
        MpApp m;
        App& app = m.app();
        auto pair = vornakel::fixtures::loopback_tcp_pair();
        // The test keeps the far end of the joined peer, so it can see whether the cancel told
        // that peer anything.
        net::TcpTransport peer_end = open_end(std::move(pair.client));
        app.lan_ui.peers.emplace();
        app.lan_ui.peers->joined.push_back(net::JoinedPeer{open_end(std::move(pair.server)), net::PeerAddr{false, "127.0.0.1", 1}, sim::Race::Vare, "p"});
        std::optional<net::TcpTransport> host_end;
        // The client case keeps the peer as well, so a countdown message sent by mistake would
        // show up at peer_end.
        if (c.client) {
            auto hp = vornakel::fixtures::loopback_tcp_pair();
            host_end = open_end(std::move(hp.server));
            app.mp.host_link.emplace(HostLink{open_end(std::move(hp.client)), {}, {}, std::nullopt, 6});
        }
        app.menu_screen = menu::MpLobby{};
        app.mp.lobby = mpl::Lobby::new_host("me", "a", 2, mpl::GameType::Melee, 0, 0);
        app.mp.countdown_since = m.t;
        m.t += c.elapsed;
        app.mp_cancel(menu::MpLobby{});
        const auto label = std::to_string(c.elapsed.count()) + (c.client ? " client" : " host");
        // During a countdown Cancel does not leave the lobby, whether or not it stops the count.
        EXPECT_TRUE(on<menu::MpLobby>(app)) << label;
        EXPECT_EQ(!app.mp.countdown_since, c.stops) << label;
        EXPECT_TRUE(app.mp.lobby) << label;
        (void)peer_end.stream_timeout(200ms);
        // The short timeout set just before makes this read end with an error when no message was
        // sent, which is what the cases without a stop expect.
        const auto got = peer_end.recv();
        if (c.stops) {
            ASSERT_TRUE(got) << label;
            ASSERT_TRUE(got->get<net::msg::LobbyCountdown>()) << label;
            EXPECT_FALSE(got->get<net::msg::LobbyCountdown>()->on) << label;
        } else {
            EXPECT_FALSE(got) << label;
        }
    }
}

TEST(MpOps, ComboListsTheirEntriesAndPlaces) {
    MpApp m;
    App& app = m.app();
    const std::size_t eight = m.s.add_map("eight.chk", session::army_map(2), "Eight");
    // The player count is overwritten in the list entry. Eight players give a split for each first
    // side from 1 to 7, so seven entries.
    app.maps[eight].players = 8;
    app.mp.create_map = eight;
    app.mp.create_type = NO_GAME_TYPE;  // reads as Top vs Bottom
    app.mp_open_combo(MpTarget::Split, 0);
    ASSERT_TRUE(app.mp.open_drop);
    ASSERT_EQ(app.mp.open_drop->entries.size(), 7u);
    EXPECT_EQ(app.mp.open_drop->entries.front(), "1 vs 7");
    EXPECT_EQ(app.mp.open_drop->entries.back(), "7 vs 1");
    EXPECT_EQ(app.mp.open_drop->y, 852);
    // These three types offer a plain number from 2 to 4 and no "n vs m" pair, and the eight
    // players of the map do not change that.
    for (const std::uint8_t type : {std::uint8_t{9}, std::uint8_t{10}, std::uint8_t{11}}) {
        app.mp.create_type = type;
        app.mp_open_combo(MpTarget::Split, 0);
        EXPECT_EQ(app.mp.open_drop->entries, (std::vector<std::string>{"2", "3", "4"})) << int{type};
    }
    // Type 0 is Melee, which has nothing to split: the list opens but is empty.
    app.mp.create_type = 0;
    app.mp_open_combo(MpTarget::Split, 0);
    EXPECT_TRUE(app.mp.open_drop->entries.empty());

    // Places run left to right and then down: 0 and 1 share the upper row, 2 and 3 the lower one,
    // 52 further down.
    const std::pair<float, float> places[] = {{470, 846}, {974, 846}, {470, 898}, {974, 898}};
    for (std::size_t p = 0; p < 4; ++p) {
        app.mp_open_combo(MpTarget::ObserverPlace, p);
        EXPECT_EQ(std::pair(app.mp.open_drop->x, app.mp.open_drop->y), places[p]) << p;
        EXPECT_EQ(app.mp.open_drop->entries, (std::vector<std::string>{"Open", "Closed"}));
    }

    app.mp_open_combo(MpTarget::Type, 0);
    ASSERT_EQ(app.mp.open_drop->entries.size(), 12u);
    // The position in this list is not the type's number: the first entry is Top vs Bottom, while
    // type 0 is Melee.
    EXPECT_EQ(app.mp.open_drop->entries[0], "Top vs Bottom");
    EXPECT_EQ(app.mp.open_drop->y, 786);

    // Slot rows: 96, then 50.67 a slot, 46 for each named team header and 1 after each team.
    app.mp.lobby.reset();
    // Without a lobby there are no slots to add up, so even slot 3 gets the base height of 96.
    app.mp_open_combo(MpTarget::Race, 3);
    EXPECT_FLOAT_EQ(app.mp.open_drop->y, 96);
    app.mp_open_combo(MpTarget::Colour, 0);
    EXPECT_TRUE(app.mp.open_drop->entries.empty());
    app.mp.lobby = mpl::Lobby::new_host("me", "a", 4, mpl::GameType::Melee, 0, 0);
    app.mp_open_combo(MpTarget::Occupant, 2);
    // Two slots lie above slot 2, so 96 + 101.34 = 197.34.
    EXPECT_FLOAT_EQ(app.mp.open_drop->y, 96 + 2 * 50.67f);  // one team without a name
    EXPECT_EQ(app.mp.open_drop->x, 470);
    EXPECT_EQ(app.mp.open_drop->entries, (std::vector<std::string>{"Open", "Closed", "Computer"}));
    app.mp.lobby = mpl::Lobby::new_host("me", "a", 4, mpl::GameType::TopVsBottom, 2, 2);
    app.mp_open_combo(MpTarget::Race, 2);
    // With a 2 and 2 split, slot 2 is the first of the second team. Above it are the first header,
    // two slots, the gap of 1 and the second header: 96 + 46 + 101.34 + 1 + 46 = 290.34.
    EXPECT_FLOAT_EQ(app.mp.open_drop->y, 96 + 46 + 2 * 50.67f + 1 + 46);
    EXPECT_EQ(app.mp.open_drop->entries, (std::vector<std::string>{"Vare", "Veveda", "Vedadod", "Random"}));
    app.mp_open_combo(MpTarget::Colour, 1);
    EXPECT_EQ(app.mp.open_drop->entries.front(), "Random");
    EXPECT_EQ(app.mp.open_drop->x, 1114);
}

TEST(MpOps, GameTypeNamesAndEndpoints) {
    MpApp m;
    App& app = m.app();
    EXPECT_EQ(app.game_type_name(0), "Melee");
    EXPECT_EQ(app.game_type_name(8), "Use Map Settings");
    // The type numbers tested here end at 11 in the lists, and 12 reads as Top vs Bottom, as
    // NO_GAME_TYPE does in the combo test.
    EXPECT_EQ(app.game_type_name(12), "Top vs Bottom");
    // A plain App without the session fixture, to see the endpoints it starts with.
    App defaults = App(vornakel::fixtures::WorldBuilder(vornakel::fixtures::GameDataBuilder().build()).size(4, 4).build());
    EXPECT_EQ(defaults.host_bind_address(), "0.0.0.0:7777");
    defaults.live_options.network_prefer_6112 = true;
    EXPECT_EQ(defaults.host_bind_address(), "0.0.0.0:6112");
    EXPECT_EQ(defaults.lan_endpoints.discovery_ports, (std::array<std::uint16_t, 2>{7778, 0}));
    EXPECT_FALSE(defaults.announce_options().targets);
    app.lan_endpoints.announce_targets = std::vector{net::LOCALHOST};
    // With targets left unset the options carry none; once set, targets and port are passed on
    // unchanged.
    app.lan_endpoints.announce_port = 4321;
    EXPECT_EQ(app.announce_options().port, 4321);
    EXPECT_EQ(app.announce_options().targets, std::vector{net::LOCALHOST});
}

}  // namespace
}  // namespace qm_view
