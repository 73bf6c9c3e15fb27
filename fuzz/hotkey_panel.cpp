// Fuzzes the literal parser of the hotkey panel script and the extraction over it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fixtures/hotkey_panel.hpp"
#include "hotkey_data.hpp"
#include "tables.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    // Built once and shared, since extraction only needs the same strings for each input.
    static const StringTable strings = fixtures::panel_fuzz_strings();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JsParser whole(text);
    // The position is checked only after a successful parse; it may equal size when the value ends
    // the text.
    if (whole.value() && whole.pos() > size)
        std::abort();
    const auto raw = hotkey_data::extract_raw(text, strings);
    if (!raw)
        return 0;
    for (const auto& [key, def] : raw->actions)
        if (!hotkey_data::parse_u16(key) || def.label.empty() || def.default_text.empty())
            std::abort();
    const HotkeyData hk = HotkeyData::build(*raw);
    // Every action id on a card must have both a definition and a unit count, so a lookup by a
    // card's id finds its entry.
    for (const auto& [group, units] : hk.units)
        for (const UnitDef& u : units)
            for (const CardDef& c : u.cards)
                for (const CardAction& a : c.actions)
                    if (!hk.actions.contains(a.id) || !hk.unit_counts.contains(a.id))
                        std::abort();
    return 0;
}
