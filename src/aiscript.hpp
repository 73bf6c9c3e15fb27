// AI scripts: the two script tables of the retail data ("scripts/aiscript.bin" with 16-byte
// entries and "scripts/dvscript.bin" with 8-byte entries), their scripts looked up by 4-byte id,
// and the decoding of a script's byte code into instructions when a script thread starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/bytes.hpp"

namespace vornakel {

inline constexpr std::size_t AISCRIPT_ENTRY_SIZE = 16;  // "scripts/aiscript.bin"
inline constexpr std::size_t DVSCRIPT_ENTRY_SIZE = 8;   // "scripts/dvscript.bin"

// Four raw bytes, compared byte for byte.
using AiScriptId = std::array<std::uint8_t, 4>;

// The id whose bytes are `v` little-endian, as the map triggers store it.
constexpr AiScriptId ai_script_id(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}
// The little-endian value of an id's bytes; the inverse of the above.
constexpr std::uint32_t ai_script_value(const AiScriptId& id) {
    return std::uint32_t{id[0]} | std::uint32_t{id[1]} << 8 | std::uint32_t{id[2]} << 16 |
           std::uint32_t{id[3]} << 24;
}
// The id spelt by four characters, e.g. "TMCu".
constexpr AiScriptId ai_script_id(std::string_view four) {
    AiScriptId id{};
    for (std::size_t k = 0; k < id.size() && k < four.size(); ++k)
        id[k] = static_cast<std::uint8_t>(four[k]);
    return id;
}

// One table entry. Entries at one code offset share one copy of the code.
struct AiScript {
    std::shared_ptr<const Bytes> bytes;  // null for empty code
    AiScriptId id{};
    std::array<std::uint32_t, 2> extra{};  // third and fourth words of a 16-byte entry; unread
    bool no_code = false;                  // the entry's code offset was 0

    ByteSpan code() const { return bytes ? ByteSpan(*bytes) : ByteSpan{}; }
    // Compares the code's bytes, not where they are kept.
    bool operator==(const AiScript& o) const;
};

// AiScriptSet{} is the empty set.
struct AiScriptSet {
    std::vector<AiScript> scripts;  // table order, duplicates included
    // Id -> index into `scripts`, the later duplicate winning; for lookups only.
    std::unordered_map<std::uint32_t, std::size_t> by_id;

    bool empty() const { return scripts.empty(); }
    const AiScript* get(const AiScriptId& id) const;
    bool operator==(const AiScriptSet&) const = default;
};

enum class AiOperandKind : std::uint8_t { U8 = 1, U16 = 2, U32 = 3, Text = 4 };

// One operand; a text keeps only its length (bytes of its UTF-8 form, low 16 bits).
struct AiOperand {
    AiOperandKind kind = AiOperandKind::U8;
    std::uint32_t value = 0;
    bool operator==(const AiOperand&) const = default;
};

inline constexpr std::size_t AI_MAX_OPERANDS = 3;

struct AiInstruction {
    std::array<AiOperand, AI_MAX_OPERANDS> operands{};  // the first operand_count are read
    std::size_t position = 0;  // byte offset of the opcode within the script's code
    std::uint8_t operand_count = 0;
    std::uint8_t opcode = 0;

    std::span<const AiOperand> operand_list() const { return std::span(operands).first(operand_count); }

    // Operand `i` as a number of the width the opcode needs; 0 when missing.
    std::uint16_t u16(std::size_t i) const;
    std::uint8_t u8(std::size_t i) const { return static_cast<std::uint8_t>(u16(i)); }
    bool operator==(const AiInstruction&) const = default;
};

// One row of the opcode signature table: the name and the operand kinds in file order.
struct AiOpcodeRow {
    std::string_view name;
    std::array<std::uint8_t, 3> kinds{};  // operand-kind codes; 0 ends the list
};

inline constexpr std::size_t AI_OPCODE_COUNT = 114;  // 0x00 to 0x71; higher ones have no row
extern const std::array<AiOpcodeRow, AI_OPCODE_COUNT> AI_OPERANDS;

namespace aiscript {

// Builds the set of one script file. Never fails: damaged input gives fewer scripts, not an error.
AiScriptSet parse_table(ByteSpan bytes, std::size_t entry_size);

// Decodes a script's code. Never fails: a truncated last instruction is dropped, and an opcode
// without a row ends the list (that instruction itself is kept).
std::vector<AiInstruction> decode(ByteSpan code);

// The opcode of a name of the signature table, or none.
std::optional<std::uint8_t> opcode_of(std::string_view name);

}  // namespace aiscript
}  // namespace vornakel
