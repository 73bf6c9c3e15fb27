// Unit wireframes: part states from hit points, and the HD and classic drawers.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/pixel_math.hpp"
#include "ui_art.hpp"

namespace vornakel {
namespace {

struct Col {
    float r, g, b;
};

constexpr Col STATE_COLOURS[3] = {{19, 247, 24}, {252, 252, 56}, {200, 24, 24}};

Col state_colour(std::uint32_t states, unsigned part) {
    return STATE_COLOURS[((states >> (8 * part)) & 0xFF) % 3];
}

bool inside(const Framebuffer& fb, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < fb.width && y < fb.height;
}

// The classic colour of one palette index.
Rgb classic_colour(std::uint8_t index, std::uint32_t states, const Palette& pal) {
    if (index >= 192 && index <= 239) {
        const Col c = state_colour(states, index & 3u);
        const float k = std::min(static_cast<float>(index - 191) / 28.0f, 1.0f) * 0.75f + 0.25f;
        return (trunc_byte(c.r * k) << 16) | (trunc_byte(c.g * k) << 8) | trunc_byte(c.b * k);
    }
    if (index >= 3 && index <= 15) {
        const float c = static_cast<float>(16 - index) / 9.0f;
        const std::uint32_t r = std::min(255u, trunc_byte(c * 40.0f) + 8);
        const std::uint32_t g = std::min(255u, trunc_byte(c * 215.0f) + 20);
        const std::uint32_t b = std::min(255u, trunc_byte(c * 60.0f) + 8);
        return (r << 16) | (g << 8) | b;
    }
    return pal[index];
}

}  // namespace

namespace ui_art {

std::uint32_t wireframe_states(std::int32_t hp, std::int32_t max_hp, std::uint32_t seed) {
    if (max_hp <= 0 || hp >= max_hp)
        return 0;
    const std::uint32_t pct = static_cast<std::uint32_t>(std::max(hp, 0)) * 100u / static_cast<std::uint32_t>(max_hp);
    const std::uint32_t d = 100 - pct;
    std::array<unsigned, 4> order{0, 1, 2, 3};
    const std::uint32_t e = std::rotl(seed * 0x9E3779B1u, 7) ^ 0x9E3779B9u;
    std::swap(order[e & 3], order[3]);
    const std::uint32_t e2 = std::rotl(e, 7);
    std::swap(order[(e2 ^ 0x9E3779B9u) % 3], order[2]);
    std::swap(order[(e2 >> 25) & 1], order[1]);
    static constexpr std::uint32_t HEAVY[4] = {51, 63, 75, 87};
    static constexpr std::uint32_t LIGHT[4] = {9, 23, 37, 51};
    std::uint32_t out = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const std::uint32_t s = d >= HEAVY[i] ? 2 : d >= LIGHT[i] ? 1 : 0;
        out |= s << (8 * order[i]);
    }
    return out;
}

}  // namespace ui_art

namespace {

// What one target pixel takes from its source box: the mean cover of parts 0-3 and of the
// highlight layer, and the shade of layer 6.
struct BoxTerms {
    float m[5];
    float s;
};

// The box sums run row by row and column by column, as a layer-by-layer walk does, so they
// round the same; a zero alpha adds 0, so it needs no test.
template <unsigned LAYERS>
BoxTerms box_terms(const std::uint32_t* src, std::size_t stride, std::uint32_t q, std::uint32_t r0,
                   std::uint32_t r1, std::uint32_t c0, std::uint32_t c1) {
    static const std::array<float, 256> UNIT = [] {
        std::array<float, 256> t{};
        for (unsigned i = 0; i < 256; ++i)
            t[i] = static_cast<float>(i) / 255.0f;
        return t;
    }();
    BoxTerms t{{0, 0, 0, 0, 0}, 1.0f};
    if (!(r1 > r0 && c1 > c0))
        return t;
    float sum[5] = {0, 0, 0, 0, 0};
    float sa = 0.0f, sr = 0.0f;
    for (std::uint32_t r = r0; r < r1; ++r) {
        const std::uint32_t* row = src + std::size_t{r} * stride;
        for (std::uint32_t c = c0; c < c1; ++c) {
            for (unsigned l = 0; l < LAYERS; ++l)
                sum[l] += UNIT[row[std::size_t{l} * q + c] >> 24];
            const std::uint32_t p = row[std::size_t{6} * q + c];
            const float a = UNIT[p >> 24];
            sa += a;
            sr += static_cast<float>((p >> 16) & 0xFF) * a;
        }
    }
    const std::uint32_t count = (r1 - r0) * (c1 - c0);
    const float n = static_cast<float>(count);
    // Dividing by a power of two is exact, and so is multiplying by its inverse.
    const bool exact_inverse = std::has_single_bit(count) && count <= (1u << 24);
    const float inv = 1.0f / n;
    const auto mean = [&](float v) { return exact_inverse ? v * inv : v / n; };
    for (unsigned l = 0; l < LAYERS; ++l)
        t.m[l] = std::min(1.0f, mean(sum[l]));
    const float ma = mean(sa);
    if (ma > 0.0f)
        t.s = std::clamp(mean(sr) / ma / 255.0f, 0.35f, 1.0f);
    return t;
}

// The source rows or columns of target index i of `size` on a q-pixel sheet.
std::pair<std::uint32_t, std::uint32_t> source_span(std::int64_t i, std::int32_t size, std::uint32_t q) {
    const float qf = static_cast<float>(q);
    const std::uint32_t lo = sat_u32(std::trunc(static_cast<float>(i) * qf / static_cast<float>(size)));
    const std::uint32_t hi = std::min(sat_u32(std::ceil(static_cast<float>(i + 1) * qf / static_cast<float>(size))), q);
    return {lo, hi};
}

// The box terms of target columns [j_lo, j_hi) and rows [k_lo, k_hi) of a frame drawn w x h, row
// by row (stride j_hi - j_lo); columns and rows with the same source span share their terms.
std::vector<BoxTerms> grid_terms(const DdsImage& img, std::int32_t w, std::int32_t h, bool highlight,
                                 std::int64_t j_lo, std::int64_t j_hi, std::int64_t k_lo, std::int64_t k_hi) {
    const std::uint32_t q = img.height;
    const std::size_t n_cols = static_cast<std::size_t>(j_hi - j_lo);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> col_span(n_cols);
    for (std::size_t i = 0; i < n_cols; ++i)
        col_span[i] = source_span(j_lo + static_cast<std::int64_t>(i), w, q);
    std::vector<BoxTerms> out(n_cols * static_cast<std::size_t>(k_hi - k_lo));
    std::pair<std::uint32_t, std::uint32_t> rows_done{1, 0};
    const BoxTerms* done = nullptr;
    for (std::int64_t k = k_lo; k < k_hi; ++k) {
        BoxTerms* terms = out.data() + static_cast<std::size_t>(k - k_lo) * n_cols;
        const auto [r0, r1] = source_span(k, h, q);
        if (done && std::pair{r0, r1} == rows_done) {
            std::copy(done, done + n_cols, terms);
            continue;
        }
        for (std::size_t i = 0; i < n_cols; ++i)
            terms[i] = i > 0 && col_span[i] == col_span[i - 1]
                           ? terms[i - 1]
                           : highlight ? box_terms<5>(img.pixels.data(), img.width, q, r0, r1, col_span[i].first,
                                                      col_span[i].second)
                                       : box_terms<4>(img.pixels.data(), img.width, q, r0, r1, col_span[i].first,
                                                      col_span[i].second);
        rows_done = {r0, r1};
        done = terms;
    }
    return out;
}

// The terms of whole frames at the sizes they were drawn at, for art sets that carry a load
// serial: they depend on the frame, the size and the highlight only, never on the place or the
// states. At most TERM_BYTES together, the least recently drawn dropped first.
class TermCache {
public:
    static constexpr std::size_t TERM_BYTES = std::size_t{8} << 20;

    std::shared_ptr<const std::vector<BoxTerms>> get(std::uint64_t serial, std::size_t frame, const DdsImage& img,
                                                     std::int32_t w, std::int32_t h, bool highlight) {
        const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * sizeof(BoxTerms);
        if (bytes > TERM_BYTES / 4)
            return nullptr;
        const std::lock_guard<std::mutex> lock(mutex_);
        for (Entry& e : entries_)
            if (e.serial == serial && e.frame == frame && e.pixels == img.pixels.data() && e.w == w && e.h == h &&
                e.highlight == highlight) {
                e.used = ++clock_;
                return e.terms;
            }
        auto terms = std::make_shared<const std::vector<BoxTerms>>(grid_terms(img, w, h, highlight, 0, w, 0, h));
        while (!entries_.empty() && bytes_ + bytes > TERM_BYTES) {
            const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                                 [](const Entry& a, const Entry& b) { return a.used < b.used; });
            bytes_ -= oldest->terms->size() * sizeof(BoxTerms);
            entries_.erase(oldest);
        }
        entries_.push_back({serial, frame, img.pixels.data(), w, h, highlight, terms, ++clock_});
        bytes_ += bytes;
        return terms;
    }

private:
    struct Entry {
        std::uint64_t serial;
        std::size_t frame;
        const std::uint32_t* pixels;
        std::int32_t w, h;
        bool highlight;
        std::shared_ptr<const std::vector<BoxTerms>> terms;
        std::uint64_t used;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::size_t bytes_ = 0;
    std::uint64_t clock_ = 0;
};

TermCache& term_cache() {
    static TermCache cache;
    return cache;
}

}  // namespace

bool ConsoleArt::draw_wireframe_hd(Framebuffer& fb, std::uint16_t frame, std::int32_t x, std::int32_t y,
                                   std::int32_t w, std::int32_t h, std::uint32_t states, bool highlight) const {
    if (!wirefram_hd || wirefram_hd->frames.empty())
        return false;
    const std::size_t index = std::min<std::size_t>(frame, wirefram_hd->frames.size() - 1);
    const DdsImage& img = wirefram_hd->frames[index];
    const std::uint32_t q = img.height;
    if (q == 0 || std::uint64_t{img.width} < 7 * std::uint64_t{q})
        return false;
    if (w <= 0 || h <= 0)
        return true;
    // Only the pixels inside the frame are written.
    const std::int64_t j_lo = std::max<std::int64_t>(0, -std::int64_t{x});
    const std::int64_t j_hi = std::min<std::int64_t>(w, std::int64_t{fb.width} - x);
    const std::int64_t k_lo = std::max<std::int64_t>(0, -std::int64_t{y});
    const std::int64_t k_hi = std::min<std::int64_t>(h, std::int64_t{fb.height} - y);
    if (j_lo >= j_hi || k_lo >= k_hi)
        return true;
    // Art made by a load has a serial that no other set shares, so its terms may be kept; other
    // art gets the visible pixels' terms worked out afresh (never wider than the frame).
    std::shared_ptr<const std::vector<BoxTerms>> kept =
        serial != 0 ? term_cache().get(serial, index, img, w, h, highlight) : nullptr;
    std::vector<BoxTerms> fresh;
    if (!kept)
        fresh = grid_terms(img, w, h, highlight, j_lo, j_hi, k_lo, k_hi);
    const BoxTerms* grid = kept ? kept->data() + static_cast<std::size_t>(k_lo) * static_cast<std::size_t>(w) +
                                      static_cast<std::size_t>(j_lo)
                                : fresh.data();
    const std::size_t stride = kept ? static_cast<std::size_t>(w) : static_cast<std::size_t>(j_hi - j_lo);
    const std::size_t n_cols = static_cast<std::size_t>(j_hi - j_lo);
    Col part_colour[4];
    for (unsigned p = 0; p < 4; ++p)
        part_colour[p] = state_colour(states, p);
    for (std::int64_t k = k_lo; k < k_hi; ++k) {
        const BoxTerms* terms = grid + static_cast<std::size_t>(k - k_lo) * stride;
        std::uint32_t* out =
            fb.pixels.data() + static_cast<std::size_t>(y + k) * fb.width + static_cast<std::size_t>(x + j_lo);
        for (std::size_t i = 0; i < n_cols; ++i) {
            const BoxTerms& t = terms[i];
            const std::uint32_t d = out[i];
            Col col{static_cast<float>((d >> 16) & 0xFF), static_cast<float>((d >> 8) & 0xFF),
                    static_cast<float>(d & 0xFF)};
            const auto mix = [&](Col target, float m) {
                col = {col.r * (1 - m) + target.r * m, col.g * (1 - m) + target.g * m, col.b * (1 - m) + target.b * m};
            };
            for (unsigned p = 0; p < 4; ++p)
                if (t.m[p] > 0.0f) {
                    const Col sc = part_colour[p];
                    mix({sc.r * t.s, sc.g * t.s, sc.b * t.s}, t.m[p]);
                }
            if (highlight && t.m[4] > 0.0f)
                mix({12, 72, 204}, t.m[4]);
            out[i] = (round_byte(col.r) << 16) | (round_byte(col.g) << 8) | round_byte(col.b);
        }
    }
    return true;
}

void ConsoleArt::draw_wireframe(Framebuffer& fb, std::uint16_t frame, std::int32_t x, std::int32_t y,
                                std::int32_t w, std::int32_t h, std::uint32_t states) const {
    if (!wirefram || wirefram->frames.empty() || w <= 0 || h <= 0)
        return;
    const GrpFrame& f = wirefram->frames[std::min<std::size_t>(frame, wirefram->frames.size() - 1)];
    if (f.w == 0 || f.h == 0)
        return;
    for (std::int32_t k = 0; k < h; ++k) {
        const std::int64_t ty = std::int64_t{y} + k;
        const std::uint64_t sr = std::uint64_t(k) * f.h / std::uint64_t(h);
        for (std::int32_t j = 0; j < w; ++j) {
            const std::int64_t tx = std::int64_t{x} + j;
            if (!inside(fb, tx, ty))
                continue;
            const std::uint64_t sc = std::uint64_t(j) * f.w / std::uint64_t(w);
            const std::uint8_t index = f.pixels[sr * f.w + sc];
            if (index == 0)
                continue;
            fb.pixels[static_cast<std::size_t>(ty) * fb.width + static_cast<std::size_t>(tx)] =
                classic_colour(index, states, unit_pal);
        }
    }
}

}  // namespace vornakel
