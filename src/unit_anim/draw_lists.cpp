// What the Animator gives the drawings: turret frames, projectiles, carried resources, status,
// fire and work overlays and the effects, and the classic drawing's order of them.
#include "anim_parts.hpp"
#include "sim/world.hpp"
#include "unit_anim.hpp"

namespace vornakel::unit_anim {

namespace {

using parts::to_px;

// A load of 8 or more takes the first image of a pair, a smaller one the image after it.
constexpr std::int32_t FULL_LOAD = 8;
constexpr std::uint16_t UNDERLAY_FIRST = 374;
constexpr std::uint16_t UNDERLAY_LAST = 376;
constexpr std::uint16_t VEDADOD_WORKER = 64;
constexpr std::uint16_t VARE_WORKER = 41;

bool underlay(std::uint16_t image) { return image >= UNDERLAY_FIRST && image <= UNDERLAY_LAST; }

// The image on a worker carrying `amount` of `kind` (1 minerals, 2 gas); none for nothing.
std::optional<std::uint16_t> carry_image(std::uint8_t kind, std::uint16_t unit_type, std::int32_t amount) {
    // The offset to the second image of the pair: 5 minerals give 397 + 1 = 398, a load of 8 gives
    // 397.
    const std::uint16_t small = amount < FULL_LOAD ? 1 : 0;
    if (kind == 1) return static_cast<std::uint16_t>(397 + small);
    if (kind != 2) return std::nullopt;
    // Gas looks different by worker type, and a type that is neither of the two named takes the
    // pair at 403.
    const std::uint16_t base = unit_type == VEDADOD_WORKER ? 399 : unit_type == VARE_WORKER ? 401 : 403;
    return static_cast<std::uint16_t>(base + small);
}

}  // namespace

// None for a unit without an entry, without a turret track, or whose turret script has set no
// frame yet. units_step drops a finished turret track, so there is no frame between shots either.
std::optional<std::uint16_t> Animator::turret_frame(std::uint32_t unit) const {
    const auto it = units.find(unit);
    if (it == units.end() || !it->second.turret) return std::nullopt;
    return it->second.turret->frame;
}

// Uses the positions and directions bullets_step stored, not the World's, so the poses are as
// fresh as the last step.
std::vector<BulletPose> Animator::bullet_poses() const {
    std::vector<BulletPose> out;
    out.reserve(bullets.size());
    for (const auto& [id, b] : bullets)
        if (b.track.frame)
            out.push_back(BulletPose{to_px(b.pos.first), to_px(b.pos.second), b.track.image, *b.track.frame, b.direction});
    return out;
}

// Keeps no track between calls: each carrier gets a new one that is ticked once, so the load shows
// the frame its script sets first and follows the unit's current facing.
std::vector<BulletPose> Animator::carry_overlays(const sim::World& world) const {
    std::vector<BulletPose> out;
    if (!world.game_data) return out;
    const GameData& data = *world.game_data;
    for (std::size_t i = 0; i < world.units.size(); ++i) {
        const sim::SimUnit& unit = world.units[i];
        if (!unit.alive || unit.carried_amount <= 0) continue;
        const auto image = carry_image(unit.carried_kind, unit.unit_type, unit.carried_amount);
        if (!image || world.inside_gas_building(i)) continue;
        auto t = Track::start(data, *image, SLOT_INITIAL, unit.facing);
        if (!t) continue;
        // A local seed keeps this const query from advancing the seeds the steps run on, so
        // calling it more or less often changes no animation.
        std::uint32_t seed = 0;
        t->tick(data, unit.facing, seed);
        if (t->frame) out.push_back(BulletPose{to_px(unit.x), to_px(unit.y), *image, *t->frame, unit.facing});
    }
    return out;
}

std::vector<OverlayPose> Animator::damage_overlays(const sim::World& world) const {
    std::vector<OverlayPose> out;
    for (const auto& [key, entry] : damage) {
        const auto& [track, x, y] = entry;
        const sim::SimUnit* unit = world.unit(key.first);
        if (!unit || !track.frame) continue;
        // The stored offsets are pixels already and are added after the conversion, while the
        // unit's position needs to_px first.
        out.push_back(OverlayPose{to_px(unit->x) + x, to_px(unit->y) + y, track.image, *track.frame});
    }
    return out;
}

std::vector<BulletPose> Animator::status_overlays(const sim::World& world) const {
    std::vector<BulletPose> out;
    for (const auto& [key, track] : status) {
        // Images 374 to 376 belong below the unit and are handed out by status_underlays instead.
        // Drawing them here too would show them twice.
        if (underlay(key.second) || !track.frame) continue;
        const sim::SimUnit* unit = world.unit(key.first);
        if (!unit) continue;
        out.push_back(BulletPose{to_px(unit->x), to_px(unit->y), key.second, *track.frame, 0});
    }
    return out;
}

// Relies on the key order of the map, unit first and image second. For unit 7 with images 371 and
// 374 the search lands on (7, 374), passes over 371, and the loop stops at the next unit or above
// 376.
std::vector<std::pair<std::uint16_t, std::uint16_t>> Animator::status_underlays(std::uint32_t unit) const {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    for (auto it = status.lower_bound({unit, UNDERLAY_FIRST}); it != status.end() && it->first.first == unit &&
                                                                it->first.second <= UNDERLAY_LAST;
         ++it)
        if (it->second.frame) out.emplace_back(it->first.second, *it->second.frame);
    return out;
}

std::vector<BulletPose> Animator::work_overlays(const sim::World& world) const {
    std::vector<BulletPose> out;
    for (const auto& [id, state] : work) {
        const sim::SimUnit* unit = world.unit(id);
        if (!unit) continue;
        const std::int32_t px = to_px(unit->x), py = to_px(unit->y);
        for (const WorkOverlay& o : state.overlays)
            if (!o.track.hidden && !o.track.script.ended && o.track.frame)
                out.push_back(BulletPose{px + o.x, py + o.y, o.track.image, *o.track.frame, 0});
    }
    return out;
}

// The pointers lead into effects itself, so they must not be kept across a change to that
// container.
std::vector<const Effect*> Animator::shown_effects() const {
    std::vector<const Effect*> out;
    out.reserve(effects.size());
    for (const Effect& e : effects)
        if (e.track.frame) out.push_back(&e);
    return out;
}

// The list order is the drawing order: fire, projectiles, carried loads, status images, work
// overlays, effects. Underlays are missing here because status_overlays leaves them out.
std::vector<DrawItem> Animator::draw_chain(const sim::World& world) const {
    const std::vector<OverlayPose> fire = damage_overlays(world);
    const std::vector<BulletPose> shots = bullet_poses();
    const std::vector<BulletPose> carried = carry_overlays(world);
    const std::vector<BulletPose> above = status_overlays(world);
    const std::vector<BulletPose> working = work_overlays(world);
    const std::vector<const Effect*> shown = shown_effects();
    std::vector<DrawItem> out;
    // Each pose becomes exactly one item, so this sum is the final size and the list never
    // reallocates.
    out.reserve(fire.size() + shots.size() + carried.size() + above.size() + working.size() + shown.size());
    // An OverlayPose has no direction, so fire is drawn with direction 0.
    for (const OverlayPose& p : fire) out.push_back(DrawItem{p.x, p.y, p.image, 0, p.frame});
    for (const auto* list : {&shots, &carried, &above, &working})
        for (const BulletPose& p : *list) out.push_back(DrawItem{p.x, p.y, p.image, p.direction, p.frame});
    for (const Effect* e : shown) out.push_back(DrawItem{e->x, e->y, e->image, e->direction, e->frame});
    return out;
}

}  // namespace vornakel::unit_anim
