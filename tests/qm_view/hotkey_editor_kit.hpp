// The hotkey editor tests' App: the kit's editor panel as its hotkey data, the default bindings in
// force, the 2560 x 1440 front end (one pixel per reference unit), and one-frame input helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app.hpp"
#include "fixtures/hotkey_panel.hpp"
#include "hotkey_data.hpp"
#include "test_app.hpp"

namespace qm_view::hotkey_kit {

using Point = std::pair<std::int32_t, std::int32_t>;

inline std::shared_ptr<const vornakel::HotkeyData> editor_data() {
    const auto raw = vornakel::hotkey_data::extract_raw(
        vornakel::fixtures::hotkey_panel_script(vornakel::fixtures::editor_panel_script()),
        vornakel::fixtures::editor_panel_strings());
    EXPECT_TRUE(raw.has_value());
    return std::make_shared<const vornakel::HotkeyData>(vornakel::HotkeyData::build(raw.value_or(vornakel::RawData{})));
}

inline MenuInput keys(std::vector<panewick::Key> ks) {
    MenuInput in;
    in.keys = std::move(ks);
    return in;
}

inline MenuInput at(Point p, bool down) {
    MenuInput in;
    in.pointer = p;
    in.left_down = down;
    return in;
}

inline std::vector<std::uint16_t> sorted(std::vector<std::uint16_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

struct Editor {
    testing_app::TestApp t;
    App& app = t.app();
    std::shared_ptr<const vornakel::HotkeyData> data = editor_data();
    vornakel::Bindings defaults = data->default_bindings();

    explicit Editor(bool enter = true) {
        app.hotkey_data_source = data;
        app.hotkey_bindings = defaults;
        app.saved_hotkey_bindings = defaults;
        app.menu_geometry = vornakel::menu::frame_geometry(2560, 1440);
        if (enter)
            app.activate_main_item(4);
        t.clear_records();
    }
    void frame(const MenuInput& in) { app.handle_menu_input(in); }
    // A press and its release at one point.
    void click(Point p) {
        frame(at(p, true));
        frame(at(p, false));
    }
    void press(panewick::Key k) { frame(keys({k})); }
    const std::optional<vornakel::KeyBind>& bind(std::uint16_t action) const { return app.hotkey_bindings.at(action); }
};

}  // namespace qm_view::hotkey_kit
