// The real program's screenshot of the hotkey editor on the fixture installation: the editor's
// panel with its unit cells, whose icons the stand-in decoder decoded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "fixtures/hotkey_panel.hpp"
#include "fixtures/install.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/storage.hpp"
#include "fixtures/stub_decoder.hpp"
#include "fixtures/temp_dir.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;
namespace stub = fixtures::stub_decoder;

std::uint32_t bmp_pixel(const vornakel::Bytes& b, std::uint32_t w, std::uint32_t h, std::uint32_t x, std::uint32_t y) {
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t{b.at(at)} | std::uint32_t{b.at(at + 1)} << 8 | std::uint32_t{b.at(at + 2)} << 16 |
               std::uint32_t{b.at(at + 3)} << 24;
    };
    const std::size_t at = u32(10) + std::size_t{h - 1 - y} * ((std::size_t{w} * 3 + 3) / 4 * 4) + std::size_t{x} * 3;
    return b.at(at) | std::uint32_t{b.at(at + 1)} << 8 | std::uint32_t{b.at(at + 2)} << 16;
}

std::string env_entry(const char* name) {
    const char* v = std::getenv(name);
    return std::string(name) + "=" + (v ? v : "");
}

TEST(HotkeyDrawProgram, TheShotOfTheEditorDrawsItsCellsWithDecodedIcons) {
    stub::install();
    stub::set_mode("ok");
    stub::clear_runs();
    fixtures::TempDir dir;
    fixtures::FakeInstall storage;
    // The fixture's panel over the two actions its string table names, with cells to draw.
    fixtures::PanelScript panel = fixtures::sample_panel_script();
    panel.units = {{"veveda",
                    {{"unit_0", "ground", "soldier", {{"Basic", {3, 1}}}},
                     {"unit_7", "ground", "fabricator", {{"Basic", {3}}}},
                     {"unit_106", "basic-building", "post", {{"Basic", {1}}}}}},
                   {"vare", {}},
                   {"vedadod", {}}};
    storage.add("webui/dist/hotkeypanel/hotkeypanel.js", fixtures::hotkey_panel_script(panel));
    for (const char* icon : {"soldier", "fabricator", "post"})
        storage.add(std::string("webui/dist/lib/images/") + icon, std::string_view("\x89PNG"));
    fixtures::write_fixture_install(dir.path() / "install", storage);
    fs::create_directories(dir.path() / "work");
    fs::create_directories(dir.path() / "scratch");
    const fs::path shot = dir.path() / "h.bmp";
    const auto r = fixtures::run_program(
        fs::path(VK_BINARY_DIR) / "qm_view",
        {"--install", (dir.path() / "install").string(), "--cache", (dir.path() / "cache").string(), "--shot",
         shot.string(), "--shot-screen", "hotkeys", "--width", "1280", "--height", "720"},
        {"HOME=" + dir.path().string(), "QM_NO_AUDIO=1", env_entry("VORNAKEL_FFMPEG"), env_entry("VK_STUB_DIR"),
         env_entry("TMPDIR")},
        dir.path() / "work", dir.path() / "scratch");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("screenshot: " + shot.string() + " (1280x720)"), std::string::npos) << r.err;
    const auto bytes = vornakel::read_file(shot);
    ASSERT_TRUE(bytes.has_value());
    if (const char* keep = std::getenv("VK_GOLDEN_DIR"))
        fs::copy_file(shot, fs::path(keep) / "hotkeys-program.bmp", fs::copy_options::overwrite_existing);

    // One decoder run for each of the Veveda tab's three unit icons.
    EXPECT_EQ(stub::runs().size(), 3u);
    // The divider at X(1113), the soldier's cell at (212, 155) with its top edge over its icon.
    EXPECT_EQ(bmp_pixel(*bytes, 1280, 720, 557, 300), 0x1E1E1Eu);
    EXPECT_EQ(bmp_pixel(*bytes, 1280, 720, 212 + 24, 155), 0x2A2A2Au);
    EXPECT_EQ(bmp_pixel(*bytes, 1280, 720, 212, 155 + 24), 0x303030u);
    EXPECT_NE(bmp_pixel(*bytes, 1280, 720, 212 + 24, 155 + 24), 0u);
    // The post's cell among the buildings, at Y(783) = 392.
    EXPECT_EQ(bmp_pixel(*bytes, 1280, 720, 212 + 24, 392), 0x2A2A2Au);
}

}  // namespace
}  // namespace qm_view
