/*
 * Reads TrueType and OpenType font bytes in place. Face::parse walks the table directory and keeps
 * views and offsets into the caller's bytes, so those must outlive the Face; the const queries
 * lean on the sizes it checked. Table reads are bounded and give nothing past the end, so a
 * cut-short table makes a query fail or fall back to 0. Face::glyph_id turns a character into the
 * glyph index that the metric and outline queries take. Face::outline first gathers a glyph's
 * points through the recursive Face::collect, then replays them to a sink as moves, lines and
 * quadratics.
 */
#include "text/sfnt.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vornakel::text::sfnt {

namespace {

// Packs four characters in file order, so the result compares directly with a big-endian u32:
// 'head' gives 0x68656164. Going through uint8_t keeps a negative char from spreading its sign
// over the other bytes.
constexpr std::uint32_t tag(char a, char b, char c, char d) {
    return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16) |
           (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}

// Bounded big-endian reads at an offset; nothing when they would pass the end.
std::optional<std::uint16_t> u16_at(ByteSpan s, std::size_t off) {
    ByteReader r(s);
    if (!r.seek(off))
        return std::nullopt;
    auto v = r.u16be();
    return v ? std::optional<std::uint16_t>(*v) : std::nullopt;
}

// Reinterprets the same 16 bits as two's complement: 0xFFFE becomes -2.
std::optional<std::int16_t> i16_at(ByteSpan s, std::size_t off) {
    auto v = u16_at(s, off);
    return v ? std::optional<std::int16_t>(static_cast<std::int16_t>(*v)) : std::nullopt;
}

std::optional<std::uint32_t> u32_at(ByteSpan s, std::size_t off) {
    ByteReader r(s);
    if (!r.seek(off))
        return std::nullopt;
    auto v = r.u32be();
    return v ? std::optional<std::uint32_t>(*v) : std::nullopt;
}

// The length is compared with what remains after off, not added to it, so huge values cannot wrap:
// with 100 bytes, off 90 and len 20 fail because 20 > 10. An offset equal to the size with length
// 0 gives an empty span.
std::optional<ByteSpan> sub(ByteSpan s, std::uint64_t off, std::uint64_t len) {
    if (off > s.size() || len > s.size() - off)
        return std::nullopt;
    return s.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(len));
}

// Platform 0 is Unicode; platform 3 is Windows, where encoding 1 covers the Basic Multilingual
// Plane and 10 the full range. Other maps are keyed by other codes, so a char32_t cannot be looked
// up in them.
bool is_unicode_map(std::uint16_t platform, std::uint16_t encoding) {
    return platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
}

// Glyph lookup in one character-map subtable starting at `off` in the font bytes.
std::optional<std::uint16_t> cmap_lookup(ByteSpan data, std::uint32_t off, char32_t c) {
    auto format = u16_at(data, off);
    if (!format)
        return std::nullopt;
    // Glyph 0 is the missing glyph, so each format reports it as nothing; Face::glyph_id can then
    // go on to the next map. An unhandled format does the same.
    switch (*format) {
    case 0: {
        if (c > 0xFF)
            return std::nullopt;
        ByteReader r(data);
        // Six header bytes, then one glyph byte per character code.
        if (!r.seek(std::size_t(off) + 6 + c))
            return std::nullopt;
        auto g = r.u8();
        if (!g || *g == 0)
            return std::nullopt;
        return std::uint16_t(*g);
    }
    case 4: {
        if (c > 0xFFFF)
            return std::nullopt;
        auto seg_x2 = u16_at(data, std::size_t(off) + 6);
        if (!seg_x2 || *seg_x2 < 2)
            return std::nullopt;
        // Four parallel arrays of segs words follow the 14-byte header, with a padding word after
        // the end codes. For off 0 and 3 segments they begin at 14, 22, 28 and 34.
        const std::size_t segs = *seg_x2 / 2;
        const std::size_t ends = std::size_t(off) + 14;
        const std::size_t starts = ends + 2 * segs + 2;
        const std::size_t deltas = starts + 2 * segs;
        const std::size_t ranges = deltas + 2 * segs;
        // First segment whose end code is at least c.
        std::size_t lo = 0, hi = segs;
        // Relies on the end codes being in ascending order.
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            auto end = u16_at(data, ends + 2 * mid);
            if (!end)
                return std::nullopt;
            if (*end < c)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == segs)
            return std::nullopt;
        auto start = u16_at(data, starts + 2 * lo);
        auto delta = u16_at(data, deltas + 2 * lo);
        auto range = u16_at(data, ranges + 2 * lo);
        // The search looked at end codes only, so c may lie in the gap before the segment found.
        // With segments ending at 0x7E and 0xFF, the second starting at 0xA0, 0x85 finds the
        // second and is rejected here.
        if (!start || !delta || !range || c < *start)
            return std::nullopt;
        std::uint16_t g;
        if (*range == 0) {
            // The sum is meant to wrap modulo 65536, which is how negative deltas work: 0x41 +
            // 0xFFE3 gives glyph 0x24.
            g = static_cast<std::uint16_t>(c + *delta);
        } else {
            // The range value is a byte distance from its own position in the file. A range word
            // at 40 holding 4, for a character 2 past the start, reads the glyph at 40 + 4 + 4 =
            // 48.
            auto raw = u16_at(data, ranges + 2 * lo + *range + 2 * (c - *start));
            // A stored 0 must be caught before the delta is added, or it would turn into some
            // other glyph's index.
            if (!raw || *raw == 0)
                return std::nullopt;
            g = static_cast<std::uint16_t>(*raw + *delta);
        }
        if (g == 0)
            return std::nullopt;
        return g;
    }
    case 6: {
        auto first = u16_at(data, std::size_t(off) + 6);
        auto count = u16_at(data, std::size_t(off) + 8);
        // c < *first has to be tested first, because the unsigned subtraction after it would wrap.
        if (!first || !count || c < *first || c - *first >= *count)
            return std::nullopt;
        auto g = u16_at(data, std::size_t(off) + 10 + 2 * (c - *first));
        if (!g || *g == 0)
            return std::nullopt;
        return *g;
    }
    case 12: {
        auto groups = u32_at(data, std::size_t(off) + 12);
        if (!groups)
            return std::nullopt;
        const std::uint64_t base = std::uint64_t(off) + 16;
        // Checks once that all 12-byte groups fit. The product is taken in 64 bits, and the min
        // stops the subtraction from wrapping when base lies past the end.
        if (std::uint64_t(*groups) * 12 > data.size() - std::min<std::uint64_t>(base, data.size()))
            return std::nullopt;
        std::size_t lo = 0, hi = *groups;
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            const std::size_t at = static_cast<std::size_t>(base + 12 * std::uint64_t(mid));
            auto start = u32_at(data, at);
            auto end = u32_at(data, at + 4);
            auto glyph = u32_at(data, at + 8);
            if (!start || !end || !glyph)
                return std::nullopt;
            if (c < *start) {
                hi = mid;
            } else if (c > *end) {
                lo = mid + 1;
            } else {
                // Characters in a group map to consecutive glyphs: start 0x1F600 with glyph 500
                // sends 0x1F603 to 503. The 64-bit sum cannot wrap before the 16-bit limit is
                // tested.
                const std::uint64_t g = std::uint64_t(*glyph) + (c - *start);
                if (g == 0 || g > 0xFFFF)
                    return std::nullopt;
                return static_cast<std::uint16_t>(g);
            }
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Guards against composite glyphs that nest or repeat without end.
constexpr int MAX_COMPONENT_DEPTH = 8;
// A total for one outline over all its components, tested before a glyph's flag and coordinate
// arrays are allocated.
constexpr std::size_t MAX_POINTS = 1 << 18;
// Bounds the work where the depth limit does not: a few levels that each name many children
// multiply quickly.
constexpr std::size_t MAX_COMPONENTS = 1024;

// A contour point after its component transforms, in font units. Points with on == false are
// control points of quadratic curves.
struct Point {
    float x, y;
    bool on;
};

}  // namespace

// Shared by the whole recursion of Face::collect: each simple glyph appends to it, so ends index
// the combined point list, not a single component's.
struct Face::Contours {
    std::vector<Point> points;
    std::vector<std::size_t> ends;  // one past the last point of each contour
    // Counts each glyph visited, the outermost included.
    std::size_t components = 0;
};

// Only head, hhea and maxp are required. Without loca or glyf the Face still parses, but outline
// gives nothing; without hmtx, advance gives 0.
std::optional<Face> Face::parse(ByteSpan data) {
    auto version = u32_at(data, 0);
    if (!version)
        return std::nullopt;
    std::size_t dir = 0;
    // A collection begins with its own header; the word at 12 is the offset of the first face's
    // directory. Table offsets inside that directory still count from the start of the file, so
    // the loop below cuts tables from data and not from dir.
    if (*version == tag('t', 't', 'c', 'f')) {
        auto count = u32_at(data, 8);
        auto first = u32_at(data, 12);
        if (!count || *count == 0 || !first)
            return std::nullopt;
        dir = *first;
        version = u32_at(data, dir);
        if (!version)
            return std::nullopt;
    }
    if (*version != 0x00010000 && *version != tag('O', 'T', 'T', 'O') && *version != tag('t', 'r', 'u', 'e'))
        return std::nullopt;
    auto tables = u16_at(data, dir + 4);
    if (!tables)
        return std::nullopt;

    Face f;
    f.data_ = data;
    ByteSpan cmap;
    ByteSpan maxp;
    bool have_head = false, have_hhea = false, have_maxp = false, have_cmap = false;
    for (std::size_t i = 0; i < *tables; ++i) {
        // Records are 16 bytes after a 12-byte header, with the offset at 8 and the length at 12.
        // If a tag occurs twice, the later record whose table fits wins.
        const std::size_t rec = dir + 12 + 16 * i;
        auto t = u32_at(data, rec);
        auto off = u32_at(data, rec + 8);
        auto len = u32_at(data, rec + 12);
        if (!t || !off || !len)
            return std::nullopt;
        auto span = sub(data, *off, *len);
        if (!span)
            continue;  // a table outside the file counts as missing
        switch (*t) {
        case tag('h', 'e', 'a', 'd'): f.head_ = *span; have_head = true; break;
        case tag('h', 'h', 'e', 'a'): f.hhea_ = *span; have_hhea = true; break;
        case tag('m', 'a', 'x', 'p'): maxp = *span; have_maxp = true; break;
        case tag('h', 'm', 't', 'x'): f.hmtx_ = *span; break;
        case tag('l', 'o', 'c', 'a'): f.loca_ = *span; break;
        case tag('g', 'l', 'y', 'f'): f.glyf_ = *span; break;
        case tag('k', 'e', 'r', 'n'): f.kern_ = *span; break;
        case tag('c', 'm', 'a', 'p'): cmap = *span; have_cmap = true; break;
        case tag('O', 'S', '/', '2'): f.os2_ = *span; f.has_os2_ = true; break;
        case tag('C', 'F', 'F', ' '):
        case tag('C', 'F', 'F', '2'): f.has_cff_ = true; break;
        default: break;
        }
    }
    // These sizes are what make the unchecked dereferences of head_ and hhea_ reads valid, here
    // and in line_metrics. Lowering them would break both.
    if (!have_head || !have_hhea || !have_maxp || f.head_.size() < 54 || f.hhea_.size() < 36)
        return std::nullopt;
    f.units_per_em_ = *u16_at(f.head_, 18);
    if (f.units_per_em_ < 16 || f.units_per_em_ > 16384)
        return std::nullopt;
    // Zero means loca holds 16-bit halved offsets, anything else 32-bit byte offsets; collect
    // reads it accordingly.
    f.long_loca_ = *i16_at(f.head_, 50) != 0;
    auto glyphs = u16_at(maxp, 4);
    if (!glyphs || *glyphs == 0)
        return std::nullopt;
    f.glyph_count_ = *glyphs;
    f.h_metrics_ = *u16_at(f.hhea_, 34);

    if (have_cmap) {
        // cmap_lookup takes offsets from the start of the font, while the records count from the
        // start of the cmap table, so the table's own position is added.
        const std::size_t cmap_base = static_cast<std::size_t>(cmap.data() - data.data());
        auto records = u16_at(cmap, 2).value_or(0);
        // Keeps usable maps in record order, which is also their priority in glyph_id, until
        // cmaps_ is full.
        for (std::size_t i = 0; i < records && f.cmap_count_ < f.cmaps_.size(); ++i) {
            auto platform = u16_at(cmap, 4 + 8 * i);
            auto encoding = u16_at(cmap, 6 + 8 * i);
            auto off = u32_at(cmap, 8 + 8 * i);
            if (!platform || !encoding || !off)
                break;
            if (!is_unicode_map(*platform, *encoding) || *off >= cmap.size())
                continue;
            f.cmaps_[f.cmap_count_++] = static_cast<std::uint32_t>(cmap_base + *off);
        }
    }
    return f;
}

// The first map that gives a non-zero glyph wins, so a character absent from one map can still
// come from a later one.
std::optional<std::uint16_t> Face::glyph_id(char32_t c) const {
    for (std::size_t i = 0; i < cmap_count_; ++i)
        if (auto g = cmap_lookup(data_, cmaps_[i], c))
            return g;
    return std::nullopt;
}

std::uint16_t Face::advance(std::uint16_t glyph) const {
    if (glyph >= glyph_count_ || h_metrics_ == 0)
        return 0;
    // hmtx holds 4-byte entries for the first h_metrics_ glyphs, and the rest share the last
    // entry's advance. With 3 entries, glyph 10 reads entry 2 at byte 8.
    const std::size_t i = std::min<std::size_t>(glyph, h_metrics_ - 1);
    return u16_at(hmtx_, 4 * i).value_or(0);
}

// Appends the glyph's points to out after applying m, where x' = m[0]x + m[2]y + m[4] and y' =
// m[1]x + m[3]y + m[5]. On false, out may hold part of a glyph, so the caller has to discard it.
bool Face::collect(std::uint16_t glyph, const std::array<float, 6>& m, int depth, Contours& out) const {
    if (glyph >= glyph_count_ || depth > MAX_COMPONENT_DEPTH || ++out.components > MAX_COMPONENTS)
        return false;
    std::optional<std::uint32_t> start, end;
    if (long_loca_) {
        start = u32_at(loca_, 4 * std::size_t(glyph));
        end = u32_at(loca_, 4 * std::size_t(glyph) + 4);
    } else {
        auto a = u16_at(loca_, 2 * std::size_t(glyph));
        auto b = u16_at(loca_, 2 * std::size_t(glyph) + 2);
        if (a && b) {
            // The short form stores half the byte offset: 150 means byte 300.
            start = std::uint32_t(*a) * 2;
            end = std::uint32_t(*b) * 2;
        }
    }
    if (!start || !end)
        return false;
    // A glyph ends where the next one starts. Taking a backwards pair as empty also keeps the
    // length below from wrapping.
    if (*start >= *end)
        return true;  // an empty glyph, such as a space
    auto body = sub(glyf_, *start, std::uint64_t(*end) - *start);
    if (!body)
        return false;
    ByteReader r(*body);
    auto contours = r.u16be();
    // Skips the stored bounding box; outline works out its own from the points, which also fits
    // transformed components.
    if (!contours || !r.skip(8))
        return false;
    // A negative count marks a composite glyph.
    const auto n_contours = static_cast<std::int16_t>(*contours);

    if (n_contours >= 0) {
        std::vector<std::size_t> ends;
        ends.reserve(static_cast<std::size_t>(n_contours));
        std::size_t points = 0;
        for (int i = 0; i < n_contours; ++i) {
            auto e = r.u16be();
            if (!e)
                return false;
            // The file gives the index of each contour's last point, so stored 3 and 7 become ends
            // 4 and 8. An end that goes backwards fails; a repeated one passes here and is dropped
            // when ends are copied to out.
            const std::size_t next = std::size_t(*e) + 1;
            if (next < points)
                return false;
            points = next;
            ends.push_back(points);
        }
        if (points == 0)
            return true;
        if (out.points.size() + points > MAX_POINTS)
            return false;
        auto instructions = r.u16be();
        // Hinting instructions sit between the contour ends and the flags and are stepped over.
        if (!instructions || !r.skip(*instructions))
            return false;
        std::vector<std::uint8_t> flags;
        flags.reserve(points);
        while (flags.size() < points) {
            auto fl = r.u8();
            if (!fl)
                return false;
            flags.push_back(*fl);
            // Bit 0x08 says a repeat count follows: flag 0x09 then 3 stands for four points. The
            // loop also stops at points, so an overlong count cannot push flags past the size of
            // the coordinate arrays.
            if (*fl & 0x08) {
                auto repeat = r.u8();
                if (!repeat)
                    return false;
                for (unsigned k = 0; k < *repeat && flags.size() < points; ++k)
                    flags.push_back(*fl);
            }
        }
        std::vector<std::int32_t> xs(points), ys(points);
        // All x deltas come before all y deltas, so the reader must pass over the points twice, in
        // this order.
        for (int axis = 0; axis < 2; ++axis) {
            const std::uint8_t short_bit = axis == 0 ? 0x02 : 0x04;
            const std::uint8_t same_bit = axis == 0 ? 0x10 : 0x20;
            auto& v = axis == 0 ? xs : ys;
            std::int32_t acc = 0;
            for (std::size_t i = 0; i < points; ++i) {
                // The meaning of same_bit depends on short_bit. With a one-byte delta it is the
                // sign, so 5 without it means -5. Without short_bit, a set same_bit means the
                // coordinate repeats and no bytes are stored, and a clear one means a signed
                // 16-bit delta follows.
                if (flags[i] & short_bit) {
                    auto d = r.u8();
                    if (!d)
                        return false;
                    acc += (flags[i] & same_bit) ? std::int32_t(*d) : -std::int32_t(*d);
                } else if (!(flags[i] & same_bit)) {
                    auto d = r.u16be();
                    if (!d)
                        return false;
                    acc += static_cast<std::int16_t>(*d);
                }
                v[i] = acc;
            }
        }
        // Ends are local to this glyph and are shifted by the points already gathered: with base
        // 8, a local end of 4 becomes 12.
        const std::size_t base = out.points.size();
        for (std::size_t i = 0; i < points; ++i) {
            const float x = float(xs[i]), y = float(ys[i]);
            out.points.push_back({m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5], (flags[i] & 1) != 0});
        }
        for (std::size_t e : ends)
            if (out.ends.empty() || base + e != out.ends.back())
                out.ends.push_back(base + e);
        return true;
    }

    // A composite: components placed with their own transforms.
    for (;;) {
        auto flags = r.u16be();
        auto child = r.u16be();
        if (!flags || !child)
            return false;
        float dx = 0, dy = 0;
        // Bit 0x0001 selects 16-bit arguments over 8-bit ones, and 0x0002 says they are an x, y
        // offset. Both must be read in either case, since the transform follows them.
        if (*flags & 0x0001) {
            auto a = r.u16be();
            auto b = r.u16be();
            if (!a || !b)
                return false;
            if (*flags & 0x0002) {
                dx = static_cast<std::int16_t>(*a);
                dy = static_cast<std::int16_t>(*b);
            }
        } else {
            auto a = r.u8();
            auto b = r.u8();
            if (!a || !b)
                return false;
            if (*flags & 0x0002) {
                dx = static_cast<std::int8_t>(*a);
                dy = static_cast<std::int8_t>(*b);
            }
        }
        auto f2dot14 = [&]() -> std::optional<float> {
            auto v = r.u16be();
            if (!v)
                return std::nullopt;
            // Signed fixed point with 14 fraction bits: 0x4000 is 1.0, 0x2000 is 0.5 and 0xC000 is
            // -1.0.
            return float(static_cast<std::int16_t>(*v)) / 16384.0f;
        };
        float a = 1, b = 0, c = 0, d = 1;
        // At most one transform form is read: a single scale, separate x and y scales, or a full
        // 2x2 matrix. With none of the bits set the identity stays.
        if (*flags & 0x0008) {
            auto s = f2dot14();
            if (!s)
                return false;
            a = d = *s;
        } else if (*flags & 0x0040) {
            auto sx = f2dot14();
            auto sy = f2dot14();
            if (!sx || !sy)
                return false;
            a = *sx;
            d = *sy;
        } else if (*flags & 0x0080) {
            auto s0 = f2dot14();
            auto s1 = f2dot14();
            auto s2 = f2dot14();
            auto s3 = f2dot14();
            if (!s0 || !s1 || !s2 || !s3)
                return false;
            a = *s0;
            b = *s1;
            c = *s2;
            d = *s3;
        }
        // Child transform followed by the parent's.
        const std::array<float, 6> cm = {
            m[0] * a + m[2] * b, m[1] * a + m[3] * b,
            m[0] * c + m[2] * d, m[1] * c + m[3] * d,
            m[0] * dx + m[2] * dy + m[4], m[1] * dx + m[3] * dy + m[5],
        };
        // cm scales the child's offset by the parent's matrix but not by the child's own: under a
        // parent scale of 0.5, an offset of 100 moves the child by 50.
        if (!collect(*child, cm, depth + 1, out))
            return false;
        // Bit 0x0020 announces another component record straight after this one.
        if (!(*flags & 0x0020))
            return true;
    }
}

// The sink is called only after collect has succeeded, so a broken glyph never leaves half an
// outline in it. A glyph without points, such as a space, also gives nothing.
std::optional<GlyphBox> Face::outline(std::uint16_t glyph, OutlineSink& sink) const {
    Contours c;
    if (!collect(glyph, {1, 0, 0, 1, 0, 0}, 0, c) || c.points.empty())
        return std::nullopt;

    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    // Control points count too, so the box can be larger than the curve itself but never cuts it.
    for (const Point& p : c.points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Transforms can carry points outside the 16-bit range, and casting such a float would be
    // undefined, hence the clamp first.
    auto to16 = [](float v) {
        return static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    };
    // Rounds outwards so the box still holds the points: 10.4 to 20.2 becomes 10 to 21.
    const GlyphBox box{to16(std::floor(x0)), to16(std::floor(y0)), to16(std::ceil(x1)), to16(std::ceil(y1))};

    // TrueType leaves out the on-curve point halfway between two neighbouring control points; this
    // restores it.
    auto mid = [](const Point& a, const Point& b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2, true}; };
    std::size_t begin = 0;
    for (std::size_t end : c.ends) {
        const std::size_t n = end - begin;
        const Point* p = c.points.data() + begin;
        begin = end;
        if (n == 0)
            continue;
        // Start on an on-curve point: the first, else the last, else between them.
        Point start;
        // The loop covers [first, last), which leaves out whichever real point serves as the
        // start, so it is not drawn twice.
        std::size_t first = 0, last = n;
        if (p[0].on) {
            start = p[0];
            first = 1;
        } else if (p[n - 1].on) {
            start = p[n - 1];
            last = n - 1;
        } else {
            start = mid(p[0], p[n - 1]);
        }
        sink.move_to(start.x, start.y);
        // The control point still waiting for its curve's end. For on P, off A, off B, on Q the
        // sink gets a quadratic from P by A to the middle of A and B, then one by B to Q.
        std::optional<Point> ctrl;
        for (std::size_t i = first; i < last; ++i) {
            if (p[i].on) {
                if (ctrl)
                    sink.quad_to(ctrl->x, ctrl->y, p[i].x, p[i].y);
                else
                    sink.line_to(p[i].x, p[i].y);
                ctrl.reset();
            } else {
                if (ctrl) {
                    const Point m2 = mid(*ctrl, p[i]);
                    sink.quad_to(ctrl->x, ctrl->y, m2.x, m2.y);
                }
                ctrl = p[i];
            }
        }
        // A control point left over bends the contour back to its start. Otherwise the closing
        // edge is straight and is left to close(), which Flatten turns into a segment.
        if (ctrl)
            sink.quad_to(ctrl->x, ctrl->y, start.x, start.y);
        sink.close();
    }
    return box;
}

namespace {

// Lets bounding_box reuse outline, so both agree on the box and on which glyphs have none.
struct NullSink final : OutlineSink {
    void move_to(float, float) override {}
    void line_to(float, float) override {}
    void quad_to(float, float, float, float) override {}
    void curve_to(float, float, float, float, float, float) override {}
    void close() override {}
};

}  // namespace

std::optional<GlyphBox> Face::bounding_box(std::uint16_t glyph) const {
    NullSink sink;
    return outline(glyph, sink);
}

// Goes through the subtables in order and returns the first match for the pair, in font units.
// Only horizontal subtables of format 0, a sorted pair list, are searched; others are stepped over
// by their length.
std::optional<std::int16_t> Face::kerning(std::uint16_t left, std::uint16_t right) const {
    auto version = u16_at(kern_, 0);
    if (!version)
        return std::nullopt;
    // Two headers exist: a 16-bit one (version 0) and a 32-bit one (version 1.0).
    if (*version > 1)
        return std::nullopt;
    // Version 1.0 is stored as 0x00010000, so its first 16 bits read as 1.
    const bool wide = *version == 1;
    std::uint32_t count = 0;
    std::size_t off = 0;
    if (wide) {
        auto n = u32_at(kern_, 4);
        if (!n)
            return std::nullopt;
        count = *n;
        off = 8;
    } else {
        auto n = u16_at(kern_, 2);
        if (!n)
            return std::nullopt;
        count = *n;
        off = 4;
    }
    // Laid out like the stored key, left glyph in the high half, so one integer comparison follows
    // the sort order: left 36 and right 57 give 0x00240039.
    const std::uint32_t wanted = (std::uint32_t(left) << 16) | right;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t length = 0;
        std::uint16_t coverage = 0;
        std::size_t header = 0;
        bool horizontal = false;
        std::uint8_t format = 0;
        if (wide) {
            auto len = u32_at(kern_, off);
            auto cov = u16_at(kern_, off + 4);
            if (!len || !cov)
                return std::nullopt;
            length = *len;
            coverage = *cov;
            header = 8;
            // The two headers disagree: here a set top bit means vertical and the format is in the
            // low byte, while in the 16-bit header bit 0 means horizontal and the format is in the
            // high byte.
            horizontal = !(coverage & 0x8000);
            format = static_cast<std::uint8_t>(coverage & 0xFF);
        } else {
            auto len = u16_at(kern_, off + 2);
            auto cov = u16_at(kern_, off + 4);
            if (!len || !cov)
                return std::nullopt;
            length = *len;
            coverage = *cov;
            header = 6;
            horizontal = (coverage & 0x0001) != 0;
            format = static_cast<std::uint8_t>(coverage >> 8);
        }
        // A length below the header size, 0 above all, would leave off at or inside the same
        // subtable for the next round.
        if (length < header)
            return std::nullopt;
        if (horizontal && format == 0) {
            auto pairs = u16_at(kern_, off + header);
            if (!pairs)
                return std::nullopt;
            // Skips the pair count and three search-helper words. Each entry is 6 bytes, a 4-byte
            // key and a signed 2-byte value.
            const std::size_t first = off + header + 8;
            std::size_t lo = 0, hi = *pairs;
            while (lo < hi) {
                const std::size_t mid = (lo + hi) / 2;
                auto key = u32_at(kern_, first + 6 * mid);
                auto value = u16_at(kern_, first + 6 * mid + 4);
                if (!key || !value)
                    break;
                if (*key < wanted)
                    lo = mid + 1;
                else if (*key > wanted)
                    hi = mid;
                else
                    return static_cast<std::int16_t>(*value);
            }
        }
        // The next subtable must start within the table or exactly at its end; the min keeps the
        // subtraction from wrapping.
        if (length > kern_.size() - std::min<std::size_t>(off, kern_.size()))
            return std::nullopt;
        off += static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

LineMetrics Face::line_metrics() const {
    const ByteSpan os2 = has_os2_ ? os2_ : ByteSpan{};
    // Bit 7 of the OS/2 selection flags asks for the typographic values in place of the hhea ones.
    // Without an OS/2 table these reads all give 0, so hhea is used.
    const bool use_typo = (u16_at(os2, 62).value_or(0) & 0x0080) != 0;
    const std::int32_t typo_asc = i16_at(os2, 68).value_or(0);
    const std::int32_t typo_desc = i16_at(os2, 70).value_or(0);
    const std::int32_t typo_gap = i16_at(os2, 72).value_or(0);
    const std::int32_t win_asc = i16_at(os2, 74).value_or(0);
    const std::int32_t win_desc = i16_at(os2, 76).value_or(0);

    LineMetrics m;
    m.ascender = use_typo ? typo_asc : *i16_at(hhea_, 4);
    m.descender = use_typo ? typo_desc : *i16_at(hhea_, 6);
    m.line_gap = use_typo ? typo_gap : *i16_at(hhea_, 8);
    // Zero values fall back to the OS/2 typographic, then the Windows values.
    if (m.ascender == 0)
        m.ascender = typo_asc != 0 ? typo_asc : win_asc;
    // Descenders are negative below the baseline, but the Windows value counts downwards as
    // positive, so 200 becomes -200.
    if (m.descender == 0)
        m.descender = typo_desc != 0 ? typo_desc : -std::abs(win_desc);
    // OS/2 has no Windows line gap, so the typographic one is the only fallback and the result may
    // stay 0.
    if (m.line_gap == 0)
        m.line_gap = typo_gap;
    return m;
}

}  // namespace vornakel::text::sfnt
