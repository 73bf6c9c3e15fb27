// The credits screen's costs on the DejaVu face: one title line's mask (nine ink passes and the
// blur), compositing the masks in view over a 1920 x 1080 frame, a whole steady credits frame
// of a 600-record roll, and the collections chrome drawn twice for its layer without a decoder.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app.hpp"
#include "credits.hpp"
#include "fixtures/credits.hpp"
#include "qm_view/app_fixture.hpp"
#include "text.hpp"

namespace {

namespace credits = vornakel::credits;

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::uint32_t W = 1920, H = 1080;

// A roll like the retail one: section titles, rules, roles and many names.
std::vector<vornakel::fixtures::CreditRecord> roll() {
    std::vector<vornakel::fixtures::CreditRecord> r;
    for (int s = 0; s < 20; ++s) {
        r.push_back({"Section Title " + std::to_string(s), "1"});
        r.push_back({"", "6"});
        for (int role = 0; role < 3; ++role) {
            r.push_back({"Lead Role Number " + std::to_string(role), "3"});
            for (int n = 0; n < 8; ++n)
                r.push_back({"Firstname Lastname-" + std::to_string(s * 100 + role * 10 + n), "4"});
        }
        r.push_back({"", "5"});
    }
    return r;
}

void BM_credits_title_mask(benchmark::State& state) {
    auto font = vornakel::text::UiFont::load(DEJAVU);
    if (!font) {
        state.SkipWithError("no DejaVu font");
        return;
    }
    const credits::CreditsFrame frame = credits::frame_measures(1280, 960, 0);  // u = 1
    const credits::CreditLine line{"Quellmark Development Team", 40, 60, true, false};
    for (auto _ : state) {
        credits::CreditMask mask = credits::make_mask(line, *font, {}, frame);
        benchmark::DoNotOptimize(mask.halo.data());
    }
}
BENCHMARK(BM_credits_title_mask)->Unit(benchmark::kMillisecond);

// The masks of the lines in view made once; each iteration composites them all.
void BM_credits_composite_1080(benchmark::State& state) {
    auto font = vornakel::text::UiFont::load(DEJAVU);
    auto rule_font = vornakel::text::UiFont::load(DEJAVU);
    if (!font || !rule_font) {
        state.SkipWithError("no DejaVu font");
        return;
    }
    const auto m = vornakel::text::EmMetrics::from_font(font->data());
    const auto entries = credits::scan(vornakel::fixtures::credits_script(roll()));
    const credits::CreditsLayout layout = credits::lay_out(entries, *m, *m, H / 960.0f);
    const credits::CreditsFrame frame = credits::frame_measures(W, H, layout.height);
    const float pos = 1500;
    std::vector<std::pair<std::int32_t, credits::CreditMask>> shown;
    std::size_t rules = 0;
    for (const auto& line : layout.lines)
        if (const auto row = credits::line_row(line, pos, frame)) {
            if (line.rule)
                ++rules;
            else
                shown.emplace_back(*row, credits::make_mask(line, *font, {}, frame));
        }
    vornakel::Framebuffer fb(W, H);
    for (std::size_t i = 0; i < fb.pixels.size(); ++i)
        fb.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u >> 8);
    for (auto _ : state) {
        for (const auto& [row, mask] : shown)
            credits::draw_mask(fb, mask, row, frame);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
    state.counters["lines"] = static_cast<double>(shown.size());
    state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_credits_composite_1080)->Unit(benchmark::kMicrosecond);

// A whole frame of the credits screen once its masks exist: the ticks of one 60 Hz frame, the
// position test of every line and the compositing of those in view (the backdrop not included).
void BM_credits_frame_1080(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    app.fonts[5] = vornakel::text::UiFont::load(DEJAVU);
    app.fonts[0] = vornakel::text::UiFont::load(DEJAVU);
    if (!app.fonts[5] || !app.fonts[0]) {
        state.SkipWithError("no DejaVu font");
        return;
    }
    const vornakel::Bytes script = vornakel::fixtures::credits_script(roll());
    app.retail_files = [&](std::string_view) { return std::optional<vornakel::Bytes>(script); };
    app.shot_mode = true;
    float at = 30;
    app.menu_at = at;
    vornakel::Framebuffer fb(W, H);
    app.draw_credit_lines(fb);
    for (auto _ : state) {
        at += 1.0f / 60;
        app.menu_at = at;
        app.draw_credit_lines(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
    state.counters["records"] = static_cast<double>(app.credit_cards.size());
    state.counters["masks"] = static_cast<double>(app.credits.masks.size());
}
BENCHMARK(BM_credits_frame_1080)->Unit(benchmark::kMicrosecond);

// The collections layer's rebuild: the chrome over black and over white, no thumbnails.
void BM_collections_chrome_twice(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    app.fonts[0] = vornakel::text::UiFont::load(DEJAVU);
    app.fonts[5] = vornakel::text::UiFont::load(DEJAVU);
    vornakel::Framebuffer black(W, H), white(W, H);
    for (auto _ : state) {
        std::fill(black.pixels.begin(), black.pixels.end(), 0u);
        std::fill(white.pixels.begin(), white.pixels.end(), 0xFFFFFFu);
        app.draw_collections_chrome(black);
        app.draw_collections_chrome(white);
        benchmark::DoNotOptimize(white.pixels.data());
        app.stub_calls.clear();
    }
}
BENCHMARK(BM_collections_chrome_twice)->Unit(benchmark::kMillisecond);

}  // namespace
