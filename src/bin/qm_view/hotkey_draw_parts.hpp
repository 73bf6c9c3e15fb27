// The pieces the hotkey editor's two drawing files share: font slots, text placement, the
// fractional darkening of badges and buttons, and the classic-sprite stand-in for a missing icon.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "menu.hpp"

namespace qm_view::hotkey_draw {

inline constexpr std::uint32_t LIT = 0xB4FC74;
inline constexpr std::uint32_t GREEN = 0x4CC428;
inline constexpr std::uint32_t LABEL = 0xA2B1F5;
inline constexpr std::uint32_t BRIGHT = 0xEBEBEB;
inline constexpr std::uint32_t DIVIDER = 0x1E1E1E;
inline constexpr std::uint32_t EMPTY_SLOT = 0x232323;

inline vornakel::text::UiFont* slot(FontSlots& fonts, std::size_t i) { return fonts[i] ? &*fonts[i] : nullptr; }
// The extended face when loaded, else the regular one.
inline vornakel::text::UiFont* extended_or_regular(FontSlots& fonts) {
    vornakel::text::UiFont* f = slot(fonts, 5);
    return f ? f : slot(fonts, 0);
}

// round(v * k) of a reference length as pixels.
inline std::int32_t px(const vornakel::menu::FrameGeometry& g, float v) { return g.ref_len(v); }
// A baseline: a row plus round(size * scale * 0.67).
inline float baseline(std::int32_t row, float size, float scale = 1.0f) {
    return static_cast<float>(std::int64_t{row} + vornakel::round_i32(size * scale * 0.67f));
}

struct TextStyle {
    float size = 0;
    std::uint32_t colour = 0;
    float scale = 1.0f;
    float spacing = 0.0f;
    float exponent = 1.0f;
    float phase = 0.0f;
};

inline void text_at(vornakel::text::UiFont& font, vornakel::Framebuffer& fb, std::int32_t x, float base,
                    std::string_view text, const TextStyle& s) {
    font.draw_at_scaled_xy_phase(fb, x, s.phase, base, text, s.size, s.colour, s.spacing, s.scale, s.exponent, false);
}

// The pen x that centres the text on `centre`, both halves truncated.
inline std::int32_t centred_on(vornakel::text::UiFont& font, std::int32_t centre, std::string_view text,
                               const TextStyle& s) {
    return vornakel::saturate_i32(std::int64_t{centre} - font.measure_scaled(text, s.size, s.spacing) / 2);
}

// Every channel of the rectangle's pixels inside the frame times num / den, rounded down.
void scale_channels(vornakel::Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    std::uint32_t num, std::uint32_t den);

// `n` nested one-pixel outlines, each one pixel in from the last.
void nested_outlines(vornakel::Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t n,
                     std::uint32_t colour);

// An icon that can be sampled: both sides non-zero and every pixel present.
inline const vornakel::DdsImage* usable(const std::optional<vornakel::DdsImage>& icon) {
    if (!icon || icon->width == 0 || icon->height == 0 ||
        icon->pixels.size() < std::size_t{icon->width} * icon->height)
        return nullptr;
    return &*icon;
}

// Copies the whole of `src` (0x00RRGGBB pixels) into the frame with its top-left corner at
// (x, y), clipped.
void copy_block(vornakel::Framebuffer& fb, const vornakel::DdsImage& src, std::int32_t x, std::int32_t y);

// The icon `name` at side x side as draw(image, black frame) made it. The icon cache keeps it
// beside the decoded icon, under "\x01drawn " and `key` (no image name starts so), so a later
// frame copies it; none while the icon has no usable image.
template <class Draw>
const vornakel::DdsImage* drawn_icon(App& app, const std::string& key, std::string_view name, std::int32_t side,
                                     Draw draw) {
    const std::string drawn_key = "\x01drawn " + key;
    if (const auto it = app.hotkey_icons.find(drawn_key); it != app.hotkey_icons.end() && it->second)
        return &*it->second;
    if (side <= 0)
        return nullptr;
    const std::optional<vornakel::DdsImage> icon = app.hotkey_icon(name, side, side);
    if (!usable(icon))
        return nullptr;
    vornakel::Framebuffer out(static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side));
    draw(*icon, out);
    vornakel::DdsImage kept;
    kept.width = out.width;
    kept.height = out.height;
    kept.pixels = std::move(out.pixels);
    return &*app.hotkey_icons.insert_or_assign(drawn_key, std::move(kept)).first->second;
}

// Frame min(count - 1, index) of a classic sheet scaled to size x size by nearest sampling, every
// non-zero palette index painted in colour_of(index); false when the sheet has no usable frame.
template <class ColourOf>
bool draw_classic_frame(vornakel::Framebuffer& fb, const vornakel::Grp& sheet, std::uint32_t index, std::int32_t x,
                        std::int32_t y, std::int32_t size, ColourOf colour_of) {
    if (sheet.frames.empty() || size <= 0)
        return false;
    const auto& f = sheet.frames[std::min<std::size_t>(sheet.frames.size() - 1, index)];
    if (f.w == 0 || f.h == 0 || f.pixels.size() < std::size_t{f.w} * f.h)
        return false;
    for (std::int64_t j = 0; j < size; ++j) {
        const std::int64_t row = std::int64_t{y} + j;
        if (row < 0 || row >= fb.height)
            continue;
        const std::size_t sy = static_cast<std::size_t>(j * f.h / size);
        for (std::int64_t i = 0; i < size; ++i) {
            const std::int64_t col = std::int64_t{x} + i;
            if (col < 0 || col >= fb.width)
                continue;
            const std::uint8_t p = f.pixels[sy * f.w + static_cast<std::size_t>(i * f.w / size)];
            if (p != 0)
                fb.pixels[static_cast<std::size_t>(row) * fb.width + static_cast<std::size_t>(col)] = colour_of(p);
        }
    }
    return true;
}

}  // namespace qm_view::hotkey_draw
