/*
 * Turns errno into an IoError and gives a socket option its time limit as a timeval, refusing
 * limits of zero or less before the system call.
 */
#include "net/socket_options.hpp"

#include <cerrno>

#include <sys/socket.h>
#include <sys/time.h>

namespace vornakel::net::detail {

IoError last_error() { return IoError::system(errno); }

std::expected<void, IoError> set_time_limit(int fd, int option, std::chrono::nanoseconds t) {
    if (t <= std::chrono::nanoseconds::zero())
        return std::unexpected(IoError{IoError::Kind::InvalidInput, 0, "a time-out must be positive"});
    // Splits the limit into whole seconds and the rest: 1.5 s becomes 1 s and 500,000 µs, and 300
    // ns is raised to 1 µs.
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(t);
    const auto usecs = std::chrono::duration_cast<std::chrono::microseconds>(t - secs);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(secs.count());
    // Below a microsecond the option would read as "no time-out".
    tv.tv_usec = static_cast<suseconds_t>(secs.count() == 0 && usecs.count() == 0 ? 1 : usecs.count());
    if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0) return std::unexpected(last_error());
    return {};
}

}  // namespace vornakel::net::detail
