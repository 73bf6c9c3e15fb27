// The library's error: a kind and a message.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace panewick {

struct Error {
    enum class Kind { WindowCreate, UpdateFailed };
    Kind kind = Kind::WindowCreate;
    std::string message;

    static Error window_create(std::string message) { return {Kind::WindowCreate, std::move(message)}; }
    static Error update_failed(std::string message) { return {Kind::UpdateFailed, std::move(message)}; }

    // "Failed to create window: {message}" or "Failed to Update: {message}".
    std::string display() const;
    // The display text, ", " and the message again quoted with escapes.
    std::string diagnostic() const;
};

// Checks a frame's pixel count against its geometry before anything reads it.
[[nodiscard]] std::expected<void, Error> check_buffer_size(std::size_t length, std::size_t width,
                                                           std::size_t height, std::size_t stride);

}  // namespace panewick
