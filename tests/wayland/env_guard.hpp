// Saves the environment the window reads on open and puts it back when the test ends, so a test
// that points the window at its own compositor or display leaves the next one untouched.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

namespace wayland_test {

class EnvGuard {
public:
    EnvGuard() {
        for (const char* n : NAMES)
            if (const char* v = std::getenv(n)) saved_[n] = v;
    }
    ~EnvGuard() {
        for (const char* n : NAMES) {
            auto it = saved_.find(n);
            if (it == saved_.end()) ::unsetenv(n);
            else ::setenv(n, it->second.c_str(), 1);
        }
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    static constexpr const char* NAMES[] = {
        "WAYLAND_SOCKET", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DISPLAY",       "XCURSOR_PATH",
        "XCURSOR_SIZE",   "XCURSOR_THEME",   "HOME",            "XDG_DATA_HOME", "XDG_DATA_DIRS"};
    std::map<std::string, std::string> saved_;
};

}  // namespace wayland_test
