// The LAN text screen's state. Its sockets and the games it found come with the LAN screen; at
// start there are none, and the status line shows the screen's two keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net.hpp"

namespace qm_view {

inline constexpr std::string_view LAN_UI_HINT = "S: scan   H: host";
// The hint is stamped this long before start-up, so it shows as already old.
inline constexpr std::chrono::seconds LAN_UI_HINT_AGE{5};

struct LanUi {
    std::string status{LAN_UI_HINT};
    std::chrono::steady_clock::time_point status_at{};
    // The games the last scan heard, by source address, and the one chosen.
    std::vector<std::pair<vornakel::net::SocketAddrV4, vornakel::net::Announce>> found;
    std::size_t selected = 0;
    // The map to host; into the App's map list.
    std::size_t map_index = 0;
    // Where a scan listens.
    std::uint16_t discovery_port = vornakel::net::ANNOUNCE_PORT;

    // The start state for a run that started at `now`.
    static LanUi fresh(std::chrono::steady_clock::time_point now) {
        LanUi ui;
        ui.status_at = now - LAN_UI_HINT_AGE;
        return ui;
    }
};

}  // namespace qm_view
