// The real program walks the menus of the fixture installation headless from a menu script file:
// the walk log on standard output and in the walk folder, the sound cues, the frame images and
// the named shot with its report line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "fixtures/install.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/temp_dir.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;

std::string read_text(const fs::path& path) {
    const auto bytes = vornakel::read_file(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

TEST(MenuWalkProgram, AScriptFileWalksTheMenusAndWritesItsOutputs) {
    fixtures::TempDir t;
    fixtures::write_fixture_install(t.path() / "install");
    fs::create_directories(t.path() / "work");
    fs::create_directories(t.path() / "scratch");
    const fs::path script = t.path() / "m.txt";
    const std::string text = "move:100:50,click,key:Escape,shot:x";
    fixtures::write_file(script, vornakel::Bytes(text.begin(), text.end()));
    const fs::path out = t.path() / "out";
    const auto run = fixtures::run_program(
        fs::path(VK_BINARY_DIR) / "qm_view",
        {"--install", (t.path() / "install").string(), "--cache", (t.path() / "cache").string(), "--menu-script",
         script.string()},
        {"HOME=" + t.path().string(), "QM_NO_AUDIO=1", "VK_WALK_DIR=" + out.string(),
         "VORNAKEL_SAVES=" + (t.path() / "data").string()},
        t.path() / "work", t.path() / "scratch");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = read_text(out / "walk.tsv");
    // Start-up prints its game-data line first; everything after it is the log.
    ASSERT_GE(run.out.size(), log.size());
    EXPECT_EQ(run.out.substr(run.out.size() - log.size()), log);
    EXPECT_TRUE(run.out.substr(0, run.out.size() - log.size()).starts_with("loaded game data from ")) << run.out;
    EXPECT_TRUE(log.starts_with("step\taction\tscreen\tsounds\tstate\n0\tmove:100:50\tMain\t")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5) << log;
    const std::string sounds = read_text(out / "sounds.tsv");
    EXPECT_TRUE(sounds.starts_with("cue\tloaded_samples\nui_move\t")) << sounds;
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), '\n'), 5) << sounds;
    EXPECT_TRUE(fs::exists(out / "walk-00-Main.bmp"));
    EXPECT_TRUE(fs::exists(out / "shot-x.bmp"));
    EXPECT_TRUE(run.err.find("shot x: settled\n") != std::string::npos ||
                run.err.find("shot x: in step ") != std::string::npos ||
                run.err.find("shot x: out step ") != std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace qm_view
