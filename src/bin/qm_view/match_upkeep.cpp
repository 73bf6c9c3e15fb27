// The presentation state a match frame brings up to date before it draws: the drawn facings,
// the terrain palette's cycle, and the sounds of what the player sees (the ready voice of a new
// unit, the animation scripts' sounds).
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app.hpp"
#include "draw_rules.hpp"
#include "voice.hpp"

namespace qm_view {

namespace sim = vornakel::sim;

namespace {

// The larva; the egg that replaces one is no new unit.
constexpr std::uint16_t LARVA = 35;
// Drawn facings turn at most this many 1/256 turns a tick.
constexpr float TURN_PER_TICK = 24.0f;
// Sounds this far outside the view (world pixels, inclusive) are still heard.
constexpr std::int64_t SOUND_MARGIN = 64;
constexpr std::size_t SOUNDS_PER_FRAME = 4;

// v mod 256 in [0, 256).
float wrap_turn(float v) {
    float r = std::fmod(v, 256.0f);
    if (r < 0)
        r += 256.0f;
    return r >= 256.0f ? 0.0f : r;  // a tiny negative rounds up to 256
}

bool is_building(const sim::World& world, std::uint16_t type) {
    const vornakel::GameData* data = world.game_data.get();
    return data && type < data->units.size() && (data->units[type].flags & vornakel::unit_flags::BUILDING) != 0;
}

}  // namespace

void App::update_smooth_facings() {
    if (facings_generation != match_generation) {
        smooth_facings.clear();
        facings_generation = match_generation;
    }
    const std::uint64_t tick = world.tick;
    if (!live_options.video_smooth_turning) {
        smooth_facings.clear();
        last_facing_tick = tick;
        return;
    }
    if (tick < last_facing_tick && !smooth_facings.empty())
        smooth_facings.clear();
    const std::uint64_t dt = tick > last_facing_tick ? tick - last_facing_tick : 0;
    last_facing_tick = tick;
    const float m = TURN_PER_TICK * static_cast<float>(dt);
    for (const sim::SimUnit& u : world.units) {
        if (!u.alive)
            continue;
        const auto [at, inserted] = smooth_facings.try_emplace(u.id, static_cast<float>(u.facing));
        if (dt == 0 || inserted)
            continue;
        const float c = wrap_turn(at->second);
        float d = wrap_turn(static_cast<float>(u.facing) - c);
        if (d > 128.0f)
            d -= 256.0f;  // the shortest way round; a half turn goes forward
        at->second = wrap_turn(c + std::clamp(d, -m, m));
    }
    std::erase_if(smooth_facings, [this](const auto& entry) {
        const sim::SimUnit* u = world.unit(entry.first);
        return !u || u->id != entry.first || !u->alive;
    });
}

std::uint8_t App::drawn_facing(const sim::SimUnit& u) const {
    const auto at = smooth_facings.find(u.id);
    if (at == smooth_facings.end())
        return u.facing;
    return static_cast<std::uint8_t>(std::lround(at->second) & 0xFF);  // 256 draws as 0
}

void App::cycle_terrain_palette() {
    vornakel::render::cycle_palette(tileset, world.tick, live_options.game_color_cycling);
}

void App::play_unit_ready_voice() {
    if (previous_units_generation != match_generation) {
        previous_units.clear();
        previous_units_generation = match_generation;
    }
    // The first frame of a match, and its first ticks, only learn what is there.
    const bool detecting = !previous_units.empty() && world.tick >= 3;
    const bool sorted = std::is_sorted(previous_units.begin(), previous_units.end());
    const auto old_type = [&](std::uint32_t id) -> std::optional<std::uint16_t> {
        if (sorted) {
            const auto at = std::lower_bound(previous_units.begin(), previous_units.end(), std::pair{id, std::uint16_t{0}});
            if (at != previous_units.end() && at->first == id)
                return at->second;
            return std::nullopt;
        }
        for (const auto& [pid, type] : previous_units)
            if (pid == id)
                return type;
        return std::nullopt;
    };
    const std::uint8_t viewer = viewer_slot(local_player);
    const sim::SimUnit* newest = nullptr;
    current_units.clear();
    for (const sim::SimUnit& u : world.units) {
        if (!u.alive)
            continue;
        current_units.emplace_back(u.id, u.unit_type);
        if (!detecting || u.owner != viewer || !u.completed)
            continue;
        if (!live_options.building_sounds && is_building(world, u.unit_type))
            continue;
        const auto before = old_type(u.id);
        if (!before || (*before != u.unit_type && *before != LARVA))
            newest = &u;
    }
    // Ids rise in creation order, so the list is normally sorted already.
    if (!std::is_sorted(current_units.begin(), current_units.end()))
        std::sort(current_units.begin(), current_units.end());
    std::swap(previous_units, current_units);
    if (!newest || !live_options.unit_speech)
        return;
    const std::vector<std::uint16_t>& ids = voices.ids(newest->unit_type, vornakel::VoiceKind::Ready);
    if (ids.empty())
        return;
    if (const std::optional<vornakel::Samples> clip = voices.clip(ids.front())) {
        audio.play(std::span<const std::int16_t>(*clip));
        if (voice_probe)
            voice_probe(fmt::format("voice {}", ids.front()));
    }
}

void App::play_sound_events() {
    std::vector<vornakel::unit_anim::PositionalSound> events;
    events.swap(animator.sounds);
    const std::int64_t left = std::int64_t{camera.first} - SOUND_MARGIN;
    const std::int64_t top = std::int64_t{camera.second} - SOUND_MARGIN;
    const std::int64_t right = std::int64_t{camera.first} + view_size.first + SOUND_MARGIN;
    const std::int64_t bottom = std::int64_t{camera.second} + view_size.second + SOUND_MARGIN;
    const bool fogged = fog_applies() && world.vision.has_value();
    std::array<std::uint16_t, SOUNDS_PER_FRAME> played{};
    std::size_t count = 0;
    for (const vornakel::unit_anim::PositionalSound& e : events) {
        if (count == SOUNDS_PER_FRAME)
            break;
        if (e.x < left || e.x > right || e.y < top || e.y > bottom)
            continue;
        if (fogged && !point_visible(world, local_player, e.x, e.y))
            continue;
        if (std::find(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(count), e.id) !=
            played.begin() + static_cast<std::ptrdiff_t>(count))
            continue;
        played[count++] = e.id;  // a missing clip still takes its place
        if (const std::optional<vornakel::Samples> clip = voices.clip(e.id)) {
            audio.play(std::span<const std::int16_t>(*clip));
            if (voice_probe)
                voice_probe(fmt::format("sound {}", e.id));
        }
    }
}

}  // namespace qm_view
