// Fuzzes the dialog layout reader and the hit test over what it yields.
#include <cstddef>
#include <cstdint>

#include "ui_art.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto d = vornakel::ui_art::parse_ui(vornakel::ByteSpan(data, size));
    if (d) {
        std::vector<vornakel::UiRect> rects;
        for (const auto& c : d->controls) {
            rects.push_back(c.abs_rect);
            if (c.parent && *c.parent >= d->controls.size())
                __builtin_trap();
            (void)vornakel::ui_art::glue_dds_path(c.content);
        }
        (void)vornakel::ui_art::hit_test(rects, d->rect.x, d->rect.y);
    }
    return 0;
}
