// Game script key, pad, simulation, world-edit and capture steps: the frames each gives the game
// screen, what it changes in the World, and the files it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "fixtures/install.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/temp_dir.hpp"
#include "game_input_fixture.hpp"
#include "game_script.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace gs = game_script;
using panewick::Key;
using testing_app::BARRACKS;
using testing_app::MARINE;
using vornakel::Framebuffer;

// A run around the input tests' match; the frames the game screen is given are recorded and the
// drawing is counted instead of done.
struct StepScene {
    // Members are built in the order they are declared below, not in the order of this list. `run`
    // is declared last because it is handed the app, the frame buffer, the folder path and `err`,
    // which must exist by then. The draw callback and the input probe both capture `this`, so a
    // scene has to stay at the address where it was built.
    explicit StepScene(const std::vector<testing_app::Placed>& units = {{0, MARINE, 300, 200}})
        : scene(units), fb(640, 480), run(scene.app(), fb, dir.path(), err, [this](App&, Framebuffer&) { ++draws; }) {
        // Each input given to the game screen is copied into `frames`, so a test can count and
        // inspect them after the step has returned. Steps that bypass the game screen leave the
        // list empty.
        app().game_input_probe = [this](const GameInput& in) { frames.push_back(in); };
        // The view is sized for the 640 x 480 frame before any step runs; the camera test derives
        // its limits from the resulting view_size.
        app().update_view(640, 480);
    }
    App& app() { return scene.app(); }
    // Frames and draws start from zero at every call, so the counts checked afterwards belong to
    // the last step alone. `err` is not emptied here and gathers text over the whole test, and the
    // step number handed to the run stays 0.
    void step(std::string_view text) {
        frames.clear();
        draws = 0;
        run.step(0, text);
    }
    std::size_t units() { return scene.app().world.units.size(); }

    testing_app::InputScene scene;
    vornakel::fixtures::TempDir dir;
    std::ostringstream err;
    std::vector<GameInput> frames;
    std::uint64_t draws = 0;
    Framebuffer fb;
    gs::Run run;
};

// Names are matched exactly: "Esc" and "Escape" give the same key, while "escape" and a missing
// name give Key::Unknown. An unknown key still costs one frame and one draw, so a mistyped name
// shows up as a key that does nothing and not as a missing frame.
TEST(GameScriptKeys, KeyStepsPressOneKeyWithTheirModifier) {
    StepScene s;
    // The pointer is set on the run itself, without a move step. Each key frame below must carry
    // it, since a key press may not lose the place the script last pointed at.
    s.run.pointer = gs::Point{5, 6};
    struct Case {
        const char* step;
        Key key;
        bool alt, ctrl;
    };
    const Case cases[] = {
        {"key:Escape", Key::Escape, false, false}, {"key:Esc", Key::Escape, false, false},
        {"key:escape", Key::Unknown, false, false}, {"key", Key::Unknown, false, false},
        {"alt-key:A", script_key("A"), true, false}, {"ctrl-key:F10", script_key("F10"), false, true},
    };
    for (const Case& c : cases) {
        s.step(c.step);
        ASSERT_EQ(s.frames.size(), 1u) << c.step;
        const GameInput& in = s.frames[0];
        EXPECT_EQ(in.keys, std::vector<Key>{c.key}) << c.step;
        EXPECT_EQ(in.alt, c.alt) << c.step;
        EXPECT_EQ(in.ctrl, c.ctrl) << c.step;
        EXPECT_FALSE(in.shift || in.mouse_left || in.mouse_right || in.left) << c.step;
        EXPECT_EQ(in.pointer, (std::optional<gs::Point>{{5, 6}})) << c.step;
        EXPECT_EQ(s.draws, 1u) << c.step;
    }
    // Pins the number behind Key::Unknown, so a shift in the key numbering fails here even though
    // the comparisons by name above would still agree.
    EXPECT_EQ(static_cast<int>(script_key("escape")), 106);
}

// The count is raised to 1 when it is 0, negative or missing, so "hold:Right:-3" and "hold:Down"
// both run a single frame. The direction is case-sensitive: "left" holds no arrow, yet its 5
// frames still run.
TEST(GameScriptKeys, HoldRunsAtLeastOneFrameWithTheArrowHeld) {
    StepScene s;
    struct Case {
        const char* step;
        std::size_t frames;
        bool left, right, up, down;
    };
    const Case cases[] = {
        {"hold:left:5", 5, false, false, false, false}, {"hold:Left:0", 1, true, false, false, false},
        {"hold:Right:-3", 1, false, true, false, false}, {"hold:Up:2", 2, false, false, true, false},
        {"hold:Down", 1, false, false, false, true},
    };
    for (const Case& c : cases) {
        s.step(c.step);
        ASSERT_EQ(s.frames.size(), c.frames) << c.step;
        for (const GameInput& in : s.frames) {
            // An arrow travels as a held direction flag and never as an entry in `keys`, which
            // stays empty in every held frame.
            EXPECT_TRUE(in.keys.empty()) << c.step;
            EXPECT_EQ(std::tuple(in.left, in.right, in.up, in.down), std::tuple(c.left, c.right, c.up, c.down))
                << c.step;
        }
        EXPECT_EQ(s.draws, c.frames) << c.step;
    }
}

// A press takes two frames because the second one must show the button up again; otherwise the
// next pad step could not count as a new press. The pad stays active in both frames, and the step
// switches the app to pad pointer mode.
TEST(GameScriptKeys, PadSendsTheButtonThenAReleasedFrame) {
    StepScene s;
    s.step("pad:a");
    EXPECT_TRUE(s.app().pad_pointer_mode);
    ASSERT_EQ(s.frames.size(), 2u);
    EXPECT_TRUE(s.frames[0].pad.active && s.frames[0].pad.a_pressed);
    EXPECT_TRUE(s.frames[1].pad.active);
    EXPECT_FALSE(s.frames[1].pad.a_pressed);

    // Flattens the pad's buttons into one list in the same order as `words` below, so index i
    // means the same button in both. The word "menu" stands for start_pressed, and left, right,
    // up, down are dpad_pressed 0 to 3. A button added to one list has to be added at the same
    // place in the other.
    const auto pressed = [](const PadFrame& f) {
        return std::vector<bool>{f.a_pressed,  f.b_pressed,     f.x_pressed,      f.y_pressed,      f.lb_pressed,
                                 f.rb_pressed, f.lt_held,       f.rt_pressed,     f.start_pressed,  f.view_pressed,
                                 f.dpad_pressed[0], f.dpad_pressed[1], f.dpad_pressed[2], f.dpad_pressed[3]};
    };
    const char* words[] = {"a", "b", "x", "y", "lb", "rb", "lt", "rt", "menu", "view", "left", "right", "up", "down"};
    for (std::size_t i = 0; i < std::size(words); ++i) {
        s.step(std::string("pad:") + words[i]);
        ASSERT_EQ(s.frames.size(), 2u) << words[i];
        // Comparing the full list proves that the wanted button is down and also that no other one
        // is.
        std::vector<bool> want(std::size(words), false);
        want[i] = true;
        EXPECT_EQ(pressed(s.frames[0].pad), want) << words[i];
        EXPECT_EQ(pressed(s.frames[1].pad), std::vector<bool>(std::size(words), false)) << words[i];
        // "lt" is the one button that acts as a modifier: its frame reports shift as held, which a
        // plain comparison of the pad fields would not show.
        EXPECT_EQ(s.frames[0].shift, std::string_view(words[i]) == "lt") << words[i];
        EXPECT_TRUE(s.frames[0].pad.keys.empty() && s.frames[0].pad.menu_keys.empty()) << words[i];
    }
    // Words outside the list press nothing but still send both frames. "pad:start" is one of them,
    // because the button is called "menu" in scripts.
    for (const char* other : {"pad:A", "pad:start", "pad"}) {
        s.step(other);
        ASSERT_EQ(s.frames.size(), 2u) << other;
        EXPECT_EQ(pressed(s.frames[0].pad), std::vector<bool>(std::size(words), false)) << other;
        EXPECT_FALSE(s.frames[0].shift) << other;
    }
    // Stick values are percentages: 100 becomes 1.0 and -50 becomes -0.5. The second frame returns
    // the stick to 0, so a step gives one push and not a lasting one.
    s.step("pad:stick:100:-50");
    ASSERT_EQ(s.frames.size(), 2u);
    EXPECT_FLOAT_EQ(s.frames[0].pad.left_stick.x, 1.0f);
    EXPECT_FLOAT_EQ(s.frames[0].pad.left_stick.y, -0.5f);
    EXPECT_FLOAT_EQ(s.frames[1].pad.left_stick.x, 0.0f);
}

// A ticks step advances the World directly and gives the game screen no input, so `frames` stays
// empty. However many ticks it runs, it draws once at the end: 7 ticks, 1 draw.
TEST(GameScriptSim, TicksStepTheWorldThenFollowUpAndDraw) {
    StepScene s({{0, MARINE, 300, 200}, {0, MARINE, 340, 200}});
    // The follow-up drops a dead unit from the selection.
    s.app().world.unit(2)->alive = false;
    s.app().selection = {1, 2};
    // With zero ticks the follow-up and the draw still happen, which is why unit 2 leaves the
    // selection while the tick stays 0. A negative count behaves like zero.
    s.step("ticks:0");
    EXPECT_EQ(s.app().world.tick, 0u);
    EXPECT_EQ(s.app().selection, std::vector<std::uint32_t>{1});
    EXPECT_EQ(s.draws, 1u);
    EXPECT_TRUE(s.frames.empty());
    s.step("ticks:-4");
    EXPECT_EQ(s.app().world.tick, 0u);
    EXPECT_EQ(s.draws, 1u);
    s.step("ticks:7");
    EXPECT_EQ(s.app().world.tick, 7u);
    EXPECT_EQ(s.draws, 1u);
}

// The amount is checked before the first tick, so a wait that is already met leaves the tick at 0,
// as 0 and 50 do here. The limit of 6000 ticks keeps an amount that is never reached from hanging
// the script.
TEST(GameScriptSim, WaitMineralsStopsAtTheAmountOrAfter6000Steps) {
    StepScene s;
    s.step("wait-minerals:0");
    EXPECT_EQ(s.app().world.tick, 0u);
    EXPECT_EQ(s.draws, 1u);
    s.step("wait-minerals:50");
    EXPECT_EQ(s.app().world.tick, 0u);
    s.step("wait-minerals:1000000");
    // The two waits before this one ran no ticks, so the world's tick equals the ticks of this
    // step alone.
    EXPECT_EQ(s.app().world.tick, 6000u);
    EXPECT_EQ(s.draws, 1u);
    EXPECT_TRUE(s.frames.empty());
}

TEST(GameScriptSim, CameraMovesToTheClampedPointAndDraws) {
    StepScene s;
    const auto [vw, vh] = s.app().view_size;
    // The map is 64 tiles of 32 pixels, 2048 a side, and the camera is the view's top left corner,
    // so its largest value is 2048 less the view size. The lower bound of 0 covers a view larger
    // than the map.
    const std::int32_t max_x = std::max(64 * 32 - vw, 0), max_y = std::max(64 * 32 - vh, 0);
    const std::pair<const char*, std::pair<std::int32_t, std::int32_t>> cases[] = {
        {"camera:-5:999999", {0, max_y}}, {"camera:100:200", {100, 200}}, {"camera:999999:-1", {max_x, 0}},
        {"camera", {0, 0}},
    };
    for (const auto& [step, at] : cases) {
        s.step(step);
        EXPECT_EQ(s.app().camera, at) << step;
        EXPECT_EQ(s.draws, 1u) << step;
        EXPECT_TRUE(s.frames.empty()) << step;
    }
}

// The owner keeps its low 8 bits when too large, 300 - 256 = 44, but a negative owner or type
// becomes 0 and does not wrap around. Whether or not a unit appears, the step gives the game
// screen one frame and prints nothing.
TEST(GameScriptSim, SpawnAndSiteCreateUnitsWithoutAWord) {
    StepScene s;
    s.step("spawn:300:0:400:400");
    ASSERT_EQ(s.units(), 2u);
    EXPECT_EQ(s.app().world.units[1].owner, 44);
    // World positions are held in 1/256 pixel, so the pixel 400 of the step is stored as 102400.
    EXPECT_EQ(s.app().world.units[1].x, 400 * 256);
    EXPECT_EQ(s.frames.size(), 1u);
    s.step("spawn:-2:-7:100:100");  // owner 0, type 0
    ASSERT_EQ(s.units(), 3u);
    EXPECT_EQ(s.app().world.units[2].owner, 0);
    EXPECT_EQ(s.app().world.units[2].unit_type, 0);
    // Types 65535 and 70000 and the negative x create nothing. The count must stay at 3 and the
    // step must not report it, as the check of `err` after the loop shows.
    for (const char* nothing : {"spawn:0:65535:100:100", "spawn:0:70000:100:100", "spawn:0:0:-50:100"}) {
        s.step(nothing);
        EXPECT_EQ(s.units(), 3u) << nothing;
        EXPECT_EQ(s.frames.size(), 1u) << nothing;
    }
    EXPECT_EQ(s.err.str(), "");

    // A build time of 1234 ticks, so that the percentages truncate.
    auto data = std::make_shared<vornakel::GameData>(*s.app().world.game_data);
    data->units[BARRACKS].build_time = 1234;
    s.app().world.game_data = data;
    const std::int32_t total = 1234;
    ASSERT_EQ(s.app().world.unit_stats(BARRACKS).build_time, total);
    // Each pair holds a step and the ticks left: 1234 x (100 - percent) / 100, cut to a whole
    // number. 50 leaves 617, and 1 leaves 1221 (from 1221.66). The percentage is held to 0..99, so
    // 100 gives 12 just as 99 does and the site is never finished outright; -5 and a missing value
    // leave all 1234.
    const std::pair<const char*, std::int32_t> sites[] = {
        {"site:0:111:600:600:100", 12}, {"site:0:111:700:600:-5", 1234}, {"site:0:111:800:600:50", 617},
        {"site:0:111:900:600:99", 12},  {"site:0:111:1000:600", 1234},    {"site:0:111:1100:600:1", 1221},
    };
    for (const auto& [step, remaining] : sites) {
        s.step(step);
        // A new unit goes to the end of the list, so the last entry is the site this step made.
        const vornakel::sim::SimUnit& u = s.app().world.units.back();
        EXPECT_EQ(u.unit_type, BARRACKS) << step;
        EXPECT_FALSE(u.completed) << step;
        EXPECT_EQ(u.work_time_total, total) << step;
        EXPECT_EQ(u.work_timer, static_cast<std::int32_t>(static_cast<std::uint32_t>(remaining))) << step;
        EXPECT_EQ(s.frames.size(), 1u) << step;
    }
    const std::size_t before = s.units();
    // With a type the data does not have, no site is made and the unit list keeps its length.
    s.step("site:0:9999:600:600:50");
    EXPECT_EQ(s.units(), before);
}

TEST(GameScriptSim, ArmSilosCompletesAndLoadsEverySiloOfAnyOwner) {
    StepScene s({{0, MARINE, 300, 200}});
    auto& w = s.app().world;
    // One silo for player 0 at x 500 and one for player 1 at x 700, which shows that the step does
    // not stop at the local player's buildings.
    for (std::uint8_t owner : {0, 1})
        ASSERT_TRUE(w.spawn_px(owner, 108, 500 + 200 * owner, 500));
    // All three flags are cleared on the marine too, so the loop below can tell a step that arms
    // silos only from one that marks every unit.
    for (auto& u : w.units) u.completed = u.addon_attached = u.has_nuke = false;
    s.step("arm-silos");
    for (const auto& u : w.units) {
        const bool silo = u.unit_type == 108;
        EXPECT_EQ(u.completed, silo) << u.id;
        EXPECT_EQ(u.addon_attached, silo) << u.id;
        EXPECT_EQ(u.has_nuke, silo) << u.id;
    }
    EXPECT_EQ(s.frames.size(), 1u);
}

// The step text is cut at colons, so the words after "cheat" have to be joined with colons again:
// "cheat:hello:there" must arrive as "hello:there". An empty text adds no chat line, though the
// frame is still given.
TEST(GameScriptSim, CheatJoinsItsWordsIntoOneChatLine) {
    StepScene s;
    const std::size_t lines = s.app().chat_log.size();
    s.step("cheat");
    EXPECT_EQ(s.app().chat_log.size(), lines);
    EXPECT_EQ(s.frames.size(), 1u);
    s.step("cheat:");
    EXPECT_EQ(s.app().chat_log.size(), lines);
    s.step("cheat:hello:there");
    ASSERT_EQ(s.app().chat_log.size(), lines + 1);
    EXPECT_TRUE(s.app().chat_log.back().ends_with(": hello:there")) << s.app().chat_log.back();
    EXPECT_EQ(s.frames.size(), 1u);
}

std::string read_text(const fs::path& path) {
    const auto bytes = vornakel::read_file(path);
    // A file that cannot be read gives "<missing>", so a failed comparison can be told from one
    // with an empty file.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

// A shot draws the frame anew before writing it and gives the game screen no input; a dump reads
// the World and draws nothing. Without a name they use "frame" and "units".
TEST(GameScriptCapture, ShotsAndDumpsTakeTheirDefaultNamesAndReplaceEarlierFiles) {
    StepScene s;
    s.step("shot");
    EXPECT_EQ(s.draws, 1u);
    EXPECT_TRUE(s.frames.empty());
    ASSERT_TRUE(fs::exists(s.dir.path() / "shot-frame.bmp"));
    // The file is a 54-byte header followed by 3 bytes per pixel. A row of 640 x 3 = 1920 bytes is
    // already a multiple of 4, so it needs no padding.
    EXPECT_EQ(fs::file_size(s.dir.path() / "shot-frame.bmp"), 54u + 640u * 3u * 480u);
    s.step("shot:b");
    EXPECT_TRUE(fs::exists(s.dir.path() / "shot-b.bmp"));
    s.step("dump-units");
    EXPECT_EQ(s.draws, 0u);
    EXPECT_EQ(read_text(s.dir.path() / "units.tsv"), gs::unit_dump(s.app()));
    // The scene's only unit is now dead and dead units are left out, so the dump shrinks to its
    // header. "dump-units:units" names the same file as the default, which proves that the longer
    // earlier text is replaced and leaves no tail.
    s.app().world.units[0].alive = false;
    s.step("dump-units:units");
    EXPECT_EQ(read_text(s.dir.path() / "units.tsv"), std::string(gs::UNIT_DUMP_HEADER));
    EXPECT_EQ(s.err.str(), "");
    EXPECT_FALSE(s.run.write_failed);
}

TEST(GameScriptCapture, ShotCursorDrawsTheCursorAtTheScriptPointer) {
    StepScene s;
    s.run.pointer = gs::Point{200, 150};
    // The app's own pointer is emptied first, so the step must put the script's pointer there
    // before the cursor is drawn.
    s.app().pointer.reset();
    s.step("shot-cursor:c");
    EXPECT_EQ(s.app().pointer, (std::optional<gs::Point>{{200, 150}}));
    // The counted draw leaves the frame black: what is lit is the cursor, at the pointer.
    std::uint32_t lit = 0, lit_far = 0;
    for (std::uint32_t y = 0; y < s.fb.height; ++y)
        for (std::uint32_t x = 0; x < s.fb.width; ++x)
            if (s.fb.pixels[y * s.fb.width + x] != 0) {
                ++lit;
                lit_far += x < 190 || x > 240 || y < 140 || y > 200;
            }
    // The box from (190, 140) to (240, 200) leaves room for the cursor image around its point at
    // (200, 150). Some pixels must be lit, and none outside the box.
    EXPECT_GT(lit, 10u);
    EXPECT_EQ(lit_far, 0u);
    EXPECT_TRUE(fs::exists(s.dir.path() / "shot-c.bmp"));
}

TEST(GameScriptCapture, BadNamesAndFailedWritesAreReported) {
    StepScene s;
    for (const char* bad : {"shot:../x", "shot-cursor:a/b", "dump-units:/etc/x"}) {
        s.err.str("");
        s.step(bad);
        // A name with a path separator could leave the output folder, so it is refused before a
        // file is opened. The message shows the name as the script gave it.
        const std::string name(gs::words_of(bad)[1]);
        EXPECT_EQ(s.err.str(), "game script: bad file name \"" + name + "\"\n") << bad;
    }
    s.err.str("");
    // The length of 8 is given because the text contains a NUL; built from the pointer alone, the
    // view would end after "shot:a". The message must show the NUL in its escaped form.
    s.step(std::string_view("shot:a\0b", 8));
    EXPECT_EQ(s.err.str(), "game script: bad file name \"a\\u{0}b\"\n");
    // A refused name is only reported: it does not count as a failed write, and no file is left
    // behind.
    EXPECT_FALSE(s.run.write_failed);
    EXPECT_TRUE(fs::is_empty(s.dir.path()));

    // The output folder is a file: nothing can be written there.
    vornakel::fixtures::TempDir t;
    const fs::path blocked = t.path() / "out";
    vornakel::fixtures::write_file(blocked, vornakel::Bytes{'x'});
    std::ostringstream err;
    // A second run over the same app and frame buffer, with its own folder and message stream, so
    // that `s.run` and `s.err` are not touched.
    gs::Run run(s.app(), s.fb, blocked, err, [](App&, Framebuffer&) {});
    run.step(0, "dump-units:u");
    run.step(1, "shot:a");
    EXPECT_TRUE(run.write_failed);
    EXPECT_TRUE(err.str().starts_with("u.tsv write failed: ")) << err.str();
    // The leading line break shows that the second failure is reported on a line of its own, so
    // one failed write does not stop the steps after it.
    EXPECT_NE(err.str().find("\nshot-a.bmp write failed: "), std::string::npos) << err.str();
}

std::uint32_t le32(const std::string& b, std::size_t at) {
    // Each byte goes through unsigned char first. Where char is signed, the 0xD0 in 720 (0x02D0)
    // would otherwise widen to 0xFFFFFFD0 and spoil the upper bytes.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

TEST(GameScriptProgram, TicksDumpShotAndAnUnknownStepWriteTheirFiles) {
    namespace fixtures = vornakel::fixtures;
    // All folders, HOME included, lie in one temporary directory, so the program neither reads nor
    // leaves anything in the user's own folders.
    fixtures::TempDir t;
    fixtures::write_fixture_install(t.path() / "install");
    fs::create_directories(t.path() / "work");
    fs::create_directories(t.path() / "scratch");
    const fs::path script = t.path() / "s.txt";
    const std::string text = "ticks:10,dump-units:u,shot:a,frob";
    fixtures::write_file(script, vornakel::Bytes(text.begin(), text.end()));
    const fs::path out = t.path() / "out";
    // Here the script is handed over as a file path, while run_script takes the text itself.
    // VK_WALK_DIR sets the output folder, which the test does not create beforehand.
    const auto run = fixtures::run_program(
        fs::path(VK_BINARY_DIR) / "qm_view",
        {"--install", (t.path() / "install").string(), "--cache", (t.path() / "cache").string(), "--width", "1280",
         "--height", "720", "--game-script", script.string()},
        {"HOME=" + t.path().string(), "QM_NO_AUDIO=1", "VK_WALK_DIR=" + out.string()}, t.path() / "work",
        t.path() / "scratch");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = read_text(out / "game.tsv");
    // One header and four rows. The unknown "frob" gets its row as well, numbered 3 because steps
    // count from 0, and does not change the exit status.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5) << log;
    EXPECT_NE(log.find("\n0\tticks:10\tcamera="), std::string::npos) << log;
    EXPECT_NE(log.find(" tick=10 "), std::string::npos) << log;
    EXPECT_NE(log.find("\n3\tfrob\t"), std::string::npos) << log;
    EXPECT_EQ(read_text(out / "cues.tsv"), "tick\tkind\tcontent\n");
    const std::string dump = read_text(out / "u.tsv");
    EXPECT_TRUE(dump.starts_with(gs::UNIT_DUMP_HEADER)) << dump;
    // More than one line break means at least one unit row below the header, so the program really
    // had a loaded map.
    EXPECT_GT(std::count(dump.begin(), dump.end(), '\n'), 1) << dump;
    const std::string bmp = read_text(out / "shot-a.bmp");
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // In the BMP header, byte 28 holds the bits per pixel, and the 32-bit little-endian values at
    // 18 and 22 are the width and height.
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(le32(bmp, 18), 1280u);
    EXPECT_EQ(le32(bmp, 22), 720u);
    EXPECT_EQ(bmp.size(), 54u + 1280u * 3u * 720u);
}

}  // namespace
}  // namespace qm_view
