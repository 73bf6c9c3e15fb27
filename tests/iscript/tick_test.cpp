// One tick at a time: every opcode's effect and events, waits, the call stack, the instruction cap,
// operands cut off by the end of the file and the 16-bit program counter.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures/iscript.hpp"
#include "iscript.hpp"

namespace vornakel {
namespace {

using E = AnimEvent;
using Ticks = std::vector<std::vector<AnimEvent>>;

// The outcome of a run. `state` and `ctx` are as the last tick left them, so a check can read the
// program counter or the seed. `events` has one list per tick, empty for a tick without events.
// The script is kept so that checks can look up its slot offsets.
struct Trace {
    Iscript script;
    ScriptState state;
    TickContext ctx;
    Ticks events;
};

// Assembles a file whose script 1 starts its slot 0 at the label "start", then runs `ticks` ticks.
Trace run(const std::string& code, int ticks, TickContext ctx = {}, std::uint8_t direction = 0) {
    auto file = fixtures::assemble_iscript(".script 1 0 start\n" + code);
    auto parsed = Iscript::parse(file.bytes);
    EXPECT_TRUE(parsed.has_value());
    // The ticks run on this copy of the context, so the seed after the draws is found in the Trace
    // and not in the caller's context.
    Trace r{std::move(*parsed), {}, ctx, {}};
    auto st = r.script.start_animation(1, 0);
    EXPECT_TRUE(st.has_value());
    r.state = *st;
    r.state.direction = direction;
    for (int t = 0; t < ticks; ++t) r.events.push_back(Iscript::tick_anim(r.script.bytes, r.state, r.ctx).to_vector());
    return r;
}

// `expected` also decides how long the case runs: one tick per inner list. `check` is optional and
// looks at what the events do not show, such as flags, the seed or the count of executed
// instructions.
struct Case {
    const char* name;
    std::string code;
    Ticks expected;
    TickContext ctx{};
    std::uint8_t direction = 0;
    std::function<void(const Trace&)> check{};
};

std::string names(const std::vector<AnimEvent>& evs) {
    std::string s;
    for (const auto& e : evs) s += std::to_string(e.value.index()) + " ";
    return s;
}

void run_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        // Names the case in every failure below, including those raised inside its `check`.
        SCOPED_TRACE(c.name);
        Trace r = run(c.code, static_cast<int>(c.expected.size()), c.ctx, c.direction);
        ASSERT_EQ(r.events.size(), c.expected.size());
        for (std::size_t t = 0; t < c.expected.size(); ++t)
            EXPECT_EQ(r.events[t], c.expected[t]) << "tick " << t << ": got kinds " << names(r.events[t]);
        // A case without a check holds an empty std::function, which tests as false and would
        // throw if called.
        if (c.check) c.check(r);
    }
}

// The seed fixes the next draw: 0 gives 12345, which is odd, and 1 gives 1103527590, which is
// even. The new seed is stored back in the context, so an unchanged seed shows that nothing was
// drawn.
TickContext with_seed(std::uint32_t seed) {
    TickContext c;
    c.seed = seed;
    return c;
}

TEST(IscriptTick, FramesAndSimpleState) {
    TickContext banked;
    banked.frame_bank = 2;
    // With bank 2, frame_banked gives 5 + 14 = 19, and 65535 + 14 wraps to 13. set_speed stores
    // its operand times 256, while set_speed_override stores 300 as it is. The no-operations row
    // counts five nops, three raw bytes, a frame and an end, 10 in all, so each raw byte was
    // stepped over as one instruction.
    run_cases({
        {"frame", "start: frame 5\nend", {{E::Frame{0, 5}, E::End{}}}},
        {"frame carries the direction", "start: set_direction 77\nframe 1\nend", {{E::Frame{77, 1}, E::End{}}}},
        {"frame_banked adds 7 x bank", "start: frame_banked 5\nend", {{E::Frame{0, 19}, E::End{}}}, banked},
        {"frame_banked wraps at 16 bits", "start: frame_banked 65535\nend", {{E::Frame{0, 13}, E::End{}}}, banked},
        {"frame_2", "start: frame_2 300\nend", {{E::Frame{0, 300}, E::End{}}},
         {}, 0, [](const Trace& r) { EXPECT_EQ(r.state.frame, 300); }},
        {"skip bytes", "start: skip_byte 9\nskip_byte_2 9\nskip_byte_3 9\nframe 1\nend", {{E::Frame{0, 1}, E::End{}}}},
        {"set_aux", "start: set_aux 7\nend", {{E::End{}}}, {}, 0, [](const Trace& r) { EXPECT_EQ(r.state.aux, 7); }},
        {"set_flag", "start: set_flag 2\nset_flag 0\nend", {{E::Flag{true}, E::Flag{false}, E::End{}}},
         {}, 0, [](const Trace& r) { EXPECT_FALSE(r.state.flag); }},
        {"set_flag keeps on", "start: set_flag 1\nend", {{E::Flag{true}, E::End{}}},
         {}, 0, [](const Trace& r) { EXPECT_TRUE(r.state.flag); }},
        {"sound", "start: sound 77\nend", {{E::Sound{77}, E::End{}}}},
        {"signal", "start: signal 4\nend", {{E::Signal{4}, E::End{}}}, {}, 0,
         [](const Trace& r) { EXPECT_EQ(r.state.signal, 4); }},
        {"signal_alt", "start: signal_alt 6\nend", {{E::SignalAlt{6}, E::End{}}}, {}, 0,
         [](const Trace& r) { EXPECT_EQ(r.state.signal, 6); }},
        {"cast", "start: cast\nend", {{E::Cast{}, E::End{}}}},
        {"set_speed", "start: set_speed 4\nend", {{E::Speed{1024}, E::End{}}}, {}, 0,
         [](const Trace& r) { EXPECT_EQ(r.state.speed, 1024u); }},
        {"set_speed_override", "start: set_speed_override 300\nend", {{E::SpeedOverride{300}, E::End{}}}, {}, 0,
         [](const Trace& r) { EXPECT_EQ(r.state.speed_override, 300u); }},
        {"latch and toggle", "start: set_latch\nset_toggle\nend", {{E::End{}}}, {}, 0,
         [](const Trace& r) {
             EXPECT_TRUE(r.state.latch);
             EXPECT_TRUE(r.state.toggle);
         }},
        {"clear_toggle", "start: set_toggle\nclear_toggle\nend", {{E::End{}}}, {}, 0,
         [](const Trace& r) { EXPECT_FALSE(r.state.toggle); }},
        {"hide and show", "start: hide\nshow\nend", {{E::Visibility{false}, E::Visibility{true}, E::End{}}}},
        {"attack_ahead", "start: attack_ahead 12\nend", {{E::AttackAhead{12}, E::End{}}}},
        {"no-operations", "start: nop\nnop_2\nnop_3\nnop_4\nnop_5\n.byte 0x45 0x80 0xFF\nframe 2\nend",
         {{E::Frame{0, 2}, E::End{}}}, {}, 0, [](const Trace& r) { EXPECT_EQ(r.state.executed, 10u); }},
    });
}

TEST(IscriptTick, Attacks) {
    // The operands of attack_instant are made of the byte 0x16, the `end` opcode: if they were not
    // stepped over, the script would end before frame 3. For attack_kind, 0 and 2 give the same
    // event as a plain attack.
    run_cases({
        {"attack", "start: attack\nend", {{E::Attack{std::nullopt, false, false}, E::End{}}}},
        {"attack_2", "start: attack_2\nend", {{E::Attack{std::nullopt, false, false}, E::End{}}}},
        {"attack_instant skips its values", "start: attack_instant 0x1616 0x1616\nframe 3\nend",
         {{E::Attack{std::nullopt, true, true}, E::Frame{0, 3}, E::End{}}}},
        {"attack_kind 1 is the ground weapon", "start: attack_kind 1\nattack_kind 0\nattack_kind 2\nend",
         {{E::Attack{std::nullopt, false, true}, E::Attack{std::nullopt, false, false},
           E::Attack{std::nullopt, false, false}, E::End{}}}},
        {"attack_weapon", "start: attack_weapon 9\nend", {{E::Attack{9, false, false}, E::End{}}}},
        {"attack_ground", "start: attack_ground\nend", {{E::Attack{std::nullopt, false, true}, E::End{}}}},
    });
}

TEST(IscriptTick, Spawns) {
    struct Row {
        const char* op;
        const char* operands;
        // An id, two signed offsets and two flags. The first flag is set for opcodes with an `_a`
        // part, the second for the spawn_sprite ones. spawn_offset has no id operand and reports
        // 0.
        AnimEvent::Spawn expected;
    };
    const Row rows[] = {
        {"spawn_offset", "-3 4", {0, -3, 4, false, false}},
        {"spawn_at", "300 -1 2", {300, -1, 2, false, false}},
        {"spawn_at_2", "301 5 6", {301, 5, 6, false, false}},
        {"spawn_at_a", "302 7 8", {302, 7, 8, true, false}},
        {"spawn", "303", {303, 0, 0, false, false}},
        {"spawn_2", "304", {304, 0, 0, false, false}},
        {"spawn_3", "305", {305, 0, 0, false, false}},
        {"spawn_a", "306", {306, 0, 0, true, false}},
        {"spawn_pad", "307", {307, 0, 0, false, false}},
        {"spawn_a_pad", "308", {308, 0, 0, true, false}},
        {"spawn_sprite_at", "309 1 2", {309, 1, 2, false, true}},
        {"spawn_sprite_at_2", "310 3 4", {310, 3, 4, false, true}},
        {"spawn_sprite_at_3", "311 5 6", {311, 5, 6, false, true}},
        {"spawn_sprite_at_a", "312 7 8", {312, 7, 8, true, true}},
        {"spawn_sprite_at_a_2", "313 9 10", {313, 9, 10, true, true}},
        {"spawn_sprite_pad", "314", {314, 0, 0, false, true}},
        {"spawn_byte", "200", {200, 0, 0, false, false}},
    };
    for (const auto& row : rows) {
        // The frame after the spawn shows that the operand length was right.
        Trace r = run(std::string("start: ") + row.op + " " + row.operands + "\nframe 1\nend", 1);
        // For spawn_pad the two unused zero bytes would otherwise run as an instruction of their
        // own, since 0x00 is `frame`, and the list would differ.
        EXPECT_EQ(r.events[0], (std::vector<AnimEvent>{row.expected, E::Frame{0, 1}, E::End{}})) << row.op;
    }
}

TEST(IscriptTick, WaitsResumeOnTheRightTick) {
    // A wait counts the tick it runs in: wait 3 is followed by two empty ticks, and the next
    // instruction runs on the one after. Wait 0 has nothing left to count and behaves like wait 1.
    run_cases({
        {"wait 3 runs the next instruction 3 ticks later", "start: frame 1\nwait 3\nframe 2\nend",
         {{E::Frame{0, 1}}, {}, {}, {E::Frame{0, 2}, E::End{}}}},
        {"wait 1 resumes on the next tick", "start: frame 1\nwait 1\nframe 2\nend",
         {{E::Frame{0, 1}}, {E::Frame{0, 2}, E::End{}}}},
        {"wait 0 resumes on the next tick", "start: frame 1\nwait 0\nframe 2\nend",
         {{E::Frame{0, 1}}, {E::Frame{0, 2}, E::End{}}}},
        // seed 0 draws 12345; 12345 mod 4 = 1, so 2 + 1 = 3 ticks.
        {"wait_random draws lo + r mod range", "start: wait_random 2 5\nframe 2\nend",
         {{}, {}, {}, {E::Frame{0, 2}, E::End{}}}, with_seed(0), 0,
         [](const Trace& r) { EXPECT_EQ(r.ctx.seed, 12345u); }},
        {"wait_random orders its bounds", "start: wait_random 5 2\nframe 2\nend",
         {{}, {}, {}, {E::Frame{0, 2}, E::End{}}}, with_seed(0)},
        {"wait_random of 0 resumes next tick", "start: wait_random 0 0\nframe 2\nend",
         {{}, {E::Frame{0, 2}, E::End{}}}, with_seed(7)},
    });
    Trace r = run("start: wait 3\nend", 1);
    // The tick that ran the wait is already counted, 3 - 1 = 2, and the `end` behind it has not
    // been executed.
    EXPECT_EQ(r.state.wait, 2);
    EXPECT_EQ(r.state.executed, 1u);
}

TEST(IscriptTick, JumpsAndConditions) {
    TickContext fa, fb, near10, near11, none;
    fa.flag_a = true;
    // Each flag's context doubles as the clear case of the other, so a jump that read the wrong
    // flag would fail in both rows.
    fb.flag_b = true;
    near10.target_distance = 10;
    near11.target_distance = 11;
    auto bearing = [](std::int32_t v) {
        TickContext c;
        c.target_bearing = v;
        return c;
    };
    const std::string within = "start: goto_if_within 10 yes\nframe 1\nend\nyes: frame 2\nend";
    // A start above the end means that the range runs through 0: here 250 to 255 and 0 to 10. Both
    // ends belong to a range, so in the plain one 20 still jumps and 21 does not.
    const std::string wrap = "start: goto_if_bearing 250 10 yes\nframe 1\nend\nyes: frame 2\nend";
    const std::string plain = "start: goto_if_bearing 10 20 yes\nframe 1\nend\nyes: frame 2\nend";
    const Ticks jumped = {{E::Frame{0, 2}, E::End{}}};
    const Ticks fell = {{E::Frame{0, 1}, E::End{}}};
    // 12345 is 0x3039, with the low byte 0x39 = 57. goto_chance jumps only when that byte is
    // strictly below the chance, and the seed moves on either way. Without a target, neither
    // goto_if_within nor goto_if_bearing jumps.
    run_cases({
        {"goto", "start: frame 1\ngoto skip\nframe 2\nskip: frame 3\nend", {{E::Frame{0, 1}, E::Frame{0, 3}, E::End{}}}},
        {"goto past the file ends the script", "start: goto 60000", {{E::End{}}}, {}, 0,
         [](const Trace& r) { EXPECT_TRUE(r.state.ended); }},
        {"goto_if_flag_a set", "start: goto_if_flag_a yes\nframe 1\nend\nyes: frame 2\nend", jumped, fa},
        {"goto_if_flag_a clear", "start: goto_if_flag_a yes\nframe 1\nend\nyes: frame 2\nend", fell, fb},
        {"goto_if_flag_b set", "start: goto_if_flag_b yes\nframe 1\nend\nyes: frame 2\nend", jumped, fb},
        {"goto_if_flag_b clear", "start: goto_if_flag_b yes\nframe 1\nend\nyes: frame 2\nend", fell, fa},
        {"goto_if_within at the distance", within, jumped, near10},
        {"goto_if_within beyond", within, fell, near11},
        {"goto_if_within without a target", within, fell, none},
        {"goto_if_bearing wrapping, 255", wrap, jumped, bearing(255)},
        {"goto_if_bearing wrapping, 5", wrap, jumped, bearing(5)},
        {"goto_if_bearing wrapping, 250", wrap, jumped, bearing(250)},
        {"goto_if_bearing wrapping, 100", wrap, fell, bearing(100)},
        {"goto_if_bearing plain, 15", plain, jumped, bearing(15)},
        {"goto_if_bearing plain, 20", plain, jumped, bearing(20)},
        {"goto_if_bearing plain, 21", plain, fell, bearing(21)},
        {"goto_if_bearing plain, 9", plain, fell, bearing(9)},
        {"goto_if_bearing without a target", plain, fell, none},
        {"goto_if_direction equal", "start: goto_if_direction 64 yes\nframe 1\nend\nyes: frame 2\nend",
         {{E::Frame{64, 2}, E::End{}}}, {}, 64},
        {"goto_if_direction different", "start: goto_if_direction 64 yes\nframe 1\nend\nyes: frame 2\nend",
         {{E::Frame{65, 1}, E::End{}}}, {}, 65},
        // seed 0 draws 12345, whose low byte is 57.
        {"goto_chance below the chance", "start: goto_chance 58 yes\nframe 1\nend\nyes: frame 2\nend", jumped,
         with_seed(0), 0, [](const Trace& r) { EXPECT_EQ(r.ctx.seed, 12345u); }},
        {"goto_chance at the chance", "start: goto_chance 57 yes\nframe 1\nend\nyes: frame 2\nend", fell,
         with_seed(0), 0, [](const Trace& r) { EXPECT_EQ(r.ctx.seed, 12345u); }},
    });
}

TEST(IscriptTick, TurnsAndFacing) {
    // The direction has 8 bits, so 1 - 3 gives 254 and 254 + 5 gives 3, while the Turn event
    // carries the signed step. An even draw makes turn_random turn by its operand, an odd one by
    // half of it the other way, rounded toward zero: 5 gives -2 and 1 gives 0. face 40 reports 40
    // x 8 = 320, whose low 8 bits, 64, become the direction. The frame in each row shows the
    // result.
    run_cases({
        {"turn_ccw wraps below 0", "start: turn_ccw 3\nframe 0\nend", {{E::Turn{-3}, E::Frame{254, 0}, E::End{}}}, {}, 1},
        {"turn_cw wraps past 255", "start: turn_cw 5\nframe 0\nend", {{E::Turn{5}, E::Frame{3, 0}, E::End{}}}, {}, 254},
        {"turn_cw_one", "start: turn_cw_one\nframe 0\nend", {{E::Turn{1}, E::Frame{11, 0}, E::End{}}}, {}, 10},
        // seed 1 draws an even number, seed 0 an odd one.
        {"turn_random 1, even draw", "start: turn_random 1\nframe 0\nend", {{E::Turn{1}, E::Frame{101, 0}, E::End{}}},
         with_seed(1), 100},
        {"turn_random 1, odd draw", "start: turn_random 1\nframe 0\nend", {{E::Turn{0}, E::Frame{100, 0}, E::End{}}},
         with_seed(0), 100},
        {"turn_random 5, even draw", "start: turn_random 5\nframe 0\nend", {{E::Turn{5}, E::Frame{105, 0}, E::End{}}},
         with_seed(1), 100},
        {"turn_random 5, odd draw", "start: turn_random 5\nframe 0\nend", {{E::Turn{-2}, E::Frame{98, 0}, E::End{}}},
         with_seed(0), 100, [](const Trace& r) { EXPECT_EQ(r.ctx.seed, 12345u); }},
        {"face 40", "start: face 40\nframe 0\nend", {{E::Face{320}, E::Frame{64, 0}, E::End{}}}},
        {"set_direction gives no event", "start: set_direction 9\nend", {{E::End{}}}, {}, 0,
         [](const Trace& r) { EXPECT_EQ(r.state.direction, 9); }},
    });
}

TEST(IscriptTick, RandomSounds) {
    // The draw modulo the number of sounds is the index of the one played. An empty list plays
    // nothing and leaves the seed at 5. sound_range orders its bounds first: 100 to 103 are four
    // sounds, and 100 + 1 = 101.
    run_cases({
        // 12345 is odd: the second of two; 1103527590 is even: the first.
        {"sound_pick, odd draw", "start: sound_pick 10 11\nend", {{E::RandomSound{11}, E::End{}}}, with_seed(0)},
        {"sound_pick, even draw", "start: sound_pick 10 11\nend", {{E::RandomSound{10}, E::End{}}}, with_seed(1)},
        {"sound_pick of none draws nothing", "start: sound_pick\nend", {{E::End{}}}, with_seed(5), 0,
         [](const Trace& r) { EXPECT_EQ(r.ctx.seed, 5u); }},
        // 12345 mod 4 = 1.
        {"sound_range", "start: sound_range 103 100\nend", {{E::RandomSound{101}, E::End{}}}, with_seed(0),
         0, [](const Trace& r) { EXPECT_EQ(r.ctx.seed, 12345u); }},
        {"only the random opcodes draw", "start: frame 1\nwait 1\nturn_cw 1\nend", {{E::Frame{0, 1}}, {E::Turn{1}, E::End{}}},
         with_seed(99), 0, [](const Trace& r) { EXPECT_EQ(r.ctx.seed, 99u); }},
    });
}

TEST(IscriptTick, CallsNestAndReturn) {
    // In the nested row the frames come out as 1, 2, 3, 9, since each return goes to the
    // instruction behind the latest open call.
    run_cases({
        {"nested calls return last in first out",
         "start: call one\nframe 9\nend\none: frame 1\ncall two\nframe 3\nreturn\ntwo: frame 2\nreturn",
         {{E::Frame{0, 1}, E::Frame{0, 2}, E::Frame{0, 3}, E::Frame{0, 9}, E::End{}}}, {}, 0,
         [](const Trace& r) { EXPECT_TRUE(r.state.call_stack.empty()); }},
        {"a wait inside a call keeps the stack", "start: call one\nframe 9\nend\none: wait 1\nreturn",
         {{}, {E::Frame{0, 9}, E::End{}}}},
        {"return on an empty stack ends", "start: frame 1\nreturn\nframe 2", {{E::Frame{0, 1}, E::End{}}, {}}, {}, 0,
         [](const Trace& r) { EXPECT_TRUE(r.state.ended); }},
    });
    Trace r = run("start: call one\nend\none: wait 5\nreturn", 1);
    ASSERT_EQ(r.state.call_stack.size(), 1u);
    // The saved address is that of the instruction after the call, which takes 3 bytes: the opcode
    // and a 16-bit target. The wait stops the tick inside the call, so the stack still has its
    // entry.
    EXPECT_EQ(r.state.call_stack[0], r.script.animations.at(1)[0] + 3);
}

TEST(IscriptTick, EndAndHoldAreFinal) {
    // Once a script has ended or is held, further ticks give empty lists and execute nothing, so
    // the count stays at 1 over three ticks. The two are separate flags: a held script does not
    // count as ended. Running off the file gives the same End event as the opcode.
    run_cases({
        {"end", "start: end\nframe 1", {{E::End{}}, {}, {}}, {}, 0, [](const Trace& r) {
             EXPECT_TRUE(r.state.ended);
             EXPECT_EQ(r.state.executed, 1u);
         }},
        {"hold", "start: frame 1\nhold\nframe 2", {{E::Frame{0, 1}, E::Hold{}}, {}}, {}, 0, [](const Trace& r) {
             EXPECT_TRUE(r.state.held);
             EXPECT_FALSE(r.state.ended);
         }},
        {"running off the end of the file ends", "start: frame 1", {{E::Frame{0, 1}, E::End{}}, {}}},
    });
}

TEST(IscriptTick, LoopWithoutWaitStopsAt512Instructions) {
    Trace r = run("start: frame 1\ngoto start", 2);
    // A round is two instructions, so the cap of 512 leaves 256 frames per tick. Reaching the cap
    // is not an end: the next tick goes on from the saved position, and the count adds up across
    // ticks, 2 x 512 = 1024.
    const std::vector<AnimEvent> frames(256, E::Frame{0, 1});
    EXPECT_EQ(r.events[0], frames);
    EXPECT_EQ(r.events[1], frames);
    EXPECT_EQ(r.state.pc, r.script.animations.at(1)[0]);
    EXPECT_EQ(r.state.executed, 1024u);
    EXPECT_FALSE(r.state.ended);

    // An odd split: the tick stops after the frame of the 171st round and resumes at its goto.
    Trace odd = run("start: frame 1\nframe 2\ngoto start\n", 1);
    // 170 rounds of three take 510 instructions and give 340 frames; the two instructions left are
    // both frames of the next round. The goto lies 6 bytes in, behind two frame instructions of 3
    // bytes each.
    EXPECT_EQ(odd.events[0].size(), 342u);
    EXPECT_EQ(odd.state.pc, odd.script.animations.at(1)[0] + 6);
}

TEST(IscriptTick, WaitingAndFinishedStatesDoNothing) {
    auto file = fixtures::assemble_iscript(".script 1 0 start\nstart: frame 1\nend");
    auto is = Iscript::parse(file.bytes);
    ASSERT_TRUE(is);
    ScriptState s = *is->start_animation(1, 0);
    // With a wait pending, the tick only takes one off it and returns, so no event appears and the
    // count stays 0.
    s.wait = 2;
    TickContext ctx;
    EXPECT_TRUE(Iscript::tick_anim(is->bytes, s, ctx).empty());
    EXPECT_EQ(s.wait, 1);
    EXPECT_EQ(s.executed, 0u);
    // Cleared first, so that the empty result below comes from the hold and not from a wait.
    s.wait = 0;
    s.held = true;
    EXPECT_TRUE(Iscript::tick_anim(is->bytes, s, ctx).empty());
    s.held = false;
    // Both instructions still run and give one event each; a plain 32-bit sum would have wrapped
    // to 1.
    s.executed = 0xFFFFFFFF;  // saturates
    EXPECT_EQ(Iscript::tick_anim(is->bytes, s, ctx).size(), 2u);
    EXPECT_EQ(s.executed, 0xFFFFFFFFu);
}

// Operands cut off by the end of the file: each script ends in the middle of its last instruction.
TEST(IscriptTick, TruncatedOperands) {
    // The rule depends on the opcode. goto, sound, goto_chance and the values of sound_pick are
    // dropped when incomplete, whereas frame and set_speed_override fill missing bytes with 0, so
    // a lone 0x07 is frame 7. The two range opcodes reuse the first bound, which leaves one
    // possible value but still makes a draw. Each row finishes with End because nothing follows
    // the cut instruction.
    run_cases({
        {"goto with one byte does not jump", "start: frame 1\n.byte 0x07 0x08", {{E::Frame{0, 1}, E::End{}}}},
        {"sound gives no event", "start: .byte 0x18 0x05", {{E::End{}}}},
        {"goto_chance draws nothing and does not jump", "start: .byte 0x1E 0xFF 0x08", {{E::End{}}}, with_seed(3), 0,
         [](const Trace& r) { EXPECT_EQ(r.ctx.seed, 3u); }},
        {"attack_weapon without its operand", "start: .byte 0x28", {{E::Attack{std::nullopt, false, false}, E::End{}}}},
        {"frame reads missing bytes as 0", "start: .byte 0x00 0x07", {{E::Frame{0, 7}, E::End{}}}},
        {"wait_random takes the first bound twice", "start: .byte 0x06 3", {{}, {}, {}, {E::End{}}}, with_seed(0), 0,
         [](const Trace& r) { EXPECT_EQ(r.ctx.seed, 12345u); }},
        {"sound_range takes the first bound twice", "start: .byte 0x1A 0x34 0x12 0x50", {{E::RandomSound{0x1234}, E::End{}}},
         with_seed(0), 0, [](const Trace& r) { EXPECT_EQ(r.ctx.seed, 12345u); }},
        {"sound_pick drops a value not read whole", "start: .byte 0x19 2 10 0 11", {{E::RandomSound{10}, E::End{}}},
         with_seed(0), 0, [](const Trace& r) { EXPECT_EQ(r.ctx.seed, 12345u); }},
        {"sound_pick without any whole value draws nothing", "start: .byte 0x19 3 10", {{E::End{}}}, with_seed(4), 0,
         [](const Trace& r) { EXPECT_EQ(r.ctx.seed, 4u); }},
        {"set_speed_override reads missing bytes as 0", "start: .byte 0x37 0x02", {{E::SpeedOverride{2}, E::End{}}}},
    });
}

// A truncated call or conditional jump jumps to what it read, with missing bytes as 0.
TEST(IscriptTick, TruncatedJumpContinuesAtOffsetZero) {
    // Offset 0 holds the entry-table offset 22, whose low byte is the `end` opcode.
    ByteWriter w;
    // The layout: table offset at 0, header at 4 with its slots at 12 and 14, zeros from 16, entry
    // rows at 22 and 26, and one code byte at 30, which makes 31 bytes.
    w.u32le(22);
    w.bytes(std::string_view("SCPE"));
    w.u32le(0);       // two slots
    w.u16le(30);      // slot 0: the call at the end of the file
    w.u16le(0);
    w.zeros(22 - 16);
    w.u16le(1);       // entry table at 22
    w.u16le(4);
    w.u16le(0xFFFF);
    w.u16le(0);
    w.u8(0x35);       // call, its target cut off
    const Bytes file = w.take();
    ASSERT_EQ(file.size(), 31u);
    auto is = Iscript::parse(file);
    ASSERT_TRUE(is);
    ScriptState s = *is->start_animation(1, 0);
    TickContext ctx;
    EXPECT_EQ(Iscript::tick_anim(is->bytes, s, ctx).to_vector(), std::vector<AnimEvent>{E::End{}});
    // The return address is the file's length, 31, because the counter does not move past the end
    // for the missing operand. The run goes on at offset 0, executes the `end` there and stops
    // with the counter at 1 after two instructions.
    EXPECT_EQ(s.call_stack, std::vector<std::uint16_t>{31});
    EXPECT_EQ(s.pc, 1);
    EXPECT_EQ(s.executed, 2u);

    // The same for goto_if_flag_a with its flag set.
    Bytes jump = file;
    jump.back() = 0x3F;
    is = Iscript::parse(jump);
    ASSERT_TRUE(is);
    s = *is->start_animation(1, 0);
    ctx.flag_a = true;
    EXPECT_EQ(Iscript::tick_anim(is->bytes, s, ctx).to_vector(), std::vector<AnimEvent>{E::End{}});
    // Falling through would give an End event as well, from running off the file, so it is the
    // counter that shows the jump to offset 0.
    EXPECT_EQ(s.pc, 1);
}

TEST(IscriptTick, ProgramCounterWrapsAt65536) {
    // A wait at offset 65535 in a file of exactly 65536 bytes reads its operand from offset 0.
    auto file = fixtures::assemble_iscript(".script 1 0 65535\n.at 65535\n.byte 0x05");
    // At this length every 16-bit offset lies inside the file, so the counter goes from 65535 to 0
    // without meeting an end.
    ASSERT_EQ(file.bytes.size(), 65536u);
    auto is = Iscript::parse(file.bytes);
    ASSERT_TRUE(is);
    ScriptState s = *is->start_animation(1, 0);
    TickContext ctx;
    EXPECT_TRUE(Iscript::tick_anim(is->bytes, s, ctx).empty());
    EXPECT_EQ(s.pc, 1);
    // Byte 0 is the low byte of the entry table's offset, which is 16 here: 4 bytes, a header of 8
    // and two slots of 2. The wait reads 16 and has 15 left after this tick.
    EXPECT_EQ(s.wait, file.bytes[0] - 1);
    EXPECT_FALSE(s.ended);
}

}  // namespace
}  // namespace vornakel
