// The least forms of the gamepad radial menus' operations and text helpers that the game
// screen's gamepad input and the hint bar call, until the radials land: no radial ever opens,
// groups are neither stepped nor assigned, and labels and tags are drawn in the built-in font.
// Each call is recorded; the radials' own work replaces these bodies.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/saturating.hpp"

namespace qm_view {

namespace {

constexpr std::uint32_t TAG_BOX = 0xE8E4D8;
constexpr std::uint32_t TAG_TEXT = 0x121210;
constexpr std::uint32_t TAG_OPACITY = 235;
constexpr std::int32_t GLYPH = 8;  // the built-in font's cell

std::int32_t code_points(std::string_view text) {
    return static_cast<std::int32_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void App::open_pad_radial(std::uint8_t kind) {
    note_call(fmt::format("open_pad_radial {}", kind));
    // A refusal: nothing stays open and no sound plays.
    pad_radial_open = false;
    wheel_pages.clear();
    wheel_entries.clear();
    wheel_page = 0;
    wheel_focus = 0;
}

void App::close_pad_radial() {
    note_call("close_pad_radial");
    if (pad_radial_open) play("ui_click");
    pad_radial_open = false;
    wheel_pages.clear();
    wheel_entries.clear();
    wheel_page = 0;
    wheel_focus = 0;
}

void App::pad_step_group(std::int32_t step) { note_call(fmt::format("pad_step_group {}", step)); }

void App::assign_focused_group() { note_call("assign_focused_group"); }

void App::pad_label(vornakel::Framebuffer& fb, std::string_view text, std::int32_t x, std::int32_t y, float size,
                    std::uint32_t colour, bool right) {
    note_call(fmt::format("pad_label {:?} {} {} {} 0x{:06X} {}", text, x, y, size, colour, right));
    const std::int64_t w = std::int64_t{GLYPH} * code_points(text);
    fb.text(vornakel::saturate_i32(right ? x - w : x - w / 2), y, text, colour, 1);
}

void App::draw_pad_tag(vornakel::Framebuffer& fb, std::string_view text, std::int32_t x, std::int32_t y, float h) {
    note_call(fmt::format("draw_pad_tag {:?} {} {} {}", text, x, y, h));
    const float k = std::max(static_cast<float>(std::max<std::uint32_t>(fb.height, 1)) / 480.0f, 0.5f);
    const std::int32_t bw = vornakel::sat_i32(k * static_cast<float>(GLYPH * code_points(text))) +
                            vornakel::sat_i32(0.012f * h);
    const std::int32_t bh = vornakel::sat_i32(0.024f * h);
    const std::int64_t left = std::int64_t{x} - bw / 2, top = std::int64_t{y} - bh / 2;
    for (std::int64_t py = std::max<std::int64_t>(top, 0); py < std::min<std::int64_t>(top + bh, fb.height); ++py)
        for (std::int64_t px = std::max<std::int64_t>(left, 0); px < std::min<std::int64_t>(left + bw, fb.width); ++px) {
            std::uint32_t& d = fb.pixels[static_cast<std::size_t>(py) * fb.width + static_cast<std::size_t>(px)];
            d = vornakel::render::blend(d, TAG_BOX, TAG_OPACITY);
        }
    fb.text_centered(x, y - GLYPH / 2, text, TAG_TEXT, 1);
}

void App::draw_pad_wheel(vornakel::Framebuffer&) {
    // No radial opens until the radials land, so there is no carousel to draw.
    note_call("draw_pad_wheel");
}

void App::reset_pad_radial() {
    // The radial menus' pages, page and focus come with the gamepad radials; until then only the
    // open flag is kept.
    pad_radial_open = false;
    note_call("reset_pad_radial");
}

}  // namespace qm_view
