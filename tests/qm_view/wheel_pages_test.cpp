// The command radial's page for a selection: the commands every card shows, their enabled flag,
// help and labels, the forced set, and button tables and strings that do not fit the data.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands_fixture.hpp"
#include "pad_wheel.hpp"
#include "tooltip_text.hpp"

namespace qm_view {
namespace {

using namespace testing_app;
using vornakel::Act;
using vornakel::Button;
using Sets = vornakel::button_sets::Sets;
namespace sim = vornakel::sim;

inline constexpr std::uint32_t COND_LIFTED = 0x00780B50;  // hides the button on a grounded unit
inline constexpr std::uint32_t ACT_PATROL = 0x0074D500, ACT_RESEARCH = 0x0074D670, ACT_UPGRADE = 0x0074DBD0,
                               ACT_STOP_OR_MERGE = 0x0074D850, ACT_SIEGE = 0x0074D780, ACT_NUKE = 0x0074D4D0,
                               ACT_CANCEL_LAST = 0x0074D860, ACT_MERGE_DARK = 0x0074D880, ACT_RALLY = 0x0074D610;

Button with_strings(Button b, std::uint16_t enabled, std::uint16_t disabled = 0) {
    b.enabled_string = enabled;
    b.disabled_string = disabled;
    return b;
}

// The command scene with game strings, techs and upgrades of its own.
struct PageScene : CommandScene {
    explicit PageScene(const std::vector<Placed>& units) : CommandScene(units) {
        auto data = std::make_shared<vornakel::GameData>(*command_data());
        auto& strings = data->strings.strings;
        strings[MARINE] = "Marine";
        strings[BARRACKS] = "Barracks";
        strings[19] = "mMove here";
        strings[20] = "tTrain a ghost";
        strings[21] = "tNeeds an academy";
        strings[29] = "Stim Packs";
        strings[30] = "Armor";
        strings[31] = "";
        data->techs.resize(std::max<std::size_t>(data->techs.size(), 8));
        data->techs[1].label = 30;  // "Stim Packs"
        data->techs[7].label = 0;
        data->upgrades.resize(std::max<std::size_t>(data->upgrades.size(), 4));
        data->upgrades[2].label = 31;  // "Armor"
        data->upgrades[3].label = 32;  // an empty name
        app().game_data = data;
    }
    std::vector<sim::SimUnit> units(std::vector<std::uint32_t> ids) {
        std::vector<sim::SimUnit> out;
        for (const std::uint32_t id : ids) out.push_back(unit(id));
        return out;
    }
    WheelPage page(std::vector<std::uint32_t> ids, const Sets& sets, bool force = false, std::uint16_t set = 0) {
        const std::vector<sim::SimUnit> u = units(std::move(ids));
        return wheel_page_for_selection(app(), u, force, set, &sets);
    }
};

std::vector<std::string> labels(const WheelPage& p) {
    std::vector<std::string> out;
    for (const WheelEntry& e : p.entries) out.push_back(e.label);
    return out;
}

TEST(WheelPages, AGroupKeepsTheCommandsEveryCardShows) {
    PageScene s({{0, MARINE, 100, 100}, {0, FAB, 140, 100}});
    Sets sets(vornakel::button_sets::SET_COUNT);
    sets[MARINE] = {
        with_strings(button(COND_ALWAYS, ACT_MOVE, 0, 1), 20),
        button(COND_ALWAYS, ACT_STOP, 0, 2),
        with_strings(button(COND_CAN_PRODUCE, ACT_TRAIN, GHOST, 3, GHOST), 21, 22),  // disabled: no academy
        button(COND_ALWAYS, ACT_TRAIN, GHOST, 4, 5),
        button(COND_ALWAYS, ACT_TRAIN, GHOST, 5, 6),
    };
    sets[FAB] = {
        button(COND_LIFTED, ACT_STOP, 0, 2),                                  // hidden on the worker
        with_strings(button(COND_ALWAYS, ACT_TRAIN, GHOST, 6, GHOST), 21, 22),  // enabled, another slot
        button(COND_ALWAYS, ACT_TRAIN, GHOST, 4, 5),
        with_strings(button(COND_ALWAYS, ACT_MOVE, 0, 9), 20),
    };
    // The marine alone: every shown button, the two trains with their own condition arguments.
    const WheelPage alone = s.page({1}, sets);
    EXPECT_EQ(alone.title, "Unit Commands");
    // Trains are named by entry (unit type) of the string table: entry 1 is "#2".
    EXPECT_EQ(labels(alone), (std::vector<std::string>{"Move", "Stop", "#2", "#2", "#2"}));
    ASSERT_EQ(alone.entries.size(), 5u);
    EXPECT_EQ(alone.entries[3].slot, 3u);
    EXPECT_EQ(alone.entries[4].slot, 4u);

    const WheelPage group = s.page({1, 2}, sets);
    EXPECT_EQ(group.title, "Group Commands");
    // Stop is missing on the worker's card; the train with condition argument 6 too.
    ASSERT_EQ(group.entries.size(), 3u);
    const WheelEntry& move = group.entries[0];
    EXPECT_EQ(move.action, WHEEL_COMMAND);
    EXPECT_EQ(move.slot, 0u);  // the first unit's position
    EXPECT_EQ(move.enabled, 1);
    EXPECT_EQ(move.help, button_tooltip_text("mMove here"));  // string 20 is entry 19
    const WheelEntry& ghost = group.entries[1];
    EXPECT_EQ(ghost.slot, 2u);
    EXPECT_EQ(ghost.enabled, 0);  // disabled on the marine's card
    EXPECT_EQ(ghost.help, button_tooltip_text("tNeeds an academy"));
    EXPECT_EQ(ghost.help, "Needs an academy [\x03T\x01]");
    EXPECT_EQ(group.entries[2].slot, 3u);
    EXPECT_EQ(group.entries[2].enabled, 1);
    for (const WheelEntry& e : group.entries) EXPECT_EQ(e.forced, 0);
}

TEST(WheelPages, AMissingSetEmptiesThePageAloneOrInAGroup) {
    PageScene s({{0, MARINE, 100, 100}, {0, BARRACKS, 400, 400}});
    Sets sets(vornakel::button_sets::SET_COUNT);
    sets[MARINE] = {button(COND_ALWAYS, ACT_STOP, 0, 2)};
    // The barracks' set lies past this table's end.
    const Sets short_table(BARRACKS);
    Sets part = sets;
    part.resize(BARRACKS);
    const WheelPage building = s.page({2}, part);
    EXPECT_EQ(building.title, "Building Commands");
    EXPECT_TRUE(building.entries.empty());
    EXPECT_TRUE(s.page({1, 2}, part).entries.empty());
    EXPECT_TRUE(s.page({2, 1}, part).entries.empty());
    EXPECT_EQ(s.page({1}, part).entries.size(), 1u);
    // No table at all, a forced set past the table, and no units: empty pages.
    const std::vector<sim::SimUnit> marine = s.units({1});
    EXPECT_TRUE(wheel_page_for_selection(s.app(), marine, false, 0, nullptr).entries.empty());
    EXPECT_TRUE(s.page({1}, sets, true, 600).entries.empty());
    EXPECT_TRUE(wheel_page_for_selection(s.app(), {}, false, 0, &sets).entries.empty());
    // A unit type far past every table: its card is empty.
    std::vector<sim::SimUnit> odd = s.units({1});
    odd[0].unit_type = 60000;
    EXPECT_TRUE(wheel_page_for_selection(s.app(), odd, false, 0, &sets).entries.empty());
    odd.push_back(s.unit(1));
    EXPECT_TRUE(wheel_page_for_selection(s.app(), odd, false, 0, &sets).entries.empty());
}

TEST(WheelPages, AForcedSetCountsOnlyForOneUnitAndNotForTheOwnSet) {
    PageScene s({{0, MARINE, 100, 100}, {0, MARINE, 140, 100}});
    const Sets sets = command_sets();
    const WheelPage forced = s.page({1}, sets, true, MARINE_PAGE);
    EXPECT_EQ(labels(forced), (std::vector<std::string>{"Action", "Stop"}));
    for (const WheelEntry& e : forced.entries) {
        EXPECT_EQ(e.forced, 1);
        EXPECT_EQ(e.button_set, MARINE_PAGE);
    }
    EXPECT_EQ(forced.entries[0].act, Act::Card);
    // Two marines: each uses its own set, and the entries say the page is not forced.
    const WheelPage group = s.page({1, 2}, sets, true, MARINE_PAGE);
    EXPECT_EQ(labels(group), (std::vector<std::string>{"Move", "Action", "Action", "#2"}));
    for (const WheelEntry& e : group.entries) EXPECT_EQ(e.forced, 0);
    // The own-set page 228 is never forced.
    const WheelPage own = s.page({1}, sets, true, vornakel::buttons::OWN_SET);
    EXPECT_EQ(labels(own), labels(group));
    EXPECT_EQ(own.entries[0].forced, 0);
}

TEST(WheelPages, LabelsFollowTheButtonsKind) {
    PageScene s({{0, MARINE, 100, 100}});
    struct Case {
        std::uint32_t act;
        std::uint16_t arg;
        const char* label;
    } cases[] = {
        {ACT_MOVE, 0, "Move"},
        {ACT_STOP, 0, "Stop"},
        {ACT_STOP_OR_MERGE, 0, "Stop"},
        {ACT_PATROL, 0, "Patrol"},
        {ACT_RALLY, 0, "Set Rally Point"},
        {ACT_CARD, MARINE_PAGE, "Action"},
        {ACT_SPECIAL, 0, "Action"},
        {0x00123456, 0, "Action"},  // a routine of another build
        {ACT_RESEARCH, 0x0201, "Stim Packs"},  // the low byte names the tech
        {ACT_TARGET_TECH, 7, "Upgrade"},       // a tech without a name
        {ACT_TARGET_TECH, 200, "Upgrade"},     // past the tech table
        {ACT_UPGRADE, 2, "Armor"},
        {ACT_UPGRADE, 3, "Upgrade"},           // its name is empty
        {ACT_UPGRADE, 250, "Upgrade"},
        {ACT_BUILD, BARRACKS, "Barracks"},
        {ACT_TRAIN, MARINE, "Marine"},
        {ACT_BUILD, 60000, "Action"},  // past the string table
        {ACT_CANCEL_LAST, 0, "Cancel"},
        {ACT_CANCEL_TARGET, 0, "Cancel"},
        {ACT_SIEGE, 0, "Siege Mode"},
        {ACT_UNLOAD, 0, "Unload"},
        {ACT_NUKE, 0, "Nuclear Strike"},
        {ACT_MERGE_DARK, 0, "Meld Dark Avatar"},
    };
    for (const Case& c : cases) {
        Sets sets(vornakel::button_sets::SET_COUNT);
        sets[MARINE] = {button(COND_ALWAYS, c.act, c.arg, 5)};
        const WheelPage p = s.page({1}, sets);
        ASSERT_EQ(p.entries.size(), 1u) << c.label;
        EXPECT_EQ(p.entries[0].label, c.label) << std::hex << c.act << " " << c.arg;
        EXPECT_EQ(p.entries[0].act, Act::of(c.act));
        EXPECT_EQ(p.entries[0].slot, 4u);
    }
}

TEST(WheelPages, HelpComesFromTheButtonsStringNumber) {
    PageScene s({{0, MARINE, 100, 100}});
    struct Case {
        std::uint16_t enabled, disabled;
        bool usable;
        std::string help;
    } cases[] = {
        {20, 0, true, button_tooltip_text("mMove here")},
        {20, 22, true, button_tooltip_text("mMove here")},
        {20, 22, false, button_tooltip_text("tNeeds an academy")},
        {21, 0, false, button_tooltip_text("tTrain a ghost")},  // no disabled text: the enabled one
        {0, 0, true, ""},                                         // string 0 is no text
        {0, 0, false, ""},
        {0xFFFF, 0, true, ""},  // past the string table
        {20, 0xFFFF, false, ""},
    };
    for (const Case& c : cases) {
        Sets sets(vornakel::button_sets::SET_COUNT);
        Button b = c.usable ? button(COND_ALWAYS, ACT_MOVE, 0, 1) : button(COND_CAN_PRODUCE, ACT_TRAIN, GHOST, 1, GHOST);
        b.icon = 0xFFFE;  // past any icon sheet: carried, never looked up here
        sets[MARINE] = {with_strings(b, c.enabled, c.disabled)};
        const WheelPage p = s.page({1}, sets);
        ASSERT_EQ(p.entries.size(), 1u);
        EXPECT_EQ(p.entries[0].enabled, c.usable ? 1 : 0) << c.enabled;
        EXPECT_EQ(p.entries[0].help, c.help) << c.enabled << " " << c.disabled;
        EXPECT_EQ(p.entries[0].icon, 0xFFFE);
    }
}

TEST(WheelPages, AFullCardGivesNineEntries) {
    PageScene s({{0, MARINE, 100, 100}});
    Sets sets(vornakel::button_sets::SET_COUNT);
    for (std::uint8_t pos = 1; pos <= 9; ++pos) sets[MARINE].push_back(button(COND_ALWAYS, ACT_TRAIN, pos, pos));
    // Later buttons for taken positions and a position past the card are not shown.
    sets[MARINE].push_back(button(COND_ALWAYS, ACT_STOP, 0, 3));
    sets[MARINE].push_back(button(COND_ALWAYS, ACT_STOP, 0, 10));
    const WheelPage p = s.page({1}, sets);
    ASSERT_EQ(p.entries.size(), WHEEL_PAGE_ENTRIES);
    for (std::size_t i = 0; i < p.entries.size(); ++i) EXPECT_EQ(p.entries[i].slot, i);
}

}  // namespace
}  // namespace qm_view
