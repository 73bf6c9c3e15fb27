#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "os/posix/wayland/protocol.hpp"
#include "os/posix/wayland/wayland_window.hpp"
#include "os/posix/wayland/wl_call.hpp"
#include "os/posix/wayland/xkb_lib.hpp"
#include "panewick/scalers.hpp"

namespace panewick::wayland {

namespace p = protocol;

namespace {

inline constexpr const char* CURSOR_NAMES[8] = {
    "arrow", "xterm", "crosshair", "hand2", "hand2", "sb_h_double_arrow", "sb_v_double_arrow",
    "diamond_cross"};

constexpr std::int32_t WHOLE = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t BTN_LEFT = 0x110;

Error fail(std::string message) { return Error::window_create(std::move(message)); }

std::string connection_error(wl_display* d) {
    const int e = L().wl_display_get_error(d);
    return e ? std::strerror(e) : "connection error";
}

int on_registry(const void* impl, void*, std::uint32_t opcode, const wl_message*,
                wl_argument* a) {
    auto& globals = *static_cast<std::vector<Global>*>(const_cast<void*>(impl));
    if (opcode == p::ev::registry_global)
        add_global(globals, a[0].u, a[1].s ? a[1].s : "", a[2].u);
    else if (opcode == p::ev::registry_global_remove)
        remove_global(globals, a[0].u);
    return 0;
}

int on_ignore(const void*, void*, std::uint32_t, const wl_message*, wl_argument*) { return 0; }

int on_wm_base(const void*, void* proxy, std::uint32_t opcode, const wl_message*,
               wl_argument* a) {
    if (opcode == p::ev::wm_base_ping) send(static_cast<wl_proxy*>(proxy), p::op::wm_base_pong, a[0].u);
    return 0;
}

WaylandState& state_of(const void* impl) {
    return *static_cast<WaylandState*>(const_cast<void*>(impl));
}

int on_xdg_surface(const void* impl, void*, std::uint32_t opcode, const wl_message*,
                   wl_argument* a) {
    if (opcode != p::ev::xdg_surface_configure) return 0;
    WaylandState& s = state_of(impl);
    if (s.staged_size) {
        s.configured_size = s.staged_size;
        s.staged_size.reset();
    }
    s.configure_serial = a[0].u;
    return 0;
}

int on_toplevel(const void* impl, void*, std::uint32_t opcode, const wl_message*,
                wl_argument* a) {
    WaylandState& s = state_of(impl);
    if (opcode == p::ev::toplevel_configure) s.staged_size = std::pair{a[0].i, a[1].i};
    else if (opcode == p::ev::toplevel_close) s.close_requested = true;
    return 0;
}

int on_pointer(const void* impl, void*, std::uint32_t opcode, const wl_message* m,
               wl_argument* a) {
    PointerEvent e;
    e.opcode = opcode;
    std::size_t n = 0;
    for (const char* c = m->signature; *c && n < e.args.size(); ++c) {
        if (*c == '?' || (*c >= '0' && *c <= '9')) continue;
        // Object arguments are not needed later; their slot keeps 0.
        e.args[n] = *c == 'o' ? 0 : a[n].u;
        ++n;
    }
    state_of(impl).pointer_events.push_back(e);
    return 0;
}

int on_keyboard(const void* impl, void*, std::uint32_t opcode, const wl_message* m,
                wl_argument* a) {
    KeyboardEvent e;
    e.opcode = opcode;
    std::size_t n = 0;
    for (const char* c = m->signature; *c && n < e.args.size(); ++c) {
        if (*c == '?' || (*c >= '0' && *c <= '9')) continue;
        // The keymap's descriptor travels with the event and is closed once it is applied.
        if (*c == 'h') e.fd = OwnedFd(a[n].h);
        e.args[n] = (*c == 'o' || *c == 'a' || *c == 'h' || *c == 's') ? 0 : a[n].u;
        ++n;
    }
    state_of(impl).keyboard_events.push_back(std::move(e));
    return 0;
}

wl_proxy* bind(wl_proxy* registry, const Global& g, const wl_interface* iface,
               std::uint32_t version) {
    const std::uint32_t v = std::min(g.version, version);
    return L().wl_proxy_marshal_flags(registry, p::op::registry_bind, iface, v, 0, g.name,
                                      iface->name, v, nullptr);
}

}  // namespace

DisplayInfo::~DisplayInfo() {
    if (!connection) return;
    buffer_pool.reset();
    cursor_theme.reset();
    if (cursor_surface) send_destroy(cursor_surface, p::op::surface_destroy);
    if (toplevel) send_destroy(toplevel, p::op::toplevel_destroy);
    if (xdg_surface) send_destroy(xdg_surface, p::op::xdg_surface_destroy);
    if (surface) send_destroy(surface, p::op::surface_destroy);
    L().wl_display_flush(connection);
    for (wl_proxy* p : kept) L().wl_proxy_destroy(p);
    if (registry) L().wl_proxy_destroy(registry);
    if (queue_handle) L().wl_proxy_wrapper_destroy(queue_handle);
    if (event_queue) L().wl_event_queue_destroy(event_queue);
    L().wl_display_disconnect(connection);
}

// Sends a sync through the queue's display handle and dispatches the queue until it fires.
bool DisplayInfo::roundtrip() {
    DisplayInfo& d = *this;
    bool done = false;
    wl_proxy* cb = create(d.queue_handle, p::op::display_sync, &p::callback, nullptr);
    if (!cb) return false;
    L().wl_proxy_add_dispatcher(
        cb,
        [](const void* impl, void*, std::uint32_t, const wl_message*, wl_argument*) {
            *static_cast<bool*>(const_cast<void*>(impl)) = true;
            return 0;
        },
        &done, nullptr);
    while (!done)
        if (L().wl_display_dispatch_queue(d.connection, d.event_queue) < 0) break;
    L().wl_proxy_destroy(cb);
    return done;
}

std::expected<DisplayInfo::Opened, Error> DisplayInfo::open(std::int32_t width,
                                                            std::int32_t height,
                                                            std::uint32_t frame_bytes,
                                                            std::string_view title,
                                                            const WindowConfig& config) {
    const std::string connect_prefix = "Failed to connect to the Wayland display: ";
    auto fd = connect_socket();
    if (!fd) return std::unexpected(fail(connect_prefix + fd.error()));
    if (!client_lib()) {
        ::close(*fd);
        return std::unexpected(fail(connect_prefix + "NoWaylandLib"));
    }
    auto d = std::make_unique<DisplayInfo>();
    d->connection = L().wl_display_connect_to_fd(*fd);
    if (!d->connection) {
        ::close(*fd);
        return std::unexpected(fail(connect_prefix + "NoCompositor"));
    }
    d->event_queue = L().wl_display_create_queue(d->connection);
    d->queue_handle = static_cast<wl_proxy*>(
        L().wl_proxy_create_wrapper(reinterpret_cast<wl_proxy*>(d->connection)));
    L().wl_proxy_set_queue(d->queue_handle, d->event_queue);
    d->registry = create(d->queue_handle, p::op::display_get_registry, &p::registry, nullptr);
    L().wl_proxy_add_dispatcher(d->registry, on_registry, &d->globals, nullptr);
    if (!d->roundtrip())
        return std::unexpected(
            fail("Failed to retrieve the Wayland globals: " + connection_error(d->connection)));

    WaylandState* st = &d->state;
    auto seat = find_global(d->globals, "wl_seat", 5);
    if (!seat)
        return std::unexpected(
            fail(std::string("Failed to retrieve the WlSeat: ") + bind_error_text(seat.error())));
    wl_proxy* seat_proxy = bind(d->registry, **seat, &p::seat, 5);
    d->kept.push_back(seat_proxy);
    L().wl_proxy_add_dispatcher(seat_proxy, on_ignore, nullptr, nullptr);
    Opened out;
    out.keyboard = create(seat_proxy, p::op::seat_get_keyboard, &p::keyboard, nullptr);
    L().wl_proxy_add_dispatcher(out.keyboard, on_keyboard, st, nullptr);
    out.pointer = create(seat_proxy, p::op::seat_get_pointer, &p::pointer, nullptr);
    L().wl_proxy_add_dispatcher(out.pointer, on_pointer, st, nullptr);
    const auto release_seat_objects = [&] {
        send_destroy(out.keyboard, p::op::keyboard_release);
        send_destroy(out.pointer, p::op::pointer_release);
    };

    auto comp = find_global(d->globals, "wl_compositor", 4);
    if (!comp) {
        release_seat_objects();
        return std::unexpected(fail(std::string("Failed to retrieve the compositor: ") +
                                    bind_error_text(comp.error())));
    }
    wl_proxy* compositor = bind(d->registry, **comp, &p::compositor, 4);
    d->kept.push_back(compositor);
    auto shm_global = find_global(d->globals, "wl_shm", 1);
    if (!shm_global) {
        release_seat_objects();
        return std::unexpected(fail(std::string("Failed to create shared memory: ") +
                                    bind_error_text(shm_global.error())));
    }
    wl_proxy* shm = bind(d->registry, **shm_global, &p::shm, 1);
    d->kept.push_back(shm);
    L().wl_proxy_add_dispatcher(shm, on_ignore, nullptr, nullptr);

    d->surface = create(compositor, p::op::compositor_create_surface, &p::surface, nullptr);
    L().wl_proxy_add_dispatcher(d->surface, on_ignore, nullptr, nullptr);
    d->buffer_pool = std::make_unique<BufferPool>(shm, !config.transparency);
    auto taken = d->buffer_pool->get_buffer(width, height, static_cast<std::int32_t>(frame_bytes));
    if (!taken) {
        release_seat_objects();
        return std::unexpected(fail("Failed to retrieve Buffer: " + taken.error()));
    }
    if (!*taken) {
        release_seat_objects();
        return std::unexpected(fail("Failed to allocate a Buffer"));
    }
    const BufferPool::Taken first = **taken;
    {
        const std::vector<std::uint32_t> black(std::size_t(width) * std::size_t(height),
                                               0xFF000000u);
        const auto bytes = static_cast<ssize_t>(black.size() * 4);
        if (::pwrite(first.file, black.data(), black.size() * 4, 0) != bytes) {
            const int e = errno;
            release_seat_objects();
            return std::unexpected(fail("Io Error: " + os_error(e ? e : EIO)));
        }
    }

    auto wm = find_global(d->globals, "xdg_wm_base", 1);
    if (!wm) {
        release_seat_objects();
        return std::unexpected(fail(std::string("Failed to retrieve the XdgWmBase: ") +
                                    bind_error_text(wm.error())));
    }
    wl_proxy* wm_base = bind(d->registry, **wm, &p::wm_base, 1);
    d->kept.push_back(wm_base);
    L().wl_proxy_add_dispatcher(wm_base, on_wm_base, nullptr, nullptr);
    d->xdg_surface =
        create(wm_base, p::op::wm_base_get_xdg_surface, &p::xdg_surface, nullptr, d->surface);
    L().wl_proxy_add_dispatcher(d->xdg_surface, on_xdg_surface, st, nullptr);
    d->toplevel = create(d->xdg_surface, p::op::xdg_surface_get_toplevel, &p::toplevel, nullptr);
    L().wl_proxy_add_dispatcher(d->toplevel, on_toplevel, st, nullptr);

    if (!config.borderless || config.fixed_frame) {
        auto deco = find_global(d->globals, "zxdg_decoration_manager_v1", 1);
        if (deco) {
            wl_proxy* manager = bind(d->registry, **deco, &p::decoration_manager, 1);
            wl_proxy* decoration =
                create(manager, p::op::decoration_manager_get_toplevel_decoration,
                       &p::toplevel_decoration, nullptr, d->toplevel);
            L().wl_proxy_add_dispatcher(decoration, on_ignore, nullptr, nullptr);
            d->kept.push_back(decoration);
            send_destroy(manager, p::op::decoration_manager_destroy);
        } else {
            std::printf("Failed to create server-side surface decoration: %s\n",
                        bind_error_text(deco.error()));
            std::fflush(stdout);
            d->decoration_notice = true;
        }
    }
    const std::string title_text(title);
    if (config.title) send(d->toplevel, p::op::toplevel_set_title, title_text.c_str());
    send(d->toplevel, p::op::toplevel_set_app_id, title_text.c_str());
    if (!config.resize || config.fixed_frame) {
        send(d->toplevel, p::op::toplevel_set_max_size, width, height);
        send(d->toplevel, p::op::toplevel_set_min_size, width, height);
    }
    send(d->surface, p::op::surface_commit);

    if (!d->roundtrip()) {
        release_seat_objects();
        return std::unexpected(fail("Roundtrip failed: " + connection_error(d->connection)));
    }
    if (auto serial = std::exchange(d->state.configure_serial, std::nullopt))
        send(d->xdg_surface, p::op::xdg_surface_ack_configure, *serial);
    send(d->surface, p::op::surface_attach, first.wl_buffer, std::int32_t{0}, std::int32_t{0});
    d->buffer_pool->mark_held(first.index);
    send(d->surface, p::op::surface_damage, std::int32_t{0}, std::int32_t{0}, WHOLE, WHOLE);
    send(d->surface, p::op::surface_commit);

    auto theme = CursorTheme::load(d->connection, shm);
    if (!theme) {
        release_seat_objects();
        return std::unexpected(fail("Failed to load cursor theme: " + theme.error()));
    }
    d->cursor_theme = std::move(*theme);
    d->cursor_surface = create(compositor, p::op::compositor_create_surface, &p::surface, nullptr);
    L().wl_proxy_add_dispatcher(d->cursor_surface, on_ignore, nullptr, nullptr);
    out.display = std::move(d);
    return out;
}

std::expected<std::unique_ptr<Window>, Error> Window::open(std::string_view title,
                                                           std::size_t width, std::size_t height,
                                                           const WindowConfig& config) {
    const std::uint32_t f = scale_factor_of(config.scale);
    const auto w = static_cast<std::int32_t>(width * f), h = static_cast<std::int32_t>(height * f);
    const auto bytes = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h) * 4;
    auto opened = DisplayInfo::open(w, h, bytes, title, config);
    if (!opened) return std::unexpected(std::move(opened).error());
    auto win = std::make_unique<Window>();
    win->display = std::move(opened->display);
    win->keyboard = opened->keyboard;
    win->pointer = opened->pointer;
    if (!xkbcommon_option())
        return std::unexpected(fail("Could not load xkbcommon shared library."));
    win->xkb_context = xkbcommon_handle().xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!win->xkb_context) return std::unexpected(fail("Could not create xkb context."));
    win->keycode_map.fill(NO_KEY);
    win->draw_buffer.reserve(std::size_t(w) * std::size_t(h));
    win->gl_path = config.software_only ? GlPath::Off : GlPath::Untried;
    win->width = w;
    win->height = h;
    win->frame_bytes = static_cast<std::int32_t>(bytes);
    win->scale_factor = f;
    win->resizable = config.resize && !config.fixed_frame;
    win->transparency = config.transparency;
    win->fit_mode = config.fit_mode;
    return win;
}

Window::~Window() {
    if (gl_path == GlPath::Active) release_gl();
    gl_path = GlPath::Off;
    if (xkbcommon_option()) {
        const XkbCommon& x = xkbcommon_handle();
        x.xkb_state_unref(xkb_state);
        x.xkb_keymap_unref(xkb_keymap);
        x.xkb_context_unref(xkb_context);
    }
    if (!display) return;
    send_destroy(keyboard, p::op::keyboard_release);
    send_destroy(pointer, p::op::pointer_release);
    display.reset();
}

bool Window::mouse_button_down(MouseButton button) const {
    switch (button) {
    case MouseButton::Left: return mouse_buttons[0];
    case MouseButton::Right: return mouse_buttons[1];
    case MouseButton::Middle: return mouse_buttons[2];
    }
    return false;
}

void Window::set_fullscreen(bool on) {
    if (on) send(display->toplevel, p::op::toplevel_set_fullscreen, static_cast<wl_proxy*>(nullptr));
    else send(display->toplevel, p::op::toplevel_unset_fullscreen);
    send(display->surface, p::op::surface_commit);
    L().wl_display_flush(display->connection);
}

std::expected<void, Error> Window::present(std::span<const std::uint32_t> frame,
                                           std::size_t frame_w, std::size_t frame_h,
                                           std::size_t stride) {
    std::expected<void, Error> result = check_buffer_size(frame.size(), frame_w, frame_h, stride);
    constexpr std::size_t U32_MAX = std::numeric_limits<std::uint32_t>::max();
    if (result && (frame_w > U32_MAX || frame_h > U32_MAX || stride > U32_MAX))
        result = std::unexpected(Error::update_failed("Buffer size too large"));
    if (result) {
        const auto fw = static_cast<std::uint32_t>(frame_w), fh = static_cast<std::uint32_t>(frame_h),
                   fs = static_cast<std::uint32_t>(stride);
        if (!try_present_gl(frame, fw, fh, fs)) result = present_shm(frame, fw, fh, fs);
    }
    // Input and configures advance with every present, whatever happened to the frame.
    update();
    return result;
}

std::expected<void, Error> Window::present_shm(std::span<const std::uint32_t> frame,
                                               std::uint32_t fw, std::uint32_t fh,
                                               std::uint32_t fs) {
    const auto W = static_cast<std::uint32_t>(width), H = static_cast<std::uint32_t>(height);
    // The window's size, not the frame's; kept pixels are overwritten by the scaler.
    draw_buffer.resize(std::size_t(W) * H);
    switch (fit_mode) {
    case FitMode::Stretch: image_resize_linear(draw_buffer, W, H, frame, fw, fh, fs); break;
    case FitMode::AspectFit:
        image_resize_linear_aspect_fill(draw_buffer, W, H, frame, fw, fh, fs, background);
        break;
    case FitMode::Centre: image_center(draw_buffer, W, H, frame, fw, fh, fs, background); break;
    case FitMode::TopLeft: image_upper_left(draw_buffer, W, H, frame, fw, fh, fs, background); break;
    }
    auto taken = display->buffer_pool->get_buffer(width, height, frame_bytes);
    if (!taken)
        return std::unexpected(Error::update_failed("Error updating framebuffer: " + taken.error()));
    if (!*taken) return {};  // every buffer is still held by the compositor: the frame is dropped
    const BufferPool::Taken& b = **taken;
    // One positioned write of the whole frame; the pool's files are never mapped here.
    const auto* bytes = reinterpret_cast<const unsigned char*>(draw_buffer.data());
    const std::size_t total = draw_buffer.size() * 4;
    std::size_t done = 0;
    while (done < total) {
        const ssize_t n = ::pwrite(b.file, bytes + done, total - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            return std::unexpected(Error::update_failed("Error updating framebuffer: " +
                                                        os_error(n < 0 ? errno : EIO)));
        done += static_cast<std::size_t>(n);
    }
    if (auto serial = std::exchange(display->state.configure_serial, std::nullopt))
        send(display->xdg_surface, p::op::xdg_surface_ack_configure, *serial);
    send(display->surface, p::op::surface_attach, b.wl_buffer, std::int32_t{0}, std::int32_t{0});
    display->buffer_pool->mark_held(b.index);
    send(display->surface, p::op::surface_damage, std::int32_t{0}, std::int32_t{0}, WHOLE, WHOLE);
    send(display->surface, p::op::surface_commit);
    return {};
}

void Window::update() {
    wl_display* c = display->connection;
    wl_event_queue* q = display->event_queue;
    [&] {
        if (L().wl_display_flush(c) < 0 && errno != EAGAIN) {
            std::fprintf(stderr, "Error while trying to flush the wayland socket: %s\n",
                         connection_error(c).c_str());
            closed = connection_lost = true;
            return;
        }
        if (L().wl_display_dispatch_queue_pending(c, q) < 0) {
            std::fprintf(stderr, "Wayland event dispatch failed: %s\n", connection_error(c).c_str());
            closed = connection_lost = true;
            return;
        }
        if (L().wl_display_prepare_read_queue(c, q) == 0) {
            // The library reads without waiting; nothing there is "would block".
            if (L().wl_display_read_events(c) < 0 && errno != EAGAIN) {
                std::fprintf(stderr, "Error while trying to read from the wayland socket: %s\n",
                             connection_error(c).c_str());
                closed = connection_lost = true;
                return;
            }
        }
        if (L().wl_display_dispatch_queue_pending(c, q) < 0) {
            std::fprintf(stderr, "Wayland event dispatch failed: %s\n", connection_error(c).c_str());
            closed = connection_lost = true;
        }
    }();
    apply_size();
    if (display->state.close_requested) closed = true;
    key_handler.previous_down = key_handler.down;
    auto keyboard_events = std::exchange(display->state.keyboard_events, {});
    for (auto& e : keyboard_events) apply_keyboard(e);
    key_handler.refresh_timing();
    scroll_x = scroll_y = 0;
    auto events = std::exchange(display->state.pointer_events, {});
    for (const auto& e : events) apply_pointer(e);
}

void Window::apply_size() {
    auto size = std::exchange(display->state.configured_size, std::nullopt);
    if (!size || !resizable) return;
    const auto [w, h] = *size;
    const std::int64_t nw = w == 0 ? width : w, nh = h == 0 ? height : h;
    if (nw <= 0 || nh <= 0 || nw * nh * 4 > WHOLE) {
        std::fprintf(stderr, "Ignoring unusable configure size %dx%d\n", w, h);
        return;
    }
    width = static_cast<std::int32_t>(nw);
    height = static_cast<std::int32_t>(nh);
    frame_bytes = static_cast<std::int32_t>(nw * nh * 4);
}

void Window::send_cursor(std::uint32_t serial) {
    wl_proxy* s = cursor_visible ? display->cursor_surface : nullptr;
    send(pointer, p::op::pointer_set_cursor, serial, s, std::int32_t{0}, std::int32_t{0});
}

void Window::show_cursor_image() {
    const char* name = CURSOR_NAMES[cursor_shape < 8 ? cursor_shape : 0];
    const CursorTheme::Cursor* cursor = display->cursor_theme->cursor(name);
    if (!cursor || cursor->images.empty() || !cursor->images.front().buffer) return;
    wl_proxy* cs = display->cursor_surface;
    send(cs, p::op::surface_attach, cursor->images.front().buffer, std::int32_t{0},
         std::int32_t{0});
    send(cs, p::op::surface_damage, std::int32_t{0}, std::int32_t{0}, std::int32_t{32},
         std::int32_t{32});
    send(cs, p::op::surface_commit);
}

void Window::apply_pointer(const PointerEvent& e) {
    const auto fixed = [](std::uint32_t v) {
        return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(v)) / 256.0);
    };
    switch (e.opcode) {
    case p::ev::pointer_enter:
        mouse_x = fixed(e.args[2]);
        mouse_y = fixed(e.args[3]);
        show_cursor_image();
        send_cursor(e.args[0]);
        break;
    case p::ev::pointer_leave: send_cursor(e.args[0]); break;
    case p::ev::pointer_motion:
        mouse_x = fixed(e.args[1]);
        mouse_y = fixed(e.args[2]);
        break;
    case p::ev::pointer_button: {
        const std::uint32_t button = e.args[2], state = e.args[3];
        if (state > 1) break;  // neither released nor pressed
        if (button >= BTN_LEFT && button < BTN_LEFT + 5) mouse_buttons[button - BTN_LEFT] = state != 0;
        send_cursor(e.args[0]);
        break;
    }
    case p::ev::pointer_axis:
        if (e.args[1] == 0) scroll_y = fixed(e.args[2]);
        else if (e.args[1] == 1) scroll_x = fixed(e.args[2]);
        break;
    case p::ev::pointer_axis_stop:
        if (e.args[1] == 0) scroll_y = 0;
        else if (e.args[1] == 1) scroll_x = 0;
        break;
    default: break;
    }
}

}  // namespace panewick::wayland
