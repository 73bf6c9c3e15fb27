#include <string>

#include "app.hpp"
#include "retail.hpp"

namespace qm_view {

std::optional<vornakel::text::UiFont> first_font(std::span<const std::string_view> candidates,
                                           const std::function<std::optional<vornakel::Bytes>(std::string_view)>& read) {
    for (const std::string_view path : candidates) {
        const auto bytes = read(path);
        if (!bytes)
            continue;
        if (auto font = vornakel::text::UiFont::from_bytes(*bytes, std::string(path)))
            return font;
    }
    return std::nullopt;
}

std::optional<vornakel::text::UiFont> App::credits_fallback_fonts(const vornakel::RetailInstall& install,
                                                           std::span<const std::string_view> candidates) {
    return first_font(candidates, [&](std::string_view path) { return install.read(path); });
}

}  // namespace qm_view
