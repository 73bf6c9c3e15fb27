// Golden 1920 x 1080 HUD frames of the selection panel, the command card's tooltip and the score
// displays, pinned as digests of the frame's BMP file (no UI font: the pixels come from the art,
// the boxes and the built-in font). VK_HUD_GOLDEN_DIR names a folder to write them into. Then a
// table of out-of-range numbers from the data that every piece must draw through.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "command_card_draw.hpp"
#include "commands_fixture.hpp"
#include "core/sha256.hpp"
#include "hud_panel_scene.hpp"

namespace qm_view {
namespace {

using namespace panel_scene;
namespace sim = vornakel::sim;

// A hall that trains type 0 with types 0, 1 and 2 queued behind it, for the progress bar and the
// queue icons. The bad-data test starts from this set-up too, so a change here reaches both tests.
void training(PanelScene& s) {
    const std::uint32_t id = s.add(0, T_HALL);
    sim::SimUnit& u = s.unit(id);
    u.order = sim::Order::Train{T_SOLID};
    for (int k = 0; k < 3; ++k)
        u.production_queue.push_back(sim::Order::Train{static_cast<std::uint16_t>(k)});
    // The timer counts what is left, not what is done: 30 of 100 remaining fills the bar to 70
    // percent.
    u.work_timer = 30;
    u.work_time_total = 100;
    s.app.selection = {id};
}

// Twelve units fill the group view exactly, since a thirteenth would get no cell. Units 0, 3, 6
// and 9 are hollow and use the alternative cell; hit points fall by 7 a unit, from 90 of 90 down
// to 13 for the last.
void group(PanelScene& s) {
    for (int i = 0; i < 12; ++i) {
        const std::uint32_t id = s.add(0, i % 3 == 0 ? T_HOLLOW : T_SOLID);
        s.unit(id).hp = (90 - 7 * i) * 256;  // from intact to badly hurt
        s.app.selection.push_back(id);
    }
}

// The cargo takes 1 + 4 + 2 + 1 = 8 places, all that the ship has. In loading order the units land
// in controls 25, 20, 24 and 26, so one frame shows each of the three icon sizes.
void transport(PanelScene& s) {
    const std::uint32_t ship = s.add(0, T_TRANSPORT);
    for (const std::uint16_t t : {T_SOLID, T_BIG, T_MID, T_SOLID}) {
        const std::uint32_t id = s.add(0, t);  // may move the unit list: no reference held across it
        s.unit(ship).passengers.push_back(id);
    }
    // 100 of 150 is exactly two thirds, the same ratio as 60/90, where the hit points line has
    // just turned green.
    s.unit(ship).hp = 100 * 256;
    s.app.selection = {ship};
}

// The marine's card (type 0) trains ghosts (type 1) in slot 4.
void tooltip(PanelScene& s) {
    s.app.selection = {s.add(0, testing_app::MARINE)};
    // Slot rectangles are in window pixels, so the view must have its size before they are read,
    // and it must be the size frame_of draws at, or the pointer would miss the slot.
    s.geometry(1920, 1080);
    const vornakel::ui::Rect slot = s.app.command_slots()[4];
    s.app.pointer = std::pair{slot.x + 4, slot.y + 4};
}

// Turns on the leaderboard, countdown and mission stats together. The optional triggers must be
// emplaced before their fields are set.
void boards(PanelScene& s) {
    for (std::size_t i = 0; i < 3; ++i)
        s.app.scenario.owners[i] = 6;
    s.app.scenario.strings = {"Minerals"};
    s.app.world.triggers.emplace();
    s.app.world.triggers->leaderboard = board(19, 1);
    s.app.world.triggers->countdown = 65;
    s.app.world.triggers->countdown_shown = true;
    s.app.world.players[1].minerals = 400;
    s.app.world.players[2].defeated = true;
    s.app.world.players[0].kills = 12;
    s.app.leaderboard_shown = true;
    s.app.show_mission_stats = true;
    s.app.selection = {s.add(0, T_SHIELDED)};
}

// Every frame has the command tests' button sets, whichever test ran first.
void install_sets() { (void)vornakel::button_sets::INSTALL_SETS.set(testing_app::command_sets()); }

// Builds a new scene for each frame, so no selection, pointer or trigger carries over. The fixed
// ground colour matters to the digest, because it shows wherever the console does not cover it.
vornakel::Framebuffer frame_of(const std::function<void(PanelScene&)>& set_up) {
    install_sets();
    PanelScene s;
    set_up(s);
    vornakel::Framebuffer fb(1920, 1080);
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0x204020u);
    s.app.draw_hud(fb);
    return fb;
}

TEST(HudPanelGolden, SelectionCardAndScoreFramesKeepTheirPixels) {
    const struct {
        const char* name;
        std::function<void(PanelScene&)> set_up;
        const char* digest;
    } cases[] = {
        {"training", training, "22544e3936b7b3cfacfa2bc2401a352b5dce96222712bf1ed52f24337472dd56"},
        {"group", group, "d23c973dbcbe152cf1785edc6b3466ac5d34f6fab4b8231682499cdeba8bdc16"},
        {"transport", transport, "7a3ba6c81c7b3a7df0b0a1962272cd32aa20e8ea923ebf7d77ab4ac3d746d8fa"},
        {"tooltip", tooltip, "55de1696df9804da81fe54d85418c65959c261a08a453a4e546a47681121cf64"},
        {"boards", boards, "23c457773230168e9daada357b12c78023555318c1d26be067b2794df2c11da5"},
    };
    const char* out_dir = std::getenv("VK_HUD_GOLDEN_DIR");
    for (const auto& c : cases) {
        const vornakel::Bytes bmp = frame_of(c.set_up).bmp_bytes();
        // Written before the comparison, so a frame whose digest has changed is still there to
        // look at.
        if (out_dir)
            vornakel::fixtures::write_file(std::filesystem::path(out_dir) / fmt::format("panel_{}.bmp", c.name), bmp);
        EXPECT_EQ(vornakel::to_hex(vornakel::sha256(bmp)), c.digest) << c.name;
    }
}

// No pixels are pinned here: a case passes when draw_hud returns and the recorded texts include
// one with a slash.
TEST(HudPanelBadData, OutOfRangeNumbersFromTheDataDrawWithoutHarm) {
    const struct {
        const char* name;
        std::function<void(PanelScene&)> set_up;
    } cases[] = {
        {"unit type 228", [](PanelScene& s) { s.app.selection = {s.add(0, T_SOLID)}; s.unit(s.app.selection[0]).unit_type = 228; }},
        {"unit type 65535 in a group",
         [](PanelScene& s) {
             s.app.selection = {s.add(0, T_SOLID), s.add(0, T_SOLID)};
             // The type is overwritten after the spawn, because add aborts when the World refuses
             // to spawn a unit.
             s.unit(s.app.selection[1]).unit_type = 65535;
         }},
        {"training an unknown type",
         [](PanelScene& s) {
             training(s);
             s.unit(s.app.selection[0]).order = sim::Order::Train{9999};
             // The fourth entry in the queue: types 0 to 2 take slots 3 to 5, and type 4000 falls
             // in slot 6.
             s.unit(s.app.selection[0]).production_queue.push_back(sim::Order::Train{4000});
         }},
        {"research and upgrade ids past their tables",
         [](PanelScene& s) {
             // A plain unit is enough, as the status block follows the order and not the kind of
             // unit.
             s.app.selection = {s.add(0, T_SOLID)};
             s.unit(s.app.selection[0]).order = sim::Order::Research{250};
         }},
        {"upgrade 255", [](PanelScene& s) {
             s.app.selection = {s.add(0, T_SOLID)};
             s.unit(s.app.selection[0]).order = sim::Order::Upgrade{255, 9};
         }},
        {"cargo of unknown types",
         [](PanelScene& s) {
             transport(s);
             // Changed only once aboard, so the ship carries four units whose type has no row to
             // give an icon or a size.
             for (const std::uint32_t id : s.unit(s.app.selection[0]).passengers)
                 s.unit(id).unit_type = 30000;
         }},
        {"no strings at all",
         [](PanelScene& s) {
             // The edits go into a copy of the game data, which then replaces the World's pointer
             // before the unit is spawned.
             auto data = std::make_shared<vornakel::GameData>(*s.app.world.game_data);
             data->strings.strings.clear();
             data->units[T_HALL].rank = 255;
             s.app.world.game_data = data;
             s.app.selection = {s.add(0, T_HALL)};
             s.app.pointer = std::pair{20, 20};
         }},
        {"weapons, subunit and armour past their tables",
         [](PanelScene& s) {
             auto data = std::make_shared<vornakel::GameData>(*s.app.world.game_data);
             vornakel::UnitType& t = data->units[T_SOLID];
             t.ground_weapon = 200, t.air_weapon = 131, t.subunit = 5000, t.armor_upgrade = 255, t.rank = 200;
             data->units[T_TURRET].subunit = 227;
             // Shrinking leaves upgrades 0 to 2 and weapons 0 and 1. The reference t stays valid,
             // since the units table itself is not resized.
             data->upgrades.resize(3);
             data->weapons.resize(2);
             s.app.world.game_data = data;
             s.app.selection = {s.add(0, T_SOLID)};
         }},
        {"a shielded unit without upgrade 15",
         [](PanelScene& s) {
             auto data = std::make_shared<vornakel::GameData>(*s.app.world.game_data);
             // Ids 0 to 9 remain, so the unit's armour upgrade 3 is still found while shield
             // upgrade 15 is gone. Cutting the strings to 700 also removes that upgrade's label,
             // number 901.
             data->upgrades.resize(10);
             data->strings.strings.resize(700);
             s.app.world.game_data = data;
             s.app.selection = {s.add(0, T_SHIELDED)};
             // Sizes the view before the control is looked up; the pointer then rests one pixel
             // inside the shield button, to ask for its tooltip.
             s.geometry(1920, 1080);
             const vornakel::ui::Rect r = s.app.hud_element("statdata", 3, HUD_SHIELD_BUTTON);
             s.app.pointer = std::pair{r.x + 1, r.y + 1};
         }},
        {"a leaderboard string and location past their lists",
         [](PanelScene& s) {
             boards(s);
             // Replaces the board that boards made, so it has to come after that call. Label 77,
             // location 4000 and unit type 9000 are all out of range, and the strings are emptied
             // as well.
             s.app.world.triggers->leaderboard =
                 board(18, 77, 4000, 9000);
             s.app.scenario.strings.clear();
         }},
        {"a players list past its colours and races",
         [](PanelScene& s) {
             boards(s);
             s.app.world.players[1].race = static_cast<sim::Race>(200);
             // The selected unit still belongs to player 0, so the panel also draws a unit that is
             // not the local player's.
             s.app.local_player = 4000;
         }},
    };
    // Needed here as well, since this test may run alone or before the golden one.
    install_sets();
    for (const auto& c : cases) {
        PanelScene s;
        c.set_up(s);
        // Not filled with a ground colour, because only the recorded texts are checked.
        vornakel::Framebuffer fb(1920, 1080);
        s.app.draw_hud(fb);
        // The hit points line is drawn whatever the unit's numbers.
        const bool hp = std::any_of(s.texts.begin(), s.texts.end(),
                                    [](const HudText& t) { return t.text.find('/') != std::string::npos; });
        EXPECT_TRUE(hp) << c.name;
    }
}

}  // namespace
}  // namespace qm_view
