// libX11 and libXcursor, loaded at run time once per process and shared by every window.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <expected>
#include <string>

namespace panewick::x11 {

#define PANEWICK_XLIB_FUNCTIONS(X)                                                              \
    X(XInitThreads) X(XOpenDisplay) X(XkbSetDetectableAutoRepeat) X(XkbQueryExtension)          \
    X(XDefaultScreen) X(XDefaultVisual) X(XDefaultDepth) X(XMatchVisualInfo) X(XDefaultGC)      \
    X(XDisplayWidth) X(XDisplayHeight) X(XListPixmapFormats) X(XFree) X(XInternAtom)            \
    X(XDefaultRootWindow) X(XRootWindow) X(XBlackPixel) X(XCreateColormap) X(XFreeColormap)     \
    X(XCreateWindow) X(XSetLocaleModifiers) X(XOpenIM) X(XCreateIC) X(XSetICFocus)              \
    X(XSelectInput) X(XCreateGC) X(XStoreName) X(XChangeProperty) X(XSetWMNormalHints)          \
    X(XClearWindow) X(XMapRaised) X(XSetWMProtocols) X(XFlush) X(XCreateImage) X(XPutImage)     \
    X(XQueryPointer) X(XPending) X(XNextEvent) X(XFilterEvent) X(XkbKeycodeToKeysym)            \
    X(XLookupKeysym) X(Xutf8LookupString) X(XSendEvent) X(XDefineCursor)                       \
    X(XCreateBitmapFromData) X(XCreatePixmapCursor) X(XFreePixmap) X(XFreeCursor)               \
    X(XDestroyIC) X(XCloseIM) X(XDestroyWindow) X(XFreeGC) X(XCloseDisplay) X(XSetErrorHandler)

#define PANEWICK_XCURSOR_FUNCTIONS(X) X(XcursorLibraryLoadCursor)

struct Xlib {
#define PANEWICK_DECLARE(name) decltype(&::name) name = nullptr;
    PANEWICK_XLIB_FUNCTIONS(PANEWICK_DECLARE)
};

struct Xcursor {
    PANEWICK_XCURSOR_FUNCTIONS(PANEWICK_DECLARE)
#undef PANEWICK_DECLARE
};

// The loaded entry points, or the loader's diagnostic text. The first call loads; later calls
// return the same outcome.
const std::expected<Xlib, std::string>& xlib();
const std::expected<Xcursor, std::string>& xcursor();

}  // namespace panewick::x11
