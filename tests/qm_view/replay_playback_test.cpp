// Replay playback on a hand-driven clock: the steps owed, the recorded actions taken at their
// ticks, the end line, bad recordings, the selection, and a whole recorded match played back at
// several frame times.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ai.hpp"
#include "app_fixture.hpp"
#include "fake_window.hpp"
#include "replay.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;
namespace session = vornakel::fixtures::session;
namespace sim = vornakel::sim;
using testing_app::SessionApp;
using vornakel::replay::SaveFile;
using sim::ActEntry;
using sim::RecAct;

Clock::duration seconds(double s) { return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)); }

ActEntry cheat_at(std::uint64_t tick, std::uint8_t player, std::uint8_t code) {
    return {tick, RecAct{RecAct::Cheat{player, code}}};
}

// An App playing a replay of `acts` ending at `save_tick` on a small two-player World, driven
// through the App's update by a clock the test moves.
struct Playback {
    App app;
    Clock::time_point t = Clock::time_point{} + 1000h;

    explicit Playback(std::uint64_t save_tick, std::vector<ActEntry> acts = {},
                      sim::World world = fixtures::WorldBuilder(fixtures::GameDataBuilder().build())
                                             .size(8, 8)
                                             .players({sim::Race::Veveda, sim::Race::Veveda})
                                             .build())
        : app(std::move(world)) {
        app.clock_source = [this] { return t; };
        app.menu_shown = false;
        app.current_music = "veveda1";
        app.music_started = t;
        app.last_step_time = t;
        SaveFile save;
        save.save_tick = save_tick;
        save.recording.acts = std::move(acts);
        app.replay = std::move(save);
    }
    void frame(Clock::duration dt) {
        t += dt;
        app.update();
    }
    std::int32_t minerals(std::size_t player) const { return app.world.players[player].minerals; }
    std::int32_t gas(std::size_t player) const { return app.world.players[player].gas; }
    std::string end_line() const {
        return fmt::format("Replay ended at tick {} (hash {:x})", app.world.tick, vornakel::replay::state_hash(app.world));
    }
};

TEST(ReplayClock, StepsOwedPerFrame) {
    struct Case {
        double frame_seconds;
        float speed;
        int frames;
        std::uint64_t steps;
        float left;
    };
    const Case cases[] = {
        {1.0 / 60, 1.0f, 1, 0, 0.397f},
        {1.0 / 60, 1.0f, 3, 1, 0.190f},  // a step every two or three frames
        {1.0 / 60, 1.0f, 60, 23, 0.810f},
        {1.0 / 60, 2.0f, 1, 0, 0.794f},
        {1.0 / 60, 2.0f, 2, 1, 0.587f},
        {0.5, 1.0f, 1, 2, 0.381f},       // counted as 0.1 s
        {0.1, 20.0f, 1, 24, 23.619f},    // at most 24 steps, the rest waits
        {0.1, 20.0f, 2, 48, 47.238f},
        {0.1, 0.0f, 5, 0, 0.0f},
    };
    for (const Case& c : cases) {
        Playback p(1'000'000);
        p.app.game_speed = c.speed;
        for (int i = 0; i < c.frames; ++i)
            p.frame(seconds(c.frame_seconds));
        const std::string what = fmt::format("{} s x{} at speed {}", c.frame_seconds, c.frames, c.speed);
        EXPECT_EQ(p.app.world.tick, c.steps) << what;
        EXPECT_NEAR(p.app.step_accumulator, c.left, 0.002f) << what;
        EXPECT_EQ(p.app.last_step_time, p.t) << what;
        EXPECT_TRUE(p.app.replay.has_value()) << what;
    }
}

TEST(ReplayClock, PausedOwesNothingAndABackwardClockCountsNoTime) {
    Playback p(1'000'000);
    p.frame(100ms);
    ASSERT_EQ(p.app.world.tick, 2u);
    const float left = p.app.step_accumulator;
    p.app.replay_paused = true;
    p.frame(10s);
    EXPECT_EQ(p.app.world.tick, 2u);
    EXPECT_EQ(p.app.step_accumulator, left);
    EXPECT_EQ(p.app.last_step_time, p.t);
    // Resumed: only the frame since the pause counts.
    p.app.replay_paused = false;
    p.frame(20ms);
    EXPECT_EQ(p.app.world.tick, 2u);
    EXPECT_NEAR(p.app.step_accumulator, left + 0.476f, 0.002f);

    const float before = p.app.step_accumulator;
    p.t -= 5s;
    p.app.update();
    EXPECT_EQ(p.app.world.tick, 2u);
    EXPECT_EQ(p.app.step_accumulator, before);
    EXPECT_EQ(p.app.last_step_time, p.t);
}

TEST(ReplayActions, TakenAtTheirTickBeforeTheStep) {
    // Player 0 gets minerals at ticks 0 and 2, player 1 gas at tick 2.
    Playback p(100, {cheat_at(0, 0, 1), cheat_at(2, 0, 1), cheat_at(2, 1, 2)});
    const std::int32_t minerals = p.minerals(0);
    const std::int32_t gas = p.gas(1);
    p.frame(20ms);  // owes less than a step: nothing applied
    EXPECT_EQ(p.minerals(0), minerals);
    EXPECT_EQ(p.app.replay_cursor, 0u);
    p.frame(30ms);  // one step: tick 0's action, then the step
    EXPECT_EQ(p.app.world.tick, 1u);
    EXPECT_EQ(p.minerals(0), minerals + 500);
    EXPECT_EQ(p.app.replay_cursor, 1u);
    p.frame(100ms);  // ticks 1 and 2, then the step past 2
    EXPECT_EQ(p.app.world.tick, 3u);
    EXPECT_EQ(p.minerals(0), minerals + 1000);
    EXPECT_EQ(p.gas(1), gas + 500);
    EXPECT_EQ(p.app.replay_cursor, 3u);
    EXPECT_TRUE(p.app.replay.has_value());
}

TEST(ReplayEnd, TheEndLineAndWhatFollows) {
    // One action recorded on the last tick.
    Playback p(5, {cheat_at(5, 0, 1)});
    const std::int32_t minerals = p.minerals(0);
    p.frame(100ms);
    p.frame(100ms);
    ASSERT_TRUE(p.app.replay.has_value());
    ASSERT_EQ(p.app.world.tick, 4u);
    p.frame(50ms);  // reaches tick 5 with less than a step left over
    EXPECT_EQ(p.app.world.tick, 5u);
    EXPECT_LT(p.app.step_accumulator, 1.0f);
    EXPECT_FALSE(p.app.replay.has_value());
    // The last tick's action counts although no step was owed after it.
    EXPECT_EQ(p.minerals(0), minerals + 500);
    EXPECT_EQ(p.app.status_text, p.end_line());
    EXPECT_EQ(p.app.status_until, p.t + 4s);
    // The World runs on as a local game, with the remainder carried over.
    const float left = p.app.step_accumulator;
    p.frame(100ms);
    EXPECT_EQ(p.app.world.tick, 5u + static_cast<std::uint64_t>(left + 2.381f));
    EXPECT_EQ(p.minerals(0), minerals + 500);
}

TEST(ReplayEnd, AResultReachedAfterTheEndIsNotThePlayersGame) {
    // The recorded game was won at tick 2.
    Playback p(4, {cheat_at(2, 0, 12)});
    p.app.local_player = 0;
    vornakel::profile::Profile watcher;
    watcher.name = "Watcher";
    p.app.profiles.profiles.push_back(watcher);
    const vornakel::profile::Profile before = p.app.profiles.profiles[0];
    p.frame(100ms);
    p.frame(100ms);
    ASSERT_FALSE(p.app.replay.has_value());
    p.frame(100ms);  // the World runs on as a local game and decides the result
    ASSERT_EQ(p.app.game_result, std::optional<bool>(true));
    EXPECT_EQ(p.app.profiles.profiles[0], before);
    // The next match's results count again.
    ++p.app.match_generation;
    p.app.record_game_result(true);
    EXPECT_EQ(p.app.profiles.profiles[0].stats[vornakel::profile::ProfileStats::Wins], 1u);
}

TEST(ReplayEnd, BadRecordings) {
    struct Case {
        const char* what;
        std::uint64_t save_tick;
        std::vector<ActEntry> acts;
        Clock::duration frame;
        int frames;
        std::uint64_t end_tick;  // where playback has ended after the frames
        std::int32_t minerals;   // player 0's gain
        std::int32_t gas;        // player 1's gain
    };
    const RecAct unknown_unit{RecAct::Issue{999'999, sim::Order::Move{{64, 64}}}};
    const std::vector<Case> cases = {
        // A save tick of 0 ends at the first call, even one that owes no step, with its actions.
        {"save tick 0", 0, {cheat_at(0, 0, 1), cheat_at(0, 1, 2)}, 0ms, 1, 0, 500, 500},
        // Ticks that go back: the entry for tick 1 after tick 3 stops the rest.
        {"backwards", 8, {cheat_at(3, 0, 1), cheat_at(1, 0, 1), cheat_at(6, 1, 2)}, 100ms, 4, 8, 500, 0},
        // Refused actions are dropped and the rest of their tick still applies.
        {"refused",
         6,
         {{2, unknown_unit}, cheat_at(2, 200, 1), cheat_at(2, 0, 99), cheat_at(2, 1, 2), cheat_at(4, 0, 1)},
         100ms,
         3,
         6,
         500,
         500},
    };
    for (const Case& c : cases) {
        Playback p(c.save_tick, c.acts);
        const std::int32_t minerals = p.minerals(0);
        const std::int32_t gas = p.gas(1);
        for (int i = 0; i < c.frames; ++i)
            p.frame(c.frame);
        ASSERT_FALSE(p.app.replay.has_value()) << c.what;
        EXPECT_EQ(p.app.world.tick, c.end_tick) << c.what;
        EXPECT_EQ(p.app.status_text, p.end_line()) << c.what;
        EXPECT_EQ(p.minerals(0) - minerals, c.minerals) << c.what;
        EXPECT_EQ(p.gas(1) - gas, c.gas) << c.what;
    }
}

TEST(ReplaySelection, UnitsThatDieDropOutInTheSameFrame) {
    Playback p(1'000);
    sim::World& w = p.app.world;
    const auto mortal = w.spawn(0, 0, 40, 40);
    const auto lasting = w.spawn(0, 0, 80, 40);
    ASSERT_TRUE(mortal.has_value());
    ASSERT_TRUE(lasting.has_value());
    w.units[*mortal].expire_tick = 1;  // dies during the frame's steps
    const std::uint32_t mortal_id = w.units[*mortal].id;
    const std::uint32_t lasting_id = w.units[*lasting].id;
    p.app.selection = {mortal_id, 12345, lasting_id};
    p.frame(20ms);  // no step: only the unknown id goes
    EXPECT_EQ(p.app.selection, (std::vector<std::uint32_t>{mortal_id, lasting_id}));
    p.frame(100ms);
    ASSERT_EQ(p.app.world.tick, 2u);
    const sim::SimUnit* dead = w.unit(mortal_id);
    ASSERT_TRUE(!dead || !dead->alive);
    EXPECT_EQ(p.app.selection, std::vector<std::uint32_t>{lasting_id});

    // A World without units empties the selection.
    Playback empty(1'000);
    ASSERT_TRUE(empty.app.world.units.empty());
    empty.app.selection = {1, 2};
    empty.frame(20ms);
    EXPECT_TRUE(empty.app.selection.empty());
}

TEST(ReplayPlayback, ComputerPlayersDoNotAct) {
    // Two start bases whose computer players would send their workers out at once.
    const auto bases = [] {
        const auto data = fixtures::GameDataBuilder().production_types().match_types().build();
        return fixtures::WorldBuilder(data).size(64, 64).start(0, 400, 400).start(1, 1600, 1600).build();
    };
    sim::World alone = bases();
    while (alone.tick < 200)
        alone.step();
    Playback p(200, {}, bases());
    p.app.simple_ais = {vornakel::ai::SimpleAi(0), vornakel::ai::SimpleAi(1)};
    p.app.local_player = 8;
    for (int i = 0; i < 100 && p.app.replay; ++i)
        p.frame(100ms);
    ASSERT_FALSE(p.app.replay.has_value());
    EXPECT_EQ(p.app.world.tick, 200u);
    EXPECT_EQ(vornakel::replay::state_hash(p.app.world), vornakel::replay::state_hash(alone));
}

TEST(ReplayRestart, StartsOverFromTickZero) {
    SessionApp s;
    SaveFile save;
    save.map_bytes = fixtures::simple_chk(session::melee_map());
    save.races.assign(2, sim::Race::Veveda);
    save.save_tick = 30;
    save.recording.acts = {cheat_at(0, 0, 1), cheat_at(10, 0, 1), cheat_at(30, 0, 1)};
    const fs::path path = s.dir.path() / "short.vkrep";
    ASSERT_TRUE(save.save(path));
    SessionApp whole;
    ASSERT_TRUE(whole.app.build_from_save(save));
    const std::string end_line =
        fmt::format("Replay ended at tick 30 (hash {:x})", vornakel::replay::state_hash(whole.app.world));

    Clock::time_point t = Clock::time_point{} + 1000h;
    s.app.clock_source = [&t] { return t; };
    s.app.load_save(path, true, t);
    ASSERT_TRUE(s.app.replay.has_value()) << s.app.status_text;
    const std::int32_t minerals = s.app.world.players[0].minerals;
    s.app.last_step_time = t;
    for (int i = 0; i < 5; ++i) {
        t += 100ms;
        s.app.update();
    }
    ASSERT_GT(s.app.world.tick, 10u);
    ASSERT_EQ(s.app.world.players[0].minerals, minerals + 1000);
    testing_app::FakeWindow window;
    window.press({panewick::Key::R});
    s.app.dispatch_input(window);
    EXPECT_EQ(s.app.status_text, "Replaying from start");
    EXPECT_EQ(s.app.world.tick, 0u);
    EXPECT_EQ(s.app.world.players[0].minerals, minerals);
    EXPECT_EQ(s.app.replay_cursor, 0u);
    for (int i = 0; i < 100 && s.app.replay; ++i) {
        t += 100ms;
        s.app.update();
    }
    ASSERT_FALSE(s.app.replay.has_value());
    EXPECT_EQ(s.app.status_text, end_line);
    EXPECT_EQ(s.app.world.players[0].minerals, minerals + 1500);
}

// --- a whole recorded match ---

// The army map with a third side: player 2, a second computer player, mirrors player 1.
fixtures::SimpleMap three_sides() {
    fixtures::SimpleMap m = session::army_map(10);
    m.owners[2] = session::OWNER_COMPUTER;
    const std::uint32_t side = 32u * m.width;
    const std::size_t count = m.units.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (m.units[i].owner != 1)
            continue;
        vornakel::map::MapUnit u = m.units[i];
        u.owner = 2;
        u.x = side - u.x;
        m.units.push_back(u);
    }
    return m;
}

struct Recorded {
    SessionApp s;
    fs::path path;
    std::uint64_t hash = 0;
    SaveFile save;
};

// A local game of 3,000 ticks: two computer players and scripted orders of player 0, with more
// orders and a cheat on the last tick, saved as a replay file.
void record_match(Recorded& r) {
    App& app = r.s.app;
    app.load_map(r.s.add_map("three.chk", three_sides(), "Three"));
    ASSERT_EQ(app.status_text, "");
    ASSERT_EQ(app.simple_ais.size(), 2u);
    sim::World& w = app.world;
    const std::int32_t side = 32 * 64;
    const auto order_army = [&] {
        std::size_t i = 0;
        for (const auto& u : w.units) {
            if (!u.alive || u.owner != 0 || u.unit_type != 0 || i++ % 2 != 0)
                continue;
            const std::int32_t x = static_cast<std::int32_t>((w.tick * 7 + i * 131) % (side - 64)) + 32;
            const std::int32_t y = static_cast<std::int32_t>((w.tick * 3 + i * 71) % (side - 64)) + 32;
            const sim::Order order = w.tick % 2 == 0 ? sim::Order(sim::Order::AttackMove{{x, y}})
                                                     : sim::Order(sim::Order::Move{{x, y}});
            (void)w.issue(u.id, order);
        }
    };
    while (w.tick < 3000) {
        if (w.tick % 89 == 0)
            order_army();
        vornakel::ai::step_match(w, app.simple_ais, static_cast<std::uint8_t>(app.local_player));
    }
    order_army();
    ASSERT_TRUE(vornakel::replay::apply_act(w, RecAct{RecAct::Cheat{0, 1}}));
    r.hash = vornakel::replay::state_hash(w);
    r.save = app.replay_record();
    ASSERT_GT(r.save.recording.acts.size(), 50u);
    ASSERT_EQ(r.save.recording.acts.back().tick, 3000u);
    ASSERT_EQ(r.save.save_tick, 3000u);
    r.path = r.s.dir.path() / "match.vkrep";
    ASSERT_TRUE(r.save.save(r.path));
}

TEST(ReplayEndToEnd, ARecordedMatchEndsOnItsHashAtAnyFrameTime) {
    Recorded r;
    record_match(r);
    if (::testing::Test::HasFatalFailure())
        return;

    SessionApp built;
    built.app.maps = r.s.app.maps;
    ASSERT_TRUE(built.app.build_from_save(r.save));
    EXPECT_EQ(vornakel::replay::state_hash(built.app.world), r.hash);

    const std::string end_line = fmt::format("Replay ended at tick 3000 (hash {:x})", r.hash);
    for (const auto frame : {16ms, 33ms, 100ms}) {
        SessionApp s;
        s.app.maps = r.s.app.maps;
        Clock::time_point t = Clock::time_point{} + 1000h;
        s.app.clock_source = [&t] { return t; };
        s.app.load_save(r.path, true, t);
        ASSERT_TRUE(s.app.replay.has_value()) << s.app.status_text;
        ASSERT_TRUE(s.app.simple_ais.empty());
        // Computer players built again do not act during playback: the recording holds their orders.
        s.app.simple_ais = {vornakel::ai::SimpleAi(1), vornakel::ai::SimpleAi(2)};
        s.app.last_step_time = t;
        int frames = 0;
        while (s.app.replay && frames < 100'000) {
            t += frame;
            s.app.update();
            ++frames;
        }
        const auto ms = frame.count();
        ASSERT_FALSE(s.app.replay.has_value()) << ms << " ms";
        EXPECT_EQ(s.app.status_text, end_line) << ms << " ms";
        EXPECT_EQ(s.app.world.tick, 3000u) << ms << " ms";
        EXPECT_EQ(vornakel::replay::state_hash(s.app.world), r.hash) << ms << " ms";
        // About 42 ms of real time per tick.
        const double played = std::chrono::duration<double>(frame * frames).count();
        EXPECT_NEAR(played, 3000 * 0.042, 0.2) << ms << " ms";
    }
}

}  // namespace
}  // namespace qm_view
