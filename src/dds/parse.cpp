#include <algorithm>
#include <array>
#include <bit>

#include "dds.hpp"

namespace vornakel {

namespace {

constexpr std::uint32_t FLAG_FOURCC = 0x4;
constexpr std::uint32_t FLAG_RGB = 0x40;

std::uint32_t u16_at(ByteSpan b, std::size_t at) { return b[at] | (static_cast<std::uint32_t>(b[at + 1]) << 8); }
std::uint32_t u32_at(ByteSpan b, std::size_t at) {
    return b[at] | (static_cast<std::uint32_t>(b[at + 1]) << 8) | (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The four colours of a colour block, as 0x00RRGGBB plus their alphas.
struct ColourSet {
    std::array<std::uint32_t, 4> rgb;
    std::array<std::uint32_t, 4> alpha;
};

struct Rgb8 {
    std::uint32_t r, g, b;
};

Rgb8 widen565(std::uint32_t c) {
    return {((c >> 11) * 255 + 15) / 31, (((c >> 5) & 0x3F) * 255 + 31) / 63, ((c & 0x1F) * 255 + 15) / 31};
}

std::uint32_t pack(Rgb8 c) { return (c.r << 16) | (c.g << 8) | c.b; }

ColourSet colour_set(std::uint32_t c0, std::uint32_t c1, bool three_colour_allowed) {
    const Rgb8 a = widen565(c0);
    const Rgb8 b = widen565(c1);
    ColourSet s{};
    s.rgb[0] = pack(a);
    s.rgb[1] = pack(b);
    s.alpha = {255, 255, 255, 255};
    if (three_colour_allowed && c0 <= c1) {
        s.rgb[2] = pack({(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2});
        s.rgb[3] = 0;
        s.alpha[3] = 0;
    } else {
        s.rgb[2] = pack({(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3});
        s.rgb[3] = pack({(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3});
    }
    return s;
}

enum class Dxt { One, Three, Five };

// Decodes one 4x4 block into out (row by row).
void decode_block(Dxt kind, const std::uint8_t* blk, std::array<std::uint32_t, 16>& out) {
    const ByteSpan b(blk, kind == Dxt::One ? 8 : 16);
    const std::size_t colour_at = kind == Dxt::One ? 0 : 8;
    const std::uint32_t c0 = u16_at(b, colour_at);
    const std::uint32_t c1 = u16_at(b, colour_at + 2);
    const std::uint32_t idx = u32_at(b, colour_at + 4);
    const ColourSet s = colour_set(c0, c1, kind == Dxt::One);

    std::array<std::uint32_t, 16> alpha{};
    if (kind == Dxt::One) {
        for (int i = 0; i < 16; ++i)
            alpha[i] = s.alpha[(idx >> (2 * i)) & 3];
    } else if (kind == Dxt::Three) {
        for (int i = 0; i < 16; ++i)
            alpha[i] = ((b[i / 2] >> (4 * (i & 1))) & 0xF) * 17;
    } else {
        const std::uint32_t a0 = b[0];
        const std::uint32_t a1 = b[1];
        std::array<std::uint32_t, 8> table{a0, a1};
        if (a0 > a1) {
            for (std::uint32_t i = 2; i < 8; ++i)
                table[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
        } else {
            for (std::uint32_t i = 2; i < 6; ++i)
                table[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
            table[6] = 0;
            table[7] = 255;
        }
        std::uint64_t bits = 0;
        for (int k = 0; k < 6; ++k)
            bits |= static_cast<std::uint64_t>(b[2 + k]) << (8 * k);
        for (int i = 0; i < 16; ++i)
            alpha[i] = table[(bits >> (3 * i)) & 7];
    }
    for (int i = 0; i < 16; ++i)
        out[i] = (alpha[i] << 24) | s.rgb[(idx >> (2 * i)) & 3];
}

// One channel of an uncompressed pixel: a zero mask is opaque/full, wider masks keep their top 8
// bits, narrower ones scale up to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    unsigned bits = 0;

    explicit Channel(std::uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}

    std::uint32_t get(std::uint32_t pixel) const {
        if (!mask)
            return 255;
        const std::uint64_t v = (pixel & mask) >> shift;
        // Scattered masks can yield more than their bit count suggests; keep the value a byte.
        const std::uint64_t c = bits >= 8 ? v >> (bits - 8) : v * 255 / ((1ull << bits) - 1);
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(c, 255));
    }
};

}  // namespace

std::optional<DdsImage> dds::parse(ByteSpan bytes) {
    if (bytes.size() < HEADER_SIZE)
        return std::nullopt;
    if (bytes[0] != 'D' || bytes[1] != 'D' || bytes[2] != 'S' || bytes[3] != ' ')
        return std::nullopt;
    const std::uint32_t height = u32_at(bytes, 12);
    const std::uint32_t width = u32_at(bytes, 16);
    if (height < 1 || height > MAX_SIDE || width < 1 || width > MAX_SIDE)
        return std::nullopt;
    const std::uint32_t flags = u32_at(bytes, 80);
    const ByteSpan data = bytes.subspan(HEADER_SIZE);

    // Every size is checked against the data before the picture is allocated.
    DdsImage img;
    img.width = width;
    img.height = height;
    if (flags & FLAG_FOURCC) {
        const ByteSpan cc = bytes.subspan(84, 4);
        const auto is = [&](const char* s) {
            return cc[0] == s[0] && cc[1] == s[1] && cc[2] == s[2] && cc[3] == s[3];
        };
        Dxt kind;
        if (is("DXT1"))
            kind = Dxt::One;
        else if (is("DXT3"))
            kind = Dxt::Three;
        else if (is("DXT5"))
            kind = Dxt::Five;
        else
            return std::nullopt;
        const std::size_t block = kind == Dxt::One ? 8 : 16;
        const std::size_t bw = (width + 3) / 4;
        const std::size_t bh = (height + 3) / 4;
        if (static_cast<std::uint64_t>(bw) * bh * block > data.size())
            return std::nullopt;
        img.pixels.assign(static_cast<std::size_t>(width) * height, 0);
        std::array<std::uint32_t, 16> px;
        for (std::size_t by = 0; by < bh; ++by) {
            const std::size_t rows = std::min<std::size_t>(4, height - by * 4);
            for (std::size_t bx = 0; bx < bw; ++bx) {
                decode_block(kind, data.data() + (by * bw + bx) * block, px);
                const std::size_t cols = std::min<std::size_t>(4, width - bx * 4);
                std::uint32_t* dst = img.pixels.data() + by * 4 * width + bx * 4;
                for (std::size_t r = 0; r < rows; ++r)
                    std::copy_n(px.begin() + static_cast<std::ptrdiff_t>(r * 4), cols, dst + r * width);
            }
        }
        return img;
    }

    if (!(flags & FLAG_RGB))
        return std::nullopt;
    const std::uint32_t bit_count = u32_at(bytes, 88);
    if (bit_count < 8 || bit_count > 39)
        return std::nullopt;
    const std::size_t bpp = bit_count / 8;
    const std::uint64_t need = static_cast<std::uint64_t>(width) * height * bpp;
    if (need > data.size())
        return std::nullopt;
    const Channel red(u32_at(bytes, 92));
    const Channel green(u32_at(bytes, 96));
    const Channel blue(u32_at(bytes, 100));
    const Channel alpha(u32_at(bytes, 104));
    img.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    const std::uint8_t* p = data.data();
    for (std::uint32_t& out : img.pixels) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < bpp; ++k)
            v |= static_cast<std::uint32_t>(p[k]) << (8 * k);
        p += bpp;
        out = (alpha.get(v) << 24) | (red.get(v) << 16) | (green.get(v) << 8) | blue.get(v);
    }
    return img;
}

std::optional<DdsGrp> DdsGrp::parse(ByteSpan bytes) {
    if (bytes.size() < 6)
        return std::nullopt;
    const std::uint32_t total = u32_at(bytes, 0);
    const std::uint32_t count = u16_at(bytes, 4);
    if (count == 0 || count > MAX_FRAMES || total > bytes.size())
        return std::nullopt;
    DdsGrp sheet;
    sheet.frames.reserve(count);
    std::uint64_t decoded = 0;
    std::uint64_t pos = 8;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (pos + 12 > bytes.size())
            return std::nullopt;
        const std::uint32_t w = std::max<std::uint32_t>(u16_at(bytes, pos + 4), 1);
        const std::uint32_t h = std::max<std::uint32_t>(u16_at(bytes, pos + 6), 1);
        const std::uint64_t len = u32_at(bytes, pos + 8);
        if (pos + 12 + len > bytes.size())
            return std::nullopt;
        auto img = dds::parse(bytes.subspan(pos + 12, len));
        if (!img)
            return std::nullopt;
        if (img->width != w || img->height != h) {
            if (w > MAX_FRAME_SIDE || h > MAX_FRAME_SIDE)
                return std::nullopt;
            if (decoded + static_cast<std::uint64_t>(w) * h > MAX_SHEET_PIXELS)
                return std::nullopt;
            *img = img->resize(w, h);
        }
        decoded += static_cast<std::uint64_t>(img->width) * img->height;
        if (decoded > MAX_SHEET_PIXELS)
            return std::nullopt;
        sheet.frames.push_back(std::move(*img));
        pos += 12 + len;
    }
    return sheet;
}

}  // namespace vornakel
