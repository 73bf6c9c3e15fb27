// The LAN match of the App: its start from a lobby, the LAN screen's join and scan, and the
// per-frame driver that turns real time into lockstep turns and brings lost peers back.
#include <algorithm>

#include <fmt/format.h>

#include "app.hpp"
#include "core/files.hpp"
#include "core/sha256.hpp"
#include "replay.hpp"
#include "step_clock.hpp"

namespace qm_view {

namespace net = vornakel::net;
namespace sim = vornakel::sim;

namespace {

// Used when a match starts without a lobby that has a listener; lan_join then replaces it with the
// host's number.
constexpr std::uint32_t DEFAULT_TICKS_PER_TURN = 4;
// The scan runs inside the caller, so this is also about how long it holds up the game loop.
constexpr auto SCAN_WINDOW = std::chrono::milliseconds(300);
constexpr std::size_t MAX_DATAGRAM = 1200;
// A flood of datagrams from many sources neither grows the list without bound nor holds the scan
// past its window when the clock stands still.
constexpr std::size_t MAX_FOUND_GAMES = 64;
constexpr std::size_t MAX_SCAN_DATAGRAMS = 4096;

void set_lan_status(App& app, std::string text) {
    app.lan_ui.status = std::move(text);
    app.lan_ui.status_at = app.now();
}

// The first map of the list whose file has this SHA-256; unreadable files are passed over.
std::optional<std::size_t> map_with_hash(const std::vector<MapEntry>& maps, const vornakel::Sha256Digest& hash) {
    // Files are read and hashed one after another on each call, up to the first match; of two
    // identical maps the earlier is chosen.
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const auto bytes = vornakel::read_file(maps[i].path, vornakel::replay::MAX_MAP_BYTES);
        if (bytes && vornakel::sha256(*bytes) == hash) return i;
    }
    return std::nullopt;
}

// The client pointers of a host's turn, null for a client that left.
std::vector<net::Transport*> clients_of(NetSession& s) {
    // The pointers lead into s.transports and hold only while that vector and its entries stay
    // put. A null keeps its place, so index i still means peer i + 1.
    std::vector<net::Transport*> out;
    out.reserve(s.transports.size());
    for (auto& t : s.transports) out.push_back(t ? &*t : nullptr);
    return out;
}

}  // namespace

// Shared by host and client. The steps that can fail, which are the index check, the map read and
// the World's build, come before the session is assembled, and net is assigned last. A false
// result therefore means that no new session was installed.
bool App::start_net_match(bool is_client, std::vector<net::TcpTransport> transports, std::vector<sim::Race> races,
                          std::size_t index, std::uint8_t local_peer, const vornakel::Sha256Digest& hash,
                          std::optional<net::Lobby> rejoin_lobby, std::string host_addr,
                          std::optional<vornakel::multiplayer::GameSetup> setup) {
    // Whenever the start fails, the transports and the lobby close as they leave this scope.
    if (index >= maps.size()) {
        set_lan_status(*this, "no map selected");
        return false;
    }
    auto bytes = vornakel::read_file(maps[index].path, vornakel::replay::MAX_MAP_BYTES);
    if (!bytes) {
        set_lan_status(*this, fmt::format("cannot read map: {}", bytes.error().message()));
        return false;
    }

    // Without a setup the peer number is also the player slot, and each race stands for a human.
    std::uint32_t local_slot = local_peer;
    std::size_t humans = races.size();
    // With a setup the slots decide instead. For human peer 0, a computer and human peer 1, there
    // are three races and two humans, and local_peer 1 plays slot 2. A peer that has no slot falls
    // back to its own number.
    if (setup) {
        races.clear();
        humans = 0;
        std::optional<std::uint32_t> mine;
        for (std::size_t i = 0; i < setup->slots.size(); ++i) {
            const auto& slot = setup->slots[i];
            races.push_back(slot.race);
            if (slot.occupant.kind != vornakel::multiplayer::SetupOccupant::Kind::Human) continue;
            ++humans;
            if (!mine && slot.occupant.peer == local_peer) mine = static_cast<std::uint32_t>(i);
        }
        local_slot = mine.value_or(local_peer);
    }

    vornakel::replay::SaveFile save;
    save.map_index = static_cast<std::uint32_t>(index);
    save.map_name = maps[index].title;
    save.map_bytes = std::move(*bytes);
    save.races = races;
    save.recording.seed = sim::RANDOM_START;
    save.setup = setup;
    save.local_player = local_slot;
    save.save_tick = 0;
    const Clock::time_point t = now();
    // The build has to precede the move of simple_ais below, which hands the computer players over
    // to the session, and the move of save into it.
    if (!build_from_save(save, t)) return false;

    NetSession s;
    // At least 1, since update_net spends this many steps for a turn. It must be read before the
    // lobby is moved into the session.
    s.lockstep.ticks_per_turn =
        rejoin_lobby && rejoin_lobby->listener.get() >= 0 ? std::max<std::uint32_t>(rejoin_lobby->ticks_per_turn, 1)
                                                          : DEFAULT_TICKS_PER_TURN;
    s.lockstep.local_peer = local_peer;
    s.lockstep.humans = static_cast<std::uint8_t>(std::min<std::size_t>(humans, 255));
    s.lockstep.setup = setup;
    // The computer players run inside the turns on every peer, and end with the session.
    if (setup) s.lockstep.ais = std::move(simple_ais);
    // Emptied with or without a setup, so that no computer player is left in the App's own lists
    // to act outside the turns.
    simple_ais.clear();
    campaign_ais.clear();
    // Both lists grow in step and in peer order: entry i belongs to peer i + 1. An unreadable
    // address still adds an empty string, or later peers would be matched with the wrong address.
    for (net::TcpTransport& tr : transports) {
        (void)tr.stream_timeout(net::MATCH_READ_TIMEOUT);
        const auto addr = tr.peer_addr();
        s.peer_ips.push_back(addr ? addr->ip : std::string());
        s.transports.emplace_back(std::move(tr));
    }
    s.save = std::move(save);
    if (rejoin_lobby) {
        rejoin_lobby->pending.clear();  // joins still on their way belong to the lobby that ended
        s.rejoin_listener = std::move(rejoin_lobby);
    }
    s.host_addr = std::move(host_addr);
    s.map_hash = hash;
    s.is_client = is_client;

    chat_log.clear();
    chat_text.clear();
    map_index = index;
    menu_shown = false;
    briefing_shown = false;
    intro_playing = false;
    paused = false;
    game_speed = 1.0f;
    step_accumulator = 0;
    last_step_time = t;
    // Saves and replays of a LAN match hold what was committed and what the computers did.
    world.act_log.emplace();
    net = std::move(s);
    return true;
}

// Turns the hosted lobby into a match: the lobby is taken out of its link, every client gets its
// Setup, and only then does the host start its own side.
void App::lan_start_hosted() {
    if (!hosted_lobby) return;
    // Tested before take, so a start without players leaves the hosting open.
    if (hosted_lobby->link->joined() == 0) {
        set_lan_status(*this, "need at least one other player");
        return;
    }
    const std::size_t map = hosted_lobby->map_index;
    // take must come before the reset, which destroys the link; from here on parts owns the
    // listener and the streams.
    auto parts = hosted_lobby->link->take();
    hosted_lobby.reset();  // closes the announce socket, and without a listener every stream
    if (!parts) return;
    auto& [lobby, queue] = *parts;

    // A race's index is its player's peer number: the host is 0 and joined players follow in queue
    // order. With two joined there are three races, and the clients are told they are 1 and 2.
    std::vector<sim::Race> races{default_race};
    for (const net::JoinedPeer& p : queue.joined) races.push_back(p.race);
    const auto players = static_cast<std::uint8_t>(std::min<std::size_t>(races.size(), 255));
    std::vector<net::TcpTransport> transports;
    for (std::size_t i = 0; i < queue.joined.size(); ++i) {
        net::msg::Setup setup;
        setup.peers = players;
        setup.you = static_cast<std::uint8_t>(i + 1);
        setup.map_hash = lobby.map_hash;
        setup.seed = lobby.seed;
        setup.ticks_per_turn = lobby.ticks_per_turn;
        setup.races = races;
        // All Setups go out before any stream is moved on. One failed send gives up the start for
        // everybody, including clients that already have theirs.
        if (auto r = queue.joined[i].transport.send(setup); !r) {
            set_lan_status(*this, fmt::format("start failed: {}", r.error().text));
            return;  // every stream and the listener close here
        }
    }
    for (net::JoinedPeer& p : queue.joined) transports.push_back(std::move(p.transport));
    // Copied first because the call below also moves the lobby, and the order in which arguments
    // are evaluated is not fixed.
    const vornakel::Sha256Digest hash = lobby.map_hash;
    if (start_net_match(false, std::move(transports), races, map, 0, hash, std::move(lobby), {}, std::nullopt))
        set_lan_status(*this, fmt::format("match started with {} players", players));
}

// The whole handshake runs within this call: connect, send Join, wait for Setup, check it, start.
// Each failure sets the status and returns, and the connection closes with its local owner.
void App::lan_join() {
    if (lan_ui.selected >= lan_ui.found.size()) return;
    // A copy of the entry, so nothing below depends on the found list. The address comes from the
    // datagram's sender but the port from the announcement, as the game listens on a different
    // socket from the one that announces.
    const auto [from, announce] = lan_ui.found[lan_ui.selected];
    const std::string target = fmt::format("{}:{}", from.ip.to_string(), announce.port);
    auto failed = [&](std::string_view why) { set_lan_status(*this, fmt::format("join failed: {}", why)); };

    // Another map than the host's would drift apart at the first turn.
    const auto map = map_with_hash(maps, announce.map_hash);
    if (!map) return failed("map not found");
    auto fd = net::connect_stream(target, net::CONNECT_TIMEOUT);
    if (!fd) return failed(fd.error().text);
    auto host = net::TcpTransport::open(std::move(*fd), net::JOIN_READ_TIMEOUT);
    if (!host) return failed(host.error().text);
    net::msg::Join join;
    join.map_hash = announce.map_hash;
    join.race = default_race;
    if (auto r = host->send(join); !r) return failed(r.error().text);
    auto m = host->recv();
    if (!m) return failed(m.error().text);
    // Points into m, which must therefore live until the last use of setup below.
    const auto* setup = m->get<net::msg::Setup>();
    if (!setup) return failed("expected Setup, got " + m->debug());
    if (setup->map_hash != announce.map_hash) return failed("map mismatch");
    // The host's numbers decide whom this side commands: they must name a client of the match.
    if (setup->you == 0 || setup->you >= setup->peers || (!setup->setup && setup->races.size() != setup->peers))
        return failed("bad setup");

    // Here the number is that of a client: in a match of three peers it is 1 or 2, since 0 is the
    // host.
    const std::uint8_t you = setup->you;
    const std::uint32_t ticks = std::max<std::uint32_t>(setup->ticks_per_turn, 1);
    std::vector<net::TcpTransport> transports;
    transports.push_back(std::move(*host));
    // target is kept as the session's host address, which update_net dials again after a lost
    // connection.
    if (!start_net_match(true, std::move(transports), setup->races, *map, you, announce.map_hash, std::nullopt, target,
                         setup->setup))
        return;
    // start_net_match had no lobby to read and set the default. The host's number must be in place
    // before the first turn, or the two sides would cut their turns at different ticks.
    net->lockstep.ticks_per_turn = ticks;
    set_lan_status(*this, fmt::format("joined {} as player {}", from.to_string(), you + 1));
}

// Listens for announcements on the configured port, or through a second try with port 0. The found
// list is replaced only at the end, so a socket error leaves the earlier one standing.
void App::lan_scan() {
    auto socket = net::discovery_socket(lan_ui.discovery_port);
    if (!socket) socket = net::discovery_socket(0);
    if (!socket) {
        set_lan_status(*this, fmt::format("discovery unavailable: {}", socket.error().text));
        return;
    }
    std::vector<std::pair<net::SocketAddrV4, net::Announce>> heard;
    std::array<std::uint8_t, MAX_DATAGRAM> buffer{};
    const Clock::time_point start = now();
    for (std::size_t n = 0; n < MAX_SCAN_DATAGRAMS && now() - start < SCAN_WINDOW; ++n) {
        const auto got = socket->recv_from(buffer);
        if (!got) {
            // A timed-out receive only means silence so far; the loop goes on until the window or
            // the datagram count runs out.
            if (got.error().timed_out()) continue;
            set_lan_status(*this, fmt::format("discovery error: {}", got.error().text));
            return;
        }
        // The span never reaches past the buffer, whatever size is reported, and a datagram that
        // does not decode is passed over.
        auto a = net::Announce::decode(vornakel::ByteSpan(buffer.data(), std::min(got->size, buffer.size())));
        if (!a) continue;
        // One entry per sender address and port: the first announcement heard is kept and repeats
        // are dropped.
        const bool known = std::any_of(heard.begin(), heard.end(), [&](const auto& e) { return e.first == got->from; });
        if (!known && heard.size() < MAX_FOUND_GAMES) heard.emplace_back(got->from, std::move(*a));
    }
    lan_ui.found = std::move(heard);
    const std::size_t n = lan_ui.found.size();
    // Keeps the selection inside the new list: index 5 becomes 2 when three games are found, and 0
    // when there are none.
    lan_ui.selected = std::min(lan_ui.selected, n == 0 ? 0 : n - 1);
    set_lan_status(*this, n == 0 ? std::string("no games found (H to host)") : fmt::format("{} game(s) found", n));
}

// Says goodbye to each peer still connected, then drops the session. A failed send is ignored
// because the connection closes anyway.
void App::end_net_session() {
    if (!net) return;
    for (auto& t : net->transports)
        if (t) (void)t->send(net::msg::Bye{});
    net.reset();
}

void App::lan_act_refused(sim::SimError code) {
    note_call(fmt::format("own_act_refused {}", static_cast<int>(code)));
    own_act_refused(code);
}

// Called per frame, it is in one of three states: a host waiting for a dropped client, a client
// reconnecting, or normal play, which runs at most one turn. The first two return early, so no
// turn runs in them.
void App::update_net() {
    if (!net) return;
    // The session is worked on as a local, and net is empty meanwhile. Each path that keeps the
    // match must move s back into net; a return without that closes the session.
    NetSession s = std::move(*net);
    // A moved-from optional still counts as holding a value, so it has to be reset.
    net.reset();
    const Clock::time_point t = now();
    auto show_chat = [&] {
        if (s.lockstep.chat.empty()) return;
        push_net_chat(s.lockstep.chat, s.lockstep.local_peer);
        s.lockstep.chat.clear();
    };
    // Ends the session: the other side is told, the World goes on alone.
    auto end = [&] {
        // end_net_session works on net, so the session goes back there first.
        net = std::move(s);
        end_net_session();
    };
    // Done before the early returns, so chat still shows while the match waits or reconnects.
    show_chat();

    if (s.waiting) {
        if (!s.rejoin_listener) {
            status("LAN session ended: no rejoin listener");
            return end();
        }
        auto r = net::poll_rejoin(*s.rejoin_listener, s.lockstep, s.peer_ips, t);
        if (!r) {
            // A refused attempt changes nothing else: the wait goes on until the right client
            // returns or the deadline passes.
            status(fmt::format("rejoin refused: {}", r.error().text));
        } else if (*r) {
            const std::uint8_t peer = (*r)->peer;
            s.lockstep.forget_peer_turn(peer);
            // Unsigned arithmetic turns peer 0 into a huge index, which the bound rejects.
            if (peer - 1u < s.transports.size()) s.transports[peer - 1u] = std::move((*r)->transport);
            // Another client than the awaited one may come back too; its stream is replaced, but
            // the wait continues.
            if (peer == s.waiting->first) {
                s.waiting.reset();
                status(fmt::format("player {} rejoined", peer + 1));
            }
            // The time spent waiting is not to be made up in turns.
            last_step_time = t;
        }
        // Looked at after the poll, so a client that returns in the very frame of the deadline is
        // still taken back.
        if (s.waiting && t >= s.waiting->second) {
            status(fmt::format("player {} did not return - match ended", s.waiting->first + 1));
            return end();
        }
        net = std::move(s);
        return;
    }

    if (s.reconnect) {
        // Between attempts the frame just puts the session back and returns.
        if (s.is_client && s.reconnect->due(t)) {
            auto got = net::request_resync(s.host_addr, s.map_hash, s.lockstep.local_peer);
            if (!got) {
                // fail returns true while another attempt is to follow; false ends the match.
                if (s.reconnect->fail(t)) {
                    status(fmt::format("host unreachable ({}) - retry {} of 8", got.error().text, s.reconnect->tries + 1));
                } else {
                    status(fmt::format("LAN disconnected: {}", got.error().text));
                    return end();
                }
            } else {
                // The rebuild is the same match: what counts matches keeps its number.
                const std::uint64_t generation = match_generation;
                const bool rebuilt = build_from_save(s.save, t);
                match_generation = generation;
                if (!rebuilt) return;  // the new connection and the session close here
                (void)got->transport.stream_timeout(net::MATCH_READ_TIMEOUT);
                // Only the match's fixed terms carry over, namely turn length, peer number, human
                // count and setup. The old turn state is dropped, and apply_resync brings the
                // fresh one up to the host's turn.
                net::Lockstep fresh;
                fresh.ticks_per_turn = std::max<std::uint32_t>(s.lockstep.ticks_per_turn, 1);
                fresh.local_peer = s.lockstep.local_peer;
                fresh.humans = s.lockstep.humans;
                fresh.setup = s.lockstep.setup;
                // As at the match's start, the computer players go to the lockstep after the
                // build, and here before the resync is applied to it.
                if (s.save.setup) fresh.ais = std::move(simple_ais);
                simple_ais.clear();
                world.act_log.emplace();
                net::apply_resync(world, fresh, got->turn, got->recording.acts);
                s.lockstep = std::move(fresh);
                s.transports.clear();
                s.transports.emplace_back(std::move(got->transport));
                s.reconnect.reset();
                // Steps owed from before the break are dropped, so play resumes without a burst of
                // turns.
                step_accumulator = 0;
                last_step_time = t;
                status(fmt::format("reconnected at turn {}", got->turn));
            }
        }
        net = std::move(s);
        return;
    }

    step_accumulator += steps_owed(last_step_time, t, game_speed);
    const auto per_turn = static_cast<float>(std::max<std::uint32_t>(s.lockstep.ticks_per_turn, 1));
    // After a desync the session is kept but runs no more turns. Otherwise a turn waits for its
    // full number of steps: at 6 per turn, 7.5 gathered steps run one turn and leave 1.5 for the
    // next frame.
    if (s.desynced || step_accumulator < per_turn) {
        net = std::move(s);
        return;
    }
    step_accumulator -= per_turn;

    // Actions already held by the lockstep go ahead of those gathered in the session, and both
    // lists are emptied so that none is sent twice.
    std::vector<sim::RecAct> acts = std::exchange(s.lockstep.pending, {});
    acts.insert(acts.end(), std::make_move_iterator(s.pending.begin()), std::make_move_iterator(s.pending.end()));
    s.pending.clear();
    // A side whose result is decided keeps the turns going for the others, with no orders of its own.
    if (game_result) acts.clear();

    if (s.is_client) {
        if (s.transports.empty() || !s.transports.front()) {
            status("no host transport");
            net = std::move(s);
            return end_net_session();
        }
        // Three results matter: the host closed the match, which ends it; another error, which
        // starts reconnecting; or true, which reports a desync.
        const auto r = net::client_turn(s.lockstep, world, *s.transports.front(), acts);
        if (!r && r.error().text == net::HOST_CLOSED) {
            status("LAN session ended: host left");
            net = std::move(s);
            net->transports.clear();  // the host is gone: nothing to tell it
            return end_net_session();
        }
        if (!r) {
            s.reconnect = net::Backoff::from(t);
            status(fmt::format("lost the host ({}) - reconnecting", r.error().text));
        } else if (*r) {
            s.desynced = true;
        }
    } else {
        const auto clients = clients_of(s);
        const auto r = net::host_turn_peers(s.lockstep, world, clients, acts);
        if (!r && r.error().error.text == net::PEER_LEFT) {
            // A client that said goodbye is not awaited.
            const std::uint8_t p = r.error().peer;
            // The entry is emptied, not erased, because erasing would renumber the clients after
            // it.
            if (p - 1u < s.transports.size()) s.transports[p - 1u].reset();
            s.lockstep.forget_peer_turn(p);
            status(fmt::format("player {} left", p + 1));
        } else if (!r) {
            // From the next call on, the waiting branch at the top takes over until this deadline.
            s.waiting = std::pair{r.error().peer, t + std::chrono::duration_cast<Clock::duration>(net::REJOIN_WAIT)};
            status(fmt::format("player {} dropped ({}) - waiting for it", r.error().peer + 1, r.error().error.text));
        } else if (*r) {
            s.desynced = true;
        }
    }
    // The session's own flag lets this run once, so the App is not paused again by it later.
    if (s.desynced && !s.paused) {
        s.paused = true;
        paused = true;
        status("LAN DESYNC - match halted");
    }
    for (const net::Refusal& refusal : std::exchange(s.lockstep.refused, {})) lan_act_refused(refusal.error);

    show_chat();
    // The turn may have killed or removed selected units, so their ids are dropped here.
    std::erase_if(selection, [&](std::uint32_t id) {
        const sim::SimUnit* u = world.unit(id);
        return !u || !u->alive;
    });
    // Back in net before the result check, so that the check finds the session in place; s is not
    // to be used after this.
    net = std::move(s);
    check_game_result();
}

}  // namespace qm_view
