// The window on a Wayland compositor: an xdg-shell toplevel fed from shared-memory buffers.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/posix/wayland/client_lib.hpp"
#include "os/posix/wayland/xkb_lib.hpp"
#include "panewick/config.hpp"
#include "panewick/error.hpp"
#include "panewick/input.hpp"
#include "panewick/key.hpp"

namespace panewick::wayland {

// One announced global, kept in announcement order.
struct Global {
    std::uint32_t name = 0;
    std::string interface;
    std::uint32_t version = 0;
};

// Registry bookkeeping: append on announce, drop every entry of a removed name.
void add_global(std::vector<Global>& globals, std::uint32_t name, std::string_view interface,
                std::uint32_t version);
void remove_global(std::vector<Global>& globals, std::uint32_t name);

enum class BindError { NotPresent, UnsupportedVersion };
const char* bind_error_text(BindError e);
// The first entry of `interface`, checked against the version the window needs.
[[nodiscard]] std::expected<const Global*, BindError> find_global(
    const std::vector<Global>& globals, std::string_view interface, std::uint32_t needed);

// The socket of the compositor chosen from WAYLAND_SOCKET, WAYLAND_DISPLAY and XDG_RUNTIME_DIR:
// a connected descriptor, or "InvalidFd" / "NoCompositor".
[[nodiscard]] std::expected<int, std::string> connect_socket();

// A system error number as text, with its number.
std::string os_error(int e);
// An unnamed read-write file in the temporary folder, or the system error text.
[[nodiscard]] std::expected<int, std::string> anonymous_file();

// A wl_pointer event as it arrived; fixed-point values are kept as sent.
struct PointerEvent {
    std::uint32_t opcode = 0;
    std::array<std::uint32_t, 4> args{};
};

// A file descriptor this side owns: closed when dropped.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    OwnedFd& operator=(OwnedFd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { reset(); }
    int get() const { return fd_; }
    void reset();

private:
    int fd_ = -1;
};

// A wl_keyboard event as it arrived; a keymap event carries its file with it.
struct KeyboardEvent {
    std::uint32_t opcode = 0;
    std::array<std::uint32_t, 5> args{};
    OwnedFd fd;
};

// The key of an unshifted key symbol, or nothing for symbols the library has no key for.
std::optional<Key> keysym_to_key(std::uint32_t keysym);

// xkb key codes (evdev code + 8) below this remember the key of their last press.
inline constexpr std::uint32_t KEYCODE_MAP_SIZE = 776;
inline constexpr std::uint8_t NO_KEY = 0xff;

// Where the GPU path stands: set up at the next frame, in use, stepped aside for frames above
// the texture limit, or off for good (every frame then goes through shared memory).
enum class GlPath : std::uint8_t { Untried, Active, Suspended, Off };

class WaylandGl;
struct GlLoader;
struct GlDeleter {
    void operator()(WaylandGl* gl) const;
};

struct WaylandState {
    std::vector<KeyboardEvent> keyboard_events;
    std::vector<PointerEvent> pointer_events;
    std::optional<std::uint32_t> configure_serial;
    std::optional<std::pair<std::int32_t, std::int32_t>> staged_size;
    std::optional<std::pair<std::int32_t, std::int32_t>> configured_size;
    bool close_requested = false;
};

// Up to four shared-memory frame buffers, each over its own file and wl_shm_pool.
class BufferPool {
public:
    struct Buffer {
        wl_proxy* shm_pool = nullptr;
        wl_proxy* wl_buffer = nullptr;
        std::shared_ptr<bool> released;
        int file = -1;
        std::int32_t pool_size = 0;
        std::int32_t width = 0, height = 0;
        std::int32_t byte_size = 0;
    };
    struct Taken {
        std::size_t index;
        int file;
        wl_proxy* wl_buffer;
    };
    static constexpr std::size_t MAX_BUFFERS = 4;

    BufferPool(wl_proxy* shm, bool opaque);
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;
    ~BufferPool();

    // A released buffer of this geometry, nothing when all are held, or the system error text.
    [[nodiscard]] std::expected<std::optional<Taken>, std::string> get_buffer(
        std::int32_t width, std::int32_t height, std::int32_t byte_size);
    void mark_held(std::size_t index) { *buffers_[index].released = false; }
    const std::vector<Buffer>& buffers() const { return buffers_; }
    std::uint32_t format() const { return format_; }

private:
    void create_shm_buffer(Buffer& entry, std::int32_t width, std::int32_t height);

    std::vector<Buffer> buffers_;
    wl_proxy* shm_;
    std::uint32_t format_;
};

// An X cursor theme read from the Xcursor theme folders; each cursor is loaded once on first use
// and its images live in one shared-memory pool.
class CursorTheme {
public:
    struct Image {
        std::uint32_t width = 0, height = 0, hotspot_x = 0, hotspot_y = 0;
        wl_proxy* buffer = nullptr;
    };
    struct Cursor {
        std::string name;
        std::vector<Image> images;
    };

    // Reads XCURSOR_THEME and XCURSOR_SIZE; no image is loaded yet.
    [[nodiscard]] static std::expected<std::unique_ptr<CursorTheme>, std::string> load(
        wl_display* display, wl_proxy* shm);
    CursorTheme(const CursorTheme&) = delete;
    CursorTheme& operator=(const CursorTheme&) = delete;
    ~CursorTheme();

    // The named cursor, loaded from the theme the first time; nothing when no file has it.
    const Cursor* cursor(const std::string& name);
    const std::string& theme_name() const { return name_; }
    std::uint32_t size() const { return size_; }
    std::size_t loaded_count() const { return cursors_.size(); }

private:
    CursorTheme() = default;
    bool grow_pool(std::int64_t needed);

    std::string name_;
    std::uint32_t size_ = 16;
    std::vector<Cursor> cursors_;
    wl_proxy* shm_ = nullptr;
    wl_proxy* pool_ = nullptr;
    int file_ = -1;
    std::int64_t pool_size_ = 0;
    std::int64_t used_ = 0;
};

// The theme folders searched for cursors, in order.
std::vector<std::string> cursor_search_path();
// The cursor file for `name` in `theme` or the themes it inherits, or nothing.
std::optional<std::string> find_cursor_file(const std::vector<std::string>& dirs,
                                            const std::string& theme, const std::string& name);
struct CursorPixels {
    std::uint32_t width, height, hotspot_x, hotspot_y;
    std::vector<std::uint32_t> pixels;  // premultiplied 0xAARRGGBB
};
// The images of an Xcursor file at the nominal size closest to `size`.
std::vector<CursorPixels> parse_xcursor(std::span<const std::uint8_t> file, std::uint32_t size);

struct DisplayInfo {
    DisplayInfo() = default;
    DisplayInfo(const DisplayInfo&) = delete;
    DisplayInfo& operator=(const DisplayInfo&) = delete;
    ~DisplayInfo();

    struct Opened;
    // Connects, binds the globals, makes the toplevel and shows a first black frame.
    [[nodiscard]] static std::expected<Opened, Error> open(std::int32_t width, std::int32_t height,
                                                           std::uint32_t frame_bytes,
                                                           std::string_view title,
                                                           const WindowConfig& config);
    // Sends a sync and dispatches the window's queue until it fires; false when the connection
    // failed first.
    bool roundtrip();

    wl_display* connection = nullptr;
    wl_event_queue* event_queue = nullptr;
    wl_proxy* queue_handle = nullptr;  // display wrapper placing new objects on the queue
    WaylandState state;
    wl_proxy* surface = nullptr;
    wl_proxy* xdg_surface = nullptr;
    wl_proxy* toplevel = nullptr;
    std::unique_ptr<CursorTheme> cursor_theme;
    wl_proxy* cursor_surface = nullptr;
    std::unique_ptr<BufferPool> buffer_pool;
    std::vector<Global> globals;
    wl_proxy* registry = nullptr;
    // Objects that stay alive on the connection: no request ends them, only their client side
    // is freed when the connection closes.
    std::vector<wl_proxy*> kept;
    bool decoration_notice = false;
};

struct DisplayInfo::Opened {
    std::unique_ptr<DisplayInfo> display;
    wl_proxy* keyboard = nullptr;
    wl_proxy* pointer = nullptr;
};

class Window {
public:
    [[nodiscard]] static std::expected<std::unique_ptr<Window>, Error> open(
        std::string_view title, std::size_t width, std::size_t height, const WindowConfig& config);
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // Checks and shows a frame, then always runs the event pump.
    [[nodiscard]] std::expected<void, Error> present(std::span<const std::uint32_t> frame,
                                                     std::size_t frame_w, std::size_t frame_h,
                                                     std::size_t stride);
    // Reads the connection without waiting and applies what arrived.
    void update();
    void set_fullscreen(bool on);
    void set_cursor_visibility(bool visible) { cursor_visible = visible; }
    bool mouse_button_down(MouseButton button) const;

    std::unique_ptr<DisplayInfo> display;
    wl_proxy* keyboard = nullptr;
    wl_proxy* pointer = nullptr;
    ::xkb_context* xkb_context = nullptr;
    ::xkb_keymap* xkb_keymap = nullptr;  // none until the compositor sends a keymap
    ::xkb_state* xkb_state = nullptr;
    std::array<std::uint8_t, KEYCODE_MAP_SIZE> keycode_map;  // Key of each code's press; 0xff none
    KeyHandler key_handler;
    RateLimiter rate_limiter;
    std::vector<std::uint32_t> draw_buffer;
    GlPath gl_path = GlPath::Untried;
    std::unique_ptr<WaylandGl, GlDeleter> gl;  // while gl_path is Active
    std::int32_t gl_limit = 0;                 // the texture limit while Suspended
    std::array<std::int32_t, 3> gl_presented{};  // width, height, frame bytes last shown by GL
    const GlLoader* gl_loader = nullptr;         // how the GPU libraries are opened; none: dlopen
    std::int32_t width = 0, height = 0, frame_bytes = 0;
    std::uint32_t scale_factor = 1;
    std::uint32_t background = 0;
    float mouse_x = 0, mouse_y = 0;
    float scroll_x = 0, scroll_y = 0;
    std::array<bool, 5> mouse_buttons{};  // left, right, middle, side, extra
    bool closed = false;
    bool connection_lost = false;  // the connection broke; closed is set with it
    bool focused = false;
    bool resizable = true;
    bool cursor_visible = true;
    bool transparency = false;
    FitMode fit_mode = FitMode::Stretch;
    std::uint8_t cursor_shape = 0;

    // Offers a checked frame to the GPU path: true when it was shown there.
    bool try_present_gl(std::span<const std::uint32_t> frame, std::uint32_t frame_w,
                        std::uint32_t frame_h, std::uint32_t stride);
    // Applies one keyboard event of the pump's list.
    void apply_keyboard(KeyboardEvent& e);

private:
    // Scales the frame into draw_buffer and hands it to the compositor in a pool buffer.
    [[nodiscard]] std::expected<void, Error> present_shm(std::span<const std::uint32_t> frame,
                                                         std::uint32_t frame_w,
                                                         std::uint32_t frame_h,
                                                         std::uint32_t stride);
    // Releases the GPU path's objects, if it made any.
    void release_gl();
    bool set_up_gl(std::span<const std::uint32_t> frame, std::uint32_t frame_w,
                   std::uint32_t frame_h, std::uint32_t stride);
    bool gl_frame(std::span<const std::uint32_t> frame, std::uint32_t frame_w,
                  std::uint32_t frame_h, std::uint32_t stride);
    [[nodiscard]] std::expected<void, std::string> load_keymap(std::uint32_t format, int fd,
                                                               std::uint32_t size);
    void apply_key(std::uint32_t key, std::uint32_t state);
    // Forgets the keymap and releases every key a press put in keycode_map.
    void reset_keyboard();
    void apply_size();
    void apply_pointer(const PointerEvent& e);
    void send_cursor(std::uint32_t serial);
    void show_cursor_image();
};

}  // namespace panewick::wayland
