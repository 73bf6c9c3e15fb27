// The start-up stage after the command line: the locale, the retail installation and the asset
// cache, in this order. Its inputs (options, environment, error stream, message window) come in
// as values so it runs the same in tests as in the program.
#pragma once

#include <expected>
#include <filesystem>
#include <ostream>
#include <string>

#include "launch_options.hpp"
#include "retail.hpp"
#include "retail_discovery.hpp"

namespace vornakel {

// What the later stages read from.
struct RetailStartup {
    std::string locale;                  // one of the locale codes
    RetailInstall install;               // open, its locale set to `locale`
    std::filesystem::path cache_dir;     // complete when the stage ends
    std::filesystem::path asset_dir;     // the cache folder itself
    std::filesystem::path maps_dir;      // cache folder / "maps"
    std::filesystem::path tileset_dir;   // cache folder / "TileSet"
};

struct StartupIo {
    std::ostream& err;
    bool err_is_terminal = false;   // rebuild progress rewrites one line in place
    retail::MessageWindow window;   // shows the not-found lines unless "--shot"
};

// Settles the locale, finds and opens the installation and brings the cache up to date. On
// failure the lines are written to `io.err` and the exit status (2) comes back.
[[nodiscard]] std::expected<RetailStartup, int> start_retail(const LaunchOptions& options,
                                                             const Env& env, const StartupIo& io);

}  // namespace vornakel
