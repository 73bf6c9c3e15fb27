// The multiplayer screens' input over really drawn frames: clicks while a list is open, a held
// button, joining by a second click, Escape with a list open, the chat line, list choices, the
// wheel, the keys during "Creating game...", the speed, teams and observers, a client's choices
// sent to its host, selection keys, and targets that no longer match the data.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app.hpp"
#include "fixtures/loopback.hpp"
#include "mp_scene.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;
namespace net = vornakel::net;
namespace scene = mp_scene;
using namespace std::chrono_literals;
using panewick::Key;
using testing_app::FrameInput;
using testing_app::TestApp;
using testing_app::TestAppBuilder;

// Both halves of the frame loop ask this, so a click or key that leaves the multiplayer screens
// stops their input and drawing without the test having to react.
bool mp_screen(const menu::MenuScreen& s) {
    const menu::MenuKind k = menu::kind_of(s);
    return k == menu::MenuKind::Connection || k == menu::MenuKind::Games || k == menu::MenuKind::MpCreate ||
           k == menu::MenuKind::MpLobby;
}

// Frames as the loop runs them: the input of a frame acts on what the previous frame drew.
struct Screens {
    // Key input waiting for the next frame. The keys are used up by one frame, while shift stays
    // as set until a test changes it.
    struct Next {
        std::vector<Key> keys;  // of the next frame
        bool shift = false;
    };
    std::unique_ptr<TestApp> t;
    // Shared because the runner's input function keeps its own pointer to it. When a Screens is
    // moved, as on return from a helper, the function and the new object still use the same Next.
    std::shared_ptr<Next> next = std::make_shared<Next>();
    // Must stay declared after t and next: members are initialised in declaration order, and the
    // runner is built from both.
    testing_app::FrameRunner runner;

    explicit Screens(std::unique_ptr<TestApp> app, menu::MenuScreen screen)
        : t(std::move(app)),
          runner(
              *t,
              [next = next](App& a, const FrameInput& in) {
                  MenuInput m;
                  m.pointer = in.pointer;
                  m.left_down = in.left_down;
                  m.wheel = in.wheel;
                  // Taking the keys out leaves an empty list, so a frame run with no new keys does
                  // not repeat the last ones.
                  m.keys = std::exchange(next->keys, {});
                  m.shift_down = next->shift;
                  if (mp_screen(a.menu_screen))
                      a.handle_mp_input(m, menu::kind_of(a.menu_screen));
              },
              [](App& a, vornakel::Framebuffer& fb) {
                  a.update_view(fb.width, fb.height);
                  if (mp_screen(a.menu_screen))
                      a.draw_mp(fb, a.menu_screen);
              }) {
        EXPECT_TRUE(scene::load_font(app_()));
        app_().menu_screen = screen;
        // Input is matched against the targets of the previous frame, so one frame without input
        // has to be drawn before a test can find or click anything.
        runner.run(FrameInput{});
    }
    App& app_() { return t->app(); }
    App& operator*() { return t->app(); }
    App* operator->() { return &t->app(); }

    // The centre of a target the last frame drew; none when it drew no such target.
    std::optional<std::pair<std::int32_t, std::int32_t>> at(MpTarget kind, std::uint64_t index = 0) {
        // Takes the first target that matches and halves its size in whole numbers: x = 10 with a
        // width of 5 gives 12. Positions come from the last drawn frame, so after changing state
        // by hand a test must run a frame before asking.
        for (const MpHit& h : app_().mp.hits)
            if (h.target == kind && h.index == index)
                return std::pair{h.x + h.w / 2, h.y + h.h / 2};
        return std::nullopt;
    }
    // A frame with the button down on the target, then one with it up; false without the target.
    bool click(MpTarget kind, std::uint64_t index = 0, std::vector<Key> with = {}) {
        // The point is looked up once and used for both frames, because the press may close a list
        // or change the screen and remove the target before the release.
        const auto p = at(kind, index);
        if (!p)
            return false;
        // The extra keys arrive in the same frame as the press, which lets a test check which of
        // the two wins.
        next->keys = std::move(with);
        runner.run(FrameInput{p, true});
        runner.run(FrameInput{p, false});
        return true;
    }
    // All the keys go into a single frame, in order, with no pointer and the button up. Use
    // separate calls where a key needs the frame drawn after the one before it.
    void press(std::vector<Key> k) {
        next->keys = std::move(k);
        runner.run(FrameInput{});
    }
};

std::unique_ptr<TestApp> with_maps(std::size_t count, unsigned players = 2) {
    TestAppBuilder b;
    for (std::size_t i = 0; i < count; ++i)
        b.map("M/m" + std::to_string(i) + ".chk", testing_app::small_map(), std::nullopt, players);
    return b.build();
}

// Create Game as the Games screen's button opens it: the first map chosen.
Screens create_game(std::size_t maps = 4, unsigned players = 2) {
    Screens s(with_maps(maps, players), menu::MpCreate{});
    // Setting the screen alone does not choose a map; this call prepares the state of Create Game.
    // The frame after it redraws, since the constructor's frame was drawn before that state
    // existed.
    s->mp_enter_create();
    s.runner.run(FrameInput{});
    return s;
}

// A lobby that can start: the host in slot 0 and a computer in slot 1. The chat test needs this,
// as its second Enter must reach the countdown.
mpl::Lobby melee_lobby() {
    mpl::Lobby l = mpl::Lobby::new_host("Host", "Ridge", 2, mpl::GameType::Melee, 0, 0);
    l.slots[0].race = mpl::LobbyRace::Vare;
    l.slots[1].occupant = mpl::Occupant::computer();
    return l;
}

TEST(MpInput, AClickWithAListOpenClosesItAndPicksOnlyAnEntry) {
    Screens s = create_game();
    ASSERT_TRUE(s.click(MpTarget::Type));
    ASSERT_TRUE(s->mp.open_drop);
    EXPECT_EQ(s->mp.open_drop->kind, MpTarget::Type);
    // Entry 9 is Team Melee; the Escape of that frame is not handled.
    s.t->clear_records();
    // The Escape would close the list or leave the screen if it were handled. Type 9 being chosen
    // and the screen still being Create Game show that the click alone was used.
    ASSERT_TRUE(s.click(MpTarget::DropItem, 9, {Key::Escape}));
    EXPECT_FALSE(s->mp.open_drop);
    EXPECT_EQ(s->mp.create_type, 9);
    EXPECT_TRUE(std::holds_alternative<menu::MpCreate>(s->menu_screen));
    EXPECT_EQ(std::count(s.t->sounds().begin(), s.t->sounds().end(), "ui_click"), 1);
    // A click beside the entries, here on a map row, only closes the list.
    ASSERT_TRUE(s.click(MpTarget::Type));
    const auto chosen = s->mp.create_map;
    // Target lookup still finds the row, because the rows are drawn while the list is open. The
    // open list takes the click first, so the chosen map must not change.
    ASSERT_TRUE(s.click(MpTarget::Row, 4));
    EXPECT_FALSE(s->mp.open_drop);
    EXPECT_EQ(s->mp.create_map, chosen);
    EXPECT_EQ(s->mp.create_type, 9);
    // With the list closed the same click picks the row.
    ASSERT_TRUE(s.click(MpTarget::Row, 4));
    EXPECT_NE(s->mp.create_map, chosen);
}

TEST(MpInput, SpeedStepsFromNoneAndStopsAtTheEndsAndAHeldButtonClicksOnce) {
    struct Case {
        std::optional<std::size_t> from;
        MpTarget button;
        std::size_t to;
    };
    // With no speed set, the buttons act as if it were 6: Slower gives 5, and Faster stays at 6,
    // the upper end. At 0 and 6 the value stops, yet the click sound is still expected once.
    const Case cases[] = {
        {std::nullopt, MpTarget::Slower, 5}, {std::nullopt, MpTarget::Faster, 6}, {0, MpTarget::Slower, 0},
        {6, MpTarget::Faster, 6},            {3, MpTarget::Slower, 2},            {3, MpTarget::Faster, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Screens s = create_game();
        s->mp.speed = c.from;
        const auto p = s.at(c.button);
        ASSERT_TRUE(p);
        s.t->clear_records();
        // Four frames with the button held count as one press. From 3, Faster must give 4; acting
        // on every frame would reach 6. At the ends the value cannot show a repeat, so the sound
        // is counted too.
        for (int i = 0; i < 4; ++i)
            s.runner.run(FrameInput{p, true});
        EXPECT_EQ(s->mp.speed, c.to);
        EXPECT_EQ(std::count(s.t->sounds().begin(), s.t->sounds().end(), "ui_click"), 1);
    }
}

TEST(MpInput, ASecondClickOnTheHighlightedGamesRowJoins) {
    Screens s(with_maps(1), menu::Games{});
    for (const char* title : {"One", "Two"}) {
        FoundGame g;
        g.announce.title = title;
        g.announce.map_hash[0] = 0xEE;  // no local map has it
        // An hour ahead of the app's clock, so that time passing during the frames cannot make the
        // game look old.
        g.last_seen = s->now() + 1h;
        s->mp.games.push_back(g);
    }
    s.runner.run(FrameInput{});
    ASSERT_TRUE(s.click(MpTarget::Row, 1));
    EXPECT_EQ(s->mp.game_sel, 1u);
    // An empty status proves that the first click only selected the row: a join attempt would have
    // left the missing map message that the second click produces.
    EXPECT_EQ(s->status_text, "");
    ASSERT_TRUE(s.click(MpTarget::Row, 1));
    EXPECT_EQ(s->status_text, "You do not have the map of this game") << "OK ran the join";
}

TEST(MpInput, EscapeClosesAnOpenListFirstThenCancels) {
    for (const int escapes : {1, 2}) {
        SCOPED_TRACE(escapes);
        Screens s = create_game();
        ASSERT_TRUE(s.click(MpTarget::Type));
        // Both Escapes arrive in one frame and are handled one after the other: the first closes
        // the list, the second cancels to Games. A single one must leave Create Game in place.
        s.press(std::vector<Key>(static_cast<std::size_t>(escapes), Key::Escape));
        EXPECT_FALSE(s->mp.open_drop);
        EXPECT_EQ(std::holds_alternative<menu::Games>(s->menu_screen), escapes == 2);
    }
    // Other keys act as without the list, which stays open.
    Screens s = create_game();
    ASSERT_TRUE(s.click(MpTarget::Type));
    s.press({Key::Down});
    EXPECT_TRUE(s->mp.open_drop);
    EXPECT_EQ(s->mp.create_map, 1u);
}

TEST(MpInput, TheChatLine) {
    struct Case {
        const char* name;
        std::string before;
        std::vector<Key> keys;
        std::string after;
    };
    // The limit is counted in bytes and checked before each key. At 79 bytes one letter fits and
    // the next is refused; at 80 letters and digits are refused but a space still goes in, giving
    // 81. Backspace removes both bytes of C3 A9, not just the last one, which would leave broken
    // UTF-8.
    const Case cases[] = {
        {"lower case with Shift", "", {Key::A, Key::Z, Key::Key1, Key::Key0}, "az10"},
        {"no leading space", "", {Key::Space, Key::B, Key::Space}, "b "},
        {"80 bytes take spaces only", std::string(80, 'x'), {Key::A, Key::Space, Key::Key2}, std::string(80, 'x') + " "},
        {"79 bytes take one more letter", std::string(79, 'x'), {Key::A, Key::B}, std::string(79, 'x') + "a"},
        {"Backspace takes a whole character", "a\xC3\xA9", {Key::Backspace}, "a"},
        {"Backspace on an empty line", "", {Key::Backspace}, ""},
        {"other keys make nothing", "q", {Key::Minus, Key::F1, Key::Up}, "q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screens s(with_maps(1), menu::MpLobby{});
        s->mp.lobby = melee_lobby();
        s->mp.chat_input = c.before;
        s.next->shift = true;
        s.press(c.keys);
        EXPECT_EQ(s->mp.chat_input, c.after);
        // None of these keys may send the line or start the countdown; both belong to Enter alone.
        EXPECT_TRUE(s->mp.chat.empty());
        EXPECT_FALSE(s->mp.countdown_since);
    }
    // Enter sends a line; on an empty line it is OK, and the host starts the countdown.
    Screens s(with_maps(1), menu::MpLobby{});
    s->mp.lobby = melee_lobby();
    s->mp.chat_input = "gl hf";
    s.press({Key::Enter});
    EXPECT_EQ(s->mp.chat, std::vector<std::string>{s->active_name() + ": gl hf"});
    EXPECT_EQ(s->mp.chat_input, "");
    EXPECT_FALSE(s->mp.countdown_since);
    // The line is empty by now, so the same key takes its other meaning. The chat still holds one
    // line afterwards, which shows that no empty message was sent.
    s.press({Key::Enter});
    EXPECT_TRUE(s->mp.countdown_since);
    EXPECT_EQ(s->mp.chat.size(), 1u);
}

TEST(MpInput, ASplitTheMapCannotHaveIsCleared) {
    Screens s = create_game(2, 2);
    s->mp.create_type = 9;  // Team Melee: the list offers 2, 3 and 4 teams
    // The type and split are set by hand, so the following frame is needed to draw the split box
    // before it can be clicked.
    s->mp.create_split = std::pair{2, 0};
    s.runner.run(FrameInput{});
    ASSERT_TRUE(s.click(MpTarget::Split));
    ASSERT_EQ(s->mp.open_drop->entries, (std::vector<std::string>{"2", "3", "4"}));
    // Entry 1 reads "3". The map has 2 players, so the choice ends with no split at all; the
    // earlier split of 2 is not kept.
    ASSERT_TRUE(s.click(MpTarget::DropItem, 1));
    EXPECT_FALSE(s->mp.create_split) << "a 2-player map has no 3 teams";
    ASSERT_TRUE(s.click(MpTarget::Split));
    ASSERT_TRUE(s.click(MpTarget::DropItem, 0));
    EXPECT_EQ(s->mp.create_split, (std::pair<std::uint8_t, std::uint8_t>{2, 0}));
    // A new type forgets the split.
    ASSERT_TRUE(s.click(MpTarget::Type));
    // The list position is not the type's number: entry 0 gives type 12, while entry 9 happens to
    // give type 9.
    ASSERT_TRUE(s.click(MpTarget::DropItem, 0));
    EXPECT_EQ(s->mp.create_type, 12);
    EXPECT_FALSE(s->mp.create_split);
}

TEST(MpInput, TheWheelScrollsOnlyCreateGame) {
    // Ten maps make the list longer than the view, so that there is something to scroll.
    Screens create = create_game(10);  // 12 rows
    create.runner.run(FrameInput{std::nullopt, false, 2});
    EXPECT_EQ(create->mp.create_top, 2u);
    Screens games(with_maps(10), menu::Games{});
    // Starts from 2, not 0, so that a wheel step wrongly applied here would show whether it moved
    // the list or reset it.
    games->mp.create_top = 2;
    games.runner.run(FrameInput{std::nullopt, false, 2});
    EXPECT_EQ(games->mp.create_top, 2u);
}

TEST(MpInput, WhileCreatingTheKeysMoveTheMapAndEscapeCancelsTheDelay) {
    Screens s = create_game(4);
    ASSERT_EQ(s->mp.create_map, 0u);
    ASSERT_TRUE(s.click(MpTarget::Ok));
    ASSERT_TRUE(s->mp.creating_since);
    // Kept to show that Enter during the delay neither restarts it nor clears it.
    const auto since = *s->mp.creating_since;
    EXPECT_FALSE(s.at(MpTarget::Row, 2)) << "the popup leaves only its Cancel";
    // Keys still move the chosen map behind the popup, from 0 to 2, although the rows can no
    // longer be clicked.
    s.press({Key::Down, Key::Down});
    EXPECT_EQ(s->mp.create_map, 2u);
    s.press({Key::Up});
    EXPECT_EQ(s->mp.create_map, 1u);
    s.press({Key::Enter});
    EXPECT_EQ(s->mp.creating_since, since);
    s.press({Key::Escape});
    EXPECT_FALSE(s->mp.creating_since);
    EXPECT_TRUE(std::holds_alternative<menu::MpCreate>(s->menu_screen));
    // The popup's Cancel does the same.
    ASSERT_TRUE(s.click(MpTarget::Ok));
    ASSERT_TRUE(s.click(MpTarget::Dismiss));
    EXPECT_FALSE(s->mp.creating_since);
}

TEST(MpInput, SelectionKeys) {
    // Create Game passes over the folder rows and stops at the ends.
    Screens c = create_game(3);
    c->mp.create_map.reset();
    c.press({Key::Up});
    EXPECT_EQ(c->mp.create_map, 0u) << "none takes the first map";
    c.press({Key::Up});
    EXPECT_EQ(c->mp.create_map, 0u);
    // A split belongs to the map it was chosen for, so moving to another map must clear it. It is
    // set only after the Up presses, leaving the Down presses as the cause.
    c->mp.create_split = std::pair{1, 1};
    // One more press than there are steps: from 0 the map goes to 1, then 2, the last of three,
    // and stays there without wrapping.
    c.press({Key::Down, Key::Down, Key::Down, Key::Down});
    EXPECT_EQ(c->mp.create_map, 2u);
    EXPECT_FALSE(c->mp.create_split);
    // Games: from none the first row, then within the rows, silently.
    Screens g(with_maps(1), menu::Games{});
    for (int i = 0; i < 3; ++i) {
        FoundGame f;
        f.last_seen = g->now() + 1h;
        g->mp.games.push_back(f);
    }
    g.t->clear_records();
    g.press({Key::Down});
    EXPECT_EQ(g->mp.game_sel, 0u);
    g.press({Key::Down, Key::Down, Key::Down});
    EXPECT_EQ(g->mp.game_sel, 2u);
    g.press({Key::Up, Key::Up, Key::Up});
    EXPECT_EQ(g->mp.game_sel, 0u);
    EXPECT_TRUE(g.t->sounds().empty());
    // Connection: either key selects the one row, with a sound.
    Screens n(with_maps(1), menu::Connection{});
    n->mp.provider_sel = NO_PROVIDER;
    n.t->clear_records();
    // The first key selects the row and plays the sound. The second finds it already selected, so
    // two keys give just one "ui_move".
    n.press({Key::Down, Key::Up});
    EXPECT_EQ(n->mp.provider_sel, 0u);
    EXPECT_TRUE(n->mp.provider_selected_at);
    EXPECT_EQ(n.t->sounds(), std::vector<std::string>{"ui_move"});
}

TEST(MpInput, TeamAndObserverClicksMoveTheHost) {
    Screens s(with_maps(1), menu::MpLobby{});
    s->mp.lobby = scene::team_lobby(4, 2);
    s.runner.run(FrameInput{});
    // Finds the slot of peer 0, the host, and gives none while the host is an observer, since
    // observers are held outside the slots.
    const auto host_slot = [&]() -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < s->mp.lobby->slots.size(); ++i)
            if (s->mp.lobby->slots[i].occupant.is_human(0))
                return i;
        return std::nullopt;
    };
    ASSERT_EQ(host_slot(), 0u);
    s.t->clear_records();
    ASSERT_TRUE(s.click(MpTarget::Team, 1));
    // Slot 2 is the first open slot of team 1. The host's old slot 0 becomes free by the move,
    // which the return from the observers below depends on.
    EXPECT_EQ(host_slot(), 2u);
    EXPECT_EQ(std::count(s.t->sounds().begin(), s.t->sounds().end(), "ui_click"), 1);
    s.t->clear_records();
    ASSERT_TRUE(s.click(MpTarget::Team, 1));
    EXPECT_EQ(host_slot(), 2u);
    EXPECT_EQ(std::count(s.t->sounds().begin(), s.t->sounds().end(), "ui_click"), 0) << "nothing moved";
    ASSERT_TRUE(s.click(MpTarget::Observers));
    EXPECT_FALSE(host_slot());
    EXPECT_TRUE(s->mp.lobby->observer_of_peer(0));
    ASSERT_TRUE(s.click(MpTarget::Team, 1));
    EXPECT_EQ(host_slot(), 2u) << "out of the observers into the team";
    ASSERT_TRUE(s.click(MpTarget::Observers));
    // The target toggles: this first click takes the host from slot 2 to the observers and the
    // second brings it back. It lands in slot 0, the first open one, not in the slot it left.
    ASSERT_TRUE(s.click(MpTarget::Observers));
    EXPECT_EQ(host_slot(), 0u) << "back into the first open slot";
    // An observer place set to Closed drops the player held there.
    ASSERT_TRUE(s.click(MpTarget::Observers));
    ASSERT_TRUE(s->mp.lobby->observer_of_peer(0));
    ASSERT_TRUE(s.click(MpTarget::ObserverPlace, 0));
    // Entry 1 of an observer place's list is Closed. The host sits in place 0, so closing it also
    // removes the host from the lobby's observers.
    ASSERT_TRUE(s.click(MpTarget::DropItem, 1));
    EXPECT_FALSE(s->mp.lobby->observer_of_peer(0));
    EXPECT_EQ(s->mp.lobby->observers[0].kind, mpl::Occupant::Kind::Closed);
}

// Takes over the descriptor and hands the finished transport to the caller, who then owns the
// connection.
net::TcpTransport open_end(vornakel::UniqueFd fd) {
    auto t = net::TcpTransport::open(std::move(fd), 2s);
    EXPECT_TRUE(t);
    return std::move(*t);
}

TEST(MpInput, AClientsRaceAndColourAreAppliedAndSentToTheHost) {
    // A real connected socket pair: the test keeps the server end and plays the host, while the
    // client end goes into the app's link. What the app sends can then be read back as whole
    // messages.
    auto pair = vornakel::fixtures::loopback_tcp_pair();
    net::TcpTransport host_end = open_end(std::move(pair.server));
    Screens s(with_maps(1), menu::MpLobby{});
    mpl::Lobby l = melee_lobby();
    // Slot 1 gets a human with peer number 1, the same number given to the link below, so this
    // slot is the client's own. Slot 0 belongs to the host and must offer no race box.
    l.slots[1].occupant = mpl::Occupant::human("Guest", 1);
    l.slots[1].race = mpl::LobbyRace::Random;
    s->mp.lobby = l;
    s->mp.host_link.emplace(HostLink{open_end(std::move(pair.client)), {}, {}, std::uint8_t{1}, 6});
    s.runner.run(FrameInput{});
    EXPECT_FALSE(s.at(MpTarget::Race, 0)) << "only the own slot's boxes";
    ASSERT_TRUE(s.click(MpTarget::Race, 1));
    ASSERT_TRUE(s.click(MpTarget::DropItem, 1));
    EXPECT_EQ(s->mp.lobby->slots[1].race, mpl::LobbyRace::Veveda);
    const auto race = host_end.recv();
    ASSERT_TRUE(race);
    // The choice is applied locally at once and also sent. Entry 1 of the list sets Veveda, and
    // the message carries it as 2, so list positions and sent values are not the same numbers.
    EXPECT_EQ(*race, net::Msg(net::msg::LobbyRace{2}));
    // Read before the click, because choosing a colour changes which ones are free. The list shows
    // free colours only, so entry 3 means free[3] and not colour 3; the size check keeps that
    // index in range.
    const std::vector<std::uint8_t> free = s->mp.lobby->free_colors();
    ASSERT_GT(free.size(), 3u);
    ASSERT_TRUE(s.click(MpTarget::Colour, 1));
    ASSERT_TRUE(s.click(MpTarget::DropItem, 3));
    EXPECT_EQ(s->mp.lobby->slots[1].color, free[3]);
    const auto colour = host_end.recv();
    ASSERT_TRUE(colour);
    EXPECT_EQ(*colour, net::Msg(net::msg::LobbyColor{free[3]}));
}

TEST(MpInput, StaleTargetsDoNothing) {
    struct Case {
        const char* name;
        menu::MenuScreen screen;
        std::optional<OpenDrop> drop;
        MpHit hit;
    };
    // Builds an open list with only its kind and index set, as the handler must judge the choice
    // by the lobby's data and not by what the list displays.
    const auto drop = [](MpTarget kind, std::size_t index) {
        OpenDrop d;
        d.kind = kind;
        d.index = index;
        return d;
    };
    // Each hit covers 4000 by 4000 from the corner, so the pointer at 10, 10 always lands on it.
    // Only the index is out of range: row 5 with two games, or slot 9, which the lobby does not
    // have.
    const Case cases[] = {
        {"a row past the rows", menu::MpCreate{}, std::nullopt, {0, 0, 4000, 4000, MpTarget::Row, 99}},
        {"a Games row past the games", menu::Games{}, std::nullopt, {0, 0, 4000, 4000, MpTarget::Row, 5}},
        {"a second Connection row", menu::Connection{}, std::nullopt, {0, 0, 4000, 4000, MpTarget::Row, 1}},
        {"a race past the list", menu::MpLobby{}, drop(MpTarget::Race, 0), {0, 0, 4000, 4000, MpTarget::DropItem, 4}},
        {"a colour past the list", menu::MpLobby{}, drop(MpTarget::Colour, 0), {0, 0, 4000, 4000, MpTarget::DropItem, 60}},
        {"slot 9", menu::MpLobby{}, drop(MpTarget::Occupant, 9), {0, 0, 4000, 4000, MpTarget::DropItem, 2}},
        {"the race of slot 9", menu::MpLobby{}, drop(MpTarget::Race, 9), {0, 0, 4000, 4000, MpTarget::DropItem, 1}},
        {"the colour of slot 9", menu::MpLobby{}, drop(MpTarget::Colour, 9), {0, 0, 4000, 4000, MpTarget::DropItem, 1}},
        {"observer place 4", menu::MpLobby{}, drop(MpTarget::ObserverPlace, 4), {0, 0, 4000, 4000, MpTarget::DropItem, 0}},
        {"a team past the teams", menu::MpLobby{}, std::nullopt, {0, 0, 4000, 4000, MpTarget::Team, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = with_maps(3);
        App& app = t->app();
        app.menu_screen = c.screen;
        app.mp.lobby = scene::team_lobby(4, 2);
        app.mp.provider_sel = NO_PROVIDER;
        app.mp.games.resize(2);
        for (FoundGame& g : app.mp.games)
            g.last_seen = app.now() + 1h;
        app.mp.open_drop = c.drop;
        // The targets are placed by hand and no frame is drawn, so nothing has filtered them and
        // the handler itself has to reject the index.
        app.mp.hits = {c.hit};
        const MpState& mp = app.mp;
        // A copy taken before the input, whereas mp is a reference and shows the state after it.
        // Comparing the whole lobby also catches a change to some other slot.
        const auto lobby = mp.lobby;
        const auto top = mp.create_top;
        MenuInput in;
        in.pointer = std::pair{10, 10};
        in.left_down = true;
        app.handle_mp_input(in, menu::kind_of(c.screen));
        EXPECT_EQ(mp.lobby, lobby);
        EXPECT_EQ(mp.create_folder, std::vector<std::string>{});
        EXPECT_EQ(mp.create_map, std::nullopt);
        EXPECT_EQ(mp.create_top, top);
        EXPECT_EQ(mp.provider_sel, NO_PROVIDER);
        EXPECT_EQ(mp.game_sel, std::nullopt);
        EXPECT_EQ(app.menu_screen, c.screen);
        // Even a choice that is refused closes its list, so a stale entry cannot leave it open.
        EXPECT_FALSE(mp.open_drop);
    }
}

}  // namespace
}  // namespace qm_view
