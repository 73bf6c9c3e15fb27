#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/direction_table.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t TALL = 0;    // half-size 8 x 10 px
constexpr std::uint16_t SQUARE = 1;  // 8 x 8 px
constexpr std::uint16_t WIDE = 2;    // 20 x 20 px
constexpr std::uint16_t FLYER = 42;
constexpr std::uint16_t TANK = 30;
constexpr std::uint16_t TURRET = 31;
constexpr std::uint16_t SWIVEL = 3;  // a turret of turn rate 10 on an ordinary body

void set_box(UnitType& t, std::uint16_t hx, std::uint16_t hy) {
    t.extent_left = hx;
    t.extent_right = hx;
    t.extent_up = hy;
    t.extent_down = hy;
}

SharedGameData crowd_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        set_box(b.unit(TALL), 8, 10);
        set_box(b.unit(SQUARE), 8, 8);
        set_box(b.unit(WIDE), 20, 20);
        set_box(b.unit(FLYER), 10, 10);
        b.unit(FLYER).flags = unit_flags::FLYER;
        b.unit(TANK).subunit = TURRET;
        b.unit(TANK).flags = unit_flags::BUILDING;  // keeps it out of the ground pass
        b.unit(TURRET).flingy = 20;
        b.flingy(20, FlingyType{.turn_radius = 10});
        b.unit(SWIVEL).subunit = TURRET;
        b.unit(SWIVEL).flags = unit_flags::BUILDING;
        return b.build();
    }();
    return data;
}

constexpr std::int32_t fx(std::int32_t px) { return px * 256; }

TEST(DirectionTable, MatchesTheSinCosFormula) {
    const float two_pi = static_cast<float>(6.283185307179586);
    for (int d = 0; d < 256; ++d) {
        const float a = static_cast<float>(d) * two_pi / 256.0f;
        const float s = std::sin(a) * 256.0f;
        const float c = -std::cos(a) * 256.0f;
        EXPECT_EQ(DIRECTION_STEPS[d].x, static_cast<int>(std::lround(s))) << d;
        EXPECT_EQ(DIRECTION_STEPS[d].y, static_cast<int>(std::lround(c))) << d;
    }
    EXPECT_EQ(DIRECTION_STEPS[0].y, -256);
    EXPECT_EQ(DIRECTION_STEPS[64].x, 256);
}

struct GroundCase {
    std::string name;
    std::uint16_t type;
    std::int32_t ax, ay, bx, by;  // whole pixels
    std::vector<std::pair<std::uint32_t, std::uint32_t>> blocked;  // cells
    std::int32_t want_ax, want_ay, want_bx, want_by;  // 1/256 px
};

TEST(CrowdSeparation, PushesOverlappingGroundUnitsApart) {
    const std::vector<GroundCase> cases = {
        // ox 16 px < oy 20 px: x, and dx = 0 counts as positive, so a goes left. The second
        // pass finds them touching and leaves them.
        {"same point: a left, b right", TALL, 100, 100, 100, 100, {},
         fx(100) - 2048, fx(100), fx(100) + 2048, fx(100)},
        {"equal overlaps go along y", SQUARE, 100, 100, 102, 102, {},
         fx(100), fx(100) - 1792, fx(102), fx(102) + 1792},
        // a would land on cell 11 (88..95 px): b takes the whole 16 px.
        {"a refused: b moves double", TALL, 100, 100, 100, 100, {{11, 12}},
         fx(100), fx(100), fx(116), fx(100)},
        {"both refused: nobody moves", TALL, 100, 100, 100, 100, {{11, 12}, {14, 12}},
         fx(100), fx(100), fx(100), fx(100)},
        // b's 108 px lies in cell 13: a moves 8 px, then 4 more in the second pass while b's
        // 104 px is still cell 13.
        {"b refused: only a moves", TALL, 100, 100, 100, 100, {{13, 12}},
         fx(88), fx(100), fx(100), fx(100)},
        {"neighbouring buckets pair", WIDE, 60, 200, 92, 200, {},
         fx(56), fx(200), fx(96), fx(200)},
        {"two buckets apart never pair", WIDE, 31, 200, 64, 200, {},
         fx(31), fx(200), fx(64), fx(200)},
        {"a to the right of b", TALL, 104, 100, 100, 100, {},
         fx(104) + 1024 + 512, fx(100), fx(100) - 1024 - 512, fx(100)},
        {"touching boxes stay", SQUARE, 100, 100, 116, 100, {},
         fx(100), fx(100), fx(116), fx(100)},
    };
    for (const auto& c : cases) {
        WorldBuilder wb(crowd_data());
        for (auto [cx, cy] : c.blocked) wb.block_cell(cx, cy);
        wb.unit(0, c.type, c.ax, c.ay).unit(1, c.type, c.bx, c.by);
        World w = wb.build();
        const std::uint64_t rng_before = w.rng.state;
        w.step_crowd();
        EXPECT_EQ(w.units[0].x, c.want_ax) << c.name;
        EXPECT_EQ(w.units[0].y, c.want_ay) << c.name;
        EXPECT_EQ(w.units[1].x, c.want_bx) << c.name;
        EXPECT_EQ(w.units[1].y, c.want_by) << c.name;
        EXPECT_EQ(w.rng.state, rng_before) << c.name << ": the ground pass draws nothing";
    }
}

TEST(CrowdSeparation, SkipsUnitsWithoutCollisionExtents) {
    World w = WorldBuilder(crowd_data()).unit(0, TALL, 100, 100).unit(1, TALL, 100, 100)
                  .unit(1, TALL, 100, 100).build();
    w.units[1].status.burrowed = true;
    w.units[2].order = Order::Gather{1};
    w.step_crowd();
    for (const SimUnit& u : w.units) EXPECT_EQ(u.x, fx(100));
}

// The ground pass written plainly: in each of the two passes, every pair a < b of units with
// extents, in index order, whose 32-px buckets at the pass's start touch.
void reference_ground_pass(World& w) {
    std::vector<std::size_t> cand;
    std::vector<std::pair<std::int32_t, std::int32_t>> ext;
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        if (const auto e = w.collision_extents(i)) {
            cand.push_back(i);
            ext.push_back(*e);
        }
    }
    const auto walkable = [&](std::int64_t x, std::int64_t y) {
        const std::int64_t px = x / 256, py = y / 256;
        if (px < 0 || py < 0) return false;
        const std::int64_t cx = px / 8, cy = py / 8;
        if (cx >= w.terrain.cell_width || cy >= w.terrain.cell_height) return false;
        // A cell past the end of the walkable cells is not walkable.
        const auto cell = static_cast<std::size_t>(cy * w.terrain.cell_width + cx);
        return cell < w.terrain.walkable.size() && w.terrain.walkable[cell] == 1;
    };
    const auto bucket = [](std::int64_t v) {
        return v >= 0 ? v / (32 * 256) : -((-v + 32 * 256 - 1) / (32 * 256));
    };
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::pair<std::int64_t, std::int64_t>> cell;
        for (const std::size_t i : cand) cell.emplace_back(bucket(w.units[i].x), bucket(w.units[i].y));
        for (std::size_t a = 0; a < cand.size(); ++a) {
            for (std::size_t b = a + 1; b < cand.size(); ++b) {
                if (std::abs(cell[a].first - cell[b].first) > 1 || std::abs(cell[a].second - cell[b].second) > 1) {
                    continue;
                }
                SimUnit& ua = w.units[cand[a]];
                SimUnit& ub = w.units[cand[b]];
                const std::int64_t dx = std::int64_t{ub.x} - ua.x, dy = std::int64_t{ub.y} - ua.y;
                const std::int64_t ox = std::int64_t{ext[a].first} + ext[b].first - std::abs(dx);
                const std::int64_t oy = std::int64_t{ext[a].second} + ext[b].second - std::abs(dy);
                if (ox <= 0 || oy <= 0) continue;
                const bool along_x = ox < oy;
                const std::int64_t p = std::max<std::int64_t>((along_x ? ox : oy) / 2, 1);
                const std::int64_t s = (along_x ? dx : dy) >= 0 ? p : -p;
                const std::int64_t sx = along_x ? s : 0, sy = along_x ? 0 : s;
                if (walkable(ua.x - sx, ua.y - sy)) {
                    ua.x = static_cast<std::int32_t>(ua.x - sx);
                    ua.y = static_cast<std::int32_t>(ua.y - sy);
                    if (walkable(ub.x + sx, ub.y + sy)) {
                        ub.x = static_cast<std::int32_t>(ub.x + sx);
                        ub.y = static_cast<std::int32_t>(ub.y + sy);
                    }
                } else if (walkable(ub.x + 2 * sx, ub.y + 2 * sy)) {
                    ub.x = static_cast<std::int32_t>(ub.x + 2 * sx);
                    ub.y = static_cast<std::int32_t>(ub.y + 2 * sy);
                }
            }
        }
    }
}

// Runs `ticks` crowd passes of `w` beside the plain pass, every unit compared after each, and
// adds to `moved` the units that ended away from where they began.
void follow_the_plain_pass(World& w, int ticks, int round, std::size_t& moved) {
    World want = w;
    const World before = w;
    for (int t = 0; t < ticks; ++t) {
        reference_ground_pass(want);
        w.step_crowd();
        for (std::size_t i = 0; i < w.units.size(); ++i) {
            ASSERT_EQ(w.units[i].x, want.units[i].x) << "round " << round << ", tick " << t << ", unit " << i;
            ASSERT_EQ(w.units[i].y, want.units[i].y) << "round " << round << ", tick " << t << ", unit " << i;
        }
    }
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        moved += w.units[i].x != before.units[i].x || w.units[i].y != before.units[i].y ? 1 : 0;
    }
}

// Random crowds, dense and sparse, on open and walled ground, some spread so wide that the
// flat bucket grid declines: three ticks of the pass move every unit as the plain pass does.
TEST(CrowdSeparation, RandomCrowdsMoveAsThePlainPairPass) {
    Lcg rng{9001};
    const std::uint16_t types[] = {TALL, SQUARE, WIDE};
    std::size_t moved = 0;
    for (int round = 0; round < 40; ++round) {
        WorldBuilder wb(crowd_data());
        wb.size(64, 64);
        // Walls of unwalkable cells in half the rounds.
        if (round % 2 == 1) {
            for (int k = 0; k < 60; ++k) wb.block_cell(rng.next() % 40, rng.next() % 40);
        }
        const std::int32_t area = round % 4 == 0 ? 120 : round % 4 == 1 ? 300 : round % 4 == 2 ? 40 : 900;
        const int count = 20 + static_cast<int>(rng.next() % 220);
        for (int k = 0; k < count; ++k) {
            wb.unit(static_cast<std::uint8_t>(k % 2), types[rng.next() % 3], 0, 0);
        }
        World w = wb.build();
        for (SimUnit& u : w.units) {
            // Whole pixels, sub-pixel offsets and a few just left of or above the map.
            u.x = static_cast<std::int32_t>(rng.next() % static_cast<std::uint32_t>(area * 256)) - 2 * 256;
            u.y = static_cast<std::int32_t>(rng.next() % static_cast<std::uint32_t>(area * 256)) - 2 * 256;
            if (rng.next() % 3 == 0) u.x = u.x / 256 * 256;
            if (rng.next() % 10 == 0) u.status.burrowed = true;
            if (rng.next() % 12 == 0) u.alive = false;
            if (rng.next() % 15 == 0) u.order = Order::Gather{1};
        }
        // A unit far off both ways: the bucket grid would be too large.
        if (round % 8 == 7) {
            w.units[0].x = fx(20'000);
            w.units[0].y = fx(30'000);
        }
        ASSERT_NO_FATAL_FAILURE(follow_the_plain_pass(w, 3, round, moved));
    }
    // The crowds are dense enough that the check sees real pushes.
    EXPECT_GT(moved, 1000u);
}

// Stacks of units on a few shared points, as workers bunch at a mineral line, on bucket edges
// and against walls, with the worlds' sizes alternating so that the grid kept between passes
// is reused for a larger and a smaller one: five ticks move every unit as the plain pass does.
// A stack gives one unit far more than 64 partners, and pushes it again and again within its
// own turn. In the last rounds one unit stands far off, so the lookup table serves the stacks.
TEST(CrowdSeparation, StacksOnSharedPointsMoveAsThePlainPairPass) {
    Lcg rng{4242};
    const std::uint16_t types[] = {TALL, SQUARE, WIDE};
    std::size_t moved = 0;
    for (int round = 0; round < 32; ++round) {
        WorldBuilder wb(crowd_data());
        const std::uint32_t tiles = round % 2 == 0 ? 16 : 128;
        wb.size(tiles, tiles);
        if (round % 3 == 1) {
            for (int k = 0; k < 30; ++k) wb.block_cell(rng.next() % 16, rng.next() % 16);
        }
        const int stacks = 1 + static_cast<int>(rng.next() % 4);
        const int count = 30 + static_cast<int>(rng.next() % 120);
        for (int k = 0; k < count; ++k) wb.unit(static_cast<std::uint8_t>(k % 3), types[rng.next() % 3], 0, 0);
        World w = wb.build();
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        for (int s = 0; s < stacks; ++s) {
            // Near the 32-px bucket lines of the first few buckets, and on them.
            const auto line = [&] { return fx(32 * static_cast<std::int32_t>(1 + rng.next() % 3)) + static_cast<std::int32_t>(rng.next() % 5) - 2; };
            points.emplace_back(line(), line());
        }
        for (SimUnit& u : w.units) {
            const auto& p = points[rng.next() % points.size()];
            u.x = p.first;
            u.y = p.second;
            if (rng.next() % 20 == 0) u.order = Order::Gather{1};
        }
        if (round >= 24) {
            w.units[0].x = fx(20'000);
            w.units[0].y = fx(30'000);
        }
        ASSERT_NO_FATAL_FAILURE(follow_the_plain_pass(w, 5, round, moved));
    }
    EXPECT_GT(moved, 1000u);
}

// Crowds in a few clusters that jump to new places between ticks, on a map large enough that
// most buckets stay empty: a pass meets buckets that the one before only bordered, while the
// kept grid keeps its size, and wide boxes reach from one bucket past the next. Every tick
// moves every unit as the plain pass does.
TEST(CrowdSeparation, WanderingClustersMoveAsThePlainPairPass) {
    Lcg rng{777};
    const std::uint16_t types[] = {TALL, SQUARE, WIDE, WIDE};
    std::size_t moved = 0;
    for (int round = 0; round < 6; ++round) {
        WorldBuilder wb(crowd_data());
        wb.size(40, 40);
        for (int k = 0; k < 120; ++k) wb.unit(static_cast<std::uint8_t>(k % 2), types[rng.next() % 4], 0, 0);
        World w = wb.build();
        std::int32_t centres[4][2] = {};
        const auto place = [&](SimUnit& u) {
            const auto& c = centres[rng.next() % 4];
            u.x = c[0] + static_cast<std::int32_t>(rng.next() % static_cast<std::uint32_t>(fx(100)));
            u.y = c[1] + static_cast<std::int32_t>(rng.next() % static_cast<std::uint32_t>(fx(100)));
        };
        for (int tick = 0; tick < 40; ++tick) {
            for (auto& c : centres) {
                c[0] = fx(40) + static_cast<std::int32_t>(rng.next() % static_cast<std::uint32_t>(fx(1000)));
                c[1] = fx(40) + static_cast<std::int32_t>(rng.next() % static_cast<std::uint32_t>(fx(1000)));
            }
            for (SimUnit& u : w.units) {
                if (tick == 0 || rng.next() % 2 == 0) place(u);
            }
            ASSERT_NO_FATAL_FAILURE(follow_the_plain_pass(w, 1, 100 * round + tick, moved));
        }
    }
    EXPECT_GT(moved, 1000u);
}

// Stacks on each edge and corner of the map, where pushes lead out of it on every side, and on
// maps whose walkable cells stop short of the last rows or run on past them (walkable, but off
// the map): every bound a push is tested against decides some pushes, and three ticks move
// every unit as the plain pass does.
TEST(CrowdSeparation, StacksAtTheMapEdgesMoveAsThePlainPairPass) {
    struct Case {
        const char* name;
        std::int32_t x, y;    // where the stack stands, in pixels of a 16-tile (512 px) map
        int rows;             // walkable cell rows added to the end of the cells, or cut off
    };
    const Case cases[] = {
        {"left edge", 0, 200, 0},        {"top edge", 200, 0, 0},
        {"right edge", 511, 200, 0},     {"bottom edge", 200, 511, 0},
        {"bottom right", 510, 510, 0},   {"top left", 1, 1, 0},
        {"cut short", 200, 500, -3},     {"cut short corner", 505, 505, -2},
        {"run on", 200, 510, 4},         {"run on corner", 510, 510, 2},
    };
    Lcg rng{515};
    const std::uint16_t types[] = {TALL, SQUARE, WIDE};
    for (const Case& c : cases) {
        WorldBuilder wb(crowd_data());
        wb.size(16, 16);
        for (int k = 0; k < 40; ++k) wb.unit(static_cast<std::uint8_t>(k % 2), types[rng.next() % 3], 0, 0);
        World w = wb.build();
        const auto cells = static_cast<std::ptrdiff_t>(w.terrain.walkable.size()) + c.rows * std::ptrdiff_t{w.terrain.cell_width};
        w.terrain.walkable.resize(static_cast<std::size_t>(cells), 1);
        for (SimUnit& u : w.units) {
            u.x = fx(c.x) + static_cast<std::int32_t>(rng.next() % 512) - 256;
            u.y = fx(c.y) + static_cast<std::int32_t>(rng.next() % 512) - 256;
        }
        std::size_t moved = 0;
        ASSERT_NO_FATAL_FAILURE(follow_the_plain_pass(w, 3, 0, moved)) << c.name;
        EXPECT_GT(moved, 10u) << c.name;
    }
}

// Type records of every shape the three passes tell apart: the four mixes of the building and
// flyer flags (which `turn` rotates), boxes from none to ones read as negative, turrets of a
// type in the table, of one past it and of none. Half the tables are short of the 228 types,
// so that the last types have no record, and half longer, so that a turret type may be in the
// table but past the 228.
SharedGameData every_shape_data(int turn) {
    const std::uint16_t types = turn % 2 == 0 ? 220 : 240;
    GameDataBuilder b;
    b.data().units.resize(types);
    for (std::uint16_t t = 0; t < types; ++t) {
        UnitType& u = b.unit(t);
        const int k = (t + turn) % 4;
        u.flags = k == 1 ? unit_flags::BUILDING : k == 2 ? unit_flags::FLYER : k == 3 ? unit_flags::BUILDING | unit_flags::FLYER : 0;
        u.extent_left = static_cast<std::uint16_t>((t * 7 + turn) % 23);
        u.extent_right = static_cast<std::uint16_t>((t * 11) % 19);
        u.extent_up = static_cast<std::uint16_t>(t % 9 == 4 ? 0xFFF0 : (t * 5) % 17);
        u.extent_down = static_cast<std::uint16_t>((t * 3 + turn) % 21);
        u.subunit = static_cast<std::uint16_t>(t % 3 == 0 ? (t + 1) % types : t % 3 == 1 ? 221 + t % 19 : 240 + t);
    }
    // The two types that never drift, with neither flag in every table, so that only their
    // number keeps them out when lifted.
    b.unit(14).flags = 0;
    b.unit(73).flags = 0;
    return b.build();
}

// Every type, with and without a record, in every state that matters, as a pair on one point:
// the ground pass pushes the pair exactly when collision_extents gives both extents, and as
// the plain pass does; the pair draws exactly when it flies or is lifted and is not carried
// (held in stasis, so that drifting does not hide the ground pass); turrets turn exactly when
// the type's turret type is a known one. The data changes on every pass, so a table kept from
// another data would show.
TEST(CrowdSeparation, EveryTypeJoinsThePassesItsRecordAllows) {
    std::vector<World> starts;
    for (int turn = 0; turn < 4; ++turn) {
        starts.push_back(WorldBuilder(every_shape_data(turn)).unit(0, 0, 100, 100).unit(0, 0, 100, 100).build());
    }
    enum State { PLAIN, LIFTED, CARRIED, CARRIED_LIFTED, BURROWED, GATHER, RETURN, DEAD, STATES };
    int pushed = 0, drifted = 0, turned = 0;
    for (std::uint16_t type = 0; type < 240; ++type) {
        for (int state = 0; state < STATES; ++state) {
            for (const World& start : starts) {
                World w = start;
                const SharedGameData& data = w.game_data;
                for (SimUnit& u : w.units) {
                    u.unit_type = type;
                    u.facing = 50;
                    u.turret_facing = 0;
                    u.repulse_byte = 0;
                    u.status.stasis_timer = 1;
                    u.lifted = state == LIFTED || state == CARRIED_LIFTED;
                    if (state == CARRIED || state == CARRIED_LIFTED) u.carried_by = 7;
                    u.status.burrowed = state == BURROWED;
                    if (state == GATHER) u.order = Order::Gather{1};
                    if (state == RETURN) u.order = Order::ReturnCargo{1};
                    u.alive = state != DEAD;
                }
                const std::string name = "type " + std::to_string(type) + ", state " + std::to_string(state) +
                                         ", " + std::to_string(data->units.size()) + " types";
                const UnitType* t = type < data->units.size() ? &data->units[type] : nullptr;
                const SimUnit& u = w.units[0];
                const bool ground = w.collision_extents(0).has_value();
                const bool flyer = u.alive && t && !u.carried_by && type != 14 && type != 73 &&
                                   (t->flags & unit_flags::BUILDING) == 0 &&
                                   ((t->flags & unit_flags::FLYER) != 0 || u.lifted);
                const bool turret = u.alive && t && t->subunit < UNIT_TYPES && t->subunit < data->units.size();
                World want = w;
                reference_ground_pass(want);
                const std::uint64_t rng_before = w.rng.state;
                w.step_crowd();
                EXPECT_EQ(w.units[0].x != fx(100) || w.units[0].y != fx(100), ground) << name;
                for (std::size_t i = 0; i < 2; ++i) {
                    EXPECT_EQ(w.units[i].x, want.units[i].x) << name << ", unit " << i;
                    EXPECT_EQ(w.units[i].y, want.units[i].y) << name << ", unit " << i;
                }
                Lcg replay{rng_before};
                if (flyer) {
                    replay.next();
                    replay.next();
                }
                EXPECT_EQ(w.rng.state, replay.state) << name << ": a draw for each flyer";
                EXPECT_EQ(w.units[0].turret_facing != 0, turret) << name;
                pushed += ground ? 1 : 0;
                drifted += flyer ? 1 : 0;
                turned += turret ? 1 : 0;
            }
        }
    }
    // Each answer is seen many times both ways.
    EXPECT_GT(pushed, 400);
    EXPECT_GT(drifted, 400);
    EXPECT_GT(turned, 400);
}

// Two flyers in one 48-px cell whose repulse byte is set up so that no draw happens.
World two_flyers(std::int32_t x, std::int32_t y, std::uint8_t direction, std::uint8_t repulse) {
    World w = WorldBuilder(crowd_data()).unit(0, FLYER, x, y).unit(0, FLYER, x, y).build();
    w.units[0].repulse_direction = direction;
    w.units[0].repulse_byte = repulse;
    w.units[1].repulse_byte = 0x11;
    return w;
}

TEST(AirRepulsion, MirrorsHeadingsAtTheMapEdgeBeforeMoving) {
    struct Case {
        std::string name;
        std::int32_t x, y;  // px; the map is 64 x 64 tiles, 2048 px
        std::uint8_t direction;
        std::uint8_t want_direction;
        std::int32_t want_dx, want_dy;  // 1/256 px
    };
    // Nibble 1: jitter (-5, +5); two in the cell: no speed-up (2 / 4 + 1 = 1), then halved.
    const std::vector<Case> cases = {
        {"left at x = 10 becomes right", 10, 200, 192, 64, 64 + 5, 0},
        {"up at x = 10 stays up", 10, 200, 0, 0, 0, -64 + 5},
        {"right at the right edge becomes left", 2040, 200, 64, 192, -64 - 5, 0},
        {"up at the top becomes down", 500, 10, 0, 128, 0, 64 - 5},
        {"down at the bottom becomes up", 500, 2040, 128, 0, 0, -64 + 5},
        {"inside nothing mirrors", 500, 500, 192, 192, -64 - 5, 0},
    };
    for (const auto& c : cases) {
        World w = two_flyers(c.x, c.y, c.direction, 0x11);
        w.step_crowd();
        const SimUnit& u = w.units[0];
        EXPECT_EQ(u.repulse_direction, c.want_direction) << c.name;
        EXPECT_EQ(u.repulse_byte, 0x10) << c.name;
        const std::int32_t x0 = fx(c.x), y0 = fx(c.y);
        const std::int32_t hi = fx(2048 - 8);
        EXPECT_EQ(u.x, std::clamp(x0 + c.want_dx, fx(8), hi)) << c.name;
        EXPECT_EQ(u.y, std::clamp(y0 + c.want_dy, fx(8), hi)) << c.name;
    }
}

TEST(AirRepulsion, CrowdedCellsPushHarderAndWaypointsReAim) {
    // Eight in one cell: (8 / 4 + 1) = 3, so right moves 256 / 2 * 3 / 2 = 192, less jitter.
    WorldBuilder wb(crowd_data());
    for (int k = 0; k < 8; ++k) wb.unit(0, FLYER, 500, 500);
    World w = wb.build();
    for (SimUnit& u : w.units) u.repulse_byte = 0x21;
    w.units[0].repulse_direction = 64;
    w.step_crowd();
    EXPECT_EQ(w.units[0].x, fx(500) + 192 - 5);  // nibble 2: jx = +5, and 192 > 20

    // Countdown 0 with a waypoint straight up (facing 0): d = 70 - 0 < 128 gives
    // 0 + 32 + 70 % 32 = 38; the step is then only halved.
    World v = two_flyers(500, 500, 70, 0x10);
    v.units[0].waypoints.push_back(Point{fx(500), fx(100)});
    v.step_crowd();
    EXPECT_EQ(v.units[0].repulse_direction, 38);
    EXPECT_EQ(v.units[0].repulse_byte, 0x17);
    EXPECT_EQ(v.units[0].x, fx(500) + DIRECTION_STEPS[38].x / 2 + 5);
    EXPECT_EQ(v.units[0].y, fx(500) + DIRECTION_STEPS[38].y / 2 + 5);

    // d = 200: 0 + 192 + 200 % 32 = 200.
    World r = two_flyers(500, 500, 200, 0x10);
    r.units[0].waypoints.push_back(Point{fx(500), fx(100)});
    r.step_crowd();
    EXPECT_EQ(r.units[0].repulse_direction, 200);
}

TEST(AirRepulsion, LoneFlyerDrawsButNeverMoves) {
    World w = WorldBuilder(crowd_data()).unit(0, FLYER, 100, 100).unit(0, FLYER, 400, 400).build();
    const std::uint64_t before = w.rng.state;
    w.step_crowd();
    Lcg expected{before};
    const std::uint32_t first = expected.next();
    expected.next();
    EXPECT_EQ(w.rng.state, expected.state);  // one draw each, in list order
    EXPECT_EQ(w.units[0].repulse_direction, static_cast<std::uint8_t>(first));
    const std::uint8_t nibble = static_cast<std::uint8_t>((first >> 8) & 0xF0);
    EXPECT_EQ(w.units[0].repulse_byte, nibble != 0 ? nibble : 0xF0);
    EXPECT_EQ(w.units[0].repulse_byte & 7, 0);
    EXPECT_EQ(w.units[0].x, fx(100));
    EXPECT_EQ(w.units[0].y, fx(100));
    EXPECT_EQ(w.units[1].x, fx(400));

    // With a single flyer the pass is skipped: no draw at all.
    World one = WorldBuilder(crowd_data()).unit(0, FLYER, 100, 100).build();
    const std::uint64_t s = one.rng.state;
    one.step_crowd();
    EXPECT_EQ(one.rng.state, s);
}

TEST(AirRepulsion, FrozenOrTransitioningFlyersStay) {
    struct Case {
        std::string name;
        void (*setup)(SimUnit&);
    };
    const std::vector<Case> cases = {
        {"stasis", [](SimUnit& u) { u.status.stasis_timer = 3; }},
        {"lockdown", [](SimUnit& u) { u.status.lockdown_timer = 3; }},
        {"maelstrom", [](SimUnit& u) { u.status.maelstrom_timer = 3; }},
        {"lift transition", [](SimUnit& u) { u.lift_transition = LiftTransition{}; }},
        {"sieging", [](SimUnit& u) {
             u.order = Order::Siege{};
             u.special_timer = 1;
         }},
    };
    for (const auto& c : cases) {
        World w = two_flyers(500, 500, 64, 0x11);
        c.setup(w.units[0]);
        w.step_crowd();
        EXPECT_EQ(w.units[0].x, fx(500)) << c.name;
        EXPECT_EQ(w.units[0].repulse_byte, 0x11) << c.name << ": the countdown holds too";
    }
}

TEST(AirRepulsion, FlyersStayEightPixelsInsideTheMap) {
    // A 6 x 6 tile map (192 px) packed with flyers at its corners and edges.
    WorldBuilder wb(crowd_data());
    wb.size(6, 6);
    const std::int32_t spots[][2] = {{0, 0}, {191, 0}, {0, 191}, {191, 191}, {96, 0}, {0, 96}, {2, 3}};
    for (const auto& s : spots) {
        for (int k = 0; k < 4; ++k) wb.unit(0, FLYER, s[0], s[1]);
    }
    World w = wb.build();
    for (int t = 0; t < 300; ++t) {
        w.tick += 1;
        w.step_crowd();
        for (std::size_t i = 0; i < w.units.size(); ++i) {
            ASSERT_GE(w.units[i].x, fx(8)) << "tick " << t << " unit " << i;
            ASSERT_LE(w.units[i].x, fx(192 - 8)) << "tick " << t << " unit " << i;
            ASSERT_GE(w.units[i].y, fx(8)) << "tick " << t << " unit " << i;
            ASSERT_LE(w.units[i].y, fx(192 - 8)) << "tick " << t << " unit " << i;
        }
    }
}

TEST(TurretFacing, TurnsAtTheTurretRate) {
    struct Case {
        std::string name;
        std::uint16_t type;
        std::uint8_t facing, turret;
        bool sieging;
        std::vector<std::uint8_t> want;  // turret facing after each step
    };
    const std::vector<Case> cases = {
        {"sieged tank returns to 224", TANK, 64, 0, false, {246, 236, 226, 224, 224}},
        {"sieging tank follows its body", TANK, 64, 0, true, {10, 20, 30, 40, 50}},
        {"others follow the body", SWIVEL, 40, 0, false, {10, 20, 30, 40, 40}},
        {"a difference of 128 turns positive", SWIVEL, 128, 0, false, {10, 20}},
        {"a difference of 129 turns negative", SWIVEL, 129, 0, false, {246, 236}},
    };
    for (const auto& c : cases) {
        World w = WorldBuilder(crowd_data()).unit(0, c.type, 500, 500).build();
        w.units[0].facing = c.facing;
        w.units[0].turret_facing = c.turret;
        if (c.sieging) {
            w.units[0].order = Order::Siege{};
            w.units[0].special_timer = 2;
        }
        for (std::size_t k = 0; k < c.want.size(); ++k) {
            w.step_crowd();
            EXPECT_EQ(w.units[0].turret_facing, c.want[k]) << c.name << " step " << k;
        }
    }
}

TEST(TurretFacing, AimsAtALiveTargetAndSkipsUnitsWithoutTurrets) {
    World w = WorldBuilder(crowd_data())
                  .unit(0, TANK, 500, 500)
                  .unit(1, SQUARE, 700, 500)
                  .unit(0, SQUARE, 100, 100)
                  .build();
    w.units[0].target = w.units[1].id;
    w.units[0].turret_facing = 60;
    w.units[2].turret_facing = 77;
    w.step_crowd();
    EXPECT_EQ(w.units[0].turret_facing, 64);  // due right, within one turn
    EXPECT_EQ(w.units[2].turret_facing, 77);

    w.units[1].alive = false;  // a dead target: back toward 224
    w.step_crowd();
    EXPECT_EQ(w.units[0].turret_facing, 54);

    // The turn rate is at least 1, and 255 when the flingy lies outside the table.
    GameDataBuilder b;
    b.unit(SWIVEL).subunit = TURRET;
    b.unit(SWIVEL).flags = unit_flags::BUILDING;
    b.unit(TURRET).flingy = 20;
    b.unit(4).subunit = 5;
    b.unit(4).flags = unit_flags::BUILDING;
    b.unit(5).flingy = 9999;
    World v = WorldBuilder(b.build()).unit(0, SWIVEL, 100, 100).unit(0, 4, 200, 200).build();
    v.units[0].facing = 100;
    v.units[1].facing = 200;
    v.step_crowd();
    EXPECT_EQ(v.units[0].turret_facing, 1);
    EXPECT_EQ(v.units[1].turret_facing, 200);
}

// A crowd of ground units and flyers; the random state after 64 ticks is fixed by the order
// of the draws, and the positions by the pair order.
TEST(StepCrowd, CrowdedScenarioMatchesItsGoldenState) {
    WorldBuilder wb(crowd_data());
    for (int k = 0; k < 40; ++k) wb.unit(k % 2, k % 3 == 0 ? TALL : SQUARE, 300 + (k * 7) % 40, 300 + (k * 11) % 40);
    for (int k = 0; k < 30; ++k) wb.unit(1, FLYER, 600 + (k * 13) % 90, 600 + (k * 5) % 60);
    wb.unit(0, TANK, 900, 900);
    World w = wb.build();
    std::uint64_t position_sum = 0;
    for (int t = 0; t < 64; ++t) {
        w.tick += 1;
        w.step_crowd();
    }
    for (const SimUnit& u : w.units) {
        position_sum = position_sum * 1000003u + static_cast<std::uint32_t>(u.x);
        position_sum = position_sum * 1000003u + static_cast<std::uint32_t>(u.y);
    }
    EXPECT_EQ(w.rng.state, 780761843111282273u);
    EXPECT_EQ(position_sum, 5956325183137421459u);
    // Only the flyers draw, at most once each per tick and each on its first tick.
    Lcg replay{RANDOM_START};
    int draws = 0;
    while (replay.state != w.rng.state && draws <= 30 * 64) {
        replay.next();
        ++draws;
    }
    EXPECT_GE(draws, 30);
    EXPECT_LE(draws, 30 * 64);
}

}  // namespace
}  // namespace vornakel::sim
