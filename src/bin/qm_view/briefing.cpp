// The briefing and the ready room of the App. The room's buttons and keys come with the briefing
// screens; until then the pointer finds no button there.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

std::optional<panewick::Key> App::ready_button_at(std::int32_t x, std::int32_t y) {
    if (stub_results.ready_button_at)
        return stub_results.ready_button_at(x, y);
    return std::nullopt;
}

void App::briefing_key(panewick::Key key) { note_call(fmt::format("briefing_key {}", panewick::key_name(key))); }

}  // namespace qm_view
