// panewick: windows, input state and presentation of a 32-bit framebuffer on X11 or Wayland.
#pragma once

namespace panewick {

// Version of the window interface, bumped when it changes.
int version();

}  // namespace panewick
