/*
 * Loads the game tables and the optional data around them, and reports the fatal case when the
 * tables fail. load_tables runs to its end even then, leaving the error in data for the caller,
 * who can pass its text to end_without_tables.
 */
#include "startup_tables.hpp"

#include <array>

#include <fmt/format.h>

namespace qm_view {

LoadedTables load_tables(const vornakel::RetailInstall& install, std::ostream& err, const StartupCells& cells) {
    LoadedTables out{install.game_data(), {}, {}};
    vornakel::button_sets::load_install_sets(install.root, err, cells.button_sets);
    // Null after a failed table load, and the hotkey extraction still runs with it.
    const vornakel::GameData* data = out.data ? out.data->get() : nullptr;
    vornakel::hotkey_data::extract_panel(install, data, err, cells.hotkeys);
    out.ui_text = vornakel::load_json_strings(&install, "rc3.json");
    out.web_text = vornakel::load_json_strings(&install, "gluall.json");
    return out;
}

int end_without_tables(const std::string& cause, const vornakel::LaunchOptions& options,
                       const vornakel::StartupIo& io) {
    // The real cause, not the lines of a missing installation: the installation was found.
    const std::string line = fmt::format("cannot load game data: {}", cause);
    io.err << line << '\n';
    // A "--shot" run gets no window, only the error line and the status.
    if (!options.shot)
        io.window(std::array<std::string, 4>{line, "", "", ""});
    return 2;
}

}  // namespace qm_view
