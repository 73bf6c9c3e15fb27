// The start-up stage between the two halves of the map list: the game tables, the command-button
// sets of the retail executable, the hotkey panel data and the two JSON string tables, in this
// order. Only the game tables are required.
#pragma once

#include <expected>
#include <ostream>
#include <string>

#include "button_sets.hpp"
#include "core/once_cell.hpp"
#include "data.hpp"
#include "hotkey_data.hpp"
#include "launch_options.hpp"
#include "retail.hpp"
#include "retail_startup.hpp"
#include "shell_text.hpp"

namespace qm_view {

// The once-set cells the stage fills; the process-wide ones unless a test hands in its own.
struct StartupCells {
    vornakel::OnceCell<vornakel::button_sets::Sets>& button_sets = vornakel::button_sets::INSTALL_SETS;
    vornakel::OnceCell<vornakel::RawData>& hotkeys = vornakel::hotkey_data::INSTALL;
};

struct LoadedTables {
    // The shared tables, or the display text of the load's first failure.
    std::expected<vornakel::SharedGameData, std::string> data;
    vornakel::JsonStrings ui_text;   // "rc3.json"
    vornakel::JsonStrings web_text;  // "gluall.json"
};

// Runs the four loads in order; the two optional ones print their fallback line on `err` when
// they fail. A failed table load is handed back, not printed.
LoadedTables load_tables(const vornakel::RetailInstall& install, std::ostream& err, const StartupCells& cells = {});

// The end without game tables: "cannot load game data: <cause>" on the error stream and, unless
// "--shot", in the message window. Gives the exit status, 2.
int end_without_tables(const std::string& cause, const vornakel::LaunchOptions& options,
                       const vornakel::StartupIo& io);

}  // namespace qm_view
