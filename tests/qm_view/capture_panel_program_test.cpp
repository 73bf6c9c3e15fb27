// The real program's screenshot mode on the fixture installation: the scenes "tips", "objectives"
// and "gamemenu" write their capture panels, drawn from the installation's dialog layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/sha256.hpp"
#include "fixtures/install.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/ui_assets.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;

constexpr std::uint32_t W = 1280, H = 720;

// The pixels of a 24-bit bottom-up BMP file as 0x00RRGGBB, row after row from the top.
std::vector<std::uint32_t> bmp_pixels(const vornakel::Bytes& b) {
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t{b.at(at)} | std::uint32_t{b.at(at + 1)} << 8 | std::uint32_t{b.at(at + 2)} << 16 |
               std::uint32_t{b.at(at + 3)} << 24;
    };
    const std::size_t data = u32(10), row = (std::size_t{W} * 3 + 3) / 4 * 4;
    std::vector<std::uint32_t> out(std::size_t{W} * H);
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            const std::size_t at = data + std::size_t{H - 1 - y} * row + std::size_t{x} * 3;
            out[std::size_t{y} * W + x] = b.at(at) | std::uint32_t{b.at(at + 1)} << 8 | std::uint32_t{b.at(at + 2)} << 16;
        }
    return out;
}

struct Program {
    fixtures::TempDir dir;
    fs::path install = dir.path() / "install", cache = dir.path() / "cache";

    Program() {
        fixtures::write_fixture_install(install);
        fs::create_directories(dir.path() / "work");
        fs::create_directories(dir.path() / "scratch");
    }
    // The screenshot of one scene; empty when the run or the read failed.
    vornakel::Bytes shot(const std::string& scene) {
        const fs::path out = dir.path() / (scene + ".bmp");
        std::error_code ec;
        fs::remove(out, ec);
        const auto r = fixtures::run_program(
            fs::path(VK_BINARY_DIR) / "qm_view",
            {"--install", install.string(), "--cache", cache.string(), "--shot", out.string(), "--shot-screen", scene,
             "--width", std::to_string(W), "--height", std::to_string(H)},
            {"HOME=" + dir.path().string(), "QM_NO_AUDIO=1"}, dir.path() / "work", dir.path() / "scratch");
        EXPECT_EQ(r.status, 0) << scene << ": " << r.err;
        return vornakel::read_file(out).value_or(vornakel::Bytes{});
    }
};

TEST(CapturePanelProgram, EachSceneWritesItsPanelWhereItsLayoutSays) {
    Program p;
    // The first run builds the asset cache from the installation; the dialogs are drawn with the
    // console art, whose plates go in beside what it made.
    ASSERT_FALSE(p.shot("tips").empty());
    ASSERT_TRUE(fs::exists(p.cache / "ui" / "tips_dlg.ui.json")) << "the layouts come from the installation";
    fixtures::ui_assets::write_hud_art(p.cache);

    struct Case {
        std::string scene, layout;
        int x, y, w, h;  // the layout's rectangle in the 640 x 480 design
        const char* sha;  // of the BMP file; VK_GOLDEN_DIR=folder writes them
    };
    const Case cases[] = {
        {"tips", "tips_dlg", 140, 90, 360, 290, "011916687130eeff236a9f0d11f47314f995b4a4aacf4f2385cfd79de935796f"},
        {"objectives", "objctdlg", 170, 100, 300, 250, "48f197e0cd9a5cf8c781d7af69b491903adf6cd774961608557fc87c65fe9e3e"},
        {"gamemenu", "gamemenu", 213, 60, 214, 340, "4d9bde3c9f4274bcd6317d3ab01ed030cfdaa0fb398ee3a873b1d031eb3314fb"},
    };
    for (const Case& c : cases) {
        const vornakel::Bytes panel = p.shot(c.scene);
        ASSERT_FALSE(panel.empty()) << c.scene;
        if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
            fixtures::write_file(fs::path(dir) / ("capture-" + c.scene + "-1280.bmp"), panel);
        EXPECT_EQ(vornakel::to_hex(vornakel::sha256(panel)), c.sha) << c.scene;

        // The same scene with the layout moved away is the bare frame under the panel.
        const fs::path layout = p.cache / "ui" / (c.layout + ".ui.json"), aside = p.dir.path() / "aside.json";
        fs::rename(layout, aside);
        const vornakel::Bytes bare = p.shot(c.scene);
        fs::rename(aside, layout);
        ASSERT_FALSE(bare.empty()) << c.scene;

        const std::vector<std::uint32_t> a = bmp_pixels(panel), b = bmp_pixels(bare);
        // Where a centred dialog lands on a 16:9 frame: the design scaled by H / 480, the spare
        // width shared on both sides; the panel reaches a little past its rectangle.
        const double s = H / 480.0, off = (W / s - 640.0) / 2.0, margin = 16;
        const double left = (c.x + off) * s - margin, right = (c.x + c.w + off) * s + margin;
        const double top = c.y * s - margin, bottom = (c.y + c.h) * s + margin;
        std::size_t changed = 0, outside = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] == b[i])
                continue;
            ++changed;
            const double x = static_cast<double>(i % W), y = static_cast<double>(i / W);
            outside += x < left || x >= right || y < top || y >= bottom;
        }
        EXPECT_GT(changed, static_cast<std::size_t>(c.w * c.h * s * s / 2)) << c.scene << ": the panel covers its box";
        EXPECT_EQ(outside, 0u) << c.scene;
    }
}

}  // namespace
}  // namespace qm_view
