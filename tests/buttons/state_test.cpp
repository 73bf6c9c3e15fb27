// Button states for one unit, one row per rule, and the filling of a card from a set.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "buttons.hpp"
#include "data.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel {
namespace {

using buttons::State;

// Condition routines of the supported build.
constexpr std::uint32_t ALWAYS = 0x0065F590;
constexpr std::uint32_t CAN_PRODUCE = 0x00780480;
// Where a kind has several routine addresses, one stands for all of them here. That they map to
// the same kind is covered by the tests of the kinds.
constexpr std::uint32_t UNCHECKED2 = 0x007806A0;
constexpr std::uint32_t CAN_CANCEL = 0x00781270;
constexpr std::uint32_t NOT_RESEARCHED = 0x00780820;
constexpr std::uint32_t UNCHECKED5 = 0x00780890;
constexpr std::uint32_t RESEARCHED = 0x00780840;
constexpr std::uint32_t LIFTED = 0x00780B50;
constexpr std::uint32_t LIFTED_ALT = 0x00780B70;
constexpr std::uint32_t GROUNDED = 0x00780BA0;
constexpr std::uint32_t CAN_BURROW = 0x00780BE0;
constexpr std::uint32_t BURROWED = 0x00780C50;
constexpr std::uint32_t CARRYING = 0x00781320;
constexpr std::uint32_t NOT_CARRYING = 0x007812D0;
constexpr std::uint32_t SET_BUILDABLE = 0x00781440;
constexpr std::uint32_t HAS_ROOM = 0x007807B0;
constexpr std::uint32_t HAS_CARGO = 0x007807F0;
constexpr std::uint32_t UNCHECKED17 = 0x007804D0;
constexpr std::uint32_t NUKE_READY = 0x00780B10;
constexpr std::uint32_t CAN_CLOAK = 0x00780960;
constexpr std::uint32_t CLOAKED = 0x007809D0;
constexpr std::uint32_t IS_HIGH_ADEPT = 0x00781050;
constexpr std::uint32_t IS_DARK_ADEPT = 0x00781090;
// One above CAN_PRODUCE, so it matches no listed routine and is classified as Unclassified.
constexpr std::uint32_t UNKNOWN_COND = 0x00780481;

// Unit types with the roles the tech tree gives them.
constexpr std::uint16_t MARINE = 0;       // made in a barracks, needs nothing
constexpr std::uint16_t FIREBAT = 32;     // made in a barracks, needs an academy
constexpr std::uint16_t TANK = 5;         // made in a factory with its machine shop attached
constexpr std::uint16_t GHOST = 1;
constexpr std::uint16_t HERO = 10;
constexpr std::uint16_t TRANSPORT = 11;
constexpr std::uint16_t DARK_ADEPT = 61;
constexpr std::uint16_t HIGH_ADEPT = 67;
constexpr std::uint16_t BARRACKS = 111;
constexpr std::uint16_t ACADEMY = 112;
constexpr std::uint16_t FACTORY = 113;
constexpr std::uint16_t MACHINE_SHOP = 120;
constexpr std::uint16_t SILO = 108;
constexpr std::uint16_t COMSAT = 107;
// Includes COMSAT, SILO and MACHINE_SHOP. The tests of detached add-ons go through this whole
// list.
constexpr std::uint16_t ADDON_TYPES[] = {107, 108, 115, 117, 118, 120};

// Sets just the unit data that the rules under test read. Types not mentioned keep the builder's
// defaults, and the room test relies on this for the ghost, which offers no space.
SharedGameData button_tables() {
    fixtures::GameDataBuilder b;
    for (const std::uint16_t t : ADDON_TYPES) b.unit(t).flags = unit_flags::BUILDING | unit_flags::ADDON;
    // 106 is written as a std::uint16_t because the elements of a braced list in a range-for must
    // share one type. A plain 106 is an int and would not compile.
    for (const std::uint16_t t : {BARRACKS, ACADEMY, FACTORY, std::uint16_t{106}})
        b.unit(t).flags = unit_flags::BUILDING;
    b.unit(HERO).flags = unit_flags::HERO;
    // With 8 places, tanks taking 4 and marines taking 1, the room test can reach exactly 7 and
    // exactly 8.
    b.unit(TRANSPORT).space_provided = 8;
    b.unit(MARINE).space_required = 1;
    b.unit(TANK).space_required = 4;
    return b.build();
}

// Two players; the subject is a copy of one unit, as the command card takes it.
struct Scene {
    sim::World world = fixtures::WorldBuilder(button_tables()).size(16, 16).build();
    // Starts as a full-length table of empty sets. It is optional so that a case can reset it and
    // test the rules with no table at all.
    std::optional<button_sets::Sets> sets = button_sets::Sets(button_sets::SET_COUNT);

    // Returns the unit inside the World, so changes made through the reference are seen by rules
    // that search the World. Most cases copy the unit first and change just the copy.
    sim::SimUnit& spawn(std::uint16_t type, std::uint8_t owner = 0) {
        const auto index = world.spawn_px(owner, type, 100, 100);
        EXPECT_TRUE(index.has_value());
        return world.units[*index];
    }
    // Spawns a building with its add-on joined to it; returns the building.
    sim::SimUnit& with_addon(std::uint16_t building, std::uint16_t addon_type, bool addon_done = true) {
        // Keeps the id and not the reference, because the building is spawned later and a growing
        // unit list may move its elements.
        const std::uint32_t addon = spawn(addon_type).id;
        sim::SimUnit& a = *world.unit(addon);
        // The link has two halves: this flag on the add-on and the id stored in the building. A
        // completed add-on without the flag counts as detached.
        a.addon_attached = true;
        a.completed = addon_done;
        sim::SimUnit& b = spawn(building);
        b.addon = addon;
        return b;
    }
    sim::Player& owner() { return world.players[0]; }
    // Passes a null pointer when the table is unset, which the rules must take as having no sets.
    State state(const sim::SimUnit& unit, std::uint32_t cond, std::uint16_t arg) const {
        return buttons::state(world, unit, cond, arg, sets ? &*sets : nullptr);
    }
};

struct Case {
    const char* name;
    // Prepares the scene and returns the subject by value. What it changes in the Scene is visible
    // to searches of the World, while changes to the returned copy are seen only through the unit
    // passed to the rule.
    std::function<sim::SimUnit(Scene&)> subject;
    std::uint32_t cond;
    std::uint16_t arg;
    State expected;
};

// Each case gets its own Scene, so research, cheats and units of one row can't affect the next,
// and rows may be added in any order.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Scene scene;
        const sim::SimUnit unit = c.subject(scene);
        EXPECT_EQ(scene.state(unit, c.cond, c.arg), c.expected) << c.name;
    }
}

// A completed ghost of player 0 with nothing changed, the baseline for rows where the rule's
// trigger is absent.
sim::SimUnit plain(Scene& s) { return s.spawn(GHOST); }

TEST(ButtonState, OwnerAndDetachedAddOnHideEveryButton) {
    // The owner is checked before the condition: an unknown condition normally gives Enabled, yet
    // owner 255 hides it. Players are 0 and 1, so owner 2 is the first one out of range.
    std::vector<Case> cases = {
        {"own unit", plain, ALWAYS, 0, State::Enabled},
        {"owner one past the players",
         [](Scene& s) { sim::SimUnit u = s.spawn(GHOST); u.owner = 2; return u; }, ALWAYS, 0, State::Hidden},
        {"owner 255", [](Scene& s) { sim::SimUnit u = s.spawn(GHOST); u.owner = 255; return u; }, UNKNOWN_COND, 0,
         State::Hidden},
        {"detached building that is no add-on", [](Scene& s) { return s.spawn(FACTORY); }, ALWAYS, 0,
         State::Enabled},
    };
    for (const std::uint16_t t : ADDON_TYPES) {
        // A fresh spawn is completed and not attached, which is exactly the state that hides the
        // buttons. The type is captured by value because the cases run after this loop has ended.
        cases.push_back({"detached completed add-on", [t](Scene& s) { return s.spawn(t); }, ALWAYS, 0, State::Hidden});
        // The flag is set on the copy alone, so the rule must look at the unit it is given and not
        // at the one in the World.
        cases.push_back({"attached add-on", [t](Scene& s) {
                             sim::SimUnit u = s.spawn(t);
                             u.addon_attached = true;
                             return u;
                         }, ALWAYS, 0, State::Enabled});
        // An unfinished add-on keeps its buttons even while unattached; both conditions, completed
        // and detached, are needed to hide them.
        cases.push_back({"detached add-on under construction", [t](Scene& s) {
                             sim::SimUnit u = s.spawn(t);
                             u.completed = false;
                             return u;
                         }, ALWAYS, 0, State::Enabled});
    }
    run(cases);
}

TEST(ButtonState, UncheckedAndUnknownConditionsAreEnabled) {
    // Lifted and burrowed at once, a state that hides the buttons of Grounded and CanBurrow.
    // Together with the argument 0xFFFF it shows that the conditions below look at neither the
    // unit's flags nor the argument.
    const auto lifted_burrowed = [](Scene& s) {
        sim::SimUnit u = s.spawn(GHOST);
        u.lifted = true;
        u.status.burrowed = true;
        return u;
    };
    run({
        {"Unchecked2", lifted_burrowed, UNCHECKED2, 0xFFFF, State::Enabled},
        {"Unchecked5", lifted_burrowed, UNCHECKED5, 0xFFFF, State::Enabled},
        {"Unchecked17", lifted_burrowed, UNCHECKED17, 0xFFFF, State::Enabled},
        {"unknown address", lifted_burrowed, UNKNOWN_COND, 0xFFFF, State::Enabled},
        {"address 0", lifted_burrowed, 0, 0, State::Enabled},
        {"address 0xFFFFFFFF", lifted_burrowed, 0xFFFFFFFF, 0xFFFF, State::Enabled},
    });
}

TEST(ButtonState, TechRulesReadTheLowByteAndTheCheat) {
    // Research is stored with the player and not the unit, so it is set in the World before the
    // subject is copied.
    const auto researched5 = [](Scene& s) { s.owner().researched[5] = 1; return s.spawn(GHOST); };
    const auto researched43 = [](Scene& s) { s.owner().researched[43] = 1; return s.spawn(GHOST); };
    // Under this cheat every tech number asked for below counts as researched, even 44, which
    // otherwise never does.
    const auto cheat = [](Scene& s) { s.owner().cheat_all_techs = true; return s.spawn(GHOST); };
    // A hero passes Researched and CanCloak without the tech, even for number 200, but does not
    // pass CanBurrow.
    const auto hero = [](Scene& s) { return s.spawn(HERO); };
    const auto burrowed = [](Scene& s) {
        s.owner().researched[11] = 1;
        sim::SimUnit u = s.spawn(GHOST);
        u.status.burrowed = true;
        return u;
    };
    // The cheat stands in for the research only. A unit that is already burrowed still can't be
    // offered the button.
    const auto cheat_burrowed = [](Scene& s) {
        s.owner().cheat_all_techs = true;
        sim::SimUnit u = s.spawn(GHOST);
        u.status.burrowed = true;
        return u;
    };
    // Has both the tech and the hero flag, so the cloaked state must be what hides CanCloak.
    const auto cloaked = [](Scene& s) {
        s.owner().researched[5] = 1;
        sim::SimUnit u = s.spawn(HERO);
        u.status.cloaked = true;
        return u;
    };
    // Only the low byte of the argument names the tech: 0x0105 is read as 5 and 0xFFFF as 255.
    // Tech 43 can be researched, while 44 and above count as not researched unless the cheat is
    // on, so NotResearched shows them and Researched hides them.
    run({
        {"NotResearched, not researched", plain, NOT_RESEARCHED, 5, State::Enabled},
        {"NotResearched, researched", researched5, NOT_RESEARCHED, 5, State::Hidden},
        {"NotResearched, researched, high byte set", researched5, NOT_RESEARCHED, 0x0105, State::Hidden},
        {"NotResearched, tech 43 researched", researched43, NOT_RESEARCHED, 43, State::Hidden},
        {"NotResearched, tech 44", plain, NOT_RESEARCHED, 44, State::Enabled},
        {"NotResearched, tech 255", plain, NOT_RESEARCHED, 0x00FF, State::Enabled},
        {"NotResearched, tech 44 under the cheat", cheat, NOT_RESEARCHED, 44, State::Hidden},
        {"NotResearched, tech 5 under the cheat", cheat, NOT_RESEARCHED, 5, State::Hidden},
        {"Researched, researched", researched5, RESEARCHED, 5, State::Enabled},
        {"Researched, not researched", plain, RESEARCHED, 5, State::Hidden},
        {"Researched, another tech researched", researched5, RESEARCHED, 6, State::Hidden},
        {"Researched, tech 44", plain, RESEARCHED, 44, State::Hidden},
        {"Researched, tech 44 under the cheat", cheat, RESEARCHED, 44, State::Enabled},
        {"Researched, hero", hero, RESEARCHED, 5, State::Enabled},
        {"Researched, hero and tech 200", hero, RESEARCHED, 200, State::Enabled},
        {"CanBurrow, researched", researched5, CAN_BURROW, 5, State::Enabled},
        {"CanBurrow, not researched", plain, CAN_BURROW, 5, State::Hidden},
        {"CanBurrow, hero without the tech", hero, CAN_BURROW, 5, State::Hidden},
        {"CanBurrow, researched and burrowed", burrowed, CAN_BURROW, 11, State::Hidden},
        {"CanBurrow, tech 44", plain, CAN_BURROW, 44, State::Hidden},
        {"CanBurrow, tech 0xFFFF", plain, CAN_BURROW, 0xFFFF, State::Hidden},
        {"CanBurrow, tech 44 under the cheat", cheat, CAN_BURROW, 44, State::Enabled},
        {"CanBurrow, tech 44 under the cheat, burrowed", cheat_burrowed, CAN_BURROW, 44, State::Hidden},
        {"CanCloak, researched", researched5, CAN_CLOAK, 5, State::Enabled},
        {"CanCloak, not researched", plain, CAN_CLOAK, 5, State::Hidden},
        {"CanCloak, hero", hero, CAN_CLOAK, 5, State::Enabled},
        {"CanCloak, tech 44 under the cheat", cheat, CAN_CLOAK, 44, State::Enabled},
        {"CanCloak, cloaked hero with the tech", cloaked, CAN_CLOAK, 5, State::Hidden},
    });
}

TEST(ButtonState, UnitFlagsDecideTheirButtons) {
    // Turns a change to a unit into a subject for a Case. The returned lambda outlives this call,
    // so it holds its own copies of f and type.
    const auto with = [](std::function<void(sim::SimUnit&)> f, std::uint16_t type = GHOST) {
        return [f, type](Scene& s) {
            sim::SimUnit u = s.spawn(type);
            f(u);
            return u;
        };
    };
    const auto lifted = with([](sim::SimUnit& u) { u.lifted = true; });
    const auto burrowed = with([](sim::SimUnit& u) { u.status.burrowed = true; });
    const auto cloaked = with([](sim::SimUnit& u) { u.status.cloaked = true; });
    // The amount is signed, which allows the rows with -1.
    const auto carrying = [&](std::int32_t amount) {
        return with([amount](sim::SimUnit& u) { u.carried_amount = amount; });
    };
    // Carrying and NotCarrying are not opposites. Carrying needs an amount above 0 and NotCarrying
    // needs exactly 0, so -1 hides both and writing one as the negation of the other would fail.
    run({
        {"Lifted, lifted", lifted, LIFTED, 0, State::Enabled},
        {"Lifted, landed", plain, LIFTED, 0, State::Hidden},
        {"LiftedAlt, lifted", lifted, LIFTED_ALT, 0, State::Enabled},
        {"LiftedAlt, landed", plain, LIFTED_ALT, 0, State::Hidden},
        {"Grounded, lifted", lifted, GROUNDED, 0, State::Hidden},
        {"Grounded, landed", plain, GROUNDED, 0, State::Enabled},
        {"Burrowed, burrowed", burrowed, BURROWED, 0, State::Enabled},
        {"Burrowed, above ground", plain, BURROWED, 0, State::Hidden},
        {"Cloaked, cloaked", cloaked, CLOAKED, 0, State::Enabled},
        {"Cloaked, visible", plain, CLOAKED, 0, State::Hidden},
        {"Carrying 8", carrying(8), CARRYING, 0, State::Enabled},
        {"Carrying 1", carrying(1), CARRYING, 0, State::Enabled},
        {"Carrying 0", carrying(0), CARRYING, 0, State::Hidden},
        {"Carrying -1", carrying(-1), CARRYING, 0, State::Hidden},
        {"NotCarrying 0", carrying(0), NOT_CARRYING, 0, State::Enabled},
        {"NotCarrying 5", carrying(5), NOT_CARRYING, 0, State::Hidden},
        {"NotCarrying -1", carrying(-1), NOT_CARRYING, 0, State::Hidden},
        {"IsHighAdept on 67", with([](sim::SimUnit&) {}, HIGH_ADEPT), IS_HIGH_ADEPT, 0, State::Enabled},
        {"IsHighAdept on 61", with([](sim::SimUnit&) {}, DARK_ADEPT), IS_HIGH_ADEPT, 0, State::Hidden},
        {"IsDarkAdept on 61", with([](sim::SimUnit&) {}, DARK_ADEPT), IS_DARK_ADEPT, 0, State::Enabled},
        {"IsDarkAdept on 67", with([](sim::SimUnit&) {}, HIGH_ADEPT), IS_DARK_ADEPT, 0, State::Hidden},
    });
}

// Hidden and Disabled mean different things here. An unmet requirement leaves the button visible
// but Disabled, while an add-on for a building that has one, or a type outside the table, hides
// it.
TEST(ButtonState, CanProduceChecksAddOnRequirementsAndProducer) {
    const auto factory = [](Scene& s) { return s.spawn(FACTORY); };
    const auto factory_with_shop = [](Scene& s) { return s.with_addon(FACTORY, MACHINE_SHOP); };
    const auto barracks = [](Scene& s) { return s.spawn(BARRACKS); };
    // The academy is spawned first and not returned. The rule has to find it by searching the
    // owner's units in the World.
    const auto barracks_academy = [](Scene& s) {
        s.spawn(ACADEMY);
        return s.spawn(BARRACKS);
    };
    run({
        {"needs nothing", barracks, CAN_PRODUCE, MARINE, State::Enabled},
        {"required building missing", barracks, CAN_PRODUCE, FIREBAT, State::Disabled},
        {"required building owned", barracks_academy, CAN_PRODUCE, FIREBAT, State::Enabled},
        {"required building of the other player",
         [](Scene& s) {
             // The same building as in the passing row, but owned by player 1, so the search must
             // compare owners.
             s.spawn(ACADEMY, 1);
             return s.spawn(BARRACKS);
         },
         CAN_PRODUCE, FIREBAT, State::Disabled},
        {"required building unfinished",
         [](Scene& s) {
             // Changes the academy in the World through the returned reference. An unfinished
             // building must not meet a requirement.
             s.spawn(ACADEMY).completed = false;
             return s.spawn(BARRACKS);
         },
         CAN_PRODUCE, FIREBAT, State::Disabled},
        {"no requirements under the cheat",
         [](Scene& s) {
             // With the cheat on, a missing academy no longer disables the button.
             s.owner().cheat_no_requirements = true;
             return s.spawn(BARRACKS);
         },
         CAN_PRODUCE, FIREBAT, State::Enabled},
        {"add-on type without an add-on", factory, CAN_PRODUCE, MACHINE_SHOP, State::Enabled},
        {"add-on type with an add-on", factory_with_shop, CAN_PRODUCE, MACHINE_SHOP, State::Hidden},
        {"add-on type while the add-on id is stale",
         [](Scene& s) {
             sim::SimUnit u = s.spawn(FACTORY);
             // No unit has this id. For an add-on button the stored id alone is enough to hide it;
             // the rule does not ask whether the add-on still exists.
             u.addon = 999'999;
             return u;
         },
         CAN_PRODUCE, MACHINE_SHOP, State::Hidden},
        {"producer without the needed add-on", factory, CAN_PRODUCE, TANK, State::Disabled},
        {"producer with the needed add-on", factory_with_shop, CAN_PRODUCE, TANK, State::Enabled},
        {"producer whose add-on is unfinished",
         [](Scene& s) { return s.with_addon(FACTORY, MACHINE_SHOP, false); }, CAN_PRODUCE, TANK,
         State::Disabled},
        {"a copy the World does not hold",
         [](Scene& s) {
             sim::SimUnit u = s.spawn(FACTORY);
             // The factory has no machine shop, yet the tank is Enabled. The producer's add-on is
             // checked through the World by the unit's id, and a unit not found there is not held
             // back by that check.
             u.id = 999'999;
             return u;
         },
         CAN_PRODUCE, TANK, State::Enabled},
        {"type 228, past the table", barracks_academy, CAN_PRODUCE, 228, State::Hidden},
        {"type 0xFFFF", barracks_academy, CAN_PRODUCE, 0xFFFF, State::Hidden},
    });
}

TEST(ButtonState, CanProduceOfATypeOutsideAShortTableIsHidden) {
    fixtures::GameDataBuilder b;
    // Leaves the records 0 to 118, so types that are valid in a full table lie beyond the end of
    // this one.
    b.data().units.resize(119);
    sim::World w = fixtures::WorldBuilder(b.build()).size(16, 16).build();
    ASSERT_TRUE(w.spawn_px(0, FACTORY, 100, 100).has_value());
    // Without requirements in the way, the end of the table is the one thing that can decide the
    // results below.
    w.players[0].cheat_no_requirements = true;
    const sim::SimUnit u = w.units.back();
    // 118 is the last record; 120, the factory's own add-on, lies past the table.
    EXPECT_EQ(buttons::state(w, u, CAN_PRODUCE, 118, nullptr), State::Enabled);
    EXPECT_EQ(buttons::state(w, u, CAN_PRODUCE, 119, nullptr), State::Hidden);
    // Add-on types take a path of their own in CanProduce, so the end of the table must be
    // respected there too. With a full table this button is Enabled for a factory without an
    // add-on.
    EXPECT_EQ(buttons::state(w, u, CAN_PRODUCE, MACHINE_SHOP, nullptr), State::Hidden);
    EXPECT_EQ(buttons::state(w, u, CAN_PRODUCE, 227, nullptr), State::Hidden);
}

TEST(ButtonState, CanCancelCoversConstructionProductionMorphAndAddOn) {
    // Changes are made to a copy of a barracks, so the queue, order and morph rows work because
    // the rule reads these from the unit it is given.
    const auto with = [](std::function<void(sim::SimUnit&)> f) {
        return [f](Scene& s) {
            sim::SimUnit u = s.spawn(BARRACKS);
            f(u);
            return u;
        };
    };
    // Any one of the listed activities is enough. An item in training can be the current order
    // while the queue is empty, so both must be looked at, and an order such as Move must not
    // count. The add-on is looked up in the World: an unfinished one can be cancelled, while a
    // completed or unknown one can't. CanProduce, by contrast, goes by the stored id alone.
    run({
        {"idle", plain, CAN_CANCEL, 0, State::Hidden},
        {"under construction", with([](sim::SimUnit& u) { u.completed = false; }), CAN_CANCEL, 0, State::Enabled},
        {"an item queued",
         with([](sim::SimUnit& u) { u.production_queue.push_back(sim::Order::Train{MARINE}); }), CAN_CANCEL, 0,
         State::Enabled},
        {"training its only item", with([](sim::SimUnit& u) { u.order = sim::Order::Train{MARINE}; }), CAN_CANCEL,
         0, State::Enabled},
        {"researching", with([](sim::SimUnit& u) { u.order = sim::Order::Research{5}; }), CAN_CANCEL, 0,
         State::Enabled},
        {"upgrading", with([](sim::SimUnit& u) { u.order = sim::Order::Upgrade{3, 1}; }), CAN_CANCEL, 0,
         State::Enabled},
        {"moving", with([](sim::SimUnit& u) { u.order = sim::Order::Move{{10, 10}}; }), CAN_CANCEL, 0,
         State::Hidden},
        {"morphing", with([](sim::SimUnit& u) { u.morph_target = 133; }), CAN_CANCEL, 0, State::Enabled},
        {"add-on under construction", [](Scene& s) { return s.with_addon(FACTORY, MACHINE_SHOP, false); },
         CAN_CANCEL, 0, State::Enabled},
        {"add-on completed", [](Scene& s) { return s.with_addon(FACTORY, MACHINE_SHOP); }, CAN_CANCEL, 0,
         State::Hidden},
        {"add-on id the World lacks", with([](sim::SimUnit& u) { u.addon = 999'999; }), CAN_CANCEL, 0,
         State::Hidden},
    });
}

TEST(ButtonState, SetBuildableReadsSet242) {
    // The academy meets the firebat's requirement, so this scene differs from the passing row in
    // its table alone.
    const auto academy = [](Scene& s) {
        s.spawn(ACADEMY);
        return s.spawn(GHOST);
    };
    // Builds a subject whose scene has a table of the given length with set242 in its place, along
    // with the academy.
    const auto table = [](std::vector<Button> set242, std::size_t sets = button_sets::SET_COUNT) {
        return [set242, sets](Scene& s) {
            s.sets = button_sets::Sets(sets);
            // Set 242 exists from a length of 243 upwards. Shorter tables are left without it,
            // which lets the row with 242 sets test the boundary.
            if (sets > 242) (*s.sets)[242] = set242;
            s.spawn(ACADEMY);
            return s.spawn(GHOST);
        };
    };
    const Button firebat{CAN_PRODUCE, 0, 0, FIREBAT, 0, 0, 0, 1};
    // Offers the same unit as firebat but under Always. SetBuildable must skip it, since it counts
    // only buttons whose condition is CanProduce.
    const Button firebat_always{ALWAYS, 0, 0, FIREBAT, 0, 0, 0, 1};
    // Met for these ghost subjects although the scene has no factory or machine shop, so it can
    // serve as the later button that passes.
    const Button tank{CAN_PRODUCE, 0, 0, TANK, 0, 0, 0, 2};
    // The type lies outside the unit table, so this button is never met, but it must not end the
    // search through the set.
    const Button bad{CAN_PRODUCE, 0, 0, 0xFFFF, 0, 0, 0, 3};
    // One met CanProduce button anywhere in the set is enough for Enabled. If there is none, the
    // result is Hidden and not Disabled, even where the button in set 242 would be Disabled by
    // itself.
    run({
        {"met", table({firebat}), SET_BUILDABLE, 0, State::Enabled},
        {"unmet", [&](Scene& s) {
             // Filled by hand because table() would also spawn the academy and so meet the
             // requirement.
             s.sets = button_sets::Sets(250);
             (*s.sets)[242] = {firebat};
             return s.spawn(GHOST);
         }, SET_BUILDABLE, 0, State::Hidden},
        {"met but no CanProduce", table({firebat_always}), SET_BUILDABLE, 0, State::Hidden},
        {"a later button met", table({bad, firebat_always, tank}), SET_BUILDABLE, 0, State::Enabled},
        {"empty set 242", table({}), SET_BUILDABLE, 0, State::Hidden},
        {"243 sets", table({firebat}, 243), SET_BUILDABLE, 0, State::Enabled},
        {"242 sets", table({firebat}, 242), SET_BUILDABLE, 0, State::Hidden},
        {"no sets", table({firebat}, 0), SET_BUILDABLE, 0, State::Hidden},
        {"unset table", [&](Scene& s) {
             // Unlike a table of length 0, this makes Scene::state pass a null pointer.
             s.sets.reset();
             return academy(s);
         }, SET_BUILDABLE, 0, State::Hidden},
        {"only a type outside the table", table({bad}), SET_BUILDABLE, 0, State::Hidden},
    });
}

TEST(ButtonState, RoomAndCargoCountTheCarriedUnitsTheWorldHolds) {
    // Carries tanks (4 each), marines (1 each) and ids the World lacks, in that order.
    const auto carrying = [](int tanks, int marines, int stale, std::uint16_t type = TRANSPORT) {
        return [=](Scene& s) {
            std::vector<std::uint32_t> ids;
            for (int i = 0; i < tanks; ++i) ids.push_back(s.spawn(TANK).id);
            for (int i = 0; i < marines; ++i) ids.push_back(s.spawn(MARINE).id);
            // These ids are far above those the few spawned units get, so looking them up in the
            // World finds nothing.
            for (int i = 0; i < stale; ++i) ids.push_back(900'000 + static_cast<std::uint32_t>(i));
            sim::SimUnit u = s.spawn(type);
            // Passengers are held as ids in the transport's copy, while the units behind them stay
            // in the World, where the rule reads their size.
            u.passengers = ids;
            return u;
        };
    };
    // One tank and three marines take 4 + 3 = 7 of 8 places, which leaves room. Two tanks, or
    // eight marines, take 8 and hide the button. Stale ids take no place and are no cargo: five of
    // them on top of 7 change nothing, and nine alone leave the transport both with room and
    // without cargo.
    run({
        {"HasRoom, empty", carrying(0, 0, 0), HAS_ROOM, 0, State::Enabled},
        {"HasRoom, 7 of 8", carrying(1, 3, 0), HAS_ROOM, 0, State::Enabled},
        {"HasRoom, 8 of 8", carrying(2, 0, 0), HAS_ROOM, 0, State::Hidden},
        {"HasRoom, 8 of 8 by marines", carrying(0, 8, 0), HAS_ROOM, 0, State::Hidden},
        {"HasRoom, 7 of 8 and stale ids", carrying(1, 3, 5), HAS_ROOM, 0, State::Enabled},
        {"HasRoom, only stale ids", carrying(0, 0, 9), HAS_ROOM, 0, State::Enabled},
        {"HasRoom, a type without room", carrying(0, 0, 0, GHOST), HAS_ROOM, 0, State::Hidden},
        {"HasCargo, empty", carrying(0, 0, 0), HAS_CARGO, 0, State::Hidden},
        {"HasCargo, one marine", carrying(0, 1, 0), HAS_CARGO, 0, State::Enabled},
        {"HasCargo, a marine and stale ids", carrying(0, 1, 3), HAS_CARGO, 0, State::Enabled},
        {"HasCargo, only stale ids", carrying(0, 0, 3), HAS_CARGO, 0, State::Hidden},
    });
}

TEST(ButtonState, NukeReadyNeedsALoadedAttachedOwnSilo) {
    // Makes a silo that meets every condition and then lets f spoil one of them, so each Hidden
    // row tests a single check.
    const auto silo = [](std::function<void(sim::SimUnit&)> f) {
        return [f](Scene& s) {
            // This unit has the attached flag but is another player's ghost. The search must pass
            // over it and go on to the silo behind it.
            s.spawn(GHOST, 1).addon_attached = true;  // other units come first
            // A reference, not a copy: the rule searches the World for a silo, so the changes have
            // to be made there.
            sim::SimUnit& silo = s.spawn(SILO);
            silo.addon_attached = true;
            silo.has_nuke = true;
            f(silo);
            // The subject is a ghost and not the silo, since readiness is a matter of what the
            // owner has. It is spawned after the last use of the silo's reference.
            return s.spawn(GHOST);
        };
    };
    // The comsat row keeps has_nuke and the attached flag set, so the type itself must be
    // compared.
    run({
        {"ready", silo([](sim::SimUnit&) {}), NUKE_READY, 0, State::Enabled},
        {"no silo", plain, NUKE_READY, 0, State::Hidden},
        {"empty", silo([](sim::SimUnit& u) { u.has_nuke = false; }), NUKE_READY, 0, State::Hidden},
        {"dead", silo([](sim::SimUnit& u) { u.alive = false; }), NUKE_READY, 0, State::Hidden},
        {"unfinished", silo([](sim::SimUnit& u) { u.completed = false; }), NUKE_READY, 0, State::Hidden},
        {"detached", silo([](sim::SimUnit& u) { u.addon_attached = false; }), NUKE_READY, 0, State::Hidden},
        {"another player's", silo([](sim::SimUnit& u) { u.owner = 1; }), NUKE_READY, 0, State::Hidden},
        {"another add-on", silo([](sim::SimUnit& u) { u.unit_type = COMSAT; }), NUKE_READY, 0, State::Hidden},
    });
}

// A set of buttons at the given positions; `cond` decides each one's state for a ghost.
Button at(std::uint8_t pos, std::uint32_t cond, std::uint16_t arg = 0, std::uint16_t icon = 0) {
    // The action is the same for all these buttons, as neither the state nor the choice of slot
    // depends on it. Tests tell the buttons apart by their icon.
    return Button{cond, 0x0074D2D0, icon, arg, 0, 0, 0, pos};
}

TEST(ButtonCard, TheFirstUnhiddenButtonOfAPositionTakesItsSlot) {
    Scene s;
    const sim::SimUnit ghost = s.spawn(GHOST);
    (*s.sets)[GHOST] = {
        at(5, LIFTED, 0, 1),                 // hidden: the second takes slot 5
        at(5, ALWAYS, 0, 2),
        at(1, CAN_PRODUCE, FIREBAT, 3),      // disabled: keeps slot 1
        at(1, ALWAYS, 0, 4),
        at(9, ALWAYS, 0, 5),
        at(9, ALWAYS, 0, 6),
        at(3, GROUNDED, 0, 7),
        at(7, LIFTED, 0, 8),                 // hidden and alone: slot 7 stays empty
    };
    // Position p goes into slot p - 1. A Disabled button keeps its slot just as an Enabled one
    // does; only a Hidden one lets the next button of that position try.
    const buttons::Card card = buttons::card_of_set(s.world, ghost, false, 0, &*s.sets);
    const std::vector<std::pair<std::size_t, std::pair<std::uint16_t, State>>> filled = {
        {0, {3, State::Disabled}}, {2, {7, State::Enabled}}, {4, {2, State::Enabled}}, {8, {5, State::Enabled}}};
    // Counting the filled slots catches a button in an unexpected place, which checking the
    // expected slots alone would miss.
    std::size_t shown = 0;
    for (std::size_t k = 0; k < buttons::CARD_SLOTS; ++k) {
        if (card[k].state != State::Hidden) {
            ++shown;
        } else {
            // A hidden button must not leave its data behind: slot 6, for position 7, has to equal
            // a default Slot and not merely be marked as hidden.
            EXPECT_EQ(card[k], buttons::Slot{}) << "an empty slot holds no button: " << k;
        }
    }
    EXPECT_EQ(shown, filled.size());
    for (const auto& [slot, want] : filled) {
        EXPECT_EQ(card[slot].button.icon, want.first) << slot;
        EXPECT_EQ(card[slot].state, want.second) << slot;
        EXPECT_EQ(card[slot].button.pos, slot + 1);
    }
}

TEST(ButtonCard, BuildButtonsOfOneCardEachGetTheirOwnAnswer) {
    Scene s;
    s.spawn(ACADEMY);
    // A barracks without an add-on. The ghost button is therefore Disabled although the academy is
    // there, and set 242, which offers just the ghost, gives SetBuildable nothing that can be
    // built.
    const sim::SimUnit barracks = s.spawn(BARRACKS);
    (*s.sets)[BARRACKS] = {
        at(1, CAN_PRODUCE, FIREBAT),  // the academy is owned
        at(2, CAN_PRODUCE, GHOST),    // needs an attached add-on as well
        at(3, CAN_PRODUCE, MARINE),
        at(4, SET_BUILDABLE),
    };
    (*s.sets)[242] = {at(1, CAN_PRODUCE, GHOST)};
    const buttons::Card card = buttons::card_of_set(s.world, barracks, false, 0, &*s.sets);
    const State want[] = {State::Enabled, State::Disabled, State::Enabled, State::Hidden};
    for (std::size_t k = 0; k < std::size(want); ++k) {
        EXPECT_EQ(card[k].state, want[k]) << k;
        const Button& b = (*s.sets)[BARRACKS][k];
        // The card and a single call to state must agree. The buttons stand in the order of their
        // positions, so k is both the button's index in the set and its slot.
        EXPECT_EQ(s.state(barracks, b.cond, b.cond_arg), want[k]) << k;
    }
}

TEST(ButtonCard, ALaterButtonForATakenSlotIsNeverEvaluated) {
    // The conditions 1 to 7 are mere labels that record which buttons were asked about; no real
    // routine is meant. Positions 0 and 10 lie outside the card.
    const std::vector<Button> set = {at(5, 1, 0, 1), at(5, 2, 0, 2), at(5, 3, 0, 3), at(2, 4, 0, 4),
                                     at(2, 5, 0, 5), at(0, 6, 0, 6), at(10, 7, 0, 7)};
    struct Run {
        State first;  // of each position's first button
        // The labels in the order in which they must be evaluated. A missing or an extra question
        // fails the comparison.
        std::vector<std::uint32_t> asked;
        std::uint16_t slot5_icon;
    };
    // If the first button is shown, 1 and 4 settle both positions. If it is Hidden, 2 and 5 are
    // asked next and are Disabled, which fills the slots, so 3 is never asked. 6 and 7 are never
    // asked because their positions have no slot.
    for (const auto& [first, asked, icon] : {Run{State::Disabled, {1, 4}, 1}, Run{State::Enabled, {1, 4}, 1},
                                             Run{State::Hidden, {1, 2, 4, 5}, 2}}) {
        std::vector<std::uint32_t> seen;
        // fill_card takes the rule as a callable, which lets the test log the calls and choose the
        // states without a World.
        const buttons::Card card = buttons::fill_card(set, [&](const Button& b) {
            seen.push_back(b.cond);
            // Labels 1 and 4 are the first buttons of positions 5 and 2. Later ones give Disabled,
            // which still takes a slot.
            return b.cond == 1 || b.cond == 4 ? first : State::Disabled;
        });
        EXPECT_EQ(seen, asked);
        EXPECT_EQ(card[4].button.icon, icon);
        EXPECT_NE(card[4].state, State::Hidden);
    }
}

TEST(ButtonCard, ThePickedSetOrAnEmptyCard) {
    Scene s;
    const sim::SimUnit ghost = s.spawn(GHOST);
    (*s.sets)[GHOST] = {at(1, ALWAYS, 0, 11)};
    (*s.sets)[buttons::CANCEL_TARGET_SET] = {at(9, ALWAYS, 0, 229)};
    (*s.sets)[249] = {at(2, ALWAYS, 0, 249)};
    // GHOST is 1, so this table has a single set, number 0, and looking up set 1 falls just past
    // its end.
    const button_sets::Sets short_table(GHOST);  // ends just before the ghost's own set
    struct Case {
        const char* name;
        bool force;
        std::uint16_t set;
        // May be null, which stands for a table that was never set.
        const button_sets::Sets* sets;
        std::optional<std::pair<std::size_t, std::uint16_t>> filled;  // slot and icon
    };
    // The set number matters only together with force. Forcing 228 still gives the unit's own set,
    // while 229 and 249 pick a set of their own. 250 and above are past the table and give an
    // empty card, with no return to the unit's own set.
    const Case cases[] = {
        {"own set", false, 0, &*s.sets, std::pair{0u, 11}},
        {"a set not forced", false, 229, &*s.sets, std::pair{0u, 11}},
        {"forced 229", true, 229, &*s.sets, std::pair{8u, 229}},
        {"forced 249", true, 249, &*s.sets, std::pair{1u, 249}},
        {"forced 228 is the own set", true, 228, &*s.sets, std::pair{0u, 11}},
        {"forced 250", true, 250, &*s.sets, std::nullopt},
        {"forced 0xFFFF", true, 0xFFFF, &*s.sets, std::nullopt},
        {"own set past a short table", false, 0, &short_table, std::nullopt},
        {"unset table", false, 0, nullptr, std::nullopt},
        {"unset table, forced", true, 229, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        const buttons::Card card = buttons::card_of_set(s.world, ghost, c.force, c.set, c.sets);
        // Every slot is checked, so a button from the wrong set shows up even when the expected
        // slot is right.
        for (std::size_t k = 0; k < buttons::CARD_SLOTS; ++k) {
            const bool wanted = c.filled && c.filled->first == k;
            EXPECT_EQ(card[k].state, wanted ? State::Enabled : State::Hidden) << c.name << " slot " << k;
            if (wanted) {
                EXPECT_EQ(card[k].button.icon, c.filled->second) << c.name;
            }
        }
    }
}

TEST(ButtonCard, ADetachedCompletedAddOnGetsAnEmptyCard) {
    Scene s;
    // Each type has buttons that would be Enabled for other units, so an empty card can come only
    // from the rule for detached add-ons.
    for (const std::uint16_t t : ADDON_TYPES) (*s.sets)[t] = {at(1, ALWAYS), at(5, UNKNOWN_COND), at(9, ALWAYS)};
    for (const std::uint16_t t : ADDON_TYPES) {
        sim::SimUnit addon = s.spawn(t);
        EXPECT_EQ(buttons::card_of_set(s.world, addon, false, 0, &*s.sets), buttons::Card{}) << t;
        // Changes the local copy while the World's unit stays detached, so the card must follow
        // the unit passed in.
        addon.addon_attached = true;
        const buttons::Card attached = buttons::card_of_set(s.world, addon, false, 0, &*s.sets);
        // Slot 4 holds position 5, the button with the unknown condition, which is Enabled once
        // the add-on is attached.
        EXPECT_EQ(attached[4].state, State::Enabled) << t;
    }
}

TEST(ButtonCard, ReadsTheInstalledTableByDefault) {
    Scene s;
    s.spawn(ACADEMY);
    const sim::SimUnit ghost = s.spawn(GHOST);
    (*s.sets)[242] = {at(1, CAN_PRODUCE, FIREBAT)};
    (*s.sets)[GHOST] = {at(4, ALWAYS, 0, 44)};
    // Nothing else in this program sets the process-wide table.
    ASSERT_TRUE(button_sets::INSTALL_SETS.set(*s.sets));
    // Called without a table, so set 242 must come from the installed one. The academy makes its
    // firebat button pass.
    EXPECT_EQ(buttons::state(s.world, ghost, SET_BUILDABLE, 0), State::Enabled);
    // Leaves out the last argument as well. Position 4 of the installed ghost set must then appear
    // in slot 3.
    const buttons::Card card = buttons::card_of_set(s.world, ghost, false, 0);
    EXPECT_EQ(card[3].state, State::Enabled);
    EXPECT_EQ(card[3].button.icon, 44);
}

}  // namespace
}  // namespace vornakel
