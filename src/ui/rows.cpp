// Row kernels written so they vectorise.
#include "ui/geometry.hpp"

namespace vornakel::ui::detail {

VK_UI_HOT void darken_row(std::uint32_t* p, std::size_t n, std::uint32_t a) {
    for (std::size_t i = 0; i < n; ++i)
        p[i] = render::darken(p[i], a);
}

VK_UI_HOT void blend_row(std::uint32_t* p, std::size_t n, std::uint32_t colour, std::uint32_t a) {
    for (std::size_t i = 0; i < n; ++i)
        p[i] = render::blend(p[i], colour, a);
}

VK_UI_HOT void dim_row(std::uint32_t* p, std::size_t n) {
    // c * 106 / 255 equals c * 3487082 >> 23 for every channel value.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = p[i];
        const std::uint32_t b = ((v & 0xFF) * 3487082u) >> 23;
        const std::uint32_t g = (((v >> 8) & 0xFF) * 3487082u) >> 23;
        const std::uint32_t r = (((v >> 16) & 0xFF) * 3487082u) >> 23;
        p[i] = (r << 16) | (g << 8) | b;
    }
}

}  // namespace vornakel::ui::detail
