// The world state hash of a 1,600-unit World (it runs after every LAN turn).
#include <benchmark/benchmark.h>

#include "fixtures/world_builder.hpp"
#include "replay.hpp"

namespace {

using namespace vornakel;

void BM_state_hash_1600_units(benchmark::State& state) {
    fixtures::WorldBuilder b(fixtures::GameDataBuilder().build());
    b.size(256, 256);
    // Lays the units out in a 40 x 40 grid with 40 pixels between neighbours, alternating between
    // two owners. Unit 45 belongs to player 1 and stands at (64 + 5 * 40, 64 + 1 * 40) = (264,
    // 104).
    for (int i = 0; i < 1600; ++i) b.unit(static_cast<std::uint8_t>(i % 2), 0, 64 + (i % 40) * 40, 64 + (i / 40) * 40);
    sim::World w = b.build();
    // Gives every unit a current order, a queued order and a waypoint, so these lists are not
    // empty when the World is hashed. No step runs afterwards, so each iteration hashes the same
    // state.
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        w.units[i].order = sim::Order::Move{{100, 200}};
        w.units[i].order_queue.push_back(sim::Order::Stop{});
        w.units[i].waypoints.push_back({1, 2});
    }
    for (auto _ : state) benchmark::DoNotOptimize(replay::state_hash(w));
}
BENCHMARK(BM_state_hash_1600_units)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// The bare hash over 512 KiB of equal bytes, without walking a World.
void BM_siphash13_512k(benchmark::State& state) {
    vornakel::Bytes b(512 * 1024, 7);
    for (auto _ : state) benchmark::DoNotOptimize(vornakel::replay::siphash13(b));
}
BENCHMARK(BM_siphash13_512k)->Unit(benchmark::kMicrosecond);
}  // namespace

// Recording blocks and save files of a long match: a million actions (about 20 MB) in a realistic
// mix of moves, attacks, training, queued orders, casts and rally points.
#include "fixtures/temp_dir.hpp"

namespace {

using namespace vornakel;

replay::Recording million_actions() {
    namespace ra = sim::rec_act;
    replay::Recording r;
    // Reserving the full count keeps the million push_back calls from moving the entries already
    // stored.
    r.acts.reserve(1'000'000);
    for (std::uint32_t i = 0; i < 1'000'000; ++i) {
        // Four actions share a tick and ticks never go down, so the last one is 249,999. For i =
        // 10 the tick is 2, the unit 11 and the action a cast at (10, 10), as 10 % 6 = 4.
        const std::uint64_t tick = i / 4;
        const std::uint32_t unit = 1 + i % 1600;
        const std::int32_t x = static_cast<std::int32_t>(i % 4096), y = static_cast<std::int32_t>(i % 3000);
        switch (i % 6) {
            case 0: r.acts.push_back({tick, ra::Issue{unit, sim::Order::Move{{x, y}}}}); break;
            case 1: r.acts.push_back({tick, ra::Issue{unit, sim::Order::AttackUnit{unit + 1}}}); break;
            case 2: r.acts.push_back({tick, ra::Train{unit, 7}}); break;
            // Swaps the coordinates, so queued moves differ from the direct ones: i = 3003 has x =
            // 3003 and y = 3 and moves to (3, 3003).
            case 3: r.acts.push_back({tick, ra::QueueOrder{unit, sim::Order::Move{{y, x}}}}); break;
            case 4: r.acts.push_back({tick, ra::Cast{unit, sim::Spell::AetherStorm, sim::SpellTarget::point(x, y)}}); break;
            default: r.acts.push_back({tick, ra::Rally{unit, x, y}}); break;
        }
    }
    return r;
}

void BM_decode_recording_1m(benchmark::State& state) {
    const Bytes block = replay::encode_recording(million_actions());
    for (auto _ : state) {
        // The result is declared inside the loop, so freeing the decoded actions is part of the
        // measured time. The encoding above is not.
        auto r = replay::decode_recording(block);
        if (!r) state.SkipWithError("refused");
        benchmark::DoNotOptimize(r);
    }
    state.counters["MB"] = static_cast<double>(block.size()) / 1e6;
}
BENCHMARK(BM_decode_recording_1m)->Unit(benchmark::kMillisecond);

replay::SaveFile big_save() {
    replay::SaveFile s;
    s.map_name = "maps/(8)Big Map.qmm";
    s.map_bytes.resize(replay::MAX_MAP_BYTES);
    // The cast keeps the low byte, so i = 9 gives 279 - 256 = 23. As 31 is odd, each run of 256
    // bytes holds every byte value once.
    for (std::size_t i = 0; i < s.map_bytes.size(); ++i) s.map_bytes[i] = static_cast<std::uint8_t>(i * 31);
    s.races.assign(8, sim::Race::Vare);
    // One past the last recorded tick, 249,999, so all the actions lie before the save point.
    s.save_tick = 250'000;
    s.recording = million_actions();
    return s;
}

void BM_encode_save_8mib_map_1m(benchmark::State& state) {
    const replay::SaveFile s = big_save();
    for (auto _ : state) benchmark::DoNotOptimize(s.encode());
}
BENCHMARK(BM_encode_save_8mib_map_1m)->Unit(benchmark::kMillisecond);

// The whole save: encode, write the temporary, fsync and rename.
void BM_save_8mib_map_1m(benchmark::State& state) {
    const replay::SaveFile s = big_save();
    fixtures::TempDir dir;
    for (auto _ : state) {
        // Every iteration saves to the same path, so from the second one on the rename replaces an
        // existing file. The directory is made once, outside the timing.
        if (!s.save(dir.path() / "big.vksave")) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_save_8mib_map_1m)->Unit(benchmark::kMillisecond);

}  // namespace
