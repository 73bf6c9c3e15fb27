// The options screens' tests: DejaVu Sans (fonts-dejavu-core) standing in for the web-UI faces in
// UI font slots 0 and 5, and the short digest that pins a picture.
#pragma once

#include <optional>
#include <span>
#include <string>

#include <fmt/format.h>

#include "app.hpp"
#include "core/sha256.hpp"
#include "text.hpp"

namespace qm_view::testing_app {

inline constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::optional<vornakel::text::UiFont> dejavu() { return vornakel::text::UiFont::load(DEJAVU_SANS); }

// Slots 0 and 5 filled; false when the font is missing.
inline bool load_options_fonts(App& app) {
    app.fonts[0] = dejavu();
    app.fonts[5] = dejavu();
    return app.fonts[0].has_value() && app.fonts[5].has_value();
}

// The first 8 bytes of the SHA-256 of the pixels, in hex.
inline std::string pixel_hash(const vornakel::Framebuffer& fb) {
    const auto d = vornakel::sha256(std::span(reinterpret_cast<const std::uint8_t*>(fb.pixels.data()),
                                              fb.pixels.size() * sizeof(std::uint32_t)));
    std::string s;
    for (std::size_t i = 0; i < 8; ++i)
        s += fmt::format("{:02x}", d[i]);
    return s;
}

}  // namespace qm_view::testing_app
