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
    App app(vornakel::fixtures::WorldBuilder(vornakel::fixtures::GameDataBuilder().build()).size(4, 4).build());
    // Tests listen on the loopback on free ports and announce only where they point.
    app.lan_endpoints.discovery_bind = vornakel::net::LOCALHOST;
    app.lan_endpoints.discovery_ports = {0, 0};
    app.lan_endpoints.host_address = "127.0.0.1";
    app.lan_endpoints.host_port = 0;
    app.lan_endpoints.announce_targets.emplace();
    return app;
}

// The parsed command line; a line that does not parse fails the test and gives the defaults.
inline vornakel::LaunchOptions options_of(std::vector<std::string> args,
                                          const vornakel::Env& env = vornakel::Env::from({})) {
    const auto parsed = vornakel::LaunchOptions::parse(args, env);
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(vornakel::LaunchOptions{});
}

}  // namespace qm_view::testing_app
