// The App's per-frame update: the fixed-rate simulation, computer players, match music, cues, the
// end of the game and the small message lines.
#include "app.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "multiplayer.hpp"
#include "replay.hpp"
#include "step_clock.hpp"
#include "ui_art.hpp"

namespace qm_view {

namespace sim = vornakel::sim;

namespace {

// Owed steps beyond this count are not dropped by the loop in update(); they stay in
// step_accumulator and run in later frames. It keeps one slow frame from turning into a long burst
// of simulation.
constexpr int MAX_STEPS_PER_FRAME = 12;
constexpr auto TRACK_TIME = std::chrono::seconds(32);
constexpr auto SCORE_FINISH_DELAY = std::chrono::milliseconds(2000);
constexpr auto STATUS_TIME = std::chrono::seconds(4);
// The countdown set in check_game_result ends on a tick that is a multiple of this number.
constexpr std::uint64_t RESULT_PANEL_TICKS = 46;

// The size test comes first because a tail longer than s would make the unsigned start of substr
// wrap around and throw.
bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// An empty optional compares unequal to both races, so having no race gives the last name. The
// result serves both as the stem of the track names and as the suffix of the rescue cue.
std::string_view race_music(std::optional<sim::Race> race) {
    if (race == sim::Race::Vare) return "vare";
    if (race == sim::Race::Vedadod) return "vedadod";
    return "veveda";
}

}  // namespace

// Gives nullopt when local_player names no entry of world.players; the callers here take that as
// having no side of their own. Go through this rather than indexing players with local_player
// directly.
std::optional<std::uint8_t> App::local_index() const {
    if (local_player < world.players.size()) return static_cast<std::uint8_t>(local_player);
    return std::nullopt;
}

// An observer's path ignores the other two arguments. Otherwise the race picks one letter and the
// outcome the next: Vare with a win gives "glue/scorezv/pmain.dds", and no race with a loss gives
// "glue/scoretd/pmain.dds".
std::string score_backdrop_path(std::optional<sim::Race> race, bool won, bool observer) {
    if (observer) return "glue/scoretv/pmain.dds";
    const char letter = race == sim::Race::Vare ? 'z' : race == sim::Race::Vedadod ? 'p' : 't';
    return fmt::format("glue/score{}{}/pmain.dds", letter, won ? 'v' : 'd');
}

// Either returns the track to start now or fills prefetch with the name that comes next, not both.
// The counter moves on only when a track is returned, so calls before that keep giving the same
// prefetch name. The names cycle through 1 to 4: counter 3 gives number 4 and is stored as 4, and
// 4 & 3 is 0, so number 1 follows.
std::optional<std::string> match_track_choice(std::string_view current, std::uint8_t& counter,
                                              std::optional<sim::Race> race, Clock::duration playing,
                                              std::string& prefetch) {
    // Cleared before any return, so the caller cannot act on a name left over from an earlier
    // call.
    prefetch.clear();
    // Music for a finished game is left to run: no following track and nothing to load ahead.
    if (ends_with(current, "vict") || ends_with(current, "defeat")) return std::nullopt;
    const int n = (counter & 3) + 1;
    std::string name = fmt::format("{}{}", race_music(race), n);
    if (playing >= TRACK_TIME) {
        counter = static_cast<std::uint8_t>(n);
        return name;
    }
    prefetch = std::move(name);
    return std::nullopt;
}

// Runs once a frame as a chain of early returns: intro, menu and briefing each end the frame
// before the match code. After those come music, the delayed score finish, and then one of LAN
// turns, standing still, replay or local steps. A new screen that must hold the match still
// belongs before the music block.
void App::update() {
    const Clock::time_point t = now();
    // Profile writing waits while the Options screen is open.
    if (!std::holds_alternative<vornakel::menu::Options>(menu_screen)) flush_profiles(t);

    const float music_volume = live_options.music_enabled ? std::clamp(live_options.music_volume, 0.0f, 1.0f) : 0.0f;
    const float effects_volume = live_options.sfx_enabled ? std::clamp(live_options.sfx_volume, 0.0f, 1.0f) : 0.0f;
    const std::pair volumes{music_volume, effects_volume};
    // Compared with the last pair sent, so a message goes out on a change and not on each frame.
    // The pair is stored and counted even without an audio thread.
    if (sent_volumes != volumes) {
        if (audio.has_thread()) (void)audio.send({vornakel::AudioMessage::Volumes{music_volume, effects_volume}});
        ++volume_messages;
        sent_volumes = volumes;
    }

    // last_step_time follows the clock here so that the length of the intro is not counted as
    // simulation time once the match runs.
    if (intro_playing) {
        // The intro player moves on in its own frames (draw_intro) or at a skip.
        last_step_time = t;
        return;
    }
    if (menu_shown) {
        if (hosted_lobby && !mp_lobby_hosting) host_lobby_step();
        return;
    }
    if (briefing_shown) {
        update_briefing();
        return;
    }

    // An empty name means no music has been started for this match yet; afterwards the choice of
    // track depends on how long the current one has played.
    if (current_music.empty()) {
        start_mission_music();
    } else {
        const auto local = local_index();
        std::string prefetch;
        // A clock that went back counts as no time played.
        const auto playing = t >= music_started ? t - music_started : Clock::duration::zero();
        const auto next = match_track_choice(current_music, music_track,
                                             local ? std::optional(world.players[*local].race) : std::nullopt,
                                             playing, prefetch);
        if (next) {
            play_music(*next, t);
        } else if (!prefetch.empty()) {
            prefetch_music(prefetch);
        }
    }

    // An unset result does not equal true, so this covers a won game alone. It tries again on
    // later frames as long as no map was found.
    if (game_result == true && !next_map) next_map = resolve_next_map();

    // The pair holds the time of the request and its code. The code is copied out before the
    // reset, which destroys the pair, and the frame ends there because finish_score takes over.
    if (score_finish_at && t - score_finish_at->first >= SCORE_FINISH_DELAY) {
        const std::uint8_t how = score_finish_at->second;
        score_finish_at.reset();
        finish_score(how);
        return;
    }
    // A LAN match keeps its turns going after this side's result: the other peers still play.
    if (net) {
        if (paused) {
            last_step_time = t;
        } else {
            update_net();
        }
        return;
    }
    // With a result but no panel the world stands still. While the panel is up the steps go on,
    // since step_once is what counts result_countdown down.
    if (paused || (game_result && !result_panel)) {
        last_step_time = t;
        return;
    }
    if (replay) {
        update_replay();
        return;
    }

    // Fractions of a step carry over between frames: 0.4 left over plus 2.1 owed makes 2.5, so two
    // steps run and 0.5 stays for the next frame.
    step_accumulator += steps_owed(last_step_time, t, game_speed);
    for (int steps = 0; step_accumulator >= 1.0f && steps < MAX_STEPS_PER_FRAME; ++steps) {
        step_once();
        step_accumulator -= 1.0f;
    }
    // Called once for the frame, however many steps ran and even if none did, so cues and results
    // from several steps are handled together.
    after_steps();
}

// One simulation tick with its computer players, followed by the queued cheat codes. The countdown
// is lowered before the world moves, so a countdown set after this step first drops at the next
// one.
void App::step_once() {
    if (game_result && result_countdown > 0) --result_countdown;
    // Limited before narrowing: a plain cast would turn 256 into 0 and name the first player.
    const std::uint8_t enemy = static_cast<std::uint8_t>(std::min<std::uint32_t>(local_player, 255));
    vornakel::ai::MatchScripts scripts{campaign_ais, script_requests, match_generation};
    vornakel::ai::step_match(world, simple_ais, enemy, &scripts);
    // LAN peers refuse cheat codes, so a LAN match drops them.
    const std::vector<std::uint8_t> cheats = std::exchange(pending_cheats, {});
    // The queue has been emptied by now, so codes entered during a LAN match do not wait for a
    // later one.
    if (net) return;
    for (const std::uint8_t code : cheats)
        (void)vornakel::replay::apply_act(world, sim::RecAct::Cheat{enemy, code});
}

// Turns what the steps left in the world's queues into cues, drops dead units from the selection
// and looks for a result. The readers and rescue_seen remember how far the queues were read.
void App::after_steps() {
    const Clock::time_point t = now();
    // Reading positions belong to one match. They must be reset before the first read of a new
    // one, or its early events would be skipped as already seen.
    if (queues_generation != match_generation) {
        transmission_reader = {};
        portrait_reader = {};
        rescue_seen = 0;
        queues_generation = match_generation;
    }
    if (world.triggers) {
        // Within one queue the last event for the local player wins, because later matches
        // overwrite the cue.
        std::optional<std::pair<std::uint16_t, std::uint32_t>> cue;
        for (const auto& e : transmission_reader.take(world.triggers->transmissions))
            if (e.player == local_player) cue = {e.unit_type, e.duration};
        // Read even if a transmission already gave the cue; a portrait is used just when there was
        // none.
        const auto portraits = portrait_reader.take(world.triggers->portraits);
        if (!cue)
            for (const auto& e : portraits)
                if (e.player == local_player) cue = {e.unit_type, e.time};
        if (cue) {
            // The duration is turned into whole samples at 44100 per second, 44.1 for each
            // millisecond, and back into seconds. For 1005 that is 44320 samples, about 1.00499 s.
            // Widening to 64 bits first keeps the product from overflowing.
            const double seconds = static_cast<double>(std::uint64_t{cue->second} * 441 / 10) / 44100.0;
            talk_cue = {cue->first, t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))};
            talk_cue_new = true;
        }
    }
    follow_trigger_cues();

    // The minimum keeps the start iterator within the list if it has become shorter than the
    // remembered count.
    const std::size_t from = std::min(rescue_seen, world.rescues.size());
    const bool rescued = std::any_of(world.rescues.begin() + static_cast<std::ptrdiff_t>(from), world.rescues.end(),
                                     [&](const sim::Rescue& r) { return r.new_owner == local_player; });
    rescue_seen = world.rescues.size();
    // One sound for the frame, however many units were rescued.
    if (rescued) {
        const auto local = local_index();
        const auto race = local ? std::optional(world.players[*local].race) : std::nullopt;
        play(fmt::format("rescue_{}", race_music(race)));
    }

    // The selection holds ids, not pointers, so an id may no longer lead to a unit; the null test
    // has to come before the alive test.
    std::erase_if(selection, [&](std::uint32_t id) {
        const sim::SimUnit* u = world.unit(id);
        return !u || !u->alive;
    });
    check_game_result();
}

// Decides the outcome once: a result that is set stays. The never-lose cheat returns before both
// tests, so it holds back a victory as well as a defeat.
void App::check_game_result() {
    const auto local = local_index();
    if (game_result || (local && world.players[*local].cheat_never_lose)) return;
    const auto bookkeeping = [this] {
        result_panel = true;
        // Ticks left to the next multiple of 46. At tick 100 the remainder is 8, so 38 ticks
        // remain, up to 138. At tick 92 the outer modulo turns 46 into 0.
        result_countdown = static_cast<std::uint32_t>((RESULT_PANEL_TICKS - world.tick % RESULT_PANEL_TICKS) % RESULT_PANEL_TICKS);
        result_tick = world.tick;
        score_tab = 0;
        score_started_at.reset();
        tab_switched_at.reset();
    };
    // A multiplayer match without a local player is being watched, so it ends when at most one
    // side is left. The result is stored as true, and no win or loss is recorded.
    if (mp.match_setup && !local) {
        if (mp.match_setup->sides_left(world.players).size() > 1) return;
        game_result = true;
        bookkeeping();
        next_map.reset();
        score_backdrop = vornakel::ui_art::load_dds(asset_root, score_backdrop_path(std::nullopt, true, true));
        result_art.reset();
        return;
    }
    const bool lost = local && world.players[*local].defeated;
    const std::uint8_t my_team = local ? world.players[*local].team : 0;
    bool won = false;
    // A named winner settles it: the local player wins as that player, or as a team mate if the
    // winner has allied victory on.
    if (world.winner) {
        const std::uint8_t w = *world.winner;
        won = local && (w == *local || (w < world.players.size() && world.players[w].team == my_team &&
                                        world.players[w].allied_victory));
    } else if (world.players.size() >= 2) {
        // Without a named winner, the game is won once no player outside the local team is
        // undefeated. With no local player nobody is skipped, so one undefeated player is enough
        // to prevent it.
        won = true;
        for (std::size_t i = 0; i < world.players.size(); ++i) {
            if (local && (i == *local || world.players[i].team == my_team)) continue;
            if (!world.players[i].defeated) won = false;
        }
    }
    if (!lost && !won) return;
    // Being defeated outweighs a win, so a beaten player whose team wins still gets the defeat
    // screen.
    const bool victory = won && !lost;
    game_result = victory;
    bookkeeping();
    if (victory) {
        next_map = resolve_next_map();
        record_game_result(true);
        play("victory");
    } else {
        record_game_result(false);
        play("defeat");
    }
    const auto race = local ? std::optional(world.players[*local].race) : std::nullopt;
    score_backdrop = vornakel::ui_art::load_dds(asset_root, score_backdrop_path(race, victory, false));
    result_art.reset();
    play_result_music(victory);
}

// Called each frame while the menu is up: announces the game about once a second, takes at most
// one join per call and starts the match when it is full.
void App::host_lobby_step() {
    HostedLobby& host = *hosted_lobby;
    const Clock::time_point t = now();
    const bool due = !host.announced_at ||
                     std::chrono::duration_cast<std::chrono::seconds>(t - *host.announced_at).count() >= 1;
    // If the link cannot announce yet, announced_at is left alone and the next frame tries again.
    if (due && host.link->can_announce()) {
        vornakel::net::Announce a;
        a.title = host.map_index < maps.size() ? maps[host.map_index].title : std::string();
        a.map_hash = host.map_hash;
        a.port = host.link->port().value_or(vornakel::net::LOBBY_PORT);
        // The host is not among the joined peers, hence the 1. The limit keeps the narrowing to
        // one byte from wrapping.
        a.players = static_cast<std::uint8_t>(std::min<std::size_t>(host.link->joined() + 1, 255));
        a.speed = 6;
        (void)host.link->announce(a);  // a lost announcement is sent again next second
        host.announced_at = t;
    }
    const auto joined = host.link->poll_join();
    // The poll has three outcomes: an error, no join yet, or the address of a new peer. The outer
    // test finds the error and the inner one the empty case.
    if (!joined) {
        lan_ui.status = fmt::format("join refused: {}", joined.error().text);
        lan_ui.status_at = t;
        return;
    }
    if (!*joined) return;
    const std::size_t count = host.link->joined() + 1;
    lan_ui.status = fmt::format("{} joined - {}/{} players (ENTER: start)", (*joined)->to_string(), count, host.players);
    lan_ui.status_at = t;
    if (count >= host.players) lan_start_hosted();
}

// The name stays unset unless exactly one side is left, which gives the text without a winner.
// Sides count from 0, so side 0 reads "Team 1". In the other game types the winner is named by the
// colour of the first slot whose player is on that side.
std::string App::observer_result_text() const {
    std::optional<std::string> name;
    if (mp.match_setup) {
        const auto sides = mp.match_setup->sides_left(world.players);
        if (sides.size() == 1) {
            const std::uint8_t s = sides.front();
            switch (mp.match_setup->game_type) {
            case vornakel::multiplayer::GameType::TeamMelee:
            case vornakel::multiplayer::GameType::TeamFreeForAll:
            case vornakel::multiplayer::GameType::TeamCaptureTheFlag:
                name = fmt::format("Team {}", s + 1);
                break;
            case vornakel::multiplayer::GameType::TopVsBottom:
                name = s == 0 ? "Home Team" : "Away Team";
                break;
            default:
                for (std::size_t i = 0; i < mp.match_setup->slots.size(); ++i) {
                    if (i >= world.players.size() || world.players[i].team != s) continue;
                    const std::uint8_t colour = mp.match_setup->slots[i].color;
                    if (colour < vornakel::multiplayer::COLOR_COUNT)
                        name = std::string(vornakel::multiplayer::color_name(colour));
                    break;
                }
            }
        }
    }
    if (!name) return "The game is over!\nNobody wins.";
    return fmt::format("The game is over!\n{} wins!", *name);
}

void App::update_view(std::uint32_t width, std::uint32_t height) {
    // Pillarboxing applies to the match alone, not to the intro, menu or briefing. Relaxed order
    // is enough for a lone flag that publishes no other data.
    vornakel::GAME_PILLARBOX.store(live_options.video_pillarbox && !intro_playing && !menu_shown && !briefing_shown,
                                   std::memory_order_relaxed);
    const vornakel::menu::FrameGeometry g = vornakel::menu::frame_geometry(width, height);
    menu_geometry = g;
    ui_scale = g.scale;
    ui_origin = {g.origin_x, 0};
    game_x = g.box_x;
    game_rect = {g.box_x, 0, g.box_w, g.box_h};
    view_size = g.view_size;
}

// Without a local player the view follows the owner of the first living unit in the selection. An
// owner outside the player list, or no such unit, gives player 0.
std::uint8_t App::view_player() const {
    if (const auto local = local_index()) return *local;
    for (const std::uint32_t id : selection) {
        const sim::SimUnit* u = world.unit(id);
        if (!u || !u->alive) continue;
        return u->owner < world.players.size() ? u->owner : 0;
    }
    return 0;
}

// Codes without a case here show nothing. The supply message is the one that differs by race.
void App::show_sim_error(sim::SimError code) {
    switch (code) {
    case sim::SimError::NotEnoughMinerals: show_game_error(850); return;
    case sim::SimError::NotEnoughGas: show_game_error(851); return;
    case sim::SimError::NotEnoughEnergy: show_game_error(864); return;
    case sim::SimError::NotEnoughSupply: {
        const auto local = local_index();
        const auto race = local ? std::optional(world.players[*local].race) : std::nullopt;
        show_game_error(race == sim::Race::Vare ? 844 : race == sim::Race::Vedadod ? 846 : 845);
        return;
    }
    default: return;
    }
}

void App::show_game_error(std::size_t n) {
    // Message numbers count from 1 and the table from 0, so 850 reads entry 849. The range test
    // has to precede the dereference below, which does not check for a missing entry.
    if (!game_data || n < 1 || n > game_data->strings.size()) return;
    error_text = *game_data->strings.get(n - 1);
    error_time = now();
}

void App::status(std::string text) {
    status_text = std::move(text);
    status_until = now() + STATUS_TIME;
}

}  // namespace qm_view
