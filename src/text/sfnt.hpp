// A small reader of TrueType/OpenType (sfnt) font bytes for the outline text path: table
// directory, character map, horizontal metrics, glyph outlines (glyf), pair kerning ('kern') and
// the OS/2 line metrics. It keeps only offsets into the caller's bytes, so building one is cheap.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/bytes.hpp"

namespace vornakel::text::sfnt {

// Receives a glyph outline in font units (y up). Every contour starts with move_to.
struct OutlineSink {
    virtual ~OutlineSink() = default;
    virtual void move_to(float x, float y) = 0;
    virtual void line_to(float x, float y) = 0;
    virtual void quad_to(float x1, float y1, float x, float y) = 0;
    virtual void curve_to(float x1, float y1, float x2, float y2, float x, float y) = 0;
    virtual void close() = 0;
};

struct GlyphBox {
    std::int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    bool operator==(const GlyphBox&) const = default;
};

// The face's vertical line metrics in font units, after the typographic-metrics choice and the
// fallbacks for zero values.
struct LineMetrics {
    std::int32_t ascender = 0;
    std::int32_t descender = 0;  // negative below the baseline
    std::int32_t line_gap = 0;
};

class Face {
public:
    // Parses the table directory and the header tables; a collection yields its first face.
    // Fails on bytes it cannot use (no sfnt signature, missing or short head/hhea/maxp, an
    // units-per-em outside 16..16384, no glyphs).
    static std::optional<Face> parse(ByteSpan data);

    std::uint16_t units_per_em() const { return units_per_em_; }
    std::uint16_t glyph_count() const { return glyph_count_; }

    // Glyph id of a character, or nothing when no Unicode character map lists it.
    std::optional<std::uint16_t> glyph_id(char32_t c) const;
    // Horizontal advance in font units; 0 outside the font or without horizontal metrics.
    std::uint16_t advance(std::uint16_t glyph) const;
    // Box of the glyph's outline points; nothing for a glyph without an outline.
    std::optional<GlyphBox> bounding_box(std::uint16_t glyph) const;
    // Delivers the outline to the sink and returns its box; nothing (and no calls) for a glyph
    // without an outline or with broken outline data.
    std::optional<GlyphBox> outline(std::uint16_t glyph, OutlineSink& sink) const;
    // Outlines in a 'CFF ' or 'CFF2' table (Type 2 charstrings) rather than glyf: outline() and
    // bounding_box() give nothing for them, and the caller reads them elsewhere.
    bool has_cff_outlines() const { return has_cff_ && glyf_.empty(); }
    // Whether the font has a 'kern' table at all.
    bool has_kerning() const { return !kern_.empty(); }
    // The first horizontal 'kern' subtable that lists the pair gives its value.
    std::optional<std::int16_t> kerning(std::uint16_t left, std::uint16_t right) const;

    // The raw OS/2 table, when the font has one.
    std::optional<ByteSpan> os2() const { return has_os2_ ? std::optional<ByteSpan>(os2_) : std::nullopt; }
    LineMetrics line_metrics() const;

private:
    struct Contours;
    bool collect(std::uint16_t glyph, const std::array<float, 6>& m, int depth, Contours& out) const;

    ByteSpan data_;
    ByteSpan head_, hhea_, hmtx_, loca_, glyf_, kern_, os2_;
    bool has_os2_ = false;
    bool has_cff_ = false;
    bool long_loca_ = false;
    std::uint16_t units_per_em_ = 0;
    std::uint16_t glyph_count_ = 0;
    std::uint16_t h_metrics_ = 0;
    // Offsets (into data_) of the Unicode character-map subtables, in table order.
    std::array<std::uint32_t, 8> cmaps_{};
    std::uint8_t cmap_count_ = 0;
};

}  // namespace vornakel::text::sfnt
