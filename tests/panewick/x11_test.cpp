// The X11 back end against a real X server that each test starts for itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/xvfb.hpp"
#include "panewick/panewick.hpp"
// Xlib's macros (None, True, Status...) come last so they cannot clash with the headers above.
#include "fixtures/x_client.hpp"

#include <X11/keysym.h>

namespace pw = panewick;
using vornakel::fixtures::pump_until;
using vornakel::fixtures::XClient;
using vornakel::fixtures::Xvfb;

namespace {

// Opens a window and presents one black frame: the present's pointer query is a round trip, so
// afterwards the server has handled every request of the opening and another client sees it all.
pw::Window open_window(const char* title, std::size_t w, std::size_t h, pw::WindowConfig config = {}) {
    // Failures are recorded with ADD_FAILURE because the ASSERT macros return without a value and
    // cannot be used in a function that returns a Window.
    auto win = pw::Window::open(title, w, h, config);
    if (!win) ADD_FAILURE() << win.error().diagnostic();
    const std::vector<std::uint32_t> black(w * h);
    if (!win->update_with_buffer_stride(black, w, h, w)) ADD_FAILURE() << "first present failed";
    // The window lives inside the result object, so it has to be moved out explicitly; returning
    // *win alone would ask for a copy.
    return std::move(*win);
}

// Red grows with x, green with y and blue with their sum, so swapped axes, shifted rows and
// exchanged colour bytes change the picture. As x is below w, x * 255 / w stays under 255 and fits
// its byte. The top byte is 0.
std::vector<std::uint32_t> gradient(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint32_t> px(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            px[std::size_t{y} * w + x] = ((x * 255 / w) << 16) | ((y * 255 / h) << 8) | ((x + y) & 0xff);
    return px;
}

// An ASSERT in this helper leaves only the helper, so a test that calls it goes on with its next
// line after a failed present.
void present(pw::Window& w, const std::vector<std::uint32_t>& frame, std::size_t fw, std::size_t fh) {
    auto r = w.update_with_buffer_stride(frame, fw, fh, fw);
    ASSERT_TRUE(r.has_value()) << r.error().diagnostic();
}

TEST(X11Window, SizeAndPlacementSeenFromAnotherClient) {
    Xvfb server("1920x1080x24");
    // Window::open is given no display name, so the environment must point at this server before a
    // window is opened.
    server.export_display();
    XClient client(server.display());
    struct Case {
        const char* title;
        std::size_t w, h;
        std::uint8_t scale;
        vornakel::fixtures::WindowGeometry want;
    };
    // On the 1920 x 1080 screen, 1280 x 720 is centred at ((1920 - 1280) / 2, (1080 - 720) / 2) =
    // (320, 180). Scale 0 asks for the largest factor that fits: 640 x 480 doubles to 1280 x 960,
    // while three times would be 1440 rows high. A frame larger than the screen keeps factor 1 and
    // sits at (0, 0), not at a negative position.
    const std::vector<Case> cases = {
        {"centred", 1280, 720, 1, {320, 180, 1280, 720}},
        {"largest factor", 640, 480, 0, {320, 60, 1280, 960}},
        {"wider than the screen", 2000, 1200, 0, {0, 0, 2000, 1200}},
        {"factor 2", 320, 200, 2, {640, 340, 640, 400}},
    };
    for (const auto& c : cases) {
        pw::WindowConfig config;
        config.scale = c.scale;
        auto win = open_window(c.title, c.w, c.h, config);
        const ::Window id = client.find_window(c.title);
        ASSERT_NE(id, 0u) << c.title;
        const auto g = client.geometry(id);
        EXPECT_EQ(g.x, c.want.x) << c.title;
        EXPECT_EQ(g.y, c.want.y) << c.title;
        EXPECT_EQ(g.width, c.want.width) << c.title;
        EXPECT_EQ(g.height, c.want.height) << c.title;
        // The library reports the grown size, not the frame size passed to open: 320 x 200 at
        // factor 2 must read 640 x 400.
        EXPECT_EQ(win.get_window_size(), (std::pair<std::size_t, std::size_t>{c.want.width, c.want.height}));
        EXPECT_FALSE(win.is_wayland());
        EXPECT_TRUE(win.is_window_open());
        Atom type = 0;
        const auto name = client.property(id, "_NET_WM_NAME", &type);
        EXPECT_EQ(std::string(name.begin(), name.end()), c.title);
        // The type matters as well as the bytes, since a reader of the property uses it to decide
        // how the text is encoded.
        EXPECT_EQ(type, client.atom("UTF8_STRING"));
    }
}

TEST(X11Window, HintsForFixedSizeAndNoDecorations) {
    Xvfb server;
    server.export_display();
    XClient client(server.display());
    pw::WindowConfig fixed;
    fixed.resize = false;
    fixed.borderless = true;
    {
        auto win = open_window("fixed", 300, 200, fixed);
        const ::Window id = client.find_window("fixed");
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(client.display(), id, &hints, &supplied));
        // Equal minimum and maximum sizes are how an X client asks a window manager not to resize
        // it, so both flags and all four numbers have to be there.
        EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
        EXPECT_EQ(hints.min_width, 300);
        EXPECT_EQ(hints.max_width, 300);
        EXPECT_EQ(hints.min_height, 200);
        EXPECT_EQ(hints.max_height, 200);
        // The Motif hints are a record of five longs, and the third, which describes the
        // decorations, must be 0 for a window without any.
        EXPECT_EQ(client.property(id, "_MOTIF_WM_HINTS"), (std::vector<long>{2, 0, 0, 0, 0}));
        // Listing WM_DELETE_WINDOW is what makes a window manager send a close message instead of
        // cutting off the client. The exact comparison also fails if another protocol is
        // announced.
        EXPECT_EQ(client.property(id, "WM_PROTOCOLS"),
                  (std::vector<long>{static_cast<long>(client.atom("WM_DELETE_WINDOW"))}));
    }
    auto win = open_window("free", 300, 200);
    const ::Window id = client.find_window("free");
    EXPECT_TRUE(client.property(id, "_MOTIF_WM_HINTS").empty());
    XSizeHints hints{};
    long supplied = 0;
    // The hints may be missing altogether, which is as good as having neither flag, so a failed
    // read is no failure here.
    if (XGetWMNormalHints(client.display(), id, &hints, &supplied)) {
        EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), 0);
    }
}

TEST(X11Window, PresentedFramesReadBackIdentical) {
    Xvfb server;
    server.export_display();
    XClient client(server.display());
    struct Case {
        const char* title;
        pw::FitMode fit;
        std::uint32_t fw, fh;
    };
    // Each frame meets a 256 x 128 window in its own way: equal size, exact doubling, a 128-column
    // band starting at column 64, a 100 x 40 frame centred at (78, 44), and a frame cut from 300
    // to 256 columns with background below row 49.
    const std::vector<Case> cases = {
        {"gradient", pw::FitMode::Stretch, 256, 128},
        {"doubled", pw::FitMode::Stretch, 128, 64},
        {"aspect", pw::FitMode::AspectFit, 128, 128},
        {"centre", pw::FitMode::Centre, 100, 40},
        {"top-left", pw::FitMode::TopLeft, 300, 50},
    };
    for (const auto& c : cases) {
        pw::WindowConfig config;
        config.fit_mode = c.fit;
        // The window is always 256 x 128: the frame size at factor 1, grown for the smaller frames.
        config.scale = (c.fw == 128 && c.fh == 64) ? 2 : 1;
        // In Stretch the window is opened at the frame size, and the factor does any growing. The
        // other modes open at 256 x 128, so that the frame differs from the window and the
        // placement has something to do.
        auto win = open_window(c.title, c.fit == pw::FitMode::Stretch ? c.fw : 256,
                               c.fit == pw::FitMode::Stretch ? c.fh : 128, config);
        const auto [W, H] = win.get_window_size();
        ASSERT_EQ(W, 256u);
        ASSERT_EQ(H, 128u);
        const auto frame = gradient(c.fw, c.fh);
        std::vector<std::uint32_t> want(W * H);
        // The expected picture comes from the same public routines a caller can use, so this test
        // covers the path from the window to the server, and the rules of the routines are left to
        // their own tests. The final 0 is the background expected when the config sets none.
        switch (c.fit) {
        case pw::FitMode::Stretch:
            pw::image_resize_linear(want, 256, 128, frame, c.fw, c.fh, c.fw);
            break;
        case pw::FitMode::AspectFit:
            pw::image_resize_linear_aspect_fill(want, 256, 128, frame, c.fw, c.fh, c.fw, 0);
            break;
        case pw::FitMode::Centre: pw::image_center(want, 256, 128, frame, c.fw, c.fh, c.fw, 0); break;
        case pw::FitMode::TopLeft:
            pw::image_upper_left(want, 256, 128, frame, c.fw, c.fh, c.fw, 0);
            break;
        }
        // Stretching to the same size must change nothing, which pins the expected picture itself
        // in one case without relying on the scaler.
        if (c.fit == pw::FitMode::Stretch && c.fw == 256) {
            ASSERT_EQ(want, frame);
        }
        const ::Window id = client.find_window(c.title);
        std::optional<std::vector<std::uint32_t>> got;
        // Each round presents again and then reads back, so a read that comes too early or gives
        // nothing is simply repeated. Comparing once would depend on timing.
        const bool same = pump_until([&] { present(win, frame, c.fw, c.fh); got = client.pixels(id, 256, 128); },
                                     [&] { return got && *got == want; });
        EXPECT_TRUE(same) << c.title;
    }
}

TEST(X11Window, RefusesABadFrameBeforeTouchingTheServer) {
    Xvfb server;
    server.export_display();
    auto win = open_window("refuse", 64, 32);
    std::vector<std::uint32_t> frame(64 * 32);
    // At a stride of 80, 32 rows need more than the 64 * 32 = 2048 pixels supplied, although width
    // and height alone would fit.
    auto r = win.update_with_buffer_stride(frame, 64, 32, 80);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, pw::Error::Kind::UpdateFailed);
    // Only the first 64 characters are compared, so the sizes that follow in the message are not
    // fixed by this test.
    EXPECT_EQ(r.error().message.substr(0, 64),
              "Update failed because input buffer is too small. Required size f");
    EXPECT_FALSE(win.update_with_buffer_stride({}, 0, 0, 0).has_value());
    // A refusal must leave the window usable: the same buffer with the right stride is accepted.
    EXPECT_TRUE(win.update_with_buffer_stride(frame, 64, 32, 64).has_value());
}

// Collects typed characters in a vector owned by the test. The window takes over the callback
// object, so the test keeps access to the characters through that vector, which must stay alive as
// long as characters can arrive.
struct Typed final : pw::InputCallback {
    std::vector<std::uint32_t>* chars;
    explicit Typed(std::vector<std::uint32_t>* c) : chars(c) {}
    void add_char(std::uint32_t c) override { chars->push_back(c); }
    // Key changes are ignored here because the tests ask the window about keys directly.
    void set_key_state(pw::Key, bool) override {}
};

// Starts each input test with its own server, a 320 x 200 window that has the focus, and the
// pointer at (40, 30) inside it. The second client plays the user: it injects keys, buttons and
// motion, and the window notices them when step presents a frame.
class X11Input : public ::testing::Test {
protected:
    void SetUp() override {
        server_.export_display();
        win_ = std::make_unique<pw::Window>(open_window("input", 320, 200));
        id_ = client_.find_window("input");
        ASSERT_NE(id_, 0u);
        const auto g = client_.geometry(id_);
        // Pointer moves use screen coordinates, so the window position is added.
        // WheelNotchButtonsAndPointer relies on the resulting (40, 30).
        client_.move_pointer(g.x + 40, g.y + 30);
        client_.focus(id_);
        client_.sync();
        // Key events go to the focused window, so no test may send any before the window itself
        // has seen the focus arrive.
        ASSERT_TRUE(pump_until([&] { step(); }, [&] { return win_->has_focus(); }));
    }
    // One step is one update. Tests that check what an update reports count these calls, so an
    // extra step would move their expectations.
    void step() { present(*win_, frame_, 320, 200); }

    // The order of the members matters: client_ needs the display of server_ when it is built, and
    // on destruction the window goes first, then the client, and the server last.
    Xvfb server_;
    XClient client_{server_.display()};
    std::unique_ptr<pw::Window> win_;
    ::Window id_ = 0;
    std::vector<std::uint32_t> frame_ = std::vector<std::uint32_t>(320 * 200, 0x204060);
};

TEST_F(X11Input, ShiftAGivesTheLetterKeyAndTheCapitalCharacter) {
    std::vector<std::uint32_t> chars;
    win_->set_input_callback(std::make_unique<Typed>(&chars));
    client_.key(XK_Shift_L, true);
    client_.key(XK_a, true);
    client_.sync();
    ASSERT_TRUE(pump_until([&] { step(); }, [&] { return win_->is_key_held(pw::Key::A); }));
    // The key went down during that update; the next one reports it, exactly once.
    const auto early = win_->get_keys_pressed();
    // get_keys_pressed compares with the state before the update, so a key that went down during
    // it is already held but not yet listed.
    EXPECT_EQ(std::count(early.begin(), early.end(), pw::Key::A), 0);
    step();
    // The list is in key order, not in the order of pressing: Shift went down first but comes
    // second.
    EXPECT_EQ(win_->get_keys_pressed(), (std::vector<pw::Key>{pw::Key::A, pw::Key::LeftShift}));
    EXPECT_EQ(win_->get_key_hold_time(pw::Key::A), 0.0f);
    step();
    // Pressed is reported for one update, whereas held lasts until the release, so the two must
    // differ from here on.
    EXPECT_TRUE(win_->get_keys_pressed().empty());
    EXPECT_TRUE(win_->is_key_held(pw::Key::A));
    EXPECT_GE(win_->get_key_hold_time(pw::Key::A), 0.0f);
    // Shift alone produces no character, and the letter arrives once, as the capital and not also
    // as a small a.
    EXPECT_EQ(chars, (std::vector<std::uint32_t>{'A'}));

    client_.key(XK_a, false);
    client_.key(XK_Shift_L, false);
    client_.sync();
    // Shift is released last, so once that is seen the release of A must have been handled too and
    // can be checked without waiting.
    ASSERT_TRUE(pump_until([&] { step(); }, [&] { return !win_->is_key_held(pw::Key::LeftShift); }));
    EXPECT_FALSE(win_->is_key_held(pw::Key::A));
}

TEST_F(X11Input, KeypadDigitIsReportedAsTheNumPadKey) {
    // Num Lock is off, so index 0 of the key is KP_Home; the level-1 symbol decides.
    client_.key(XK_KP_7, true);
    client_.key(XK_KP_7, false);
    client_.key(XK_KP_Enter, true);
    client_.sync();
    // KP_Enter is sent last and serves as a marker: once it is held, the press and release of KP_7
    // before it have been handled, and the two checks below mean something.
    ASSERT_TRUE(pump_until([&] { step(); }, [&] { return win_->is_key_held(pw::Key::NumPadEnter); }));
    EXPECT_FALSE(win_->is_key_held(pw::Key::Home));
    EXPECT_FALSE(win_->is_key_held(pw::Key::NumPad7));
    client_.key(XK_KP_7, true);
    client_.sync();
    ASSERT_TRUE(pump_until([&] { step(); }, [&] { return win_->is_key_held(pw::Key::NumPad7); }));
    step();
    // Only the new press is listed. KP_Enter is still held, but its press belongs to an earlier
    // update.
    EXPECT_EQ(win_->get_keys_pressed(), (std::vector<pw::Key>{pw::Key::NumPad7}));
    client_.key(XK_KP_7, false);
    client_.key(XK_KP_Enter, false);
    client_.sync();
}

TEST_F(X11Input, WheelNotchButtonsAndPointer) {
    // X delivers a wheel notch as a press and release of a button: 4 is up, 5 is down, 6 is
    // sideways.
    client_.button(4, true);
    client_.button(4, false);
    client_.sync();
    std::optional<std::pair<float, float>> scroll;
    // The value is stored in the same round as the step that produced it. As it lasts for one
    // update, a read after pump_until returned could come too late.
    ASSERT_TRUE(pump_until([&] { step(); scroll = win_->get_scroll(); }, [&] { return scroll.has_value(); }));
    EXPECT_EQ(*scroll, (std::pair<float, float>{0, 2}));
    step();
    EXPECT_FALSE(win_->get_scroll().has_value());  // wheel values last one update

    client_.button(5, true);
    client_.button(5, false);
    client_.button(6, true);
    client_.button(6, false);
    client_.sync();
    ASSERT_TRUE(pump_until([&] { step(); scroll = win_->get_scroll(); }, [&] { return scroll.has_value(); }));
    // One notch counts as 2. The notch down and the sideways notch fall into one update and are
    // reported together, one on each axis.
    EXPECT_EQ(*scroll, (std::pair<float, float>{2, -2}));

    EXPECT_EQ(win_->get_unscaled_mouse_pos(), (std::pair<float, float>{40, 30}));
    // The window has factor 1, so the scaled and the unscaled position are the same.
    EXPECT_EQ(win_->get_scaled_mouse_pos(), (std::pair<float, float>{40, 30}));
    client_.button(1, true);
    client_.button(3, true);
    client_.sync();
    // Button 3 is sent after button 1, so seeing Right means that Left has been handled as well.
    ASSERT_TRUE(pump_until([&] { step(); }, [&] { return win_->is_mouse_button_down(pw::MouseButton::Right); }));
    EXPECT_TRUE(win_->is_mouse_button_down(pw::MouseButton::Left));
    EXPECT_FALSE(win_->is_mouse_button_down(pw::MouseButton::Middle));
    client_.button(1, false);
    client_.button(3, false);
    client_.sync();
    ASSERT_TRUE(pump_until([&] { step(); }, [&] { return !win_->is_mouse_button_down(pw::MouseButton::Left); }));

    // Outside the window: clamped to its edge, and no scaled position.
    const auto g = client_.geometry(id_);
    client_.move_pointer(g.x + 500, g.y - 20);
    client_.sync();
    ASSERT_TRUE(pump_until([&] { step(); }, [&] { return !win_->get_scaled_mouse_pos().has_value(); }));
    // The pointer is 500 to the right of the window's left edge and 20 above its top. Clamping
    // gives the last column, 320 - 1 = 319, and row 0.
    EXPECT_EQ(win_->get_unscaled_mouse_pos(), (std::pair<float, float>{319, 0}));
    win_->set_cursor_visibility(false);
    win_->set_cursor_visibility(true);
    step();
}

TEST_F(X11Input, DeleteRequestClosesAndLaterEventsWait) {
    // The order is the point of the test: the close request must reach the window before the key
    // does.
    client_.send_delete(id_);
    client_.key(XK_b, true);
    client_.sync();
    // Give the server time to deliver both, so they land in one update.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(pump_until([&] { step(); }, [&] { return !win_->is_window_open(); }));
    // The update that reads the close request stops there, so the key behind it is still in the
    // queue and not yet held. The next wait shows that it was delayed, not lost.
    EXPECT_FALSE(win_->is_key_held(pw::Key::B));
    ASSERT_TRUE(pump_until([&] { step(); }, [&] { return win_->is_key_held(pw::Key::B); }));
    EXPECT_FALSE(win_->is_window_open());  // never reopens
    client_.key(XK_b, false);
    client_.sync();
}

TEST(X11Window, FullscreenRequestReachesTheWindowManager) {
    Xvfb server;
    server.export_display();
    XClient wm(server.display());
    auto win = open_window("full", 320, 200);
    const ::Window id = wm.find_window("full");
    ASSERT_NE(id, 0u);
    // Acting as window manager only after the window is mapped, so the map is not redirected.
    XSelectInput(wm.display(), wm.root(), SubstructureRedirectMask | SubstructureNotifyMask);
    // The sync makes sure that the server knows of the selection before the request is sent;
    // otherwise the message could pass unseen.
    wm.sync();
    const Atom state = wm.atom("_NET_WM_STATE");
    const Atom fullscreen = wm.atom("_NET_WM_STATE_FULLSCREEN");
    for (bool on : {true, false}) {
        win.set_fullscreen(on);
        auto e = wm.wait_event([&](const XEvent& ev) {
            return ev.type == ClientMessage && ev.xclient.message_type == state;
        });
        ASSERT_TRUE(e.has_value()) << on;
        // The message goes to the root window, so the window it is about has to be named inside
        // it.
        EXPECT_EQ(e->xclient.window, id);
        EXPECT_EQ(e->xclient.format, 32);
        EXPECT_TRUE(e->xclient.send_event);
        // The first long is the action, 1 to add the state and 0 to remove it. The state follows
        // in the second, the third is 0 because no second state changes with it, and the 1 in the
        // fourth marks an ordinary application as the sender.
        EXPECT_EQ(e->xclient.data.l[0], on ? 1 : 0);
        EXPECT_EQ(static_cast<Atom>(e->xclient.data.l[1]), fullscreen);
        EXPECT_EQ(e->xclient.data.l[2], 0);
        EXPECT_EQ(e->xclient.data.l[3], 1);
        EXPECT_EQ(e->xclient.data.l[4], 0);
    }
}

TEST(X11Window, ResizeFromOutsideRebuildsTheImage) {
    Xvfb server;
    server.export_display();
    XClient client(server.display());
    auto win = open_window("resize", 200, 100);
    const ::Window id = client.find_window("resize");
    XResizeWindow(client.display(), id, 300, 150);
    client.sync();
    // The frame stays at 200 x 100 after the resize, so a correct picture needs both an image of
    // the new size and a stretch by 1.5 on each axis.
    const auto frame = gradient(200, 100);
    // The new size is noticed while presenting, so frames are sent until the window reports it,
    // and only then is the content compared.
    ASSERT_TRUE(pump_until([&] { present(win, frame, 200, 100); },
                           [&] { return win.get_window_size() == std::pair<std::size_t, std::size_t>{300, 150}; }));
    std::vector<std::uint32_t> want(300 * 150);
    pw::image_resize_linear(want, 300, 150, frame, 200, 100, 200);
    std::optional<std::vector<std::uint32_t>> got;
    EXPECT_TRUE(pump_until([&] { present(win, frame, 200, 100); got = client.pixels(id, 300, 150); },
                           [&] { return got && *got == want; }));
}

TEST(X11Window, ServerErrorsDoNotEndTheProcess) {
    Xvfb server;
    server.export_display();
    XClient client(server.display());
    auto win = open_window("doomed", 64, 64);
    const ::Window id = client.find_window("doomed");
    // Another client destroys the window behind the library's back, so later requests name a
    // window that no longer exists. Xlib's default handler would end the process on such an error.
    XDestroyWindow(client.display(), id);
    client.sync();
    const std::vector<std::uint32_t> frame(64 * 64, 0xffffff);
    // X errors arrive some time after the request that caused them, so several presents give an
    // error from one the chance to be read during a later one.
    for (int i = 0; i < 3; ++i) present(win, frame, 64, 64);
    win.set_fullscreen(true);
    win.set_cursor_visibility(false);
    present(win, frame, 64, 64);
    SUCCEED();  // reaching here, and dropping the window below, is the point
}

TEST(X11Window, SixteenBitScreenNeedsTheTransparentVisual) {
    Xvfb server("1280x720x16");
    server.export_display();
    auto plain = pw::Window::open("shallow", 640, 480, {});
    ASSERT_FALSE(plain.has_value());
    // The plain window depends on the depth of the screen, and at 16 bits it must fail with this
    // text instead of showing wrong colours.
    EXPECT_EQ(plain.error().display(), "Failed to create window: No 32-bit format available");

    // The server's 32-bit visual (from its compositing extension) still serves a transparent window.
    XClient client(server.display());
    pw::WindowConfig config;
    config.transparency = true;
    config.borderless = true;
    auto win = open_window("deep", 64, 48, config);
    const ::Window id = client.find_window("deep");
    ASSERT_NE(id, 0u);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(client.display(), id, &attributes));
    // The depth is read from the server, which shows that the window really uses the 32-bit visual
    // and not the 16-bit one of the screen.
    EXPECT_EQ(attributes.depth, 32);
    const auto frame = gradient(64, 48);
    std::optional<std::vector<std::uint32_t>> got;
    EXPECT_TRUE(pump_until([&] { present(win, frame, 64, 48); got = client.pixels(id, 64, 48); },
                           [&] { return got && *got == frame; }));
}

}  // namespace

// X11 alone: the Wayland variables stay as they are and the window opens on X11; the default
// order tries Wayland first, which takes a WAYLAND_SOCKET out of the environment.
TEST(X11Window, X11OnlyNeverTouchesTheWaylandSession) {
    Xvfb server;
    server.export_display();
    // The variables are set again on each pass because the Auto pass may remove one of them.
    // X11Only has to leave both alone.
    for (const pw::Backend backend : {pw::Backend::X11Only, pw::Backend::Auto}) {
        ::setenv("WAYLAND_DISPLAY", "wayland-nowhere", 1);
        ::setenv("WAYLAND_SOCKET", "987", 1);
        pw::WindowConfig config;
        config.backend = backend;
        auto win = pw::Window::open("Vornakel", 64, 48, config);
        ASSERT_TRUE(win.has_value()) << win.error().diagnostic();
        // No Wayland server answers under the name set above, so Auto must fall back to X11 and
        // end up in the same state as X11Only.
        EXPECT_FALSE(win->is_wayland());
        EXPECT_FALSE(win->connection_lost());
        const char* display = std::getenv("WAYLAND_DISPLAY");
        ASSERT_NE(display, nullptr);
        EXPECT_STREQ(display, "wayland-nowhere");
        const char* socket = std::getenv("WAYLAND_SOCKET");
        if (backend == pw::Backend::X11Only) {
            ASSERT_NE(socket, nullptr);
            EXPECT_STREQ(socket, "987");
        } else {
            EXPECT_EQ(socket, nullptr);
        }
    }
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("WAYLAND_SOCKET");
}
