// The multiplayer screens' network work: the join's search for the announced map over 500 map
// files of 64 KB (the first search reads them all, later ones only look at their stamps), and one
// host frame of the lobby with seven peers that each have ten messages waiting and 64 datagrams
// at the discovery socket.
#include <benchmark/benchmark.h>

#include <random>
#include <thread>

#include <fmt/format.h>

#include "app.hpp"
#include "core/files.hpp"
#include "core/sha256.hpp"
#include "qm_view/session_fixture.hpp"

namespace {

using namespace std::chrono_literals;
namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;
namespace net = vornakel::net;
namespace sim = vornakel::sim;
using qm_view::Clock;

// Five hundred files of 64 KiB, about 31 MiB in all. The generator's fixed seed gives the same
// contents on every run, and `last` keeps the digest of the file at index 499 as the search's
// target.
struct Maps {
    qm_view::testing_app::SessionApp s;
    vornakel::Sha256Digest last{};
    Maps() {
        std::mt19937 rng(7);
        for (int i = 0; i < 500; ++i) {
            vornakel::Bytes bytes(64 * 1024);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
            s.add_map(fmt::format("m{:03}.chk", i), bytes);
            if (i == 499) last = vornakel::sha256(bytes);
        }
    }
};

// Built on the first call and shared by both search benchmarks. Each calls it ahead of its loop,
// so writing the files is not timed.
Maps& maps() {
    static Maps m;
    return m;
}

// The map is the last of the list, so every file is looked at.
void BM_join_search_first(benchmark::State& state) {
    Maps& m = maps();
    for (auto _ : state) {
        // Without the clear, only the first pass would read and hash the files; later ones would
        // find the digests kept from it.
        m.s.app.mp.map_digests.clear();
        benchmark::DoNotOptimize(m.s.app.mp_map_with_hash(m.last));
    }
}
BENCHMARK(BM_join_search_first)->Unit(benchmark::kMillisecond);

void BM_join_search_cached(benchmark::State& state) {
    Maps& m = maps();
    // This call is also the warm-up: it fills the digests, so the loop below times only cached
    // searches. Index 499 is the last file added.
    if (m.s.app.mp_map_with_hash(m.last) != std::optional<std::size_t>{499}) {
        state.SkipWithError("wrong match");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(m.s.app.mp_map_with_hash(m.last));
}
BENCHMARK(BM_join_search_cached)->Unit(benchmark::kMillisecond);

// A real host lobby is opened through the menu's own path, seven clients join over loopback, and
// only then does the loop start. The timer runs just for the clock step and `lobby_network_frame`;
// filling and emptying the sockets happens while it is paused.
void BM_host_frame(benchmark::State& state) {
    qm_view::testing_app::SessionApp s;
    qm_view::App& app = s.app;
    Clock::time_point t = Clock::time_point{} + 1000h;
    app.clock_source = [&] { return t; };
    const std::size_t map = s.add_map("eight.chk", vornakel::fixtures::session::army_map(2), "Eight");
    // Set by hand so that the host and seven peers fit.
    app.maps[map].players = 8;
    const auto hash = vornakel::sha256(*vornakel::read_file(app.maps[map].path));
    app.menu_screen = menu::MpCreate{};
    app.mp.create_map = map;
    app.mp.create_type = mpl::game_type_byte(mpl::GameType::Melee);
    app.mp_ok(menu::MpCreate{});
    // The listener is looked for only after the clock has moved on and one network frame has run.
    t += 700ms;
    app.lobby_network_frame();
    if (!app.lan_ui.listener) {
        state.SkipWithError("no listener");
        return;
    }
    const std::string address = fmt::format("127.0.0.1:{}", app.lan_ui.listener->local_addr()->port);
    std::vector<net::TcpTransport> peers;
    for (int i = 0; i < 7; ++i) {
        auto p = net::connect_lobby(address, hash, sim::Race::Vare, fmt::format("P{}", i));
        if (!p) {
            state.SkipWithError("join failed");
            return;
        }
        peers.push_back(std::move(*p));
        // Host and clients share this thread, so the host must be given frames to admit each peer
        // before the next one connects. After the third connection, for example, the loop ends
        // once `joined` holds three. It gives up after 200 tries, which the count check below
        // catches.
        for (int k = 0; k < 200 && app.lan_ui.peers->joined.size() < peers.size(); ++k) {
            std::this_thread::sleep_for(1ms);
            app.lobby_network_frame();
        }
    }
    if (app.lan_ui.peers->joined.size() != 7) {
        state.SkipWithError("not every peer joined");
        return;
    }
    net::DiscoveryOptions o;
    o.bind = net::LOCALHOST;
    auto ear = net::discovery_socket(0, o);
    auto mouth = net::discovery_socket(0, o);
    if (!ear || !mouth) {
        state.SkipWithError("no UDP socket");
        return;
    }
    // Read before the socket is moved into the app, since `ear` can no longer be asked afterwards.
    const net::SocketAddrV4 to = *ear->local_addr();
    app.mp.discovery = std::move(*ear);
    net::Announce a;
    a.title = "Elsewhere";
    a.port = 6000;
    const vornakel::Bytes datagram = a.encode();
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < peers.size(); ++i) {
            // What a peer's player sent since the last frame: race clicks and a few chat lines.
            for (int k = 0; k < 10; ++k) {
                // k = 3 and k = 7 send chat; the other eight send a race from 1 to 3, such as 1 +
                // 4 % 3 = 2 for k = 4. Seven peers make 70 messages a frame.
                const net::Msg m = k % 4 == 3 ? net::Msg(net::msg::Chat{0, "ready?"})
                                              : net::Msg(net::msg::LobbyRace{static_cast<std::uint8_t>(1 + k % 3)});
                (void)peers[i].send(m);
            }
        }
        for (int k = 0; k < 64; ++k) (void)mouth->send_to(datagram, to);
        // Gives the loopback data time to arrive, so the timed frame finds it waiting.
        std::this_thread::sleep_for(1ms);
        state.ResumeTiming();
        t += 16ms;
        app.lobby_network_frame();
        state.PauseTiming();
        // Reads off whatever the host sent to the peers. Left unread, it would pile up over the
        // iterations and fill the socket buffers.
        for (net::TcpTransport& p : peers)
            while (true) {
                auto m = p.try_recv();
                if (!m || !*m) break;
            }
        state.ResumeTiming();
    }
    // A frame with fewer peers has less to do, so a lost connection would spoil the figure.
    if (app.lan_ui.peers->joined.size() != 7) state.SkipWithError("a peer was lost");
}
BENCHMARK(BM_host_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
