/*
 * Times the software drawing path, from single shapes and text up to banded passes over a whole
 * frame and the copy into a larger window. The functions share no state: each builds its input
 * before its timed loop and works on it again in every iteration, so that setup is not measured.
 * ClobberMemory after a draw makes the compiler assume the pixels are read, which keeps repeated
 * writes from being dropped. Byte and item totals are set after the loop, once the iteration count
 * is final. A function with registered arguments runs once per argument set.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "render.hpp"

namespace {

using vornakel::Framebuffer;
namespace render = vornakel::render;

void BM_rect_full_frame(benchmark::State& state) {
    Framebuffer fb(1920, 1080);
    std::uint32_t c = 0;
    for (auto _ : state) {
        // The colour changes in every iteration, so no fill writes the same values as the one
        // before it.
        fb.rect(0, 0, 1920, 1080, ++c);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1920 * 1080 * 4);
}
BENCHMARK(BM_rect_full_frame);

void BM_memset_full_frame(benchmark::State& state) {
    std::vector<std::uint32_t> px(1920 * 1080);
    int c = 0;
    for (auto _ : state) {
        // memset repeats a single byte, so the mask keeps the value in 0 to 255. The buffer is as
        // large as the frame of the rect benchmark: 1920 * 1080 * 4 = 8,294,400 bytes.
        std::memset(px.data(), ++c & 0xFF, px.size() * 4);
        benchmark::DoNotOptimize(px.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1920 * 1080 * 4);
}
BENCHMARK(BM_memset_full_frame);

// The fill and a memset of the same bytes, alternated in one run; "fill_per_memset" is their
// time ratio (1.0 = as fast as memset).
void BM_fill_to_memset_ratio(benchmark::State& state) {
    Framebuffer fb(1920, 1080);
    std::vector<std::uint32_t> px(fb.pixels.size());
    using clock = std::chrono::steady_clock;
    clock::duration fill{}, set{};
    std::uint32_t c = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        fb.rect(0, 0, 1920, 1080, ++c);
        // The barrier stands before the clock is read, so the fill's writes cannot be moved past
        // t1 and counted as memset time.
        benchmark::ClobberMemory();
        const auto t1 = clock::now();
        std::memset(px.data(), static_cast<int>(c & 0xFF), px.size() * 4);
        benchmark::ClobberMemory();
        const auto t2 = clock::now();
        fill += t1 - t0;
        set += t2 - t1;
        // Only the fill is reported as the iteration's time, which is why the registration needs
        // UseManualTime. The memset shows up in the counter alone.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // Divides the summed times instead of averaging the ratio of each pair, so one disturbed short
    // sample has little weight.
    state.counters["fill_per_memset"] =
        std::chrono::duration<double>(fill).count() / std::chrono::duration<double>(set).count();
}
BENCHMARK(BM_fill_to_memset_ratio)->UseManualTime();

void BM_rect_small(benchmark::State& state) {
    Framebuffer fb(1920, 1080);
    int i = 0;
    for (auto _ : state) {
        // The start moves from call to call and can lie outside the frame: i = 0 gives (-10, -10),
        // which leaves 22 x 22 of the 32 x 32 pixels visible, and i = 1 gives (27, 43), wholly
        // inside.
        fb.rect((i * 37) % 1900 - 10, (i * 53) % 1070 - 10, 32, 32, static_cast<std::uint32_t>(i));
        ++i;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_rect_small);

void BM_rect_outline_large(benchmark::State& state) {
    Framebuffer fb(1920, 1080);
    for (auto _ : state) {
        // Leaves a margin of 10 pixels on all four sides (10 + 1900 + 10 = 1920), so no edge of
        // the outline falls outside the frame.
        fb.rect_outline(10, 10, 1900, 1060, 0x00FFFFFF);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_rect_outline_large);

void BM_circle_outline_r200(benchmark::State& state) {
    Framebuffer fb(1920, 1080);
    for (auto _ : state) {
        fb.circle_outline(960, 540, 200, 0x00FFFFFF);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_circle_outline_r200);

void BM_text_line(benchmark::State& state) {
    Framebuffer fb(1920, 1080);
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789";
    const auto scale = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        fb.text(10, 10, line, 0x00FFFFFF, scale);
        benchmark::ClobberMemory();
    }
    // Items are characters, 54 per call. The count is the same at both scales, so the rates
    // compare the cost per character and not per pixel.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_text_line)->Arg(1)->Arg(2);

// Save, draw, fade: the translucent-sprite round trip over a 256x256 rectangle.
void BM_save_fade_256(benchmark::State& state) {
    Framebuffer fb(1920, 1080);
    for (auto _ : state) {
        // The save has to come before the draw, since it must hold the pixels from before the red
        // square. The square spans columns 520 to 719 and rows 320 to 519, inside the saved area.
        const vornakel::SavedRect s = fb.save_rect(500, 300, 256, 256);
        fb.rect(520, 320, 200, 200, 0x00FF0000);
        fb.fade_rect(s, 128);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_save_fade_256);

void BM_bmp_bytes_full_hd(benchmark::State& state) {
    Framebuffer fb(1920, 1080);
    for (auto _ : state)
        benchmark::DoNotOptimize(fb.bmp_bytes());
}
BENCHMARK(BM_bmp_bytes_full_hd);

// Start and join of one band call that does nothing: the cost a pass pays for going parallel.
void BM_par_bands_noop_1920x1080(benchmark::State& state) {
    Framebuffer fb(1920, 1080);
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        render::par_bands_on(threads, fb.pixels, fb.width, [](std::size_t first_row, std::span<std::uint32_t> band) {
            benchmark::DoNotOptimize(first_row);
            benchmark::DoNotOptimize(band.data());
        });
    }
    // Asks the planner with the same pixel count, width and thread argument as the timed call, so
    // the report shows the number of bands planned beside the number of threads requested.
    state.counters["bands"] = static_cast<double>(render::plan_bands(fb.pixels.size(), fb.width, threads).bands);
}
BENCHMARK(BM_par_bands_noop_1920x1080)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

// Passes no thread count, unlike the benchmark above, and reports what available_threads gives on
// this machine.
void BM_par_bands_noop_platform(benchmark::State& state) {
    Framebuffer fb(1920, 1080);
    for (auto _ : state) {
        render::par_bands(fb.pixels, fb.width, [](std::size_t first_row, std::span<std::uint32_t> band) {
            benchmark::DoNotOptimize(first_row);
            benchmark::DoNotOptimize(band.data());
        });
    }
    state.counters["threads"] = render::available_threads();
}
BENCHMARK(BM_par_bands_noop_platform)->Unit(benchmark::kMicrosecond);

// A per-pixel pass (a blend toward a colour, as the fog does) inline and in bands.
void BM_par_bands_blend_1920x1080(benchmark::State& state) {
    Framebuffer fb(1920, 1080);
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        render::par_bands_on(threads, fb.pixels, fb.width, [](std::size_t first_row, std::span<std::uint32_t> band) {
            // One weight serves a whole band and stays within 0 to 127. A band starting at row 135
            // gets 135 & 0x7F = 7, the one at row 0 gets 0. The lambda captures nothing, so its
            // calls share no state through it.
            const auto a = static_cast<std::uint32_t>(first_row & 0x7F);
            for (std::uint32_t& p : band)
                p = render::blend(p, 0x00405060, a);
        });
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1920 * 1080 * 4);
}
BENCHMARK(BM_par_bands_blend_1920x1080)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

// Into a 2560x1440 window: a frame of (width, height) at offset (x, y).
void BM_present_into_2560x1440(benchmark::State& state) {
    Framebuffer fb(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    fb.rect(0, 0, static_cast<std::int32_t>(fb.width), static_cast<std::int32_t>(fb.height), 0x00336699);
    const auto x = static_cast<std::int32_t>(state.range(2));
    const auto y = static_cast<std::int32_t>(state.range(3));
    // Lives outside the loop so that storage gained in one call can be used again by the next.
    std::vector<std::uint32_t> out;
    for (auto _ : state) {
        render::present_into(fb, 2560, 1440, x, y, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts the window's bytes, not the frame's, so the four cases are rated on the same amount
    // of output.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2560 * 1440 * 4);
}
// The first two cases shift a window-sized frame by one column or one row, so it no longer covers
// the window exactly. The other two are centred smaller frames: 80 + 2400 + 80 = 2560 and 320 +
// 1920 + 320 = 2560.
BENCHMARK(BM_present_into_2560x1440)
    ->Args({2560, 1440, 1, 0})
    ->Args({2560, 1440, 0, 1})
    ->Args({2400, 1350, 80, 45})
    ->Args({1920, 1080, 320, 180})
    ->Unit(benchmark::kMicrosecond);

void BM_mask_pillarbox_1920x1080(benchmark::State& state) {
    Framebuffer fb(1920, 1080);
    for (auto _ : state) {
        // Keeps the 4:3 area of 1440 columns from column 240, which leaves a bar of 240 columns on
        // either side.
        render::mask_pillarbox(fb, 240, 1440);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_mask_pillarbox_1920x1080)->Unit(benchmark::kMicrosecond);

void BM_wrap_text_briefing(benchmark::State& state) {
    std::string text;
    // Each pass adds 93 bytes with its newline, so the text is 3,720 bytes long.
    for (int i = 0; i < 40; ++i)
        text += "Commander, the outpost on the northern ridge has gone silent. Take a squad and find out why.\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(render::wrap_text(text, 96));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_wrap_text_briefing);

}  // namespace
