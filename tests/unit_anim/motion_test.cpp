// The unit and projectile steps: World snapshots tick by tick against assembled scripts.
#include <gtest/gtest.h>

#include <functional>

#include "motion_data.hpp"
#include "unit_anim.hpp"

namespace vornakel::unit_anim {
namespace {

using namespace testing;

// Gives no slots for whichever image is asked, so no offset table plays a part in these tests.
const LoLoader NO_FILES = [](std::uint16_t) { return LoSlots{}; };

struct Motion : ::testing::Test {
    sim::World w = motion_world();
    Animator a;

    // Positions are in pixels. Tests keep the id and not a reference, since a later spawn could
    // move the units.
    std::uint32_t add(std::uint16_t type, std::int32_t x = 320, std::int32_t y = 320, std::uint8_t owner = 0) {
        const std::size_t i = w.spawn(owner, type, x, y).value();
        return w.units[i].id;
    }
    // Dereferences without a check, so the id has to belong to a unit of this World.
    sim::SimUnit& at(std::uint32_t id) { return *w.unit(id); }
    // The first sight of the units: it makes their records, against which later ticks detect a
    // change such as a risen cooldown.
    void start() { a.advance_with(w, 1, NO_FILES); }
    void tick() {
        ++w.tick;
        a.advance_with(w, 1, NO_FILES);
    }
    // Empty in two cases: the unit has no record, or its record has no body track, as with a
    // turret building.
    std::optional<std::uint8_t> body(std::uint32_t id) const {
        const auto it = a.units.find(id);
        if (it == a.units.end() || !it->second.main) return std::nullopt;
        return it->second.main->slot;
    }
    std::vector<std::tuple<std::uint16_t, std::int32_t, std::int32_t>> effects() const {
        std::vector<std::tuple<std::uint16_t, std::int32_t, std::int32_t>> out;
        for (const Effect& e : a.effects) out.emplace_back(e.image, e.x, e.y);
        return out;
    }
};

using Effects = std::vector<std::tuple<std::uint16_t, std::int32_t, std::int32_t>>;

// What a scenario's units are: the one watched, a flyer, a building site it may construct and a
// wounded soldier a medic may heal.
struct Cast {
    // The ids are filled in once a row's units exist, which is why edits receive a Cast instead of
    // capturing ids.
    std::uint32_t subject = 0, flyer = 0, site = 0, patient = 0;
};
using Edit = std::function<void(sim::World&, const Cast&)>;
// The edit is made before a tick, and the slot is what the body has to be in after it.
struct Step {
    Edit edit;
    std::uint8_t slot;
};

// Lets a tick pass with nothing changed, to watch a script run on or end.
void none(sim::World&, const Cast&) {}
// A shot is seen as a cooldown higher than in the tick before, so 10 then 20 is two shots and 20
// then 5 is none.
Edit cooldown(std::int32_t c) {
    return [c](sim::World& w, const Cast& k) { w.unit(k.subject)->cooldown = c; };
}
// A flying target makes the shot use the air slots, 3 and 6, in place of 2 and 5.
Edit aim_up(std::int32_t c) {
    return [c](sim::World& w, const Cast& k) {
        w.unit(k.subject)->target = k.flyer;
        w.unit(k.subject)->cooldown = c;
    };
}
// Waypoints are how a unit shows that it walks. The point is never reached, because the tests do
// not run the simulation.
Edit waypoints(bool on) {
    return [on](sim::World& w, const Cast& k) {
        auto& wp = w.unit(k.subject)->waypoints;
        wp.clear();
        if (on) wp.push_back(sim::Point{9000, 9000});
    };
}
Edit burrowed(bool on) {
    return [on](sim::World& w, const Cast& k) { w.unit(k.subject)->status.burrowed = on; };
}
// The order is captured by value, as the edit is called long after this function has returned.
Edit order(sim::Order o) {
    return [o](sim::World& w, const Cast& k) { w.unit(k.subject)->order = o; };
}

// In "ground fire" the first rise gives slot 2 and the second slot 5. That script ends in its
// third tick, so slot 5 shows for three steps and slot 8 follows; against a flyer the same path is
// 3, 6, 9. A cooldown of -1 counts as a rise because it is compared as unsigned. A burrowed unit
// stays in slot 25 after the script's end and even when its cooldown rises.
TEST_F(Motion, BodySlotsFollowWhatTheWorldShows) {
    const struct {
        const char* name;
        std::uint16_t type;
        std::vector<Step> steps;
    } rows[] = {
        {"ground fire", SOLDIER,
         {{cooldown(10), 2}, {cooldown(20), 5}, {cooldown(5), 5}, {none, 5}, {none, 8}, {none, 8}}},
        {"air fire", SOLDIER, {{aim_up(10), 3}, {aim_up(20), 6}, {none, 6}, {none, 6}, {none, 9}}},
        {"unsigned rise", SOLDIER, {{cooldown(-1), 2}}},
        {"air weapon only", CASTER, {{cooldown(3), 3}}},
        {"no weapons at all", OTHER_WORKER, {{cooldown(4), 2}}},
        {"walk", SOLDIER, {{waypoints(true), 11}, {none, 11}, {waypoints(false), 12}, {none, 12}}},
        {"burrow", SOLDIER,
         {{burrowed(true), 25}, {none, 25}, {none, 25}, {none, 25}, {none, 25}, {none, 25}, {cooldown(9), 25},
          {burrowed(false), 26}}},
        {"unburrowed then fire", SOLDIER,
         {{burrowed(true), 25}, {burrowed(false), 26}, {none, 26}, {none, 26}, {cooldown(9), 2}}},
        {"construct", VARE_WORKER,
         {{[](sim::World& w, const Cast& k) {
               // Both links are needed: the site names its builder and the builder's order names
               // the site. The next row sets the order alone and stays in slot 0.
               w.unit(k.site)->builder = k.subject;
               w.unit(k.subject)->order = sim::Order{sim::Order::Construct{k.site}};
           },
           15},
          {none, 15},
          {order(sim::Order{sim::Order::Idle{}}), 12}}},
        {"construct someone else's site", VARE_WORKER,
         {{[](sim::World& w, const Cast& k) { w.unit(k.subject)->order = sim::Order{sim::Order::Construct{k.site}}; },
           0}}},
        {"repair walking then standing", VARE_WORKER,
         {{[](sim::World& w, const Cast& k) {
               // Walking comes before repairing, so the work slot 15 shows only once the waypoints
               // are gone.
               w.unit(k.subject)->order = sim::Order{sim::Order::Repair{k.site}};
               w.unit(k.subject)->waypoints.push_back(sim::Point{1, 1});
           },
           11},
          {waypoints(false), 15}}},
        {"gather", VARE_WORKER,
         {{[](sim::World& w, const Cast& k) {
               // A running gather timer shows as work in slot 15; at 0 the unit falls back to 12
               // though the order is unchanged.
               w.unit(k.subject)->order = sim::Order{sim::Order::Gather{k.site}};
               w.unit(k.subject)->gather_timer = 4;
           },
           15},
          {[](sim::World& w, const Cast& k) { w.unit(k.subject)->gather_timer = 0; }, 12}}},
        {"heal, then walk", MEDIC,
         {{[](sim::World& w, const Cast& k) { w.unit(k.subject)->target = k.patient; }, 13},
          {none, 13},
          {[](sim::World& w, const Cast& k) {
               // The target is dropped in the same step, so the healing slot 13 gives way to
               // walking at once.
               w.unit(k.subject)->target.reset();
               w.unit(k.subject)->waypoints.push_back(sim::Point{1, 1});
           },
           11}}},
        {"own script in slot 7", SOLDIER,
         {{[](sim::World& w, const Cast& k) {
               // A script state on the unit itself decides the slot. The cooldown is raised too,
               // which would otherwise start slot 2.
               ScriptState s;
               s.slot = 7;
               w.unit(k.subject)->anim = s;
               w.unit(k.subject)->cooldown = 30;
           },
           7},
          {[](sim::World& w, const Cast& k) { w.unit(k.subject)->anim.reset(); }, 12}}},
    };
    // Each row starts with a new World and Animator, so records and effects from the row before
    // cannot decide a slot.
    for (const auto& r : rows) {
        w = motion_world();
        a = Animator{};
        Cast k;
        k.subject = add(r.type, 320, 320);
        at(k.subject).energy = 50;
        k.flyer = add(FLYER, 600, 320);
        k.site = add(HALL, 320, 600);
        // An unfinished hall serves as the building site.
        at(k.site).completed = false;
        k.patient = add(SOLDIER, 330, 320);
        // Hit points are in 1/256 too: 40 of the soldier's 100, so there is something to heal, 10
        // pixels from the subject.
        at(k.patient).hp = 40 * 256;
        start();
        // A unit seen for the first time starts in slot 0, before any step.
        ASSERT_EQ(body(k.subject), std::optional<std::uint8_t>{0}) << r.name;
        for (std::size_t i = 0; i < r.steps.size(); ++i) {
            r.steps[i].edit(w, k);
            tick();
            EXPECT_EQ(body(k.subject), std::optional<std::uint8_t>{r.steps[i].slot}) << r.name << ", step " << i;
        }
        // The name is a plain char pointer, so it is wrapped to compare the text and not the
        // address.
        if (std::string_view(r.name) == "own script in slot 7") {
            // A special unit's rising cooldown is no shot: no graphic on it or its target.
            EXPECT_TRUE(a.effects.empty());
        }
    }
}

TEST_F(Motion, ARestartKeepsTheLastFrameUntilTheNewScriptSetsOne) {
    const std::uint32_t id = add(SOLDIER);
    start();
    at(id).waypoints.push_back(sim::Point{1, 1});
    tick();
    ASSERT_EQ(a.units.at(id).main->frame, std::optional<std::uint16_t>{40});
    at(id).waypoints.clear();
    tick();
    ASSERT_EQ(body(id), std::optional<std::uint8_t>{12});
    // Slot 12 waits a tick before its frame command, so the walk's frame 40 stays on screen
    // instead of no frame. The next tick sets 12.
    EXPECT_EQ(a.units.at(id).main->frame, std::optional<std::uint16_t>{40});
    tick();
    EXPECT_EQ(a.units.at(id).main->frame, std::optional<std::uint16_t>{12});
}

TEST_F(Motion, WalkOverlayFromScript291AndSpawnedPuffs) {
    const std::uint32_t id = add(SOLDIER, 320, 480);
    start();
    at(id).facing = 64;
    at(id).waypoints.push_back(sim::Point{1, 1});
    tick();
    // The walk script spawns images 206 and 207. Image 206 uses script 291 and is kept in the
    // unit's record as its overlay; 207 becomes a free effect at 320 - 3, 480 + 5.
    EXPECT_EQ(a.units.at(id).walk_overlay, std::optional<std::uint16_t>{STRIDE});
    ASSERT_EQ(effects(), (Effects{{PUFF, 317, 485}}));  // the stride spawned nothing
    EXPECT_EQ(a.effects[0].direction, 64);
    tick();
    // The walk script now only loops and spawns nothing more, yet the overlay stays until the unit
    // stops.
    EXPECT_EQ(a.units.at(id).walk_overlay, std::optional<std::uint16_t>{STRIDE});
    at(id).waypoints.clear();
    tick();
    EXPECT_EQ(a.units.at(id).walk_overlay, std::nullopt);
}

// The soldier's ground weapon has behaviour 2 and shows its graphic on the target, while its air
// weapon has behaviour 5 and shows it on the attacker. Without a unit to stand on, the first kind
// shows nothing.
TEST_F(Motion, AttackGraphicsAtTheTargetOrTheAttacker) {
    const struct {
        const char* name;
        int target;  // 0 none, 1 a ground unit, 2 a flyer, 3 a vanished id
        Effects shown;
    } rows[] = {
        {"ground target, behaviour 2", 1, {{HIT, 400, 200}}},
        {"flying target, behaviour 5", 2, {{HIT, 320, 320}}},
        {"no target", 0, {}},
        {"vanished target", 3, {}},
    };
    for (const auto& r : rows) {
        w = motion_world();
        a = Animator{};
        const std::uint32_t id = add(SOLDIER, 320, 320);
        const std::uint32_t ground = add(SOLDIER, 400, 200);
        const std::uint32_t flyer = add(FLYER, 100, 100);
        start();
        // Indexed by the row's target number; entry 0 is never used as an id, and no unit has the
        // id 9999.
        const std::uint32_t targets[] = {0, ground, flyer, 9999};
        if (r.target != 0) at(id).target = targets[r.target];
        at(id).cooldown = 15;
        tick();
        EXPECT_EQ(effects(), r.shown) << r.name;
    }
}

// The slot 2 script of the gunner fires weapon 5, whose graphic stands 10 pixels ahead and 4 up.
// Facing 32 gives 320 + 7 across and 320 - 7 - 4 = 309 down.
TEST_F(Motion, LaunchGraphicsAtTheWeaponsOffsets) {
    const struct {
        // A full turn has 256 steps, clockwise from up.
        std::uint8_t facing;
        std::int32_t x, y;
    } rows[] = {
        {0, 320, 306},    // 10 ahead is up, 4 more for the height
        {64, 330, 316},   // right
        {128, 320, 326},  // down
        {192, 310, 316},  // left
        {32, 327, 309},   // 7.07 rounds to 7
    };
    for (const auto& r : rows) {
        w = motion_world();
        a = Animator{};
        const std::uint32_t id = add(GUNNER, 320, 320);
        at(id).facing = r.facing;
        start();
        at(id).cooldown = 8;
        tick();
        ASSERT_EQ(body(id), std::optional<std::uint8_t>{2});
        // The list has one entry, so the gunner's own ground weapon, of behaviour 0, adds no
        // graphic when the cooldown rises.
        EXPECT_EQ(effects(), (Effects{{LAUNCH, r.x, r.y}})) << int{r.facing};
        // The track's weapons are used up within the tick, leaving none to launch again.
        EXPECT_TRUE(a.units.at(id).main->weapons.empty());
    }
}

// The tower has no weapon of its own; slot and graphic come from its subunit GUN, while the
// cooldown, target and position are the tower's.
TEST_F(Motion, ATurretBuildingAnimatesOnlyItsTurret) {
    const std::uint32_t tower = add(TOWER, 640, 640);
    const std::uint32_t flyer = add(FLYER, 700, 600);
    start();
    // There is no turret track before the first shot.
    EXPECT_EQ(a.turret_frame(tower), std::nullopt);
    at(tower).cooldown = 5;
    tick();
    const UnitSeen& seen = a.units.at(tower);
    EXPECT_FALSE(seen.main.has_value());
    ASSERT_TRUE(seen.turret.has_value());
    EXPECT_EQ(seen.turret->slot, 2);
    EXPECT_EQ(seen.turret->image, GUN_IMAGE);
    EXPECT_EQ(a.turret_frame(tower), std::optional<std::uint16_t>{2});
    EXPECT_TRUE(a.effects.empty());  // behaviour 2 without a target
    // The turret track goes once its attack script ends.
    tick();
    EXPECT_TRUE(a.units.at(tower).turret.has_value());
    tick();
    // The attack script ends in its third tick, counting the one of the shot. A body would move on
    // to slot 8, but the turret track is removed.
    EXPECT_FALSE(a.units.at(tower).turret.has_value());
    EXPECT_EQ(a.turret_frame(tower), std::nullopt);
    // Against a flyer: slot 3, and the subunit's air weapon shows on the tower.
    at(tower).target = flyer;
    // From 5 to 6 is enough: any rise is a shot, however small.
    at(tower).cooldown = 6;
    tick();
    EXPECT_EQ(a.units.at(tower).turret->slot, 3);
    EXPECT_EQ(effects(), (Effects{{HIT, 640, 640}}));
    // Added without a tick in between, so the lookup has to cope with an id the animator has not
    // met.
    EXPECT_EQ(a.turret_frame(add(SOLDIER)), std::nullopt);  // no UnitSeen yet
}

TEST_F(Motion, RetirementEffects) {
    const struct {
        const char* name;
        std::uint16_t type;
        std::uint8_t facing;
        bool loaded;
        // Empty means that no effect may be left behind.
        std::optional<std::uint8_t> slot;  // of the death effect
    } rows[] = {
        {"missile pointing down", MISSILE, 128, false, 13},
        {"missile pointing right", MISSILE, 64, false, std::nullopt},
        {"missile pointing up", MISSILE, 0, false, std::nullopt},
        {"soldier", SOLDIER, 40, false, 1},
        {"loaded soldier", SOLDIER, 40, true, std::nullopt},
    };
    for (const auto& r : rows) {
        w = motion_world();
        a = Animator{};
        const std::uint32_t id = add(r.type, 300, 200);
        at(id).facing = r.facing;
        start();
        // Moved after the first sight and seen once more, so the death effect has to use 310 and
        // not the 300 of the spawn.
        at(id).x = 310 * 256;  // where it was last seen is where it dies
        tick();
        // Both ways remove the unit's record, but only a death may leave an effect; a unit taken
        // aboard still lives.
        if (r.loaded)
            at(id).carried_by = 77;
        else
            at(id).alive = false;
        tick();
        EXPECT_FALSE(a.units.contains(id)) << r.name;
        if (!r.slot) {
            EXPECT_TRUE(a.effects.empty()) << r.name;
            continue;
        }
        ASSERT_EQ(a.effects.size(), 1u) << r.name;
        // The missile's death plays slot 13 and the soldier's slot 1. The missile has a slot 1
        // script as well, yet leaves nothing when it points up or right.
        EXPECT_EQ(a.effects[0].track.slot, *r.slot) << r.name;
        EXPECT_EQ(effects(), (Effects{{r.type == MISSILE ? MISSILE_IMAGE : BODY, 310, 200}})) << r.name;
        EXPECT_EQ(a.effects[0].direction, r.facing);
    }
}

TEST_F(Motion, AnUnloadedUnitStartsAgainFromSlotZero) {
    const std::uint32_t id = add(SOLDIER);
    start();
    at(id).waypoints.push_back(sim::Point{1, 1});
    tick();
    ASSERT_EQ(body(id), std::optional<std::uint8_t>{11});
    a.effects.clear();  // the walk's puff
    // Being carried is read from this field alone; no unit with id 50 is needed.
    at(id).carried_by = 50;
    for (int i = 0; i < 3; ++i) {
        tick();
        EXPECT_FALSE(a.units.contains(id));
    }
    EXPECT_TRUE(a.effects.empty());
    at(id).carried_by.reset();
    at(id).waypoints.clear();
    tick();
    // A unit still on record would go from walking to slot 12 when its waypoints are cleared. The
    // record was dropped on loading, so this one is new again.
    EXPECT_EQ(body(id), std::optional<std::uint8_t>{0});
}

// Takes whole pixels and stores 1/256 pixel. The serial ties a projectile to its record from tick
// to tick.
sim::projectile::Projectile shot(std::uint32_t serial, std::int32_t x, std::int32_t y, std::int32_t tx, std::int32_t ty,
                                 std::uint8_t weapon = BULLET) {
    sim::projectile::Projectile p;
    p.serial = serial;
    p.x = x * 256;
    p.y = y * 256;
    p.target_x = tx * 256;
    p.target_y = ty * 256;
    p.weapon = weapon;
    return p;
}

TEST_F(Motion, ProjectilesTakeTheirHeadingAndLeaveTheirDeath) {
    start();
    // Shot 6 goes 1 right and 100 up, about 0.57 degrees. A step is 360 / 256 = 1.41 degrees, so
    // this is 0.41 steps and rounds to 0.
    w.projectiles = {shot(1, 100, 100, 200, 100), shot(2, 100, 100, 100, 300), shot(3, 100, 100, 20, 100),
                     shot(4, 100, 100, 100, 100), shot(5, 100, 100, 100, 40), shot(6, 100, 100, 101, 0),
                     shot(7, 100, 100, 150, 150), shot(8, 100, 100, 200, 100, INVISIBLE),
                     shot(9, 100, 100, 200, 100, 6), shot(10, 100, 100, 200, 100, 200)};
    tick();
    std::vector<std::pair<std::uint32_t, std::uint8_t>> headings;
    for (const auto& [id, b] : a.bullets) headings.emplace_back(id, b.direction);
    // Right, down, left, at its destination, up, a little right of up (rounding to 0), down-right;
    // an invisible sprite, a flingy past its table and a weapon past its table get no record.
    EXPECT_EQ(headings, (std::vector<std::pair<std::uint32_t, std::uint8_t>>{
                            {1, 64}, {2, 128}, {3, 192}, {4, 0}, {5, 0}, {6, 0}, {7, 96}}));
    const std::vector<BulletPose> poses = a.bullet_poses();
    ASSERT_EQ(poses.size(), 7u);
    // The fields are x, y, image, frame and direction; frame 0 was set by slot 0 in the tick just
    // run.
    EXPECT_EQ(poses[0], (BulletPose{100, 100, SHOT, 0, 64}));
    // A shot moving left, then gone: its death in slot 1 where it was, with its last frame.
    w.projectiles = {shot(3, 60, 100, 20, 100)};
    tick();
    EXPECT_EQ(a.bullets.size(), 1u);
    // Seven were on record and serial 3 is still flying, so six have died.
    EXPECT_EQ(a.effects.size(), 6u);  // the others' deaths
    a.effects.clear();
    w.projectiles.clear();
    tick();
    EXPECT_TRUE(a.bullets.empty());
    ASSERT_EQ(effects(), (Effects{{SHOT, 60, 100}}));
    EXPECT_EQ(a.effects[0].track.slot, 1);
    EXPECT_EQ(a.effects[0].direction, 192);
    EXPECT_EQ(a.effects[0].frame, 1);  // the death set its own frame when it was advanced
}

TEST_F(Motion, ProjectileDirectionsNearTheAxes) {
    // dx, dy in 1/256 px: the rounding of the angle decides the step.
    const struct {
        // The 1/256 pixel steps are added straight to the target, since shot() could only express
        // whole pixels.
        std::int32_t dx, dy;
        std::uint8_t d;
    } rows[] = {{1, -1000, 0}, {-1, -1000, 0}, {1000, 1, 64}, {-1000, -1, 192}, {-1, 1000, 128}, {1000, -1000, 32},
                {-1000, 1000, 160}};
    // Up is where the circle closes: (-1, -1000) lies 0.04 steps left of it and has to come out as
    // 0, not 255.
    for (const auto& r : rows) {
        Animator fresh;
        sim::World world = w;
        sim::projectile::Projectile p = shot(1, 100, 100, 100, 100);
        p.target_x += r.dx;
        p.target_y += r.dy;
        world.projectiles = {p};
        // The fresh Animator's first tick already gives the projectile its heading, so no earlier
        // position is needed.
        fresh.advance_with(world, 1, NO_FILES);
        ASSERT_EQ(fresh.bullets.size(), 1u);
        EXPECT_EQ(fresh.bullets.at(1).direction, r.d) << r.dx << "," << r.dy;
    }
}

}  // namespace
}  // namespace vornakel::unit_anim
