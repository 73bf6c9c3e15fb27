// The mission list's input: its scroll bar with the draggable thumb, the wheel, the rows and
// buttons under the pointer, and the keys.
#include <algorithm>
#include <cmath>

#include "app.hpp"
#include "menu_draw.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
using panewick::Key;

namespace {

// The scroll bar as drawn, in reference units: its column, the two arrows and the thumb's track.
constexpr float BAR_LEFT = 1771.0f, BAR_RIGHT = 1819.0f;
// From top to bottom these cut the bar into the up arrow (459 to 511), the track (511 to 881) and
// the down arrow (881 to 931), each without its lower bound.
constexpr float UP_ARROW_TOP = 459.0f, TRACK_TOP = 511.0f, TRACK_BOTTOM = 881.0f, DOWN_ARROW_BOTTOM = 931.0f;
constexpr float THUMB_HEIGHT = 42.0f;
// The thumb's top runs from 519 (first rows) to 519 + 315 (last rows).
constexpr float THUMB_FIRST = 519.0f, THUMB_TRAVEL = 315.0f;
constexpr std::uint64_t ROWS = vornakel::campaign_progress::MissionList::VISIBLE;
// A signed copy of ROWS, so that -PAGE is a real negative step and not a wrapped unsigned one.
constexpr std::int32_t PAGE = static_cast<std::int32_t>(ROWS);

}  // namespace

// Input is taken in a fixed order: a held thumb, a press on the bar, the wheel, the rows and
// buttons, then the keys. The first two return early and leave the rest of that frame's input
// unused.
void App::handle_mission_input(const MenuInput& input) {
    const auto* screen = std::get_if<menu::Mission>(&menu_screen);
    // The episode is copied out because Back and Escape assign menu_screen, after which `screen`
    // no longer points at a live Mission.
    const std::uint8_t episode = screen ? screen->episode : 0;
    const menu::FrameGeometry& g = menu_geometry;

    // While the thumb is held nothing else of the screen reacts.
    if (mission_drag) {
        if (!input.left_down) {
            mission_drag.reset();
            button_latch = false;
        } else if (input.pointer) {
            const float yr = g.to_ref_y(input.pointer->second);
            // mission_drag holds how far below the thumb's top it was gripped, so taking it off
            // keeps the thumb from jumping. Gripped at 10 with the pointer at 686.5, (686.5 - 10 -
            // 519) / 315 gives 0.5.
            const float t = std::clamp((yr - *mission_drag - THUMB_FIRST) / THUMB_TRAVEL, 0.0f, 1.0f);
            const std::uint64_t count = mission_list.count;
            // The number of top positions past the first; a list that fits on the screen has 0, so
            // dragging leaves it at the top and the subtraction cannot wrap.
            const std::uint64_t room = count > ROWS ? count - ROWS : 0;
            // Rounding to the nearest row lets the thumb reach both ends: with room 9 and t 0.5,
            // 4.5 becomes 5.
            mission_list.top = static_cast<std::uint64_t>(std::round(static_cast<double>(t) * static_cast<double>(room)));
        }
        return;
    }

    // The latch makes one press act once, however many frames the button stays down.
    if (input.left_down && !button_latch && input.pointer) {
        const float xr = g.to_ref_x(input.pointer->first), yr = g.to_ref_y(input.pointer->second);
        if (xr >= BAR_LEFT && xr < BAR_RIGHT && yr >= UP_ARROW_TOP && yr < DOWN_ARROW_BOTTOM) {
            const float thumb = mission_thumb_top(mission_list.count, mission_list.top);
            if (yr < TRACK_TOP) {
                mission_list.scroll(-1);
            } else if (yr >= TRACK_BOTTOM) {
                mission_list.scroll(1);
            } else if (yr < thumb) {
                mission_list.scroll(-PAGE);
            } else if (yr >= thumb + THUMB_HEIGHT) {
                mission_list.scroll(PAGE);
            } else {
                // A press on the thumb itself keeps the grip offset, between 0 and THUMB_HEIGHT,
                // and starts the drag handled at the top.
                mission_drag = yr - thumb;
                mission_list.scroll(0);
            }
            button_latch = true;
            play("ui_click");
            return;
        }
    }

    if (input.wheel != 0)
        mission_list.scroll(input.wheel);

    const MenuHit hit = menu_pointer(input);
    if (hit.clicked) {
        if (hit.kind == MenuHit::Row && hit.index < ROWS) {
            // The hit counts rows from the top of the visible part, so the scroll position is
            // added; an empty row below a short list is then ignored.
            const std::uint64_t row = mission_list.top + hit.index;
            if (row < mission_list.count) {
                mission_list.cursor = row;
                play("ui_click");
            }
        } else if (hit.kind == MenuHit::Back) {
            menu_screen = menu::Episode{};
            play("ui_click");
        } else if (hit.kind == MenuHit::Ok) {
            launch_mission(episode);
            return;
        }
    }

    for (const Key k : input.keys) {
        switch (k) {
        case Key::C:
        case Key::Escape:
            menu_screen = menu::Episode{};
            play("ui_click");
            break;
        case Key::Down:
            mission_list.step(1);
            play("ui_move");
            break;
        case Key::Up:
            mission_list.step(-1);
            play("ui_move");
            break;
        case Key::O:
        case Key::Enter:
        // Launching returns at once, so keys later in the same frame are dropped.
        case Key::Space: launch_mission(episode); return;
        default: break;
        }
    }
}

}  // namespace qm_view
