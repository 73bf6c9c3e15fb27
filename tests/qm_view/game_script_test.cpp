// Game scripts: the key names, the splitting of steps and words with the argument reader, the
// debug form, the click routine and the frames each pointer and click step gives the game screen,
// and whole runs with their output folder, logs and exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "cargo_slots.hpp"
#include "core/files.hpp"
#include "debug_form.hpp"
#include "fixtures/session_maps.hpp"
#include "fixtures/temp_dir.hpp"
#include "game_input_fixture.hpp"
#include "game_script.hpp"
#include "headless.hpp"
#include "hud.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace gs = game_script;
using gs::Point;
using panewick::Key;
using testing_app::DROPSHIP;
using testing_app::FAB;
using testing_app::MARINE;
using vornakel::Env;
using vornakel::Framebuffer;
using vornakel::ui::Rect;

std::string read_text(const fs::path& path) {
    const auto bytes = vornakel::read_file(path);
    // An unreadable file becomes "<missing>" and so never compares equal to an empty one.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

// The log with each row's state summary cut off after its tab; the header stays.
std::string without_states(const std::string& log) {
    // A text without any line break is all header: `at` then equals the size and the loop is
    // skipped.
    std::size_t at = std::min(log.find('\n'), log.size());
    std::string out = log.substr(0, at);
    if (at < log.size()) out += '\n', ++at;
    while (at < log.size()) {
        std::size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        const std::string row = log.substr(at, end - at);
        const std::size_t first = row.find('\t');
        const std::size_t second = first == std::string::npos ? first : row.find('\t', first + 1);
        // The row is kept up to and including its second tab, so "2\tfrob\tcamera=..." becomes
        // "2\tfrob\t". A line with fewer than two tabs is kept whole. Rows are told apart by line
        // breaks, so this suits only logs whose steps contain none.
        out += (second == std::string::npos ? row : row.substr(0, second + 1)) + "\n";
        at = end + 1;
    }
    return out;
}

// Counts line breaks, so a last line that is not ended by one is not included.
std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// 10 digits, 26 capital letters and 13 words make 49 names. They stand for 47 keys, since Enter
// and Return share 69, and Esc and Escape share 70.
TEST(ScriptKey, TheFortyNineNamesAndNothingElse) {
    std::map<std::string, int> named;
    // Digits take the codes 0 to 9 and letters go on from 10, so "A" is 10 and "Z" is 35.
    for (int d = 0; d <= 9; ++d) named[std::string(1, static_cast<char>('0' + d))] = d;
    for (int l = 0; l < 26; ++l) named[std::string(1, static_cast<char>('A' + l))] = 10 + l;
    const std::pair<const char*, int> words[] = {{"F10", 45},   {"Down", 51},   {"Left", 52},   {"Right", 53},
                                                 {"Up", 54},    {"Delete", 67}, {"Enter", 69},  {"Return", 69},
                                                 {"Esc", 70},   {"Escape", 70}, {"Home", 71},   {"Space", 77},
                                                 {"Tab", 78}};
    for (const auto& [name, code] : words) named[name] = code;
    // The map would silently merge a name entered twice; the count catches that before the codes
    // are compared.
    ASSERT_EQ(named.size(), 49u);
    for (const auto& [name, code] : named) EXPECT_EQ(static_cast<int>(script_key(name)), code) << name;
    // Near misses of the real names: wrong case, a blank before or after, function keys other than
    // F10. Each must give 106, the number of Key::Unknown, since names are neither trimmed nor
    // folded.
    for (const char* name : {"a", "10", "F1", "F9", "F11", "F12", "ESC", "escape", "enter", "Escape ", " A", "",
                             "Backspace", "End", "PageUp", "LeftShift", "z", "Ret"})
        EXPECT_EQ(static_cast<int>(script_key(name)), 106) << '"' << name << '"';
    EXPECT_EQ(Key::Unknown, script_key("x"));
}

TEST(GameScriptText, StepsAreCutAtCommasAndTrimmedWordsAtColonsAndNotTrimmed) {
    using V = std::vector<std::string_view>;
    // An empty script still holds one empty step, and a trailing comma adds another, so the number
    // of steps is always the number of commas plus one.
    EXPECT_EQ(gs::steps_of(""), V{""});
    EXPECT_EQ(gs::steps_of("move:1:2,"), (V{"move:1:2", ""}));
    EXPECT_EQ(gs::steps_of(" click:1:2 ,\t\nkey:A\n"), (V{"click:1:2", "key:A"}));
    // Only the ends of a step are trimmed; a line break inside one stays part of its text.
    EXPECT_EQ(gs::steps_of("click:1\n2,,x"), (V{"click:1\n2", "", "x"}));
    // Unicode white space counts (a no-break space around the step).
    EXPECT_EQ(gs::steps_of("\u00a0move\u00a0"), V{"move"});
    // The blank before 10 survives the cut. The argument reader then rejects " 10" and gives 0, so
    // a blank after a colon changes the meaning of a step.
    EXPECT_EQ(gs::words_of("click: 10:20"), (V{"click", " 10", "20"}));
    EXPECT_EQ(gs::words_of(""), V{""});
    EXPECT_EQ(gs::words_of("a::"), (V{"a", "", ""}));
}

// The whole word has to be a number: one leading sign and decimal digits, nothing else. Values
// beyond 32 bits give 0 and are not held at the limit, so 2147483647 is read as it stands and
// 2147483648 becomes 0.
TEST(GameScriptText, TheArgumentReaderTakesSigned32BitDecimalsAndGivesZeroForTheRest) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"+5", 5},          {"-3", -3},         {"10", 10},       {" 10", 0},  {"10 ", 0},   {"99999999999", 0},
        {"2147483647", 2147483647}, {"-2147483648", -2147483648}, {"2147483648", 0}, {"-2147483649", 0},
        {"-", 0},           {"+", 0},           {"", 0},          {"+-5", 0},  {"--5", 0},   {"0x10", 0},
        {"1e3", 0},         {"٣", 0},           {"007", 7},       {"-0", 0},
    };
    for (const auto& [word, value] : cases) {
        const std::vector<std::string_view> words{"click", word};
        EXPECT_EQ(gs::int_word(words, 1), value) << '"' << word << '"';
    }
    const std::vector<std::string_view> one{"click", "5"};
    // Index 0 is the step's own name, so arguments start at 1. A missing argument reads as 0, or
    // as an empty name, and steps need no separate check of the word count.
    EXPECT_EQ(gs::int_word(one, 1), 5);
    EXPECT_EQ(gs::int_word(one, 2), 0);  // missing
    EXPECT_EQ(gs::name_word(one), "5");
    EXPECT_EQ(gs::name_word(std::vector<std::string_view>{"click-unit"}), "");
}

TEST(DebugForm, QuotesEscapeControlsAndTheRestFollowsTheValueForms) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", R"("")"},
        {"frob", R"("frob")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"t\tr\rn\n", R"("t\tr\rn\n")"},
        {std::string_view("\0\x1b\x7f", 3), R"("\u{0}\u{1b}\u{7f}")"},
        {"\u0085x\u00e9", "\"\\u{85}x\u00e9\""},
        {"\xff!", "\"\uFFFD!\""},
        {"it's", R"("it's")"},
    };
    for (const auto& [text, form] : cases) EXPECT_EQ(debug_form::quoted(text), form) << text;

    namespace df = debug_form;
    EXPECT_EQ(df::optional(std::optional<int>{}), "None");
    EXPECT_EQ(df::optional(std::optional<std::uint16_t>{7}), "Some(7)");
    // A string inside another form is quoted and escaped as it would be alone, so its line break
    // cannot split a log row.
    EXPECT_EQ(df::optional(std::optional<std::string>{"a\n"}), R"(Some("a\n"))");
    // The second argument formats the contained value, for types that need a form of their own.
    EXPECT_EQ(df::optional(std::optional<std::pair<int, int>>{{3, -4}}, [](auto p) { return df::pair(p); }),
              "Some((3, -4))");
    EXPECT_EQ(df::list(std::vector<int>{}), "[]");
    EXPECT_EQ(df::list(std::vector<bool>{true, false}), "[true, false]");
    // Bytes must print as numbers; sent to a stream as they are, 200 and 1 would come out as
    // characters.
    EXPECT_EQ(df::list(std::vector<std::uint8_t>{200, 1}), "[200, 1]");
    EXPECT_EQ(df::variant("Idle"), "Idle");
    // Field values arrive as finished text, which is why "1" appears without quotes. Values that
    // are not text yet go through df::value first.
    EXPECT_EQ(df::variant("Move", {{"x", "1"}, {"y", df::value(-2)}}), "Move { x: 1, y: -2 }");
    EXPECT_EQ(df::pair(std::pair<std::string, bool>{"p", true}), R"(("p", true))");
}

// A run around the input tests' match on a 1280 x 720 frame; each frame the game screen is given
// is recorded, and the drawing is counted instead of done.
struct ScriptScene {
    // `run` is declared last since it is handed the app, the frame buffer, the folder path and
    // `err`, and members are built in declaration order. The callback and the probe capture
    // `this`, so the scene must not move.
    explicit ScriptScene(const std::vector<testing_app::Placed>& units = {}, std::uint32_t w = 1280,
                         std::uint32_t h = 720)
        : scene(units), fb(w, h), run(scene.app(), fb, dir.path(), err, [this](App&, Framebuffer&) { ++draws; }) {
        app().game_input_probe = [this](const GameInput& in) { frames.push_back(in); };
        // Fits the app's view to the frame before the first step: at 1280 x 720 this gives the
        // 853-pixel view that the mapped-point tests rely on.
        app().update_view(w, h);
    }
    App& app() { return scene.app(); }
    // Frames, messages and draws pile up over several steps here; a test that wants those of one
    // step calls clear() first. Every step is logged under number 0.
    void step(std::string_view text) { run.step(0, text); }
    // Empties only the frames and the messages. The draw count, the step log and the run's pointer
    // carry over, and the click test depends on that for its total of 8 draws.
    void clear() {
        frames.clear();
        err.str("");
    }
    // The frames as (pointer, left, right, shift, ctrl).
    struct Seen {
        std::optional<Point> pointer;
        bool left, right, shift, ctrl;
        // Needed to compare whole lists of frames at once, so that an extra, missing or reordered
        // frame fails the test too.
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen() const {
        std::vector<Seen> out;
        for (const GameInput& in : frames) out.push_back({in.pointer, in.mouse_left, in.mouse_right, in.shift, in.ctrl});
        return out;
    }
    // The two frames of any click: the button goes down and comes up at the same point, with the
    // modifiers held in both. `right` moves the press to the other button, so the two are never
    // down together.
    static std::vector<Seen> clicked(Point p, bool right = false, bool shift = false, bool ctrl = false) {
        return {{p, !right, right, shift, ctrl}, {p, false, false, shift, ctrl}};
    }

    testing_app::InputScene scene;
    vornakel::fixtures::TempDir dir;
    std::ostringstream err;
    std::vector<GameInput> frames;
    std::uint64_t draws = 0;
    Framebuffer fb;
    gs::Run run;
};

void add_layout(App& app, const std::string& name, const std::vector<std::pair<std::uint32_t, vornakel::UiRect>>& controls) {
    // Console art is created only if there is none, so a second call adds its layout beside the
    // first. A layout of the same name is replaced.
    if (!app.console_art) app.console_art.emplace();
    vornakel::UiDialog d;
    d.name = name;
    // The dialog begins with one default-made control, so the listed ones sit from index 1 on and
    // are told apart by their ids.
    d.controls.push_back(vornakel::UiControl{});
    for (const auto& [id, r] : controls) {
        vornakel::UiControl c;
        c.id = id;
        c.abs_rect = r;
        d.controls.push_back(c);
    }
    app.console_art->layouts[name] = std::move(d);
}

TEST(GameScriptClick, ButtonDownThenUpAtThePointLessTheWindowOffset) {
    ScriptScene s;
    // A 1280 x 1000 request is cut to 720 rows, centred 140 rows down in the window.
    const FirstFrame first = first_frame(s.app(), testing_app::options_of({"--width", "1280", "--height", "1000"}),
                                         Env::from({}));
    EXPECT_EQ(first.frame.width, 1280u);
    EXPECT_EQ(first.frame.height, 720u);
    ASSERT_EQ(s.app().frame_offset, (Point{0, 140}));
    // Script points are window pixels, so 140 is taken off y: 300 becomes 160. A missing y reads
    // as 0 and ends at -140, and the unreadable " 10" gives x 0. Points outside the frame are
    // passed on without being clamped.
    const auto cases = std::vector<std::pair<const char*, std::vector<ScriptScene::Seen>>>{
        {"click:100:300", ScriptScene::clicked({100, 160})},
        {"shift-click:+5:-3", ScriptScene::clicked({5, -143}, false, true)},
        {"rclick:7", ScriptScene::clicked({7, -140}, true)},
        {"click: 10:20", ScriptScene::clicked({0, -120})},
    };
    for (const auto& [step, frames] : cases) {
        s.clear();
        s.step(step);
        EXPECT_EQ(s.seen(), frames) << step;
        // The script's pointer and the app's both stay at the clicked point, so later steps
        // without a point of their own start from there.
        EXPECT_EQ(s.run.pointer, frames.front().pointer) << step;
        EXPECT_EQ(s.app().pointer, frames.front().pointer) << step;
    }
    // Every frame is drawn.
    EXPECT_EQ(s.draws, 8u);
}

// A move gives one frame with no button, modifier or key, so it can only hover.
TEST(GameScriptPointer, MoveAndEdgeSetThePointerAndEdgeTheScrollDirection) {
    ScriptScene s;
    s.step("move:10:20");
    ASSERT_EQ(s.frames.size(), 1u);
    EXPECT_EQ(s.frames[0].pointer, (Point{10, 20}));
    EXPECT_FALSE(s.frames[0].mouse_left || s.frames[0].mouse_right || s.frames[0].shift || s.frames[0].ctrl);
    EXPECT_TRUE(s.frames[0].keys.empty());

    // Directions run clockwise from 0 at the top to 7 at the top left. The border is 2 pixels
    // wide: x 1 and 1278 still scroll, while 2 and 1277 do not. In a corner both sides count, so
    // (0, 0) gives 7 and not 0 or 6.
    const std::pair<const char*, std::optional<std::uint8_t>> cases[] = {
        {"edge:0:0", 7},       {"edge:640:0", 0},    {"edge:1279:0", 1},   {"edge:1278:360", 2},
        {"edge:1279:719", 3},  {"edge:640:718", 4},  {"edge:1:719", 5},    {"edge:1:360", 6},
        {"edge:640:360", std::nullopt},              {"edge:2:2", std::nullopt},
        {"edge:1277:717", std::nullopt},
    };
    for (const auto& [step, direction] : cases) {
        // An old direction is left in place on purpose: a point in the middle has to clear it, not
        // just leave it unset.
        s.app().edge_scroll = 5;
        s.clear();
        s.step(step);
        EXPECT_EQ(s.app().edge_scroll, direction) << step;
        ASSERT_EQ(s.frames.size(), 1u) << step;
        EXPECT_EQ(s.frames[0].pointer, s.run.pointer) << step;
    }
}

// The button goes down at the start, is still down at the end point and comes up there. Without
// the middle frame the game would never see the button held away from its start. The offset of 10
// comes off both y values, 20 to 10 and 210 to 200.
TEST(GameScriptPointer, DragSendsThreeFramesAndDragHoldLeavesTheButtonDown) {
    ScriptScene s;
    s.app().frame_offset = {0, 10};
    s.step("drag:10:20:200:210");
    const std::vector<ScriptScene::Seen> drag = {{Point{10, 10}, true, false, false, false},
                                                 {Point{200, 200}, true, false, false, false},
                                                 {Point{200, 200}, false, false, false, false}};
    EXPECT_EQ(s.seen(), drag);
    EXPECT_EQ(s.run.pointer, (Point{200, 200}));
    s.clear();
    s.step("drag-hold:10:20:200:210");
    // The hold form sends the first two of these frames only, so the app goes on treating the
    // button as down and a later step can look at the unfinished drag.
    EXPECT_EQ(s.seen(), std::vector<ScriptScene::Seen>(drag.begin(), drag.begin() + 2));
    EXPECT_TRUE(s.app().left_was_down);
}

TEST(GameScriptUnits, OnScreenUnitClicksAndTheSilentUnitFinders) {
    // Marines at (100, 100) and (400, 300), a fab at (300, 200); ids 1, 2, 3.
    ScriptScene s({{0, MARINE, 100, 100}, {1, MARINE, 400, 300}, {0, FAB, 300, 200}});
    // Taken before any step runs and used as the expected point for all three click forms, which
    // differ only in button and modifier.
    const auto marine = s.app().screen_point_of_unit("#1");
    ASSERT_TRUE(marine.has_value());
    // At (390, 100) marine 2 is about 200 pixels away and marine 1 is 290, so marine 2 wins. From
    // (250, 200) both lie 150 across and 100 down or up, which makes the tie. Without a name, the
    // newest of all units is the fab.
    const std::pair<const char*, std::vector<ScriptScene::Seen>> cases[] = {
        {"click-unit:#1", ScriptScene::clicked(*marine)},
        {"rclick-unit:#1", ScriptScene::clicked(*marine, true)},
        {"ctrl-click-unit:#1", ScriptScene::clicked(*marine, false, false, true)},
        {"click-unit", ScriptScene::clicked(*s.app().screen_point_of_unit(""))},
        // The newest marine is unit 2, whatever its owner; the one nearest (390, 100) is unit 2 too.
        {"click-newest:#1", ScriptScene::clicked(s.run.world_to_frame(400, 300))},
        {"click-newest", ScriptScene::clicked(s.run.world_to_frame(300, 200))},
        {"rclick-unit-at:#1:390:100", ScriptScene::clicked(s.run.world_to_frame(400, 300), true)},
        {"rclick-unit-at:#1:110:100", ScriptScene::clicked(s.run.world_to_frame(100, 100), true)},
        // A tie goes to the earlier unit.
        {"rclick-unit-at:#1:250:200", ScriptScene::clicked(s.run.world_to_frame(100, 100), true)},
    };
    for (const auto& [step, frames] : cases) {
        s.clear();
        s.step(step);
        EXPECT_EQ(s.seen(), frames) << step;
        EXPECT_EQ(s.err.str(), "") << step;
    }
    // The on-screen forms report a name they cannot find and send no frame, so nothing is clicked
    // at a stale pointer.
    for (const char* step : {"click-unit:x", "rclick-unit:x", "ctrl-click-unit:x"}) {
        s.clear();
        s.step(step);
        EXPECT_TRUE(s.frames.empty()) << step;
        EXPECT_EQ(s.err.str(), "game script: no on-screen unit named \"x\"\n") << step;
    }
    s.clear();
    s.step("click-unit:a\"b");
    EXPECT_EQ(s.err.str(), "game script: no on-screen unit named \"a\\\"b\"\n");
    // These two search the units of the World and stay silent when none fits; a script gets no
    // message from them, only the missing click.
    for (const char* step : {"click-newest:x", "rclick-unit-at:x:0:0"}) {
        s.clear();
        s.step(step);
        EXPECT_TRUE(s.frames.empty()) << step;
        EXPECT_EQ(s.err.str(), "") << step;
    }
    // Dead units are never clicked.
    s.app().world.unit(2)->alive = false;
    s.clear();
    // With marine 2 dead, the search falls back to marine 1 although its id is lower.
    s.step("click-newest:#1");
    EXPECT_EQ(s.seen(), ScriptScene::clicked(s.run.world_to_frame(100, 100)));
}

TEST(GameScriptMapped, WorldPointsMapThroughTheCameraAndTheViewScales) {
    ScriptScene s;
    // 1280 / 1.5 is 853.3, cut to 853. The true horizontal scale is therefore 1280 / 853, a little
    // over 1.5, and the expected x values below depend on that difference.
    ASSERT_EQ(s.app().view_size.first, 853);
    // kx = 1280 / 853, s = 1.5.
    s.step("click-world:1000:100");
    // The middle of the world pixel is mapped and the result cut: 1000.5 x 1280 / 853 = 1501.3
    // gives 1501, and 100.5 x 1.5 = 150.75 gives 150. Without the half pixel, x would come out as
    // 1500.
    EXPECT_EQ(s.seen(), ScriptScene::clicked({1501, 150}));
    s.clear();
    s.app().camera = {200, 50};  // (800.5 x 1280 / 853, 50.5 x 1.5)
    s.step("rclick-world:1000:100");
    EXPECT_EQ(s.seen(), ScriptScene::clicked({1201, 75}, true));
    // A point the step derives is already in frame pixels: the window offset is not taken off it.
    s.clear();
    s.app().camera = {0, 0};
    s.app().frame_offset = {0, 140};
    s.step("click-world:1000:100");
    EXPECT_EQ(s.seen(), ScriptScene::clicked({1501, 150}));
    // On a pillarboxed area the content's left edge is added.
    ScriptScene boxed;
    // The three values are set by hand and must agree with each other: 960 / 640 = 1.5 across
    // matches ui_scale. Then 10.5 x 1.5 = 15.75 is cut to 15, and 160 is added to x alone.
    boxed.app().game_rect = {160, 0, 960, 720};
    boxed.app().view_size = {640, 345};
    boxed.app().ui_scale = 1.5f;
    boxed.step("click-world:10:10");
    EXPECT_EQ(boxed.seen(), ScriptScene::clicked({160 + 15, 15}));
}

TEST(GameScriptMapped, ViewAndMinimapPercentagesAndLook) {
    ScriptScene s;
    // The view: 1280 wide, round(1.5 x 345) = 518 high.
    s.step("click-view:50:50");
    // Half of 1280 is 640 and half of 518 is 259.
    EXPECT_EQ(s.seen(), ScriptScene::clicked({640, 259}));
    s.clear();
    // Percentages are not limited to 0..100: 100 gives 1280, one past the last column, and -10
    // gives -51.8, cut toward zero to -51.
    s.step("rclick-view:100:-10");
    EXPECT_EQ(s.seen(), ScriptScene::clicked({1280, -51}, true));

    // Without console art the minimap is the built-in rectangle.
    const Rect mini = s.app().hud_rect("minimap", HUD_MINIMAP);
    s.clear();
    s.step("minimap-click:0:0");
    EXPECT_EQ(s.seen(), ScriptScene::clicked({mini.x, mini.y}));
    s.clear();
    s.step("minimap-rclick:50:25");
    // Half of the minimap's width and a quarter of its height, counted from its own corner and not
    // from the frame's.
    EXPECT_EQ(s.seen(), ScriptScene::clicked({mini.x + mini.w / 2, mini.y + mini.h / 4}, true));
    // The minimap control of the console art wins.
    add_layout(s.app(), "minimap", {{1, {10, 300, 100, 180}}});
    const Rect art = s.app().hud_rect("minimap", {10, 300, 100, 180});
    s.clear();
    s.step("minimap-click:100:100");
    EXPECT_EQ(s.seen(), ScriptScene::clicked({art.x + art.w, art.y + art.h}));

    // "look" on the 64 x 64 tile map (2048 pixels a side), in 64-bit arithmetic.
    struct Case {
        const char* step;
        std::uint32_t tiles;
        Point at;
    };
    // World pixels are scaled to the minimap: 1024 of 2048 is half, 512 a quarter. The product
    // 2000000000 x width passes the 32-bit range from a width of 2 on. A map of 0 tiles must not
    // divide by zero and acts like one tile of 32 pixels, so 16 lands in the middle.
    const Case cases[] = {
        {"look:1024:512", 64, {art.x + art.w / 2, art.y + art.h / 4}},
        {"look:2000000000:0", 64, {art.x + static_cast<std::int32_t>(2000000000LL * art.w / 2048), art.y}},
        {"look:16:16", 0, {art.x + art.w / 2, art.y + art.h / 2}},
    };
    for (const Case& c : cases) {
        s.app().world.terrain.width = s.app().world.terrain.height = c.tiles;
        s.clear();
        s.step(c.step);
        EXPECT_EQ(s.seen(), ScriptScene::clicked(c.at)) << c.step;
    }
}

TEST(GameScriptMapped, CommandCardAndSelectionSlots) {
    ScriptScene s;
    const auto slots = s.app().command_slots();
    // Card buttons count from 1 in scripts, so button 9 is slots[8].
    const Point first = gs::centre(slots[0]), ninth = gs::centre(slots[8]);
    // Numbers below 1 are raised to the first button, but those above 9 click nothing: a too large
    // number must not land on the last button by accident.
    const std::pair<const char*, std::vector<ScriptScene::Seen>> cases[] = {
        {"click-cmd:0", ScriptScene::clicked(first)},  {"click-cmd:1", ScriptScene::clicked(first)},
        {"click-cmd:-4", ScriptScene::clicked(first)}, {"click-cmd:9", ScriptScene::clicked(ninth)},
        {"click-cmd:10", {}},                          {"click-cmd:2147483647", {}},
    };
    for (const auto& [step, frames] : cases) {
        s.clear();
        s.step(step);
        EXPECT_EQ(s.seen(), frames) << step;
    }

    // Without console art: the built-in slots, two rows with pairs stacked.
    const auto slot = [&](Rect r) { return gs::centre(s.app().hud_rect("statdata", r)); };
    // Selection slots count from 0, unlike the card buttons. Slot n lies at x 168 + 36 x (n / 2)
    // and y 396 + 37 x (n % 2): slot 3 at (204, 433), slot 11 at (348, 433). A negative number is
    // raised to 0.
    const std::pair<const char*, std::vector<ScriptScene::Seen>> slot_cases[] = {
        {"click-slot:3", ScriptScene::clicked(slot({204, 433, 33, 34}))},
        {"click-slot:2", ScriptScene::clicked(slot({204, 396, 33, 34}))},
        {"click-slot:-1", ScriptScene::clicked(slot({168, 396, 33, 34}))},
        {"shift-click-slot:11", ScriptScene::clicked(slot({348, 433, 33, 34}), false, true)},
    };
    for (const auto& [step, frames] : slot_cases) {
        s.clear();
        s.step(step);
        EXPECT_EQ(s.seen(), frames) << step;
    }
    // With it: control n + 33 of "statdata", the built-in slot for a control it lacks.
    add_layout(s.app(), "statdata", {{36, {300, 400, 40, 20}}});
    s.clear();
    s.step("click-slot:3");
    EXPECT_EQ(s.seen(), ScriptScene::clicked(slot({300, 400, 40, 20})));
    s.clear();
    s.step("click-slot:1");
    EXPECT_EQ(s.seen(), ScriptScene::clicked(slot({168, 433, 33, 34})));
}

TEST(GameScriptMapped, CargoSlotsOfTheFirstSelectedTransport) {
    // A transport (id 1) carrying marines 2 and 3, and a marine (4) that no longer exists.
    ScriptScene s({{0, DROPSHIP, 300, 200}, {0, MARINE, 300, 200}, {0, MARINE, 300, 200}});
    // Id 99 matches no unit of the scene. It has to be skipped when the cargo is counted, so
    // marine 3 is cargo 1 and there is no cargo 2.
    s.app().world.unit(1)->passengers = {2, 99, 3};
    // Asks the program's own layout function for the controls of two passengers of size 1 in a
    // hold of 8, so the test does not fix their ids itself.
    const std::vector<std::int32_t> controls = cargo_slots(std::vector<std::uint8_t>{1, 1}, 8);
    ASSERT_EQ(controls.size(), 2u);
    add_layout(s.app(), "statdata",
               {{static_cast<std::uint32_t>(controls[0]), {200, 400, 30, 30}},
                {static_cast<std::uint32_t>(controls[1]), {240, 400, 30, 30}}});
    const auto at = [&](Rect r) { return gs::centre(s.app().hud_rect("statdata", r)); };
    // Without a selection there is no transport to look in, and the step sends no frame.
    s.step("click-cargo:0");
    EXPECT_TRUE(s.frames.empty()) << "nothing selected";
    s.app().selection = {1};
    const std::pair<const char*, std::vector<ScriptScene::Seen>> cases[] = {
        {"click-cargo", ScriptScene::clicked(at({200, 400, 30, 30}))},
        {"click-cargo:1", ScriptScene::clicked(at({240, 400, 30, 30}))},
        {"click-cargo:2", {}},
    };
    for (const auto& [step, frames] : cases) {
        // A click on a carried unit unloads it: every case starts from the same cargo.
        s.app().world.unit(1)->passengers = {2, 99, 3};
        s.app().selection = {1};
        s.clear();
        s.step(step);
        EXPECT_EQ(s.seen(), frames) << step;
    }
    // A missing control is a zero rectangle.
    s.app().console_art->layouts.erase("statdata");
    s.app().world.unit(1)->passengers = {2, 99, 3};
    s.app().selection = {1};
    s.clear();
    s.step("click-cargo:1");
    EXPECT_EQ(s.seen(), ScriptScene::clicked(at({0, 0, 0, 0})));
    // The selection may still name a unit the World does not know, which has to end like an empty
    // one.
    s.app().selection = {77};
    s.clear();
    s.step("click-cargo:0");
    EXPECT_TRUE(s.frames.empty()) << "no such unit";
}

TEST(GameScriptSteps, UnknownWordsPrintTheirDebugFormAndEveryStepGetsARow) {
    ScriptScene s;
    // Step words are matched exactly, so "Click" and "move" followed by a line break are both
    // unknown. The message shows only the first word in its debug form: "say:\t" is reported as
    // "say".
    for (const char* step : {"", "frob", "Click:1:2", "move\n:1", "say:\t"}) {
        s.clear();
        s.step(step);
        EXPECT_TRUE(s.frames.empty()) << step;
        const std::string word(gs::words_of(step)[0]);
        EXPECT_EQ(s.err.str(), "game script: unknown step " + debug_form::quoted(word) + "\n") << step;
    }
    // One summary serves for all five rows because unknown steps change nothing it shows.
    const std::string state = "\t" + gs::state_summary(s.app()) + "\n";
    // The log keeps each step's full text as written, line break and tab included, while the
    // message escapes the word. The rows are all numbered 0, the number ScriptScene::step hands
    // on.
    EXPECT_EQ(s.run.step_log, std::string(gs::STEP_LOG_HEADER) + "0\t" + state + "0\tfrob" + state + "0\tClick:1:2" +
                                  state + "0\tmove\n:1" + state + "0\tsay:\t" + state);
}

// A run on a map of the session fixture: logs in a temporary output folder.
struct RunScene {
    testing_app::SessionApp s;
    Framebuffer fb{1280, 720};
    std::ostringstream err;
    fs::path out;
    // `out` lies inside the session's temporary folder, so `s` must be declared before it. The
    // folder itself is not created here; that is left to the run.
    RunScene() : out(s.dir.path() / "out") {
        s.add_map("melee.chk", vornakel::fixtures::session::melee_map(), "Melee");
    }
    // Returns the exit status of a whole run. Drawing is left out, since these tests look at the
    // logs, the messages and the app's state.
    int run(std::string_view text) {
        return gs::run_script(s.app, fb, text, Env::from({{"VK_WALK_DIR", out.string()}}), err,
                              [](App&, Framebuffer&) {});
    }
};

TEST(GameScriptRun, TheStartLoadsTheMapShowsTheGameAndWritesBothLogs) {
    RunScene r;
    // All three screens that could cover the game are switched on first, so the checks below show
    // that the start really takes them away.
    r.s.app.menu_shown = r.s.app.intro_playing = r.s.app.briefing_shown = true;
    r.s.app.live_options.video_pillarbox = true;
    std::vector<GameInput> frames;
    r.s.app.game_input_probe = [&](const GameInput& in) { frames.push_back(in); };
    const std::uint64_t generation = r.s.app.match_generation;
    EXPECT_EQ(r.run("move:10:10,click:100:100,frob"), 0);
    // A new generation means that a match was started and the old one was not just shown again.
    EXPECT_NE(r.s.app.match_generation, generation);
    EXPECT_FALSE(r.s.app.menu_shown || r.s.app.intro_playing || r.s.app.briefing_shown);
    EXPECT_TRUE(vornakel::GAME_PILLARBOX.load());
    // Pillarboxed 4:3 content in the middle of the 1280 frame.
    EXPECT_EQ(r.s.app.game_rect.w, 960);
    EXPECT_EQ(r.s.app.game_rect.x, 160);
    // One frame for the move, two for the click and none for the unknown step.
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_EQ(r.err.str(), "game script: unknown step \"frob\"\n");
    EXPECT_EQ(without_states(read_text(r.out / "game.tsv")),
              "step\taction\tstate\n0\tmove:10:10\t\n1\tclick:100:100\t\n2\tfrob\t\n");
    EXPECT_EQ(read_text(r.out / "cues.tsv"), "tick\tkind\tcontent\n");
    // No temporary file may remain beside the finished log.
    EXPECT_FALSE(fs::exists(r.out / "game.tsv.tmp"));
    struct stat st {};
    ASSERT_EQ(::stat(r.out.c_str(), &st), 0);
    // The folder the run creates is open to its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // This flag belongs to the whole process, so it is switched off again for the tests that run
    // after this one.
    vornakel::GAME_PILLARBOX.store(false);
}

TEST(GameScriptRun, EmptyScriptsAndTrailingCommasGiveEmptySteps) {
    const std::pair<const char*, std::size_t> cases[] = {{"", 1}, {"move:1:1,", 2}, {",,", 3}, {"a\nb", 1}};
    for (const auto& [text, steps] : cases) {
        RunScene r;
        EXPECT_EQ(r.run(text), 0) << text;
        const std::string log = read_text(r.out / "game.tsv");
        // One header line, one line per step, and one more for each line break inside a step:
        // "a\nb" is a single step but takes two lines, which makes 3 in all.
        EXPECT_EQ(lines(log), 1 + steps + std::count(text, text + std::strlen(text), '\n')) << text;
        EXPECT_TRUE(log.starts_with("step\taction\tstate\n0\t")) << text;
    }
    RunScene r;
    EXPECT_EQ(r.run(""), 0);
    EXPECT_EQ(r.err.str(), "game script: unknown step \"\"\n");
    EXPECT_EQ(without_states(read_text(r.out / "game.tsv")), "step\taction\tstate\n0\t\t\n");
}

// Each of these runs ends with status 1, yet none stops early: whatever can still be done or
// reported is.
TEST(GameScriptRun, AMapThatDoesNotLoadAndALogThatCannotBeWrittenFailTheRun) {
    {
        RunScene r;
        r.s.app.map_index = 0;
        // The map stays in the list and only its file is gone, so the message can use its name.
        // The step still runs and gets its row in the log.
        r.s.app.maps[0].path = r.s.dir.path() / "maps" / "gone.chk";
        EXPECT_EQ(r.run("move:1:1"), 1);
        EXPECT_EQ(r.err.str(), "game script: cannot load map Melee\n");
        EXPECT_EQ(without_states(read_text(r.out / "game.tsv")), "step\taction\tstate\n0\tmove:1:1\t\n");
    }
    {
        RunScene r;
        // With no maps there is no name to print, and the message falls back to the index.
        r.s.app.maps.clear();
        EXPECT_EQ(r.run("move:1:1"), 1);
        EXPECT_EQ(r.err.str(), "game script: cannot load map #0\n");
    }
    {
        // The output folder is a file: neither log can be written.
        RunScene r;
        vornakel::fixtures::write_file(r.out, vornakel::Bytes{'x'});
        EXPECT_EQ(r.run("move:1:1"), 1);
        const std::string err = r.err.str();
        // Both logs are tried and each failure is reported by itself. The file that stands in the
        // folder's place must keep its content.
        EXPECT_NE(err.find("cues.tsv write failed: "), std::string::npos) << err;
        EXPECT_NE(err.find("game.tsv write failed: "), std::string::npos) << err;
        EXPECT_EQ(read_text(r.out), "x");
    }
}

TEST(GameScriptRun, TheOutputFolderIsTheWalkFolderElseBelowTheDataRoot) {
    vornakel::fixtures::TempDir t;
    // VK_WALK_DIR wins over VORNAKEL_SAVES and is used as it stands, with nothing added below it.
    EXPECT_EQ(gs::output_folder(Env::from({{"VK_WALK_DIR", "/x/y"}, {"VORNAKEL_SAVES", t.path().string()}})),
              fs::path("/x/y"));
    // Set but empty is not the same as unset: the empty path is taken and there is no fallback to
    // the data root.
    EXPECT_EQ(gs::output_folder(Env::from({{"VK_WALK_DIR", ""}})), fs::path(""));
    EXPECT_EQ(gs::output_folder(Env::from({{"VORNAKEL_SAVES", t.path().string()}})),
              t.path() / "script-output" / "game");
    // Not UTF-8: as if unset.
    EXPECT_EQ(gs::output_folder(Env::from({{"VK_WALK_DIR", "\xff"}, {"VORNAKEL_SAVES", "/d"}})),
              fs::path("/d/script-output/game"));
}

}  // namespace
}  // namespace qm_view
