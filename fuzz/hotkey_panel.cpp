// Fuzzes the literal parser of the hotkey panel script and the extraction over it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hotkey_data.hpp"
#include "tables.hpp"

namespace {

// Names for every id the literals can reach cheaply, with a few keys without names.
const vornakel::StringTable& strings() {
    static const vornakel::StringTable table = [] {
        vornakel::StringTable t;
        for (std::size_t n = 1; n <= 700; ++n)
            t.strings.push_back(n % 97 == 0 ? "K" : "Q\x01Name " + std::to_string(n));
        t.strings[663] = "M";  // 664: a built-in name
        t.strings[10] = "";
        return t;
    }();
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JsParser whole(text);
    if (whole.value() && whole.pos() > size)
        std::abort();
    const auto raw = hotkey_data::extract_raw(text, strings());
    if (!raw)
        return 0;
    for (const auto& [key, def] : raw->actions)
        if (!hotkey_data::parse_u16(key) || def.label.empty() || def.default_text.empty())
            std::abort();
    const HotkeyData hk = HotkeyData::build(*raw);
    for (const auto& [group, units] : hk.units)
        for (const UnitDef& u : units)
            for (const CardDef& c : u.cards)
                for (const CardAction& a : c.actions)
                    if (!hk.actions.contains(a.id) || !hk.unit_counts.contains(a.id))
                        std::abort();
    return 0;
}
