/*
 * Turns DDS bytes into pixels of the form 0xAARRGGBB, and a container of such pictures into a list
 * of frames. dds::parse reads a fixed header, then either expands 4x4 compressed blocks, cropped
 * at the right and bottom edges, or takes plain pixels apart by the channel masks in the header.
 * DdsGrp::parse walks the records in order, hands each payload to dds::parse and resizes a frame
 * whose declared size differs. Both return nothing at the first check that fails, so a caller gets
 * a complete result or none.
 */
#include <algorithm>
#include <array>
#include <bit>

#include "dds.hpp"

namespace vornakel {

namespace {

constexpr std::uint32_t FLAG_FOURCC = 0x4;
constexpr std::uint32_t FLAG_RGB = 0x40;

std::uint32_t u16_at(ByteSpan b, std::size_t at) { return b[at] | (static_cast<std::uint32_t>(b[at + 1]) << 8); }
// Little-endian. The casts come before the shifts because a byte promotes to int, where a shift by
// 24 could reach the sign bit; the caller makes sure that at + 3 is in range.
std::uint32_t u32_at(ByteSpan b, std::size_t at) {
    return b[at] | (static_cast<std::uint32_t>(b[at + 1]) << 8) | (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

struct Rgb8 {
    std::uint32_t r, g, b;
};

// Division by a small constant as a multiply and shift, exact over the range it is used on
// (checked below); the block decoder runs it several times per block.
template <std::uint32_t D, std::uint32_t MAX>
struct Div {
    static constexpr std::uint32_t SHIFT = 20;
    // This is 1/D rounded up in 20-bit fixed point: 349526 for D = 3. For x = 765 the product
    // 267387390 shifted right by 20 is 255, and it still fits 32 bits.
    static constexpr std::uint32_t MUL = ((1u << SHIFT) + D - 1) / D;
    static constexpr std::uint32_t of(std::uint32_t x) { return (x * MUL) >> SHIFT; }
    static constexpr bool exact() {
        for (std::uint32_t x = 0; x <= MAX; ++x)
            if (of(x) != x / D)
                return false;
        return true;
    }
    static_assert(exact());
};

// Sized for 6 bits; the 5-bit table uses the first 32 entries and leaves the rest 0. Adding top /
// 2 rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132.
constexpr auto widen_table(std::uint32_t bits) {
    std::array<std::uint8_t, 64> t{};
    const std::uint32_t top = (1u << bits) - 1;
    for (std::uint32_t v = 0; v <= top; ++v)
        t[v] = static_cast<std::uint8_t>((v * 255 + top / 2) / top);
    return t;
}
// (v * 255 + 15) / 31 and (v * 255 + 31) / 63.
constexpr auto WIDEN5 = widen_table(5);
constexpr auto WIDEN6 = widen_table(6);
static_assert(WIDEN5[1] == (255 + 15) / 31 && WIDEN6[1] == (255 + 31) / 63 && WIDEN5[31] == 255 && WIDEN6[63] == 255);

inline Rgb8 widen565(std::uint32_t c) { return {WIDEN5[c >> 11], WIDEN6[(c >> 5) & 0x3F], WIDEN5[c & 0x1F]}; }

using Div3 = Div<3, 3 * 255>;
using Div5 = Div<5, 5 * 255>;
using Div7 = Div<7, 7 * 255>;

inline std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return (r << 16) | (g << 8) | b; }

// The four colours of a colour block with their alphas in the top byte. DXT1 blocks with
// c0 <= c1 use three colours and transparent black.
inline void block_colours(std::uint32_t c0, std::uint32_t c1, bool dxt1, std::uint32_t out[4]) {
    const Rgb8 a = widen565(c0);
    const Rgb8 b = widen565(c1);
    out[0] = 0xFF000000 | pack(a.r, a.g, a.b);
    out[1] = 0xFF000000 | pack(b.r, b.g, b.b);
    // The raw 16-bit values are compared, not the widened colours, so their order in the block
    // selects the mode. For DXT3 and DXT5 the order is ignored, since their alpha is stored apart.
    if (dxt1 && c0 <= c1) {
        out[2] = 0xFF000000 | pack((a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2);
        out[3] = 0;
    } else {
        // Thirds between the two end colours: 0xF800 (red) and 0x001F (blue) give 0xFFAA0055 here
        // and 0xFF5500AA for the next.
        out[2] = 0xFF000000 | pack(Div3::of(2 * a.r + b.r), Div3::of(2 * a.g + b.g), Div3::of(2 * a.b + b.b));
        out[3] = 0xFF000000 | pack(Div3::of(a.r + 2 * b.r), Div3::of(a.g + 2 * b.g), Div3::of(a.b + 2 * b.b));
    }
}

enum class Dxt { One, Three, Five };

// Decodes one 4x4 block into out (row by row), each pixel alpha << 24 | red << 16 | green << 8 | blue.
inline void decode_block(Dxt kind, const std::uint8_t* b, std::uint32_t out[16]) {
    // DXT3 and DXT5 put 8 bytes of alpha before the colour part.
    const std::uint8_t* cb = kind == Dxt::One ? b : b + 8;
    const std::uint32_t c0 = cb[0] | (static_cast<std::uint32_t>(cb[1]) << 8);
    const std::uint32_t c1 = cb[2] | (static_cast<std::uint32_t>(cb[3]) << 8);
    const std::uint32_t idx = cb[4] | (static_cast<std::uint32_t>(cb[5]) << 8) |
                              (static_cast<std::uint32_t>(cb[6]) << 16) | (static_cast<std::uint32_t>(cb[7]) << 24);
    std::uint32_t col[4];
    block_colours(c0, c1, kind == Dxt::One, col);
    if (kind == Dxt::One) {
        for (int i = 0; i < 16; ++i)
            out[i] = col[(idx >> (2 * i)) & 3];
        return;
    }
    // The alpha set by block_colours is cleared, because the pixel's own alpha is merged in with
    // an OR below.
    for (int i = 0; i < 4; ++i)
        col[i] &= 0x00FFFFFF;
    // Four bits of alpha per pixel; times 17 spreads 0..15 over 0..255 exactly, so 8 becomes 136
    // and 15 becomes 255.
    if (kind == Dxt::Three) {
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k)
            bits |= static_cast<std::uint64_t>(b[k]) << (8 * k);
        for (int i = 0; i < 16; ++i)
            out[i] = (static_cast<std::uint32_t>((bits >> (4 * i)) & 0xF) * 17) << 24 | col[(idx >> (2 * i)) & 3];
        return;
    }
    const std::uint32_t a0 = b[0];
    const std::uint32_t a1 = b[1];
    std::uint32_t table[8];
    table[0] = a0;
    table[1] = a1;
    // The order of the two alphas selects the table: 255 and 0 give six steps from 218 down to 36,
    // while 0 and 255 give four steps from 51 to 204 plus fixed entries for 0 and 255.
    if (a0 > a1) {
        table[2] = Div7::of(6 * a0 + 1 * a1);
        table[3] = Div7::of(5 * a0 + 2 * a1);
        table[4] = Div7::of(4 * a0 + 3 * a1);
        table[5] = Div7::of(3 * a0 + 4 * a1);
        table[6] = Div7::of(2 * a0 + 5 * a1);
        table[7] = Div7::of(1 * a0 + 6 * a1);
    } else {
        table[2] = Div5::of(4 * a0 + 1 * a1);
        table[3] = Div5::of(3 * a0 + 2 * a1);
        table[4] = Div5::of(2 * a0 + 3 * a1);
        table[5] = Div5::of(1 * a0 + 4 * a1);
        table[6] = 0;
        table[7] = 255;
    }
    for (int i = 0; i < 8; ++i)
        table[i] <<= 24;
    std::uint64_t bits = 0;
    for (int k = 0; k < 6; ++k)
        bits |= static_cast<std::uint64_t>(b[2 + k]) << (8 * k);
    for (int i = 0; i < 16; ++i)
        out[i] = table[(bits >> (3 * i)) & 7] | col[(idx >> (2 * i)) & 3];
}

// One channel of an uncompressed pixel: a zero mask is opaque/full, wider masks keep their top 8
// bits, narrower ones scale up to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    unsigned bits = 0;

    explicit Channel(std::uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}

    // Mask 0xF800 has shift 11 and 5 bits, so a field of 16 becomes 16 * 255 / 31 = 131, rounded
    // down. A 10-bit field loses its low 2 bits. The gapped mask 0x101 counts 2 bits but can yield
    // 257 * 255 / 3 = 21845, which the final limit turns into 255.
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
    // The header is read at fixed offsets up to 107, and those reads have no bounds test of their
    // own.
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
        // Partial blocks count as whole: a width of 5 takes 2 blocks, and the second supplies 5 -
        // 4 = 1 column in the copy below.
        const std::size_t bw = (width + 3) / 4;
        const std::size_t bh = (height + 3) / 4;
        if (static_cast<std::uint64_t>(bw) * bh * block > data.size())
            return std::nullopt;
        img.pixels.assign(static_cast<std::size_t>(width) * height, 0);
        std::uint32_t px[16];
        for (std::size_t by = 0; by < bh; ++by) {
            const std::size_t rows = std::min<std::size_t>(4, height - by * 4);
            for (std::size_t bx = 0; bx < bw; ++bx) {
                decode_block(kind, data.data() + (by * bw + bx) * block, px);
                const std::size_t cols = std::min<std::size_t>(4, width - bx * 4);
                std::uint32_t* dst = img.pixels.data() + by * 4 * width + bx * 4;
                for (std::size_t r = 0; r < rows; ++r)
                    std::copy_n(px + r * 4, cols, dst + r * width);
            }
        }
        return img;
    }

    if (!(flags & FLAG_RGB))
        return std::nullopt;
    const std::uint32_t bit_count = u32_at(bytes, 88);
    // Dividing by 8 maps 8..39 to 1..4 bytes, so a pixel fits the 32-bit v; 15 counts as 1 byte.
    if (bit_count < 8 || bit_count > 39)
        return std::nullopt;
    const std::size_t bpp = bit_count / 8;
    // Rows are taken as tightly packed, without padding, and bytes beyond the picture are ignored.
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
    // Records start at offset 8. Each has a 12-byte head with width at 4, height at 6 and payload
    // length at 8, then the payload. pos is 64-bit, so adding a 32-bit length cannot wrap.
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
            // The limits are tested before resize allocates, so a small payload cannot ask for
            // more pixels than the sheet has left. A frame that keeps its decoded size meets the
            // same total below.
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
