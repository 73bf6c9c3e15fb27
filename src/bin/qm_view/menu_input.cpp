// Front-end menu input of the App.
#include "app.hpp"

namespace qm_view {

void App::handle_menu(panewick::Window& window) {
    PanewickInput input(window);
    handle_menu(input);
}

void App::handle_menu(WindowInput& window) {
    // The menu screens' keys, pointer and pad come with the front end; F12 captures already.
    note_call("handle_menu");
    for (const panewick::Key k : window.get_keys_pressed())
        if (k == panewick::Key::F12)
            capture_requested = true;
}

void App::open_menu() {
    end_net_session();
    open_dialog.reset();
    hovered_control.reset();
    menu_shown = true;
    briefing_shown = false;
    intro_playing = false;
    paused = false;
    replay.reset();
    game_result.reset();
    next_map.reset();
    selection.clear();
    status_text.clear();
    score_backdrop.reset();
    result_art.reset();
    result_panel = false;
    score_finish_at.reset();
    play_music("title");
}

}  // namespace qm_view
