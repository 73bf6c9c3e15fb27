// A match for the command tests: a 64 x 64 tile World of two players on different teams, game
// data with a transport, a bunker, adepts and ghosts beside the match types, numbered game strings
// ("#850" is string 850), and the acts the commands gave, locally (the act log) or in a LAN game
// (the pending acts).
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"
#include "test_app.hpp"

namespace qm_view::testing_app {

inline constexpr std::uint16_t MARINE = 0, GHOST = 1, FAB = 7, DROPSHIP = 11, LARVA = 35, SPITTER = 38,
                               WYVERN = 43, DARK_ADEPT = 61, HIGH_ADEPT = 67, HALL = 106, GAS = 110, BARRACKS = 111,
                               BUNKER = 125, MINERALS = 176;

inline vornakel::SharedGameData command_data() {
    static const vornakel::SharedGameData data = [] {
        using namespace vornakel;
        fixtures::GameDataBuilder b;
        b.production_types().match_types();
        UnitType& drop = b.unit(DROPSHIP);
        drop.flags = unit_flags::FLYER | unit_flags::MECHANICAL;
        drop.group_flags = GROUP_UNIT;
        drop.flingy = 2;
        drop.space_provided = 8;
        drop.hit_points = 150 * 256;
        drop.extent_left = drop.extent_right = drop.extent_up = drop.extent_down = 20;
        UnitType& bunker = b.unit(BUNKER);
        bunker = b.unit(BARRACKS);
        bunker.space_provided = 4;
        for (std::uint16_t t : {MARINE, FAB, GHOST, HIGH_ADEPT, DARK_ADEPT}) b.unit(t).space_required = 1;
        for (std::uint16_t t : {GHOST, HIGH_ADEPT, DARK_ADEPT}) {
            UnitType& u = b.unit(t);
            u.flingy = 1;
            u.flags = unit_flags::ORGANIC | unit_flags::HAS_ENERGY;
            u.group_flags = GROUP_UNIT;
            u.hit_points = 40 * 256;
            u.extent_left = u.extent_right = u.extent_up = u.extent_down = 10;
        }
        for (std::size_t i = 0; i < 900; ++i) b.data().strings.strings.push_back(fmt::format("#{}", i + 1));
        b.unit(172).flags = unit_flags::BUILDING;  // the shield battery
        b.data().strings.strings[FAB] = "FAB";
        return b.build();
    }();
    return data;
}

// Routine addresses of the retail build that the fixture's button sets use.
inline constexpr std::uint32_t COND_ALWAYS = 0x0065F590, COND_CAN_PRODUCE = 0x00780480;
inline constexpr std::uint32_t ACT_MOVE = 0x0074D2D0, ACT_STOP = 0x0074D2E0, ACT_CARD = 0x00784D50,
                               ACT_BUILD = 0x0074D520, ACT_TRAIN = 0x0074D250, ACT_CANCEL_TARGET = 0x00533F30,
                               ACT_TARGET_TECH = 0x0074D8A0, ACT_UNLOAD = 0x0074DBA0, ACT_SPECIAL = 0x0075C2C0;
// A page of the marine's card that its Card button opens.
inline constexpr std::uint16_t MARINE_PAGE = 200;
// A worker type no other command test uses, and its two build pages.
inline constexpr std::uint16_t DRONE = 41, DRONE_BASIC = 201, DRONE_ADVANCED = 202;

inline vornakel::Button button(std::uint32_t cond, std::uint32_t act, std::uint16_t act_arg, std::uint8_t pos,
                               std::uint16_t cond_arg = 0) {
    return vornakel::Button{cond, act, 0, cond_arg, act_arg, 0, 0, pos};
}

// The button table of the command tests, the one any of them installs process-wide.
inline vornakel::button_sets::Sets command_sets() {
    vornakel::button_sets::Sets sets(vornakel::button_sets::SET_COUNT);
    sets[GHOST] = {button(COND_ALWAYS, ACT_TARGET_TECH, 0x0101, 1), button(COND_ALWAYS, ACT_TARGET_TECH, 2, 2)};
    // Slot 3 empty; slot 5 disabled (no academy for ghosts).
    // The marine's Move is labelled with string 8, "FAB": its hotkey is F.
    vornakel::Button marine_move = button(COND_ALWAYS, ACT_MOVE, 0, 1);
    marine_move.enabled_string = 8;
    sets[MARINE] = {marine_move, button(COND_ALWAYS, ACT_CARD, MARINE_PAGE, 2),
                    button(COND_ALWAYS, ACT_SPECIAL, 0, 4), button(COND_CAN_PRODUCE, ACT_TRAIN, GHOST, 5, GHOST)};
    sets[MARINE_PAGE] = {button(COND_ALWAYS, ACT_CARD, vornakel::buttons::OWN_SET, 1),
                         button(COND_ALWAYS, ACT_STOP, 0, 2)};
    sets[vornakel::buttons::CANCEL_TARGET_SET] = {button(COND_ALWAYS, ACT_CANCEL_TARGET, 0, 9)};
    sets[vornakel::buttons::CANCEL_CONSTRUCTION_SET] = {button(COND_ALWAYS, ACT_STOP, 0, 8)};
    sets[FAB] = {button(COND_ALWAYS, ACT_BUILD, BARRACKS, 1)};
    sets[DROPSHIP] = {button(COND_ALWAYS, ACT_UNLOAD, 0, 1)};
    sets[BUNKER] = {button(COND_ALWAYS, ACT_UNLOAD, 0, 1)};
    sets[BARRACKS] = {button(COND_ALWAYS, ACT_TRAIN, MARINE, 1)};
    // A worker with two build sub-cards (one offered twice) and a way back to its own set.
    sets[DRONE] = {button(COND_ALWAYS, ACT_MOVE, 0, 1), button(COND_ALWAYS, ACT_CARD, vornakel::buttons::OWN_SET, 6),
                   button(COND_ALWAYS, ACT_CARD, DRONE_BASIC, 7), button(COND_ALWAYS, ACT_CARD, DRONE_ADVANCED, 8),
                   button(COND_ALWAYS, ACT_CARD, DRONE_BASIC, 9)};
    sets[DRONE_BASIC] = {button(COND_ALWAYS, ACT_BUILD, BARRACKS, 1),
                         button(COND_ALWAYS, ACT_CARD, vornakel::buttons::OWN_SET, 9)};
    sets[DRONE_ADVANCED] = {button(COND_ALWAYS, ACT_BUILD, BUNKER, 2),
                            button(COND_ALWAYS, ACT_CARD, vornakel::buttons::OWN_SET, 9)};
    return sets;
}

// Copied for each scene.
inline const vornakel::sim::World& empty_world() {
    static const vornakel::sim::World world = vornakel::fixtures::WorldBuilder(command_data()).size(64, 64).build();
    return world;
}

struct Placed {
    std::uint8_t owner;
    std::uint16_t type;
    std::int32_t x, y;
};

// The App around a World of `units` (ids 1, 2, ... in order); the act log records, and in a LAN
// game a session takes the acts.
class CommandScene {
public:
    explicit CommandScene(const std::vector<Placed>& units, bool lan = false) {
        App& a = app();
        a.world = empty_world();
        for (const Placed& p : units) EXPECT_TRUE(a.world.spawn_px(p.owner, p.type, p.x, p.y));
        a.game_data = command_data();
        a.world.players[0].team = 1;
        a.world.players[1].team = 2;
        a.world.act_log.emplace();
        a.local_player = 0;
        a.ui_scale = 1.0f;
        a.game_rect = {0, 0, 640, 480};
        a.view_size = {640, 480};
        a.game_x = 0;
        if (lan) a.net.emplace();
        t_->clear_records();
    }
    App& app() { return t_->app(); }
    App* operator->() { return &t_->app(); }
    TestApp& test() { return *t_; }
    vornakel::sim::SimUnit& unit(std::uint32_t id) { return *app().world.unit(id); }
    // The acts given: the LAN game's pending ones, else the act log's.
    std::vector<vornakel::sim::RecAct> acts() {
        if (app().net) return app().net->pending;
        std::vector<vornakel::sim::RecAct> out;
        for (const auto& e : *app().world.act_log) out.push_back(e.act);
        return out;
    }
    bool called(std::string_view name) const {
        for (const std::string& c : t_->calls())
            if (c == name) return true;
        return false;
    }

private:
    std::unique_ptr<TestApp> t_ = std::make_unique<TestApp>();
};

}  // namespace qm_view::testing_app
