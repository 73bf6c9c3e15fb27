// Stand-ins for the gamepad sources: named pipes in place of the joystick devices, and a gamepad
// library whose pads the test sets by hand.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/bytes.hpp"
#include "core/unique_fd.hpp"
#include "fixtures/temp_dir.hpp"
#include "gamepad.hpp"

namespace qm_view::pad_fakes {

// Button numbers 0 to 15 of `test_maps` carry the PadState members in their order.
enum JsButton : std::uint8_t {
    JA, JB, JX, JY, JLB, JRB, JSTART, JVIEW, JLT, JRT, JUP, JDOWN, JLEFT, JRIGHT, JLS, JRS,
    JMODE,       // a key the layer does not read
    JLAST_KEY,   // key code 0x2ff, the last one kept
    JPAST_KEYS,  // key code 0x300, past the kept ones
    JFAR,        // key code 0xffff
};
enum JsAxis : std::uint8_t { AX, AY, AZ, ARX, ARY, ARZ, AHATX, AHATY, APAST_AXES, AFAR };

inline gamepad::JsMaps test_maps() {
    gamepad::JsMaps m;
    const std::uint8_t axes[] = {0, 1, 2, 3, 4, 5, 0x10, 0x11, 64, 255};
    const std::uint16_t keys[] = {0x130, 0x131, 0x134, 0x133, 0x136, 0x137, 0x13b, 0x13a, 0x138, 0x139,
                                  0x220, 0x221, 0x222, 0x223, 0x13d, 0x13e, 0x13c, 0x2ff, 0x300, 0xffff};
    std::copy(std::begin(axes), std::end(axes), m.axis_map.begin());
    std::copy(std::begin(keys), std::end(keys), m.button_map.begin());
    return m;
}

// Named pipes "js0".."js3" in a temporary folder; `connect` opens their writing ends once the
// gamepad holds the reading ones.
class FakeJs {
public:
    explicit FakeJs(std::initializer_list<int> devices) {
        for (int n : devices)
            if (::mkfifo(path(n).c_str(), 0600) != 0)
                std::abort();
    }
    std::string prefix() const { return (dir_.path() / "js").string(); }
    std::filesystem::path path(int n) const { return dir_.path() / ("js" + std::to_string(n)); }
    const std::filesystem::path& folder() const { return dir_.path(); }

    void connect() {
        for (int n = 0; n < 4; ++n)
            if (std::filesystem::exists(path(n)))
                writers_[n] = vornakel::UniqueFd(::open(path(n).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    }
    void send(int n, const vornakel::Bytes& bytes) {
        if (writers_[n].get() < 0 ||
            ::write(writers_[n].get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
    }

private:
    vornakel::fixtures::TempDir dir_;
    std::map<int, vornakel::UniqueFd> writers_;
};

// What the scripted library reports, and how often it was asked.
struct LibraryScript {
    struct Pad {
        std::string id;
        std::string name;
        std::set<gamepad::PadButton> held;
        std::map<gamepad::PadAxis, float> axes;
    };
    std::vector<Pad> pads;
    bool starts_ok = true;
    int starts = 0;
    int drains = 0;
};

class ScriptedLibrary final : public gamepad::PadLibrary {
public:
    explicit ScriptedLibrary(std::shared_ptr<LibraryScript> s) : s_(std::move(s)) {}
    void drain_events() override { ++s_->drains; }
    std::size_t count() const override { return s_->pads.size(); }
    std::string id(std::size_t pad) const override { return s_->pads.at(pad).id; }
    std::string name(std::size_t pad) const override { return s_->pads.at(pad).name; }
    bool pressed(std::size_t pad, gamepad::PadButton b) const override { return s_->pads.at(pad).held.contains(b); }
    float axis(std::size_t pad, gamepad::PadAxis a) const override {
        const auto& axes = s_->pads.at(pad).axes;
        const auto it = axes.find(a);
        return it == axes.end() ? 0.0f : it->second;
    }

private:
    std::shared_ptr<LibraryScript> s_;
};

// Sources of the fakes: the pipes of `js` (none when null) with the test maps, and the scripted
// library (none when null).
inline GamepadSources fake_sources(const FakeJs* js, std::shared_ptr<LibraryScript> lib) {
    GamepadSources s;
    static const vornakel::fixtures::TempDir empty;
    s.js_prefix = js ? js->prefix() : (empty.path() / "js").string();
    s.js_maps = [](int) { return test_maps(); };
    s.start_library = [lib]() -> std::unique_ptr<gamepad::PadLibrary> {
        if (!lib)
            return nullptr;
        ++lib->starts;
        if (!lib->starts_ok)
            return nullptr;
        return std::make_unique<ScriptedLibrary>(lib);
    };
    return s;
}

// The set flags of a frame, by field name, in field order ("active a_held a_pressed").
inline std::string flags(const PadFrame& f) {
    const std::pair<bool, const char*> all[] = {
        {f.active, "active"},         {f.a_held, "a_held"},         {f.lt_held, "lt_held"},
        {f.ctrl_held, "ctrl_held"},   {f.a_pressed, "a_pressed"},   {f.b_pressed, "b_pressed"},
        {f.x_pressed, "x_pressed"},   {f.y_pressed, "y_pressed"},   {f.lb_pressed, "lb_pressed"},
        {f.rb_pressed, "rb_pressed"}, {f.rt_pressed, "rt_pressed"}, {f.any_held, "any_held"},
        {f.start_pressed, "start_pressed"}, {f.view_pressed, "view_pressed"},
        {f.dpad_pressed[0], "dpad_left"},   {f.dpad_pressed[1], "dpad_right"},
        {f.dpad_pressed[2], "dpad_up"},     {f.dpad_pressed[3], "dpad_down"},
        {f.arrows_held[0] || f.arrows_held[1] || f.arrows_held[2] || f.arrows_held[3], "arrows_held"},
        {f.wheel != 0, "wheel"},
    };
    std::string out;
    for (const auto& [on, name] : all)
        if (on) {
            if (!out.empty())
                out += ' ';
            out += name;
        }
    return out;
}

// A key list by names ("Enter F10").
inline std::string names(const std::vector<panewick::Key>& keys) {
    std::string out;
    for (panewick::Key k : keys) {
        if (!out.empty())
            out += ' ';
        out += panewick::key_name(k);
    }
    return out;
}

}  // namespace qm_view::pad_fakes
