// Creation settings of a window and the placement of a frame of another size.
#pragma once

#include <cstdint>

namespace panewick {

enum class FitMode : std::uint8_t {
    Stretch,    // each axis scaled to the window on its own
    AspectFit,  // as large as fits with the aspect ratio kept, centred on the background
    Centre,     // native size, centred, cut where larger
    TopLeft,    // native size at the top-left corner, cut where larger
};

enum class MouseButton : std::uint8_t { Left, Middle, Right };

// The display servers a window may open on.
enum class Backend : std::uint8_t {
    Auto,     // Wayland first, then X11
    X11Only,  // X11 alone; the Wayland variables are left as they are and never read
};

struct WindowConfig {
    bool borderless = false;
    bool title = true;
    bool resize = true;
    bool extra = false;  // the application may set it; no back end reads it
    bool software_only = false;
    bool transparency = false;
    bool fixed_frame = false;
    FitMode fit_mode = FitMode::Stretch;
    std::uint8_t scale = 1;  // index into 1, 1, 2, 4, 8, 16, 32; 0 on X11 picks the largest fit
    Backend backend = Backend::Auto;
};

// The pixel factor of a scale index (indexes above 6 are treated as 6).
std::uint32_t scale_factor_of(std::uint8_t scale);

}  // namespace panewick
