/*
 * Decodes a PCX image with 8 bits per pixel, one plane and a 256-colour palette at the end of the
 * file. The header is checked first, then the claimed size against the data present, and only then
 * are the runs expanded into scan lines, stripped of padding and joined with the palette. Any
 * failed check gives an empty result, never a partial picture.
 */
#include "render/pcx.hpp"

#include <algorithm>

namespace vornakel::render {

namespace {

constexpr std::size_t HEADER = 128;
constexpr std::size_t PALETTE_TAIL = 769;  // marker byte + 256 * 3
constexpr std::uint8_t PALETTE_MARKER = 12;
// One run byte pair yields at most 63 pixels.
constexpr std::uint64_t MAX_RUN = 63;

}  // namespace

std::optional<Pcx8> decode_pcx8(ByteSpan bytes) {
    // This one check covers the unchecked header reads below and keeps tail - HEADER from
    // wrapping.
    if (bytes.size() < HEADER + PALETTE_TAIL)
        return std::nullopt;
    ByteReader r(bytes);
    const auto manufacturer = *r.u8();
    (void)*r.u8();  // version
    const auto encoding = *r.u8();
    const auto bits = *r.u8();
    const auto xmin = *r.u16le();
    const auto ymin = *r.u16le();
    const auto xmax = *r.u16le();
    const auto ymax = *r.u16le();
    if (manufacturer != 0x0A || encoding != 1 || bits != 8 || xmax < xmin || ymax < ymin)
        return std::nullopt;
    if (bytes[65] != 1)  // colour planes
        return std::nullopt;
    const std::uint32_t line = static_cast<std::uint32_t>(bytes[66]) | (static_cast<std::uint32_t>(bytes[67]) << 8);
    // Both bounds are inclusive: 0 to 639 is 640 pixels.
    const std::uint32_t width = static_cast<std::uint32_t>(xmax - xmin) + 1;
    const std::uint32_t height = static_cast<std::uint32_t>(ymax - ymin) + 1;
    if (line < width)
        return std::nullopt;

    const std::size_t tail = bytes.size() - PALETTE_TAIL;
    if (bytes[tail] != PALETTE_MARKER)
        return std::nullopt;
    const std::uint64_t want = static_cast<std::uint64_t>(line) * height;
    // Check the claimed size against what the data can yield before allocating it.
    if (want > MAX_RUN * (tail - HEADER))
        return std::nullopt;

    std::vector<std::uint8_t> lines(static_cast<std::size_t>(want));
    std::size_t out = 0;
    std::size_t pos = HEADER;
    while (out < want) {
        if (pos >= tail)
            return std::nullopt;
        const std::uint8_t b = bytes[pos++];
        // Bytes below 0xC0 are pixels themselves; others carry a count in the low six bits. C5 07
        // gives five pixels of 7, and a pixel of value C0 needs the pair C1 C0. A count of zero
        // writes nothing but still uses up its two bytes, so the loop ends.
        if (b < 0xC0) {
            lines[out++] = b;
            continue;
        }
        if (pos >= tail)
            return std::nullopt;
        const std::uint8_t v = bytes[pos++];
        // Runs may cross a scan line; a run past the last line is cut.
        const std::size_t n = std::min<std::size_t>(b & 0x3F, want - out);
        std::fill_n(lines.begin() + static_cast<std::ptrdiff_t>(out), n, v);
        out += n;
    }

    Pcx8 pcx;
    pcx.width = width;
    pcx.height = height;
    if (line == width) {
        pcx.pixels = std::move(lines);
    } else {
        // Longer scan lines carry padding on the right, which is cut off here.
        pcx.pixels.resize(static_cast<std::size_t>(width) * height);
        for (std::size_t y = 0; y < height; ++y)
            std::copy_n(lines.begin() + static_cast<std::ptrdiff_t>(y * line), width,
                        pcx.pixels.begin() + static_cast<std::ptrdiff_t>(y * width));
    }
    const ByteSpan pal = bytes.subspan(tail + 1);
    for (std::size_t i = 0; i < 256; ++i)
        pcx.palette[i] = (static_cast<Rgb>(pal[3 * i]) << 16) | (static_cast<Rgb>(pal[3 * i + 1]) << 8) | pal[3 * i + 2];
    return pcx;
}

}  // namespace vornakel::render
