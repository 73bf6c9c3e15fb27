// High-definition pictures: DirectDraw Surface files (uncompressed with channel masks, or DXT1/3/5
// blocks) and frame sheets of them, decoded once on load into 0xAARRGGBB pixels; and the ways of
// scaling them and drawing them into a Framebuffer.
#pragma once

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
    // Nearest-neighbour, alpha-blended draw of the source rectangle into the destination one.
    void draw_sub(Framebuffer& fb, DdsRect src, DdsRect dst) const;
    // A new image of exactly w x h, bilinear in single precision.
    DdsImage resize(std::uint32_t w, std::uint32_t h) const;
    // A new w x h image that the scaled picture covers wholly, cropped at the centre.
    DdsImage cover(std::uint32_t w, std::uint32_t h) const;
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
