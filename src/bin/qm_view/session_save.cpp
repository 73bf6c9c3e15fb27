// Game sessions of the App from save records: saved games, replays and LAN starts.
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "app.hpp"
#include "app_build.hpp"
#include "session_io.hpp"
#include "startup_map.hpp"

namespace qm_view {

namespace multiplayer = vornakel::multiplayer;
using vornakel::sim::Race;

bool App::build_from_save(const vornakel::replay::SaveFile& save, Clock::time_point now) {
    auto parsed = vornakel::map::Scenario::parse(save.map_bytes);
    if (!parsed) {
        set_status(*this, fmt::format("Bad save map: {}", parsed.error().text()), now);
        return false;
    }
    MapAssets assets;
    if (auto failed = read_map_assets(*parsed, tileset_dir, assets, false)) {
        set_status(*this, std::move(*failed), now);
        return false;
    }
    vornakel::map::Scenario& map = *parsed;
    const std::vector<vornakel::map::PlayerSlot> slots = map.player_slots();

    std::optional<std::vector<bool>> occupied;
    if (save.setup) {
        occupied.emplace();
        for (const multiplayer::SetupSlot& s : save.setup->slots)
            occupied->push_back(s.occupant.kind != multiplayer::SetupOccupant::Kind::Empty);
    }
    auto next = vornakel::sim::World::from_scenario_occupied(map, game_data, assets.vf4,
                                                            vornakel::ByteSpan(assets.tileset.cv5), save.races, occupied);
    apply_slot_flags(next, slots);
    if (save.setup) {
        apply_setup_slots(next, *save.setup);
        simple_ais.clear();
        campaign_ais.clear();
        for (std::size_t i = 0; i < save.setup->slots.size(); ++i)
            if (save.setup->slots[i].occupant.kind == multiplayer::SetupOccupant::Kind::Computer)
                simple_ais.emplace_back(static_cast<std::uint8_t>(i));
    }
    if (!next.vision)
        next.vision.emplace(map.width, map.height);
    next.fog_enabled = true;
    next.update_vision();

    resimulate(next, save.recording, save.save_tick);

    if (!hd_terrain || scenario.tileset != map.tileset)
        hd_terrain = vornakel::HdTerrain::load(asset_root, map.tileset);
    scenario = std::move(map);
    tileset = std::move(assets.tileset);
    vf4 = std::move(assets.vf4);

    if (const auto at = match_saved_map(maps, save))
        map_index = *at;
    map_bytes = save.map_bytes;
    slot_races = save.races;

    const auto players = static_cast<std::uint32_t>(next.players.size());
    Race console_race = Race::Veveda;
    if (save.setup) {
        // The player count itself: the local side plays none of the World's players.
        local_player = std::min(save.local_player, players);
        if (save.local_player < players)
            console_race = next.players[save.local_player].race;
    } else {
        local_player = std::min(save.local_player, players == 0 ? 0 : players - 1);
        for (const vornakel::map::PlayerSlot& s : slots)
            if (s.index == local_player) {
                console_race = race_of_slot_byte(s.race, Race::Veveda);
                break;
            }
    }
    mp.match_setup = save.setup;
    console_art = vornakel::ConsoleArt::load(asset_root, static_cast<std::uint8_t>(console_race),
                                             live_options.game_console_skin, live_options.game_unit_skin);

    world = std::move(next);
    ++match_generation;
    fog_memory.clear();  // the old match's buildings are not this one's
    remembered_units.clear();
    leaderboard_shown = false;
    show_mission_stats = false;
    // Rescues of the re-simulation happened before this moment: their sound does not play.
    reset_session(world.rescues.size(), now);
    menu_shown = false;
    briefing_shown = false;
    paused = false;
    game_result.reset();
    return true;
}

void App::load_save(const std::filesystem::path& path, bool as_replay, Clock::time_point now) {
    auto loaded = vornakel::replay::SaveFile::load(path);
    if (!loaded) {
        set_status(*this, "Cannot load " + loaded.error().text, now);
        return;
    }
    vornakel::replay::SaveFile& save = *loaded;
    if (as_replay) {
        // Playback applies every recorded action from the start: the World begins at tick 0.
        vornakel::replay::SaveFile start = save;
        start.save_tick = 0;
        start.recording.acts.clear();
        if (!build_from_save(start, now))
            return;
        simple_ais.clear();
        campaign_ais.clear();
        const std::size_t count = save.recording.acts.size();
        replay = std::move(save);
        replay_cursor = 0;
        replay_paused = false;
        set_status(*this, fmt::format("Replaying ({} cmds)  SPACE: pause  +/-: speed  ESC: stop", count), now);
        play("ui_swish");
        return;
    }
    if (!build_from_save(save, now))
        return;
    // Without a setup the computer slots of the map get fresh players, not the last game's.
    if (!save.setup)
        simple_ais = computer_players(scenario.player_slots(), world, local_player);
    replay.reset();
    // The history goes on from what was applied: an action past the save point (or out of order)
    // never happened in this game, and a later save would refuse its tick.
    const auto& acts = save.recording.acts;
    world.act_log.emplace(acts.begin(), acts.begin() + static_cast<std::ptrdiff_t>(replayed_acts(acts, save.save_tick)));
    set_status(*this,
               fmt::format("Loaded (tick {}, hash {:x})", save.save_tick, vornakel::replay::state_hash(world)), now);
    play("ui_swish");
}

}  // namespace qm_view
