/*
 * Runs the start-up stage as a chain that stops at the first failure and passes that step's exit
 * status on unchanged. The opened installation feeds the cache step, and both end up in the
 * returned value.
 */
#include "retail_startup.hpp"

#include "asset_cache.hpp"

namespace vornakel {

std::expected<RetailStartup, int> start_retail(const LaunchOptions& options, const Env& env,
                                               const StartupIo& io) {
    // The locale never depends on the installation, so it is settled first.
    std::string locale = retail::startup_locale(options.locale, env);

    retail::InstallSearchArgs search;
    search.install = options.install;
    search.shot = options.shot.has_value();
    auto install = retail::search_install<RetailInstall>(
        search, env, io.err, io.window,
        [](const std::string& folder) -> std::expected<RetailInstall, std::string> {
            // May run twice for one folder, once as a test and once to keep the result.
            auto r = RetailInstall::open(folder);
            if (!r)
                return std::unexpected(r.error().message());
            return std::move(*r);
        });
    if (!install)
        return std::unexpected(install.error());
    // Before anything is read from it.
    install->locale = locale;

    auto cache =
        retail::setup_asset_cache(*install, options.cache, env, io.err, io.err_is_terminal);
    if (!cache)
        return std::unexpected(cache.error());
    // The locale and installation are moved out last, after the cache step has used the
    // installation.
    RetailStartup out{std::move(locale), std::move(*install), *cache, *cache, *cache / "maps",
                      *cache / "TileSet"};
    return out;
}

}  // namespace vornakel
