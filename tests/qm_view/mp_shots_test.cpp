// The multiplayer reference scenes: the state each scene name sets up (Create Game choices and
// lists, the lobby's slots, observers, chat and countdown, the game run of the score scenes) and
// what is drawn.
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>

#include "core/files.hpp"
#include "fixtures/calibration.hpp"
#include "fixtures/install.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/reference_maps.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;
namespace ref = vornakel::fixtures::reference;
using vornakel::Framebuffer;

// Compares only which alternative the menu_screen variant holds, so two screens of the same type
// with different contents both match.
template <class S>
bool on(const App& app) {
    return std::holds_alternative<S>(app.menu_screen);
}

// Gives a scene test an app with a clock that stands still and, unless told otherwise, a known map
// list. The member order matters: app is a reference into s, so s has to be built first. The clock
// callback keeps a pointer to this object, so a copied or moved ShotApp would leave its app
// reading the old object's time.
struct ShotApp {
    testing_app::SessionApp s;
    App& app = s.app;
    // A thousand hours past the clock's zero, so scenes can set start times in the past (the
    // countdown uses t - 2300ms) without going below it.
    Clock::time_point t = Clock::time_point{} + 1000h;
    // Entries in the map list as add_map returned them. They are set only when the constructor
    // runs with maps, so a test that passes false must not read them.
    std::size_t bottleneck, trappers, meadows;
    explicit ShotApp(bool with_maps = true) {
        // Reads t at each call rather than copying it, so the app sees one fixed instant and start
        // times can be compared exactly.
        app.clock_source = [this] { return t; };
        if (!with_maps)
            return;
        bottleneck = s.add_map("Bottleneck.chk", ref::two_player_map(), "Bottleneck");
        s.add_map("Aa.chk", ref::two_player_map(), "Aa");
        meadows = s.add_map("Red meadows.chk", ref::two_player_map(), "Red meadows");
        trappers = s.add_map("The Trappers.chk", ref::trappers_map(), "The Trappers");
        // Raises the player count of the list entry only; the map bytes stay as they were. The
        // lobby test relies on this entry to get its eight slots.
        app.maps[trappers].players = 8;
        app.map_index = 1;
    }
    Framebuffer shot(std::string_view name) {
        Framebuffer fb(640, 480);
        app.mp_shot(name, fb);
        return fb;
    }
};

// Keeps only the kind of the open list and drops its index. A test that cares which slot the list
// belongs to has to look at open_drop->index itself.
std::optional<MpTarget> open_list(const App& app) {
    return app.mp.open_drop ? std::optional{app.mp.open_drop->kind} : std::nullopt;
}

TEST(MpShots, CreateGameScenesChooseTypeMapSplitAndList) {
    // What one scene name must leave behind. An empty list means that no drop-down may be open,
    // and trappers_map picks which of the two map entries create_map must name.
    struct Case {
        std::string_view name;
        std::uint8_t type;
        std::pair<std::uint8_t, std::uint8_t> split;
        bool trappers_map;
        std::optional<MpTarget> list;
    };
    // The names read as "mp-create-", a word, then an optional "-open" that opens the list
    // belonging to that word. An unknown or empty word falls back to type 12 with a {1, 1} split
    // on Bottleneck. So "mp-create--open" has an empty word and opens the Type list, while
    // "mp-create-elsewhere" gives the same state with no list.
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
        // A new app for each name, so that a value left by the previous scene cannot satisfy this
        // one.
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
    // The padded numbers give Zz00 to Zz19, which sort after the fixture's other map names in text
    // order as well as by number.
    for (int i = 0; i < 20; ++i)
        a.s.add_map(fmt::format("Zz{:02}.chk", i), ref::two_player_map(), fmt::format("Zz{:02}", i));
    a.shot("mp-create-trappers");
    const auto rows = a.app.mp_map_rows();
    // Stops the test before create_top is used as an index into rows.
    ASSERT_LT(a.app.mp.create_top, rows.size());
    EXPECT_EQ(rows[a.app.mp.create_top].kind, ClassicRow::Kind::Map);
    EXPECT_EQ(rows[a.app.mp.create_top].map, a.meadows) << a.app.mp.create_top << " of " << rows.size();
    // Another scene leaves the list at its top, so the scrolling belongs to the trappers scene and
    // is not done for every Create Game picture.
    ShotApp b;
    b.shot("mp-create-greed");
    EXPECT_EQ(b.app.mp.create_top, 0u);
}

TEST(MpShots, TheLobbyScenesSeatTheHostComputersAndObservers) {
    {
        ShotApp a;
        a.shot("mp-lobby");
        // These two checks must stop the test on failure, because the lobby is dereferenced
        // straight after them.
        ASSERT_TRUE(on<menu::MpLobby>(a.app));
        ASSERT_TRUE(a.app.mp.lobby);
        const mpl::Lobby& l = *a.app.mp.lobby;
        EXPECT_EQ(l.slots.size(), 8u);  // the Top vs Bottom map of the 8-player entry
        EXPECT_EQ(a.app.mp.lobby_map, a.trappers);
        EXPECT_TRUE(l.slots[0].occupant.is_human(0));
        EXPECT_EQ(l.slots[0].race, mpl::LobbyRace::Unselected);
        // Starts at 1 because slot 0 is the host's, checked above.
        for (std::size_t i = 1; i < l.slots.size(); ++i)
            EXPECT_EQ(l.slots[i].occupant.kind, mpl::Occupant::Kind::Open) << i;
        EXPECT_EQ(open_list(a.app), std::optional{MpTarget::Race});
        // open_list drops the index, so this checks separately that the race list hangs on the
        // host's slot.
        EXPECT_EQ(a.app.mp.open_drop->index, 0u);
        EXPECT_EQ(a.app.mp.chat, (std::vector<std::string>{"Availability set to offline."}));
        EXPECT_FALSE(a.app.mp.countdown_since);
    }
    {
        ShotApp a;
        a.shot("mp-lobby-color");
        const mpl::Lobby& l = *a.app.mp.lobby;
        // Unlike "mp-lobby", where the host's race is still Unselected, this scene has a race set
        // in every slot and a computer in each slot after the host's.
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
        // The host, peer 0, sits in an observer place here, which is why slot 0 can hold a
        // computer while the other scenes show the host in it.
        EXPECT_TRUE(l.observer_of_peer(0));
        EXPECT_EQ(l.slots[0].occupant.kind, mpl::Occupant::Kind::Computer);
        EXPECT_EQ(l.slots[0].race, mpl::LobbyRace::Random);
        EXPECT_FALSE(open_list(a.app));
    }
    {
        ShotApp a;
        a.shot("mp-countdown");
        // The countdown starts 2.3 seconds before the fixed clock, so the picture catches it part
        // way through and comes out the same on every run.
        EXPECT_EQ(a.app.mp.countdown_since, std::optional{a.t - 2300ms});
        ASSERT_EQ(a.app.mp.chat.size(), 2u);
        // The line is built from the lobby's game name rather than a fixed text, so changing the
        // scene's game name does not break this check.
        EXPECT_EQ(a.app.mp.chat[1], a.app.mp.lobby->game_name + ": hola");
    }
}

TEST(MpShots, TheScoreScenesRunTheMatchAndSetTheResult) {
    for (const std::string_view name : {"score-victory", "score-defeat"}) {
        ShotApp a;
        // Drops whatever building the app recorded, so a "draw" found below can only come from the
        // shot.
        a.app.stub_calls.clear();
        const Framebuffer fb = a.shot(name);
        EXPECT_EQ(a.app.world.tick, 1857u) << name;
        // The result is an optional bool: defeat must be a present false, which is different from
        // having no result at all.
        EXPECT_EQ(a.app.game_result, std::optional{name == "score-victory"}) << name;
        EXPECT_FALSE(a.app.menu_shown) << name;
        EXPECT_FALSE(a.app.simple_ais.empty()) << name;  // put back after the run
        EXPECT_NE(std::find(a.app.stub_calls.begin(), a.app.stub_calls.end(), "draw"), a.app.stub_calls.end());
    }
    ShotApp a;
    a.shot("mp-observe-game");
    // The observed game runs 1000 ticks further than the score scenes (2857 against 1857) and ends
    // without a result.
    EXPECT_EQ(a.app.world.tick, 2857u);
    EXPECT_FALSE(a.app.game_result);
}

TEST(MpShots, WithoutAPlayerMapALobbySceneDrawsNothing) {
    // The names cover a lobby scene, a score scene and a word that names no scene; with no map to
    // play on, the three must behave alike.
    for (const std::string_view name : {"mp-lobby", "score-victory", "mp-anything"}) {
        ShotApp a(false);
        Framebuffer fb(64, 48);
        // A marker colour over the whole buffer, so drawing even one pixel in another colour shows
        // up below.
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0x123456u);
        a.app.stub_calls.clear();
        a.app.mp_shot(name, fb);
        EXPECT_TRUE(std::all_of(fb.pixels.begin(), fb.pixels.end(), [](std::uint32_t p) { return p == 0x123456u; }))
            << name;
        // Comparing the whole list proves more than a search would: the request itself is recorded
        // and no "draw" follows it.
        EXPECT_EQ(a.app.stub_calls, (std::vector<std::string>{"mp_shot " + std::string(name)})) << name;
        EXPECT_FALSE(a.app.mp.lobby) << name;
    }
    // A map that cannot be parsed gives no information either.
    ShotApp b(false);
    // The entry carries the expected map name but only three bytes of content, so the scene finds
    // the entry and fails when it reads the map.
    b.s.add_map("broken.chk", vornakel::Bytes{1, 2, 3}, "The Trappers");
    Framebuffer fb(64, 48);
    b.app.mp_shot("mp-lobby", fb);
    EXPECT_FALSE(b.app.mp.lobby);
}

TEST(MpShots, BothConnectionNamesGiveTheSamePicture) {
    // The first app gets leftovers from earlier use and the second stays fresh. Equal pictures
    // then show both that the two names mean the same scene and that the scene resets what it
    // draws from.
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
    // Equality with t works because the clock does not move between the shot and this check.
    EXPECT_EQ(d.app.mp.creating_since, std::optional{d.t});
    EXPECT_EQ(d.app.mp.create_type, 12);
}

}  // namespace
}  // namespace qm_view

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;

// The 24-bit pixels of a bottom-up BMP as 0x00RRGGBB, rows from the top.
std::vector<std::uint32_t> bmp_pixels(const vornakel::Bytes& b, std::uint32_t w, std::uint32_t h) {
    // Joins four bytes, lowest first. The at() calls throw on a file that is cut short instead of
    // reading past its end.
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t{b.at(at)} | std::uint32_t{b.at(at + 1)} << 8 | std::uint32_t{b.at(at + 2)} << 16 |
               std::uint32_t{b.at(at + 3)} << 24;
    };
    std::vector<std::uint32_t> out;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // The pixel data begins at the offset stored at byte 10. Row h - 1 - y turns the
            // bottom-up order round, and each row is padded to a multiple of four bytes: a width
            // of 3 needs 9 bytes and takes 12, a width of 640 needs 1920 and has no padding.
            const std::size_t at = u32(10) + std::size_t{h - 1 - y} * ((std::size_t{w} * 3 + 3) / 4 * 4) + std::size_t{x} * 3;
            // A pixel is stored as blue, green, red, so the first byte lands in the low eight
            // bits.
            out.push_back(b.at(at) | std::uint32_t{b.at(at + 1)} << 8 | std::uint32_t{b.at(at + 2)} << 16);
        }
    return out;
}

// An unset variable becomes "NAME=" with an empty value, because appending a null pointer to a
// string is undefined.
std::string env_entry(const char* name) {
    const char* v = std::getenv(name);
    return std::string(name) + "=" + (v ? v : "");
}

TEST(MpShotsProgram, TheLobbyShotIsWrittenAndCalibratedUnlessRaw) {
    fixtures::TempDir dir;
    fixtures::write_fixture_install(dir.path() / "install");
    const auto write = [&](const fs::path& p, const vornakel::Bytes& bytes) {
        // An ofstream does not create directories, so the parents must exist before the file is
        // opened.
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    };
    write(dir.path() / "cache" / "maps" / "The Trappers.chk", fixtures::simple_chk(ref::trappers_map()));
    write(dir.path() / "cache" / "maps" / "Bottleneck.chk", fixtures::simple_chk(ref::two_player_map()));
    fs::create_directories(dir.path() / "work");
    fs::create_directories(dir.path() / "scratch");
    constexpr std::uint32_t W = 640, H = 360;
    // Red up past 255, green down past 0, blue by a pattern: the picture's blue must show through.
    fixtures::VkalFile cal;
    cal.kind = 2;
    cal.width = W;
    cal.height = H;
    // One red, green, blue triple per pixel in row order from the top, the same order bmp_pixels
    // returns. Blue gets 9 on each seventh pixel, so samples applied in a shifted or flipped order
    // would not match the check at the end.
    for (std::uint32_t i = 0; i < W * H; ++i)
        cal.samples.insert(cal.samples.end(), {300, -300, static_cast<std::int16_t>(i % 7 == 0 ? 9 : 0)});
    fixtures::write_vkal(dir.path() / "cal", "130637", cal);

    // Runs the program once and returns its pixels with its error output. Each name gets its own
    // output file, so a run cannot be judged by an earlier run's picture.
    const auto shot = [&](const std::string& name, std::vector<std::string> extra) {
        const fs::path out = dir.path() / (name + ".bmp");
        // HOME points into the temporary directory, which keeps the run apart from the home of
        // whoever runs the tests.
        std::vector<std::string> env = {"HOME=" + dir.path().string(), "QM_NO_AUDIO=1", env_entry("TMPDIR"),
                                        "VK_PROFILE=1", "VK_CALIBRATION_DIR=" + (dir.path() / "cal").string()};
        env.insert(env.end(), extra.begin(), extra.end());
        const auto r = fixtures::run_program(
            fs::path(VK_BINARY_DIR) / "qm_view",
            {"--install", (dir.path() / "install").string(), "--cache", (dir.path() / "cache").string(), "--shot",
             out.string(), "--shot-screen", "mp-lobby", "--width", std::to_string(W), "--height", std::to_string(H)},
            env, dir.path() / "work", dir.path() / "scratch");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("screenshot: " + out.string()), std::string::npos) << r.err;
        const auto bytes = vornakel::read_file(out);
        // A non-fatal check, since the ASSERT macros cannot be used in a function that returns a
        // value. An unreadable file yields no pixels and is stopped by the size checks below.
        EXPECT_TRUE(bytes) << name;
        return std::pair{bytes ? bmp_pixels(*bytes, W, H) : std::vector<std::uint32_t>{}, r.err};
    };
    const auto [plain, plain_err] = shot("plain", {});
    const auto [calibrated, cal_err] = shot("calibrated", {"VK_CALIBRATED_CAPTURE=130637"});
    // Both variables are set here, so this run shows that the raw switch wins over the calibration
    // key.
    const auto [raw, raw_err] = shot("raw", {"VK_CALIBRATED_CAPTURE=130637", "VK_RAW_RENDER=1"});
    // Has to pass before plain.front() is used below, which needs at least one pixel.
    ASSERT_EQ(plain.size(), std::size_t{W} * H);
    EXPECT_NE(plain_err.find("calibration: no key"), std::string::npos) << plain_err;
    EXPECT_NE(cal_err.find("calibration 130637: 640x360"), std::string::npos) << cal_err;
    EXPECT_EQ(raw_err.find("calibration 130637"), std::string::npos) << raw_err;
    // The lobby was drawn: the picture is not one colour.
    EXPECT_NE(std::count(plain.begin(), plain.end(), plain.front()), static_cast<std::ptrdiff_t>(plain.size()));
    EXPECT_EQ(raw, plain);
    ASSERT_EQ(calibrated.size(), plain.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Red saturates at 255 and green at 0, so only blue still depends on the picture. A plain
        // 0x204050 becomes 0xFF0059 at i = 7 and 0xFF0050 at i = 8; a blue of 250 plus 9 is held
        // at 255.
        const std::uint32_t blue = std::min<std::uint32_t>((plain[i] & 0xFF) + (i % 7 == 0 ? 9 : 0), 255);
        // Counts mismatches so that a failure reports one number, not up to 230400 lines.
        wrong += calibrated[i] != (0xFF0000u | blue);
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace qm_view
