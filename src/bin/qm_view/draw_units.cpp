// The unit pass of the classic world drawing: which units show and how, their bodies from the
// sprite bank or their image sheets, selection circles, cloak and memory effects, health bars,
// and the Animator's images.
#include <algorithm>
#include <array>
#include <optional>

#include "app.hpp"
#include "core/utf8.hpp"
#include "draw_rules.hpp"
#include "draw_world_parts.hpp"
#include "render/grp.hpp"
#include "render/grp_flat.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
using vornakel::Framebuffer;
using vornakel::Grp;
using vornakel::GrpPaint;

namespace {

constexpr std::uint16_t TANK = 30;
constexpr std::uint16_t REFINERY = 110;

bool is_resource(std::uint16_t t) { return t == 176 || t == 177 || t == 178 || t == 188; }
bool is_addon(std::uint16_t t) { return t == 107 || t == 108 || t == 115 || t == 117 || t == 118 || t == 120; }
bool is_door(std::uint16_t t) { return t >= 205 && t <= 208; }

// A frame to draw from a sheet.
struct SheetPose {
    const Grp* sheet = nullptr;
    std::size_t frame = 0;
    bool mirrored = false;
};

// What one frame draws, looked up once.
class Frame {
public:
    // data_ is null while the World has no game data, and the lookups below then give nothing. The
    // object keeps a reference and a raw pointer, so it must not outlive the App or the game data.
    Frame(App& app) : app_(app), data_(app.world.game_data.get()) {}

    const vornakel::UnitType* type(std::uint16_t t) const {
        return data_ && t < data_->units.size() ? &data_->units[t] : nullptr;
    }
    const vornakel::SpriteType* sprite(std::uint16_t t) const {
        const auto* ut = type(t);
        if (!ut || ut->flingy >= data_->flingy.size())
            return nullptr;
        const std::uint16_t s = data_->flingy[ut->flingy].sprite;
        return s < data_->sprites.size() ? &data_->sprites[s] : nullptr;
    }
    std::optional<std::uint16_t> image(std::uint16_t t) const {
        const auto* s = sprite(t);
        if (!s)
            return std::nullopt;
        return s->image;
    }
    // The type's own image sheet, when it has frames.
    const Grp* own_sheet(std::uint16_t t) const { return with_frames(image(t)); }
    // A sheet without frames counts as missing, which lets callers take size() - 1 without
    // wrapping below zero.
    const Grp* with_frames(std::optional<std::uint16_t> image) const {
        if (!image)
            return nullptr;
        const Grp* g = app_.sd_image_grp(*image);
        return g && !g->frames.empty() ? g : nullptr;
    }

    App& app_;
    const vornakel::GameData* data_;
};

// The frame the unit's body track set, when it has one.
std::optional<std::size_t> main_frame(const App& app, std::uint32_t id) {
    const auto it = app.animator.units.find(id);
    if (it == app.animator.units.end() || !it->second.main || !it->second.main->frame)
        return std::nullopt;
    return *it->second.main->frame;
}

// The frame of a turning sheet of n frames from a base frame and a facing.
SheetPose turning(const Grp* sheet, std::optional<std::size_t> base, std::uint8_t facing) {
    // Sheets with more than 16 frames are read in groups of 17 directions. Base 17 with facing 64
    // gives direction 8 and frame 25; if the sheet ends before that, frame 8 of the first group is
    // used. Facing 192 shows the same frame mirrored. Smaller sheets ignore the facing.
    const std::size_t n = sheet->frames.size();
    const SheetDirection d = sheet_direction(facing);
    if (n > 16) {
        const std::size_t b = base.value_or(0);
        if (base && b + d.direction < n)
            return {sheet, b + d.direction, d.mirrored};
        return {sheet, std::min<std::size_t>(n - 1, d.direction), d.mirrored};
    }
    const std::size_t b = base.value_or(0);
    return {sheet, base && b < n ? b : 0, false};
}

// The body and turret of a unit whose body does not come from the sprite bank (classic path).
struct Poses {
    std::optional<SheetPose> body;
    std::optional<SheetPose> turret;
};

// Settles the tank's body and the turret, then tries construction stages, script frames, the
// sprite bank and the type's own sheet in that order. An empty body is an answer too:
// draw_unit_pass then turns to the bank and at last to the placeholder.
Poses poses_of(const Frame& f, const sim::SimUnit& u) {
    Poses out;
    App& app = f.app_;
    const std::uint16_t t = u.unit_type;
    const auto* ut = f.type(t);
    // Passing this test also proves that f.data_ is set, which the dereference for
    // building_lift_frame relies on.
    if (!ut)
        return out;
    const std::uint8_t s = u.special_timer;
    if (t == TANK)
        if (const Grp* g = f.own_sheet(t))
            out.body = SheetPose{g, tank_body_frame(u.order, s), false};
    if (ut->subunit < vornakel::UNIT_TYPE_COUNT)
        if (const Grp* g = f.own_sheet(ut->subunit)) {
            // The Animator's turret track gives the base frame; 0 without one.
            std::int32_t base = app.animator.turret_frame(u.id).value_or(0);
            // While the tank changes mode, the turret follows the order's timer instead of its
            // track; -1 means another order and leaves the track's base alone.
            if (t == TANK && s != 0) {
                const std::int32_t b = siege_turret_base(u.order, s);
                if (b >= 0)
                    base = b;
            }
            const std::size_t n = g->frames.size();
            const SheetDirection d = sheet_direction(u.turret_facing);
            const auto b = static_cast<std::size_t>(base);
            if (n > 16) {
                std::size_t frame = b + d.direction;
                if (frame >= n)
                    frame = std::min<std::size_t>(n - 1, d.direction);
                out.turret = SheetPose{g, frame, d.mirrored};
            } else {
                out.turret = SheetPose{g, b < n ? b : 0, false};
            }
        }
    // Comes after the turret step, so a tank with its body already chosen still gets its turret.
    if (out.body)
        return out;
    const bool building = (ut->flags & vornakel::unit_flags::BUILDING) != 0;
    const bool building_image = t == REFINERY || (ut->construction_image >= 325 && ut->construction_image <= 330);
    if (!u.completed && building && building_image) {
        // p is nine times the work done, so comparing it with multiples of total gives ninths
        // without rounding. With total 900 and 700 left, 200 are done and p is 1800, which is
        // stage 1; the picture changes at 100, 300 and 500 done. The clamp keeps a timer outside
        // the total from giving a negative or excess share.
        const std::int64_t total = std::max<std::int64_t>(u.work_time_total, 1);
        const std::int64_t p = (total - std::clamp<std::int64_t>(u.work_timer, 0, total)) * 9;
        const auto image = f.image(t);
        const auto first = [&](std::size_t slot) -> std::size_t {
            return image ? app.first_frame_of(*image, slot).value_or(0) : 0;
        };
        if (p >= 5 * total) {
            if (const Grp* g = f.own_sheet(t))
                out.body = SheetPose{g, first(15), false};
            return out;
        }
        const std::size_t stage = p < total ? 0 : p < 3 * total ? 1 : 2;
        // A separate construction image is read with the stage as its frame, 0 to 2; a type
        // without one takes a frame from its own sheet. Either way the function returns, so a
        // missing sheet ends in the bank or the placeholder, not in the script frames below.
        if (ut->construction_image != 0) {
            if (const Grp* g = f.with_frames(ut->construction_image))
                out.body = SheetPose{g, stage, false};
        } else if (const Grp* g = f.own_sheet(t)) {
            static constexpr std::array<std::size_t, 3> SLOTS = {0, 13, 14};
            out.body = SheetPose{g, first(SLOTS[stage]), false};
        }
        return out;
    }
    // A lifting, lifted or working building shows its script's frame.
    std::optional<std::uint16_t> frame = vornakel::unit_anim::building_lift_frame(*f.data_, u);
    if (!frame)
        if (const auto w = app.animator.work.find(u.id); w != app.animator.work.end())
            frame = w->second.track.frame;
    if (frame)
        if (const Grp* g = f.own_sheet(t)) {
            out.body = SheetPose{g, *frame, false};
            return out;
        }
    // With a bank sheet for this type the body stays empty, and bank_pose picks the frame later.
    if (app.sprites.sheets.contains(t))
        return out;
    if (const Grp* g = f.own_sheet(t))
        out.body = turning(g, main_frame(app, u.id), app.drawn_facing(u));
    return out;
}

// The bank frame of a unit, or nothing when it has none to show.
std::optional<SheetPose> bank_pose(const App& app, const Grp& sheet, const sim::SimUnit& u) {
    const std::size_t n = sheet.frames.size();
    if (n == 0)
        return std::nullopt;
    SheetPose pose{&sheet, 0, false};
    if (is_door(u.unit_type)) {
        pose.frame = u.doodad_enabled.value_or(false) ? 0 : n - 1;
    } else if (n > 16) {
        const SheetDirection d = sheet_direction(app.drawn_facing(u));
        const auto b = main_frame(app, u.id);
        if (b && *b + d.direction < n) {
            pose.frame = *b + d.direction;
        } else {
            // Without a usable track frame, a unit with waypoints cycles through the direction
            // groups, one step every 5 ticks: 51 frames make 3 groups, and tick 5 picks group 2,
            // so facing 0 shows frame 34. More than 16 frames give at least one group, so the
            // modulus is never 0.
            const std::size_t k = u.waypoints.empty() ? 0 : ((app.world.tick / 5) + 1) % (n / 17);
            pose.frame = std::min<std::size_t>(n - 1, k * 17 + d.direction);
        }
        pose.mirrored = d.mirrored;
    } else if (const auto b = main_frame(app, u.id); b && *b < n) {
        pose.frame = *b;
    }
    // An empty frame would leave the unit invisible, so it counts as no pose and the placeholder
    // is drawn.
    const auto& fr = sheet.frames[pose.frame];
    if (fr.w == 0 || fr.h == 0)
        return std::nullopt;
    return pose;
}

// Mixes 7 parts of the colour with 10 parts of a dark grey of value 10, so channel 0 becomes 5 and
// 255 becomes 110.
std::uint32_t pale(std::uint32_t colour) {
    const auto ch = [&](unsigned shift) { return ((7 * ((colour >> shift) & 0xFF) + 100) / 17) << shift; };
    return ch(16) | ch(8) | ch(0);
}

template <class F>
void for_changed(Framebuffer& wb, const vornakel::SavedRect& saved, F&& f) {
    // Touches only pixels that differ from the saved copy in their low 24 bits, which are the ones
    // painted since the save. A body pixel that happens to match the ground is left as it is. The
    // save must therefore be taken just before the body is drawn.
    for (std::int32_t r = 0; r < saved.h; ++r) {
        std::uint32_t* row = wb.pixels.data() + static_cast<std::size_t>(saved.y + r) * wb.width + saved.x;
        const std::uint32_t* old = saved.pixels.data() + static_cast<std::size_t>(r) * saved.w;
        for (std::int32_t c = 0; c < saved.w; ++c)
            if ((row[c] & 0xFFFFFF) != (old[c] & 0xFFFFFF))
                row[c] = f(r, c, row[c], old);
    }
}

void shimmer(Framebuffer& wb, const vornakel::SavedRect& saved, std::uint64_t tick) {
    if (saved.w <= 0 || saved.h <= 0)
        return;
    for_changed(wb, saved, [&](std::int32_t r, std::int32_t c, std::uint32_t cur, const std::uint32_t* old) {
        // The shift grows by one every second row and every third tick and wraps at 3, so the
        // ground is read 2 to 4 columns to the right and the ripple moves.
        const auto shift = static_cast<std::int32_t>((static_cast<std::uint64_t>(r / 2) + tick / 3) % 3);
        const std::uint32_t b = old[std::clamp(c + 2 + shift, 0, saved.w - 1)];
        std::uint32_t out = 0;
        // Blends 37 parts of shifted ground with 14 of the body, out of 51: ground 100 and body
        // 200 give 127.
        for (unsigned s = 0; s < 24; s += 8)
            out |= ((37 * ((b >> s) & 0xFF) + 14 * ((cur >> s) & 0xFF)) / 51) << s;
        return out;
    });
}

void darken_remembered(Framebuffer& wb, const vornakel::SavedRect& saved) {
    for_changed(wb, saved, [](std::int32_t, std::int32_t, std::uint32_t cur, const std::uint32_t*) {
        std::uint32_t out = 0;
        for (unsigned s = 0; s < 24; s += 8)
            out |= ((((cur >> s) & 0xFF) * 110) >> 8) << s;
        return out;
    });
}

void placeholder(App& app, Framebuffer& wb, const vornakel::UnitType* ut, const sim::SimUnit& u,
                 std::int32_t x, std::int32_t y, bool circled) {
    // Box sides run from 14 to 96, so a unit with no type data or no extents still gets a visible
    // box.
    const auto side = [](std::int32_t v) { return v < 15 ? 14 : std::min(v, 96); };
    const std::int32_t w = side(ut ? ut->extent_left + ut->extent_right : 0);
    const std::int32_t h = side(ut ? ut->extent_up + ut->extent_down : 0);
    const std::uint32_t colour = slot_colour(u.owner);
    wb.rect(x - w / 2, y - h / 2, w, h, pale(colour));
    wb.rect_outline(x - w / 2, y - h / 2, w, h, colour);
    const auto* data = app.world.game_data.get();
    const std::string* name = data ? data->strings.get(u.unit_type) : nullptr;
    const std::string label = name ? placeholder_label(*name) : std::string();
    // Counts characters, not bytes, because the centring below takes 4 pixels per character: three
    // letters start 12 pixels left of x.
    const auto chars = static_cast<std::int32_t>(vornakel::utf8_count(label));
    wb.text(x - 4 * chars, y - 4, label, LABEL_COLOUR, 1);
    if (circled)
        wb.circle_outline(x, y, std::min(std::max(w, h) / 2, 58) + 6, PLACEHOLDER_RING);
}

void health_bars(App& app, Framebuffer& wb, const vornakel::UnitType& ut, const sim::SimUnit& u,
                 std::int32_t x, std::int32_t y) {
    // Guards the division by hit_points below; a type without hit points shows no bars, not even
    // for shields.
    if (ut.hit_points <= 0)
        return;
    const std::int32_t box_w = ut.extent_left + ut.extent_right, box_h = ut.extent_up + ut.extent_down;
    const std::int32_t w = bar_width(box_w);
    const std::int32_t x0 = x - w / 2, base = y - box_h / 2;
    wb.rect(x0, base - 8, w, 3, BAR_BACK);
    // Multiplying first in 64 bits keeps the fraction: 30 of 40 points fill 24 of 32 pixels. The
    // clamp holds the fill inside the bar.
    const auto fill = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{w} * u.hp / ut.hit_points, 0, w));
    // The local player's own units are green, whichever slot they play in.
    wb.rect(x0, base - 8, fill, 3, u.owner == app.local_player ? BAR_OWN : BAR_OTHER);
    if (u.shields > 0) {
        // Current shields count in 1/256 points while the type gives whole points: a type with 80
        // has 20480 as its full value, so 10240 fill half the bar. A type without shields gets 1,
        // which avoids dividing by zero.
        const std::int64_t full = ut.shields == 0 ? 1 : std::int64_t{ut.shields} * 256;
        const auto sw = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{w} * u.shields / full, w));
        wb.rect(x0, base - 11, sw, 2, BAR_SHIELD);
    }
}

}  // namespace

// Gives the first of the 17 direction frames the turret uses at timer s, or -1 for other orders.
// Unsiege goes from 85 at s = 64 down to 17 at 52. Siege holds 17 above 23, steps through 34, 51,
// 68 and 85, then rests at 0 below 12.
std::int32_t siege_turret_base(const sim::Order& order, std::uint8_t s) {
    if (order.is<sim::Order::Unsiege>())
        return 85 - 17 * std::min((64 - s) / 3, 4);
    if (order.is<sim::Order::Siege>()) {
        if (s > 23)
            return 17;
        if (s < 12)
            return 0;
        // Multiplying by 86 and shifting by 8 divides by 3 for these small values: s = 20 gives
        // 258 >> 8 = 1 and base 51.
        return 34 + 17 * (((23 - s) * 86) >> 8);
    }
    return -1;
}

// Own units are settled first, so the later rules are for other owners. Resources, owners above
// 10, detached add-ons and allies share one colour, and what remains is an enemy.
std::uint32_t circle_colour(const App& app, const sim::SimUnit& u) {
    const auto& players = app.world.players;
    const bool detached = is_addon(u.unit_type) && u.completed && !u.addon_attached;
    if (u.owner == app.local_player)
        return detached ? CIRCLE_OTHER : CIRCLE_OWN;
    if (is_resource(u.unit_type) || u.owner > 10 || detached)
        return CIRCLE_OTHER;
    // Both numbers are checked before teams are compared; an observer is not in the list, so no
    // unit counts as allied.
    if (u.owner < players.size() && app.local_player < players.size() &&
        players[u.owner].team == players[app.local_player].team)
        return CIRCLE_OTHER;
    return CIRCLE_ENEMY;
}

// Unsiege runs from frame 4 down to 0 as s falls from 26, with s = 21 on frame 3; outside 1 to 26
// it is 5. Siege runs up from 0 at s = 64 to 5 at 39, and the clamp holds larger timers at 0.
std::size_t tank_body_frame(const sim::Order& order, std::uint8_t s) {
    if (order.is<sim::Order::Unsiege>())
        return s >= 1 && s <= 26 ? static_cast<std::size_t>(std::max(4 - (((26 - s) * 52) >> 8), 0)) : 5;
    if (order.is<sim::Order::Siege>())
        return s != 0 ? static_cast<std::size_t>(std::clamp((64 - s) / 5, 0, 5)) : 5;
    return 5;
}

std::int32_t bar_width(std::int32_t box_width) {
    if (box_width < 32)
        return 16;
    if (box_width > 127)
        return 64;
    return box_width / 2;
}

// Takes the first character of up to three words, so "Small Red Hut" gives "SRH". The character's
// bytes are copied whole, which keeps a multi-byte letter intact.
std::string placeholder_label(std::string_view name) {
    std::string out;
    std::size_t words = 0, pos = 0;
    bool in_word = false;
    while (pos < name.size() && words < 3) {
        const std::size_t at = pos;
        const char32_t c = vornakel::utf8_next(name, pos);
        if (vornakel::is_white_space(c)) {
            in_word = false;
            continue;
        }
        if (!in_word) {
            out.append(name.substr(at, pos - at));
            ++words;
            in_word = true;
        }
    }
    return out;
}

// Draws the listed units in order, each finished before the next: circle, underlays, body, turret,
// cloak or memory effect, bars. With hd_list, units that have an HD image are only appended to it
// for the caller, and just the others are drawn here.
void draw_unit_pass(App& app, Framebuffer& wb, std::span<const std::size_t> list, Clock::time_point now,
                    std::vector<std::size_t>* hd_list) {
    const Frame f(app);
    const auto& world = app.world;
    const bool fog = app.fog_applies();
    // Saturated, because a plain cast would turn observer 256 into player 0.
    const auto viewer = static_cast<std::uint8_t>(std::min<std::uint64_t>(app.local_player, 255));
    // A sorted copy serves the binary search and leaves app.selection in its own order, whose
    // first entry turn_text reads.
    std::vector<std::uint32_t> selected = app.selection;
    std::sort(selected.begin(), selected.end());
    const std::int32_t width = static_cast<std::int32_t>(wb.width);
    const std::int32_t height = hd_list ? std::max(app.view_size.second, 1) : static_cast<std::int32_t>(wb.height);
    for (const std::size_t i : list) {
        if (i >= world.units.size())
            continue;
        const sim::SimUnit& u = world.units[i];
        // Far-off units go before anything is looked up for them, except on the HD path, which
        // clips its own drawing.
        const auto [x, y] = view_position(u, app.camera);
        // The margin keeps a unit whose centre is just off the view but whose picture still
        // reaches into it.
        const bool far = x < -UNIT_MARGIN || y < -UNIT_MARGIN || x > width + UNIT_MARGIN || y > height + UNIT_MARGIN;
        if (far && !hd_list)
            continue;
        const bool own = u.owner == app.local_player;
        const bool hidden = u.status.cloaked || u.status.burrowed;
        bool seen = own || !(fog || hidden) || world.can_see_unit(viewer, i);
        bool remembered = false;
        if (!seen) {
            // A hidden unit is not shown from memory, or a cloaked unit would stay visible where
            // it was last seen.
            remembered = fog && !hidden && app.remembered_units.contains(u.id);
            if (!remembered)
                continue;
        }
        // Stands after the visibility test, so units that fail it do not reach the HD list, and
        // before the far test, since that path clips by itself.
        if (hd_list && app.hd_unit_image(u.unit_type)) {
            hd_list->push_back(i);
            continue;
        }
        if (far)
            continue;
        const auto* ut = f.type(u.unit_type);
        const bool circled =
            std::binary_search(selected.begin(), selected.end(), u.id) ||
            (app.order_target_flash && app.order_target_flash->unit == u.id && blink_on(app.order_target_flash->start, now));
        // Drawn before the body so that the circle lies under it. The offset is cast to a signed
        // byte, so 0xF8 moves the circle 8 pixels up.
        if (circled)
            if (const auto* sp = f.sprite(u.unit_type))
                if (const Grp* g = app.sd_image_grp(static_cast<std::uint16_t>(CIRCLE_IMAGE + sp->selection_circle_image)))
                    vornakel::grp_flat::draw_grp_flat(wb, *g, x, y + static_cast<std::int8_t>(sp->selection_circle_offset),
                                                      circle_colour(app, u));
        // Underlays go in before the ground is saved, so shimmer and darken_remembered do not
        // count them as part of the body.
        for (const auto& [image, frame] : app.animator.status_underlays(u.id)) {
            const auto* data = world.game_data.get();
            const std::uint8_t kind = data && image < data->images.size() ? data->images[image].remapping : 0;
            const Grp* g = app.sd_image_grp(image);
            const vornakel::RemapTable* table = app.remap_table(kind);
            if (g && table)
                vornakel::render::draw_grp_remapped(wb, *g, frame, x, y, false, *table);
        }
        std::optional<vornakel::SavedRect> cloak_save, memory_save;
        // Own cloaked units fade, except detectors, which are drawn as they are; a cloaked unit of
        // another owner shimmers.
        const bool translucent = own && !(ut && (ut->flags & vornakel::unit_flags::DETECTOR));
        // The saves must hold the picture without the unit: shimmer and darken_remembered find the
        // body by comparing with them.
        if (u.status.cloaked)
            cloak_save = wb.save_rect(x - 48, y - 48, 96, 96);
        if (remembered)
            memory_save = wb.save_rect(x - 96, y - 96, 192, 192);

        // On the HD path poses_of is skipped, so the remaining units come from the bank or as
        // placeholders and get no turret here.
        const Poses poses = hd_list ? Poses{} : poses_of(f, u);
        const auto bank = app.sprites.sheets.find(u.unit_type);
        if (poses.body) {
            vornakel::render::draw_grp_posed(wb, *poses.body->sheet, poses.body->frame, app.sprites.palette, x, y,
                                             poses.body->mirrored,
                                             GrpPaint{GrpPaint::Team, player_colour(world, u.owner)});
        } else if (const auto pose = bank != app.sprites.sheets.end() ? bank_pose(app, bank->second, u) : std::nullopt) {
            vornakel::render::draw_grp_posed(wb, *pose->sheet, pose->frame, app.sprites.palette, x, y, pose->mirrored,
                                             GrpPaint{GrpPaint::Team, slot_colour(u.owner)});
        } else {
            placeholder(app, wb, ut, u, x, y, circled);
        }
        if (poses.turret)
            vornakel::render::draw_grp_posed(wb, *poses.turret->sheet, poses.turret->frame, app.sprites.palette, x, y,
                                             poses.turret->mirrored,
                                             GrpPaint{GrpPaint::Team, player_colour(world, u.owner)});
        if (cloak_save) {
            if (translucent)
                wb.fade_rect(*cloak_save, 102);
            else if (!own)
                shimmer(wb, *cloak_save, world.tick);
        }
        // A remembered unit ends here and gets no bars, so its current health is not given away.
        if (memory_save) {
            darken_remembered(wb, *memory_save);
            continue;
        }
        if (ut && (circled || (own && !is_resource(u.unit_type))))
            health_bars(app, wb, *ut, u, x, y);
    }
}

void draw_image_records(App& app, Framebuffer& wb, std::span<const ImageRecord> records) {
    if (records.empty())
        return;
    const auto& world = app.world;
    const auto* data = world.game_data.get();
    const bool fog = app.fog_applies() && world.vision;
    const std::vector<MirroredEffect> mirrored = app.mirrored_effects();
    for (const ImageRecord& r : records) {
        if (fog && !point_visible(world, app.local_player, r.x, r.y))
            continue;
        const Grp* g = app.sd_image_grp(r.image);
        if (!g || g->frames.empty())
            continue;
        const std::size_t n = g->frames.size();
        const SheetDirection d = sheet_direction(r.facing);
        std::size_t frame = 0;
        if (n > 16)
            frame = std::size_t{r.frame} + d.direction < n ? std::size_t{r.frame} + d.direction : d.direction;
        else
            frame = r.frame < n ? r.frame : 0;
        frame = std::min(frame, n - 1);
        // A left-half facing or an entry in the mirrored list flips the picture; the list is
        // matched on the record's own position, before the camera is subtracted.
        const bool flip = (n > 16 && d.mirrored) ||
                          std::find(mirrored.begin(), mirrored.end(), MirroredEffect{r.x, r.image, r.y}) != mirrored.end();
        const std::int32_t x = r.x - app.camera.first, y = r.y - app.camera.second;
        const vornakel::ImageType* it = data && r.image < data->images.size() ? &data->images[r.image] : nullptr;
        const std::uint8_t kind = it ? it->remapping : 0;
        // Draw function 9 colours through a remap table. Without one, a single glow colour is
        // chosen by remapping: 2 has its own, 3 and 4 share one, and the others get 0xFF9628.
        if (it && it->draw_function == 9) {
            if (const vornakel::RemapTable* table = app.remap_table(kind)) {
                vornakel::render::draw_grp_remapped(wb, *g, frame, x, y, flip, *table);
            } else {
                const std::uint32_t glow = kind == 2 ? 0x5AFF5A : kind == 3 || kind == 4 ? 0x5AAAFF : 0xFF9628;
                vornakel::render::draw_grp_posed(wb, *g, frame, app.sprites.palette, x, y, flip,
                                                 GrpPaint{GrpPaint::Glow, glow});
            }
        } else {
            vornakel::render::draw_grp_posed(wb, *g, frame, app.sprites.palette, x, y, flip,
                                             GrpPaint{GrpPaint::Palette, 0});
        }
    }
}

// The chain's order is kept, because draw_image_records paints later records over earlier ones.
std::vector<ImageRecord> animator_records(const App& app) {
    std::vector<ImageRecord> out;
    if (!app.world.game_data)
        return out;
    const std::vector<vornakel::unit_anim::DrawItem> chain = app.animator.draw_chain(app.world);
    out.reserve(chain.size());
    for (const auto& d : chain)
        out.push_back(ImageRecord{d.x, d.y, d.image, d.direction, d.frame});
    return out;
}

// Goes through the World's units, not a prepared list, and draws the overlay image of those whose
// Animator entry names one. Dead units, units inside a gas building and those the fog hides are
// passed over.
void draw_walk_overlays(App& app, Framebuffer& wb) {
    const auto& world = app.world;
    const auto* data = world.game_data.get();
    if (!data || app.animator.units.empty())
        return;
    const bool fog = app.fog_applies();
    const auto viewer = static_cast<std::uint8_t>(std::min<std::uint64_t>(app.local_player, 255));
    // Odd ticks use the second group of 17 directions, so the overlay alternates between two
    // pictures; a sheet too short for it falls back to the first group.
    const std::size_t base = world.tick % 2 == 1 ? 17 : 0;
    // Filled by the first overlay that needs it, then shared by the rest of the pass.
    std::optional<std::vector<MirroredEffect>> mirrored;
    for (std::size_t i = 0; i < world.units.size(); ++i) {
        const sim::SimUnit& u = world.units[i];
        if (!u.alive)
            continue;
        const auto seen = app.animator.units.find(u.id);
        if (seen == app.animator.units.end() || !seen->second.walk_overlay)
            continue;
        if (world.inside_gas_building(i) || (fog && u.owner != app.local_player && !world.can_see_unit(viewer, i)))
            continue;
        const std::uint16_t image = *seen->second.walk_overlay;
        const Grp* g = app.sd_image_grp(image);
        if (!g || g->frames.empty())
            continue;
        const std::size_t n = g->frames.size();
        const SheetDirection d = sheet_direction(app.drawn_facing(u));
        std::size_t frame = base < n ? base : 0;
        if (n > 16)
            frame = base + d.direction < n ? base + d.direction : d.direction;
        const std::int32_t px = u.x / 256, py = u.y / 256;
        if (!mirrored)
            mirrored = app.mirrored_effects();
        const bool flip = (n > 16 && d.mirrored) ||
                          std::find(mirrored->begin(), mirrored->end(), MirroredEffect{px, image, py}) != mirrored->end();
        const std::int32_t x = px - app.camera.first, y = py - app.camera.second;
        const std::uint8_t kind = image < data->images.size() ? data->images[image].remapping : 1;
        if (const vornakel::RemapTable* table = app.remap_table(kind))
            vornakel::render::draw_grp_remapped(wb, *g, frame, x, y, flip, *table);
        else
            vornakel::render::draw_grp_posed(wb, *g, frame, app.sprites.palette, x, y, flip,
                                             GrpPaint{GrpPaint::Glow, 0xFF9628});
    }
}

}  // namespace qm_view
