/*
 * Runs the start-up stages one after another, hands each the results it needs from those before
 * it, and gathers everything into one Startup value. The retail start, the table load and the
 * start map can each end the run early with an exit status.
 */
#include "startup.hpp"

#include <utility>

#include "render.hpp"

namespace qm_view {

std::expected<Startup, int> run_startup(const vornakel::LaunchOptions& options, const vornakel::Env& env,
                                        const vornakel::StartupIo& io, const StartupCells& cells,
                                        const WallClock& clock) {
    auto retail = vornakel::start_retail(options, env, io);
    if (!retail)
        return std::unexpected(retail.error());

    MapCatalogue catalogue = catalogue_campaign(retail->asset_dir, retail->maps_dir, io.err);

    LoadedTables tables = load_tables(retail->install, io.err, cells);
    // Only the game tables are tested; the string tables are passed on as they came.
    if (!tables.data)
        return std::unexpected(end_without_tables(tables.data.error(), options, io));

    catalogue_melee(catalogue, retail->maps_dir, vornakel::render::asset_root());

    auto start = load_start_map(options, catalogue, retail->tileset_dir, *tables.data, io.err);
    if (!start)
        return std::unexpected(start.error());

    StartMedia media = load_media(retail->asset_dir, retail->install, start->console_race, env, cells.team_ramps);

    StartVideo video = load_video(options, retail->asset_dir, io.err);

    // This stage borrows the installation by address, so it has to run before retail is moved into
    // the result below.
    LateStart late = load_late(options, env, retail->asset_dir, &retail->install, panel_data(cells.hotkeys), io.err,
                               clock);

    return Startup{std::move(*retail),        std::move(catalogue),       std::move(*tables.data),
                   std::move(tables.ui_text), std::move(tables.web_text), std::move(*start),
                   std::move(media),          std::move(video),           std::move(late)};
}

}  // namespace qm_view
