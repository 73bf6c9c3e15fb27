// The real window behind the frame loop's input interface, on a private X server.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app.hpp"
#include "app_fixture.hpp"
#include "fixtures/xvfb.hpp"
#include "panewick/panewick.hpp"
#include "window_input.hpp"

namespace qm_view {
namespace {

TEST(PanewickInput, TheRealWindowDrivesThePointerAndTheDispatch) {
    vornakel::fixtures::Xvfb server("1280x720x24");
    server.export_display();
    auto win = panewick::Window::open("input", 320, 200, panewick::WindowConfig{});
    ASSERT_TRUE(win.has_value()) << win.error().diagnostic();
    const std::vector<std::uint32_t> black(320 * 200);
    ASSERT_TRUE(win->update_with_buffer_stride(black, 320, 200, 320).has_value());

    PanewickInput input(*win);
    EXPECT_EQ(input.get_window_size(), (std::pair<std::size_t, std::size_t>{320, 200}));
    EXPECT_TRUE(input.get_keys_pressed().empty());
    EXPECT_EQ(input.get_unscaled_mouse_pos(), win->get_unscaled_mouse_pos());
    EXPECT_FALSE(input.is_mouse_button_down(panewick::MouseButton::Left));
    EXPECT_FALSE(input.get_scroll());
    EXPECT_EQ(input.get_key_hold_time(panewick::Key::A), -1.0f);

    App app = testing_app::bare_app();
    app.menu_shown = false;
    app.live_options.use_mouse_sensitivity = false;
    app.mouse_step(input, {320, 200});
    ASSERT_TRUE(app.pointer);  // the window always gives a position, clamped to it
    EXPECT_GE(app.pointer->first, 0);
    EXPECT_LT(app.pointer->first, 320);
    EXPECT_GE(app.pointer->second, 0);
    EXPECT_LT(app.pointer->second, 200);
    app.last_pointer = {-1, -1};
    app.dispatch_input(input);
    EXPECT_EQ(app.last_pointer, *app.pointer);  // the game screen took the frame's pointer
}

}  // namespace
}  // namespace qm_view
