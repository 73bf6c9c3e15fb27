// The bitmap text path: FreeType rasterises, we cache, stretch and splat.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <memory>

#include "core/files.hpp"
#include "core/pixel_math.hpp"
#include "core/utf8.hpp"
#include "render.hpp"
#include "text.hpp"
#include "text/raster.hpp"
#include "text/raster_font.hpp"
#include "text/sfnt.hpp"

namespace vornakel::text {

namespace {

// Fonts larger than this are not read whole.
constexpr std::uint64_t MAX_FONT_FILE = std::uint64_t{256} << 20;
// A glyph bitmap with more cells is not rendered: its size came from an absurd request.
constexpr std::uint64_t MAX_BITMAP_CELLS = std::uint64_t{1} << 26;

// The file stem, as the font's name: the last component without its last extension; a
// component whose only dot leads keeps its whole name.
std::string stem_name(const std::filesystem::path& path) {
    const std::string file = path.filename().string();
    if (file.empty() || file == "." || file == "..")
        return "font";
    // Only the last dot counts: "a.b.ttf" becomes "a.b", while ".ttf" stays whole because cutting
    // at position 0 would leave nothing.
    const std::size_t dot = file.rfind('.');
    std::string stem = (dot == std::string::npos || dot == 0) ? file : file.substr(0, dot);
    // A file name can hold arbitrary bytes on some platforms, so a stem that is not UTF-8 is
    // replaced instead of being passed on as text.
    if (stem.empty() || !is_valid_utf8(stem))
        return "font";
    return stem;
}

// Borrows the frame's pixels, so the result must not outlive them or a resize. The clamp keeps a
// width above INT32_MAX from turning negative in the cast.
Canvas canvas_of(render::Framebuffer& frame) {
    return {frame.pixels.data(), static_cast<std::int32_t>(std::min<std::uint32_t>(frame.width, INT32_MAX)),
            static_cast<std::int32_t>(std::min<std::uint32_t>(frame.height, INT32_MAX))};
}

// Coverage byte to blend alpha, round((v / 255)^exponent * alpha), per exponent and alpha. Two
// exponents are kept (the screens use 1.0 and 0.9); each alpha's row is filled on first use.
class AlphaMaps {
public:
    // Returns pointers into a slot's tables, not copies. A later call with a new exponent may
    // refill that slot, so a map should be used before another exponent is requested. Calls that
    // share one exponent never evict each other, which lets a caller gather several alphas first.
    // Slots belong to the thread, so no lock is needed.
    static AlphaMap row(float exponent, std::uint8_t alpha) {
        // On the heap: a thread that never draws text pays only for the pointer.
        static thread_local std::unique_ptr<std::array<AlphaMaps, 2>> slots;
        static thread_local unsigned next = 0;
        if (!slots)
            slots = std::make_unique<std::array<AlphaMaps, 2>>();
        // NaN differs from itself, so without the second test each call with a NaN exponent would
        // miss and rebuild a slot.
        for (AlphaMaps& s : *slots)
            if (s.used_ && (s.exponent_ == exponent || (std::isnan(s.exponent_) && std::isnan(exponent))))
                return s.row(alpha);
        AlphaMaps& s = (*slots)[next];
        // The slots are replaced in turn, regardless of which was used last.
        next ^= 1;
        s.reset(exponent);
        return s.row(alpha);
    }

private:
    // Computes the 256 powers once per exponent. Clearing ready_ is what retires the old rows,
    // whose bytes stay in place until each alpha is asked for again.
    void reset(float exponent) {
        exponent_ = exponent;
        used_ = true;
        ready_.reset();
        for (int v = 0; v < 256; ++v)
            power_[v] = std::pow(static_cast<float>(v) / 255.0f, exponent);
    }
    AlphaMap row(std::uint8_t alpha) {
        std::uint8_t* r = rows_[alpha].data();
        std::uint32_t* p = pairs_[alpha].data();
        if (!ready_[alpha]) {
            const float fa = static_cast<float>(alpha);
            // With exponent 1 and alpha 200, cell 128 gives 128 / 255 * 200 = 100.4, stored as
            // 100.
            for (int v = 0; v < 256; ++v)
                r[v] = static_cast<std::uint8_t>(round_byte(power_[v] * fa));
            // This matters for exponent 0, where pow(0, 0) is 1 and an empty cell would otherwise
            // get the full alpha.
            r[0] = 0;  // zero cells are never blended
            // Repeats the byte in both 16-bit halves of a word: 100 (0x64) becomes 0x00640064.
            for (int v = 0; v < 256; ++v)
                p[v] = std::uint32_t(r[v]) * 0x00010001u;
            ready_[alpha] = true;
        }
        return {r, p};
    }

    // Without this flag a fresh slot would match exponent 0 and serve its zero-filled power table.
    bool used_ = false;
    float exponent_ = 0;
    std::array<float, 256> power_{};
    // One slot takes 64 KiB here and 256 KiB for pairs_, which is why the slots are allocated on
    // demand.
    std::array<std::array<std::uint8_t, 256>, 256> rows_{};
    std::array<std::array<std::uint32_t, 256>, 256> pairs_{};
    // Bit a tells that row a of both rows_ and pairs_ was computed for the current exponent_.
    std::bitset<256> ready_;
};

// Clips the glyph to the canvas, then blends what is left. The position is 64-bit so that negating
// it or adding to it cannot overflow for any 32-bit pen position.
void blit(const Canvas& c, const CachedGlyph& g, std::int64_t x, std::int64_t y, std::uint32_t colour,
          AlphaMap alpha_of) {
    if (g.width == 0 || g.height == 0)
        return;
    const std::int64_t w = static_cast<std::int64_t>(g.width), h = static_cast<std::int64_t>(g.height);
    // c0 to c1 and r0 to r1 are half-open ranges in glyph cells. A glyph 10 wide at x = -3 on a
    // canvas 100 wide gives c0 = 3 and c1 = min(10, 103) = 10, so seven columns remain.
    const std::int64_t c0 = std::max<std::int64_t>(0, -x);
    const std::int64_t c1 = std::min<std::int64_t>(w, std::int64_t(c.width) - x);
    const std::int64_t r0 = std::max<std::int64_t>(0, -y);
    const std::int64_t r1 = std::min<std::int64_t>(h, std::int64_t(c.height) - y);
    if (c0 >= c1 || r0 >= r1)
        return;
    // Canvas rows are taken as packed, one width apart. The last argument is the number of pixels
    // from the first visible column to the right edge, at least as many as the columns drawn.
    blend_rows(c.pixels + ((y + r0) * c.width + x + c0), static_cast<std::size_t>(c.width),
               g.coverage.data() + r0 * w + c0, static_cast<std::size_t>(w), static_cast<std::size_t>(c1 - c0),
               static_cast<std::size_t>(r1 - r0), colour, alpha_of, static_cast<std::size_t>(c.width - (x + c0)));
}


}  // namespace

// FreeType reads a memory face from the caller's buffer without copying it, so bytes must outlive
// the result. Each early return destroys f, whose destructor frees what was opened so far; the
// handles are nulled on failure so that it skips them.
std::unique_ptr<RasterFont> RasterFont::build(ByteSpan bytes) {
    auto f = std::make_unique<RasterFont>();
    if (FT_Init_FreeType(&f->library_) != 0) {
        f->library_ = nullptr;
        return nullptr;
    }
    if (bytes.empty() ||
        FT_New_Memory_Face(f->library_, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &f->face_) != 0) {
        f->face_ = nullptr;
        return nullptr;
    }
    // Only TrueType/OpenType outline fonts serve as UI fonts.
    if (!FT_IS_SFNT(f->face_) || !FT_IS_SCALABLE(f->face_) || f->face_->num_glyphs < 1 ||
        f->face_->units_per_EM == 0)
        return nullptr;
    return f;
}

// The face must go first: FT_Done_FreeType also destroys the faces of its library, and releasing
// the face afterwards would touch freed memory.
RasterFont::~RasterFont() {
    if (face_)
        FT_Done_Face(face_);
    if (library_)
        FT_Done_FreeType(library_);
}

std::uint16_t RasterFont::glyph_id(char32_t c) const {
    const FT_UInt g = FT_Get_Char_Index(face_, c);
    // Cutting a larger index to 16 bits would name some unrelated glyph, so it becomes 0, the
    // missing glyph.
    return g > 0xFFFF ? 0 : static_cast<std::uint16_t>(g);
}

// Loads the outline in font units, scales it here and lets FreeType render it. No pixel size is
// ever set on the face, so calls at different sizes do not affect each other, and outline can
// share the face.
RasterGlyph RasterFont::rasterise(std::uint16_t glyph, float px) {
    RasterGlyph out;
    // Written as a negated comparison so that NaN is refused too.
    if (!(px > 0.0f) || std::isinf(px))
        return out;
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) != 0)
        return out;
    FT_GlyphSlot slot = face_->glyph;
    const float scale = px / static_cast<float>(face_->units_per_EM);
    // Set before the outline checks, so a glyph without ink, such as a space, still moves the pen.
    out.advance = static_cast<float>(slot->metrics.horiAdvance) * scale;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0)
        return out;
    // Font units to 26.6 pixels, as a 16.16 factor.
    const double k = std::round(static_cast<double>(scale) * 64.0 * 65536.0);
    // Below 1 the factor would collapse the outline to a point; above the limit it would not fit a
    // 32-bit FT_Fixed.
    if (!(k >= 1.0) || k > 2147483647.0)
        return out;
    FT_Matrix m{static_cast<FT_Fixed>(k), 0, 0, static_cast<FT_Fixed>(k)};
    FT_Outline_Transform(&slot->outline, &m);
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // Rounds the box outwards to whole pixels: xMin = -10 and xMax = 130 in 26.6 give 3 - (-1) = 4
    // cells. It must be measured before rendering, since FT_Render_Glyph allocates the bitmap.
    const std::int64_t cells_w = ((std::int64_t(box.xMax) + 63) >> 6) - (std::int64_t(box.xMin) >> 6);
    const std::int64_t cells_h = ((std::int64_t(box.yMax) + 63) >> 6) - (std::int64_t(box.yMin) >> 6);
    if (cells_w <= 0 || cells_h <= 0 || std::uint64_t(cells_w) * std::uint64_t(cells_h) > MAX_BITMAP_CELLS)
        return out;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return out;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0)
        return out;
    out.width = bm.width;
    out.height = bm.rows;
    out.xmin = slot->bitmap_left;
    // bitmap_top is the top edge above the baseline, so a top of 9 with 12 rows puts the bottom
    // edge at -3.
    out.ymin = slot->bitmap_top - static_cast<std::int32_t>(bm.rows);
    out.coverage.resize(out.width * out.height);
    // The pitch may exceed the width through padding, so rows are copied one at a time into the
    // packed result. The copy is needed because the next load reuses the slot.
    const int pitch = bm.pitch;
    for (std::size_t r = 0; r < out.height; ++r) {
        // A negative pitch stores the rows bottom-up.
        const std::size_t src_row = pitch >= 0 ? r : out.height - 1 - r;
        const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(src_row) * std::abs(pitch);
        std::copy(src, src + out.width, out.coverage.begin() + static_cast<std::ptrdiff_t>(r * out.width));
    }
    return out;
}

namespace {

// Forwards FreeType's outline walk to an outline sink, closing each contour.
struct Decompose {
    sfnt::OutlineSink& sink;
    // FreeType reports the start of a contour but not its end. A move therefore closes the contour
    // before it, and the caller closes the last one.
    bool open = false;

    static Decompose& of(void* user) { return *static_cast<Decompose*>(user); }
    // Like the other callbacks, returns 0 to continue; any other value would abort the walk.
    static int move(const FT_Vector* to, void* user) {
        Decompose& d = of(user);
        if (d.open)
            d.sink.close();
        d.sink.move_to(static_cast<float>(to->x), static_cast<float>(to->y));
        d.open = true;
        return 0;
    }
    static int line(const FT_Vector* to, void* user) {
        of(user).sink.line_to(static_cast<float>(to->x), static_cast<float>(to->y));
        return 0;
    }
    static int conic(const FT_Vector* c, const FT_Vector* to, void* user) {
        of(user).sink.quad_to(static_cast<float>(c->x), static_cast<float>(c->y), static_cast<float>(to->x),
                              static_cast<float>(to->y));
        return 0;
    }
    static int cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        of(user).sink.curve_to(static_cast<float>(c1->x), static_cast<float>(c1->y), static_cast<float>(c2->x),
                               static_cast<float>(c2->y), static_cast<float>(to->x), static_cast<float>(to->y));
        return 0;
    }
};

// Saturates instead of wrapping: 40000 becomes 32767, not a negative edge.
std::int16_t to_i16(FT_Pos v) { return static_cast<std::int16_t>(std::clamp<FT_Pos>(v, -32768, 32767)); }

}  // namespace

// Emits the outline in font units and returns its control box, which includes off-curve points and
// can be larger than the ink. If the walk fails midway, the sink may already hold part of the
// glyph, so its contents count only when a box comes back.
std::optional<sfnt::GlyphBox> RasterFont::outline(std::uint16_t glyph, sfnt::OutlineSink& sink) {
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) != 0)
        return std::nullopt;
    FT_GlyphSlot slot = face_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0)
        return std::nullopt;
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // The two trailing zeros are FreeType's shift and delta, which leave the coordinates
    // unchanged.
    const FT_Outline_Funcs funcs{Decompose::move, Decompose::line, Decompose::conic, Decompose::cubic, 0, 0};
    Decompose d{sink};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &d) != 0)
        return std::nullopt;
    if (d.open)
        sink.close();
    return sfnt::GlyphBox{to_i16(box.xMin), to_i16(box.yMin), to_i16(box.xMax), to_i16(box.yMax)};
}

std::size_t GlyphKeyHash::operator()(const GlyphKey& k) const noexcept {
    // Glyph and size occupy separate bits, 48 to 63 and 16 to 47. The multiplication applies to
    // the stretch alone and spreads it over the word.
    std::uint64_t v = (std::uint64_t(k.glyph) << 48) ^ (std::uint64_t(k.size_quarters) << 16) ^
                      std::uint64_t(std::uint32_t(k.stretch_hundredths)) * 0x9E3779B97F4A7C15ull;
    // Folds the high bits down, because a table may pick its bucket from the low ones.
    v ^= v >> 29;
    v *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(v ^ (v >> 32));
}

std::size_t WebGlyphKeyHash::operator()(const WebGlyphKey& k) const noexcept {
    // The fields fill exactly 64 bits without overlap, and the mixing below is reversible, so
    // distinct keys get distinct hashes where size_t has 64 bits.
    std::uint64_t v = (std::uint64_t(k.size_64ths) << 32) | (std::uint64_t(k.glyph) << 16) |
                      (std::uint64_t(k.x_phase) << 8) | k.y_phase;
    v ^= v >> 31;
    v *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(v ^ (v >> 29));
}

// Defined here because the header only forward-declares RasterFont and sfnt::Face, and destroying
// a unique_ptr needs the complete type.
UiFont::UiFont() = default;
UiFont::~UiFont() = default;
UiFont::UiFont(UiFont&& other) noexcept { *this = std::move(other); }

UiFont& UiFont::operator=(UiFont&& other) noexcept {
    if (this != &other) {
        // The rasteriser and the parse read data_: drop them before the bytes.
        font_.reset();
        face_.reset();
        name_ = std::move(other.name_);
        // The rasteriser moved next still points into this buffer, so the move has to hand the
        // buffer over and not copy it to a new address.
        data_ = std::move(other.data_);
        font_ = std::move(other.font_);
        face_ = std::move(other.face_);
        glyph_cache_ = std::move(other.glyph_cache_);
        web_cache_ = std::move(other.web_cache_);
        // The pointers remain good because moving the map keeps its nodes in place. The source
        // must forget them, as those glyphs now belong to this font.
        ascii_ = other.ascii_;
        other.ascii_ = {};
    }
    return *this;
}

std::optional<UiFont> UiFont::load(const std::filesystem::path& path) {
    auto bytes = read_file(path, MAX_FONT_FILE);
    if (!bytes)
        return std::nullopt;
    return from_bytes(*bytes, stem_name(path));
}

std::optional<UiFont> UiFont::from_bytes(ByteSpan bytes, std::string name) {
    UiFont f;
    // Must be filled before build and left alone afterwards, since the rasteriser keeps reading
    // from it.
    f.data_.assign(bytes.begin(), bytes.end());
    f.font_ = RasterFont::build(f.data_);
    if (!f.font_)
        return std::nullopt;
    f.name_ = std::move(name);
    // A failed parse leaves face_ null but does not reject the font, whose bitmap path works
    // without it.
    if (auto face = sfnt::Face::parse(f.data_))
        f.face_ = std::make_unique<sfnt::Face>(*face);
    return f;
}

std::uint16_t UiFont::glyph_id(char32_t c) const { return font_->glyph_id(c); }

const CachedGlyph& UiFont::glyph_index(std::uint16_t glyph, float px, float y_scale) {
    // Nearby sizes share a key, and the first one asked for decides the pixels: 12.0 and 12.1 both
    // round to 48 quarters, so a 12.1 request after a 12.0 one gets the glyph made at 12.0.
    const GlyphKey key{glyph, round_u32(4.0f * px), round_i32(100.0f * y_scale)};
    if (auto it = glyph_cache_.find(key); it != glyph_cache_.end())
        return it->second;

    RasterGlyph r = font_->rasterise(glyph, px);
    CachedGlyph g;
    g.width = r.width;
    g.height = r.height;
    g.xmin = r.xmin;
    g.ymin = r.ymin;
    g.advance_width = r.advance;
    g.coverage = std::move(r.coverage);

    // Stretches under one percent are ignored. Otherwise the rows are resampled linearly, while
    // width and advance stay as they are.
    if (std::fabs(y_scale - 1.0f) >= 0.01f && g.height > 0) {
        const std::size_t h = g.height, w = g.width;
        const float rows = std::round(static_cast<float>(h) * y_scale);
        const std::size_t new_h = std::max<std::size_t>(
            1, rows >= static_cast<float>(MAX_BITMAP_CELLS) ? std::size_t(MAX_BITMAP_CELLS) : std::size_t(sat_u32(rows)));
        // A stretch that would exceed the cell limit is dropped, and the glyph is cached at its
        // natural height.
        if (std::uint64_t(new_h) * w <= MAX_BITMAP_CELLS) {
            std::vector<std::uint8_t> out(new_h * w);
            const float last = static_cast<float>(h - 1);
            for (std::size_t i = 0; i < new_h; ++i) {
                // Maps the centre of an output row back to the source. At y_scale 2, row 1 gives
                // 1.5 / 2 - 0.5 = 0.25, a mix of 75% row 0 and 25% row 1; row 0 gives -0.25 and is
                // clamped to the first row.
                float s = (static_cast<float>(i) + 0.5f) / y_scale - 0.5f;
                s = std::clamp(std::isnan(s) ? 0.0f : s, 0.0f, last);
                const std::size_t r0 = static_cast<std::size_t>(std::floor(s));
                const std::size_t r1 = std::min(r0 + 1, h - 1);
                const float f = s - static_cast<float>(r0);
                const std::uint8_t* a = g.coverage.data() + r0 * w;
                const std::uint8_t* b = g.coverage.data() + r1 * w;
                std::uint8_t* o = out.data() + i * w;
                for (std::size_t c = 0; c < w; ++c)
                    o[c] = static_cast<std::uint8_t>(
                        round_byte(static_cast<float>(b[c]) * f + static_cast<float>(a[c]) * (1.0f - f)));
            }
            g.coverage = std::move(out);
            g.height = new_h;
            // The bottom edge scales about the baseline as well: at y_scale 2, -3 becomes -6.
            g.ymin = round_i32(y_scale * static_cast<float>(g.ymin));
        }
    }
    // References to unordered_map elements survive rehashing, which the returned reference and the
    // pointers in ascii_ depend on. Erasing entries would break both.
    return glyph_cache_.emplace(key, std::move(g)).first->second;
}

std::int32_t UiFont::measure_scaled(std::string_view text, float px, float spacing) {
    if (text.empty())
        return 0;
    float sum = 0.0f;
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n)
        sum += glyph_index(glyph_id(utf8_next(text, i)), px, 1.0f).advance_width;
    // Three characters with spacing 2 add 4, since nothing follows the last one.
    if (n >= 2)
        sum += spacing * static_cast<float>(n - 1);
    return round_i32(sum);
}

void UiFont::draw_at_scaled_xy_phase(render::Framebuffer& frame, std::int32_t x, float phase, float y,
                                     std::string_view text, float px, std::uint32_t colour, float spacing,
                                     float y_scale, float exponent, bool shadow) {
    if (!(px > 0.0f) || text.empty())
        return;
    const Canvas canvas = canvas_of(frame);
    const std::uint32_t size_key = round_u32(4.0f * px);
    const std::int32_t stretch_key = round_i32(100.0f * y_scale);
    // The pointers hold for one size and stretch only, so a change of either key empties the
    // table.
    if (!ascii_.valid || ascii_.size_quarters != size_key || ascii_.stretch_hundredths != stretch_key) {
        ascii_.glyph.fill(nullptr);
        ascii_.size_quarters = size_key;
        ascii_.stretch_hundredths = stretch_key;
        ascii_.valid = true;
    }
    float pen = static_cast<float>(x) + phase;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t ch = utf8_next(text, i);
        const CachedGlyph* known = ch < ascii_.glyph.size() ? ascii_.glyph[ch] : nullptr;
        if (!known) {
            known = &glyph_index(glyph_id(ch), px, y_scale);
            if (ch < ascii_.glyph.size())
                ascii_.glyph[ch] = known;
        }
        const CachedGlyph& g = *known;
        // Splits the position into a whole pixel and a fraction. At gx = 10.25, x0 is 10, fx is
        // 0.25, and the column weights are 191 and 64.
        const float gx = pen + static_cast<float>(g.xmin);
        const std::int32_t x0 = floor_i32(gx);
        const float fx = gx - static_cast<float>(x0);
        // y grows downwards: baseline 20, ymin -3 and height 12 put the top edge at 20 + 3 - 12 =
        // 11.
        const float gy = y - static_cast<float>(g.ymin) - static_cast<float>(g.height);
        const std::int32_t y0 = floor_i32(gy);
        const float fy = gy - static_cast<float>(y0);
        const std::uint32_t wx0 = round_byte((1.0f - fx) * 255.0f), wx1 = round_byte(fx * 255.0f);
        const std::uint32_t wy0 = round_byte((1.0f - fy) * 255.0f), wy1 = round_byte(fy * 255.0f);
        // The shadow, then the splats in this order; a weight product below 255 is skipped.
        Splat splats[5];
        std::size_t count = 0;
        // Goes first so that the glyph covers it. It sits one whole pixel right and down at alpha
        // 200, without the fractional weights.
        if (shadow)
            splats[count++] = {1, 1, 0x000000, AlphaMaps::row(exponent, 200).bytes};
        const std::uint32_t products[4] = {wx0 * wy0, wx1 * wy0, wx0 * wy1, wx1 * wy1};
        // Bit 0 of k is the column offset and bit 1 the row offset, so k = 2 is the pixel below.
        // The alpha is the product divided by 255: 191 * 255 gives 191. Products under 255 would
        // give alpha 0.
        for (int k = 0; k < 4; ++k)
            if (products[k] >= 255)
                splats[count++] = {k & 1, k >> 1, colour,
                                   AlphaMaps::row(exponent, static_cast<std::uint8_t>(products[k] / 255)).bytes};
        // On false, the same layers are blended one by one in the same order, with clipping. This
        // relies on false meaning that nothing was blended yet, or layers would be applied twice.
        if (!blend_splats(canvas, g.coverage.data(), g.width, g.height, x0, y0, splats, count)) {
            if (shadow)
                blit(canvas, g, std::int64_t(x0) + 1, std::int64_t(y0) + 1, 0x000000, AlphaMaps::row(exponent, 200));
            for (int k = 0; k < 4; ++k)
                if (products[k] >= 255)
                    blit(canvas, g, std::int64_t(x0) + (k & 1), std::int64_t(y0) + (k >> 1), colour,
                         AlphaMaps::row(exponent, static_cast<std::uint8_t>(products[k] / 255)));
        }
        // The pen keeps its fraction from glyph to glyph, so rounding errors do not build up along
        // the line.
        pen += g.advance_width + spacing;
    }
}

// Places the glyph on whole pixels with a single alpha, without the splatting of
// draw_at_scaled_xy_phase; parts outside the frame are clipped by blit.
void blit_coverage(render::Framebuffer& frame, const CachedGlyph& glyph, std::int32_t x, std::int32_t y,
                   std::uint32_t colour, std::uint8_t alpha, float exponent) {
    blit(canvas_of(frame), glyph, x, y, colour, AlphaMaps::row(exponent, alpha));
}

}  // namespace vornakel::text
