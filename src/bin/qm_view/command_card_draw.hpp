// The command card's buttons and the one tooltip box under the mouse: which tooltip the pointer
// asks for, and the box's size and place, apart from drawing them, for the card and its tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data.hpp"

namespace qm_view {

struct App;

// The unit-training and unit-building condition of the command card data: its buttons show costs.
inline constexpr std::uint32_t TRAIN_OR_BUILD_CONDITION = 7865472;
// A used button is drawn pressed this long.
inline constexpr std::chrono::milliseconds CARD_PRESS_FLASH{150};

struct TooltipCosts {
    std::int32_t minerals = 0, gas = 0, supply = 0;  // supply in whole units, halves rounded up
    bool operator==(const TooltipCosts&) const = default;
};
// The costs a training or building button shows for the unit type.
TooltipCosts tooltip_costs(const vornakel::UnitType& type);

// One tooltip, in reference units: 1 or 2 lines (codes 1 and 3 switch colour), optional costs, the
// anchor (left edge and reference line), whether the box ends at the anchor, and whether its
// width follows the first line only.
struct TooltipRequest {
    std::vector<std::string> lines;
    std::optional<TooltipCosts> costs;
    float x = 0, y = 0;
    bool above = false;
    bool one_width = false;
};

// The box of a request, in reference units.
struct TooltipBox {
    float left = 0, top = 0;
    std::int32_t width = 0, height = 0;
    bool single = false;  // one line, no costs
    float cost_width = 0;  // the cost row's width (0 without costs)
};
using TooltipMeasure = std::function<float(std::string_view)>;
TooltipBox tooltip_box(const TooltipRequest& request, const TooltipMeasure& measure);

// The tooltip under the mouse this frame: a command button's, else the shield upgrade button's,
// else the minimap terrain button's; none with a radial open, without a mouse, or over an empty
// slot.
std::optional<TooltipRequest> hud_tooltip_request(App& app);

}  // namespace qm_view
