// AI scripts: the two script tables of the retail data ("scripts/aiscript.bin" with 16-byte
// entries and "scripts/dvscript.bin" with 8-byte entries). This holds what the game-data load
// needs: the empty set and the set built from a file, which keeps the file for the interpreter.
#pragma once

#include <cstddef>

#include "core/bytes.hpp"

namespace vornakel {

inline constexpr std::size_t AISCRIPT_ENTRY_SIZE = 16;  // "scripts/aiscript.bin"
inline constexpr std::size_t DVSCRIPT_ENTRY_SIZE = 8;   // "scripts/dvscript.bin"

// AiScriptSet{} is the empty set: no file, no scripts.
struct AiScriptSet {
    Bytes bytes;                 // the whole script file
    std::size_t entry_size = 0;  // bytes per table entry; 0 for the empty set

    bool empty() const { return bytes.empty(); }
    bool operator==(const AiScriptSet&) const = default;
};

namespace aiscript {

// Builds the set of one script file. Never fails: damaged input gives fewer scripts, not an error.
AiScriptSet parse_table(ByteSpan bytes, std::size_t entry_size);

}  // namespace aiscript
}  // namespace vornakel
