// The gamepad layer: whatever gamepad is attached, read once per frame into one PadFrame that the
// screens use like a second keyboard and mouse. Two sources feed it: the SDL2 game-controller
// library, and up to four Linux joystick devices read directly ("/dev/input/js0" to "js3") for
// controllers the library does not see. Nothing here blocks or prints; every failure just leaves
// a source out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/unique_fd.hpp"
#include "panewick/key.hpp"
#include "retail_discovery.hpp"

namespace qm_view {

// The fixed logical layout every source is read into.
struct PadState {
    bool a = false, b = false, x = false, y = false;
    bool lb = false, rb = false, start = false, view = false;
    bool lt = false, rt = false;
    bool up = false, down = false, left = false, right = false;
    bool ls = false, rs = false;

    bool operator==(const PadState&) const = default;
};

// The two analogue sticks, each component in -1 to 1 with y positive upwards.
struct Sticks {
    float lx = 0, ly = 0, rx = 0, ry = 0;
};

struct PadVec {
    float x = 0, y = 0;
};
struct PadStep {
    std::int32_t x = 0, y = 0;
};

// One frame of gamepad input. Stick and motion values have y positive downwards. The four-flag
// arrays are in the order left, right, up, down.
struct PadFrame {
    std::vector<panewick::Key> keys;       // game screen: Home on the left stick click
    std::vector<panewick::Key> menu_keys;  // menu screens
    PadVec pointer;                        // pixels per 1/60 s
    PadStep pan;                           // -14 to 14 each
    PadVec left_stick;
    PadVec right_stick;
    std::array<bool, 4> arrows_held{};  // always false from this layer
    std::array<bool, 4> dpad_pressed{};
    std::int32_t wheel = 0;  // always 0 from this layer
    bool active = false;     // the pad has something to report this frame
    bool a_held = false;
    bool lt_held = false;
    bool ctrl_held = false;  // always false from this layer
    bool a_pressed = false, b_pressed = false, x_pressed = false, y_pressed = false;
    bool lb_pressed = false, rb_pressed = false, rt_pressed = false;
    bool any_held = false;  // lt, ls and rs do not count
    bool start_pressed = false;
    bool view_pressed = false;
};

namespace gamepad {

// The frame for `cur` measured against `prev`, with the sticks before their dead zone.
PadFrame map_state(const PadState& cur, const PadState& prev, float lx, float ly, float rx, float ry);

// Raw joystick devices: the per-device maps from joystick numbers to input event codes, the
// latest state per code, and the intake of the kernel's 8-byte js_event records.
inline constexpr std::size_t JS_AXES = 64;      // absolute-axis codes 0 to 63
inline constexpr std::size_t JS_KEYS = 0x300;   // key codes 0 to 0x2ff
inline constexpr std::size_t JS_RECORD = 8;     // u32 time, i16 value, u8 type, u8 number

struct JsMaps {
    std::array<std::uint8_t, JS_AXES> axis_map{};  // axis number to axis code
    std::array<std::uint16_t, 512> button_map{};   // button number to key code
};

struct JsState {
    std::array<bool, JS_KEYS> buttons{};
    std::array<float, JS_AXES> axes{};  // event value / 32767
};

// Applies every whole record of `bytes` in order; a trailing part of a record is dropped.
void apply_js_records(JsState& state, const JsMaps& maps, std::span<const std::uint8_t> bytes);

PadState js_pad_state(const JsState& state);
Sticks js_sticks(const JsState& state);

// The maps the kernel reports for an open joystick device; zeroed where a query fails.
JsMaps query_js_maps(int fd);

// One opened joystick device.
struct JsPad {
    vornakel::UniqueFd file;  // non-blocking
    JsMaps maps;
    JsState state;
};

// The gamepad library as the layer uses it. Every call comes from the main thread.
enum class PadButton : std::uint8_t {
    South, East, West, North, LeftBumper, RightBumper, Start, Back,
    LeftTrigger, RightTrigger, DpadUp, DpadDown, DpadLeft, DpadRight, LeftStick, RightStick,
};
enum class PadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

class PadLibrary {
public:
    virtual ~PadLibrary() = default;
    // Takes every queued event and discards it; afterwards the tracked state is current.
    virtual void drain_events() = 0;
    // Connected gamepads, in the library's order.
    virtual std::size_t count() const = 0;
    virtual std::string id(std::size_t pad) const = 0;
    virtual std::string name(std::size_t pad) const = 0;
    virtual bool pressed(std::size_t pad, PadButton button) const = 0;
    // Sticks in -1 to 1 with y positive upwards, triggers 0 to 1; 0 for an axis the pad lacks.
    virtual float axis(std::size_t pad, PadAxis axis) const = 0;
};

// Starts the library; null when it cannot start.
using PadLibraryStart = std::function<std::unique_ptr<PadLibrary>()>;

// SDL2's game-controller subsystem.
std::unique_ptr<PadLibrary> start_sdl();

// The word naming the library in the diagnostic line.
inline constexpr std::string_view LIBRARY_LABEL = "SDL2";

}  // namespace gamepad

// Where Gamepad::open looks for its sources; tests hand in pipes and a scripted library.
struct GamepadSources {
    std::string js_prefix = "/dev/input/js";  // followed by 0 to 3
    std::function<gamepad::JsMaps(int fd)> js_maps = gamepad::query_js_maps;
    gamepad::PadLibraryStart start_library = gamepad::start_sdl;
};

class Gamepad {
public:
    // Opens whatever sources it can; "QM_GAMEPAD" set to exactly "0" turns both off. Never
    // fails, prints nothing.
    static Gamepad open(const vornakel::Env& env, const GamepadSources& sources = {});

    Gamepad(Gamepad&&) noexcept = default;
    Gamepad& operator=(Gamepad&&) noexcept = default;
    Gamepad(const Gamepad&) = delete;
    Gamepad& operator=(const Gamepad&) = delete;

    // This frame's input: the last-opened raw device with something to report, else the
    // library's first gamepad (also when idle), else the empty frame. Reads only what is queued.
    PadFrame poll();

    // One line naming the sources with their stick readings.
    std::string describe() const;

private:
    Gamepad() = default;

    std::unique_ptr<gamepad::PadLibrary> backend_;
    std::vector<gamepad::JsPad> js_;  // in the order js0 to js3
    PadState prev_;  // what rising edges are measured against
};

}  // namespace qm_view
