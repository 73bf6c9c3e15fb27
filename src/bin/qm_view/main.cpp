// qm_view: the Vornakel program. Start-up so far: the command line, the locale, the retail
// installation, the asset cache and the game data.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "data.hpp"
#include "launch_options.hpp"
#include "message_window.hpp"
#include "retail_startup.hpp"

int main(int argc, char** argv) {
    using namespace vornakel;
    const Env env = Env::process();
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    // Kept const for the whole run: its overrides must never reach the saved settings.
    const auto parsed = LaunchOptions::parse(args, env);
    if (!parsed) {
        fmt::print(stderr, "{}\n", parsed.error().line);
        return parsed.error().status;
    }
    const LaunchOptions& options = *parsed;

    if (options.gamepad_probe) {
        // The probe replaces the whole start-up; the gamepad layer it reads is not built yet, so
        // it can see no input.
        fmt::print(stderr, "gamepad probe: no gamepad support in this build\n");
        return 3;
    }

    const auto started = start_retail(
        options, env, StartupIo{std::cerr, ::isatty(STDERR_FILENO) != 0, show_message_window});
    if (!started)
        return started.error();

    const auto data = started->install.game_data();
    if (!data) {
        fmt::print(stderr, "cannot load game data: {}\n", data.error());
        return 2;
    }
    const GameData& d = **data;
    fmt::print("loaded game data from {} (locale {}): {} unit types, {} weapons, {} flingy, {} "
               "orders, {} techs, {} upgrades, {} sprites, {} images, {} strings, {} animation "
               "scripts, AI scripts {} + {} bytes\n",
               started->install.root.string(), started->locale, d.units.size(),
               d.weapons.size(), d.flingy.size(), d.orders.size(), d.techs.size(),
               d.upgrades.size(), d.sprites.size(), d.images.size(), d.strings.size(),
               d.iscript.animations.size(), d.aiscript.bytes.size(), d.dvscript.bytes.size());
    return 0;
}
