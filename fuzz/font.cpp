// Fuzzes font loading and both text paths over arbitrary font bytes: the rasteriser build, the
// sfnt reader behind the outline path, glyph outlines, kerning and the OS/2 metrics.
#include <cstddef>
#include <cstdint>

#include "core/bytes.hpp"
#include "render.hpp"
#include "text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    ByteSpan bytes(data, size);
    const char* text = "ab co\xc3\xa9 fZ";
    (void)text::UiFont::measure_web(bytes, text, 13.5f, 0.1f);
    (void)text::UiFont::ink_bounds_web(bytes, text, 13.5f, 0.1f);
    (void)text::UiFont::kerning(bytes, U'a', U'b', 16.0f);
    (void)text::EmMetrics::from_font(bytes);

    auto font = text::UiFont::from_bytes(bytes, "fuzz");
    if (!font)
        return 0;
    render::Framebuffer frame(48, 24);
    (void)font->measure_scaled(text, 12.0f, 0.4f);
    font->draw_at_scaled_xy_phase(frame, 2, 0.5f, 16.5f, text, 12.0f, 0xFFFFFF, 0.4f, 1.1f, 0.9f, true);
    (void)font->draw_web(frame, text, 0xFF0000, 0xFFFFFF, 1.25f, 17.75f, 13.0f, 0.02f);
    return 0;
}
