// Classic tileset loading, tile drawing and resampling.
#include "render/tileset.hpp"

#include <algorithm>
#include <cmath>

#include "core/result.hpp"

namespace vornakel::render {

namespace {

// Indexed by era number, so the order matters; tileset_name covers the eras past the end.
constexpr std::string_view NAMES[] = {"badlands", "platform", "install", "ashworld",
                                      "jungle",   "desert",   "ice"};

// Little-endian read without a bounds check: callers make sure that pos + 4 lies within the data.
std::uint32_t u32_at(ByteSpan d, std::size_t pos) {
    return static_cast<std::uint32_t>(d[pos]) | (static_cast<std::uint32_t>(d[pos + 1]) << 8) |
           (static_cast<std::uint32_t>(d[pos + 2]) << 16) | (static_cast<std::uint32_t>(d[pos + 3]) << 24);
}

// One axis of downsample_rgba: the source indices and overlap weights of each output index.
struct AxisTap {
    std::uint32_t index;
    double weight;
};

// Splits n source pixels into `out` equal stretches and weighs a source pixel by the length of its
// overlap. For n = 3 and out = 2 a stretch is 1.5 long: output 0 takes pixel 0 with weight 1 and
// pixel 1 with 0.5, output 1 takes pixel 1 with 0.5 and pixel 2 with 1.
std::vector<std::vector<AxisTap>> axis_taps(std::uint32_t n, std::uint32_t out) {
    std::vector<std::vector<AxisTap>> taps(out);
    const double h = static_cast<double>(n) / out;
    for (std::uint32_t j = 0; j < out; ++j) {
        const double start = j * h;
        const double end = std::min((j + 1) * h, static_cast<double>(n));
        const auto first = static_cast<std::int64_t>(std::floor(start));
        const auto last = static_cast<std::int64_t>(std::ceil(end)) - 1;
        for (std::int64_t m = first; m <= last; ++m) {
            // Floating-point rounding at the ends must not yield an index outside the source row
            // or column.
            if (m < 0 || m >= static_cast<std::int64_t>(n)) continue;
            const double md = static_cast<double>(m);
            const double w = std::max(0.0, std::min(md + 1, end) - std::max(md, start));
            if (w > 0) taps[j].push_back({static_cast<std::uint32_t>(m), w});
        }
    }
    return taps;
}

std::uint32_t channel(double v) { return static_cast<std::uint32_t>(std::clamp(std::round(v), 0.0, 255.0)); }

// The HD2 substitute file: images each preceded by their u32 length, found by their magic.
}  // namespace

// Walks the file by searching for the magic, reading the length just before it and jumping past
// the image. The position in the result is the megatile number draw_tile_rows looks up, so an
// image that fails to decode still takes a slot; dropping it would shift all later tiles.
std::optional<std::vector<std::optional<std::vector<std::uint32_t>>>> parse_hd2_tiles(ByteSpan data) {
    if (data.size() <= 19) return std::nullopt;
    std::vector<std::optional<std::vector<std::uint32_t>>> tiles;
    constexpr std::string_view MAGIC = "DDS ";
    std::size_t pos = 4;
    while (pos + 4 <= data.size() && tiles.size() < HD2_MAX_TILES) {
        const auto it = std::search(data.begin() + static_cast<std::ptrdiff_t>(pos), data.end(),
                                    MAGIC.begin(), MAGIC.end());
        if (it == data.end()) break;
        const auto magic = static_cast<std::size_t>(it - data.begin());
        const std::uint64_t len = u32_at(data, magic - 4);  // magic >= 4: the search starts there
        // Checked before the subspan below. The sum is 64-bit, so a huge length cannot wrap; a bad
        // one ends the walk and keeps the tiles found so far.
        if (len < dds::HEADER_SIZE || magic + len > data.size()) break;
        if (auto img = dds::parse(data.subspan(magic, static_cast<std::size_t>(len))))
            tiles.emplace_back(downsample_rgba(img->pixels, img->width, img->height, 32, 32));
        else
            tiles.emplace_back(std::nullopt);
        // Skipping the whole image keeps magic bytes inside its pixel data from being taken for a
        // new picture.
        pos = magic + static_cast<std::size_t>(len);
        if (data.size() - pos < 16) break;
    }
    if (tiles.empty()) return std::nullopt;
    return tiles;
}

// Eras 0 to 6 index the table; 7 and above share the fallback name.
std::string_view tileset_name(std::uint32_t era) { return era < 7 ? NAMES[era] : "twilight"; }

std::vector<std::uint32_t> downsample_rgba(std::span<const std::uint32_t> pixels, std::uint32_t src_w,
                                           std::uint32_t src_h, std::uint32_t w, std::uint32_t h) {
    // Starts fully transparent, and is returned that way when a size is zero or the source holds
    // fewer pixels than its dimensions need.
    std::vector<std::uint32_t> out(std::size_t{w} * h, 0);
    if (src_w == 0 || src_h == 0 || w == 0 || h == 0) return out;
    if (pixels.size() < std::size_t{src_w} * src_h) return out;
    const auto cols = axis_taps(src_w, w);
    const auto rows = axis_taps(src_h, h);
    for (std::uint32_t oy = 0; oy < h; ++oy) {
        for (std::uint32_t ox = 0; ox < w; ++ox) {
            // Colours are summed multiplied by alpha and divided by the alpha sum, so transparent
            // pixels do not tint the result. Opaque red beside a fully transparent pixel, both of
            // weight 1, gives W = 2, A = 1, R = 255: alpha rounds to 128 and red stays 255.
            double W = 0, A = 0, R = 0, G = 0, B = 0;
            for (const AxisTap& ry : rows[oy]) {
                const std::uint32_t* row = pixels.data() + std::size_t{ry.index} * src_w;
                for (const AxisTap& cx : cols[ox]) {
                    const double wt = ry.weight * cx.weight;
                    const std::uint32_t p = row[cx.index];
                    const double a = static_cast<double>(p >> 24) / 255.0;
                    W += wt;
                    A += a * wt;
                    R += static_cast<double>((p >> 16) & 0xFF) * a * wt;
                    G += static_cast<double>((p >> 8) & 0xFF) * a * wt;
                    B += static_cast<double>(p & 0xFF) * a * wt;
                }
            }
            // With no alpha in the area there is no colour to divide out, and the pixel stays 0.
            if (W > 0 && A > 0)
                out[std::size_t{oy} * w + ox] = (channel(A / W * 255) << 24) | (channel(R / A) << 16) |
                                                (channel(G / A) << 8) | channel(B / A);
        }
    }
    return out;
}

// The order of steps matters: the name forms the file paths, and the minimap colours at the end
// need cv5, vx4ex, vr4 and the palette already in place.
std::expected<Tileset, TilesetError> Tileset::load(const std::filesystem::path& folder, std::uint32_t era,
                                                   const map::Scenario& scenario) {
    Tileset t;
    t.name = std::string(tileset_name(era));
    const auto base = [&](std::string_view ext) -> std::expected<Bytes, TilesetError> {
        auto r = read_file(folder / (t.name + "." + std::string(ext)), TILESET_FILE_CAP);
        if (!r) return std::unexpected(TilesetError{r.error()});
        return std::move(*r);
    };
    t.cv5 = VK_TRY(base("cv5"));
    t.vx4ex = VK_TRY(base("vx4ex"));
    t.vr4 = VK_TRY(base("vr4"));
    const Bytes wpe = VK_TRY(base("wpe"));
    // Entries are four bytes apart with the fourth unused, so the last one may lack it. A short
    // file leaves the remaining colours at 0.
    for (std::size_t k = 0; k < 256 && 4 * k + 3 <= wpe.size(); ++k)
        t.palette[k] = (std::uint32_t{wpe[4 * k]} << 16) | (std::uint32_t{wpe[4 * k + 1]} << 8) | wpe[4 * k + 2];
    // cycle_palette rebuilds the live palette from this copy, which must stay unrotated.
    t.file_palette = t.palette;

    // "root/tileset/" names the same folder as "root/tileset".
    const std::filesystem::path parent = (folder.has_filename() ? folder : folder.parent_path()).parent_path();
    // A bare relative folder name has no parent path; the optional files are then not looked for.
    // One that cannot be read just leaves its field empty.
    if (!parent.empty()) {
        if (auto grp = read_file(parent / "hd" / "tileset" / (t.name + ".grp"), TILESET_FILE_CAP))
            t.creep_sheet = Grp::parse(*grp);
        if (auto hd2 = read_file(parent / "hd2" / "tileset" / (t.name + ".dds.vr4"), HD2_FILE_CAP))
            t.hd2_tiles = parse_hd2_tiles(*hd2);
    }

    // Minimap colours from four samples of each of the 16 minitiles, computed once per megatile.
    t.map_width = scenario.width;
    t.map_height = scenario.height;
    // The scenario may list fewer tiles than the map has cells; the cells left over stay black.
    const std::size_t count = std::min(std::size_t{t.map_width} * t.map_height, scenario.tiles.size());
    t.minimap_colours.assign(std::size_t{t.map_width} * t.map_height, 0);
    // -1 marks a megatile not yet computed. It needs the signed 64-bit type because 0 is a valid
    // colour, black.
    std::vector<std::int64_t> by_megatile(65536, -1);
    // Offsets into an 8 x 8 minitile, row times 8 plus column: 10 is row 1, column 2 and 53 is row
    // 6, column 5.
    constexpr std::size_t SAMPLES[] = {10, 26, 37, 53};
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t mt = t.megatile(scenario.tiles[i]);
        std::int64_t& c = by_megatile[mt];
        if (c < 0) {
            std::uint32_t r = 0, g = 0, b = 0, n = 0;
            for (std::size_t k = 0; k < 16; ++k) {
                // A megatile takes 64 bytes in vx4ex, 16 references of 4 bytes. The shift drops
                // the mirror bit, so samples are read unmirrored here.
                const std::size_t ref_pos = std::size_t{mt} * 64 + 4 * k;
                const std::uint64_t mini = ref_pos + 4 <= t.vx4ex.size() ? (u32_at(t.vx4ex, ref_pos) >> 1) : 0;
                for (std::size_t off : SAMPLES) {
                    const std::uint64_t pos = mini * 64 + off;
                    const std::uint8_t idx = pos < t.vr4.size() ? t.vr4[static_cast<std::size_t>(pos)] : 0;
                    // Index 0 is left out of the average, and so are samples beyond the end of
                    // vr4, which read as 0.
                    if (idx == 0) continue;
                    const std::uint32_t col = t.palette[idx];
                    r += (col >> 16) & 0xFF;
                    g += (col >> 8) & 0xFF;
                    b += col & 0xFF;
                    ++n;
                }
            }
            // Avoids dividing by zero when no sample counted; the colour is then black.
            n = std::max(n, 1u);
            c = ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
        t.minimap_colours[i] = static_cast<std::uint32_t>(c);
    }
    return t;
}

std::uint32_t Tileset::megatile(std::uint16_t tile) const { return map::cv5_megatile(cv5, tile).value_or(0); }

void Tileset::draw_tile(Framebuffer& fb, std::uint16_t tile, std::int32_t x, std::int32_t y) const {
    draw_tile_rows(fb, tile, x, y, 0, static_cast<std::int32_t>(fb.height));
}

// Clips the tile to the frame and the row range, then draws the HD2 picture if the megatile has
// one, otherwise the 16 palette-indexed minitiles. Bands on different threads can share one tile
// because rows outside the range are not written.
void Tileset::draw_tile_rows(Framebuffer& fb, std::uint16_t tile, std::int32_t x, std::int32_t y,
                             std::int32_t row_begin, std::int32_t row_end) const {
    const std::int64_t fw = fb.width;
    // 64-bit edges keep y + 32 and x + 32 from overflowing for positions near the 32-bit limits.
    const std::int64_t y0 = std::max<std::int64_t>({std::int64_t{y}, row_begin, 0});
    const std::int64_t y1 = std::min<std::int64_t>({std::int64_t{y} + 32, row_end, std::int64_t{fb.height}});
    const std::int64_t x0 = std::max<std::int64_t>(x, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + 32, fw);
    if (y0 >= y1 || x0 >= x1) return;
    const std::uint32_t mt = megatile(tile);

    // A missing list, a megatile past its end or an empty slot falls through to the classic tile.
    if (hd2_tiles && mt < hd2_tiles->size() && (*hd2_tiles)[mt]) {
        const std::vector<std::uint32_t>& img = *(*hd2_tiles)[mt];
        for (std::int64_t py = y0; py < y1; ++py) {
            const std::uint32_t* src = img.data() + (py - y) * 32;
            std::uint32_t* dst = fb.pixels.data() + py * fw;
            for (std::int64_t px = x0; px < x1; ++px) {
                const std::uint32_t s = src[px - x];
                const std::uint32_t a = s >> 24;
                if (a == 0) continue;
                // Opaque pixels drop their alpha byte, as the frame holds 0x00RRGGBB; partly
                // transparent ones mix with what is already there.
                dst[px] = a == 255 ? (s & 0xFFFFFF) : blend(dst[px], s, a);
            }
        }
        return;
    }

    for (std::int64_t l = 0; l < 4; ++l) {
        const std::int64_t my0 = std::max<std::int64_t>(y0, y + 8 * l);
        const std::int64_t my1 = std::min<std::int64_t>(y1, y + 8 * l + 8);
        if (my0 >= my1) continue;
        for (std::int64_t m = 0; m < 4; ++m) {
            const std::int64_t mx0 = std::max<std::int64_t>(x0, x + 8 * m);
            const std::int64_t mx1 = std::min<std::int64_t>(x1, x + 8 * m + 8);
            if (mx0 >= mx1) continue;
            // Row l, column m of the 4 x 4 minitiles: l = 1, m = 2 is 24 bytes into the megatile's
            // 64. A reference outside the file leaves its 8 x 8 area untouched.
            const std::size_t ref_pos = std::size_t{mt} * 64 + static_cast<std::size_t>(l * 16 + m * 4);
            if (ref_pos + 4 > vx4ex.size()) continue;
            const std::uint32_t r = u32_at(vx4ex, ref_pos);
            const std::uint64_t base = std::uint64_t{r >> 1} * 64;
            // The low bit of a reference flips the minitile left to right; the other bits are its
            // number in vr4, at 64 bytes apiece.
            const bool mirrored = (r & 1) != 0;
            // When all 64 bytes are present the row loops can skip the per-pixel bounds check; a
            // minitile cut off by the end of the file takes the checked loop instead.
            const bool whole = base + 64 <= vr4.size();
            // Visible columns within the minitile, c1 exclusive. For a tile at x = -3 the first
            // minitile has c0 = 3, c1 = 8; mirrored, its first visible pixel comes from source
            // column 7 - 3 = 4.
            const std::int64_t c0 = mx0 - (x + 8 * m), c1 = mx1 - (x + 8 * m);
            for (std::int64_t py = my0; py < my1; ++py) {
                const std::uint64_t row = base + static_cast<std::uint64_t>(py - (y + 8 * l)) * 8;
                std::uint32_t* dst = fb.pixels.data() + py * fw + mx0;
                const std::int64_t n = c1 - c0;
                if (whole) {
                    const std::uint8_t* src = vr4.data() + row;
                    if (mirrored)
                        for (std::int64_t k = 0; k < n; ++k) dst[k] = palette[src[7 - c0 - k]];
                    else
                        for (std::int64_t k = 0; k < n; ++k) dst[k] = palette[src[c0 + k]];
                    continue;
                }
                for (std::int64_t k = 0; k < n; ++k) {
                    const std::int64_t col = c0 + k;
                    const std::uint64_t pos = row + static_cast<std::uint64_t>(mirrored ? 7 - col : col);
                    // Pixels whose index lies beyond vr4 keep what the frame held.
                    if (pos < vr4.size()) dst[k] = palette[vr4[static_cast<std::size_t>(pos)]];
                }
            }
        }
    }
}

// Works out the visible tile rectangle once, then lets the bands draw their rows of it. Parts of
// the frame outside the map are not written, so they keep their earlier contents.
void draw_classic_terrain(Framebuffer& fb, const Tileset& tileset, const map::Scenario& scenario,
                          std::int32_t camera_x, std::int32_t camera_y) {
    if (fb.width == 0 || fb.height == 0) return;
    // Rounds down for negative cameras too: -1 gives -1, where plain division would give 0.
    const auto floor32 = [](std::int64_t v) { return v >= 0 ? v / 32 : -((-v + 31) / 32); };
    const std::int64_t tx0 = std::max<std::int64_t>(floor32(camera_x), 0);
    const std::int64_t ty0 = std::max<std::int64_t>(floor32(camera_y), 0);
    // Exclusive end, one past the tile under the frame's last pixel: camera_x = 10 and width 640
    // give 649 / 32 = 20, so 21.
    const std::int64_t tx1 = std::min<std::int64_t>(floor32(std::int64_t{camera_x} + fb.width - 1) + 1, scenario.width);
    const std::int64_t ty1 = std::min<std::int64_t>(floor32(std::int64_t{camera_y} + fb.height - 1) + 1, scenario.height);
    if (tx0 >= tx1 || ty0 >= ty1) return;
    // The band's span serves just to count its rows; drawing goes through the whole frame, and rb
    // and re keep a band off its neighbours' rows.
    const auto band = [&](std::size_t first_row, std::span<std::uint32_t> pixels) {
        const auto rb = static_cast<std::int64_t>(first_row);
        const auto re = rb + static_cast<std::int64_t>(pixels.size() / fb.width);
        for (std::int64_t ty = ty0; ty < ty1; ++ty) {
            const std::int64_t sy = 32 * ty - camera_y;
            if (sy + 32 <= rb || sy >= re) continue;
            for (std::int64_t tx = tx0; tx < tx1; ++tx) {
                const std::size_t i = static_cast<std::size_t>(ty) * scenario.width + static_cast<std::size_t>(tx);
                // Indices rise along this walk, so once one is past the tile list the rest are
                // too.
                if (i >= scenario.tiles.size()) return;
                tileset.draw_tile_rows(fb, scenario.tiles[i], static_cast<std::int32_t>(32 * tx - camera_x),
                                       static_cast<std::int32_t>(sy), static_cast<std::int32_t>(rb),
                                       static_cast<std::int32_t>(re));
            }
        }
    };
    par_bands(fb.pixels, fb.width, band);
}

// Names without a branch here, such as "platform" and "install", get an empty span, and
// cycle_palette then leaves their colours as read.
std::span<const CycleRange> cycle_ranges(std::string_view tileset_name) {
    static constexpr CycleRange BADLANDS[] = {{1, 6}, {7, 13}, {248, 254}};
    static constexpr CycleRange ASHWORLD[] = {{1, 4}, {5, 8}, {9, 13}};
    static constexpr CycleRange DESERT[] = {{1, 13}, {248, 254}};
    if (tileset_name == "badlands" || tileset_name == "jungle")
        return BADLANDS;
    if (tileset_name == "ashworld")
        return ASHWORLD;
    if (tileset_name == "desert" || tileset_name == "ice" || tileset_name == "twilight")
        return DESERT;
    return {};
}

void cycle_palette(Tileset& tileset, std::uint64_t tick, bool cycling) {
    if (!cycling) {
        // A step of 0 means the live palette already equals the file's, so there is nothing to
        // restore.
        if (tileset.cycle_step != 0) {
            tileset.palette = tileset.file_palette;
            tileset.cycle_step = 0;
        }
        return;
    }
    const std::uint64_t step = tick / 3;
    if (step == tileset.cycle_step)
        return;
    tileset.cycle_step = step;
    // Always from the base palette, so no rounding or drift builds up over a long match.
    tileset.palette = tileset.file_palette;
    for (const CycleRange& r : cycle_ranges(tileset.name)) {
        // Skips ranges that would run past the 256 colours or hold fewer than two entries; it also
        // keeps the length below from wrapping.
        if (r.last > 255 || r.last <= r.first)
            continue;
        const std::size_t n = std::size_t{r.last} - r.first + 1;
        const std::size_t k = static_cast<std::size_t>(step % n);
        if (k == 0)
            continue;
        // Colours move up by k and wrap within the range. For indices 1 to 6 at tick 24, step 8
        // gives k = 8 % 6 = 2: the colour of index 1 goes to 3, that of index 5 to 1. Reading from
        // file_palette means no entry is overwritten before it is used.
        for (std::size_t j = 0; j < n; ++j)
            tileset.palette[r.first + (j + k) % n] = tileset.file_palette[r.first + j];
    }
}

}  // namespace vornakel::render
