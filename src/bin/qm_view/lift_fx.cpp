// The small services around lift-off, landing and other animated effects: the dust offsets the
// Animator needs, an animation's first frame, the effects drawn mirrored, and the match upkeep's
// Animator step.
#include <algorithm>

#include "app.hpp"

namespace qm_view {

namespace unit_anim = vornakel::unit_anim;

namespace {

// Ticks an animation may take to set its first frame.
constexpr int FIRST_FRAME_TICKS = 4;

// An offset file by its 1-based row of the image-name list; empty for a row out of the list, a
// missing file or one the reader rejects.
unit_anim::LoSlots read_lo_file(const App& app, const std::vector<std::string>& names, std::uint32_t row) {
    if (row < 1 || row > names.size())
        return {};
    std::string name = names[row - 1];
    std::replace(name.begin(), name.end(), '\\', '/');
    const auto bytes = app.read_retail("unit/" + name);
    if (!bytes)
        return {};
    auto slots = unit_anim::parse_lo_slots(*bytes);
    return slots ? std::move(*slots) : unit_anim::LoSlots{};
}

bool retail_open(const App& app) { return app.retail.has_value() || static_cast<bool>(app.retail_files); }

}  // namespace

void App::feed_dust_offsets() {
    if (!retail_open(*this) || !world.game_data)
        return;
    const vornakel::GameData& data = *world.game_data;
    static const std::vector<std::string> no_names;
    const std::vector<std::string>& names = image_names ? *image_names : no_names;  // the upkeep loads it
    for (const vornakel::sim::SimUnit& u : world.units) {
        if (!u.alive || (!u.lifted && unit_anim::lift_state(u).phase == 2))
            continue;
        const auto image = unit_anim::unit_image(data, u.unit_type);
        if (!image || !animator.needs_dust_offsets(*image) || *image >= data.images.size())
            continue;
        unit_anim::LoSlots landing = read_lo_file(*this, names, data.images[*image].landing_dust_overlay);
        unit_anim::LoSlots lift_off = read_lo_file(*this, names, data.images[*image].liftoff_overlay);
        animator.set_dust_offsets(*image, std::move(landing), std::move(lift_off));
    }
}

void App::animator_upkeep() {
    const std::vector<std::string>& names = image_table();
    if (retail_open(*this))
        feed_dust_offsets();
    const vornakel::GameData* data = world.game_data.get();
    const unit_anim::LoLoader damage_offsets = [this, &names, data](std::uint16_t image) {
        if (!retail_open(*this) || !data || image >= data->images.size())
            return unit_anim::LoSlots{};
        return read_lo_file(*this, names, data->images[image].damage_overlay);
    };
    animator.advance_with(world, match_generation, damage_offsets);
}

std::optional<std::uint16_t> App::first_frame_of(std::uint16_t image, std::size_t slot) {
    const vornakel::GameData* data = world.game_data.get();
    if (!data || image >= data->images.size() || data->iscript.animations.empty())
        return std::nullopt;
    auto state = data->iscript.start_animation(static_cast<std::uint16_t>(data->images[image].iscript), slot);
    if (!state)
        return std::nullopt;
    vornakel::TickContext ctx;
    for (int i = 0; i < FIRST_FRAME_TICKS; ++i) {
        const vornakel::AnimEvents events = vornakel::Iscript::tick_anim(data->iscript.bytes, *state, ctx);
        for (const vornakel::AnimEvent& e : events)
            if (const auto* f = e.get<vornakel::AnimEvent::Frame>())
                return f->frame;
    }
    return std::nullopt;
}

std::vector<MirroredEffect> App::mirrored_effects() {
    std::vector<MirroredEffect> out;
    for (const unit_anim::Effect& e : animator.effects)
        if (e.mirrored && e.track.frame)
            out.push_back(MirroredEffect{e.x, e.image, e.y});
    return out;
}

}  // namespace qm_view
