// The JSON side of the layout reader, kept out of ui_art.hpp so its users need no JSON headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui_art.hpp"

namespace vornakel::ui {

// An array of at least four JSON integers; nothing otherwise.
std::optional<UiRect> parse_rect(const nlohmann::json& value);
// Appends the controls of one level and, depth first, their children.
void flatten(const nlohmann::json& children, std::size_t parent, std::int32_t ax, std::int32_t ay,
             std::vector<UiControl>& out);

}  // namespace vornakel::ui
