// Turning the panel script's two literals into RawData, the start-up step with its fallback
// line, the JSON form of the built-in data and HotkeyData.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "data.hpp"
#include "fixtures/game_tables.hpp"
#include "fixtures/hotkey_panel.hpp"
#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"
#include "hotkey_data.hpp"
#include "retail.hpp"
#include "tables.hpp"

namespace vornakel {
namespace {

using fixtures::PanelAction;
using fixtures::PanelCard;
using fixtures::PanelScript;
using fixtures::PanelUnit;

// 700 strings "Q\x01Name n"; a few set by the cases.
StringTable strings_with(std::initializer_list<std::pair<std::size_t, std::string>> set) {
    // Game strings are numbered from 1, so string n sits at index n - 1.
    StringTable t;
    for (std::size_t n = 1; n <= 700; ++n)
        t.strings.push_back("Q\x01Name " + std::to_string(n));
    // Each n has to be 1 to 700: 0 would wrap around and index far outside the vector.
    for (const auto& [n, s] : set)
        t.strings[n - 1] = s;
    return t;
}

// One Veveda unit with one card holding the given actions.
PanelScript one_unit(std::vector<PanelAction> actions, std::vector<std::uint16_t> card,
                     std::string loc_key = "unit_0") {
    // The card matters as much as the actions: extraction takes up only actions that some card
    // refers to, so a test that wants an action in the result must list its id in both arguments.
    PanelScript p;
    p.actions = std::move(actions);
    p.units = {{"veveda", {PanelUnit{std::move(loc_key), "unit", "marine", {PanelCard{"Basic", std::move(card)}}}}}};
    return p;
}

// Goes through the rendered script text, so each case exercises the search for the two markers and
// the literal parser as well as the building of the data.
std::optional<RawData> extract(const PanelScript& p, const StringTable& strings = strings_with({})) {
    return hotkey_data::extract_raw(fixtures::hotkey_panel_script(p), strings);
}

TEST(HotkeyExtract, BuildsActionsOnceAndCardsInScriptOrder) {
    PanelScript p;
    // Listed as 7 then 5, while the first card lists 5 then 7: card order must follow the card and
    // not this list.
    p.actions = {{7, 2, 3, "attack"}, {5, 1, 1, "move"}};
    p.units = {
        {"veveda",
         {PanelUnit{"unit_12", "unit", "marine", {PanelCard{"Basic", {5, 7}}, PanelCard{"More", {7}}}},
          PanelUnit{"building_3", "building", "depot", {PanelCard{"Build", {7}}}}}},
        {"vare", {}},
    };
    const auto raw = extract(p);
    ASSERT_TRUE(raw.has_value());
    ASSERT_EQ(raw->actions.size(), 2u);
    // String 7 is "Q\x01Name 7". Its first character, lowered, is the default key, and what
    // follows without the marker is the label. Position and icon come from the script.
    EXPECT_EQ(raw->actions.at("7"), (ActionDef{"Name 7", "attack", 2, 3, "q", 'q'}));
    EXPECT_EQ(raw->actions.at("5"), (ActionDef{"Name 5", "move", 1, 1, "q", 'q'}));
    ASSERT_EQ(raw->units.size(), 2u);
    // A group without units still gets its entry.
    EXPECT_TRUE(raw->units.at("vare").empty());
    const auto& veveda = raw->units.at("veveda");
    ASSERT_EQ(veveda.size(), 2u);
    // The id 12 is read from the end of "unit_12". Each card action carries its own copy of
    // position and icon, so action 7 appears in full on both cards.
    const UnitDef marine{12, "unit", "unit_12", "marine",
                         {CardDef{"Basic", {CardAction{5, 1, 1, "move"}, CardAction{7, 2, 3, "attack"}}},
                          CardDef{"More", {CardAction{7, 2, 3, "attack"}}}}};
    EXPECT_EQ(veveda[0], marine);
    EXPECT_EQ(veveda[1].id, 3);
    EXPECT_EQ(veveda[1].kind, "building");

    // Action 7 on three cards: one ActionDef, three card actions.
    const HotkeyData hk = HotkeyData::build(*raw);
    EXPECT_EQ(hk.actions.size(), 2u);
    // The marine has action 7 on two cards and counts once; the depot adds the second.
    EXPECT_EQ(hk.unit_counts.at(7), 2u);  // per unit, not per card
    EXPECT_EQ(hk.unit_counts.at(5), 1u);
}

TEST(HotkeyExtract, NamesAndDefaultKeysFromTheStringTable) {
    struct Case {
        const char* name;
        std::uint16_t id;
        std::string text;  // string `id`
        // The label and default key in here are derived from `text`; icon "i" and position 1, 1
        // are the ones every case puts in the script.
        std::optional<ActionDef> def;  // nothing: the extraction fails
    };
    // The first character becomes the key and only A to Z are lowered, so U+00C9 stays. U+0001 to
    // U+0008 are then removed from the remainder to give the label; without a marker "Patrol"
    // therefore becomes "atrol". The code is the character cut to 16 bits: U+1F600 gives 0xF600.
    // An empty label is replaced by a built-in name where the id has one, otherwise the extraction
    // fails. Literals such as "B\x01" "Build" are split because a hex escape would swallow a
    // following B, the digit of a longer number.
    const Case cases[] = {
        {"marker after the key", 9, "B\x01" "Build", ActionDef{"Build", "i", 1, 1, "b", 98}},
        {"a digit key stays", 9, "7\x01Seven", ActionDef{"Seven", "i", 1, 1, "7", 55}},
        {"Z is lowered", 9, "Z\x01Zoom", ActionDef{"Zoom", "i", 1, 1, "z", 'z'}},
        {"A is lowered", 9, "A\x01" "All", ActionDef{"All", "i", 1, 1, "a", 'a'}},
        {"the neighbours of A and Z stay", 9, "@\x01" "At", ActionDef{"At", "i", 1, 1, "@", '@'}},
        {"[ stays", 9, "[\x01" "Br", ActionDef{"Br", "i", 1, 1, "[", '['}},
        {"lower case stays", 9, "x\x03Go", ActionDef{"Go", "i", 1, 1, "x", 'x'}},
        {"no marker", 9, "Patrol", ActionDef{"atrol", "i", 1, 1, "p", 'p'}},
        {"U+0001-U+0008 removed, U+0009 kept", 9, "Q\x06" "A\x02" "b\x08" "c\x09",
         ActionDef{"Abc\x09", "i", 1, 1, "q", 'q'}},
        {"a two-byte key", 9, "\xC3\x89\x01" "Echo", ActionDef{"Echo", "i", 1, 1, "\xC3\x89", 0xC9}},
        {"a four-byte key keeps 16 bits", 9, "\xF0\x9F\x98\x80\x01Smile",
         ActionDef{"Smile", "i", 1, 1, "\xF0\x9F\x98\x80", 0xF600}},
        {"664 falls back to Move", 664, "M", ActionDef{"Move", "i", 1, 1, "m", 'm'}},
        {"664 with markers only", 664, "M\x01\x02", ActionDef{"Move", "i", 1, 1, "m", 'm'}},
        {"669 has no built-in name", 669, "H", std::nullopt},
        {"an empty string", 9, "", std::nullopt},
    };
    for (const Case& c : cases) {
        // The same id serves as action, card reference and string number, so the case's text is
        // the one looked up.
        const auto raw = extract(one_unit({{c.id, 1, 1, "i"}}, {c.id}), strings_with({{c.id, c.text}}));
        if (!c.def) {
            EXPECT_FALSE(raw.has_value()) << c.name;
            // There is no RawData to look into after a refusal.
            continue;
        }
        ASSERT_TRUE(raw.has_value()) << c.name;
        // RawData keys its actions by the decimal text of the id, unlike HotkeyData, which uses
        // numbers.
        EXPECT_EQ(raw->actions.at(std::to_string(c.id)), *c.def) << c.name;
    }
    // String numbers outside the table.
    EXPECT_FALSE(extract(one_unit({{0, 1, 1, "i"}}, {0})).has_value());
    // The table has 700 strings counted from 1, so 700 is the last good number, with 0 and 701
    // just outside on either side.
    EXPECT_TRUE(extract(one_unit({{700, 1, 1, "i"}}, {700})).has_value());
    EXPECT_FALSE(extract(one_unit({{701, 1, 1, "i"}}, {701})).has_value());
}

TEST(HotkeyExtract, UnitIdsFromTheLocKeySuffix) {
    // The id is what follows the last underscore, with an optional plus sign, and must fit 16
    // bits. Whatever does not read that way, such as "unit_65536", "unit_7x" or a key with no
    // underscore, gives 0 and does not fail the extraction.
    const std::pair<std::string, std::uint16_t> cases[] = {
        {"unit_12", 12}, {"unit", 0}, {"unit_+5", 5}, {"unit_-5", 0}, {"unit_65535", 65535},
        {"unit_65536", 0}, {"unit_", 0}, {"unit_+", 0}, {"a_b_7", 7}, {"unit_7x", 0},
    };
    for (const auto& [key, id] : cases) {
        const auto raw = extract(one_unit({{3, 1, 1, "i"}}, {3}, key));
        ASSERT_TRUE(raw.has_value()) << key;
        EXPECT_EQ(raw->units.at("veveda").at(0).id, id) << key;
        // The key itself is kept as written even when its id fell back to 0.
        EXPECT_EQ(raw->units.at("veveda").at(0).loc_key, key);
    }
}

TEST(HotkeyExtract, EveryShapeFaultFailsTheWholeExtraction) {
    struct Case {
        const char* name;
        std::function<void(PanelScript&)> change;
        bool ok;
    };
    // Setting a literal replaces the text that would be rendered from the structured fields, which
    // allows shapes PanelScript cannot express. Empty containers are fine for the units object, a
    // group or actionCards, but an empty object standing for a unit, a card or a referenced action
    // lacks its required fields. Empty actions fail because the card's reference to 3 finds
    // nothing. In the last case a second, empty e.Actions= follows; had that one been used, the
    // same reference would fail.
    const Case cases[] = {
        {"the fixture shape", [](PanelScript&) {}, true},
        {"no e.Units= even though e.Actions= parses", [](PanelScript& p) { p.units_marker = false; }, false},
        {"no e.Actions=", [](PanelScript& p) { p.actions_marker = false; }, false},
        {"an empty units object", [](PanelScript& p) { p.units_literal = "{}"; }, true},
        {"units not an object", [](PanelScript& p) { p.units_literal = "[]"; }, false},
        {"actions not an object", [](PanelScript& p) { p.actions_literal = "[]"; }, false},
        {"a malformed actions literal", [](PanelScript& p) { p.actions_literal = "{3:{x:1.5}}"; }, false},
        {"a group that is no array", [](PanelScript& p) { p.units_literal = "{veveda:{}}"; }, false},
        {"an empty unit object", [](PanelScript& p) { p.units_literal = "{veveda:[{}]}"; }, false},
        {"a unit that is no object", [](PanelScript& p) { p.units_literal = "{veveda:[1]}"; }, false},
        {"no locKey",
         [](PanelScript& p) { p.units_literal = "{veveda:[{type:\"u\",icon:\"m\",actionCards:[]}]}"; }, false},
        {"a numeric locKey",
         [](PanelScript& p) { p.units_literal = "{veveda:[{locKey:5,type:\"u\",icon:\"m\",actionCards:[]}]}"; },
         false},
        {"no cards is fine",
         [](PanelScript& p) { p.units_literal = "{veveda:[{locKey:\"u_1\",type:\"u\",icon:\"m\",actionCards:[]}]}"; },
         true},
        {"no type",
         [](PanelScript& p) { p.units_literal = "{veveda:[{locKey:\"u_1\",icon:\"m\",actionCards:[]}]}"; }, false},
        {"no unit icon",
         [](PanelScript& p) { p.units_literal = "{veveda:[{locKey:\"u_1\",type:\"u\",actionCards:[]}]}"; }, false},
        {"actionCards not an array",
         [](PanelScript& p) { p.units_literal = "{veveda:[{locKey:\"u_1\",type:\"u\",icon:\"m\",actionCards:{}}]}"; },
         false},
        {"an empty card",
         [](PanelScript& p) {
             // The card has neither a label nor actions.
             p.units_literal = "{veveda:[{locKey:\"u_1\",type:\"u\",icon:\"m\",actionCards:[{}]}]}";
         },
         false},
        {"a card without a label",
         [](PanelScript& p) {
             // The reference i[3] is well formed here, so the absent label is the only fault.
             p.units_literal = "{veveda:[{locKey:\"u_1\",type:\"u\",icon:\"m\",actionCards:[{actions:[i[3]]}]}]}";
         },
         false},
        {"a card action that is a plain number",
         [](PanelScript& p) {
             // Here the label is present and the list holds a bare 3; only the i[n] form counts as
             // a reference to an action.
             p.units_literal =
                 "{veveda:[{locKey:\"u_1\",type:\"u\",icon:\"m\",actionCards:[{label:\"a\",actions:[3]}]}]}";
         },
         false},
        {"an unresolved reference", [](PanelScript& p) { p.actions = {{4, 1, 1, "move"}}; }, false},
        {"an empty actions literal", [](PanelScript& p) { p.actions_literal = "{}"; }, false},
        {"an action without x", [](PanelScript& p) { p.actions_literal = "{3:{y:1,icon:\"a\"}}"; }, false},
        {"an action with a string y", [](PanelScript& p) { p.actions_literal = "{3:{x:1,y:\"1\",icon:\"a\"}}"; },
         false},
        {"an action without icon", [](PanelScript& p) { p.actions_literal = "{3:{x:1,y:1}}"; }, false},
        {"an empty action", [](PanelScript& p) { p.actions_literal = "{3:{}}"; }, false},
        {"the first e.Actions= counts",
         [](PanelScript& p) { p.actions_literal = "{3:{x:1,y:1,icon:\"a\"}};e.Actions={}"; }, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh script that extracts, as the first row confirms, so a
        // refusal comes from that case's change alone.
        PanelScript p = one_unit({{3, 1, 1, "move"}}, {3});
        c.change(p);
        const auto raw = extract(p);
        EXPECT_EQ(raw.has_value(), c.ok) << c.name;
    }
    // An empty units object gives no units and no actions.
    PanelScript empty = one_unit({{3, 1, 1, "move"}}, {3});
    // The actions literal still defines action 3.
    empty.units_literal = "{}";
    EXPECT_EQ(extract(empty), RawData{});
}

TEST(HotkeyExtract, ReferencesResolveToTheFirstNumericKeyAndPositionsKeepEightBits) {
    // The structured actions stay empty because the literal set next takes their place; the card
    // then refers to i[3] and i[4].
    PanelScript p = one_unit({}, {3, 4});
    // Key "a" is no number and is passed over. Of the two entries for 3 the first wins, and "0004"
    // reads as 4.
    p.actions_literal = "{a:{x:9,y:9,icon:\"no\"},3:{x:257,y:-1,icon:\"first\"},3:{x:2,y:2,icon:\"second\"},"
                        "0004:{x:1,y:2,icon:\"padded\"}}";
    const auto raw = extract(p);
    ASSERT_TRUE(raw.has_value());
    const auto& card = raw->units.at("veveda").at(0).cards.at(0).actions;
    // Positions keep their low eight bits: 257 - 256 = 1, and -1 becomes 255.
    EXPECT_EQ(card.at(0), (CardAction{3, 1, 255, "first"}));
    EXPECT_EQ(card.at(1), (CardAction{4, 1, 2, "padded"}));
    // The action's definition is cut in the same way as the copy on the card.
    EXPECT_EQ(raw->actions.at("3").x, 1);
    EXPECT_EQ(raw->actions.count("0004"), 0u);  // stored under the plain decimal id
    EXPECT_EQ(raw->actions.at("4").icon, "padded");
}

TEST(HotkeyExtract, AGroupKeyGivenTwiceKeepsTheLaterList) {
    PanelScript p = one_unit({{3, 1, 1, "move"}}, {3});
    // Renders a second "veveda" group after the first. Unlike repeated action keys, where the
    // first counts, the later group replaces the earlier one.
    p.units.push_back({"veveda", {}});
    const auto raw = extract(p);
    ASSERT_TRUE(raw.has_value());
    EXPECT_TRUE(raw->units.at("veveda").empty());
    EXPECT_EQ(raw->actions.size(), 1u);  // the earlier list's action stays defined
}

// A written storage with the sample game tables and, when given, a panel script.
struct PanelInstall {
    // Declared before the install and so destroyed after it: the folder outlives the object opened
    // on it.
    fixtures::TempDir dir;
    // Empty when opening failed, so tests assert on it before use.
    std::optional<RetailInstall> install;

    // ASSERT_ macros cannot be used in a constructor; a failure is recorded here and the test
    // itself has to stop.
    explicit PanelInstall(std::optional<std::string> script) {
        fixtures::FakeInstall storage;
        fixtures::add_game_tables(storage, fixtures::sample_game_table_files());
        if (script)
            storage.add(std::string(hotkey_data::PANEL_SCRIPT), *script);
        // The storage must be complete on disk before it is opened.
        storage.write(dir.path());
        auto opened = RetailInstall::open(dir.path());
        EXPECT_TRUE(opened.has_value());
        if (opened)
            install.emplace(std::move(*opened));
    }
};

TEST(HotkeyExtractPanel, StoresTheDataOrPrintsTheFallbackLineOnce) {
    // Compared as a whole with the error stream, so a changed word, a lost newline or a second
    // print fails the test.
    const std::string line = "hotkeys: install panel data not found; using the embedded one\n";
    const std::string script = fixtures::hotkey_panel_script(fixtures::sample_panel_script());
    struct Case {
        const char* name;
        std::optional<std::string> script;
        bool with_tables;
        std::optional<std::string> label3;  // label of action 3; nothing: the fallback line
    };
    std::string broken_utf8 = script;
    // The byte 0xFF occurs nowhere in valid UTF-8.
    broken_utf8.insert(10, "\xFF");
    std::string no_units = script;
    // Breaks only the marker; the units literal behind it stays intact. The marker has to be
    // present, since replacing at npos throws.
    no_units.replace(no_units.find("e.Units="), 8, "e.Unitz=");
    // With tables the label keeps its final newline, U+000A, because only U+0001 to U+0008 are
    // stripped.
    const Case cases[] = {
        // The loaded tables hold the localized strings; string 3 reads "M\x01Move (en)\n".
        {"with game tables", script, true, "Move (en)\n"},
        // Without them the names come from the classic table: "M\x01Move".
        {"without game tables", script, false, "Move"},
        {"no script", std::nullopt, true, std::nullopt},
        {"a script that is not UTF-8", broken_utf8, true, std::nullopt},
        {"no e.Units=", no_units, true, std::nullopt},
    };
    for (const Case& c : cases) {
        PanelInstall pi(c.script);
        ASSERT_TRUE(pi.install.has_value()) << c.name;
        // Stays null in the case without tables, and the null pointer passed on is what selects
        // the classic names.
        std::shared_ptr<const GameData> data;
        if (c.with_tables) {
            auto loaded = pi.install->game_data();
            // Must stop the test, as the next line dereferences the result.
            ASSERT_TRUE(loaded.has_value()) << c.name;
            data = *loaded;
        }
        // A new cell for each case, since a filled one would keep the data of the case before.
        OnceCell<RawData> cell;
        std::ostringstream err;
        const bool stored = hotkey_data::extract_panel(*pi.install, data.get(), err, cell);
        // A failure has three visible effects: false, exactly one line, and a cell left unset for
        // a later fallback.
        if (!c.label3) {
            EXPECT_FALSE(stored) << c.name;
            EXPECT_EQ(err.str(), line) << c.name;
            EXPECT_EQ(cell.get(), nullptr) << c.name;
            continue;
        }
        EXPECT_TRUE(stored) << c.name;
        EXPECT_EQ(err.str(), "") << c.name;
        ASSERT_NE(cell.get(), nullptr) << c.name;
        EXPECT_EQ(cell.get()->actions.at("3").label, *c.label3) << c.name;
        EXPECT_EQ(cell.get()->units.at("veveda").at(0).icon, "marine") << c.name;
    }
}

TEST(HotkeyExtractPanel, TheFirstStoreWins) {
    PanelInstall pi(fixtures::hotkey_panel_script(fixtures::sample_panel_script()));
    ASSERT_TRUE(pi.install.has_value());
    OnceCell<RawData> cell;
    RawData first;
    // A group name the sample script does not use makes the two data sets easy to tell apart.
    first.units["first"] = {};
    ASSERT_TRUE(cell.set(first));
    std::ostringstream err;
    // True although the newly extracted data are dropped: the result says that panel data are
    // available, not that this call stored them.
    EXPECT_TRUE(hotkey_data::extract_panel(*pi.install, nullptr, err, cell));
    EXPECT_EQ(*cell.get(), first);
}

TEST(HotkeyJson, ReadsEveryRecordAndRefusesMissingOrRepeatedFields) {
    // "extra" and "more" are not known fields and must be skipped over, whatever their value.
    const std::string full =
        R"({"actions":{"664":{"label":"Move","icon":"move","x":1,"y":2,"default_text":"m","default_code":109,)"
        R"("extra":[1]}},"units":{"veveda":[{"id":12,"kind":"unit","loc_key":"unit_12","icon":"marine",)"
        R"("cards":[{"label":"Basic","actions":[{"id":664,"x":1,"y":2,"icon":"move"}]}]}],"vare":[]},"more":0})";
    const auto raw = hotkey_data::raw_from_json(full);
    ASSERT_TRUE(raw.has_value());
    RawData expected;
    expected.actions["664"] = ActionDef{"Move", "move", 1, 2, "m", 109};
    expected.units["veveda"] = {UnitDef{12, "unit", "unit_12", "marine",
                                        {CardDef{"Basic", {CardAction{664, 1, 2, "move"}}}}}};
    expected.units["vare"] = {};
    EXPECT_EQ(*raw, expected);

    // The first member of that name renamed, its value kept.
    const auto without = [&](std::string_view name) {
        std::string s = full;
        const std::string quoted = "\"" + std::string(name) + "\"";
        const auto at = s.find(quoted);
        EXPECT_NE(at, std::string::npos) << name;
        // Would throw for a name that is not found, as the check above does not stop the lambda.
        s.replace(at, quoted.size(), "\"zz\"");
        return s;
    };
    // Repeated members are refused at the top level and inside a record. Positions of 256 and -1
    // are refused here, whereas the script reader cuts them to eight bits. The last text lacks its
    // closing brace.
    const std::string bad[] = {
        without("label"), without("default_code"), without("loc_key"), without("cards"), without("id"),
        without("x"),
        R"({"actions":{},"units":{},"units":{}})",
        R"({"actions":{"1":{"label":"a","label":"b","icon":"i","x":1,"y":1,"default_text":"a","default_code":97}},"units":{}})",
        R"({"actions":{"1":{"label":"a","icon":"i","x":256,"y":1,"default_text":"a","default_code":97}},"units":{}})",
        R"({"actions":{"1":{"label":"a","icon":"i","x":-1,"y":1,"default_text":"a","default_code":97}},"units":{}})",
        R"({"actions":{},"units":{"veveda":{}}})",
        R"({"actions":{}})",
        R"([])",
        R"({"actions":{},"units":{})",
    };
    for (const std::string& text : bad)
        EXPECT_FALSE(hotkey_data::raw_from_json(text).has_value()) << text;
}

TEST(HotkeyData, TheBuiltInSetIsEmptyAndGetIsBuiltOnce) {
    // Both groups are required even when empty, and {"actions":{},"units":{}} is 25 characters
    // long.
    EXPECT_EQ(hotkey_data::BUILTIN_JSON.size(), 25u);
    const auto builtin = hotkey_data::raw_from_json(hotkey_data::BUILTIN_JSON);
    ASSERT_TRUE(builtin.has_value());
    EXPECT_EQ(*builtin, RawData{});
    // Nothing in this program stores panel data, so the process-wide data are the built-in set.
    const HotkeyData& a = HotkeyData::get();
    EXPECT_TRUE(a.actions.empty());
    EXPECT_TRUE(a.units.empty());
    EXPECT_TRUE(a.unit_counts.empty());
    // Equal addresses show that a second call returns the same object and builds nothing anew.
    EXPECT_EQ(&HotkeyData::get(), &a);
}

TEST(HotkeyData, ActionKeysReadAsNumbersAndCountsPerUnit) {
    RawData raw;
    const ActionDef a{"A", "a", 1, 1, "a", 'a'}, b{"B", "b", 1, 1, "b", 'b'};
    // "+8" reads as 8 and 65535 is the highest id. The other four keys, "x", "", "+" and "65536",
    // are skipped without failing the build.
    raw.actions = {{"7", a}, {"+8", b}, {"x", b}, {"", b}, {"+", b}, {"65536", b}, {"65535", a}};
    // Action 7 appears three times on this unit, twice on one card and once on the next, and must
    // still count once.
    UnitDef twice{1, "unit", "u_1", "u", {CardDef{"c", {CardAction{7, 1, 1, "a"}, CardAction{7, 1, 1, "a"}}},
                                          CardDef{"d", {CardAction{7, 1, 1, "a"}, CardAction{9, 1, 1, "a"}}}}};
    UnitDef once{2, "unit", "u_2", "u", {CardDef{"c", {CardAction{9, 1, 1, "a"}}}}};
    // The same unit is listed under both groups and counts in each.
    raw.units = {{"veveda", {twice, once}}, {"vare", {once}}};
    const HotkeyData hk = HotkeyData::build(raw);
    // Seven keys went in; 7, 8 and 65535 remain.
    EXPECT_EQ(hk.actions.size(), 3u);
    EXPECT_EQ(hk.actions.at(7), a);
    EXPECT_EQ(hk.actions.at(8), b);
    EXPECT_EQ(hk.actions.at(65535), a);
    EXPECT_EQ(hk.units, raw.units);
    // Counts come from the cards alone: 9 has one without being a defined action, and 8, on no
    // card, has none.
    EXPECT_EQ(hk.unit_counts.size(), 2u);
    EXPECT_EQ(hk.unit_counts.at(7), 1u);
    // One for `twice` and one for each of the two groups that hold `once`.
    EXPECT_EQ(hk.unit_counts.at(9), 3u);
}

}  // namespace
}  // namespace vornakel
