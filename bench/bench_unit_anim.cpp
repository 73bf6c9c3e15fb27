// The Animator's work: lifting buildings replay their lift scripts from the start every animation
// tick, in drawing and in the simulation's lift phase; a crowded battle's animation ticks and the
// draw lists of its frames.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "fixtures/game_data_builder.hpp"
#include "fixtures/iscript.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"
#include "fixtures/counting_new.hpp"
#include "unit_anim.hpp"
#include "unit_anim/motion_data.hpp"

namespace {

using namespace vornakel;

// A lift-off of 8 frames over 56 ticks with two sounds and a late signal, then a hover loop.
constexpr const char* LIFT = R"(
lift:
  frame 0
  sound 40
  wait 7
  frame 17
  wait 7
  frame 34
  wait 7
  frame 51
  wait 7
  sound 41
  frame 68
  wait 7
  frame 85
  wait 7
  frame 102
  wait 7
  frame 119
  wait 7
  signal 1
hover:
  frame 119
  wait 3
  goto hover
land:
  frame 119
  wait 20
  frame 0
  signal 1
  goto hover
.script 300 26 hover - - - - - - - - - - - - - - - - land lift
)";

constexpr int BUILDINGS = 20;

SharedGameData lift_data() {
    fixtures::GameDataBuilder b;
    auto parsed = Iscript::parse(fixtures::assemble_iscript(LIFT).bytes);
    if (!parsed) std::abort();
    b.iscript(std::move(*parsed));
    b.flingy(5, FlingyType{.sprite = 6});
    b.sprite(6, SpriteType{.image = 7});
    b.image(7, ImageType{.iscript = 300});
    for (std::uint16_t id = 494; id < 503; ++id) b.image(id, ImageType{.iscript = 300});
    b.unit(106).flingy = 5;
    b.unit(106).flags = unit_flags::BUILDING;
    return b.build();
}

sim::World lifting_world(SharedGameData data) {
    fixtures::WorldBuilder b(std::move(data));
    b.size(128, 128);
    sim::World w = b.build();
    for (int i = 0; i < BUILDINGS; ++i) {
        const std::size_t u = w.spawn(0, 106, 200 + 150 * (i % 10), 200 + 200 * (i / 10)).value();
        w.units[u].lift_transition = sim::LiftTransition{i % 4 == 3, static_cast<std::uint16_t>(1 + i * 2)};
    }
    return w;
}

// One frame: 8 animation ticks of the lift step for 20 lifting buildings, then the lift frame of
// each, as drawing asks for it.
void BM_LiftFrame(benchmark::State& state) {
    sim::World w = lifting_world(lift_data());
    unit_anim::Animator a;
    const unit_anim::LoLoader none = [](std::uint16_t) { return unit_anim::LoSlots{}; };
    a.set_dust_offsets(7, {{0, 1, 1}, {17, -1, 1}}, {{2, 3, 3}});
    for (auto _ : state) {
        w.tick += unit_anim::CATCH_UP_TICKS;
        for (sim::SimUnit& u : w.units) u.lift_transition->progress = static_cast<std::uint16_t>(u.lift_transition->progress % 60 + 8);
        a.advance_with(w, 1, none);
        for (const sim::SimUnit& u : w.units) benchmark::DoNotOptimize(unit_anim::building_lift_frame(*w.game_data, u));
        a.sounds.clear();
        a.effects.clear();
        a.liftoff_seen.clear();
    }
}
BENCHMARK(BM_LiftFrame)->Unit(benchmark::kMicrosecond);

// The same frame on tables seen for the first time: every run is worked out, none remembered.
void BM_LiftFrameCold(benchmark::State& state) {
    const SharedGameData data = lift_data();
    for (auto _ : state) {
        state.PauseTiming();
        sim::World w = lifting_world(std::make_shared<const GameData>(*data));  // a copy starts with no memo
        unit_anim::Animator a;
        a.last_tick = 0;
        a.generation = 1;
        w.tick = unit_anim::CATCH_UP_TICKS;
        state.ResumeTiming();
        a.advance_with(w, 1, [](std::uint16_t) { return unit_anim::LoSlots{}; });
        for (const sim::SimUnit& u : w.units) benchmark::DoNotOptimize(unit_anim::building_lift_frame(*w.game_data, u));
    }
}
BENCHMARK(BM_LiftFrameCold)->Unit(benchmark::kMicrosecond);

// The crowd with an Animator that has seen it for a while, and 300 effects in flight.
struct Battle {
    unit_anim::testing::Crowd crowd = unit_anim::testing::motion_crowd();
    unit_anim::Animator a;
    std::vector<unit_anim::Effect> effects;

    Battle() {
        a.advance_with(crowd.world, 1, unit_anim::testing::crowd_fire);
        for (int i = 0; i < 10; ++i) step(1);
        const GameData& data = *crowd.world.game_data;
        for (std::int32_t i = 0; i < 300; ++i) {
            unit_anim::Effect e;
            e.track = *unit_anim::Track::start(data, unit_anim::testing::HIT, 0, 0);
            e.image = unit_anim::testing::HIT;
            e.x = 100 + i * 7;
            e.y = 500;
            effects.push_back(e);
        }
    }
    // The World moves on by `ticks` and the Animator catches up.
    void step(std::uint64_t ticks) {
        crowd.fire();
        crowd.fly();
        crowd.world.tick += ticks;
        a.advance_with(crowd.world, 1, unit_anim::testing::crowd_fire);
        a.sounds.clear();
    }
};

void animation_ticks(benchmark::State& state, std::uint64_t ticks) {
    Battle b;
    std::size_t allocations = 0, runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.a.effects = b.effects;
        b.crowd.fire();
        b.crowd.fly();
        b.crowd.world.tick += ticks;
        state.ResumeTiming();
        const std::size_t before = fixtures::request_count.load();
        b.a.advance_with(b.crowd.world, 1, unit_anim::testing::crowd_fire);
        allocations += fixtures::request_count.load() - before;
        ++runs;
        state.PauseTiming();
        b.a.sounds.clear();
        state.ResumeTiming();
    }
    state.counters["units"] = static_cast<double>(b.crowd.world.units.size());
    state.counters["effects_after"] = static_cast<double>(b.a.effects.size());
    state.counters["allocs_per_call"] = static_cast<double>(allocations) / static_cast<double>(std::max<std::size_t>(runs, 1));
}

// One animation tick of 1,000 units, 100 projectiles and 300 effects; the goal is 0.6 ms.
void BM_AnimationTick(benchmark::State& state) { animation_ticks(state, 1); }
BENCHMARK(BM_AnimationTick)->Unit(benchmark::kMicrosecond);

// A frame after a long pause: the 8 catch-up ticks.
void BM_AnimationCatchUp(benchmark::State& state) { animation_ticks(state, unit_anim::CATCH_UP_TICKS); }
BENCHMARK(BM_AnimationCatchUp)->Unit(benchmark::kMicrosecond);

// Every draw-list query of one classic frame: the chain, and per unit its status underlays and
// turret frame. The goal is 0.3 ms.
void BM_DrawLists(benchmark::State& state) {
    Battle b;
    b.a.effects = b.effects;
    std::size_t items = 0;
    for (auto _ : state) {
        const std::vector<unit_anim::DrawItem> chain = b.a.draw_chain(b.crowd.world);
        items = chain.size();
        benchmark::DoNotOptimize(chain.data());
        for (const sim::SimUnit& u : b.crowd.world.units) {
            benchmark::DoNotOptimize(b.a.status_underlays(u.id));
            benchmark::DoNotOptimize(b.a.turret_frame(u.id));
        }
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_DrawLists)->Unit(benchmark::kMicrosecond);

}  // namespace
