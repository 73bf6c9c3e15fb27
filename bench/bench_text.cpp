// Text drawing: warm lines on the bitmap and outline paths, and glyphs rasterised cold.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/ttf.hpp"
#include "render.hpp"
#include "text.hpp"

namespace {

using vornakel::render::Framebuffer;
using vornakel::text::UiFont;

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A real font when one is installed, else the fixture font.
UiFont bench_font() {
    if (std::filesystem::exists(DEJAVU))
        if (auto f = UiFont::load(DEJAVU))
            return std::move(*f);
    return std::move(*UiFont::from_bytes(vornakel::fixtures::sample_ttf(), "sample"));
}

// Lines of 30 characters of menu-like text.
std::vector<std::string> lines(std::size_t n) {
    const std::string words = "Start Game Options Replays Load Saved Custom Multiplayer Credits Quit 1600 ";
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) {
        std::string l;
        for (std::size_t k = 0; l.size() < 30; ++k)
            l += words[(i * 7 + k) % words.size()];
        out.push_back(l);
    }
    return out;
}

void BM_bitmap_200_lines_warm(benchmark::State& state) {
    UiFont font = bench_font();
    Framebuffer frame(1920, 1080);
    const auto text = lines(200);
    auto draw = [&] {
        for (std::size_t i = 0; i < text.size(); ++i)
            font.draw_at_scaled_xy_phase(frame, 20 + int(i % 4) * 400, 0.37f * float(i % 3), 20.0f + float(i / 4) * 20,
                                         text[i], 14.5f, 0xE0E0C0, 0.25f, 1.05f, 0.9f, i % 5 == 0);
    };
    draw();
    for (auto _ : state) {
        draw();
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["glyphs"] = benchmark::Counter(double(state.iterations()) * 6000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_bitmap_200_lines_warm)->Unit(benchmark::kMillisecond);

void BM_outline_50_lines_warm(benchmark::State& state) {
    UiFont font = bench_font();
    Framebuffer frame(1920, 1080);
    const auto text = lines(50);
    const float px = 22.5f;
    auto draw = [&] {
        for (std::size_t i = 0; i < text.size(); ++i)
            font.draw_web(frame, text[i], 0xFFFFFF, 0xC8C8C8, 40.3f + float(i % 2) * 900, 30.6f + float(i / 2) * 40,
                          px, 0.00125f * px);
    };
    // Warm: every glyph at every phase the lines hit is cached.
    for (int k = 0; k < 3; ++k)
        draw();
    for (auto _ : state) {
        draw();
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_outline_50_lines_warm)->Unit(benchmark::kMillisecond);

// 1,000 glyph bitmaps on a fresh font: 100 characters at 10 sizes.
void BM_bitmap_1000_cold_glyphs(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        UiFont font = bench_font();
        state.ResumeTiming();
        for (int s = 0; s < 10; ++s)
            for (char32_t c = 0x21; c < 0x21 + 100; ++c)
                benchmark::DoNotOptimize(font.glyph_index(font.glyph_id(c), 10.0f + float(s) * 1.5f, 1.0f).width);
    }
}
BENCHMARK(BM_bitmap_1000_cold_glyphs)->Unit(benchmark::kMillisecond);

// 1,000 outline-path glyphs on a fresh font: 100 characters at 10 sizes, drawn once each.
void BM_outline_1000_cold_glyphs(benchmark::State& state) {
    // The 94 printable ASCII characters and six accented letters (U+00C0 .. U+00C5).
    std::string chars;
    for (int c = 0x21; c < 0x7F; ++c)
        chars += static_cast<char>(c);
    for (int c = 0; c < 6; ++c)
        chars += "\xC3", chars += static_cast<char>(0x80 + c);
    Framebuffer frame(1920, 200);
    for (auto _ : state) {
        state.PauseTiming();
        UiFont font = bench_font();
        state.ResumeTiming();
        for (int s = 0; s < 10; ++s)
            font.draw_web(frame, chars, 0xFFFFFF, 0xFFFFFF, 0.0f, 100.0f, 10.0f + float(s) * 1.5f, 0.0f);
        state.counters["cached"] = double(font.web_cache().size());
    }
}
BENCHMARK(BM_outline_1000_cold_glyphs)->Unit(benchmark::kMillisecond);

}  // namespace
