// Fonts of the options screens' tests: DejaVu Sans (fonts-dejavu-core) standing in for the web-UI
// faces in UI font slots 0 and 5.
#pragma once

#include <optional>

#include "app.hpp"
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

}  // namespace qm_view::testing_app
