// Fuzzes the intake of raw joystick records and the mapping of the state they leave, over maps
// that send many numbers past the kept codes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "gamepad.hpp"

namespace {

using namespace qm_view;

const gamepad::JsMaps& maps() {
    static const gamepad::JsMaps m = [] {
        gamepad::JsMaps m;
        for (std::size_t n = 0; n < m.axis_map.size(); ++n)
            m.axis_map[n] = static_cast<std::uint8_t>(n < 8 ? n : n * 5);
        for (std::size_t n = 0; n < m.button_map.size(); ++n)
            m.button_map[n] = static_cast<std::uint16_t>(0x100 + n * 3);
        m.button_map[0] = 0x130;
        m.button_map[1] = 0x13d;
        m.button_map[2] = 0xffff;
        return m;
    }();
    return m;
}

void check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte splits the rest into two reads, as a device may hand its queue over.
    const std::span<const std::uint8_t> all(data, size);
    const std::size_t cut = size > 0 ? std::min<std::size_t>(data[0], size - 1) : 0;
    const auto rest = size > 0 ? all.subspan(1) : all;
    gamepad::JsState state;
    gamepad::apply_js_records(state, maps(), rest.first(std::min(cut, rest.size())));
    const PadState prev = gamepad::js_pad_state(state);
    gamepad::apply_js_records(state, maps(), rest.subspan(std::min(cut, rest.size())));

    for (float v : state.axes)
        check(std::isfinite(v) && v >= -1.0001f && v <= 1.0f);
    const PadState cur = gamepad::js_pad_state(state);
    const Sticks s = gamepad::js_sticks(state);
    const PadFrame f = gamepad::map_state(cur, prev, s.lx, s.ly, s.rx, s.ry);
    check(std::abs(f.pan.x) <= 14 && std::abs(f.pan.y) <= 14);
    check(std::abs(f.pointer.x) <= 16.001f && std::abs(f.pointer.y) <= 16.001f);
    check(std::hypot(f.left_stick.x, f.left_stick.y) <= 1.0001f);
    check(std::hypot(f.right_stick.x, f.right_stick.y) <= 1.0001f);
    check(f.keys.size() <= 1 && f.menu_keys.size() <= 8);
    if (!f.active)
        check(f.keys.empty() && f.menu_keys.empty() && !f.a_held && !f.lt_held && !f.any_held && f.pan.x == 0 &&
              f.pan.y == 0);
    return 0;
}
