// UI fonts: one TrueType/OpenType font with two text paths.
// - The bitmap path rasterises glyphs with FreeType (no hinting), caches them per glyph, quarter-
//   pixel size and vertical stretch, and splats them at fractional pen positions.
// - The outline path ("web" text) flattens the glyph outlines itself, rasterises them by signed-
//   area accumulation with a fixed gamma, and caches them per glyph, 1/64-pixel size and
//   1/16-pixel phase in x and y.
// Text positions: x is the pen start and y the baseline; sizes are em sizes in pixels.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/bytes.hpp"

namespace vornakel::render {
struct Framebuffer;
}

namespace vornakel::text {

namespace sfnt {
class Face;
}

// A bitmap-path glyph: coverage cells after vertical stretching, with the rasteriser's metrics.
struct CachedGlyph {
    std::vector<std::uint8_t> coverage;  // width * height, row-major, top row first
    std::size_t width = 0;
    std::size_t height = 0;
    std::int32_t xmin = 0;  // left edge relative to the pen
    std::int32_t ymin = 0;  // bottom edge above the baseline (negative below)
    float advance_width = 0;  // pen advance in pixels, unrounded
};

// An outline-path glyph: final coverage bytes (after the gamma).
struct WebGlyph {
    std::vector<std::uint8_t> coverage;  // width * height, row-major, top row first
    std::size_t width = 0;   // 0 for an empty glyph
    std::size_t height = 0;  // 0 for an empty glyph
    std::int32_t left = 0;  // column of cell 0 relative to the integer pen position
    std::int32_t top = 0;   // row of cell 0 relative to the integer baseline row
};

struct GlyphKey {
    std::uint16_t glyph = 0;
    std::uint32_t size_quarters = 0;   // round(4 * px)
    std::int32_t stretch_hundredths = 0;  // round(100 * y_scale)
    bool operator==(const GlyphKey&) const = default;
};

struct WebGlyphKey {
    std::uint16_t glyph = 0;
    std::uint32_t size_64ths = 0;  // round(64 * px)
    std::uint8_t x_phase = 0;      // 0..15 sixteenths
    std::uint8_t y_phase = 0;
    bool operator==(const WebGlyphKey&) const = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const noexcept;
};
struct WebGlyphKeyHash {
    std::size_t operator()(const WebGlyphKey& k) const noexcept;
};

// Line metrics in fractions of the em.
struct EmMetrics {
    float ascent = 0;    // Windows ascent / units per em
    float descent = 0;   // Windows descent / units per em, positive
    float line_gap = 0;  // extra line gap / units per em, never negative

    // Nothing for bytes that do not parse or a font without an OS/2 table.
    static std::optional<EmMetrics> from_font(ByteSpan font);
};

// Ink box of a text relative to a pen start of 0 on the baseline, y down.
struct InkBounds {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class RasterFont;

class UiFont {
public:
    // Reads the whole file; the name is the file's stem ("font" when it has none). Unreadable
    // files and unusable bytes give no font.
    static std::optional<UiFont> load(const std::filesystem::path& path);
    static std::optional<UiFont> from_bytes(ByteSpan bytes, std::string name);

    UiFont(UiFont&&) noexcept;
    UiFont& operator=(UiFont&&) noexcept;
    UiFont(const UiFont&) = delete;
    UiFont& operator=(const UiFont&) = delete;
    ~UiFont();

    const std::string& name() const { return name_; }
    // The font file bytes, never changed after building.
    ByteSpan data() const { return data_; }
    const std::unordered_map<GlyphKey, CachedGlyph, GlyphKeyHash>& glyph_cache() const { return glyph_cache_; }
    const std::unordered_map<WebGlyphKey, WebGlyph, WebGlyphKeyHash>& web_cache() const { return web_cache_; }

    // The rasteriser's glyph id of a character; 0 when the character map does not list it.
    std::uint16_t glyph_id(char32_t c) const;

    // --- bitmap path ---

    // The cached glyph of (glyph, round(4 px), round(100 y_scale)), rasterised at this exact px on
    // first use. The reference stays valid as long as the font.
    const CachedGlyph& glyph_index(std::uint16_t glyph, float px, float y_scale);
    // Width in pixels of one line of UTF-8 text: the rounded sum of advances plus spacing
    // between characters.
    std::int32_t measure_scaled(std::string_view text, float px, float spacing);
    // Draws one line with the pen at x + phase on baseline y, each glyph splatted over up to four
    // neighbouring pixel positions, optionally over a drop shadow.
    void draw_at_scaled_xy_phase(render::Framebuffer& frame, std::int32_t x, float phase, float y,
                                 std::string_view text, float px, std::uint32_t colour, float spacing,
                                 float y_scale, float exponent, bool shadow);

    // --- outline path ---

    // Draws one line without kerning; the first character in first_colour, the rest in colour.
    // Returns the pen after the last character, spacing included.
    float draw_web(render::Framebuffer& frame, std::string_view text, std::uint32_t first_colour,
                   std::uint32_t colour, float x, float y, float px, float spacing);
    // These read the font bytes afresh on every call (a font's data()).
    static float measure_web(ByteSpan font, std::string_view text, float px, float spacing);
    static std::optional<InkBounds> ink_bounds_web(ByteSpan font, std::string_view text, float px, float spacing);
    static float kerning(ByteSpan font, char32_t left, char32_t right, float px);

private:
    UiFont();
    const WebGlyph& web_glyph(const sfnt::Face& face, std::uint16_t glyph, float px, std::uint32_t size_key,
                              std::uint8_t qx, std::uint8_t qy);

    std::string name_;
    Bytes data_;
    // Declared after data_: the rasteriser reads data_'s buffer and must go first.
    std::unique_ptr<RasterFont> font_;
    // The outline path's parse of data_, kept: parsing it again gives the same face.
    std::unique_ptr<sfnt::Face> face_;
    std::unordered_map<GlyphKey, CachedGlyph, GlyphKeyHash> glyph_cache_;
    std::unordered_map<WebGlyphKey, WebGlyph, WebGlyphKeyHash> web_cache_;
    // The cached glyphs of ASCII characters at the last drawn size and stretch keys, so that a
    // line of text looks each one up once; entries of glyph_cache_ never move or go away.
    struct AsciiGlyphs {
        bool valid = false;
        std::uint32_t size_quarters = 0;
        std::int32_t stretch_hundredths = 0;
        std::array<const CachedGlyph*, 128> glyph{};
    };
    AsciiGlyphs ascii_;
};

// Blends one glyph bitmap with its top-left cell at (x, y): each covered cell v gets alpha
// round((v / 255)^exponent * alpha).
void blit_coverage(render::Framebuffer& frame, const CachedGlyph& glyph, std::int32_t x, std::int32_t y,
                   std::uint32_t colour, std::uint8_t alpha, float exponent);

}  // namespace vornakel::text
