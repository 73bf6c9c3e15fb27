// The least forms of the text services of the glue screens, which the frame overlays call before
// their own work lands. Each records its call; tests set what the measuring ones answer.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

void App::draw_glue_dialog_full(vornakel::Framebuffer&, std::string_view dialog, std::span<const std::string> lines,
                                std::span<const DialogButton> buttons) {
    std::string call = fmt::format("draw_glue_dialog_full {} {}", dialog, lines.size());
    for (const DialogButton& b : buttons)
        call += fmt::format(" {} {:?} {}", b.control, b.label, b.enabled);
    note_call(std::move(call));
}

void App::glue_shadow_text(vornakel::Framebuffer&, std::string_view text, bool use_colour, std::uint32_t colour,
                           float x, float y) {
    note_call(fmt::format("glue_shadow_text {:?} {} 0x{:06X} {} {}", text, use_colour, colour, x, y));
}

}  // namespace qm_view
