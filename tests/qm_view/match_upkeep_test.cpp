// The per-frame match upkeep: smooth facings, terrain palette cycling, the unit-ready voice and
// the animation scripts' sounds, heard through the App's voice record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app.hpp"
#include "draw_scene.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav.hpp"
#include "fixtures/world_builder.hpp"

namespace qm_view {
namespace {

namespace sim = vornakel::sim;
using Strings = std::vector<std::string>;
using vornakel::unit_anim::PositionalSound;

constexpr std::uint16_t MARINE = 0, GHOST = 1, LARVA = 35, EGG = 36, HYDRA = 38, DEPOT = 106;

vornakel::SharedGameData upkeep_data() {
    vornakel::fixtures::GameDataBuilder b;
    b.unit(DEPOT).flags |= vornakel::unit_flags::BUILDING;
    return b.build();
}

// A 16 x 16 tile match, players 0 and 1, the viewer player 0, a voice table whose entries are
// written as clips unless marked missing. Everything played is recorded in `heard`.
struct Upkeep {
    vornakel::fixtures::TempDir dir;
    Strings heard;
    App app;

    Upkeep()
        : app(vornakel::fixtures::WorldBuilder(upkeep_data())
                  .size(16, 16)
                  .players({sim::Race::Veveda, sim::Race::Vare})
                  .build()) {
        app.voice_probe = [this](std::string_view s) { heard.emplace_back(s); };
        app.menu_shown = false;
        app.local_player = 0;
        app.camera = {100, 100};
        app.view_size = {320, 200};
        app.fog_shown = false;
    }
    // Entry k of the table is sound id k; an entry whose flag is false has no file.
    void voices(const std::vector<std::pair<std::string, bool>>& entries) {
        vornakel::SfxTable table;
        for (const auto& [path, present] : entries) {
            table.entries.push_back(path);
            if (present)
                vornakel::fixtures::write_file(dir.path() / "voices" / path, vornakel::fixtures::wav::tone({}, 441, 8));
        }
        app.voices = vornakel::VoiceBank(dir.path() / "voices", std::move(table));
    }
    std::size_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x = 64, std::int32_t y = 64) {
        auto made = app.world.spawn_px(owner, type, x, y);
        EXPECT_TRUE(made.has_value());
        app.world.units[*made].completed = true;
        return *made;
    }
    sim::SimUnit& unit(std::size_t i) { return app.world.units[i]; }
    // One frame's voice step at `tick`; what it played.
    Strings voice_frame(std::uint64_t tick) {
        heard.clear();
        app.world.tick = tick;
        app.play_unit_ready_voice();
        return heard;
    }
    Strings sounds(std::vector<PositionalSound> events) {
        heard.clear();
        app.animator.sounds = std::move(events);
        app.play_sound_events();
        return heard;
    }
};

// ---- smooth facings ----

TEST(SmoothFacings, TurnTheShortestWayAtMost24ATick) {
    struct Case {
        const char* what;
        std::uint8_t from, to;
        std::uint64_t dt;
        float after;
    };
    const Case cases[] = {
        {"forward through 0 in one tick", 250, 10, 1, 10.0f},
        {"backward through 0", 10, 250, 1, 250.0f},
        {"a half turn goes forward, 24 a tick", 0, 128, 1, 24.0f},
        {"two ticks turn twice as far", 0, 128, 2, 48.0f},
        {"the long way round is never taken", 0, 200, 1, 232.0f},
        {"a paused tick moves nothing", 0, 128, 0, 0.0f},
    };
    for (const Case& c : cases) {
        Upkeep u;
        const std::size_t i = u.add(0, MARINE);
        u.unit(i).facing = c.from;
        u.app.world.tick = 10;
        u.app.update_smooth_facings();
        u.unit(i).facing = c.to;
        u.app.world.tick = 10 + c.dt;
        u.app.update_smooth_facings();
        ASSERT_TRUE(u.app.smooth_facings.contains(u.unit(i).id)) << c.what;
        EXPECT_FLOAT_EQ(u.app.smooth_facings.at(u.unit(i).id), c.after) << c.what;
    }
}

TEST(SmoothFacings, ResetOnTheOptionATickBackANewMatchAndDeadUnits) {
    Upkeep u;
    const std::size_t a = u.add(0, MARINE), b = u.add(1, MARINE);
    const std::uint32_t id_a = u.unit(a).id, id_b = u.unit(b).id;
    u.app.world.tick = 10;
    u.app.update_smooth_facings();
    ASSERT_EQ(u.app.smooth_facings.size(), 2u);

    u.unit(b).alive = false;
    u.app.update_smooth_facings();
    EXPECT_TRUE(u.app.smooth_facings.contains(id_a));
    EXPECT_FALSE(u.app.smooth_facings.contains(id_b));

    // A tick going back (a reloaded match) starts from the units' own facings.
    u.app.smooth_facings[id_a] = 100.0f;
    u.app.world.tick = 4;
    u.app.update_smooth_facings();
    EXPECT_FLOAT_EQ(u.app.smooth_facings.at(id_a), static_cast<float>(u.unit(a).facing));

    // A new match at a later tick: its ids start again, the old values must not carry over.
    u.app.smooth_facings[id_a] = 100.0f;
    u.app.world.tick = 50;
    ++u.app.match_generation;
    u.app.update_smooth_facings();
    EXPECT_NE(u.app.smooth_facings.at(id_a), 100.0f);

    u.app.live_options.video_smooth_turning = false;
    u.app.world.tick = 60;
    u.app.update_smooth_facings();
    EXPECT_TRUE(u.app.smooth_facings.empty());
    EXPECT_EQ(u.app.last_facing_tick, 60u);
}

TEST(SmoothFacings, TheDrawnFacingIsTheRoundedValueAsAByte) {
    Upkeep u;
    const std::size_t i = u.add(0, MARINE);
    u.unit(i).facing = 77;
    EXPECT_EQ(u.app.drawn_facing(u.unit(i)), 77);  // not in the map: its own
    const struct {
        float value;
        std::uint8_t drawn;
    } rows[] = {{255.6f, 0}, {255.4f, 255}, {10.5f, 11}, {10.4f, 10}, {0.0f, 0}};
    for (const auto& r : rows) {
        u.app.smooth_facings[u.unit(i).id] = r.value;
        EXPECT_EQ(u.app.drawn_facing(u.unit(i)), r.drawn) << r.value;
    }
}

// ---- palette cycling ----

// A tileset whose base colour k is 0x10000 + k.
void base_palette(App& app, std::string name) {
    app.tileset.name = std::move(name);
    for (unsigned k = 0; k < 256; ++k)
        app.tileset.file_palette[k] = 0x10000u + k;
    app.tileset.palette = app.tileset.file_palette;
    app.tileset.cycle_step = 0;
}

std::uint32_t colour(unsigned k) { return 0x10000u + k; }

TEST(PaletteCycling, RotatesEachRangeFromTheBasePalette) {
    Upkeep u;
    base_palette(u.app, "badlands");
    u.app.world.tick = 3;  // step 1
    u.app.cycle_terrain_palette();
    const auto& p = u.app.tileset.palette;
    EXPECT_EQ(p[2], colour(1));
    EXPECT_EQ(p[1], colour(6));
    EXPECT_EQ(p[8], colour(7));
    EXPECT_EQ(p[7], colour(13));
    EXPECT_EQ(p[249], colour(248));
    EXPECT_EQ(p[248], colour(254));
    EXPECT_EQ(p[0], colour(0));
    EXPECT_EQ(p[14], colour(14));
    EXPECT_EQ(p[255], colour(255));

    u.app.world.tick = 18;  // step 6: 1-6 back in order, 7-13 rotated by 6
    u.app.cycle_terrain_palette();
    for (unsigned k = 1; k <= 6; ++k)
        EXPECT_EQ(p[k], colour(k)) << k;
    for (unsigned j = 0; j < 7; ++j)
        EXPECT_EQ(p[7 + (j + 6) % 7], colour(7 + j)) << j;

    // Step 8 from step 6: rotated by 8 from the base, not by 6 + 8.
    u.app.world.tick = 24;
    u.app.cycle_terrain_palette();
    EXPECT_EQ(p[1 + (0 + 8) % 6], colour(1));
    EXPECT_EQ(p[7 + (0 + 8) % 7], colour(7));
}

TEST(PaletteCycling, OncePerStepAndNeverForTilesetsWithoutRanges) {
    Upkeep u;
    base_palette(u.app, "ashworld");
    u.app.world.tick = 3;
    u.app.cycle_terrain_palette();
    EXPECT_EQ(u.app.tileset.palette[2], colour(1));
    EXPECT_EQ(u.app.tileset.palette[5 + 1], colour(5));
    EXPECT_EQ(u.app.tileset.palette[249], colour(249));  // no 248-254 range here
    // Within the same step the live palette is left as it is.
    u.app.tileset.palette[0] = 0xABCDEF;
    u.app.world.tick = 5;
    u.app.cycle_terrain_palette();
    EXPECT_EQ(u.app.tileset.palette[0], 0xABCDEFu);

    for (const char* name : {"platform", "install", "Badlands", "", "moonbase"}) {
        base_palette(u.app, name);
        u.app.world.tick = 3;
        u.app.cycle_terrain_palette();
        EXPECT_EQ(u.app.tileset.palette, u.app.tileset.file_palette) << name;
    }
}

TEST(PaletteCycling, TurningItOffRestoresTheBasePaletteAtOnce) {
    Upkeep u;
    base_palette(u.app, "desert");
    u.app.world.tick = 9;
    u.app.cycle_terrain_palette();
    ASSERT_NE(u.app.tileset.palette, u.app.tileset.file_palette);
    u.app.live_options.game_color_cycling = false;
    u.app.cycle_terrain_palette();
    EXPECT_EQ(u.app.tileset.palette, u.app.tileset.file_palette);
    EXPECT_EQ(u.app.tileset.cycle_step, 0u);
    // On again: the same step is applied anew.
    u.app.live_options.game_color_cycling = true;
    u.app.cycle_terrain_palette();
    EXPECT_EQ(u.app.tileset.palette[1 + 3 % 13], colour(1));
}

// ---- unit-ready voice ----

// Sound ids: 0 marine, 1 ghost, 2 egg, 3 hydra, 4 depot, 5 the ghost's second ready line.
void ready_voices(Upkeep& u) {
    u.voices({{"veveda/marine/tmardy00.wav", true},
              {"veveda/ghost/tghrdy00.wav", true},
              {"vare/egg/zegrdy00.wav", true},
              {"vare/hydra/zhyrdy00.wav", true},
              {"veveda/bldg/tcsrdy00.wav", true},
              {"veveda/ghost/tghrdy01.wav", true}});
}

TEST(ReadyVoice, ANewFinishedUnitOfTheViewerAfterTheFirstFrame) {
    Upkeep u;
    ready_voices(u);
    u.add(0, MARINE);
    EXPECT_EQ(u.voice_frame(10), Strings{});  // the first frame only learns what is there
    u.add(0, GHOST);
    EXPECT_EQ(u.voice_frame(11), Strings{"voice 1"});  // the first ready line of the type
    EXPECT_EQ(u.voice_frame(12), Strings{});           // no longer new

    const struct {
        const char* what;
        std::uint8_t owner;
        bool completed, speech;
        Strings heard;
    } rows[] = {
        {"the viewer's", 0, true, true, {"voice 0"}},
        {"another player's", 1, true, true, {}},
        {"not finished", 0, false, true, {}},
        {"speech off", 0, true, false, {}},
    };
    for (const auto& r : rows) {
        Upkeep s;
        ready_voices(s);
        s.add(0, GHOST);
        s.voice_frame(10);
        const std::size_t i = s.add(r.owner, MARINE);
        s.unit(i).completed = r.completed;
        s.app.live_options.unit_speech = r.speech;
        EXPECT_EQ(s.voice_frame(11), r.heard) << r.what;
    }
}

TEST(ReadyVoice, BelowTick3AndAfterANewMatchNothingPlays) {
    Upkeep u;
    ready_voices(u);
    u.add(0, GHOST);
    u.voice_frame(0);
    u.add(0, MARINE);
    EXPECT_EQ(u.voice_frame(2), Strings{});
    u.add(0, MARINE);
    EXPECT_EQ(u.voice_frame(3), Strings{"voice 0"});
    // A new match: its first frame learns again, even when the tick went on.
    ++u.app.match_generation;
    u.add(0, GHOST);
    EXPECT_EQ(u.voice_frame(40), Strings{});
    u.add(0, GHOST);
    EXPECT_EQ(u.voice_frame(41), Strings{"voice 1"});
}

TEST(ReadyVoice, ALarvaBecomingAnEggIsNoNewUnitTheHatchingIs) {
    Upkeep u;
    ready_voices(u);
    const std::size_t i = u.add(0, LARVA);
    u.voice_frame(10);
    u.unit(i).unit_type = EGG;
    EXPECT_EQ(u.voice_frame(11), Strings{});
    u.unit(i).unit_type = HYDRA;
    EXPECT_EQ(u.voice_frame(12), Strings{"voice 3"});
}

TEST(ReadyVoice, TheLastCountedUnitSpeaksOnceAndBuildingsOnlyWithTheirOption) {
    Upkeep u;
    ready_voices(u);
    u.add(0, GHOST);
    u.voice_frame(10);
    u.add(0, MARINE);
    u.add(0, GHOST);
    u.add(0, MARINE);
    EXPECT_EQ(u.voice_frame(11), Strings{"voice 0"});

    u.app.live_options.building_sounds = false;
    u.add(0, GHOST);
    u.add(0, DEPOT);  // last, but not counted
    EXPECT_EQ(u.voice_frame(12), Strings{"voice 1"});
    u.app.live_options.building_sounds = true;
    u.add(0, DEPOT);
    EXPECT_EQ(u.voice_frame(13), Strings{"voice 4"});
}

TEST(ReadyVoice, NoVoiceNoClipOrUnitsGoneAreSilent) {
    Upkeep u;
    u.voices({{"veveda/marine/tmardy00.wav", false}, {"veveda/ghost/tghwht00.wav", true}});
    u.add(0, MARINE);
    u.voice_frame(10);
    u.add(0, MARINE);  // its ready line has no file
    EXPECT_EQ(u.voice_frame(11), Strings{});
    u.add(0, GHOST);  // no ready line at all
    EXPECT_EQ(u.voice_frame(12), Strings{});
    u.add(0, 227);    // the last type of the table, without a voice folder
    EXPECT_EQ(u.voice_frame(13), Strings{});
    for (auto& unit : u.app.world.units)
        unit.alive = false;
    EXPECT_EQ(u.voice_frame(14), Strings{});
    EXPECT_TRUE(u.app.previous_units.empty());
}

// ---- sound events ----

// Sound ids 0..5 with clips, 6 without.
void event_sounds(Upkeep& u) {
    std::vector<std::pair<std::string, bool>> entries;
    for (int k = 0; k < 6; ++k)
        entries.emplace_back("misc/sound" + std::to_string(k) + ".wav", true);
    entries.emplace_back("misc/missing.wav", false);
    u.voices(entries);
}

TEST(SoundEvents, InTheViewOrUpTo64PixelsBeyondIt) {
    // Camera (100, 100), view 320 x 200: heard from x 36 to 484 and y 36 to 364.
    const struct {
        std::int32_t x, y;
        bool heard;
    } rows[] = {
        {36, 200, true},  {35, 200, false}, {484, 200, true}, {485, 200, false},
        {200, 36, true},  {200, 35, false}, {200, 364, true}, {200, 365, false},
        {250, 200, true},
    };
    for (const auto& r : rows) {
        Upkeep u;
        event_sounds(u);
        const Strings heard = u.sounds({{r.x, 2, r.y}});
        EXPECT_EQ(heard, r.heard ? Strings{"sound 2"} : Strings{}) << r.x << "," << r.y;
        EXPECT_TRUE(u.app.animator.sounds.empty());
    }
}

TEST(SoundEvents, AtMostFourDistinctIdsAFrame) {
    Upkeep u;
    event_sounds(u);
    EXPECT_EQ(u.sounds({{200, 0, 200}, {200, 1, 200}, {200, 2, 200}, {200, 3, 200}, {200, 4, 200}}),
              (Strings{"sound 0", "sound 1", "sound 2", "sound 3"}));
    EXPECT_EQ(u.sounds({{200, 1, 200}, {210, 1, 210}, {200, 2, 200}}), (Strings{"sound 1", "sound 2"}));
    // A missing clip still takes one of the four places; a duplicate takes none.
    EXPECT_EQ(u.sounds({{200, 6, 200}, {200, 0, 200}, {200, 0, 200}, {200, 1, 200}, {200, 2, 200}, {200, 3, 200}}),
              (Strings{"sound 0", "sound 1", "sound 2"}));
    // Ids outside the table play nothing and read nothing out of range.
    EXPECT_EQ(u.sounds({{200, 9000, 200}, {200, 65535, 200}}), Strings{});
}

TEST(SoundEvents, AFoggedTileIsSkippedOnlyWhileFogApplies) {
    Upkeep u;
    event_sounds(u);
    auto& v = u.app.world.vision.emplace(16, 16);
    v.visible[6 * 16 + 6] = 1u;  // tile (6, 6) seen by the viewer, bit 0
    u.app.fog_shown = true;
    const std::vector<PositionalSound> events = {{200, 0, 200}, {210, 1, 210}, {300, 2, 200}};
    EXPECT_EQ(u.sounds(events), (Strings{"sound 0", "sound 1"}));  // (300, 200) lies on tile (9, 6)
    u.app.fog_shown = false;
    EXPECT_EQ(u.sounds(events), (Strings{"sound 0", "sound 1", "sound 2"}));
    // Without vision data nothing is tested.
    u.app.fog_shown = true;
    u.app.world.vision.reset();
    EXPECT_EQ(u.sounds(events), (Strings{"sound 0", "sound 1", "sound 2"}));
}

// ---- in the frame ----

TEST(MatchUpkeep, TheMatchFrameRunsEveryStep) {
    draw_scene::Scene s;
    vornakel::Framebuffer fb(640, 480);
    const std::size_t i = s.add(0, draw_scene::T_SHEET, 100, 100);
    s.unit(i).facing = 0;
    s.app.tileset.name = "jungle";
    s.app.world.tick = 3;
    s.app.live_options.original_release_campaign = true;
    s.app.draw_frame(fb, Clock::time_point{});
    EXPECT_TRUE(s.app.smooth_facings.contains(s.unit(i).id));
    EXPECT_EQ(s.app.tileset.cycle_step, 1u);
    EXPECT_EQ(s.app.tileset.palette[2], s.app.tileset.file_palette[1]);
    EXPECT_TRUE(s.app.voices.classic);
    EXPECT_EQ(s.app.previous_units.size(), 1u);
    // The next tick turns the drawn facing toward the unit's, 24 steps.
    s.unit(i).facing = 100;
    s.app.world.tick = 4;
    s.app.draw_frame(fb, Clock::time_point{});
    EXPECT_EQ(s.app.drawn_facing(s.unit(i)), 24);
}

}  // namespace
}  // namespace qm_view
