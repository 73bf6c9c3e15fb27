// An App with every member empty around a small World, for tests of its parts.
#pragma once

#include "app.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"

namespace qm_view::testing_app {

inline App bare_app() {
    return App(vornakel::fixtures::WorldBuilder(vornakel::fixtures::GameDataBuilder().build()).size(4, 4).build());
}

}  // namespace qm_view::testing_app
