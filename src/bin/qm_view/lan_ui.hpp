// The LAN text screen's state. Its sockets and the games it found come with the LAN screen; at
// start there are none, and the status line shows the screen's two keys.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace qm_view {

inline constexpr std::string_view LAN_UI_HINT = "S: scan   H: host";
// The hint is stamped this long before start-up, so it shows as already old.
inline constexpr std::chrono::seconds LAN_UI_HINT_AGE{5};

struct LanUi {
    std::string status{LAN_UI_HINT};
    std::chrono::steady_clock::time_point status_at{};

    // The start state for a run that started at `now`.
    static LanUi fresh(std::chrono::steady_clock::time_point now) { return {std::string(LAN_UI_HINT), now - LAN_UI_HINT_AGE}; }
};

}  // namespace qm_view
