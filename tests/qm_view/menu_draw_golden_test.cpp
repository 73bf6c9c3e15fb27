// Golden frames of the screens the menu frame draws itself, with synthetic pictures and the
// DejaVu fonts, compared by the SHA-256 of their BMP. A change of any of them is a change of
// what the player sees: look at the frames (VK_GOLDEN_DIR=folder writes them) before updating.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app.hpp"
#include "core/bytes.hpp"
#include "core/sha256.hpp"
#include "test_app.hpp"
#include "test_pictures.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
using testing_app::TestApp;
using vornakel::Framebuffer;

// The glyph shapes of this font are part of every digest that contains text, so another version of
// the font file can change the hashes without any change to the drawing code.
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The last argument is the same for every picture here, so callers choose just the size and the
// two colours.
vornakel::DdsImage picture(std::uint32_t w, std::uint32_t h, std::uint32_t from, std::uint32_t to) {
    return testing_app::diagonal_picture(w, h, from, to, 0x80);
}

// Fills in all the state the golden screens read, with fixed values, so that two runs give the
// same pixels. It returns void because ASSERT_TRUE needs that; a failed assertion leaves this
// function early, and digest_of still goes on to draw.
void dress(App& app) {
    for (const std::size_t slot : {0u, 1u, 3u, 5u, 6u}) {
        app.fonts[slot] = vornakel::text::UiFont::load(DEJAVU);
        ASSERT_TRUE(app.fonts[slot]) << "fonts-dejavu-core is a package of scripts/setup";
    }
    app.glue_art.emplace();
    app.glue_art->palmm_retail_ex = picture(90, 50, 0x203040, 0x806040);
    app.glue_art->campaign_phist = picture(114, 75, 0x301010, 0x102030);
    app.glue_art->farlanx_backgnd = picture(64, 36, 0x101828, 0x283818);
    app.glue_art->farlanx_credits_a = picture(42, 43, 0x404040, 0x200808);
    app.maps.push_back(MapEntry{"/maps/arena.qmm", "Arena", std::nullopt, 4});
    app.lan_ui.status = "Found 2 games";
    // Two games with different titles, ports and player counts: Ridge on 6112 with 2 players and
    // Crater Lake on 6113 with 3. The second is selected, so a highlight stuck on the first row
    // would change the digest.
    for (std::uint8_t i = 0; i < 2; ++i) {
        vornakel::net::Announce a;
        a.title = i == 0 ? "Ridge" : "Crater Lake";
        a.port = static_cast<std::uint16_t>(6112 + i);
        a.players = static_cast<std::uint8_t>(i + 2);
        app.lan_ui.found.emplace_back(vornakel::net::SocketAddrV4{vornakel::net::Ipv4::of(192, 168, 1, 20 + i), 6111}, a);
    }
    app.lan_ui.selected = 1;
    // Every mission of the Vare campaign played: its whole history lists.
    namespace cp = vornakel::campaign_progress;
    app.profiles = vornakel::profile::ProfileStore::fresh(1);
    cp::Progress p;
    // One past the end of the campaign's range, so that the last mission counts as played as well.
    p[cp::Campaign::Vare] = static_cast<std::uint16_t>(cp::mission_range(cp::Campaign::Vare).second + 1);
    app.set_progress(p);
    // The row count comes from the history itself and so stays in step with the rows that can be
    // listed.
    app.mission_list = {p.history(cp::Campaign::Vare).size(), 5, 2};
    app.gametype_hover = 1;
}

// Each call builds and dresses its own app, so no layer cached for one screen or size can reach
// the next frame.
std::string digest_of(const menu::MenuScreen& screen, std::uint32_t w, std::uint32_t h, const std::string& name) {
    TestApp t;
    dress(t.app());
    // Fixes the menu's clock, which keeps animation and slides out of the picture.
    t->menu_at = 0;
    t->menu_screen = screen;
    Framebuffer fb(w, h);
    t->draw_menu(fb, t.clock().now());
    // Writing the picture is a help for looking at it; a failed write is ignored and does not
    // affect the result.
    if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
        (void)fb.write_bmp(std::filesystem::path(dir) / (name + ".bmp"));
    // The hash covers the BMP header and every pixel, so a single changed pixel fails the case,
    // though the digest cannot tell where it lies.
    return vornakel::to_hex(vornakel::sha256(fb.bmp_bytes()));
}

TEST(MenuGolden, TheFramesOfTheScreensTheMenuDrawsItself) {
    struct Case {
        const char* name;
        menu::MenuScreen screen;
        std::uint32_t w, h;
        const char* sha256;
    };
    // Each screen appears in a 4:3 and a 16:9 size, because the layout is scaled and placed
    // differently in the two.
    const Case cases[] = {
        {"gametype-640", menu::GameType{}, 640, 480, 
         "96643273dfb3182bb7156e34e5752d637a3e1c1179e958118a50c1c4b4a6d041"},
        {"gametype-1920", menu::GameType{}, 1920, 1080, 
         "9cca3751e5a2487db37ac42f297c11b3ca2557ae3d17831153edc0636eea6748"},
        {"lan-640", menu::Lan{}, 640, 480, 
         "ad514987fb6842f33962899df2912b246dfcf964ab4daf55e92c34fc0c5e9b09"},
        {"lan-1920", menu::Lan{}, 1920, 1080, 
         "63e6a60590945f2c8bba195e4c8fe1596407b28d64ff08f591e4d86b0b4fb8a5"},
        {"mission-640", menu::Mission{2}, 640, 480, 
         "c43e068e194297b87342f76cc631520d8e516e8f9c6a2c735ce0d83de812f90d"},
        {"mission-1920", menu::Mission{2}, 1920, 1080, 
         "3cbffebb150b819dc5b49d2335a288a62bd8fd399d00cfd2a90f0b7f227ed459"},
        {"collections-640", menu::Collections{}, 640, 480, 
         "474aa414e0bbd72dcd9240773d0765c614d3c760e1f8e22f9c7005c8208077f4"},
        {"collections-1920", menu::Collections{}, 1920, 1080, 
         "11f85c361a533b0f9ef4c55b6f9ab9e0dcba118d641e5368011d260b68c9285f"},
        {"credits-640", menu::Credits{}, 640, 480, 
         "667f053d5ece9df141a55c896576de8e827463d4bdc0adf083d39b4dbd2b79c9"},
        {"credits-1920", menu::Credits{}, 1920, 1080, 
         "bb11da4fb7e22ab16f24a3fe5f70c24c7554814d45518b14bef2609076ddc4d1"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every changed frame and
    // can write them all.
    for (const Case& c : cases)
        EXPECT_EQ(digest_of(c.screen, c.w, c.h, c.name), c.sha256) << c.name;
}

}  // namespace
}  // namespace qm_view
