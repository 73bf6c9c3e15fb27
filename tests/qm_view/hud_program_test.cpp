// The real program's screenshot of a match on the fixture installation, with the kit's HUD art in
// its asset cache, shows the console the HUD tests draw.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "fixtures/install.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/ui_assets.hpp"
#include "hud_scene.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;

// The pixels of a 24-bit bottom-up BMP file as 0x00RRGGBB, row after row from the top.
std::vector<std::uint32_t> bmp_pixels(const vornakel::Bytes& b, std::uint32_t w, std::uint32_t h) {
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t{b.at(at)} | std::uint32_t{b.at(at + 1)} << 8 | std::uint32_t{b.at(at + 2)} << 16 |
               std::uint32_t{b.at(at + 3)} << 24;
    };
    const std::size_t data = u32(10), row = (std::size_t{w} * 3 + 3) / 4 * 4;
    std::vector<std::uint32_t> out(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t at = data + std::size_t{h - 1 - y} * row + std::size_t{x} * 3;
            out[std::size_t{y} * w + x] = b.at(at) | std::uint32_t{b.at(at + 1)} << 8 | std::uint32_t{b.at(at + 2)} << 16;
        }
    return out;
}

TEST(HudProgram, TheScreenshotOfAMatchDrawsTheSameConsole) {
    fixtures::TempDir dir;
    fixtures::write_fixture_install(dir.path() / "install");
    const fs::path cache = dir.path() / "cache";
    fs::create_directories(dir.path() / "work");
    fs::create_directories(dir.path() / "scratch");
    const fs::path shot = dir.path() / "hud.bmp";
    const std::vector<std::string> args = {"--install",     (dir.path() / "install").string(),
                                           "--cache",       cache.string(),
                                           "--shot",        shot.string(),
                                           "--shot-screen", "hud",
                                           "--width",       "1280",
                                           "--height",      "720"};
    const auto run = [&] {
        return fixtures::run_program(fs::path(VK_BINARY_DIR) / "qm_view", args,
                                     {"HOME=" + dir.path().string(), "QM_NO_AUDIO=1"}, dir.path() / "work",
                                     dir.path() / "scratch");
    };
    // The first run builds the asset cache; the console art goes in beside what it made.
    ASSERT_EQ(run().status, 0);
    fixtures::ui_assets::write_hud_art(cache);
    const auto r = run();
    ASSERT_EQ(r.status, 0) << r.err;
    const auto bytes = vornakel::read_file(shot);
    ASSERT_TRUE(bytes.has_value());
    const std::vector<std::uint32_t> program = bmp_pixels(*bytes, 1280, 720);

    // The console's own pixels: the same over a black and over a white battlefield. The fixture's
    // first mission seats a Veveda player.
    hud_scene::Scene black(1), white(1);
    const vornakel::Framebuffer over_black = black.frame(1280, 720, 0x000000);
    const vornakel::Framebuffer over_white = white.frame(1280, 720, 0xFFFFFF);
    // The minimap shows the program's map, which the scene does not have: its rectangle is left out.
    const vornakel::ui::Rect minimap = black.app.hud_element("minimap", 1, HUD_MINIMAP);
    const auto on_minimap = [&](std::size_t i) {
        const auto x = static_cast<std::int64_t>(i % 1280), y = static_cast<std::int64_t>(i / 1280);
        return x >= minimap.x && x < minimap.x + minimap.w && y >= minimap.y && y < minimap.y + minimap.h;
    };
    std::size_t console = 0, differ = 0;
    for (std::size_t i = 0; i < program.size(); ++i) {
        if (over_black.pixels[i] != over_white.pixels[i] || on_minimap(i))
            continue;
        ++console;
        differ += program[i] != (over_black.pixels[i] & 0xFFFFFF);
    }
    // The plates below their see-through tops, the icons and the menu button, outside the minimap.
    EXPECT_GT(console, 60000u);
    EXPECT_EQ(differ, 0u);
}

}  // namespace
}  // namespace qm_view
