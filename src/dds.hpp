// High-definition pictures: DirectDraw Surface files (uncompressed with channel masks, or DXT1/3/5
// blocks) and frame sheets of them, decoded once on load into 0xAARRGGBB pixels; and the ways of
// scaling them and drawing them into a Framebuffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/bytes.hpp"
#include "render.hpp"

namespace vornakel {

// A rectangle in pixels.
struct DdsRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
};

struct DdsImage {
    std::vector<std::uint32_t> pixels;  // width * height, row-major, 0xAARRGGBB, straight alpha
    std::uint32_t width = 0;            // 1..16384 when decoded; 0 only from resampling
    std::uint32_t height = 0;

    // Bilinear, alpha-blended draw of the whole image into the rectangle (x, y, w, h).
    void draw_scaled(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const;
    // The w x h picture draw_scaled mixes before it blends, straight alpha: drawn with draw_at it
    // gives the same pixels as draw_scaled at that size. Empty for an empty picture or size.
    DdsImage scaled_for_draw(std::uint32_t w, std::uint32_t h) const;
    // The picture at its own size with its top-left at (x, y), alpha-blended and clipped, with no
    // resampling: alpha 0 leaves a pixel, 255 replaces it.
    void draw_at(Framebuffer& fb, std::int32_t x, std::int32_t y) const;
    // Nearest-neighbour, alpha-blended draw of the source rectangle into the destination one.
    void draw_sub(Framebuffer& fb, DdsRect src, DdsRect dst) const;
    // A new image of exactly w x h, bilinear in single precision.
    DdsImage resize(std::uint32_t w, std::uint32_t h) const;
    // A new w x h image that the scaled picture covers wholly, cropped at the centre.
    DdsImage cover(std::uint32_t w, std::uint32_t h) const;
};

// Pictures mixed by scaled_for_draw, kept for the sizes they were drawn at, so that drawing one
// again at a size it had is a blend of kept pixels: the same pixels as draw_scaled, bit for bit.
// Keyed by the picture's address, pixel buffer and size, so it lives beside the pictures it draws,
// which must not change while it does (clear() when they do); a copy or a move starts empty.
// At most `max_bytes` of pixels are kept, the least recently drawn dropped first; a size whose
// pixels alone pass that is drawn the plain way.
class DdsScaleCache {
public:
    static constexpr std::size_t DEFAULT_BYTES = std::size_t{64} << 20;

    explicit DdsScaleCache(std::size_t max_bytes = DEFAULT_BYTES) : max_bytes_(max_bytes) {}
    DdsScaleCache(const DdsScaleCache& other) : max_bytes_(other.max_bytes_) {}
    DdsScaleCache& operator=(const DdsScaleCache& other);
    DdsScaleCache(DdsScaleCache&& other) noexcept : max_bytes_(other.max_bytes_) {}
    DdsScaleCache& operator=(DdsScaleCache&& other) noexcept;

    // What picture.draw_scaled(fb, x, y, w, h) draws.
    void draw(Framebuffer& fb, const DdsImage& picture, std::int32_t x, std::int32_t y, std::int32_t w,
              std::int32_t h);
    void clear();
    std::size_t bytes() const { return bytes_; }
    std::size_t entries() const { return entries_.size(); }
    std::size_t max_bytes() const { return max_bytes_; }

private:
    struct Entry {
        const DdsImage* picture = nullptr;
        const std::uint32_t* pixels = nullptr;
        std::uint32_t width = 0, height = 0;
        DdsImage scaled;
        std::uint64_t used = 0;
    };
    std::vector<Entry> entries_;
    std::size_t max_bytes_;
    std::size_t bytes_ = 0;
    std::uint64_t clock_ = 0;
};

struct DdsGrp {
    std::vector<DdsImage> frames;  // in file order

    static constexpr std::uint32_t MAX_FRAMES = 4096;
    // A frame's record size may resample it up to this many pixels a side...
    static constexpr std::uint32_t MAX_FRAME_SIDE = 4096;
    // ...and a whole sheet decodes to at most this many pixels.
    static constexpr std::uint64_t MAX_SHEET_PIXELS = 1ull << 28;

    // Nothing for any malformed sheet or frame; never a partial sheet.
    static std::optional<DdsGrp> parse(ByteSpan bytes);
};

namespace dds {

inline constexpr std::uint32_t MAX_SIDE = 16384;
inline constexpr std::size_t HEADER_SIZE = 128;

// Nothing for a wrong magic, a size out of range, an unsupported format or too little data.
std::optional<DdsImage> parse(ByteSpan bytes);

}  // namespace dds

}  // namespace vornakel
