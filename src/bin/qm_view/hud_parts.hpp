// Small drawing helpers shared by the console's selection panel, command card, tooltip and
// score displays: picture sizes in reference units, clamped sheet frames, the console race and
// the text hand-off that tests can follow without a font.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/saturating.hpp"
#include "hud.hpp"

namespace qm_view::hud_parts {

inline constexpr std::uint8_t FACE = 3;
inline constexpr float SMALL_SIZE = 25.6f;
inline constexpr float TITLE_SIZE = 31.2f;

// Window pixels of a picture drawn at 0.75 reference units per picture pixel.
inline std::pair<std::int32_t, std::int32_t> hd_size(const vornakel::DdsImage& p, float g) {
    return {vornakel::round_i32(static_cast<float>(p.width) * 0.75f * g),
            vornakel::round_i32(static_cast<float>(p.height) * 0.75f * g)};
}

// Frame min(index, count - 1) of a sheet; none for an absent or empty sheet.
inline const vornakel::DdsImage* frame_of(const std::optional<vornakel::DdsGrp>& set, std::size_t index) {
    if (!set || set->frames.empty())
        return nullptr;
    return &set->frames[std::min(index, set->frames.size() - 1)];
}

// 0 Vare, 1 Veveda, 2 Vedadod, by the loaded console art (Veveda without art).
inline std::uint8_t console_race(const vornakel::ConsoleArt* art) {
    if (!art)
        return 1;
    if (art->race == "vare")
        return 0;
    if (art->race == "vedadod")
        return 2;
    return 1;
}

// The top-left corner that centres a w x h picture in the rectangle; the halvings truncate.
inline std::pair<std::int32_t, std::int32_t> centred(const vornakel::ui::Rect& r, std::int32_t w, std::int32_t h) {
    return {vornakel::saturate_i32(std::int64_t{r.x} + (std::int64_t{r.w} - w) / 2),
            vornakel::saturate_i32(std::int64_t{r.y} + (std::int64_t{r.h} - h) / 2)};
}

// A picture at its 0.75 reference-unit size, centred in the rectangle.
inline void draw_centred(vornakel::Framebuffer& fb, const vornakel::DdsImage& p, const vornakel::ui::Rect& r, float g) {
    const auto [w, h] = hd_size(p, g);
    const auto [x, y] = centred(r, w, h);
    p.draw_scaled(fb, x, y, w, h);
}

// The same, as a one-colour silhouette.
inline void draw_centred_tinted(vornakel::Framebuffer& fb, const vornakel::DdsImage& p, const vornakel::ui::Rect& r,
                                float g, std::uint32_t tint) {
    const auto [w, h] = hd_size(p, g);
    const auto [x, y] = centred(r, w, h);
    vornakel::ui::draw_tinted(fb, {p.pixels, p.width, p.height}, {x, y, w, h}, tint);
}

// One line through the glue text service, told to the App's probe first; the pen's end x.
inline float put_text(App& app, vornakel::Framebuffer& fb, HudText t) {
    if (app.hud_text_probe)
        app.hud_text_probe(t);
    return app.glue_text_face(fb, t.text, t.colour, std::nullopt, t.x, t.y, t.size, t.face);
}

// A window x or y as a reference coordinate.
inline float ref_x(const ConsoleGeometry& c, std::int64_t x) { return static_cast<float>(x - c.ax) / c.g; }
inline float ref_y(const ConsoleGeometry& c, std::int64_t y) { return static_cast<float>(y) / c.g; }

}  // namespace qm_view::hud_parts
