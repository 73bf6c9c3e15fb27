/*
 * Hands out shared-memory buffers for drawing and reuses those the compositor has released. Each
 * entry owns an unnamed file, a wl_shm pool over it and one wl_buffer at offset 0. get_buffer
 * looks for a released entry, grows or reshapes it when needed, and adds a new one only when none
 * is free.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "os/posix/wayland/protocol.hpp"
#include "os/posix/wayland/wayland_window.hpp"
#include "os/posix/wayland/wl_call.hpp"

namespace panewick::wayland {

namespace {

constexpr std::uint32_t FORMAT_ARGB8888 = 0, FORMAT_XRGB8888 = 1;

// The dispatcher's `impl` pointer is the entry's `released` flag, so a release event sets the flag
// without looking up the entry.
int on_buffer_event(const void* impl, void*, std::uint32_t opcode, const wl_message*,
                    wl_argument*) {
    if (opcode == protocol::ev::buffer_release) *static_cast<bool*>(const_cast<void*>(impl)) = true;
    return 0;
}

}  // namespace

std::string os_error(int e) {
    return std::string(std::strerror(e)) + " (os error " + std::to_string(e) + ")";
}

std::expected<int, std::string> anonymous_file() {
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    // O_TMPFILE makes a file without a name in the directory; it vanishes once the last descriptor
    // and mapping are gone.
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(os_error(errno));
    return fd;
}

BufferPool::BufferPool(wl_proxy* shm, bool opaque)
    : shm_(shm), format_(opaque ? FORMAT_XRGB8888 : FORMAT_ARGB8888) {}

BufferPool::~BufferPool() {
    for (auto& b : buffers_) {
        send_destroy(b.wl_buffer, protocol::op::buffer_destroy);
        send_destroy(b.shm_pool, protocol::op::shm_pool_destroy);
        if (b.file >= 0) ::close(b.file);
    }
}

void BufferPool::create_shm_buffer(Buffer& entry, std::int32_t width, std::int32_t height) {
    // The flag lives on the heap because the proxy keeps its raw address while the entry itself
    // may move inside the vector. It starts true: a new buffer is not yet in use.
    auto flag = std::make_shared<bool>(true);
    wl_proxy* buffer = create(entry.shm_pool, protocol::op::shm_pool_create_buffer,
                              &protocol::buffer, nullptr, std::int32_t{0}, width, height,
                              width * 4, format_);
    if (buffer) L().wl_proxy_add_dispatcher(buffer, on_buffer_event, flag.get(), nullptr);
    entry.wl_buffer = buffer;
    entry.released = std::move(flag);
}

std::expected<std::optional<BufferPool::Taken>, std::string> BufferPool::get_buffer(
    std::int32_t width, std::int32_t height, std::int32_t byte_size) {
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        Buffer& b = buffers_[i];
        if (!*b.released) continue;
        // A pool is grown but not shrunk, as wl_shm pools cannot get smaller. The file is extended
        // first, so the compositor does not map past its end. Going from 100x100 (40000 bytes) to
        // 50x50 keeps the pool and replaces just the wl_buffer.
        if (byte_size > b.pool_size) {
            if (::ftruncate(b.file, byte_size) < 0) return std::unexpected(os_error(errno));
            send(b.shm_pool, protocol::op::shm_pool_resize, byte_size);
            b.pool_size = byte_size;
        }
        if (width != b.width || height != b.height || byte_size != b.byte_size) {
            wl_proxy* old = b.wl_buffer;
            create_shm_buffer(b, width, height);
            send_destroy(old, protocol::op::buffer_destroy);
            b.width = width;
            b.height = height;
            b.byte_size = byte_size;
        }
        return Taken{i, b.file, b.wl_buffer};
    }
    // An empty optional is not an error: it means every buffer is still in use.
    if (buffers_.size() >= MAX_BUFFERS) return std::optional<Taken>{};
    auto file = anonymous_file();
    if (!file) return std::unexpected(file.error());
    if (::ftruncate(*file, byte_size) < 0) {
        // close may overwrite errno, so the cause is saved first.
        const int e = errno;
        ::close(*file);
        return std::unexpected(os_error(e));
    }
    Buffer b;
    b.file = *file;
    b.shm_pool = create(shm_, protocol::op::shm_create_pool, &protocol::shm_pool, nullptr,
                        *file, byte_size);
    create_shm_buffer(b, width, height);
    b.pool_size = byte_size;
    b.width = width;
    b.height = height;
    b.byte_size = byte_size;
    buffers_.push_back(std::move(b));
    return Taken{buffers_.size() - 1, buffers_.back().file, buffers_.back().wl_buffer};
}

}  // namespace panewick::wayland
