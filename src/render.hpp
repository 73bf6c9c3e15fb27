// The software frame every screen draws into, its basic drawing operations, the band workers that
// split large passes over threads, and the small helpers that finish a frame for presentation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/bytes.hpp"
#include "core/files.hpp"

namespace vornakel {

// Set from "--pillarbox": the game area is 4:3 instead of 16:9. Written once at start-up.
inline std::atomic<bool> GAME_PILLARBOX{false};

namespace render {

// Colour blending shared by every drawing routine; pixels are 0x00RRGGBB and only the three low
// bytes are read. Per channel (d * (255 - a) + s * a) / 255, a in 0..255: alpha 0 leaves d,
// 255 gives s; the result's top byte is 0.
constexpr std::uint32_t blend(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
    // x / 255 as (x + 1 + (x >> 8)) >> 8: exact for every x up to 255 * 255, and it vectorises.
    const auto div255 = [](std::uint32_t x) { return (x + 1 + (x >> 8)) >> 8; };
    const std::uint32_t ia = 255 - a;
    const std::uint32_t b = div255((d & 0xFF) * ia + (s & 0xFF) * a);
    const std::uint32_t g = div255(((d >> 8) & 0xFF) * ia + ((s >> 8) & 0xFF) * a);
    const std::uint32_t r = div255(((d >> 16) & 0xFF) * ia + ((s >> 16) & 0xFF) * a);
    return (r << 16) | (g << 8) | b;
}

// d * (255 - a) / 255 per channel.
constexpr std::uint32_t darken(std::uint32_t d, std::uint32_t a) { return blend(d, 0, a); }

// Sets n pixels from dst on to colour; the fast path of every solid fill.
void fill_pixels(std::uint32_t* dst, std::size_t n, std::uint32_t colour);

// A clipped copy of part of a frame, taken before a translucent drawing and faded back after it.
struct SavedRect {
    std::vector<std::uint32_t> pixels;  // w * h, row-major, stride w
    std::int32_t x = 0;                 // left column in the frame, already clipped
    std::int32_t y = 0;                 // top row in the frame, already clipped
    std::int32_t w = 0;
    std::int32_t h = 0;
};

// Row-major 0x00RRGGBB pixels, stride = width. Every operation clips per pixel: only pixels with
// 0 <= x < width and 0 <= y < height are written, so shapes may lie partly or wholly outside.
struct Framebuffer {
    std::vector<std::uint32_t> pixels;  // exactly width * height
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    Framebuffer() = default;
    // A black frame. Width and height must stay below 2^31 (coordinates are signed 32-bit).
    Framebuffer(std::uint32_t w, std::uint32_t h);

    // Fills columns x .. x+w-1 and rows y .. y+h-1; w <= 0 or h <= 0 draws nothing.
    void rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t colour);
    // One-pixel outline of the same rectangle.
    void rect_outline(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                      std::uint32_t colour);
    // Midpoint circle of radius r; r < 0 draws nothing, r = 0 the centre pixel.
    void circle_outline(std::int32_t cx, std::int32_t cy, std::int32_t r, std::uint32_t colour);
    // UTF-8 text in the built-in 8x8 font; (x, y) is the top-left corner of the first glyph cell
    // and scale the size of one font pixel. A line feed returns to x, 8 * scale rows lower.
    void text(std::int32_t x, std::int32_t y, std::string_view text, std::uint32_t colour,
              std::int32_t scale);
    // As text, centred on x by the character count (line feeds included).
    void text_centered(std::int32_t x, std::int32_t y, std::string_view text, std::uint32_t colour,
                       std::int32_t scale);

    // Copy of the rectangle clamped into the frame.
    SavedRect save_rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const;
    // Blends the saved pixels back where the drawing changed them: per channel
    // (saved * (255 - alpha) + current * alpha) / 255.
    void fade_rect(const SavedRect& saved, std::uint8_t alpha);

    // The whole frame as a 24-bit bottom-up BMP file.
    Bytes bmp_bytes() const;
    // Writes bmp_bytes() to a temporary name beside `path` and renames it over `path`, so a failed
    // write never leaves a truncated file under the final name.
    [[nodiscard]] std::expected<void, FileError> write_bmp(const std::filesystem::path& path) const;
};

// The folder of the system's own assets: "VORNAKEL_ASSETS" when set to valid UTF-8, else the
// "assets" folder of the source tree this was built from when it exists, else "assets".
std::filesystem::path asset_root();

// The 8x8 glyph of a code point below 128 (rows top to bottom, bit k = column k from the left), or
// nullptr when the built-in font has none.
const std::uint8_t* builtin_glyph(std::uint32_t code_point);

// ---- Band workers ----

// A non-owning reference to a band function (first row, band pixels). The referenced callable must
// outlive the call it is passed to; par_bands shares it among all band threads.
class BandFn {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, BandFn> &&
                 std::is_invocable_v<F&, std::size_t, std::span<std::uint32_t>>)
    BandFn(F&& f)  // NOLINT: implicit, like a function reference
        : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, std::size_t first_row, std::span<std::uint32_t> band) {
              (*static_cast<std::remove_reference_t<F>*>(o))(first_row, band);
          }) {}

    void operator()(std::size_t first_row, std::span<std::uint32_t> band) const {
        call_(obj_, first_row, band);
    }

private:
    void* obj_;
    void (*call_)(void*, std::size_t, std::span<std::uint32_t>);
};

// How one call cuts its array: `bands` pieces of `band_rows` rows (the last may be shorter, and
// takes any pixels past the last whole row). bands <= 1 means one inline call on the whole array.
struct BandPlan {
    std::size_t rows = 0;
    std::size_t bands = 0;
    std::size_t band_rows = 0;
};

inline constexpr unsigned MAX_BAND_THREADS = 8;
inline constexpr std::size_t MIN_BAND_ROWS = 64;

// The platform's count of available hardware threads (1 when it cannot tell).
unsigned available_threads();

// The split for an array of `len` pixels with rows of `row_len` on `threads` hardware threads.
BandPlan plan_bands(std::size_t len, std::size_t row_len, unsigned threads);

// Runs fn over the whole array in horizontal bands on the persistent worker pool (the caller's
// thread draws none while workers can be had), and returns once every band is done. A band that throws does not stop the others: all are joined,
// then the first failure (in band order) is rethrown to the caller.
void par_bands(std::span<std::uint32_t> pixels, std::size_t row_len, BandFn fn);
// The same with an explicit hardware thread count instead of the platform's.
void par_bands_on(unsigned threads, std::span<std::uint32_t> pixels, std::size_t row_len, BandFn fn);

// ---- Frame finishing ----

// The game area's width for a frame height: 4:3 with GAME_PILLARBOX set, otherwise 16:9, rounded.
std::uint32_t game_area_width(std::uint32_t height);

// True when the main loop can present the frame's own pixels: window-sized, offset (0, 0).
bool presents_as_is(const Framebuffer& frame, std::uint32_t window_w, std::uint32_t window_h,
                    std::int32_t x, std::int32_t y);

// How present_into puts the frame into the array: unscaled at the offset, clipped (the window
// and a letterboxed screenshot), or scaled to the whole array (a supersampled screenshot).
enum class Placement : std::uint8_t { AtOffset, Scaled };

// Builds the window-sized presentation array: black, with the frame copied at (x, y) (negative
// offsets count as 0, so the frame is never cropped on its left or top side). Scaled, each array
// pixel is the mean of the frame pixels its area covers (the nearest one when it covers less
// than one), each axis on its own, and the offset is not used.
void present_into(const Framebuffer& frame, std::uint32_t window_w, std::uint32_t window_h,
                  std::int32_t x, std::int32_t y, std::vector<std::uint32_t>& out,
                  Placement placement = Placement::AtOffset);

// Blacks the columns left of x and from x + width on, on every row.
void mask_pillarbox(Framebuffer& frame, std::int32_t x, std::int32_t width);

// ---- Text layout ----

// Breaks text into display lines of at most `limit` bytes (a longer single word stays whole).
// Line feeds (with an optional carriage return before them) end lines; blank lines are kept.
std::vector<std::string> wrap_text(std::string_view text, std::size_t limit);

// Game time as "MM:SS" at 24 ticks a second; minutes keep counting past 59.
std::string format_time(std::uint64_t ticks);

}  // namespace render

using render::Framebuffer;
using render::SavedRect;

}  // namespace vornakel
