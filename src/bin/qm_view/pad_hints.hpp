// The gamepad hint bar: while the pad steers the game, a column of button hints at the right edge
// of the game area, just above the command card, for what the pad's buttons do at that moment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "render.hpp"

namespace qm_view {

struct App;

enum class PadHintKind : std::uint8_t { A, B, X, Y, Tag };

struct PadHint {
    PadHintKind kind = PadHintKind::A;
    std::string_view tag;  // the tag kind's text
    std::string_view label;
};

// At most seven hints (plain play); the texts are literals, so a list costs no allocation.
struct PadHintList {
    std::array<PadHint, 7> hints{};
    std::size_t count = 0;
};

// The hints of the first case that matches: a radial, the minimap mode, a pending target or site,
// plain play. Empty while the mouse is in use, a dialog is open or the match is paused.
PadHintList pad_hint_list(const App& app);

// Where the bar goes in a frame of this size, all in window pixels.
struct PadHintLayout {
    float u = 1;             // console scale
    std::int32_t step = 0;   // rows apart
    std::int32_t radius = 0; // badge disc
    std::int32_t bottom = 0; // centre y of the last hint
    std::int32_t right = 0;  // right edge of the badges
    std::int32_t tag_margin = 0, label_gap = 0, letter_lift = 0, label_lift = 0;
    float tag_size = 7;      // tag text size in pixels
};
// `first_slot_top` is the top of the command card's first button; none puts the base at the
// frame's bottom.
PadHintLayout pad_hint_layout(std::uint32_t width, std::uint32_t height, bool pillarbox,
                              std::optional<std::int32_t> first_slot_top);

// Darkens a filled disc in place, as (14, 14, 16) at opacity 230 over each pixel.
void darken_disc(vornakel::Framebuffer& fb, std::int32_t cx, std::int32_t cy, std::int32_t r);

}  // namespace qm_view
