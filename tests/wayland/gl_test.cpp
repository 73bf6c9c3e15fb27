// The GPU presentation path driven by a stand-in GPU on the scripted compositor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "os/posix/wayland/gl_path.hpp"
#include "os/posix/wayland/wayland_window.hpp"
#include "wayland/env_guard.hpp"
#include "wayland/fake_compositor.hpp"
#include "wayland/fake_gpu.hpp"

namespace pw = panewick;
namespace wl = panewick::wayland;

namespace {

using wayland_test::EnvGuard;

// Opens a window on the scripted compositor and points its GPU loader at the fake. This works
// after opening because the path stays Untried until the first present. The window keeps the
// address of the loader and closes libraries through it when it is dropped, so the Gpu must
// outlive the window; callers declare compositor, Gpu and window in that order. A failed open is
// recorded here and gives null, so callers assert the result before using it.
std::unique_ptr<wl::Window> open_on(fake::Compositor& c, const fake::Gpu& gpu,
                                    pw::WindowConfig cfg = {}, std::size_t w = 64,
                                    std::size_t h = 48) {
    c.export_env();
    auto win = wl::Window::open("Vornakel", w, h, cfg);
    EXPECT_TRUE(win.has_value()) << (win ? "" : win.error().message);
    if (!win) return nullptr;
    (*win)->gl_loader = &gpu.loader();
    // The unique_ptr sits inside the result object and cannot be copied, so it is moved out.
    return std::move(*win);
}

std::vector<std::uint32_t> pixels(std::size_t n, std::uint32_t v) {
    return std::vector<std::uint32_t>(n, v);
}

// Presents a frame of its own size (stride = width) filled with `colour`.
void present(wl::Window& w, std::uint32_t fw, std::uint32_t fh, std::uint32_t colour = 0x00123456) {
    // The width is widened before the multiplication, and a frame without area still gets one
    // pixel: 0 x 48 gives max(0, 1) = 1, so the vector is never empty.
    const auto px = pixels(std::max<std::size_t>(std::size_t(fw) * fh, 1), colour);
    auto r = w.present(px, fw, fh, fw);
    // A failing ASSERT leaves only this helper, not the test that called it; the caller runs on
    // and its own checks decide.
    ASSERT_TRUE(r.has_value()) << r.error().message;
}

// The pixels of the last shared-memory frame the compositor got, after a roundtrip.
std::vector<std::uint32_t> shm_pixels(fake::Compositor& c, wl::Window& w) {
    // The roundtrip makes the compositor handle the requests already sent, so the record read next
    // includes the latest commit.
    EXPECT_TRUE(w.display->roundtrip());
    return c.record().last_pixels;
}

// A window of w x h whose GPU path is set up and showing frames, under a texture limit.
std::unique_ptr<wl::Window> active_on(fake::Compositor& c, fake::Gpu& gpu, int limit, std::uint32_t w,
                                      std::uint32_t h) {
    // The limit has to be in place before the first present, because set-up reads it there. The
    // window's own size is also the size of that first frame, so w and h must not exceed the limit
    // or the path would not end up Active.
    gpu.max_texture_size = limit;
    auto win = open_on(c, gpu, {}, w, h);
    if (!win) return nullptr;
    present(*win, w, h);
    EXPECT_EQ(win->gl_path, wl::GlPath::Active);
    return win;
}

// Counts the shared-memory buffers committed so far. It is meant for a before-and-after
// comparison: an unchanged count means the frames in between did not go through shared memory.
int shm_commits(fake::Compositor& c, wl::Window& w) {
    EXPECT_TRUE(w.display->roundtrip());
    return static_cast<int>(c.record().committed_buffers.size());
}

}  // namespace

// Walks one successful frame from the first library opened to the last one closed. The fake logs
// calls in the order they arrive, so positions in the log prove order, and object numbers such as
// 7, 11, 12 and 21 are the fake's own names.
TEST(GlPath, SetUpDrawsTheFrameThroughTheTexture) {
    EnvGuard guard;
    fake::Compositor c;
    fake::Gpu gpu;
    auto w = open_on(c, gpu);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->gl_path, wl::GlPath::Untried);
    // A baseline is taken instead of expecting zero, so buffers committed while the window opened
    // do not disturb the check.
    const int before = shm_commits(c, *w);
    present(*w, 64, 48, 0x00abcdef);
    EXPECT_EQ(w->gl_path, wl::GlPath::Active);
    ASSERT_TRUE(w->gl);
    EXPECT_EQ(shm_commits(c, *w), before) << "no shared-memory buffer while the GPU shows frames";
    EXPECT_EQ(gpu.swaps, 1);
    EXPECT_EQ(gpu.native_display, w->display->connection);
    EXPECT_EQ(gpu.surface, reinterpret_cast<wl_surface*>(w->display->surface));
    EXPECT_EQ(gpu.last_upload, pixels(64 * 48, 0x00abcdef));

    // The libraries open in their order, and the display comes from the core entry point.
    const std::vector<std::string> head(gpu.log.begin(), gpu.log.begin() + 6);
    // The native window is made before libEGL is even opened. A failure in a later library
    // therefore has something to destroy, which the set-up failure test checks by comparing create
    // and destroy counts.
    EXPECT_EQ(head, (std::vector<std::string>{"open libwayland-egl.so.1", "wl_egl_window_create 64 48",
                                              "open libEGL.so.1", "open libGLESv2.so.2",
                                              "eglGetPlatformDisplay 12760", "eglInitialize"}));
    // count matches by prefix, so the full EXT name is needed here; "eglGetPlatformDisplay" alone
    // would match both entry points.
    EXPECT_EQ(gpu.count("eglGetPlatformDisplayEXT"), 0);
    // index_of compares whole entries and gives -1 when there is none, so "at least 0" means the
    // call was made with exactly these arguments.
    EXPECT_GE(gpu.index_of("eglBindAPI 12448"), 0);
    EXPECT_GE(gpu.index_of("eglSwapInterval 0"), 0);
    EXPECT_GE(gpu.index_of("eglCreateContext 12440 2"), 0);
    EXPECT_GE(gpu.index_of("eglCreateWindowSurface"), 0);
    // An alpha size of 0 is only a minimum, so configs with alpha satisfy the request too and the
    // path has to pick among them itself. Alpha is the last pair in the list, which the
    // transparent window test relies on when it reads back().
    EXPECT_EQ(gpu.chosen_attribs,
              (std::vector<EGLint>{EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE,
                                   EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                   EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 0}));
    EXPECT_GE(gpu.index_of("eglChooseConfig 32"), 0);
    // Configs offered with alpha 8, then 0: an opaque window takes the second.
    EXPECT_NE(gpu.created_with, nullptr);
    EXPECT_EQ(w->gl->context.max_texture_size, 8192);
    EXPECT_EQ(gpu.shader_sources,
              (std::vector<std::string>{wl::VERTEX_SHADER, wl::FRAGMENT_SHADER_OPAQUE}));
    // Both shader objects go once the program is linked; the sampler is unit 0.
    EXPECT_LT(gpu.index_of("glLinkProgram 7"), gpu.index_of("glDeleteShader 11"));
    EXPECT_GE(gpu.index_of("glDeleteShader 12"), 0);
    EXPECT_GE(gpu.index_of("glUniform1i 3 0"), 0);
    for (const auto* p : {"glTexParameteri 3553 10242 33071", "glTexParameteri 3553 10243 33071",
                          "glTexParameteri 3553 10241 9728", "glTexParameteri 3553 10240 9728",
                          "glPixelStorei 3317 4"})
        EXPECT_GE(gpu.index_of(p), 0) << p;
    // The frame step: viewport, clear, full upload in BGRA, two triangles, swap.
    EXPECT_GE(gpu.index_of("glViewport 0 0 64 48"), 0);
    // The first upload has to specify the whole texture, since no storage of the right size exists
    // yet; later frames of the same size take the glTexSubImage2D route.
    EXPECT_GE(gpu.index_of("glTexImage2D 3553 0 32993 64 48 0 32993 5121"), 0);
    EXPECT_GE(gpu.index_of("glDrawArrays 4 0 6"), 0);
    EXPECT_EQ(gpu.log.back(), "eglSwapBuffers");
    // Six vertices of four floats each: x, y in clip space, then u, v. Clip space has y pointing
    // up while frame rows run down, so the bottom left corner (-1, -1) carries v = 1 and the first
    // row of the frame lands at the top.
    EXPECT_EQ(gpu.drawn, (std::array<float, 24>{-1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0,
                                                -1, -1, 0, 1, 1, 1, 1, 0, -1, 1, 0, 0}));

    // The window's drop tears it all down, libraries last.
    gpu.log.clear();
    w.reset();
    // The order matters. The context is made current first because the GL deletes need one, then
    // released before surface and context are destroyed. The native window goes after the EGL
    // surface built on it, but before libwayland-egl closes, since its destroy function lives in
    // that library.
    EXPECT_EQ(gpu.log, (std::vector<std::string>{
                           "eglMakeCurrent", "glDeleteTextures 1 21", "glDeleteProgram 7",
                           "eglMakeCurrent none", "eglDestroySurface", "eglDestroyContext",
                           "eglTerminate", "close libEGL.so.1", "close libGLESv2.so.2",
                           "wl_egl_window_destroy", "close libwayland-egl.so.1"}));
    EXPECT_EQ(gpu.open_libraries, 0);
}

TEST(GlPath, TransparentWindowKeepsAlpha) {
    EnvGuard guard;
    fake::Compositor c;
    fake::Gpu gpu;
    gpu.config_alphas = {0, 0, 8};
    pw::WindowConfig cfg;
    cfg.transparency = true;
    auto w = open_on(c, gpu, cfg);
    ASSERT_TRUE(w);
    w->background = 0x80ff4000;
    present(*w, 64, 48);
    ASSERT_EQ(w->gl_path, wl::GlPath::Active);
    // back() is the value of the alpha pair: a transparent window asks for 8 bits where an opaque
    // one asks for 0.
    EXPECT_EQ(gpu.chosen_attribs.back(), 8);
    EXPECT_EQ(gpu.shader_sources.at(1), wl::FRAGMENT_SHADER_TRANSPARENT);
    // The background is read as ARGB: 0x80 is alpha 128, 0xff red 255, 0x40 green 64 and 0x00
    // blue. Red stays at 1.0, so the colour is not multiplied by alpha.
    EXPECT_EQ(gpu.clear_colour, (std::array<float, 4>{1.0f, 64 / 255.0f, 0.0f, 128 / 255.0f}));

    fake::Compositor c2;
    gpu.log.clear();
    // The second window shares the Gpu with the first, which is still open, so clear_colour below
    // is that of whichever window drew last.
    auto opaque = open_on(c2, gpu);
    ASSERT_TRUE(opaque);
    opaque->background = 0x80ff4000;
    present(*opaque, 64, 48);
    // Same background as before, but an opaque window ignores its alpha byte and clears with 1.0.
    EXPECT_EQ(gpu.clear_colour, (std::array<float, 4>{1.0f, 64 / 255.0f, 0.0f, 1.0f}));
}

// Every set-up failure leaves the path off for good, silently, with every library closed again;
// the frame and all later ones go through shared memory.
TEST(GlPath, SetUpFailuresSwitchThePathOff) {
    // arrange changes the fake before the window opens. Lambdas without captures convert to the
    // plain function pointer, so the cases can sit in a constant table.
    struct Case {
        const char* name;
        void (*arrange)(fake::Gpu&);
    };
    // Renderer names are matched as part of the text and without regard to case, while the BGRA
    // extension must be a whole word in the list. The last case gets through all of set-up and
    // fails only at the first texture upload, yet must end the same way.
    const Case cases[] = {
        {"llvmpipe", [](fake::Gpu& g) { g.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)"; }},
        {"LLVMPIPE upper case", [](fake::Gpu& g) { g.renderer = "Mesa LLVMpipe"; }},
        {"softpipe", [](fake::Gpu& g) { g.renderer = "SoftPipe"; }},
        {"swiftshader", [](fake::Gpu& g) { g.renderer = "Google SwiftShader"; }},
        {"software rasterizer", [](fake::Gpu& g) { g.renderer = "Software Rasterizer"; }},
        {"mesa offscreen", [](fake::Gpu& g) { g.renderer = "Mesa OffScreen"; }},
        {"no BGRA extension", [](fake::Gpu& g) { g.extensions = "GL_OES_rgb8_rgba8"; }},
        {"BGRA only as part of a word",
         [](fake::Gpu& g) { g.extensions = "GL_EXT_texture_format_BGRA8888x GL_OES_x"; }},
        {"no extensions at all", [](fake::Gpu& g) { g.extensions = ""; }},
        {"no libwayland-egl", [](fake::Gpu& g) { g.missing_libraries = {"libwayland-egl.so.1"}; }},
        {"no libEGL", [](fake::Gpu& g) { g.missing_libraries = {"libEGL.so.1"}; }},
        {"no libGLESv2", [](fake::Gpu& g) { g.missing_libraries = {"libGLESv2.so.2"}; }},
        {"no wl_egl_window_resize", [](fake::Gpu& g) { g.missing_symbols = {"wl_egl_window_resize"}; }},
        {"no eglGetConfigAttrib", [](fake::Gpu& g) { g.missing_symbols = {"eglGetConfigAttrib"}; }},
        {"no eglGetProcAddress", [](fake::Gpu& g) { g.missing_symbols = {"eglGetProcAddress"}; }},
        {"no glDrawArrays", [](fake::Gpu& g) { g.missing_symbols = {"glDrawArrays"}; }},
        {"no display", [](fake::Gpu& g) { g.no_display = true; }},
        {"no platform display entry points",
         [](fake::Gpu& g) { g.missing_symbols = {"eglGetPlatformDisplay", "eglGetPlatformDisplayEXT"}; }},
        {"display does not initialise", [](fake::Gpu& g) { g.fail_initialize = true; }},
        {"no config", [](fake::Gpu& g) { g.config_alphas = {}; }},
        {"make-current fails", [](fake::Gpu& g) { g.fail_make_current = true; }},
        {"vertex shader fails", [](fake::Gpu& g) { g.fail_vertex_compile = true; }},
        {"fragment shader fails", [](fake::Gpu& g) { g.fail_fragment_compile = true; }},
        {"link fails", [](fake::Gpu& g) { g.fail_link = true; }},
        {"no a_pos", [](fake::Gpu& g) { g.missing_attribute = "a_pos"; }},
        {"no a_uv", [](fake::Gpu& g) { g.missing_attribute = "a_uv"; }},
        {"first full upload fails", [](fake::Gpu& g) { g.fail_upload = true; }},
    };
    EnvGuard guard;
    for (const auto& k : cases) {
        fake::Compositor c;
        fake::Gpu gpu;
        k.arrange(gpu);
        auto w = open_on(c, gpu);
        ASSERT_TRUE(w) << k.name;
        // Capturing starts after the window has opened, so only output from the two frames counts.
        // A failed ASSERT inside present leaves that helper alone, so both captures are still
        // ended below.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The first frame runs into the failure and must still succeed through shared memory; the
        // second would show up any new attempt. Their colours differ so the final check can tell
        // which one is on screen.
        present(*w, 64, 48, 0x00112233);
        present(*w, 64, 48, 0x00445566);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << k.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << k.name;
        EXPECT_EQ(w->gl_path, wl::GlPath::Off) << k.name;
        EXPECT_FALSE(w->gl) << k.name;
        EXPECT_EQ(gpu.open_libraries, 0) << k.name;
        EXPECT_EQ(gpu.swaps, 0) << k.name;
        // A full set-up opens three libraries and a case with a missing one opens fewer, hence an
        // upper bound.
        EXPECT_LE(gpu.opens, 3) << k.name << ": set-up ran only once";
        // This is the exact check for a single attempt. The fake logs the attempt even when the
        // library does not open, as the case without libwayland-egl must give 1 as well.
        EXPECT_EQ(gpu.count("open libwayland-egl"), 1) << k.name;
        // Comparing counts instead of expecting 1 also covers cases that stop before the window or
        // display exists, where both sides are 0.
        EXPECT_EQ(gpu.count("wl_egl_window_create"), gpu.count("wl_egl_window_destroy")) << k.name;
        EXPECT_EQ(gpu.count("eglInitialize"), gpu.count("eglTerminate")) << k.name;
        // A missing library or entry point stops before any EGL call.
        const bool not_loaded = !gpu.missing_libraries.empty() ||
                                (gpu.missing_symbols.size() == 1 &&
                                 !gpu.missing_symbols.begin()->starts_with("eglGetPlatform"));
        // The platform display entry points are exempt because the path can do without one of them
        // and finds out only when it asks for a display; that case also lists two symbols, so the
        // size test already leaves it out.
        if (not_loaded) {
            // The prefix does not match "wl_egl_window_create" or "open libEGL.so.1", which may
            // already be in the log when loading stops.
            EXPECT_EQ(gpu.count("egl"), 0) << k.name;
        }
        const auto shown = shm_pixels(c, *w);
        // Asserted, because shown[0] below would read past the end of an empty frame.
        ASSERT_EQ(shown.size(), 64u * 48u) << k.name;
        EXPECT_EQ(shown[0], 0x00445566u) << k.name;
    }
}

TEST(GlPath, ShaderFailureDeletesWhatWasMade) {
    EnvGuard guard;
    {
        fake::Compositor c;
        fake::Gpu gpu;
        gpu.fail_fragment_compile = true;
        auto w = open_on(c, gpu);
        ASSERT_TRUE(w);
        present(*w, 64, 48);
        // The vertex shader 11 compiled and the fragment shader 12 did not; both objects exist by
        // then, so both must be deleted, and no program is created.
        EXPECT_EQ(gpu.count("glDeleteShader 11"), 1);
        EXPECT_EQ(gpu.count("glDeleteShader 12"), 1);
        EXPECT_EQ(gpu.count("glCreateProgram"), 0);
    }
    {
        fake::Compositor c;
        fake::Gpu gpu;
        gpu.fail_link = true;
        auto w = open_on(c, gpu);
        ASSERT_TRUE(w);
        present(*w, 64, 48);
        EXPECT_EQ(gpu.count("glDeleteProgram 7"), 1);
        // Linking comes before the texture is made, so there is no texture to delete.
        EXPECT_EQ(gpu.count("glDeleteTextures"), 0);
    }
}

TEST(GlPath, ExtensionPlatformDisplayServesWhenTheCoreOneGivesNone) {
    EnvGuard guard;
    // The extension entry point has to serve in both situations: the core one exists but gives no
    // display, or it cannot be found at all.
    for (bool core_missing : {false, true}) {
        fake::Compositor c;
        fake::Gpu gpu;
        if (core_missing) gpu.missing_symbols = {"eglGetPlatformDisplay"};
        else gpu.core_display_fails = true;
        auto w = open_on(c, gpu);
        ASSERT_TRUE(w);
        present(*w, 64, 48);
        EXPECT_EQ(w->gl_path, wl::GlPath::Active) << core_missing;
        EXPECT_EQ(gpu.count("eglGetPlatformDisplayEXT 12760"), 1) << core_missing;
    }
}

TEST(GlPath, SoftwareOnlyNeverLoadsTheLibraries) {
    EnvGuard guard;
    fake::Compositor c;
    fake::Gpu gpu;
    pw::WindowConfig cfg;
    cfg.software_only = true;
    auto w = open_on(c, gpu, cfg);
    ASSERT_TRUE(w);
    // The path is Off straight after opening, not Untried, so the first present has no reason to
    // touch the loader and the fake's log stays empty.
    EXPECT_EQ(w->gl_path, wl::GlPath::Off);
    present(*w, 64, 48, 0x00010203);
    EXPECT_TRUE(gpu.log.empty());
    EXPECT_EQ(shm_pixels(c, *w).at(0), 0x00010203u);
}

TEST(GlPath, FrameStepFailuresSwitchThePathOff) {
    struct Case {
        const char* name;
        // A pointer to member lets one loop body turn on a different failure flag in each case.
        bool fake::Gpu::*flag;
    };
    const Case cases[] = {{"make-current", &fake::Gpu::fail_make_current},
                          {"upload", &fake::Gpu::fail_upload},
                          {"swap", &fake::Gpu::fail_swap}};
    EnvGuard guard;
    for (const auto& k : cases) {
        fake::Compositor c;
        fake::Gpu gpu;
        auto w = open_on(c, gpu);
        ASSERT_TRUE(w);
        present(*w, 64, 48);
        ASSERT_EQ(w->gl_path, wl::GlPath::Active) << k.name;
        // The flag is raised only after a good frame, since raising it earlier would test set-up
        // instead. The expression reads as gpu.*(k.flag), because the dot binds tighter.
        gpu.*k.flag = true;
        // This frame has the size of the previous one, so the upload case fails in the in-place
        // texture update and not in a full upload.
        present(*w, 64, 48, 0x00778899);
        EXPECT_EQ(w->gl_path, wl::GlPath::Off) << k.name;
        EXPECT_EQ(gpu.open_libraries, 0) << k.name;
        EXPECT_EQ(shm_pixels(c, *w).at(0), 0x00778899u) << k.name << ": this frame through shm";
        // With the flag down the fake GPU would work again, so an unchanged number of opens proves
        // that the path is not retried.
        gpu.*k.flag = false;
        const int opens = gpu.opens;
        present(*w, 64, 48, 0x00aabbcc);
        EXPECT_EQ(gpu.opens, opens) << k.name << ": off for good";
        EXPECT_EQ(shm_pixels(c, *w).at(0), 0x00aabbccu) << k.name;
    }
}

TEST(GlPath, FrameAboveTheTextureLimitSuspendsThePath) {
    EnvGuard guard;
    fake::Compositor c;
    fake::Gpu gpu;
    auto w = active_on(c, gpu, 4096, 1280, 720);
    ASSERT_TRUE(w);
    // The width 5000 is above 4096. Unlike a failure this only suspends the path, and the limit is
    // kept in gl_limit because the context that held it is released.
    present(*w, 5000, 800, 0x00ff0000);
    EXPECT_EQ(w->gl_path, wl::GlPath::Suspended);
    EXPECT_EQ(w->gl_limit, 4096);
    EXPECT_FALSE(w->gl);
    EXPECT_EQ(gpu.open_libraries, 0);
    EXPECT_EQ(shm_pixels(c, *w).at(0), 0x00ff0000u);
    // Still too large: no set-up is tried.
    const int opens = gpu.opens;
    // The height is one past the limit. The remembered value is enough to decide this, so no
    // library is opened just to ask the driver again.
    present(*w, 800, 4097, 0x0000ff00);
    EXPECT_EQ(gpu.opens, opens);
    EXPECT_EQ(w->gl_path, wl::GlPath::Suspended);
    // Small enough again: set up afresh, shown through the GPU.
    gpu.log.clear();
    present(*w, 1280, 720, 0x000000ff);
    EXPECT_EQ(w->gl_path, wl::GlPath::Active);
    EXPECT_EQ(gpu.open_libraries, 3);
    // The log was cleared before this frame, and the new context starts without a texture, so
    // exactly one full upload is expected.
    EXPECT_EQ(gpu.count("glTexImage2D"), 1);
    EXPECT_EQ(gpu.last_upload.at(0), 0x000000ffu);
    // The limit is the driver's, raised to at least 64.
    fake::Compositor c2;
    fake::Gpu* same = &gpu;
    same->max_texture_size = 16;
    auto w2 = open_on(c2, gpu);
    ASSERT_TRUE(w2);
    // The reported 16 becomes max(16, 64) = 64, and the 64 pixel wide frame just fits, so the path
    // comes up.
    present(*w2, 64, 48);
    ASSERT_TRUE(w2->gl);
    EXPECT_EQ(w2->gl->context.max_texture_size, 64);
}

// Either side past the texture limit suspends an active path; a side at the limit does not.
TEST(GlPath, EitherSidePastTheLimitSuspends) {
    EnvGuard guard;
    const struct {
        std::uint32_t fw, fh;
        wl::GlPath want;
    } cases[] = {
        {256, 100, wl::GlPath::Active},
        {100, 256, wl::GlPath::Active},
        {257, 100, wl::GlPath::Suspended},
        {100, 257, wl::GlPath::Suspended},
    };
    for (const auto& k : cases) {
        fake::Compositor c;
        fake::Gpu gpu;
        // The window stays at 64 x 48 in all cases, so it is the size of the frame and not of the
        // window that is held against the limit of 256.
        auto w = active_on(c, gpu, 256, 64, 48);
        ASSERT_TRUE(w);
        present(*w, k.fw, k.fh, 0x00ff0000);
        EXPECT_EQ(w->gl_path, k.want) << k.fw << "x" << k.fh;
        EXPECT_EQ(static_cast<bool>(w->gl), k.want == wl::GlPath::Active) << k.fw << "x" << k.fh;
        if (k.want == wl::GlPath::Active) {
            EXPECT_EQ(gpu.last_upload, pixels(std::size_t{k.fw} * k.fh, 0x00ff0000)) << k.fw << "x" << k.fh;
        } else {
            EXPECT_EQ(shm_pixels(c, *w).at(0), 0x00ff0000u) << k.fw << "x" << k.fh;
        }
    }
}

TEST(GlPath, EmptyFrame) {
    EnvGuard guard;
    for (pw::FitMode mode : {pw::FitMode::Stretch, pw::FitMode::Centre}) {
        fake::Compositor c;
        fake::Gpu gpu;
        pw::WindowConfig cfg;
        cfg.fit_mode = mode;
        auto w = open_on(c, gpu, cfg);
        ASSERT_TRUE(w);
        const std::vector<std::uint32_t> px(1, 0);
        // A frame of zero width is accepted and still sets the path up, but nothing is uploaded or
        // drawn in either mode.
        ASSERT_TRUE(w->present(px, 0, 48, 0).has_value());
        EXPECT_EQ(w->gl_path, wl::GlPath::Active);
        EXPECT_EQ(gpu.count("glTexImage2D"), 0);
        EXPECT_EQ(gpu.count("glDrawArrays"), 0);
        // With Stretch the empty frame has no visible effect: no clear and no swap. With Centre
        // the window is cleared and swapped, which shows the bare background.
        if (mode == pw::FitMode::Stretch) {
            EXPECT_EQ(gpu.swaps, 0);
            EXPECT_EQ(gpu.count("glClear"), 0);
        } else {
            EXPECT_EQ(gpu.swaps, 1);
            EXPECT_EQ(gpu.count("glClear 16384"), 1);
        }
    }
}

TEST(GlPath, QuadPlacement) {
    struct Case {
        const char* name;
        pw::FitMode mode;
        std::int32_t fw, fh, ww, wh;
        // The rectangle holds edges in window pixels, left, top, right, bottom, and not a width
        // and height.
        wl::QuadRect want;
    };
    // For 640 x 480 in 1280 x 720 the scale is min(2, 1.5) = 1.5, giving 960 x 720 with (1280 -
    // 960) / 2 = 160 on each side, so the edges are 160 and 1120. The 10000 x 1 sliver scales to
    // 100 x 0.01; its height is raised to 1 and its top is 49.5 cut to 49. An 11 wide frame
    // centred in 10 starts at -1 / 2 = 0, where rounding down would give -1.
    const Case cases[] = {
        {"stretch", pw::FitMode::Stretch, 640, 480, 1280, 720, {0, 0, 1280, 720}},
        {"aspect, wider window", pw::FitMode::AspectFit, 640, 480, 1280, 720, {160, 0, 1120, 720}},
        {"aspect, taller window", pw::FitMode::AspectFit, 1280, 720, 640, 480, {0, 60, 640, 420}},
        {"aspect, same ratio", pw::FitMode::AspectFit, 320, 240, 640, 480, {0, 0, 640, 480}},
        {"aspect, sliver raised to one", pw::FitMode::AspectFit, 10000, 1, 100, 100, {0, 49, 100, 50}},
        {"centre, larger frame", pw::FitMode::Centre, 1280, 720, 640, 480, {-320, -120, 960, 600}},
        {"centre, smaller frame", pw::FitMode::Centre, 3, 3, 10, 10, {3, 3, 6, 6}},
        {"centre, odd excess rounds toward zero", pw::FitMode::Centre, 11, 3, 10, 10, {0, 3, 11, 6}},
        {"top left", pw::FitMode::TopLeft, 100, 50, 640, 480, {0, 0, 100, 50}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(wl::quad_rect(k.mode, k.fw, k.fh, k.ww, k.wh), k.want) << k.name;
    // Converting a NaN or an out-of-range float to an integer with a plain cast is undefined in
    // C++, so both have fixed results here: 0 and the nearest limit.
    EXPECT_EQ(wl::saturating_i32(std::nanf("")), 0);
    // The largest float below 2^31: floats in this range are 128 apart, and 2147483648 - 128 =
    // 2147483520. It must pass through without being clamped.
    EXPECT_EQ(wl::saturating_i32(2147483520.0f), 2147483520);
    EXPECT_EQ(wl::saturating_i32(3e9f), 2147483647);
    EXPECT_EQ(wl::saturating_i32(-7.9f), -7);
}

TEST(GlPath, QuadInClipSpace) {
    EnvGuard guard;
    fake::Compositor c;
    fake::Gpu gpu;
    pw::WindowConfig cfg;
    cfg.fit_mode = pw::FitMode::AspectFit;
    auto w = open_on(c, gpu, cfg, 1280, 720);
    ASSERT_TRUE(w);
    present(*w, 640, 480);
    // (160, 0, 1120, 720) in a 1280 x 720 window.
    const float x0 = -0.75f, x1 = 0.75f;
    // The edges map to clip space as 160 / 1280 * 2 - 1 = -0.75 and 1120 / 1280 * 2 - 1 = 0.75.
    // The texture coordinates still run from 0 to 1, so the whole frame is shown.
    EXPECT_EQ(gpu.drawn, (std::array<float, 24>{x0, -1, 0, 1, x1, -1, 1, 1, x1, 1, 1, 0,
                                                x0, -1, 0, 1, x1, 1, 1, 0, x0, 1, 0, 0}));
    // Position and texture coordinate are two floats each in one interleaved list, so a vertex
    // takes 4 * 4 = 16 bytes.
    EXPECT_EQ(gpu.count("glVertexAttribPointer 0 2 5126 0 16"), 1);
    EXPECT_EQ(gpu.count("glVertexAttribPointer 1 2 5126 0 16"), 1);
}

TEST(GlPath, WideStrideIsPackedBeforeUpload) {
    EnvGuard guard;
    fake::Compositor c;
    fake::Gpu gpu;
    auto w = open_on(c, gpu, {}, 640, 480);
    ASSERT_TRUE(w);
    // Each row: 640 pixels of its row number, then 160 pixels that must never be uploaded.
    std::vector<std::uint32_t> px(800 * 480);
    // Using the row number as the pixel value makes a shifted or skewed row visible, and the
    // marker in the last 160 columns shows padding that slipped in.
    for (std::size_t r = 0; r < 480; ++r)
        for (std::size_t x = 0; x < 800; ++x) px[r * 800 + x] = x < 640 ? std::uint32_t(r) : 0xdeadbeef;
    ASSERT_TRUE(w->present(px, 640, 480, 800).has_value());
    ASSERT_EQ(w->gl_path, wl::GlPath::Active);
    ASSERT_EQ(gpu.last_upload.size(), 640u * 480u);
    // Core GLES 2 cannot skip padding at the end of a row, so the rows are first copied next to
    // each other into the staging buffer and uploaded from there.
    EXPECT_EQ(gpu.last_upload_source, w->gl->context.staging.data());
    // The result is collected in one flag, so a mistake gives one failure instead of up to 307200.
    // Index 640 is the first pixel of row 1, as 640 / 640 = 1.
    bool rows_right = true;
    for (std::size_t i = 0; i < gpu.last_upload.size(); ++i)
        rows_right = rows_right && gpu.last_upload[i] == i / 640;
    EXPECT_TRUE(rows_right);
    EXPECT_EQ(std::count(gpu.last_upload.begin(), gpu.last_upload.end(), 0xdeadbeefu), 0);
}

TEST(GlPath, SameSizeFramesUpdateTheTextureInPlace) {
    EnvGuard guard;
    fake::Compositor c;
    fake::Gpu gpu;
    auto w = open_on(c, gpu, {}, 320, 200);
    ASSERT_TRUE(w);
    std::vector<std::uint32_t> px(320 * 200);
    // Of the 100 frames the first specifies the texture and the other 99 update it, which is where
    // the counts below come from.
    for (std::uint32_t i = 0; i < 100; ++i) {
        std::fill(px.begin(), px.end(), i);
        ASSERT_TRUE(w->present(px, 320, 200, 320).has_value());
        // Straight from the caller's pixels: no staging copy.
        ASSERT_EQ(gpu.last_upload_source, px.data()) << i;
    }
    EXPECT_EQ(w->gl_path, wl::GlPath::Active);
    EXPECT_EQ(gpu.tex_images, 1);
    EXPECT_EQ(gpu.tex_sub_images, 99);
    EXPECT_EQ(gpu.count("glTexSubImage2D 3553 0 0 0 320 200 32993 5121"), 99);
    EXPECT_EQ(gpu.last_upload.at(0), 99u);
    // The stride equals the width, so the rows are already packed and the staging buffer is never
    // filled.
    EXPECT_TRUE(w->gl->context.staging.empty());
    // A new size specifies the texture again.
    present(*w, 100, 50);
    EXPECT_EQ(gpu.tex_images, 2);
    EXPECT_EQ(w->gl->context.texture_size, (std::pair<std::int32_t, std::int32_t>{100, 50}));
}

TEST(GlPath, ResizeFollowsAtTheNextFrameAndAcksBeforeTheSwap) {
    EnvGuard guard;
    fake::Compositor c;
    fake::Gpu gpu;
    auto w = open_on(c, gpu);
    ASSERT_TRUE(w);
    present(*w, 64, 48);
    ASSERT_EQ(w->gl_path, wl::GlPath::Active);
    EXPECT_EQ(gpu.count("wl_egl_window_resize"), 0);
    // The new size takes three steps: the compositor sends it, the roundtrip brings the event in,
    // and update applies it to the window. The GPU side follows only at the next present.
    c.run([](fake::Compositor& s) { s.configure(800, 600); });
    ASSERT_TRUE(w->display->roundtrip());
    w->update();
    ASSERT_EQ(w->width, 800);
    // Copied now, because the next present acknowledges the configure and clears the serial.
    const auto serial = w->display->state.configure_serial;
    ASSERT_TRUE(serial.has_value());
    // Remembers where the compositor's log stands, so commits and acks from opening and from the
    // first frame are left out.
    const std::size_t log_from = c.record().log.size();
    present(*w, 64, 48);
    present(*w, 64, 48);
    // Two frames follow the configure but only the first finds a changed size, so the native
    // window is resized once.
    EXPECT_EQ(gpu.count("wl_egl_window_resize"), 1);
    EXPECT_EQ(gpu.count("wl_egl_window_resize 800 600 0 0"), 1);
    // The viewport follows the window's 800 x 600, although the frames are still 64 x 48.
    EXPECT_GE(gpu.index_of("glViewport 0 0 800 600"), 0);
    EXPECT_FALSE(w->display->state.configure_serial.has_value());
    ASSERT_TRUE(w->display->roundtrip());
    const auto log = c.record().log;
    std::vector<std::string> after;
    for (std::size_t i = log_from; i < log.size(); ++i)
        if (log[i].starts_with("ack") || log[i] == "commit") after.push_back(log[i]);
    // In the xdg-shell protocol an ack applies to the commit after it, and here the swap makes the
    // commit. An ack sent after the swap would leave the first frame of the new size
    // unacknowledged. The second frame has nothing pending and only commits.
    EXPECT_EQ(after, (std::vector<std::string>{"ack " + std::to_string(*serial), "commit", "commit"}));
}
