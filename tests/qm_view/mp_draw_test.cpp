// The multiplayer screens' frames: the targets each screen registers, what the contents gate and
// the slides leave out, the drop-down list, the lobby's boxes by side and countdown, a narrow
// content box, and golden frames of Connection, Games and the lobby.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/sha256.hpp"
#include "fixtures/loopback.hpp"
#include "memory_retail.hpp"
#include "mp_scene.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;
namespace scene = mp_scene;
using namespace std::chrono_literals;
using testing_app::TestApp;
using vornakel::Framebuffer;

// The 96 x 128 size appears in the Games pane as "96x128". The defaults suit tests that need some
// game in the list, while callers that check the shown type or speed pass their own.
FoundGame game(std::string title, std::uint8_t type = 0, std::uint8_t speed = 4) {
    FoundGame g;
    g.announce.title = std::move(title);
    g.announce.map_name = "Ridge";
    g.announce.map_width = 96;
    g.announce.map_height = 128;
    g.announce.game_type = type;
    g.announce.speed = speed;
    return g;
}

// One frame of a screen at 2560 x 1440 (k = 1) with no transition running.
void frame(TestApp& t, const menu::MenuScreen& screen, Framebuffer& fb) {
    // The size is set before drawing, since the layout follows from it, and the old records go so
    // that the checks see the text of this frame alone. The screen is passed straight to draw_mp,
    // so menu_screen plays no part here.
    t->update_view(fb.width, fb.height);
    t.clear_records();
    t->draw_mp(fb, screen);
}

TEST(MpGames, RowsValuesAndTargetsWithOrWithoutTheFont) {
    // The second round has no font to draw glyphs with, yet every check below stays the same:
    // targets and text records may not depend on it, or the screen could not be used without its
    // font.
    for (const bool font : {true, false}) {
        SCOPED_TRACE(font);
        TestApp t;
        if (font) {
            ASSERT_TRUE(scene::load_font(t.app()));
        }
        for (int i = 0; i < 12; ++i)
            t->mp.games.push_back(game(fmt::format("Game {}", i + 1), 13, 9));
        // Counting from 0, index 11 is the twelfth game, while only 11 rows fit. The last row
        // starts at 276 + 57 * 10 = 846, so no row is highlighted and even "Game 11" keeps the
        // ordinary colour.
        t->mp.game_sel = 11;
        Framebuffer fb(2560, 1440);
        frame(t, menu::Games{}, fb);
        const std::vector<MpHit> rows = scene::hits_of(t.app(), MpTarget::Row);
        ASSERT_EQ(rows.size(), 11u);
        for (std::size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(rows[r], (MpHit{512, static_cast<std::int32_t>(276 + 57 * r), 858, 57, MpTarget::Row, r}));
        EXPECT_EQ(scene::hits_of(t.app(), MpTarget::CreateGame),
                  (std::vector<MpHit>{{452, 993, 936, 66, MpTarget::CreateGame, 0}}));
        EXPECT_TRUE(scene::has_hit(t.app(), MpTarget::Ok, 0));
        EXPECT_TRUE(scene::has_hit(t.app(), MpTarget::Cancel, 0));
        EXPECT_TRUE(scene::has_record(t.app(), "mp_label", "Game 11", 0x5CED30));
        EXPECT_TRUE(scene::has_record(t.app(), "mp_label", "Game 1", 0x5CED30));
        EXPECT_TRUE(scene::records(t.app(), "mp_label").size() == 12u);  // the title and 11 rows
        // The highlighted twelfth game lies past the rows but inside the list: its values show,
        // speed 9 as the fastest, type 13 as no type.
        EXPECT_TRUE(scene::has_record(t.app(), "mp_ui_text", "Game 12", 0xE6E6E6));
        EXPECT_TRUE(scene::has_record(t.app(), "mp_ui_text", "Fastest", 0xE6E6E6));
        EXPECT_TRUE(scene::has_record(t.app(), "mp_ui_text", "96x128", 0xE6E6E6));
        EXPECT_TRUE(scene::has_record(t.app(), "mp_ui_text", "Using UDP ports: 5353 and 6112.", 0xC6DAFF));
        // The values of the pane are the texts in this colour, so counting them shows that type 13
        // leaves its value out altogether and does not write an empty or wrong name.
        std::size_t values = 0;
        for (const std::string& r : scene::records(t.app(), "mp_ui_text"))
            values += r.ends_with("0xE6E6E6");
        EXPECT_EQ(values, 4u);  // name, map name, size, speed: no type
    }
    // A known type shows its name; a highlight outside the list shows no values.
    TestApp t;
    t->mp.games = {game("Duel", 2, 3)};
    t->mp.game_sel = 0;
    Framebuffer fb(2560, 1440);
    frame(t, menu::Games{}, fb);
    EXPECT_TRUE(scene::has_record(t.app(), "mp_ui_text", t->game_type_name(2), 0xE6E6E6));
    EXPECT_TRUE(scene::has_record(t.app(), "mp_ui_text", "Normal", 0xE6E6E6));
    EXPECT_TRUE(scene::has_record(t.app(), "mp_label", "Duel", 0xDAFF8C));
    // The list holds one game, so index 1 is just past its end. The highlight can outlive the game
    // it pointed to, and the pane then has to show no values and read nothing from the list.
    t->mp.game_sel = 1;
    frame(t, menu::Games{}, fb);
    for (const std::string& r : scene::records(t.app(), "mp_ui_text"))
        EXPECT_FALSE(r.ends_with("0xE6E6E6")) << r;
}

TEST(MpConnection, OkOnlyOnceTheRowIsSelected) {
    TestApp t;
    Framebuffer fb(2560, 1440);
    // NO_PROVIDER marks that nothing is selected. The whole target list is compared, so it also
    // proves that OK is not registered in this state; after selecting row 0 both OK and the
    // protocol's name appear.
    t->mp.provider_sel = NO_PROVIDER;
    frame(t, menu::Connection{}, fb);
    EXPECT_EQ(t->mp.hits, (std::vector<MpHit>{{479, 276, 840, 57, MpTarget::Row, 0},
                                               {1751, 1257, 396, 66, MpTarget::Cancel, 0}}));
    EXPECT_TRUE(scene::has_record(t.app(), "mp_label", "Local Area Network", 0x5CED30));
    EXPECT_FALSE(scene::has_record(t.app(), "mp_label", "UDP", 0xDAFF8C));
    t->mp.provider_sel = 0;
    frame(t, menu::Connection{}, fb);
    EXPECT_TRUE(scene::has_hit(t.app(), MpTarget::Ok, 0));
    EXPECT_TRUE(scene::has_hit(t.app(), MpTarget::Row, 0));
    EXPECT_TRUE(scene::has_record(t.app(), "mp_label", "Local Area Network", 0xDAFF8C));
    EXPECT_TRUE(scene::has_record(t.app(), "mp_label", "UDP", 0xDAFF8C));
}

TEST(MpConnection, TheProtocolSlideIsSeenAndEndsInItsSecondPhase) {
    TestApp t;
    Framebuffer fb(2560, 1440);
    t->mp.provider_sel = 0;
    // Holds the start time of the slide, and the drawing itself clears it once the slide is over.
    // The offset is already 0 at the very first frame, so a small offset alone may not end the
    // slide; it must also be in its second phase.
    t->mp.provider_selected_at = t.clock().now();
    frame(t, menu::Connection{}, fb);  // f = 0: offset 0, the slide goes on
    EXPECT_TRUE(t->mp.provider_selected_at);
    // Time turns into frames at 30 a second, rounded down. The 5 extra milliseconds make up for
    // the integer division below: 305 + 666 = 971 ms is frame 29, whereas 300 + 666 = 966 ms would
    // still be frame 28, where the offset is about 2.65 and the slide would go on.
    t.clock().advance(std::chrono::milliseconds(1000 * 9 / 30 + 5));
    frame(t, menu::Connection{}, fb);  // f = 9: 511 units out
    EXPECT_TRUE(t->mp.provider_selected_at);
    t.clock().advance(std::chrono::milliseconds(1000 * 20 / 30));
    frame(t, menu::Connection{}, fb);  // f = 29: 469.33 x 0.75^19 = 1.97, below 2
    EXPECT_FALSE(t->mp.provider_selected_at);
}

TEST(MpSlides, SlidingOutDrawsOnlyPanelsAndPlatesAndTheOpenList) {
    for (const menu::MenuScreen screen : {menu::MenuScreen{menu::Connection{}}, menu::MenuScreen{menu::Games{}},
                                          menu::MenuScreen{menu::MpLobby{}}}) {
        SCOPED_TRACE(menu::to_string(screen));
        TestApp t;
        // Games and a lobby are filled in for all three screens, so there is content that the
        // slide has to hold back. With empty lists the checks for no text would prove much less.
        t->mp.games = {game("A")};
        t->mp.lobby = scene::team_lobby(4, 2);
        Framebuffer fb(2560, 1440);
        t->update_view(fb.width, fb.height);
        t->screen_transition = {ScreenTransition::Phase::SlideOut, screen, t.clock().now()};
        t.clear_records();
        t->draw_mp(fb, screen);
        EXPECT_TRUE(t->mp.hits.empty());
        EXPECT_TRUE(scene::records(t.app(), "mp_label").empty());
        EXPECT_TRUE(scene::records(t.app(), "mp_ui_text").empty());
        // The open list is the exception to the empty slide: its three entries, and nothing else,
        // become targets. The second draw uses the same time and transition as the first, so the
        // list is the only difference.
        t->mp.open_drop = OpenDrop{MpTarget::Occupant, 1, {"Open", "Closed", "Computer"}, 470, 142, 402, 44};
        t->draw_mp(fb, screen);
        EXPECT_EQ(t->mp.hits.size(), 3u);
        EXPECT_EQ(scene::hits_of(t.app(), MpTarget::DropItem).size(), 3u);
    }
}

TEST(MpDropList, RowHeightsBoxAndEntryColours) {
    // The height of a row depends on which box opened the list, not on its text: all five kinds
    // get the same three entries.
    struct Case {
        MpTarget kind;
        float row;
    };
    for (const Case c : {Case{MpTarget::Type, 43.75f}, Case{MpTarget::Occupant, 35.2f}, Case{MpTarget::ObserverPlace, 35.2f},
                         Case{MpTarget::Race, 27.0f}, Case{MpTarget::Colour, 27.0f}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        TestApp t;
        Framebuffer fb(2560, 1440);
        t->mp.open_drop = OpenDrop{c.kind, 0, {"Open", "Closed", "Computer"}, 470, 100, 402, 44};
        frame(t, menu::Games{}, fb);
        const std::vector<MpHit> items = scene::hits_of(t.app(), MpTarget::DropItem);
        ASSERT_EQ(items.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            // The box spans 100 to 144, and the first entry starts 4 units below it. Both edges
            // are rounded, not the height, so neighbours meet without a gap: rows of 35.2 start at
            // 148, 183 and 218 and the last ends at 254, which makes heights of 35, 35 and 36.
            const float top = 148.0f + static_cast<float>(i) * c.row;
            EXPECT_EQ(items[i], (MpHit{470, vornakel::round_i32(top), 402,
                                       vornakel::round_i32(top + c.row) - vornakel::round_i32(top), MpTarget::DropItem,
                                       i}));
        }
    }
    // The occupant list is 3 x 35.2 + 8 = 113.6 units high: 114 rows from row 144, framed 3 thick.
    TestApp t;
    Framebuffer fb(2560, 1440);
    t->mp.open_drop = OpenDrop{MpTarget::Occupant, 0, {"Open", "Closed", "Computer"}, 470, 100, 402, 44};
    frame(t, menu::Games{}, fb);
    // Rows 111 to 113 are the last three of the 114, the bottom edge of the frame. Row 110 must
    // already be inside and row 114 outside, which pins both the thickness and the rounding of
    // 113.6 up to 114.
    for (const std::size_t row : {144u + 111u, 144u + 112u, 144u + 113u})
        EXPECT_EQ(fb.pixels[row * 2560 + 600], 0xFC1000u) << row;
    EXPECT_NE(fb.pixels[(144 + 114) * 2560 + 600], 0xFC1000u);
    EXPECT_NE(fb.pixels[(144 + 110) * 2560 + 600], 0xFC1000u);

    // Colour names in their own colours, hovered or not; other hovered entries lit on dark red.
    struct Entry {
        MpTarget kind;
        const char* text;
        bool hover;
        std::uint32_t ink;
        bool filled;
    };
    const Entry entries[] = {
        {MpTarget::Colour, "Random", false, 0xFFFFFF, false}, {MpTarget::Colour, "Navy", true, 0x14148C, true},
        {MpTarget::Colour, "Navy", false, 0x14148C, false},   {MpTarget::Occupant, "Navy", false, 0x4CC428, false},
        {MpTarget::Occupant, "Closed", true, 0xB4FC74, true}, {MpTarget::Type, "Melee", true, 0xB4FC74, true},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.text);
        TestApp u;
        Framebuffer f(2560, 1440);
        // The entry under test is always the second, which is why the hover names index 1 and the
        // row is taken with at(1). The first entry is just a filler.
        u->mp.open_drop = OpenDrop{e.kind, 0, {"x", e.text}, 470, 100, 402, 44};
        if (e.hover)
            u->mp.hover = std::pair{MpTarget::DropItem, std::uint64_t{1}};
        frame(u, menu::Games{}, f);
        EXPECT_TRUE(scene::has_record(u.app(), "mp_ui_text", e.text, e.ink));
        const MpHit row = scene::hits_of(u.app(), MpTarget::DropItem).at(1);
        // The fill of a hovered entry starts 3 pixels in, right after the list's 3 pixel frame.
        // Column 473 must have the dark red and column 472 must not, so the fill never paints over
        // the frame.
        const std::uint32_t inside = f.pixels[static_cast<std::size_t>(row.y + 1) * 2560 + 470 + 3];
        const std::uint32_t edge = f.pixels[static_cast<std::size_t>(row.y + 1) * 2560 + 470 + 2];
        EXPECT_EQ(inside == 0x400804u, e.filled);
        EXPECT_NE(edge, 0x400804u);
    }
}

// A host lobby: the host (peer 0) in slot 0, a computer, a second human and an open slot.
mpl::Lobby four_slots() {
    mpl::Lobby l = scene::team_lobby(4, 2);
    l.slots[1].occupant = mpl::Occupant::computer();
    l.slots[2].occupant = mpl::Occupant::human("Guest", 1);
    l.slots[2].race = mpl::LobbyRace::Vedadod;
    l.slots[2].color = 23;
    return l;
}

// Keeps the order in which the targets were registered, because the tests compare whole lists. OK
// and Cancel are left out, as they have rules of their own.
std::vector<std::pair<MpTarget, std::uint64_t>> boxes(const App& app) {
    std::vector<std::pair<MpTarget, std::uint64_t>> out;
    for (const MpHit& h : app.mp.hits)
        if (h.target != MpTarget::Ok && h.target != MpTarget::Cancel)
            out.emplace_back(h.target, h.index);
    return out;
}

TEST(MpLobby, WhoGetsWhichBoxes) {
    using enum MpTarget;
    TestApp host;
    host->mp.lobby = four_slots();
    Framebuffer fb(2560, 1440);
    frame(host, menu::MpLobby{}, fb);
    // Slot 2 is missing from the list: the guest's choices are not the host's to change, so they
    // are drawn in grey without targets. The open slot 3 has just its occupant box, and the
    // computer in slot 1 has all three.
    EXPECT_EQ(boxes(host.app()), (std::vector<std::pair<MpTarget, std::uint64_t>>{
                                     {Team, 0}, {Occupant, 0}, {Race, 0}, {Colour, 0}, {Occupant, 1}, {Race, 1},
                                     {Colour, 1}, {Team, 1}, {Occupant, 3}, {Observers, 0}, {ObserverPlace, 0},
                                     {ObserverPlace, 1}, {ObserverPlace, 2}, {ObserverPlace, 3}}));
    // Slot 0's race is unselected: "Select Race" in grey and an empty colour box; 23 reads as Black.
    EXPECT_TRUE(scene::has_record(host.app(), "mp_ui_text", "Select Race", 0x808080));
    EXPECT_TRUE(scene::has_record(host.app(), "mp_ui_text", "Black", 0x808080));
    EXPECT_TRUE(scene::has_record(host.app(), "mp_ui_text", "Vedadod", 0x808080));  // disabled for the host
    // The second header lies 46 + 2 x 50.67 + 1 below the first.
    const std::vector<MpHit> teams = scene::hits_of(host.app(), Team);
    ASSERT_EQ(teams.size(), 2u);
    EXPECT_EQ(teams[0].y, 96);
    // The first header takes 46 units and its two slots 50.67 each: 96 + 46 + 101.34 + 1 = 244.34,
    // which rounds to 244.
    EXPECT_EQ(teams[1].y, vornakel::round_i32(96.0f + 46.0f + 2.0f * 50.67f + 1.0f));

    TestApp client;
    // Having a host link is what makes an App a client, and the link needs a connected transport.
    // The pair is a local of the whole test, so whatever is left in it after the move lives until
    // the frame has been drawn and checked.
    auto pair = vornakel::fixtures::loopback_tcp_pair();
    auto link = vornakel::net::TcpTransport::open(std::move(pair.client), 5s);
    ASSERT_TRUE(link);
    // The uint8_t 1 matches the guest's peer number in four_slots, so slot 2 is this client's own
    // and the only one with boxes. Team names, observers and OK belong to the host, and all of
    // them are absent here.
    client->mp.host_link.emplace(HostLink{std::move(*link), {vornakel::net::LOCALHOST, 7777}, {}, std::uint8_t{1}, 3});
    client->mp.lobby = four_slots();
    frame(client, menu::MpLobby{}, fb);
    EXPECT_EQ(boxes(client.app()),
              (std::vector<std::pair<MpTarget, std::uint64_t>>{{Occupant, 2}, {Race, 2}, {Colour, 2}}));
    EXPECT_FALSE(scene::has_hit(client.app(), Ok, 0));
    // The same text as on the host, in the bright colour: here the box can be used, there it was
    // grey.
    EXPECT_TRUE(scene::has_record(client.app(), "mp_ui_text", "Black", 0xE6E6E6));
}

TEST(MpLobby, TheCountdownDisablesCancelThenEveryBox) {
    struct Case {
        float seconds;
        bool cancel, boxes;
    };
    // The times lie well away from the switching points, so float rounding cannot move a case
    // across one. Cancel goes somewhere between 1.5 and 2.5 seconds, the boxes between 2.5 and
    // 3.5, and OK is gone from the start.
    for (const Case c : {Case{0.2f, true, true}, Case{1.5f, true, true}, Case{2.5f, false, true}, Case{3.5f, false, false},
                         Case{6.0f, false, false}}) {
        SCOPED_TRACE(c.seconds);
        TestApp t;
        t->mp.lobby = four_slots();
        // The start is moved back instead of the clock forward. The cast is needed because a
        // duration counted in float does not convert to the clock's own integer ticks by itself.
        t->mp.countdown_since = t.clock().now() - std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<float>(c.seconds));
        Framebuffer fb(2560, 1440);
        frame(t, menu::MpLobby{}, fb);
        EXPECT_FALSE(scene::has_hit(t.app(), MpTarget::Ok, 0));
        EXPECT_EQ(scene::has_hit(t.app(), MpTarget::Cancel, 0), c.cancel);
        EXPECT_EQ(scene::has_hit(t.app(), MpTarget::Occupant, 0), c.boxes);
        EXPECT_EQ(scene::has_hit(t.app(), MpTarget::Team, 0), c.boxes);
        EXPECT_EQ(scene::has_hit(t.app(), MpTarget::Observers, 0), c.boxes);
        // The three checks above look at sample boxes; this one covers every target. Once the
        // boxes are disabled the sum must be exactly 0, so a forgotten race or colour box would
        // fail.
        EXPECT_EQ(scene::hits_of(t.app(), MpTarget::Cancel).size() + boxes(t.app()).size() == 0, !c.boxes);
        EXPECT_TRUE(scene::has_record(t.app(), "mp_ui_text", mpl::countdown::text(c.seconds), 0xE6E6E6));
    }
}

TEST(MpLobby, JoiningChatAndTheExitSlide) {
    TestApp t;
    Framebuffer fb(2560, 1440);
    // No lobby has arrived yet, so there are no slots to show. Cancel has to stay, as it is the
    // one way out while waiting.
    frame(t, menu::MpLobby{}, fb);
    EXPECT_TRUE(scene::has_record(t.app(), "mp_ui_text", "Joining game...", 0x4CC428));
    EXPECT_EQ(t->mp.hits, (std::vector<MpHit>{{1751, 1257, 396, 66, MpTarget::Cancel, 0}}));

    mpl::Lobby l = mpl::Lobby::new_host("Host", "Ridge", 2, mpl::GameType::Melee, 0, 0);
    t->mp.lobby = l;
    for (int i = 1; i <= 12; ++i)
        t->mp.chat.push_back(fmt::format("line {}", i));
    frame(t, menu::MpLobby{}, fb);
    std::vector<std::string> chat;
    for (const std::string& r : scene::records(t.app(), "mp_ui_text"))
        if (r.starts_with("\"line "))
            chat.push_back(r);
    ASSERT_EQ(chat.size(), 8u);
    EXPECT_EQ(chat.front(), "\"line 5\" 0xE6E6E6");
    EXPECT_EQ(chat.back(), "\"line 12\" 0xE6E6E6");
    EXPECT_TRUE(scene::hits_of(t.app(), MpTarget::Team).empty());  // no teams: no header
    // The first slot moves up to y 96, where the first team header stands in a lobby with teams.
    EXPECT_EQ(scene::hits_of(t.app(), MpTarget::Occupant).at(0).y, 96);

    // Ten frames into the exit slide the content box is black; before that only panels slide.
    Framebuffer wide(1600, 720);
    t->update_view(wide.width, wide.height);
    std::fill(wide.pixels.begin(), wide.pixels.end(), 0x333333u);
    t->mp.launch_since = t.clock().now();
    // 150 ms is frame 4 at 30 frames a second, still before the blackout at frame 10. Targets are
    // gone already, since the game is starting and no box may change any more.
    t.clock().advance(std::chrono::milliseconds(150));
    t->draw_mp(wide, menu::MpLobby{});
    EXPECT_TRUE(t->mp.hits.empty());
    bool all_black = true;
    for (std::uint32_t y = 0; y < 720; ++y)
        for (std::uint32_t x = 160; x < 1440; ++x)
            all_black = all_black && wide.pixels[y * 1600 + x] == 0;
    EXPECT_FALSE(all_black);
    t.clock().advance(std::chrono::milliseconds(200));  // 350 ms: frame 10
    t->draw_mp(wide, menu::MpLobby{});
    for (std::uint32_t y = 0; y < 720; ++y)
        for (std::uint32_t x = 160; x < 1440; ++x)
            ASSERT_EQ(wide.pixels[y * 1600 + x], 0u) << x << "," << y;
    EXPECT_NE(wide.pixels[0], 0u);  // the bars beside the box are left alone
}

// Every target within the 1280 columns of a box narrower than 16:9, each over what it was drawn for.
TEST(MpNarrowBox, EverythingLiesWithinTheBoxAndTargetsCoverTheirWidgets) {
    testing_app::MemoryRetail retail;
    scene::write_art(retail);
    for (const menu::MenuScreen screen : {menu::MenuScreen{menu::Connection{}}, menu::MenuScreen{menu::Games{}},
                                          menu::MenuScreen{menu::MpLobby{}}}) {
        SCOPED_TRACE(menu::to_string(screen));
        TestApp t;
        ASSERT_TRUE(scene::load_font(t.app()));
        retail.attach(t.app());
        scene::dress_glue(t.app());
        // All the state is filled in for each screen, so each one has rows, boxes or slots to
        // place. The retail art is shared by the three Apps and attached to each of them before it
        // is dressed.
        t->mp.lobby = four_slots();
        t->mp.games = {game("Ridge run")};
        t->mp.provider_sel = 0;
        Framebuffer fb(1280, 1024);
        frame(t, screen, fb);
        ASSERT_FALSE(t->mp.hits.empty());
        for (const MpHit& h : t->mp.hits) {
            EXPECT_GE(h.x, 0);
            EXPECT_LE(h.x + h.w, 1280);
            EXPECT_LE(h.y + h.h, 1024);
            if (h.target == MpTarget::Occupant || h.target == MpTarget::Race || h.target == MpTarget::Colour ||
                h.target == MpTarget::ObserverPlace || h.target == MpTarget::Team || h.target == MpTarget::Observers) {
                // The left edge of a target, halfway down, must show the colour of the box's
                // border. A target that was scaled or moved differently from its drawing would
                // miss it. These kinds come from the lobby, so the other two screens pass over
                // this check.
                EXPECT_EQ(fb.pixels[static_cast<std::size_t>(h.y + h.h / 2) * 1280 + static_cast<std::size_t>(h.x)],
                          0x6C0000u);
            }
        }
        // Panels end inside the box.
        std::int32_t right = -1;
        for (std::uint32_t y = 0; y < 1024; ++y)
            for (std::uint32_t x = 0; x < 1280; ++x) {
                const std::uint32_t p = fb.pixels[y * 1280 + x];
                if (p == scene::CONN_INFO || p == scene::GAMES_JOIN || p == scene::LOBBY_INFO)
                    right = std::max(right, static_cast<std::int32_t>(x));
            }
        EXPECT_GT(right, 0);
        EXPECT_LT(right, 1279);
    }
    // The OK and Cancel labels lie inside their targets.
    TestApp t;
    ASSERT_TRUE(scene::load_font(t.app()));
    Framebuffer fb(1280, 1024);
    t->update_view(1280, 1024);
    // Called on its own over an untouched frame, so each pixel that is not black belongs to one of
    // the two labels. The minimum amount of ink below keeps the check from passing with nothing
    // drawn.
    t->mp_okcancel(fb, true, true);
    ASSERT_EQ(t->mp.hits.size(), 2u);
    std::size_t ink = 0;
    for (std::int32_t y = 0; y < 1024; ++y)
        for (std::int32_t x = 0; x < 1280; ++x)
            if (fb.pixels[static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x)] != 0) {
                ++ink;
                EXPECT_TRUE(t->mp.hits[0].contains(x, y) || t->mp.hits[1].contains(x, y)) << x << "," << y;
            }
    EXPECT_GT(ink, 50u);
}

// The still backdrop and panels are copied from the frame that drew them; a slide draws afresh.
TEST(MpStillLayer, StillFramesMatchAFreshDrawingAndSlidesAreDrawnAfresh) {
    testing_app::MemoryRetail retail;
    scene::write_art(retail);
    TestApp t;
    retail.attach(t.app());
    scene::dress_glue(t.app());
    t->mp.lobby = four_slots();
    Framebuffer first(1280, 720), again(1280, 720), sliding(1280, 720), settled(1280, 720);
    frame(t, menu::MpLobby{}, first);
    // Copying the stored layer saves the drawing of the backdrop and panels only; the targets have
    // to be registered again each frame, so they are compared along with the pixels.
    const std::vector<MpHit> hits = t->mp.hits;
    ASSERT_TRUE(t->mp_layer);
    frame(t, menu::MpLobby{}, again);
    EXPECT_EQ(again.pixels, first.pixels);
    EXPECT_EQ(t->mp.hits, hits);
    t->screen_transition = {ScreenTransition::Phase::SlideIn, std::nullopt, t.clock().now()};
    frame(t, menu::MpLobby{}, sliding);
    // The info panel starts 311 menu units (about 466 pixels) further right while it slides in.
    const auto leftmost = [](const Framebuffer& f, std::uint32_t colour) {
        std::uint32_t x = f.width;
        for (std::uint32_t y = 0; y < f.height; ++y)
            for (std::uint32_t c = 0; c < x; ++c)
                if (f.pixels[y * f.width + c] == colour)
                    x = c;
        return x;
    };
    // Makes sure that the panel is visible in the still frame; otherwise the comparison that
    // follows would rest on the width returned for a missing colour. The 460 leaves a few pixels
    // of room below 311 * 1.5 = 466.5.
    ASSERT_LT(leftmost(first, scene::LOBBY_INFO), 1280u);
    EXPECT_GT(leftmost(sliding, scene::LOBBY_INFO), leftmost(first, scene::LOBBY_INFO) + 460);
    // After the slide the picture must equal the first one exactly, so nothing of the moving
    // panels may be left in the stored layer.
    t->screen_transition = {};
    frame(t, menu::MpLobby{}, settled);
    EXPECT_EQ(settled.pixels, first.pixels);
    // Another screen of the same size does not take the lobby's layer.
    Framebuffer games(1280, 720);
    frame(t, menu::Games{}, games);
    // The reference comes from an App that never drew a lobby. The size is the same in both, so a
    // layer matched by size alone would show the lobby's panels behind the games and fail here.
    TestApp fresh;
    retail.attach(fresh.app());
    scene::dress_glue(fresh.app());
    Framebuffer expected(1280, 720);
    frame(fresh, menu::Games{}, expected);
    EXPECT_EQ(games.pixels, expected.pixels);
}

// Fills in the state of all three screens and lets the chosen one use its part; the hovered
// occupant box, for example, matters only in the lobby. The result is the SHA-256 of the frame's
// BMP bytes, so the clock, art, fonts and state must all be fixed for it to repeat.
std::string golden(const menu::MenuScreen& screen, const std::string& name) {
    testing_app::MemoryRetail retail;
    scene::write_art(retail);
    TestApp t;
    EXPECT_TRUE(scene::load_font(t.app()));
    EXPECT_TRUE(scene::load_font(t.app(), 5));
    retail.attach(t.app());
    scene::dress_glue(t.app());
    t->mp.games = {game("Ridge run", 2, 5), game("Second")};
    t->mp.game_sel = 0;
    t->mp.provider_sel = 0;
    mpl::Lobby l = four_slots();
    // Gives the host a race and a colour, so that the picture has a filled row beside the computer
    // and the guest, where the other tests keep the unselected one.
    l.slots[0].race = mpl::LobbyRace::Vare;
    l.slots[0].color = 15;
    t->mp.lobby = l;
    MapInfo info;
    info.width = 96;
    info.height = 64;
    // The preview starts empty and gets one pixel per step, row by row. Its value depends on the
    // column and the row, so a preview that is flipped or shifted changes the hash.
    for (std::uint32_t i = 0; i < MAP_PREVIEW_SIZE * MAP_PREVIEW_SIZE; ++i)
        info.minimap.push_back((i % MAP_PREVIEW_SIZE) * 2 << 8 | (i / MAP_PREVIEW_SIZE) * 2);
    info.resources = {{640, 512}, {2400, 1500}};
    info.starts = {{300, 0, 300}, {2800, 1, 1700}};
    t->mp.map_info = info;  // the lobby's map, index 0, already built
    t->mp.chat = {"Host: hello", "Guest: ready"};
    t->mp.chat_input = "gl";
    t->mp.hover = std::pair{MpTarget::Occupant, std::uint64_t{1}};
    t->menu_at = 0;
    // draw_menu takes the screen from here, where the frame helper hands it to draw_mp. The golden
    // frames therefore cover the whole path the program uses to show a menu.
    t->menu_screen = screen;
    Framebuffer fb(1280, 720);
    t->draw_menu(fb, t.clock().now());
    // Each screen has a file name of its own, so one run leaves all three pictures side by side. A
    // failed write is ignored and does not affect the hash.
    if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
        (void)fb.write_bmp(std::filesystem::path(dir) / (name + ".bmp"));
    return vornakel::to_hex(vornakel::sha256(fb.bmp_bytes()));
}

// A change of any of these is a change of what the player sees: look at the frames
// (VK_GOLDEN_DIR=folder writes them) before updating.
TEST(MpGolden, ConnectionGamesAndLobbyFrames) {
    EXPECT_EQ(golden(menu::Connection{}, "mp-connection"),
              "df50ee8a374b2271e048b1e6e1af38db1932f9bfc13f8d0222ef01a953ea61d0");
    EXPECT_EQ(golden(menu::Games{}, "mp-games"),
              "0ac1ce4f49ef1ebb4680ea53b9305a2e9ad8026321654e338e58b9dee24c2249");
    EXPECT_EQ(golden(menu::MpLobby{}, "mp-lobby"),
              "6c761d249191be134e62aca3f24dc06b77a5dac044810cd7c3ef05b9e873f006");
}

}  // namespace
}  // namespace qm_view
