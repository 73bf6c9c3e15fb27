// I/O errors and the length-framed TCP transport.
#include <cerrno>
#include <system_error>

#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/result.hpp"
#include "net.hpp"
#include "net/socket_options.hpp"

namespace vornakel::net {

// The number is kept beside the text because timed_out decides by it.
IoError IoError::system(int errno_value) {
    return IoError{Kind::System, errno_value, std::system_category().message(errno_value)};
}

bool IoError::timed_out() const {
    // A blocking read or write that passes its socket time limit fails with EAGAIN or EWOULDBLOCK.
    // ETIMEDOUT comes from the network stack or from the deadline in poll_rejoin.
    return kind == Kind::System && (code == EAGAIN || code == EWOULDBLOCK || code == ETIMEDOUT);
}

std::string_view to_string(IoError::Kind k) {
    switch (k) {
        case IoError::Kind::InvalidData: return "invalid data";
        case IoError::Kind::InvalidInput: return "invalid input";
        case IoError::Kind::UnexpectedEnd: return "unexpected end";
        case IoError::Kind::Other: return "other";
        // Leaves the switch for the return below, which also covers a value outside the enum.
        case IoError::Kind::System: break;
    }
    return "system";
}

std::ostream& operator<<(std::ostream& os, const IoError& e) { return os << e.text; }

namespace {

// The header is the body's length as a little-endian u32 and does not count itself.
constexpr std::size_t FRAME_HEADER_BYTES = 4;

IoError peer_closed() { return IoError{IoError::Kind::UnexpectedEnd, 0, "peer closed"}; }

using detail::last_error;

std::expected<void, IoError> set_timeouts(int fd, std::chrono::nanoseconds t) {
    VK_TRY(detail::set_time_limit(fd, SO_RCVTIMEO, t));
    // A peer that stops reading would otherwise hold a blocking write, and the frame, forever.
    return detail::set_time_limit(fd, SO_SNDTIMEO, t);
}

std::expected<void, IoError> write_all(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error; without it SIGPIPE
        // could end the process. send may also take only part of the bytes, hence the loop. After
        // an error part of a frame may already be out, so the stream can no longer carry whole
        // frames.
        const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (k == 0) return std::unexpected(IoError{IoError::Kind::Other, 0, "failed to write whole buffer"});
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return {};
}

// `started`: bytes of this frame already read, which makes an end of stream a cut frame.
std::expected<void, IoError> read_exact(int fd, std::uint8_t* p, std::size_t n, bool started) {
    while (n > 0) {
        const ssize_t k = ::recv(fd, p, n, 0);
        if (k < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (k == 0) {
            if (!started) return std::unexpected(peer_closed());
            return std::unexpected(IoError{IoError::Kind::UnexpectedEnd, 0, "peer closed inside a frame"});
        }
        // From the first byte on, an end of stream is a cut frame: a header that stops after two
        // bytes is reported as such, not as a normal close.
        started = true;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return {};
}

// The bytes 2C 01 00 00 give 300. Each byte is widened before the shift, so the top one cannot run
// into a sign bit.
std::uint32_t frame_length(const std::uint8_t (&h)[FRAME_HEADER_BYTES]) {
    return std::uint32_t{h[0]} | std::uint32_t{h[1]} << 8 | std::uint32_t{h[2]} << 16 |
           std::uint32_t{h[3]} << 24;
}

bool frame_length_ok(std::uint32_t n) { return n >= 1 && n <= MAX_FRAME_BYTES; }

}  // namespace

std::expected<TcpTransport, IoError> TcpTransport::open(UniqueFd stream, std::chrono::nanoseconds read_timeout) {
    const int one = 1;
    // send writes the header and the body separately. Without TCP_NODELAY the body could be held
    // back until the header is acknowledged.
    if (::setsockopt(stream.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
        return std::unexpected(last_error());
    if (auto r = set_timeouts(stream.get(), read_timeout); !r) return std::unexpected(r.error());
    return TcpTransport(std::move(stream), read_timeout);
}

std::expected<void, IoError> TcpTransport::stream_timeout(std::chrono::nanoseconds timeout) {
    if (auto r = set_timeouts(stream_.get(), timeout); !r) return r;
    // Updated only after both socket limits are set.
    read_timeout_ = timeout;
    return {};
}

std::expected<void, IoError> TcpTransport::send(const Msg& msg) {
    const Bytes body = msg.encode();
    // The receiver drops any longer frame and the connection with it; refused here, nothing of it
    // goes out and the stream stays usable.
    if (body.size() > MAX_FRAME_BYTES)
        return std::unexpected(IoError{IoError::Kind::InvalidInput, 0,
                                       fmt::format("message of {} bytes exceeds a frame", body.size())});
    const auto n = static_cast<std::uint32_t>(body.size());
    const std::uint8_t header[FRAME_HEADER_BYTES] = {
        static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
        static_cast<std::uint8_t>(n >> 24)};
    if (auto r = write_all(stream_.get(), header, sizeof header); !r) return r;
    return write_all(stream_.get(), body.data(), body.size());
}

std::expected<Msg, IoError> TcpTransport::recv() {
    std::uint8_t header[FRAME_HEADER_BYTES];
    if (auto r = read_exact(stream_.get(), header, sizeof header, false); !r) return std::unexpected(r.error());
    const std::uint32_t n = frame_length(header);
    // Checked before the body is allocated, so a header cannot ask for more than MAX_FRAME_BYTES.
    if (!frame_length_ok(n)) return std::unexpected(bad_frame_length(n));
    Bytes body(n);
    if (auto r = read_exact(stream_.get(), body.data(), n, true); !r) return std::unexpected(r.error());
    return Msg::decode(body);
}

std::expected<std::optional<Msg>, IoError> TcpTransport::try_recv() {
    // MSG_DONTWAIT keeps this one call from waiting; the stream itself stays blocking.
    std::uint8_t header[FRAME_HEADER_BYTES];
    ssize_t k;
    do {
        // MSG_PEEK leaves the bytes in the socket. recv can then read the frame from its header,
        // and a later call sees an incomplete one from the start again.
        k = ::recv(stream_.get(), header, sizeof header, MSG_PEEK | MSG_DONTWAIT);
    } while (k < 0 && errno == EINTR);
    if (k < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
        return std::unexpected(last_error());
    }
    if (k == 0) return std::unexpected(peer_closed());

    const bool have_header = static_cast<std::size_t>(k) == sizeof header;
    if (have_header) {
        // A bad length is reported as soon as the header is there, without waiting for a body.
        const std::uint32_t n = frame_length(header);
        if (!frame_length_ok(n)) return std::unexpected(bad_frame_length(n));
        // The count of buffered bytes tells whether the frame is whole without copying it.
        int buffered = 0;
        if (::ioctl(stream_.get(), FIONREAD, &buffered) != 0) return std::unexpected(last_error());
        // With n at 300 the frame is whole once 304 bytes are buffered, and recv then finds all of
        // it without waiting.
        if (static_cast<std::size_t>(buffered) >= sizeof header + n) return recv();
    }
    // Part of a frame: it can still complete, unless the peer has closed its side.
    pollfd p{stream_.get(), POLLRDHUP, 0};
    int ready;
    do {
        // A time limit of 0 makes poll report the present state and return at once.
        ready = ::poll(&p, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return std::unexpected(last_error());
    // Tested only after the check for a whole frame, so a peer that sends its last message and
    // closes still has it delivered.
    if (ready > 0 && (p.revents & (POLLRDHUP | POLLHUP)))
        return std::unexpected(IoError{IoError::Kind::UnexpectedEnd, 0, "peer closed inside a frame"});
    return std::nullopt;
}

}  // namespace vornakel::net
