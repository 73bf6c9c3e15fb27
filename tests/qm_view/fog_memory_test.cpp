// The fog memory of buildings: what is remembered and dropped, what the drawing sees while the
// copies are spliced in, and that the World comes out of every frame exactly as it went in,
// a failing drawing step included.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "draw_rules.hpp"
#include "draw_scene.hpp"
#include "fog_memory.hpp"
#include "replay.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

using namespace draw_scene;
using vornakel::Framebuffer;
namespace sim = vornakel::sim;

// The scene's turning-sheet type made a building.
constexpr std::uint16_t T_BUILDING = T_SHEET;

// The darkened colour a remembered body is drawn in.
std::uint32_t dark(std::uint32_t c) {
    return (((c >> 16) & 0xFF) * 110 >> 8) << 16 | (((c >> 8) & 0xFF) * 110 >> 8) << 8 | ((c & 0xFF) * 110 >> 8);
}

// What the drawing saw of one unit list entry.
struct Seen {
    std::uint32_t id;
    bool alive, completed;
    std::int32_t x;
    std::uint8_t facing;
    bool operator==(const Seen&) const = default;
};

// Scene's 8 x 8 tile match with vision data and fog, the viewer player 0; an enemy building of
// player 1 at (100, 100), tile (3, 3).
struct Fogged {
    Scene s;
    std::size_t b = 0;
    std::uint32_t id = 0;
    std::vector<Seen> drawn;  // the unit list as the draw list phase saw it

    explicit Fogged(std::uint8_t owner = 1, std::uint16_t type = T_BUILDING) {
        auto data = std::make_shared<vornakel::GameData>(*s.app.world.game_data);
        data->units[T_BUILDING].flags |= vornakel::unit_flags::BUILDING;
        s.app.world.game_data = data;
        s.app.world.vision.emplace(8, 8);
        s.app.world.fog_enabled = true;
        s.app.fog_shown = true;
        b = s.add(owner, type, 100, 100);
        id = s.unit(b).id;
        s.app.frame_probe = [this](std::string_view phase) {
            if (phase != "draw_list")
                return;
            drawn.clear();
            for (const sim::SimUnit& u : s.app.world.units)
                drawn.push_back({u.id, u.alive, u.completed, u.x / 256, u.facing});
        };
    }
    void see(std::int64_t tx, std::int64_t ty, bool on = true) {
        auto& v = *s.app.world.vision;
        v.visible[static_cast<std::size_t>(ty * 8 + tx)] = on ? 1u : 0u;
        if (on)
            v.explored[static_cast<std::size_t>(ty * 8 + tx)] = 1u;
    }
    sim::SimUnit& unit() { return s.unit(b); }
    // A whole match frame; the World must come out of it as it went in.
    void frame() {
        const sim::World before = s.app.world;
        Framebuffer fb(640, 480);
        s.app.draw_frame(fb, Clock::time_point{});
        EXPECT_TRUE(s.app.world == before);
    }
    bool remembered() const { return s.app.fog_memory.copies.contains(id); }
    // The world buffer drawn with the memory spliced in; restored afterwards.
    Framebuffer draw_spliced() {
        FogSplice splice(s.app);
        Framebuffer wb = draw_world_buffer(s.app, Clock::time_point{}, &splice);
        splice.restore();
        return wb;
    }
};

TEST(FogMemory, ASeenBuildingIsDrawnDarkenedAsItWasOnceFogged) {
    Fogged f;
    f.see(3, 3);
    f.unit().completed = false;
    f.unit().facing = 0;
    f.frame();
    ASSERT_TRUE(f.remembered());
    EXPECT_TRUE(f.s.app.remembered_units.contains(f.id));
    // While seen the live unit is drawn.
    EXPECT_EQ(f.drawn, (std::vector<Seen>{{f.id, true, false, 100, 0}}));

    // Under fog it finishes and turns; the drawing still sees the old state in its place.
    f.see(3, 3, false);
    f.unit().completed = true;
    f.unit().facing = 64;
    f.frame();
    EXPECT_EQ(f.drawn, (std::vector<Seen>{{f.id, true, false, 100, 0}}));
    EXPECT_TRUE(f.unit().completed);

    const Framebuffer wb = f.draw_spliced();
    EXPECT_EQ(at(wb, 100, 100), dark(unit_colour(FRAME_BASE)));  // facing 0's frame, darkened
    EXPECT_EQ(f.unit().facing, 64);

    // Seen again: the live state is drawn and becomes the copy.
    f.see(3, 3);
    f.frame();
    EXPECT_EQ(f.drawn, (std::vector<Seen>{{f.id, true, true, 100, 64}}));
    EXPECT_TRUE(f.s.app.fog_memory.copies.at(f.id) == f.unit());
}

TEST(FogMemory, DestroyedUnderFogItStaysUntilItsSpotIsSeen) {
    Fogged f;
    f.see(3, 3);
    f.frame();
    f.see(3, 3, false);
    f.unit().alive = false;
    f.frame();
    // The dead unit keeps its slot; a live-looking copy is drawn at the end of the list.
    EXPECT_EQ(f.drawn, (std::vector<Seen>{{f.id, false, true, 100, f.unit().facing}, {f.id, true, true, 100, f.unit().facing}}));
    EXPECT_TRUE(f.remembered());
    const Framebuffer wb = f.draw_spliced();
    EXPECT_EQ(count(wb, dark(unit_colour(FRAME_BASE + sheet_direction(f.unit().facing).direction))), 64u);

    f.see(3, 3);
    f.frame();
    EXPECT_FALSE(f.remembered());
    EXPECT_FALSE(f.s.app.remembered_units.contains(f.id));
    EXPECT_EQ(f.drawn.size(), 1u);
}

TEST(FogMemory, ALiftedBuildingStaysAtItsOldPlaceUntilThatIsSeen) {
    Fogged f;
    f.see(3, 3);
    f.frame();
    f.see(3, 3, false);
    f.unit().lifted = true;
    f.unit().x = 200 * 256;  // tile (6, 3), fogged
    f.frame();
    ASSERT_EQ(f.drawn.size(), 1u);
    EXPECT_EQ(f.drawn[0].x, 100);
    EXPECT_TRUE(f.remembered());
    // Its new place in sight: the live unit is drawn there and the copy follows it.
    f.see(6, 3);
    f.frame();
    EXPECT_EQ(f.drawn[0].x, 200);
    EXPECT_EQ(f.s.app.fog_memory.copies.at(f.id).x, 200 * 256);

    // Away again into the fog, then only the old place is seen: the copy goes.
    Fogged g;
    g.see(3, 3);
    g.frame();
    g.see(3, 3, false);
    g.unit().x = 200 * 256;
    g.frame();
    ASSERT_TRUE(g.remembered());
    g.see(3, 3);
    g.frame();
    EXPECT_FALSE(g.remembered());
    EXPECT_EQ(g.drawn[0].x, 200);
}

TEST(FogMemory, WithTheFogOffNothingIsSplicedButTheMemoryRefreshes) {
    Fogged f;
    f.s.app.fog_shown = false;
    f.see(3, 3);
    f.unit().facing = 0;
    f.frame();
    f.unit().facing = 32;
    f.frame();
    EXPECT_EQ(f.s.app.fog_memory.copies.at(f.id).facing, 32);
    f.see(3, 3, false);
    f.unit().facing = 96;
    f.frame();
    EXPECT_EQ(f.drawn, (std::vector<Seen>{{f.id, true, true, 100, 96}}));  // the live unit
    EXPECT_TRUE(f.s.app.fog_memory.swaps.empty());
    // Fog back on: the building as last seen.
    f.s.app.fog_shown = true;
    f.frame();
    EXPECT_EQ(f.drawn, (std::vector<Seen>{{f.id, true, true, 100, 32}}));
}

TEST(FogMemory, OwnBuildingsAndOtherUnitsAreNeverKept) {
    const struct {
        const char* what;
        std::uint8_t owner;
        std::uint16_t type;
    } rows[] = {{"own building", 0, T_BUILDING}, {"enemy non-building", 1, T_BANK}, {"ally's non-building", 2, T_BANK}};
    for (const auto& r : rows) {
        Fogged f(r.owner, r.type);
        f.see(3, 3);
        f.frame();
        EXPECT_TRUE(f.s.app.fog_memory.copies.empty()) << r.what;
        EXPECT_TRUE(f.s.app.remembered_units.empty()) << r.what;
    }
    Fogged ally(2);  // an ally's building is another player's
    ally.see(3, 3);
    ally.frame();
    EXPECT_TRUE(ally.remembered());
}

TEST(FogMemory, WithoutVisionDataACopyGoesOnceItsUnitIsUnseenAndMovedOrGone) {
    struct Case {
        const char* what;
        bool cloak, move, kill, kept;
    };
    const Case cases[] = {
        {"unseen, in place", true, false, false, true},
        {"unseen and moved", true, true, false, false},
        {"seen and moved: the copy follows", false, true, false, true},
        {"gone", false, false, true, false},
    };
    for (const Case& c : cases) {
        Fogged f;
        f.s.app.world.vision.reset();
        f.frame();
        ASSERT_TRUE(f.remembered()) << c.what;
        f.unit().status.cloaked = c.cloak;
        if (c.move)
            f.unit().x += 40 * 256;
        if (c.kill)
            f.unit().alive = false;
        f.frame();
        EXPECT_EQ(f.remembered(), c.kept) << c.what;
    }
}

TEST(FogMemory, ACopyOffTheVisionGridIsKept) {
    Fogged f;
    f.see(3, 3);
    f.frame();
    f.s.app.fog_memory.copies.at(f.id).x = 20 * 32 * 256;  // beyond the 8 tiles
    f.unit().alive = false;
    for (std::int64_t t = 0; t < 64; ++t)
        f.see(t % 8, t / 8);
    f.frame();
    EXPECT_TRUE(f.remembered());
    f.s.app.fog_memory.copies.at(f.id).x = -5 * 256;  // 0 after the cut toward zero: on tile 0
    f.frame();
    EXPECT_FALSE(f.remembered());
}

// The restore gives back exactly what the splice took, whatever step fails in between.
TEST(FogMemory, TheWorldAndItsHashAreUnchangedByEveryFrame) {
    const std::vector<std::string> fail_at = {"", "draw_list", "units", "overlays", "scale", "fog_memory_restore"};
    for (const std::string& phase : fail_at) {
        for (const bool fog : {true, false}) {
            Fogged f;
            const std::size_t gone = f.s.add(1, T_BUILDING, 160, 100);  // tile (5, 3)
            const std::size_t moved = f.s.add(1, T_BUILDING, 100, 200);  // tile (3, 6)
            f.s.add(0, T_BANK, 60, 60);
            const std::pair<int, int> tiles[] = {{3, 3}, {5, 3}, {3, 6}};
            for (const auto& [tx, ty] : tiles)
                f.see(tx, ty);
            f.frame();
            ASSERT_EQ(f.s.app.fog_memory.copies.size(), 3u);
            for (const auto& [tx, ty] : tiles)
                f.see(tx, ty, false);
            f.s.unit(gone).alive = false;
            f.s.unit(moved).x += 3 * 256;
            f.unit().hp -= 256;
            f.s.app.fog_shown = fog;

            const sim::World before = f.s.app.world;
            const std::uint64_t hash = vornakel::replay::state_hash(before);
            std::size_t spliced_units = 0;
            f.s.app.frame_probe = [&](std::string_view p) {
                if (p == "draw_list")
                    spliced_units = f.s.app.world.units.size();
                if (p == phase)
                    throw std::runtime_error("drawing failed");
            };
            Framebuffer fb(640, 480);
            f.s.app.draw_frame(fb, Clock::time_point{});
            const std::string what = (phase.empty() ? "no failure" : "failing at " + phase) + (fog ? ", fog" : ", no fog");
            EXPECT_TRUE(f.s.app.world == before) << what;
            EXPECT_EQ(vornakel::replay::state_hash(f.s.app.world), hash) << what;
            EXPECT_TRUE(f.s.app.fog_memory.swaps.empty()) << what;
            EXPECT_EQ(f.s.app.fog_memory.ghosts, 0u) << what;
            EXPECT_EQ(spliced_units, before.units.size() + (fog ? 1u : 0u)) << what;  // one ghost
            if (!phase.empty()) {
                EXPECT_NE(std::find_if(f.s.app.stub_calls.begin(), f.s.app.stub_calls.end(),
                                       [](const std::string& c) { return c.starts_with("draw_frame failed"); }),
                          f.s.app.stub_calls.end())
                    << what;
            }
        }
    }
}

TEST(FogMemory, RestoreLeavesAShortListAloneAndSpliceNeverStacks) {
    Fogged f;
    f.see(3, 3);
    f.frame();
    f.see(3, 3, false);
    f.unit().alive = false;
    sim::World& w = f.s.app.world;
    const sim::World before = w;
    splice_fog_memory(f.s.app.fog_memory, w, 0);
    ASSERT_EQ(w.units.size(), 2u);
    splice_fog_memory(f.s.app.fog_memory, w, 0);  // the first one is undone first
    EXPECT_EQ(w.units.size(), 2u);
    restore_fog_memory(f.s.app.fog_memory, w);
    EXPECT_TRUE(w == before);
    // A ghost count beyond the list: nothing is cut.
    f.s.app.fog_memory.ghosts = 5;
    restore_fog_memory(f.s.app.fog_memory, w);
    EXPECT_TRUE(w == before);
    EXPECT_EQ(f.s.app.fog_memory.ghosts, 0u);
}

TEST(FogMemory, StartingAMatchEmptiesIt) {
    for (const bool from_save : {false, true}) {
        testing_app::SessionApp s;
        s.app.fog_memory.copies.emplace(7, sim::SimUnit{});
        s.app.remembered_units.insert(7);
        if (from_save) {
            vornakel::replay::SaveFile save;
            save.map_bytes = vornakel::fixtures::simple_chk(vornakel::fixtures::session::melee_map());
            save.races.assign(2, sim::Race::Veveda);
            ASSERT_TRUE(s.app.build_from_save(save)) << s.app.status_text;
        } else {
            s.app.load_map(s.add_map("m.chk", vornakel::fixtures::session::melee_map()));
            ASSERT_EQ(s.app.status_text, "");
            ASSERT_EQ(s.app.match_generation, 1u);
        }
        EXPECT_TRUE(s.app.fog_memory.copies.empty()) << from_save;
        EXPECT_TRUE(s.app.remembered_units.empty()) << from_save;
    }
}

}  // namespace
}  // namespace qm_view
