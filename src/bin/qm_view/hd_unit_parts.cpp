// The HD composition of one unit: which HD images make it up this frame (body, the overlays its
// animation spawns, a reference scene's extra image), at which frames and where on the screen.
#include <algorithm>
#include <array>
#include <cmath>

#include "app.hpp"
#include "draw_rules.hpp"
#include "draw_world_parts.hpp"
#include "iscript.hpp"

namespace qm_view {

namespace sim = vornakel::sim;

namespace {

constexpr std::uint16_t TANK_SIEGED = 30;
constexpr std::uint16_t REFINERY = 110;
constexpr std::size_t SLOT_INIT = 0;
constexpr std::size_t SLOT_BUILT = 16;
constexpr std::size_t SLOT_FINISHING = 15;
// Indexed by the building stage 0 to 2, for a building that has no scaffold image of its own.
constexpr std::array<std::size_t, 3> STAGE_SLOTS = {0, 13, 14};
// Overlays are gathered from this many ticks of each animation.
constexpr int LAYER_TICKS = 4;
// The lift height in pixels of a building lifted all the way.
constexpr std::int32_t LIFT_HEIGHT = 42;

// The building whose art a morphing building shows.
std::optional<std::uint16_t> morph_source(std::uint16_t type) {
    // One step only, the chain is not followed: 133 shows the art of 132, not that of 131.
    switch (type) {
    case 132: return 131;
    case 133: return 132;
    case 137: return 141;
    case 144: return 143;
    case 146: return 143;
    default: return std::nullopt;
    }
}

// The overlays one animation spawns in its first ticks, appended to `out`; with `unique`, an
// image id already listed is not listed again.
void gather_layers(const vornakel::GameData& data, vornakel::ScriptState state, bool unique,
                   std::vector<HdLayer>& out) {
    // state is a copy, so the ticks run here do not advance the caller's script. The context is
    // shared by all ticks of the call.
    vornakel::TickContext ctx;
    for (int tick = 0; tick < LAYER_TICKS && !state.ended; ++tick) {
        const vornakel::AnimEvents events = vornakel::Iscript::tick_anim(data.iscript.bytes, state, ctx);
        for (const vornakel::AnimEvent& e : events) {
            // Drops the rest of this tick's events; the outer loop stops by state.ended or the
            // tick limit.
            if (e.is<vornakel::AnimEvent::End>())
                break;
            const auto* spawn = e.get<vornakel::AnimEvent::Spawn>();
            if (!spawn)
                continue;
            std::uint16_t image = spawn->id;
            // A sprite spawn carries a sprite id, which has to be turned into its image id before
            // it can be compared or listed.
            if (spawn->sprite) {
                if (spawn->id >= data.sprites.size())
                    continue;
                image = data.sprites[spawn->id].image;
            }
            // The check covers what out held before the call too, so a second animation does not
            // repeat the overlays of the first.
            if (unique && std::any_of(out.begin(), out.end(), [&](const HdLayer& l) { return l.image_id == image; }))
                continue;
            out.push_back(HdLayer{image, spawn->x, spawn->y, spawn->flag_a});
        }
    }
}

std::optional<vornakel::ScriptState> start_script(const vornakel::GameData& data, std::uint16_t image,
                                                  std::size_t slot) {
    if (image >= data.images.size())
        return std::nullopt;
    return data.iscript.start_animation(static_cast<std::uint16_t>(data.images[image].iscript), slot);
}

// An image without frames gives 0, since size() - 1 would wrap to a huge number.
std::size_t last_frame(const vornakel::HdImage& image) {
    return image.header.frames.empty() ? 0 : image.header.frames.size() - 1;
}

}  // namespace

std::shared_ptr<const vornakel::HdImage> hd_image(App& app, std::uint16_t image, std::uint8_t skin) {
    // Without either retail source the reader stays empty and is passed on like that.
    vornakel::HdSprites::Reader read;
    if (app.retail_files || app.retail)
        read = [&app](std::string_view path) { return app.read_retail(path); };
    return app.hd_sprites.skinned(app.canonical_image(image), skin, read);
}

std::vector<HdLayer> App::hd_unit_layers(std::uint16_t unit_type, bool with_built) {
    const vornakel::SharedGameData& shared = world.game_data;
    if (!shared)
        return {};
    // The layers follow from the GameData alone, which never changes once loaded.
    if (hd_unit_cache_for.owner_before(shared) || shared.owner_before(hd_unit_cache_for)) {
        // Ownership is compared, not the address, so new GameData placed where the old one was
        // still empties the cache.
        hd_unit_cache.clear();
        hd_unit_cache_for = shared;
    }
    // The flag is part of the key because a finished building's list also holds the overlays of
    // its second animation.
    const std::pair<std::uint16_t, bool> key{unit_type, with_built};
    if (const auto it = hd_unit_cache.find(key); it != hd_unit_cache.end())
        return it->second;
    std::vector<HdLayer> layers;
    const vornakel::GameData& data = *shared;
    if (const auto image = vornakel::unit_anim::unit_image(data, unit_type)) {
        for (const std::size_t slot : {SLOT_INIT, SLOT_BUILT}) {
            if (slot == SLOT_BUILT && !with_built)
                break;
            if (const auto state = start_script(data, *image, slot))
                gather_layers(data, *state, true, layers);
        }
    }
    // An empty list is stored as well, so a unit type without an image or overlays is not worked
    // out again.
    hd_unit_cache.emplace(key, layers);
    return layers;
}

// Picks the body frame in layers, each step able to replace the one before: facing, running
// animation, sieged tank, lift or work, then construction. Changing the order changes which one
// wins. The result is empty when the unit, its data or its body art cannot be found.
std::optional<HdParts> App::hd_unit_parts(std::size_t unit, std::int32_t origin_x, std::int32_t origin_y,
                                          float scale) {
    const vornakel::GameData* data = world.game_data.get();
    if (!data || unit >= world.units.size())
        return std::nullopt;
    const sim::SimUnit& u = world.units[unit];
    const std::uint16_t type = u.unit_type;
    if (type >= data->units.size())
        return std::nullopt;
    std::shared_ptr<const vornakel::HdImage> body = hd_unit_image(type);
    if (!body)
        return std::nullopt;

    std::int32_t px = world_pixel(u.x), py = world_pixel(u.y);
    std::uint8_t facing = drawn_facing(u);
    // An override replaces position and facing together, before either is used below.
    if (const auto it = pose_overrides.find(u.id); it != pose_overrides.end()) {
        px = it->second.x;
        py = it->second.y;
        facing = it->second.facing;
    }

    // This counts the frames of the unit's own art. It serves the checks up to the construction
    // step, which may swap body for another image.
    const std::size_t frames = body->header.frames.size();
    std::size_t body_frame = 0;
    bool flip = false;
    if (frames > 16) {
        // 256 facings fold into 32 directions, and those past 16 reuse a mirrored frame. Facing 64
        // gives 68 >> 3 = 8; facing 192 gives 24, drawn as frame 8 flipped. From 252 on the sum
        // would reach 32, which is frame 0 again but wrongly flipped, hence the 0.
        const unsigned d = facing < 252 ? (facing + 4u) >> 3 : 0u;
        flip = d >= 17;
        body_frame = flip ? 32 - d : d;
    }

    const vornakel::UnitType& ut = data->units[type];
    // Each index along flingy and sprite is checked before it is used, as the next line reads
    // through both.
    if (ut.flingy >= data->flingy.size() || data->flingy[ut.flingy].sprite >= data->sprites.size())
        return std::nullopt;
    std::uint16_t body_id = data->sprites[data->flingy[ut.flingy].sprite].image;
    const bool building = (ut.flags & vornakel::unit_flags::BUILDING) != 0;

    const auto seen = animator.units.find(u.id);
    if (!building && seen != animator.units.end() && seen->second.main && seen->second.main->frame) {
        const std::size_t f = *seen->second.main->frame;
        // The animation's frame is a base to which the direction is added: base 34 with direction
        // 8 gives 42. A sum past the end leaves the direction frame alone.
        if (f + body_frame < frames)
            body_frame += f;
    }

    // This replaces the frame outright and does not add the direction; flip stays as the facing
    // set it.
    if (type == TANK_SIEGED)
        if (const std::size_t v = tank_body_frame(u.order, u.special_timer); v < frames)
            body_frame = v;

    // A copy of the cached list, so the construction step can clear it without harming the cache.
    std::vector<HdLayer> layers = hd_unit_layers(type, u.completed && building);

    // A lift frame shuts out the work animation even when it is out of range and so not used.
    if (const auto lift = vornakel::unit_anim::building_lift_frame(*data, u)) {
        if (*lift < frames)
            body_frame = *lift;
    } else if (const auto w = animator.work.find(u.id); w != animator.work.end() && w->second.track.frame) {
        if (*w->second.track.frame < frames)
            body_frame = *w->second.track.frame;
    }

    if (building && !u.completed) {
        const std::uint16_t scaffold = ut.construction_image;
        if ((scaffold >= 325 && scaffold <= 330) || type == REFINERY) {
            // At least 1, so a unit with no build time counts as done: e = 9 is past 5 * 1 and the
            // finishing frame is chosen.
            const std::int64_t total = std::max<std::int64_t>(u.work_time_total, 1);
            const std::int64_t remaining =
                std::clamp<std::int64_t>(u.work_timer, 0, std::max<std::int64_t>(u.work_time_total, 0));
            // Progress in ninths without division: the stages change at 1/9, 3/9 and 5/9. With a
            // total of 900 and 600 left, e is 2700, which is stage 2; with 400 left, e is 4500 and
            // the finishing frame starts.
            const std::int64_t e = (total - remaining) * 9;
            if (e >= 5 * total) {
                body_frame = first_frame_of(body_id, SLOT_FINISHING).value_or(0);
            } else {
                const std::size_t stage = e < total ? 0 : e < 3 * total ? 1 : 2;
                if (scaffold != 0) {
                    if (auto art = hd_image(*this, scaffold)) {
                        body = std::move(art);
                        body_id = scaffold;
                        // A stage past the scaffold's frames stays as it is: that draw is skipped.
                        body_frame = stage;
                        // The overlays belonged to the unit's own art, so the scaffold's take
                        // their place. Here repeats are kept, as one image may be spawned at
                        // several offsets.
                        layers.clear();
                        if (const auto state = start_script(*data, scaffold, SLOT_INIT))
                            gather_layers(*data, *state, false, layers);
                    }
                } else if (const auto f = first_frame_of(body_id, STAGE_SLOTS[stage])) {
                    body_frame = *f;
                }
            }
        }
        // A running construction animation overrides the stage chosen above. If its art cannot be
        // loaded the earlier choice stands, and the morph source is not tried.
        if (const auto c = animator.construction.find(u.id); c != animator.construction.end() && c->second.frame) {
            if (auto art = hd_image(*this, c->second.image)) {
                body = std::move(art);
                body_id = c->second.image;
                body_frame = std::min<std::size_t>(last_frame(*body), *c->second.frame);
                layers.clear();
            }
        } else if (const auto source = morph_source(type)) {
            if (const auto image = vornakel::unit_anim::unit_image(*data, *source))
                if (auto art = hd_image(*this, *image)) {
                    body = std::move(art);
                    body_id = *image;
                    body_frame = 0;
                    // The source building is shown as finished, so its list includes the overlays
                    // of the built animation.
                    layers = hd_unit_layers(*source, true);
                }
        }
    }

    // World pixels relative to the camera are scaled, then moved to the origin: 500 with the
    // camera at 400, scale 2 and origin 10 gives 210.
    const float ax = static_cast<float>(px - camera.first) * scale + static_cast<float>(origin_x);
    const float ay = static_cast<float>(py - camera.second) * scale + static_cast<float>(origin_y);

    const vornakel::unit_anim::LiftState lift = vornakel::unit_anim::lift_state(u);
    // Phase 0 rises from 1 at timer 0 to 42 at timer 41 and stays there. Phase 2 is fully up or
    // down, and the remaining case falls from 41 to 0.
    std::int64_t lift_px = 0;
    if (lift.phase == 0)
        lift_px = std::min<std::int64_t>(lift.timer, LIFT_HEIGHT - 1) + 1;
    else if (lift.phase == 2)
        lift_px = u.lifted ? LIFT_HEIGHT : 0;
    else
        lift_px = std::max<std::int64_t>(LIFT_HEIGHT - 1 - std::int64_t{lift.timer}, 0);

    HdParts out;
    out.flip = flip;
    out.parts.reserve(layers.size());
    for (const HdLayer& l : layers) {
        auto art = hd_image(*this, l.image_id);
        if (!art)
            continue;
        // Overlays follow the body's frame, held to their own last one, since they may have fewer
        // frames.
        const std::size_t frame = std::min(last_frame(*art), body_frame);
        // Only underlays are pushed down by the lift height, so they stay at ground level while
        // the body is up. The shift is in unscaled pixels, like l.y, and is scaled on the next
        // line.
        const float dy = static_cast<float>(l.y + (l.underlay ? lift_px : 0));
        out.parts.push_back(HdPart{l.image_id, frame, {ax + static_cast<float>(l.x) * scale, ay + dy * scale},
                                   l.underlay, std::move(art)});
    }
    if (geyser_smoke && geyser_smoke->unit == u.id)
        if (auto art = hd_image(*this, geyser_smoke->image))
            out.extra = HdPart{geyser_smoke->image, geyser_smoke->frame,
                               {ax + geyser_smoke->x * scale, ay + geyser_smoke->y * scale}, false, std::move(art)};
    // body is moved from here, so nothing after this may read it. Its frame is passed on without a
    // clamp, unlike those of the overlays.
    out.body = HdPart{body_id, body_frame, {ax, ay}, false, std::move(body)};
    return out;
}

}  // namespace qm_view
