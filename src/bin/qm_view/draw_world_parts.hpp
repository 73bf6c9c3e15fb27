// The phases of a match frame that draw the battlefield in classic art into the world buffer
// (one pixel per world pixel, its top-left the world pixel `camera`), shared by draw_world.cpp,
// draw_units.cpp and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app.hpp"

namespace qm_view {

// Selection circle colours, health bars and the marker.
inline constexpr std::uint32_t CIRCLE_OWN = 0x249824;
inline constexpr std::uint32_t CIRCLE_ENEMY = 0xB01C1C;
inline constexpr std::uint32_t CIRCLE_OTHER = 0xC4B01C;
inline constexpr std::uint32_t MARKER_COLOUR = 0x249824;
inline constexpr std::uint32_t LABEL_COLOUR = 0xF0F0F0;
inline constexpr std::uint32_t PLACEHOLDER_RING = 0x50FF50;
inline constexpr std::uint32_t BAR_BACK = 0x141414;
inline constexpr std::uint32_t BAR_OWN = 0x3CDC3C;
inline constexpr std::uint32_t BAR_OTHER = 0xDC3C3C;
inline constexpr std::uint32_t BAR_SHIELD = 0x50A0FF;

inline constexpr std::uint16_t CIRCLE_IMAGE = 561;
inline constexpr std::uint16_t MARKER_IMAGE = 562;
// How far outside the buffer a unit may stand and still be drawn.
inline constexpr std::int32_t UNIT_MARGIN = 160;
// The order-target flash and marker blink for this long.
inline constexpr double MARKER_SECONDS = 0.75;

// The classic world buffer of a match frame, view-sized: terrain, draw list, units, flag markers,
// overlays and the order-target marker. With a splice, the fog memory is refreshed and spliced
// in after the terrain.
// On the HD path (with `hd`) the buffer is as tall as the window in world pixels and starts as
// the key colour; the terrain and the Animator's images are left to the HD drawing, and the
// units with HD art go to `hd->list` instead of the buffer.
struct HdPass {
    std::uint32_t frame_height = 0;
    std::vector<std::size_t> list;
};
vornakel::Framebuffer draw_world_buffer(App& app, Clock::time_point now, FogSplice* splice = nullptr,
                                        HdPass* hd = nullptr);

// The world buffer's size: the view's width, and its height or, on the HD path, the window
// height in world pixels; every side at least 1.
std::pair<std::uint32_t, std::uint32_t> world_buffer_size(const App& app, std::uint32_t frame_height, bool hd);

// Terrain, creep with its edges, and the fog over both.
void draw_terrain_layer(App& app, vornakel::Framebuffer& wb);

// The units drawn this frame, as unit-list indices in drawing order.
std::vector<std::size_t> build_draw_list(const App& app);

// Every unit of the list: circle, body (or placeholder), turret, cloak and memory effects, bars.
// With `hd_list`, a unit whose type has HD art is only appended to it.
void draw_unit_pass(App& app, vornakel::Framebuffer& wb, std::span<const std::size_t> list,
                    Clock::time_point now, std::vector<std::size_t>* hd_list = nullptr);

// One image the Animator shows: a world pixel, an image, a facing and a frame.
struct ImageRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t image = 0;
    std::uint8_t facing = 0;
    std::uint16_t frame = 0;
};
// Overlays, bullets and effects in the order given.
void draw_image_records(App& app, vornakel::Framebuffer& wb, std::span<const ImageRecord> records);
// The Animator's chain: fire, projectiles, carried resources, status and work overlays, effects.
std::vector<ImageRecord> animator_records(const App& app);
// The overlays of walking units, from their body scripts (classic path).
void draw_walk_overlays(App& app, vornakel::Framebuffer& wb);

// The order-target marker when it shows at `now` (both the classic and the HD drawing); clears
// it once it is older than MARKER_SECONDS.
std::optional<OrderMarker> shown_order_marker(App& app, Clock::time_point now);

// The blinking order-target marker in classic art.
void draw_order_marker(App& app, vornakel::Framebuffer& wb, Clock::time_point now);

// Whether a flash or marker started at `start` shows at `now`: younger than MARKER_SECONDS and in
// an even eighth of a second.
bool blink_on(Clock::time_point start, Clock::time_point now);

// The one-colour label of a unit type without art: the first character of each of the first
// three words of its name.
std::string placeholder_label(std::string_view name);

// Health-bar width for a box width (left + right).
std::int32_t bar_width(std::int32_t box_width);

// Tank frames from the siege timer: the body frame for orders Unsiege and Siege (5 otherwise).
std::size_t tank_body_frame(const vornakel::sim::Order& order, std::uint8_t timer);
// The turret's base frame from the siege timer under orders Unsiege and Siege; -1 otherwise.
std::int32_t siege_turret_base(const vornakel::sim::Order& order, std::uint8_t timer);
// The selection circle's colour of a unit for the local player: own, hostile or other.
std::uint32_t circle_colour(const App& app, const vornakel::sim::SimUnit& u);

// ---- HD world drawing (draw_world_hd.cpp, hd_unit_parts.cpp) ----

// Marks a world-buffer pixel that nothing was drawn into on the HD path.
inline constexpr std::uint32_t KEY_COLOUR = 0x010203;
inline constexpr std::uint32_t WARP_COLOUR = 0x4678FF;
inline constexpr std::uint32_t HD_BAR_HIGH = 0x249824;
inline constexpr std::uint32_t HD_BAR_MID = 0xC8B424;
inline constexpr std::uint32_t HD_BAR_LOW = 0xC82424;
inline constexpr std::uint32_t HD_BAR_SHIELD = 0x0C48CC;
inline constexpr std::uint32_t HD_BAR_EMPTY = 0x080808;

// The HD image of an image id (made canonical) in a skin; a missing skinned file falls back to
// the default skin's.
std::shared_ptr<const vornakel::HdImage> hd_image(App& app, std::uint16_t image, std::uint8_t skin = 0);

// The frame is drawn in HD: HD terrain loaded, `video_hd` on and a view scale of at least 1.
bool hd_frame_on(const App& app);

// The world buffer resampled bilinearly onto the window from column `battlefield_x`, its key
// colour left out; rows holding only the key colour are skipped.
void blend_world_buffer(vornakel::Framebuffer& fb, const vornakel::Framebuffer& wb, float s,
                        std::int32_t battlefield_x);

// The HD composition of every unit of `hd_list`, anchored in the game area.
std::vector<std::optional<HdParts>> hd_parts_of(App& app, std::span<const std::size_t> hd_list,
                                                vornakel::DdsRect area, float s);
// The point lights of the composed units' frames (none while `video_lighting` is off or without a
// light table) and the default light of the game area.
vornakel::LightSet hd_light_set(App& app, std::span<const std::optional<HdParts>> parts, vornakel::DdsRect area,
                                float window_height, float s);

// The frame's bake allowance (2 while the camera stands still, else 0) and the warm-up of every
// map tile's HD picture at the frame's tile size, resumed where the last one stopped.
void hd_bake_and_warm(App& app, float s);

// A health bar's width in units from the sprite's bar width: a multiple of 3 plus 1, at least 19.
std::int32_t hd_bar_width(std::int32_t sprite_width);

struct PhaseMarks;
// The HD branch of a match frame after the world buffer: terrain ("terrain"), the blend ("blit"),
// the lights ("lights"), then the units of `hd_list`, the Animator's images and the order-target
// marker ("units").
void draw_world_hd(App& app, vornakel::Framebuffer& fb, const vornakel::Framebuffer& wb,
                   std::span<const std::size_t> hd_list, PhaseMarks& marks, Clock::time_point now);
// The units of `hd_list` with all their layers from their compositions (`parts`, one per unit of
// the list), clipped to `area`.
void draw_hd_units(App& app, vornakel::Framebuffer& fb, std::span<const std::size_t> hd_list,
                   std::span<const std::optional<HdParts>> parts, const vornakel::LightSet& lights,
                   vornakel::DdsRect area, float s, Clock::time_point now);

// ---- frame composition (draw_world.cpp) ----

inline constexpr std::uint32_t DRAG_BOX_COLOUR = 0x10FC18;

// The named instants of a match frame on the App's clock; each mark after the first closes the
// segment that began at the one before it. Profiling is on while "VK_PROFILE" is present.
struct PhaseMarks {
    bool profiling = false;
    std::vector<std::pair<std::string_view, Clock::time_point>> marks;
};
// Reads the switch and opens the first segment, "world1x".
PhaseMarks start_marks(const App& app);
void mark(const App& app, PhaseMarks& marks, std::string_view name);
// "game draw: <name> <ms> | ... | sprites unlit <n>, lit <n>"; a segment that ends before it
// starts counts 0.
std::string profile_line(const PhaseMarks& marks, std::uint64_t unlit, std::uint64_t lit);

// The window frame's part of a match frame, after the world drawing: the HD units' end and
// smooth fog, or the classic scaler from `wb`; the fog-memory restore, the column stretch, the
// particles, the drag box, the console, the overlay and the hint bar, and the profile lines.
void compose_match_frame(App& app, vornakel::Framebuffer& fb, const vornakel::Framebuffer& wb, bool hd,
                         std::span<const std::size_t> hd_list, PhaseMarks& marks, FogSplice* splice = nullptr,
                         std::optional<Clock::time_point> now = std::nullopt);

// The drag-selection box from `drag_start` to `last_pointer` at view scale s.
void draw_drag_box(const App& app, vornakel::Framebuffer& fb, float s);

// ---- frame overlays (draw_overlays.cpp) ----

// "FPS n", the frame rate rounded half away from zero; negative and NaN rates give 0.
std::string fps_text(float rate);
// "TURN n" of the first selected unit's flingy row, or "TURN -".
std::string turn_text(const App& app);
// The frames-per-second counter, the turn line, the end-of-game banner and the side bars.
void draw_frame_overlays(App& app, vornakel::Framebuffer& fb);
// Blackens the columns outside the game area of the frame's height (4:3 or 16:9).
void draw_side_bars(vornakel::Framebuffer& fb, bool pillarbox);

}  // namespace qm_view
