/*
 * Opens an X11 window, scales frames into a client-side pixel buffer and copies that buffer to the
 * server. Window::open creates the resources in dependency order, and the destructor releases
 * whatever was reached. present() is also the event pump: it shows the frame, resets the per-frame
 * input state, then passes pending events to handle_event(), which hands keys on to handle_key().
 * width, height, draw_buffer and image belong together, so a size event drops the image and builds
 * a new one over the resized buffer.
 */
#include <cstdio>
#include <limits>
#include <new>
#include <string>

#include <X11/keysym.h>

#include "os/posix/x11/x11_window.hpp"
#include "panewick/scalers.hpp"

namespace panewick::x11 {

namespace {

Error fail(std::string message) { return Error::window_create(std::move(message)); }

// Dereferences without a check, so it may only be called once xlib() is known to hold a library;
// open() tests that before its first use.
const Xlib& X() { return *xlib(); }

// Tells whether a shifted-level symbol marks a keypad key. handle_key() uses it to recognise, for
// example, the key that carries KP_Home unshifted and KP_7 shifted as the keypad 7, whatever the
// state of Num Lock.
bool is_keypad_level1(KeySym s) {
    return (s >= XK_KP_0 && s <= XK_KP_9) || s == XK_KP_Enter || s == XK_KP_Multiply ||
           s == XK_KP_Separator || s == XK_KP_Equal;
}

// Decodes UTF-8 into scalar values; false (and nothing added) for malformed text.
bool decode_utf8(const unsigned char* p, int n, std::vector<std::uint32_t>& out) {
    // Characters are gathered here first, so an error late in the text leaves `out` untouched.
    std::vector<std::uint32_t> chars;
    for (int i = 0; i < n;) {
        const unsigned c = p[i];
        int len = 0;
        std::uint32_t v = 0;
        if (c < 0x80) len = 1, v = c;
        else if ((c & 0xe0) == 0xc0) len = 2, v = c & 0x1f;
        else if ((c & 0xf0) == 0xe0) len = 3, v = c & 0x0f;
        else if ((c & 0xf8) == 0xf0) len = 4, v = c & 0x07;
        else return false;
        // A sequence cut off by the end of the text is malformed; checking here also keeps the
        // loop below from reading past n.
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xc0) != 0x80) return false;
            v = (v << 6) | (p[i + k] & 0x3f);
        }
        // Indexed by sequence length, this is the smallest value that needs that many bytes. The
        // bytes C0 80 decode to v = 0 with len = 2, and 0 < 0x80 rejects them as overlong.
        // Surrogates and values above 0x10ffff are refused as well.
        static constexpr std::uint32_t MIN[] = {0, 0, 0x80, 0x800, 0x10000};
        if (v < MIN[len] || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff)) return false;
        chars.push_back(v);
        i += len;
    }
    out.insert(out.end(), chars.begin(), chars.end());
    return true;
}

}  // namespace

std::expected<std::unique_ptr<Window>, Error> Window::open(std::string_view title,
                                                           std::size_t width, std::size_t height,
                                                           const WindowConfig& config) {
    // The title is later passed to Xlib as a C string, which would end at an embedded NUL, so such
    // a title is refused before anything is opened.
    if (title.find('\0') != std::string_view::npos) {
        std::fwrite("Unable to convert ", 1, 18, stdout);
        std::fwrite(title.data(), 1, title.size(), stdout);
        std::fwrite(" to c_string\n", 1, 13, stdout);
        std::fflush(stdout);
        return std::unexpected(fail("Unable to set correct name"));
    }
    const std::string c_title(title);

    if (!xlib()) return std::unexpected(fail("failed to load Xlib: " + xlib().error()));
    const Xlib& x = X();
    // Xlib requires this call to come before its other functions when threads are used, hence its
    // place ahead of XOpenDisplay.
    if (x.XInitThreads() == 0) return std::unexpected(fail("failed to init X11 threads"));
    if (!xcursor()) return std::unexpected(fail("failed to load XCursor: " + xcursor().error()));

    auto w = std::make_unique<Window>();
    w->connection = x.XOpenDisplay(nullptr);
    if (!w->connection) return std::unexpected(fail("XOpenDisplay failed"));
    Display* d = w->connection;
    // From here on a failure returns and the destructor releases what exists so far.

    x.XkbSetDetectableAutoRepeat(d, True, nullptr);

    // Transparency needs a visual with 32 bits of depth, which leaves room for alpha beside the
    // colour channels; otherwise the screen's default visual is used.
    if (config.transparency) {
        XVisualInfo info{};
        if (x.XMatchVisualInfo(d, x.XDefaultScreen(d), 32, TrueColor, &info)) {
            w->visual = info.visual;
            w->depth = info.depth;
            w->screen = info.screen;
        }
    } else {
        w->screen = x.XDefaultScreen(d);
        w->visual = x.XDefaultVisual(d, w->screen);
        w->depth = x.XDefaultDepth(d, w->screen);
    }

    w->graphics_context = x.XDefaultGC(d, w->screen);
    const int sw = x.XDisplayWidth(d, w->screen);
    const int sh = x.XDisplayHeight(d, w->screen);
    static constexpr const char* CONVERSION = "out of range integral type conversion attempted";
    if (sw < 0) return std::unexpected(fail(std::string("illegal width: ") + CONVERSION));
    if (sh < 0) return std::unexpected(fail(std::string("illegal height: ") + CONVERSION));
    w->screen_width = static_cast<std::uint64_t>(sw);
    w->screen_height = static_cast<std::uint64_t>(sh);

    // Depth and storage size differ: a depth of 24 is commonly stored in 32 bits per pixel. The
    // storage size is what must be 32, because draw_buffer holds one 32-bit word per pixel and is
    // sent without conversion.
    int bits_per_pixel = 0;
    int format_count = 0;
    if (XPixmapFormatValues* formats = x.XListPixmapFormats(d, &format_count)) {
        for (int i = 0; i < format_count; ++i)
            if (formats[i].depth == w->depth) bits_per_pixel = formats[i].bits_per_pixel;
        x.XFree(formats);
    }
    if (w->depth == 0 || bits_per_pixel != 32)
        return std::unexpected(fail("No 32-bit format available"));

    int opcode = 0, event_base = 0, error_base = 0, major = 1, minor = 0;
    w->xkb_available = x.XkbQueryExtension(d, &opcode, &event_base, &error_base, &major, &minor);

    for (std::size_t i = 0; i < CURSOR_NAMES.size(); ++i)
        w->cursors[i] = xcursor()->XcursorLibraryLoadCursor(d, CURSOR_NAMES[i]);
    w->wm_delete_window = x.XInternAtom(d, "WM_DELETE_WINDOW", False);

    // A scale of 0 picks the largest whole factor that still fits the screen. For 640x360 on
    // 1920x1080, factors 2 and 3 fit and 4 would need 2560 columns, so f ends at 3. A window
    // larger than the screen keeps 1. The test for zero sizes matters because a product of 0 would
    // fit forever and the loop would not end.
    std::uint64_t f = 1;
    if (config.scale == 0) {
        if (width > 0 && height > 0)
            while ((f + 1) * width <= w->screen_width && (f + 1) * height <= w->screen_height) ++f;
    } else {
        f = scale_factor_of(config.scale);
    }
    const auto win_w = static_cast<std::uint32_t>(width * f);
    const auto win_h = static_cast<std::uint32_t>(height * f);

    XSetWindowAttributes attributes{};
    attributes.background_pixel = x.XBlackPixel(d, w->screen);
    attributes.border_pixel = attributes.background_pixel;
    attributes.backing_store = NotUseful;
    // A window whose visual differs from its parent's cannot inherit the parent's colormap, so it
    // gets its own. Otherwise the zeroed attribute means CopyFromParent.
    if (config.transparency) {
        w->colormap_ = x.XCreateColormap(d, x.XRootWindow(d, w->screen), w->visual, AllocNone);
        attributes.colormap = w->colormap_;
    }

    // Centres the window: 1920 columns and a width of 1280 give (1920 - 1280) / 2 = 320. The
    // comparison comes first because the unsigned subtraction would wrap for a window larger than
    // the screen.
    const int pos_x = w->screen_width > win_w ? static_cast<int>((w->screen_width - win_w) / 2) : 0;
    const int pos_y = w->screen_height > win_h ? static_cast<int>((w->screen_height - win_h) / 2) : 0;
    w->window = x.XCreateWindow(d, x.XDefaultRootWindow(d), pos_x, pos_y, win_w, win_h, 0, w->depth,
                                InputOutput, w->visual,
                                CWBackPixel | CWBorderPixel | CWBackingStore | CWColormap,
                                &attributes);

    // The locale modifiers select the input method, so they are set before XOpenIM.
    x.XSetLocaleModifiers("");
    w->input_method = x.XOpenIM(d, nullptr, nullptr, nullptr);
    if (!w->input_method) return std::unexpected(fail("Failed to setup X IM via XOpenIM."));
    w->input_context = x.XCreateIC(w->input_method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                   XNClientWindow, w->window, XNFocusWindow, w->window, nullptr);
    if (!w->input_context) return std::unexpected(fail("Failed to setup X IC via XCreateIC."));
    x.XSetICFocus(w->input_context);

    x.XSelectInput(d, w->window, KeyPressMask | KeyReleaseMask);
    // Replaces the screen's default context, which belongs to the display and must not be freed;
    // own_gc_ tells the destructor that this one may be. A context also has to match the depth of
    // the window it draws to, which the default one need not do for a 32-bit visual.
    w->graphics_context = x.XCreateGC(d, w->window, 0, nullptr);
    w->own_gc_ = true;
    if (w->window == 0) return std::unexpected(fail("Unable to open Window"));

    x.XStoreName(d, w->window, c_title.c_str());
    if (c_title.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::unexpected(fail("Window name too long"));
    x.XChangeProperty(d, w->window, x.XInternAtom(d, "_NET_WM_NAME", False),
                      x.XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(c_title.data()),
                      static_cast<int>(c_title.size()));

    // XSelectInput replaces the earlier mask instead of adding to it, so the key events are listed
    // again. StructureNotifyMask delivers the ConfigureNotify events that drive resizing.
    x.XSelectInput(d, w->window,
                   KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                       StructureNotifyMask | FocusChangeMask);

    // Equal minimum and maximum sizes ask the window manager not to let the user resize the
    // window.
    if (!config.resize || config.fixed_frame) {
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize;
        hints.min_width = hints.max_width = static_cast<int>(win_w);
        hints.min_height = hints.max_height = static_cast<int>(win_h);
        x.XSetWMNormalHints(d, w->window, &hints);
    }
    if (config.borderless || config.fixed_frame) {
        const Atom motif = x.XInternAtom(d, "_MOTIF_WM_HINTS", False);
        const long hints[5] = {2, 0, 0, 0, 0};  // decorations field valid, no decorations
        // With format 32 Xlib reads an array of long, even where long has 64 bits, so the hints
        // must not be declared as 32-bit integers.
        x.XChangeProperty(d, w->window, motif, motif, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(hints), 5);
    }

    x.XClearWindow(d, w->window);
    x.XMapRaised(d, w->window);
    // With this protocol registered, the window manager announces a close as a ClientMessage,
    // which handle_event() turns into `closed`.
    x.XSetWMProtocols(d, w->window, &w->wm_delete_window, 1);
    x.XFlush(d);

    // create_image() reads width and height, so they are stored before it is called.
    w->width = win_w;
    w->height = win_h;
    w->scale_factor = static_cast<std::uint32_t>(f);
    w->fit_mode = config.fit_mode;
    if (!w->create_image()) {
        x.XDestroyWindow(d, w->window);
        // Cleared so that the destructor does not destroy the window a second time.
        w->window = 0;
        return std::unexpected(fail("Unable to create pixel buffer"));
    }
    return w;
}

// Also runs for a window that open() gave up halfway, so each resource is tested first. The input
// context goes before its input method, and the connection is closed last because the other calls
// need it.
Window::~Window() {
    if (!connection) return;
    const Xlib& x = X();
    destroy_image();
    if (input_context) x.XDestroyIC(input_context);
    if (input_method) x.XCloseIM(input_method);
    if (invisible_cursor_) x.XFreeCursor(connection, invisible_cursor_);
    if (invisible_bitmap_) x.XFreePixmap(connection, invisible_bitmap_);
    if (window) x.XDestroyWindow(connection, window);
    if (own_gc_ && graphics_context) x.XFreeGC(connection, graphics_context);
    if (colormap_) x.XFreeColormap(connection, colormap_);
    x.XCloseDisplay(connection);
}

// Builds an image header over draw_buffer without copying pixels. Resizing the vector may move its
// storage, so a previous image must be dropped with destroy_image() beforehand. One row takes
// width * 4 bytes, for example 2560 for 640 pixels.
bool Window::create_image() {
    const std::size_t pixels = std::size_t{width} * height;
    try {
        draw_buffer.resize(pixels, 0);
    } catch (const std::bad_alloc&) {
        // Without a buffer the frame is skipped until the next size change brings a new chance.
        draw_buffer.clear();
        draw_buffer.shrink_to_fit();
        return false;
    }
    image = X().XCreateImage(connection, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                             reinterpret_cast<char*>(draw_buffer.data()), width, height, 32,
                             static_cast<int>(width * 4));
    return image != nullptr;
}

void Window::destroy_image() {
    if (!image) return;
    // Destroying an XImage also frees its data pointer, which would release memory owned by the
    // vector.
    image->data = nullptr;  // the pixels belong to draw_buffer
    image->f.destroy_image(image);
    image = nullptr;
}

void Window::present(std::span<const std::uint32_t> frame, std::uint32_t frame_w,
                     std::uint32_t frame_h, std::uint32_t stride) {
    const Xlib& x = X();
    switch (fit_mode) {
    case FitMode::Stretch:
        image_resize_linear(draw_buffer, width, height, frame, frame_w, frame_h, stride);
        break;
    case FitMode::AspectFit:
        image_resize_linear_aspect_fill(draw_buffer, width, height, frame, frame_w, frame_h, stride,
                                        background);
        break;
    case FitMode::Centre:
        image_center(draw_buffer, width, height, frame, frame_w, frame_h, stride, background);
        break;
    case FitMode::TopLeft:
        image_upper_left(draw_buffer, width, height, frame, frame_w, frame_h, stride, background);
        break;
    }
    if (image) x.XPutImage(connection, window, graphics_context, image, 0, 0, 0, 0, width, height);
    x.XFlush(connection);

    // The snapshot and the scroll reset come before the pump: taken later, previous_down would
    // already include this round's key changes, and the new wheel steps would be wiped.
    key_handler.previous_down = key_handler.down;
    key_handler.refresh_timing();
    scroll_x = scroll_y = 0;

    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned mask = 0;
    if (x.XQueryPointer(connection, window, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask)) {
        mouse_x = static_cast<float>(win_x);
        mouse_y = static_cast<float>(win_y);
    }

    // The count is taken once, so events that arrive while these are handled wait for the next
    // call and a steady stream cannot hold the loop.
    const int pending = x.XPending(connection);
    for (int i = 0; i < pending; ++i) {
        XEvent event{};
        x.XNextEvent(connection, &event);
        // The input method sees each event first; one it consumes, such as part of a composed
        // character, must not be handled again as a plain key.
        if (x.XFilterEvent(&event, 0) || event.xany.window != window) continue;
        if (handle_event(event)) break;  // after a close request the rest waits for the next update
    }
}

// Returns true only for a close request, which makes present() stop pumping.
bool Window::handle_event(XEvent& event) {
    switch (event.type) {
    case KeyPress: handle_key(event.xkey, true); break;
    case KeyRelease: handle_key(event.xkey, false); break;
    case ButtonPress:
    case ButtonRelease: {
        const bool press = event.type == ButtonPress;
        switch (event.xbutton.button) {
        case 1: mouse_buttons[0] = press; break;
        case 2: mouse_buttons[1] = press; break;
        case 3: mouse_buttons[2] = press; break;
        // The wheel counts on the press and again on the release.
        case 4: scroll_y += 1; break;
        case 5: scroll_y -= 1; break;
        case 6: scroll_x += 1; break;
        case 7: scroll_x -= 1; break;
        default: break;
        }
        break;
    }
    case FocusIn: focused = true; break;
    case FocusOut: focused = false; break;
    // Sent for moves as well as size changes; the image is rebuilt in both cases. It is destroyed
    // before create_image() resizes the buffer underneath it.
    case ConfigureNotify: {
        width = static_cast<std::uint32_t>(event.xconfigure.width);
        height = static_cast<std::uint32_t>(event.xconfigure.height);
        destroy_image();
        create_image();
        break;
    }
    case ClientMessage:
        if (event.xclient.format == 32 &&
            static_cast<Atom>(event.xclient.data.l[0]) == wm_delete_window) {
            closed = true;
            return true;
        }
        break;
    default: break;
    }
    return false;
}

// Handles a key event twice over: as a physical key for key_handler, on press and release, and as
// typed text for the input callback, on press only.
void Window::handle_key(XKeyEvent& event, bool press) {
    const Xlib& x = X();
    KeySym sym = 0;
    if (xkb_available) {
        const KeySym level1 =
            x.XkbKeycodeToKeysym(connection, static_cast<KeyCode>(event.keycode), 0, 1);
        if (is_keypad_level1(level1)) sym = level1;
    }
    // Index 0 is the unshifted symbol, so holding Shift does not change which key is reported, and
    // a release matches its press.
    if (sym == 0) sym = x.XLookupKeysym(&event, 0);
    if (sym != 0)
        if (auto key = key_from_keysym(sym)) key_handler.set_key_state(*key, press);

    if (press && key_handler.input_callback) {
        char text[31];
        KeySym typed = 0;
        Status status = 0;
        const int n = x.Xutf8LookupString(input_context, &event, text, sizeof text, &typed, &status);
        // The text is not NUL-terminated, so n alone bounds it. Input that does not fit the 31
        // bytes is dropped whole.
        if (status != XBufferOverflow && n > 0 && n <= static_cast<int>(sizeof text)) {
            std::vector<std::uint32_t> chars;
            if (decode_utf8(reinterpret_cast<const unsigned char*>(text), n, chars))
                for (std::uint32_t c : chars) key_handler.input_callback->add_char(c);
        }
    }
}

// Asks the window manager for the change with a message to the root window, where it listens; l[0]
// is 1 to add the state and 0 to remove it. Nothing is resized here: a new size comes back as
// ConfigureNotify.
void Window::set_fullscreen(bool on) {
    const Xlib& x = X();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.send_event = True;
    event.xclient.display = connection;
    event.xclient.window = window;
    event.xclient.message_type = x.XInternAtom(connection, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] =
        static_cast<long>(x.XInternAtom(connection, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1;
    event.xclient.data.l[4] = 0;
    x.XSendEvent(connection, x.XRootWindow(connection, screen), False,
                 SubstructureRedirectMask | SubstructureNotifyMask, &event);
    x.XFlush(connection);
}

void Window::set_cursor_visibility(bool visible) {
    const Xlib& x = X();
    if (visible) {
        x.XDefineCursor(connection, window, cursors[cursor_shape]);
    } else {
        // Created on the first hide and reused until the destructor frees it. The blank bitmap
        // serves as both shape and mask, and a mask without set bits draws nothing.
        if (!invisible_cursor_) {
            static const char EMPTY[8] = {};
            invisible_bitmap_ = x.XCreateBitmapFromData(connection, window, EMPTY, 8, 8);
            XColor black{};
            invisible_cursor_ = x.XCreatePixmapCursor(connection, invisible_bitmap_,
                                                      invisible_bitmap_, &black, &black, 0, 0);
        }
        x.XDefineCursor(connection, window, invisible_cursor_);
    }
    x.XFlush(connection);
}

}  // namespace panewick::x11
