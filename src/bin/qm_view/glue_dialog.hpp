// The house style of the retail glue dialogs: the stepped translucent panel, shared by the
// renderer and its benchmark.
#pragma once

#include <cstdint>

#include "render.hpp"
#include "ui.hpp"

namespace qm_view {

inline constexpr std::uint32_t GLUE_PANEL_INSIDE = 0x041136;
inline constexpr std::uint32_t GLUE_PANEL_OUTLINE = 0x0C0F4B;
inline constexpr std::uint32_t GLUE_PANEL_INSIDE_ALPHA = 190;
inline constexpr std::uint32_t GLUE_PANEL_OUTLINE_ALPHA = 237;

// The panel over `panel` (window pixels): rows within r of the top or bottom are inset by 3r,
// rows within 3r by r; a covered pixel is outline unless the r pixels on each of its four sides
// are covered too. Each row's spans are worked out once; pixels outside the frame are skipped.
void draw_glue_panel(vornakel::Framebuffer& fb, vornakel::ui::Rect panel, std::int32_t r);

}  // namespace qm_view
