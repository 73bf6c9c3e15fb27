// A scriptable compositor on libwayland-server, run on its own thread and reached through a
// socket in a private XDG_RUNTIME_DIR. It records what the client asks for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct wl_display;
struct wl_resource;
struct wl_client;
struct wl_global;
struct wl_event_source;

namespace fake {

enum class Release { Immediate, AfterNextCommit, Never };

struct Config {
    std::vector<std::uint32_t> seat_versions = {5};
    std::uint32_t compositor_version = 4;
    std::uint32_t shm_version = 1;
    std::uint32_t wm_base_version = 1;
    std::uint32_t decoration_version = 1;  // 0: no decoration manager
    Release release = Release::Immediate;
    bool drop_client_on_first_commit = false;
    std::int32_t first_configure_w = 0, first_configure_h = 0;
    bool keep_pixels = true;  // copy each committed buffer into the record
};

struct Pool {
    int fd = -1;
    std::int32_t size = 0;
    std::vector<std::int32_t> resizes;
    ~Pool();
};

struct Buffer {
    std::shared_ptr<Pool> pool;
    std::int32_t offset = 0, width = 0, height = 0, stride = 0;
    std::uint32_t format = 0;
    int index = 0;  // creation order
    wl_resource* resource = nullptr;
    bool destroyed = false;
};

struct Surface {
    wl_resource* resource = nullptr;
    wl_resource* xdg_surface = nullptr;
    wl_resource* toplevel = nullptr;
    Buffer* pending = nullptr;
    Buffer* current = nullptr;
    bool configured = false;
};

// What the client did, in order.
struct Record {
    std::vector<std::string> log;  // "ack N", "attach B", "commit", "pong N", "set_cursor S ..."
    std::vector<std::string> globals_bound;
    std::string title, app_id;
    bool has_title = false;
    std::optional<std::pair<int, int>> min_size, max_size;
    std::vector<std::int32_t> pool_sizes;  // at creation, in order
    int buffers_created = 0, decorations = 0;
    std::vector<int> committed_buffers;      // buffer index per main-surface commit
    std::vector<std::uint32_t> first_pixels;  // pixels of the first main-surface buffer
    std::uint32_t first_format = 99;
    std::vector<std::uint32_t> last_pixels;
    int main_commits = 0, cursor_attaches = 0;
    std::vector<int> cursor_requests_with_surface;  // 1 for a surface, 0 for none
};

class Compositor {
public:
    explicit Compositor(Config config = {});
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    const std::string& runtime_dir() const { return runtime_dir_; }
    const std::string& socket_name() const { return socket_; }
    // Points WAYLAND_DISPLAY and XDG_RUNTIME_DIR here and clears WAYLAND_SOCKET.
    void export_env() const;

    // Runs `f` on the server thread and waits for it; events it sends are flushed.
    void run(const std::function<void(Compositor&)>& f);
    Record record();

    // Scripted events (call through run()).
    void configure(std::int32_t w, std::int32_t h);  // toplevel + xdg_surface configure
    void toplevel_configure(std::int32_t w, std::int32_t h);
    void surface_configure();
    void close();
    void ping(std::uint32_t serial);
    void pointer_enter(double x, double y);
    void pointer_leave();
    void pointer_motion(double x, double y);
    void pointer_button(std::uint32_t button, std::uint32_t state);
    void pointer_axis(std::uint32_t axis, double value);
    void pointer_axis_stop(std::uint32_t axis);
    void remove_global(const std::string& interface);
    // Keyboard events; the descriptor stays the caller's (the library sends a copy).
    void keyboard_keymap(std::uint32_t format, int fd, std::uint32_t size);
    void keyboard_enter();
    void keyboard_leave();
    void key(std::uint32_t evdev_code, std::uint32_t state);
    void modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                   std::uint32_t group);
    // Ends the client's connection from the compositor's side.
    void disconnect_client();

    // Server-thread internals.
    Config config;
    Record rec;
    wl_display* display = nullptr;
    std::vector<std::unique_ptr<Buffer>> buffers;
    std::vector<std::unique_ptr<Surface>> surfaces;
    wl_resource* pointer = nullptr;
    wl_resource* keyboard = nullptr;
    Surface* main_surface = nullptr;
    Surface* cursor_surface = nullptr;
    std::uint32_t serial = 100;
    Buffer* last_committed = nullptr;
    std::vector<std::pair<std::string, wl_global*>> globals;
    std::vector<std::shared_ptr<void>> kinds;
    void commit(Surface& s);

private:
    void loop();
    std::string runtime_dir_, socket_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::function<void(Compositor&)>> queue_;
    std::uint64_t done_ = 0, posted_ = 0;
    int wake_fd_ = -1;
    ::wl_event_source* wake_source_ = nullptr;
    bool stop_ = false;
};

}  // namespace fake
