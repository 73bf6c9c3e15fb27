// The tables the Animator tests share: scripts for effects, spawns, sounds and lifts, the images
// that use them, and a World around them.
#pragma once

#include <cstdlib>

#include "fixtures/game_data_builder.hpp"
#include "fixtures/iscript.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::unit_anim::testing {

// A block without a closing goto or end runs on into the next label, so `third` passes into
// `third_loop` after its sound. On a .script line the labels after the id and the 26 fill the
// slots from 0 up, and a dash leaves its slot absent: script 404 has `third` in slot 0, `signals`
// in slot 5 and `ends` in slot 10. Dropping a dash would shift the labels after it.
inline constexpr const char* ANIM_SCRIPTS = R"(
forever:
  frame 1
forever_loop:
  wait 1
  goto forever_loop
short:
  frame 2
  wait 2
  end
spawner:
  spawn_at 600 3 4
  spawn_at_a 600 1 1
  spawn_at 0 5 5
  spawn_sprite_at 7 -1 2
  sound 44
  wait 1
  goto forever_loop
noisy:
  sound 77
  attack_weapon 5
  attack
  hide
  sound_range 10 12
  wait 1
  goto forever_loop
third:
  wait 1
  wait 1
  sound 5
third_loop:
  wait 1
  goto third_loop
signals:
  wait 4
  signal 1
  wait 4
  signal 2
  goto third_loop
ends:
  frame 4
  wait 1
  frame 6
  sound 8
  end
lifting:
  frame 10
  sound 55
  wait 2
  frame 11
  goto forever_loop
landing:
  frame 20
  wait 1
  frame 21
  goto forever_loop
slow_first:
  wait 5
  frame 3
  goto forever_loop
double:
  frame 17
  frame 34
  wait 1
  goto forever_loop
frame_in_fourth:
  wait 3
  frame 8
  goto forever_loop
frame_in_fifth:
  wait 4
  frame 9
  goto forever_loop
.script 400 26 forever
.script 401 26 short
.script 402 26 spawner
.script 403 26 noisy
.script 404 26 third - - - - signals - - - - ends
.script 405 26 forever - - - - - - - - - - - - - - - - landing lifting
.script 406 26 slow_first double frame_in_fourth frame_in_fifth
)";

// Images and unit types by what they show.
inline constexpr std::uint16_t FOREVER = 100, SHORT = 101, SPAWNER = 102, NOISY = 103, RUNS = 104;
// CHILD must stay equal to the 600 that `spawner` writes as a literal; SPRITE_CHILD is reached
// through sprite 7 instead.
inline constexpr std::uint16_t BUILDING_IMAGE = 105, FIRST_FRAMES = 106, CHILD = 600, SPRITE_CHILD = 601;
inline constexpr std::uint16_t RUNNER = 1, BUILDING = 2, MEDIUM = 3, LARGE = 4;

inline SharedGameData anim_data() {
    // Built on the first call; later calls hand out the same tables.
    static const SharedGameData data = [] {
        fixtures::GameDataBuilder b;
        auto parsed = Iscript::parse(fixtures::assemble_iscript(ANIM_SCRIPTS).bytes);
        // A script text that fails to parse stops the run here, before an empty result is
        // dereferenced.
        if (!parsed) std::abort();
        b.iscript(std::move(*parsed));
        const auto image = [&](std::uint16_t id, std::uint32_t script) {
            ImageType t;
            t.iscript = script;
            b.image(id, t);
        };
        image(FOREVER, 400);
        image(SHORT, 401);
        image(SPAWNER, 402);
        image(NOISY, 403);
        image(RUNS, 404);
        image(BUILDING_IMAGE, 405);
        image(FIRST_FRAMES, 406);
        image(CHILD, 400);
        image(SPRITE_CHILD, 401);
        b.sprite(7, SpriteType{.image = SPRITE_CHILD});
        // Restoration and feedback effects per size class, and the dust clouds.
        for (std::uint16_t id = 967; id < 970; ++id) image(id, 400);
        for (std::uint16_t id = 976; id < 979; ++id) image(id, 400);
        for (std::uint16_t id = 494; id < 503; ++id) image(id, 400);
        // The images right after the dust clouds are scripted too, so a slot past them would show.
        for (std::uint16_t id = 503; id < 512; ++id) image(id, 400);
        // A unit finds its image through flingy and sprite: RUNNER goes 10, 20, RUNS and BUILDING
        // goes 11, 21, BUILDING_IMAGE.
        b.flingy(10, FlingyType{.sprite = 20});
        b.sprite(20, SpriteType{.image = RUNS});
        b.flingy(11, FlingyType{.sprite = 21});
        b.sprite(21, SpriteType{.image = BUILDING_IMAGE});
        b.unit(RUNNER).flingy = 10;
        b.unit(BUILDING).flingy = 11;
        b.unit(BUILDING).flags = unit_flags::BUILDING;
        // The size picks the image within a group of three: a kind 2 cue shows 967 for size 1, 968
        // for size 2 and 969 for size 3.
        b.unit(RUNNER).size = 1;
        b.unit(MEDIUM).size = 2;
        b.unit(LARGE).size = 3;
        return b.build();
    }();
    return data;
}

// Each call returns a World of its own, so a test can change units and cues without touching
// another test.
inline sim::World anim_world() {
    fixtures::WorldBuilder b(anim_data());
    b.size(64, 64);
    return b.build();
}

}  // namespace vornakel::unit_anim::testing
