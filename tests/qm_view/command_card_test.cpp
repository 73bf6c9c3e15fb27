// The command card controller: the card a unit shows, the slot rectangles, pressing buttons and
// the card state across selection changes.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "commands_fixture.hpp"
#include "tech.hpp"

namespace qm_view::testing_app {
namespace {

namespace sim = vornakel::sim;
namespace buttons = vornakel::buttons;
using vornakel::Act;

// The sets are held for the whole process, so a test that runs later finds them installed already
// and the result of set is ignored. The comparison then makes sure that the installed sets are the
// expected ones. A failed ASSERT leaves this helper, not the calling test.
void install_sets() {
    (void)vornakel::button_sets::INSTALL_SETS.set(command_sets());
    ASSERT_EQ(*vornakel::button_sets::INSTALL_SETS.get(), command_sets());
}

// The act of the button in slot k, none when the slot is empty.
std::optional<std::uint32_t> act_in(const std::optional<std::pair<buttons::Card, sim::SimUnit>>& card, std::size_t k) {
    // An empty slot is still present in the card as a hidden button, so the state has to be tested
    // before its act means anything.
    if (!card || card->first[k].state == buttons::State::Hidden) return std::nullopt;
    return card->first[k].button.act;
}

// As a plain list of numbers, a rectangle that differs is printed readably by gtest.
std::vector<std::int32_t> fields(vornakel::ui::Rect r) { return {r.x, r.y, r.w, r.h}; }

vornakel::UiControl control(std::uint32_t id, vornakel::UiRect r) {
    vornakel::UiControl c;
    // Parent 0 is the dialog's own entry, so a layout must hold that entry first, before the
    // controls made here.
    c.parent = 0;
    c.id = id;
    c.rect = c.abs_rect = r;
    return c;
}

// The expected values follow from a 640 x 480 layout with slot 0 at (505, 358), sized 36 x 34, and
// steps of 46 and 40. The scale is the area's height / 480. Spare width goes to the left of the
// card: at 853 x 480, x is 505 + 853 - 640 = 718. The area's origin is added last.
TEST(CommandCard, SlotRectanglesFollowTheGameArea) {
    CommandScene s({});
    const struct {
        vornakel::ui::Rect area;
        std::size_t slot;
        std::vector<std::int32_t> want;
    } rows[] = {
        {{0, 0, 960, 720}, 0, {758, 537, 54, 51}},
        {{10, 20, 960, 720}, 0, {768, 557, 54, 51}},
        {{0, 0, 853, 480}, 0, {718, 358, 36, 34}},
        {{5, 7, 853, 480}, 8, {5 + 718 + 92, 7 + 358 + 80, 36, 34}},
        {{0, 0, 640, 480}, 4, {551, 398, 36, 34}},
        // A tiny window keeps the scale at one half.
        {{0, 0, 100, 100}, 0, {33, 179, 18, 17}},
    };
    for (const auto& r : rows) {
        // Nothing but the game area changes between rows, so the slots must be worked out from it
        // on every call.
        s->game_rect = r.area;
        EXPECT_EQ(fields(s->command_slots()[r.slot]), r.want) << r.area.w << "x" << r.area.h << " slot " << r.slot;
    }
}

TEST(CommandCard, LayoutControlsReplaceOnlyTheirSlots) {
    CommandScene s({});
    // At this size the scale is 1 and no width is spare, so layout coordinates come out unchanged.
    s->game_rect = {0, 0, 640, 480};
    const auto defaults = s->command_slots();
    vornakel::ConsoleArt art;
    vornakel::UiDialog layout;
    layout.name = "statbtndefault";
    // This blank entry is the dialog itself at index 0, which puts the control with id 1 at index
    // 1, where it is replaced further down.
    layout.controls.push_back(vornakel::UiControl{});
    // Ids count from 1 and slots from 0, so ids 1 to 6 fill slots 0 to 5.
    for (std::uint32_t id = 1; id <= 6; ++id) layout.controls.push_back(control(id, {10 * std::int32_t(id), 5, 30, 20}));
    // A second control with id 1 is not the first; ids 0 and 10 name no slot.
    layout.controls.push_back(control(1, {999, 999, 1, 1}));
    layout.controls.push_back(control(0, {1, 1, 1, 1}));
    layout.controls.push_back(control(10, {2, 2, 2, 2}));
    art.layouts.emplace("statbtndefault", std::move(layout));
    s->console_art = std::move(art);
    const auto slots = s->command_slots();
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(fields(slots[k]), (std::vector<std::int32_t>{10 * std::int32_t(k + 1), 5, 30, 20})) << k;
    // Slots 6 to 8 have no control in the layout and keep their default rectangles.
    for (std::size_t k = 6; k < 9; ++k) EXPECT_EQ(fields(slots[k]), fields(defaults[k])) << k;

    // Huge rectangles saturate instead of wrapping.
    s->console_art->layouts["statbtndefault"].controls[1] =
        control(1, {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max(), 2});
    // A height of 960 doubles the coordinates, which overflows all but the last. The area's y of
    // 100 is added after the clamp, hence the minimum + 100, while the height of 2 simply becomes
    // 4.
    s->game_rect = {0, 100, 1920, 960};
    const auto r = s->command_slots()[0];
    EXPECT_EQ(fields(r), (std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::max(),
                                                     std::numeric_limits<std::int32_t>::min() + 100,
                                                     std::numeric_limits<std::int32_t>::max(), 4}));
}

TEST(CommandCard, CurrentCardChoosesTheSet) {
    install_sets();
    // Units get their ids from 1 in the order listed, so 2 is the other player's marine and 3 the
    // barracks.
    CommandScene s({{0, MARINE, 300, 300}, {1, MARINE, 400, 300}, {0, BARRACKS, 600, 600}});
    EXPECT_FALSE(s->current_card());  // nothing selected
    s->selection = {2};
    EXPECT_FALSE(s->current_card());  // an enemy first unit
    s->selection = {99, 1};           // an unknown id is skipped
    auto card = s->current_card();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->second.id, 1u);
    EXPECT_EQ(act_in(card, 0), ACT_MOVE);
    EXPECT_EQ(card->first[4].state, buttons::State::Disabled);
    s->card_page = MARINE_PAGE;
    EXPECT_EQ(act_in(s->current_card(), 1), ACT_STOP);
    // Naming the own set explicitly must give the same card as having no page at all.
    s->card_page = buttons::OWN_SET;
    EXPECT_EQ(act_in(s->current_card(), 0), ACT_MOVE);
    // A pending target replaces the unit's card by one with a cancel button in slot 8. Placing a
    // building does the same, so each is cleared before the next check.
    s->targeting = std::pair{Act{Act::Move}, std::uint16_t{0}};
    EXPECT_EQ(act_in(s->current_card(), 8), ACT_CANCEL_TARGET);
    s->targeting.reset();
    s->placing = BARRACKS;
    EXPECT_EQ(act_in(s->current_card(), 8), ACT_CANCEL_TARGET);

    s->placing.reset();
    s->selection = {3};
    EXPECT_EQ(act_in(s->current_card(), 0), ACT_TRAIN);
    // An unfinished building shows the construction card, whose slot 0 is empty. A morph target
    // takes precedence over that, although the unit is still not completed.
    s.unit(3).completed = false;
    EXPECT_EQ(act_in(s->current_card(), 7), ACT_STOP);  // the construction card
    EXPECT_EQ(act_in(s->current_card(), 0), std::nullopt);
    s.unit(3).morph_target = BUNKER;
    EXPECT_EQ(act_in(s->current_card(), 0), ACT_TRAIN);  // a morph shows the own set
}

TEST(CommandCard, PressingButtons) {
    install_sets();
    // Slot 2 is empty, slot 4 disabled, slot 9 outside the card.
    for (const std::uint64_t k : {2u, 4u, 9u, 1000u}) {
        CommandScene s({{0, MARINE, 300, 300}});
        s->selection = {1};
        // The press is recorded before it is known whether the slot does anything, so even a slot
        // outside the card leaves its number and time, but no command is counted.
        s->activate_command(k);
        ASSERT_TRUE(s->pressed_button) << k;
        EXPECT_EQ(*s->pressed_button, std::pair(k, s->now())) << k;
        EXPECT_EQ(s->command_count, 0u) << k;
        EXPECT_FALSE(s->targeting || s->card_page) << k;
    }
    {
        // No own unit: only the press is recorded.
        CommandScene s({{1, MARINE, 300, 300}});
        s->selection = {1};
        s->activate_command(0);
        EXPECT_TRUE(s->pressed_button);
        EXPECT_FALSE(s->targeting);
        EXPECT_EQ(s->command_count, 0u);
    }
    CommandScene s({{0, MARINE, 300, 300}, {0, FAB, 320, 300}});
    s->selection = {1};
    // This makes unit 1 the card's owner first, so the state set by the following presses belongs
    // to it.
    s->refresh_commands();
    s->activate_command(0);
    EXPECT_EQ(s->targeting, (std::pair{Act{Act::Move}, std::uint16_t{0}}));
    EXPECT_EQ(s->command_count, 1u);
    // The card has changed since the last press: slot 8 now belongs to the cancel card that
    // waiting for a target brings up.
    s->activate_command(8);  // the cancel card
    EXPECT_FALSE(s->targeting);
    s->activate_command(1);
    EXPECT_EQ(s->card_page, MARINE_PAGE);
    s->activate_command(0);  // back to the own set
    EXPECT_EQ(s->card_page, std::nullopt);
    // The counter starts one below its maximum, so the first press reaches the maximum and the
    // second must stay there instead of wrapping to 0.
    s->command_count = std::numeric_limits<std::uint32_t>::max() - 1;
    s->activate_command(3);
    EXPECT_EQ(s->status_text, "Special: not implemented yet");
    s->activate_command(3);
    EXPECT_EQ(s->command_count, std::numeric_limits<std::uint32_t>::max());
    s->selection = {2};
    s->refresh_commands();  // as every selection change does
    // The builder's button does not send an order yet but starts placing, which brings up the
    // cancel card again.
    s->activate_command(0);
    EXPECT_EQ(s->placing, BARRACKS);
    EXPECT_EQ(act_in(s->current_card(), 8), ACT_CANCEL_TARGET);
}

TEST(CommandCard, UnloadWaitsForATargetOnlyForMobileTransports) {
    install_sets();
    for (const bool lan : {false, true}) {
        CommandScene s({{0, BUNKER, 300, 300}, {0, MARINE, 300, 300}, {0, DROPSHIP, 500, 500}}, lan);
        s->selection = {1};
        // A bunker cannot move to a drop point, so its unload is issued at once and no target is
        // awaited, with and without the LAN setting.
        s->activate_command(0);
        EXPECT_FALSE(s->targeting) << lan;
        EXPECT_EQ(s.acts(), (std::vector<sim::RecAct>{sim::RecAct::Issue{1, sim::Order::Unload{}}})) << lan;
        s->selection = {3, 1};
        s->refresh_commands();
        s->activate_command(0);
        EXPECT_EQ(s->targeting, (std::pair{Act{Act::Unload}, std::uint16_t{0}})) << lan;
        // The count is still 1 from the bunker's order: the dropship's press has sent nothing so
        // far.
        EXPECT_EQ(s.acts().size(), 1u) << lan;
    }
}

TEST(CommandCard, RefreshFollowsTheFirstUnit) {
    CommandScene s({{0, MARINE, 300, 300}, {0, FAB, 320, 300}, {0, BARRACKS, 600, 600}, {0, LARVA, 700, 700},
                    {1, BARRACKS, 900, 900}});
    // Fills all three pieces of card state, so one check tells whether a refresh kept or cleared
    // them.
    const auto set_state = [&] {
        s->card_page = MARINE_PAGE;
        s->targeting = std::pair{Act{Act::Move}, std::uint16_t{0}};
        s->placing = BARRACKS;
    };
    const auto open_radial = [&] {
        s->pad_radial_open = true;
        s->wheel_pages.assign(2, WheelPage{});
        s->wheel_entries.assign(2, 12);
    };
    open_radial();
    s->selection = {1};
    s->refresh_commands();
    EXPECT_EQ(s->card_unit, 1u);
    EXPECT_FALSE(s->pad_radial_open);
    EXPECT_TRUE(s->wheel_pages.empty() && s->wheel_entries.empty());
    // Earlier sounds are dropped here, so the later check covers just the refreshes that follow.
    s.test().clear_records();
    set_state();
    open_radial();
    s->selection = {1, 2};  // the same first unit keeps the state
    s->refresh_commands();
    EXPECT_TRUE(s->card_page && s->targeting && s->placing);
    EXPECT_TRUE(s->pad_radial_open);
    EXPECT_EQ(s->wheel_pages.size(), 2u);
    // The same two units in another order count as a change, because the first one owns the card.
    s->selection = {2, 1};
    s->refresh_commands();
    EXPECT_FALSE(s->card_page || s->targeting || s->placing);
    EXPECT_FALSE(s->pad_radial_open);
    EXPECT_TRUE(s->wheel_pages.empty());
    EXPECT_TRUE(s.test().sounds().empty());  // closed without a sound
    EXPECT_EQ(s->card_unit, 2u);
    // An empty selection resets once, then keeps.
    s->selection = {};
    s->refresh_commands();
    EXPECT_EQ(s->card_unit, std::nullopt);
    // No unit was selected before and none is now, so this second refresh sees no change and keeps
    // the state.
    set_state();
    s->refresh_commands();
    EXPECT_TRUE(s->card_page && s->targeting && s->placing);

    // Builds the expected list from the tech table in ascending type order, so the lists under
    // test must have that order too.
    const auto made_by = [](std::uint16_t producer) {
        std::vector<std::uint16_t> out;
        for (std::uint16_t t = 0; t < 228; ++t)
            if (const auto i = vornakel::tech::build_info(t); i && i->producer == producer) out.push_back(t);
        return out;
    };
    // The worker gets its products in both lists, the barracks and the larva only in the trainable
    // one, and a marine or another player's building in neither.
    const struct {
        std::uint32_t id;
        std::vector<std::uint16_t> buildable, trainable;
    } rows[] = {
        {2, made_by(FAB), made_by(FAB)},
        {3, {}, made_by(BARRACKS)},
        {4, {}, made_by(LARVA)},
        {1, {}, {}},
        {5, {}, {}},  // not own
    };
    for (const auto& r : rows) {
        s->selection = {r.id};
        s->refresh_commands();
        EXPECT_EQ(s->card_slots, r.buildable) << r.id;
        EXPECT_EQ(s->card_units, r.trainable) << r.id;
    }
    // Two empty lists would also compare equal, so the worker's list is required to hold
    // something.
    EXPECT_FALSE(made_by(FAB).empty());
    EXPECT_TRUE(std::find(made_by(BARRACKS).begin(), made_by(BARRACKS).end(), MARINE) != made_by(BARRACKS).end());
    EXPECT_FALSE(made_by(LARVA).empty());
}

}  // namespace
}  // namespace qm_view::testing_app
