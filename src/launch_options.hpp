// The program's command line, parsed once before any file is opened, into one record that every
// later start-up stage reads. The record is only ever handed on as a const reference: the
// overrides it carries hold for this run and are never written back into saved settings.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/race.hpp"
#include "retail_discovery.hpp"

namespace vornakel {

// The command line names races with the match's own type.
using sim::Race;

// One "--races" entry, compared after ASCII lower-casing: "z"/"vare" Vare, "p"/"vedadod"
// Vedadod, anything else (the empty text too) Veveda. Never fails.
Race parse_race(std::string_view entry);

// A command line that cannot be parsed: the one line for standard error (no line feed) and the
// exit status.
struct LaunchError {
    std::string line;
    int status = 2;
};

struct LaunchOptions {
    // --- retail data ---
    std::optional<std::string> install;  // "--install"
    std::optional<std::string> cache;    // "--cache"
    std::optional<std::string> locale;   // "--locale" or "--language"
    // "--assets", "--maps" and "--tiles" are accepted and their values dropped: those folders
    // always come from the asset cache.

    // --- start map ---
    std::optional<std::string> chk;          // "--chk"
    std::optional<std::vector<Race>> races;  // "--races"
    std::optional<std::string> replay;       // "--replay"

    // --- window ---
    std::uint64_t width = 1280;           // "--width"
    std::uint64_t height = 720;           // "--height"
    bool fullscreen = true;               // "--fullscreen" on, "--windowed" off
    std::optional<std::string> display;   // "--display", first VORNAKEL_DISPLAY
    bool freeze = false;                  // "--freeze"

    // --- screens and settings of this run ---
    bool no_intro = false;                     // "--no-intro"
    std::optional<std::string> start_screen;   // "--start-screen"
    bool sd = false;                           // "--sd"
    bool no_fog = false;                       // "--no-fog"
    bool pillarbox = false;                    // "--pillarbox"
    bool hud_stats = false;                    // "--hud-stats"
    bool show_fps = false;                     // "--show-fps"
    bool show_turn_rate = false;               // "--show-turn-rate"
    bool no_color_cycling = false;             // "--no-color-cycling"
    bool minimap_standard = false;             // "--minimap-standard"
    bool no_bonus_skins = false;               // "--no-bonus-skins"
    bool pimbrook = false;                     // "--pimbrook"
    std::optional<std::uint8_t> console_skin;  // "--console-skin": gold 2, silver 1, else 0
    std::optional<std::uint8_t> announcer;     // "--announcer": quab 1 ... tamsuri 5, else 0
    std::optional<float> menu_at;              // "--menu-at", seconds
    std::map<std::string, float> menu_phase;   // "--menu-phase": seconds per menu clip
    bool debug_input = false;                  // "--debug-input"

    // --- other modes ---
    std::optional<float> gamepad_probe;            // "--gamepad-probe", seconds
    std::optional<std::string> import_characters;  // "--import-characters"
    std::optional<std::string> shot;               // "--shot"
    std::string shot_screen = "menu";              // "--shot-screen"
    std::optional<std::uint64_t> shot_map;         // "--shot-map"
    std::optional<std::string> menu_script;        // "--menu-script"
    std::optional<std::string> game_script;        // "--game-script"

    // `args` are the arguments after the program name; `env` gives VORNAKEL_DISPLAY. The error
    // is the line to print; nothing has been opened or written when it comes back.
    [[nodiscard]] static std::expected<LaunchOptions, LaunchError> parse(
        std::span<const std::string> args, const Env& env);
};

// The conversions of option values, kept apart so they can be checked on their own.
namespace launch {

// An optional "+" then decimal digits only, within 64 bits; anything else is nothing.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);

// Decimal floating-point text ("1.5", "-2e3", ".5", "inf", "nan", any case for the words),
// rounded to 32 bits; no spaces, no hexadecimal. Anything else is nothing.
std::optional<float> parse_decimal(std::string_view text);

// "gold" 2, "silver" 1, anything else 0.
std::uint8_t console_skin_code(std::string_view text);
// "quab" 1, "vask" 2, "obrel" 3, "quabvaskobrel" 4, "tamsuri" 5, anything else 0.
std::uint8_t announcer_code(std::string_view text);

}  // namespace launch
}  // namespace vornakel
