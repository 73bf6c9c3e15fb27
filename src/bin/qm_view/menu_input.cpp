// Front-end menu input of the App.
#include "app.hpp"

namespace qm_view {

void App::handle_menu(panewick::Window&) {
    // The menu screens' keys, pointer and pad come with the front end.
    note_call("handle_menu");
}

}  // namespace qm_view
