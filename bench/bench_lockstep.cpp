// Lockstep turns over loopback: a host on the benchmark thread, its clients on threads of their
// own, on an empty fixture map. One iteration is one whole turn: Turn, Bundle, commit of four
// steps, Sum and verdict on every peer. The steps alone are measured beside it, and one
// admission step of a lobby that holds a connection which never sends its Join.
#include <benchmark/benchmark.h>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "fixtures/lan_match.hpp"
#include "fixtures/loopback.hpp"
#include "net.hpp"

namespace {

using namespace vornakel;
using namespace std::chrono_literals;

void BM_LockstepTurnLoopback(benchmark::State& state) {
    const auto peers = static_cast<std::uint8_t>(state.range(0));
    std::vector<net::TcpTransport> host_ends;
    std::vector<std::thread> clients;
    for (std::uint8_t p = 1; p < peers; ++p) {
        fixtures::TcpPair pair = fixtures::loopback_tcp_pair();
        auto h = net::TcpTransport::open(std::move(pair.server), net::MATCH_READ_TIMEOUT);
        auto c = net::TcpTransport::open(std::move(pair.client), net::MATCH_READ_TIMEOUT);
        if (!h || !c) {
            state.SkipWithError("no loopback");
            return;
        }
        host_ends.push_back(std::move(*h));
        clients.emplace_back([p, peers, t = std::move(*c)]() mutable {
            sim::World w = fixtures::lan_world(peers, false);
            net::Lockstep ls;
            ls.local_peer = p;
            // Until the host closes the stream.
            while (net::client_turn(ls, w, t, {})) {
            }
        });
    }
    std::vector<net::Transport*> ends;
    for (auto& t : host_ends) ends.push_back(&t);
    sim::World w = fixtures::lan_world(peers, false);
    net::Lockstep ls;
    for (auto _ : state) {
        const auto r = net::host_turn_peers(ls, w, ends, {});
        if (!r || *r) {
            state.SkipWithError("the turn failed");
            break;
        }
    }
    state.counters["turns/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    host_ends.clear();
    for (auto& c : clients) c.join();
}
BENCHMARK(BM_LockstepTurnLoopback)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LockstepTurnLoopback)->Arg(4)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The four steps of one turn on the same map, without any messages.
void BM_EmptyMapTurnSteps(benchmark::State& state) {
    sim::World w = fixtures::lan_world(3, false);
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) w.step();
    }
}
BENCHMARK(BM_EmptyMapTurnSteps)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PollJoinWithASilentConnection(benchmark::State& state) {
    auto lobby = net::Lobby::bind("127.0.0.1:0", Sha256Digest{});
    if (!lobby) {
        state.SkipWithError("cannot bind");
        return;
    }
    const auto addr = lobby->local_addr();
    UniqueFd silent(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(addr->port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(silent.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        state.SkipWithError("cannot connect");
        return;
    }
    net::JoinQueue queue{{}, 4};
    for (int i = 0; i < 1000 && lobby->pending.empty(); ++i) (void)lobby->poll_join(queue);
    if (lobby->pending.size() != 1) {
        state.SkipWithError("the connection was not accepted");
        return;
    }
    for (auto _ : state) {
        auto r = lobby->poll_join(queue);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PollJoinWithASilentConnection)->Unit(benchmark::kMicrosecond);

}  // namespace
