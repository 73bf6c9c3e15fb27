// The LAN wire's hot paths: one Sum round trip between two transports over a loopback stream
// (each lockstep turn waits on one), and decoding the host's Bundle of a busy 8-player turn.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "fixtures/loopback.hpp"
#include "net.hpp"

namespace {

using namespace vornakel;

void BM_SumRoundTripLoopback(benchmark::State& state) {
    fixtures::TcpPair p = fixtures::loopback_tcp_pair();
    auto a = net::TcpTransport::open(std::move(p.client));
    auto b = net::TcpTransport::open(std::move(p.server));
    if (!a || !b) std::abort();
    std::uint32_t turn = 0;
    for (auto _ : state) {
        if (!a->send(net::msg::Sum{turn, 0x0123456789ABCDEFull})) std::abort();
        auto there = b->recv();
        if (!there || !b->send(*there)) std::abort();
        auto back = a->recv();
        if (!back) std::abort();
        benchmark::DoNotOptimize(back);
        ++turn;
    }
}
BENCHMARK(BM_SumRoundTripLoopback)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// 500 actions per peer, the mixture of a large battle: mostly orders, some production and casts.
std::vector<sim::RecAct> busy_turn(std::uint32_t peer) {
    std::vector<sim::RecAct> acts;
    for (std::uint32_t i = 0; i < 500; ++i) {
        const std::uint32_t unit = peer * 1000 + i;
        switch (i % 5) {
            case 0: acts.push_back(sim::rec_act::Issue{unit, sim::Order::Move{{static_cast<std::int32_t>(i * 8), 640}}}); break;
            case 1: acts.push_back(sim::rec_act::Issue{unit, sim::Order::AttackUnit{unit + 1}}); break;
            case 2: acts.push_back(sim::rec_act::QueueOrder{unit, sim::Order::Patrol{{1, 2}, {300, 400}, true}}); break;
            case 3: acts.push_back(sim::rec_act::Train{unit, 7}); break;
            default:
                acts.push_back(sim::rec_act::Cast{unit, sim::Spell::Lockdown, sim::SpellTarget::unit_id(unit + 2)});
        }
    }
    return acts;
}

void BM_DecodeBundle8x500(benchmark::State& state) {
    net::msg::Bundle bundle{42, {}};
    for (std::uint32_t p = 0; p < 8; ++p) bundle.per_peer.push_back(busy_turn(p));
    const Bytes body = net::Msg{bundle}.encode();
    for (auto _ : state) {
        auto m = net::Msg::decode(body);
        if (!m) std::abort();
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeBundle8x500)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
