// The LAN match driver's costs: a frame of `App::update_net` with no turn due (every frame of a
// LAN match pays it), and a client's rejoin at turn 3,000 of a 200-unit match: the Rejoin and
// Resync over loopback and the replay of the record onto a fresh World.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "app.hpp"
#include "fixtures/long_match.hpp"
#include "net.hpp"
#include "qm_view/app_fixture.hpp"
#include "replay.hpp"

namespace {

using namespace vornakel;
using namespace std::chrono_literals;

// The app's clock is a lambda over the local `t`, so the loop moves time on by 16 ms a pass
// without waiting. Everything before the loop is set-up and stays out of the timing.
void BM_update_net_no_turn_due(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    auto t = qm_view::Clock::time_point{} + 1000h;
    app.clock_source = [&] { return t; };
    app.net.emplace();
    // Twenty ids, 1 to 20, so the frame runs with a selection in place.
    for (std::size_t i = 0; i < 20; ++i) app.selection.push_back(static_cast<std::uint32_t>(i + 1));
    for (auto _ : state) {
        t += 16ms;
        app.step_accumulator = 0;  // never a whole turn
        app.update_net();
        benchmark::DoNotOptimize(app.step_accumulator);
    }
    // Had a turn run, the loop would have timed more than the idle frame, so the result is marked
    // as an error.
    if (!app.net || app.net->lockstep.turn != 0) state.SkipWithError("a turn ran");
}
BENCHMARK(BM_update_net_no_turn_due)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

constexpr std::uint32_t TURNS = 3000;
constexpr std::uint32_t TICKS_PER_TURN = 4;

// Every World here is built from this one size, (80 + 20) * 2 = 200 units. The host's and the
// rejoining client's Worlds must start alike, or the replayed record could not reach the same
// hash.
fixtures::LongMatchSize match_size() {
    fixtures::LongMatchSize size;
    size.players = 2;
    size.soldiers = 80;
    size.workers = 20;
    return size;
}

// The host's 3,000 turns are played once, before timing. Each iteration then covers building a
// fresh World, the exchange, the replay and the final hash, as nothing pauses the timer.
void BM_rejoin_at_turn_3000(benchmark::State& state) {
    sim::World host = fixtures::long_match(match_size());
    net::Lockstep ls;
    ls.humans = 2;
    ls.ticks_per_turn = TICKS_PER_TURN;
    // Each turn both players send a few of their units somewhere.
    const std::int32_t span = 32 * static_cast<std::int32_t>(match_size().map_tiles) / 2;
    for (std::uint32_t t = 0; t < TURNS; ++t) {
        std::vector<std::vector<sim::RecAct>> acts(2);
        for (std::uint8_t p = 0; p < 2; ++p) {
            std::vector<std::uint32_t> own;
            for (const auto& u : host.units)
                if (u.alive && u.owner == p) own.push_back(u.id);
            // Player 0 acts when t % 3 is 0 and player 1 when it is 1; turns with remainder 2
            // carry no actions. A player without living units is passed over, which also keeps the
            // modulo below from dividing by zero.
            if (own.empty() || t % 3 != p) continue;
            for (std::uint32_t k = 0; k < 4; ++k) {
                // The factors spread the picks over the list: with 100 units, t = 1 and k = 2 give
                // index 7 + 26 = 33.
                const std::uint32_t id = own[(t * 7 + k * 13) % own.size()];
                const std::int32_t x = static_cast<std::int32_t>((t * 37 + k * 101) % static_cast<std::uint32_t>(span)) + 16;
                const std::int32_t y = static_cast<std::int32_t>((t * 53 + k * 71) % static_cast<std::uint32_t>(span / 2)) + 16;
                acts[p].push_back(sim::rec_act::Issue{id, sim::Order::Move{{x, y}}});
            }
        }
        ls.commit(host, acts);
    }
    const std::uint64_t want = replay::state_hash(host);
    std::size_t units = 0;
    // Counted on a new World, because the host may have lost units by now.
    for (const auto& u : fixtures::long_match(match_size()).units) units += u.alive ? 1 : 0;
    state.counters["units"] = static_cast<double>(units);
    state.counters["actions"] = static_cast<double>(ls.recording.size());

    // Port 0 lets the system choose a free port, which is read back for the client's address.
    auto lobby = net::Lobby::bind("127.0.0.1:0", Sha256Digest{});
    if (!lobby) std::abort();
    const std::string addr = "127.0.0.1:" + std::to_string(lobby->local_addr()->port);
    const std::vector<std::string> ips{"127.0.0.1"};
    for (auto _ : state) {
        sim::World fresh = fixtures::long_match(match_size());
        // The request needs a thread of its own: it waits for an answer that only the polling loop
        // below can give.
        auto client = std::async(std::launch::async, [&] { return net::request_resync(addr, Sha256Digest{}, 1); });
        for (;;) {
            auto r = net::poll_rejoin(*lobby, ls, ips);
            if (!r) {
                state.SkipWithError(r.error().text.c_str());
                return;
            }
            if (*r) break;
        }
        auto got = client.get();
        if (!got) std::abort();
        net::Lockstep mine;
        // Must equal the host's value, or the replay would step the World a different number of
        // ticks.
        mine.ticks_per_turn = TICKS_PER_TURN;
        mine.local_peer = 1;
        net::apply_resync(fresh, mine, got->turn, got->recording.acts);
        if (replay::state_hash(fresh) != want) state.SkipWithError("the rejoined World differs");
        benchmark::DoNotOptimize(fresh.tick);
    }
}
BENCHMARK(BM_rejoin_at_turn_3000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
