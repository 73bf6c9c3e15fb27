// The text LAN screen's input: the found games under the pointer, the scan, hosting the chosen
// map, the start or the join, and leaving with the hosting closed.
#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "app.hpp"
#include "core/files.hpp"
#include "core/sha256.hpp"
#include "replay.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
namespace net = vornakel::net;
using panewick::Key;

namespace {

// The per-frame update announces a game whose last announcement is this old at once.
constexpr std::chrono::seconds ANNOUNCE_AT_ONCE{5};
// The list's first two lines are the map and the status line.
constexpr std::uint64_t HEADER_ROWS = 2;

void set_status(App& app, std::string text) {
    app.lan_ui.status = std::move(text);
    app.lan_ui.status_at = app.now();
}

std::uint32_t ticks_per_turn(std::uint8_t latency) {
    switch (latency) {
    case 1: return 6;
    case 2: return 8;
    default: return 4;
    }
}

// Hosts the LAN screen's map: a new listener, an empty seat list and an announcement socket in
// place of any earlier hosting. A map that cannot be read or a port that cannot be bound leaves
// the earlier hosting as it was.
void host_game(App& app) {
    const std::size_t index = app.lan_ui.map_index;
    if (index >= app.maps.size()) {
        app.play("ui_click");
        return;
    }
    const MapEntry& entry = app.maps[index];
    const auto bytes = vornakel::read_file(entry.path, vornakel::replay::MAX_MAP_BYTES);
    if (!bytes) {
        set_status(app, fmt::format("cannot read map: {}", bytes.error().message()));
        app.play("ui_click");
        return;
    }
    const vornakel::Sha256Digest hash = vornakel::sha256(*bytes);
    // The status names the port of the setting; tests bind elsewhere through the endpoints.
    const std::uint16_t port = app.live_options.network_prefer_6112 ? net::LOBBY_ALT_PORT : net::LOBBY_PORT;
    auto lobby = net::Lobby::bind(app.host_bind_address(), hash);
    if (!lobby) {
        set_status(app, fmt::format("cannot host: {}", lobby.error().text));
        app.play("ui_click");
        return;
    }
    lobby->ticks_per_turn = ticks_per_turn(app.live_options.network_latency);
    const auto capacity = static_cast<std::uint8_t>(std::clamp<unsigned>(entry.players, 2, 8));
    set_status(app, fmt::format("hosting {} on :{} - 1/{} players", entry.title, port, capacity));

    std::optional<net::UdpSocket> announcer;
    if (auto a = net::announcer())
        announcer = std::move(*a);
    // Replacing the hosting closes the earlier listener, its joined players and its socket.
    app.hosted_lobby = HostedLobby{std::make_unique<SocketHostLink>(std::move(announcer), std::move(*lobby), capacity),
                                   index, hash, capacity, app.now() - ANNOUNCE_AT_ONCE};
    app.play("ui_click");
}

}  // namespace

void App::handle_lan_input(const MenuInput& input) {
    const MenuHit hit = menu_pointer(input);
    // While hosting the rows below the header are the lobby's seats, not the found games.
    const bool lists_games = !hosted_lobby && !lan_ui.peers;
    if (hit.clicked && hit.kind == MenuHit::Row && hit.index >= HEADER_ROWS && lists_games) {
        const std::uint64_t game = hit.index - HEADER_ROWS;
        if (game < lan_ui.found.size()) {
            if (game == lan_ui.selected) {
                lan_join();
            } else {
                lan_ui.selected = static_cast<std::size_t>(game);
                play("ui_click");
            }
        }
    }

    for (const Key k : input.keys) {
        switch (k) {
        case Key::S:
            lan_scan();
            play("ui_move");
            break;
        case Key::H: host_game(*this); break;
        case Key::Enter:
        case Key::Space:
            if (hosted_lobby)
                lan_start_hosted();
            else
                lan_join();
            break;
        case Key::Escape:
            hosted_lobby.reset();
            lan_ui.close_hosting();
            menu_screen = menu::GameType{};
            play("ui_click");
            break;
        case Key::Down: {
            const std::size_t found = lan_ui.found.size();
            lan_ui.selected = std::min(lan_ui.selected + 1, found == 0 ? 0 : found - 1);
            play("ui_move");
            break;
        }
        case Key::Up:
            lan_ui.selected = lan_ui.selected == 0 ? 0 : lan_ui.selected - 1;
            play("ui_move");
            break;
        default: break;
        }
    }
}

}  // namespace qm_view
