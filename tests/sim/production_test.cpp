/*
 * Runs the World's commands for training, morphing, hangar building, cancelling and dequeueing
 * against small hand-made worlds, then plays some of them through step(). Each refusal table pairs
 * a set-up with the error it must give: a fresh rich_world is made, the set-up spoils it and
 * returns a unit id, and expect_refused runs the command and compares the world with a copy taken
 * before. The accepted cases follow the money, the orders, the timers and the act log from the
 * command to its cancel or its finished unit. Units are reached by index right after add and by id
 * elsewhere, so a test must not mix the two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "sim/production_data.hpp"

namespace vornakel::sim {
namespace {

using namespace production_test;

// A set-up returns the id the command is given.
using Taken = std::expected<bool, SimError>;
using Setup = std::function<std::uint32_t(World&)>;

// One line of a refusal table. Commands that take no type, such as cancel_production and
// build_hangar_unit, leave the type field unread, so their rows put 0 there.
struct Row {
    const char* name;
    Setup setup;
    std::uint16_t type;
    SimError error;
};


// A type 111 producer with 32 half-units of supply behind it (two providers of 16), so that
// neither requirements nor supply refuse a type 0 item. It fits Setup as it stands and is named
// directly in some rows. It returns the id, not the index, so callers go through w.unit(id).
std::uint32_t barracks(World& w) {
    give_supply(w, 0, 2);
    return id_of(w, add(w, 0, 111));
}

// Needs a log with at least one entry. The reference points into the log, so use it before the
// next command adds to it.
const ActEntry& last_act(const World& w) { return w.act_log->back(); }

// Where a row breaks more than one rule, the expected error tells which check comes first, so the
// order of the checks in train is fixed here as well as their outcome.
TEST(Train, RefusalsInCheckOrder) {
    const Row rows[] = {
        {"unknown id", [](World&) { return 999u; }, 0, SimError::BadUnit},
        {"owner without a player", [](World& w) { return id_of(w, add(w, 7, 111)); }, 0,
         SimError::BadOwner},
        {"dead producer",
         [](World& w) {
             const auto id = barracks(w);
             w.unit(id)->alive = false;
             return id;
         },
         0, SimError::MissingRequirements},
        {"unfinished producer",
         [](World& w) {
             const auto id = barracks(w);
             w.unit(id)->completed = false;
             return id;
         },
         0, SimError::MissingRequirements},
        {"lifted producer",
         [](World& w) {
             const auto id = barracks(w);
             w.unit(id)->lifted = true;
             w.players[0].minerals = 0;  // lifting is asked before the costs
             return id;
         },
         0, SimError::MissingRequirements},
        {"unattached add-on producer",
         [](World& w) {
             // Spawned with add and not with attach, so no parent points to this unit. Four
             // providers give 64 half-units, which keeps supply out of the answer.
             give_supply(w, 0, 4);
             return id_of(w, add(w, 0, 108));
         },
         14, SimError::MissingRequirements},
        {"unpowered producer with everything else met",
         [](World& w) {
             // Supply and the 154 are there, and the world holds no type 156, the type that powers
             // a 160 in the placement tests. Power is then the one thing left to refuse for.
             give_supply(w, 0, 2);
             add(w, 0, 154);
             return id_of(w, add(w, 0, 160, 2000, 2000));
         },
         65, SimError::Unpowered},
        {"unpowered before a wrong type",
         [](World& w) { return id_of(w, add(w, 0, 160, 2000, 2000)); }, 0, SimError::Unpowered},
        {"type made elsewhere", barracks, 7, SimError::MissingRequirements},
        {"type outside the tree", barracks, 4, SimError::MissingRequirements},
        {"type outside the tables", barracks, 60000, SimError::MissingRequirements},
        {"requirements missing", barracks, 1, SimError::MissingRequirements},
        {"add-on missing",
         [](World& w) {
             // The same 113 is accepted for type 5 in ExactCostsLeaveZeroAndStartAtOnce, where a
             // completed 120 is attached.
             give_supply(w, 0, 2);
             return id_of(w, add(w, 0, 113));
         },
         5, SimError::MissingRequirements},
        {"add-on unfinished",
         [](World& w) {
             give_supply(w, 0, 2);
             const auto f = add(w, 0, 113);
             // The add-on is attached and linked as usual but not completed, so the link alone
             // must not meet the requirement.
             attach(w, f, 120, false);
             return id_of(w, f);
         },
         5, SimError::MissingRequirements},
        {"minerals short before gas",
         [](World& w) {
             // One below the price of 150, with no gas at all: both costs fail, and the error must
             // name the minerals.
             w.players[0].minerals = 149;
             w.players[0].gas = 0;
             give_supply(w, 0, 2);
             const auto f = add(w, 0, 113);
             attach(w, f, 120);
             return id_of(w, f);
         },
         5, SimError::NotEnoughMinerals},
        {"gas short",
         [](World& w) {
             // One below the price of 100, while the 5000 minerals cover their part.
             w.players[0].gas = 99;
             give_supply(w, 0, 2);
             const auto f = add(w, 0, 113);
             attach(w, f, 120);
             return id_of(w, f);
         },
         5, SimError::NotEnoughGas},
        {"costs before supply",
         [](World& w) {
             // There is no supply provider either, so a supply check placed ahead of the costs
             // would answer NotEnoughSupply.
             w.players[0].minerals = 0;
             return id_of(w, add(w, 0, 111));
         },
         0, SimError::NotEnoughMinerals},
        {"idle producer over the cap", [](World& w) { return id_of(w, add(w, 0, 111)); }, 0,
         SimError::NotEnoughSupply},
        {"idle producer whose waiting item is queued skips supply",
         [](World& w) {
             const auto b = add(w, 0, 111);
             // The order is left idle and no provider exists. The row above gets NotEnoughSupply
             // in that state; with items waiting the supply question is passed over and the full
             // queue answers.
             w.units[b].production_queue.assign(5, Order::Train{0});
             return id_of(w, b);
         },
         0, SimError::QueueFull},
        {"busy producer with 5 queued",
         [](World& w) {
             const auto id = barracks(w);
             // The order and the queue are written directly, which costs nothing and leaves no
             // charges. That is enough here, since the command is refused before any refund could
             // matter.
             w.unit(id)->order = Order::Train{0};
             w.unit(id)->production_queue.assign(5, Order::Train{0});
             return id;
         },
         0, SimError::QueueFull},
    };
    // Each row gets its own world, so nothing a set-up spoils carries over to the next.
    for (const auto& row : rows) {
        World w = rich_world();
        const std::uint32_t id = row.setup(w);
        expect_refused(w, [&](World& x) { return x.train(id, row.type); }, row.error, row.name);
    }
}

// The producer, the supply and the money are all in order, so a refusal can come from the
// availability rules alone. All types start out allowed, then type 0 is closed for everyone while
// the player follows the defaults.
TEST(Train, UnavailableTypeIsRefused) {
    map::ScenarioRules rules;
    rules.unit_availability.emplace();
    rules.unit_availability->global_available.fill(1);
    rules.unit_availability->player_use_defaults.fill(1);
    rules.unit_availability->global_available[0] = 0;
    World w = rich_world(rules);
    const auto id = barracks(w);
    expect_refused(w, [&](World& x) { return x.train(id, 0); }, SimError::MissingRequirements,
                   "unavailable");
    // The player's own entry wins over the global one.
    w.rules.unit_availability->player_use_defaults[0] = 0;
    // The global entry is still 0, so the accepted command below can rest on this entry alone.
    w.rules.unit_availability->player_available[0] = 1;
    EXPECT_TRUE(w.train(id, 0));
}

// Having exactly the price must be enough: a comparison that asks for more than the cost would
// refuse here. The attached 120 is what type 5 requires.
TEST(Train, ExactCostsLeaveZeroAndStartAtOnce) {
    World w = rich_world();
    give_supply(w, 0, 2);
    const auto f = add(w, 0, 113);
    attach(w, f, 120);
    w.players[0].minerals = 150;
    w.players[0].gas = 100;
    const std::int32_t spent_before = w.players[0].minerals_spent;
    ASSERT_TRUE(w.train(id_of(w, f), 5));
    EXPECT_EQ(w.players[0].minerals, 0);
    EXPECT_EQ(w.players[0].gas, 0);
    EXPECT_EQ(w.players[0].minerals_spent, spent_before + 150);
    EXPECT_EQ(w.players[0].gas_spent, 100);
    const SimUnit& u = w.units[f];
    EXPECT_EQ(u.order, Order{Order::Train{5}});
    EXPECT_EQ(u.work_timer, 50);
    EXPECT_EQ(u.work_time_total, 50);
    EXPECT_TRUE(u.production_queue.empty());
    ASSERT_EQ(w.act_log->size(), 1u);
    EXPECT_EQ(last_act(w).act, (RecAct{RecAct::Train{id_of(w, f), 5}}));
    // Supply counts the item in work: 4 half-units are taken before a unit of type 5 stands on the
    // map.
    EXPECT_EQ(w.supply_used(0), 4);
}

// The running item is not part of the queue, so a producer holds six paid items: one in work and
// five waiting.
TEST(Train, FifthItemFitsAndSixthIsQueueFull) {
    World w = rich_world();
    const auto id = barracks(w);
    w.players[0].cheat_unlimited_supply = true;
    ASSERT_TRUE(w.train(id, 0));  // starts at once
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(w.train(id, 0)) << i;
    EXPECT_EQ(w.unit(id)->production_queue.size(), 5u);
    expect_refused(w, [&](World& x) { return x.train(id, 0); }, SimError::QueueFull, "sixth");
    // Six accepted commands gave six acts, and the refused one added none. At 50 each the player
    // is left with 4700 minerals.
    EXPECT_EQ(w.act_log->size(), 6u);
    EXPECT_EQ(w.players[0].minerals, 5000 - 6 * 50);
}

// Supply is asked when an item would start, not when it joins a queue. Type 0 takes 2 half-units,
// so the one provider's 16 are full with the first item.
TEST(Train, BusyProducerQueuesPastTheCapAndStartsWhenSupplyFrees) {
    World w = rich_world();
    add(w, 0, 42);                             // 16 half-units
    for (int i = 0; i < 7; ++i) add(w, 0, 0);  // 14 used
    const auto b = add(w, 0, 111);
    const std::uint32_t id = id_of(w, b);
    ASSERT_TRUE(w.train(id, 0));  // 14 + 2 = 16: fits
    EXPECT_EQ(w.supply_used(0), 16);
    ASSERT_TRUE(w.train(id, 0));  // queued behind: would need 16 + 2
    EXPECT_EQ(w.units[b].production_queue.size(), 1u);
    // The first finishes (the unit appears); the queued one must wait for supply.
    add(w, 0, 0);
    // Finishes the first item by hand. The unit added above takes over its 2 half-units, so 16
    // stay in use and the waiting item would need 18.
    w.units[b].order = Order::Idle{};
    w.start_next_production(b);
    EXPECT_EQ(w.units[b].order, Order{Order::Idle{}});
    EXPECT_EQ(w.units[b].production_queue.size(), 1u);
    // An idle producer with a waiting item does not refuse for supply either.
    ASSERT_TRUE(w.train(id, 0));
    // The new item goes behind the waiting one; it neither starts nor pushes it out.
    EXPECT_EQ(w.units[b].production_queue.size(), 2u);
    // The cap rises to 32, and the next call takes one item off the front of the queue and leaves
    // the other waiting.
    add(w, 0, 42);
    w.start_next_production(b);
    EXPECT_EQ(w.units[b].order, Order{Order::Train{0}});
    EXPECT_EQ(w.units[b].production_queue.size(), 1u);
}

// The two prices lie on either side of the table's 50, so a refund at the table's price shows both
// ways. At 120 three items leave 4640 minerals; giving back 3 x 50 would end at 4790, while giving
// back what was charged ends at 5000.
TEST(Train, MapCostsAreChargedAndRefundedAsCharged) {
    for (std::uint16_t map_cost : {10, 120}) {
        map::ScenarioRules rules;
        rules.unit_settings.emplace();
        // The map's numbers stand in for the table's record of type 0, so hit points and build
        // time are given beside the costs. The build time of 24 is the one the other tests see
        // from the table.
        rules.unit_settings->hit_points[0] = 40 * 256;
        rules.unit_settings->build_time[0] = 24;
        rules.unit_settings->mineral_cost[0] = map_cost;
        rules.unit_settings->gas_cost[0] = map_cost;
        World w = rich_world(rules);
        const auto id = barracks(w);
        w.players[0].cheat_unlimited_supply = true;
        ASSERT_TRUE(w.train(id, 0));
        ASSERT_TRUE(w.train(id, 0));
        ASSERT_TRUE(w.train(id, 0));
        EXPECT_EQ(w.players[0].minerals, 5000 - 3 * map_cost);
        EXPECT_EQ(w.players[0].gas, 5000 - 3 * map_cost);
        // One item is in work and two are waiting. This takes the last one, and the two cancels
        // after it empty the rest, so a refund goes through both the queue and the running item.
        ASSERT_EQ(w.dequeue_production(id), Taken(true));
        ASSERT_TRUE(w.cancel_production(id));  // the running one; the last queued starts
        EXPECT_EQ(w.unit(id)->order, Order{Order::Train{0}});
        ASSERT_TRUE(w.cancel_production(id));
        EXPECT_EQ(w.players[0].minerals, 5000) << map_cost;
        EXPECT_EQ(w.players[0].gas, 5000) << map_cost;
        EXPECT_EQ(w.players[0].minerals_spent, 3 * map_cost) << "refunds keep the spent total";
    }
}

// An idle producer and one with an unrelated order have nothing to cancel and give Unsupported. An
// order that names an entry beyond the tables gives BadUnit.
TEST(Cancel, RefusalsAndTheIdleProducer) {
    const Row rows[] = {
        {"unknown id", [](World&) { return 999u; }, 0, SimError::BadUnit},
        {"idle producer", barracks, 0, SimError::Unsupported},
        {"another order",
         [](World& w) {
             const auto id = barracks(w);
             w.unit(id)->order = Order::Move{{10, 10}};
             return id;
         },
         0, SimError::Unsupported},
        {"research outside the table",
         [](World& w) {
             const auto id = barracks(w);
             // Written straight into the order, as the world must also cope with a number it
             // cannot look up: the refund would otherwise be read from past the table's end.
             w.unit(id)->order = Order::Research{250};
             return id;
         },
         0, SimError::BadUnit},
        {"upgrade outside the table",
         [](World& w) {
             const auto id = barracks(w);
             w.unit(id)->order = Order::Upgrade{250, 1};
             return id;
         },
         0, SimError::BadUnit},
    };
    for (const auto& row : rows) {
        World w = rich_world();
        const std::uint32_t id = row.setup(w);
        expect_refused(w, [&](World& x) { return x.cancel_production(id); }, row.error, row.name);
    }
}

TEST(Cancel, TrainingRefundsInFullAndStartsTheNextItem) {
    World w = rich_world();
    const auto id = barracks(w);
    ASSERT_TRUE(w.train(id, 0));
    ASSERT_TRUE(w.train(id, 0));
    // Progress must not lower the refund, and the next item must start from its own full 24 ticks,
    // not from these 5.
    w.unit(id)->work_timer = 5;  // part done
    ASSERT_TRUE(w.cancel_production(id));
    EXPECT_EQ(w.players[0].minerals, 5000 - 50);
    const SimUnit& u = *w.unit(id);
    EXPECT_EQ(u.order, Order{Order::Train{0}});
    EXPECT_EQ(u.work_timer, 24);
    EXPECT_TRUE(u.production_queue.empty());
    // The next item's start writes no act of its own, so the cancel is still the last entry.
    EXPECT_EQ(last_act(w).act, RecAct{RecAct::Cancel{id}});
    ASSERT_TRUE(w.cancel_production(id));
    EXPECT_EQ(w.unit(id)->order, Order{Order::Idle{}});
    EXPECT_EQ(w.unit(id)->work_timer, 0);
    EXPECT_EQ(w.unit(id)->work_time_total, 0);
    EXPECT_EQ(w.players[0].minerals, 5000);
    // Two trains and two cancels.
    EXPECT_EQ(w.act_log->size(), 4u);
    expect_refused(w, [&](World& x) { return x.cancel_production(id); }, SimError::Unsupported,
                   "idle again");
}

// The result has three forms: true when an item was taken, false when the queue was empty, and an
// error when the id is unknown. An empty queue is thus not a failure.
TEST(Dequeue, TakesBackTheLastItemWithItsCharge) {
    World w = rich_world();
    const auto id = barracks(w);
    {
        const World before = w;
        EXPECT_EQ(w.dequeue_production(id), Taken(false));
        EXPECT_TRUE(w == before) << "an empty queue records nothing";
    }
    EXPECT_EQ(w.dequeue_production(999), Taken(std::unexpected(SimError::BadUnit)));
    ASSERT_TRUE(w.train(id, 0));
    ASSERT_TRUE(w.train(id, 0));
    ASSERT_TRUE(w.train(id, 0));
    EXPECT_EQ(w.players[0].minerals, 4850);
    EXPECT_EQ(w.dequeue_production(id), Taken(true));
    EXPECT_EQ(w.players[0].minerals, 4900);
    EXPECT_EQ(w.unit(id)->production_queue.size(), 1u);
    EXPECT_EQ(w.unit(id)->order, Order{Order::Train{0}}) << "the running item stays";
    EXPECT_EQ(last_act(w).act, RecAct{RecAct::Dequeue{id}});
    // A queue changed behind the charges' back can no longer tell what was paid: nothing comes
    // back for it rather than too much.
    w.unit(id)->production_queue.push_back(Order::Train{0});
    // The queue holds two items but one charge, so they can no longer be paired. Both items go and
    // neither gives money back, not even the one that was paid for, and the minerals stay at 4900.
    EXPECT_EQ(w.dequeue_production(id), Taken(true));
    EXPECT_EQ(w.dequeue_production(id), Taken(true));
    EXPECT_EQ(w.players[0].minerals, 4900);
    // Items trained after that are matched again.
    w.unit(id)->order = Order::Train{0};
    // The producer is busy, so this item joins the queue, where dequeue can find it; an idle
    // producer would start it at once. The minerals go to 4850 and back to 4900.
    ASSERT_TRUE(w.train(id, 0));
    EXPECT_EQ(w.dequeue_production(id), Taken(true));
    EXPECT_EQ(w.players[0].minerals, 4900);
}

// Here supply is asked before the costs, the other way round from train.
TEST(Morph, LarvaRefusalsInCheckOrder) {
    // A larva with room in supply and the 142 that type 37 requires. The rows that lack one of
    // these build their world by hand.
    const auto larva = [](World& w) {
        give_supply(w, 0, 1);
        add(w, 0, 142);
        return id_of(w, add(w, 0, 35));
    };
    const Row rows[] = {
        {"unknown id", [](World&) { return 999u; }, 41, SimError::BadUnit},
        {"dead larva",
         [&](World& w) {
             const auto id = larva(w);
             w.unit(id)->alive = false;
             return id;
         },
         41, SimError::MissingRequirements},
        {"not a larva", [](World& w) { return id_of(w, add(w, 0, 36)); }, 41,
         SimError::MissingRequirements},
        {"type not from a larva", larva, 0, SimError::MissingRequirements},
        {"requirement missing",
         [](World& w) {
             give_supply(w, 0, 1);
             return id_of(w, add(w, 0, 35));
         },
         37, SimError::MissingRequirements},
        {"supply before the costs",
         [](World& w) {
             // Both supply and minerals are missing, and the supply error must win.
             w.players[0].minerals = 0;
             return id_of(w, add(w, 0, 35));
         },
         41, SimError::NotEnoughSupply},
        {"no supply needed, minerals short",
         [&](World& w) {
             // No provider exists, yet type 42 gets past the supply check and fails on its price
             // of 100.
             w.players[0].minerals = 99;
             return id_of(w, add(w, 0, 35));
         },
         42, SimError::NotEnoughMinerals},
        {"gas short",
         [&](World& w) {
             // One below the gas price of 25. The 135 beside the larva's own 142 meets what type
             // 38 requires, so the command gets as far as the costs.
             w.players[0].gas = 24;
             add(w, 0, 135);
             return larva(w);
         },
         38, SimError::NotEnoughGas},
    };
    for (const auto& row : rows) {
        World w = rich_world();
        const std::uint32_t id = row.setup(w);
        expect_refused(w, [&](World& x) { return x.morph(id, row.type); }, row.error, row.name);
    }
}

// The larva, the egg and the restored larva are one unit that changes type in place. No unit is
// spawned in between, so the reference to it stays good through the morph and the cancel.
TEST(Morph, LarvaBecomesAnEggAndACancelGivesThreeQuartersBack) {
    World w = rich_world();
    give_supply(w, 0, 1);
    add(w, 0, 142);
    const auto l = add(w, 0, 35);
    // Hurt on purpose: the egg starts at its own full 200 and the cancelled larva at its full 25,
    // so this damage is carried into neither.
    w.units[l].hp = 10 * 256;
    w.players[0].minerals = 25;
    ASSERT_TRUE(w.morph(id_of(w, l), 37));
    const SimUnit& egg = w.units[l];
    EXPECT_EQ(egg.unit_type, 36);
    EXPECT_EQ(egg.morph_target, std::optional<std::uint16_t>{37});
    EXPECT_FALSE(egg.completed);
    EXPECT_EQ(egg.work_timer, 28);
    EXPECT_EQ(egg.work_time_total, 28);
    EXPECT_EQ(egg.hp, 200 * 256);
    EXPECT_EQ(w.players[0].minerals, 0);
    EXPECT_EQ(last_act(w).act, (RecAct{RecAct::Morph{id_of(w, l), 37}}));
    ASSERT_TRUE(w.cancel_morph(id_of(w, l)));
    EXPECT_EQ(w.players[0].minerals, 18);  // 3 x 25 / 4, rounded down
    EXPECT_EQ(egg.unit_type, 35);
    EXPECT_TRUE(egg.completed);
    EXPECT_TRUE(egg.morph_reverted);
    EXPECT_FALSE(egg.morph_target);
    EXPECT_EQ(egg.hp, 25 * 256);
    EXPECT_EQ(egg.work_timer, 0);
    EXPECT_EQ(last_act(w).act, (RecAct{RecAct::CancelMorph{id_of(w, l)}}));
    // The refund of 18 does not lower the spent total, just as with cancelled training.
    EXPECT_EQ(w.players[0].minerals_spent, 25);
}

TEST(CancelMorph, Refusals) {
    World w = rich_world();
    const auto plain = add(w, 0, 0);
    const auto dead = add(w, 0, 36);
    // A running morph is set, so nothing but being dead can refuse. A dead unit gives BadUnit
    // here, while morph gives MissingRequirements for one.
    w.units[dead].morph_target = 41;
    w.units[dead].alive = false;
    expect_refused(w, [](World& x) { return x.cancel_morph(999); }, SimError::BadUnit, "unknown");
    expect_refused(w, [&](World& x) { return x.cancel_morph(id_of(x, dead)); }, SimError::BadUnit,
                   "dead");
    expect_refused(w, [&](World& x) { return x.cancel_morph(id_of(x, plain)); },
                   SimError::Unsupported, "no morph running");
}

// Type 43 becomes 62 by way of 59 and needs a 137; type 38 becomes 103 and needs tech 32. A wrong
// pair is refused as InvalidTarget before requirements are looked at, since those rows lack the
// requirement too.
TEST(UnitMorph, PairsRequirementsAndCancel) {
    const Row rows[] = {
        {"unknown", [](World&) { return 999u; }, 62, SimError::BadUnit},
        {"unfinished",
         [](World& w) {
             const auto m = add(w, 0, 43);
             w.units[m].completed = false;
             return id_of(w, m);
         },
         62, SimError::MissingRequirements},
        {"not a morph pair", [](World& w) { return id_of(w, add(w, 0, 43)); }, 103,
         SimError::InvalidTarget},
        {"not a morphing type", [](World& w) { return id_of(w, add(w, 0, 0)); }, 62,
         SimError::InvalidTarget},
        {"no 137", [](World& w) { return id_of(w, add(w, 0, 43)); }, 62, SimError::MissingRequirements},
        {"tech 32 missing", [](World& w) { return id_of(w, add(w, 0, 38)); }, 103,
         SimError::MissingRequirements},
        {"minerals short",
         [](World& w) {
             add(w, 0, 137);
             w.players[0].minerals = 99;
             return id_of(w, add(w, 0, 43));
         },
         62, SimError::NotEnoughMinerals},
    };
    for (const auto& row : rows) {
        World w = rich_world();
        const std::uint32_t id = row.setup(w);
        expect_refused(w, [&](World& x) { return x.morph_unit_unrecorded(id, row.type); }, row.error,
                       row.name);
    }

    // The accepted path. The command writes no act, so a caller that needs one in the log must add
    // it.
    World w = rich_world();
    add(w, 0, 137);
    const auto m = add(w, 0, 43);
    ASSERT_TRUE(w.morph_unit_unrecorded(id_of(w, m), 62));
    EXPECT_TRUE(w.act_log->empty()) << "the caller records";
    EXPECT_EQ(w.units[m].unit_type, 59);
    EXPECT_EQ(w.units[m].morph_target, std::optional<std::uint16_t>{62});
    EXPECT_EQ(w.units[m].work_timer, 1) << "at least one tick";
    EXPECT_EQ(w.units[m].hp, 200 * 256);
    EXPECT_FALSE(w.units[m].completed);
    EXPECT_EQ(w.players[0].minerals, 4900);
    EXPECT_EQ(w.players[0].gas, 4950);
    // Put there so that the cancel is seen to clear it.
    w.units[m].retail_order = 42;
    ASSERT_TRUE(w.cancel_morph(id_of(w, m)));
    EXPECT_EQ(w.units[m].unit_type, 43);
    EXPECT_EQ(w.units[m].hp, 120 * 256);
    EXPECT_EQ(w.units[m].retail_order, 0);
    // Three quarters of 100 minerals and of 50 gas, each rounded down by itself: 75, and 37 out of
    // 37.5.
    EXPECT_EQ(w.players[0].minerals, 4900 + 75);
    EXPECT_EQ(w.players[0].gas, 4950 + 37);
}

// The stages go one at a time, 131 to 132 and then 133, so a jump from 131 to 133 is no valid
// pair.
TEST(BuildingMorph, RefusalsInCheckOrder) {
    const Row rows[] = {
        {"unknown", [](World&) { return 999u; }, 132, SimError::BadUnit},
        {"unfinished",
         [](World& w) {
             const auto b = add(w, 0, 131);
             w.units[b].completed = false;
             return id_of(w, b);
         },
         132, SimError::MissingRequirements},
        {"skipping a stage", [](World& w) { return id_of(w, add(w, 0, 131)); }, 133,
         SimError::InvalidTarget},
        {"not a building morph", [](World& w) { return id_of(w, add(w, 0, 131)); }, 62,
         SimError::InvalidTarget},
        {"requirement missing", [](World& w) { return id_of(w, add(w, 0, 131)); }, 132,
         SimError::MissingRequirements},
        {"gas short",
         [](World& w) {
             // The 142 meets the requirement of type 132, and the gas is one below its price of
             // 100.
             add(w, 0, 142);
             w.players[0].gas = 99;
             return id_of(w, add(w, 0, 131));
         },
         132, SimError::NotEnoughGas},
    };
    for (const auto& row : rows) {
        World w = rich_world();
        const std::uint32_t id = row.setup(w);
        expect_refused(w, [&](World& x) { return x.morph_building(id, row.type); }, row.error,
                       row.name);
    }
}

// The egg's hit points and the share a morphing building keeps come from the map's numbers.
TEST(Morph, HitPointsFollowTheMapsNumbers) {
    map::UnitSettings s;
    // Every type keeps the table's numbers but the two opened in the loop below. Type 132
    // therefore still has the table's 1800 as its maximum.
    s.use_defaults.fill(1);
    for (const auto& [type, hp] : {std::pair{36, 150}, std::pair{131, 1000}}) {
        s.use_defaults[type] = 0;
        s.hit_points[type] = static_cast<std::uint32_t>(hp) * 256;
    }
    World w = rich_world();
    w.rules.unit_settings = s;
    give_supply(w, 0, 1);
    add(w, 0, 142);
    const auto l = add(w, 0, 35);
    ASSERT_TRUE(w.morph(id_of(w, l), 37));
    EXPECT_EQ(w.units[l].hp, 150 * 256);  // the table's egg has 200
    const auto b = add(w, 0, 131);
    // Measured against the table's maximum, this would give 720 after the morph instead of 900.
    w.units[b].hp = 500 * 256;  // half of the map's 1000, two fifths of the table's 1250
    ASSERT_TRUE(w.morph_building(id_of(w, b), 132));
    EXPECT_EQ(w.units[b].hp, 900 * 256);  // half of the lair's 1800
}

// The share of hit points is kept, not the number. Scaling 1 by 1800 / 1250 gives 1.44 and ends as
// 1; scaling 0 gives 0, so the last case needs the lower limit.
TEST(BuildingMorph, ScalesHitPointsAndACancelRestoresTheFormerBuilding) {
    struct Case {
        std::int32_t hp;
        std::int32_t want;
    } cases[] = {
        {1250 * 256, 1800 * 256},
        {625 * 256, 900 * 256},  // half damage stays half
        {1, 1},                  // never below 1
        {0, 1},
    };
    for (const auto& c : cases) {
        World w = rich_world();
        add(w, 0, 142);
        const auto b = add(w, 0, 131);
        w.units[b].hp = c.hp;
        ASSERT_TRUE(w.morph_building(id_of(w, b), 132));
        EXPECT_EQ(w.units[b].hp, c.want) << c.hp;
        EXPECT_EQ(w.units[b].unit_type, 132);
        EXPECT_EQ(w.units[b].morph_target, std::optional<std::uint16_t>{132});
        EXPECT_FALSE(w.units[b].completed);
        EXPECT_EQ(w.units[b].work_timer, 100);
        EXPECT_EQ(last_act(w).act, (RecAct{RecAct::MorphBuilding{id_of(w, b), 132}}));
        // The unit already has type 132 but is not completed, and the completed state is what
        // counts.
        EXPECT_FALSE(w.has_requirements(0, 138)) << "a morphing building meets no requirement";
    }
    World w = rich_world();
    add(w, 0, 142);
    const auto b = add(w, 0, 131);
    ASSERT_TRUE(w.morph_building(id_of(w, b), 132));
    ASSERT_TRUE(w.cancel_morph(id_of(w, b)));
    EXPECT_EQ(w.units[b].unit_type, 131);
    EXPECT_TRUE(w.units[b].completed);
    EXPECT_EQ(w.units[b].hp, 1250 * 256);
    // Three quarters of 150 is 112.5, rounded down to 112; of the 100 gas it is 75.
    EXPECT_EQ(w.players[0].minerals, 5000 - 150 + 112);
    EXPECT_EQ(w.players[0].gas, 5000 - 100 + 75);
}

// The count is the one before the command, so the last accepted count is one below the limit: 4
// and 8 for type 72, 5 and 10 for type 83.
TEST(Hangar, CapacityWithAndWithoutTheUpgrade) {
    struct Case {
        std::uint16_t type;
        std::uint8_t count;
        bool upgraded;
        bool accepted;
    } cases[] = {
        {72, 3, false, true}, {72, 4, false, false}, {72, 7, true, true}, {72, 8, true, false},
        {83, 4, false, true}, {83, 5, false, false}, {83, 9, true, true}, {83, 10, true, false},
    };
    for (const auto& c : cases) {
        World w = rich_world();
        const auto u = add(w, 0, c.type);
        w.units[u].hangar_count = c.count;
        // Each carrier type has its own upgrade: entry 43 raises the limit of type 72 and entry 36
        // that of type 83.
        w.players[0].upgrade_levels[c.type == 72 ? 43 : 36] = c.upgraded ? 1 : 0;
        if (c.accepted) {
            ASSERT_TRUE(w.build_hangar_unit(id_of(w, u))) << c.type << " " << int{c.count};
            EXPECT_EQ(w.units[u].hangar_count, c.count + 1);
            EXPECT_EQ(w.players[0].minerals, 4985);
            EXPECT_EQ(w.players[0].minerals_spent, 15);
            EXPECT_EQ(last_act(w).act, (RecAct{RecAct::Hangar{id_of(w, u)}}));
        } else {
            expect_refused(w, [&](World& x) { return x.build_hangar_unit(id_of(x, u)); },
                           SimError::QueueFull, "full");
        }
    }
}

TEST(Hangar, Refusals) {
    const Row rows[] = {
        {"unknown", [](World&) { return 999u; }, 0, SimError::BadUnit},
        {"dead",
         [](World& w) {
             const auto u = add(w, 0, 72);
             w.units[u].alive = false;
             return id_of(w, u);
         },
         0, SimError::BadUnit},
        {"no hangar", [](World& w) { return id_of(w, add(w, 0, 0)); }, 0, SimError::Unsupported},
        {"unfinished",
         [](World& w) {
             const auto u = add(w, 0, 83);
             w.units[u].completed = false;
             return id_of(w, u);
         },
         0, SimError::MissingRequirements},
        {"owner without a player", [](World& w) { return id_of(w, add(w, 9, 72)); }, 0,
         SimError::BadOwner},
        {"minerals short",
         [](World& w) {
             // One below the price of 15.
             w.players[0].minerals = 14;
             return id_of(w, add(w, 0, 72));
         },
         0, SimError::NotEnoughMinerals},
    };
    for (const auto& row : rows) {
        World w = rich_world();
        const std::uint32_t id = row.setup(w);
        expect_refused(w, [&](World& x) { return x.build_hangar_unit(id); }, row.error, row.name);
    }
}

}  // namespace
}  // namespace vornakel::sim

namespace vornakel::sim {
namespace {

using namespace production_test;

// Counts living units alone, so a unit that died would not hide or imitate a new one for as long
// as its record stays in the list.
std::size_t count_type(const World& w, std::uint16_t type) {
    return static_cast<std::size_t>(std::count_if(w.units.begin(), w.units.end(), [&](const SimUnit& u) {
        return u.alive && u.unit_type == type;
    }));
}

// The next item must start in the same tick that finishes the one before it. One tick lost at each
// change would give 24, 49 and 74.
TEST(TrainStep, AQueueOfThreeComesOutInExactlyTheSumOfTheBuildTimes) {
    World w = rich_world();
    give_supply(w, 0, 2);
    const auto b = add(w, 0, 111, 800, 800);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.train(id_of(w, b), 0)) << i;
    const int total = 3 * 24;
    std::vector<int> out_at;
    // Counting from 1 makes the tick the number of steps done. The ten steps past the sum show
    // that no fourth unit appears.
    for (int tick = 1; tick <= total + 10; ++tick) {
        const std::size_t before = count_type(w, 0);
        w.step();
        if (count_type(w, 0) > before) out_at.push_back(tick);
    }
    EXPECT_EQ(out_at, (std::vector<int>{24, 48, 72}));
    EXPECT_EQ(w.units[b].order, Order{Order::Idle{}});
    EXPECT_TRUE(w.units[b].production_queue.empty());
    EXPECT_EQ(w.players[0].minerals, 5000 - 3 * 50);
}

// Both producers start before the first step and finish in the same one, the 24th, so one run
// compares a producer that has a rally point with one that has none.
TEST(TrainStep, ARallyPointGivesNewUnitsAMove) {
    World w = rich_world();
    give_supply(w, 0, 2);
    const auto b = add(w, 0, 111, 800, 800);
    w.units[b].rally = Point{1800, 1500};
    ASSERT_TRUE(w.train(id_of(w, b), 0));
    const auto plain = add(w, 0, 111, 300, 1600);
    ASSERT_TRUE(w.train(id_of(w, plain), 0));
    // New units go to the end of the list, so this is the index of the first of them. The producer
    // added first delivers first, which makes the next index the plain one's unit.
    const std::size_t first_new = w.units.size();
    for (int tick = 0; tick < 24; ++tick) w.step();
    ASSERT_EQ(w.units.size(), first_new + 2);
    const SimUnit& rallied = w.units[first_new];
    EXPECT_EQ(rallied.owner, 0);
    EXPECT_EQ(rallied.order, (Order{Order::Move{Point{1800, 1500}}}));
    EXPECT_FALSE(w.units[first_new + 1].order.is<Order::Move>());
}

TEST(TrainStep, AnEggHatchesIntoItsTargetAfterTheBuildTime) {
    World w = rich_world();
    give_supply(w, 0, 1);
    add(w, 0, 142);
    const auto l = add(w, 0, 35);
    ASSERT_TRUE(w.morph(id_of(w, l), 37));
    // Takes 27 steps, one short of the build time of 28, so the egg must still be there.
    for (int tick = 1; tick < 28; ++tick) w.step();
    EXPECT_EQ(w.units[l].unit_type, 36);
    w.step();
    EXPECT_EQ(w.units[l].unit_type, 37);
    EXPECT_TRUE(w.units[l].completed);
    EXPECT_FALSE(w.units[l].morph_target);
    // The hatched unit gets its own full hit points; the egg's 200 are not carried over.
    EXPECT_EQ(w.units[l].hp, 35 * 256);
}

// The charges decide what a later cancel gives back, so two worlds that differ in them alone must
// compare unequal and serialize differently. The first item is in work and holds its price in
// work_charge; the second waits, with its price in production_charges.
TEST(TrainStep, ChargesArePartOfTheMatchState) {
    World w = rich_world();
    const auto id = barracks(w);
    ASSERT_TRUE(w.train(id, 0));
    ASSERT_TRUE(w.train(id, 0));
    const World charged = w;
    w.unit(id)->production_charges.back().minerals = 49;
    EXPECT_FALSE(w == charged);
    EXPECT_NE(w.serialize(), charged.serialize());
    // Puts the 50 back first, so that the gas of the running item is the sole difference in the
    // last check.
    w = charged;
    w.unit(id)->work_charge.gas = 1;
    EXPECT_NE(w.serialize(), charged.serialize());
}

}  // namespace
}  // namespace vornakel::sim
