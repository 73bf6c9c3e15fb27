// libxkbcommon, loaded at run time once per process (the keyboard needs it on Wayland).
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <optional>

namespace panewick::wayland {

#define PANEWICK_XKB_FUNCTIONS(X) \
    X(xkb_context_new) X(xkb_context_unref) X(xkb_keymap_unref) X(xkb_state_unref)

struct XkbLib {
#define PANEWICK_DECLARE(name) decltype(&::name) name = nullptr;
    PANEWICK_XKB_FUNCTIONS(PANEWICK_DECLARE)
#undef PANEWICK_DECLARE
};

// The loaded entry points, or nothing; failures are not reported.
const std::optional<XkbLib>& xkb_lib();

}  // namespace panewick::wayland
