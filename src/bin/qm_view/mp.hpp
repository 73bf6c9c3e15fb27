// The multiplayer screens' state. The announced games, the lobby and the score screen's hit list
// come with those screens; at start there is no map chosen, no drop-down open and no game set up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "multiplayer.hpp"

namespace qm_view {

struct MpState {
    std::optional<std::size_t> selected_map;
    std::optional<std::uint8_t> open_dropdown;
    // Present in a game set up through the multiplayer screens.
    std::optional<vornakel::multiplayer::GameSetup> setup;
};

}  // namespace qm_view
