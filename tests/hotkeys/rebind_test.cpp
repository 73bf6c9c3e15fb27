// Rebinding a key in the binding table and the list of units left with an unbound action.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hotkey_data.hpp"

namespace vornakel {
namespace {

// The code is the first character of the key, so "m" gives 109, and an empty key gives code 0 with
// an empty text. The key is moved only after that character has been read.
ActionDef action(std::string key) {
    ActionDef a;
    a.label = "action";
    a.default_code = key.empty() ? 0 : static_cast<std::uint16_t>(key[0]);
    a.default_text = std::move(key);
    return a;
}

// Each inner list becomes one card, with its ids in the order given. Apart from the id, the card
// entries of all actions are alike.
UnitDef unit(std::uint16_t id, std::vector<std::vector<std::uint16_t>> cards) {
    UnitDef u;
    u.id = id;
    u.kind = "unit";
    u.loc_key = "unit_" + std::to_string(id);
    for (const auto& ids : cards) {
        CardDef c;
        c.label = "card";
        for (std::uint16_t a : ids)
            c.actions.push_back(CardAction{a, 1, 1, "icon"});
        u.cards.push_back(std::move(c));
    }
    return u;
}

// Three races. Units 12 and 40 hold 664 (Move, "m"); units 13 and 60 do not. Actions 20, 21 and 23
// default to "h" (104); 5 and 6 have no default key; unit 41's action 900 lies past the table of
// 665 entries.
HotkeyData panel() {
    RawData raw;
    for (auto [id, key] : std::initializer_list<std::pair<const char*, const char*>>{
             {"664", "m"}, {"20", "h"}, {"21", "h"}, {"22", "a"}, {"23", "h"}, {"24", "q"},
             {"30", "x"}, {"31", "y"}, {"5", ""}, {"6", ""}})
        raw.actions.emplace(id, action(key));
    // Order within a race matters: the last checks in this file expect 12 ahead of 13 and 40 ahead
    // of 41.
    raw.units = {
        {"veveda", {unit(12, {{664, 20, 22}, {30, 31}}), unit(13, {{21, 5}, {22, 6}})}},
        {"vare", {unit(40, {{23}, {664}}), unit(41, {{900, 24}})}},
        {"vedadod", {unit(60, {{22, 21}})}},
    };
    return HotkeyData::build(raw);
}

// Works on a copy, so the result keeps its own order while the case tables can list ids in
// ascending order.
std::vector<std::uint16_t> sorted(std::vector<std::uint16_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(KeyRebind, BindsTheActionAndUnbindsSameCodesOnlyOnUnitsHoldingIt) {
    const HotkeyData data = panel();
    Bindings start = data.default_bindings();
    // Stops the test before entries 30, 31 and 664 are indexed; the size is the highest action id
    // plus one.
    ASSERT_EQ(start.size(), 665u);
    // Only codes count: 30 shows "x" under code 104, 31 shows "H" under code 72.
    start[30] = KeyBind{U'x', 104};
    start[31] = KeyBind{U'H', 72};
    struct Change {
        std::uint16_t id;
        // An empty entry means the action must have lost its key; a value is its new binding.
        std::optional<KeyBind> entry;
    };
    struct Case {
        const char* name;
        std::uint16_t action;
        KeyBind bind;
        std::vector<Change> changes;  // against `start`
        // The whole list after the change: 13 is in every row through 5 and 6, and 41 through 900.
        // In the first row 20 and 30 add unit 12 and 23 adds 40, while 31 keeps its code 72 and 21
        // keeps 104, because no unit holds it together with 664.
        std::vector<std::uint16_t> units;
    };
    const Case cases[] = {
        {"664 to H: 104 goes on 12 and 40, not on 13 or 60",
         664,
         {U'H', 104},
         {{664, KeyBind{U'H', 104}}, {20, std::nullopt}, {30, std::nullopt}, {23, std::nullopt}},
         {12, 13, 40, 41}},
        {"664 to its own code", 664, {U'M', 109}, {{664, KeyBind{U'M', 109}}}, {13, 41}},
        {"22 to its own code, held beside other codes", 22, {U'A', 97}, {{22, KeyBind{U'A', 97}}}, {13, 41}},
        {"21 to A: 22 goes on 13 and 60, and so on 12", 21, {U'A', 97}, {{21, KeyBind{U'A', 97}}, {22, std::nullopt}},
         {12, 13, 41, 60}},
        {"900 past the table: nothing stored, 24 still goes", 900, {U'Q', 113}, {{24, std::nullopt}}, {13, 41}},
        {"6 to H: 21 goes on 13, and so on 60", 6, {U'H', 104}, {{6, KeyBind{U'H', 104}}, {21, std::nullopt}},
         {13, 41, 60}},
        {"an action no unit holds", 100, {U'H', 104}, {{100, KeyBind{U'H', 104}}}, {13, 41}},
    };
    for (const Case& c : cases) {
        Bindings table = start;
        const auto result = hotkey_data::apply_rebind(table, c.action, c.bind.key, c.bind.code, data);
        // Built from the untouched start, so comparing whole tables also catches a change to an
        // entry the row does not name.
        Bindings expected = start;
        for (const Change& ch : c.changes)
            expected[ch.id] = ch.entry;
        EXPECT_EQ(table, expected) << c.name;
        EXPECT_EQ(sorted(result.units), c.units) << c.name;
        EXPECT_EQ(result.warning, !c.units.empty()) << c.name;
        EXPECT_EQ(result, hotkey_data::unbound_units(table, data)) << c.name;
    }
}

TEST(KeyRebind, ListsEachUnitHoldingAnUnboundActionOnce) {
    const HotkeyData data = panel();
    Bindings all = data.default_bindings();
    // Entry 900 exists only after this. The loop then gives every entry a key, 5 and 6 included,
    // so only a row's own cut and resets can leave an action unbound.
    all.resize(901);
    for (auto& entry : all)
        entry = KeyBind{U'k', 107};
    struct Case {
        const char* name;
        std::size_t length;
        std::vector<std::uint16_t> unbound;
        std::vector<std::uint16_t> units;
    };
    const Case cases[] = {
        {"everything bound", 901, {}, {}},
        {"900 beyond a table of 900", 900, {}, {41}},
        {"13 holds two unbound actions", 665, {5, 6}, {13, 41}},
        {"one action on two races", 901, {22}, {12, 13, 60}},
        {"the second card counts", 901, {31}, {12}},
        {"an empty table", 0, {}, {12, 13, 40, 41, 60}},
    };
    for (const Case& c : cases) {
        Bindings table = all;
        // Cut first, then reset, since the ids in `unbound` index the shortened table. At length
        // 900 the last index is 899, so action 900 has no entry and counts as unbound.
        table.resize(c.length);
        for (std::uint16_t id : c.unbound)
            table[id].reset();
        const auto result = hotkey_data::unbound_units(table, data);
        EXPECT_EQ(sorted(result.units), c.units) << c.name;
        EXPECT_EQ(result.warning, !c.units.empty()) << c.name;
    }

    // The list follows each race's own order.
    Bindings none;
    const auto result = hotkey_data::unbound_units(none, data);
    // An id that is not listed gives end(); the empty-table row above shows that all five units
    // are present.
    const auto at = [&](std::uint16_t id) { return std::find(result.units.begin(), result.units.end(), id); };
    EXPECT_LT(at(12), at(13));
    EXPECT_LT(at(40), at(41));
}

}  // namespace
}  // namespace vornakel
