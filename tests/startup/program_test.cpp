// The real program, run as a child with an exact environment, on fixture installations.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/files.hpp"
#include "fixtures/fifo.hpp"
#include "fixtures/install.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/temp_dir.hpp"

namespace vornakel {
namespace {

namespace fs = std::filesystem;

const std::string NOT_FOUND =
    "Quellmark: Lumivar was not found.\n\nStart Vornakel with --install <Quellmark folder>\nor "
    "set QM_INSTALL to that folder.\n";
// The map list's line, which follows the cache's on the fixture installation, and the line of its
// missing main-menu clips.
const std::string CATALOGUE_LINE =
    "campaign: 3 missions, 0 melee maps\nmenu: space layers unavailable (install without glue/mainmenu webm)\n";

// A temporary home with an empty working folder; output files lie apart from both.
struct Sandbox {
    fixtures::TempDir dir;
    fs::path home = dir.path() / "home";
    fs::path work = home / "work";
    fs::path scratch = dir.path() / "scratch";

    Sandbox() {
        fs::create_directories(work);
        fs::create_directories(scratch);
    }

    fixtures::ProgramRun run(const std::vector<std::string>& args,
                             std::vector<std::string> env = {}) const {
        env.push_back("HOME=" + home.string());
        return fixtures::run_program(fs::path(VK_BINARY_DIR) / "qm_view", args, env, work,
                                     scratch);
    }

    // Every path below the home folder.
    std::vector<std::string> home_files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(home))
            out.push_back(fs::relative(e.path(), home).string());
        return out;
    }
};

TEST(QmView, ABadCommandLineEndsWithStatus2TouchingNoFile) {
    Sandbox s;
    fixtures::write_fixture_install(s.dir.path() / "install");
    const std::string install = (s.dir.path() / "install").string();
    const std::vector<std::string> env = {"VORNAKEL_SAVES=" + (s.home / "saves").string(),
                                          "VORNAKEL_CACHE=" + (s.home / "cache").string(),
                                          "QM_INSTALL=" + install};
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--SD"}, "unknown argument --SD\n"},
        {{"--install", install, "--sd=1"}, "unknown argument --sd=1\n"},
        {{"--install", install, "--chk"}, "option --chk needs a value\n"},
        {{"--shot", "a\xFF.bmp"}, "argument is not valid UTF-8: a\xEF\xBF\xBD.bmp\n"},
    };
    for (const Case& c : cases) {
        const auto r = s.run(c.args, env);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(s.home_files(), std::vector<std::string>{"work"}) << c.err;
    }
}

TEST(QmView, NoInstallationAnywherePrintsTheNotFoundLines) {
    Sandbox s;
    // With "--shot" no window is tried; without it and without a display the window returns
    // at once.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--shot", "x.bmp"}, std::vector<std::string>{}}) {
        const auto r = s.run(args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_EQ(r.err, NOT_FOUND);
        EXPECT_EQ(r.out, "");
    }
}

TEST(QmView, AnInstallOptionThatDoesNotOpenEndsWithoutTheEnvironment) {
    Sandbox s;
    fixtures::write_fixture_install(s.dir.path() / "install");
    const auto r = s.run({"--install", "/nowhere"},
                         {"QM_INSTALL=" + (s.dir.path() / "install").string(),
                          "VORNAKEL_CACHE=" + (s.home / "cache").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot open retail install /nowhere: missing retail file: /nowhere/Data/data\n");
    EXPECT_FALSE(fs::exists(s.home / "cache"));
}

TEST(QmView, AGoodInstallationBuildsTheCacheOnce) {
    Sandbox s;
    fixtures::write_fixture_install(s.dir.path() / "install");
    const std::vector<std::string> args = {"--install", (s.dir.path() / "install").string()};
    const fs::path cache = s.dir.path() / "cache";
    const std::vector<std::string> env = {"VORNAKEL_CACHE=" + cache.string(),
                                          "VORNAKEL_SAVES=" + (s.dir.path() / "saves").string()};
    // Start-up goes on to the window, which finds no display here.
    const std::string assets_line =
        "retail assets: " + cache.string() + "\n" + CATALOGUE_LINE + std::string(fixtures::NO_WINDOW_LINE);

    const auto first = s.run(args, env);
    EXPECT_EQ(first.status, 1) << first.err;
    EXPECT_TRUE(first.err.starts_with("building retail assets into " + cache.string()))
        << first.err;
    EXPECT_TRUE(first.err.ends_with(assets_line)) << first.err;
    EXPECT_TRUE(first.out.starts_with("loaded game data from ")) << first.out;
    ASSERT_TRUE(fs::exists(cache / ".complete"));

    // A file taken out of a complete cache stays out: the second start builds nothing. (An
    // interface sound: without the start map's tileset the start would end early.)
    const fs::path taken = cache / "sound/ui_click.wav";
    ASSERT_TRUE(fs::remove(taken));
    const auto second = s.run(args, env);
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_EQ(second.err, assets_line);
    EXPECT_EQ(second.out, first.out);
    EXPECT_FALSE(fs::exists(taken));
}

// Every regular file below `root` by relative path, the stamp included.
std::map<std::string, std::string> files_below(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) {
            auto bytes = read_file(e.path());
            out[fs::relative(e.path(), root).string()] = bytes ? std::string(bytes->begin(), bytes->end()) : "?";
        }
    return out;
}

// Two starts at once on one fresh cache folder: both succeed, and the cache is what one start
// alone builds, no file of it empty or half written.
// Every "--replay" file that does not load ends the run with the same line, before any window.
TEST(QmView, AReplayThatDoesNotLoadEndsWithStatus1) {
    Sandbox s;
    fixtures::write_fixture_install(s.dir.path() / "install");
    ASSERT_TRUE(write_file_atomic(s.work / "junk.bin", Bytes{'j', 'u', 'n', 'k'}, 0600));
    const std::vector<std::string> env = {"QM_INSTALL=" + (s.dir.path() / "install").string(),
                                          "VORNAKEL_CACHE=" + (s.dir.path() / "cache").string(),
                                          "VORNAKEL_SAVES=" + (s.dir.path() / "saves").string(),
                                          "QM_NO_AUDIO=1", "QM_GAMEPAD=0"};
    for (const std::string name : {"junk.bin", "missing.vkrep"}) {
        const auto r = s.run({"--replay", name, "--windowed"}, env);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_TRUE(r.err.ends_with(CATALOGUE_LINE + "cannot replay " + name + ": not a Vornakel save/replay\n"))
            << r.err;
        EXPECT_FALSE(fs::exists(s.dir.path() / "saves")) << name;
    }
}

TEST(QmView, TwoStartsOnOneCacheFolderLeaveItWhole) {
    Sandbox s;
    fixtures::write_fixture_install(s.dir.path() / "install");
    const std::vector<std::string> args = {"--install", (s.dir.path() / "install").string()};
    const fs::path shared = s.dir.path() / "shared";
    const fs::path alone = s.dir.path() / "alone";
    auto env_for = [&](const fs::path& cache) {
        return std::vector<std::string>{"VORNAKEL_CACHE=" + cache.string(),
                                        "VORNAKEL_SAVES=" + (s.dir.path() / "saves").string(),
                                        "HOME=" + s.home.string()};
    };
    // Each start ends at the window, for want of a display.
    const auto reference = s.run(args, env_for(alone));
    ASSERT_EQ(reference.status, 1) << reference.err;

    fixtures::TempDir scratch_a, scratch_b;
    fixtures::ProgramRun a, b;
    auto start = [&](fixtures::ProgramRun& r, const fixtures::TempDir& scratch) {
        return std::thread([&] {
            r = fixtures::run_program(fs::path(VK_BINARY_DIR) / "qm_view", args, env_for(shared), s.work,
                                      scratch.path());
        });
    };
    std::thread ta = start(a, scratch_a), tb = start(b, scratch_b);
    ta.join();
    tb.join();
    EXPECT_EQ(a.status, 1) << a.err;
    EXPECT_EQ(b.status, 1) << b.err;
    EXPECT_EQ(files_below(shared), files_below(alone));
}

// Pipes where start-up reads files: the saved locale file is passed over at once, a map archive
// stops the cache build with its name, and neither stalls the program.
TEST(QmView, PipesWhereFilesShouldBeNeverStallStartUp) {
    Sandbox s;
    fixtures::write_fixture_install(s.dir.path() / "install");
    const std::vector<std::string> args = {"--install", (s.dir.path() / "install").string()};
    const std::vector<std::string> env = {"VORNAKEL_CACHE=" + (s.dir.path() / "cache").string(),
                                          "VORNAKEL_SAVES=" + (s.dir.path() / "saves").string()};
    {
        fixtures::Fifo locale(s.dir.path() / "saves/locale.txt");
        const auto r = s.run(args, env);
        EXPECT_EQ(r.status, 1) << r.err;  // start-up went through; no display for the window
        EXPECT_TRUE(r.err.ends_with(fixtures::NO_WINDOW_LINE)) << r.err;
        EXPECT_NE(r.out.find("(locale enus)"), std::string::npos) << r.out;
        EXPECT_FALSE(locale.reader_blocked());
    }
    {
        fixtures::Fifo map(s.dir.path() / "install/Maps/pipe.qmm");
        fs::remove(s.dir.path() / "cache/.complete");
        const auto r = s.run(args, env);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.ends_with("cannot materialise retail assets into " + (s.dir.path() / "cache").string() +
                                    ": I/O error: " + map.path().string() + ": not a regular file\n"))
            << r.err;
        EXPECT_FALSE(map.reader_blocked());
    }
}

TEST(QmView, ARelativeCacheFolderLiesInTheWorkingFolder) {
    Sandbox s;
    fixtures::write_fixture_install(s.dir.path() / "install");
    const auto r =
        s.run({"--cache", "rel/cache"}, {"VORNAKEL_INSTALL=" + (s.dir.path() / "install").string(),
                                         "VORNAKEL_CACHE=" + (s.dir.path() / "unused").string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.err.ends_with("\nretail assets: rel/cache\n" + CATALOGUE_LINE + std::string(fixtures::NO_WINDOW_LINE)))
        << r.err;
    EXPECT_TRUE(fs::exists(s.work / "rel/cache/.complete"));
    EXPECT_FALSE(fs::exists(s.dir.path() / "unused"));
}

TEST(QmView, TheLocaleFileNamesTheDefaultCacheFolder) {
    Sandbox s;
    fixtures::write_fixture_install(s.dir.path() / "install");
    fixtures::write_file(s.home / ".cache/vornakel/locale.txt", Bytes{'f', 'r', 'F', 'R', '\n'});
    const auto r = s.run({"--install", (s.dir.path() / "install").string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("(locale frfr)"), std::string::npos) << r.out;
    const std::string prefix = "retail assets: " + (s.home / ".cache/vornakel/retail-").string();
    const std::size_t at = r.err.find(prefix);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("-frfr\n" + CATALOGUE_LINE + std::string(fixtures::NO_WINDOW_LINE))) << r.err;
}

TEST(QmView, TheGamepadProbeReplacesTheWholeStartUp) {
    Sandbox s;
    const auto probe = s.run({"--gamepad-probe", "2", "--install", "/nowhere"});
    EXPECT_EQ(probe.status, 3);
    EXPECT_EQ(probe.err, "");
    // SDL2 starts without a display; nothing was pressed in the two seconds.
    EXPECT_TRUE(probe.out.starts_with("gamepad: ")) << probe.out;
    EXPECT_NE(probe.out.find("; SDL2: "), std::string::npos) << probe.out;
    EXPECT_TRUE(probe.out.ends_with("\ngamepad: 0 active frames, 0 edge presses, cursor moved (0, 0)\n"))
        << probe.out;
    EXPECT_EQ(s.home_files(), std::vector<std::string>{"work"});

    // A value that is no number leaves the probe off: start-up goes on to the installation.
    const auto normal = s.run({"--gamepad-probe", "abc", "--install", "/nowhere"});
    EXPECT_EQ(normal.status, 2);
    EXPECT_TRUE(normal.err.starts_with("cannot open retail install /nowhere: ")) << normal.err;
    EXPECT_EQ(normal.out.find("gamepad"), std::string::npos) << normal.out;
}

TEST(QmView, TheGamepadProbeWithGamepadsOffOrNoTimeLeftSeesNothing) {
    Sandbox s;
    for (const char* seconds : {"0", "nan", "-1", "-inf"}) {
        const auto r = s.run({"--gamepad-probe", seconds, "--install", "/nowhere"}, {"QM_GAMEPAD=0"});
        EXPECT_EQ(r.status, 3) << seconds;
        EXPECT_EQ(r.err, "") << seconds;
        EXPECT_EQ(r.out, "gamepad: SDL2 backend unavailable; js unavailable\n"
                         "gamepad: 0 active frames, 0 edge presses, cursor moved (0, 0)\n")
            << seconds;
    }
}

// A screenshot on the fixture installation: the 16:9 frame letterboxed or scaled into the asked
// size, or a line and status 1 when the file cannot be written.
TEST(QmView, AScreenshotIsWrittenInTheAskedSize) {
    Sandbox s;
    fixtures::write_fixture_install(s.dir.path() / "install");
    const std::vector<std::string> env = {"QM_INSTALL=" + (s.dir.path() / "install").string(),
                                          "VORNAKEL_CACHE=" + (s.dir.path() / "cache").string(),
                                          "VORNAKEL_SAVES=" + (s.home / "saves").string(), "QM_NO_AUDIO=1",
                                          "QM_GAMEPAD=0"};
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::uint32_t w, h;
    };
    const Case cases[] = {
        {{"--width", "1000", "--height", "1000"}, {}, 1000, 1000},
        {{"--width", "1920", "--height", "1080"}, {}, 1920, 1080},
        {{"--width", "640", "--height", "360"}, {"VK_SUPERSAMPLE=1"}, 640, 360},
    };
    for (const Case& c : cases) {
        const fs::path out = s.work / "out.bmp";
        std::vector<std::string> args = {"--shot", "out.bmp"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<std::string> e = env;
        e.insert(e.end(), c.env.begin(), c.env.end());
        const auto r = s.run(args, e);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.err.ends_with(fmt::format("screenshot: out.bmp ({}x{})\n", c.w, c.h))) << r.err;
        const auto bytes = read_file(out);
        ASSERT_TRUE(bytes.has_value());
        const std::size_t stride = (c.w * 3 + 3) / 4 * 4;
        EXPECT_EQ(bytes->size(), 54 + stride * c.h);
        ASSERT_GE(bytes->size(), 26u);
        EXPECT_EQ((*bytes)[18] | (*bytes)[19] << 8, static_cast<int>(c.w));
        EXPECT_EQ((*bytes)[22] | (*bytes)[23] << 8, static_cast<int>(c.h));
        // A headless run never writes the profiles.
        EXPECT_FALSE(fs::exists(s.home / "saves")) << r.err;
    }
    const auto r = s.run({"--shot", "/proc/nope.bmp"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\ncannot write /proc/nope.bmp: "), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vornakel
