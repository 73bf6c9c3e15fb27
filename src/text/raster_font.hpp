// The FreeType face behind a UiFont: the bitmap path's glyph rasteriser, and the outline source
// of the outline path for fonts whose outlines are not TrueType ('CFF ' tables).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/bytes.hpp"
#include "text/sfnt.hpp"

namespace vornakel::text {

// A glyph as the rasteriser reports it: coverage rows top first, the bitmap's left edge from the
// pen and bottom edge above the baseline, and the unrounded advance in pixels.
struct RasterGlyph {
    std::vector<std::uint8_t> coverage;
    std::size_t width = 0, height = 0;
    std::int32_t xmin = 0, ymin = 0;
    float advance = 0;
};

class RasterFont {
public:
    // Reads `bytes`, which must outlive the font. Nothing for bytes that are not a scalable
    // TrueType/OpenType font; a collection gives its first face.
    static std::unique_ptr<RasterFont> build(ByteSpan bytes);

    RasterFont() = default;
    RasterFont(const RasterFont&) = delete;
    RasterFont& operator=(const RasterFont&) = delete;
    ~RasterFont();

    // 0 for characters the character map lacks.
    std::uint16_t glyph_id(char32_t c) const;
    // The glyph in font units scaled by px / units per em, unhinted, so the advance stays
    // unrounded and layout does not depend on pixel snapping. px <= 0 gives an empty glyph.
    RasterGlyph rasterise(std::uint16_t glyph, float px);
    // The glyph's outline in font units and the box of its points; nothing without an outline.
    std::optional<sfnt::GlyphBox> outline(std::uint16_t glyph, sfnt::OutlineSink& sink);

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace vornakel::text
