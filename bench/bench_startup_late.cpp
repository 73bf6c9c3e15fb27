// The late start-up stage on the fixture installation: a 700-action binding file, a full profile
// file, every font slot filled from a full-size font, help and tips files and a light table of
// 999 images.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "core/files.hpp"
#include "fixtures/anim.hpp"
#include "fixtures/hotkeys_file.hpp"
#include "fixtures/install.hpp"
#include "fixtures/temp_dir.hpp"
#include "startup_late.hpp"

namespace {

using namespace vornakel;

constexpr const char* FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void BM_LateStartupStage(benchmark::State& state) {
    fixtures::TempDir dir;
    const auto font = read_file(FONT);
    // Without this font the slots cannot be filled, so the run is reported as skipped instead of
    // timing a smaller load.
    if (!font) {
        state.SkipWithError("no DejaVuSans.ttf");
        return;
    }

    fixtures::anim::Lit lit;
    // Every third image has no lights, 333 of the 999; the other 666 carry 17 each, with values
    // that change from image to image.
    for (std::uint32_t i = 0; i < 999; ++i) {
        if (i % 3 == 0)
            lit.images.emplace_back(std::nullopt);
        else
            lit.images.emplace_back(std::vector<fixtures::anim::Light>(
                17, fixtures::anim::Light{i, i + 1, 200, 120, 40, 48 + i % 20, 100 + i % 50}));
    }
    fixtures::FakeInstall storage;
    // Has to be added before the installation is written, because storage is moved away there.
    storage.add("anim/main.lit", fixtures::anim::write_lit(lit));
    fixtures::write_fixture_install(dir.path() / "install", std::move(storage));
    // Opened once, outside the timing. The loop passes a pointer to it, so it must outlive the
    // loop.
    const auto install = RetailInstall::open(dir.path() / "install");
    if (!install) {
        state.SkipWithError("the fixture installation does not open");
        return;
    }

    const std::filesystem::path assets = dir.path() / "assets";
    for (const auto& slot : qm_view::FONT_CANDIDATES)
        for (std::string_view p : slot)
            if (!p.empty() && !std::filesystem::exists(assets / p))
                dir.write("assets/" + std::string(p), *font);
    // The help text starts with a UTF-8 byte order mark and the tips do not, so both forms of file
    // are read.
    std::string help = "\xEF\xBB\xBF[", tips = "[";
    for (int i = 0; i < 300; ++i)
        help += fmt::format(R"({}{{"Key":"STR_HELP_1-{}","Value":"Help line {} \u00e9 with some words"}})",
                            i ? "," : "", 300 - i, i);
    for (int i = 0; i < 150; ++i)
        tips += fmt::format(R"({}{{"Key":"tip{}","Value":"Tip  {}:   build   more  workers."}})", i ? "," : "", i, i);
    dir.write("assets/ui/help_txt.json", help + "]");
    dir.write("assets/ui/tips_txt.json", tips + "]");

    const std::filesystem::path user = dir.path() / "user";
    fixtures::HotkeysFile keys;
    // Every fifth action gets code 0; the others cycle through the letters, so action 27 gets 'b'.
    for (int i = 0; i < 700; ++i)
        keys.codes.push_back(static_cast<std::uint16_t>(i % 5 == 0 ? 0 : 'a' + i % 26));
    dir.write("user/hotkeys.bin", fixtures::hotkeys_bin(keys));
    profile::ProfileStore store = profile::ProfileStore::fresh(1700000000);
    // Results of create are ignored here; a missing profile shows up in the loop's check, which
    // expects 256, two more than this loop makes.
    for (int i = 0; i < 254; ++i)
        (void)store.create(fmt::format("Commander {:03}", i), 1700000000 + i);
    dir.write("user/profiles.bin", store.to_bytes());

    // Gives all 700 ids a definition, using the same letter cycle as the binding file, so the two
    // differ only where the file holds 0.
    const HotkeyData hk = [] {
        HotkeyData d;
        for (std::uint16_t id = 0; id < 700; ++id)
            d.actions[id] = ActionDef{"a", "i", 1, 1, std::string(1, static_cast<char>('a' + id % 26)),
                                      static_cast<std::uint16_t>('a' + id % 26)};
        return d;
    }();
    const auto options = LaunchOptions::parse(std::vector<std::string>{}, Env::from({}));
    // Points the saves folder at the temporary directory holding the binding and profile files
    // just written, so the user's own folder is not used.
    const Env env = Env::from({{"VORNAKEL_SAVES", user.string()}});
    std::ostringstream err;
    for (auto _ : state) {
        // The clock passed in returns a constant, so the stage sees the same time in every
        // iteration.
        const qm_view::LateStart late =
            qm_view::load_late(*options, env, assets, &*install, hk, err, [] { return std::uint64_t{1700000000}; });
        // Checks one result from each of several inputs, so a stage that skipped a file would not
        // be reported as a fast one.
        if (!late.lit_table || !late.fonts[6] || late.profiles.profiles.size() != 256 || late.help_lines.size() != 300)
            state.SkipWithError("the stage did not load everything");
        benchmark::DoNotOptimize(late.fonts.data());
    }
}
BENCHMARK(BM_LateStartupStage)->Unit(benchmark::kMillisecond);

}  // namespace
