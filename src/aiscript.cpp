/*
 * Turns the raw bytes of a script table into a set of scripts, and a script's code into a list of
 * instructions. `parse_table` reads the entries, cuts the code area in front of the table at the
 * distinct offsets, and indexes the scripts by id for `get`. `decode` walks one script's bytes
 * from the start and takes the length of an instruction from its row in `AI_OPERANDS`. The two
 * steps share no state beyond that constant table. Damaged input ends the reading early instead of
 * raising an error.
 */
#include "aiscript.hpp"

#include <algorithm>
#include <memory>

#include "core/utf8.hpp"

namespace vornakel {

namespace {

// Operand-kind codes of the signature rows.
constexpr std::uint8_t B1 = 1, B2 = 2, B4 = 3, TX = 4;

// The caller must make sure that four bytes exist at `at`. `parse_table` does so with its size
// test at the top and its loop condition.
std::uint32_t read_u32(ByteSpan b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// Filling `by_id` and looking up in it both go through this packing, so the two sides must keep
// using the same one. The id "TMCu" has the bytes 54 4D 43 75 and gives 0x75434D54.
std::uint32_t id_key(const AiScriptId& id) {
    return std::uint32_t{id[0]} | std::uint32_t{id[1]} << 8 | std::uint32_t{id[2]} << 16 |
           std::uint32_t{id[3]} << 24;
}

}  // namespace

// The row index is the opcode, so a row inserted or removed in the middle renumbers the ones after
// it. The kinds also fix how many bytes an instruction takes: `RequestBuild` with B1, B2, B1 is 1
// + 1 + 2 + 1 = 5 bytes long. A wrong kind therefore shifts the reading of the rest of the script,
// not just of its own operand.
const std::array<AiOpcodeRow, AI_OPCODE_COUNT> AI_OPERANDS = {{
    {"Goto", {B2}},  // 0x00
    {"JumpUnlessOwned", {B2, B2}},  // 0x01
    {"Wait", {B2}},  // 0x02
    {"EnableTown", {}},  // 0x03
    {"EnableTownAlt", {}},  // 0x04
    {"ForkArg", {B1, B2}},  // 0x05
    {"RequestBuild", {B1, B2, B1}},  // 0x06
    {"RequestUpgrade", {B1, B2, B1}},  // 0x07
    {"RequestTech", {B2, B1}},  // 0x08
    {"WaitCompleted", {B1, B2}},  // 0x09
    {"WaitOwned", {B1, B2}},  // 0x0a
    {"PartyReset", {}},  // 0x0b
    {"PartyAdd", {B1, B2}},  // 0x0c
    {"PartyArm", {}},  // 0x0d
    {"AttackNow", {}},  // 0x0e
    {"WaitDefenders", {}},  // 0x0f
    {"BuildTownHall", {}},  // 0x10
    {"BuildBunker", {}},  // 0x11
    {"WaitBunkers", {}},  // 0x12
    {"StockDefender0", {B1, B2}},  // 0x13
    {"StockDefender1", {B1, B2}},  // 0x14
    {"StockDefender2", {B1, B2}},  // 0x15
    {"StockDefender3", {B1, B2}},  // 0x16
    {"AssignDefender0", {B1, B2}},  // 0x17
    {"AssignDefender1", {B1, B2}},  // 0x18
    {"AssignDefender2", {B1, B2}},  // 0x19
    {"AssignDefender3", {B1, B2}},  // 0x1a
    {"ClearDefender0", {}},  // 0x1b
    {"ClearDefender1", {}},  // 0x1c
    {"ClearDefender2", {}},  // 0x1d
    {"ClearDefender3", {}},  // 0x1e
    {"AttackSend", {B1}},  // 0x1f
    {"MarkNearbyEnemies", {}},  // 0x20
    {"NoOp21", {}},  // 0x21
    {"NoOp22", {B1}},  // 0x22
    {"ArmyOff", {}},  // 0x23
    {"Finish", {}},  // 0x24
    {"FinishB", {}},  // 0x25
    {"SendDarkAdepts", {}},  // 0x26
    {"TextNote", {B2, TX}},  // 0x27
    {"FinishC", {}},  // 0x28
    {"FillBunkers", {}},  // 0x29
    {"MarkRegionClear", {}},  // 0x2a
    {"NoOp2B", {}},  // 0x2b
    {"TrainTransport", {}},  // 0x2c
    {"NoOp2D", {B1}},  // 0x2d
    {"NoOp2E", {B2}},  // 0x2e
    {"PartyClear", {}},  // 0x2f
    {"JumpRandom", {B1, B2}},  // 0x30
    {"JumpAfterMinutes", {B1, B2}},  // 0x31
    {"SupplyUpkeepOnB", {}},  // 0x32
    {"SupplyUpkeepOn", {}},  // 0x33
    {"BuildTurret", {}},  // 0x34
    {"WaitTurrets", {}},  // 0x35
    {"ArmyOn", {}},  // 0x36
    {"NoOp37", {B2}},  // 0x37
    {"SetPersistent", {}},  // 0x38
    {"JumpByEnemyRace", {B2, B2, B2}},  // 0x39
    {"JumpIfFewRegions", {B1, B2}},  // 0x3a
    {"SetWorkerCap", {B1}},  // 0x3b
    {"JumpIfPathToEnemy", {B2}},  // 0x3c
    {"TrainOneB", {B2, B1}},  // 0x3d
    {"TrainUpTo", {B1, B2}},  // 0x3e
    {"TrainOne", {B2}},  // 0x3f
    {"Call", {B2}},  // 0x40
    {"Return", {}},  // 0x41
    {"AttackIfStronger", {B2}},  // 0x42
    {"BuildStaticDefence", {B1}},  // 0x43
    {"JumpIfResourcesLow", {B2}},  // 0x44
    {"BuildUpTo", {B1, B2}},  // 0x45
    {"TrainOrMorphUpTo", {B1, B2}},  // 0x46
    {"WaitResearch", {}},  // 0x47
    {"Fork", {B2}},  // 0x48
    {"JumpAfterSeconds", {B1, B2}},  // 0x49
    {"NoOp4A", {B2}},  // 0x4a
    {"SetMax", {B1, B2}},  // 0x4b
    {"TrainUpToPaced", {B1, B2}},  // 0x4c
    {"QuickAttack", {}},  // 0x4d
    {"WaitQueued", {B1, B2}},  // 0x4e
    {"SetAttackCredit", {B1}},  // 0x4f
    {"SetGuardPoint", {}},  // 0x50
    {"PatrolGuardPoint", {}},  // 0x51
    {"TopUpResources", {}},  // 0x52
    {"SendUnitsOfType", {B1, B1, B2}},  // 0x53
    {"JumpIfShort", {B2, B2, B2}},  // 0x54
    {"BoardTransport", {}},  // 0x55
    {"UnloadAll", {}},  // 0x56
    {"NoOp57", {B1}},  // 0x57
    {"NoOp58", {B1}},  // 0x58
    {"NukeLocation", {}},  // 0x59
    {"NoOp5A", {}},  // 0x5a
    {"MarkDeadEnds", {}},  // 0x5b
    {"MarkOwnRegions", {}},  // 0x5c
    {"JumpIfOtherOwns", {B2, B2}},  // 0x5d
    {"JumpIfEnemyRich", {B2, B2, B2}},  // 0x5e
    {"JumpOnTownFlag", {B1, B1, B2}},  // 0x5f
    {"PartyAddB", {B1, B2}},  // 0x60
    {"FinishIfMarked", {}},  // 0x61
    {"SetFinishMark", {}},  // 0x62
    {"WaitRegionsQuiet", {}},  // 0x63
    {"ShortNextCooldown", {}},  // 0x64
    {"WanderIdle", {}},  // 0x65
    {"NoOp66", {}},  // 0x66
    {"CastWebAtLocation", {}},  // 0x67
    {"CastRecallAtLocation", {}},  // 0x68
    {"SetSeed", {B4}},  // 0x69
    {"JumpIfOwned", {B2, B2}},  // 0x6a
    {"NoOp6B", {}},  // 0x6b
    {"SpawnUnit", {B2, B2, B2}},  // 0x6c
    {"NukePoint", {B2, B2}},  // 0x6d
    {"AlertAllies", {}},  // 0x6e
    {"ForkArgB", {B1, B2}},  // 0x6f
    {"JumpIfFewTownHalls", {B1, B2}},  // 0x70
    {"NoOp71", {}},  // 0x71
}};

bool AiScript::operator==(const AiScript& o) const {
    const ByteSpan a = code(), b = o.code();
    return std::ranges::equal(a, b) && id == o.id && extra == o.extra && no_code == o.no_code;
}

// The pointer goes into `scripts`, so it must not be kept across a change to that vector. An
// unknown id gives null.
const AiScript* AiScriptSet::get(const AiScriptId& id) const {
    const auto it = by_id.find(id_key(id));
    return it == by_id.end() ? nullptr : &scripts[it->second];
}

// A wider operand loses its upper bits: a U32 of 0x12345 reads as 0x2345. A text operand gives its
// length.
std::uint16_t AiInstruction::u16(std::size_t i) const {
    if (i >= operand_count) return 0;
    return static_cast<std::uint16_t>(operands[i].value);
}

namespace aiscript {

AiScriptSet parse_table(ByteSpan bytes, std::size_t entry_size) {
    AiScriptSet set;
    // Four bytes are needed for the table offset at the start of the file, and eight for the id
    // and code offset of an entry, which the loop below reads without another test.
    if (bytes.size() <= 3 || entry_size < 8) return set;
    const std::size_t table = read_u32(bytes, 0);
    if (table >= bytes.size()) return set;

    struct Entry {
        AiScriptId id;
        std::uint32_t offset;
        std::array<std::uint32_t, 2> extra;
    };
    std::vector<Entry> entries;
    // The bytes left are compared with the entry size, so a partial entry at the end of the file
    // is never read.
    for (std::size_t at = table; at <= bytes.size() && bytes.size() - at >= entry_size;
         at += entry_size) {
        Entry e{{bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]}, read_u32(bytes, at + 4), {}};
        // An id of four zero bytes ends the table, even when more bytes follow.
        if (e.id == AiScriptId{}) break;
        if (entry_size >= 16) e.extra = {read_u32(bytes, at + 8), read_u32(bytes, at + 12)};
        entries.push_back(e);
    }

    std::vector<std::uint32_t> offsets;
    for (const Entry& e : entries)
        if (e.offset != 0) offsets.push_back(e.offset);
    // The table holds no code lengths, so a script ends where the next larger offset begins.
    // Sorting and removing duplicates lets `upper_bound` find that offset, and gives each distinct
    // offset one slot in `shared`.
    std::ranges::sort(offsets);
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());

    // Entries at one offset share one copy of their code, so that a table of many entries
    // pointing at one long script takes no more memory than the file itself.
    std::vector<std::shared_ptr<const Bytes>> shared(offsets.size());
    set.scripts.reserve(entries.size());
    for (const Entry& e : entries) {
        AiScript s;
        s.id = e.id;
        s.extra = e.extra;
        s.no_code = e.offset == 0;
        // An offset at or past the table also leaves the script without bytes, but `no_code` stays
        // false for it.
        if (e.offset != 0 && e.offset < table) {
            const auto next = std::ranges::upper_bound(offsets, e.offset);
            std::size_t end = next == offsets.end() ? bytes.size() : *next;
            // The last script would otherwise run on into the table. With the table at 50 and
            // entries at offsets 4, 4 and 20, the first two share bytes 4 to 19 and the third gets
            // 20 to 49.
            end = std::min(end, table);
            // `e.offset` is itself in `offsets`, so `next` is at least one past the beginning and
            // the index cannot drop below 0.
            const std::size_t k = static_cast<std::size_t>(next - offsets.begin()) - 1;
            if (e.offset < end) {
                if (!shared[k])
                    shared[k] = std::make_shared<const Bytes>(bytes.begin() + e.offset,
                                                              bytes.begin() + end);
                s.bytes = shared[k];
            }
        }
        // The size is read before the push, so it is the index this script is about to get.
        set.by_id[id_key(s.id)] = set.scripts.size();
        set.scripts.push_back(std::move(s));
    }
    return set;
}

// The bytes 02 10 00 24 give `Wait` with operand 16 at position 0 and `Finish` at position 3.
std::vector<AiInstruction> decode(ByteSpan code) {
    std::vector<AiInstruction> out;
    std::size_t p = 0;
    while (p < code.size()) {
        AiInstruction ins;
        ins.position = p;
        ins.opcode = code[p];
        // Without a row the instruction's length is unknown, so the start of the next one cannot
        // be found.
        if (ins.opcode >= AI_OPCODE_COUNT) {
            out.push_back(ins);
            break;
        }
        std::size_t at = p + 1;
        bool whole = true;
        for (const std::uint8_t kind : AI_OPERANDS[ins.opcode].kinds) {
            AiOperand op;
            // `at` moves only over bytes known to exist, so it never passes the end and this
            // difference cannot wrap.
            const std::size_t left = code.size() - at;
            if (kind == B1 || kind == B2 || kind == B4) {
                const std::size_t n = kind == B1 ? 1 : kind == B2 ? 2 : 4;
                if (left < n) {
                    whole = false;
                    break;
                }
                std::uint32_t v = 0;
                for (std::size_t k = 0; k < n; ++k) v |= std::uint32_t{code[at + k]} << (8 * k);
                op = {kind == B1 ? AiOperandKind::U8 : kind == B2 ? AiOperandKind::U16
                                                                  : AiOperandKind::U32,
                      v};
                at += n;
            } else if (kind == TX) {
                const auto text = code.subspan(at);
                // A text without a zero byte runs to the end of the code, and its instruction
                // still counts as whole.
                const auto zero = std::ranges::find(text, std::uint8_t{0});
                const auto len = static_cast<std::size_t>(zero - text.begin());
                op = {AiOperandKind::Text,
                      static_cast<std::uint32_t>(decode_utf8_lossy(text.first(len)).size() & 0xFFFF)};
                // The step is in raw bytes plus the terminator, not in the decoded length stored
                // above, which can differ when the bytes are not valid UTF-8.
                at += len + (zero == text.end() ? 0 : 1);
            } else {
                continue;  // no kind: reads nothing
            }
            ins.operands[ins.operand_count++] = op;
        }
        // The break above leaves just the operand loop; this one ends the decoding, so a half-read
        // instruction never reaches the list.
        if (!whole) break;
        out.push_back(ins);
        p = at;
    }
    return out;
}

// Names must match exactly: "Finish" gives 0x24 and is not confused with "FinishB", which is 0x25.
std::optional<std::uint8_t> opcode_of(std::string_view name) {
    for (std::size_t op = 0; op < AI_OPERANDS.size(); ++op)
        if (AI_OPERANDS[op].name == name) return static_cast<std::uint8_t>(op);
    return std::nullopt;
}

}  // namespace aiscript
}  // namespace vornakel
