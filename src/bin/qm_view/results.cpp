// The score screen and end-of-game panel of the App.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

void App::result_key(panewick::Key key) {
    // The score screen's keys come with the score screen.
    note_call(fmt::format("result_key {}", static_cast<int>(key)));
}

}  // namespace qm_view
