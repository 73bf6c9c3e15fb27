// The interpreter: one game tick of one image's script.
#include <algorithm>
#include <limits>

#include "iscript.hpp"

namespace vornakel {

namespace {

// Reads operands one byte at a time. A byte beyond the file reads as 0 and leaves pc where it is;
// pc is 16 bits wide and wraps.
struct Cursor {
    // These three travel together: `pc` is compared with `len` before `data` is read, so a null
    // `data` with length 0 is never dereferenced.
    const std::uint8_t* data;
    std::size_t len;
    std::uint16_t pc;
    bool short_read = false;  // some operand byte lay beyond the file

    std::uint8_t u8() {
        if (pc >= len) {
            // The flag stays set until a caller clears it, so one test after several reads tells
            // whether any of those bytes was missing.
            short_read = true;
            return 0;
        }
        return data[pc++];
    }
    // Low byte first. The two reads are separate statements because the operands of `|` may be
    // evaluated in either order, which could swap the bytes. If only the low byte 0x34 is left in
    // the file, the result is 0x0034 and `short_read` is set.
    std::uint16_t u16() {
        const std::uint8_t lo = u8();
        const std::uint8_t hi = u8();
        return static_cast<std::uint16_t>(lo | (hi << 8));
    }
    // Reads a u16 and tells whether both its bytes were in the file.
    bool u16_whole(std::uint16_t& out) {
        // The flag is cleared to judge this one read, then merged with its old value, so an
        // earlier short read of the same instruction is not forgotten.
        const bool before = short_read;
        short_read = false;
        out = u16();
        const bool whole = !short_read;
        short_read = short_read || before;
        return whole;
    }
};

// A linear congruential step modulo 2^32; the new seed is also the result, so seed 0 yields 12345.
// Each draw moves the caller's seed, so adding or dropping a draw in any opcode changes all later
// random results drawn from that seed.
std::uint32_t next_random(TickContext& ctx) {
    ctx.seed = ctx.seed * 1103515245u + 12345u;
    return ctx.seed;
}

using E = AnimEvent;

}  // namespace

// Works on a local cursor and executes instructions until a wait, end, hold, return without a
// caller, the end of the file or the instruction cap. `s.pc` is an offset, so the same bytes must
// be passed for each tick of a state.
AnimEvents Iscript::tick_anim(ByteSpan bytes, ScriptState& s, TickContext& ctx) {
    AnimEvents ev;
    // Both states are final as far as this function goes: nothing here clears them, and they are
    // tested before the wait so that a stopped script no longer counts down.
    if (s.ended || s.held) return ev;
    if (s.wait > 0) {
        --s.wait;
        return ev;
    }

    Cursor c{bytes.data(), bytes.size(), s.pc};
    bool stop = false;
    for (std::uint32_t n = 0; n < TICK_INSTRUCTION_CAP && !stop; ++n) {
        // Tested before the fetch, because a jump may have set any 16-bit target. An empty file or
        // a script that runs off its end therefore finishes with an End event like a regular
        // `end`.
        if (c.pc >= c.len) {
            s.ended = true;
            ev.push_back(E::End{});
            break;
        }
        const std::uint8_t opcode = c.data[c.pc++];
        if (s.executed != std::numeric_limits<std::uint32_t>::max()) ++s.executed;
        // Cleared for each instruction, so the tests below speak only of the current operands.
        c.short_read = false;

        switch (opcode) {
        case 0x00:  // frame
        case 0x40:  // frame_2
            // The frame event copies the direction as it is now; a turn later in the same tick
            // does not alter it.
            s.frame = c.u16();
            ev.push_back(E::Frame{s.direction, s.frame});
            break;
        case 0x01:  // frame_banked
            // The bank shifts the frame by 7 for each step: operand 10 with bank 2 gives frame 24.
            // The sum is cut to 16 bits.
            s.frame = static_cast<std::uint16_t>(c.u16() + 7 * ctx.frame_bank);
            ev.push_back(E::Frame{s.direction, s.frame});
            break;
        case 0x02:  // skip_byte
        case 0x2B:  // skip_byte_2
        case 0x2C:  // skip_byte_3
            // The value is dropped, but it must be read, or the operand byte would run as the next
            // opcode.
            c.u8();
            break;
        case 0x03:  // set_aux
            s.aux = c.u8();
            break;
        case 0x04: {  // spawn_offset
            // Offsets are signed bytes: 0xFF means -1.
            const auto x = static_cast<std::int8_t>(c.u8());
            const auto y = static_cast<std::int8_t>(c.u8());
            ev.push_back(E::Spawn{0, x, y, false, false});
            break;
        }
        case 0x05: {  // wait
            const std::uint8_t t = c.u8();
            // The tick that executes the wait counts as the first. Wait 3 stores 2, so two ticks
            // are skipped and the script goes on 3 ticks after this one. Waits 0 and 1 both resume
            // on the next tick.
            s.wait = t == 0 ? 0 : static_cast<std::uint8_t>(t - 1);
            stop = true;
            break;
        }
        case 0x06: {  // wait_random
            const std::uint8_t a = c.u8();
            // Cleared so that the flag describes the second operand alone; when that one is
            // missing, the first serves as both limits and the wait is fixed.
            c.short_read = false;
            std::uint8_t b = c.u8();
            if (c.short_read) b = a;
            const std::uint32_t lo = std::min(a, b);
            const std::uint32_t hi = std::max(a, b);
            // Both limits are included and may come in either order: operands 5 and 2 give `lo` 2
            // and a remainder by 4, so 2 to 5. The divisor is at least 1, and a draw is used even
            // when the limits are equal.
            const std::uint32_t v = lo + next_random(ctx) % (hi - lo + 1);
            s.wait = v == 0 ? 0 : static_cast<std::uint8_t>(v - 1);
            stop = true;
            break;
        }
        case 0x07: {  // goto; a truncated target does not jump
            const std::uint16_t target = c.u16();
            // After a short read the cursor stands at the end of the file, so without the jump the
            // next pass ends the script.
            if (!c.short_read) c.pc = target;
            break;
        }
        case 0x08:  // spawn_at
        case 0x42:  // spawn_at_2
        case 0x09:  // spawn_at_a
        case 0x0F:  // spawn_sprite_at
        case 0x10:  // spawn_sprite_at_2
        case 0x13:  // spawn_sprite_at_3
        case 0x11:  // spawn_sprite_at_a
        case 0x14: {  // spawn_sprite_at_a_2
            const std::uint16_t id = c.u16();
            const auto x = static_cast<std::int8_t>(c.u8());
            const auto y = static_cast<std::int8_t>(c.u8());
            // All opcodes of this group share one operand layout, an id and two signed offsets;
            // the opcode decides only the two flags. 0x11 and 0x14 set both.
            const bool flag_a = opcode == 0x09 || opcode == 0x11 || opcode == 0x14;
            const bool sprite = opcode == 0x0F || opcode == 0x10 || opcode == 0x13 || opcode == 0x11 ||
                                opcode == 0x14;
            ev.push_back(E::Spawn{id, x, y, flag_a, sprite});
            break;
        }
        case 0x0A:  // spawn
        case 0x12:  // spawn_2
        case 0x3D:  // spawn_3
        case 0x0B:  // spawn_a
            ev.push_back(E::Spawn{c.u16(), 0, 0, opcode == 0x0B, false});
            break;
        case 0x0D:    // spawn_pad
        case 0x0E: {  // spawn_a_pad
            const std::uint16_t id = c.u16();
            // The two bytes where the other spawns keep their offset are passed over, and the
            // event gets offset 0, 0.
            c.u8();
            c.u8();
            ev.push_back(E::Spawn{id, 0, 0, opcode == 0x0E, false});
            break;
        }
        case 0x15: {  // spawn_sprite_pad
            const std::uint16_t id = c.u16();
            c.u8();
            ev.push_back(E::Spawn{id, 0, 0, false, true});
            break;
        }
        case 0x38:  // spawn_byte
            ev.push_back(E::Spawn{c.u8(), 0, 0, false, false});
            break;
        case 0x16:  // end
            s.ended = true;
            ev.push_back(E::End{});
            stop = true;
            break;
        case 0x17:  // set_flag
            s.flag = c.u8() != 0;
            ev.push_back(E::Flag{s.flag});
            break;
        case 0x18: {  // sound
            const std::uint16_t id = c.u16();
            if (!c.short_read) ev.push_back(E::Sound{id});
            break;
        }
        case 0x19: {  // sound_pick: a value not read whole is dropped
            const std::uint8_t count = c.u8();
            // Sized for the largest count a byte can hold. It starts uninitialized, and only the
            // first `k` entries, which were written, are read.
            std::array<std::uint16_t, 255> picks;
            std::uint32_t k = 0;
            for (std::uint32_t i = 0; i < count; ++i) {
                std::uint16_t v;
                if (c.u16_whole(v)) picks[k++] = v;
            }
            // With no whole value there is neither an event nor a draw, which also keeps the
            // remainder from dividing by 0. Of 3 announced values with 2 whole ones, the pick is
            // between those 2.
            if (k >= 1) ev.push_back(E::RandomSound{picks[next_random(ctx) % k]});
            break;
        }
        case 0x1A: {  // sound_range
            const std::uint16_t a = c.u16();
            std::uint16_t b;
            // A missing second limit makes the range one sound wide, so `a` itself is chosen,
            // though a draw is still spent.
            if (!c.u16_whole(b)) b = a;
            const std::uint32_t lo = std::min(a, b);
            const std::uint32_t hi = std::max(a, b);
            const auto id = static_cast<std::uint16_t>(lo + next_random(ctx) % (hi - lo + 1));
            ev.push_back(E::RandomSound{id});
            break;
        }
        case 0x1B:  // attack
        case 0x26:  // attack_2
            ev.push_back(E::Attack{std::nullopt, false, false});
            break;
        case 0x1C: {  // attack_instant
            const std::uint8_t count = c.u8();
            // The listed ids are not reported, but they have to be consumed to reach the next
            // opcode: count 2 means 5 operand bytes in all.
            for (std::uint32_t i = 0; i < count; ++i) c.u16();
            ev.push_back(E::Attack{std::nullopt, true, true});
            break;
        }
        case 0x1E: {  // goto_chance
            const std::uint8_t chance = c.u8();
            const std::uint16_t target = c.u16();
            // The low byte of the draw is compared, so chance 0 never jumps and 255 jumps for all
            // values but 255. A truncated instruction stops at the first test and spends no draw.
            if (!c.short_read && (next_random(ctx) & 0xFF) < chance) c.pc = target;
            break;
        }
        case 0x1F: {  // turn_ccw
            const std::uint8_t t = c.u8();
            // The state wraps at 256 while the event keeps the signed step: direction 3 turned by
            // 5 becomes 254 and reports -5.
            s.direction = static_cast<std::uint8_t>(s.direction - t);
            ev.push_back(E::Turn{-std::int32_t{t}});
            break;
        }
        case 0x20: {  // turn_cw
            const std::uint8_t t = c.u8();
            s.direction = static_cast<std::uint8_t>(s.direction + t);
            ev.push_back(E::Turn{std::int32_t{t}});
            break;
        }
        case 0x21:  // turn_cw_one
            s.direction = static_cast<std::uint8_t>(s.direction + 1);
            ev.push_back(E::Turn{1});
            break;
        case 0x22: {  // turn_random
            const std::uint8_t t = c.u8();
            // An even draw turns by the full operand, an odd one back by half of it rounded down:
            // operand 5 gives +5 or -2.
            const std::int32_t delta = (next_random(ctx) & 1) == 0 ? std::int32_t{t} : -std::int32_t{t / 2};
            s.direction = static_cast<std::uint8_t>(s.direction + delta);
            ev.push_back(E::Turn{delta});
            break;
        }
        case 0x23:  // set_direction
            // Sends no event, unlike `face`; the new direction shows in the next frame event.
            s.direction = c.u8();
            break;
        case 0x24:  // signal
            s.signal = c.u8();
            ev.push_back(E::Signal{s.signal});
            break;
        case 0x25:  // attack_kind
            ev.push_back(E::Attack{std::nullopt, false, c.u8() == 1});
            break;
        case 0x27:  // cast
            ev.push_back(E::Cast{});
            break;
        case 0x28: {  // attack_weapon
            const std::uint8_t w = c.u8();
            // A missing operand still attacks, but with no weapon named in the event.
            ev.push_back(E::Attack{c.short_read ? std::nullopt : std::optional<std::uint8_t>(w), false, false});
            break;
        }
        case 0x29:  // set_speed
            s.speed = std::uint32_t{c.u8()} * 256;
            ev.push_back(E::Speed{s.speed});
            break;
        case 0x2A:  // set_latch
            s.latch = true;
            break;
        case 0x2E:  // set_toggle
            s.toggle = true;
            break;
        case 0x2F:  // clear_toggle
            s.toggle = false;
            break;
        case 0x30:  // hold
            // The cursor is already past this opcode, so a state whose `held` is cleared continues
            // with the instruction behind it.
            s.held = true;
            ev.push_back(E::Hold{});
            stop = true;
            break;
        case 0x31:  // attack_ahead
            ev.push_back(E::AttackAhead{c.u8()});
            break;
        case 0x32:  // hide
            ev.push_back(E::Visibility{false});
            break;
        case 0x33:  // show
            ev.push_back(E::Visibility{true});
            break;
        case 0x34: {  // face
            // Operand 40 gives 320: the event carries 320, while the state keeps 320 - 256 = 64.
            const std::uint32_t d = std::uint32_t{c.u8()} * 8;
            s.direction = static_cast<std::uint8_t>(d);
            ev.push_back(E::Face{d});
            break;
        }
        case 0x35: {  // call
            const std::uint16_t target = c.u16();
            // Pushed after the target was read, so the return offset is the instruction behind the
            // call. The stack lives in the state, so a called routine may wait across ticks.
            s.call_stack.push_back(c.pc);
            c.pc = target;
            break;
        }
        case 0x36:  // return
            if (s.call_stack.empty()) {
                s.ended = true;
                ev.push_back(E::End{});
                stop = true;
            } else {
                c.pc = s.call_stack.back();
                s.call_stack.pop_back();
            }
            break;
        case 0x37:  // set_speed_override
            s.speed_override = c.u16();
            ev.push_back(E::SpeedOverride{s.speed_override});
            break;
        case 0x39: {  // goto_if_flag_b
            const std::uint16_t target = c.u16();
            if (ctx.flag_b) c.pc = target;
            break;
        }
        case 0x3F: {  // goto_if_flag_a
            const std::uint16_t target = c.u16();
            if (ctx.flag_a) c.pc = target;
            break;
        }
        case 0x3A: {  // goto_if_within
            const std::uint16_t d = c.u16();
            const std::uint16_t target = c.u16();
            // Without a target the script falls through. The limit itself counts as within.
            if (ctx.target_distance && *ctx.target_distance <= std::int32_t{d}) c.pc = target;
            break;
        }
        case 0x3B: {  // goto_if_bearing; a range with a > b wraps through 0
            const std::int32_t a = c.u16();
            const std::int32_t b = c.u16();
            const std::uint16_t target = c.u16();
            if (ctx.target_bearing) {
                const std::int32_t v = *ctx.target_bearing;
                // With a = 240 and b = 16, bearings 250 and 10 are inside and 100 is outside.
                const bool inside = a <= b ? (a <= v && v <= b) : (v >= a || v <= b);
                if (inside) c.pc = target;
            }
            break;
        }
        case 0x3C: {  // goto_if_direction
            const std::uint16_t d = c.u16();
            const std::uint16_t target = c.u16();
            c.u8();
            c.u8();
            // The direction is one byte, so an operand above 255 never matches. The two bytes read
            // before this have no effect beyond moving the cursor.
            if (s.direction == d) c.pc = target;
            break;
        }
        case 0x41:  // signal_alt
            s.signal = c.u8();
            ev.push_back(E::SignalAlt{s.signal});
            break;
        case 0x44:  // attack_ground
            ev.push_back(E::Attack{std::nullopt, false, true});
            break;
        // These consume no operands, so the following byte is the next opcode; they still count
        // towards the cap.
        default:  // nop, nop_2..nop_5 and every byte from 0x45 up
            break;
        }
    }
    // The only place the position is stored, so every way out of the loop must pass here for the
    // next tick to resume correctly.
    s.pc = c.pc;
    return ev;
}

}  // namespace vornakel
