// The rules of the per-frame input dispatch that do not need the App: the score screen's tab
// rectangles, the save-name typing, the replay speed steps and the multiplayer score screen's
// targets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "panewick/key.hpp"
#include "ui.hpp"
#include "ui_art.hpp"

namespace qm_view {

// What a target of the multiplayer score screen does; Select carries the value it selects.
struct ScoreAction {
    enum class Kind : std::uint8_t { Leave, Select, SaveReplay, WatchReplay, Other };
    Kind kind = Kind::Other;
    std::uint64_t value = 0;
    bool operator==(const ScoreAction&) const = default;
};

enum class MpTarget : std::uint8_t;

namespace dispatch {

inline constexpr std::size_t SAVE_NAME_MAX = 32;

// Half-open containment: x <= px < x + w, y <= py < y + h.
bool contains(const vornakel::ui::Rect& r, std::int32_t px, std::int32_t py);

// A control of the score layout in framebuffer pixels over a game area `area_height` high
// starting at `game_x`.
vornakel::ui::Rect score_tab_rect(const vornakel::UiRect& control, std::int32_t game_x, std::int32_t area_height);

// The text a key types into the save name, or none for a key that types nothing.
std::optional<std::string_view> save_name_text(panewick::Key key, bool shift);

// Drops the last character (a whole UTF-8 sequence) of `text`.
void pop_utf8(std::string& text);

// The upper-case letter of a key A-Z, or none.
std::optional<char> letter_of(panewick::Key key);

// The replay speed after one step up or down, within 0.25 .. 4.
float replay_speed_up(float speed);
float replay_speed_down(float speed);

// What a target of the multiplayer score screen does: a tab selects its index, the buttons save,
// watch or leave; none for a target the screen does not register.
std::optional<ScoreAction> score_action_of(MpTarget target, std::uint64_t index);

// The first control with `id` of a layout; nothing for id 0 or a missing control.
const vornakel::UiControl* control_with_id(const vornakel::UiDialog& layout, std::uint32_t id);

// The minimap in the 640 x 480 console space: the first control with id 1 of the console art's
// "minimap" layout, else `fallback`.
vornakel::ui::Rect minimap_console_rect(const vornakel::ConsoleArt* art, vornakel::ui::Rect fallback);

}  // namespace dispatch
}  // namespace qm_view
