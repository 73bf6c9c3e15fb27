// Path searches on a 256 x 256-tile maze with 200 blocking boxes (500 random queries, per-query
// percentiles and allocations after warm-up), and region-map construction on noisy terrain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/rng.hpp"
#include "map.hpp"
#include "path.hpp"

namespace {
std::atomic<std::uint64_t> g_allocations{0};
}

// Counting replacements of the global allocation functions; g++ cannot see that the pair matches.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace vornakel;

map::Terrain blank(std::uint32_t w, std::uint32_t h) {
    map::Terrain t;
    t.width = w;
    t.height = h;
    t.cell_width = 4 * w;
    t.cell_height = 4 * h;
    const std::size_t n = std::size_t{t.cell_width} * t.cell_height;
    t.walkable.assign(n, 0);
    t.buildable.assign(n, 0);
    t.elevation.assign(n, 0);
    t.view_blocked.assign(n, 0);
    return t;
}

void set_tile(map::Terrain& t, std::uint32_t x, std::uint32_t y, bool walkable, std::uint8_t level,
              bool sight) {
    for (std::uint32_t cy = 4 * y; cy < 4 * y + 4; ++cy)
        for (std::uint32_t cx = 4 * x; cx < 4 * x + 4; ++cx) {
            const std::size_t i = std::size_t{cy} * t.cell_width + cx;
            t.walkable[i] = walkable;
            t.elevation[i] = level;
            t.view_blocked[i] = sight && cx == 4 * x;
        }
}

// A 64 x 64 maze of rooms 3 tiles wide with walls 1 tile thick, carved depth first, then a
// third of the remaining inner walls knocked out so that there are loops.
map::Terrain maze() {
    constexpr std::uint32_t N = 64, S = 4;
    map::Terrain t = blank(N * S, N * S);
    std::vector<std::uint8_t> open_tile(std::size_t{N * S} * N * S, 0);
    auto open = [&](std::uint32_t x, std::uint32_t y) { open_tile[std::size_t{y} * N * S + x] = 1; };
    for (std::uint32_t ry = 0; ry < N; ++ry)
        for (std::uint32_t rx = 0; rx < N; ++rx)
            for (std::uint32_t y = 0; y < 3; ++y)
                for (std::uint32_t x = 0; x < 3; ++x) open(rx * S + x, ry * S + y);
    Lcg rng{7};
    std::vector<std::uint8_t> seen(N * N, 0);
    std::vector<std::uint32_t> stack = {0};
    seen[0] = 1;
    auto knock = [&](std::uint32_t a, std::uint32_t b) {  // wall between rooms a and b
        const std::uint32_t ax = a % N, ay = a / N, bx = b % N, by = b / N;
        if (ax != bx) {
            const std::uint32_t wx = std::max(ax, bx) * S - 1;
            for (std::uint32_t y = 0; y < 3; ++y) open(wx, ay * S + y);
        } else {
            const std::uint32_t wy = std::max(ay, by) * S - 1;
            for (std::uint32_t x = 0; x < 3; ++x) open(ax * S + x, wy);
        }
    };
    while (!stack.empty()) {
        const std::uint32_t cur = stack.back();
        const std::uint32_t cx = cur % N, cy = cur / N;
        std::uint32_t options[4];
        int count = 0;
        if (cx > 0 && !seen[cur - 1]) options[count++] = cur - 1;
        if (cx + 1 < N && !seen[cur + 1]) options[count++] = cur + 1;
        if (cy > 0 && !seen[cur - N]) options[count++] = cur - N;
        if (cy + 1 < N && !seen[cur + N]) options[count++] = cur + N;
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const std::uint32_t next = options[rng.next() % static_cast<std::uint32_t>(count)];
        knock(cur, next);
        seen[next] = 1;
        stack.push_back(next);
    }
    for (std::uint32_t r = 0; r < N * N; ++r) {
        if (r % N + 1 < N && rng.next() % 3 == 0) knock(r, r + 1);
        if (r / N + 1 < N && rng.next() % 3 == 0) knock(r, r + N);
    }
    for (std::uint32_t y = 0; y < N * S; ++y)
        for (std::uint32_t x = 0; x < N * S; ++x)
            set_tile(t, x, y, open_tile[std::size_t{y} * N * S + x] != 0, 0, false);
    return t;
}

struct Scene {
    map::Terrain terrain;
    path::RegionMap regions;
    std::vector<path::BlockBox> boxes;
    std::vector<path::PathRequest> queries;
};

bool walkable_px(const map::Terrain& t, std::int32_t x, std::int32_t y) {
    return t.walkable[std::size_t(y / 8) * t.cell_width + std::size_t(x / 8)] != 0;
}

const Scene& scene() {
    static const Scene s = [] {
        Scene sc;
        sc.terrain = maze();
        sc.regions = path::RegionMap::from_terrain(sc.terrain);
        Lcg rng{42};
        const std::int32_t size = 256 * 32;
        // Buildings 2 x 2 to 3 x 2 tiles on open ground.
        while (sc.boxes.size() < 200) {
            const std::int32_t x = static_cast<std::int32_t>(rng.next() % (size - 96));
            const std::int32_t y = static_cast<std::int32_t>(rng.next() % (size - 64));
            const std::int32_t w = rng.next() % 2 ? 64 : 96;
            if (!walkable_px(sc.terrain, x, y) || !walkable_px(sc.terrain, x + w - 1, y + 63)) continue;
            sc.boxes.push_back({x, y, x + w, y + 64});
        }
        while (sc.queries.size() < 500) {
            path::PathRequest q;
            q.start_x = static_cast<std::int32_t>(rng.next() % size);
            q.start_y = static_cast<std::int32_t>(rng.next() % size);
            // Most orders go a screen or two away; some cross the map.
            const std::int32_t reach = rng.next() % 5 == 0 ? size : 1200;
            q.goal_x = std::clamp(q.start_x + static_cast<std::int32_t>(rng.next() % (2 * reach)) - reach, 0, size - 1);
            q.goal_y = std::clamp(q.start_y + static_cast<std::int32_t>(rng.next() % (2 * reach)) - reach, 0, size - 1);
            if (!walkable_px(sc.terrain, q.start_x, q.start_y)) continue;
            q.half_width = q.half_height = rng.next() % 2 ? 8 : 16;
            sc.queries.push_back(q);
        }
        return sc;
    }();
    return s;
}

void BM_path_queries(benchmark::State& state) {
    const Scene& sc = scene();
    const bool with_regions = state.range(0) != 0;
    const path::RegionMap* regions = with_regions ? &sc.regions : nullptr;
    path::Scratch scratch;
    path::Path out;
    for (const auto& q : sc.queries)  // warm-up
        (void)path::find_path_with_regions(sc.terrain, sc.boxes, q, regions, scratch, out);
    std::vector<double> ms;
    ms.reserve(sc.queries.size() * 64);
    std::uint64_t allocations = 0, queries = 0, found = 0;
    for (auto _ : state) {
        const std::uint64_t before = g_allocations.load();
        for (const auto& q : sc.queries) {
            const auto t0 = std::chrono::steady_clock::now();
            const bool ok = path::find_path_with_regions(sc.terrain, sc.boxes, q, regions, scratch, out);
            const auto t1 = std::chrono::steady_clock::now();
            if (ms.size() < ms.capacity())
                ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            found += ok;
            benchmark::DoNotOptimize(out.length);
        }
        allocations += g_allocations.load() - before;
        queries += sc.queries.size();
    }
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, std::size_t(p * ms.size()))]; };
    state.counters["p50_ms"] = pct(0.50);
    state.counters["p95_ms"] = pct(0.95);
    state.counters["max_ms"] = ms.empty() ? 0.0 : ms.back();
    state.counters["allocs_per_query"] = double(allocations) / double(queries);
    state.counters["found_share"] = double(found) / double(queries);
    state.counters["regions"] = double(sc.regions.regions.size());
}
BENCHMARK(BM_path_queries)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Open ground of 256 x 256 tiles with the blockers of an eight-player match (town halls and
// mineral fields): units chasing targets a screen or so away, in two clearance sizes, which is
// where a large match spends its plans. Mostly equal keys in the open list.
struct Field {
    map::Terrain terrain;
    path::RegionMap regions;
    std::vector<path::BlockBox> boxes;
    std::vector<path::PathRequest> queries;
};

const Field& open_field() {
    static const Field f = [] {
        Field fd;
        fd.terrain = blank(256, 256);
        std::fill(fd.terrain.walkable.begin(), fd.terrain.walkable.end(), std::uint8_t{1});
        fd.regions = path::RegionMap::from_terrain(fd.terrain);
        for (int p = 0; p < 8; ++p) {
            const std::int32_t hx = p < 4 ? 600 : 8192 - 600, hy = 700 + 1900 * (p % 4);
            fd.boxes.push_back({hx - 48, hy - 48, hx + 48, hy + 48});
            const std::int32_t fx = p < 4 ? hx - 250 : hx + 250;
            for (int m = 0; m < 8; ++m) {
                const std::int32_t my = hy - 280 + m * 70;
                fd.boxes.push_back({fx - 16, my - 16, fx + 16, my + 16});
            }
        }
        Lcg rng{11};
        while (fd.queries.size() < 400) {
            path::PathRequest q;
            q.start_x = 300 + static_cast<std::int32_t>(rng.next() % 7600);
            q.start_y = 200 + static_cast<std::int32_t>(rng.next() % 7800);
            const std::int32_t reach = rng.next() % 4 == 0 ? 2400 : 600;
            q.goal_x = std::clamp(q.start_x + static_cast<std::int32_t>(rng.next() % (2 * reach)) - reach, 0, 8191);
            q.goal_y = std::clamp(q.start_y + static_cast<std::int32_t>(rng.next() % (2 * reach)) - reach, 0, 8191);
            q.half_width = q.half_height = rng.next() % 2 ? 10 : 11;
            fd.queries.push_back(q);
        }
        return fd;
    }();
    return f;
}

// Every query once an iteration, all in one tick, with the share of them that found a way.
void run_queries(benchmark::State& state, const Field& f) {
    path::Scratch scratch;
    scratch.keep_clearance_for(1);
    path::Path out;
    std::uint64_t found = 0, queries = 0;
    for (auto _ : state) {
        for (const auto& q : f.queries) {
            found += path::find_path_with_regions(f.terrain, f.boxes, q, &f.regions, scratch, out);
            benchmark::DoNotOptimize(out.length);
        }
        queries += f.queries.size();
    }
    state.counters["found_share"] = double(found) / double(std::max<std::uint64_t>(queries, 1));
}

void BM_open_field_chases(benchmark::State& state) {
    run_queries(state, open_field());
}
BENCHMARK(BM_open_field_chases)->Unit(benchmark::kMillisecond);

// The same open ground with the buildings of eight bases around each town hall, and units
// ordered onto points inside a building from a screen or two away: the goal cell is moved to a
// free cell beside the building, so the search has to go round it through a wide band of equal
// estimates. This is where the cell searches of a large match spend their expansions.
const Field& moved_goals() {
    static const Field m = [] {
        Field mg;
        const Field& f = open_field();
        mg.terrain = f.terrain;
        mg.regions = f.regions;
        mg.boxes = f.boxes;
        Lcg rng{23};
        for (int p = 0; p < 8; ++p) {
            const std::int32_t hx = p < 4 ? 600 : 8192 - 600, hy = 700 + 1900 * (p % 4);
            for (int b = 0; b < 10; ++b) {  // 3 x 2 to 4 x 3 tiles a building
                const std::int32_t w = rng.next() % 2 ? 96 : 128, h = rng.next() % 2 ? 64 : 96;
                const std::int32_t x = hx + (p < 4 ? 150 : -150 - w) + static_cast<std::int32_t>(rng.next() % 500) * (p < 4 ? 1 : -1);
                const std::int32_t y = hy - 400 + static_cast<std::int32_t>(rng.next() % 800);
                mg.boxes.push_back({x, y, x + w, y + h});
            }
        }
        const std::size_t fields = f.boxes.size();
        while (mg.queries.size() < 300) {
            const path::BlockBox& b = mg.boxes[fields + rng.next() % (mg.boxes.size() - fields)];
            path::PathRequest q;
            q.goal_x = (b.left + b.right) / 2;
            q.goal_y = (b.top + b.bottom) / 2;
            const std::int32_t reach = rng.next() % 3 == 0 ? 900 : 400;
            q.start_x = std::clamp(q.goal_x + static_cast<std::int32_t>(rng.next() % (2 * reach)) - reach, 0, 8191);
            q.start_y = std::clamp(q.goal_y + static_cast<std::int32_t>(rng.next() % (2 * reach)) - reach, 0, 8191);
            q.half_width = q.half_height = rng.next() % 2 ? 10 : 11;
            mg.queries.push_back(q);
        }
        return mg;
    }();
    return m;
}

void BM_moved_goal_searches(benchmark::State& state) {
    run_queries(state, moved_goals());
}
BENCHMARK(BM_moved_goal_searches)->Unit(benchmark::kMillisecond);

// The same searches, each the first of its tick: the clearance answers are worked out afresh.
void BM_moved_goal_searches_first_of_tick(benchmark::State& state) {
    const Field& m = moved_goals();
    path::Scratch scratch;
    path::Path out;
    std::uint64_t tick = 0;
    for (auto _ : state) {
        for (const auto& q : m.queries) {
            scratch.keep_clearance_for(++tick);
            benchmark::DoNotOptimize(path::find_path_with_regions(m.terrain, m.boxes, q, &m.regions, scratch, out));
        }
    }
}
BENCHMARK(BM_moved_goal_searches_first_of_tick)->Unit(benchmark::kMillisecond);

// The blockers of a large match change a little between the plans of one tick and the next (a
// unit stops, another moves on): each tick here moves one box, then units of three sizes plan,
// so each clearance box's bitmap is brought up to date. The plans themselves stay in one cell.
void BM_bitmaps_after_moved_boxes(benchmark::State& state) {
    const Field& m = moved_goals();
    std::vector<path::BlockBox> boxes = m.boxes;
    Lcg rng{3};
    while (boxes.size() < 400) {  // units standing about
        const std::int32_t x = 200 + static_cast<std::int32_t>(rng.next() % 7700), y = 200 + static_cast<std::int32_t>(rng.next() % 7700);
        boxes.push_back({x - 10, y - 10, x + 10, y + 10});
    }
    path::Scratch scratch;
    path::Path out;
    std::uint64_t tick = 0;
    for (auto _ : state) {
        scratch.keep_clearance_for(++tick);
        path::BlockBox& b = boxes[m.boxes.size() + tick % (boxes.size() - m.boxes.size())];
        const std::int32_t dx = tick % 2 ? 8 : -8;
        b = {b.left + dx, b.top, b.right + dx, b.bottom};
        for (const std::int32_t half : {10, 11, 16}) {
            path::PathRequest q;
            q.start_x = q.goal_x = 4000;
            q.start_y = 4000;
            q.goal_y = 4003;
            q.half_width = q.half_height = half;
            benchmark::DoNotOptimize(path::find_path_with_regions(m.terrain, boxes, q, &m.regions, scratch, out));
        }
    }
}
BENCHMARK(BM_bitmaps_after_moved_boxes)->Unit(benchmark::kMicrosecond);

// Tile by tile random: a quarter unwalkable, three levels, some sight blockers.
map::Terrain noisy(bool smooth) {
    map::Terrain t = blank(256, 256);
    Lcg rng{5};
    for (std::uint32_t y = 0; y < 256; ++y)
        for (std::uint32_t x = 0; x < 256; ++x) {
            // Smooth noise: values per 8 x 8 block with a per-tile wobble.
            const std::uint32_t v = smooth ? ((x / 8 * 7919 + y / 8 * 104729) ^ (rng.next() % 4 == 0 ? 1 : 0)) : rng.next();
            set_tile(t, x, y, (v >> 3) % 4 != 0, static_cast<std::uint8_t>(v % 3), (v >> 5) % 8 == 0);
        }
    return t;
}

void BM_region_map_from_terrain(benchmark::State& state) {
    const map::Terrain t = noisy(state.range(0) != 0);
    std::size_t regions = 0;
    for (auto _ : state) {
        path::RegionMap m = path::RegionMap::from_terrain(t);
        regions = m.regions.size();
        benchmark::DoNotOptimize(m.labels.data());
    }
    state.counters["regions"] = double(regions);
}
BENCHMARK(BM_region_map_from_terrain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_region_map_maze(benchmark::State& state) {
    const map::Terrain& t = scene().terrain;
    for (auto _ : state) {
        path::RegionMap m = path::RegionMap::from_terrain(t);
        benchmark::DoNotOptimize(m.labels.data());
    }
}
BENCHMARK(BM_region_map_maze)->Unit(benchmark::kMillisecond);

}  // namespace
