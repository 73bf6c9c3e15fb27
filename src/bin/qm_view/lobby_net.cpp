// The multiplayer screens' per-frame LAN work, run before their input: the Games list from the
// announcements heard, the end of the "Creating game..." delay into a hosted lobby, the lobby as
// a client of its host or as the host of its peers, and the start countdown. Every socket is
// read without waiting and each frame takes a bounded share of what is pending.
#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fmt/format.h>

#include "app.hpp"
#include "core/files.hpp"
#include "core/sha256.hpp"
#include "replay.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;
namespace net = vornakel::net;

namespace {

using namespace std::chrono_literals;

constexpr auto GAME_EXPIRY = 3s;
constexpr auto CREATE_DELAY = 700ms;
constexpr auto COUNTDOWN = 5100ms;
constexpr auto LAUNCH_DELAY = 1330ms;
// Longer than the one-second announcement interval, so a lobby stamped this far back announces
// itself on its first host step.
constexpr auto FIRST_ANNOUNCE_AGE = 5s;
constexpr std::size_t DATAGRAM_BYTES = 1500;

// Drops the fraction, so a comparison with 1 turns true only after a full second: 999 ms gives 0
// and 1999 ms gives 1.
std::int64_t whole_seconds(Clock::duration d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }

// Every socket these screens read must not wait, even one a caller handed in blocking.
void make_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        (void)::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Whether a send to this peer goes out without waiting: a peer that stops reading fills its
// buffers, and a blocking send would then hold the frame for the stream's whole time-out.
bool can_write(const net::TcpTransport& link) {
    pollfd p{link.fd(), POLLOUT, 0};
    int ready;
    // The zero time-out makes poll return at once. Only an interruption by a signal is tried
    // again; any other error leaves `ready` negative and counts as not writable.
    do {
        ready = ::poll(&p, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP));
}

// `m` to every peer that can take it now; the others miss it, as with a failed send.
void send_to_writable(net::JoinQueue& peers, const net::Msg& m) {
    for (net::JoinedPeer& p : peers.joined)
        if (can_write(p.transport))
            (void)p.transport.send(m);
}

// Caps instead of cutting off high bits: 70000 becomes 65535, where a plain cast would give 4464.
std::uint16_t clamp_u16(std::uint64_t v) { return static_cast<std::uint16_t>(std::min<std::uint64_t>(v, 0xFFFF)); }

// The name a peer number goes by in the chat: the name it joined with.
std::string peer_name(const net::JoinQueue& peers, std::uint8_t peer) {
    // Peer numbers start at 1 and match the position in `joined` plus one. Zero and numbers past
    // the list have no entry to read, so they get a general name.
    if (peer == 0 || peer > peers.joined.size())
        return "Player";
    return peers.joined[peer - 1].name;
}

std::optional<std::size_t> first_human_slot(const mpl::Lobby& lobby, std::uint8_t peer) {
    for (std::size_t i = 0; i < lobby.slots.size(); ++i)
        if (lobby.slots[i].occupant.is_human(peer))
            return i;
    return std::nullopt;
}

std::optional<std::size_t> first_open_slot(const mpl::Lobby& lobby) {
    for (std::size_t i = 0; i < lobby.slots.size(); ++i)
        if (lobby.slots[i].occupant.kind == mpl::Occupant::Kind::Open)
            return i;
    return std::nullopt;
}

}  // namespace

void App::mp_chat_line(std::string line) {
    mp.chat.push_back(std::move(line));
    // Drops the oldest lines once the chat is over its limit.
    if (mp.chat.size() > MP_CHAT_LINES)
        mp.chat.erase(mp.chat.begin(), mp.chat.end() - static_cast<std::ptrdiff_t>(MP_CHAT_LINES));
}

// The order matters: the creation step can switch to the lobby screen, and the test after it then
// already runs the new lobby's first host step in the same frame. A link to a host decides between
// the client and host roles.
void App::lobby_network_frame() {
    mp_discovery_step();
    if (mp.creating_since)
        mp_creation_step();
    if (std::holds_alternative<menu::MpLobby>(menu_screen)) {
        if (mp.host_link)
            mp_client_step();
        else if (mp.lobby && lan_ui.listener && lan_ui.peers)
            mp_host_step();
        mp_countdown_step();
    }
    // The text LAN screen's own service stays quiet while this lobby hosts.
    mp_lobby_hosting = !mp.host_link && mp.lobby && lan_ui.listener;
}

void App::mp_discovery_step() {
    if (!mp.discovery)
        return;
    make_nonblocking(mp.discovery->fd());
    const Clock::time_point t = now();
    std::array<std::uint8_t, DATAGRAM_BYTES> buffer{};
    // Datagrams that don't decode count against this share too, so a stream of junk can't prolong
    // the frame.
    for (std::size_t n = 0; n < MP_DATAGRAMS_PER_FRAME; ++n) {
        const auto got = mp.discovery->recv_from(buffer);
        if (!got)
            break;
        const auto announce = net::Announce::decode(vornakel::ByteSpan(buffer.data(), got->size));
        if (!announce)
            continue;
        // Joins the sender's IP with the port named in the announcement; the port the datagram was
        // sent from is not used.
        const net::SocketAddrV4 key{got->from.ip, announce->port};
        // A game also matches by title, map hash and port, so one host heard through two addresses
        // stays one row. The update below refreshes the announcement and the time but keeps the
        // address first heard.
        auto matches = [&](const FoundGame& g) {
            return g.addr == key || (g.announce.title == announce->title && g.announce.map_hash == announce->map_hash &&
                                     g.announce.port == announce->port);
        };
        // A starting game is taken off the list and never added, even if this is the first
        // announcement heard from it.
        if (announce->starting) {
            std::erase_if(mp.games, matches);
            continue;
        }
        const auto row = std::find_if(mp.games.begin(), mp.games.end(), matches);
        if (row != mp.games.end()) {
            row->announce = *announce;
            row->last_seen = t;
        } else {
            mp.games.push_back(FoundGame{*announce, key, t});
        }
    }
    const std::size_t before = mp.games.size();
    // A row stamped later than `t` is kept, because its age would come out negative.
    std::erase_if(mp.games, [&](const FoundGame& g) { return g.last_seen <= t && t - g.last_seen >= GAME_EXPIRY; });
    // The rows after an expired one move up, so the selection is dropped rather than left to point
    // at a different game.
    if (mp.games.size() != before)
        mp.game_sel.reset();
}

void App::mp_creation_step() {
    const Clock::time_point t = now();
    if (t < *mp.creating_since || t - *mp.creating_since < CREATE_DELAY)
        return;
    // Cleared before anything can fail, so each request is tried once and an unreadable map isn't
    // reported again every frame.
    mp.creating_since.reset();
    if (!mp.create_map)
        return;
    const std::size_t map = *mp.create_map;
    const auto info = mp_info(map);
    if (!info) {
        status(fmt::format("cannot read map: {}", mp_map_file(map)));
        return;
    }
    const std::uint8_t type_byte = mp.game_type();
    const mpl::GameType type = mpl::game_type_from_byte(type_byte).value_or(mpl::GameType::TopVsBottom);
    // A split chosen by the user wins. Otherwise Top vs Bottom halves the map's players, with the
    // odd one going to the second side: 7 gives 3 and 4, and fewer than 3 are treated as 2, giving
    // 1 and 1. Other types keep 2 and 0.
    std::pair<std::uint8_t, std::uint8_t> split{2, 0};
    if (mp.create_split) {
        split = *mp.create_split;
    } else if (type == mpl::GameType::TopVsBottom) {
        const unsigned n = info->players < 3 ? 2 : info->players;
        split = {static_cast<std::uint8_t>(n / 2), static_cast<std::uint8_t>(n - n / 2)};
    }
    std::string host = active_name();
    if (host.empty())
        host = "Player";
    mp.lobby = mpl::Lobby::new_host(host, info->title, info->players, type, split.first, split.second);
    mp.lobby_map = map;
    mp.countdown_since.reset();
    mp.launch_since.reset();
    mp.last_lobby_sent.reset();
    mp.chat.clear();
    mp_chat_line("Availability set to offline.");
    mp.chat_input.clear();
    map_index = map;
    lan_ui.map_index = map;
    // An earlier listener must be closed before the bind below, or it could still hold the port.
    lan_ui.close_hosting();

    // Without the map or a port the lobby still opens, but nobody can join it.
    auto host_lobby = [&]() -> std::expected<void, std::string> {
        // The whole file is read because the listener carries the SHA-256 of its bytes, which the
        // announcements repeat as the map hash.
        auto bytes = vornakel::read_file(maps[map].path, vornakel::replay::MAX_MAP_BYTES);
        if (!bytes)
            return std::unexpected(bytes.error().message());
        auto bound = net::Lobby::bind(host_bind_address(), vornakel::sha256(*bytes));
        if (!bound)
            return std::unexpected(bound.error().text);
        const std::uint8_t latency = live_options.network_latency;
        // Latency 0 gives 4 ticks per turn, 1 gives 6, and any other value 8.
        bound->ticks_per_turn = latency == 0 ? 4 : latency == 1 ? 6 : 8;
        net::JoinQueue peers;
        // Follows the number of lobby slots within 2 to 8: a lobby of 12 slots still takes a
        // capacity of 8.
        peers.capacity = static_cast<std::uint8_t>(std::clamp<std::size_t>(mp.lobby->slots.size(), 2, 8));
        // Set only once the bind has succeeded, together with the listener: lobby_network_frame
        // runs the host step only when both exist.
        lan_ui.peers = std::move(peers);
        lan_ui.listener = std::move(*bound);
        // Failing to open this socket is not an error; the lobby is hosted all the same, just
        // without announcements.
        if (auto a = net::announcer())
            lan_ui.announcer = std::move(*a);
        lan_ui.announced_at = t - FIRST_ANNOUNCE_AGE;
        return {};
    };
    if (auto hosted = host_lobby(); !hosted)
        status(fmt::format("cannot host: {}", hosted.error()));
    menu_screen = menu::MpLobby{};
}

// Handles what the host sent, up to the frame's share. A read error ends the link and returns to
// the Games list, an empty read ends the step, and a Setup message turns the lobby into a match.
void App::mp_client_step() {
    const Clock::time_point t = now();
    for (std::size_t n = 0; n < MP_MESSAGES_PER_FRAME && mp.host_link; ++n) {
        auto got = mp.host_link->transport.try_recv();
        if (!got) {
            status(fmt::format("Lost the host: {}", got.error().text));
            mp.host_link.reset();
            mp_enter_games();
            return;
        }
        if (!*got)
            return;
        net::Msg& m = **got;
        if (auto* setup = std::get_if<net::msg::Setup>(&m.value)) {
            // The link is moved out first, as its transport is handed on to the match. `setup`
            // points into the received message, not into the link, so it stays valid after the
            // reset.
            HostLink link = std::move(*mp.host_link);
            mp.host_link.reset();
            mp.lobby.reset();
            std::vector<net::TcpTransport> host;
            host.push_back(std::move(link.transport));
            if (!start_net_match(true, std::move(host), setup->races, mp.lobby_map, setup->you, link.map_hash,
                                 std::nullopt, link.addr.to_string(), setup->setup)) {
                mp_enter_games();
                return;
            }
            // Raised to at least 1, so a zero from the host never becomes the turn length.
            if (net)
                net->lockstep.ticks_per_turn = std::max<std::uint32_t>(setup->ticks_per_turn, 1);
            game_speed = static_cast<float>(game_speed_factor(link.speed));
            mp.match_setup = setup->setup;
            // Messages still waiting on the connection are left for the match, which now owns the
            // transport.
            return;
        }
        if (auto* state = m.get<net::msg::LobbyState>()) {
            // The own number is taken from every state, since it changes when a peer with a lower
            // number leaves.
            mp.host_link->you = state->you;
            mp.lobby = state->lobby;
        } else if (auto* countdown = m.get<net::msg::LobbyCountdown>()) {
            // Timed from the message's arrival on this side, so the two machines' clocks need not
            // agree.
            if (countdown->on)
                mp.countdown_since = t;
            else
                mp.countdown_since.reset();
            mp.open_drop.reset();
        } else if (auto* chat = m.get<net::msg::Chat>()) {
            // The own line was shown when it was typed; the host's copy of it comes back.
            if (mp.host_link->you != chat->from)
                mp_chat_line(chat->text);
        }
    }
}

// Works in a fixed order: announce, read every peer, apply the messages, remove those who left,
// admit at most one newcomer, then send the lobby. Peer numbers are positions in `joined`, so
// nobody is removed until all messages read under those numbers are applied.
void App::mp_host_step() {
    const Clock::time_point t = now();
    net::JoinQueue& peers = *lan_ui.peers;
    net::Lobby& listener = *lan_ui.listener;
    mpl::Lobby& lobby = *mp.lobby;
    const mpl::Lobby shown = lobby;
    bool changed = false;

    if (!lan_ui.announced_at || t < *lan_ui.announced_at || whole_seconds(t - *lan_ui.announced_at) >= 1) {
        if (lan_ui.announcer) {
            net::Announce a;
            a.title = shown.game_name;
            a.map_name = shown.map_name;
            a.map_hash = listener.map_hash;
            const auto local = listener.local_addr();
            a.port = local ? local->port : net::LOBBY_PORT;
            a.players = static_cast<std::uint8_t>(std::count_if(shown.slots.begin(), shown.slots.end(), [](const mpl::LobbySlot& s) {
                return s.occupant.kind == mpl::Occupant::Kind::Human || s.occupant.kind == mpl::Occupant::Kind::Computer;
            }));
            // Set during the launch delay, which makes mp_discovery_step on listening machines
            // drop the game.
            a.starting = mp.launch_since.has_value();
            a.game_type = mpl::game_type_byte(shown.game_type);
            // Only the information of the hosted map tells its size.
            if (mp.map_info && mp.map_info->index == mp.lobby_map) {
                a.map_width = clamp_u16(mp.map_info->width);
                a.map_height = clamp_u16(mp.map_info->height);
            }
            a.speed = static_cast<std::uint8_t>(mp.game_speed());
            (void)net::broadcast(*lan_ui.announcer, a, announce_options());
        }
        // Stamped even when there is no announcer or the send failed, so the next attempt waits a
        // second instead of coming every frame.
        lan_ui.announced_at = t;
    }

    // Receive: a bounded share per peer, so one flooding peer cannot hold the frame.
    std::vector<std::pair<std::uint8_t, net::Msg>> inbox;
    std::vector<std::uint8_t> departed;
    for (std::size_t i = 0; i < peers.joined.size(); ++i) {
        const auto peer = static_cast<std::uint8_t>(i + 1);
        net::TcpTransport& link = peers.joined[i].transport;
        for (std::size_t n = 0; n < MP_MESSAGES_PER_FRAME; ++n) {
            auto got = link.try_recv();
            if (!got) {
                // Messages read before the error are already in the inbox and are still applied
                // before the peer is removed.
                departed.push_back(peer);
                break;
            }
            if (!*got)
                break;
            inbox.emplace_back(peer, std::move(**got));
        }
    }

    for (auto& [peer, m] : inbox) {
        if (const auto* race = m.get<net::msg::LobbyRace>()) {
            // The slot is found from the connection's number, so a peer can change only its own.
            // An unknown race byte or Unselected is ignored.
            const auto slot = first_human_slot(lobby, peer);
            const auto r = mpl::lobby_race_from_byte(race->race);
            if (slot && r && *r != mpl::LobbyRace::Unselected) {
                lobby.slots[*slot].race = *r;
                changed = true;
            }
        } else if (const auto* colour = m.get<net::msg::LobbyColor>()) {
            const auto slot = first_human_slot(lobby, peer);
            // Asked anew for each request, so it takes in the changes made by messages handled
            // earlier in this frame.
            const auto free = lobby.free_colors();
            if (slot && std::find(free.begin(), free.end(), colour->color) != free.end()) {
                lobby.slots[*slot].color = colour->color;
                changed = true;
            }
        } else if (const auto* chat = m.get<net::msg::Chat>()) {
            const std::string line = fmt::format("{}: {}", peer_name(peers, peer), chat->text);
            // The sender gets its line back as well; mp_client_step skips lines that carry its own
            // number.
            send_to_writable(peers, net::msg::Chat{peer, line});
            mp_chat_line(line);
        } else if (m.is<net::msg::Bye>()) {
            departed.push_back(peer);
        }
    }

    // Highest first: removing a peer renumbers those above it.
    std::sort(departed.begin(), departed.end());
    // A peer can be listed twice, by its Bye and by a failed read; without this the second pass
    // would remove whoever moved into its number. {3, 1, 3} becomes {1, 3}, and 3 goes first.
    departed.erase(std::unique(departed.begin(), departed.end()), departed.end());
    for (auto it = departed.rbegin(); it != departed.rend(); ++it) {
        const std::uint8_t peer = *it;
        if (peer == 0 || peer > peers.joined.size())
            continue;
        const std::string name = peer_name(peers, peer);
        peers.joined.erase(peers.joined.begin() + (peer - 1));
        lobby.remove_peer(peer);
        mp_chat_line(fmt::format("{} has left the game.", name));
        changed = true;
    }

    if (!mp.countdown_since && first_open_slot(lobby)) {
        const std::size_t before = peers.joined.size();
        const auto joined = listener.poll_join(peers);
        // The growth of the list proves that a newcomer was appended, so `back()` below is that
        // peer and the list's size is its number.
        if (joined && *joined && peers.joined.size() == before + 1) {
            const auto peer = static_cast<std::uint8_t>(peers.joined.size());
            std::string name = peers.joined.back().name;
            if (name.empty()) {
                // Kept in the peer list too, so its chat and departure lines name it the same.
                name = fmt::format("Player {}", peer + 1);
                peers.joined.back().name = name;
            }
            // Can be dereferenced: an open slot was found above, and nothing since has filled it.
            const std::size_t slot = *first_open_slot(lobby);
            lobby.slots[slot].occupant = mpl::Occupant::human(name, peer);
            lobby.slots[slot].race = mpl::LobbyRace::Random;
            mp_chat_line(fmt::format("{} has joined the game.", name));
            play("ui_click");
            changed = true;
        }
    }

    vornakel::Bytes bytes = lobby.encode();
    // Compares the encoded lobby with the one last sent, so changes made outside this step, which
    // don't set `changed`, go out too. An unchanged lobby is sent again after a full second.
    const bool fresh = mp.last_lobby_sent && mp.last_lobby_sent->second == bytes && t >= mp.last_lobby_sent->first &&
                       whole_seconds(t - mp.last_lobby_sent->first) < 1;
    if (changed || !fresh) {
        // A peer that cannot take its LobbyState now counts as a failed send.
        std::vector<std::uint8_t> failed;
        for (std::size_t i = 0; i < peers.joined.size(); ++i) {
            const auto you = static_cast<std::uint8_t>(i + 1);
            net::TcpTransport& link = peers.joined[i].transport;
            if (!can_write(link) || !link.send(net::msg::LobbyState{you, lobby})) failed.push_back(you);
        }
        // Holds the lobby as it was before the removals below. Those make the next frame's
        // encoding differ, so the remaining peers soon get the new state and their new numbers.
        mp.last_lobby_sent.emplace(t, std::move(bytes));
        for (auto it = failed.rbegin(); it != failed.rend(); ++it) {
            if (*it == 0 || *it > peers.joined.size())
                continue;
            peers.joined.erase(peers.joined.begin() + (*it - 1));
            lobby.remove_peer(*it);
        }
    }
}

void App::mp_countdown_step() {
    const Clock::time_point t = now();
    if (mp.countdown_since && t >= *mp.countdown_since && t - *mp.countdown_since >= COUNTDOWN) {
        mp.countdown_since.reset();
        mp.launch_since = t;
        mp.open_drop.reset();
    }
    if (!mp.host_link && mp.launch_since && t >= *mp.launch_since && t - *mp.launch_since >= LAUNCH_DELAY) {
        mp.launch_since.reset();
        mp_start_game();
    }
}

}  // namespace qm_view
