// Fuzzes the lobby's per-frame network work: arbitrary bytes from two joined peers and arbitrary
// datagrams at the discovery socket go into host frames, or arbitrary bytes from the host into a
// client's frames. No input may crash a frame or leave the lobby and the peer list apart.
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/sha256.hpp"
#include "fixtures/loopback.hpp"
#include "qm_view/session_fixture.hpp"

namespace {

using namespace std::chrono_literals;
namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;
namespace net = vornakel::net;
using qm_view::App;
using qm_view::Clock;

// Keeps one app on a hand-driven clock for the whole process, and the low bit of an input's first
// byte makes it a client or a host for that input. Both runs cut the remaining bytes into
// length-prefixed records, pass them over loopback sockets, step the lobby frame after each record
// and check the state it leaves. A run that reaches its end leaves the lobby and resets the
// network state, because the next input reuses the same app.
struct Rig {
    qm_view::testing_app::SessionApp s;
    Clock::time_point t = Clock::time_point{} + 1000h;
    std::size_t map = 0;
    vornakel::Sha256Digest hash{};
    Rig() {
        // The lambda holds this, so a Rig must not move; the static in rig() keeps its address
        // fixed. App time advances only where a run adds to t.
        s.app.clock_source = [this] { return t; };
        map = s.add_map("four.chk", vornakel::fixtures::session::army_map(2), "Four");
        s.app.maps[map].players = 4;
        hash = vornakel::sha256(*vornakel::read_file(s.app.maps[map].path));
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

void check(bool ok) {
    if (!ok) std::abort();
}

// The lobby and the peer list agree: every human but the host is a joined peer, once.
void check_host(const App& app) {
    check(app.mp.chat.size() <= qm_view::MP_CHAT_LINES);
    if (!app.mp.lobby || !app.lan_ui.peers) return;
    check(app.mp.lobby->slots.size() == 4);
    std::set<std::uint8_t> seen;
    for (const mpl::LobbySlot& slot : app.mp.lobby->slots) {
        if (!slot.occupant.is_human()) continue;
        // The bound is inclusive because the host is human too: with two joined peers, the numbers
        // 0 to 2 pass.
        check(slot.occupant.peer <= app.lan_ui.peers->joined.size());
        check(seen.insert(slot.occupant.peer).second);
    }
    check(app.lan_ui.peers->joined.size() + 1 <= 4);
}

// MSG_NOSIGNAL stops a closed connection from killing the process with SIGPIPE, and MSG_DONTWAIT
// stops a full buffer from blocking the run. The result is ignored, so bytes may be dropped.
void send_raw(int fd, const std::uint8_t* p, std::size_t n) { (void)::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT); }

void host_run(Rig& r, const std::uint8_t* data, std::size_t size) {
    App& app = r.s.app;
    app.menu_screen = menu::MpCreate{};
    app.mp.create_map = r.map;
    app.mp.create_type = mpl::game_type_byte(mpl::GameType::Melee);
    app.mp_ok(menu::MpCreate{});
    r.t += 700ms;
    app.lobby_network_frame();
    if (!app.lan_ui.listener) return;
    const std::string address = fmt::format("127.0.0.1:{}", app.lan_ui.listener->local_addr()->port);
    std::vector<net::TcpTransport> peers;
    for (int i = 0; i < 2; ++i) {
        auto p = net::connect_lobby(address, r.hash, vornakel::sim::Race::Vare, i == 0 ? "" : "Bo");
        if (!p) return;
        peers.push_back(std::move(*p));
        // Host frames run between short sleeps until the new peer is counted as joined. After 100
        // rounds the run goes on either way.
        for (int k = 0; k < 100 && app.lan_ui.peers->joined.size() < peers.size(); ++k) {
            std::this_thread::sleep_for(100us);
            app.lobby_network_frame();
        }
    }
    net::DiscoveryOptions o;
    o.bind = net::LOCALHOST;
    auto ear = net::discovery_socket(0, o);
    auto mouth = net::discovery_socket(0, o);
    if (!ear || !mouth) return;
    // The address is read here because the next line moves the socket into the app.
    const net::SocketAddrV4 to = *ear->local_addr();
    app.mp.discovery = std::move(*ear);

    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t kind = data[at];
        // The length is clamped to what is left: with size 10, at 4 and a length byte of 200, n is
        // 4 and at becomes 10, which ends the loop.
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* bytes = data + at + 2;
        at += 2 + n;
        // A kind of 0x13 is 19: 19 % 4 is 3, so it edits the countdown, bit 0x10 starts it, and
        // the clock then moves 19 >> 2 = 4 ms.
        switch (kind % 4) {
            case 0:
            case 1:
                send_raw(peers[kind % 2].fd(), bytes, n);
                break;
            case 2:
                (void)mouth->send_to(vornakel::ByteSpan(bytes, n), to);
                break;
            default:
                // A host-side edit between frames: a countdown, or the host cancelling it.
                if (kind & 0x10)
                    app.mp.countdown_since = r.t;
                else
                    app.mp.countdown_since.reset();
                break;
        }
        // This is real time for the kernel to deliver the bytes; the app's own clock moves
        // separately below.
        std::this_thread::sleep_for(50us);
        r.t += std::chrono::milliseconds(kind >> 2);
        app.lobby_network_frame();
        check_host(app);
        if (!app.mp.lobby) break;
    }
    app.mp_leave_lobby();
    app.net.reset();
}

void client_run(Rig& r, const std::uint8_t* data, std::size_t size) {
    App& app = r.s.app;
    auto pair = vornakel::fixtures::loopback_tcp_pair();
    auto host = net::TcpTransport::open(std::move(pair.server), 1s);
    auto link = net::TcpTransport::open(std::move(pair.client), 1s);
    if (!host || !link) return;
    // The link is put in place directly, without a join exchange, so the first fuzzed bytes
    // already reach a client in the lobby.
    app.mp.host_link.emplace(qm_view::HostLink{std::move(*link), {net::LOCALHOST, 7777}, r.hash, std::nullopt, 6});
    app.mp.lobby_map = r.map;
    app.menu_screen = menu::MpLobby{};
    std::size_t at = 0;
    // A frame may drop the host link, which ends the run. A zero length byte sends nothing but
    // still steps a frame.
    while (at + 1 <= size && app.mp.host_link) {
        const std::size_t n = std::min<std::size_t>(data[at], size - at - 1);
        send_raw(host->fd(), data + at + 1, n);
        at += 1 + n;
        std::this_thread::sleep_for(50us);
        r.t += 100ms;
        app.lobby_network_frame();
        check(app.mp.chat.size() <= qm_view::MP_CHAT_LINES);
        check(!app.mp.host_link || std::holds_alternative<menu::MpLobby>(app.menu_screen));
    }
    app.mp_leave_lobby();
    app.net.reset();
    app.mp.chat.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The mode byte must exist before data[0] is read, and the fuzzer may pass an empty input.
    if (size < 1) return 0;
    Rig& r = rig();
    if (data[0] & 1)
        client_run(r, data + 1, size - 1);
    else
        host_run(r, data + 1, size - 1);
    return 0;
}
