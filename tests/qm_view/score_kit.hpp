// The score screen's scene for its golden frames and its benchmark: a won three-player game with
// every counter in use, over the fixture kit's layout and nation labels.
#pragma once

#include <optional>
#include <string_view>

#include "app.hpp"
#include "fixtures/score_screen.hpp"

namespace qm_view::testing_app {

// A won game of Veveda against a Vare and a Vedadod computer, with every counter in use.
inline void three_player_result(App& app) {
    namespace fx = vornakel::fixtures::score_screen;
    namespace sim = vornakel::sim;
    app.world.players.assign(3, sim::Player{});
    const sim::Race races[] = {sim::Race::Veveda, sim::Race::Vare, sim::Race::Vedadod};
    for (std::size_t i = 0; i < 3; ++i) {
        sim::Player& p = app.world.players[i];
        const auto k = static_cast<std::int32_t>(i + 1);
        p.race = races[i];
        p.score_values = {0, 4200 / k, 3100 / k, 0, 2650 / k, 900 / k, 0, 0};
        p.minerals_gathered = 9800 / k;
        p.gas_gathered = 4100 / k;
        p.minerals_spent = 9000 / k;
        p.gas_spent = 3700 / k;
        p.units_built = 64 / k;
        p.kills = 71 / k;
        p.buildings_razed = 12 / k;
        p.units_lost = 20 * k;
        p.buildings_built = 30 / k;
        p.buildings_lost = 4 * k;
    }
    app.scenario.owners = {6, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    app.scenario.units.clear();
    app.scenario.strings = {"Map", "Terran Dominion", "Swarm"};
    app.scenario.forces = {0, 1, 1, 0, 0, 0, 0, 0};
    app.scenario.force_names = {2, 3, 0, 0};
    app.local_player = 0;
    app.world.act_log.emplace(1260);
    app.game_result = true;
    app.result_panel = false;
    app.result_tick = 18000;
    app.glue_art.emplace();
    app.glue_art->gluscore = fx::gluscore();
    app.retail_files = [](std::string_view path) -> std::optional<vornakel::Bytes> {
        if (path == "locales/enus/assets/rez/network.json")
            return fx::network_json({{"strNATION_VARE_1", "Garm Brood"}}, true);
        return std::nullopt;
    };
    app.shot_mode = true;  // the final state
}

}  // namespace qm_view::testing_app
