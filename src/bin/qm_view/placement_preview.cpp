// The building-placement preview of the HD battlefield: the psi fields of the player's pylons,
// a translucent ghost of the building under the cursor and its footprint tinted tile by tile.
#include "placement_preview.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/saturating.hpp"
#include "draw_rules.hpp"
#include "draw_world_parts.hpp"
#include "hd_sprites.hpp"
#include "sim/unit_kinds.hpp"
#include "unit_anim.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
namespace hs = vornakel::hd_sprites;
using vornakel::Framebuffer;

namespace {

// Paints the placement preview in layers whose order matters, because each one alters the pixels
// left by the one before: psi fields, then the ghost, then the footprint tint.
// App::draw_placement_preview picks the building type, maps the cursor into the world and asks the
// simulation for a position and verdicts. screen_footprint turns that answer into the window
// rectangle that both the ghost and the tint use. Both tints clip through bounds_of, and their
// lookup data is built on first use and then shared by later frames.
constexpr std::uint16_t ASSIMILATOR = 157;
constexpr std::uint8_t GHOST_WEIGHT = 128;  // of 255, over 127 of the old picture

// The area inside the framebuffer, as half-open bounds.
struct Bounds {
    // Held in 64 bits so that a position plus a size cannot overflow before it is clipped.
    std::int64_t x0, y0, x1, y1;
};
Bounds bounds_of(const Framebuffer& fb, vornakel::DdsRect area) {
    // An area wholly outside the frame comes out with x0 >= x1 or y0 >= y1, which callers must
    // test before drawing.
    return {std::max<std::int64_t>(area.x, 0), std::max<std::int64_t>(area.y, 0),
            std::min<std::int64_t>(std::int64_t{area.x} + area.w, fb.width),
            std::min<std::int64_t>(std::int64_t{area.y} + area.h, fb.height)};
}

// The pixel offsets of psi-field cell k: offsets d with trunc(d / 32) == k, so cell 0 spans 63.
constexpr std::int32_t cell_first(std::int32_t k) { return k == 0 ? -31 : k > 0 ? 32 * k : 32 * k - 31; }
// Cell -1 spans -63 to -32, cell 0 spans -31 to 31 and cell 1 spans 32 to 63. The last offset plus
// 1 is always the first offset of the next cell, which the span joining in tint_psi_field depends
// on.
constexpr std::int32_t cell_last(std::int32_t k) { return k == 0 ? 31 : k > 0 ? 32 * k + 31 : 32 * k; }

// The scanned window covers rows -5 to 4 and columns -8 to 7 around the pylon; mask cells outside
// it would not be drawn.
constexpr std::int32_t FIELD_ROW0 = -5, FIELD_ROWS = 10;
constexpr std::int32_t FIELD_COL0 = -8, FIELD_COLS = 16;

// The field's mask as runs of covered cells per row, read once from the simulation's own mask.
struct FieldRuns {
    struct Run {
        std::int32_t first = 0, last = 0;  // cell columns, both inside the run
    };
    // Two runs in a row need a gap between them, so 16 columns hold at most 8 runs.
    std::array<std::array<Run, FIELD_COLS / 2>, FIELD_ROWS> runs{};
    std::array<std::size_t, FIELD_ROWS> count{};
};
const FieldRuns& field_runs() {
    static const FieldRuns runs = [] {
        FieldRuns out;
        for (std::int32_t r = 0; r < FIELD_ROWS; ++r) {
            std::optional<std::int32_t> open;
            // Goes one column past the window, where the cell counts as uncovered, so that a run
            // reaching the last column is closed as well.
            for (std::int32_t c = FIELD_COL0; c <= FIELD_COL0 + FIELD_COLS; ++c) {
                // The offset 32 x c truncates back to cell c for either sign, so a single probe
                // answers for the whole cell.
                const bool on = c < FIELD_COL0 + FIELD_COLS && sim::psi_field_covers(32 * c, 32 * (r + FIELD_ROW0));
                if (on && !open)
                    open = c;
                if (!on && open) {
                    const auto row = static_cast<std::size_t>(r);
                    if (out.count[row] < out.runs[row].size())
                        out.runs[row][out.count[row]++] = {*open, c - 1};
                    open.reset();
                }
            }
        }
        return out;
    }();
    return runs;
}

// v / 255 as a multiply and a shift, exact for every v up to 255 x 195 + 15300.
constexpr std::uint32_t div255(std::uint32_t v) { return (v * 0x8081u) >> 23; }
// Tries the whole range at compile time. The bound is the largest sum psi_row can form, so raising
// a factor or an addend there means raising it here too.
constexpr bool div255_exact() {
    for (std::uint32_t v = 0; v <= 255 * 195 + 15300; ++v)
        if (div255(v) != v / 255)
            return false;
    return true;
}
static_assert(div255_exact());

// Branch-free and without a division, so the loop vectorises.
__attribute__((target_clones("avx2", "default"))) void psi_row(std::uint32_t* __restrict px, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = px[i];
        // Same result as psi_channel with addends 2400, 6600 and 15300. They are 60 times 40, 110
        // and 255, so this mixes 60 parts of that colour with 195 parts of the old pixel: black
        // becomes 9, 25, 60. The top byte is untouched.
        px[i] = (v & 0xFF000000u) | div255(((v >> 16) & 0xFF) * 195 + 2400) << 16 |
                div255(((v >> 8) & 0xFF) * 195 + 6600) << 8 | div255((v & 0xFF) * 195 + 15300);
    }
}

// The window coordinate of a world offset from the camera: trunc(d x s + origin).
std::int64_t window_edge(std::int64_t d, float s, std::int32_t origin) {
    // Each edge is truncated from its own offset, not from a start plus a rounded width, so one
    // offset gives one pixel whether it ends a cell or starts the next.
    return vornakel::trunc_to_i32(static_cast<float>(d) * s + static_cast<float>(origin));
}

// The footprint tint tables: min(round(factor x channel), 255) for the two factors.
struct TintTables {
    std::array<std::uint8_t, 256> low{}, high{};
};
const TintTables& tint_tables() {
    static const TintTables t = [] {
        TintTables out;
        for (std::uint32_t c = 0; c < 256; ++c) {
            // The cap must come before the narrowing cast: a channel of 200 times 1.6 is 320,
            // which would wrap to 64 instead of stopping at 255.
            out.low[c] = static_cast<std::uint8_t>(std::min(vornakel::round_i32(0.62f * static_cast<float>(c)), 255));
            out.high[c] = static_cast<std::uint8_t>(std::min(vornakel::round_i32(1.6f * static_cast<float>(c)), 255));
        }
        return out;
    }();
    return t;
}

// A player number beyond the list answers false instead of indexing past its end.
bool is_vedadod(const sim::World& world, std::uint32_t player) {
    return player < world.players.size() && world.players[player].race == sim::Race::Vedadod;
}

}  // namespace

ScreenFootprint screen_footprint(std::int32_t cx, std::int32_t cy, std::uint32_t w, std::uint32_t h,
                                 std::pair<std::int32_t, std::int32_t> camera, float s, vornakel::DdsRect area) {
    ScreenFootprint f;
    f.x = static_cast<float>(std::int64_t{cx} - camera.first) * s + static_cast<float>(area.x);
    f.y = static_cast<float>(std::int64_t{cy} - camera.second) * s + static_cast<float>(area.y);
    const float fw = static_cast<float>(w) * s, fh = static_cast<float>(h) * s;
    // With 96 x 64 world pixels at scale 1.5 and the centre at x = 500, the width is 144, the
    // height 96 and the left edge 428. Position and size are rounded separately.
    f.left = vornakel::round_i32(f.x - fw * 0.5f);
    f.top = vornakel::round_i32(f.y - fh * 0.5f);
    f.width = vornakel::round_i32(fw);
    f.height = vornakel::round_i32(fh);
    // Partial tiles are dropped, but at least one column and row remain, so footprint_tile never
    // clamps to a negative last index.
    f.columns = static_cast<std::int32_t>(std::max<std::uint32_t>(w / 32, 1));
    f.rows = static_cast<std::int32_t>(std::max<std::uint32_t>(h / 32, 1));
    return f;
}

// Expects a pixel inside the footprint. For 144 x 96 pixels and 3 x 2 tiles, the pixel 100 right
// and 50 down of the corner is in column 300 / 144 = 2 and row 100 / 96 = 1, giving index 5. Sizes
// of 0 divide by 1 instead.
std::int64_t footprint_tile(const ScreenFootprint& f, std::int32_t x, std::int32_t y) {
    const std::int64_t row = std::min<std::int64_t>((std::int64_t{y} - f.top) * f.rows / std::max(f.height, 1), f.rows - 1);
    const std::int64_t col =
        std::min<std::int64_t>((std::int64_t{x} - f.left) * f.columns / std::max(f.width, 1), f.columns - 1);
    return row * f.columns + col;
}

void tint_psi_field(Framebuffer& fb, std::int32_t px, std::int32_t py, std::pair<std::int32_t, std::int32_t> camera,
                    float s, vornakel::DdsRect area) {
    const Bounds b = bounds_of(fb, area);
    if (b.x0 >= b.x1 || b.y0 >= b.y1)
        return;
    const FieldRuns& field = field_runs();
    const std::int64_t ox = std::int64_t{px} - camera.first, oy = std::int64_t{py} - camera.second;
    for (std::int32_t r = 0; r < FIELD_ROWS; ++r) {
        const std::int32_t k = r + FIELD_ROW0;
        // Clipping to the bounds also makes the coordinates non-negative, which the unsigned casts
        // in the row address below need.
        const std::int64_t y0 = std::max(window_edge(oy + cell_first(k), s, area.y), b.y0);
        const std::int64_t y1 = std::min(window_edge(oy + cell_last(k) + 1, s, area.y), b.y1);
        if (y0 >= y1)
            continue;
        const auto row = static_cast<std::size_t>(r);
        // Neighbouring cells meet exactly (one's end is the next one's start), so a run of cells
        // is one span with the pixels of the cells one by one.
        for (std::size_t i = 0; i < field.count[row]; ++i) {
            const FieldRuns::Run run = field.runs[row][i];
            const std::int64_t x0 = std::max(window_edge(ox + cell_first(run.first), s, area.x), b.x0);
            const std::int64_t x1 = std::min(window_edge(ox + cell_last(run.last) + 1, s, area.x), b.x1);
            if (x0 >= x1)
                continue;
            for (std::int64_t y = y0; y < y1; ++y)
                psi_row(fb.pixels.data() + static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x0),
                        static_cast<std::size_t>(x1 - x0));
        }
    }
}

void tint_footprint(Framebuffer& fb, const ScreenFootprint& f, std::span<const std::uint8_t> tiles, bool overall,
                    vornakel::DdsRect area) {
    const Bounds b = bounds_of(fb, area);
    const std::int64_t x0 = std::max<std::int64_t>(f.left, b.x0), x1 = std::min(std::int64_t{f.left} + f.width, b.x1);
    const std::int64_t y0 = std::max<std::int64_t>(f.top, b.y0), y1 = std::min(std::int64_t{f.top} + f.height, b.y1);
    if (x0 >= x1 || y0 >= y1)
        return;
    const TintTables& t = tint_tables();
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint32_t* row = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width;
        for (std::int64_t x = x0; x < x1; ++x) {
            // Clipping has already confined x and y to the frame and the footprint, so the index
            // is looked up for covered pixels only.
            const std::int64_t tile = footprint_tile(f, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            // An empty tile list is valid input: the whole footprint then takes the overall
            // verdict.
            const bool ok = tile >= 0 && static_cast<std::uint64_t>(tile) < tiles.size()
                                ? tiles[static_cast<std::size_t>(tile)] != 0
                                : overall;
            // Red and green swap tables with the verdict while blue is always lowered. A grey of
            // 100 turns into 62, 160, 62 where building is allowed and 160, 62, 62 where it is
            // not.
            const std::array<std::uint8_t, 256>& red = ok ? t.low : t.high;
            const std::array<std::uint8_t, 256>& green = ok ? t.high : t.low;
            const std::uint32_t v = row[x];
            row[x] = (v & 0xFF000000u) | std::uint32_t{red[(v >> 16) & 0xFF]} << 16 |
                     std::uint32_t{green[(v >> 8) & 0xFF]} << 8 | t.low[v & 0xFF];
        }
    }
}

void App::draw_placement_preview(Framebuffer& fb) {
    const vornakel::GameData* data = world.game_data.get();
    if (!data || !pointer)
        return;
    // A lifted building choosing where to land, else the building being placed.
    std::optional<std::uint16_t> type;
    bool landing = false;
    std::uint32_t landing_id = 0;
    if (targeting && targeting->first == vornakel::Act::Land) {
        // The first living, lifted unit in selection order is the one that lands. Its id goes to
        // the tile check later, and an explicit placing type overrides its own.
        for (const std::uint32_t id : selection) {
            const sim::SimUnit* u = world.unit(id);
            if (u && u->alive && u->lifted) {
                type = placing ? *placing : u->unit_type;
                landing = true;
                landing_id = id;
                break;
            }
        }
    }
    // Also reached when a landing order is active but the selection holds no lifted unit.
    if (!type && placing)
        type = *placing;
    // The type indexes the unit table directly below, so an id beyond the table ends the preview
    // here.
    if (!type || *type >= data->units.size())
        return;
    const vornakel::UnitType& ut = data->units[*type];

    const vornakel::DdsRect area{game_rect.x, game_rect.y, game_rect.w, game_rect.h};
    const float s = std::max(ui_scale, 0.5f);
    const auto [mx, my] = *pointer;
    // The console band below the view is not battlefield.
    if (mx < area.x || std::int64_t{mx} >= std::int64_t{area.x} + area.w)
        return;
    if (std::int64_t{my} >= std::int64_t{area.y} + vornakel::round_i32(static_cast<float>(view_size.second) * s))
        return;
    const auto [wx, wy] = window_to_world(mx, my);
    // Capped before narrowing, since a plain cast would turn player 256 into player 0.
    const auto player = static_cast<std::uint8_t>(std::min<std::uint32_t>(local_player, 255));
    const sim::PlacementPreview preview = world.placement_preview(player, *type, wx, wy);

    const bool building = (ut.flags & vornakel::unit_flags::BUILDING) != 0;
    const bool psi_user = is_vedadod(world, local_player) && building;
    // Without tiles the list stays empty and tint_footprint colours the footprint as one piece
    // from preview.ok.
    bool with_tiles = !sim::is_gas_building(*type);
    // For other buildings of this race each finished pylon of the player tints the frame in turn,
    // so pixels covered by two fields are tinted twice.
    if (psi_user && *type == ASSIMILATOR)
        with_tiles = false;
    else if (psi_user && *type != PSI_NEXUS && *type != PSI_PYLON)
        for (const sim::SimUnit& u : world.units)
            if (u.alive && u.completed && u.owner == local_player && u.unit_type == PSI_PYLON)
                tint_psi_field(fb, world_pixel(u.x), world_pixel(u.y), camera, s, area);

    std::vector<std::uint8_t> tiles;
    if (with_tiles)
        tiles = world.placement_tiles(*type, wx, wy, landing, landing_id).verdicts;

    // Placed at the position the simulation returned, not at the raw cursor, so the ghost and the
    // tint line up with the verdict.
    const ScreenFootprint f = screen_footprint(preview.x, preview.y, preview.width, preview.height, camera, s, area);
    // A missing image or empty art skips the ghost alone; the footprint is still tinted.
    if (const auto image = vornakel::unit_anim::unit_image(*data, *type)) {
        const auto art = hd_image(*this, *image, 0);
        if (art && !art->header.frames.empty()) {
            const std::int64_t area_r = std::int64_t{area.x} + area.w, area_b = std::int64_t{area.y} + area.h;
            // The ghost may overhang its footprint by one footprint size on each side: left 428
            // and width 144 allow 284 to 716, before clipping to the game area.
            const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{f.left} - f.width, area.x);
            const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{f.left} + 2 * std::int64_t{f.width}, area_r);
            const std::int64_t y0 = std::max<std::int64_t>(std::int64_t{f.top} - f.height, area.y);
            const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{f.top} + 2 * std::int64_t{f.height}, area_b);
            if (x0 < x1 && y0 < y1) {
                // Must be copied before the sprite is drawn, because the fade afterwards needs the
                // old picture to mix with.
                const vornakel::SavedRect saved =
                    fb.save_rect(vornakel::saturate_i32(x0), vornakel::saturate_i32(y0),
                                 vornakel::saturate_i32(x1 - x0), vornakel::saturate_i32(y1 - y0));
                // Clipped to the saved area too: a picture larger than it would otherwise leave
                // opaque pixels that the mix below never reaches.
                const hs::ClipRect clip{vornakel::saturate_i32(x0), vornakel::saturate_i32(y0),
                                        vornakel::saturate_i32(x1), vornakel::saturate_i32(y1)};
                hs::draw_frame_mode(fb, *art, 0, false, false, 0, hs::DrawMode::normal(), clip, nullptr, f.x, f.y, s);
                fb.fade_rect(saved, GHOST_WEIGHT);
            }
        }
    }
    // Comes last so that the verdict colours lie over the ghost as well as the ground.
    tint_footprint(fb, f, tiles, preview.ok, area);
}

}  // namespace qm_view
