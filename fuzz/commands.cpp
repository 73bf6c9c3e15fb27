// Fuzzes the World's command entry points with decoded player actions against a small match:
// a refused command must leave the World exactly as it was, order queues stay at 8 or fewer,
// and every position a command stores lies on the map. Other actions advance the order phase.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fixtures/world_builder.hpp"
#include "replay.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

// The units, orders and extra state here decide what the fuzzed commands can reach. The map is 16
// by 16 tiles, so on_map accepts coordinates from 0 to 511 on both axes.
sim::World make_match() {
    fixtures::GameDataBuilder b;
    b.flingy(1, FlingyType{.top_speed = 512});
    b.unit(0).flingy = 1;
    b.order(6, OrderType{.queueable = true, .icon = 1});
    b.order(151, OrderType{.queueable = true, .icon = 1});
    b.unit(106).placement_width = 128;
    b.unit(106).placement_height = 96;
    sim::World w = fixtures::WorldBuilder(b.build())
                       .size(16, 16)
                       .unit(0, 0, 100, 100)
                       .unit(1, 0, 200, 200)
                       .unit(0, 106, 300, 300)
                       .unit(0, 176, 400, 100)
                       .unit(1, 72, 100, 400)
                       .build();
    // State that a refused command must not touch.
    for (sim::SimUnit& u : w.units) {
        // The refusal checks compare whole Worlds, so these fields start with values that differ
        // from empty or zero. A command that cleared a path or queue and then refused would
        // otherwise go unnoticed.
        u.special_timer = 3;
        u.path_goal = sim::Point{1, 1};
        u.waypoints = {sim::Point{2, 2}};
        u.order_queue = {sim::Order::Stop{}};
    }
    w.nuke_strikes = {sim::NukeStrike{.ghost = 1, .silo = 3}, sim::NukeStrike{.ghost = 2, .silo = 5}};
    sim::CtfState ctf;
    ctf.beacons[0] = 1;
    ctf.beacons[1] = 42;  // not a unit
    ctf.beacon_deadline = 5;
    ctf.flag_list.resize(2);
    ctf.flag_list[1].owner = 1;
    w.ctf = ctf;
    // The fuzz target reads act_log without testing that it exists, so it must be created here;
    // each input's copy starts with it.
    w.act_log.emplace();
    return w;
}

// The upper limits are exclusive: with 16 tiles, 511 passes and 512 fails.
bool on_map(const sim::World& w, std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < std::int32_t(w.terrain.width * 32) &&
           y < std::int32_t(w.terrain.height * 32);
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The match is built once per process and copied for each input, so no input sees changes left
    // by an earlier one.
    static const sim::World start = make_match();
    sim::World w = start;
    ByteReader in(data, size);
    while (!in.at_end()) {
        auto act = replay::decode_act(in);
        if (!act) break;
        // The snapshot and the log length are taken before each act, so every check judges that
        // act alone.
        const sim::World before = w;
        const std::size_t logged = w.act_log->size();
        if (const auto* i = act->get<sim::RecAct::Issue>()) {
            const auto r = w.issue(i->unit, i->order);
            check(r ? w.act_log->size() == logged + 1 : w == before);
        } else if (const auto* q = act->get<sim::RecAct::QueueOrder>()) {
            const auto r = w.queue_order(q->unit, q->order);
            // Unlike issue, an accepted queue_order must leave the log length unchanged.
            check(r ? w.act_log->size() == logged : w == before);
        } else if (const auto* r = act->get<sim::RecAct::Rally>()) {
            w.set_rally(r->unit, r->x, r->y);
            // No result of set_rally is used, so the log stands in for it: either an entry was
            // added or nothing may have changed.
            check(w.act_log->size() > logged || w == before);
        } else if (const auto* b = act->get<sim::RecAct::Beacon>()) {
            const auto r = w.move_beacon(b->player, b->x, b->y);
            check(r ? w.act_log->size() == logged + 1 : w == before);
        } else {
            w.step();
        }
        for (const sim::SimUnit& u : w.units) {
            check(u.order_queue.size() <= 8);
            if (u.rally) check(on_map(w, u.rally->x, u.rally->y));
        }
        // Growth proves that back() exists and belongs to this act. The position is taken from the
        // logged act, not the decoded one, since the stored value is what must lie on the map.
        if (w.act_log->size() > logged) {
            const sim::RecAct& last = w.act_log->back().act;
            if (const auto* r = last.get<sim::RecAct::Rally>()) check(on_map(w, r->x, r->y));
            if (const auto* b = last.get<sim::RecAct::Beacon>()) check(on_map(w, b->x, b->y));
        }
    }
    return 0;
}
