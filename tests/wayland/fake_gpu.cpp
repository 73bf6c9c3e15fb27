/*
 * Stands in for libwayland-egl, EGL and GLES 2 with functions that draw nothing, append most calls
 * as text to the log of the one live Gpu, and answer from the settings held there. Code under test
 * gets a loader whose three functions open a library by file name, look symbols up in a table of
 * fakes and close it again. All fakes reach the Gpu through a file-level pointer, so one must be
 * alive for every call made through that loader. Nothing takes a lock, so the calls must not
 * overlap between threads.
 */
#include "wayland/fake_gpu.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <type_traits>

#include "os/posix/wayland/protocol.hpp"
#include "os/posix/wayland/wl_call.hpp"

namespace fake {

namespace {

// Set by the Gpu constructor and cleared by its destructor; the fakes have C signatures with no
// room for a context argument, so they find their state here.
Gpu* gpu = nullptr;

Gpu& g() {
    if (!gpu) std::abort();  // a GL call with no fake GPU in place
    return *gpu;
}

void log(std::string s) { g().log.push_back(std::move(s)); }
std::string num(long long v) { return std::to_string(v); }

// Distinct addresses for the fake objects.
char wayland_egl_tag, egl_tag, gles_tag, window_tag, display_tag, context_tag, surface_tag;
// One address per config: entry i is the handle for config_alphas[i], and eglGetConfigAttrib turns
// the address back into i.
std::array<char, 32> config_tags;

// Fixed object names, so log entries are predictable: deleting the vertex shader logs
// "glDeleteShader 11".
constexpr GLuint PROGRAM = 7, VERTEX = 11, FRAGMENT = 12, TEXTURE = 21;
// POS and UV double as indexes into attrib_pointers, so they must stay 0 and 1 while that array
// has two slots.
constexpr GLint POS = 0, UV = 1, SAMPLER = 3;
GLenum pending_error = GL_NO_ERROR;
// Kept from glVertexAttribPointer until glDrawArrays reads through them, so the vertex data must
// still be alive at the draw.
const void* attrib_pointers[2] = {nullptr, nullptr};

}  // namespace

namespace fk {

// libwayland-egl
wl_egl_window* wl_egl_window_create(wl_surface* surface, int width, int height) {
    log("wl_egl_window_create " + num(width) + " " + num(height));
    // Remembered because eglSwapBuffers commits this surface; a successful swap needs a window to
    // have been created first.
    g().surface = surface;
    return reinterpret_cast<wl_egl_window*>(&window_tag);
}
void wl_egl_window_destroy(wl_egl_window*) { log("wl_egl_window_destroy"); }
void wl_egl_window_resize(wl_egl_window*, int w, int h, int dx, int dy) {
    log("wl_egl_window_resize " + num(w) + " " + num(h) + " " + num(dx) + " " + num(dy));
}

// EGL
EGLDisplay EGLAPIENTRY get_platform_display(EGLenum platform, void* native, const EGLAttrib*) {
    log("eglGetPlatformDisplay " + num(platform));
    g().native_display = static_cast<wl_display*>(native);
    // core_display_fails affects only this entry point, while no_display also fails the EXT one.
    // Setting just the former lets a caller's fallback to eglGetPlatformDisplayEXT succeed.
    if (g().no_display || g().core_display_fails) return EGL_NO_DISPLAY;
    return &display_tag;
}
EGLDisplay EGLAPIENTRY get_platform_display_ext(EGLenum platform, void* native, const EGLint*) {
    log("eglGetPlatformDisplayEXT " + num(platform));
    g().native_display = static_cast<wl_display*>(native);
    if (g().no_display) return EGL_NO_DISPLAY;
    return &display_tag;
}
EGLBoolean EGLAPIENTRY eglInitialize(EGLDisplay, EGLint*, EGLint*) {
    log("eglInitialize");
    return g().fail_initialize ? EGL_FALSE : EGL_TRUE;
}
EGLBoolean EGLAPIENTRY eglTerminate(EGLDisplay) {
    log("eglTerminate");
    return EGL_TRUE;
}
EGLBoolean EGLAPIENTRY eglBindAPI(EGLenum api) {
    log("eglBindAPI " + num(api));
    return EGL_TRUE;
}
// Hands out one config per entry of config_alphas, cut to the room the caller has: three alphas
// and a size of 2 give two configs and a count of 2. The requested attributes are recorded but
// filter nothing, so choosing by alpha is left to the caller through eglGetConfigAttrib.
EGLBoolean EGLAPIENTRY eglChooseConfig(EGLDisplay, const EGLint* attribs, EGLConfig* configs,
                                       EGLint size, EGLint* count) {
    log("eglChooseConfig " + num(size));
    g().chosen_attribs.clear();
    // Copies up to but not including EGL_NONE, so the list must be terminated or the loop runs
    // past its end.
    for (const EGLint* a = attribs; *a != EGL_NONE; ++a) g().chosen_attribs.push_back(*a);
    const auto n = std::min<std::size_t>(g().config_alphas.size(), static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < n; ++i) configs[i] = &config_tags[i];
    *count = static_cast<EGLint>(n);
    return EGL_TRUE;
}
EGLContext EGLAPIENTRY eglCreateContext(EGLDisplay, EGLConfig config, EGLContext share,
                                        const EGLint* attribs) {
    // Logs the first attribute and its value, so the caller must pass at least one pair. A share
    // context only adds " shared" to the entry.
    log("eglCreateContext " + num(attribs[0]) + " " + num(attribs[1]) + (share ? " shared" : ""));
    g().created_with = config;
    return &context_tag;
}
EGLBoolean EGLAPIENTRY eglDestroyContext(EGLDisplay, EGLContext) {
    log("eglDestroyContext");
    return EGL_TRUE;
}
EGLSurface EGLAPIENTRY eglCreateWindowSurface(EGLDisplay, EGLConfig, EGLNativeWindowType w,
                                              const EGLint*) {
    // A window that did not come from wl_egl_window_create still gets a surface; the mismatch
    // shows only as a suffix in the log.
    log(std::string("eglCreateWindowSurface") +
        (w == reinterpret_cast<wl_egl_window*>(&window_tag) ? "" : " foreign window"));
    return &surface_tag;
}
EGLBoolean EGLAPIENTRY eglDestroySurface(EGLDisplay, EGLSurface) {
    log("eglDestroySurface");
    return EGL_TRUE;
}
EGLBoolean EGLAPIENTRY eglMakeCurrent(EGLDisplay, EGLSurface draw, EGLSurface read,
                                      EGLContext ctx) {
    // Releasing the context has its own log entry and succeeds even when fail_make_current is set,
    // so teardown can be followed after a failed bind.
    if (!draw && !read && !ctx) {
        log("eglMakeCurrent none");
        return EGL_TRUE;
    }
    log("eglMakeCurrent");
    return g().fail_make_current ? EGL_FALSE : EGL_TRUE;
}
EGLBoolean EGLAPIENTRY eglSwapBuffers(EGLDisplay, EGLSurface) {
    log("eglSwapBuffers");
    // Counted before the failure check, so swaps includes failed ones. A failed swap sends no
    // surface commit.
    ++g().swaps;
    if (g().fail_swap) return EGL_FALSE;
    // A driver commits the surface at the swap; the compositor sees it in order.
    panewick::wayland::send(reinterpret_cast<wl_proxy*>(g().surface),
                            panewick::wayland::protocol::op::surface_commit);
    return EGL_TRUE;
}
EGLBoolean EGLAPIENTRY eglSwapInterval(EGLDisplay, EGLint interval) {
    log("eglSwapInterval " + num(interval));
    return EGL_TRUE;
}
// Stays EGL_SUCCESS even after a call that was set to fail; those failures show only in the return
// values.
EGLint EGLAPIENTRY eglGetError() { return EGL_SUCCESS; }
EGLBoolean EGLAPIENTRY eglGetConfigAttrib(EGLDisplay, EGLConfig config, EGLint attribute,
                                          EGLint* value) {
    const auto i = static_cast<std::size_t>(static_cast<char*>(config) - config_tags.data());
    // Only the alpha size can be queried. An index past config_alphas fails and leaves the output
    // untouched.
    if (attribute != EGL_ALPHA_SIZE || i >= g().config_alphas.size()) return EGL_FALSE;
    *value = g().config_alphas[i];
    return EGL_TRUE;
}
__eglMustCastToProperFunctionPointerType EGLAPIENTRY eglGetProcAddress(const char* name) {
    const std::string n = name;
    // The same set hides names from find_symbol, so one entry removes a function from both lookup
    // routes.
    if (g().missing_symbols.count(n)) return nullptr;
    if (n == "eglGetPlatformDisplay")
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&get_platform_display);
    if (n == "eglGetPlatformDisplayEXT")
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&get_platform_display_ext);
    return nullptr;
}

// GLES 2
const GLubyte* GL_APIENTRY glGetString(GLenum name) {
    const std::string* s = name == GL_RENDERER ? &g().renderer
                           : name == GL_EXTENSIONS ? &g().extensions
                                                   : nullptr;
    // The pointer leads into the Gpu's own string, so it holds only while the Gpu lives and that
    // string is unchanged.
    return s ? reinterpret_cast<const GLubyte*>(s->c_str()) : nullptr;
}
// Reading the error clears it, as in GL: after a failed upload the first call returns
// GL_OUT_OF_MEMORY and the next GL_NO_ERROR.
GLenum GL_APIENTRY glGetError() { return std::exchange(pending_error, GL_NO_ERROR); }
void GL_APIENTRY glGetIntegerv(GLenum name, GLint* v) {
    if (name == GL_MAX_TEXTURE_SIZE) *v = g().max_texture_size;
}
void GL_APIENTRY glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    log("glViewport " + num(x) + " " + num(y) + " " + num(w) + " " + num(h));
    g().viewport = {x, y, w, h};
}
void GL_APIENTRY glClearColor(GLfloat r, GLfloat gr, GLfloat b, GLfloat a) {
    g().clear_colour = {r, gr, b, a};
}
void GL_APIENTRY glClear(GLbitfield mask) { log("glClear " + num(mask)); }
void GL_APIENTRY glPixelStorei(GLenum p, GLint v) { log("glPixelStorei " + num(p) + " " + num(v)); }
void GL_APIENTRY glGenTextures(GLsizei n, GLuint* t) {
    log("glGenTextures " + num(n));
    *t = TEXTURE;
}
void GL_APIENTRY glDeleteTextures(GLsizei n, const GLuint* t) {
    log("glDeleteTextures " + num(n) + " " + num(*t));
}
void GL_APIENTRY glBindTexture(GLenum target, GLuint t) {
    log("glBindTexture " + num(target) + " " + num(t));
}
void GL_APIENTRY glTexParameteri(GLenum target, GLenum p, GLint v) {
    log("glTexParameteri " + num(target) + " " + num(p) + " " + num(v));
}
// Shared by both upload calls. Reads w * h tightly packed 32-bit pixels, so a 4 by 3 upload copies
// 12 values; pixels must point to that many. The source address is kept beside the copy so that it
// can be compared with the caller's buffer. With fail_upload set the data is still recorded, and
// the error waits for the next glGetError.
void record_upload(GLsizei w, GLsizei h, const void* pixels) {
    g().last_upload_source = pixels;
    const auto* p = static_cast<const std::uint32_t*>(pixels);
    g().last_upload.assign(p, p + std::size_t(w) * std::size_t(h));
    if (g().fail_upload) pending_error = GL_OUT_OF_MEMORY;
}
void GL_APIENTRY glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h,
                              GLint border, GLenum format, GLenum type, const void* pixels) {
    log("glTexImage2D " + num(target) + " " + num(level) + " " + num(internal) + " " + num(w) +
        " " + num(h) + " " + num(border) + " " + num(format) + " " + num(type));
    ++g().tex_images;
    record_upload(w, h, pixels);
}
void GL_APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w,
                                 GLsizei h, GLenum format, GLenum type, const void* pixels) {
    log("glTexSubImage2D " + num(target) + " " + num(level) + " " + num(x) + " " + num(y) + " " +
        num(w) + " " + num(h) + " " + num(format) + " " + num(type));
    ++g().tex_sub_images;
    record_upload(w, h, pixels);
}
GLuint GL_APIENTRY glCreateShader(GLenum kind) {
    log("glCreateShader " + num(kind));
    return kind == GL_VERTEX_SHADER ? VERTEX : FRAGMENT;
}
void GL_APIENTRY glDeleteShader(GLuint s) { log("glDeleteShader " + num(s)); }
void GL_APIENTRY glShaderSource(GLuint, GLsizei n, const GLchar* const* text, const GLint* len) {
    // The source is read as one zero-terminated string, so several pieces or explicit lengths stop
    // the run instead of being misread.
    if (n != 1 || len) std::abort();
    g().shader_sources.emplace_back(text[0]);
}
void GL_APIENTRY glCompileShader(GLuint s) { log("glCompileShader " + num(s)); }
void GL_APIENTRY glGetShaderiv(GLuint s, GLenum p, GLint* v) {
    if (p != GL_COMPILE_STATUS) return;
    const bool fail = s == VERTEX ? g().fail_vertex_compile : g().fail_fragment_compile;
    *v = fail ? GL_FALSE : GL_TRUE;
}
void GL_APIENTRY glGetShaderInfoLog(GLuint, GLsizei size, GLsizei* n, GLchar* out) {
    const std::string text = "0:1(1): error: syntax error";
    // Leaves room for the terminator, so size must be at least 1. The message has 27 characters: a
    // buffer of 10 gets the first 9 plus the zero, and the reported length is 9, without the
    // terminator.
    const auto k = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(out, text.data(), k);
    out[k] = 0;
    *n = static_cast<GLsizei>(k);
}
GLuint GL_APIENTRY glCreateProgram() {
    log("glCreateProgram");
    return PROGRAM;
}
void GL_APIENTRY glDeleteProgram(GLuint p) { log("glDeleteProgram " + num(p)); }
void GL_APIENTRY glAttachShader(GLuint p, GLuint s) {
    log("glAttachShader " + num(p) + " " + num(s));
}
void GL_APIENTRY glLinkProgram(GLuint p) { log("glLinkProgram " + num(p)); }
void GL_APIENTRY glGetProgramiv(GLuint, GLenum p, GLint* v) {
    if (p == GL_LINK_STATUS) *v = g().fail_link ? GL_FALSE : GL_TRUE;
}
void GL_APIENTRY glUseProgram(GLuint p) { log("glUseProgram " + num(p)); }
GLint GL_APIENTRY glGetAttribLocation(GLuint, const GLchar* name) {
    const std::string n = name;
    // Checked first, so naming "a_pos" or "a_uv" in missing_attribute makes that one look absent,
    // with the same -1 as an unknown name.
    if (n == g().missing_attribute) return -1;
    return n == "a_pos" ? POS : n == "a_uv" ? UV : -1;
}
GLint GL_APIENTRY glGetUniformLocation(GLuint, const GLchar* name) {
    return std::string(name) == "u_tex" ? SAMPLER : -1;
}
void GL_APIENTRY glUniform1i(GLint loc, GLint v) { log("glUniform1i " + num(loc) + " " + num(v)); }
void GL_APIENTRY glEnableVertexAttribArray(GLuint i) { log("glEnableVertexAttribArray " + num(i)); }
void GL_APIENTRY glVertexAttribPointer(GLuint i, GLint size, GLenum type, GLboolean norm,
                                       GLsizei stride, const void* p) {
    log("glVertexAttribPointer " + num(i) + " " + num(size) + " " + num(type) + " " + num(norm) +
        " " + num(stride));
    // The address is left out of the log because it differs between runs; it is kept for the draw
    // instead.
    if (i < 2) attrib_pointers[i] = p;
}
void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    log("glDrawArrays " + num(mode) + " " + num(first) + " " + num(count));
    // The position pointer is the start of the vertex list; uv follows 8 bytes in.
    const auto* v = static_cast<const float*>(attrib_pointers[POS]);
    // Two floats are 8 bytes, so this insists on interleaved x, y, u, v starting at the position
    // pointer.
    if (static_cast<const void*>(v + 2) != attrib_pointers[UV]) std::abort();
    // Copies 24 floats whatever count says: six vertices of four floats, which is two triangles.
    std::copy(v, v + 24, g().drawn.begin());
}

}  // namespace fk

namespace {

using Table = std::map<std::string, void*>;

// Fills the local table t with one fake per name. The cast to void* would hide a wrong signature,
// so the assertion first compares the fake's type with the declaration in the real header. The
// real function appears only inside decltype, so it need not be linked.
#define FAKE_ENTRY(name)                                                           \
    static_assert(std::is_same_v<decltype(&fk::name), decltype(&::name)>, #name); \
    t[#name] = reinterpret_cast<void*>(&fk::name);

// Maps a library handle to its symbols. Each table is built once, on the first call, from the
// function lists the protocol headers supply, so a name added to a list needs a fake here before
// this compiles.
const Table& table_of(const void* handle) {
    static const Table wl = [] {
        Table t;
        PANEWICK_WAYLAND_EGL_FUNCTIONS(FAKE_ENTRY)
        return t;
    }();
    static const Table egl = [] {
        Table t;
        PANEWICK_EGL_FUNCTIONS(FAKE_ENTRY)
        return t;
    }();
    static const Table gles = [] {
        Table t;
        PANEWICK_GLES_FUNCTIONS(FAKE_ENTRY)
        return t;
    }();
    if (handle == &wayland_egl_tag) return wl;
    if (handle == &egl_tag) return egl;
    if (handle == &gles_tag) return gles;
    std::abort();
}
#undef FAKE_ENTRY

// Any handle other than the first two is reported as the GLES file, so pass only handles that
// open_library returned.
const char* file_of(const void* handle) {
    if (handle == &wayland_egl_tag) return panewick::wayland::WAYLAND_EGL_FILE;
    if (handle == &egl_tag) return panewick::wayland::EGL_FILE;
    return panewick::wayland::GLES_FILE;
}

// Both a library listed in missing_libraries and an unknown file name give null, but with
// different log entries. Only successful opens are counted.
void* open_library(const char* file) {
    const std::string f = file;
    if (g().missing_libraries.count(f)) {
        log("open " + f + " missing");
        return nullptr;
    }
    void* h = f == panewick::wayland::WAYLAND_EGL_FILE ? &wayland_egl_tag
              : f == panewick::wayland::EGL_FILE       ? &egl_tag
              : f == panewick::wayland::GLES_FILE      ? &gles_tag
                                                       : nullptr;
    log("open " + f + (h ? "" : " unknown"));
    if (h) {
        // open_libraries falls again on close while opens does not: three opens followed by three
        // closes leave 0 and 3, which separates a leak from a library never opened.
        ++g().open_libraries;
        ++g().opens;
    }
    return h;
}

// Lookups are not logged. A name absent from the table gives null, but a handle from elsewhere
// aborts in table_of.
void* find_symbol(void* handle, const char* name) {
    if (g().missing_symbols.count(name)) return nullptr;
    const Table& t = table_of(handle);
    auto it = t.find(name);
    return it == t.end() ? nullptr : it->second;
}

void close_library(void* handle) {
    log(std::string("close ") + file_of(handle));
    --g().open_libraries;
}

// Holds no state of its own; each call looks up the Gpu alive at that moment. Closing a library
// after the Gpu is gone therefore aborts, so the Gpu must outlive whatever uses the loader.
const panewick::wayland::GlLoader LOADER{open_library, find_symbol, close_library};

}  // namespace

// A loader for which every library is absent. It touches no Gpu, so it works without one.
const panewick::wayland::GlLoader& no_gpu_loader() {
    static const panewick::wayland::GlLoader none{
        [](const char*) -> void* { return nullptr; },
        [](void*, const char*) -> void* { return nullptr; }, [](void*) {}};
    return none;
}

// Only one Gpu may exist at a time. The pending error lives outside the object, so it is reset
// here to keep an unread one from reaching the next Gpu.
Gpu::Gpu() {
    if (gpu) std::abort();
    gpu = this;
    pending_error = GL_NO_ERROR;
}

Gpu::~Gpu() { gpu = nullptr; }

const panewick::wayland::GlLoader& Gpu::loader() const { return LOADER; }

// Matches by prefix, so "eglMakeCurrent" also counts "eglMakeCurrent none"; add the arguments to
// narrow it.
int Gpu::count(const std::string& prefix) const {
    return static_cast<int>(std::count_if(log.begin(), log.end(),
                                          [&](const std::string& s) { return s.starts_with(prefix); }));
}

// Needs the whole entry, arguments included, and gives its first position or -1. Comparing two
// positions tells which call came first, once both are known to be present.
int Gpu::index_of(const std::string& entry) const {
    auto it = std::find(log.begin(), log.end(), entry);
    return it == log.end() ? -1 : static_cast<int>(it - log.begin());
}

}  // namespace fake
