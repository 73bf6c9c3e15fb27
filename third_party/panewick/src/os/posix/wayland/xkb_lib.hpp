// libxkbcommon, loaded at run time once per process (the keyboard needs it on Wayland).
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <expected>
#include <optional>
#include <string>

namespace panewick::wayland {

// Resolved in this order; the first missing one stops the loading.
#define PANEWICK_XKB_FUNCTIONS(X)                                                              \
    X(xkb_keysym_to_utf32) X(xkb_context_new) X(xkb_context_unref)                            \
    X(xkb_keymap_new_from_string) X(xkb_keymap_unref) X(xkb_keymap_key_get_syms_by_level)     \
    X(xkb_state_key_get_layout) X(xkb_state_key_get_one_sym) X(xkb_state_new)                 \
    X(xkb_state_unref) X(xkb_state_update_mask)

struct XkbCommon {
    void* handle = nullptr;  // stays open for the life of the process
#define PANEWICK_DECLARE(name) decltype(&::name) name = nullptr;
    PANEWICK_XKB_FUNCTIONS(PANEWICK_DECLARE)
#undef PANEWICK_DECLARE

    // Opens `file` with lazy binding and resolves every entry point; on failure the library is
    // closed again and the text names the dlopen error or the missing symbol.
    [[nodiscard]] static std::expected<XkbCommon, std::string> open(const char* file);
};

// The process's libxkbcommon ("libxkbcommon.so.0", else "libxkbcommon.so"), loaded on first use,
// or nothing; the failures are not reported.
const std::optional<XkbCommon>& xkbcommon_option();
// The loaded library; only valid once xkbcommon_option() holds one.
inline const XkbCommon& xkbcommon_handle() { return *xkbcommon_option(); }

}  // namespace panewick::wayland
