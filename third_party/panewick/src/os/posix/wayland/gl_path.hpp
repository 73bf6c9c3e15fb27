// The GPU presentation path of the Wayland window: the frame goes into one texture, drawn as one
// quad onto an EGL window surface. EGL, GLES 2 and libwayland-egl are opened at run time through
// a loader table, so machines without them (or tests with a stand-in GPU) need nothing at link.
#pragma once

#ifndef WL_EGL_PLATFORM
#define WL_EGL_PLATFORM 1  // native types are the Wayland ones, and no X11 headers come along
#endif
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <wayland-egl-core.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "panewick/config.hpp"

struct wl_display;
struct wl_surface;

namespace panewick::wayland {

// How the GPU libraries are opened and searched: the system's dynamic loader, or a stand-in.
struct GlLoader {
    void* (*open)(const char* file);
    void* (*symbol)(void* library, const char* name);
    void (*close)(void* library);
};
const GlLoader& system_gl_loader();

inline constexpr const char* WAYLAND_EGL_FILE = "libwayland-egl.so.1";
inline constexpr const char* EGL_FILE = "libEGL.so.1";
inline constexpr const char* GLES_FILE = "libGLESv2.so.2";

#define PANEWICK_WAYLAND_EGL_FUNCTIONS(X) \
    X(wl_egl_window_create) X(wl_egl_window_destroy) X(wl_egl_window_resize)

#define PANEWICK_EGL_FUNCTIONS(X)                                                              \
    X(eglInitialize) X(eglTerminate) X(eglBindAPI) X(eglChooseConfig) X(eglCreateContext)      \
    X(eglDestroyContext) X(eglCreateWindowSurface) X(eglDestroySurface) X(eglMakeCurrent)      \
    X(eglSwapBuffers) X(eglSwapInterval) X(eglGetError) X(eglGetConfigAttrib)                  \
    X(eglGetProcAddress)

#define PANEWICK_GLES_FUNCTIONS(X)                                                             \
    X(glGetString) X(glGetError) X(glGetIntegerv) X(glViewport) X(glClearColor) X(glClear)     \
    X(glPixelStorei) X(glGenTextures) X(glDeleteTextures) X(glBindTexture) X(glTexParameteri)  \
    X(glTexImage2D) X(glTexSubImage2D) X(glCreateShader) X(glDeleteShader) X(glShaderSource)   \
    X(glCompileShader) X(glGetShaderiv) X(glGetShaderInfoLog) X(glCreateProgram)               \
    X(glDeleteProgram) X(glAttachShader) X(glLinkProgram) X(glGetProgramiv) X(glUseProgram)    \
    X(glGetAttribLocation) X(glGetUniformLocation) X(glUniform1i)                              \
    X(glEnableVertexAttribArray) X(glVertexAttribPointer) X(glDrawArrays)

#define PANEWICK_GL_DECLARE(name) decltype(&::name) name = nullptr;
struct WaylandEglApi {
    PANEWICK_WAYLAND_EGL_FUNCTIONS(PANEWICK_GL_DECLARE)
};
struct EglApi {
    PANEWICK_EGL_FUNCTIONS(PANEWICK_GL_DECLARE)
};
struct GlesApi {
    PANEWICK_GLES_FUNCTIONS(PANEWICK_GL_DECLARE)
};
#undef PANEWICK_GL_DECLARE

// A library opened through a loader; closed when dropped.
class GlLibrary {
public:
    GlLibrary() = default;
    GlLibrary(GlLibrary&& o) noexcept
        : loader_(std::exchange(o.loader_, nullptr)), handle_(std::exchange(o.handle_, nullptr)) {}
    GlLibrary& operator=(GlLibrary&& o) noexcept {
        if (this != &o) {
            close();
            loader_ = std::exchange(o.loader_, nullptr);
            handle_ = std::exchange(o.handle_, nullptr);
        }
        return *this;
    }
    GlLibrary(const GlLibrary&) = delete;
    GlLibrary& operator=(const GlLibrary&) = delete;
    ~GlLibrary() { close(); }

    // False when the file could not be opened.
    bool open(const GlLoader& loader, const char* file);
    void* symbol(const char* name) const;
    void close();
    bool is_open() const { return handle_ != nullptr; }

private:
    const GlLoader* loader_ = nullptr;
    void* handle_ = nullptr;
};

// Where a frame lands in the window, in window pixels.
struct QuadRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const QuadRect&) const = default;
};
QuadRect quad_rect(FitMode mode, std::int32_t fw, std::int32_t fh, std::int32_t ww,
                   std::int32_t wh);
// 32-bit float to integer toward zero, saturating; not-a-number gives 0.
std::int32_t saturating_i32(float v);

// The EGL context, its program and the frame texture.
struct GlContext {
    std::vector<std::uint32_t> staging;  // rows packed when the stride exceeds the width
    GlLibrary egl_library;
    EglApi egl;
    GlLibrary gles_library;
    GlesApi gl;
    EGLDisplay egl_display = EGL_NO_DISPLAY;
    EGLSurface egl_surface = EGL_NO_SURFACE;
    EGLContext egl_context = EGL_NO_CONTEXT;
    GLuint program = 0, texture = 0;
    GLint pos_attrib = -1, uv_attrib = -1;
    std::pair<std::int32_t, std::int32_t> texture_size{0, 0};
    std::int32_t max_texture_size = 64;
    bool transparent = false;

    GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    ~GlContext() { teardown(); }

    bool make_current() const;
    // Puts the frame into the texture; false on a GL error. Width and height are non-zero.
    [[nodiscard]] bool upload(std::span<const std::uint32_t> frame, std::uint32_t width,
                              std::uint32_t height, std::uint32_t stride);
    void draw_quad(FitMode mode, std::int32_t fw, std::int32_t fh, std::int32_t ww,
                   std::int32_t wh) const;
    // Releases whatever exists, in the reverse order of its making; safe to repeat.
    void teardown();
};

// The live GPU objects of a window whose path is active.
class WaylandGl {
public:
    struct Target {
        const GlLoader* loader = nullptr;
        wl_display* display = nullptr;
        wl_surface* surface = nullptr;
        std::int32_t width = 0, height = 0;
        bool transparent = false;
    };
    // Loads the libraries afresh and sets everything up; the text says why it could not.
    [[nodiscard]] static std::expected<std::unique_ptr<WaylandGl>, std::string> create(
        const Target& target);

    WaylandGl() = default;
    WaylandGl(const WaylandGl&) = delete;
    WaylandGl& operator=(const WaylandGl&) = delete;
    ~WaylandGl();

    GlContext context;
    GlLibrary wayland_egl_library;
    WaylandEglApi wayland_egl;
    wl_egl_window* egl_window = nullptr;
};

// The shader texts, exactly as compiled.
extern const char* const VERTEX_SHADER;
extern const char* const FRAGMENT_SHADER_TRANSPARENT;
extern const char* const FRAGMENT_SHADER_OPAQUE;

}  // namespace panewick::wayland
