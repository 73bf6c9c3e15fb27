// The program's start-up up to the loaded game data, run as a process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/files.hpp"
#include "fixtures/game_tables.hpp"
#include "fixtures/install.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/temp_dir.hpp"

namespace vornakel {
namespace {

// What one run of the program left behind. A status of -1 means that no normal exit was seen.
struct Run {
    int status = -1;
    std::string out, err;
};

// Makes a path one shell word. Inside single quotes nothing is special but the quote itself, so it
// is written by closing the quotes, adding an escaped quote and opening them again: a'b becomes
// 'a'\''b'.
std::string quoted(const std::filesystem::path& p) {
    std::string s = "'";
    for (char c : p.string()) {
        if (c == '\'')
            s += "'\\''";
        else
            s += c;
    }
    return s + "'";
}

// Runs qm_view with a clean environment plus `env` (NAME=value words) and the arguments.
Run run_qm_view(const fixtures::TempDir& dir, const std::string& env, const std::string& args) {
    // Both names are the same for each run in a folder, and the shell truncates them on
    // redirection, so the text is read into the result before another run can replace it.
    const auto out = dir.path() / "stdout.txt";
    const auto err = dir.path() / "stderr.txt";
    // The words in env and args are spliced in unquoted so that they can hold several words.
    // Callers must quote paths inside them.
    const std::string cmd = "env -i " + env + " " + quoted(std::filesystem::path(VK_BINARY_DIR) / "qm_view") +
                            " " + args + " >" + quoted(out) + " 2>" + quoted(err);
    const int raw = std::system(cmd.c_str());
    Run r;
    // The value from system() is a wait status, and its exit code has a meaning only if the
    // process exited normally.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // If a file can't be read, its string stays empty.
    if (auto b = read_file(out))
        r.out.assign(b->begin(), b->end());
    if (auto b = read_file(err))
        r.err.assign(b->begin(), b->end());
    return r;
}

TEST(Startup, LoadsTheGameDataOfTheFixtureInstallation) {
    fixtures::TempDir dir;
    fixtures::write_fixture_install(dir.path() / "install");
    const std::string install = quoted(dir.path() / "install");
    // HOME is the temporary folder, so the default cache lands below it in .cache/vornakel and is
    // removed from the reach of the user's own cache.
    const std::string home = "HOME=" + quoted(dir.path());
    auto by_option = run_qm_view(dir, home, "--install " + install + " --locale deDE");
    // Start-up goes on to the window, which finds no display here.
    EXPECT_EQ(by_option.status, 1) << by_option.err;
    EXPECT_NE(by_option.out.find("loaded game data"), std::string::npos) << by_option.out;
    // The option was given as deDE; the program reports the locale in lower case.
    EXPECT_NE(by_option.out.find("(locale dede)"), std::string::npos) << by_option.out;
    EXPECT_NE(by_option.out.find("228 unit types"), std::string::npos) << by_option.out;

    // QM_INSTALL names a folder that does not exist, so success here shows that VORNAKEL_INSTALL
    // is enough despite it. With --shot the run writes a picture and ends with 0 without a
    // display.
    auto by_env = run_qm_view(dir, home + " QM_INSTALL=/nonexistent VORNAKEL_INSTALL=" + install,
                              "--shot " + quoted(dir.path() / "shot.bmp"));
    EXPECT_EQ(by_env.status, 0) << by_env.err;
    // The locale differs from the first run's, so its cache is a folder of its own.
    const std::string line = "retail assets: " + (dir.path() / ".cache/vornakel").string();
    EXPECT_TRUE(by_env.err.starts_with("building retail assets into ")) << by_env.err;
    EXPECT_NE(by_env.err.find(line), std::string::npos) << by_env.err;

    // Second start over the same cache: its line, the map list's, the menu clips' and the
    // screenshot's.
    auto again = run_qm_view(dir, home + " VORNAKEL_INSTALL=" + install,
                             "--shot " + quoted(dir.path() / "shot.bmp"));
    EXPECT_EQ(again.status, 0) << again.err;
    // The output now opens with the cache line and not with the "building" line, which shows that
    // the existing cache was taken up again.
    EXPECT_TRUE(again.err.starts_with(line + "/retail-")) << again.err;
    // The count catches a stray extra line that the checks of the beginning and the end would let
    // through.
    EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 4) << again.err;
    EXPECT_TRUE(again.err.ends_with("\ncampaign: 3 missions, 0 melee maps\nmenu: space layers unavailable (install "
                                    "without glue/mainmenu webm)\nscreenshot: " +
                                    (dir.path() / "shot.bmp").string() + " (1280x720)\n"))
        << again.err;

    // A folder given with --cache is used as it is: its path is followed directly by the line end,
    // with no retail- folder below it. Without --shot the run goes on to the window and ends with
    // 1.
    auto chosen = run_qm_view(dir, home, "--install " + install + " --cache " +
                                             quoted(dir.path() / "chosen"));
    EXPECT_EQ(chosen.status, 1) << chosen.err;
    EXPECT_TRUE(chosen.err.ends_with("retail assets: " + (dir.path() / "chosen").string() +
                                     "\ncampaign: 3 missions, 0 melee maps\nmenu: space layers unavailable (install without glue/mainmenu webm)\n" +
                                     std::string(fixtures::NO_WINDOW_LINE)))
        << chosen.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "chosen/.complete"));
}

TEST(Startup, FailuresEndWithStatus2AndTheirCause) {
    fixtures::TempDir dir;
    fixtures::write_fixture_install(dir.path() / "good");
    const std::string home = "HOME=" + quoted(dir.path());

    // A storage that opens but lacks one script file: the load's own cause is printed.
    fixtures::FakeInstall no_dvscript;
    // The full sample set minus one file, so that opening succeeds and the later load is what
    // fails.
    auto files = fixtures::sample_game_table_files();
    files.erase("scripts/dvscript.bin");
    fixtures::add_game_tables(no_dvscript, files);
    no_dvscript.write(dir.path() / "partial");
    auto partial = run_qm_view(dir, home, "--install " + quoted(dir.path() / "partial"));
    EXPECT_EQ(partial.status, 2);
    // The leading line break checks that the cause stands on a line of its own, whatever was
    // printed before it.
    EXPECT_TRUE(partial.err.ends_with(
        "\ncannot load game data: missing retail file: scripts/dvscript.bin\n"))
        << partial.err;
    // The "loaded game data" line goes to standard output, so it must not appear after a failed
    // load.
    EXPECT_EQ(partial.out, "");

    // A usable folder in QM_INSTALL does not rescue a bad --install: the option wins and its error
    // is final.
    auto broken = run_qm_view(dir, home + " QM_INSTALL=" + quoted(dir.path() / "good"),
                              "--install " + quoted(dir.path() / "none"));
    EXPECT_EQ(broken.status, 2);
    EXPECT_EQ(broken.err, "cannot open retail install " + (dir.path() / "none").string() +
                              ": missing retail file: " + (dir.path() / "none/Data/data").string() +
                              "\n");

    // Neither an option nor a variable names an installation here, which leads to the message with
    // instructions.
    auto none = run_qm_view(dir, home, "--shot " + quoted(dir.path() / "shot.bmp"));
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err,
              "Quellmark: Lumivar was not found.\n\nStart Vornakel with --install <Quellmark "
              "folder>\nor set QM_INSTALL to that folder.\n");

    // A file where the cache folder should be.
    fixtures::write_file(dir.path() / "blocked", Bytes{'x'});
    auto blocked = run_qm_view(dir, home, "--install " + quoted(dir.path() / "good") + " --cache " +
                                              quoted(dir.path() / "blocked"));
    EXPECT_EQ(blocked.status, 2);
    // The text after "I/O error: " comes from the system, so the check stops before it.
    EXPECT_NE(blocked.err.find("cannot materialise retail assets into " +
                               (dir.path() / "blocked").string() + ": I/O error: "),
              std::string::npos)
        << blocked.err;
    EXPECT_EQ(blocked.out, "");

    // No installation is given either, yet the argument is the one complaint: arguments are
    // checked before the installation is looked for.
    auto unknown = run_qm_view(dir, home, "--frobnicate");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "unknown argument --frobnicate\n");
}

}  // namespace
}  // namespace vornakel
