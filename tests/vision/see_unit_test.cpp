/*
 * Checks who sees what in a World: can_see_unit for a player and a unit, is_visible_to for a
 * player and a point, and the seen_by masks that update_vision writes. The can_see_unit tests
 * build a Scene, whose unit 0 is the one looked at, change its statuses, its neighbours or the
 * vision grid by hand, and then ask. The grids are row-major, one 32-bit word per tile with one
 * bit per player. Only the last test lets update_vision fill them, so the others do not depend on
 * sight ranges.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common.hpp"

namespace vornakel::vision_test {
namespace {

// Player 0 looks at a unit of player 1 on tile (10, 10); player 2 may lend its detectors.
constexpr std::int32_t TX = centre(10), TY = centre(10);
// Holds only while the target is the first unit spawned, so Scene spawns it in its constructor,
// before a test can add detectors.
constexpr std::size_t TARGET = 0;

// A 20 x 20 tile world with three players. The constructor uses EXPECT_TRUE because gtest's ASSERT
// macros return from the function and cannot be used in a constructor.
struct Scene {
    World w;
    explicit Scene(bool fog = true, bool tile_seen = true)
        : w(WorldBuilder(test_data()).size(20, 20).players(std::vector<Race>(3, Race::Veveda)).build()) {
        w.fog_enabled = fog;
        w.vision = Vision(20, 20);
        EXPECT_TRUE(w.spawn(1, LURKER, TX, TY));
        // Index 210 is row 10, column 10. Only player 0's bit is set; with tile_seen false the
        // tile stays dark for everyone.
        if (tile_seen) w.vision->visible[10 * 20 + 10] = 1u << 0;
    }
    SimUnit& target() { return w.units[TARGET]; }
    // dx is in pixels and the row is the target's own, so dx is also the distance between the two
    // centres.
    SimUnit& detector(std::uint8_t owner, std::uint16_t type, std::int32_t dx) {
        auto i = w.spawn(owner, type, TX + dx, TY);
        EXPECT_TRUE(i);
        return w.units[*i];
    }
};

TEST(CanSeeUnit, Table) {
    using Setup = std::function<void(Scene&)>;
    const auto cloak = [](Scene& s) { s.target().status.cloaked = true; };
    const auto burrow = [](Scene& s) { s.target().status.burrowed = true; };
    // The inner lambda captures by value because it runs later, from the table, when dx and owner
    // are long out of scope.
    const auto seer_at = [](std::int32_t dx, std::uint8_t owner = 0) {
        return [=](Scene& s) { s.detector(owner, SEER, dx); };
    };
    struct Case {
        const char* name;
        bool fog, tile_seen;
        std::vector<Setup> setup;
        bool want;
    };
    // The rows separate two conditions. Fog off waives the need for a seen tile, but a cloaked or
    // burrowed unit still needs a detector or a visible effect. 224 px is 7 tiles of 32 px and is
    // the last distance in range for the seer and the watchtower; 225 px is already outside. A
    // shared_vision mask of 1 << 2 lends player 2's detectors to player 0, while 1 << 1 does not.
    const std::vector<Case> cases = {
        {"plain unit on a seen tile", true, true, {}, true},
        {"plain unit on an unseen tile", true, false, {}, false},
        {"plain unit with fog off", false, false, {}, true},
        {"cloaked without a detector", true, true, {cloak}, false},
        {"cloaked with fog off and no detector", false, true, {cloak}, false},
        {"cloaked and plagued on a seen tile", true, true, {cloak, [](Scene& s) { s.target().status.plague_timer = 3; }}, true},
        {"cloaked and plagued on an unseen tile", true, false, {cloak, [](Scene& s) { s.target().status.plague_timer = 3; }}, false},
        {"cloaked and plagued with fog off", false, false, {cloak, [](Scene& s) { s.target().status.plague_timer = 3; }}, true},
        {"burrowed, own detector at 224 px", true, true, {burrow, seer_at(224)}, true},
        {"burrowed, own detector at 225 px", true, true, {burrow, seer_at(225)}, false},
        {"burrowed, detector in range, tile unseen", true, false, {burrow, seer_at(100)}, false},
        {"burrowed, fog off, detector in range, tile unseen", false, false, {burrow, seer_at(100)}, true},
        {"burrowed, enemy's detector", true, true, {burrow, seer_at(10, 1)}, false},
        {"burrowed, detector of a player in the mask", true, true,
         {burrow, seer_at(10, 2), [](Scene& s) { s.w.players[0].shared_vision = 1u << 2; }}, true},
        {"burrowed, detector of a player not in the mask", true, true,
         {burrow, seer_at(10, 2), [](Scene& s) { s.w.players[0].shared_vision = 1u << 1; }}, false},
        {"burrowed, detector building at 224 px", true, true, {burrow, [](Scene& s) { s.detector(0, WATCHTOWER, 224); }}, true},
        {"burrowed, detector building at 225 px", true, true, {burrow, [](Scene& s) { s.detector(0, WATCHTOWER, 225); }}, false},
        {"burrowed, flying detector at 300 px", true, true, {burrow, [](Scene& s) { s.detector(0, OVERSEER, 300); }}, false},
        {"burrowed, flying detector at 300 px with its sight upgrade", true, true,
         {burrow, [](Scene& s) {
              // Same detector and distance as the row before, which expects false; the owner's
              // upgrade level alone brings 300 px into range.
              s.w.players[0].upgrade_levels[25] = 1;
              s.detector(0, OVERSEER, 300);
          }},
         true},
        {"burrowed, hallucinated detector", true, true, {burrow, [](Scene& s) { s.detector(0, SEER, 10).status.hallucination = true; }}, false},
        {"burrowed, blinded detector", true, true, {burrow, [](Scene& s) { s.detector(0, SEER, 10).status.blind_timer = 600; }}, false},
        {"burrowed, locked-down detector", true, true, {burrow, [](Scene& s) { s.detector(0, SEER, 10).status.lockdown_timer = 5; }}, false},
        {"burrowed, detector in stasis", true, true, {burrow, [](Scene& s) { s.detector(0, SEER, 10).status.stasis_timer = 5; }}, false},
        {"burrowed, detector in maelstrom", true, true, {burrow, [](Scene& s) { s.detector(0, SEER, 10).status.maelstrom_timer = 5; }}, false},
        {"burrowed, unfinished detector", true, true, {burrow, [](Scene& s) { s.detector(0, SEER, 10).completed = false; }}, false},
        {"burrowed, carried detector", true, true, {burrow, [](Scene& s) { s.detector(0, SEER, 10).carried_by = 7; }}, false},
        {"burrowed, dead detector", true, true, {burrow, [](Scene& s) { s.detector(0, SEER, 10).alive = false; }}, false},
        {"cloaked but revealed", true, false, {cloak, [](Scene& s) { s.target().status.revealed_timer = 1; }}, true},
        {"dead", true, true, {[](Scene& s) { s.target().alive = false; }}, false},
        {"negative position, fog on", true, true, {[](Scene& s) {
             // Each tile is lit for each player, so the refusal can come only from the position.
             // Integer division would turn -5 / 32 into column 0, a lit tile, and wrongly give
             // true.
             s.target().x = px_to_fixed(-5);
             std::fill(s.w.vision->visible.begin(), s.w.vision->visible.end(), 0xFFFFFFFFu);
         }}, false},
        {"negative position, fog off", false, true, {[](Scene& s) { s.target().y = px_to_fixed(-5); }}, true},
        {"off the grid, fog on", true, true, {[](Scene& s) { s.target().x = px_to_fixed(20 * 32); }}, false},
    };
    for (const Case& c : cases) {
        // A new scene for each row keeps the statuses and detectors of one case out of the next.
        Scene s(c.fog, c.tile_seen);
        for (const Setup& f : c.setup) f(s);
        EXPECT_EQ(s.w.can_see_unit(0, TARGET), c.want) << c.name;
    }
    Scene s;
    EXPECT_FALSE(s.w.can_see_unit(0, 99)) << "outside the unit list";
}

// Each of these eight effects must uncover a hidden unit by itself, with no detector in the world,
// whether it is cloaked or burrowed.
TEST(CanSeeUnit, EveryVisibleEffectUncovers) {
    const std::vector<std::function<void(Status&)>> effects = {
        [](Status& st) { st.matrix_timer = 1; },    [](Status& st) { st.lockdown_timer = 1; },
        [](Status& st) { st.maelstrom_timer = 1; }, [](Status& st) { st.irradiate_timer = 1; },
        [](Status& st) { st.ensnare_timer = 1; },   [](Status& st) { st.stasis_timer = 1; },
        [](Status& st) { st.plague_timer = 1; },    [](Status& st) { st.stack_count = 1; },
    };
    for (std::size_t i = 0; i < effects.size(); ++i) {
        for (bool burrowed : {false, true}) {
            Scene s;
            s.target().status.cloaked = !burrowed;
            s.target().status.burrowed = burrowed;
            // Shows that the unit really is hidden first, so that the later true can come only
            // from the effect.
            EXPECT_FALSE(s.w.can_see_unit(0, TARGET)) << i;
            effects[i](s.target().status);
            EXPECT_TRUE(s.w.can_see_unit(0, TARGET)) << "effect " << i;
        }
    }
    // Effects that do not show: stim, the web, a blinding, the matrix hit points alone.
    Scene s;
    // All four are set together: one false answer proves that none of them uncovers the unit.
    s.target().status.cloaked = true;
    s.target().status.stim_timer = 10;
    s.target().status.web_timer = 10;
    s.target().status.blind_timer = 10;
    s.target().status.matrix_hp = 100;
    EXPECT_FALSE(s.w.can_see_unit(0, TARGET));
}

TEST(CanSeeUnit, WorkerInsideAGasBuildingIsHiddenFromOthers) {
    // Fog is off, so the tile plays no part and only the gathering state can hide the unit.
    Scene s(false);
    auto refinery = s.w.spawn(1, REFINERY, TX, TY);
    ASSERT_TRUE(refinery);
    // Taken after the refinery is spawned, so a unit list that moves its elements when it grows
    // cannot leave this reference dangling. The unit keeps the type Scene gave it; the order and
    // timer make it count as a worker inside.
    SimUnit& worker = s.target();
    worker.order = Order::Gather{s.w.units[*refinery].id};
    worker.gather_timer = 10;
    EXPECT_FALSE(s.w.can_see_unit(0, TARGET));
    EXPECT_TRUE(s.w.can_see_unit(1, TARGET));  // its owner still does
    // The Gather order stays in place: a zero timer is enough to make the unit visible again.
    worker.gather_timer = 0;
    EXPECT_TRUE(s.w.can_see_unit(0, TARGET));
}

TEST(CanSeeUnit, OwnerIsTreatedLikeAnyPlayer) {
    // Owning a unit gives no sight of it: with fog on, player 1 needs its own bit on the tile like
    // the others.
    Scene s(true, false);
    EXPECT_FALSE(s.w.can_see_unit(1, TARGET));  // player 1 has no sight of the tile
    s.w.vision->visible[10 * 20 + 10] = 1u << 1;
    EXPECT_TRUE(s.w.can_see_unit(1, TARGET));
}

TEST(IsVisibleTo, PointsAndPlayers) {
    World w = WorldBuilder(test_data()).size(10, 10).build();
    EXPECT_TRUE(w.is_visible_to(0, -50, -50)) << "no grids: everything is visible";
    w.vision = Vision(10, 10);
    // With explored set everywhere, an answer read from the wrong grid would turn the false rows
    // true.
    std::fill(w.vision->explored.begin(), w.vision->explored.end(), 0xFFFFFFFFu);
    // Row 3, column 2, lit for players 5 and 31; bit 31 covers the top of the mask.
    w.vision->visible[3 * 10 + 2] = (1u << 5) | (1u << 31);
    w.fog_enabled = false;  // not consulted here
    // The lit tile spans x 64 to 95 and y 96 to 127, so (95, 127) is its last pixel and (96, 96)
    // is already column 3. On this 10 x 10 map, 320 is the first pixel past either edge.
    struct Case {
        std::uint8_t player;
        std::int32_t x, y;
        bool want;
    } cases[] = {
        {5, 64, 96, true},   {5, 95, 127, true}, {5, 96, 96, false}, {4, 64, 96, false},
        {37, 64, 96, true},  // 37 mod 32 = 5
        {31, 70, 100, true}, {5, -1, 96, false}, {5, 64, -1, false}, {5, 320, 96, false},
        {5, 64, 320, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(w.is_visible_to(c.player, c.x, c.y), c.want) << int{c.player} << " " << c.x << "," << c.y;
    }
}

TEST(SeenBy, UpdateWritesEveryUnitsMask) {
    World w = WorldBuilder(test_data()).size(30, 30).players(std::vector<Race>(3, Race::Veveda)).build();
    w.vision = Vision(30, 30);
    w.fog_enabled = true;
    const std::size_t a = *w.spawn(0, SCOUT, centre(5), centre(5));
    const std::size_t b = *w.spawn(1, SCOUT, centre(7), centre(5));     // within a's sight
    const std::size_t c = *w.spawn(2, LURKER, centre(25), centre(25));  // far from everyone
    const std::size_t d = *w.spawn(1, LURKER, centre(6), centre(5));    // burrowed beside a
    w.units[d].status.burrowed = true;
    const std::size_t dead = *w.spawn(1, SCOUT, centre(5), centre(5));
    w.units[dead].alive = false;
    // Dead units keep their index in the list, so the indices taken above stay valid after the
    // update.
    w.update_vision();
    // Bit 0 is the owner's own sight, bit 1 that of player 1, whose scout stands two tiles away.
    EXPECT_EQ(w.units[a].seen_by, 0b011u);
    EXPECT_EQ(w.units[b].seen_by, 0b011u);
    EXPECT_EQ(w.units[c].seen_by, 0b100u);
    // Even the owner's bit is missing: player 1 has no detector, and a burrowed unit needs one for
    // its owner too.
    EXPECT_EQ(w.units[d].seen_by, 0u);
    EXPECT_EQ(w.units[dead].seen_by, 0u);
    // Two tiles, 64 px, from the burrowed unit, so player 0 gains the bit; player 1 still does
    // not.
    ASSERT_TRUE(w.spawn(0, SEER, centre(4), centre(5)));
    w.update_vision();
    EXPECT_EQ(w.units[d].seen_by, 0b001u);

    // Built directly with an empty player list, to check that the masks come out as zero when
    // there is no player to test.
    World none(test_data(), fixtures::open_terrain(10, 10), map::ScenarioRules{}, {});
    none.vision = Vision(10, 10);
    const std::size_t lone = *none.spawn_px(0, SCOUT, 50, 50);
    none.update_vision();
    EXPECT_EQ(none.units[lone].seen_by, 0u) << "no players, nobody sees";
}

}  // namespace
}  // namespace vornakel::vision_test
