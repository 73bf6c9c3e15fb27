// The pointer: its art from the retail installation, the shape the App's state asks for, and the
// classic, HD and built-in drawings. Drawn every frame, so nothing here allocates.
#include "cursor.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "hud.hpp"
#include "sim/unit_kinds.hpp"
#include "tech.hpp"

namespace qm_view {

namespace {

using Kind = CursorShape::Kind;
using vornakel::round_i32;

// Chooses and draws the mouse pointer. Each frame cursor_shape turns the App's state into a shape,
// and draw_cursor looks that shape up in the loaded art and passes a frame of it to the classic or
// HD routine. Art lacking for a shape is replaced by the arrow's, and without usable art the
// built-in arrow is drawn. The drawing routines clip to the frame, so the pointer may hang over an
// edge.
constexpr std::uint32_t ARROW_EDGE = 0xF0F0F0;

// Each X is a dark pixel. The tip is the first character of the first row and lands exactly on the
// pointer position.
constexpr std::array<std::string_view, 12> ARROW_ROWS = {
    "X...........", "XX..........", "X.X.........", "X..X........", "X...X.......", "X....X......",
    "X.....X.....", "X......X....", "X....XXXX...", "X..X...X....", "X.X.....X...", "XX......X...",
};

// Coordinates are 64-bit so that a caller can add offsets to any 32-bit position before the bounds
// test.
void put(vornakel::Framebuffer& fb, std::int64_t x, std::int64_t y, std::uint32_t colour) {
    if (x < 0 || y < 0 || x >= fb.width || y >= fb.height)
        return;
    fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)] = colour;
}

// A blended channel (finite, at least 0) rounded half up and capped at 255, without a library
// call, which the per-pixel loop cannot afford.
std::uint32_t channel(float v) { return v >= 255.0f ? 255u : static_cast<std::uint32_t>(v + 0.5f); }

}  // namespace

// The two formats are loaded independently. A file that is absent or does not parse leaves its
// shape out of that map, and draw_cursor falls back at drawing time.
CursorArt CursorArt::load(const vornakel::RetailInstall& install) {
    CursorArt art;
    for (const CursorArtName& c : CURSOR_ART_NAMES) {
        const std::string base = "cursor/" + std::string(c.name);
        if (const auto bytes = install.read(base + ".dds.grp"))
            if (auto sheet = vornakel::DdsGrp::parse(*bytes))
                art.hd.emplace(c.shape, std::move(*sheet));
        if (const auto bytes = install.read(base + ".grp"))
            if (auto sheet = vornakel::Grp::parse(*bytes))
                art.classic.emplace(c.shape, std::move(*sheet));
    }
    return art;
}

// Returns 0 for own units, 1 for hostile ones and 2 for allied, neutral or resource ones. The
// order matters: a resource or a detached add-on gives 2 even when the local player owns it.
std::uint8_t cursor_unit_class(const vornakel::sim::World& world, std::uint64_t local_player,
                               const vornakel::sim::SimUnit& unit) {
    if (vornakel::sim::is_resource_type(unit.unit_type) || unit.owner >= 11)
        return 2;
    // A lone add-on belongs to nobody's base: whoever walks up may attach it.
    if (vornakel::tech::is_addon(unit.unit_type) && unit.completed && !unit.addon_attached)
        return 2;
    if (unit.owner == local_player)
        return 0;
    const auto& players = world.players;
    const bool owner_listed = unit.owner < players.size();
    // A local index outside the player list skips the team comparison; the owner's own flags still
    // count below.
    if (local_player < players.size()) {
        const vornakel::sim::Player& me = players[local_player];
        if ((owner_listed && players[unit.owner].team == me.team) || me.rescuable || me.neutral)
            return 2;
    }
    if (!owner_listed)
        return 1;
    const vornakel::sim::Player& owner = players[unit.owner];
    if (owner.rescuable || owner.neutral)
        return 2;
    return 1;
}

// Advances six frames a second and wraps round: at 1.5 seconds 9 steps have passed, which in a
// sheet of 4 is frame 1. Negative time counts as 0, and the early return keeps an empty sheet from
// causing a division by zero.
std::size_t cursor_frame(float seconds, std::size_t count) {
    if (count <= 1)
        return 0;
    const float steps = std::floor(std::max(seconds, 0.0f) * 6.0f);
    // Saturating: a clock days ahead keeps animating instead of overflowing.
    const std::uint64_t n = steps >= 1.8e19f ? ~std::uint64_t{0} : static_cast<std::uint64_t>(steps);
    return static_cast<std::size_t>(n % count);
}

// The point of the picture that sits on the pointer position, as fractions of its width and
// height. Scroll directions run clockwise from the top, so value 2 gives the middle of the right
// edge; larger values wrap at 8.
std::pair<float, float> cursor_hot_spot(CursorShape shape) {
    static constexpr std::array<std::pair<float, float>, 8> SCROLL = {{
        {0.5f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.5f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.5f}, {0.0f, 0.0f},
    }};
    switch (shape.kind) {
    case Kind::Arrow: return {0.0f, 0.0f};
    case Kind::Hover: return {0.48f, 0.48f};
    case Kind::Target:
    case Kind::Drag: return {0.5f, 0.5f};
    case Kind::Scroll: return SCROLL[shape.value % SCROLL.size()];
    }
    return {0.0f, 0.0f};
}

// Draws one palette frame magnified as blocks, with the centre of the whole sheet, not of the
// trimmed frame, on the pointer position.
void draw_classic_cursor(vornakel::Framebuffer& fb, const vornakel::Grp& sheet, std::size_t frame,
                         const vornakel::render::Palette& palette, std::int32_t x, std::int32_t y) {
    if (sheet.frames.empty())
        return;
    // A frame number past the end shows the last frame. The size test that follows guarantees the
    // pixel reads below stay inside the data.
    const vornakel::GrpFrame& f = sheet.frames[std::min(frame, sheet.frames.size() - 1)];
    if (f.w == 0 || f.h == 0 || f.pixels.size() < std::size_t{f.w} * f.h)
        return;
    // The art is drawn 1:1 at a height of 480; at 1080 each source pixel covers 2.25 window
    // pixels.
    const float s = static_cast<float>(std::max<std::uint32_t>(fb.height, 1)) / 480.0f;
    const float ox = static_cast<float>(x) - static_cast<float>(sheet.width) * 0.5f * s;
    const float oy = static_cast<float>(y) - static_cast<float>(sheet.height) * 0.5f * s;
    // Edge of source column or row k of the frame in window pixels.
    const auto edge = [s](std::uint32_t offset, std::uint32_t k, float origin) {
        // Rounding the edges rather than the widths makes neighbours share an edge, so no gaps or
        // overlaps appear when enlarged. At scale 2.25 and origin 0, column 0 spans 0 to 2 and
        // column 3 spans 7 to 9.
        return round_i32(static_cast<float>(std::uint64_t{offset} + k) * s + origin);
    };
    for (std::uint32_t r = 0; r < f.h; ++r) {
        const std::int32_t y0 = edge(f.y, r, oy);
        // Below scale 1 two edges can round to the same pixel; the row then still gets a height of
        // one.
        const std::int32_t y1 = std::max(edge(f.y, r + 1, oy), y0 + 1);
        for (std::uint32_t c = 0; c < f.w; ++c) {
            const std::uint8_t index = f.pixels[std::size_t{r} * f.w + c];
            // Palette index 0 is transparent.
            if (index == 0)
                continue;
            const std::int32_t x0 = edge(f.x, c, ox);
            const std::int32_t x1 = std::max(edge(f.x, c + 1, ox), x0 + 1);
            fb.rect(x0, y0, x1 - x0, y1 - y0, palette[index]);
        }
    }
}

// Scales the image with bilinear filtering and blends it over the frame, with the hot spot on the
// pointer position.
void draw_hd_cursor(vornakel::Framebuffer& fb, const vornakel::DdsImage& image, std::pair<float, float> hot,
                    std::int32_t x, std::int32_t y) {
    const std::uint32_t w = image.width, h = image.height;
    if (w == 0 || h == 0 || image.pixels.size() < std::size_t{w} * h)
        return;
    // A height of 1080 gives 0.5625, so a picture 128 wide becomes 72. From 480 downwards the
    // scale stays at 0.25.
    const float s = std::max(static_cast<float>(std::max<std::uint32_t>(fb.height, 1)) / 1920.0f, 0.25f);
    const float dw = s * static_cast<float>(w), dh = s * static_cast<float>(h);
    const std::int64_t left = std::int64_t{x} - round_i32(dw * hot.first);
    const std::int64_t top = std::int64_t{y} - round_i32(dh * hot.second);
    const std::int64_t out_w = std::max(round_i32(dw), 1), out_h = std::max(round_i32(dh), 1);
    // Only the destination pixels inside the frame are visited.
    const std::int64_t i_begin = std::max<std::int64_t>(0, -left), i_end = std::min<std::int64_t>(out_w, fb.width - left);
    // With top at -5 the first row drawn is 5. A picture wholly outside gives an empty range and
    // the loops do not run.
    const std::int64_t j_begin = std::max<std::int64_t>(0, -top), j_end = std::min<std::int64_t>(out_h, fb.height - top);
    const float max_x = static_cast<float>(w - 1), max_y = static_cast<float>(h - 1);
    // The columns' sample positions are worked out once per chunk and shared by every row;
    // the chunk lives on the stack, so a draw allocates nothing.
    constexpr std::int64_t CHUNK = 256;
    // For one destination column: the two source columns it mixes and the share of the second.
    struct Column {
        std::uint32_t x0, x1;
        float fx;
    };
    std::array<Column, CHUNK> columns;
    for (std::int64_t chunk = i_begin; chunk < i_end; chunk += CHUNK) {
        const std::int64_t chunk_end = std::min(chunk + CHUNK, i_end);
        for (std::int64_t i = chunk; i < chunk_end; ++i) {
            // Maps the centre of the destination pixel back to the source. At scale 0.5, column 0
            // gives 0.5, halfway between texels 0 and 1. The clamp makes border pixels repeat the
            // outermost texel.
            const float sx = std::clamp((static_cast<float>(i) + 0.5f) / s - 0.5f, 0.0f, max_x);
            const auto x0 = static_cast<std::uint32_t>(static_cast<std::int32_t>(sx));
            // On the last source column both neighbours are the same, which avoids reading past
            // the row.
            columns[static_cast<std::size_t>(i - chunk)] = {x0, std::min(x0 + 1, w - 1), sx - static_cast<float>(x0)};
        }
        for (std::int64_t j = j_begin; j < j_end; ++j) {
            const float sy = std::clamp((static_cast<float>(j) + 0.5f) / s - 0.5f, 0.0f, max_y);
            const auto y0 = static_cast<std::uint32_t>(static_cast<std::int32_t>(sy));
            const std::uint32_t y1 = std::min(y0 + 1, h - 1);
            const float fy = sy - static_cast<float>(y0);
            const std::uint32_t* top_row = image.pixels.data() + std::size_t{y0} * w;
            const std::uint32_t* bottom_row = image.pixels.data() + std::size_t{y1} * w;
            // top + j is never negative and stays below the frame height because of the limits on
            // j.
            std::uint32_t* row = fb.pixels.data() + static_cast<std::size_t>(top + j) * fb.width;
            for (std::int64_t i = chunk; i < chunk_end; ++i) {
                const Column& col = columns[static_cast<std::size_t>(i - chunk)];
                const std::uint32_t texels[4] = {top_row[col.x0], top_row[col.x1], bottom_row[col.x0],
                                                 bottom_row[col.x1]};
                // Clear texels all round: nothing covers this pixel.
                if (((texels[0] | texels[1] | texels[2] | texels[3]) >> 24) == 0)
                    continue;
                const float fx = col.fx;
                // The four shares add up to 1: fx 0.25 and fy 0.5 give 0.375, 0.125, 0.375 and
                // 0.125.
                const float weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
                // Opaque texels all round (most of a pointer): full coverage, plain bilinear colour.
                if (((texels[0] & texels[1] & texels[2] & texels[3]) >> 24) == 0xFF) {
#if defined(__SSE2__)
                    // All channels at once; the same products and sums in the same order as below.
                    const __m128i zero = _mm_setzero_si128();
                    __m128 sum = _mm_setzero_ps();
                    for (int k = 0; k < 4; ++k) {
                        // Widens the texel's four bytes to four 32-bit lanes, so that one
                        // multiplication weights all channels.
                        const __m128i t = _mm_unpacklo_epi16(
                            _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(texels[k])), zero), zero);
                        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_cvtepi32_ps(t), _mm_set1_ps(weights[k])));
                    }
                    // Adding 0.5 and truncating rounds half up, as channel() does in the other
                    // branch.
                    __m128i q = _mm_cvttps_epi32(_mm_add_ps(sum, _mm_set1_ps(0.5f)));
                    q = _mm_packus_epi16(_mm_packs_epi32(q, q), zero);  // saturates at 255
                    // The mask clears the alpha byte, leaving the same 24-bit colour as the scalar
                    // branch.
                    row[left + i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(q)) & 0xFFFFFFu;
#else
                    std::uint32_t out = 0;
                    for (unsigned shift = 0; shift <= 16; shift += 8) {
                        float c = 0;
                        for (int k = 0; k < 4; ++k)
                            c += weights[k] * static_cast<float>((texels[k] >> shift) & 0xFF);
                        out |= channel(c) << shift;
                    }
                    row[left + i] = out;
#endif
                    continue;
                }
                // Colours are summed weighted by alpha, so the hidden colour of clear texels does
                // not darken the rim. Half opaque white and half clear black gives cover 0.5 and a
                // sum of 127.5, which divided by the cover is white again.
                float cover = 0, r = 0, g = 0, b = 0;
                for (int k = 0; k < 4; ++k) {
                    const float wa = weights[k] * static_cast<float>(texels[k] >> 24) * (1.0f / 255.0f);
                    cover += wa;
                    r += wa * static_cast<float>((texels[k] >> 16) & 0xFF);
                    g += wa * static_cast<float>((texels[k] >> 8) & 0xFF);
                    b += wa * static_cast<float>(texels[k] & 0xFF);
                }
                // Practically uncovered pixels are left alone, which also keeps the division below
                // away from zero.
                if (cover <= 0.003f)
                    continue;
                const std::uint32_t a = channel(cover * 255.0f);
                const float inv = 1.0f / cover;
                const std::uint32_t colour[3] = {channel(r * inv), channel(g * inv), channel(b * inv)};
                std::uint32_t& px = row[left + i];
                std::uint32_t out = 0;
                for (int k = 0; k < 3; ++k) {
                    const unsigned shift = 16 - 8 * k;
                    const std::uint32_t old = (px >> shift) & 0xFF;
                    // Integer blend per channel: white at alpha 128 over black gives 255 * 128 /
                    // 255 = 128.
                    out |= ((colour[k] * a + old * (255 - a)) / 255) << shift;
                }
                px = out;
            }
        }
    }
}

void draw_builtin_arrow(vornakel::Framebuffer& fb, std::int32_t x, std::int32_t y) {
    for (std::size_t r = 0; r < ARROW_ROWS.size(); ++r)
        for (std::size_t c = 0; c < ARROW_ROWS[r].size(); ++c)
            if (ARROW_ROWS[r][c] == 'X') {
                const std::int64_t px = std::int64_t{x} + static_cast<std::int64_t>(c);
                const std::int64_t py = std::int64_t{y} + static_cast<std::int64_t>(r);
                // The light pixel to the right must come second: the next X in the row overwrites
                // it with dark, so it survives only where a run of X ends.
                put(fb, px, py, 0);
                put(fb, px + 1, py, ARROW_EDGE);
            }
}

// The first matching state wins. Menus and dialogs come before edge scrolling, then dragging, the
// console and finally whatever unit lies under the pointer.
CursorShape App::cursor_shape() {
    if (!pointer || menu_shown || intro_playing || briefing_shown || open_dialog || shot_dialog != 0 ||
        options_from_game)
        return {Kind::Arrow, 0};
    if (edge_scroll)
        return {Kind::Scroll, *edge_scroll};
    const auto [px, py] = *pointer;
    // A press alone is not yet a drag; the pointer must have left its starting position. As this
    // precedes the console test, a drag keeps its shape over the console.
    if (!targeting && !placing && drag_start && *drag_start != *pointer)
        return {Kind::Drag, 0};
    const ConsoleGeometry c = console_geometry(game_rect);
    const std::int64_t console_top = std::int64_t{round_i32(std::max(c.s, 0.5f) * static_cast<float>(c.uh))} + c.ay;
    if (py >= console_top)
        return {Kind::Arrow, 0};
    // 255 stands for no unit under the pointer; cursor_unit_class returns only 0 to 2, so the two
    // cannot be confused.
    std::uint8_t value = 255;
    if (const auto id = unit_at(px, py))
        if (const vornakel::sim::SimUnit* u = world.unit(*id))
            value = cursor_unit_class(world, local_player, *u);
    if (targeting)
        return {Kind::Target, value};
    // While placing, units under the pointer do not change the arrow.
    if (placing || value == 255)
        return {Kind::Arrow, 0};
    return {Kind::Hover, value};
}

// Draws nothing while the radial menu is open or when there is no pointer position.
void App::draw_cursor(vornakel::Framebuffer& fb) {
    if (pad_radial_open || !pointer)
        return;
    const CursorShape shape = cursor_shape();
    const auto [x, y] = *pointer;
    const Clock::time_point t_now = now();
    float seconds = 0;
    // A clock at or before the start leaves the time at 0, so the animation begins at its first
    // frame.
    if (t_now > started_at) {
        const auto since = t_now - started_at;
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
        seconds = static_cast<float>(secs.count()) + static_cast<float>(nanos.count()) / 1e9f;
    }
    if (cursor_art) {
        const CursorArt& art = *cursor_art;
        // With HD off, the classic sheet for the shape is tried, then the classic arrow. If
        // neither has frames, control goes on to the HD art below.
        if (!live_options.video_hd) {
            auto it = art.classic.find(shape);
            if (it == art.classic.end())
                it = art.classic.find(CursorShape{});
            if (it != art.classic.end() && !it->second.frames.empty()) {
                const vornakel::Grp& sheet = it->second;
                draw_classic_cursor(fb, sheet, cursor_frame(seconds, sheet.frames.size()), tileset.file_palette, x, y);
                return;
            }
        }
        CursorShape used = shape;
        auto it = art.hd.find(shape);
        if (it == art.hd.end()) {
            used = CursorShape{};  // the arrow's picture comes with the arrow's hot spot
            it = art.hd.find(used);
        }
        if (it != art.hd.end() && !it->second.frames.empty()) {
            const auto& frames = it->second.frames;
            draw_hd_cursor(fb, frames[cursor_frame(seconds, frames.size())], cursor_hot_spot(used), x, y);
            return;
        }
    }
    // Reached when no art is loaded or neither the shape nor the arrow has a usable frame.
    draw_builtin_arrow(fb, x, y);
}

}  // namespace qm_view
