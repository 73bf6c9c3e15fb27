// One frame of front-end input, the pointer hit of the list and web-UI screens, and the screen
// slide state the input reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "menu.hpp"
#include "panewick/key.hpp"

namespace qm_view {

struct MenuInput {
    // Pressed this frame in key-code order, then the keys the gamepad stands in for.
    std::vector<panewick::Key> keys;
    std::optional<std::pair<std::int32_t, std::int32_t>> pointer;  // framebuffer pixels
    std::int32_t wheel = 0;  // +1 toward the later content
    bool left_down = false;
    bool shift_down = false;
};

// What lies under the pointer on a list or web-UI screen.
struct MenuHit {
    enum Kind : std::uint8_t {
        Ok = 0, Back = 1, Restore = 2, Delete = 3, Row = 4, Tab = 5, Item = 6, Slider = 7, Check = 8,
        ApmField = 9, DropHeader = 10, DropEntry = 11, Slot = 12, SlotRace = 13, Equip = 14, Anywhere = 15,
        Nothing = 255,
    };
    std::uint8_t kind = Nothing;
    std::uint8_t sub = 0;
    std::uint64_t index = 0;
    std::uint64_t index2 = 0;
    bool clicked = false;
};

// The last hovered element of `App::menu_pointer`; kind Nothing for none.
struct MenuHover {
    std::uint8_t kind = MenuHit::Nothing;
    std::uint8_t sub = 0;
    std::uint64_t index = 0;
    std::uint64_t index2 = 0;
};

// The slide between two screens; while the previous screen slides out the input is dropped.
struct ScreenTransition {
    enum class Phase : std::uint8_t { Idle, SlideIn, SlideOut };
    Phase phase = Phase::Idle;
    std::optional<vornakel::menu::MenuScreen> screen;  // the previous screen, while it slides out
    std::chrono::steady_clock::time_point start{};
};

// The collections screen's items 0..10 and its scroll range in reference units.
inline constexpr std::uint64_t COLLECTION_ITEMS = 11;
inline constexpr float COLLECTIONS_SCROLL_MAX = 480.0f;

// The intro playlist of an edition.
std::vector<std::string> intro_sequence(bool expansion);

}  // namespace qm_view
