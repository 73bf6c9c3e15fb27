#include "sim/animation.hpp"

namespace vornakel::sim {

void World::start_animation(std::size_t index, std::uint8_t slot) {
    if (index >= units.size() || !game_data) return;
    SimUnit& u = units[index];
    const GameData& d = *game_data;
    if (u.unit_type >= d.units.size()) return;
    const std::uint16_t flingy = d.units[u.unit_type].flingy;
    if (flingy >= d.flingy.size()) return;
    const std::uint16_t sprite = d.flingy[flingy].sprite;
    if (sprite >= d.sprites.size()) return;
    const std::uint16_t image = d.sprites[sprite].image;
    if (image >= d.images.size()) return;
    // Scripts are keyed by the low 16 bits of the image's script id.
    const auto script = static_cast<std::uint16_t>(d.images[image].iscript);
    auto fresh = d.iscript.start_animation(script, slot);
    if (!fresh) return;
    fresh->direction = u.facing;
    u.anim = std::move(*fresh);
    tick_animation(index);
}

void World::tick_animation(std::size_t index) {
    if (index >= units.size() || !game_data) return;
    SimUnit& u = units[index];
    if (!u.anim) return;
    // The scripts' own generator runs on the low half of the match state, so script randomness
    // stays part of the one deterministic sequence.
    TickContext ctx;
    ctx.seed = static_cast<std::uint32_t>(rng.state);
    const AnimEvents events = Iscript::tick_anim(game_data->iscript.bytes, *u.anim, ctx);
    rng.state = (rng.state & 0xFFFFFFFF00000000ull) | ctx.seed;
    // FIXME: act on the events (weapon fire, casts, cooldowns, ends of orders).
    (void)events;
}

}  // namespace vornakel::sim
