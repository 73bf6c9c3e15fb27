// HD terrain loading, megatile pictures, water shimmer and creep edges.
#include "render/hd_terrain.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/files.hpp"
#include "core/pixel_math.hpp"

namespace vornakel::render {

namespace {

// Little-endian: the bytes 10 02 00 00 (hex) give 0x210. Nothing is checked here, so the caller
// must make sure that pos + 4 stays within d, as parse() and is_water() do before they call.
std::uint32_t u32_at(ByteSpan d, std::size_t pos) {
    return static_cast<std::uint32_t>(d[pos]) | (static_cast<std::uint32_t>(d[pos + 1]) << 8) |
           (static_cast<std::uint32_t>(d[pos + 2]) << 16) | (static_cast<std::uint32_t>(d[pos + 3]) << 24);
}

// The HD art is drawn a little darker: each colour channel times 0.91, rounded.
const std::array<std::uint8_t, 256>& dim_table() {
    // Built on the first call and kept from then on. 100 becomes 91 and 255 becomes 232 (232.05
    // rounded).
    static const std::array<std::uint8_t, 256> t = [] {
        std::array<std::uint8_t, 256> r{};
        for (int c = 0; c < 256; ++c) r[c] = static_cast<std::uint8_t>(std::round(c * 0.91));
        return r;
    }();
    return t;
}

// Alpha passes through untouched, because the blit decides from it whether a pixel is skipped,
// copied or blended. Run it once per picture: a second pass would darken the art again.
void dim_pixels(std::vector<std::uint32_t>& px) {
    const auto& t = dim_table();
    for (std::uint32_t& p : px)
        p = (p & 0xFF000000u) | (std::uint32_t{t[(p >> 16) & 0xFF]} << 16) |
            (std::uint32_t{t[(p >> 8) & 0xFF]} << 8) | t[p & 0xFF];
}

// One terrain picture ready to blit, with its top-left corner on the frame, which may be negative.
// It owns nothing: `pixels` stays alive through the keep list in draw(), and `water_pixels` points
// into a scratch buffer and is set only where `water` is still true by then.
struct Placed {
    const std::vector<std::uint32_t>* pixels;
    std::int64_t x, y;
    bool water;
    const std::uint32_t* water_pixels = nullptr;  // the shimmered copy of a water picture
};

// One row of a picture over the frame, four pixels at a time: clear pixels keep the frame's,
// opaque ones replace it, translucent ones blend as blend() does. Returns the pixels done.
std::size_t blit_row_wide(std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
    // Only whole groups of four are done: n = 11 returns 8 and the caller draws the last three.
    // Without SSE2 it returns 0 and the caller draws the whole row.
    std::size_t j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    // s a + d (255 - a) fits 16 bits per channel, and so does x + 1 + (x >> 8).
    const auto mix = [&](__m128i sv, __m128i dv, __m128i av) {
        // Divides by 255 with shifts: s = 200, d = 100, a = 128 gives x = 38300, then (38300 + 1 +
        // 149) >> 8 = 150. The largest x is 65025, whose sum of 65280 still fits an unsigned lane
        // and yields 255.
        const __m128i x = _mm_add_epi16(_mm_mullo_epi16(sv, av), _mm_mullo_epi16(dv, _mm_sub_epi16(full, av)));
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    };
    for (; j + 4 <= n; j += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + j));
        const __m128i a = _mm_srli_epi32(s, 24);
        // Puts each alpha into both 16-bit halves of its lane, so the 32-bit unpacking below
        // yields four equal alphas per pixel, one for each widened channel.
        const __m128i a16 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        const __m128i lo = mix(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a16, a16));
        const __m128i hi = mix(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a16, a16));
        // The alpha bytes went through the mix as well; the mask drops them, so drawn pixels end
        // with a zero top byte.
        const __m128i out = _mm_and_si128(_mm_packus_epi16(lo, hi), rgb);
        // Where alpha is 0 the frame pixel is taken back whole, top byte included.
        const __m128i clear = _mm_cmpeq_epi32(a, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j),
                         _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out)));
    }
#else
    (void)dst;
    (void)src;
    (void)n;
#endif
    return j;
}

struct EdgeTile {
    std::int64_t tx, ty;
    std::int32_t sx, sy;
};

}  // namespace

// A tx past the right border is refused by itself, since ty * width + tx would land in the next
// row; a ty past the bottom shows as an index beyond the grid. The edge pass in draw() relies on
// this when it asks for neighbours of border tiles.
std::uint16_t CreepView::at(std::int64_t tx, std::int64_t ty) const {
    if (!grid || width == 0 || tx < 0 || ty < 0 || tx >= width) return 0;
    const std::uint64_t i = static_cast<std::uint64_t>(ty) * width + static_cast<std::uint64_t>(tx);
    if (i >= grid->size()) return 0;
    const std::uint16_t stored = (*grid)[static_cast<std::size_t>(i)];
    if (stored == 0 || !variants || variants->empty()) return stored;
    // Inside the grid both coordinates are far below 2^31.
    const auto v = variants->find({static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty)});
    // Variant 3 gives 0x13. Tiles without creep have already returned 0, so a variant alone never
    // creates creep.
    return v == variants->end() ? stored : static_cast<std::uint16_t>(v->second | 0x10);
}

const std::array<std::uint8_t, 256>& creep_edge_frame_table() {
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> codes{};
        std::array<bool, 128> seen{};
        for (unsigned m = 0; m < 256; ++m) {
            const auto b = [m](unsigned k) { return ((m >> k) & 1u) != 0; };
            // The bits of m follow DX and DY in draw(): 0 south-east, 1 south, 2 south-west, 3
            // east, 4 west, 5 north-east, 6 north, 7 north-west. A diagonal neighbour counts only
            // together with the north or south neighbour beside it, so creep at a lone corner
            // gives code 0 and no edge.
            const bool c0 = b(4) || (b(6) && b(7));
            const bool c1 = b(6);
            const bool c2 = b(3) || (b(5) && b(6));
            const bool c3 = b(4) || (b(1) && b(2));
            const bool c4 = b(1);
            const bool c5 = b(3) || (b(0) && b(1));
            const bool c6 = (c0 && c5) || (c2 && c3);
            const unsigned code = c0 | (c1 << 1) | (c2 << 2) | (c3 << 3) | (c4 << 4) | (c5 << 5) | (c6 << 6);
            codes[m] = static_cast<std::uint8_t>(code);
            seen[code] = true;
        }
        // Number the codes that occur in ascending order.
        std::array<std::uint8_t, 128> number{};
        std::uint8_t next = 0;
        // No creep around gives code 0 and number 0. Code 1 cannot occur, since c0 brings c1 or c3
        // with it, so creep to the north alone, code 2, gets number 1. These numbers select frames
        // of the creep sheet: a changed rule above can renumber them all.
        for (unsigned c = 0; c < 128; ++c)
            if (seen[c]) number[c] = next++;
        std::array<std::uint8_t, 256> t{};
        for (unsigned m = 0; m < 256; ++m) t[m] = number[codes[m]];
        return t;
    }();
    return table;
}

// A scale of 1.5 gives 48. One of 0.01 would round to 0 and is raised to 1, which keeps draw()
// from dividing by an empty tile area.
std::int32_t hd_tile_size(float scale) { return std::max(round_i32_f64(32.0 * static_cast<double>(scale)), 1); }

// Steps 0 and 8 give 1, step 4 the peak of 1.08 and step 12 the low of 0.92. The remainder is
// taken on the integer, so a large step loses no precision.
double shimmer_factor(bool cycling, std::uint64_t step) {
    if (!cycling) return 1.0;
    return 1.0 + 0.08 * std::sin(2.0 * std::numbers::pi * static_cast<double>(step % 16) / 16.0);
}

std::optional<HdTerrain> HdTerrain::parse(Bytes bytes) {
    if (bytes.size() < 20) return std::nullopt;
    HdTerrain t;
    t.data = std::move(bytes);
    const ByteSpan d = t.data;
    // Records are chained: a 12-byte head with the length in its last four bytes, then the image.
    // The first head is at 8, so the first image starts at 20, and a length of 1000 puts the next
    // head at 1020.
    std::size_t header = 8;
    while (header + 12 <= d.size() && t.entries.size() < HD_MAX_ENTRIES) {
        const std::uint64_t len = u32_at(d, header + 8);
        const std::size_t start = header + 12;
        // The position in `entries` is the number tile() looks up, so reading stops at the first
        // bad record instead of skipping it, and the entries before it are kept.
        if (len < dds::HEADER_SIZE || start + len > d.size()) break;
        if (!std::equal(d.begin() + static_cast<std::ptrdiff_t>(start),
                        d.begin() + static_cast<std::ptrdiff_t>(start + 4), "DDS "))
            break;
        // Offsets instead of pointers, so the entries stay valid when the object and its bytes are
        // moved.
        t.entries.emplace_back(start, static_cast<std::size_t>(len));
        header = start + static_cast<std::size_t>(len);
    }
    if (t.entries.empty()) return std::nullopt;
    return t;
}

std::optional<HdTerrain> HdTerrain::load(const std::filesystem::path& root, std::uint32_t era) {
    const std::filesystem::path base = root / "hd" / "tileset";
    const std::string name(tileset_name(era));
    auto file = read_file(base / (name + ".dds.vr4"), HD_TERRAIN_FILE_CAP);
    if (!file) return std::nullopt;
    auto parsed = parse(std::move(*file));
    if (!parsed) return std::nullopt;
    HdTerrain& t = *parsed;

    auto sheet_bytes = read_file(base / (name + ".dds.grp"), HD_TERRAIN_FILE_CAP);
    auto classic = read_file(base / (name + ".grp"), HD_TERRAIN_FILE_CAP);
    // The creep sheets are optional: without a usable pair the terrain still loads, and draw()
    // leaves out the edges.
    if (sheet_bytes && classic) {
        if (auto sheet = DdsGrp::parse(*sheet_bytes)) {
            const auto byte_or_zero = [&](std::uint64_t pos) -> std::uint8_t {
                return pos < classic->size() ? (*classic)[static_cast<std::size_t>(pos)] : 0;
            };
            for (std::size_t i = 0; i < sheet->frames.size(); ++i) {
                CreepFrame f;
                f.image = std::move(sheet->frames[i]);
                // Each frame has an 8-byte record after a 6-byte head in the classic sheet, so
                // frame 2 reads bytes 22 and 23. Positions past the end read as 0, which aligns
                // the picture left and top.
                f.right_align = byte_or_zero(6 + 8 * std::uint64_t{i});
                f.bottom_align = byte_or_zero(7 + 8 * std::uint64_t{i});
                dim_pixels(f.image.pixels);
                t.creep_frames.push_back(std::move(f));
            }
        }
    }
    return parsed;
}

HdTile HdTerrain::tile(std::uint64_t megatile, std::uint64_t size) const {
    if (size == 0 || size > dds::MAX_SIDE || megatile >= entries.size()) return nullptr;
    // The size is part of the key, so a new window scale makes new entries instead of returning
    // pictures of the wrong size.
    const std::uint64_t key = (megatile << 32) | size;
    if (auto it = tile_cache_.find(key); it != tile_cache_.end()) return it->second;
    const auto [offset, length] = entries[static_cast<std::size_t>(megatile)];
    auto img = dds::parse(ByteSpan(data).subspan(offset, length));
    if (!img) return nullptr;
    auto px = downsample_rgba(img->pixels, img->width, img->height, static_cast<std::uint32_t>(size),
                              static_cast<std::uint32_t>(size));
    dim_pixels(px);
    HdTile shared = std::make_shared<const std::vector<std::uint32_t>>(std::move(px));
    // At size 64 a picture takes 4096 pixels, so the default budget of 2^27 holds 32768 of them.
    // This test comes before the emptying below, else an oversized picture would throw out the
    // whole cache and still not fit.
    if (size * size > tile_cache_budget) return shared;
    // Bounded: a cache that would outgrow its budget is emptied (pictures still in use stay alive).
    if (cached_pixels_ + size * size > tile_cache_budget) {
        tile_cache_.clear();
        cached_pixels_ = 0;
    }
    tile_cache_.emplace(key, shared);
    cached_pixels_ += size * size;
    return shared;
}

bool HdTerrain::is_water(const Tileset& tileset, std::uint32_t megatile) const {
    // The key is the megatile alone, so one HdTerrain must be asked about one tileset only.
    if (auto it = shimmer_cache_.find(megatile); it != shimmer_cache_.end()) return it->second;
    // Water is what the palette cycles.
    const auto ranges = cycle_ranges(tileset.name);
    bool water = false;
    // A megatile is 16 references of 4 bytes, each to a block of 64 palette indices; bit 0 is not
    // part of the block number. A reference of 11 means block 5, bytes 320 to 383 of vr4.
    // References outside the data are skipped, and one cycling index is enough.
    for (std::size_t k = 0; k < 16 && !water && !ranges.empty(); ++k) {
        const std::uint64_t ref_pos = std::uint64_t{megatile} * 64 + 4 * k;
        if (ref_pos + 4 > tileset.vx4ex.size()) continue;
        const std::uint64_t mini = std::uint64_t{u32_at(tileset.vx4ex, static_cast<std::size_t>(ref_pos)) >> 1};
        if (mini * 64 + 64 > tileset.vr4.size()) continue;
        for (std::size_t p = 0; p < 64 && !water; ++p) {
            const std::uint8_t idx = tileset.vr4[static_cast<std::size_t>(mini * 64 + p)];
            for (const CycleRange& r : ranges) water = water || (idx >= r.first && idx <= r.last);
        }
    }
    shimmer_cache_.emplace(megatile, water);
    return water;
}

void HdTerrain::draw(Framebuffer& fb, const Tileset& tileset, const map::Scenario& scenario,
                     std::int32_t camera_x, std::int32_t camera_y, float scale, DdsRect area,
                     const CreepView& creep, bool cycling, std::uint64_t step) const {
    // Written as a negation so that a NaN scale is refused too.
    if (!(scale > 0) || fb.width == 0 || fb.height == 0) return;
    const std::int32_t T = hd_tile_size(scale);
    const std::int64_t view_w = ceil_i32(static_cast<float>(area.w) / scale);
    const std::int64_t view_h = ceil_i32(static_cast<float>(area.h) / scale);
    // The ends are exclusive. With camera_x = 100, a 640 pixel wide area and scale 2 the view is
    // 320 map pixels wide, so tx0 = 3 and tx1 = 420 / 32 + 1 = 14, cut to the map width.
    const std::int64_t tx0 = std::max<std::int64_t>(camera_x / 32, 0);
    const std::int64_t ty0 = std::max<std::int64_t>(camera_y / 32, 0);
    const std::int64_t tx1 = std::min<std::int64_t>((camera_x + view_w) / 32 + 1, scenario.width);
    const std::int64_t ty1 = std::min<std::int64_t>((camera_y + view_h) / 32 + 1, scenario.height);

    std::vector<Placed> placed;
    std::vector<EdgeTile> edges;
    std::vector<HdTile> keep;  // holds the pictures alive should the cache start over mid-frame
    for (std::int64_t ty = ty0; ty < ty1; ++ty) {
        for (std::int64_t tx = tx0; tx < tx1; ++tx) {
            const std::int32_t sx = round_i32_f64(static_cast<double>(32 * tx - camera_x) * scale) + area.x;
            const std::int32_t sy = round_i32_f64(static_cast<double>(32 * ty - camera_y) * scale) + area.y;
            const std::size_t i = static_cast<std::size_t>(ty) * scenario.width + static_cast<std::size_t>(tx);
            if (i >= scenario.tiles.size()) continue;
            std::uint16_t id = scenario.tiles[i];
            if (const std::uint16_t c = creep.at(tx, ty); c != 0) id = c;
            const std::uint32_t mt = tileset.megatile(id);
            if (HdTile pic = tile(mt, static_cast<std::uint64_t>(T))) {
                // The raw pointer is taken before the handle moves into `keep`; moving the handle
                // leaves the pixels where they are.
                placed.push_back({pic.get(), sx, sy, cycling && is_water(tileset, mt)});
                keep.push_back(std::move(pic));
            }
            // Recorded even when the tile has no picture, so its creep edge is still drawn.
            edges.push_back({tx, ty, sx, sy});
        }
    }

    // Water brightness per channel value, for this step.
    const double f = shimmer_factor(cycling, step);
    // At factor 1.08 a value of 100 becomes 108, and 240 would become 259 and is held at 255. At
    // steps 0 and 8 no value changes, and the copying below is skipped.
    std::array<std::uint8_t, 256> shine{};
    bool shine_changes = false;
    for (int c = 0; c < 256; ++c) {
        shine[c] = static_cast<std::uint8_t>(std::clamp(std::round(c * f), 0.0, 255.0));
        shine_changes = shine_changes || shine[c] != c;
    }
    // Each water picture of the frame shimmers once, into a copy the blits then take as it is.
    const std::size_t tile_pixels = static_cast<std::size_t>(T) * static_cast<std::size_t>(T);
    std::vector<const std::vector<std::uint32_t>*> water_sources;
    {
        std::unordered_map<const std::vector<std::uint32_t>*, std::size_t> water_index;
        for (Placed& p : placed) {
            if (!p.water) continue;
            p.water = shine_changes;  // the factor rounds every value to itself: nothing shimmers
            if (!shine_changes) continue;
            // The slot is the count of sources so far. For a picture already known nothing is
            // inserted, the two sizes stay equal, and it is not pushed again.
            water_index.try_emplace(p.pixels, water_sources.size());
            if (water_index.size() > water_sources.size()) water_sources.push_back(p.pixels);
        }
        // Kept from frame to frame by the drawing thread.
        thread_local std::vector<std::uint32_t> kept;
        std::vector<std::uint32_t>& scratch = kept;
        // Sized before any pointer into it is handed out; a later resize could move the buffer and
        // leave water_pixels dangling.
        scratch.resize(water_sources.size() * tile_pixels);
        if (!water_sources.empty()) {
            const auto shimmer = [&](std::size_t first_row, std::span<std::uint32_t> out) {
                // The scratch buffer is treated as one image T pixels wide with the pictures
                // stacked, so a band may start inside a picture. With T = 64, first_row = 70 gives
                // start = 4480, which is picture 1, pixel 384.
                const std::size_t start = first_row * static_cast<std::size_t>(T);
                for (std::size_t k = 0; k < out.size(); ++k) {
                    const std::size_t at = start + k;
                    const std::uint32_t s = (*water_sources[at / tile_pixels])[at % tile_pixels];
                    const std::uint32_t r = (s >> 16) & 0xFF, g = (s >> 8) & 0xFF, b = s & 0xFF;
                    // Only pixels where blue leads change, so sand or rock in a shore picture
                    // keeps its colour. At factor 1.08, (40, 90, 90) becomes (43, 97, 97), while
                    // (90, 80, 60) stays.
                    out[k] = b > r && b >= g ? (s & 0xFF000000u) | (std::uint32_t{shine[r]} << 16) |
                                                   (std::uint32_t{shine[g]} << 8) | shine[b]
                                             : s;
                }
            };
            par_bands(scratch, static_cast<std::size_t>(T), shimmer);
        }
        for (Placed& p : placed)
            if (p.water) p.water_pixels = scratch.data() + water_index.at(p.pixels) * tile_pixels;
    }

    const std::int64_t cx0 = std::max<std::int64_t>(area.x, 0);
    const std::int64_t cx1 = std::min<std::int64_t>(std::int64_t{area.x} + area.w, fb.width);
    const std::int64_t width = fb.width;
    // Tiles of one tile row share their top edge: runs of them in drawing order.
    struct TileRow {
        std::size_t begin, end;
        std::int64_t y;
    };
    std::vector<TileRow> tile_rows;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // Tiles were placed row by row, so comparing with the last run is enough. At tiny scales
        // two map rows can round to the same y and share a run, still in drawing order.
        if (!tile_rows.empty() && tile_rows.back().y == placed[i].y) {
            tile_rows.back().end = i + 1;
        } else {
            tile_rows.push_back({i, i + 1, placed[i].y});
        }
    }
    const auto band = [&](std::size_t first_row, std::span<std::uint32_t> pixels) {
        // Each band writes only its own frame rows, cut to the game area, so the bands need no
        // locking.
        const auto rb = std::max<std::int64_t>(static_cast<std::int64_t>(first_row), area.y);
        const auto re = std::min<std::int64_t>(static_cast<std::int64_t>(first_row + pixels.size() / fb.width),
                                               std::int64_t{area.y} + area.h);
        // Frame row by frame row, so the frame is read and written in order; a pixel still gets
        // the tiles over it in drawing order.
        for (std::int64_t py = rb; py < re; ++py) {
            std::uint32_t* frame_row = fb.pixels.data() + py * width;
            for (const TileRow& tr : tile_rows) {
                if (py < tr.y || py >= tr.y + T) continue;
                const auto row = static_cast<std::size_t>(py - tr.y);
                for (std::size_t i = tr.begin; i < tr.end; ++i) {
                    const Placed& p = placed[i];
                    const std::int64_t x0 = std::max(p.x, cx0), x1 = std::min(p.x + T, cx1);
                    if (x0 >= x1) continue;
                    const std::uint32_t* picture = p.water ? p.water_pixels : p.pixels->data();
                    // Columns cut off on the left are skipped in the picture too: p.x = -8 with
                    // cx0 = 0 gives j0 = 8.
                    const auto j0 = static_cast<std::size_t>(x0 - p.x);
                    const std::uint32_t* src = picture + row * static_cast<std::size_t>(T) + j0;
                    std::uint32_t* dst = frame_row + x0;
                    const auto n = static_cast<std::size_t>(x1 - x0);
                    // Four at a time where the processor allows, the rest pixel by pixel.
                    for (std::size_t j = blit_row_wide(dst, src, n); j < n; ++j) {
                        const std::uint32_t s = src[j], a = s >> 24;
                        if (a != 0) dst[j] = a == 255 ? (s & 0xFFFFFFu) : blend(dst[j], s, a);
                    }
                }
            }
        }
    };
    par_bands(fb.pixels, fb.width, band);

    // Creep edges around creep, on this thread, in tile order.
    if (creep_frames.empty()) return;
    const auto& table = creep_edge_frame_table();
    constexpr int DX[8] = {1, 0, -1, 1, -1, 1, 0, -1};
    constexpr int DY[8] = {1, 1, 1, 0, 0, -1, -1, -1};
    // Edges go on after all the bands have finished, since terrain drawn later would cover them.
    for (const EdgeTile& e : edges) {
        if (creep.at(e.tx, e.ty) != 0) continue;
        unsigned mask = 0;
        // DX and DY must keep the bit order creep_edge_frame_table() expects. Neighbours off the
        // map count as bare.
        for (unsigned k = 0; k < 8; ++k)
            if (creep.at(e.tx + DX[k], e.ty + DY[k]) != 0) mask |= 1u << k;
        const unsigned n = table[mask];
        // Number 0 means no edge, so frames start at number 1; a sheet with too few frames just
        // leaves the edge out.
        if (n == 0 || n - 1 >= creep_frames.size()) continue;
        const CreepFrame& cf = creep_frames[n - 1];
        // The art has four pixels per map pixel: a width of 128 at scale 1.5 is drawn 48 wide,
        // exactly one tile.
        const std::int32_t w = round_i32_f64(cf.image.width * static_cast<double>(scale) / 4.0);
        const std::int32_t h = round_i32_f64(cf.image.height * static_cast<double>(scale) / 4.0);
        const std::int32_t x = cf.right_align != 0 ? e.sx + T - w : e.sx;
        const std::int32_t y = cf.bottom_align != 0 ? e.sy + T - h : e.sy;
        cf.image.draw_scaled(fb, x, y, w, h);
    }
}

}  // namespace vornakel::render
