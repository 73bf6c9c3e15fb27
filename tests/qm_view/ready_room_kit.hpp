// The kit of the ready-room tests: the synthetic room on the test clock, and a filter of the
// recorded calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "briefing_kit.hpp"
#include "ready_room_scene.hpp"
#include "test_app.hpp"

namespace qm_view::ready_kit {

// A room shown over map 0 with these actions, the art in place and the geometry of a w x h frame.
inline void open_room(testing_app::TestApp& t, std::vector<TriggerAction> actions, std::uint32_t w = 1280,
                      std::uint32_t h = 720) {
    App& app = t.app();
    app.menu_shown = false;
    app.briefing_shown = true;
    app.glue_art = room_art();
    app.map_briefing = BriefingRun{std::move(actions)};
    app.update_view(w, h);
    app.enter_ready_room();
}

// The records of one kind of call, e.g. "glue_text_face \"Objectives\"".
inline std::vector<std::string> calls_starting(const std::vector<std::string>& calls, std::string_view head) {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.starts_with(head))
            out.push_back(c);
    return out;
}

}  // namespace qm_view::ready_kit
