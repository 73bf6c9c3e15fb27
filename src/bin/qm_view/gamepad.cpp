#include "gamepad.hpp"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <utility>

#include <SDL.h>
#include <fmt/format.h>

namespace qm_view {

using panewick::Key;

namespace gamepad {

namespace {

constexpr float DEAD_ZONE = 0.18f;
constexpr float POINTER_SPEED = 16.0f;
constexpr float PAN_SPEED = 14.0f;

// Radial: below the zone nothing, then the magnitude rises linearly to 1 and stays there; the
// direction is kept.
PadVec dead_zone(float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    if (!(r > DEAD_ZONE))
        return {};
    const float k = std::min((r - DEAD_ZONE) / (1.0f - DEAD_ZONE), 1.0f) / r;
    return {x * k, y * k};
}

// Halves away from zero; |v| is at most 1, so the step stays within -14 to 14.
std::int32_t pan_step(float v) { return static_cast<std::int32_t>(std::round(PAN_SPEED * v)); }

// Menu keys of rising edges, in the order they are appended; Start gives F10 and then Enter.
constexpr std::pair<bool PadState::*, Key> MENU_KEYS[] = {
    {&PadState::a, Key::Enter},     {&PadState::b, Key::Escape},     {&PadState::start, Key::F10},
    {&PadState::start, Key::Enter}, {&PadState::left, Key::Left},    {&PadState::right, Key::Right},
    {&PadState::up, Key::Up},       {&PadState::down, Key::Down},
};

}  // namespace

PadFrame map_state(const PadState& cur, const PadState& prev, float lx, float ly, float rx, float ry) {
    const PadVec l = dead_zone(lx, ly);
    const PadVec r = dead_zone(rx, ry);
    const auto edge = [&](bool PadState::*m) { return cur.*m && !(prev.*m); };

    PadFrame f;
    f.pointer = {POINTER_SPEED * l.x, -POINTER_SPEED * l.y};
    f.pan = {pan_step(r.x), pan_step(-r.y)};
    f.left_stick = {l.x, -l.y};
    f.right_stick = {r.x, -r.y};

    if (edge(&PadState::ls))
        f.keys.push_back(Key::Home);
    for (const auto& [member, key] : MENU_KEYS)
        if (edge(member))
            f.menu_keys.push_back(key);

    f.a_held = cur.a;
    f.lt_held = cur.lt;
    f.a_pressed = edge(&PadState::a);
    f.b_pressed = edge(&PadState::b);
    f.x_pressed = edge(&PadState::x);
    f.y_pressed = edge(&PadState::y);
    f.lb_pressed = edge(&PadState::lb);
    f.rb_pressed = edge(&PadState::rb);
    f.rt_pressed = edge(&PadState::rt);
    f.start_pressed = edge(&PadState::start);
    f.view_pressed = edge(&PadState::view);
    f.dpad_pressed = {edge(&PadState::left), edge(&PadState::right), edge(&PadState::up), edge(&PadState::down)};
    f.any_held = cur.a || cur.b || cur.x || cur.y || cur.lb || cur.rb || cur.start || cur.view || cur.rt ||
                 cur.up || cur.down || cur.left || cur.right;
    // An LT held last frame keeps this one active, so a raw device's release reaches consumers.
    f.active = cur != PadState{} || l.x != 0 || l.y != 0 || r.x != 0 || r.y != 0 || prev.lt;
    return f;
}

// --- raw joystick devices ---

namespace {

constexpr std::uint8_t JS_BUTTON = 1;
constexpr std::uint8_t JS_AXIS = 2;
constexpr std::uint8_t JS_INIT = 0x80;  // initial-state records count as normal ones

constexpr std::size_t ABS_X_CODE = 0, ABS_Y_CODE = 1, ABS_Z_CODE = 2, ABS_RX_CODE = 3, ABS_RY_CODE = 4,
                      ABS_RZ_CODE = 5, ABS_HAT0X_CODE = 0x10, ABS_HAT0Y_CODE = 0x11;

// Where each member comes from: a raw device's key code and the library's button. The triggers
// and the d-pad also read axes.
struct Member {
    bool PadState::*member;
    std::uint16_t key;
    PadButton button;
};
constexpr Member MEMBERS[] = {
    {&PadState::a, 0x130, PadButton::South},          {&PadState::b, 0x131, PadButton::East},
    {&PadState::x, 0x134, PadButton::West},           {&PadState::y, 0x133, PadButton::North},
    {&PadState::lb, 0x136, PadButton::LeftBumper},    {&PadState::rb, 0x137, PadButton::RightBumper},
    {&PadState::start, 0x13b, PadButton::Start},      {&PadState::view, 0x13a, PadButton::Back},
    {&PadState::lt, 0x138, PadButton::LeftTrigger},   {&PadState::rt, 0x139, PadButton::RightTrigger},
    {&PadState::up, 0x220, PadButton::DpadUp},        {&PadState::down, 0x221, PadButton::DpadDown},
    {&PadState::left, 0x222, PadButton::DpadLeft},    {&PadState::right, 0x223, PadButton::DpadRight},
    {&PadState::ls, 0x13d, PadButton::LeftStick},     {&PadState::rs, 0x13e, PadButton::RightStick},
};

// A raw trigger axis counts past half way, or at a reading just above zero.
bool trigger(const JsState& s, std::size_t axis) {
    const float v = s.axes[axis];
    return v > 0.5f || (v > 0.0f && v < 0.02f);
}

}  // namespace

void apply_js_records(JsState& state, const JsMaps& maps, std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at + JS_RECORD <= bytes.size(); at += JS_RECORD) {
        const auto* r = bytes.data() + at;
        const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(r[4] | (r[5] << 8)));
        const std::uint8_t type = r[6] & static_cast<std::uint8_t>(~JS_INIT);
        const std::uint8_t number = r[7];
        if (type == JS_BUTTON) {
            const std::uint16_t code = maps.button_map[number];
            if (code < JS_KEYS)
                state.buttons[code] = value != 0;
        } else if (type == JS_AXIS) {
            // Numbers past the map land on ABS_X, as a zeroed map would send them.
            const std::size_t code = number < JS_AXES ? maps.axis_map[number] : ABS_X_CODE;
            if (code < JS_AXES)
                state.axes[code] = static_cast<float>(value) / 32767.0f;
        }
    }
}

PadState js_pad_state(const JsState& s) {
    PadState p;
    for (const Member& m : MEMBERS)
        p.*m.member = s.buttons[m.key];
    const float hat_x = s.axes[ABS_HAT0X_CODE];
    const float hat_y = s.axes[ABS_HAT0Y_CODE];
    p.lt = p.lt || trigger(s, ABS_Z_CODE);
    p.rt = p.rt || trigger(s, ABS_RZ_CODE);
    p.up = p.up || hat_y < -0.5f;
    p.down = p.down || hat_y > 0.5f;
    p.left = p.left || hat_x < -0.5f;
    p.right = p.right || hat_x > 0.5f;
    return p;
}

Sticks js_sticks(const JsState& s) {
    return {s.axes[ABS_X_CODE], -s.axes[ABS_Y_CODE], s.axes[ABS_RX_CODE], -s.axes[ABS_RY_CODE]};
}

JsMaps query_js_maps(int fd) {
    static_assert(JSIOCGAXMAP == 0x80406a32 && _IOC_SIZE(JSIOCGAXMAP) == sizeof(JsMaps::axis_map));
    static_assert(JSIOCGBTNMAP == 0x84006a34 && _IOC_SIZE(JSIOCGBTNMAP) == sizeof(JsMaps::button_map));
    JsMaps m;
    if (::ioctl(fd, JSIOCGAXMAP, m.axis_map.data()) < 0)
        m.axis_map.fill(0);
    if (::ioctl(fd, JSIOCGBTNMAP, m.button_map.data()) < 0)
        m.button_map.fill(0);
    return m;
}

namespace {

// Reads what the device has queued. False on a read error other than "would block". A device
// that never runs dry is cut off after a bounded number of records, so the frame goes on.
bool read_pending(JsPad& pad) {
    constexpr std::size_t BATCH = 64;
    constexpr int MAX_READS = 16;
    std::array<std::uint8_t, JS_RECORD * BATCH> buf;
    for (int reads = 0; reads < MAX_READS; ++reads) {
        const ssize_t n = ::read(pad.file.get(), buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        apply_js_records(pad.state, pad.maps, std::span(buf).first(static_cast<std::size_t>(n)));
        if (static_cast<std::size_t>(n) < buf.size())
            return true;
    }
    return true;
}

std::string js_entry(const JsState& s) {
    // Raw readings, before the dead zone; a negated zero keeps its sign.
    const Sticks k = js_sticks(s);
    return fmt::format("js left=({:.2f},{:.2f}) right=({:.2f},{:.2f})", k.lx, k.ly, k.rx, k.ry);
}

}  // namespace

// --- the SDL2 game-controller library ---

namespace {

constexpr SDL_GameControllerButton sdl_button(PadButton b) {
    switch (b) {
    case PadButton::South: return SDL_CONTROLLER_BUTTON_A;
    case PadButton::East: return SDL_CONTROLLER_BUTTON_B;
    case PadButton::West: return SDL_CONTROLLER_BUTTON_X;
    case PadButton::North: return SDL_CONTROLLER_BUTTON_Y;
    case PadButton::LeftBumper: return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    case PadButton::RightBumper: return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    case PadButton::Start: return SDL_CONTROLLER_BUTTON_START;
    case PadButton::Back: return SDL_CONTROLLER_BUTTON_BACK;
    case PadButton::DpadUp: return SDL_CONTROLLER_BUTTON_DPAD_UP;
    case PadButton::DpadDown: return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    case PadButton::DpadLeft: return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    case PadButton::DpadRight: return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    case PadButton::LeftStick: return SDL_CONTROLLER_BUTTON_LEFTSTICK;
    case PadButton::RightStick: return SDL_CONTROLLER_BUTTON_RIGHTSTICK;
    case PadButton::LeftTrigger:
    case PadButton::RightTrigger: break;
    }
    return SDL_CONTROLLER_BUTTON_INVALID;
}

constexpr SDL_GameControllerAxis sdl_axis(PadAxis a) {
    switch (a) {
    case PadAxis::LeftX: return SDL_CONTROLLER_AXIS_LEFTX;
    case PadAxis::LeftY: return SDL_CONTROLLER_AXIS_LEFTY;
    case PadAxis::RightX: return SDL_CONTROLLER_AXIS_RIGHTX;
    case PadAxis::RightY: return SDL_CONTROLLER_AXIS_RIGHTY;
    case PadAxis::LeftTrigger: return SDL_CONTROLLER_AXIS_TRIGGERLEFT;
    case PadAxis::RightTrigger: return SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    }
    return SDL_CONTROLLER_AXIS_INVALID;
}

class SdlLibrary final : public PadLibrary {
public:
    SdlLibrary() {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            add(i);
    }
    ~SdlLibrary() override {
        for (SDL_GameController* c : pads_)
            SDL_GameControllerClose(c);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;

    void drain_events() override {
        // One pump, then only what it queued: a pad that keeps sending cannot hold the frame.
        SDL_PumpEvents();
        std::array<SDL_Event, 32> events;
        int n = 0;
        while ((n = SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_GETEVENT,
                                   SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
            for (const SDL_Event& e : std::span(events).first(static_cast<std::size_t>(n))) {
                if (e.type == SDL_CONTROLLERDEVICEADDED)
                    add(e.cdevice.which);
                else if (e.type == SDL_CONTROLLERDEVICEREMOVED)
                    remove(e.cdevice.which);
            }
        }
    }

    std::size_t count() const override { return pads_.size(); }

    std::string id(std::size_t pad) const override {
        return std::to_string(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads_[pad])));
    }

    std::string name(std::size_t pad) const override {
        const char* n = SDL_GameControllerName(pads_[pad]);
        return n ? n : "";
    }

    bool pressed(std::size_t pad, PadButton button) const override {
        // SDL reports triggers only as axes; the layer's trigger rule reads those.
        const auto b = sdl_button(button);
        return b != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(pads_[pad], b) != 0;
    }

    float axis(std::size_t pad, PadAxis axis) const override {
        const float v =
            std::clamp(static_cast<float>(SDL_GameControllerGetAxis(pads_[pad], sdl_axis(axis))) / 32767.0f, -1.0f, 1.0f);
        // SDL's sticks point y downwards.
        return axis == PadAxis::LeftY || axis == PadAxis::RightY ? -v : v;
    }

private:
    void add(int device_index) {
        if (!SDL_IsGameController(device_index))
            return;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
        if (std::ranges::any_of(pads_, [&](SDL_GameController* c) { return instance(c) == id; }))
            return;
        if (SDL_GameController* c = SDL_GameControllerOpen(device_index))
            pads_.push_back(c);
    }

    void remove(SDL_JoystickID id) {
        const auto it = std::ranges::find_if(pads_, [&](SDL_GameController* c) { return instance(c) == id; });
        if (it == pads_.end())
            return;
        SDL_GameControllerClose(*it);
        pads_.erase(it);
    }

    static SDL_JoystickID instance(SDL_GameController* c) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    }

    std::vector<SDL_GameController*> pads_;  // open, in the order they appeared
};

}  // namespace

std::unique_ptr<PadLibrary> start_sdl() {
    // The window is not SDL's: without this SDL drops pad input while no SDL window has focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Ctrl+C and SIGTERM must still end the program; SDL's handlers would turn them into a quit
    // event that nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Mappings come from SDL's built-in database and from SDL_GAMECONTROLLERCONFIG(_FILE).
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return nullptr;
    SDL_GameControllerEventState(SDL_ENABLE);
    return std::make_unique<SdlLibrary>();
}

namespace {

PadState library_state(const PadLibrary& lib, std::size_t pad) {
    PadState p;
    for (const Member& m : MEMBERS)
        p.*m.member = lib.pressed(pad, m.button);
    p.lt = p.lt || lib.axis(pad, PadAxis::LeftTrigger) > 0.5f;
    p.rt = p.rt || lib.axis(pad, PadAxis::RightTrigger) > 0.5f;
    return p;
}

Sticks library_sticks(const PadLibrary& lib, std::size_t pad) {
    return {lib.axis(pad, PadAxis::LeftX), lib.axis(pad, PadAxis::LeftY), lib.axis(pad, PadAxis::RightX),
            lib.axis(pad, PadAxis::RightY)};
}

}  // namespace

}  // namespace gamepad

// --- the layer ---

Gamepad Gamepad::open(const vornakel::Env& env, const GamepadSources& sources) {
    Gamepad g;
    if (env.utf8("QM_GAMEPAD") == "0")
        return g;
    if (sources.start_library)
        g.backend_ = sources.start_library();
    for (int n = 0; n < 4; ++n) {
        const std::string path = sources.js_prefix + std::to_string(n);
        vornakel::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0)
            continue;
        // A descriptor that does not read back as non-blocking would freeze the frame loop at its
        // first read.
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags < 0 || (flags & O_NONBLOCK) == 0)
            continue;
        gamepad::JsMaps maps = sources.js_maps ? sources.js_maps(fd.get()) : gamepad::JsMaps{};
        g.js_.push_back(gamepad::JsPad{std::move(fd), maps, {}});
    }
    return g;
}

PadFrame Gamepad::poll() {
    // The last-opened device first; the first one with something to report wins, and the
    // sources after it keep their input queued for the next frame.
    for (auto it = js_.rbegin(); it != js_.rend(); ++it) {
        if (!gamepad::read_pending(*it))
            continue;
        const PadState cur = gamepad::js_pad_state(it->state);
        const Sticks s = gamepad::js_sticks(it->state);
        PadFrame f = gamepad::map_state(cur, prev_, s.lx, s.ly, s.rx, s.ry);
        if (f.active) {
            prev_ = cur;
            return f;
        }
    }
    if (backend_) {
        backend_->drain_events();
        if (backend_->count() > 0) {
            const PadState cur = gamepad::library_state(*backend_, 0);
            const Sticks s = gamepad::library_sticks(*backend_, 0);
            PadFrame f = gamepad::map_state(cur, prev_, s.lx, s.ly, s.rx, s.ry);
            prev_ = cur;
            return f;
        }
    }
    // Nothing reported: consumers saw everything released, so the next press is an edge again.
    prev_ = {};
    return {};
}

std::string Gamepad::describe() const {
    std::string js;
    for (const gamepad::JsPad& pad : js_) {
        if (!js.empty())
            js += " | ";
        js += gamepad::js_entry(pad.state);
    }
    if (js.empty())
        js = "js unavailable";
    const std::string_view label = gamepad::LIBRARY_LABEL;
    if (!backend_)
        return fmt::format("{} backend unavailable; {}", label, js);
    std::string lib;
    for (std::size_t i = 0; i < backend_->count(); ++i) {
        const Sticks s = gamepad::library_sticks(*backend_, i);
        if (!lib.empty())
            lib += " | ";
        lib += fmt::format("{} {} left=({:.2f},{:.2f}) right=({:.2f},{:.2f})", backend_->id(i), backend_->name(i),
                           s.lx, s.ly, s.rx, s.ry);
    }
    if (lib.empty())
        lib = "0 gamepads";
    return fmt::format("{}; {}: {}", js, label, lib);
}

}  // namespace qm_view
