// The reference scenes' per-picture answers and the screenshot mode's calls into them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app.hpp"

namespace qm_view {

// A reference scene's smoke for the geyser nearest the local start: frame, offsets and image.
struct SmokePreset {
    std::uint64_t frame = 0;
    float x = 0;
    std::uint16_t image = 0;
    float y = 0;
    bool operator==(const SmokePreset&) const = default;
};

// The fixed opening on the 8-player "the trappers" map (the current map without it) for one
// local slot and race, the camera on the start location moved by (dx, dy).
void trappers_start(App& app, std::int32_t width, std::int32_t height, std::uint32_t slot,
                    vornakel::sim::Race race, std::int32_t dx, std::int32_t dy);
// The smoke preset on the live geyser nearest the local start location; none clears it.
void set_geyser_smoke(App& app, std::optional<SmokePreset> preset);
// App::prepare_ingame_shot reading "VK_SCENE" and "VK_CAM" from `env`.
void prepare_ingame_shot(App& app, vornakel::Framebuffer& fb, const vornakel::Env& env);
// The camera on the local player's first live unit that is no resource, clamped; unmoved without one.
void centre_on_local_unit(App& app);
// The selected (else the first) profile's campaign progress becomes the reference one.
void set_reference_progress(App& app);
// The race's reference selection of the local player's units, then the command card.
void select_reference_selection(App& app);

// A picture's smoke: keep the opening's preset, or replace it (none: smoke off).
struct SmokeAnswer {
    bool keep = true;
    std::optional<SmokePreset> preset;
    bool operator==(const SmokeAnswer&) const = default;
};
SmokeAnswer trappers_capture_smoke(std::string_view name);
// True for the pictures whose minimap shows terrain.
bool trappers_capture_minimap_terrain(std::string_view name);

// The team colour of a race's reference pictures.
std::uint32_t reference_team_colour(vornakel::sim::Race race);

// The screenshot mode's reference set-up of an in-game name: the opening or the map load with
// prepare_ingame_shot, the replay's camera. False for a name without one (the caller loads the map).
bool set_up_reference_game(App& app, std::string_view name, vornakel::Framebuffer& fb);
// The campaign progress of the episode and mission pictures; nothing for other names.
void set_up_reference_front_end(App& app, std::string_view name);

}  // namespace qm_view
