// Parsing of "scripts/iscript.bin" and the offline scans over its bytecode.
#include "iscript.hpp"

#include <algorithm>

namespace vornakel {

namespace {

constexpr std::string_view FILE_NAME = "iscript.bin";

// Slots a state can be started at: the state keeps its slot in one byte, so a longer list only
// costs memory (overlapping headers could otherwise ask for the whole file once per script).
constexpr std::uint64_t MAX_SLOTS = 256;

// Walk precompute bounds: instructions examined, and the profile length past which it stops.
constexpr std::uint32_t WALK_INSTRUCTION_CAP = 8192;
// Tested only after an instruction has run, so one last wait of up to 255 ticks can still go in: a
// profile holds at most 1023 + 255 = 1278 entries.
constexpr std::size_t WALK_PROFILE_CAP = 1023;
// Counts instructions, not ticks, so a script that loops through jumps still ends the scan.
constexpr std::uint32_t FRAMES_UNTIL_CAP = 256;
constexpr std::uint32_t HAS_OPCODE_CAP = 512;

// Operand bytes that follow each opcode. The two counted opcodes hold 0 here because their length
// depends on the data, so a scan has to test for them before trusting this table.
constexpr std::array<std::uint8_t, 0x45> OPERAND_LENGTHS = {
    2, 2, 1, 1, 2, 1, 2, 2, 4, 4, 2, 2, 0, 4, 4, 4,  // 0x00-0x0F
    4, 4, 2, 4, 4, 3, 0, 1, 2, 0, 4, 0, 0, 0, 3, 1,  // 0x10-0x1F (0x19, 0x1C counted)
    1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0,  // 0x20-0x2F
    0, 1, 0, 0, 1, 2, 0, 2, 1, 2, 4, 6, 6, 2, 0, 2,  // 0x30-0x3F
    2, 1, 4, 0, 0,                                   // 0x40-0x44
};

// These opcodes are followed by a count byte n and n 16-bit values, 2 + 2n bytes in all: n = 3
// takes 8 bytes.
bool is_counted(std::uint8_t opcode) { return opcode == op::SOUND_PICK || opcode == op::ATTACK_INSTANT; }

// Little-endian and without a bounds check; the caller must ensure that at + 1 is inside the span.
std::uint16_t read_u16(ByteSpan b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

// An opcode beyond the table counts as having no operands, so scans step over it one byte at a
// time.
std::uint8_t operand_length(std::uint8_t opcode) {
    return opcode < OPERAND_LENGTHS.size() ? OPERAND_LENGTHS[opcode] : 0;
}

// Fails only when the file is too short for its start or for the table it points to. A bad entry
// inside the table is skipped, so the other scripts still load.
std::expected<Iscript, DataError> Iscript::parse(ByteSpan file) {
    const std::uint64_t size = file.size();
    if (size < 8) return std::unexpected(DataError::too_short(FILE_NAME, 8, size));
    ByteReader r(file);
    const std::uint64_t table = *r.u32le();
    if (size < table + 4) return std::unexpected(DataError::too_short(FILE_NAME, table + 4, size));

    Iscript out;
    // The table ends at id 0xFFFF or, without that marker, at the last whole 4-byte entry.
    for (std::uint64_t entry = table; entry + 4 <= size; entry += 4) {
        const std::uint16_t id = read_u16(file, entry);
        if (id == 0xFFFF) break;
        const std::uint64_t header = read_u16(file, entry + 2);
        if (header + 8 > size) continue;
        (void)r.seek(header + 4);
        const std::uint64_t type = *r.u32le();
        // Slot count is type + 2 rounded down to even: types 0 and 1 give 2, type 12 gives 14. The
        // 64-bit sum cannot wrap even for the largest type.
        const std::uint64_t wanted = (type + 2) & ~std::uint64_t{1};
        const std::uint64_t fit = (size - (header + 8)) / 2;
        const std::uint64_t count = std::min({wanted, fit, MAX_SLOTS});
        std::vector<std::uint16_t> offsets(count);
        for (std::uint64_t k = 0; k < count; ++k) offsets[k] = read_u16(file, header + 8 + 2 * k);
        // When an id occurs twice, the later entry replaces the earlier one.
        out.animations.insert_or_assign(id, std::move(offsets));
    }
    // The whole file is kept because the animation offsets count from its first byte. It must be
    // filled before the walk tables below, which read it.
    out.bytes.assign(file.begin(), file.end());

    // Scripts often share a walking animation; compute each start offset once.
    std::unordered_map<std::uint16_t, WalkTable> by_start;
    for (const auto& [id, offsets] : out.animations) {
        WalkTable walk;
        if (offsets.size() > WALK_SLOT && offsets[WALK_SLOT] != 0) {
            // Sharing by start offset is sound because compute_walk reads nothing from the list
            // but its walk slot.
            auto [it, fresh] = by_start.try_emplace(offsets[WALK_SLOT]);
            if (fresh) it->second = compute_walk(out.bytes, offsets);
            walk = it->second;
        }
        out.walk_speed.insert_or_assign(id, walk.speed);
        out.walk_profile.insert_or_assign(id, std::move(walk.profile));
    }
    return out;
}

WalkTable compute_walk(ByteSpan bytes, std::span<const std::uint16_t> offsets) {
    WalkTable out;
    const std::size_t len = bytes.size();
    // Establishes that pc and pc + 1 are both readable. The check on `next` at the loop's end
    // keeps this true, so one-byte operands need no test of their own.
    if (offsets.size() <= WALK_SLOT || offsets[WALK_SLOT] == 0 || std::size_t{offsets[WALK_SLOT]} + 1 >= len)
        return out;

    std::size_t pc = offsets[WALK_SLOT];
    std::int32_t current = 0;
    std::optional<std::int32_t> explicit_speed;
    std::vector<std::int32_t>& profile = out.profile;
    for (std::uint32_t count = 0;;) {
        const std::uint8_t opcode = bytes[pc];
        std::size_t next = pc + 1 + operand_length(opcode);
        if (is_counted(opcode)) {
            next = pc + 2 + 2 * std::size_t{bytes[pc + 1]};
        } else if (opcode == op::GOTO) {
            // A jump whose target is outside the file is stepped over like a plain instruction.
            next = pc + 3;
            if (pc + 2 < len) {
                const std::size_t target = read_u16(bytes, pc + 1);
                // A jump back to or before its own operand closes the walk cycle.
                if (!profile.empty() && target <= pc + 1) break;
                if (target < len) next = target;
            }
        } else if (opcode == op::END || opcode == op::HOLD) {
            break;
        } else if (opcode == op::SET_SPEED) {
            current = std::int32_t{bytes[pc + 1]} * 256;
        } else if (opcode == op::SET_SPEED_OVERRIDE) {
            if (pc + 2 < len) {
                // Kept unscaled, unlike the byte speed above; the last non-zero value wins and is
                // applied only after the scan.
                const std::uint16_t v = read_u16(bytes, pc + 1);
                if (v != 0) explicit_speed = v;
            }
        } else if (opcode == op::WAIT) {
            // One entry per tick: speed byte 4 followed by a wait of 2 appends 1024, 1024. A wait
            // of 0 appends nothing.
            profile.insert(profile.end(), bytes[pc + 1], current);
        }
        if (next + 1 >= len) break;
        if (++count >= WALK_INSTRUCTION_CAP) break;
        if (opcode != op::GOTO && !is_counted(opcode) && profile.size() > WALK_PROFILE_CAP) break;
        pc = next;
    }

    // Only ticks that stand still take the override; ticks with their own speed keep it.
    if (explicit_speed)
        for (auto& v : profile)
            if (v == 0) v = *explicit_speed;
    // Also true for an empty profile, which keeps the average below from dividing by zero.
    if (std::none_of(profile.begin(), profile.end(), [](std::int32_t v) { return v > 0; })) {
        profile.clear();
        return out;
    }
    std::int32_t sum = 0;
    for (auto v : profile) sum += v;
    // Mean speed per tick, truncated: 1024, 1024, 0 gives 2048 / 3 = 682.
    out.speed = std::max<std::int32_t>(0, sum / static_cast<std::int32_t>(profile.size()));
    return out;
}

std::optional<ScriptState> Iscript::start_animation(std::uint16_t script_id, std::size_t slot) const {
    auto it = animations.find(script_id);
    if (it == animations.end() || slot >= it->second.size() || it->second[slot] == 0) return std::nullopt;
    ScriptState s;
    s.script_id = script_id;
    s.pc = it->second[slot];
    // The cast loses nothing for parsed lists, which hold at most 256 slots.
    s.slot = static_cast<std::uint8_t>(slot);
    return s;
}

// Follows slot 0 through its jumps and adds up the waits before the first `opcode`: waits of 3 and
// 2 ahead of it give 5. When it is not found, `ticks` still holds what was added so far.
FramesUntil Iscript::frames_until(std::uint16_t script_id, std::uint8_t opcode) const {
    FramesUntil out;
    auto it = animations.find(script_id);
    if (it == animations.end() || it->second.empty() || it->second[0] == 0) return out;
    const std::size_t len = bytes.size();
    std::size_t pc = it->second[0];
    for (std::uint32_t n = 0; n < FRAMES_UNTIL_CAP; ++n) {
        if (pc >= len) return out;
        const std::uint8_t b = bytes[pc];
        if (b == opcode) {
            out.found = true;
            return out;
        }
        switch (b) {
        case op::WAIT:
            if (pc + 1 >= len) return out;
            out.ticks += bytes[pc + 1];
            pc += 2;
            break;
        case op::GOTO:
            if (pc + 2 >= len) return out;
            // The target is not checked here; the test at the top of the loop catches one outside
            // the file.
            pc = read_u16(bytes, pc + 1);
            break;
        case op::END:
        case op::HOLD:
        case op::RETURN:
            return out;
        case op::SOUND_PICK:
        case op::ATTACK_INSTANT:
            if (pc + 1 >= len) return out;
            pc += 2 + 2 * std::size_t{bytes[pc + 1]};
            break;
        default:
            pc += 1 + operand_length(b);
            break;
        }
    }
    return out;
}

// Looks only at the straight run from the slot's start: unlike frames_until, it stops at a jump
// instead of following it.
bool Iscript::animation_has_opcode(std::uint16_t script_id, std::size_t slot,
                                   std::span<const std::uint8_t> opcodes) const {
    auto it = animations.find(script_id);
    if (it == animations.end() || slot >= it->second.size()) return false;
    const std::size_t len = bytes.size();
    std::size_t pc = it->second[slot];
    if (pc == 0 || pc >= len) return false;
    for (std::uint32_t n = 0; n < HAS_OPCODE_CAP && pc < len; ++n) {
        const std::uint8_t b = bytes[pc];
        // Compared before the stop test, so a jump or end opcode can itself be searched for.
        if (std::find(opcodes.begin(), opcodes.end(), b) != opcodes.end()) return true;
        if (b == op::GOTO || b == op::END || b == op::HOLD || b == op::RETURN) return false;
        if (is_counted(b))
            pc += pc + 1 < len ? 2 + 2 * std::size_t{bytes[pc + 1]} : 2;
        else
            pc += 1 + operand_length(b);
    }
    return false;
}

std::int32_t Iscript::walk_speed_of(std::uint16_t script_id) const {
    auto it = walk_speed.find(script_id);
    return it == walk_speed.end() ? 0 : it->second;
}

// The span views the stored vector, so it must not outlive this object or a change to that entry.
std::span<const std::int32_t> Iscript::walk_profile_of(std::uint16_t script_id) const {
    auto it = walk_profile.find(script_id);
    if (it == walk_profile.end()) return {};
    return it->second;
}

std::span<const std::int32_t> Iscript::unit_walk_cycle(std::uint32_t unit_flags,
                                                       std::optional<std::uint32_t> script_id) const {
    if ((unit_flags & 0x1) != 0 || !script_id) return {};
    return walk_profile_of(static_cast<std::uint16_t>(*script_id));
}

// The script's walk speed takes precedence and the top speed is the fallback, yet without a top
// speed the result is 0 even if the script has a walk.
std::int32_t Iscript::unit_speed(std::uint32_t unit_flags, std::optional<std::int32_t> flingy_top_speed,
                                 std::optional<std::uint32_t> script_id) const {
    if ((unit_flags & 0x1) != 0 || !flingy_top_speed) return 0;
    if (script_id) {
        const std::int32_t walk = walk_speed_of(static_cast<std::uint16_t>(*script_id));
        if (walk > 0) return walk;
    }
    return std::max<std::int32_t>(0, *flingy_top_speed);
}

}  // namespace vornakel
