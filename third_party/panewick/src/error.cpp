/*
 * Puts failures into words and checks a pixel buffer against the size claimed for it.
 * check_buffer_size works in pixels and returns the first problem found as an Error. display
 * prefixes that error's message according to its kind, and diagnostic appends the bare message
 * again, quoted and escaped.
 */
#include <cstdint>
#include <limits>
#include <string>

#include "panewick/error.hpp"

namespace panewick {

std::string Error::display() const {
    switch (kind) {
    case Kind::WindowCreate: return "Failed to create window: " + message;
    case Kind::UpdateFailed: return "Failed to Update: " + message;
    }
    return message;
}

// Only the quoted copy is escaped; the display text before it stays raw. Bytes from 0x80 up pass
// through unchanged, so UTF-8 text stays readable.
std::string Error::diagnostic() const {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out = display() + ", \"";
    for (unsigned char c : message) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\u{";
                if (c >= 0x10) out += HEX[c >> 4];
                out += HEX[c & 15];
                out += '}';
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::expected<void, Error> check_buffer_size(std::size_t length, std::size_t width,
                                             std::size_t height, std::size_t stride) {
    // Pixel counts beyond this would overflow once turned into bytes.
    constexpr std::uint64_t MAX_PIXELS = 4611686018427387903ull;
    // A stride below the width counts as the width: width 10, stride 8, height 2 needs 20 pixels,
    // while stride 12 needs 24.
    const std::uint64_t s = width > stride ? width : stride;
    std::uint64_t pixels = 0;
    if (__builtin_mul_overflow(s, static_cast<std::uint64_t>(height), &pixels) || pixels > MAX_PIXELS)
        return std::unexpected(Error::update_failed("Buffer size too large"));
    // An empty buffer fails even when width or height is 0 and no pixels are needed.
    if (length == 0)
        return std::unexpected(Error::update_failed("Update failed because input buffer is empty"));
    if (static_cast<std::uint64_t>(length) < pixels) {
        // length < pixels <= MAX_PIXELS, so both byte counts fit.
        return std::unexpected(Error::update_failed(
            "Update failed because input buffer is too small. Required size for " +
            std::to_string(s) + " (" + std::to_string(stride) + " stride) x " +
            std::to_string(height) + " buffer is " + std::to_string(pixels * 4) +
            " bytes but input buffer is " + std::to_string(static_cast<std::uint64_t>(length) * 4) +
            " bytes"));
    }
    return {};
}

}  // namespace panewick
