// The program's start-up as a sequence of stages, each in its own file, run in this order:
//   1. start_retail: the locale, the retail installation and the asset cache;
//   2. catalogue_campaign: the campaign entries of the map list and its summary line;
//   3. load_tables: game tables, command-button sets, hotkey panel data, JSON string tables;
//      without game tables start-up ends here (end_without_tables, status 2);
//   4. catalogue_melee: the melee maps (or the fallback map) behind the campaign entries;
//   5. load_start_map: the start map, its tileset and the first World;
//   6. load_media: unit art, sounds, the audio thread, console and menu art, voice and music
//      banks, player-colour ramps, pointer art;
//   7. load_video: the video store, the intro poster and the main-menu clips;
//   8. load_late: key bindings, profiles, UI fonts, help and tips, the HD light table, the seeds.
// Later stages take the Startup value and add to it.
#pragma once

#include <expected>

#include "data.hpp"
#include "launch_options.hpp"
#include "map_catalogue.hpp"
#include "retail_discovery.hpp"
#include "retail_startup.hpp"
#include "shell_text.hpp"
#include "startup_late.hpp"
#include "startup_map.hpp"
#include "startup_media.hpp"
#include "startup_tables.hpp"
#include "startup_video.hpp"

namespace qm_view {

// What the stages so far hand on.
struct Startup {
    vornakel::RetailStartup retail;      // the open installation and the cache folders
    MapCatalogue catalogue;              // complete; map_index is the start map
    vornakel::SharedGameData data;       // never null
    vornakel::JsonStrings ui_text;       // "rc3.json"
    vornakel::JsonStrings web_text;      // "gluall.json"
    StartMap start;
    StartMedia media;
    StartVideo video;                    // video store, intro poster, main-menu layers
    LateStart late;                      // bindings, profiles, fonts, texts, lights, seeds
};

// Runs the stages in order. A stage that ends the process has printed its lines; its exit
// status comes back.
std::expected<Startup, int> run_startup(const vornakel::LaunchOptions& options, const vornakel::Env& env,
                                        const vornakel::StartupIo& io, const StartupCells& cells = {},
                                        const WallClock& clock = unix_now);

}  // namespace qm_view
