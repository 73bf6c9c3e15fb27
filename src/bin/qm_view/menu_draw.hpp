// The pieces of the front-end frame that are pure functions of their inputs: the text test of the
// string maps, the tileset keys, the slide timing, the screen sets of the transitions and the
// text LAN screen's lines. The App's drawing (menu_draw*.cpp) builds on them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "menu.hpp"
#include "sim/race.hpp"

namespace qm_view {

// The development switches of the menu drawing, read from the process environment on first use;
// tests hand the App their own.
struct MenuSwitches {
    bool no_label_shadow = false;         // "VK_NO_LABEL_SHADOW" set to anything
    std::optional<bool> profile;          // set: overrides the per-frame look at "VK_PROFILE"
    // From the value of VK_NO_LABEL_SHADOW (null when unset).
    static MenuSwitches from_values(const char* no_label_shadow);
    static const MenuSwitches& process();
};

// A looked-up value stands unless it is blank after trimming or holds "PLACEHOLDER".
bool usable_text(std::string_view value);

// The web-UI key of a tileset's English name: "gameMapERA" .. "gameMapERA7".
std::string_view tileset_key(std::string_view name);

// Slide timing, in frames at 30 a second.
inline constexpr std::uint32_t SLIDE_OUT_FRAMES = 10;
inline constexpr std::uint32_t SLIDE_IN_FRAMES = 19;
inline constexpr float SLIDE_AMPLITUDE = 469.33334f;
// Whole frames from `start` to `now`: 0 when the start lies after now, saturating.
std::uint32_t slide_frames(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now);
// The slide-in offset after f frames: amplitude x 0.75^min(f, 64), or 0 below 2.
float slide_in_offset(float amplitude, std::uint32_t frames);
// The slide-out offset after f frames: 2^min(f, 30) - 1.
float slide_out_offset(std::uint32_t frames);

// Leaving one of these starts a slide-out; entering one of these (or the episode screen) a slide-in.
bool slides_out(vornakel::menu::MenuKind kind);
bool slides_in(vornakel::menu::MenuKind kind);
// Whether a change between two screens plays the slide-in sound.
bool swish_between(vornakel::menu::MenuKind prev, vornakel::menu::MenuKind current);

// What the text LAN screen lists.
struct LanGameLine {
    std::string title;
    std::string ip;
    std::uint16_t port = 0;
    std::uint8_t players = 0;
};
struct LanPeerLine {
    std::string ip;
    vornakel::sim::Race race = vornakel::sim::Race::Vare;
};
struct LanHosting {
    std::size_t capacity = 2;
    vornakel::sim::Race host_race = vornakel::sim::Race::Veveda;
    std::vector<LanPeerLine> peers;
};
// The map line, the status line, then the found games (the selected one marked "> ") or, while
// hosting, the lobby's seats.
std::vector<std::string> lan_lines(std::string_view map_title, std::string_view status,
                                   const std::vector<LanGameLine>& games, std::size_t selected,
                                   const std::optional<LanHosting>& hosting);

// The thumb's top of the mission list's scroll bar, in reference units.
float mission_thumb_top(std::uint64_t count, std::uint64_t top);
// The campaign whose missions a Mission screen of this episode value lists.
std::size_t mission_campaign(std::uint64_t episode);

}  // namespace qm_view
