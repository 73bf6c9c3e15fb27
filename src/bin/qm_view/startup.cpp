#include "startup.hpp"

#include <utility>

#include "render.hpp"

namespace qm_view {

std::expected<Startup, int> run_startup(const vornakel::LaunchOptions& options, const vornakel::Env& env,
                                        const vornakel::StartupIo& io, const StartupCells& cells) {
    auto retail = vornakel::start_retail(options, env, io);
    if (!retail)
        return std::unexpected(retail.error());

    MapCatalogue catalogue = catalogue_campaign(retail->asset_dir, retail->maps_dir, io.err);

    LoadedTables tables = load_tables(retail->install, io.err, cells);
    if (!tables.data)
        return std::unexpected(end_without_tables(tables.data.error(), options, io));

    catalogue_melee(catalogue, retail->maps_dir, vornakel::render::asset_root());

    return Startup{std::move(*retail), std::move(catalogue), std::move(*tables.data), std::move(tables.ui_text),
                   std::move(tables.web_text)};
}

}  // namespace qm_view
