// Animation scripts: the parsed "scripts/iscript.bin" and the interpreter that advances one image's
// script by one game tick. The simulation, the presentation side and the offline scans (attack
// timing, walk speeds) all run the same bytecode through this module.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/bytes.hpp"
#include "data_error.hpp"

namespace vornakel {

// Opcode bytes the callers name; the rest are known only to the interpreter.
namespace op {
inline constexpr std::uint8_t FRAME = 0x00;
inline constexpr std::uint8_t WAIT = 0x05;
inline constexpr std::uint8_t GOTO = 0x07;
inline constexpr std::uint8_t END = 0x16;
inline constexpr std::uint8_t SOUND_PICK = 0x19;
inline constexpr std::uint8_t ATTACK = 0x1B;
inline constexpr std::uint8_t ATTACK_INSTANT = 0x1C;
inline constexpr std::uint8_t ATTACK_KIND = 0x25;
inline constexpr std::uint8_t ATTACK_2 = 0x26;
inline constexpr std::uint8_t CAST = 0x27;
inline constexpr std::uint8_t SET_SPEED = 0x29;
inline constexpr std::uint8_t HOLD = 0x30;
inline constexpr std::uint8_t ATTACK_AHEAD = 0x31;
inline constexpr std::uint8_t RETURN = 0x36;
inline constexpr std::uint8_t SET_SPEED_OVERRIDE = 0x37;
inline constexpr std::uint8_t ATTACK_GROUND = 0x44;
}  // namespace op

// Animation slot of the walking animation; the walk-speed tables come from it.
inline constexpr std::size_t WALK_SLOT = 11;
// Instructions one tick may execute; a loop without a wait resumes where it stopped.
inline constexpr std::uint32_t TICK_INSTRUCTION_CAP = 512;

// The running state of one image's script.
struct ScriptState {
    std::vector<std::uint16_t> call_stack;  // return offsets pushed by `call`
    std::uint32_t speed = 0;                // last set_speed operand x 256
    std::uint32_t speed_override = 0;       // last set_speed_override operand
    std::uint32_t executed = 0;             // instructions executed; saturates
    std::uint16_t script_id = 0;
    std::uint16_t pc = 0;                   // offset of the next instruction
    std::uint16_t frame = 0;
    bool flag = false;
    bool ended = false;
    bool held = false;
    bool toggle = false;
    bool latch = false;
    std::uint8_t slot = 0;       // animation slot the state was started at
    std::uint8_t wait = 0;       // ticks still to skip
    std::uint8_t direction = 0;  // 256 steps, wraps
    std::uint8_t signal = 0;
    std::uint8_t aux = 0;

    bool operator==(const ScriptState&) const = default;
};

// What the caller lends the interpreter for one tick.
struct TickContext {
    std::optional<std::int32_t> target_distance;  // pixels; read by goto_if_within
    std::optional<std::int32_t> target_bearing;   // read by goto_if_bearing
    std::uint32_t seed = 0;                        // script random generator; written back
    bool flag_a = false;
    bool flag_b = false;
    std::uint8_t frame_bank = 0;
};

// The payloads of AnimEvent, one struct per variant.
namespace anim_event {
struct Frame {
    std::uint8_t direction = 0;
    std::uint16_t frame = 0;
    bool operator==(const Frame&) const = default;
};
struct Sound {
    std::uint16_t id = 0;
    bool operator==(const Sound&) const = default;
};
struct Attack {
    std::optional<std::uint8_t> weapon;
    bool instant = false;
    bool ground_weapon = false;
    bool operator==(const Attack&) const = default;
};
struct AttackAhead {
    std::uint8_t distance = 0;
    bool operator==(const AttackAhead&) const = default;
};
struct Cast {
    bool operator==(const Cast&) const = default;
};
struct Speed {
    std::uint32_t value = 0;
    bool operator==(const Speed&) const = default;
};
struct SpeedOverride {
    std::uint32_t value = 0;
    bool operator==(const SpeedOverride&) const = default;
};
struct Face {
    std::uint32_t direction = 0;  // operand x 8, not reduced
    bool operator==(const Face&) const = default;
};
struct Flag {
    bool on = false;
    bool operator==(const Flag&) const = default;
};
struct Turn {
    std::int32_t delta = 0;
    bool operator==(const Turn&) const = default;
};
struct Signal {
    std::uint8_t value = 0;
    bool operator==(const Signal&) const = default;
};
struct Visibility {
    bool shown = false;
    bool operator==(const Visibility&) const = default;
};
struct SignalAlt {
    std::uint8_t value = 0;
    bool operator==(const SignalAlt&) const = default;
};
struct Spawn {
    std::uint16_t id = 0;
    std::int8_t x = 0;
    std::int8_t y = 0;
    bool flag_a = false;
    bool sprite = false;  // the id names a sprite rather than an image
    bool operator==(const Spawn&) const = default;
};
struct RandomSound {
    std::uint16_t id = 0;
    bool operator==(const RandomSound&) const = default;
};
struct End {
    bool operator==(const End&) const = default;
};
struct Hold {
    bool operator==(const Hold&) const = default;
};
}  // namespace anim_event

// One event of a tick, in the order of the instructions that produced it.
struct AnimEvent {
    using Frame = anim_event::Frame;
    using Sound = anim_event::Sound;
    using Attack = anim_event::Attack;
    using AttackAhead = anim_event::AttackAhead;
    using Cast = anim_event::Cast;
    using Speed = anim_event::Speed;
    using SpeedOverride = anim_event::SpeedOverride;
    using Face = anim_event::Face;
    using Flag = anim_event::Flag;
    using Turn = anim_event::Turn;
    using Signal = anim_event::Signal;
    using Visibility = anim_event::Visibility;
    using SignalAlt = anim_event::SignalAlt;
    using Spawn = anim_event::Spawn;
    using RandomSound = anim_event::RandomSound;
    using End = anim_event::End;
    using Hold = anim_event::Hold;

    using Value = std::variant<Frame, Sound, Attack, AttackAhead, Cast, Speed, SpeedOverride, Face, Flag,
                               Turn, Signal, Visibility, SignalAlt, Spawn, RandomSound, End, Hold>;
    Value value;

    AnimEvent() = default;
    // Implicit from any one variant, so tests and callers can write AnimEvent::Frame{0, 3}.
    template <typename T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, AnimEvent> && std::is_constructible_v<Value, T>)
    AnimEvent(T v) : value(std::move(v)) {}

    template <typename T>
    bool is() const { return std::holds_alternative<T>(value); }
    template <typename T>
    const T* get() const { return std::get_if<T>(&value); }

    bool operator==(const AnimEvent&) const = default;
};

// The events of one tick. Most ticks yield one or two events, so they stay in an inline buffer;
// only a long run without a wait spills to the heap.
class AnimEvents {
public:
    static constexpr std::size_t INLINE = 8;

    AnimEvents() = default;

    void push_back(const AnimEvent& e) {
        if (spill_.empty()) {
            if (size_ < INLINE) {
                inline_[size_++] = e;
                return;
            }
            spill_.reserve(256);  // a wait-less loop of two instructions fills this once
            spill_.assign(inline_.begin(), inline_.end());
        }
        spill_.push_back(e);
        ++size_;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const AnimEvent* data() const { return spill_.empty() ? inline_.data() : spill_.data(); }
    const AnimEvent* begin() const { return data(); }
    const AnimEvent* end() const { return data() + size_; }
    const AnimEvent& operator[](std::size_t i) const { return data()[i]; }
    std::vector<AnimEvent> to_vector() const { return {begin(), end()}; }

private:
    std::array<AnimEvent, INLINE> inline_{};
    std::size_t size_ = 0;
    std::vector<AnimEvent> spill_;
};

// Whether an opcode was reached and the sum of the waits before it.
struct FramesUntil {
    bool found = false;
    std::uint32_t ticks = 0;
    bool operator==(const FramesUntil&) const = default;
};

// The parsed animation scripts of one installation; never changes after parsing.
struct Iscript {
    Bytes bytes;  // the whole file; every program counter is an offset into it
    std::unordered_map<std::uint16_t, std::vector<std::uint16_t>> animations;  // id -> slot offsets
    std::unordered_map<std::uint16_t, std::int32_t> walk_speed;                 // 1/256 px per tick
    std::unordered_map<std::uint16_t, std::vector<std::int32_t>> walk_profile;  // per-tick speeds

    // Iscript{} is the empty set (what GameData holds until the file is loaded): no bytes, no
    // scripts; every lookup finds nothing, every scan answers false.
    [[nodiscard]] static std::expected<Iscript, DataError> parse(ByteSpan file);

    // A fresh state at the start of an animation slot, or nothing when the script or slot is absent.
    std::optional<ScriptState> start_animation(std::uint16_t script_id, std::size_t slot) const;

    // One tick of one state. Writes the context's seed back.
    static AnimEvents tick_anim(ByteSpan bytes, ScriptState& state, TickContext& ctx);

    // Whether animation slot 0 reaches the opcode, and the sum of the waits before it.
    FramesUntil frames_until(std::uint16_t script_id, std::uint8_t opcode) const;
    // Whether the animation at the slot holds one of the opcodes before its first goto, end, hold
    // or return.
    bool animation_has_opcode(std::uint16_t script_id, std::size_t slot,
                              std::span<const std::uint8_t> opcodes) const;

    // The walk table entries of a script; 0 and empty for unknown ids.
    std::int32_t walk_speed_of(std::uint16_t script_id) const;
    std::span<const std::int32_t> walk_profile_of(std::uint16_t script_id) const;

    // A unit type's walk cycle: empty for buildings (flag 0x1), for an unknown chain from flingy to
    // script (nullopt) and for scripts without a walk profile. Only the low 16 bits of the script id
    // count.
    std::span<const std::int32_t> unit_walk_cycle(std::uint32_t unit_flags,
                                                  std::optional<std::uint32_t> script_id) const;
    // A unit type's speed: 0 for buildings or an unknown flingy (no top speed); the script's walk
    // speed when above 0; otherwise the flingy's top speed, at least 0. `script_id` is nullopt when
    // the flingy's sprite or image is unknown.
    std::int32_t unit_speed(std::uint32_t unit_flags, std::optional<std::int32_t> flingy_top_speed,
                            std::optional<std::uint32_t> script_id) const;
};

// The walk precompute of one animation start offset: the per-tick speeds and their average.
struct WalkTable {
    std::int32_t speed = 0;
    std::vector<std::int32_t> profile;
    bool operator==(const WalkTable&) const = default;
};
WalkTable compute_walk(ByteSpan bytes, std::span<const std::uint16_t> animation_offsets);

// Bytes of operands that the scans skip after an opcode (the two counted opcodes excepted).
std::uint8_t operand_length(std::uint8_t opcode);

}  // namespace vornakel
