// The command card of the App.
#include "app.hpp"

namespace qm_view {

void App::refresh_commands() {
    // The card's buttons for the selection come with the command card controller.
    note_call("refresh_commands");
}

}  // namespace qm_view
