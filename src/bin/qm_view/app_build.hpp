// Building the application state at the end of start-up: the members from the start-up stages,
// then the intro queue, the command line's settings for this run, the console art of the chosen
// skin, the built-in computer players, the first camera and command card, the first music and a
// "--replay" file, in this order.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "ai.hpp"
#include "app.hpp"
#include "launch_options.hpp"
#include "map.hpp"
#include "sim/world.hpp"
#include "startup.hpp"
#include "ui_art.hpp"

namespace qm_view {

// The intro, shown before the menus.
inline constexpr std::array<std::string_view, 2> INTRO_PLAYLIST = {"smk/tarrowin.webm", "smk/quelintr.webm"};

// ConsoleArt::load, or a test's stand-in: (asset folder, race, console skin, unit skin).
using ConsoleArtLoad = std::function<std::optional<vornakel::ConsoleArt>(
    const std::filesystem::path&, std::uint8_t, std::uint8_t, std::uint8_t)>;

// The members the command line gives their start: the menus unless "--chk", the screenshot
// screen, the menu-clip phases and time, the input overlay, and the frame and view sizes of
// "--width" and "--height".
void take_launch_values(App& app, const vornakel::LaunchOptions& options);

// The intro plays unless "--no-intro" or "--chk" is given or the menu art did not load.
bool intro_queued(const vornakel::LaunchOptions& options, bool glue_art_loaded);

// Sets the options the command line gives over the live ones and records each key's saved and
// set values in `run_overrides`; then hands the voice bank the announcer pack in force, emptying
// its clip cache when the pack changes.
void apply_overrides(App& app, const vornakel::LaunchOptions& options);

// One built-in player per computer slot, in slot order, unless the map runs on its triggers; a
// slot of a rescuable player or of the local player gets none.
std::vector<vornakel::ai::SimpleAi> computer_players(std::span<const vornakel::map::PlayerSlot> slots,
                                                     const vornakel::sim::World& world, std::uint32_t local_player);

// What the steps after assembly need of the start map.
struct StartSide {
    std::span<const vornakel::map::PlayerSlot> slots;
    vornakel::sim::Race console_race = vornakel::sim::Race::Veveda;
};

// The steps after assembly, on an App whose members are in place. A "--replay" file that does
// not load prints its line on `err` and gives the exit status 1.
std::expected<void, int> start_app(App& app, const vornakel::LaunchOptions& options, const StartSide& side,
                                   std::ostream& err, const ConsoleArtLoad& load_console = vornakel::ConsoleArt::load);

// The whole construction from the start-up stages, `now` being the start-up time of every timer.
std::expected<std::unique_ptr<App>, int> build_app(Startup&& start, const vornakel::LaunchOptions& options,
                                                   const vornakel::Env& env, std::ostream& err,
                                                   Clock::time_point now = Clock::now(),
                                                   const ConsoleArtLoad& load_console = vornakel::ConsoleArt::load);

}  // namespace qm_view
