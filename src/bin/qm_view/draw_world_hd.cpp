// The HD branch of a match frame: HD terrain, the classic world buffer blended over it, the light
// set, the bake allowance and terrain warm-up, the HD units with all their layers, the Animator's
// images and the order-target marker, all at window resolution inside the game area.
#include <algorithm>
#include <array>
#include <cmath>

#include "app.hpp"
#include "draw_rules.hpp"
#include "draw_world_parts.hpp"
#include "minimap_cache.hpp"
#include "sim/unit_kinds.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
namespace hs = vornakel::hd_sprites;
using vornakel::Framebuffer;
using vornakel::HdImage;

namespace {

// For this type, turret_pose asks siege_turret_base for the turret frame while the unit's special
// timer runs.
constexpr std::uint16_t TANK_SIEGED = 30;
constexpr std::uint16_t PYLON = 156;
// Unit types that take skin 1 in turret_pose when the bonus skin option is on and game_unit_skin
// is not 2.
constexpr std::array<std::uint16_t, 7> BONUS_SKIN_TYPES = {47, 106, 130, 131, 132, 133, 154};

// Round half away from zero, saturating, NaN to 0.
std::int32_t round_sat(float v) {
    // Only NaN differs from itself. It has to leave here, because std::clamp would pass it through
    // and casting it to an integer is undefined.
    if (!(v == v))
        return 0;
    // The work is done in double because 2147483647 has no exact float value, so a float upper
    // limit would round up past the int32 range.
    const double r = std::round(static_cast<double>(v));
    return static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}
// Cuts toward zero and saturates, so 2.9 gives 2 and -0.5 gives 0.
std::int32_t trunc_sat(float v) {
    if (!(v == v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(static_cast<double>(v), -2147483648.0, 2147483647.0));
}

bool frame_exists(const HdImage& image, std::size_t frame) { return frame < image.header.frames.size(); }

// Turns position and size into edges: x 100 with w 640 gives a right edge of 740. The sums are
// formed in 64 bits and capped at INT32_MAX so that a huge rectangle cannot wrap to a negative
// edge.
hs::ClipRect clip_of(vornakel::DdsRect a) {
    return {a.x, a.y, static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{a.x} + a.w, INT32_MAX)),
            static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{a.y} + a.h, INT32_MAX))};
}

// The game area as the frame pipeline lays it out for this framebuffer.
vornakel::DdsRect game_area(const Framebuffer& fb) {
    const vornakel::menu::FrameGeometry g = vornakel::menu::frame_geometry(fb.width, fb.height);
    return {g.box_x, 0, g.box_w, g.box_h};
}

// An owner number beyond the player list counts as not Vedadod, so callers may pass a unit's owner
// unchecked.
bool is_vedadod(const sim::World& world, std::uint32_t owner) {
    return owner < world.players.size() && world.players[owner].race == sim::Race::Vedadod;
}

// The range leaves out 156, which is PYLON itself: the source of the field never depends on it.
bool needs_power(std::uint16_t t) { return t == 155 || (t >= 157 && t <= 172); }

// Some live, completed pylon of the building's owner covers it with its psi field.
bool powered(const sim::World& world, const sim::SimUnit& b) {
    const std::int32_t bx = world_pixel(b.x), by = world_pixel(b.y);
    for (const sim::SimUnit& p : world.units) {
        if (!p.alive || !p.completed || p.unit_type != PYLON || p.owner != b.owner)
            continue;
        // The subtraction is widened to 64 bits so that it cannot overflow; the range test below
        // then guarantees that the casts back to 32 bits lose nothing.
        const std::int64_t dx = std::int64_t{bx} - world_pixel(p.x), dy = std::int64_t{by} - world_pixel(p.y);
        // The field spans -287..255 across and -191..159 down; farther offsets never reach it.
        if (dx < -287 || dx > 255 || dy < -191 || dy > 159)
            continue;
        if (sim::psi_field_covers(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)))
            return true;
    }
    return false;
}

// Brings the three low bytes to about half with a small lift: 255 becomes (255 * 127 + 1024) / 255
// = 131, and 0 becomes 4 rather than staying black. The top byte of the result is 0.
std::uint32_t darken_channel(std::uint32_t c) {
    std::uint32_t out = 0;
    for (unsigned s = 0; s < 24; s += 8)
        out |= ((((c >> s) & 0xFF) * 127 + 1024) / 255) << s;
    return out;
}

// The health bar of a selected unit, written into the game area.
void draw_health_bar(App& app, Framebuffer& fb, const sim::SimUnit& u, const vornakel::UnitType& ut,
                     const vornakel::SpriteType& sp, const HdImage* circle, float body_x, vornakel::DdsRect area,
                     float s) {
    // Half the height of the selection circle's first frame in world pixels, used to place the bar
    // below the circle's centre. Without circle art it stays 0 and the bar moves up accordingly. A
    // header scale of 0 is read as 1 to avoid dividing by zero.
    float c = 0;
    if (circle && !circle->header.frames.empty()) {
        const float scale = circle->header.scale == 0 ? 1.0f : static_cast<float>(circle->header.scale);
        c = static_cast<float>(circle->header.frames[0].height) / scale * 0.5f;
    }
    // Health is held in 1/256 points. With hp 10240 and hit_points 20480 this is 40 * 100 / 80 =
    // 50. The fraction of a point is dropped first, so less than one whole point counts as 0
    // percent. The max keeps a type with no hit points from dividing by zero.
    const std::int64_t hp_pct = (std::int64_t{u.hp} / 256 * 100) / std::max<std::int64_t>(ut.hit_points / 256, 1);
    const bool shielded = ut.shields_enabled;
    // The unit's shields are in 1/256 points but the type's maximum is in whole points, so just
    // the former is divided by 256.
    const std::int64_t sh_pct = (std::int64_t{u.shields} / 256 * 100) / std::max<std::int64_t>(ut.shields, 1);
    // Logical rows of the bar. With shields: rows 1 and 2 shield, 4 and 5 health, and 0, 3 and 6
    // empty. Without: rows 1 to 3 health, 0 and 4 empty. The row tests in the drawing loop must
    // agree with these counts.
    const std::int32_t rows = shielded ? 7 : 5;
    const std::int32_t bar_w = hd_bar_width(sp.health_bar_width);
    const std::int32_t uy = world_pixel(u.y);
    const auto offset = static_cast<std::int8_t>(sp.selection_circle_offset);
    // Vertical middle of the bar in window pixels: the unit's position plus the half circle, the
    // signed sprite offset and 8 world pixels, taken relative to the camera and then scaled.
    const float centre =
        (c + static_cast<float>(uy) + static_cast<float>(offset) - static_cast<float>(app.camera.second) + 8.0f) * s +
        static_cast<float>(area.y);
    const std::int32_t left = round_sat(body_x - static_cast<float>(bar_w / 2) * s);
    const std::int32_t top = round_sat(centre - static_cast<float>(rows / 2) * s);
    const std::int32_t height = round_sat(static_cast<float>(rows) * s);
    const std::int32_t width = round_sat(static_cast<float>(bar_w) * s);
    // Just the loop bounds are clipped, to both the game area and the framebuffer. left and top
    // stay unclipped because the fill and the cell pattern are measured from them; a bar cut by
    // the window edge therefore keeps its pattern instead of restarting it.
    const std::int64_t x0 = std::max<std::int64_t>({left, area.x, 0});
    const std::int64_t x1 = std::min<std::int64_t>({std::int64_t{left} + width, std::int64_t{area.x} + area.w, fb.width});
    const std::int64_t y0 = std::max<std::int64_t>({top, area.y, 0});
    const std::int64_t y1 = std::min<std::int64_t>({std::int64_t{top} + height, std::int64_t{area.y} + area.h, fb.height});
    if (x0 >= x1 || y0 >= y1)
        return;
    // Window pixels from one cell of the bar to the next. At s = 2 this is 6: columns 1 and 2 are
    // empty, 0 and 3 darkened, 4 and 5 in full colour.
    const std::int32_t period = std::max(round_sat(3.0f * s), 3);
    // Converts a percentage to a filled width that is a multiple of 3 world pixels, then scales
    // it. For a bar 28 wide at 50 percent, 14 leaves remainder 2 and becomes 15; at 100 percent,
    // 28 leaves 1 and becomes 27. The result never falls below 3, so even 0 percent shows one
    // cell.
    const auto filled_px = [&](std::int64_t pct) {
        const std::int64_t units = std::clamp<std::int64_t>(pct, 0, 100) * bar_w;
        std::int64_t f = 3;
        if (units >= 300) {
            f = units / 100;
            if (f % 3 == 2)
                ++f;
            else if (f % 3 == 1)
                --f;
        }
        return round_sat(static_cast<float>(f) * s);
    };
    const std::uint32_t hp_colour = hp_pct >= 66 ? HD_BAR_HIGH : hp_pct >= 33 ? HD_BAR_MID : HD_BAR_LOW;
    for (std::int64_t y = y0; y < y1; ++y) {
        // Maps a window row back to its logical row: at s = 2, the row 5 below top is 2.5, hence
        // logical row 2.
        const std::int32_t k = trunc_sat(static_cast<float>(y - top) / s);
        // Stays empty for the border and separator rows, which are painted in the empty colour
        // across the whole width.
        std::optional<std::pair<std::uint32_t, std::int32_t>> bar;  // colour, filled pixels
        if (shielded && (k == 1 || k == 2))
            bar = {{HD_BAR_SHIELD, filled_px(sh_pct)}};
        else if (shielded ? (k == 4 || k == 5) : (k >= 1 && k <= 3))
            bar = {{hp_colour, filled_px(hp_pct)}};
        std::uint32_t* row = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width;
        for (std::int64_t x = x0; x < x1; ++x) {
            if (!bar) {
                row[x] = HD_BAR_EMPTY;
                continue;
            }
            // Distance from the unclipped left edge, so it may start above 0 when the bar is cut
            // off on the left.
            const std::int64_t d = x - left;
            std::uint32_t colour = d < bar->second ? bar->first : HD_BAR_EMPTY;
            const std::int64_t m = d % period;
            if (m == 1 || m == 2)
                colour = HD_BAR_EMPTY;
            else if (m == 0 || m == 3)
                colour = darken_channel(colour);
            row[x] = colour;
        }
    }
}

// The turret of a unit with a subunit: its image, frame and mirroring; none without art.
struct TurretPose {
    // Shared ownership keeps the art alive while the caller draws from the returned pose.
    std::shared_ptr<const HdImage> image;
    std::size_t frame = 0;
    bool mirrored = false;
};
std::optional<TurretPose> turret_pose(App& app, const sim::SimUnit& u, const vornakel::UnitType& ut) {
    const vornakel::GameData* data = app.world.game_data.get();
    // A subunit number at or above UNIT_TYPE_COUNT means the unit has no turret. The second bound
    // guards the lookup when the loaded table is shorter than that.
    if (ut.subunit >= vornakel::UNIT_TYPE_COUNT || !data || ut.subunit >= data->units.size())
        return std::nullopt;
    const auto image = vornakel::unit_anim::unit_image(*data, ut.subunit);
    if (!image)
        return std::nullopt;
    // Skin 2 takes precedence over the bonus skins. The bonus test looks at the type of the unit
    // itself, not of its subunit.
    std::uint8_t skin = 0;
    if (app.live_options.game_unit_skin == 2)
        skin = 2;
    else if (app.live_options.game_bonus_skins &&
             std::find(BONUS_SKIN_TYPES.begin(), BONUS_SKIN_TYPES.end(), u.unit_type) != BONUS_SKIN_TYPES.end())
        skin = 1;
    // The skinned lookup itself falls back to the default skin's file.
    TurretPose t;
    t.image = hd_image(app, *image, skin);
    if (!t.image)
        return std::nullopt;
    // An image of 16 frames or fewer cannot hold the 17 directions used below, so its frame 0 is
    // shown unmirrored.
    const std::size_t n = t.image->header.frames.size();
    if (n <= 16)
        return t;
    // Rounds 256 facing steps to 32 directions; the modulo brings 252 and up back to 0. Art exists
    // for directions 0 to 16, and 17 to 31 are mirror images of 15 down to 1. Facing 160 gives 164
    // / 8 = 20, which is drawn as direction 12 mirrored.
    const unsigned d = ((u.turret_facing + 4u) / 8u) % 32u;
    t.mirrored = d >= 17;
    const std::size_t direction = t.mirrored ? 32 - d : d;
    // A negative base means not yet decided. It stays so unless the siege sequence supplies a
    // frame, and then the animator's turret frame is used, or 0 if it has none.
    std::int32_t base = -1;
    if (u.unit_type == TANK_SIEGED && u.special_timer != 0)
        base = siege_turret_base(u.order, u.special_timer);
    if (base < 0)
        base = app.animator.turret_frame(u.id).value_or(0);
    t.frame = static_cast<std::size_t>(base) + direction;
    // Falls back to the first direction set when the base points past the image. That is in range,
    // because direction is at most 16 and the image has at least 17 frames here.
    if (t.frame >= n)
        t.frame = direction;
    return t;
}

}  // namespace

// All three conditions must hold: terrain art is loaded, the option is on and the interface scale
// is at least 1.
bool hd_frame_on(const App& app) {
    return app.hd_terrain.has_value() && app.live_options.video_hd && app.ui_scale >= 1.0f;
}

// Lowers the width to a multiple of 3 plus 1, so 30 becomes 28, and never goes below 19, which has
// the same form. The rounding in draw_health_bar relies on this: a full bar then rounds down and
// stays inside its width.
std::int32_t hd_bar_width(std::int32_t w) { return std::max(w - ((w - 1) % 3), 19); }

// Scales the buffer up bilinearly with KEY_COLOUR as transparent. Key samples add neither colour
// nor weight, and the weight that remains becomes the alpha, so shapes get soft edges without a
// fringe of the key colour.
void blend_world_buffer(Framebuffer& fb, const Framebuffer& wb, float s, std::int32_t battlefield_x) {
    // The scale test is written as a negation so that NaN is turned away along with zero and
    // negative values.
    const std::int64_t ww = wb.width, wh = wb.height;
    if (ww == 0 || wh == 0 || !(s > 0))
        return;
    // Columns are counted from battlefield_x, so the limit is the room to its right. A negative
    // battlefield_x makes that room larger, and c0 below skips the part left of the window.
    const std::int64_t dw = std::min<std::int64_t>(std::int64_t{fb.width} - battlefield_x,
                                                   round_sat(static_cast<float>(ww) * s));
    const std::int64_t dh = std::min<std::int64_t>(fb.height, round_sat(static_cast<float>(wh) * s));
    if (dw <= 0 || dh <= 0)
        return;
    // Marks the source rows that hold at least one non-key pixel. The flags let blank rows be
    // skipped and let a row beside a blank one take the quicker path below.
    std::vector<std::uint8_t> occupied(static_cast<std::size_t>(wh), 0);
    bool any = false;
    for (std::int64_t y = 0; y < wh; ++y) {
        const std::uint32_t* row = wb.pixels.data() + y * ww;
        // Collects the bits that differ from the key over the entire row, ignoring the top byte;
        // it stays 0 just when the whole row is key colour.
        std::uint32_t other = 0;
        for (std::int64_t x = 0; x < ww; ++x)
            other |= (row[x] & 0xFFFFFF) ^ KEY_COLOUR;
        occupied[static_cast<std::size_t>(y)] = other != 0;
        any = any || other != 0;
    }
    if (!any)
        return;
    // The two neighbouring source samples for one window pixel; f is the share of b, and a gets 1
    // - f.
    struct Tap {
        std::int64_t a = 0, b = 0;
        float f = 0;
    };
    const auto tap = [s](std::int64_t i, std::int64_t size) {
        // Maps pixel centre to pixel centre. At s = 2, i = 3 gives 3.5 / 2 - 0.5 = 1.25, so
        // samples 1 and 2 with f = 0.25. At i = 0 the result is -0.25: both samples clamp to 0 and
        // f = 0.75, so the weights still add up to 1.
        const float sv = (static_cast<float>(i) + 0.5f) / s - 0.5f;
        float fl = std::floor(sv);
        if (!(fl == fl))
            fl = 0;
        const std::int64_t f = static_cast<std::int64_t>(std::clamp(fl, -1e9f, 1e9f));
        return Tap{std::clamp<std::int64_t>(f, 0, size - 1), std::clamp<std::int64_t>(f + 1, 0, size - 1),
                   sv - static_cast<float>(f)};
    };
    // Only the columns that land inside the framebuffer.
    const std::int64_t c0 = std::max<std::int64_t>(0, -std::int64_t{battlefield_x});
    // Worked out once, before the bands start, since the columns are the same for each row. The
    // bands only read it.
    std::vector<Tap> cols(static_cast<std::size_t>(dw));
    for (std::int64_t c = c0; c < dw; ++c)
        cols[static_cast<std::size_t>(c)] = tap(c, ww);
    // Each source row is first resampled across (its non-key samples' weights and weighted
    // channels per window column), then two such rows are mixed down; the sums are those of the
    // four weighted samples, formed in two steps. The two rows in use are kept as rows advance.
    struct Across {
        // -1 matches no source row, so a fresh slot is never taken for a filled one.
        std::int64_t row = -1;
        std::vector<float> w, r, g, b;
        std::vector<std::uint32_t> colour;  // r, g, b over w, rounded: a lone row's colour
    };
    // Mixes a colour into a framebuffer pixel with integer arithmetic that rounds down. The mixed
    // result has a top byte of 0.
    const auto put = [](std::uint32_t& out, std::uint32_t colour, std::uint32_t alpha) {
        if (alpha == 255) {
            out = colour;
            return;
        }
        const std::uint32_t old = out;
        const auto mix = [alpha](std::uint32_t c, std::uint32_t under) { return (c * alpha + under * (255 - alpha)) / 255; };
        out = mix(colour >> 16 & 0xFF, old >> 16 & 0xFF) << 16 | mix(colour >> 8 & 0xFF, old >> 8 & 0xFF) << 8 |
              mix(colour & 0xFF, old & 0xFF);
    };
    // Rows of the frame are independent: bands of them run on the band workers, each with its
    // own two rows in use.
    const auto band = [&](std::size_t first_row, std::span<std::uint32_t> pixels) {
        // The band's rows are derived from its first row and the size of its span. Pixels are then
        // written through fb with the absolute row number, so y must stay inside these bounds to
        // keep out of other bands.
        const auto y_begin = static_cast<std::int64_t>(first_row);
        const std::int64_t y_end = y_begin + static_cast<std::int64_t>(pixels.size() / fb.width);
        // The buffers belong to this call, so no locking is needed for them.
        std::array<Across, 2> across;
        for (Across& a : across) {
            for (std::vector<float>* v : {&a.w, &a.r, &a.g, &a.b})
                v->assign(static_cast<std::size_t>(dw), 0.0f);
            a.colour.assign(static_cast<std::size_t>(dw), 0);
        }
        // Every value rounded here is at least 0, where floor(v + 0.5) rounds halves away from zero.
        const auto round_up = [](float v) { return static_cast<std::uint32_t>(v + 0.5f); };
        // Returns source row k, resampled across, from the slot that holds it or by filling one.
        // keep names the other row of the pair, whose slot must not be overwritten. Moving from
        // rows 1 and 2 to rows 2 and 3, row 2 is reused and the slot of row 1 is refilled.
        const auto row_across = [&](std::int64_t k, std::int64_t keep) -> const Across& {
            for (const Across& a : across)
                if (a.row == k)
                    return a;
            Across& a = across[0].row == keep ? across[1] : across[0];
            a.row = k;
            const std::uint32_t* src = wb.pixels.data() + k * ww;
            const bool used = occupied[static_cast<std::size_t>(k)] != 0;
            for (std::int64_t c = c0; c < dw; ++c) {
                const auto i = static_cast<std::size_t>(c);
                // The slot may still hold an earlier row, so its weights must be cleared. The old
                // colours can stay, because a weight of 0 keeps them from being mixed in.
                if (!used) {
                    a.w[i] = a.r[i] = a.g[i] = a.b[i] = 0;
                    continue;
                }
                const Tap& t = cols[i];
                const std::uint32_t pa = src[t.a], pb = src[t.b];
                // A key sample or one of no weight is left out.
                const float wa = (pa & 0xFFFFFF) != KEY_COLOUR && 1 - t.f > 0 ? 1 - t.f : 0.0f;
                const float wb2 = (pb & 0xFFFFFF) != KEY_COLOUR && t.f > 0 ? t.f : 0.0f;
                // The weight is the covered share of this sample pair: with f = 0.25 and b being
                // key colour it is 0.75. The channel sums carry the same weights and are divided
                // by them later.
                a.w[i] = wa + wb2;
                a.r[i] = wa * static_cast<float>((pa >> 16) & 0xFF) + wb2 * static_cast<float>((pb >> 16) & 0xFF);
                a.g[i] = wa * static_cast<float>((pa >> 8) & 0xFF) + wb2 * static_cast<float>((pb >> 8) & 0xFF);
                a.b[i] = wa * static_cast<float>(pa & 0xFF) + wb2 * static_cast<float>(pb & 0xFF);
                // Dividing by the weight restores the true colour at a partly covered edge; the
                // guard avoids dividing by zero where both samples are key.
                if (a.w[i] > 0) {
                    const float inv = 1.0f / a.w[i];
                    a.colour[i] = std::min(round_up(a.r[i] * inv), 255u) << 16 |
                                  std::min(round_up(a.g[i] * inv), 255u) << 8 | std::min(round_up(a.b[i] * inv), 255u);
                }
            }
            return a;
        };
        for (std::int64_t y = y_begin; y < y_end; ++y) {
            const Tap r = tap(y, wh);
            if (!occupied[static_cast<std::size_t>(r.a)] && !occupied[static_cast<std::size_t>(r.b)])
                continue;
            // Both references are in use at once. Passing r.a as the row to keep stops the second
            // call from refilling the slot that top points to.
            const Across& top = row_across(r.a, r.b);
            const Across& bottom = row_across(r.b, r.a);
            const float fy1 = r.f > 0 ? r.f : 0.0f, fy0 = 1 - r.f > 0 ? 1 - r.f : 0.0f;
            std::uint32_t* row = fb.pixels.data() + y * std::int64_t{fb.width};
            // With one of the two rows holding only the key colour, the other's colour stands alone
            // and only its weight changes from row to row.
            const Across* lone = nullptr;
            float lone_fy = 0;
            // At the top and bottom edges both taps are the same row, so its two shares are added
            // back together. Otherwise the lone row keeps its own share and fades out toward the
            // blank neighbour.
            if (r.a == r.b || !occupied[static_cast<std::size_t>(r.b)]) {
                lone = &top;
                lone_fy = r.a == r.b ? fy0 + fy1 : fy0;
            } else if (!occupied[static_cast<std::size_t>(r.a)]) {
                lone = &bottom;
                lone_fy = fy1;
            }
            if (lone) {
                // Branch-free: a weight of 0 mixes in nothing, a full one writes the colour.
                std::uint32_t* out = row + battlefield_x;
                const float* w = lone->w.data();
                const std::uint32_t* colour = lone->colour.data();
                for (std::int64_t c = c0; c < dw; ++c) {
                    // Vertical share times horizontal coverage, scaled to 0 to 255 and rounded:
                    // 0.5 * 0.75 gives 95.625 + 0.5, hence 96.
                    const auto a = static_cast<std::uint32_t>(
                        std::min(static_cast<std::int32_t>(lone_fy * w[c] * 255.0f + 0.5f), 255));
                    const std::uint32_t k = colour[c], old = out[c], b = 255 - a;
                    out[c] = ((k >> 16 & 0xFF) * a + (old >> 16 & 0xFF) * b) / 255 << 16 |
                             ((k >> 8 & 0xFF) * a + (old >> 8 & 0xFF) * b) / 255 << 8 | ((k & 0xFF) * a + (old & 0xFF) * b) / 255;
                }
                continue;
            }
            for (std::int64_t c = c0; c < dw; ++c) {
                const auto i = static_cast<std::size_t>(c);
                // The total coverage of the four samples serves as divisor for the colour and as
                // alpha. With equal row shares, weights 1 and 0.5 give 0.75, so the colour sums
                // are divided by 0.75 and the alpha is 191.
                const float sum = fy0 * top.w[i] + fy1 * bottom.w[i];
                if (!(sum > 0))
                    continue;
                const float inv = 1.0f / sum;
                const std::uint32_t cr = std::min(round_up((fy0 * top.r[i] + fy1 * bottom.r[i]) * inv), 255u);
                const std::uint32_t cg = std::min(round_up((fy0 * top.g[i] + fy1 * bottom.g[i]) * inv), 255u);
                const std::uint32_t cb = std::min(round_up((fy0 * top.b[i] + fy1 * bottom.b[i]) * inv), 255u);
                put(row[battlefield_x + c], cr << 16 | cg << 8 | cb, std::min(round_up(sum * 255.0f), 255u));
            }
        }
    };
    // Hands out just the first dh rows, at full framebuffer width so that the span size divides
    // evenly into rows.
    vornakel::render::par_bands(std::span<std::uint32_t>(fb.pixels.data(), static_cast<std::size_t>(dh) * fb.width),
                                fb.width, band);
}

// Returns one entry per entry of hd_list, in the same order. An index past the unit list gives an
// empty entry instead of being dropped, because draw_hd_units pairs the two lists by position.
std::vector<std::optional<HdParts>> hd_parts_of(App& app, std::span<const std::size_t> hd_list,
                                                vornakel::DdsRect area, float s) {
    std::vector<std::optional<HdParts>> out;
    out.reserve(hd_list.size());
    for (const std::size_t i : hd_list)
        out.push_back(i < app.world.units.size() ? app.hd_unit_parts(i, area.x, area.y, s) : std::nullopt);
    return out;
}

// Builds the light set from the parts that will be drawn. The eye, view size and scale are filled
// in before the early return, so the set is complete but for its lights when lighting is off, the
// table is absent or there are no parts.
vornakel::LightSet hd_light_set(App& app, std::span<const std::optional<HdParts>> parts, vornakel::DdsRect area,
                                float window_height, float s) {
    vornakel::LightSet set;
    set.eye_x = static_cast<float>(area.x) + 0.5f * static_cast<float>(area.w);
    set.eye_y = 0.75f * window_height;
    set.view_w = static_cast<float>(area.w);
    set.view_h = window_height;
    set.scale = s;
    if (!app.live_options.video_lighting || !app.lit_table || parts.empty())
        return set;
    const vornakel::LitTable& table = *app.lit_table;
    const auto add = [&](const HdPart& p, bool mirrored) {
        if (!p.image)
            return;
        const std::uint16_t id = app.canonical_image(p.image_id);
        const auto records = table.frames(id);
        if (records.empty())
            return;
        // A frame past the last record uses the last record. The record itself may be empty, and
        // then the frame gives no light.
        const auto& rec = records[std::min(p.frame, records.size() - 1)];
        if (!rec || !frame_exists(*p.image, p.frame))
            return;
        const vornakel::HdFrame& fr = p.image->header.frames[p.frame];
        // The light's position relative to the middle of the image, in art pixels: the recorded
        // point within the frame, plus the frame's offset, minus half the image size. A mirrored
        // part therefore needs just its x negated.
        float ox = static_cast<float>(rec->x) + static_cast<float>(fr.off_x) -
                   static_cast<float>(p.image->header.width) * 0.5f;
        const float oy = static_cast<float>(rec->y) + static_cast<float>(fr.off_y) -
                         static_cast<float>(p.image->header.height) * 0.5f;
        if (mirrored)
            ox = -ox;
        // Art offsets are multiplied by 0.25 * s while the radius is multiplied by s alone: an ox
        // of 40 at s = 2 moves the light 20 window pixels. Colours are brought from 0..255 and
        // intensity from percent to fractions.
        set.lights.push_back(vornakel::ScreenLight{
            p.pos.first + ox * 0.25f * s, p.pos.second + oy * 0.25f * s, static_cast<float>(rec->red) / 255.0f,
            static_cast<float>(rec->green) / 255.0f, static_cast<float>(rec->blue) / 255.0f,
            static_cast<float>(rec->radius) * s, static_cast<float>(rec->intensity) / 100.0f});
    };
    for (const std::optional<HdParts>& hp : parts) {
        if (!hp)
            continue;
        // Mirroring follows the drawing in draw_hd_units: the body and its parts share the unit's
        // flip, and the extra part is never mirrored. Underlays are drawn as flat shadows there
        // and give no light.
        add(hp->body, hp->flip);
        for (const HdPart& p : hp->parts)
            if (!p.underlay)
                add(p, hp->flip);
        if (hp->extra)
            add(*hp->extra, false);
    }
    return set;
}

// Sets the bake allowance for the unit drawing that follows in the frame and fetches the terrain
// tiles ahead of need. It keeps its state in minimap_cache between frames.
void hd_bake_and_warm(App& app, float s) {
    namespace mc = minimap_cache;
    const mc::CameraPoint camera{app.camera.first, app.camera.second};
    // Allows 2 rebakes when the camera stands where it was at the previous call and 0 while it
    // moves. The comparison has to come before LAST_CAMERA is overwritten.
    hs::set_rebakes(camera == mc::LAST_CAMERA ? 2 : 0);
    mc::LAST_CAMERA = camera;
    if (!app.hd_terrain)
        return;
    const auto size = static_cast<std::size_t>(vornakel::render::hd_tile_size(s));
    const std::vector<std::uint16_t>& tiles = app.scenario.tiles;
    mc::WarmProgress& warm = mc::WARM;
    // A new scale or a different tile array starts the warm-up again from 0. The array is
    // recognised by address and length, not by content.
    if (warm.tile_size != size || warm.tiles != tiles.data() || warm.tile_count != tiles.size())
        warm = mc::WarmProgress{0, size, tiles.data(), tiles.size()};
    // The whole map at once: later frames then find every picture decoded.
    for (std::size_t i = warm.resume; i < tiles.size(); ++i)
        static_cast<void>(app.hd_terrain->tile(app.tileset.megatile(tiles[i]), size));
    // Once this equals the tile count the loop above has nothing left to do, so the full pass over
    // the map is paid in the first frame after a restart.
    warm.resume = std::max(warm.resume, tiles.size());
}

// Draws the units in the order of hd_list. Within a unit the order of the steps is the layering:
// circle, shadows, status underlays, body, parts, turret, walk overlay, power dimming, extra part
// and health bar.
void draw_hd_units(App& app, Framebuffer& fb, std::span<const std::size_t> hd_list,
                   std::span<const std::optional<HdParts>> parts, const vornakel::LightSet& lights,
                   vornakel::DdsRect area, float s, Clock::time_point now) {
    const sim::World& world = app.world;
    const vornakel::GameData* data = world.game_data.get();
    if (!data)
        return;
    const hs::ClipRect clip = clip_of(area);
    const auto normal = hs::DrawMode::normal();
    // A sorted copy, because std::binary_search below needs sorted input and the order of
    // app.selection must not change.
    std::vector<std::uint32_t> selected = app.selection;
    std::sort(selected.begin(), selected.end());
    for (std::size_t k = 0; k < hd_list.size() && k < parts.size(); ++k) {
        const std::size_t index = hd_list[k];
        if (index >= world.units.size())
            continue;
        const sim::SimUnit& u = world.units[index];
        if (u.unit_type >= data->units.size())
            continue;
        const vornakel::UnitType& ut = data->units[u.unit_type];

        std::optional<vornakel::SavedRect> saved;
        // The player's own cloaked units, detectors excepted, are drawn normally and then faded
        // over the saved background. The square must be saved before the first layer is drawn, or
        // that layer would become part of the background.
        if (u.status.cloaked && u.owner == app.local_player && (ut.flags & vornakel::unit_flags::DETECTOR) == 0) {
            // Half the side of the square, 56 world pixels: at s = 1.5 this is 84, so the square
            // is 168 window pixels wide.
            const std::int32_t m = trunc_sat(56.0f * s);
            const std::int32_t left =
                area.x - m + trunc_sat(static_cast<float>(world_pixel(u.x) - app.camera.first) * s);
            const std::int32_t top = trunc_sat(static_cast<float>(world_pixel(u.y) - app.camera.second) * s) - m;
            saved = fb.save_rect(left, top, 2 * m, 2 * m);
        }
        const std::optional<HdParts>& hp = parts[k];
        if (!hp)
            continue;
        const HdPart& body = hp->body;
        const bool flip = hp->flip;
        const auto draw = [&](const HdPart& p, bool mirrored, bool team, std::uint32_t colour, hs::DrawMode mode,
                              const vornakel::LightSet* l) {
            if (p.image)
                hs::draw_frame_mode(fb, *p.image, p.frame, mirrored, team, colour, mode, clip, l, p.pos.first,
                                    p.pos.second, s);
        };
        // Must run on every way out after something has been drawn, including the early one for
        // warping buildings; otherwise the cloaked unit would stay opaque.
        const auto finish = [&] {
            if (saved)
                fb.fade_rect(*saved, 128);
        };

        const std::uint32_t team = app.team_colour_override && u.owner == app.local_player
                                       ? *app.team_colour_override
                                       : player_colour(world, u.owner);

        // Stays null when the flingy or sprite number is out of range; the unit is then drawn
        // without circle and health bar.
        const vornakel::SpriteType* sprite = nullptr;
        if (ut.flingy < data->flingy.size() && data->flingy[ut.flingy].sprite < data->sprites.size())
            sprite = &data->sprites[data->flingy[ut.flingy].sprite];
        const bool in_selection = std::binary_search(selected.begin(), selected.end(), u.id);
        const bool flashing = app.order_target_flash && app.order_target_flash->unit == u.id &&
                              blink_on(app.order_target_flash->start, now);
        // Declared outside the block because the health bar, drawn last, takes its height from
        // this image.
        std::shared_ptr<const HdImage> circle;
        bool circled = false;
        if ((in_selection || flashing) && sprite) {
            // Drawn before the body so that the unit stands on its circle. A unit that is merely
            // flashing as an order target gets the circle too, but no health bar.
            circle = hd_image(app, static_cast<std::uint16_t>(CIRCLE_IMAGE + sprite->selection_circle_image));
            if (circle) {
                const auto offset = static_cast<std::int8_t>(sprite->selection_circle_offset);
                hs::draw_frame_mode(fb, *circle, 0, false, false, 0,
                                    hs::DrawMode::flat(1.0f, circle_colour(app, u)), clip, nullptr, body.pos.first,
                                    body.pos.second + static_cast<float>(offset) * s, s);
                circled = true;
            }
        }

        const bool building = (ut.flags & vornakel::unit_flags::BUILDING) != 0;
        // An unfinished Vedadod building is drawn as a flat silhouette, and its other layers and
        // health bar are skipped.
        if (building && is_vedadod(world, u.owner) && !u.completed) {
            // Grows from 0 to 1 as the work timer runs down. Half done with the wave at zero, the
            // opacity is 0.35 + 0.225 = 0.575; the wave adds a pulse of up to 0.08 either way. The
            // max prevents a division by zero.
            const double done = 1.0 - static_cast<double>(u.work_timer) / std::max<std::int32_t>(u.work_time_total, 1);
            const double wave = 0.08 * std::sin(static_cast<double>(world.tick) * 0.25);
            const auto opacity = static_cast<float>(std::clamp(0.35 + 0.45 * done + wave, 0.2, 0.9));
            draw(body, flip, false, 0, hs::DrawMode::flat(opacity, WARP_COLOUR), nullptr);
            finish();
            continue;
        }

        // With the option off the underlays are left out entirely, as the later loop over the
        // parts skips them too.
        if (app.live_options.video_shadow_stacking)
            for (const HdPart& p : hp->parts)
                if (p.underlay)
                    draw(p, flip, false, 0, hs::DrawMode::flat(0.5f, 0x000000), nullptr);

        for (const auto& [image, frame] : app.animator.status_underlays(u.id)) {
            const auto art = hd_image(app, image);
            if (art && frame_exists(*art, frame))
                hs::draw_frame_mode(fb, *art, frame, false, false, 0, normal, clip, &lights, body.pos.first,
                                    body.pos.second, s);
        }

        // The main track carries no vertical offset of its own here: the body sits at its anchor.
        draw(body, flip, true, team, normal, &lights);

        for (const HdPart& p : hp->parts)
            if (!p.underlay)
                draw(p, flip, false, 0, normal, &lights);

        if (const auto turret = turret_pose(app, u, ut))
            hs::draw_frame_mode(fb, *turret->image, turret->frame, turret->mirrored, true, team, normal, clip,
                                &lights, body.pos.first, body.pos.second, s);

        // find is used so that a unit unknown to the animator gets no entry created for it.
        if (const auto seen = app.animator.units.find(u.id);
            seen != app.animator.units.end() && seen->second.walk_overlay)
            if (const auto art = hd_image(app, *seen->second.walk_overlay)) {
                // Keeps the body's direction within 17 frames and steps through four such sets,
                // changing every two ticks. Body frame 20 at tick 6 gives 3 + 17 * 3 = 54.
                const std::size_t frame = body.frame % 17 + 17 * ((world.tick / 2) % 4);
                hs::draw_frame_mode(fb, *art, frame, flip, false, 0, normal, clip, nullptr, body.pos.first,
                                    body.pos.second, s);
            }

        // Lays a black silhouette over the finished building to dim it. powered comes last in the
        // condition because it scans all units.
        if (building && u.completed && needs_power(u.unit_type) && is_vedadod(world, u.owner) && !powered(world, u))
            draw(body, flip, false, 0, hs::DrawMode::flat(0.55f, 0x000000), nullptr);

        if (hp->extra)
            draw(*hp->extra, false, false, 0, normal, &lights);

        if (circled && in_selection && sprite)
            draw_health_bar(app, fb, u, ut, *sprite, circle.get(), body.pos.first, area, s);
        // Comes after the health bar, so whatever part of the bar lies inside the saved square is
        // faded along with the unit.
        finish();
    }
}

namespace {

void draw_hd_images(App& app, Framebuffer& fb, const vornakel::LightSet& lights, vornakel::DdsRect area, float s) {
    // Has to precede the early return, since flags are drawn even when the animator has no images.
    app.draw_ctf_flags(fb, {area.x, area.y, area.w, area.h}, true, s);
    const std::vector<ImageRecord> records = animator_records(app);
    if (records.empty())
        return;
    const std::vector<MirroredEffect> mirrored = app.mirrored_effects();
    const bool fog = app.fog_applies();
    const hs::ClipRect clip = clip_of(area);
    for (const ImageRecord& r : records) {
        // Under fog, images at points the local player cannot see are left out, judged by the
        // anchor point alone.
        if (fog && !point_visible(app.world, app.local_player, r.x, r.y))
            continue;
        const auto art = hd_image(app, r.image);
        if (!art)
            continue;
        const std::size_t n = art->header.frames.size();
        std::size_t frame = r.frame;
        bool flip = false;
        // Fewer than 17 frames means no direction set, so mirroring comes from the list of
        // mirrored effects, matched exactly by position and image.
        if (n < 17) {
            flip = std::find(mirrored.begin(), mirrored.end(), MirroredEffect{r.x, r.image, r.y}) != mirrored.end();
        } else {
            // Rounds the facing to 32 directions as turret_pose does; values above 251 would give
            // 32 and are set to 0 instead. Facing 160 gives 20, so the frame is r.frame + 12,
            // mirrored.
            const unsigned t = r.facing > 251 ? 0u : (r.facing + 4u) / 8u;
            const std::size_t turned = std::size_t{r.frame} + (t < 17 ? t : 32 - t);
            // If the turned frame lies past the image, the record's own frame is kept, unmirrored.
            if (turned < n) {
                frame = turned;
                flip = t > 16;
            }
        }
        // The record's own frame can also be out of range, and an image without frames ends here
        // too.
        if (!frame_exists(*art, frame))
            continue;
        hs::draw_frame_mode(fb, *art, frame, flip, false, 0, hs::DrawMode::normal(), clip, &lights,
                            static_cast<float>(r.x - app.camera.first) * s + static_cast<float>(area.x),
                            static_cast<float>(r.y - app.camera.second) * s + static_cast<float>(area.y), s);
    }
}

void draw_hd_marker(App& app, Framebuffer& fb, vornakel::DdsRect area, float s, Clock::time_point now) {
    const std::optional<OrderMarker> shown = shown_order_marker(app, now);
    if (!shown)
        return;
    // Refers into shown, which lives until the end of the function.
    const OrderMarker& m = *shown;
    if (const auto art = hd_image(app, MARKER_IMAGE))
        hs::draw_flat(fb, *art, MARKER_COLOUR, clip_of(area),
                      static_cast<float>(m.x - app.camera.first) * s + static_cast<float>(area.x),
                      static_cast<float>(m.y - app.camera.second) * s + static_cast<float>(area.y), s);
}

}  // namespace

// The order of the calls is the painter's order: terrain, classic buffer, units, images, marker,
// placement preview. The parts are built once and used for both lights and drawing, so the lights
// match the frames on screen, and the light set must be ready before the units are drawn.
void draw_world_hd(App& app, Framebuffer& fb, const Framebuffer& wb, std::span<const std::size_t> hd_list,
                   PhaseMarks& marks, Clock::time_point now) {
    const float s = app.ui_scale;
    const vornakel::DdsRect area = game_area(fb);
    const vornakel::render::CreepView creep = app.creep_lookup();
    // The world tick is divided by 3, so the value passed for colour cycling changes on every
    // third tick.
    if (app.hd_terrain)
        app.hd_terrain->draw(fb, app.tileset, app.scenario, app.camera.first, app.camera.second, s, area, creep,
                             app.live_options.game_color_cycling, app.world.tick / 3);
    mark(app, marks, "terrain");
    blend_world_buffer(fb, wb, s, area.x);
    mark(app, marks, "blit");
    const std::vector<std::optional<HdParts>> parts = hd_parts_of(app, hd_list, area, s);
    const vornakel::LightSet lights =
        hd_light_set(app, parts, area, static_cast<float>(std::max<std::uint32_t>(fb.height, 1)), s);
    mark(app, marks, "lights");
    // Must come before draw_hd_units, whose sprite drawing is subject to the allowance set here.
    hd_bake_and_warm(app, s);
    draw_hd_units(app, fb, hd_list, parts, lights, area, s, now);
    draw_hd_images(app, fb, lights, area, s);
    draw_hd_marker(app, fb, area, s, now);
    app.draw_placement_preview(fb);
    mark(app, marks, "units");
}

}  // namespace qm_view
