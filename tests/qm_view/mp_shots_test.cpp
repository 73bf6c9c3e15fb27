// The multiplayer reference scenes: the state each scene name sets up (Create Game choices and
// lists, the lobby's slots, observers, chat and countdown, the game run of the score scenes) and
// what is drawn.
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "fixtures/reference_maps.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;
namespace ref = vornakel::fixtures::reference;
using vornakel::Framebuffer;

template <class S>
bool on(const App& app) {
    return std::holds_alternative<S>(app.menu_screen);
}

struct ShotApp {
    testing_app::SessionApp s;
    App& app = s.app;
    Clock::time_point t = Clock::time_point{} + 1000h;
    std::size_t bottleneck, trappers, meadows;
    explicit ShotApp(bool with_maps = true) {
        app.clock_source = [this] { return t; };
        if (!with_maps)
            return;
        bottleneck = s.add_map("Bottleneck.chk", ref::two_player_map(), "Bottleneck");
        s.add_map("Aa.chk", ref::two_player_map(), "Aa");
        meadows = s.add_map("Red meadows.chk", ref::two_player_map(), "Red meadows");
        trappers = s.add_map("The Trappers.chk", ref::trappers_map(), "The Trappers");
        app.maps[trappers].players = 8;
        app.map_index = 1;
    }
    Framebuffer shot(std::string_view name) {
        Framebuffer fb(640, 480);
        app.mp_shot(name, fb);
        return fb;
    }
};

std::optional<MpTarget> open_list(const App& app) {
    return app.mp.open_drop ? std::optional{app.mp.open_drop->kind} : std::nullopt;
}

TEST(MpShots, CreateGameScenesChooseTypeMapSplitAndList) {
    struct Case {
        std::string_view name;
        std::uint8_t type;
        std::pair<std::uint8_t, std::uint8_t> split;
        bool trappers_map;
        std::optional<MpTarget> list;
    };
    const Case cases[] = {
        {"mp-create-greed-open", 4, {2, 0}, false, MpTarget::Resources},
        {"mp-create-greed", 4, {2, 0}, false, std::nullopt},
        {"mp-create-slaughter-open", 5, {2, 0}, false, MpTarget::Minutes},
        {"mp-create-teamctf-open", 11, {2, 0}, false, MpTarget::Split},
        {"mp-create-ums-open", 8, {2, 0}, false, MpTarget::Type},
        {"mp-create--open", 12, {1, 1}, false, MpTarget::Type},
        {"mp-create-", 12, {1, 1}, false, std::nullopt},
        {"mp-create", 12, {1, 1}, false, std::nullopt},
        {"mp-create-elsewhere", 12, {1, 1}, false, std::nullopt},
        {"mp-create-open", 12, {1, 1}, false, std::nullopt},  // "open" is a suffix, not "-open"
        {"mp-create-trappers", 12, {4, 4}, true, std::nullopt},
        {"mp-create-trappers-open", 12, {4, 4}, true, MpTarget::Split},
    };
    for (const Case& c : cases) {
        ShotApp a;
        a.shot(c.name);
        EXPECT_TRUE(on<menu::MpCreate>(a.app)) << c.name;
        EXPECT_TRUE(a.app.menu_shown) << c.name;
        EXPECT_EQ(a.app.mp.create_type, c.type) << c.name;
        EXPECT_EQ(a.app.mp.create_split, std::optional{c.split}) << c.name;
        EXPECT_EQ(a.app.mp.create_map, std::optional{c.trappers_map ? a.trappers : a.bottleneck}) << c.name;
        EXPECT_EQ(open_list(a.app), c.list) << c.name;
    }
    // The trappers scene scrolls the list to the first "Red meadows" row (with rows below it
    // to scroll over).
    ShotApp a;
    for (int i = 0; i < 20; ++i)
        a.s.add_map(fmt::format("Zz{:02}.chk", i), ref::two_player_map(), fmt::format("Zz{:02}", i));
    a.shot("mp-create-trappers");
    const auto rows = a.app.mp_map_rows();
    ASSERT_LT(a.app.mp.create_top, rows.size());
    EXPECT_EQ(rows[a.app.mp.create_top].kind, ClassicRow::Kind::Map);
    EXPECT_EQ(rows[a.app.mp.create_top].map, a.meadows) << a.app.mp.create_top << " of " << rows.size();
    ShotApp b;
    b.shot("mp-create-greed");
    EXPECT_EQ(b.app.mp.create_top, 0u);
}

TEST(MpShots, TheLobbyScenesSeatTheHostComputersAndObservers) {
    {
        ShotApp a;
        a.shot("mp-lobby");
        ASSERT_TRUE(on<menu::MpLobby>(a.app));
        ASSERT_TRUE(a.app.mp.lobby);
        const mpl::Lobby& l = *a.app.mp.lobby;
        EXPECT_EQ(l.slots.size(), 8u);  // the Top vs Bottom map of the 8-player entry
        EXPECT_EQ(a.app.mp.lobby_map, a.trappers);
        EXPECT_TRUE(l.slots[0].occupant.is_human(0));
        EXPECT_EQ(l.slots[0].race, mpl::LobbyRace::Unselected);
        for (std::size_t i = 1; i < l.slots.size(); ++i)
            EXPECT_EQ(l.slots[i].occupant.kind, mpl::Occupant::Kind::Open) << i;
        EXPECT_EQ(open_list(a.app), std::optional{MpTarget::Race});
        EXPECT_EQ(a.app.mp.open_drop->index, 0u);
        EXPECT_EQ(a.app.mp.chat, (std::vector<std::string>{"Availability set to offline."}));
        EXPECT_FALSE(a.app.mp.countdown_since);
    }
    {
        ShotApp a;
        a.shot("mp-lobby-color");
        const mpl::Lobby& l = *a.app.mp.lobby;
        EXPECT_EQ(l.slots[0].race, mpl::LobbyRace::Random);
        for (std::size_t i = 1; i < l.slots.size(); ++i) {
            EXPECT_EQ(l.slots[i].occupant.kind, mpl::Occupant::Kind::Computer) << i;
            EXPECT_EQ(l.slots[i].race, mpl::LobbyRace::Random) << i;
        }
        for (const auto& o : l.observers)
            EXPECT_EQ(o.kind, mpl::Occupant::Kind::Open);
        EXPECT_EQ(open_list(a.app), std::optional{MpTarget::Colour});
    }
    {
        ShotApp a;
        a.shot("mp-observe");
        const mpl::Lobby& l = *a.app.mp.lobby;
        EXPECT_TRUE(l.observer_of_peer(0));
        EXPECT_EQ(l.slots[0].occupant.kind, mpl::Occupant::Kind::Computer);
        EXPECT_EQ(l.slots[0].race, mpl::LobbyRace::Random);
        EXPECT_FALSE(open_list(a.app));
    }
    {
        ShotApp a;
        a.shot("mp-countdown");
        EXPECT_EQ(a.app.mp.countdown_since, std::optional{a.t - 2300ms});
        ASSERT_EQ(a.app.mp.chat.size(), 2u);
        EXPECT_EQ(a.app.mp.chat[1], a.app.mp.lobby->game_name + ": hola");
    }
}

TEST(MpShots, TheScoreScenesRunTheMatchAndSetTheResult) {
    for (const std::string_view name : {"score-victory", "score-defeat"}) {
        ShotApp a;
        a.app.stub_calls.clear();
        const Framebuffer fb = a.shot(name);
        EXPECT_EQ(a.app.world.tick, 1857u) << name;
        EXPECT_EQ(a.app.game_result, std::optional{name == "score-victory"}) << name;
        EXPECT_FALSE(a.app.menu_shown) << name;
        EXPECT_FALSE(a.app.simple_ais.empty()) << name;  // put back after the run
        EXPECT_NE(std::find(a.app.stub_calls.begin(), a.app.stub_calls.end(), "draw"), a.app.stub_calls.end());
    }
    ShotApp a;
    a.shot("mp-observe-game");
    EXPECT_EQ(a.app.world.tick, 2857u);
    EXPECT_FALSE(a.app.game_result);
}

TEST(MpShots, WithoutAPlayerMapALobbySceneDrawsNothing) {
    for (const std::string_view name : {"mp-lobby", "score-victory", "mp-anything"}) {
        ShotApp a(false);
        Framebuffer fb(64, 48);
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0x123456u);
        a.app.stub_calls.clear();
        a.app.mp_shot(name, fb);
        EXPECT_TRUE(std::all_of(fb.pixels.begin(), fb.pixels.end(), [](std::uint32_t p) { return p == 0x123456u; }))
            << name;
        EXPECT_EQ(a.app.stub_calls, (std::vector<std::string>{"mp_shot " + std::string(name)})) << name;
        EXPECT_FALSE(a.app.mp.lobby) << name;
    }
    // A map that cannot be parsed gives no information either.
    ShotApp b(false);
    b.s.add_map("broken.chk", vornakel::Bytes{1, 2, 3}, "The Trappers");
    Framebuffer fb(64, 48);
    b.app.mp_shot("mp-lobby", fb);
    EXPECT_FALSE(b.app.mp.lobby);
}

TEST(MpShots, BothConnectionNamesGiveTheSamePicture) {
    ShotApp a, b;
    a.app.mp.provider_sel = 3;
    a.app.mp.registry_from_mp = true;
    const Framebuffer one = a.shot("mp-connection");
    const Framebuffer two = b.shot("mp-connection-lan");
    EXPECT_TRUE(on<menu::Connection>(a.app));
    EXPECT_EQ(a.app.mp.provider_sel, 0u);
    EXPECT_FALSE(a.app.mp.provider_selected_at);
    EXPECT_FALSE(a.app.mp.registry_from_mp);
    EXPECT_EQ(one.pixels, two.pixels);

    ShotApp c;
    c.shot("mp-games");
    EXPECT_TRUE(on<menu::Games>(c.app));
    EXPECT_EQ(c.app.map_index, c.trappers);  // the common start's map
    ShotApp d;
    d.shot("mp-creating");
    EXPECT_EQ(d.app.mp.creating_since, std::optional{d.t});
    EXPECT_EQ(d.app.mp.create_type, 12);
}

}  // namespace
}  // namespace qm_view
