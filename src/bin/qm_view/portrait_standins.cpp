// The least forms of the portraits that the ready room draws with, until the portraits land: no
// tables and no decoded clips unless a test hands them in, and a player that always picks the
// clip of variant 0. Each call is recorded; the portraits' own work replaces these bodies.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

void PortraitPlayer::set(const PortraitTables&, std::uint16_t id, bool talk, double now) {
    if (talking != 2 && portrait == id && (talking == 1) == talk)
        return;
    portrait = id;
    variant = 0;
    talking = talk ? 1 : 0;
    start = now;
}

void PortraitPlayer::clip_ended(const PortraitTables&, std::uint32_t&, bool talk, double t) {
    if (talking == 2)
        return;
    // Only set switches an idle portrait to talking.
    talking = talk && talking == 1 ? 1 : 0;
    variant = 0;
    start = t;
}

const PortraitTables* App::portrait_tables() {
    note_call("portrait_tables");
    return stub_results.portrait_tables ? stub_results.portrait_tables() : nullptr;
}

PortraitFrames App::portrait_clip_frames(std::uint16_t portrait, std::uint8_t variant, bool talking) {
    note_call(fmt::format("portrait_clip_frames {} {} {}", portrait, variant, talking));
    return stub_results.portrait_clip_frames ? stub_results.portrait_clip_frames(portrait, variant, talking) : nullptr;
}

}  // namespace qm_view
