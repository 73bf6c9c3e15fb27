/*
 * Checks the views a Scenario computes from its raw fields: player slots, start locations and the
 * briefing, plus the key made from a scenario's file name. Most tests fill a Scenario by hand and
 * compare the view with a table of cases, and one goes through Scenario::parse first. The slot
 * cases share a helper that also checks rules holding for every slot, and the briefing cases share
 * one that sets just the strings.
 */
#include <gtest/gtest.h>

#include "fixtures/chk.hpp"
#include "map.hpp"

namespace vornakel::map {
namespace {

MapUnit unit(std::uint16_t type, std::uint8_t owner, std::uint32_t x = 0, std::uint32_t y = 0) {
    MapUnit u;
    u.unit_type = type;
    u.owner = owner;
    u.x = x;
    u.y = y;
    return u;
}

// Condensed result of player_slots(); human stays empty if no slot is marked human.
struct SlotView {
    std::size_t count;
    std::vector<std::size_t> active;
    std::optional<std::size_t> human;
};

// Besides condensing the slots, this checks each one: the index matches its position, controller
// and race are copied unchanged from owners and sides, and computer means active but not human.
SlotView view_of(const Scenario& s) {
    SlotView v{};
    const auto slots = s.player_slots();
    v.count = slots.size();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i].index, i);
        EXPECT_EQ(slots[i].controller, s.owners[i]);
        EXPECT_EQ(slots[i].race, s.sides[i]);
        EXPECT_EQ(slots[i].computer, slots[i].active && !slots[i].human);
        if (slots[i].active) v.active.push_back(i);
        if (slots[i].human) {
            // Runs before v.human is set, so a second human slot fails here.
            EXPECT_FALSE(v.human) << "one human slot";
            v.human = i;
        }
    }
    return v;
}

TEST(PlayerSlots, CasesOfOwnersStartsAndPlacedUnits) {
    struct Case {
        const char* name;
        std::array<std::uint8_t, 12> owners;
        std::vector<MapUnit> units;
        std::size_t count;
        std::vector<std::size_t> active;
        std::size_t human;
    };
    // Count is the highest active slot plus one, but at least 2: starts of 0, 1 and 5 give 6, and
    // a single owner gives 2. Type 214 is a start location; types 176-178 and 188 don't make their
    // owner active. A slot with owner code 2 or 6 is taken as human before the first active slot
    // is, so {5, 5, 2} gives slot 2.
    const std::vector<Case> cases = {
        {"nothing at all", {}, {}, 2, {0, 1}, 0},
        {"starts of 0, 1 and 5", {}, {unit(214, 0), unit(214, 1), unit(214, 5), unit(176, 3)}, 6, {0, 1, 5}, 0},
        {"start owned by 14", {}, {unit(214, 14)}, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
        {"humans and computers with buildings", {6, 6, 6, 6, 5, 5, 5, 5},
         {unit(106, 0), unit(131, 4), unit(214, 0)}, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
        {"no human code: first active slot", {0, 5, 5, 0}, {unit(214, 1), unit(214, 2), unit(7, 1)}, 3, {1, 2}, 1},
        {"human code later", {5, 5, 2}, {unit(7, 0)}, 3, {0, 1, 2}, 2},
        {"owners only, no units", {0, 3, 0, 7, 4}, {}, 4, {1, 3}, 1},
        {"one owner only", {5}, {}, 2, {0}, 0},
        {"placed units with all-zero owners", {}, {unit(7, 3), unit(7, 9), unit(188, 6)}, 4, {3}, 3},
        {"starts count beside owners", {6, 0, 0, 0}, {unit(7, 0), unit(214, 4)}, 5, {0, 4}, 0},
        {"only resources are no placed units", {6, 6, 6}, {unit(176, 0), unit(177, 1), unit(178, 2)}, 3, {0, 1, 2}, 0},
        {"slots past 8 dropped", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 6}, {}, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
    };
    for (const auto& c : cases) {
        Scenario s;
        s.owners = c.owners;
        s.sides = {0, 1, 2, 0, 1, 2, 5, 6, 7, 0, 0, 0};
        s.units = c.units;
        const auto v = view_of(s);
        EXPECT_EQ(v.count, c.count) << c.name;
        EXPECT_EQ(v.active, c.active) << c.name;
        // Compares an optional with a plain index, so a missing human slot fails too.
        EXPECT_EQ(v.human, c.human) << c.name;
    }
}

TEST(PlayerSlots, FromAParsedMap) {
    fixtures::SimpleMap m;
    m.owners = {5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    m.sides = {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    m.units = {unit(214, 0), unit(214, 1), unit(0, 1)};
    auto s = Scenario::parse(fixtures::simple_chk(m));
    ASSERT_TRUE(s);
    const auto slots = s->player_slots();
    ASSERT_EQ(slots.size(), 2u);
    // Fields run index, race, controller, active, human, computer. Slot 1 has code 6 and becomes
    // the human, which leaves the active slot 0 as a computer.
    EXPECT_EQ(slots[0], (PlayerSlot{0, 1, 5, true, false, true}));
    EXPECT_EQ(slots[1], (PlayerSlot{1, 2, 6, true, true, false}));
}

TEST(StartLocations, InUnitOrder) {
    Scenario s;
    s.units = {unit(214, 3, 100, 200), unit(7, 0, 1, 1), unit(214, 0, 300, 400), unit(214, 1, 0xFFFF, 5)};
    // Order follows the unit list, not the owner: player 3's start comes before player 0's. The
    // type 7 unit is skipped.
    EXPECT_EQ(s.start_locations(), (std::vector<StartLocation>{{100, 200}, {300, 400}, {0xFFFF, 5}}));
    EXPECT_TRUE(Scenario{}.start_locations().empty());
}

// String 0 is the title, string 1 the description, and the later ones are searched for objectives.
std::optional<MapBriefing> briefing_of(std::vector<std::string> strings) {
    Scenario s;
    s.strings = std::move(strings);
    return s.briefing();
}

TEST(Briefing, AbsentWithoutDescriptionOrObjectives) {
    EXPECT_FALSE(briefing_of({}));
    EXPECT_FALSE(briefing_of({"Only a title"}));
    EXPECT_FALSE(briefing_of({"Title", "\r\n  \n\t\r "}));
    // The bytes encode U+3000 and U+00A0, so a blank test limited to ASCII would wrongly see a
    // description.
    EXPECT_FALSE(briefing_of({"Title", "\xE3\x80\x80\xC2\xA0"})) << "Unicode White_Space is blank";
    // The line is 11 bytes long, under the 13 that objectives need.
    EXPECT_FALSE(briefing_of({"Title", "", "- too short"}));
}

TEST(Briefing, TextsAreNormalisedAndObjectivesFound) {
    auto b = briefing_of({"Alpha\r\nBase", "Line one\r\nLine two\rLine three", "not an objective line",
                          "  - Destroy all enemies", "- later one, not taken"});
    ASSERT_TRUE(b);
    // Both \r\n and a lone \r become one \n.
    EXPECT_EQ(b->title, "Alpha\nBase");
    EXPECT_EQ(b->description, "Line one\nLine two\nLine three");
    // The first string that qualifies wins, and its leading spaces are kept.
    EXPECT_EQ(b->objectives, "  - Destroy all enemies");

    // Objectives alone make a briefing; "\r\r\n" is two line ends.
    auto o = briefing_of({"T", "", "- Hold the line\r\r\n"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->objectives, "- Hold the line\n\n");
    EXPECT_EQ(o->description, "");
}

TEST(Briefing, ObjectivesNeedThirteenBytes) {
    // Leading spaces and the dash count towards the length: 4 + 8 = 12, one byte short. The
    // description "D" keeps the briefing present, so the empty objectives can be inspected.
    const std::string twelve = "  - " "12345678";
    ASSERT_EQ(twelve.size(), 12u);
    auto a = briefing_of({"T", "D", twelve});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->objectives, "");
    auto b = briefing_of({"T", "D", twelve + "9"});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->objectives, twelve + "9");
    // Long enough at 17 bytes, but the dash must be followed by a space.
    EXPECT_EQ(briefing_of({"T", "D", "-no space here ok"})->objectives, "");
}

TEST(Briefing, UseMapSettingsDescriptionIsRebuilt) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // When the text starts with the header, lines that are blank or contain the header or "Level
    // Campaign" are dropped, and the rest are joined with \n and no final line end. "The Level
    // Campaign ends" goes too, as the match may be anywhere in the line. One leading space before
    // the header turns the rebuild off.
    const Case cases[] = {
        {"campaign header", "(USE MAP SETTINGS)\r\nLevel Campaign 3\r\nDestroy the base.", "Destroy the base."},
        {"blank lines and later header", "(USE MAP SETTINGS) x\n  \n(USE MAP SETTINGS)\nA\n\t\nB  \n", "A\nB  "},
        {"lines kept untrimmed", "(USE MAP SETTINGS)\n  indented\nThe Level Campaign ends\nlast", "  indented\nlast"},
        {"not at the start", " (USE MAP SETTINGS)\nLevel Campaign 1", " (USE MAP SETTINGS)\nLevel Campaign 1"},
    };
    for (const auto& c : cases) {
        auto b = briefing_of({"T", c.in, "- Objective number one"});
        ASSERT_TRUE(b) << c.name;
        EXPECT_EQ(b->description, c.out) << c.name;
    }
    // Both lines are dropped, and with no objectives either there is no briefing.
    EXPECT_FALSE(briefing_of({"T", "(USE MAP SETTINGS)\nLevel Campaign 2\n"})) << "nothing left";
}

TEST(FileKey, Cases) {
    struct Case {
        const char* in;
        const char* key;
    };
    // The key takes the name after the last slash of either kind, cuts the last extension and a
    // leading "(...)" group, then keeps ASCII letters and digits in lower case. So
    // "(2)x(y).v1.qmm" becomes "(2)x(y).v1", then "x(y).v1", then "xyv1". An unclosed parenthesis
    // removes just itself.
    const Case cases[] = {
        {"maps\\(4)Alpha Base.qmm", "alphabase"},
        {"Alpha-Base 2.qmx", "alphabase2"},
        {".qmm", ""},
        {"(broken.qmm", "broken"},
        {"folder/name", "name"},
        {"", ""},
        {"dir/", ""},
        {"a\\b/c\\(2)x(y).v1.qmm", "xyv1"},
        {"(8)Caf\xC3\xA9 Wars.qmm", "cafwars"},
        {"()Only.qmm", "only"},
        {"NO_EXT", "noext"},
    };
    for (const auto& c : cases) EXPECT_EQ(scenario_file_key(c.in), c.key) << c.in;
}

}  // namespace
}  // namespace vornakel::map

namespace vornakel::map {
namespace {

TEST(Briefing, ToleratesTextNotFromTheReader) {
    // Strings set by hand may hold cut UTF-8; the views must still not overrun them.
    auto b = briefing_of({"T", "\xC3", "\x20\xE2\x80"});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->description, "\xC3");
    // A cut sequence is no white space, even where its bits would spell U+3000.
    auto c = briefing_of({"T", " \xE3\x80"});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->description, " \xE3\x80");
}

}  // namespace
}  // namespace vornakel::map
