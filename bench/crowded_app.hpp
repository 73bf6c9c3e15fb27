// A full battlefield for the game-screen benches: 1,600 units on a 128 x 128 tile map, 40 x 40
// of them 24 px apart around the map's middle, every fifth one an enemy and every third one a
// worker, seen through a 640 x 480 view scaled 1.5 times.
#pragma once

#include "app.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"

namespace bench {

inline qm_view::App crowded_app() {
    const auto data = vornakel::fixtures::GameDataBuilder().production_types().match_types().build();
    vornakel::fixtures::WorldBuilder b(data);
    b.size(128, 128);
    for (int i = 0; i < 1600; ++i)
        b.unit(i % 5 == 0 ? 1 : 0, i % 3 == 0 ? 7 : 0, 1600 + (i % 40) * 24, 1600 + (i / 40) * 24);
    qm_view::App app(b.build());
    app.menu_shown = false;
    app.ui_scale = 1.5f;
    app.game_rect = {0, 0, 960, 720};
    app.view_size = {640, 480};
    app.camera = {1700, 1700};
    return app;
}

}  // namespace bench
