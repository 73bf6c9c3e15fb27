// qm_view: the Vornakel program. Start-up so far: the command line, the locale, the retail
// installation and its game data.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "data.hpp"
#include "message_window.hpp"
#include "retail.hpp"
#include "retail_discovery.hpp"

namespace qm_view {
namespace {

struct Options {
    std::optional<std::string> install;  // "--install"
    std::optional<std::string> locale;   // "--locale" or "--language"
    bool shot = false;                   // "--shot"
};

// Gives the options, or the exit status after reporting a bad command line.
std::expected<Options, int> parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const auto value = [&](std::optional<std::string>& out) {
            if (i + 1 >= argc) {
                fmt::print(stderr, "option {} needs a value\n", a);
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (a == "--install") {
            if (!value(o.install))
                return std::unexpected(2);
        } else if (a == "--locale" || a == "--language") {
            if (!value(o.locale))
                return std::unexpected(2);
        } else if (a == "--shot") {
            o.shot = true;
        } else {
            fmt::print(stderr, "unknown argument {}\n", a);
            return std::unexpected(2);
        }
    }
    return o;
}

}  // namespace
}  // namespace qm_view

int main(int argc, char** argv) {
    using namespace vornakel;
    const auto options = qm_view::parse_options(argc, argv);
    if (!options)
        return options.error();

    const Env env = Env::process();
    const std::string locale = retail::startup_locale(options->locale, env);

    retail::InstallSearchArgs search;
    search.install = options->install;
    search.shot = options->shot;
    auto install = retail::search_install<RetailInstall>(
        search, env, std::cerr, show_message_window,
        [](const std::string& folder) -> std::expected<RetailInstall, std::string> {
            auto r = RetailInstall::open(folder);
            if (!r)
                return std::unexpected(r.error().message());
            return std::move(*r);
        });
    if (!install)
        return install.error();
    install->locale = locale;

    const auto data = install->game_data();
    if (!data) {
        fmt::print(stderr, "cannot load game data: {}\n", data.error());
        return 2;
    }
    const GameData& d = **data;
    fmt::print("loaded game data from {} (locale {}): {} unit types, {} weapons, {} flingy, {} "
               "orders, {} techs, {} upgrades, {} sprites, {} images, {} strings, {} animation "
               "scripts, AI scripts {} + {} bytes\n",
               install->root.string(), install->locale, d.units.size(), d.weapons.size(),
               d.flingy.size(), d.orders.size(), d.techs.size(), d.upgrades.size(),
               d.sprites.size(), d.images.size(), d.strings.size(), d.iscript.animations.size(),
               d.aiscript.bytes.size(), d.dvscript.bytes.size());
    return 0;
}
