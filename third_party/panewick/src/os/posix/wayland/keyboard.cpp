// The Wayland keyboard: the compositor's keymap, key codes to keys by their unshifted symbol,
// modifiers and focus. Applied once per pump from the events the handler recorded.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "os/posix/wayland/protocol.hpp"
#include "os/posix/wayland/wayland_window.hpp"
#include "os/posix/wayland/xkb_lib.hpp"

namespace panewick::wayland {

namespace {

namespace ev = protocol::ev;

// Numbers as they arrive in the wl_keyboard events. Code below compares against these exactly, so
// other values are refused by load_keymap or ignored by apply_key.
constexpr std::uint32_t FORMAT_NO_KEYMAP = 0, FORMAT_XKB_V1 = 1;
constexpr std::uint32_t KEY_RELEASED = 0, KEY_PRESSED = 1;

// Used only for the error text; a format with no name keeps its number, so 7 reads "Unknown(7)".
std::string format_name(std::uint32_t format) {
    if (format == FORMAT_NO_KEYMAP) return "NoKeymap";
    if (format == FORMAT_XKB_V1) return "XkbV1";
    return "Unknown(" + std::to_string(format) + ")";
}

struct SymKey {
    std::uint32_t sym;
    Key key;
};

// Holds only symbols outside the letter and digit ranges that keysym_to_key computes. A shifted
// symbol such as 0x3A has no entry and so gives no key.
constexpr SymKey ASCII_KEYS[] = {
    {0x20, Key::Space},     {0x27, Key::Apostrophe},  {0x2C, Key::Comma},
    {0x2D, Key::Minus},     {0x2E, Key::Period},      {0x2F, Key::Slash},
    {0x3B, Key::Semicolon}, {0x3D, Key::Equal},       {0x5B, Key::LeftBracket},
    {0x5C, Key::Backslash}, {0x5D, Key::RightBracket}, {0x60, Key::Backquote},
};

constexpr SymKey FUNCTION_KEYS[] = {
    {0xFF08, Key::Backspace},     {0xFF09, Key::Tab},          {0xFF0D, Key::Enter},
    {0xFF13, Key::Pause},         {0xFF14, Key::ScrollLock},   {0xFF1B, Key::Escape},
    {0xFF50, Key::Home},          {0xFF51, Key::Left},         {0xFF52, Key::Up},
    {0xFF53, Key::Right},         {0xFF54, Key::Down},         {0xFF55, Key::PageUp},
    {0xFF56, Key::PageDown},      {0xFF57, Key::End},          {0xFF63, Key::Insert},
    {0xFF67, Key::Menu},          {0xFF7F, Key::NumLock},      {0xFF8D, Key::NumPadEnter},
    // The keypad by its unshifted symbols, so Num Lock does not change the key.
    {0xFF95, Key::NumPad7},       {0xFF96, Key::NumPad4},      {0xFF97, Key::NumPad8},
    {0xFF98, Key::NumPad6},       {0xFF99, Key::NumPad2},      {0xFF9A, Key::NumPad9},
    {0xFF9B, Key::NumPad3},       {0xFF9C, Key::NumPad1},      {0xFF9D, Key::NumPad5},
    {0xFF9E, Key::NumPad0},       {0xFF9F, Key::NumPadDot},    {0xFFAA, Key::NumPadAsterisk},
    {0xFFAB, Key::NumPadPlus},    {0xFFAD, Key::NumPadMinus},  {0xFFAE, Key::NumPadDot},
    {0xFFAF, Key::NumPadSlash},   {0xFFE1, Key::LeftShift},    {0xFFE2, Key::RightShift},
    {0xFFE3, Key::LeftCtrl},      {0xFFE4, Key::RightCtrl},    {0xFFE5, Key::CapsLock},
    {0xFFE9, Key::LeftAlt},       {0xFFEA, Key::RightAlt},     {0xFFEB, Key::LeftSuper},
    {0xFFEC, Key::RightSuper},    {0xFFFF, Key::Delete},
};

// Linear scan that returns the first match, so the tables need no sorting, but a repeated symbol
// would hide its later entry.
std::optional<Key> find(std::span<const SymKey> table, std::uint32_t sym) {
    for (const SymKey& e : table)
        if (e.sym == sym) return e.key;
    return std::nullopt;
}

// Relies on the Key enumerators of a range being consecutive and in symbol order: A to Z, Key0 to
// Key9, F1 to F12. Reordering them would silently map to wrong keys.
Key offset(Key first, std::uint32_t by) {
    return static_cast<Key>(static_cast<std::uint32_t>(first) + by);
}

}  // namespace

// Descriptor 0 is valid, hence the test against negatives. Setting -1 makes a second reset
// harmless; otherwise it could close an unrelated file that had since been given the same number.
void OwnedFd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Expects an unshifted symbol. For example 0x64 is 3 past 0x61 and gives the key 3 after Key::A,
// while the capital 0x44 falls through to ASCII_KEYS and gives nothing. Likewise 0xFFC0 is 2 past
// 0xFFBE and gives F3.
std::optional<Key> keysym_to_key(std::uint32_t sym) {
    if (sym >= 0x61 && sym <= 0x7A) return offset(Key::A, sym - 0x61);
    if (sym >= 0x30 && sym <= 0x39) return offset(Key::Key0, sym - 0x30);
    if (sym < 0x80) return find(ASCII_KEYS, sym);
    if (sym >= 0xFFBE && sym <= 0xFFC9) return offset(Key::F1, sym - 0xFFBE);
    if (sym >= 0xFF00 && sym <= 0xFFFF) return find(FUNCTION_KEYS, sym);
    return std::nullopt;
}

// Borrows fd, which the caller closes. The old keymap and state are replaced only once the new
// text has compiled, so an error return leaves them untouched, and it is apply_keyboard that then
// drops them.
std::expected<void, std::string> Window::load_keymap(std::uint32_t format, int fd,
                                                     std::uint32_t size) {
    if (format != FORMAT_XKB_V1)
        return std::unexpected("Only XKB keymaps are supported, compositor sent " +
                               format_name(format));
    struct stat st{};
    if (::fstat(fd, &st) < 0)
        return std::unexpected("Could not stat the keymap from the compositor (" +
                               os_error(errno) + ")");
    const std::int64_t backing = st.st_size;
    // Reading a mapped page that lies wholly past the end of the file raises SIGBUS, so the file
    // must hold at least the announced size. Ruling out zero also keeps size - 1 below from
    // wrapping.
    if (size == 0 || backing < 0 || backing < std::int64_t{size})
        return std::unexpected("Compositor sent a " + std::to_string(size) +
                               " byte keymap backed by " + std::to_string(backing) + " bytes");
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        return std::unexpected("Could not mmap keymap from compositor (" + os_error(errno) + ")");
    const char* text = static_cast<const char*>(mapped);
    // The compile call takes no length and reads up to the terminator, so the last mapped byte
    // must be one.
    if (text[size - 1] != '\0') {
        ::munmap(mapped, size);
        return std::unexpected(std::string("Compositor sent an unterminated keymap."));
    }
    // Compiled straight from the mapping: no copy of the text is made.
    const XkbCommon& x = xkbcommon_handle();
    ::xkb_keymap* keymap = x.xkb_keymap_new_from_string(xkb_context, text, XKB_KEYMAP_FORMAT_TEXT_V1,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
    ::munmap(mapped, size);
    if (!keymap) return std::unexpected(std::string("Received invalid keymap from compositor."));
    // keycode_map stays: a key held across the change is still released as what it pressed.
    x.xkb_state_unref(xkb_state);
    x.xkb_keymap_unref(xkb_keymap);
    xkb_keymap = keymap;
    xkb_state = x.xkb_state_new(keymap);
    return {};
}

// With no keymap, apply_key returns early and later releases would be ignored, so every key still
// recorded as held is released here.
void Window::reset_keyboard() {
    const XkbCommon& x = xkbcommon_handle();
    x.xkb_state_unref(xkb_state);
    x.xkb_keymap_unref(xkb_keymap);
    xkb_state = nullptr;
    xkb_keymap = nullptr;
    for (std::uint8_t& entry : keycode_map) {
        if (entry == NO_KEY) continue;
        const Key key = static_cast<Key>(entry);
        // Cleared before the handler is told, so the map no longer lists the key as held when
        // set_key_state runs.
        entry = NO_KEY;
        key_handler.set_key_state(key, false);
    }
}

// A press yields two separate things: text from the symbol under the current modifiers, and a Key
// from the unshifted symbol. With Shift held, the A key on a US layout adds the character 0x41 yet
// still reports Key::A.
void Window::apply_key(std::uint32_t key, std::uint32_t state) {
    // 0xFFFFFFF7 is the largest code that can take the added 8 without wrapping round to 0.
    if (key > 0xFFFFFFF7u || !xkb_keymap || !xkb_state) return;
    if (state != KEY_RELEASED && state != KEY_PRESSED) return;
    // XKB keycodes are the evdev codes plus 8, so evdev 30 becomes 38.
    const std::uint32_t code = key + 8;
    const bool pressed = state == KEY_PRESSED;
    const XkbCommon& x = xkbcommon_handle();
    if (pressed) {
        if (const xkb_keysym_t sym = x.xkb_state_key_get_one_sym(xkb_state, code); sym != 0) {
            const std::uint32_t cp = x.xkb_keysym_to_utf32(sym);
            // Drops control characters, so Enter (0x0D) and Delete (0x7F) act as keys but add no
            // text. It also drops the 0 returned for symbols without a character.
            if (cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F) && key_handler.input_callback)
                key_handler.input_callback->add_char(cp);
        }
    } else if (code < KEYCODE_MAP_SIZE && keycode_map[code] != NO_KEY) {
        // Releases the key recorded at the press, since the layout may have changed in between and
        // the same code could now map to another key.
        const Key held = static_cast<Key>(keycode_map[code]);
        keycode_map[code] = NO_KEY;
        key_handler.set_key_state(held, false);
        return;
    }
    const xkb_layout_index_t layout = x.xkb_state_key_get_layout(xkb_state, code);
    if (layout == XKB_LAYOUT_INVALID) return;
    const xkb_keysym_t* syms = nullptr;
    // Level 0 is the unshifted level of the active layout. The symbols belong to the keymap and
    // are not freed here.
    const int count = x.xkb_keymap_key_get_syms_by_level(xkb_keymap, code, layout, 0, &syms);
    if (count <= 0 || !syms || syms[0] == 0) return;
    const std::optional<Key> mapped = keysym_to_key(syms[0]);
    if (!mapped) return;
    // Codes beyond the map are not remembered, so their release is looked up again through the
    // layout active at that time.
    if (pressed && code < KEYCODE_MAP_SIZE) keycode_map[code] = static_cast<std::uint8_t>(*mapped);
    key_handler.set_key_state(*mapped, pressed);
}

// Takes the event by non-const reference because the keymap descriptor is closed here, whether or
// not the load succeeded.
void Window::apply_keyboard(KeyboardEvent& e) {
    switch (e.opcode) {
    case ev::keyboard_keymap: {
        auto loaded = load_keymap(e.args[0], e.fd.get(), e.args[2]);
        e.fd.reset();
        if (!loaded) {
            std::fprintf(stderr, "Failed to load the compositor keymap: %s\n",
                         Error::window_create(loaded.error()).diagnostic().c_str());
            reset_keyboard();
        }
        break;
    }
    case ev::keyboard_enter: focused = true; break;  // keys already held are not taken
    case ev::keyboard_leave: focused = false; break;
    case ev::keyboard_key: apply_key(e.args[2], e.args[3]); break;
    case ev::keyboard_modifiers:
        // The state is null until a keymap has loaded and after reset_keyboard. The masks are
        // depressed, latched and locked modifiers; the layout group goes in as the locked layout,
        // which is what apply_key later reads back as the active one.
        if (xkb_state)
            xkbcommon_handle().xkb_state_update_mask(xkb_state, e.args[1], e.args[2], e.args[3], 0,
                                                     0, e.args[4]);
        break;
    default: break;  // repeat info: the window makes no repeated keys
    }
}

}  // namespace panewick::wayland
