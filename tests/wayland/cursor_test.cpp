// Pointer themes: the Xcursor file reader, the theme search and loading on first use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "core/bytes.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/xcursor.hpp"
#include "os/posix/wayland/wayland_window.hpp"
#include "wayland/env_guard.hpp"
#include "wayland/fake_compositor.hpp"

namespace wl = panewick::wayland;
using vornakel::fixtures::TempDir;
using vornakel::fixtures::xcursor_file;

namespace {

using wayland_test::EnvGuard;

}  // namespace

// Each fixture image is given as nominal size, width, height and pixel value. Two images share
// size 32, as the frames of an animation do.
TEST(Xcursor, ImagesOfTheClosestNominalSize) {
    const auto file = xcursor_file({{24, 4, 4, 0x11}, {32, 6, 6, 0x22}, {32, 6, 6, 0x33}});
    struct Case {
        std::uint32_t size;
        std::size_t count;
        std::uint32_t first_pixel;
    };
    // Size 16 is closest to 24, while 30 and 48 are both closest to 32. All images of the chosen
    // size are returned in file order, so the first pixel is 0x22 and not 0x33.
    for (const auto& c : std::vector<Case>{{16, 1, 0x11}, {30, 2, 0x22}, {48, 2, 0x22}}) {
        const auto images = wl::parse_xcursor(file, c.size);
        ASSERT_EQ(images.size(), c.count) << c.size;
        EXPECT_EQ(images[0].pixels[0], c.first_pixel) << c.size;
        EXPECT_EQ(images[0].hotspot_x, 1u);
        EXPECT_EQ(images[0].hotspot_y, 2u);
    }
    // A file cut inside the pixels, or with another magic, gives no image.
    auto cut = file;
    cut.resize(cut.size() - 10);
    EXPECT_EQ(wl::parse_xcursor(cut, 32).size(), 1u);  // the 24 image is whole; 32s are cut
    // The file header takes 16 bytes, so 20 bytes end inside the first entry of the table of
    // contents.
    EXPECT_TRUE(wl::parse_xcursor(vornakel::ByteSpan(file).first(20), 32).empty());
    auto bad = file;
    bad[0] = 'Y';
    EXPECT_TRUE(wl::parse_xcursor(bad, 32).empty());
}

TEST(Xcursor, SearchPathAndInheritedThemes) {
    EnvGuard guard;
    ::unsetenv("XCURSOR_PATH");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DATA_DIRS");
    ::setenv("HOME", "/h", 1);
    // With these variables unset the built-in list applies. The order counts, since themes in
    // earlier folders are found first.
    EXPECT_EQ(wl::cursor_search_path(),
              (std::vector<std::string>{"/h/.local/share/icons", "/h/.icons",
                                        "/usr/local/share/icons", "/usr/share/icons",
                                        "/usr/share/pixmaps", "/h/.cursors",
                                        "/usr/share/cursors/xorg-x11"}));
    ::setenv("XCURSOR_PATH", "~/c:/x", 1);
    // XCURSOR_PATH replaces the whole default list, and a leading "~" becomes HOME.
    EXPECT_EQ(wl::cursor_search_path(), (std::vector<std::string>{"/h/c", "/x"}));

    TempDir t;
    const std::string a = (t.path() / "a").string(), b = (t.path() / "b").string();
    // The themes are spread over both folders, and "mid" names "top" as a parent again. The search
    // for "arrow" goes from top to mid, must pass over the repeated top and then reaches base. The
    // index files also vary the spacing round "=" and list parents with ";".
    t.write("a/top/index.theme", "[Icon Theme]\nInherits = mid\n");
    t.write("b/mid/index.theme", "[Icon Theme]\nInherits=top;base\n");
    t.write("b/loop/index.theme", "[Icon Theme]\nInherits=loop2\n");
    t.write("a/loop2/index.theme", "[Icon Theme]\nInherits=loop\n");
    const auto arrow = t.write("b/base/cursors/arrow", xcursor_file({{16, 2, 2, 1}}));
    t.write("a/top/cursors/xterm", xcursor_file({{16, 2, 2, 1}}));
    const std::vector<std::string> dirs = {a, b};
    EXPECT_EQ(wl::find_cursor_file(dirs, "top", "arrow"), arrow.string());
    EXPECT_EQ(wl::find_cursor_file(dirs, "top", "xterm"), a + "/top/cursors/xterm");
    // No theme has this cursor, so the search has to exhaust the top and mid cycle and still
    // return.
    EXPECT_FALSE(wl::find_cursor_file(dirs, "top", "hand2").has_value());
    EXPECT_FALSE(wl::find_cursor_file(dirs, "loop", "arrow").has_value());  // a cycle ends
}

TEST(Xcursor, LoadedOncePerNameAndAttachedOnEveryEnter) {
    // Declared first so that it is destroyed last, after the window and the compositor, and
    // restores the variables that export_env changes.
    EnvGuard guard;
    TempDir t;
    // The nominal size is 16 but the picture is 32 x 32, which needs 32 * 32 * 4 = 4096 bytes.
    t.write("default/cursors/arrow", xcursor_file({{16, 32, 32, 0xff00ff00}}));
    ::setenv("XCURSOR_PATH", t.path().c_str(), 1);
    ::unsetenv("XCURSOR_THEME");
    ::setenv("XCURSOR_SIZE", "abc", 1);
    fake::Compositor c;
    c.export_env();
    auto w = wl::Window::open("Vornakel", 64, 48, {});
    ASSERT_TRUE(w.has_value()) << w.error().message;
    auto& win = **w;
    // "abc" is not a number, so the size falls back to 16; the unset theme likewise becomes
    // "default".
    EXPECT_EQ(win.display->cursor_theme->size(), 16u);
    EXPECT_EQ(win.display->cursor_theme->theme_name(), "default");
    for (int i = 0; i < 2; ++i) {
        c.run([](fake::Compositor& s) {
            s.pointer_enter(1, 1);
            s.pointer_leave();
        });
        // The roundtrip brings the enter and leave events to the window before update() runs.
        ASSERT_TRUE(win.display->roundtrip());
        win.update();
    }
    EXPECT_EQ(win.display->cursor_theme->loaded_count(), 1u);
    // Makes the compositor handle the requests still on their way before the record is copied.
    ASSERT_TRUE(win.display->roundtrip());
    const auto r = c.record();
    EXPECT_EQ(r.cursor_attaches, 2);
    // The pointer images live in their own pool, grown from 1,024 bytes for a 32 x 32 image.
    ASSERT_GE(r.pool_sizes.size(), 2u);
    // Entry 0 is the pool made before it; the value is the size at creation, as resizes are kept
    // elsewhere.
    EXPECT_EQ(r.pool_sizes[1], 1024);
}

TEST(Xcursor, MissingCursorAttachesNothing) {
    EnvGuard guard;
    TempDir t;
    ::setenv("XCURSOR_PATH", t.path().c_str(), 1);
    ::setenv("XCURSOR_THEME", "none", 1);
    ::setenv("XCURSOR_SIZE", "24", 1);
    fake::Compositor c;
    c.export_env();
    auto w = wl::Window::open("Vornakel", 64, 48, {});
    ASSERT_TRUE(w.has_value());
    auto& win = **w;
    EXPECT_EQ(win.display->cursor_theme->size(), 24u);
    c.run([](fake::Compositor& s) { s.pointer_enter(1, 1); });
    ASSERT_TRUE(win.display->roundtrip());
    win.update();
    ASSERT_TRUE(win.display->roundtrip());
    const auto r = c.record();
    EXPECT_EQ(r.cursor_attaches, 0);
    // One set_cursor request was made and it carried a surface, but no image was ever attached to
    // that surface.
    EXPECT_EQ(r.cursor_requests_with_surface, (std::vector<int>{1}));
}
