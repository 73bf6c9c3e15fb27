// A scope in which glue text maps reference units onto the frame height alone, whatever the
// content box's aspect: the briefing pages and the ready room lay their texts out that way.
#pragma once

#include <cstdint>

#include "menu.hpp"

namespace qm_view {

struct App;

// Sets the App's reference mapping to (box_x, scale) and puts the previous one back at the end
// (briefing_draw.cpp).
class ReferenceScope {
public:
    ReferenceScope(App& app, std::int32_t box_x, float scale);
    ~ReferenceScope();
    ReferenceScope(const ReferenceScope&) = delete;
    ReferenceScope& operator=(const ReferenceScope&) = delete;

private:
    App& app_;
    vornakel::menu::FrameGeometry saved_;
};

}  // namespace qm_view
