#include "aiscript.hpp"

namespace vornakel::aiscript {

AiScriptSet parse_table(ByteSpan bytes, std::size_t entry_size) {
    AiScriptSet set;
    set.bytes.assign(bytes.begin(), bytes.end());
    set.entry_size = entry_size;
    return set;
}

}  // namespace vornakel::aiscript
