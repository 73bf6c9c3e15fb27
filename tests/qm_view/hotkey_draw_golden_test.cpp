// Golden frames of the hotkey editor at both reference sizes, with synthetic icons for some names
// and classic sheets standing in for the rest, compared by the SHA-256 of their BMP. A change of
// any of them is a change of what the player sees: look at the frames (VK_GOLDEN_DIR=folder
// writes them) before updating.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/sha256.hpp"
#include "hotkey_draw_kit.hpp"
#include "test_pictures.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
using hotkey_kit::Editor;

// Builds an editor in one of five states, draws it at 1280 x 720 and at 2560 x 1440, and compares
// a digest of each frame with a stored one. dress puts synthetic art, cached icons and the scene's
// fields into the App, and digest_of then draws and hashes it. Fonts, icons and scene fields must
// be in place before the frame is drawn, and each case starts from a fresh Editor, so nothing
// carries over between them.
enum class Scene { Browsing, Selected, Capturing, Prompt, NoFonts };

// A sheet of 8 x 8 frames whose palette indices 1..4 run diagonally, shifted per frame.
vornakel::Grp pattern_sheet(std::size_t frames) {
    // The kit's sheet makes 4 x 4 frames of 16 pixels, so sheet size, frame size and pixel buffer
    // all have to grow together to 8 x 8 and 64.
    vornakel::Grp g = hotkey_draw_kit::sheet(frames, [](std::size_t) { return 0; });
    g.width = g.height = 8;
    // The pattern repeats every five frames: pixel (1, 2) has index (1 + 2 + 3) % 5 = 1 in frame
    // 3, and again in frame 8.
    for (std::size_t f = 0; f < frames; ++f) {
        vornakel::GrpFrame& fr = g.frames[f];
        fr.w = fr.h = 8;
        fr.pixels.assign(64, 0);
        for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 8; ++x)
                fr.pixels[y * 8 + x] = static_cast<std::uint8_t>((x + y + f) % 5);
    }
    return g;
}

void dress(Editor& e, Scene scene, std::int32_t side) {
    App& app = e.app;
    // A missing font file fails an ASSERT inside load_fonts, which returns only from that helper:
    // dressing and drawing still go on, so digest mismatches may follow the font failure.
    if (scene != Scene::NoFonts)
        hotkey_draw_kit::load_fonts(app);
    app.console_art.emplace();
    app.console_art->wirefram = pattern_sheet(8);
    app.console_art->cmdicons = pattern_sheet(12);
    // Index 1 gives 0x3CCD1E and index 4 gives 0xF03778. From index 6 on, 255 - i * 50 wraps as
    // unsigned and the mask keeps its low byte; the sheets use only indices 0 to 4.
    for (std::uint32_t i = 0; i < 256; ++i)
        app.console_art->unit_pal[i] = (i * 60 & 0xFF) << 16 | ((255 - i * 50) & 0xFF) << 8 | (i * 30 & 0xFF);
    // The cache key includes side, so an icon is found only when the drawing asks for that same
    // cell size.
    hotkey_draw_kit::cache_icon(app, "soldier", side, testing_app::diagonal_picture(40, 40, 0x3060C0, 0xE0A020, 0xFF));
    hotkey_draw_kit::cache_icon(app, "cmdicons_move", side, testing_app::diagonal_picture(32, 32, 0x20E040, 0x102080, 0xC0));
    hotkey_draw_kit::cache_icon(app, "cmdicons_stop", side, testing_app::diagonal_picture(16, 24, 0xF02020, 0x202020, 0xFF));
    // The fabricator's build has no key: its button darkens and the fabricator gets the badge.
    app.hotkey_bindings[9].reset();
    app.unbound_units = {7};
    app.hotkey_race_tab = 2;
    switch (scene) {
    case Scene::Browsing: app.hotkey_hover_unit = 0; break;
    case Scene::Selected:
        app.hotkey_selected_unit = 7;
        app.hotkey_hover_unit = 7;
        break;
    case Scene::Capturing:
        app.hotkey_selected_unit = 7;
        app.hotkey_capture = 3;
        app.hotkey_unbound_warning = true;
        break;
    case Scene::Prompt: app.hotkey_restore_prompt = true; break;
    case Scene::NoFonts:
        app.hotkey_selected_unit = 7;
        app.hotkey_capture = 5;
        break;
    }
}

std::string digest_of(Scene scene, std::uint32_t w, std::uint32_t h, const std::string& name) {
    Editor e;
    // Any width but 2560 gets 48, so another reference size may need a side of its own here.
    dress(e, scene, w == 2560 ? 96 : 48);
    const vornakel::Framebuffer fb = hotkey_draw_kit::frame(e.app, w, h);
    // The frame is written before its digest is compared, so failing cases leave a picture too; a
    // failed write is ignored.
    if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
        (void)fb.write_bmp(std::filesystem::path(dir) / (name + ".bmp"));
    // The hash covers the whole BMP, so a change in its header or row layout alters every digest
    // as well.
    return vornakel::to_hex(vornakel::sha256(fb.bmp_bytes()));
}

TEST(HotkeyDrawGolden, TheEditorsFramesAtBothReferenceSizes) {
    struct Case {
        const char* name;
        Scene scene;
        std::uint32_t w, h;
        const char* sha256;
    };
    const Case cases[] = {
        {"hotkeys-browsing-1280", Scene::Browsing, 1280, 720,
         "4a5c2114c50c150b892326e5c2da44b8d78b2eda25baa56c76a9c9930d2cbf00"},
        {"hotkeys-browsing-2560", Scene::Browsing, 2560, 1440,
         "4299a55ce31fd16398353dd4817ddca19014679a4565b45a801d994bfcf4c378"},
        {"hotkeys-selected-1280", Scene::Selected, 1280, 720,
         "35424282ad93a1f8a7e2463d119c7c03fe4db72dea7c7e059ebe24358663ff70"},
        {"hotkeys-selected-2560", Scene::Selected, 2560, 1440,
         "23d0603d47567351487adddfedc80f476d09a7e4728b5f1c03e71ed29e3dfb5b"},
        {"hotkeys-capturing-1280", Scene::Capturing, 1280, 720,
         "fdf10f261560834be3d74afb9b53c05b653466d3c51da6b81ae9e6ceaad71ff5"},
        {"hotkeys-capturing-2560", Scene::Capturing, 2560, 1440,
         "f4552ce42d631cc6ece13e131c77bb16331d2763e3158342fa401bad55aae7b6"},
        {"hotkeys-prompt-1280", Scene::Prompt, 1280, 720,
         "9b5021d2ac3f7b7aadcaf11a943c86e9ce9d14464b53e19f9e286ae7afcbf6dc"},
        {"hotkeys-prompt-2560", Scene::Prompt, 2560, 1440,
         "5f97a744f9ce86f0d222ce3659a741e1bee67522064fc9fbd7de0f0824399f7d"},
        {"hotkeys-no-fonts-1280", Scene::NoFonts, 1280, 720,
         "4db6e2c2d092dc071e6619653534e67f4fe1bbea6cd50bf63725300a5e4950f7"},
        {"hotkeys-no-fonts-2560", Scene::NoFonts, 2560, 1440,
         "b48c3708bc6818692d8199b8ddfff8212c64fa2731470fc557c6c4c2f7ff6d70"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every changed frame.
    for (const Case& c : cases)
        EXPECT_EQ(digest_of(c.scene, c.w, c.h, c.name), c.sha256) << c.name;
}

}  // namespace
}  // namespace qm_view
