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

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
using testing_app::TestApp;
using vornakel::Framebuffer;

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A w x h picture whose colour runs diagonally from one corner colour to the other, half opaque
// along its left quarter.
vornakel::DdsImage picture(std::uint32_t w, std::uint32_t h, std::uint32_t from, std::uint32_t to) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t t = (x + y) * 255 / (w + h - 2);
            std::uint32_t c = 0;
            for (int shift : {16, 8, 0}) {
                const std::uint32_t a = from >> shift & 0xFF, b = to >> shift & 0xFF;
                c |= (a + (b - a) * t / 255) << shift;
            }
            const std::uint32_t alpha = x < w / 4 ? 0x80u : 0xFFu;
            img.pixels.push_back(alpha << 24 | c);
        }
    return img;
}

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
    p[cp::Campaign::Vare] = static_cast<std::uint16_t>(cp::mission_range(cp::Campaign::Vare).second + 1);
    app.set_progress(p);
    app.mission_list = {p.history(cp::Campaign::Vare).size(), 5, 2};
    app.gametype_hover = 1;
}

std::string digest_of(const menu::MenuScreen& screen, std::uint32_t w, std::uint32_t h, const std::string& name) {
    TestApp t;
    dress(t.app());
    t->menu_at = 0;
    t->menu_screen = screen;
    Framebuffer fb(w, h);
    t->draw_menu(fb, t.clock().now());
    if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
        (void)fb.write_bmp(std::filesystem::path(dir) / (name + ".bmp"));
    return vornakel::to_hex(vornakel::sha256(fb.bmp_bytes()));
}

TEST(MenuGolden, TheFramesOfTheScreensTheMenuDrawsItself) {
    struct Case {
        const char* name;
        menu::MenuScreen screen;
        std::uint32_t w, h;
        const char* sha256;
    };
    const Case cases[] = {
        {"gametype-640", menu::GameType{}, 640, 480, 
         "235e26a320cf05d8acfd32f9771f68e04f9a1ed33680a07dd730e747c58151c3"},
        {"gametype-1920", menu::GameType{}, 1920, 1080, 
         "a4ae4e0a677a46fc8af0ffdb87f891c4b64f81c6ba9840cd46a6640471f6a16a"},
        {"lan-640", menu::Lan{}, 640, 480, 
         "01d0151ee1adedc11c5745af4c5c919b8c9db50eb4aef937d645792ae76c6169"},
        {"lan-1920", menu::Lan{}, 1920, 1080, 
         "77dc13ab80e473741bf5d6e1f7d5cc861f360ef92f2b7d1e6dadf946f7483f3d"},
        {"mission-640", menu::Mission{2}, 640, 480, 
         "c43e068e194297b87342f76cc631520d8e516e8f9c6a2c735ce0d83de812f90d"},
        {"mission-1920", menu::Mission{2}, 1920, 1080, 
         "3cbffebb150b819dc5b49d2335a288a62bd8fd399d00cfd2a90f0b7f227ed459"},
        {"collections-640", menu::Collections{}, 640, 480, 
         "9dc5cdcf2b4abd98a266b99496fa0062bec2c56e30b979a7cb5d033275eed1b3"},
        {"collections-1920", menu::Collections{}, 1920, 1080, 
         "841096f2b930dee1b8faa569a7c37e2bb9769ebeb788c6b94d76d88a406119e2"},
        {"credits-640", menu::Credits{}, 640, 480, 
         "667f053d5ece9df141a55c896576de8e827463d4bdc0adf083d39b4dbd2b79c9"},
        {"credits-1920", menu::Credits{}, 1920, 1080, 
         "bb11da4fb7e22ab16f24a3fe5f70c24c7554814d45518b14bef2609076ddc4d1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digest_of(c.screen, c.w, c.h, c.name), c.sha256) << c.name;
}

}  // namespace
}  // namespace qm_view
