// The 2-D drawing primitives the menus, the options screens and the HUD draw with: rounded shapes and
// fills, picture blits and polygons, the web-UI rounded band, the credit line mask and the layer cache.
// Every function writes only pixels inside the frame it is given and keeps no state of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "render.hpp"

namespace vornakel::text {
class UiFont;
}

namespace vornakel::ui {

// Columns x .. x+w-1, rows y .. y+h-1.
struct Rect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
};

// Whether (px, py) lies in that rectangle; the far edges are 64-bit, so a rectangle at the end of
// the coordinate range does not wrap.
inline bool holds_point(const Rect& r, std::int32_t px, std::int32_t py) {
    return px >= r.x && std::int64_t{px} < std::int64_t{r.x} + r.w && py >= r.y &&
           std::int64_t{py} < std::int64_t{r.y} + r.h;
}

// Left, top, right and bottom edges.
struct RectF {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct PointF {
    float x = 0, y = 0;
};

// Decoded pictures as the video decoder and the picture loaders hand them over, borrowed.
// Red, green, blue bytes, row-major, stride 3 * width.
struct RgbPicture {
    std::span<const std::uint8_t> bytes;
    std::uint32_t width = 0, height = 0;
};
// Red, green, blue, alpha bytes, row-major, stride 4 * width.
struct RgbaPicture {
    std::span<const std::uint8_t> bytes;
    std::uint32_t width = 0, height = 0;
};
// 0xAARRGGBB pixels with straight alpha, row-major (a decoded DDS picture).
struct ArgbPicture {
    std::span<const std::uint32_t> pixels;
    std::uint32_t width = 0, height = 0;
};

// ---- Rounded shapes and fills ----
// Alphas count only their low byte. Shapes with w <= 0 or h <= 0 draw nothing.

// Black rounded rectangle, hard edge at the pixel centre.
void rounded_fill(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, float radius);
// A ring of `thickness` pixels along the outline of the rectangle shrunk by `inset` (the whole shape
// when thickness exceeds the radius), in colour.
void rounded_band(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::int32_t inset, float radius, std::int32_t thickness, std::uint32_t colour);
// Darkens a rounded rectangle by alpha with a one-pixel ramp at its edge.
void rounded_fill_alpha(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                        float radius, std::uint32_t alpha);
// Darkens by 230 a rectangle whose top two corners are rounded (tab heads).
void top_rounded_fill(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                      float radius);
// A tab outline open at the bottom; `extend` lengthens (or shortens) its sides.
void tab_border_rounded(Framebuffer& fb, Rect rect, std::int32_t line_width, std::int32_t radius,
                        std::int32_t extend, std::uint32_t colour);
// Anti-aliased rounded ring inside the rectangle.
void draw_rounded_rim(Framebuffer& fb, Rect rect, std::uint32_t colour, float radius, float thickness);
// Translucent rounded panel: body colour inside, rim colour in the outer rim_width pixels.
void draw_rounded_box_alpha(Framebuffer& fb, Rect rect, std::uint32_t body, std::uint32_t rim,
                            std::uint32_t alpha, float radius, float rim_width);
// Rounded box feathered over `softness` pixels across its outline (softness <= 0 draws nothing).
void soft_box(Framebuffer& fb, RectF rect, std::uint32_t colour, float radius, float softness);
// Darkens every pixel of the rectangle by alpha.
void fill_alpha_rect(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                     std::uint32_t alpha);
// Scales columns x .. x+w-1 of rows 0 .. rows-1 by 106 / 255.
void dim_screen(Framebuffer& fb, std::int32_t x, std::int32_t w, std::int32_t rows);

// ---- Picture blits and polygons ----
// Nothing is drawn for w <= 0, h <= 0, an empty picture, or a picture with fewer bytes than its size.

// Nearest neighbour, opaque.
void blit_opaque(const RgbPicture& picture, Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w,
                 std::int32_t h);
// Bilinear, composited over the frame (or added to it), weakened by fade (0 full, 1 invisible).
void draw_poster_rgba_additive(Framebuffer& fb, const RgbaPicture& picture, Rect rect, bool additive, float fade);
// A one-colour silhouette of the picture in the tint.
void draw_tinted(Framebuffer& fb, const ArgbPicture& image, Rect rect, std::uint32_t tint);

// Sampling of the hotkey editor's icons.
struct IconSampling {
    enum class Filter { bilinear, bicubic, tent };
    float offset_x = 0.4f;
    float offset_y = 0.35f;
    Filter filter = Filter::bilinear;
    float tent_radius = 1.5f;

    // From the values of VK_CMD_OFFX, VK_CMD_OFFY, VK_CMD_FILTER and VK_TENT_R (null when unset).
    static IconSampling from_values(const char* offx, const char* offy, const char* filter, const char* tent_r);
    // The process environment, read on the first call only.
    static const IconSampling& from_env();
};

// Filtered icon composited over the frame, then gold-overlaid; every pixel of the rectangle inside
// the frame is rewritten. The first form samples as the environment says.
void blit_tinted_rgba(const RgbaPicture& picture, Framebuffer& fb, std::int32_t x, std::int32_t y,
                      std::int32_t w, std::int32_t h);
void blit_tinted_rgba(const RgbaPicture& picture, Framebuffer& fb, std::int32_t x, std::int32_t y,
                      std::int32_t w, std::int32_t h, const IconSampling& sampling);

// Two polygons filled together even-odd with 16-sample edges; points with NaN coordinates are left out.
void aa_polygons(Framebuffer& fb, std::span<const PointF> first, std::span<const PointF> second,
                 std::uint32_t colour);

// A non-owning reference to a whole-screen drawing function; it must outlive the call it is passed to.
class FrameFn {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, FrameFn> && std::is_invocable_v<F&, Framebuffer&>)
    FrameFn(F&& f)  // NOLINT: implicit, like a function reference
        : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, Framebuffer& fb) { (*static_cast<std::remove_reference_t<F>*>(o))(fb); }) {}

    void operator()(Framebuffer& fb) const { call_(obj_, fb); }

private:
    void* obj_;
    void (*call_)(void*, Framebuffer&);
};

// Runs draw inside the game area (4:3 with pillarbox, else 16:9) centred in fb. A frame wider than
// the game area is drawn off-screen into in_box_frame, kept for the next call while the size holds
// (the draw function paints all of it), and copied to the middle columns.
void draw_in_box(Framebuffer& fb, std::optional<Framebuffer>& in_box_frame, bool pillarbox, FrameFn draw);

// ---- Web-UI rounded panels and credit line masks ----

// Layout units to pixels: (x * x_scale + x_offset, y * y_scale).
struct LayoutMap {
    float x_offset = 0, x_scale = 1, y_scale = 1;
};

// Anti-aliased rounded rectangle (ring <= 0) or ring of that width, in layout units, limited to the
// union of the first three clip rectangles (none: no clipping), blended with opacity.
void web_band(Framebuffer& fb, LayoutMap map, RectF rect, std::uint32_t colour, std::span<const RectF> clips,
              float radius, float ring, float opacity);

struct CreditRun {
    std::uint32_t font = 0;  // 0 the default font, k >= 1 entry k - 1 of the font table
    std::string text;
};

// The coverage mask (width * height bytes, 0 empty, 255 covered) of one credits line drawn white on
// black from pen x_start + dx on baseline + dy. A run naming a font past the table is skipped.
std::vector<std::uint8_t> render_credit_line_mask(std::uint32_t width, std::uint32_t height,
                                                  std::span<const CreditRun> runs, text::UiFont& default_font,
                                                  std::span<text::UiFont> fonts, float x_start,
                                                  std::int32_t baseline, float size, float spacing, float dx,
                                                  float dy);

// ---- Layer cache ----

// A translucent layer drawn once over black and once over white, kept as a per-pixel pass-through
// factor and an added colour so later frames lay it over with one multiply and add per channel.
struct LayerCache {
    std::vector<std::uint32_t> add;  // row-major over the box: the colour added, 0x00RRGGBB
    std::vector<std::uint32_t> mul;  // the same: pass-through factor 0..255 per channel
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;  // 0 for an empty cache

    // Each box row cut into runs of box columns the layer leaves alone, covers (its add colour
    // copied) or mixes. The constructor builds them; a cache filled in by hand has none and mixes
    // every pixel, and one whose arrays are changed afterwards must clear them.
    enum class RunKind : std::uint8_t { keep, cover, mix };
    struct Run {
        std::int32_t from = 0, to = 0;
        RunKind kind = RunKind::mix;
    };
    std::vector<Run> runs;
    std::vector<std::uint32_t> row_runs;  // box row k's runs: runs[row_runs[k] .. row_runs[k + 1])

    LayerCache() = default;
    // The renders must have the same size; renders of different sizes give an empty cache.
    LayerCache(const Framebuffer& black, std::span<const std::uint32_t> white);

    // Large layers are laid over in bands on the band workers.
    void apply(Framebuffer& frame) const;
    // The same for the frame rows first_row .. end_row - 1 alone, so bands can share a frame.
    void apply_rows(Framebuffer& frame, std::int64_t first_row, std::int64_t end_row) const;
};

}  // namespace vornakel::ui
