#include "aiscript/campaign_ai.hpp"

#include "core/bytes.hpp"

namespace vornakel::aiscript {

void CampaignAi::update(sim::World&, std::optional<sim::Point>) {
    // The interpreter comes with the AI scripts; until then a script only counts its steps.
    ++updates;
}

namespace {
std::uint32_t u32_at(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
}  // namespace

std::optional<bool> find_script(const AiScriptSet& set, std::uint32_t id) {
    const Bytes& b = set.bytes;
    if (b.size() <= 3 || set.entry_size < 8) return std::nullopt;
    const std::uint32_t table = u32_at(b, 0);
    if (table >= b.size()) return std::nullopt;
    std::optional<bool> found;
    for (std::size_t at = table; b.size() - at >= set.entry_size; at += set.entry_size) {
        const std::uint32_t entry_id = u32_at(b, at);
        if (entry_id == 0) break;
        // Code runs from its offset to the next larger one, the table or the file's end: it is
        // non-empty exactly when the offset lies before the table.
        const std::uint32_t code = u32_at(b, at + 4);
        if (entry_id == id) found = code != 0 && code < table;
    }
    return found;
}

}  // namespace vornakel::aiscript
