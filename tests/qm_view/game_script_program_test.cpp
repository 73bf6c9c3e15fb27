// The real program runs a game script file on the fixture installation headless: no window, the
// step log and cue log in the walk folder, else below the per-user data root.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

// A file that cannot be read yields "<missing>", so a comparison fails with that word in its
// message, while an empty file yields "".
std::string read_text(const fs::path& path) {
    const auto bytes = vornakel::read_file(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

TEST(GameScriptProgram, AScriptFileRunsHeadlessAndWritesItsLogs) {
    fixtures::TempDir t;
    fixtures::write_fixture_install(t.path() / "install");
    fs::create_directories(t.path() / "work");
    fs::create_directories(t.path() / "scratch");
    const fs::path script = t.path() / "s.txt";
    // Two well-formed steps and one unknown word, so a single run covers both the normal path and
    // the complaint about a bad step.
    const std::string text = "move:10:10,click:100:100,frob";
    fixtures::write_file(script, vornakel::Bytes(text.begin(), text.end()));
    const std::vector<std::string> args = {"--install", (t.path() / "install").string(), "--cache",
                                           (t.path() / "cache").string(), "--game-script", script.string()};
    // `env` is taken by value, so the variables of one run do not leak into the next; `args` is
    // shared, so both runs use the same script, install and cache folder.
    const auto run = [&](std::vector<std::string> env) {
        env.push_back("HOME=" + t.path().string());
        env.push_back("QM_NO_AUDIO=1");
        return fixtures::run_program(fs::path(VK_BINARY_DIR) / "qm_view", args, env, t.path() / "work",
                                     t.path() / "scratch");
    };
    const fs::path out = t.path() / "out";
    const auto walked = run({"VK_WALK_DIR=" + out.string()});
    // The unknown step must not fail the run: the status stays 0 and the step is only reported on
    // stderr.
    ASSERT_EQ(walked.status, 0) << walked.err;
    EXPECT_EQ(walked.err.find("cannot open a window"), std::string::npos) << walked.err;
    EXPECT_NE(walked.err.find("game script: unknown step \"frob\"\n"), std::string::npos) << walked.err;
    EXPECT_EQ(walked.err.find("cannot load map"), std::string::npos) << walked.err;
    const std::string log = read_text(out / "game.tsv");
    EXPECT_TRUE(log.starts_with("step\taction\tstate\n0\tmove:10:10\t")) << log;
    // Four newlines are the header plus rows 0, 1 and 2, so the unknown step gets a row too and
    // the last row is terminated.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
    EXPECT_NE(log.find("\n2\tfrob\t"), std::string::npos) << log;
    // The whole file is compared: the header must be there even when no cue was logged, and any
    // cue row would fail this.
    EXPECT_EQ(read_text(out / "cues.tsv"), "tick\tkind\tcontent\n");

    // Without the walk folder: below the data root, in a folder only its owner may enter.
    const auto rooted = run({"VORNAKEL_SAVES=" + t.path().string()});
    ASSERT_EQ(rooted.status, 0) << rooted.err;
    const fs::path folder = t.path() / "script-output" / "game";
    const std::string rooted_log = read_text(folder / "game.tsv");
    EXPECT_TRUE(rooted_log.starts_with("step\taction\tstate\n0\tmove:10:10\t")) << rooted_log;
    EXPECT_EQ(std::count(rooted_log.begin(), rooted_log.end(), '\n'), 4) << rooted_log;
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits that `st_mode` also carries; 0700 leaves group and others
    // no access.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A script file that is not there is refused before any run.
    const auto missing = fixtures::run_program(
        fs::path(VK_BINARY_DIR) / "qm_view",
        {"--install", (t.path() / "install").string(), "--cache", (t.path() / "cache").string(), "--game-script",
         (t.path() / "none.txt").string()},
        {"HOME=" + t.path().string(), "QM_NO_AUDIO=1", "VK_WALK_DIR=" + (t.path() / "out2").string()},
        t.path() / "work", t.path() / "scratch");
    EXPECT_NE(missing.status, 0);
    // This run has its own walk folder because "out" already holds a game.tsv from the first run,
    // which would make this check fail.
    EXPECT_FALSE(fs::exists(t.path() / "out2" / "game.tsv"));
}

}  // namespace
}  // namespace qm_view
