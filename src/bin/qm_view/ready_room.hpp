// The parts of the ready room that need no App: the art set of a race, the dialog's controls, the
// timeline of the briefing actions, the transmission's scroll, the art's slide-in and the row-clipped
// drawing of the transmission text. App::enter_ready_room and App::draw_ready_room (ready_room.cpp,
// ready_room_draw.cpp) put them together.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "render.hpp"
#include "session.hpp"
#include "ui.hpp"
#include "ui_art.hpp"

namespace qm_view {

// Controls of the ready-room dialog by id (the dialog stores ids as unsigned).
inline constexpr std::uint32_t READY_CLIPS = 13;
inline constexpr std::uint32_t READY_CANCEL = 14;
inline constexpr std::uint32_t READY_FIRST_PORTRAIT = 15;
inline constexpr std::uint32_t READY_SKIP = 19;
inline constexpr std::uint32_t READY_REPLAY = 20;
inline constexpr std::uint32_t READY_HEADING = static_cast<std::uint32_t>(-1);
inline constexpr std::uint32_t READY_TEXT_BOX = static_cast<std::uint32_t>(-10);
inline constexpr std::uint32_t READY_OBJECTIVES = static_cast<std::uint32_t>(-11);
inline constexpr std::uint32_t READY_SKIP_ART = static_cast<std::uint32_t>(-13);

// The ready room waits this long after opening before its first action runs.
inline constexpr std::uint64_t READY_LEAD_IN_MS = 1050;

// One race's room: every member may be missing.
struct ReadyArt {
    const vornakel::DdsImage* backdrop = nullptr;
    const vornakel::UiDialog* dialog = nullptr;
    const vornakel::GlueRects* rects = nullptr;
    const std::array<vornakel::GlueFramePair, 4>* frames = nullptr;
    std::string_view name;  // the dialog name its texts are looked up under
};

// The room's main clip below "glue/", and whether the projector clips go with it.
struct ReadyClips {
    std::string_view main;
    bool projector = false;
};
ReadyClips ready_clips(std::uint8_t race);

// 0 the Vare room, 2 the Vedadod room, every other value the Veveda room.
ReadyArt ready_art(const vornakel::GlueArt& glue, std::uint8_t race);

// The first control of a type; with `with_parent` the first of them that has a parent.
const vornakel::UiControl* control_by_kind(const vornakel::UiDialog& dialog, std::string_view kind,
                                           bool with_parent);
bool has_style(const vornakel::UiControl& control, std::string_view style);

// Runs every action that is due at briefing time `t` (ms), in order, each once; the sound string
// numbers asked for are appended to `sounds` (0 included). Then ends what has run out.
void run_briefing(BriefingRun& run, std::uint64_t t, std::vector<std::uint32_t>& sounds);

// How far (reference units) a transmission of `lines` wrapped lines has scrolled at `t`.
float transmission_scroll(std::size_t lines, std::int64_t t, const BriefingRun::Shown& shown);

// The slide-in of a RECT picture, in scene units to add to its x: negative from the left, positive
// from the right, 0 once in place. `r` is the seconds since the room opened; none: in place.
double slide_offset(const vornakel::UiRect& control, std::optional<double> r);

// Rectangle a scene rectangle takes in framebuffer pixels for content left `x0` and scale `s`.
vornakel::ui::Rect ready_rect(const vornakel::UiRect& c, std::int32_t x0, double s);

// Runs `draw` on `fb` and keeps what it changed only on rows [top, bottom); rows of `guard_top` ..
// `guard_bottom` outside them are the only others it may touch, and are put back.
void draw_clipped_rows(vornakel::Framebuffer& fb, std::int32_t top, std::int32_t bottom, std::int32_t guard_top,
                       std::int32_t guard_bottom, const std::function<void(vornakel::Framebuffer&)>& draw);

}  // namespace qm_view
