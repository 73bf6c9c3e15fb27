// Animation-script files: parse, then run every animation of the first scripts for a bounded number
// of ticks and run the scans. Also runs the interpreter straight over the raw bytes from a pc taken
// from the input, so states that no header points at are covered too.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "iscript.hpp"

using namespace vornakel;

namespace {

constexpr int TICKS = 16;

void run_state(ByteSpan bytes, ScriptState s, std::uint32_t seed, const std::uint8_t* data, std::size_t size) {
    TickContext ctx;
    ctx.seed = seed;
    if (size > 2) {
        ctx.flag_a = data[0] & 1;
        ctx.flag_b = data[0] & 2;
        ctx.frame_bank = data[1];
        if (data[0] & 4) ctx.target_distance = data[2];
        if (data[0] & 8) ctx.target_bearing = data[2] * 3 - 100;
    }
    for (int t = 0; t < TICKS; ++t) {
        auto ev = Iscript::tick_anim(bytes, s, ctx);
        if (ev.size() > TICK_INSTRUCTION_CAP + 1) __builtin_trap();
        if (s.ended || s.held) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan input(data, size);

    // Raw interpretation: the first two bytes are a start pc.
    if (size >= 2) {
        ScriptState s;
        s.pc = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
        run_state(input, s, 0x9E3779B9u, data, size);
    }

    auto parsed = Iscript::parse(input);
    if (!parsed) return 0;
    const Iscript& is = *parsed;

    std::vector<std::uint16_t> ids;
    for (const auto& [id, offsets] : is.animations) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    if (ids.size() > 4) ids.resize(4);

    const std::array<std::uint8_t, 6> attacks = {0x1B, 0x1C, 0x25, 0x26, 0x31, 0x44};
    for (std::uint16_t id : ids) {
        const auto& offsets = is.animations.at(id);
        for (std::size_t slot = 0; slot < std::min<std::size_t>(offsets.size(), 12); ++slot) {
            if (auto s = is.start_animation(id, slot)) run_state(is.bytes, *s, id, data, size);
            (void)is.animation_has_opcode(id, slot, attacks);
        }
        (void)is.frames_until(id, 0x1B);
        const auto profile = is.walk_profile_of(id);
        if (!profile.empty() && is.walk_speed_of(id) <= 0) __builtin_trap();
        (void)is.unit_speed(0, 100, id);
    }
    return 0;
}
