// An App with every member empty around a small World, for tests of its parts, and the parsed
// command lines the tests hand it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app.hpp"
#include "launch_options.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"

namespace qm_view::testing_app {

inline App bare_app() {
    return App(vornakel::fixtures::WorldBuilder(vornakel::fixtures::GameDataBuilder().build()).size(4, 4).build());
}

// The parsed command line; a line that does not parse fails the test and gives the defaults.
inline vornakel::LaunchOptions options_of(std::vector<std::string> args,
                                          const vornakel::Env& env = vornakel::Env::from({})) {
    const auto parsed = vornakel::LaunchOptions::parse(args, env);
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(vornakel::LaunchOptions{});
}

}  // namespace qm_view::testing_app
