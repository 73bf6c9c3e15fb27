// A stand-in for libwayland-egl, EGL and GLES 2 behind the GPU path's loader table. It keeps
// the calls it gets in a log and fails where a test asks it to. One GPU at a time per process.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "os/posix/wayland/gl_path.hpp"

namespace fake {

// A loader that opens nothing: the GPU path stays off and the machine's own drivers are never
// loaded (tests about other things stay independent of them).
const panewick::wayland::GlLoader& no_gpu_loader();

struct Gpu {
    // What the driver offers.
    std::set<std::string> missing_libraries;  // file names that do not open
    std::set<std::string> missing_symbols;    // entry points (also through eglGetProcAddress)
    std::string renderer = "Fake GPU 3000";
    std::string extensions = "GL_OES_rgb8_rgba8 GL_EXT_texture_format_BGRA8888 GL_OES_mapbuffer";
    GLint max_texture_size = 8192;
    std::vector<EGLint> config_alphas = {8, 0};  // alpha size of each config offered, in order
    bool fail_initialize = false;
    bool no_display = false;  // both platform-display entry points give no display
    bool core_display_fails = false;  // only eglGetPlatformDisplayEXT gives a display
    bool fail_vertex_compile = false, fail_fragment_compile = false, fail_link = false;
    std::string missing_attribute;  // "a_pos" or "a_uv"
    bool fail_make_current = false, fail_swap = false, fail_upload = false;

    // What the path did.
    std::vector<std::string> log;  // one entry per call, with the arguments that matter
    int open_libraries = 0;        // opened and not yet closed
    int opens = 0;                 // every open that succeeded
    int tex_images = 0, tex_sub_images = 0;
    const void* last_upload_source = nullptr;
    std::vector<std::uint32_t> last_upload;  // the pixels of the last upload
    std::vector<std::string> shader_sources;
    std::vector<EGLint> chosen_attribs;   // of eglChooseConfig
    EGLConfig created_with = nullptr;     // config of eglCreateContext
    std::array<float, 24> drawn{};        // the vertex list at glDrawArrays
    std::array<float, 4> clear_colour{};
    std::array<GLint, 4> viewport{};
    wl_surface* surface = nullptr;        // of wl_egl_window_create; each swap commits it
    wl_display* native_display = nullptr;
    int swaps = 0;

    Gpu();
    ~Gpu();
    Gpu(const Gpu&) = delete;
    Gpu& operator=(const Gpu&) = delete;

    const panewick::wayland::GlLoader& loader() const;
    // How many log entries start with `prefix`.
    int count(const std::string& prefix) const;
    // Index of the first log entry equal to `entry`, or -1.
    int index_of(const std::string& entry) const;
};

}  // namespace fake
