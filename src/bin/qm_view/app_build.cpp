/*
 * Turns the finished results of start-up into a running App. build_app moves the loaded world,
 * art, sound and profiles into a new App, copies the launch values over, then hands it to
 * start_app. That applies the command-line overrides, reloads the console art, creates the
 * computer players, starts the music and opens a replay if one was given. The order matters,
 * because the later steps read fields of App that the earlier ones filled. A failure comes back as
 * an int in std::unexpected, and the half-started App is destroyed.
 */
#include "app_build.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "user_folders.hpp"

namespace qm_view {

namespace profile = vornakel::profile;

namespace {

// The comparison is made in 64 bits before the cast, so an oversized value saturates instead of
// wrapping: 4294967296 becomes 2147483647, not 0.
std::int32_t clamp_i32(std::uint64_t v) {
    return static_cast<std::int32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void take_launch_values(App& app, const vornakel::LaunchOptions& options) {
    app.menu_shown = !options.chk;
    app.shot_screen = options.shot_screen;
    app.menu_phases = options.menu_phase;
    app.menu_at = options.menu_at;
    app.debug_input = options.debug_input;
    const std::int32_t width = clamp_i32(options.width);
    const std::int32_t height = clamp_i32(options.height);
    app.game_rect = {0, 0, width, height};
    // The view is the window less 240 rows at full width, so a 640x480 window gives a 640x240
    // view. The clamped height is never below zero, so the subtraction cannot overflow.
    app.view_size = {width, height - 240};
}

// The intro needs the glue art as well as the options' consent; a chk launch skips it just as it
// skips the menu.
bool intro_queued(const vornakel::LaunchOptions& options, bool glue_art_loaded) {
    return !options.no_intro && !options.chk && glue_art_loaded;
}

void apply_overrides(App& app, const vornakel::LaunchOptions& options) {
    // Each override is recorded with the value before it and the value read back after put_option,
    // so the record holds what the option really contains, not merely what was asked for. The
    // record keeps the key's address, so option_key must return a reference to an entry that
    // outlives run_overrides.
    const auto set = [&](std::string_view name, float value) {
        const profile::OptionKey& key = option_key(name);
        const float saved = option_value(app.live_options, key);
        put_option(app.live_options, key, value);
        app.run_overrides.push_back({&key, saved, option_value(app.live_options, key)});
    };
    // Fog is a plain field of App rather than a named option, so this switch leaves no entry in
    // run_overrides.
    if (options.no_fog)
        app.fog_shown = false;
    if (options.hud_stats) {
        set("game_timer", 1);
        set("apm_display", 1);
    }
    if (options.pillarbox)
        set("video_pillarbox", 1);
    if (options.sd)
        set("video_hd", 0);
    if (options.no_color_cycling)
        set("game_color_cycling", 0);
    if (options.minimap_standard)
        set("minimap_position", 1);
    if (options.no_bonus_skins)
        set("game_bonus_skins", 0);
    if (options.show_fps)
        set("show_fps", 1);
    if (options.show_turn_rate)
        set("show_turn_rate", 1);
    if (options.pimbrook)
        set("game_unit_skin", 2);
    if (options.console_skin)
        set("game_console_skin", *options.console_skin);
    if (options.announcer)
        set("game_announcer", *options.announcer);

    // The saved pack counts as much as one given on the command line.
    if (app.voices.announcer != app.live_options.game_announcer) {
        // Clips already held go with the former announcer and are dropped when the pack changes;
        // if it is the same, they are kept.
        app.voices.announcer = app.live_options.game_announcer;
        app.voices.clips.clear();
    }
}

// Builds one AI for each computer slot that is neither the local player nor rescuable. With local
// player 0 and computer slots 1 and 2, where player 2 is rescuable, only slot 1 gets one.
std::vector<vornakel::ai::SimpleAi> computer_players(std::span<const vornakel::map::PlayerSlot> slots,
                                                     const vornakel::sim::World& world, std::uint32_t local_player) {
    std::vector<vornakel::ai::SimpleAi> out;
    // A map that runs on its triggers brings its own opponents.
    if (world.scripted_map)
        return out;
    for (const vornakel::map::PlayerSlot& slot : slots) {
        if (!slot.computer || slot.index == local_player)
            continue;
        // The size test comes first because a slot may have no entry in world.players; such a slot
        // is not treated as rescuable and still gets an AI.
        if (slot.index < world.players.size() && world.players[slot.index].rescuable)
            continue;
        out.emplace_back(static_cast<std::uint8_t>(slot.index));
    }
    return out;
}

std::expected<void, int> start_app(App& app, const vornakel::LaunchOptions& options, const StartSide& side,
                                   std::ostream& err, const ConsoleArtLoad& load_console) {
    const bool intro = intro_queued(options, app.glue_art.has_value());
    if (intro)
        app.begin_intro({std::string(INTRO_PLAYLIST[0]), std::string(INTRO_PLAYLIST[1])}, std::nullopt);

    // Must run before the console art is loaded, since the skins passed there are read from
    // live_options.
    apply_overrides(app, options);

    // Loaded once already in start-up, with the race's own console; the skins may differ now.
    app.console_art = load_console(app.asset_root, static_cast<std::uint8_t>(side.console_race),
                                   app.live_options.game_console_skin, app.live_options.game_unit_skin);

    app.simple_ais = computer_players(side.slots, app.world, app.local_player);

    app.center_on_base();
    app.refresh_commands();

    // The title music also covers the intro, even when the menu is hidden; mission music starts
    // only when neither is due.
    if (intro || app.menu_shown)
        app.play_music("title", app.started_at);
    else
        app.start_mission_music();

    if (options.replay) {
        // Which check refused the file is not told: every failure reads the same.
        if (!vornakel::replay::SaveFile::load(*options.replay)) {
            err << fmt::format("cannot replay {}: not a Vornakel save/replay\n", *options.replay);
            return std::unexpected(1);
        }
        app.load_save(*options.replay, true);
    }
    return {};
}

std::expected<std::unique_ptr<App>, int> build_app(Startup&& start, const vornakel::LaunchOptions& options,
                                                   const vornakel::Env& env, std::ostream& err, Clock::time_point now,
                                                   const ConsoleArtLoad& load_console) {
    // These are references into start, so the moves below empty it piece by piece. What start_app
    // still needs, map.slots and map.console_race, is left in place.
    StartMap& map = start.start;
    StartMedia& media = start.media;
    LateStart& late = start.late;

    auto app = std::make_unique<App>(std::move(map.world));
    App& a = *app;
    a.game_data = std::move(start.data);
    a.scenario = std::move(map.scenario);
    a.tileset = std::move(map.tileset);
    a.sprites = std::move(media.sprites);
    a.ui_sounds = std::move(media.ui_sounds);
    a.audio = std::move(media.audio);
    a.asset_root = start.retail.asset_dir;
    a.tileset_dir = start.retail.tileset_dir;
    a.console_art = std::move(media.console_art);
    a.glue_art = std::move(media.glue_art);
    a.fonts = std::move(late.fonts);
    a.music = std::move(media.music);
    a.voices = std::move(media.voices);
    a.maps = std::move(start.catalogue.maps);
    a.videos = std::move(start.video.videos);
    a.intro_poster = std::move(start.video.intro_poster);
    a.profiles = std::move(late.profiles);
    a.saved_profile_bytes = std::move(late.saved_profile_bytes);
    a.help_lines = std::move(late.help_lines);
    a.tips = std::move(late.tips);
    a.vf4 = std::move(map.vf4);
    a.slot_races = map.slot_races;
    a.launch_races = options.races;
    a.default_race = map.default_race;
    a.lit_table = std::move(late.lit_table);
    const vornakel::SaveDirs dirs = vornakel::save_dirs(env);
    a.saves_dir = dirs.saves;
    a.replays_dir = dirs.replays;
    a.lan_ui = LanUi::fresh(now);
    a.menu_layers = std::move(start.video.menu_layers);
    a.hotkey_bindings = std::move(late.hotkey_bindings);
    a.saved_hotkey_bindings = std::move(late.saved_hotkey_bindings);
    a.locale = start.retail.locale;
    a.ui_strings = std::move(start.ui_text);
    a.web_strings = std::move(start.web_text);
    a.gamepad = Gamepad::open(env);
    a.retail = std::move(start.retail.install);
    a.cursor_art = std::move(media.cursor_art);

    // Read from a.profiles because late.profiles has already been moved from. Overrides are
    // written to live_options, not to the profile's own options.
    a.live_options = a.profiles.options;
    a.profiles_persistent = late.profiles_persistent;
    a.startup_tips_allowed = late.startup_tips_allowed;
    a.map_index = start.catalogue.map_index;
    a.melee_start = start.catalogue.melee_start;
    a.local_player = map.local_player;
    // Depends on a.locale having been set above.
    a.locale_index = App::locale_index_of(a.locale);
    a.presentation_rng = late.presentation_rng;
    a.portrait.gen = late.portrait;
    // Has to come before start_app, which reads menu_shown to choose the music.
    take_launch_values(a, options);
    // All timers start from the one instant passed in, so none is ahead of another; start_app
    // passes started_at to the title music.
    a.started_at = a.status_until = a.error_time = a.music_started = a.last_step_time = now;
    a.portrait_epoch = now;

    if (auto started = start_app(a, options, StartSide{map.slots, map.console_race}, err, load_console); !started)
        return std::unexpected(started.error());
    return app;
}

}  // namespace qm_view
