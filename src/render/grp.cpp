/*
 * Turns a sprite sheet's bytes into indexed frames and paints those frames into a framebuffer.
 * Parsing expands the coded rows of each frame, then lists its opaque runs. The drawing functions
 * share one walker, walk_frame, and differ in the callback they give it, which receives a
 * destination, a source, a length and a direction. Plain and team painting go through a colour
 * table, with a vector version chosen at start-up; glow adds light to the pixels below. Remapping
 * instead finds the palette index nearest to the colour already in the frame and uses it as a
 * column of a table, remembering earlier answers in the table's memo.
 */
#include "render/grp.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "render/grp_walk.hpp"
#include "render/pcx.hpp"
#include "team_colors.hpp"

namespace vornakel::render {

namespace {

// Decodes one frame's rows into f.pixels; false when any needed byte lies outside the data.
bool decode_rows(ByteSpan data, std::uint64_t table, GrpFrame& f) {
    const std::uint64_t len = data.size();
    for (std::uint32_t j = 0; j < f.h; ++j) {
        // The table holds one 16-bit little-endian offset per row, counted from the table's own
        // start. Rows may therefore lie in any order or share data.
        const std::uint64_t entry_at = table + 2ull * j;
        if (entry_at + 2 > len)
            return false;
        const std::uint64_t entry = data[entry_at] | (static_cast<std::uint64_t>(data[entry_at + 1]) << 8);
        std::uint64_t p = table + entry;
        if (p >= len)
            return false;
        std::uint8_t* row = f.pixels.data() + static_cast<std::size_t>(j) * f.w;
        std::uint32_t c = 0;
        while (c < f.w) {
            if (p >= len)
                return false;
            const std::uint8_t b = data[p++];
            // The top bits choose the code: 0x83 skips three pixels, 0x45 followed by 7 writes
            // five 7s, and 0x02 copies the next two bytes. Skipped pixels stay 0 because parse
            // cleared the buffer. A code of length zero leaves c alone but still advances p, so
            // the loop ends at the end of the data at the latest.
            if (b >= 0x80) {
                c += b & 0x7F;
            } else if (b >= 0x40) {
                if (p >= len)
                    return false;
                const std::uint8_t v = data[p++];
                const std::uint32_t n = b - 0x40u;
                // c + n may pass the row's end, so the fill is cut there; the larger c then ends
                // the row.
                std::fill(row + c, row + std::min(c + n, f.w), v);
                c += n;
            } else {
                // Bytes past the row's width are stepped over unread.
                const std::uint32_t keep = std::min<std::uint32_t>(b, f.w - c);
                if (p + keep > len)
                    return false;
                std::copy_n(data.data() + p, keep, row + c);
                p += b;
                c += b;
            }
        }
    }
    return true;
}

// Expects f.runs to be empty. A row 0 5 5 0 7 gives the runs {1, 2} and {4, 1}. Both fields fit a
// byte because parse reads the frame width from a single byte.
void find_opaque_runs(GrpFrame& f) {
    f.row_runs.assign(f.h + 1, 0);
    for (std::uint32_t j = 0; j < f.h; ++j) {
        const std::uint8_t* row = f.pixels.data() + static_cast<std::size_t>(j) * f.w;
        std::uint32_t c = 0;
        while (c < f.w) {
            while (c < f.w && row[c] == 0)
                ++c;
            const std::uint32_t start = c;
            while (c < f.w && row[c] != 0)
                ++c;
            if (c > start)
                f.runs.push_back({static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(c - start)});
        }
        // Written for blank rows too: two equal neighbouring entries mean that the row has no
        // runs.
        f.row_runs[j + 1] = static_cast<std::uint32_t>(f.runs.size());
    }
}

// Colour lookup of one opaque run; mirrored runs read src backwards.
void lut_run_plain(std::uint32_t* __restrict dst, const std::uint8_t* __restrict src, std::size_t n,
                   const std::uint32_t* __restrict lut, bool back) {
    if (back) {
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = lut[*(src - i)];
    } else {
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = lut[src[i]];
    }
}

#if defined(__x86_64__)
// Sixteen pixels a step without a gather: the table sits in sixteen registers, two-register
// permutes look up the low five index bits and mask blends pick by the high three. A run's last
// step may overlap the one before; it writes the same colours again.
__attribute__((target("avx512f"))) void lut_run_avx512(std::uint32_t* __restrict dst,
                                                       const std::uint8_t* __restrict src, std::size_t n,
                                                       const std::uint32_t* __restrict lut, bool back) {
    // The overlapping last step starts at n - 16, which would wrap for a shorter run.
    if (n < 16) {
        lut_run_plain(dst, src, n, lut, back);
        return;
    }
    __m512i t[16];
    for (int k = 0; k < 16; ++k)
        t[k] = _mm512_loadu_si512(lut + 16 * k);
    // _mm_set_epi8 lists the highest byte first, so this mask puts byte 15 in place 0 and reverses
    // the order.
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i bit5 = _mm512_set1_epi32(32);
    const __m512i bit6 = _mm512_set1_epi32(64);
    const __m512i bit7 = _mm512_set1_epi32(128);
    for (std::size_t i = 0;; i += 16) {
        // With n = 40 the steps start at 0, 16 and 24; the last one covers 24..39 and stays inside
        // the run.
        if (i + 16 > n)
            i = n - 16;
        // Mirrored, pixel i comes from src - i, so the load begins 15 bytes lower and is then
        // reversed.
        const __m128i b = back ? _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src - i - 15)), reverse)
                               : _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m512i idx = _mm512_maskz_cvtepu8_epi32(0xFFFF, b);
        const __mmask16 m5 = _mm512_test_epi32_mask(idx, bit5);
        const __mmask16 m6 = _mm512_test_epi32_mask(idx, bit6);
        const __mmask16 m7 = _mm512_test_epi32_mask(idx, bit7);
        __m512i q[4];
        // q[k] is the answer if the index lies in 64k .. 64k + 63. Index 200 is 128 + 64 + 8: bits
        // 7 and 6 pick q[3], bit 5 is clear, and entry 8 of t[12] is lut[200].
        for (int k = 0; k < 4; ++k)
            q[k] = _mm512_mask_blend_epi32(m5, _mm512_permutex2var_epi32(t[4 * k], idx, t[4 * k + 1]),
                                           _mm512_permutex2var_epi32(t[4 * k + 2], idx, t[4 * k + 3]));
        const __m512i c = _mm512_mask_blend_epi32(m7, _mm512_mask_blend_epi32(m6, q[0], q[1]),
                                                  _mm512_mask_blend_epi32(m6, q[2], q[3]));
        _mm512_storeu_si512(dst + i, c);
        if (i + 16 >= n)
            break;
    }
}
#endif

using LutRun = void (*)(std::uint32_t*, const std::uint8_t*, std::size_t, const std::uint32_t*, bool);

// The check happens at run time because lut_run_avx512 is built for AVX-512 on its own, whatever
// the rest of the program targets.
LutRun pick_lut_run() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f"))
        return lut_run_avx512;
#endif
    return lut_run_plain;
}

// Set once during static initialisation, so drawing through it has to come after that.
const LutRun lut_run = pick_lut_run();

// Per channel min(255, d + add); add's channels are at most 191, so sums stay below 512.
std::uint32_t add_saturate(std::uint32_t d, std::uint32_t add) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Adding channel by channel keeps a carry out of the neighbouring one: 200 + 100 becomes
        // 255 and does not spill upwards.
        const std::uint32_t s = ((d >> shift) & 0xFF) + ((add >> shift) & 0xFF);
        out |= std::min<std::uint32_t>(s, 255) << shift;
    }
    return out;
}

}  // namespace

std::optional<Grp> Grp::parse(ByteSpan bytes) {
    ByteReader r(bytes);
    const auto count = r.u16le();
    const auto w = r.u16le();
    const auto h = r.u16le();
    if (!count || !w || !h || *count == 0 || *count > MAX_FRAMES || *w == 0 || *h == 0)
        return std::nullopt;
    Grp grp;
    grp.width = *w;
    grp.height = *h;
    grp.frames.resize(*count);
    for (std::size_t i = 0; i < *count; ++i) {
        GrpFrame& f = grp.frames[i];
        const auto fx = r.u8();
        const auto fy = r.u8();
        const auto fw = r.u8();
        const auto fh = r.u8();
        const auto table = r.u32le();
        // If one of the single-byte reads ran out of data, four more bytes are missing as well, so
        // this test covers the whole record.
        if (!table)
            return std::nullopt;
        f.x = *fx;
        f.y = *fy;
        // A table offset past the end leaves an empty frame, while one inside the data whose rows
        // run out rejects the whole sheet.
        if (*fw == 0 || *fh == 0 || *table >= bytes.size())
            continue;  // an empty frame keeps only its offsets
        f.w = *fw;
        f.h = *fh;
        f.pixels.assign(static_cast<std::size_t>(f.w) * f.h, 0);
        if (!decode_rows(bytes, *table, f))
            return std::nullopt;
        find_opaque_runs(f);
    }
    return grp;
}

std::optional<RemapTable> RemapTable::from_pcx(ByteSpan bytes) {
    // Only a picture exactly 256 wide is a table; the decoder already dropped the line padding.
    auto pcx = decode_pcx8(bytes);
    if (!pcx || pcx->width != 256)
        return std::nullopt;
    RemapTable t;
    t.rows = pcx->height;
    t.table = std::move(pcx->pixels);
    t.palette = pcx->palette;
    return t;
}

// The memo holds answers for the current palette, so changing the palette of a used table requires
// clearing it. The method is const but writes the memo, so calls on one table must not run at the
// same time.
std::uint8_t RemapTable::nearest(std::uint32_t colour) const {
    colour &= 0xFFFFFF;
    if (const auto it = memo.find(colour); it != memo.end())
        return it->second;
    const int r = static_cast<int>((colour >> 16) & 0xFF);
    const int g = static_cast<int>((colour >> 8) & 0xFF);
    const int b = static_cast<int>(colour & 0xFF);
    std::uint8_t best = 0;
    int best_d = std::numeric_limits<int>::max();
    for (int i = 0; i < 256; ++i) {
        const int dr = r - static_cast<int>((palette[i] >> 16) & 0xFF);
        const int dg = g - static_cast<int>((palette[i] >> 8) & 0xFF);
        const int db = b - static_cast<int>(palette[i] & 0xFF);
        const int d = dr * dr + dg * dg + db * db;
        if (d < best_d) {  // strict: ties keep the lower index
            best_d = d;
            best = static_cast<std::uint8_t>(i);
        }
    }
    // Emptied before the insert, so the memo holds at most 65536 colours; best is a local and
    // survives the clear.
    if (memo.size() >= MEMO_LIMIT)
        memo.clear();
    memo.emplace(colour, best);
    return best;
}

void draw_grp_posed(Framebuffer& fb, const Grp& grp, std::size_t frame, const Palette& palette,
                    std::int32_t x, std::int32_t y, bool mirrored, GrpPaint paint) {
    if (paint.kind == GrpPaint::Glow) {
        // The added value for each clamped sprite value g = 1..48.
        std::array<std::uint32_t, 49> add{};
        for (std::uint32_t g = 1; g <= 48; ++g) {
            std::uint32_t packed = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const std::uint32_t t = (paint.colour >> shift) & 0xFF;
                // Multiplying by 10923 and shifting by 19 divides by 48, blending from white at
                // low g to the paint colour at 48. The next line scales by g / 64. For t = 100 and
                // g = 24, base is 177 and the added value 66; at g = 48 a channel of 255 gives
                // 191, the bound add_saturate relies on.
                const std::uint32_t base = ((255 * (48 - g) + t * g) * 10923) >> 19;
                packed |= ((base * g) >> 6) << shift;
            }
            add[g] = packed;
        }
        grp_detail::walk_frame(fb, grp, frame, x, y, mirrored,
                               [&](std::uint32_t* dst, const std::uint8_t* src, std::size_t n, bool back) {
                                   for (std::size_t i = 0; i < n; ++i) {
                                       const std::uint8_t v = back ? *(src - i) : src[i];
                                       dst[i] = add_saturate(dst[i], add[std::min<std::uint8_t>(v, 48)]);
                                   }
                               });
        return;
    }

    // A copy, so the team colours put into entries 8..15 do not reach the caller's palette.
    std::array<std::uint32_t, 256> lut = palette;
    if (paint.kind == GrpPaint::Team) {
        const team_colors::Ramps* ramps = team_colors::TEAM_RAMPS.get();
        for (unsigned v = 8; v <= 15; ++v)
            lut[v] = team_colors::team_colour(paint.colour, v, ramps);
    }
    grp_detail::walk_frame(fb, grp, frame, x, y, mirrored,
                           [&](std::uint32_t* dst, const std::uint8_t* src, std::size_t n, bool back) {
                               lut_run(dst, src, n, lut.data(), back);
                           });
}

void draw_grp_remapped(Framebuffer& fb, const Grp& grp, std::size_t frame, std::int32_t x,
                       std::int32_t y, bool mirrored, const RemapTable& remap) {
    // Keeps row * 256 + near inside the table. Without the zero test, last_row would wrap to the
    // largest unsigned value.
    if (remap.rows == 0 || remap.table.size() < static_cast<std::size_t>(remap.rows) * 256)
        return;
    const std::uint32_t last_row = remap.rows - 1;
    grp_detail::walk_frame(fb, grp, frame, x, y, mirrored,
                           [&](std::uint32_t* dst, const std::uint8_t* src, std::size_t n, bool back) {
                               for (std::size_t i = 0; i < n; ++i) {
                                   const std::uint8_t v = back ? *(src - i) : src[i];
                                   // Value 1 uses row 0, and values above the row count share the
                                   // last row: with 40 rows, 200 uses row 39.
                                   const std::uint32_t row = std::min<std::uint32_t>(v - 1u, last_row);
                                   // Reads the pixel before it is replaced, so drawing twice on
                                   // one spot remaps the first result again.
                                   const std::uint8_t near = remap.nearest(dst[i]);
                                   dst[i] = remap.palette[remap.table[row * 256u + near]];
                               }
                           });
}

}  // namespace vornakel::render
