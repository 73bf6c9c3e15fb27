// The back end a window opened on. Every operation dispatches to the one it holds.
#pragma once

#include <memory>
#include <utility>
#include <variant>

#include "os/posix/x11/x11_window.hpp"

namespace panewick::posix {

class Window {
public:
    using Backend = std::variant<std::unique_ptr<x11::Window>>;
    explicit Window(Backend backend) : backend_(std::move(backend)) {}

    template <class F>
    decltype(auto) visit(F&& f) {
        return std::visit([&](auto& b) -> decltype(auto) { return f(*b); }, backend_);
    }
    template <class F>
    decltype(auto) visit(F&& f) const {
        return std::visit([&](const auto& b) -> decltype(auto) { return f(std::as_const(*b)); },
                          backend_);
    }
    bool is_wayland() const { return false; }

private:
    Backend backend_;
};

}  // namespace panewick::posix
