// Status, fire, construction, work and carried-resource overlays, the draw lists built from them
// and the classic chain order; bad tables; two runs of a long match.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "fixtures/long_match.hpp"
#include "motion_data.hpp"
#include "replay.hpp"
#include "unit_anim.hpp"

namespace vornakel::unit_anim {
namespace {

using namespace testing;

// Fire offsets of the hall's image: slots 0, 3 and 5.
const LoSlots HALL_FIRE = {{0, 1, 2}, {3, -4, 5}, {5, 6, -7}};

sim::projectile::Projectile shot(std::uint32_t serial, std::int32_t x, std::int32_t y, std::uint8_t weapon) {
    sim::projectile::Projectile p;
    p.serial = serial;
    p.x = x;
    p.y = y;
    p.weapon = weapon;
    return p;
}

struct Overlays : ::testing::Test {
    sim::World w = motion_world();
    Animator a;
    std::map<std::uint16_t, int> requests;  // offset files asked for, per image
    LoLoader loader = [this](std::uint16_t image) {
        ++requests[image];
        return image == HALL_IMAGE ? HALL_FIRE : LoSlots{};
    };

    std::uint32_t add(std::uint16_t type, std::int32_t x = 320, std::int32_t y = 320, std::uint8_t owner = 0) {
        const std::size_t i = w.spawn(owner, type, x, y).value();
        return w.units[i].id;
    }
    sim::SimUnit& at(std::uint32_t id) { return *w.unit(id); }
    void start() { a.advance_with(w, 1, loader); }
    void tick() {
        ++w.tick;
        a.advance_with(w, 1, loader);
    }
    std::vector<std::uint16_t> status_images(std::uint32_t id) const {
        std::vector<std::uint16_t> out;
        for (const auto& [key, track] : a.status)
            if (key.first == id) out.push_back(key.second);
        return out;
    }
};

TEST_F(Overlays, StatusImagesComeGoAndDieWithTheirUnit) {
    const std::uint32_t id = add(SOLDIER, 320, 320);  // medium: size class 1
    start();
    at(id).status.matrix_timer = 5;
    tick();
    EXPECT_EQ(status_images(id), (std::vector<std::uint16_t>{372, 375}));
    EXPECT_EQ(a.status_underlays(id), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{375, 50}}));
    EXPECT_EQ(a.status_overlays(w), (std::vector<BulletPose>{{320, 320, 372, 50, 0}}));
    EXPECT_TRUE(a.status_underlays(id + 1).empty());
    // The matrix is gone; each image plays out its script (ending in its second tick), then goes.
    at(id).status.matrix_timer = 0;
    tick();
    EXPECT_EQ(status_images(id), (std::vector<std::uint16_t>{372, 375}));
    tick();
    EXPECT_TRUE(status_images(id).empty());
    // While the matrix holds, an ended image starts again.
    at(id).status.matrix_timer = 5;
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(status_images(id), (std::vector<std::uint16_t>{372, 375}));
    EXPECT_FALSE(a.status.at({id, 372}).script.ended);

    at(id).status.matrix_timer = 0;
    at(id).status.lockdown_timer = 9;
    at(id).status.irradiate_timer = 1;
    tick();
    EXPECT_EQ(status_images(id), (std::vector<std::uint16_t>{362, 372, 375, 381}));
    EXPECT_EQ(a.status_underlays(id), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{375, 50}}));
    // Dying while locked down: every image goes in that tick, running or not.
    at(id).alive = false;
    tick();
    EXPECT_TRUE(status_images(id).empty());
}

TEST_F(Overlays, TwoMedicsOnOnePatientShowOneGlow) {
    const std::uint32_t patient = add(SOLDIER, 320, 320);
    at(patient).hp = 10 * 256;
    for (const std::int32_t x : {310, 330}) {
        const std::uint32_t medic = add(MEDIC, x, 320);
        at(medic).energy = 50;
        at(medic).target = patient;
    }
    start();
    EXPECT_EQ(status_images(patient), (std::vector<std::uint16_t>{971}));  // the patient's size class
    EXPECT_EQ(a.status.size(), 1u);
    // Healed to full: no medic heals, the glow loops on until its unit dies.
    at(patient).hp = 100 * 256;
    tick();
    EXPECT_EQ(status_images(patient), (std::vector<std::uint16_t>{971}));
}

TEST_F(Overlays, FireByHitPoints) {
    const struct {
        std::int32_t hp;  // of 300
        std::vector<std::uint16_t> images;
    } rows[] = {
        {300, {}},
        {200, {}},  // exactly 2/3
        {199, {450, 453}},  // half of 3, rounded up
        {100, {450, 453}},  // exactly 1/3
        {99, {450, 453, 455}},
        {1, {450, 453, 455}},
    };
    for (const auto& r : rows) {
        w = motion_world();
        a = Animator{};
        const std::uint32_t hall = add(HALL, 640, 480);
        at(hall).hp = r.hp * 256;
        start();
        std::vector<std::uint16_t> images;
        for (const OverlayPose& p : a.damage_overlays(w)) images.push_back(p.image);
        EXPECT_EQ(images, r.images) << r.hp;
    }
    const std::uint32_t hall = w.units.back().id;
    at(hall).hp = 50 * 256;
    tick();
    EXPECT_EQ(a.damage_overlays(w), (std::vector<OverlayPose>{{641, 482, 450, 0}, {636, 485, 453, 0}, {646, 473, 455, 0}}));
    // Repaired above 2/3: the fire goes in the same tick.
    at(hall).hp = 250 * 256;
    tick();
    EXPECT_TRUE(a.damage.empty());
    // Asked for once per Animator: the rows made a fresh one each.
    EXPECT_EQ(requests, (std::map<std::uint16_t, int>{{HALL_IMAGE, 4}}));
}

TEST_F(Overlays, AMissingOffsetFileIsAskedForOnce) {
    const std::uint32_t factory = add(FACTORY, 640, 480);
    at(factory).hp = 1;
    const std::uint32_t site = add(HALL, 320, 480);
    at(site).hp = 1;
    at(site).completed = false;  // not burning while built
    start();
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(requests, (std::map<std::uint16_t, int>{{NO_WORK, 1}}));
    EXPECT_TRUE(a.damage.empty());
    EXPECT_EQ(a.lo_cache.at(NO_WORK), LoSlots{});
}

TEST_F(Overlays, ConstructionOnlyForVareBuildingsNotMorphed) {
    const struct {
        const char* name;
        std::uint16_t type;
        std::uint8_t owner;
        sim::Race race;  // of player 1
        bool shown;
    } rows[] = {
        {"Vare hall", HALL, 0, sim::Race::Veveda, true},
        {"Veveda hall", HALL, 1, sim::Race::Veveda, false},
        {"Vedadod hall", HALL, 1, sim::Race::Vedadod, false},
        {"morphed building", MORPHED, 0, sim::Race::Veveda, false},
        {"owner past the players", HALL, 7, sim::Race::Veveda, false},
    };
    for (const auto& r : rows) {
        w = motion_world();
        w.players[1].race = r.race;
        a = Animator{};
        const std::uint32_t id = add(r.type, 640, 480, 0);
        at(id).owner = r.owner;
        at(id).completed = false;
        start();
        EXPECT_EQ(a.construction.contains(id), r.shown) << r.name;
        if (!r.shown) continue;
        EXPECT_EQ(a.construction.at(id).image, BUILD_ANIM);
        at(id).completed = true;
        tick();
        EXPECT_TRUE(a.construction.empty()) << r.name;
    }
}

TEST_F(Overlays, WorkAnimationAndItsOverlays) {
    const std::uint32_t hall = add(HALL, 640, 480);
    const std::uint32_t factory = add(FACTORY, 320, 480);
    const std::uint32_t lab = add(HALL, 960, 480);
    const std::uint32_t site = add(HALL, 960, 960);
    at(site).completed = false;
    for (const std::uint32_t id : {hall, factory, site}) at(id).production_queue.push_back(sim::Order{sim::Order::Train{1}});
    at(lab).order = sim::Order{sim::Order::Research{3}};
    start();
    // The factory's script has no slot 19; the site is not finished.
    EXPECT_EQ(a.work.size(), 2u);
    ASSERT_TRUE(a.work.contains(hall));
    ASSERT_TRUE(a.work.contains(lab));
    EXPECT_EQ(a.work.at(hall).track.slot, 19);
    EXPECT_EQ(a.work.at(hall).track.frame, std::optional<std::uint16_t>{60});
    // Each tick spawns a looping puff and a spark that ends in its second tick.
    std::vector<BulletPose> hall_overlays;
    for (const BulletPose& p : a.work_overlays(w))
        if (p.x > 600 && p.x < 700) hall_overlays.push_back(p);
    EXPECT_EQ(hall_overlays, (std::vector<BulletPose>{{642, 478, PUFF, 0, 0}, {641, 481, WORK_SPARK, 50, 0}}));
    tick();
    ASSERT_EQ(a.work.at(hall).overlays.size(), 3u);  // the first spark ended and went at once
    EXPECT_EQ(a.work.at(hall).overlays[2].track.image, WORK_SPARK);
    // The puffs never end: the list keeps the newest 64.
    for (int i = 0; i < 100; ++i) tick();
    const std::vector<WorkOverlay>& kept = a.work.at(hall).overlays;
    EXPECT_EQ(kept.size(), WORK_OVERLAY_CAP);
    EXPECT_EQ(kept.back().track.image, WORK_SPARK);
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](const WorkOverlay& o) { return o.track.image == PUFF; }), 63);
    // Hidden, ended and frameless overlays are not drawn.
    const std::size_t drawn = a.work_overlays(w).size();
    WorkOverlay hidden{Track::start(*w.game_data, PUFF, 0, 0).value(), 0, 0};
    hidden.track.frame = 3;
    WorkOverlay ended = hidden, frameless = hidden;
    hidden.track.hidden = true;
    ended.track.script.ended = true;
    frameless.track.frame.reset();
    for (const WorkOverlay& o : {hidden, ended, frameless}) a.work.at(hall).overlays.push_back(o);
    EXPECT_EQ(a.work_overlays(w).size(), drawn);
    // Lifting off ends the work at once; so does an empty queue.
    at(hall).lifted = true;
    at(lab).order = sim::Order{sim::Order::Idle{}};
    tick();
    EXPECT_TRUE(a.work.empty());
}

TEST_F(Overlays, CarriedResources) {
    const struct {
        std::uint16_t type;
        std::uint8_t kind;
        std::int32_t amount;
        std::optional<std::uint16_t> image;
    } rows[] = {
        {VARE_WORKER, 1, 8, 397},     {VARE_WORKER, 1, 5, 398},   {VEDADOD_WORKER, 2, 8, 399},
        {VEDADOD_WORKER, 2, 7, 400},  {VARE_WORKER, 2, 8, 401},   {VARE_WORKER, 2, 2, 402},
        {OTHER_WORKER, 2, 9, 403},    {OTHER_WORKER, 2, 1, 404},  {VARE_WORKER, 0, 8, std::nullopt},
        {VARE_WORKER, 1, 0, std::nullopt}, {VARE_WORKER, 3, 8, std::nullopt},
    };
    for (const auto& r : rows) {
        w = motion_world();
        const std::uint32_t id = add(r.type, 100, 200);
        at(id).carried_kind = r.kind;
        at(id).carried_amount = r.amount;
        at(id).facing = 96;
        const std::vector<BulletPose> shown = a.carry_overlays(w);
        if (!r.image) {
            EXPECT_TRUE(shown.empty()) << r.type << " " << int{r.kind} << " " << r.amount;
            continue;
        }
        EXPECT_EQ(shown, (std::vector<BulletPose>{{100, 200, *r.image, 0, 96}})) << r.type;
    }
    // Inside a refinery nothing shows.
    w = motion_world();
    const std::uint32_t refinery = add(REFINERY, 400, 400);
    const std::uint32_t worker = add(VARE_WORKER, 400, 400);
    at(worker).carried_kind = 2;
    at(worker).carried_amount = 8;
    at(worker).order = sim::Order{sim::Order::Gather{refinery}};
    at(worker).gather_timer = 3;
    EXPECT_TRUE(a.carry_overlays(w).empty());
    at(worker).gather_timer = 0;
    EXPECT_EQ(a.carry_overlays(w).size(), 1u);
    // An image whose script sets no frame in its first tick is not drawn.
    auto data = std::make_shared<GameData>(*w.game_data);
    data->images[401].iscript = 506;
    w.game_data = data;
    EXPECT_TRUE(a.carry_overlays(w).empty());
}

TEST_F(Overlays, TheClassicChainOrderAndWhatIsLeftOut) {
    const std::uint32_t hall = add(HALL, 640, 480);
    at(hall).hp = 1;
    at(hall).production_queue.push_back(sim::Order{sim::Order::Train{1}});
    const std::uint32_t worker = add(VARE_WORKER, 100, 100);
    at(worker).carried_kind = 1;
    at(worker).carried_amount = 8;
    const std::uint32_t locked = add(SOLDIER, 200, 200);
    at(locked).status.lockdown_timer = 5;
    w.projectiles.push_back(shot(4, 256 * 50, 256 * 60, BULLET));
    start();
    Effect dark;
    dark.track = Track::start(*w.game_data, FRAMELESS, 0, 0).value();
    dark.image = FRAMELESS;
    a.effects.push_back(dark);
    std::vector<std::uint16_t> images;
    for (const DrawItem& d : a.draw_chain(w)) images.push_back(d.image);
    // Fire, the projectile, the minerals, the lockdown, the work overlays; the one effect has no
    // frame and is left out.
    EXPECT_EQ(images, (std::vector<std::uint16_t>{450, 453, 455, SHOT, 397, 362, PUFF, WORK_SPARK}));
    EXPECT_EQ(a.shown_effects().size(), a.effects.size() - 1);

    // Units gone from the id map: their entries still exist, but nothing of theirs is listed.
    w.id_map.clear();
    EXPECT_FALSE(a.damage.empty());
    EXPECT_FALSE(a.status.empty());
    EXPECT_TRUE(a.damage_overlays(w).empty());
    EXPECT_TRUE(a.status_overlays(w).empty());
    EXPECT_TRUE(a.work_overlays(w).empty());
}

// Tables that point nowhere: nothing is recorded or drawn, and nothing is read out of range
// (the rows run under ASan too).
TEST(BadTables, NoRecordAndNoStrayRead) {
    using Patch = std::function<void(GameData&)>;
    const struct {
        const char* name;
        Patch patch;
    } rows[] = {
        {"body image past the image table", [](GameData& d) { d.sprites[20].image = 5000; }},
        {"body sprite past the sprite table", [](GameData& d) { d.flingy[20].sprite = 9000; }},
        {"body flingy past the flingy table", [](GameData& d) { d.units[SOLDIER].flingy = 9000; }},
        {"script lacking every slot but 0", [](GameData& d) { d.images[BODY].iscript = 505; }},
        {"no scripts at all", [](GameData& d) { d.iscript = Iscript{}; }},
        {"weapons without a sprite",
         [](GameData& d) {
             d.weapons[ON_TARGET].graphics = 70000;
             d.weapons[ON_SELF].graphics = 9000;
             d.weapons[BULLET].graphics = 9000;
         }},
        {"invisible weapon sprites", [](GameData& d) { d.sprites[30].visible = false; d.sprites[31].visible = false; }},
        {"subunit past the table", [](GameData& d) { d.units[TOWER].subunit = 60000; }},
        {"short weapon table", [](GameData& d) { d.weapons.resize(1); }},
        {"short image table", [](GameData& d) { d.images.resize(300); }},
        {"unit table shorter than 15", [](GameData& d) { d.units.resize(10); }},
    };
    for (const auto& r : rows) {
        auto data = std::make_shared<GameData>(*motion_data());
        sim::World w = motion_world();
        const auto add = [&](std::uint16_t type, std::int32_t x) { return w.units[w.spawn(0, type, x, 300).value()].id; };
        const std::uint32_t soldier = add(SOLDIER, 300), tower = add(TOWER, 600), flyer = add(FLYER, 900);
        const std::uint32_t hall = add(HALL, 1200);
        w.unit(hall)->hp = 1;
        w.unit(hall)->production_queue.push_back(sim::Order{sim::Order::Train{1}});
        w.unit(soldier)->status.matrix_timer = 3;
        r.patch(*data);
        w.game_data = data;
        // Units of types the shortened tables no longer hold leave them.
        for (sim::SimUnit& u : w.units)
            if (u.unit_type >= data->units.size()) u.unit_type = 0;
        w.projectiles.push_back(shot(1, 256, 256, BULLET));
        w.projectiles.push_back(shot(2, 256, 256, 250));
        Animator a;
        const LoLoader fire = [](std::uint16_t) { return LoSlots{{200, 0, 0}, {1, 0, 0}}; };
        a.advance_with(w, 1, fire);
        for (int i = 0; i < 6; ++i) {
            w.unit(soldier)->cooldown = i;
            w.unit(soldier)->target = i % 2 ? flyer : std::optional<std::uint32_t>{};
            w.unit(tower)->cooldown = i;
            w.unit(soldier)->waypoints.assign(static_cast<std::size_t>(i % 2), sim::Point{1, 1});
            if (i == 3) {
                w.unit(flyer)->alive = false;
                w.projectiles.clear();
            }
            ++w.tick;
            a.advance_with(w, 1, fire);
            (void)a.draw_chain(w);
            (void)a.status_underlays(soldier);
            (void)a.turret_frame(tower);
        }
        // Fire slot 200 has no image (650 is past a short table, unscripted in the full one).
        EXPECT_EQ(std::count_if(a.damage.begin(), a.damage.end(), [](const auto& e) { return e.first.second == 200; }), 0)
            << r.name;
        const std::string_view name = r.name;
        if (name.starts_with("body") || name == "no scripts at all") {
            EXPECT_FALSE(a.units.contains(soldier) && a.units.at(soldier).main) << r.name;
        }
        if (name == "script lacking every slot but 0") {
            EXPECT_EQ(a.units.at(soldier).main->slot, 0) << r.name;
        }
        if (name.starts_with("weapons") || name.starts_with("invisible") || name == "short weapon table") {
            EXPECT_TRUE(a.bullets.empty()) << r.name;
            for (const Effect& e : a.effects) EXPECT_NE(e.image, HIT) << r.name;
        }
    }
}

// The long match's units all share image 0; for the Animator that image plays the body script
// and the overlay images are scripted, while the match itself runs on its own tables.
SharedGameData scripted_view_of(const GameData& match) {
    auto view = std::make_shared<GameData>(match);
    const GameData& m = *motion_data();
    view->iscript = m.iscript;
    view->images[0].iscript = 500;
    for (std::size_t i = 1; i < view->images.size() && i < m.images.size(); ++i) view->images[i].iscript = m.images[i].iscript;
    for (SpriteType& s : view->sprites) s.visible = true;
    return view;
}

std::uint64_t chain_hash(const std::vector<DrawItem>& chain) {
    std::uint64_t h = 1469598103934665603ull;
    for (const DrawItem& d : chain)
        for (const std::int64_t v : {std::int64_t{d.x}, std::int64_t{d.y}, std::int64_t{d.image}, std::int64_t{d.direction},
                                     std::int64_t{d.frame}})
            h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
    return h;
}

struct MatchRun {
    std::vector<std::uint64_t> frames;
    std::size_t most_items = 0;
    bool hash_kept = true;
};

MatchRun run_match(std::uint64_t ticks) {
    sim::World w = fixtures::long_match({});
    const SharedGameData match_data = w.game_data;
    const SharedGameData view = scripted_view_of(*match_data);
    Animator a;
    const LoLoader fire = [](std::uint16_t) { return LoSlots{{0, 1, 1}, {2, -1, 3}}; };
    MatchRun run;
    while (w.tick < ticks) {
        // Frames every other tick, so catch-up runs two animation ticks.
        fixtures::play_long_match(w, w.tick + 2);
        const std::uint64_t before = replay::state_hash(w);
        w.game_data = view;
        a.advance_with(w, 1, fire);
        const std::vector<DrawItem> chain = a.draw_chain(w);
        w.game_data = match_data;
        run.hash_kept = run.hash_kept && replay::state_hash(w) == before;
        run.frames.push_back(chain_hash(chain));
        run.most_items = std::max(run.most_items, chain.size());
    }
    return run;
}

TEST(LongMatch, TwoRunsDrawAlikeAndTheWorldIsLeftAlone) {
    const MatchRun first = run_match(2000);
    const MatchRun second = run_match(2000);
    EXPECT_TRUE(first.hash_kept);
    EXPECT_GT(first.most_items, 20u);  // the match shows something
    ASSERT_EQ(first.frames.size(), 1000u);
    EXPECT_EQ(first.frames, second.frames);
}

}  // namespace
}  // namespace vornakel::unit_anim
