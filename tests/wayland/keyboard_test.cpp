// The Wayland keyboard: keymaps built by xkbcommon and sent by the scripted compositor, key
// mapping by unshifted symbol, modifiers, focus and the key state the pump leaves.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/posix/wayland/wayland_window.hpp"
#include "panewick/panewick.hpp"
#include "wayland/env_guard.hpp"
#include "wayland/fake_compositor.hpp"

namespace pw = panewick;
namespace wl = panewick::wayland;
using pw::Key;

namespace {

using wayland_test::EnvGuard;

// The keymap text xkbcommon writes for a layout of the evdev rules.
std::string layout_keymap(const char* layout) {
    // The layout's rules are compiled from the XKB data installed on the system. A layout that
    // can't be compiled gives a null keymap, so the text stays empty and the check below fails
    // with the layout's name.
    xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
    xkb_keymap* km = xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::string text;
    if (km) {
        char* s = xkb_keymap_get_as_string(km, XKB_KEYMAP_FORMAT_TEXT_V1);
        // The string is copied before it is freed: xkbcommon hands the caller a malloc'ed buffer,
        // which must go back through free.
        text = s;
        std::free(s);
        xkb_keymap_unref(km);
    }
    xkb_context_unref(ctx);
    // An EXPECT and not an ASSERT, because gtest's fatal checks return void and this function
    // returns a string. A failing layout therefore still hands back an empty text.
    EXPECT_FALSE(text.empty()) << layout;
    return text;
}

// The mask of a real modifier in the keymaps above.
std::uint32_t mod_mask(const char* name) {
    xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* km = xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    const xkb_mod_index_t i = xkb_keymap_mod_get_index(km, name);
    xkb_keymap_unref(km);
    xkb_context_unref(ctx);
    // Turns the index into a bit as the modifiers event wants it: index 4 gives 1 << 4 = 16. An
    // unknown name gives 0, which a caller can tell from a real mask.
    return i == XKB_MOD_INVALID ? 0 : 1u << i;
}

// A keymap of its own where the xkb key code 776 (evdev 768) carries `high_sym`.
std::string high_code_keymap(const char* high_sym) {
    // xkb key codes lie 8 above the evdev ones, so AC01 = 38 is evdev 30 and HIGH = 776 is evdev
    // 768. The maximum must stay at 776 or above for the second key to be legal. `high_sym` is
    // pasted in as a keysym name, such as "b", and is the only level of its key.
    return std::string(
               "xkb_keymap {\n"
               "  xkb_keycodes \"t\" { minimum = 8; maximum = 800; <AC01> = 38; <HIGH> = 776; };\n"
               "  xkb_types \"t\" { include \"complete\" };\n"
               "  xkb_compat \"t\" { include \"complete\" };\n"
               "  xkb_symbols \"t\" { key <AC01> { [ a, A ] }; key <HIGH> { [ ") +
           high_sym + " ] }; };\n};\n";
}

// The kernel shows this name in the /proc/self/fd link of the descriptor, which is how
// open_keymap_files finds leaks. It has to be distinct from the name of any other memfd in the
// process.
constexpr const char* MEMFD_NAME = "vk-test-keymap";

// The file is exactly as long as `bytes`, so a test can announce another size than the one that
// backs it. The caller owns the descriptor and closes it.
int memfd_with(std::string_view bytes) {
    const int fd = ::memfd_create(MEMFD_NAME, MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    return fd;
}

// Descriptors of this process that still point at a keymap file made here.
int open_keymap_files() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        // The error_code overload keeps a descriptor that closes between the listing and this read
        // from throwing; such an entry is just skipped. The iterator's own descriptor is listed
        // too, but links to a directory and doesn't match.
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(e.path(), ec);
        if (!ec && target.string().find(MEMFD_NAME) != std::string::npos) ++n;
    }
    return n;
}

// Sends `bytes` as a keymap of `format` whose size the event gives as `size`.
void send_keymap_bytes(fake::Compositor& c, std::string_view bytes, std::uint32_t size,
                       std::uint32_t format = 1) {
    // `size` is passed on unchecked and need not match the bytes: 50 bytes announced as 100 is one
    // of the cases. The test's own descriptor is closed before returning, so it doesn't count in
    // open_keymap_files later.
    const int fd = memfd_with(bytes);
    c.run([&](fake::Compositor& s) { s.keyboard_keymap(format, fd, size); });
    ::close(fd);
}

// The usual case: the text and its closing NUL.
void send_keymap(fake::Compositor& c, const std::string& text) {
    // c_str() guarantees a NUL after the last character, so a view of size() + 1 bytes is valid.
    // The announced size counts that NUL as well.
    send_keymap_bytes(c, std::string_view(text.c_str(), text.size() + 1),
                      static_cast<std::uint32_t>(text.size() + 1));
}

// Keeps calls in the order they arrive. That shows a press and release within one pump, which
// looking at the held state afterwards would miss.
struct Recorder final : pw::InputCallback {
    std::vector<std::uint32_t> chars;
    std::vector<std::pair<Key, bool>> changes;
    void add_char(std::uint32_t c) override { chars.push_back(c); }
    void set_key_state(Key k, bool down) override { changes.emplace_back(k, down); }
};

// Member order matters, as members are destroyed in reverse: the window goes first, then the
// compositor it talks to, and the environment guard last. `rec` is a borrowed pointer to the
// callback owned by the window's key handler and dangles once `w` is reset.
struct Session {
    EnvGuard guard;
    fake::Compositor c;
    std::unique_ptr<wl::Window> w;
    Recorder* rec = nullptr;

    // A constructor can't use ASSERT, so a failed open records the failure and leaves `w` and
    // `rec` null. Each test has to check `s.w` before it uses the session.
    Session() {
        c.export_env();
        auto opened = wl::Window::open("Vornakel", 64, 48, {});
        EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error().message);
        if (!opened) return;
        w = std::move(*opened);
        auto r = std::make_unique<Recorder>();
        // The raw pointer is taken before the move, which leaves `r` empty.
        rec = r.get();
        w->key_handler.input_callback = std::move(r);
    }
    // Lets every event sent so far reach the handlers, then runs the pump once.
    void settle() {
        // The roundtrip only queues keyboard events in the display state; update is what applies
        // them. A failed ASSERT here leaves this helper, not the test that called it.
        ASSERT_TRUE(w->display->roundtrip());
        w->update();
    }
    // Takes the evdev code as the protocol does, without the 8 that xkb adds. State 1 is a press
    // and 0 a release; other values are passed through for the tests that want them.
    void key(std::uint32_t code, std::uint32_t state) {
        c.run([&](fake::Compositor& s) { s.key(code, state); });
    }
    // The zeros are the latched mask and the layout group, so just held and locked modifiers can
    // be varied.
    void mods(std::uint32_t depressed, std::uint32_t locked) {
        c.run([&](fake::Compositor& s) { s.modifiers(depressed, 0, locked, 0); });
    }
    bool down(Key k) const { return w->key_handler.is_key_held(k); }
};

// Evdev codes name a place on the keyboard, not a symbol: code 16 types q under the us layout and
// a under fr.
constexpr std::uint32_t EV_Q = 16, EV_A = 30, EV_ESC = 1, EV_F1 = 59, EV_LSHIFT = 42,
                        EV_KP7 = 71, EV_KPDOT = 83, EV_HIGH = 768;

}  // namespace

// Each case starts from a working us keymap with A held, then sends one more keymap. A good one
// must leave the held key alone; a bad one must release it, drop the keymap and state, and still
// allow a later good keymap to work.
TEST(WaylandKeymap, IntakeAndFailuresResetTheKeyboard) {
    const std::string us = layout_keymap("us");
    const std::string prefix = "Failed to load the compositor keymap: Failed to create window: ";
    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t size;
        std::uint32_t format;
        std::string message;  // empty: the keymap is taken
    };
    // Each refused case has one thing wrong, so its message points at one check. "nonsense {" is
    // 10 characters and the length 11 takes in the literal's NUL, so it passes as terminated text
    // and fails as a keymap. The two format cases carry a valid text and size. Size 0 is refused
    // although its file holds the whole text.
    const std::vector<Case> cases = {
        {"closing NUL included", us + '\0', std::uint32_t(us.size() + 1), 1, ""},
        {"no closing NUL", us, std::uint32_t(us.size()), 1,
         "Compositor sent an unterminated keymap."},
        {"size beyond its backing", std::string(50, 'x'), 100, 1,
         "Compositor sent a 100 byte keymap backed by 50 bytes"},
        {"size 0", us + '\0', 0, 1,
         "Compositor sent a 0 byte keymap backed by " + std::to_string(us.size() + 1) + " bytes"},
        {"format no_keymap", us + '\0', std::uint32_t(us.size() + 1), 0,
         "Only XKB keymaps are supported, compositor sent NoKeymap"},
        {"format unknown", us + '\0', std::uint32_t(us.size() + 1), 7,
         "Only XKB keymaps are supported, compositor sent Unknown(7)"},
        {"not a keymap", std::string("nonsense {", 11), 11, 1,
         "Received invalid keymap from compositor."},
    };
    for (const auto& k : cases) {
        // A fresh session for each case keeps a reset keyboard from reaching the next one.
        Session s;
        ASSERT_TRUE(s.w);
        send_keymap(s.c, us);
        s.key(EV_A, 1);
        s.settle();
        ASSERT_TRUE(s.down(Key::A)) << k.name;
        // Drops the press of A from the record, so that what is found later was caused by the
        // keymap under test.
        s.rec->changes.clear();

        testing::internal::CaptureStderr();
        send_keymap_bytes(s.c, k.bytes, k.size, k.format);
        // Has to lie inside the capture, since a keymap is read and refused while the events are
        // pumped, not when it is sent.
        s.settle();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(open_keymap_files(), 0) << k.name << ": the descriptor was kept";
        if (k.message.empty()) {
            EXPECT_EQ(err, "") << k.name;
            EXPECT_NE(s.w->xkb_keymap, nullptr) << k.name;
            EXPECT_TRUE(s.down(Key::A)) << k.name;  // a good keymap leaves held keys alone
            EXPECT_TRUE(s.rec->changes.empty()) << k.name;
            continue;
        }
        // xkbcommon may log its own lines first; ours is the last one.
        const std::string line =
            prefix + k.message + ", \"" + k.message + "\"\n";
        // The message stands twice in the line, first plain and then in quotes, after a prefix
        // shared by all the failures.
        EXPECT_TRUE(err.ends_with(line)) << k.name << ": " << err;
        EXPECT_EQ(s.w->xkb_keymap, nullptr) << k.name;
        EXPECT_EQ(s.w->xkb_state, nullptr) << k.name;
        EXPECT_FALSE(s.down(Key::A)) << k.name;
        // Exactly one release for the held key: the reset must tell the callback, and tell it
        // once.
        EXPECT_EQ(s.rec->changes, (std::vector<std::pair<Key, bool>>{{Key::A, false}})) << k.name;
        EXPECT_TRUE(std::all_of(s.w->keycode_map.begin(), s.w->keycode_map.end(),
                                [](std::uint8_t e) { return e == wl::NO_KEY; }))
            << k.name;
        // Without a keymap keys are ignored until the next good one.
        s.key(EV_A, 1);
        s.settle();
        EXPECT_FALSE(s.down(Key::A)) << k.name;
        send_keymap(s.c, us);
        // Q has not been sent before in this session, so its down state can only come from the
        // keymap just loaded.
        s.key(EV_Q, 1);
        s.settle();
        EXPECT_TRUE(s.down(Key::Q)) << k.name;
    }
}

TEST(WaylandKeymap, UnappliedKeymapIsClosedWithTheWindow) {
    Session s;
    ASSERT_TRUE(s.w);
    send_keymap(s.c, layout_keymap("us"));
    // Only the roundtrip, with no update: the keymap event stays in keyboard_events together with
    // its open descriptor. Calling settle here would apply it and leave nothing to test.
    ASSERT_TRUE(s.w->display->roundtrip());
    ASSERT_FALSE(s.w->display->state.keyboard_events.empty());
    EXPECT_EQ(open_keymap_files(), 1);  // recorded, not yet applied
    s.w.reset();
    EXPECT_EQ(open_keymap_files(), 0);
}

TEST(WaylandKeys, MappingFollowsTheUnshiftedSymbolOfTheLayout) {
    const std::string us = layout_keymap("us"), fr = layout_keymap("fr");
    // Asking xkbcommon for the masks avoids fixed bit numbers in the table below.
    const std::uint32_t SHIFT = mod_mask(XKB_MOD_NAME_SHIFT), CAPS = mod_mask(XKB_MOD_NAME_CAPS),
                        NUM = mod_mask(XKB_MOD_NAME_NUM);
    ASSERT_NE(SHIFT, 0u);
    ASSERT_NE(NUM, 0u);
    struct Case {
        const char* name;
        const std::string* keymap;
        std::uint32_t depressed, locked, code;
        Key key;
        std::vector<std::uint32_t> chars;
    };
    // The key comes from the symbol without modifiers, the characters from the symbol with them.
    // Shift with a gives Key::A and 'A'; with caps lock as well the two cancel and give 'a'.
    // Keypad 7 is NumPad7 whether num lock is on or not, but types '7' only with it on. Escape
    // expects no character even though xkbcommon has a control code for its symbol.
    const std::vector<Case> cases = {
        {"a", &us, 0, 0, EV_A, Key::A, {'a'}},
        {"shift a", &us, SHIFT, 0, EV_A, Key::A, {'A'}},
        {"shift caps a", &us, SHIFT, CAPS, EV_A, Key::A, {'a'}},
        {"caps a", &us, 0, CAPS, EV_A, Key::A, {'A'}},
        {"fr code 16", &fr, 0, 0, EV_Q, Key::A, {'a'}},
        {"fr code 30", &fr, 0, 0, EV_A, Key::Q, {'q'}},
        {"us code 16", &us, 0, 0, EV_Q, Key::Q, {'q'}},
        {"kp7 num lock off", &us, 0, 0, EV_KP7, Key::NumPad7, {}},
        {"kp7 num lock on", &us, 0, NUM, EV_KP7, Key::NumPad7, {'7'}},
        {"kp decimal num lock on", &us, 0, NUM, EV_KPDOT, Key::NumPadDot, {'.'}},
        {"kp decimal num lock off", &us, 0, 0, EV_KPDOT, Key::NumPadDot, {}},
        {"f1", &us, 0, 0, EV_F1, Key::F1, {}},
        {"escape", &us, 0, 0, EV_ESC, Key::Escape, {}},
        {"left shift", &us, 0, 0, EV_LSHIFT, Key::LeftShift, {}},
    };
    // One session serves all the cases, so each case must end with its key released and the
    // recorder empty.
    Session s;
    ASSERT_TRUE(s.w);
    for (const auto& k : cases) {
        send_keymap(s.c, *k.keymap);
        // Sent in each case, zeros included, so that the modifiers of the case before don't
        // linger. It follows the keymap because the masks are read against the keymap in force.
        s.mods(k.depressed, k.locked);
        s.key(k.code, 1);
        s.settle();
        EXPECT_TRUE(s.down(k.key)) << k.name;
        EXPECT_EQ(s.w->key_handler.keys_pressed(), std::vector<Key>{k.key}) << k.name;
        EXPECT_EQ(s.rec->chars, k.chars) << k.name;
        s.key(k.code, 0);
        s.settle();
        EXPECT_FALSE(s.down(k.key)) << k.name;
        EXPECT_EQ(s.rec->changes, (std::vector<std::pair<Key, bool>>{{k.key, true}, {k.key, false}}))
            << k.name;
        s.rec->changes.clear();
        s.rec->chars.clear();
    }
}

TEST(WaylandKeys, ReleaseFollowsThePressAcrossKeymaps) {
    Session s;
    ASSERT_TRUE(s.w);
    send_keymap(s.c, layout_keymap("us"));
    s.key(EV_Q, 1);
    s.settle();
    ASSERT_TRUE(s.down(Key::Q));
    send_keymap(s.c, layout_keymap("fr"));  // code 16 is "a" there
    // The press was made under us, where code 16 is Q. The release must go to that remembered key;
    // looked up under fr it would release A and leave Q stuck down.
    s.key(EV_Q, 0);
    s.settle();
    EXPECT_FALSE(s.down(Key::Q));
    EXPECT_FALSE(s.down(Key::A));
    EXPECT_EQ(s.rec->changes, (std::vector<std::pair<Key, bool>>{{Key::Q, true}, {Key::Q, false}}));

    // A key held when focus arrived is released by its current symbol.
    s.rec->changes.clear();
    // Code 30 was never pressed here, so there is no remembered key. Its symbol under fr is q,
    // which is why the callback hears a release of Q although Q is already up.
    s.key(EV_A, 0);
    s.settle();
    EXPECT_EQ(s.rec->changes, (std::vector<std::pair<Key, bool>>{{Key::Q, false}}));

    // Out-of-protocol states and key codes that do not fit are ignored.
    s.rec->changes.clear();
    s.key(EV_A, 2);
    // Adding xkb's 8 to 0xFFFFFFF8 would wrap a 32-bit value round to 0.
    s.key(0xFFFFFFF8u, 1);
    s.settle();
    EXPECT_TRUE(s.rec->changes.empty());
}

TEST(WaylandKeys, HighCodesAreTrackedByTheirDownFlagOnly) {
    Session s;
    ASSERT_TRUE(s.w);
    send_keymap(s.c, high_code_keymap("b"));
    s.key(EV_HIGH, 1);
    s.settle();
    ASSERT_NE(s.w->xkb_keymap, nullptr);
    EXPECT_TRUE(s.down(Key::B));
    // B is down, yet the table of remembered codes has no entry: a code as high as 768 isn't
    // stored in it.
    EXPECT_TRUE(std::all_of(s.w->keycode_map.begin(), s.w->keycode_map.end(),
                            [](std::uint8_t e) { return e == wl::NO_KEY; }));
    // Its release maps the symbol again: under the new keymap that is another key.
    send_keymap(s.c, high_code_keymap("c"));
    s.key(EV_HIGH, 0);
    s.settle();
    // With nothing remembered for code 768, the release resolves to C under the new keymap. C is
    // reported as released and B stays down.
    EXPECT_TRUE(s.down(Key::B));
    EXPECT_EQ(s.rec->changes, (std::vector<std::pair<Key, bool>>{{Key::B, true}, {Key::C, false}}));
}

TEST(WaylandKeys, FocusAndHeldKeys) {
    Session s;
    ASSERT_TRUE(s.w);
    send_keymap(s.c, layout_keymap("us"));
    s.c.run([](fake::Compositor& c) { c.keyboard_enter(); });  // lists code 30 as held
    s.settle();
    EXPECT_TRUE(s.w->focused);
    // Keys listed in the enter event are not taken as presses, so A isn't held although the
    // compositor says it is.
    EXPECT_FALSE(s.down(Key::A));
    s.key(EV_Q, 1);
    // Queued behind the press, so a single pump handles both in that order.
    s.c.run([](fake::Compositor& c) { c.keyboard_leave(); });
    s.settle();
    EXPECT_FALSE(s.w->focused);
    EXPECT_TRUE(s.down(Key::Q));  // stays down until its release arrives
    s.key(EV_Q, 0);
    s.settle();
    EXPECT_FALSE(s.down(Key::Q));
}

TEST(WaylandPumpKeys, PressAndReleaseInOnePumpIsNeverReportedAsPressed) {
    Session s;
    ASSERT_TRUE(s.w);
    send_keymap(s.c, layout_keymap("us"));
    // All three events wait for the same pump. A is down and up again before anyone can look,
    // while Q ends the pump held.
    s.key(EV_A, 1);
    s.key(EV_A, 0);
    s.key(EV_Q, 1);
    s.settle();
    auto& kh = s.w->key_handler;
    EXPECT_FALSE(s.down(Key::A));
    // -1 is the hold time of a key that isn't down; 0 is that of a key which went down in this
    // pump.
    EXPECT_EQ(kh.hold_time(Key::A), -1.0f);
    EXPECT_EQ(kh.keys_pressed(), std::vector<Key>{Key::Q});
    EXPECT_EQ(kh.hold_time(Key::Q), 0.0f);
    EXPECT_FALSE(kh.previous_down[static_cast<std::size_t>(Key::Q)]);
    // No new events this time: the pump only ages Q by the time since the last one.
    s.settle();
    // Whole seconds and the nanosecond rest are converted separately and then added, so the float
    // can be compared exactly: 1'500'000'000 ns gives 1 + 0.5 = 1.5. A plain division of the total
    // could round differently.
    const auto ns = kh.last_delta.count();
    const float dt = static_cast<float>(ns / 1'000'000'000) +
                     static_cast<float>(ns % 1'000'000'000) / 1'000'000'000.0f;
    EXPECT_EQ(kh.hold_time(Key::Q), dt);
    EXPECT_TRUE(kh.previous_down[static_cast<std::size_t>(Key::Q)]);
    // A key counts as newly pressed while its hold time is 0, so a delta of 0 ns would still list
    // Q.
    EXPECT_TRUE(kh.keys_pressed().empty() || dt == 0.0f);
}

TEST(WaylandKeys, KeysymTable) {
    struct Case {
        std::uint32_t sym;
        std::optional<Key> key;
    };
    // The table takes unshifted symbols: 0x61 (a) maps, 0x41 (A) doesn't. On the keypad the
    // unshifted symbol is the navigation one, so 0xFF95 (KP_Home) is NumPad7 while 0xFFB7 (KP_7)
    // is nothing. 0x1000061 is the Unicode spelling of a and isn't accepted either.
    const std::vector<Case> cases = {
        {0x61, Key::A},          {0x7A, Key::Z},           {0x30, Key::Key0},
        {0x39, Key::Key9},       {0x20, Key::Space},       {0x60, Key::Backquote},
        {0x41, std::nullopt},    {0x21, std::nullopt},     {0xFF08, Key::Backspace},
        {0xFFFF, Key::Delete},   {0xFF95, Key::NumPad7},   {0xFF9F, Key::NumPadDot},
        {0xFFAE, Key::NumPadDot}, {0xFFB7, std::nullopt},  {0xFFBE, Key::F1},
        {0xFFC9, Key::F12},      {0xFFCA, std::nullopt},   {0xFFE1, Key::LeftShift},
        {0xFFEC, Key::RightSuper}, {0xFFE6, std::nullopt}, {0xFFE7, std::nullopt},
        {0xFE03, std::nullopt},  {0x1000061, std::nullopt},
    };
    for (const auto& k : cases) EXPECT_EQ(wl::keysym_to_key(k.sym), k.key) << std::hex << k.sym;
    // 48 entries in the ASCII range and 56 among the function keys, never F13 to F15 or Unknown.
    int ascii = 0, function = 0;
    // The counts make any added or lost mapping show, even one missing from the cases above. The
    // counter is 32 bits wide; a 16-bit one would wrap at 0xFFFF and never end the loop.
    for (std::uint32_t sym = 0; sym <= 0xFFFF; ++sym) {
        const auto key = wl::keysym_to_key(sym);
        if (!key) continue;
        (sym < 0x100 ? ascii : function) += 1;
        EXPECT_TRUE(*key != Key::F13 && *key != Key::F14 && *key != Key::F15 && *key != Key::Unknown);
    }
    EXPECT_EQ(ascii, 48);
    EXPECT_EQ(function, 56);
}

TEST(WaylandKeymap, LibraryLoadingNamesWhatIsMissing) {
    const auto missing = wl::XkbCommon::open("libvk-no-such-library.so");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().find("libvk-no-such-library.so"), std::string::npos) << missing.error();
    // A library without the entry points fails on the first one.
    const auto wrong = wl::XkbCommon::open("libm.so.6");
    ASSERT_FALSE(wrong.has_value());
    EXPECT_EQ(wrong.error(), "missing symbol xkb_keysym_to_utf32");
    const auto& loaded = wl::xkbcommon_option();
    ASSERT_TRUE(loaded.has_value());
    // The same address both times: the library is loaded once and the result shared.
    EXPECT_EQ(&loaded, &wl::xkbcommon_option());
    EXPECT_NE(loaded->handle, nullptr);
    // Calls through the loaded pointer, which shows that it leads to the real function and not
    // just to something non-null.
    EXPECT_EQ(loaded->xkb_keysym_to_utf32(0x61), 0x61u);
}
