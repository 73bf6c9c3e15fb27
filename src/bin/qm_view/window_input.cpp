// The real window behind the frame loop's input interface.
#include "window_input.hpp"

#include "panewick/panewick.hpp"

namespace qm_view {

// The list is kept in pressed_ because the returned span does not own its keys; a span over a
// local list would dangle. The next call replaces the list and ends the life of the earlier span.
std::span<const panewick::Key> PanewickInput::get_keys_pressed() {
    pressed_ = window_.get_keys_pressed();
    return pressed_;
}
// This and the methods below pass straight through to the window and hold no state of their own.
bool PanewickInput::is_key_held(panewick::Key key) const { return window_.is_key_held(key); }
float PanewickInput::get_key_hold_time(panewick::Key key) const { return window_.get_key_hold_time(key); }
std::optional<std::pair<float, float>> PanewickInput::get_unscaled_mouse_pos() const {
    return window_.get_unscaled_mouse_pos();
}
std::optional<std::pair<float, float>> PanewickInput::get_scaled_mouse_pos() const {
    return window_.get_scaled_mouse_pos();
}
bool PanewickInput::is_mouse_button_down(panewick::MouseButton button) const {
    return window_.is_mouse_button_down(button);
}
std::optional<std::pair<float, float>> PanewickInput::get_scroll() const { return window_.get_scroll(); }
std::pair<std::size_t, std::size_t> PanewickInput::get_window_size() const { return window_.get_window_size(); }
bool PanewickInput::has_focus() const { return window_.has_focus(); }

}  // namespace qm_view
