// The game start at the end of the lobby's countdown: the lobby's open choices resolved into the
// match's setup, then a LAN match with the joined players or a local one against computers.
#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "app.hpp"
#include "core/files.hpp"
#include "core/sha256.hpp"
#include "replay.hpp"

namespace qm_view {

namespace mpl = vornakel::multiplayer;
namespace net = vornakel::net;
namespace sim = vornakel::sim;

namespace {

// The whole start hangs on one GameSetup. match_setup_of settles colours, teams and races in it,
// and mp_start_game then sends it to the joined players or puts it into a SaveFile for a local
// match. Two or more human slots select the network path. With fewer, the match is built through
// build_from_save, as if loading a save made at tick 0. On both paths the game speed and
// mp.match_setup are set only after the match has been built.
constexpr std::uint8_t FALLBACK_COLOUR = 2;
constexpr std::uint64_t RACE_MUL = 6364136223846793005ull;
constexpr std::uint64_t RACE_ADD = 1442695040888963407ull;
constexpr std::string_view OBSERVER_REFUSAL = "Observers cannot start a game with only computers";

// Gives one colour per slot, in slot order, where 0 in the lobby means no choice yet. The chosen
// colours are collected before any open slot is filled, so an early open slot cannot take the
// colour a later slot has picked. Two slots that chose the same colour both keep it.
std::vector<std::uint8_t> resolve_colours(const mpl::Lobby& lobby) {
    std::vector<std::uint8_t> used;
    for (const mpl::LobbySlot& s : lobby.slots)
        if (s.color != 0)
            used.push_back(s.color);
    auto is_used = [&](std::uint8_t c) { return std::find(used.begin(), used.end(), c) != used.end(); };
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < lobby.slots.size(); ++i) {
        std::uint8_t c = lobby.slots[i].color;
        if (c == 0) {
            // The slot's default comes first, then the lowest free number. If the default is 1 and
            // another slot has chosen 1, the search starts at 1, finds it used and takes 2 when
            // that is free. FALLBACK_COLOUR stays only when no number is free.
            if (i < DEFAULT_SLOT_COLOURS.size() && !is_used(DEFAULT_SLOT_COLOURS[i])) {
                c = DEFAULT_SLOT_COLOURS[i];
            } else {
                c = FALLBACK_COLOUR;
                for (std::uint8_t k = 1; k < mpl::COLOR_COUNT; ++k)
                    if (!is_used(k)) {
                        c = k;
                        break;
                    }
            }
            // Marks the colour as used so that the next open slot does not get it too.
            used.push_back(c);
        }
        out.push_back(c);
    }
    return out;
}

// Team ranges are half-open, and a slot outside all of them falls to team 0. In TopVsBottom with
// split.first at 3, slots 0 to 2 are team 0 and the later ones team 1. In the remaining game types
// a slot is its own team.
std::uint8_t team_of(const mpl::Lobby& lobby, const std::vector<mpl::Team>& teams, std::size_t slot) {
    if (mpl::is_team_game(lobby.game_type)) {
        for (std::size_t t = 0; t < teams.size(); ++t)
            if (teams[t].first <= slot && slot < teams[t].end)
                return static_cast<std::uint8_t>(t);
        return 0;
    }
    if (lobby.game_type == mpl::GameType::TopVsBottom)
        return slot < lobby.split.first ? 0 : 1;
    return static_cast<std::uint8_t>(slot);
}

}  // namespace

mpl::GameSetup match_setup_of(const mpl::Lobby& lobby) {
    mpl::GameSetup setup;
    setup.game_type = lobby.game_type;
    const auto colours = resolve_colours(lobby);
    const auto teams = lobby.teams();
    // The generator restarts from the same constant on each call, so the same lobby gives the same
    // races. Only slots without a chosen race advance it, empty ones included; choosing a race in
    // one slot therefore shifts the draws of the open slots after it.
    std::uint64_t rng = RACE_RANDOM_START;
    for (std::size_t i = 0; i < lobby.slots.size(); ++i) {
        const mpl::LobbySlot& s = lobby.slots[i];
        mpl::SetupSlot out;
        switch (s.occupant.kind) {
            case mpl::Occupant::Kind::Computer: out.occupant = mpl::SetupOccupant::computer(); break;
            case mpl::Occupant::Kind::Human: out.occupant = mpl::SetupOccupant::human(s.occupant.peer); break;
            default: out.occupant = mpl::SetupOccupant::empty(); break;
        }
        if (const auto chosen = mpl::sim_race_of(s.race)) {
            out.race = *chosen;
        } else {
            rng = rng * RACE_MUL + RACE_ADD;
            // Takes the high bits because the low bits of such a multiply-and-add generator repeat
            // after short periods. The remainder is 0, 1 or 2.
            out.race = mpl::setup_race_from_byte(static_cast<std::uint8_t>((rng >> 33) % 3)).value_or(sim::Race::Vare);
        }
        out.team = team_of(lobby, teams, i);
        out.color = colours[i];
        setup.slots.push_back(out);
    }
    return setup;
}

void App::mp_start_game() {
    if (!mp.lobby)
        return;
    const mpl::Lobby lobby = *mp.lobby;
    const mpl::GameSetup setup = match_setup_of(lobby);
    std::vector<sim::Race> races;
    for (const mpl::SetupSlot& s : setup.slots)
        races.push_back(s.race);
    const float factor = static_cast<float>(game_speed_factor(mp.game_speed()));

    std::size_t humans = 0;
    std::optional<std::uint32_t> host_slot;
    for (std::size_t i = 0; i < setup.slots.size(); ++i) {
        if (setup.slots[i].occupant.kind != mpl::SetupOccupant::Kind::Human)
            continue;
        ++humans;
        // Peer 0 is this machine; the joined players are numbered from 1 in the messages below.
        if (setup.slots[i].occupant.peer == 0 && !host_slot)
            host_slot = static_cast<std::uint32_t>(i);
    }
    const bool observing = !host_slot && std::any_of(lobby.observers.begin(), lobby.observers.end(),
                                                     [](const mpl::Occupant& o) { return o.is_human(0); });
    if (observing && humans >= 1) {
        status(std::string(OBSERVER_REFUSAL));
        return;
    }
    mp.discovery.reset();

    if (humans >= 2) {
        std::optional<net::Lobby> listener = std::move(lan_ui.listener);
        std::optional<net::JoinQueue> peers = std::move(lan_ui.peers);
        // Moving out of an optional leaves it engaged with an emptied value, so both are reset to
        // read as absent.
        lan_ui.listener.reset();
        lan_ui.peers.reset();
        mp_lobby_hosting = false;
        // Two players cannot share this machine: without the network there is no match to start.
        if (!listener || !peers) {
            status("start failed: no connection to the other players");
            return;
        }
        lan_ui.announcer.reset();
        // Copied out first because the listener itself is moved into start_net_match in the same
        // call that takes the hash.
        const vornakel::Sha256Digest hash = listener->map_hash;
        const std::uint64_t seed = listener->seed;
        for (std::size_t i = 0; i < peers->joined.size(); ++i) {
            net::msg::Setup m;
            // The count includes this machine: with two joined players peers is 3 and they get the
            // numbers 1 and 2. Both values are capped to fit a byte.
            m.peers = static_cast<std::uint8_t>(std::min<std::size_t>(peers->joined.size() + 1, 255));
            m.you = static_cast<std::uint8_t>(std::min<std::size_t>(i + 1, 255));
            m.map_hash = hash;
            m.seed = seed;
            m.races = races;
            m.ticks_per_turn = listener->ticks_per_turn;
            m.setup = setup;
            if (auto sent = peers->joined[i].transport.send(m); !sent) {
                // The listener and every connection close as they leave this scope.
                status(fmt::format("start failed: {}", sent.error().text));
                return;
            }
        }
        // Keeps the order of peers->joined, so the transport at index i belongs to the player told
        // it is number i + 1.
        std::vector<net::TcpTransport> transports;
        for (net::JoinedPeer& p : peers->joined)
            transports.push_back(std::move(p.transport));
        peers.reset();
        if (start_net_match(false, std::move(transports), races, mp.lobby_map, 0, hash, std::move(listener), "",
                            setup)) {
            game_speed = factor;
            mp.match_setup = setup;
            mp.lobby.reset();
        }
        return;
    }

    // The map is read while the lobby still stands, so a missing file leaves the player in it.
    if (mp.lobby_map >= maps.size()) {
        status("cannot read map: no such map");
        return;
    }
    auto bytes = vornakel::read_file(maps[mp.lobby_map].path, vornakel::replay::MAX_MAP_BYTES);
    if (!bytes) {
        status(fmt::format("cannot read map: {}", bytes.error().message()));
        return;
    }
    mp_leave_lobby();
    vornakel::replay::SaveFile save;
    // mp.lobby_map is read here and below after mp_leave_lobby, so that call must leave it
    // unchanged.
    save.map_index = static_cast<std::uint32_t>(mp.lobby_map);
    save.map_name = maps[mp.lobby_map].title;
    // The hash has to be taken before the bytes are moved into the save two lines down.
    save.recording.map_hash = vornakel::sha256(*bytes);
    save.recording.seed = sim::RANDOM_START;
    save.map_bytes = std::move(*bytes);
    save.races = races;
    save.local_player = host_slot.value_or(0);
    save.save_tick = 0;
    save.setup = setup;
    if (!build_from_save(save, now()))
        return;
    world.act_log.emplace();
    map_index = mp.lobby_map;
    replay.reset();
    game_speed = factor;
    mp.match_setup = setup;
}

}  // namespace qm_view
