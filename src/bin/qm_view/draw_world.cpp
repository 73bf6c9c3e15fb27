// The battlefield view of the App: the frame's dispatch, the phases of a match frame, and the
// terrain layer, draw list and marker of the classic world drawing.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <tuple>

#include <fmt/format.h>

#include "app.hpp"
#include "draw_rules.hpp"
#include "draw_world_parts.hpp"
#include "fog_memory.hpp"
#include "particles.hpp"
#include "core/pixel_math.hpp"
#include "core/saturating.hpp"
#include "hd_sprites.hpp"
#include "render/classic_scale.hpp"
#include "render/fog.hpp"
#include "render/grp_flat.hpp"
#include "render/hd_terrain.hpp"

namespace qm_view {

namespace render = vornakel::render;
using vornakel::Framebuffer;

// The pending row's cells come first, then the rows top to bottom, each read left to right. Cells
// off the grid are added as 0 rather than skipped, so the length depends only on the ranges: rows
// [2,4) with columns [5,7) give (5,2), (6,2), (5,3), (6,3). A range whose end is not past its
// begin adds nothing.
std::vector<std::uint32_t> App::footprint_cells(const CellGrid& grid, CellRange rows, CellRange columns,
                                                std::optional<PendingRow> pending) {
    std::vector<std::uint32_t> out;
    const auto cell = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
        if (x < 0 || y < 0 || x >= grid.width || y >= grid.height)
            return 0;
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(grid.width) +
                               static_cast<std::size_t>(x);
        // A grid shorter than its size claims reads as empty there.
        return at < grid.cells.size() ? grid.cells[at] : 0;
    };
    const auto row = [&](std::int32_t y, CellRange xs) {
        for (std::int32_t x = xs.begin; x < xs.end; ++x)
            out.push_back(cell(x, y));
    };
    if (pending)
        row(pending->y, pending->columns);
    for (std::int32_t y = rows.begin; y < rows.end; ++y)
        row(y, columns);
    return out;
}

bool App::fog_applies() const {
    // The namespace qualifier is needed: a plain fog_applies would find this member itself, not
    // the free function that holds the rule.
    return qm_view::fog_applies(world, local_player, fog_shown, mp.match_setup.has_value());
}

namespace {

// The world buffer never grows past this on a side, whatever the view state holds.
constexpr std::int32_t WORLD_BUFFER_CAP = 16384;

// The lower bound of 1 keeps a zero or negative size from turning into a huge unsigned one: -5
// gives 1, 20000 gives 16384.
std::uint32_t buffer_side(std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 1, WORLD_BUFFER_CAP)); }

// The tiles the buffer shows along one axis: [first, end) clipped to the map.
std::pair<std::int64_t, std::int64_t> tile_span(std::int32_t camera, std::uint32_t size, std::uint32_t tiles) {
    const std::int64_t first = std::max<std::int64_t>(camera / 32, 0);
    // The extra 1 takes in a tile that is only partly visible. Camera 40 with size 640 gives [1,
    // 22). When the far edge falls exactly on a tile border the last tile lies wholly outside the
    // buffer, so users of the span must still clip. A camera past the map gives end <= first, and
    // the loops do nothing.
    const std::int64_t end = std::min<std::int64_t>((std::int64_t{camera} + size) / 32 + 1, tiles);
    return {first, end};
}

// Announced before the step it names, so the last name a probe received points to where a failed
// frame stopped.
void phase(App& app, std::string_view name) {
    if (app.frame_probe)
        app.frame_probe(name);
}

double elapsed_ms(Clock::time_point from, Clock::time_point to) {
    return to < from ? 0.0 : std::chrono::duration<double, std::milli>(to - from).count();
}

// The profiled re-run of the HD units' composition, and its line.
void hd_units_line(App& app, std::span<const std::size_t> hd_list, float s) {
    // The parts are looked up again only to time them, so this cost comes on top of the drawing.
    // It needs the spliced unit list, as hd_list holds indices into it.
    const Clock::time_point from = app.now();
    std::size_t with_parts = 0;
    for (const std::size_t unit : hd_list)
        if (app.hd_unit_parts(unit, app.game_rect.x, 0, s))
            ++with_parts;
    const Clock::time_point to = app.now();
    const std::string line = fmt::format("hd units {} (with parts {}), parts cost {:.1f} ms\n", hd_list.size(),
                                         with_parts, elapsed_ms(from, to));
    std::fputs(line.c_str(), stderr);
}

void match_frame(App& app, Framebuffer& fb, Clock::time_point now) {
    phase(app, "smooth_facings");
    // The steps up to the clear and the sounds run before any world drawing. The palette must
    // cycle before the terrain layer reads it.
    app.update_smooth_facings();
    phase(app, "palette_cycling");
    app.cycle_terrain_palette();
    phase(app, "clear");
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0u);
    phase(app, "animator");
    app.animator_upkeep();
    phase(app, "unit_sounds");
    app.voices.set_classic(app.live_options.original_release_campaign);
    app.play_unit_ready_voice();
    app.play_sound_events();
    // From the fog memory's splice to its restore the World holds the remembered buildings; the
    // guard puts the unit list back on every way out, a failed drawing step included.
    FogSplice splice(app);
    // An engaged value selects the HD path for the whole frame. Its list starts empty, is filled
    // by the unit pass in draw_world_buffer, and is then viewed through a span, so it must stay
    // alive and unchanged until compose_match_frame returns.
    std::optional<HdPass> hd;
    if (hd_frame_on(app))
        hd = HdPass{fb.height, {}};
    const Framebuffer wb = draw_world_buffer(app, now, &splice, hd ? &*hd : nullptr);
    phase(app, "profile_start");
    // Marks start only after the world buffer is done, so its cost is not part of the profile
    // line.
    PhaseMarks marks = start_marks(app);
    compose_match_frame(app, fb, wb, hd.has_value(), hd ? std::span<const std::size_t>(hd->list) : std::span<const std::size_t>(),
                        marks, &splice, now);
}

}  // namespace

PhaseMarks start_marks(const App& app) {
    PhaseMarks m;
    // The variable only has to exist; its value is not looked at.
    m.profiling = std::getenv("VK_PROFILE") != nullptr;
    m.marks.reserve(9);
    mark(app, m, "world1x");
    return m;
}

void mark(const App& app, PhaseMarks& marks, std::string_view name) { marks.marks.emplace_back(name, app.now()); }

std::string profile_line(const PhaseMarks& marks, std::uint64_t unlit, std::uint64_t lit) {
    std::string line = "game draw: ";
    // A mark is set at the end of the phase it names, so each time is the gap from the mark
    // before, and the first mark serves only as the base. Marks world1x at 0 ms, fog at 2 ms and
    // stretch at 5.5 ms print "fog 2.0 | stretch 3.5".
    for (std::size_t i = 1; i < marks.marks.size(); ++i) {
        if (i > 1)
            line += " | ";
        line += fmt::format("{} {:.1f}", marks.marks[i].first, elapsed_ms(marks.marks[i - 1].second, marks.marks[i].second));
    }
    line += fmt::format(" | sprites unlit {}, lit {}\n", unlit, lit);
    return line;
}

void draw_drag_box(const App& app, Framebuffer& fb, float s) {
    // A press without movement is a click and shows no box.
    if (!app.drag_start || *app.drag_start == app.last_pointer)
        return;
    const auto [sx, sy] = *app.drag_start;
    const auto [px, py] = app.last_pointer;
    const std::int32_t left = std::min(sx, px), top = std::min(sy, py);
    // The difference is taken in 64 bits because two far apart 32-bit positions could overflow.
    // The minimum of 1 keeps a straight drag visible: (10,20) to (4,20) gives left 4, width 6,
    // height 1.
    const std::int64_t w = std::max<std::int64_t>(std::abs(std::int64_t{px} - sx), 1);
    const std::int64_t h = std::max<std::int64_t>(std::abs(std::int64_t{py} - sy), 1);
    const std::int32_t k = std::max(vornakel::round_i32(s * 0.5f), 1);
    // Thickness comes from nested one-pixel outlines. Each moves in by one on every side, so its
    // size shrinks by 2 per step; scale 4 draws two of them.
    for (std::int32_t i = 0; i < k; ++i)
        fb.rect_outline(left + i, top + i, vornakel::saturate_i32(std::max<std::int64_t>(w - 2 * i, 1)),
                        vornakel::saturate_i32(std::max<std::int64_t>(h - 2 * i, 1)), DRAG_BOX_COLOUR);
}

void compose_match_frame(App& app, Framebuffer& fb, const Framebuffer& wb, bool hd,
                         std::span<const std::size_t> hd_list, PhaseMarks& marks, FogSplice* splice,
                         std::optional<Clock::time_point> now) {
    // This is the same floor that world_buffer_size uses. The two must agree, or the buffer's rows
    // would not match the scale they are drawn at.
    const float s = std::max(app.ui_scale, 0.5f);
    if (hd) {
        draw_world_hd(app, fb, wb, hd_list, marks, now ? *now : app.now());
        if (marks.profiling)
            hd_units_line(app, hd_list, s);
        // The HD path fogs the finished world here, units included, at frame resolution. The
        // classic path has already darkened its terrain in draw_terrain_layer, before the units
        // were drawn.
        if (app.fog_applies()) {
            const auto [cx, cy] = app.camera;
            render::draw_fog_smooth(fb, app.scenario.width, app.scenario.height,
                                    app.world.vision ? &*app.world.vision : nullptr, viewer_bit(app.local_player),
                                    cx, s, cy, {app.game_rect.x, app.game_rect.y, app.game_rect.w, app.game_rect.h});
        }
    } else {
        phase(app, "scale");
        // A failed scale is only noted; the HUD and overlays are still drawn.
        if (const auto scaled = render::classic_scale(fb, wb, s, app.game_x, app.live_options.video_sd_filter); !scaled)
            app.note_call(fmt::format("classic scaler failed: {}", scaled.error()));
    }
    phase(app, "fog_memory_restore");
    // This must come after the last use of hd_list, whose indices refer to the spliced units, and
    // before the HUD, so that everything below works on the World's own unit list.
    if (splice)
        splice->restore();
    mark(app, marks, "fog");
    phase(app, "stretch");
    render::stretch_battlefield(fb, render::stretch_span(fb.width, fb.height, app.view_size.first, s,
                                                         vornakel::GAME_PILLARBOX.load(std::memory_order_relaxed)));
    if (hd && app.live_options.video_environment)
        phase(app, "particles");
    // The condition above covers only the phase name; this call runs in every match frame.
    draw_environment_particles(app, fb, hd);
    mark(app, marks, "stretch");
    // Drawn after the stretch, so the box stays in frame pixels at the pointer's position and is
    // not widened with the battlefield.
    draw_drag_box(app, fb, s);
    phase(app, "hud");
    app.draw_hud(fb);
    mark(app, marks, "hud");
    phase(app, "overlay");
    app.draw_overlay(fb);
    mark(app, marks, "overlay");
    phase(app, "pad_hints");
    app.draw_pad_hints(fb);
    phase(app, "profile_line");
    if (!marks.profiling)
        return;
    // Reading and zeroing in one atomic step loses no count added in between. Unprofiled frames
    // return before this, so the counters keep growing until the next profiled frame.
    const std::uint64_t unlit = vornakel::hd_sprites::DRAW_STATS.unlit.exchange(0);
    const std::uint64_t lit = vornakel::hd_sprites::DRAW_STATS.lit.exchange(0);
    const std::string line = profile_line(marks, unlit, lit);
    std::fputs(line.c_str(), stderr);
}

void App::draw_frame(vornakel::Framebuffer& fb, Clock::time_point now) {
    try {
        // Every frame settles the geometry first, whatever screen it shows.
        update_view(fb.width, fb.height);
        const bool intro = intro_playing, menu = menu_shown, briefing = briefing_shown;
        // The screens exclude each other in this order: intro, menu, briefing, then the match. An
        // earlier one hides the later ones even if their flags are set.
        if (intro) {
            draw_intro(fb);
            return;
        }
        if (menu) {
            draw_menu(fb, now);
            return;
        }
        if (briefing) {
            draw_in_box(*this, fb, &App::draw_briefing);
            return;
        }
        match_frame(*this, fb, now);
    } catch (const std::exception& e) {
        // A frame that could not be finished is shown as far as it got.
        note_call(fmt::format("draw_frame failed: {}", e.what()));
    }
}

// A non-null hd selects the HD variant: no terrain, units collected into its list, and an early
// return before the classic overlays. A null splice draws the World as it stands.
Framebuffer draw_world_buffer(App& app, Clock::time_point now, FogSplice* splice, HdPass* hd) {
    phase(app, "world_buffer");
    const auto [w, h] = world_buffer_size(app, hd ? hd->frame_height : 0, hd != nullptr);
    Framebuffer wb(w, h);
    if (hd)
        std::fill(wb.pixels.begin(), wb.pixels.end(), KEY_COLOUR);
    else {
        phase(app, "terrain");
        draw_terrain_layer(app, wb);
    }
    phase(app, "fog_memory");
    // The splice must precede the draw list, which stores positions in the unit list; changing
    // that list afterwards would make the indices point at other units.
    if (splice)
        splice->splice();
    phase(app, "draw_list");
    const std::vector<std::size_t> list = build_draw_list(app);
    phase(app, "units");
    draw_unit_pass(app, wb, list, now, hd ? &hd->list : nullptr);
    phase(app, "ctf_flags");
    // The HD buffer's height comes from the frame, not from the view, so the flags are limited to
    // the view's rows instead of the buffer's.
    const std::int32_t flag_rows = hd ? std::max(app.view_size.second, 1) : static_cast<std::int32_t>(wb.height);
    app.draw_ctf_flags(wb, {0, 0, static_cast<std::int32_t>(wb.width), flag_rows}, false, 1.0f);
    if (hd)
        return wb;
    phase(app, "overlays");
    draw_image_records(app, wb, animator_records(app));
    draw_walk_overlays(app, wb);
    draw_order_marker(app, wb, now);
    return wb;
}

std::pair<std::uint32_t, std::uint32_t> world_buffer_size(const App& app, std::uint32_t frame_height, bool hd) {
    const std::uint32_t w = buffer_side(app.view_size.first);
    if (!hd)
        return {w, buffer_side(app.view_size.second)};
    const float s = std::max(app.ui_scale, 0.5f);
    const float rows = std::ceil(static_cast<float>(std::max<std::uint32_t>(frame_height, 1)) / s);
    // HD rows are the frame height divided by the scale, rounded up so the bottom is covered: 1000
    // at 1.5 gives 667. The cap is tested while still a float, since casting a float beyond the
    // int32 range is undefined.
    return {w, buffer_side(rows >= static_cast<float>(WORLD_BUFFER_CAP) ? WORLD_BUFFER_CAP : static_cast<std::int32_t>(rows))};
}

void draw_terrain_layer(App& app, Framebuffer& wb) {
    const auto& map = app.scenario;
    if (map.width == 0 || map.height == 0)
        return;
    const auto [cx, cy] = app.camera;
    render::draw_classic_terrain(wb, app.tileset, map, cx, cy);

    const auto [c0, c1] = tile_span(cx, wb.width, map.width);
    const auto [r0, r1] = tile_span(cy, wb.height, map.height);
    const auto tile_x = [&](std::int64_t c) { return static_cast<std::int32_t>(32 * c - cx); };
    const auto tile_y = [&](std::int64_t r) { return static_cast<std::int32_t>(32 * r - cy); };

    const render::CreepView creep = app.creep_lookup();
    const auto& edges = render::creep_edge_frame_table();
    const auto& sheet = app.tileset.creep_sheet;
    for (std::int64_t r = r0; r < r1; ++r) {
        for (std::int64_t c = c0; c < c1; ++c) {
            // A tile with creep gets a whole creep tile and needs no edge; only tiles without
            // creep go on to the edge lookup.
            if (const std::uint16_t id = creep.at(c, r); id != 0) {
                app.tileset.draw_tile(wb, id, tile_x(c), tile_y(r));
                continue;
            }
            // Neighbours off the map count as having no creep.
            const auto has = [&](std::int64_t dc, std::int64_t dr) {
                const std::int64_t x = c + dc, y = r + dr;
                return x >= 0 && y >= 0 && x < map.width && y < map.height && creep.at(x, y) != 0;
            };
            // Each of the eight neighbours owns one bit, and the order must match the edge table.
            // Creep only to the right gives 8; creep to the right and below gives 8 + 2 = 10.
            const unsigned mask = (has(1, 1) ? 1u : 0u) | (has(0, 1) ? 2u : 0u) | (has(-1, 1) ? 4u : 0u) |
                                  (has(1, 0) ? 8u : 0u) | (has(-1, 0) ? 16u : 0u) | (has(1, -1) ? 32u : 0u) |
                                  (has(0, -1) ? 64u : 0u) | (has(-1, -1) ? 128u : 0u);
            const std::uint8_t code = edges[mask];
            // Code 0 means no edge, so code n selects frame n - 1. Codes beyond the sheet are
            // skipped.
            if (code == 0 || !sheet || code - 1u >= sheet->frames.size())
                continue;
            const vornakel::GrpFrame& f = sheet->frames[code - 1u];
            // A frame with fewer pixels than its size claims is skipped, since the loops below
            // index by that size.
            if (f.w == 0 || f.h == 0 || f.pixels.size() < std::size_t{f.w} * f.h)
                continue;
            const std::int64_t left = std::int64_t{tile_x(c)} + f.x, top = std::int64_t{tile_y(r)} + f.y;
            // The visible part is kept in frame coordinates. With left at -10 drawing starts at
            // frame column 10, which lands on buffer column 0; with left at 620 in a 640 wide
            // buffer it ends before column 20.
            const std::int64_t fx0 = std::max<std::int64_t>(0, -left);
            const std::int64_t fx1 = std::min<std::int64_t>(f.w, std::int64_t{wb.width} - left);
            const std::int64_t fy0 = std::max<std::int64_t>(0, -top);
            const std::int64_t fy1 = std::min<std::int64_t>(f.h, std::int64_t{wb.height} - top);
            // The live palette, so the edges cycle with it.
            const auto& palette = app.tileset.palette;
            // Row fy owns the runs from row_runs[fy] up to row_runs[fy + 1], so the table needs
            // one entry more than there are rows. Otherwise each pixel is tested and index 0 is
            // left transparent.
            const bool runs = f.row_runs.size() == std::size_t{f.h} + 1;
            for (std::int64_t fy = fy0; fy < fy1; ++fy) {
                const std::uint8_t* src = f.pixels.data() + fy * f.w;
                std::uint32_t* dst = wb.pixels.data() + (top + fy) * wb.width + left;
                if (!runs) {
                    for (std::int64_t fx = fx0; fx < fx1; ++fx)
                        if (const std::uint8_t index = src[fx]; index != 0)
                            dst[fx] = palette[index];
                    continue;
                }
                // Only the opaque runs of the row, clipped to the buffer.
                for (std::uint32_t k = f.row_runs[fy]; k < f.row_runs[fy + 1] && k < f.runs.size(); ++k) {
                    const std::int64_t a = std::max<std::int64_t>(f.runs[k].start, fx0);
                    const std::int64_t b = std::min<std::int64_t>(std::int64_t{f.runs[k].start} + f.runs[k].len, fx1);
                    for (std::int64_t fx = a; fx < b; ++fx)
                        dst[fx] = palette[src[fx]];
                }
            }
        }
    }

    if (!app.fog_applies() || !app.world.vision)
        return;
    const vornakel::Vision& vision = *app.world.vision;
    const std::uint32_t bit = viewer_bit(app.local_player);
    for (std::int64_t r = r0; r < r1; ++r) {
        for (std::int64_t c = c0; c < c1; ++c) {
            // Three cases: tiles in sight stay as drawn, explored ones out of sight are dimmed,
            // and unexplored ones turn black.
            const bool explored = vision.explored_by(bit, c, r);
            if (explored && vision.sees(bit, c, r))
                continue;
            const std::int32_t x0 = std::max(tile_x(c), 0), x1 = std::min<std::int32_t>(tile_x(c) + 32, wb.width);
            const std::int32_t y0 = std::max(tile_y(r), 0), y1 = std::min<std::int32_t>(tile_y(r) + 32, wb.height);
            // The span may include a tile just outside the buffer. Without this check the negative
            // width would become a huge size_t in the fill.
            if (x0 >= x1)
                continue;
            for (std::int32_t y = y0; y < y1; ++y) {
                std::uint32_t* px = wb.pixels.data() + static_cast<std::size_t>(y) * wb.width;
                if (!explored) {
                    render::fill_pixels(px + x0, static_cast<std::size_t>(x1 - x0), 0);
                    continue;
                }
                for (std::int32_t x = x0; x < x1; ++x) {
                    // About 0.4118 of each channel.
                    const std::uint32_t v = px[x];
                    // Fixed-point multiply by 3454185 / 2^23. The largest product, for 255, still
                    // fits in 32 bits and gives 105; 100 gives 41.
                    const auto dim = [](std::uint32_t ch) { return (ch * 3454185u) >> 23; };
                    px[x] = dim((v >> 16) & 0xFF) << 16 | dim((v >> 8) & 0xFF) << 8 | dim(v & 0xFF);
                }
            }
        }
    }
}

// Returns unit indices from back to front: lower elevation first, then smaller y, then list order.
// With (elevation, y) of (1,50), (0,80), (0,80), (0,60) the result is 3, 1, 2, 0. Dead units and
// those inside a gas building are left out.
std::vector<std::size_t> build_draw_list(const App& app) {
    const auto& world = app.world;
    const auto* data = world.game_data.get();
    struct Keyed {
        std::uint8_t elevation;
        std::int32_t y;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(world.units.size());
    for (std::size_t i = 0; i < world.units.size(); ++i) {
        const auto& u = world.units[i];
        if (!u.alive || world.inside_gas_building(i))
            continue;
        // Without game data, or with a type outside its table, the unit counts as elevation 0.
        const std::uint8_t elevation =
            data && u.unit_type < data->units.size() ? data->units[u.unit_type].elevation : 0;
        std::int32_t y = u.y;
        // A worker is drawn after the building it constructs.
        if (const auto* c = u.order.get<vornakel::sim::Order::Construct>())
            if (const auto* b = world.unit(c->building))
                y = std::max(y, b->y == INT32_MAX ? b->y : b->y + 1);
        keyed.push_back({elevation, y, i});
    }
    // Equal keys keep list order: the index breaks ties, so a plain sort is stable here.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.elevation, a.y, a.index) < std::tie(b.elevation, b.y, b.index);
    });
    std::vector<std::size_t> out;
    out.reserve(keyed.size());
    for (const Keyed& k : keyed)
        out.push_back(k.index);
    return out;
}

bool blink_on(Clock::time_point start, Clock::time_point now) {
    const double age = std::chrono::duration<double>(now - start).count();
    // Time is cut into eighths of a second, with the even ones on: age 0.2 falls in slice 1 and is
    // off, age 0.3 in slice 2 and is on, as long as the age is below MARKER_SECONDS.
    return age < MARKER_SECONDS && static_cast<std::int64_t>(age * 8.0) % 2 == 0;
}

std::optional<OrderMarker> shown_order_marker(App& app, Clock::time_point now) {
    if (!app.order_target_marker)
        return std::nullopt;
    // Copied out first, because an expired marker is cleared from the App here. In the dark half
    // of a blink nothing is returned, but the marker stays stored for the next frame.
    const OrderMarker m = *app.order_target_marker;
    if (std::chrono::duration<double>(now - m.start).count() > MARKER_SECONDS) {
        app.order_target_marker.reset();
        return std::nullopt;
    }
    if (!blink_on(m.start, now))
        return std::nullopt;
    return m;
}

void draw_order_marker(App& app, Framebuffer& wb, Clock::time_point now) {
    const std::optional<OrderMarker> shown = shown_order_marker(app, now);
    if (!shown)
        return;
    const OrderMarker& m = *shown;
    // The marker is held in map pixels, so the camera is subtracted to place it in the buffer. If
    // there is no sheet for the image, nothing is drawn.
    if (const vornakel::Grp* sheet = app.sd_image_grp(MARKER_IMAGE))
        vornakel::grp_flat::draw_grp_flat(wb, *sheet, m.x - app.camera.first, m.y - app.camera.second,
                                          MARKER_COLOUR);
}

}  // namespace qm_view
