// The score screen's keys and the way off it, the finished game's record in the profile and the
// replay playback clock.
#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app.hpp"
#include "replay.hpp"
#include "step_clock.hpp"

namespace qm_view {

namespace {

// At a high speed the rest of the steps owed waits for the next frame, so a frame stays short.
constexpr int MAX_REPLAY_STEPS_PER_FRAME = 24;

}  // namespace

void App::result_key(panewick::Key key) {
    using panewick::Key;
    // The record lets the frame loop's tests follow which keys arrived.
    note_call(fmt::format("result_key {}", static_cast<int>(key)));
    if (result_panel) {
        // Keys while the countdown runs are lost, not queued.
        if (result_countdown > 0)
            return;
        if (key == Key::O || key == Key::V || key == Key::Enter || key == Key::Escape || key == Key::Space) {
            play("ui_click");
            result_panel = false;
        }
        return;
    }
    const auto pick_tab = [this](std::uint8_t tab) {
        play("ui_click");
        if (tab != score_tab)
            tab_switched_at = now();
        score_tab = tab;
    };
    switch (key) {
    case Key::F6:
        (void)save_replay();  // a failure is on the status line already
        return;
    case Key::W:
        if (const auto path = save_replay())
            load_save(*path, true, now());
        return;
    case Key::V: pick_tab(0); return;
    case Key::U: pick_tab(1); return;
    case Key::T: pick_tab(2); return;
    case Key::R:
        if (!game_result)
            finish_score(static_cast<std::uint8_t>(Key::R));
        else
            pick_tab(3);
        return;
    case Key::M:
    case Key::Enter:
    case Key::Escape:
    case Key::Space:
    case Key::O:
        // One leave at a time; O stands for Enter.
        if (!score_finish_at) {
            play("ui_click");
            score_finish_at = std::pair{now(), static_cast<std::uint8_t>(key == Key::O ? Key::Enter : key)};
        }
        return;
    default:
        finish_score(static_cast<std::uint8_t>(key));
        return;
    }
}

void App::record_game_result(bool won) {
    if (replay || replayed_match == match_generation)
        return;
    vornakel::profile::Profile* profile = active_profile();
    if (!profile)
        return;
    if (local_player < world.players.size()) {
        using S = vornakel::profile::ProfileStats;
        using vornakel::sim::Race;
        const vornakel::sim::Player& p = world.players[local_player];
        S& s = profile->stats;
        // The simulation's counters are signed; a negative one adds nothing.
        const auto plus = [](std::int32_t v) { return static_cast<std::uint64_t>(std::max(v, 0)); };
        s[S::Games] += 1;
        s[won ? S::Wins : S::Losses] += 1;
        const auto [games, wins] = [&]() -> std::pair<std::optional<S::Counter>, std::optional<S::Counter>> {
            switch (p.race) {
            case Race::Vare: return {S::GamesAsVare, S::WinsAsVare};
            case Race::Veveda: return {S::GamesAsVeveda, S::WinsAsVeveda};
            case Race::Vedadod: return {S::GamesAsVedadod, S::WinsAsVedadod};
            case Race::Neutral: break;
            }
            return {std::nullopt, std::nullopt};
        }();
        if (games)
            s[*games] += 1;
        if (won && wins)
            s[*wins] += 1;
        s[S::Kills] += plus(p.kills);
        s[S::UnitsLost] += plus(p.losses);
        s[S::Razings] += plus(p.buildings_razed);
        s[S::MineralsGathered] += plus(p.minerals_gathered);
        s[S::GasGathered] += plus(p.gas_gathered);
        s[S::BestScore] = std::max(s[S::BestScore], plus(p.score_values[0]));
        s[S::TimePlayed] += game_result ? result_tick : world.tick;
    }
    if (won)
        if (const auto m = map_mission(map_index))
            profile->progress.record_win(*m);
    if (!std::holds_alternative<vornakel::menu::Options>(menu_screen))
        flush_profiles(now());
}

void App::finish_score(std::uint8_t how) {
    using panewick::Key;
    note_call(fmt::format("finish_score {}", how));
    const auto key = static_cast<Key>(how);
    switch (key) {
    case Key::Q:
        quit_requested = true;
        return;
    case Key::R:
        load_map(map_index, std::nullopt, now());
        return;
    case Key::M:
    case Key::Escape:
        open_menu();
        return;
    case Key::Enter:
    case Key::Space: {
        if (game_result != true) {
            open_menu();
            return;
        }
        play("ui_swish");
        const ScoreWayOn way = score_way_on(map_mission(map_index), next_map);
        if (!way.videos.empty())
            begin_intro(way.videos, way.map);  // the map, or the menus, follow the videos
        else if (way.map)
            start_campaign_mission(*way.map);
        else
            open_menu();
        return;
    }
    default:
        return;
    }
}

void App::update_replay() {
    const Clock::time_point t = now();
    if (!replay || replay_paused) {
        last_step_time = t;  // nothing is owed for the time standing still
        return;
    }
    step_accumulator += steps_owed(last_step_time, t, game_speed);
    const std::vector<vornakel::sim::ActEntry>& acts = replay->recording.acts;
    const std::uint64_t end = replay->save_tick;
    // Only the entries of the current tick are taken: a recording whose ticks go back stops
    // applying at the first entry out of order. A refused action changes nothing.
    const auto apply_due = [&] {
        while (replay_cursor < acts.size() && acts[replay_cursor].tick == world.tick)
            (void)vornakel::replay::apply_act(world, acts[replay_cursor++].act);
    };
    for (int steps = 0; step_accumulator >= 1.0f && steps < MAX_REPLAY_STEPS_PER_FRAME; ++steps) {
        apply_due();
        if (world.tick >= end)
            break;
        world.step();
        step_accumulator -= 1.0f;
    }
    if (world.tick >= end) {
        // The actions of the end tick count whatever the frame still owes, as loading the record
        // as a game applies them: one replay always ends on one hash.
        if (world.tick == end)
            apply_due();
        status(fmt::format("Replay ended at tick {} (hash {:x})", end, vornakel::replay::state_hash(world)));
        replay.reset();
        replayed_match = match_generation;
    }
    std::erase_if(selection, [&](std::uint32_t id) {
        const vornakel::sim::SimUnit* u = world.unit(id);
        return !u || !u->alive;
    });
}

}  // namespace qm_view
