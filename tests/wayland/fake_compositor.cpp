/*
 * Runs a small Wayland server on its own thread, so that tests can drive a real client window and
 * read back what it sent. Requests enter through dispatch, which passes them by name to one
 * handler per interface; the handlers update the surfaces and buffers and write what they saw into
 * rec. Tests send events by posting functions with run(), which waits until the server thread has
 * executed them. That thread owns the protocol state while it lives, so tests should reach rec,
 * pointer and the surfaces only inside run() or through record().
 */
#include "wayland/fake_compositor.hpp"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include "xdg-decoration-unstable-v1-server-protocol.h"
#include "xdg-shell-server-protocol.h"

namespace fake {

namespace {

using Handler = void (*)(Compositor&, wl_resource*, const std::string&, wl_argument*);

// The implementation pointer given to each resource. libwayland keeps the address, so a Binding
// has to outlive the resources made with it.
struct Binding {
    Compositor* c;
    Handler h;
};

// libwayland calls this for each request on a resource from make(). Handlers get the message name
// and compare strings, which avoids a table of function pointers for each interface.
int dispatch(const void* impl, void* target, std::uint32_t, const wl_message* msg,
             wl_argument* args) {
    auto* b = static_cast<const Binding*>(impl);
    b->h(*b->c, static_cast<wl_resource*>(target), msg->name, args);
    return 0;
}

// data becomes the resource's user data and on_destroy frees it if needed. libwayland calls
// on_destroy both for an explicit destroy and when the client goes away.
wl_resource* make(Compositor& c, wl_client* client, const wl_interface* iface, int version,
                  std::uint32_t id, const Binding* binding, void* data = nullptr,
                  wl_resource_destroy_func_t on_destroy = nullptr) {
    wl_resource* r = wl_resource_create(client, iface, version, id);
    wl_resource_set_dispatcher(r, dispatch, binding, data, on_destroy);
    (void)c;
    return r;
}

Surface* surface_of(wl_resource* r) { return static_cast<Surface*>(wl_resource_get_user_data(r)); }

void h_buffer(Compositor& c, wl_resource* r, const std::string& name, wl_argument*) {
    if (name == "destroy") {
        auto* b = static_cast<Buffer*>(wl_resource_get_user_data(r));
        // The Buffer itself stays in c.buffers, so last_committed may still point to it. The null
        // resource tells commit() that there is nothing left to release.
        b->destroyed = true;
        b->resource = nullptr;
        c.rec.log.push_back("destroy_buffer " + std::to_string(b->index));
        wl_resource_destroy(r);
    }
}
const Binding* buffer_binding(Compositor& c) {
    // Static storage keeps the address stable for the resources that hold it. Being thread_local,
    // it is separate for each server thread, so two compositors do not overwrite each other's c.
    static thread_local Binding b{nullptr, h_buffer};
    b.c = &c;
    return &b;
}

// The user data is a heap-allocated shared_ptr, not the Pool itself, so the pool resource is just
// one owner among the buffers.
void h_pool(Compositor& c, wl_resource* r, const std::string& name, wl_argument* a) {
    auto* pool = static_cast<std::shared_ptr<Pool>*>(wl_resource_get_user_data(r));
    if (name == "create_buffer") {
        auto b = std::make_unique<Buffer>();
        // This copy keeps the file descriptor open when the client destroys the pool while its
        // buffers are still in use, which the protocol allows.
        b->pool = *pool;
        b->offset = a[1].i;
        b->width = a[2].i;
        b->height = a[3].i;
        b->stride = a[4].i;
        b->format = a[5].u;
        // Numbers the buffers from 0 in order of creation; the log and committed_buffers name them
        // by this index.
        b->index = c.rec.buffers_created++;
        b->resource = make(c, wl_resource_get_client(r), &wl_buffer_interface, 1, a[0].n,
                           buffer_binding(c), b.get());
        c.buffers.push_back(std::move(b));
    } else if (name == "resize") {
        (*pool)->size = a[0].i;
        (*pool)->resizes.push_back(a[0].i);
    } else if (name == "destroy") {
        // Runs the deleter set in h_shm, which drops only the resource's share of the pool.
        wl_resource_destroy(r);
    }
}

void h_shm(Compositor& c, wl_resource* r, const std::string& name, wl_argument* a) {
    if (name != "create_pool") return;
    static thread_local Binding b{nullptr, h_pool};
    b.c = &c;
    // The received descriptor now belongs to the server; Pool closes it once the last owner is
    // gone.
    auto* pool = new std::shared_ptr<Pool>(std::make_shared<Pool>());
    (*pool)->fd = a[1].h;
    (*pool)->size = a[2].i;
    c.rec.pool_sizes.push_back(a[2].i);
    make(c, wl_resource_get_client(r), &wl_shm_pool_interface, 1, a[0].n, &b, pool,
         [](wl_resource* res) {
             // Also runs when the client disconnects without destroying the pool, so the heap
             // shared_ptr does not leak.
             delete static_cast<std::shared_ptr<Pool>*>(wl_resource_get_user_data(res));
         });
}

// For objects whose requests do not matter to the tests: only the two destructor requests have an
// effect.
void h_noop(Compositor&, wl_resource* r, const std::string& name, wl_argument*) {
    if (name == "destroy" || name == "release") wl_resource_destroy(r);
}
const Binding* noop_binding(Compositor& c) {
    static thread_local Binding b{nullptr, h_noop};
    b.c = &c;
    return &b;
}

void h_surface(Compositor& c, wl_resource* r, const std::string& name, wl_argument* a) {
    Surface* s = surface_of(r);
    if (name == "attach") {
        auto* res = reinterpret_cast<wl_resource*>(a[0].o);
        // An attach only sets the pending buffer; commit() makes it current. A null buffer is
        // logged as "attach -1".
        s->pending = res ? static_cast<Buffer*>(wl_resource_get_user_data(res)) : nullptr;
        // An attach on any surface other than the main one counts as a pointer image. main_surface
        // is set by get_toplevel, so the window has to ask for its toplevel before it attaches its
        // own buffers.
        if (s == c.main_surface)
            c.rec.log.push_back("attach " + std::to_string(s->pending ? s->pending->index : -1));
        else
            ++c.rec.cursor_attaches;
    } else if (name == "commit") {
        c.commit(*s);
    } else if (name == "destroy") {
        wl_resource_destroy(r);
    }
}

void h_toplevel(Compositor& c, wl_resource*, const std::string& name, wl_argument* a) {
    if (name == "set_title") {
        // The string belongs to the message and is gone after the call, so the assignment copies
        // it.
        c.rec.title = a[0].s;
        c.rec.has_title = true;
    } else if (name == "set_app_id") {
        c.rec.app_id = a[0].s;
    } else if (name == "set_min_size") {
        c.rec.min_size = std::pair{a[0].i, a[1].i};
    } else if (name == "set_max_size") {
        c.rec.max_size = std::pair{a[0].i, a[1].i};
    } else if (name == "set_fullscreen" || name == "unset_fullscreen") {
        c.rec.log.push_back(name);
    }
}

void h_xdg_surface(Compositor& c, wl_resource* r, const std::string& name, wl_argument* a) {
    Surface* s = surface_of(r);
    if (name == "get_toplevel") {
        static thread_local Binding b{nullptr, h_toplevel};
        b.c = &c;
        s->toplevel = make(c, wl_resource_get_client(r), &xdg_toplevel_interface, 1, a[0].n, &b, s);
        // From here on commits of this surface are logged and answered with configure events.
        c.main_surface = s;
    } else if (name == "ack_configure") {
        c.rec.log.push_back("ack " + std::to_string(a[0].u));
    }
}

void h_wm_base(Compositor& c, wl_resource* r, const std::string& name, wl_argument* a) {
    if (name == "get_xdg_surface") {
        static thread_local Binding b{nullptr, h_xdg_surface};
        b.c = &c;
        // The xdg_surface and the toplevel share the Surface of the wl_surface as user data, so
        // surface_of works on all three.
        Surface* s = surface_of(reinterpret_cast<wl_resource*>(a[1].o));
        s->xdg_surface = make(c, wl_resource_get_client(r), &xdg_surface_interface, 1, a[0].n, &b, s);
    } else if (name == "pong") {
        c.rec.log.push_back("pong " + std::to_string(a[0].u));
    }
}

void h_compositor(Compositor& c, wl_resource* r, const std::string& name, wl_argument* a) {
    if (name != "create_surface") return;
    static thread_local Binding b{nullptr, h_surface};
    b.c = &c;
    // Allocated on the heap because the resource keeps the raw pointer, which has to stay valid
    // when the surfaces vector grows.
    auto s = std::make_unique<Surface>();
    s->resource = make(c, wl_resource_get_client(r), &wl_surface_interface,
                       wl_resource_get_version(r), a[0].n, &b, s.get());
    // The second surface the window makes carries the pointer image.
    if (!c.surfaces.empty()) c.cursor_surface = s.get();
    c.surfaces.push_back(std::move(s));
}

void h_pointer(Compositor& c, wl_resource* r, const std::string& name, wl_argument* a) {
    if (name == "set_cursor") {
        // Records 1 if the request names a surface and 0 if it is null, which in the protocol
        // hides the pointer.
        c.rec.cursor_requests_with_surface.push_back(a[1].o ? 1 : 0);
        c.rec.log.push_back("set_cursor " + std::to_string(a[0].u));
    } else if (name == "release") {
        // Cleared only if it is the one in use: a client that asked for a newer pointer before
        // releasing the old one keeps receiving events.
        if (c.pointer == r) c.pointer = nullptr;
        wl_resource_destroy(r);
    }
}

void h_keyboard(Compositor& c, wl_resource* r, const std::string& name, wl_argument*) {
    if (name == "release") {
        if (c.keyboard == r) c.keyboard = nullptr;
        c.rec.log.push_back("keyboard_release");
        wl_resource_destroy(r);
    }
}

void h_seat(Compositor& c, wl_resource* r, const std::string& name, wl_argument* a) {
    if (name == "get_pointer") {
        static thread_local Binding b{nullptr, h_pointer};
        b.c = &c;
        // The latest pointer replaces an earlier one, and events are sent to that one alone.
        c.pointer = make(c, wl_resource_get_client(r), &wl_pointer_interface,
                         wl_resource_get_version(r), a[0].n, &b);
    } else if (name == "get_keyboard") {
        static thread_local Binding b{nullptr, h_keyboard};
        b.c = &c;
        c.keyboard = make(c, wl_resource_get_client(r), &wl_keyboard_interface,
                          wl_resource_get_version(r), a[0].n, &b);
    }
}

void h_decoration_manager(Compositor& c, wl_resource* r, const std::string& name, wl_argument* a) {
    if (name == "get_toplevel_decoration") {
        ++c.rec.decorations;
        // The decoration object needs no state of its own, so the shared no-op binding handles its
        // destroy request.
        wl_resource* d = make(c, wl_resource_get_client(r), &zxdg_toplevel_decoration_v1_interface,
                              1, a[0].n, noop_binding(c));
        zxdg_toplevel_decoration_v1_send_configure(d, 1);  // ask for client-side: ignored
    } else if (name == "destroy") {
        wl_resource_destroy(r);
    }
}

// What one advertised global needs when a client binds it. The Binding sits inside, so it has an
// address of its own that lasts as long as the entry in c.kinds.
struct GlobalKind {
    int ordinal;  // among the globals of the same interface
    Compositor* c;
    const wl_interface* iface;
    Handler handler;
    Binding binding;
};

void bind_global(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    auto* g = static_cast<GlobalKind*>(data);
    // The second wl_seat bound at version 5, for example, is recorded as "wl_seat#1 v5".
    g->c->rec.globals_bound.push_back(std::string(g->iface->name) + "#" +
                                      std::to_string(g->ordinal) + " v" + std::to_string(version));
    make(*g->c, client, g->iface, static_cast<int>(version), id, &g->binding);
}

}  // namespace

Pool::~Pool() {
    if (fd >= 0) ::close(fd);
}

// Main surface commits pass three stages: an optional forced disconnect, the first commit that is
// answered with a configure, and then commits that carry buffers. Other surfaces only have their
// current buffer updated.
void Compositor::commit(Surface& s) {
    s.current = s.pending;
    // A later commit without a new attach therefore has no current buffer and ends below at the
    // null check, counted but with no buffer recorded.
    s.pending = nullptr;
    if (&s != main_surface) return;
    ++rec.main_commits;
    rec.log.push_back("commit");
    if (config.drop_client_on_first_commit) {
        // The socket goes away under the client while its roundtrip waits.
        ::shutdown(wl_client_get_fd(wl_resource_get_client(s.resource)), SHUT_RDWR);
        // Cleared so that the disconnect happens once.
        config.drop_client_on_first_commit = false;
        return;
    }
    // In xdg-shell the first commit comes without a buffer and asks for a configure; the client
    // may attach only after acknowledging it.
    if (!s.configured) {
        s.configured = true;
        configure(config.first_configure_w, config.first_configure_h);
        return;
    }
    Buffer* b = s.current;
    if (!b) return;
    rec.committed_buffers.push_back(b->index);
    // Without kept pixels nothing is read and last_committed is not updated, so AfterNextCommit
    // takes effect only when keep_pixels is on.
    if (!config.keep_pixels) {
        if (config.release == Release::Immediate) wl_buffer_send_release(b->resource);
        return;
    }
    // Four bytes per pixel, read as one block without using stride, so rows must follow each other
    // without padding. A 64 x 48 buffer gives 3072 values and 12288 bytes. The cast makes the
    // product unsigned and wide before it is multiplied.
    std::vector<std::uint32_t> px(static_cast<std::size_t>(b->width) * b->height);
    const ssize_t want = static_cast<ssize_t>(px.size() * 4);
    // pread takes its own offset and leaves the shared file position alone. A short or failed read
    // yields an empty vector, not partly filled pixels.
    if (::pread(b->pool->fd, px.data(), px.size() * 4, b->offset) != want) px.clear();
    // Keeps the first successful read: while it is still empty, the next commit fills it.
    if (rec.first_pixels.empty()) {
        rec.first_pixels = px;
        rec.first_format = b->format;
    }
    rec.last_pixels = std::move(px);
    if (config.release == Release::Immediate) {
        wl_buffer_send_release(b->resource);
    } else if (config.release == Release::AfterNextCommit) {
        // Holds a buffer until another one replaces it. Committing the same buffer again releases
        // nothing, and one the client has destroyed no longer has a resource to send to.
        if (last_committed && last_committed != b && last_committed->resource)
            wl_buffer_send_release(last_committed->resource);
    }
    last_committed = b;
}

void Compositor::toplevel_configure(std::int32_t w, std::int32_t h) {
    // The states array is required by the event even when it is empty, and the caller has to
    // release it.
    wl_array states;
    wl_array_init(&states);
    xdg_toplevel_send_configure(main_surface->toplevel, w, h, &states);
    wl_array_release(&states);
}
void Compositor::surface_configure() { xdg_surface_send_configure(main_surface->xdg_surface, ++serial); }
// The order is part of xdg-shell: the toplevel event only proposes a size, and the xdg_surface
// event that follows closes the group and carries the serial to acknowledge.
void Compositor::configure(std::int32_t w, std::int32_t h) {
    toplevel_configure(w, h);
    surface_configure();
}
void Compositor::close() { xdg_toplevel_send_close(main_surface->toplevel); }
// The xdg_wm_base resource is not stored when it is bound, so it is looked up among the client's
// resources by class name. If the client never bound one, no ping is sent.
void Compositor::ping(std::uint32_t s) {
    wl_client* client = wl_resource_get_client(main_surface->xdg_surface);
    wl_resource* found = nullptr;
    wl_client_for_each_resource(
        client,
        [](wl_resource* r, void* out) {
            if (std::strcmp(wl_resource_get_class(r), "xdg_wm_base") == 0) {
                *static_cast<wl_resource**>(out) = r;
                return WL_ITERATOR_STOP;
            }
            return WL_ITERATOR_CONTINUE;
        },
        &found);
    if (found) xdg_wm_base_send_ping(found, s);
}
// The client must already have asked for a pointer and a toplevel, since both are used here
// without a check; the same holds for the other pointer events that use them. Coordinates are
// relative to the surface and sent as 24.8 fixed point.
void Compositor::pointer_enter(double x, double y) {
    wl_pointer_send_enter(pointer, ++serial, main_surface->resource, wl_fixed_from_double(x),
                          wl_fixed_from_double(y));
}
void Compositor::pointer_leave() { wl_pointer_send_leave(pointer, ++serial, main_surface->resource); }
void Compositor::pointer_motion(double x, double y) {
    wl_pointer_send_motion(pointer, 0, wl_fixed_from_double(x), wl_fixed_from_double(y));
}
void Compositor::pointer_button(std::uint32_t button, std::uint32_t state) {
    wl_pointer_send_button(pointer, ++serial, 0, button, state);
}
void Compositor::pointer_axis(std::uint32_t axis, double value) {
    wl_pointer_send_axis(pointer, 0, axis, wl_fixed_from_double(value));
}
void Compositor::pointer_axis_stop(std::uint32_t axis) { wl_pointer_send_axis_stop(pointer, 0, axis); }
// Removes the first global of that name, so with two seats the one with ordinal 0 goes. Its
// GlobalKind stays in kinds, because resources bound earlier still point to its Binding.
void Compositor::remove_global(const std::string& interface) {
    for (auto it = globals.begin(); it != globals.end(); ++it)
        if (it->first == interface) {
            wl_global_remove(it->second);
            // Invalidates the iterator, which is why the function returns at once.
            globals.erase(it);
            return;
        }
}

// libwayland duplicates the descriptor for sending, so the caller still owns fd and has to close
// it.
void Compositor::keyboard_keymap(std::uint32_t format, int fd, std::uint32_t size) {
    wl_keyboard_send_keymap(keyboard, format, fd, size);
}
void Compositor::keyboard_enter() {
    wl_array keys;
    wl_array_init(&keys);
    // A key already held when focus arrives: the window must not take it.
    *static_cast<std::uint32_t*>(wl_array_add(&keys, sizeof(std::uint32_t))) = 30;
    wl_keyboard_send_enter(keyboard, ++serial, main_surface->resource, &keys);
    wl_array_release(&keys);
}
void Compositor::keyboard_leave() { wl_keyboard_send_leave(keyboard, ++serial, main_surface->resource); }
void Compositor::key(std::uint32_t code, std::uint32_t state) {
    wl_keyboard_send_key(keyboard, ++serial, 0, code, state);
}
void Compositor::modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                           std::uint32_t group) {
    wl_keyboard_send_modifiers(keyboard, ++serial, depressed, latched, locked, group);
}
// The pointers are cleared first because wl_client_destroy frees the resources behind them. The
// client has to be fetched before that, as it is found through main_surface.
void Compositor::disconnect_client() {
    wl_client* client = wl_resource_get_client(main_surface->resource);
    pointer = nullptr;
    keyboard = nullptr;
    main_surface = nullptr;
    cursor_surface = nullptr;
    last_committed = nullptr;
    wl_client_destroy(client);
}

// Builds everything on the calling thread and starts the server thread last, so no other thread
// sees a half-built object.
Compositor::Compositor(Config cfg) : config(std::move(cfg)) {
    char tmpl[] = "/tmp/vk-wl-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    runtime_dir_ = tmpl;
    socket_ = "wl-fake";
    display = wl_display_create();
    const std::string path = runtime_dir_ + "/" + socket_;
    // wl_display_add_socket reads XDG_RUNTIME_DIR; the full path avoids touching it.
    if (wl_display_add_socket(display, path.c_str()) != 0) throw std::runtime_error("add_socket");
    static const auto add = [](Compositor& c, const wl_interface* iface, std::uint32_t v,
                               Handler h) {
        int ordinal = 0;
        // Counts the globals of the same name added so far: two seats get ordinals 0 and 1.
        for (auto& [name, gl] : c.globals) ordinal += name == iface->name;
        // Owned by c.kinds, because libwayland keeps only the raw pointer passed to
        // wl_global_create.
        auto owned = std::make_shared<GlobalKind>(GlobalKind{ordinal, &c, iface, h, {&c, h}});
        GlobalKind* g = owned.get();
        c.kinds.push_back(std::move(owned));
        wl_global* global = wl_global_create(c.display, iface, static_cast<int>(v), g, bind_global);
        c.globals.emplace_back(iface->name, global);
    };
    // Seats are created first and are thus advertised before wl_compositor, so the client cannot
    // count on the compositor coming first.
    for (auto v : config.seat_versions) add(*this, &wl_seat_interface, v, h_seat);
    add(*this, &wl_compositor_interface, config.compositor_version, h_compositor);
    add(*this, &wl_shm_interface, config.shm_version, h_shm);
    add(*this, &xdg_wm_base_interface, config.wm_base_version, h_wm_base);
    if (config.decoration_version)
        add(*this, &zxdg_decoration_manager_v1_interface, config.decoration_version,
            h_decoration_manager);
    // Lets run() and the destructor wake the event loop instead of waiting for its timeout. It is
    // non-blocking, so a read never stalls the server thread.
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wake_source_ = wl_event_loop_add_fd(
        wl_display_get_event_loop(display), wake_fd_, WL_EVENT_READABLE,
        [](int fd, std::uint32_t, void*) {
            std::uint64_t v;
            // Reading resets the counter. Otherwise the descriptor would stay readable and the
            // loop would spin without pause.
            [[maybe_unused]] auto n = ::read(fd, &v, sizeof v);
            return 0;
        },
        nullptr);
    thread_ = std::thread([this] { loop(); });
}

// The order matters: stop and join the thread first, since libwayland objects must not be used
// from two threads at once. Then remove the source before its descriptor is closed, and destroy
// the clients before the display, which also runs the pool deleters.
Compositor::~Compositor() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
    thread_.join();
    wl_event_source_remove(wake_source_);
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
    ::close(wake_fd_);
    std::system(("rm -rf '" + runtime_dir_ + "'").c_str());
}

// Must be called before the window is opened. WAYLAND_SOCKET is removed because libwayland prefers
// it to WAYLAND_DISPLAY. The change affects the whole process, so tests hold an EnvGuard around
// it.
void Compositor::export_env() const {
    ::unsetenv("WAYLAND_SOCKET");
    ::setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
    ::setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
}

void Compositor::loop() {
    wl_event_loop* loop = wl_display_get_event_loop(display);
    for (;;) {
        std::vector<std::function<void(Compositor&)>> work;
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            // Takes the whole queue in one step, so the posted functions run without the mutex and
            // other threads can go on posting.
            work.swap(queue_);
        }
        for (auto& f : work) f(*this);
        // Sends the events before the waiting caller is woken, so a roundtrip made right after
        // run() finds them already on the socket.
        wl_display_flush_clients(display);
        if (!work.empty()) {
            std::lock_guard lock(mutex_);
            // The whole batch is counted at once; each waiter then compares the total with its own
            // ticket.
            done_ += work.size();
            cv_.notify_all();
        }
        // Waits up to 20 ms for client requests or the wake descriptor, so stop_ and the queue are
        // looked at again even when nothing arrives.
        wl_event_loop_dispatch(loop, 20);
        wl_display_flush_clients(display);
    }
}

// Blocks until f has run on the server thread, so f may capture the caller's locals by reference.
// Calling it from inside such a function would wait forever, because only that thread advances
// done_.
void Compositor::run(const std::function<void(Compositor&)>& f) {
    std::unique_lock lock(mutex_);
    queue_.push_back(f);
    const std::uint64_t ticket = ++posted_;
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
    // Functions run in the order they were posted, so done_ reaching the ticket means this one is
    // finished: the third function posted waits for done_ >= 3. The wait releases the mutex, which
    // the loop needs to take the queue.
    cv_.wait(lock, [&] { return done_ >= ticket; });
}

Record Compositor::record() {
    Record r;
    // Copies on the server thread, so the record cannot change halfway and rec needs no lock of
    // its own.
    run([&](Compositor& c) { r = c.rec; });
    return r;
}

}  // namespace fake
