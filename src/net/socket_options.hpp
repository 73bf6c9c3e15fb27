// Socket helpers shared by the TCP transport and the announcement sockets.
#pragma once

#include <chrono>
#include <expected>
#include <optional>

#include <sys/socket.h>

#include "net.hpp"

namespace vornakel::net::detail {

// The operating system's error of the last failed call.
IoError last_error();

// Sets SO_RCVTIMEO or SO_SNDTIMEO; a time-out must be positive (zero would mean "wait forever").
std::expected<void, IoError> set_time_limit(int fd, int option, std::chrono::nanoseconds t);

// The numeric address of an IPv4 or IPv6 socket address; none for another family.
std::optional<PeerAddr> peer_addr_of(const sockaddr_storage& ss);

}  // namespace vornakel::net::detail
