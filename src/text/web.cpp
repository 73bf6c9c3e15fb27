// The outline text path: our own flattening and coverage, glyphs placed at 1/16-pixel phases.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/pixel_math.hpp"
#include "core/utf8.hpp"
#include "render.hpp"
#include "text.hpp"
#include "text/raster.hpp"
#include "text/raster_font.hpp"
#include "text/sfnt.hpp"

namespace vornakel::text {

namespace {

// Larger glyph bitmaps are not made: they come from absurd sizes.
constexpr std::uint64_t MAX_WEB_CELLS = 1'048'576;

// Keeps an outline in font units, so it can be replayed once its box is known.
struct Recorder final : sfnt::OutlineSink {
    enum class Op : std::uint8_t { Move, Line, Quad, Cubic, Close };
    std::vector<Op> ops;
    std::vector<float> args;

    void move_to(float x, float y) override { put(Op::Move, {x, y}); }
    void line_to(float x, float y) override { put(Op::Line, {x, y}); }
    void quad_to(float x1, float y1, float x, float y) override { put(Op::Quad, {x1, y1, x, y}); }
    void curve_to(float x1, float y1, float x2, float y2, float x, float y) override {
        put(Op::Cubic, {x1, y1, x2, y2, x, y});
    }
    void close() override { ops.push_back(Op::Close); }

    void put(Op op, std::initializer_list<float> a) {
        ops.push_back(op);
        args.insert(args.end(), a);
    }

    void replay(sfnt::OutlineSink& sink) const {
        const float* a = args.data();
        for (Op op : ops) {
            switch (op) {
            case Op::Move: sink.move_to(a[0], a[1]); a += 2; break;
            case Op::Line: sink.line_to(a[0], a[1]); a += 2; break;
            case Op::Quad: sink.quad_to(a[0], a[1], a[2], a[3]); a += 4; break;
            case Op::Cubic: sink.curve_to(a[0], a[1], a[2], a[3], a[4], a[5]); a += 6; break;
            case Op::Close: sink.close(); break;
            }
        }
    }
};

// The cells already hold the final alpha.
constexpr std::array<std::uint8_t, 256> IDENTITY = [] {
    std::array<std::uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = static_cast<std::uint8_t>(v);
    return t;
}();
constexpr std::array<std::uint32_t, 256> IDENTITY_PAIRS = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t v = 0; v < 256; ++v)
        t[v] = v * 0x00010001u;
    return t;
}();

float units_scale(const sfnt::Face& face, float px) { return px / static_cast<float>(face.units_per_em()); }

}  // namespace

const WebGlyph& UiFont::web_glyph(const sfnt::Face& face, std::uint16_t glyph, float px, std::uint32_t size_key,
                                  std::uint8_t qx, std::uint8_t qy) {
    const WebGlyphKey key{glyph, size_key, qx, qy};
    if (auto it = web_cache_.find(key); it != web_cache_.end())
        return it->second;

    WebGlyph out;
    const float ox = static_cast<float>(qx) / 16.0f, oy = static_cast<float>(qy) / 16.0f;
    const float scale = units_scale(face, px);
    Recorder rec;
    const auto outline = face.has_cff_outlines() ? font_->outline(glyph, rec) : face.outline(glyph, rec);
    if (const auto box = outline) {
        const std::int32_t left = floor_i32(static_cast<float>(box->x_min) * scale + ox);
        const std::int32_t right = ceil_i32(static_cast<float>(box->x_max) * scale + ox);
        const std::int32_t top = floor_i32(oy - static_cast<float>(box->y_max) * scale);
        const std::int32_t bottom = ceil_i32(oy - static_cast<float>(box->y_min) * scale);
        const std::uint64_t w = std::uint64_t(std::max<std::int64_t>(std::int64_t(right) - left, 0)) + 1;
        const std::uint64_t h = std::uint64_t(std::max<std::int64_t>(std::int64_t(bottom) - top, 0)) + 1;
        if (w * h <= MAX_WEB_CELLS) {
            Flatten flat;
            flat.scale = scale;
            flat.x_offset = ox - static_cast<float>(left);
            flat.y_offset = oy - static_cast<float>(top);
            rec.replay(flat);
            const std::vector<float> cover = accumulate_coverage(flat.segments, w, h);
            out.coverage.resize(cover.size());
            std::transform(cover.begin(), cover.end(), out.coverage.begin(), web_gamma);
            out.width = w;
            out.height = h;
            out.left = left;
            out.top = top;
        }
    }
    return web_cache_.emplace(key, std::move(out)).first->second;
}

float UiFont::draw_web(render::Framebuffer& frame, std::string_view text, std::uint32_t first_colour,
                       std::uint32_t colour, float x, float y, float px, float spacing) {
    if (px <= 0.0f || !face_ || text.empty())
        return x;
    const sfnt::Face& face = *face_;
    const float scale = units_scale(face, px);
    const std::uint32_t size_key = round_u32(64.0f * px);

    const float fy = std::floor(y);
    const std::int32_t qy = round_i32((y - fy) * 16.0f);
    const std::int64_t base_row = std::int64_t(sat_i32(fy)) + (qy >> 4);
    const auto y_phase = static_cast<std::uint8_t>(qy & 15);
    const std::int64_t fw = frame.width, fh = frame.height;

    float pen = x;
    for (std::size_t i = 0, n = 0; i < text.size(); ++n) {
        const std::uint16_t glyph = face.glyph_id(utf8_next(text, i)).value_or(0);
        const float fx = std::floor(pen);
        const std::int32_t qx = round_i32((pen - fx) * 16.0f);
        const std::int64_t base_col = std::int64_t(sat_i32(fx)) + (qx >> 4);
        const WebGlyph& g = web_glyph(face, glyph, px, size_key, static_cast<std::uint8_t>(qx & 15), y_phase);
        const std::uint32_t c = n == 0 ? first_colour : colour;
        if (g.width > 0 && g.height > 0) {
            const std::int64_t x0 = base_col + g.left, y0 = base_row + g.top;
            const std::int64_t w = std::int64_t(g.width), h = std::int64_t(g.height);
            const std::int64_t c0 = std::max<std::int64_t>(0, -x0), c1 = std::min<std::int64_t>(w, fw - x0);
            const std::int64_t r0 = std::max<std::int64_t>(0, -y0), r1 = std::min<std::int64_t>(h, fh - y0);
            if (c0 < c1 && r0 < r1)
                blend_rows(frame.pixels.data() + (y0 + r0) * fw + x0 + c0, static_cast<std::size_t>(fw),
                           g.coverage.data() + r0 * w + c0, static_cast<std::size_t>(w),
                           static_cast<std::size_t>(c1 - c0), static_cast<std::size_t>(r1 - r0), c,
                           AlphaMap{IDENTITY.data(), IDENTITY_PAIRS.data()},
                           static_cast<std::size_t>(fw - (x0 + c0)));
        }
        pen += static_cast<float>(face.advance(glyph)) * scale + spacing;
    }
    return pen;
}

float UiFont::measure_web(ByteSpan font, std::string_view text, float px, float spacing) {
    auto face = sfnt::Face::parse(font);
    if (!face || text.empty())
        return 0.0f;
    const float scale = units_scale(*face, px);
    float width = 0.0f;
    for (std::size_t i = 0, n = 0; i < text.size(); ++n) {
        const std::uint16_t glyph = face->glyph_id(utf8_next(text, i)).value_or(0);
        width += static_cast<float>(face->advance(glyph)) * scale;
        if (n > 0)
            width += spacing;
    }
    return width;
}

std::optional<InkBounds> UiFont::ink_bounds_web(ByteSpan font, std::string_view text, float px, float spacing) {
    auto face = sfnt::Face::parse(font);
    if (!face || text.empty())
        return std::nullopt;
    const float scale = units_scale(*face, px);
    // Charstring outlines come from the rasteriser, built for this call only.
    std::unique_ptr<RasterFont> cff = face->has_cff_outlines() ? RasterFont::build(font) : nullptr;
    auto box_of = [&](std::uint16_t glyph) -> std::optional<sfnt::GlyphBox> {
        if (!face->has_cff_outlines())
            return face->bounding_box(glyph);
        Recorder ignore;
        return cff ? cff->outline(glyph, ignore) : std::nullopt;
    };
    std::optional<InkBounds> ink;
    float pen = 0.0f;
    // A NaN candidate leaves its side as it was.
    auto widen_min = [](float& side, float v) {
        if (v < side)
            side = v;
    };
    auto widen_max = [](float& side, float v) {
        if (v > side)
            side = v;
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::uint16_t glyph = face->glyph_id(utf8_next(text, i)).value_or(0);
        if (auto box = box_of(glyph)) {
            const float l = static_cast<float>(box->x_min) * scale + pen;
            const float r = static_cast<float>(box->x_max) * scale + pen;
            const float t = -static_cast<float>(box->y_max) * scale;
            const float b = -static_cast<float>(box->y_min) * scale;
            if (!ink) {
                ink = InkBounds{l, r, t, b};
            } else {
                widen_min(ink->left, l);
                widen_max(ink->right, r);
                widen_min(ink->top, t);
                widen_max(ink->bottom, b);
            }
        }
        pen += static_cast<float>(face->advance(glyph)) * scale + spacing;
    }
    return ink;
}

float UiFont::kerning(ByteSpan font, char32_t left, char32_t right, float px) {
    auto face = sfnt::Face::parse(font);
    if (!face || !face->has_kerning())
        return 0.0f;
    auto l = face->glyph_id(left);
    auto r = face->glyph_id(right);
    if (!l || !r)
        return 0.0f;
    auto v = face->kerning(*l, *r);
    if (!v)
        return 0.0f;
    return static_cast<float>(*v) * px / static_cast<float>(face->units_per_em());
}

std::optional<EmMetrics> EmMetrics::from_font(ByteSpan font) {
    auto face = sfnt::Face::parse(font);
    if (!face)
        return std::nullopt;
    auto os2 = face->os2();
    if (!os2)
        return std::nullopt;
    ByteReader r(*os2);
    std::int32_t a = 0, d = 0;
    if (os2->size() >= 76 && r.seek(74))
        a = static_cast<std::int16_t>(r.u16be().value_or(0));
    if (os2->size() >= 78 && r.seek(76))
        d = std::abs(static_cast<std::int32_t>(static_cast<std::int16_t>(r.u16be().value_or(0))));
    const sfnt::LineMetrics lm = face->line_metrics();
    const std::int64_t t = std::int64_t(lm.ascender) - lm.descender + lm.line_gap;
    const float upem = static_cast<float>(face->units_per_em());
    EmMetrics m;
    m.ascent = static_cast<float>(a) / upem;
    m.descent = static_cast<float>(d) / upem;
    m.line_gap = static_cast<float>(std::max<std::int64_t>(0, t - a - d)) / upem;
    return m;
}

}  // namespace vornakel::text
