// The GPU presentation path of the Wayland window: set-up, the frame step and teardown. Every
// failure is silent; the caller then shows the frame through shared memory.
#include "os/posix/wayland/gl_path.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <string_view>

#include "os/posix/wayland/protocol.hpp"
#include "os/posix/wayland/wayland_window.hpp"
#include "os/posix/wayland/wl_call.hpp"

namespace panewick::wayland {

// Positions arrive already in clip space, computed by draw_quad, so the shader passes them on
// unchanged.
const char* const VERTEX_SHADER =
    "attribute vec2 a_pos;\n"
    "attribute vec2 a_uv;\n"
    "varying highp vec2 v_uv;\n"
    "void main() {\n"
    "    v_uv = a_uv;\n"
    "    gl_Position = vec4(a_pos, 0.0, 1.0);\n"
    "}\n";

// Shared start of both fragment shaders. Without high precision, texture coordinates could round
// to a neighbouring texel on large frames, so compilation is made to fail and set-up ends there.
#define PANEWICK_FRAGMENT_HEAD                                                          \
    "#ifndef GL_FRAGMENT_PRECISION_HIGH\n"                                              \
    "#error panewick needs highp in the fragment language to sample texels exactly\n"  \
    "#endif\n"                                                                          \
    "precision highp float;\n"                                                          \
    "varying highp vec2 v_uv;\n"                                                        \
    "uniform sampler2D u_tex;\n"

const char* const FRAGMENT_SHADER_TRANSPARENT = PANEWICK_FRAGMENT_HEAD
    "void main() {\n"
    "    gl_FragColor = texture2D(u_tex, v_uv);\n"
    "}\n";

// Alpha is forced to 1 because the top byte of a frame's pixels need not be set in an opaque
// window.
const char* const FRAGMENT_SHADER_OPAQUE = PANEWICK_FRAGMENT_HEAD
    "void main() {\n"
    "    gl_FragColor = vec4(texture2D(u_tex, v_uv).rgb, 1.0);\n"
    "}\n";

#undef PANEWICK_FRAGMENT_HEAD

namespace {

void* system_open(const char* file) { return ::dlopen(file, RTLD_NOW | RTLD_LOCAL); }
void* system_symbol(void* library, const char* name) { return ::dlsym(library, name); }
void system_close(void* library) { ::dlclose(library); }

template <class F>
bool resolve(const GlLibrary& lib, const char* name, F& slot) {
    void* sym = lib.symbol(name);
    if (!sym) return false;
    slot = reinterpret_cast<F>(sym);
    return true;
}

using Unexpected = std::unexpected<std::string>;

// On success the caller owns the shader. On failure it is deleted here and the driver's log
// becomes the error text.
std::expected<GLuint, std::string> compile(const GlesApi& gl, GLenum kind, const char* text) {
    const GLuint shader = gl.glCreateShader(kind);
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    GLint ok = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    std::array<char, 1024> log{};
    GLsizei n = 0;
    gl.glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), &n, log.data());
    gl.glDeleteShader(shader);
    // The length is clamped to the array, whatever the driver reports.
    return Unexpected(std::string(log.data(), static_cast<std::size_t>(std::clamp<GLsizei>(n, 0, 1024))));
}

// Splits at white space and looks for a whole word.
bool has_word(std::string_view list, std::string_view word) {
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && std::isspace(static_cast<unsigned char>(list[i]))) ++i;
        std::size_t j = i;
        while (j < list.size() && !std::isspace(static_cast<unsigned char>(list[j]))) ++j;
        if (list.substr(i, j - i) == word) return true;
        i = j;
    }
    return false;
}

// glGetString may return null, for example without a current context; that becomes an empty text.
std::string_view gl_text(const GlesApi& gl, GLenum name) {
    const GLubyte* s = gl.glGetString(name);
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// Compares in lower case by substring, so "llvmpipe (LLVM ...)" matches. A CPU rasteriser gains
// nothing over copying through shared memory, so set-up refuses it.
bool software_renderer(std::string_view renderer) {
    std::string lower(renderer);
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    for (const char* soft : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer",
                             "mesa offscreen"})
        if (lower.find(soft) != std::string::npos) return true;
    return false;
}

// Limits a 64-bit edge to 32 bits. The sums in quad_rect are made in 64 bits, where an offset plus
// a frame size cannot overflow.
std::int32_t narrow(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

constexpr std::uint32_t FRAME_LIMIT = 0x80000000u;  // dimensions from here on cannot be GLsizei

}  // namespace

const GlLoader& system_gl_loader() {
    static const GlLoader loader{system_open, system_symbol, system_close};
    return loader;
}

// Any library already held is closed first. The loader is kept by address for symbol and close, so
// it must outlive this object.
bool GlLibrary::open(const GlLoader& loader, const char* file) {
    close();
    handle_ = loader.open(file);
    if (handle_) loader_ = &loader;
    return handle_ != nullptr;
}

void* GlLibrary::symbol(const char* name) const {
    return handle_ ? loader_->symbol(handle_, name) : nullptr;
}

void GlLibrary::close() {
    if (handle_) loader_->close(handle_);
    handle_ = nullptr;
    loader_ = nullptr;
}

// Casting a float outside the target's range is undefined in C++, so NaN and both ends are handled
// first. The upper test uses 2^31 because the largest int32 has no exact float.
std::int32_t saturating_i32(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Gives the frame's edges in window pixels, measured from the top left. They may lie outside the
// window when the frame is larger than it; GL clips the rest.
QuadRect quad_rect(FitMode mode, std::int32_t fw, std::int32_t fh, std::int32_t ww,
                   std::int32_t wh) {
    switch (mode) {
    case FitMode::Stretch: return {0, 0, ww, wh};
    case FitMode::Centre: {
        // Division rounds toward zero: a frame 8 wide in a window 5 wide gives left -1 and right
        // 7.
        const std::int64_t left = (std::int64_t{ww} - fw) / 2, top = (std::int64_t{wh} - fh) / 2;
        return {narrow(left), narrow(top), narrow(left + fw), narrow(top + fh)};
    }
    case FitMode::TopLeft: return {0, 0, fw, fh};
    case FitMode::AspectFit: {
        const float rf = static_cast<float>(fw) / static_cast<float>(fh);
        const float rw = static_cast<float>(ww) / static_cast<float>(wh);
        // A frame relatively wider than the window fills its width: 400x200 in 400x400 has ratios
        // 2 and 1, so the height is 400 / 2 = 200 and the rows run from 100 to 300. Otherwise the
        // height is filled and the width computed.
        if (rf > rw) {
            std::int64_t q = saturating_i32(static_cast<float>(ww) / rf);
            // A very flat frame still gets one row instead of vanishing.
            if (q < 2) q = 1;
            const std::int64_t top = (wh - q) / 2;
            return {0, narrow(top), ww, narrow(top + q)};
        }
        std::int64_t q = saturating_i32(static_cast<float>(wh) * rf);
        if (q < 2) q = 1;
        const std::int64_t left = (ww - q) / 2;
        return {narrow(left), 0, narrow(left + q), wh};
    }
    }
    return {0, 0, ww, wh};
}

bool GlContext::make_current() const {
    return egl.eglMakeCurrent(egl_display, egl_surface, egl_surface, egl_context) == EGL_TRUE;
}

// Sends the frame to the texture; the context must be current. Storage is allocated only when the
// size differs from the last upload, otherwise the pixels are replaced in place.
bool GlContext::upload(std::span<const std::uint32_t> frame, std::uint32_t width,
                       std::uint32_t height, std::uint32_t stride) {
    const std::uint32_t* source = frame.data();
    // GLES 2 has no row length setting for uploads, so padded rows are packed first. With width 3,
    // height 2 and stride 4, pixels 0 to 2 and 4 to 6 are copied.
    if (stride > width) {
        // The size check guarantees stride x height pixels, so every row is there.
        staging.clear();
        staging.reserve(std::size_t(width) * height);
        for (std::size_t r = 0; r < height; ++r) {
            const auto row = frame.subspan(r * stride, width);
            staging.insert(staging.end(), row.begin(), row.end());
        }
        source = staging.data();
    }
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    const auto w = static_cast<GLsizei>(width), h = static_cast<GLsizei>(height);
    if (texture_size == std::pair{w, h}) {
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA_EXT, GL_UNSIGNED_BYTE, source);
        return gl.glGetError() == GL_NO_ERROR;
    }
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, w, h, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, source);
    if (gl.glGetError() != GL_NO_ERROR) {
        // The state of the texture's storage is unknown after an error; size 0x0 keeps a later
        // upload of a real size from taking the in-place path.
        texture_size = {0, 0};
        return false;
    }
    texture_size = {w, h};
    return true;
}

// Converts window pixels to clip space, where x runs from -1 to 1 and y points up. In a window 800
// wide, edges 200 and 600 become -0.5 and 0.5. The window size must not be zero, as it is the
// divisor.
void GlContext::draw_quad(FitMode mode, std::int32_t fw, std::int32_t fh, std::int32_t ww,
                          std::int32_t wh) const {
    const QuadRect r = quad_rect(mode, fw, fh, ww, wh);
    const float fww = static_cast<float>(ww), fwh = static_cast<float>(wh);
    const float x0 = 2.0f * static_cast<float>(r.left) / fww - 1.0f;
    const float x1 = 2.0f * static_cast<float>(r.right) / fww - 1.0f;
    const float y_top = 1.0f - 2.0f * static_cast<float>(r.top) / fwh;
    const float y_bottom = 1.0f - 2.0f * static_cast<float>(r.bottom) / fwh;
    // Texture row 0, the frame's top row, at the top of the quad.
    const GLfloat vertices[24] = {
        x0, y_bottom, 0, 1, x1, y_bottom, 1, 1, x1, y_top, 1, 0,
        x0, y_bottom, 0, 1, x1, y_top,    1, 0, x0, y_top, 0, 0,
    };
    gl.glUseProgram(program);
    const auto pos = static_cast<GLuint>(pos_attrib), uv = static_cast<GLuint>(uv_attrib);
    // Each vertex is x, y, u, v, so vertices lie 16 bytes apart and u starts two floats in. No
    // buffer object is used: glDrawArrays reads the local array before it returns.
    gl.glVertexAttribPointer(pos, 2, GL_FLOAT, GL_FALSE, 16, vertices);
    gl.glEnableVertexAttribArray(pos);
    gl.glVertexAttribPointer(uv, 2, GL_FLOAT, GL_FALSE, 16, vertices + 2);
    gl.glEnableVertexAttribArray(uv);
    gl.glDrawArrays(GL_TRIANGLES, 0, 6);
}

// Releases everything in dependency order and resets each field, so it copes with a half-finished
// set-up and a second call does nothing more.
void GlContext::teardown() {
    // A display exists only once every entry point was resolved.
    if (egl_display != EGL_NO_DISPLAY) {
        // GL objects can be deleted only while their context is current. If that fails, they go
        // with the context.
        if (egl_context != EGL_NO_CONTEXT && egl_surface != EGL_NO_SURFACE && make_current()) {
            if (texture) gl.glDeleteTextures(1, &texture);
            if (program) gl.glDeleteProgram(program);
        }
        // A surface or context that is still current would outlive its destroy call, so both are
        // unbound first.
        egl.eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (egl_surface != EGL_NO_SURFACE) egl.eglDestroySurface(egl_display, egl_surface);
        if (egl_context != EGL_NO_CONTEXT) egl.eglDestroyContext(egl_display, egl_context);
        egl.eglTerminate(egl_display);
    }
    egl_display = EGL_NO_DISPLAY;
    egl_surface = EGL_NO_SURFACE;
    egl_context = EGL_NO_CONTEXT;
    texture = program = 0;
    texture_size = {0, 0};
    // The libraries close last, since the calls above run code inside them.
    egl_library.close();
    gles_library.close();
    // clear() would keep the memory; swapping with an empty vector gives it back.
    std::vector<std::uint32_t>().swap(staging);
}

WaylandGl::~WaylandGl() {
    // The EGL surface was made on egl_window, so it has to go before the window does.
    context.teardown();
    if (egl_window) wayland_egl.wl_egl_window_destroy(egl_window);
    egl_window = nullptr;
    wayland_egl_library.close();
}

// Works in stages: libraries and entry points, the EGL display, config, context and surface, then
// the shaders and the texture. The context is left current on success. An error carries a short
// reason.
std::expected<std::unique_ptr<WaylandGl>, std::string> WaylandGl::create(const Target& t) {
    const GlLoader& loader = t.loader ? *t.loader : system_gl_loader();
    // Whatever is made lives in `out`; an early return tears it down in reverse order.
    auto out = std::make_unique<WaylandGl>();
    WaylandGl& g = *out;
    if (!g.wayland_egl_library.open(loader, WAYLAND_EGL_FILE))
        return Unexpected(std::string("cannot open ") + WAYLAND_EGL_FILE);
#define PANEWICK_RESOLVE(lib, api, name) \
    if (!resolve(lib, #name, api.name)) return Unexpected("missing entry point " #name);
#define PANEWICK_RESOLVE_WL(name) PANEWICK_RESOLVE(g.wayland_egl_library, g.wayland_egl, name)
    PANEWICK_WAYLAND_EGL_FUNCTIONS(PANEWICK_RESOLVE_WL)
    g.egl_window = g.wayland_egl.wl_egl_window_create(t.surface, t.width, t.height);
    if (!g.egl_window) return Unexpected("wl_egl_window_create failed");

    GlContext& c = g.context;
    c.transparent = t.transparent;
    if (!c.egl_library.open(loader, EGL_FILE))
        return Unexpected(std::string("cannot open ") + EGL_FILE);
#define PANEWICK_RESOLVE_EGL(name) PANEWICK_RESOLVE(c.egl_library, c.egl, name)
    PANEWICK_EGL_FUNCTIONS(PANEWICK_RESOLVE_EGL)
    if (!c.gles_library.open(loader, GLES_FILE))
        return Unexpected(std::string("cannot open ") + GLES_FILE);
#define PANEWICK_RESOLVE_GLES(name) PANEWICK_RESOLVE(c.gles_library, c.gl, name)
    PANEWICK_GLES_FUNCTIONS(PANEWICK_RESOLVE_GLES)
#undef PANEWICK_RESOLVE_GLES
#undef PANEWICK_RESOLVE_EGL
#undef PANEWICK_RESOLVE_WL
#undef PANEWICK_RESOLVE
    const EglApi& egl = c.egl;
    const GlesApi& gl = c.gl;

    // Looked up at run time because EGL libraries before 1.5 lack the core function; the extension
    // version is tried next.
    if (auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYPROC>(
            egl.eglGetProcAddress("eglGetPlatformDisplay")))
        c.egl_display = get(EGL_PLATFORM_WAYLAND_KHR, t.display, nullptr);
    if (c.egl_display == EGL_NO_DISPLAY) {
        if (auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                egl.eglGetProcAddress("eglGetPlatformDisplayEXT")))
            c.egl_display = get(EGL_PLATFORM_WAYLAND_KHR, t.display, nullptr);
    }
    if (c.egl_display == EGL_NO_DISPLAY) return Unexpected("no EGL display");
    const EGLDisplay d = c.egl_display;
    if (egl.eglInitialize(d, nullptr, nullptr) != EGL_TRUE) return Unexpected("eglInitialize failed");
    egl.eglBindAPI(EGL_OPENGL_ES_API);

    const EGLint alpha = t.transparent ? 8 : 0;
    const EGLint attribs[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE,
                              EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                              EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, alpha, EGL_NONE};
    std::array<EGLConfig, 32> configs{};
    EGLint count = 0;
    if (egl.eglChooseConfig(d, attribs, configs.data(), static_cast<EGLint>(configs.size()),
                            &count) != EGL_TRUE ||
        count <= 0)
        return Unexpected("no matching EGL config");
    const auto found = static_cast<std::size_t>(std::min<EGLint>(count, 32));
    EGLConfig config = configs[0];
    // EGL treats the requested alpha size as a minimum, so an opaque request can also return
    // configs with alpha. The first exact match is taken: with sizes 8, 8, 0 and a wanted size of
    // 0, the third. Without a match the first config stays.
    for (std::size_t i = 0; i < found; ++i) {
        EGLint a = -1;
        if (egl.eglGetConfigAttrib(d, configs[i], EGL_ALPHA_SIZE, &a) == EGL_TRUE && a == alpha) {
            config = configs[i];
            break;
        }
    }

    const EGLint context_attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    c.egl_context = egl.eglCreateContext(d, config, EGL_NO_CONTEXT, context_attribs);
    if (c.egl_context == EGL_NO_CONTEXT) return Unexpected("eglCreateContext failed");
    c.egl_surface = egl.eglCreateWindowSurface(d, config, g.egl_window, nullptr);
    if (c.egl_surface == EGL_NO_SURFACE) return Unexpected("eglCreateWindowSurface failed");
    // The GL queries and object calls below need a current context.
    if (!c.make_current()) return Unexpected("eglMakeCurrent failed");

    if (!has_word(gl_text(gl, GL_EXTENSIONS), "GL_EXT_texture_format_BGRA8888"))
        return Unexpected("no GL_EXT_texture_format_BGRA8888");
    if (software_renderer(gl_text(gl, GL_RENDERER))) return Unexpected("software renderer");
    // Interval 0 keeps eglSwapBuffers from waiting for the compositor's next frame, which would
    // block the caller while the window is hidden.
    egl.eglSwapInterval(d, 0);

    auto vs = compile(gl, GL_VERTEX_SHADER, VERTEX_SHADER);
    if (!vs) return Unexpected(std::move(vs).error());
    auto fs = compile(gl, GL_FRAGMENT_SHADER,
                      t.transparent ? FRAGMENT_SHADER_TRANSPARENT : FRAGMENT_SHADER_OPAQUE);
    if (!fs) {
        gl.glDeleteShader(*vs);
        return Unexpected(std::move(fs).error());
    }
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, *vs);
    gl.glAttachShader(program, *fs);
    gl.glLinkProgram(program);
    // An attached shader is only marked here and lives on until the program is deleted.
    gl.glDeleteShader(*vs);
    gl.glDeleteShader(*fs);
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        // c.program is not set yet, so teardown would not know about this program.
        gl.glDeleteProgram(program);
        return Unexpected("program link failed");
    }
    c.program = program;

    gl.glUseProgram(program);
    c.pos_attrib = gl.glGetAttribLocation(program, "a_pos");
    if (c.pos_attrib < 0) return Unexpected("attribute a_pos not found");
    c.uv_attrib = gl.glGetAttribLocation(program, "a_uv");
    if (c.uv_attrib < 0) return Unexpected("attribute a_uv not found");
    // Texture unit 0 is the one active by default, where upload binds the texture. glUniform1i
    // acts on the program in use, hence glUseProgram above.
    gl.glUniform1i(gl.glGetUniformLocation(program, "u_tex"), 0);

    gl.glGenTextures(1, &c.texture);
    gl.glBindTexture(GL_TEXTURE_2D, c.texture);
    // GLES 2 samples textures with sides that are not powers of two as black unless they clamp to
    // the edge and use no mipmaps. The default settings do neither.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    GLint max_size = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    // 64 is the smallest limit that GLES 2 permits, so a failed query still leaves a usable value.
    c.max_texture_size = std::max<GLint>(max_size, 64);
    c.texture_size = {0, 0};
    return out;
}

void GlDeleter::operator()(WaylandGl* gl) const { std::default_delete<WaylandGl>()(gl); }

// Returns true when the GPU path has dealt with the frame. Off is final here, while Suspended
// waits for a frame that fits the remembered limit: with 4096, a side of 5000 is turned away and
// one of 4000 starts set-up again.
bool Window::try_present_gl(std::span<const std::uint32_t> frame, std::uint32_t fw,
                            std::uint32_t fh, std::uint32_t stride) {
    switch (gl_path) {
    case GlPath::Off: return false;
    case GlPath::Suspended: {
        const auto limit = static_cast<std::uint32_t>(gl_limit);
        if (fw > limit || fh > limit) return false;
        return set_up_gl(frame, fw, fh, stride);
    }
    case GlPath::Untried: return set_up_gl(frame, fw, fh, stride);
    case GlPath::Active: return gl_frame(frame, fw, fh, stride);
    }
    return false;
}

bool Window::set_up_gl(std::span<const std::uint32_t> frame, std::uint32_t fw, std::uint32_t fh,
                       std::uint32_t stride) {
    WaylandGl::Target target;
    target.loader = gl_loader;
    target.display = display->connection;
    target.surface = reinterpret_cast<wl_surface*>(display->surface);
    target.width = width;
    target.height = height;
    target.transparent = transparency;
    auto made = WaylandGl::create(target);
    if (!made) {
        gl_path = GlPath::Off;  // the reason stays internal
        return false;
    }
    // These are the sizes the EGL window was just created with, so gl_frame sees no resize on the
    // first frame.
    gl_presented = {width, height, frame_bytes};
    release_gl();
    // release() passes ownership to `gl`, whose deleter type differs from that of the pointer
    // returned by create.
    gl.reset(made->release());
    gl_path = GlPath::Active;
    return gl_frame(frame, fw, fh, stride);
}

// Shows one frame and reports whether that worked. Each false return first releases the GL state
// and leaves the path Suspended or Off.
bool Window::gl_frame(std::span<const std::uint32_t> frame, std::uint32_t fw, std::uint32_t fh,
                      std::uint32_t stride) {
    GlContext& c = gl->context;
    const std::array<std::int32_t, 3> now{width, height, frame_bytes};
    const bool resized = now != gl_presented;
    if (resized) gl->wayland_egl.wl_egl_window_resize(gl->egl_window, width, height, 0, 0);
    // eglSwapBuffers commits the surface, and a configure must be acknowledged before the commit
    // that answers it. The exchange clears the serial, so it is sent once.
    if (auto serial = std::exchange(display->state.configure_serial, std::nullopt))
        send(display->xdg_surface, protocol::op::xdg_surface_ack_configure, *serial);
    const bool empty = fw == 0 || fh == 0;
    // A stretched empty frame has neither pixels nor background to show, so the window keeps its
    // content. In the other modes an empty frame still clears to the background.
    if (!(empty && fit_mode == FitMode::Stretch)) {
        const auto max = static_cast<std::uint32_t>(c.max_texture_size);
        if (fw >= FRAME_LIMIT || fh >= FRAME_LIMIT || stride >= FRAME_LIMIT || fw > max ||
            fh > max) {
            // Saved before release_gl, which destroys the context that `c` refers to.
            gl_limit = c.max_texture_size;
            release_gl();
            gl_path = GlPath::Suspended;
            return false;
        }
        // A GL or EGL error ends GPU use for this window, unlike a frame that is merely too large.
        const auto fail = [&] {
            release_gl();
            gl_path = GlPath::Off;
            return false;
        };
        if (!c.make_current()) return fail();
        c.gl.glViewport(0, 0, width, height);
        const auto channel = [&](int shift) {
            return static_cast<float>((background >> shift) & 0xffu) / 255.0f;
        };
        // The background is laid out as 0xAARRGGBB: 0x00ff8000 gives red 1.0, green 128/255 or
        // about 0.5, and blue 0.
        c.gl.glClearColor(channel(16), channel(8), channel(0),
                          transparency ? channel(24) : 1.0f);
        c.gl.glClear(GL_COLOR_BUFFER_BIT);
        if (!empty) {
            if (!c.upload(frame, fw, fh, stride)) return fail();
            c.draw_quad(fit_mode, static_cast<std::int32_t>(fw), static_cast<std::int32_t>(fh),
                        width, height);
        }
        if (c.egl.eglSwapBuffers(c.egl_display, c.egl_surface) != EGL_TRUE) return fail();
    }
    // Recorded at the end, once the frame has gone through.
    if (resized) gl_presented = now;
    return true;
}

void Window::release_gl() { gl.reset(); }

}  // namespace panewick::wayland
