// The last start-up stage before the application state is built: the key bindings, the profile
// store (with the legacy campaign progress and an optional retail character import), the UI fonts,
// the help and tip texts, the HD light table and the presentation seeds, in this order. Every step
// tolerates missing or damaged files: the defaults stay, and only the import prints a line.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app.hpp"
#include "core/bytes.hpp"
#include "core/once_cell.hpp"
#include "hd_lights.hpp"
#include "hotkey_data.hpp"
#include "launch_options.hpp"
#include "profile.hpp"
#include "retail.hpp"
#include "retail_discovery.hpp"
#include "text.hpp"

namespace qm_view {

// Seconds since the Unix epoch, 0 before it; start-up reads it through this so tests can fix it.
using WallClock = std::function<std::uint64_t()>;

// Per slot, the files below the asset folder tried in order; an empty name ends a slot's list.
// Slot 7, the language fallback, is loaded later on demand.
inline constexpr std::array<std::array<std::string_view, 5>, FONT_SLOTS> FONT_CANDIDATES = {{
    {"webui/dist/lib/fonts/eurostile-reg.otf", "font/eurostile-reg.ttf", "webui/dist/lib/fonts/eurostileext-reg.otf",
     "font/eurostileext-reg.ttf", "font/tarrowin-regular.ttf"},
    {"font/eurostile-reg.ttf"},
    {"font/eurostileext-reg.ttf"},
    {"font/tw.ttf"},
    {"font/tarrowin-regular.ttf"},
    {"webui/dist/lib/fonts/eurostileext-reg.otf", "font/eurostileext-reg.ttf"},
    {"font/tarrowin-regular.ttf"},
    {},
}};

inline constexpr std::string_view LIGHT_TABLE_PATH = "anim/main.lit";

// What the stage hands to the application state, under the names of its fields there.
struct LateStart {
    vornakel::Bindings hotkey_bindings;
    vornakel::Bindings saved_hotkey_bindings;  // equal to hotkey_bindings
    bool profiles_persistent = false;
    vornakel::profile::ProfileStore profiles;
    vornakel::Bytes saved_profile_bytes;  // the store's bytes after the merge and the import
    FontSlots fonts;
    std::vector<std::string> help_lines;  // by help number
    std::vector<std::string> tips;        // in file order
    std::optional<vornakel::LitTable> lit_table;
    std::uint32_t presentation_rng = 0;
    std::array<std::uint32_t, 3> portrait{};
    bool startup_tips_allowed = false;
};

// Stored profiles are read and written back unless "--shot" or "--start-screen" is given, or
// "--menu-script" is given without VORNAKEL_SAVES.
bool profiles_persistent(const vornakel::LaunchOptions& options, const vornakel::Env& env);
// Only an interactive run: none of "--shot", "--start-screen", "--menu-script", "--game-script".
bool startup_tips_allowed(const vornakel::LaunchOptions& options);

// The stored profiles (a refused file kept aside as "<file>.bad") or, when there are none, a fresh
// store with the legacy progress merged; a fresh store, unmerged, when profiles do not persist.
// Then the "--import-characters" folder, with its line on `err`.
vornakel::profile::ProfileStore start_profiles(const vornakel::LaunchOptions& options, const vornakel::Env& env,
                                               bool persistent, std::uint64_t now, std::ostream& err);

// Each slot from the first of its candidates that loads; empty when none does.
FontSlots load_ui_fonts(const std::filesystem::path& asset_dir);

// "anim/main.lit" of the open installation, when it reads and parses.
std::optional<vornakel::LitTable> load_lit_table(const vornakel::RetailInstall* install);

struct PresentationSeeds {
    std::uint32_t presentation_rng = 0;
    std::array<std::uint32_t, 3> portrait{};
};
// From two readings of the clock; fixed values under "--shot", so screenshots repeat.
PresentationSeeds presentation_seeds(const vornakel::LaunchOptions& options, const WallClock& clock);

// The panel data the default bindings come from: HotkeyData::get for the process-wide cell, else
// (a test's own cell) the same construction from what that cell holds.
vornakel::HotkeyData panel_data(const vornakel::OnceCell<vornakel::RawData>& cell);

// The whole stage. `hotkeys` gives the default bindings; `install` is the open installation, if any.
LateStart load_late(const vornakel::LaunchOptions& options, const vornakel::Env& env,
                    const std::filesystem::path& asset_dir, const vornakel::RetailInstall* install,
                    const vornakel::HotkeyData& hotkeys, std::ostream& err, const WallClock& clock);

}  // namespace qm_view
