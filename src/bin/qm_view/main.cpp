// qm_view: the Vornakel program. The start-up stages run in startup.cpp, then the application
// state is built (app_build.cpp) and the first frame decides the run (headless.cpp): a scripted
// run or a screenshot ends the program there; otherwise the window opens and the frame loop runs
// (window_loop.cpp). "--gamepad-probe" runs the probe instead.
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app_build.hpp"
#include "gamepad_probe.hpp"
#include "headless.hpp"
#include "launch_options.hpp"
#include "message_window.hpp"
#include "startup.hpp"
#include "window_loop.hpp"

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

    // The probe replaces the whole start-up: it needs no locale, installation or cache.
    if (options.gamepad_probe)
        return qm_view::gamepad_probe(*options.gamepad_probe, env, std::cout);

    auto started = qm_view::run_startup(
        options, env, StartupIo{std::cerr, ::isatty(STDERR_FILENO) != 0, show_message_window});
    if (!started)
        return started.error();

    const GameData& d = *started->data;
    fmt::print("loaded game data from {} (locale {}): {} unit types, {} weapons, {} flingy, {} "
               "orders, {} techs, {} upgrades, {} sprites, {} images, {} strings, {} animation "
               "scripts, AI scripts {} + {}\n",
               started->retail.install.root.string(), started->retail.locale, d.units.size(),
               d.weapons.size(), d.flingy.size(), d.orders.size(), d.techs.size(),
               d.upgrades.size(), d.sprites.size(), d.images.size(), d.strings.size(),
               d.iscript.animations.size(), d.aiscript.scripts.size(), d.dvscript.scripts.size());

    const auto app = qm_view::build_app(std::move(*started), options, env, std::cerr);
    if (!app)
        return app.error();
    qm_view::FirstFrame first = qm_view::first_frame(**app, options, env);
    if (const auto status = qm_view::dispatch_run(**app, first, options, env, std::cerr))
        return *status;
    return qm_view::run_window(**app, first, options, env, std::cerr);
}
