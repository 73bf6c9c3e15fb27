// Game sessions of the App: a fresh game on a map of the list, and the reset every new World
// shares (saves and replays are in session_save.cpp).
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "app.hpp"
#include "app_build.hpp"
#include "asset_reads.hpp"
#include "core/utf8.hpp"
#include "session_io.hpp"
#include "startup_map.hpp"

namespace qm_view {

namespace fs = std::filesystem;
using vornakel::sim::Race;

namespace {

// The layout the ready room of a race is drawn with; the briefing actions need it.
const vornakel::UiDialog* ready_room_layout(const vornakel::GlueArt& glue, Race race) {
    // The pointer goes into `glue` and lasts only as long as it does. Null means that room's
    // layout is absent, and load_map then leaves `map_briefing` empty.
    switch (race) {
        case Race::Vare: return glue.glurdyz ? &*glue.glurdyz : nullptr;
        case Race::Veveda: return glue.glurdyt ? &*glue.glurdyt : nullptr;
        case Race::Vedadod: return glue.glurdyp ? &*glue.glurdyp : nullptr;
        default: return glue.glurdyt ? &*glue.glurdyt : nullptr;  // every other race has the Veveda room
    }
}

std::optional<vornakel::DdsImage> read_picture(const fs::path& path) {
    const auto bytes = read_asset(path, MAX_BRIEFING_FILE_SIZE);
    if (!bytes)
        return std::nullopt;
    return vornakel::dds::parse(*bytes);
}

// The campaign script's pages that the briefing screen shows; none when it cannot be read.
std::vector<vornakel::campaign::BriefingPage> script_pages(const fs::path& path) {
    const auto bytes = read_asset(path, MAX_BRIEFING_FILE_SIZE);
    if (!bytes)
        return {};
    // Lossy decoding lets a script with broken bytes still give its pages. The filter works in
    // place and may leave no page, in which case load_map turns to the map's own briefing.
    auto pages = vornakel::campaign::parse_script(vornakel::decode_utf8_lossy(*bytes)).pages;
    vornakel::campaign::keep_shown_pages(pages);
    return pages;
}

}  // namespace

void set_status(App& app, std::string text, Clock::time_point now) {
    app.status_text = std::move(text);
    app.status_until = now + STATUS_TIME;
}

// For TooLarge the detail is only a number and needs a sentence around it; for the other kinds it
// is already the text to show.
std::string read_error_text(const vornakel::FileError& error) {
    if (error.kind == vornakel::FileError::Kind::TooLarge)
        return fmt::format("larger than {} bytes", error.detail);
    return error.detail;
}

// Success is the empty result and a string is the failure. `out` is written only after both reads
// have succeeded, so a caller never sees a tileset without its vf4.
std::optional<std::string> read_map_assets(const vornakel::map::Scenario& scenario, const fs::path& tileset_dir,
                                           MapAssets& out, bool name_tileset) {
    const std::string_view name = vornakel::render::tileset_name(scenario.tileset);
    auto tileset = vornakel::render::Tileset::load(tileset_dir, scenario.tileset, scenario);
    if (!tileset)
        return name_tileset ? fmt::format("Missing {} tileset assets", name) : std::string("Missing tileset assets");
    auto vf4 = read_asset(tileset_dir / fmt::format("{}.vf4", name), vornakel::render::TILESET_FILE_CAP);
    if (!vf4)
        return fmt::format("Missing vf4: {}", read_error_text(vf4.error()));
    out.tileset = std::move(*tileset);
    out.vf4 = std::move(*vf4);
    return std::nullopt;
}

// Each step that can refuse the map works on locals and comes first, so an early return leaves the
// running World, scenario and tileset in place. From the choice of `local_player` on there is no
// way back, and new checks that may fail belong above it.
void App::load_map(std::size_t index, std::optional<std::vector<std::optional<Race>>> chosen_races,
                   Clock::time_point now) {
    if (index >= maps.size())
        return;
    const MapEntry entry = maps[index];
    // A game started from a map file has no game setup, even when this one fails.
    mp.match_setup.reset();

    auto bytes = read_asset(entry.path, MAX_MAP_FILE_SIZE);
    if (!bytes) {
        set_status(*this, fmt::format("Cannot read {}: {}", entry.path.string(), read_error_text(bytes.error())), now);
        return;
    }
    auto parsed = vornakel::map::Scenario::parse(*bytes);
    if (!parsed) {
        set_status(*this, fmt::format("Invalid map: {}", parsed.error().text()), now);
        return;
    }
    MapAssets assets;
    if (auto failed = read_map_assets(*parsed, tileset_dir, assets, true)) {
        set_status(*this, std::move(*failed), now);
        return;
    }
    vornakel::map::Scenario& map = *parsed;
    const std::vector<vornakel::map::PlayerSlot> slots = map.player_slots();

    // Set before the rest because the console art, the computer flags, the AIs and the briefing
    // below all read it.
    local_player = session_local_player(slots, map.units, preferred_local_player);
    // Races are listed by slot position. A choice overrides only its own slot: with choices
    // {empty, Vare}, slot 0 keeps its race and slot 1 becomes Vare.
    std::vector<Race> races = races_for(map.units, slots, launch_races, default_race);
    if (chosen_races)
        apply_chosen_races(races, *chosen_races);
    console_art = vornakel::ConsoleArt::load(asset_root, static_cast<std::uint8_t>(race_at(races, local_player)),
                                             live_options.game_console_skin, live_options.game_unit_skin);

    auto next = vornakel::sim::World::from_scenario_occupied(map, game_data, assets.vf4,
                                                            vornakel::ByteSpan(assets.tileset.cv5), races, std::nullopt);
    // The order matters: the slot flags would overwrite the local player's. A preferred player may
    // sit in a computer slot, since session_local_player checks only that the slot exists, and
    // clearing the flag afterwards gives that seat to the person playing.
    apply_slot_flags(next, slots);
    if (local_player < next.players.size())
        next.players[local_player].is_computer = false;
    if (!next.vision)
        next.vision.emplace(map.width, map.height);
    next.fog_enabled = true;
    next.update_vision();

    // The AIs are made once the flags on `next` are final. Those of the last match are replaced or
    // cleared here, as they belong to the World that is about to go.
    simple_ais = slots.empty() ? std::vector<vornakel::ai::SimpleAi>{} : computer_players(slots, next, local_player);
    campaign_ais.clear();

    // The briefing: the campaign script's pages with their picture, else the map's own briefing.
    std::vector<vornakel::campaign::BriefingPage> pages;
    // The campaign entry's own picture wins. The first page's picture is tried only while none was
    // read, which includes a campaign picture that could not be loaded.
    std::optional<vornakel::DdsImage> background;
    if (entry.campaign) {
        if (entry.campaign->briefing)
            pages = script_pages(*entry.campaign->briefing);
        if (entry.campaign->background)
            background = read_picture(*entry.campaign->background);
    }
    if (!background && !pages.empty() && pages.front().background)
        if (const auto path = page_picture_path(tileset_dir / ".." / "glue", *pages.front().background))
            background = read_picture(*path);
    // Script pages are enough by themselves. The map's own briefing counts only when the map
    // places units, so a melee map with briefing text opens straight into the game.
    const bool has_briefing = !pages.empty() || (places_own_units(map.units) && briefing_content(map).has_value());
    briefing_pages = std::move(pages);
    briefing_page = 0;
    page_started = now;

    // The first occupied human slot's race, else the local player's.
    std::size_t race_position = local_player;
    // The loop keeps the position in the slot list, not the player number, because `races` is
    // indexed by position.
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].active && slots[i].human) {
            race_position = i;
            break;
        }
    const Race briefing_race = race_at(races, race_position);
    ready_race = static_cast<std::uint8_t>(briefing_race);
    map_briefing.reset();
    if (glue_art && ready_room_layout(*glue_art, briefing_race))
        if (auto actions = briefing_actions(map, local_player); !actions.empty())
            map_briefing = BriefingRun{std::move(actions)};
    ready_room.reset();
    briefing_phase.reset();

    briefing_background = std::move(background);
    briefing_poster.reset();
    briefing_poster_key.reset();
    page_video.reset();  // the previous mission's video
    page_video_name.reset();
    // The poster comes from the first page whose video has one. If page 0 has no video and page 1
    // has no poster, page 2 is tried; the key records which video the image belongs to.
    if (videos)
        for (const auto& page : briefing_pages) {
            if (!page.video)
                continue;
            if (auto poster = video_poster(*page.video)) {
                briefing_poster = poster_image(*poster);
                briefing_poster_key = *page.video;
                break;
            }
        }

    // The HD terrain is large: a restart or another map of the same tileset keeps it.
    if (!hd_terrain || scenario.tileset != map.tileset)
        hd_terrain = vornakel::HdTerrain::load(asset_root, map.tileset);
    // `map` is a reference into `parsed` and is emptied here, so everything that reads it, and the
    // comparison with the old scenario's tileset, has to stand above.
    scenario = std::move(map);
    tileset = std::move(assets.tileset);
    vf4 = std::move(assets.vf4);
    map_bytes = std::move(*bytes);
    slot_races = std::move(races);

    // A fresh, empty log, so the new game's history starts at its first tick.
    next.act_log.emplace();
    world = std::move(next);
    // Raised before reset_session, which copies the number into `queues_generation`.
    ++match_generation;
    fog_memory.clear();  // the old match's buildings are not this one's
    remembered_units.clear();
    leaderboard_shown = false;
    show_mission_stats = false;

    replay.reset();
    menu_shown = false;
    briefing_shown = has_briefing;
    paused = false;
    game_result.reset();
    map_index = index;

    // Runs after the World, the setup and the local player are in place, because it works on the
    // new ones. A fresh World has no earlier rescues to skip, hence 0.
    reset_session(0, now);

    open_dialog.reset();
    if (startup_tips_allowed && live_options.tips_at_startup && !tips.empty()) {
        // Wraps an index past the end of the list: 12 with 10 tips becomes 2. The check for an
        // empty list above keeps the divisor from being zero.
        tip_index %= tips.size();
        open_dialog = vornakel::menu::GameDialog::Tips;
        dialog_highlight = 0;
        if (!mp.match_setup)
            paused = true;
    }
}

// Both load_map and build_from_save end in this reset. They must have moved the new World in and
// raised `match_generation` first, or the cursors and the game type would be set for the old
// match.
void App::reset_session(std::size_t rescue_cursor, Clock::time_point now) {
    apply_game_type(world, mp.match_setup);

    // The follow-up reads the new World's queues from the start; rescues from the caller's count.
    transmission_reader = {};
    portrait_reader = {};
    // Rescues below this count are treated as already announced: a loaded game with 3 of them
    // starts at 3, and the fourth is the first to be heard.
    rescue_seen = rescue_cursor;
    queues_generation = match_generation;
    next_map.reset();

    // Selection and groups refer to units of the previous World and would point at the wrong ones
    // in this one.
    selection.clear();
    for (auto& group : control_groups)
        group.clear();
    target_command = NO_PICK32;

    hud_layer.reset();
    result_art.reset();

    camera = {0, 0};
    game_speed = 1.0f;
    // Time left over from the old match must not turn into steps of the new one.
    step_accumulator = 0;
    session_started = now;

    // Comes after the camera and the selection are cleared, so that neither call works from the
    // old match's values.
    center_on_base();
    refresh_commands();

    intro_playing = false;
    start_mission_music();
}

}  // namespace qm_view
