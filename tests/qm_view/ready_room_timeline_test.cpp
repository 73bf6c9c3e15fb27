// The ready room's timeline: the lead-in, waits and transmissions, expiry, the sounds it asks for
// and the map's bad actions.
#include <gtest/gtest.h>

#include <fstream>

#include "fixtures/wav.hpp"
#include "ready_room_kit.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
using ready_kit::act;
using testing_app::TestApp;
using vornakel::TriggerAction;

// These are the raw kind bytes of the briefing actions. The tests below also use 0, 10 and 200,
// which stand for kinds that have to do nothing.
constexpr std::uint8_t WAIT = 1, PLAY = 2, TEXT = 3, OBJECTIVES = 4, SHOW = 5, HIDE = 6, SPEAK = 7, TRANSMISSION = 8,
                       SKIP = 9;

// Lets a test call run_briefing with times of its own choosing in milliseconds, with no App and no
// clock in between.
BriefingRun run_of(std::vector<TriggerAction> actions) { return BriefingRun{std::move(actions)}; }

// Without a phase the first action runs 1050 ms after the room is entered, and the 500 ms wait
// counts from there, so the skip comes at 1550 ms. With a phase set, open_room has already run the
// actions up to the wait by the time it returns.
TEST(ReadyTimeline, FirstActionsWaitForTheLeadInUnlessThePhaseIsFixed) {
    for (const bool phased : {false, true}) {
        TestApp t;
        // This has to come before open_room, whose last step enters the room and runs the first
        // actions.
        if (phased)
            t->briefing_phase = 0;
        ready_kit::open_room(t, {act(OBJECTIVES, 0, 0, 1), act(WAIT, 500), act(SKIP)});
        ASSERT_TRUE(t->ready_room);
        if (phased) {
            EXPECT_EQ(t->ready_room->objectives, 1u) << "runs at once with the phase set";
            EXPECT_EQ(t->ready_room->next_action, 2u);
            continue;
        }
        EXPECT_EQ(t->ready_room->next_action, 0u);
        // The steps add up to 1049, 1050, 1549 and 1550 ms, so both limits are checked one
        // millisecond before and exactly on time.
        t.clock().advance(1049ms);
        t->update_briefing();
        EXPECT_EQ(t->ready_room->next_action, 0u) << "still in the lead-in";
        t.clock().advance(1ms);
        t->update_briefing();
        EXPECT_EQ(t->ready_room->objectives, 1u);
        EXPECT_EQ(t->ready_room->next_action, 2u) << "the wait holds the rest";
        t.clock().advance(499ms);
        t->update_briefing();
        EXPECT_FALSE(t->ready_room->skip_tutorial);
        t.clock().advance(1ms);
        t->update_briefing();
        EXPECT_TRUE(t->ready_room->skip_tutorial);
    }
}

// The wait ends at 3000 ms. Modifier 8 adds 1000 to the 5000 ms of the transmission, which gives a
// duration of 6000 and an end at 9000. The show action behind it must not run before that end.
TEST(ReadyTimeline, AWaitThenATransmissionSpeaksUntilItsEndAndHoldsTheNextAction) {
    BriefingRun run = run_of({act(WAIT, 3000), act(TRANSMISSION, 5000, 1, 2, 0, 8, 1000), act(SHOW, 0, 2)});
    std::vector<std::uint32_t> sounds;
    run_briefing(run, 2999, sounds);
    EXPECT_EQ(run.next_action, 1u);
    EXPECT_FALSE(run.transmission);
    run_briefing(run, 3000, sounds);
    ASSERT_TRUE(run.transmission);
    // The three values of Shown are the start, the string and the duration, while Speaking holds
    // the slot and the end time. The 6000 and the 9000 therefore describe the same moment.
    EXPECT_EQ(*run.transmission, (BriefingRun::Shown{3000, 2, 6000}));
    ASSERT_TRUE(run.speaking);
    EXPECT_EQ(*run.speaking, (BriefingRun::Speaking{1, 9000}));
    EXPECT_EQ(run.wait_until, 9000u);
    run_briefing(run, 8999, sounds);
    EXPECT_EQ(run.next_action, 2u);
    EXPECT_TRUE(run.transmission && run.speaking);
    EXPECT_FALSE(run.portrait_slots[2].shown);
    run_briefing(run, 9000, sounds);
    EXPECT_EQ(run.next_action, 3u);
    EXPECT_TRUE(run.portrait_slots[2].shown);
    EXPECT_FALSE(run.transmission) << "ends at start + duration";
    EXPECT_FALSE(run.speaking);
    EXPECT_TRUE(sounds.empty());
}

// Modifier 7 replaces the time with the number, 8 adds it and 9 subtracts it; 0 and 10 leave the
// time alone. The sum stops at the largest 32-bit value, where 4294967000 + 1000 would wrap round
// to 704, and 1000 - 5000 stops at 0.
TEST(ReadyTimeline, TransmissionModifiersDecideTheDuration) {
    const struct {
        std::uint8_t modifier;
        std::uint32_t time, number, duration;
    } cases[] = {
        {7, 5000, 1000, 1000},  {8, 5000, 1000, 6000}, {8, 4294967000u, 1000, 4294967295u},
        {9, 5000, 1000, 4000},  {9, 1000, 5000, 0},    {9, 1000, 1000, 0},
        {0, 5000, 1000, 5000},  {10, 2500, 9, 2500},
    };
    for (const auto& c : cases) {
        // The skip action is a probe: its flag stays false for as long as the transmission in
        // front of it holds the run.
        BriefingRun run = run_of({act(TRANSMISSION, c.time, 0, 1, 0, c.modifier, c.number), act(SKIP)});
        std::vector<std::uint32_t> sounds;
        run_briefing(run, 0, sounds);
        const std::string what = std::to_string(c.modifier) + " " + std::to_string(c.time) + " " + std::to_string(c.number);
        // The run starts at time 0, so the end of the wait equals the duration itself.
        EXPECT_EQ(run.wait_until, c.duration) << what;
        if (c.duration == 0) {
            EXPECT_FALSE(run.transmission) << what << ": a 0 ms transmission ends at once";
            EXPECT_FALSE(run.speaking) << what;
            EXPECT_TRUE(run.skip_tutorial) << what << ": and holds nothing";
        } else {
            ASSERT_TRUE(run.transmission) << what;
            EXPECT_EQ(run.transmission->duration, c.duration) << what;
            EXPECT_FALSE(run.skip_tutorial) << what;
        }
    }
}

// Showing, speaking and hiding hold nothing back, so a single pass at time 0 runs the whole list.
// Slot numbers 7 and 0xFFFFFFFF both end up in slot 3, which keeps the access inside the four
// slots.
TEST(ReadyTimeline, PortraitSlotsSpeakingAndHiding) {
    const struct {
        const char* name;
        std::vector<TriggerAction> actions;
        std::array<bool, 4> shown;
        std::optional<std::uint64_t> speaking;
    } cases[] = {
        {"slot 7 is slot 3", {act(SHOW, 0, 7, 0, 0, 0, 0, 2)}, {false, false, false, true}, std::nullopt},
        {"speaking", {act(SHOW, 0, 1), act(SPEAK, 4000, 1)}, {false, true, false, false}, 1},
        {"hiding the speaker stops it", {act(SHOW, 0, 1), act(SPEAK, 4000, 1), act(HIDE, 0, 1)}, {}, std::nullopt},
        {"hiding another does not", {act(SHOW, 0, 1), act(SHOW, 0, 2), act(SPEAK, 4000, 1), act(HIDE, 0, 2)},
         {false, true, false, false}, 1},
        {"a huge slot number speaks as 3", {act(SHOW, 0, 3), act(SPEAK, 4000, 0xFFFFFFFFu)}, {false, false, false, true}, 3},
    };
    for (const auto& c : cases) {
        BriefingRun run = run_of(c.actions);
        std::vector<std::uint32_t> sounds;
        run_briefing(run, 0, sounds);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(run.portrait_slots[k].shown, c.shown[k]) << c.name << " slot " << k;
        EXPECT_EQ(run.speaking ? std::optional(run.speaking->slot) : std::nullopt, c.speaking) << c.name;
    }
    // The slot keeps the unit type as it is given, even 65535; this pass does not check it against
    // a unit table.
    BriefingRun typed = run_of({act(SHOW, 0, 7, 0, 0, 0, 0, 65535)});
    std::vector<std::uint32_t> sounds;
    run_briefing(typed, 0, sounds);
    EXPECT_EQ(typed.portrait_slots[3], (BriefingRun::Slot{true, 65535}));
}

// The two ends differ by one millisecond: speaking is over at exactly 2000, but the text is still
// there at 5000 and goes at 5001. The text does not hold the run either, since the speaking starts
// in the same pass.
TEST(ReadyTimeline, TextMessagesStayUntilAfterTheirEndAndSpeakingEndsOnTime) {
    BriefingRun run = run_of({act(TEXT, 5000, 0, 3), act(SPEAK, 2000, 0)});
    std::vector<std::uint32_t> sounds;
    run_briefing(run, 0, sounds);
    ASSERT_TRUE(run.text_message);
    EXPECT_EQ(*run.text_message, (BriefingRun::Shown{0, 3, 5000}));
    run_briefing(run, 1999, sounds);
    EXPECT_TRUE(run.speaking);
    run_briefing(run, 2000, sounds);
    EXPECT_FALSE(run.speaking);
    run_briefing(run, 5000, sounds);
    EXPECT_TRUE(run.text_message) << "held until the time has passed its end";
    run_briefing(run, 5001, sounds);
    EXPECT_FALSE(run.text_message);
}

// The pass comes late, at 10000 ms, and catches up with the whole list. Waits are chained from the
// planned times and not from the time of the pass: 0 + 100, then 100 + 100, which gives 200.
TEST(ReadyTimeline, SoundsAreQueuedInOrderAndUnknownKindsDoNothing) {
    BriefingRun run = run_of({act(0, 5000), act(PLAY, 0, 0, 0, 4), act(TRANSMISSION, 100, 0, 1, 0), act(PLAY, 0, 0, 0, 0),
                              act(10, 7000, 2, 3, 9), act(TRANSMISSION, 100, 0, 1, 6), act(200, 1, 1, 1, 1, 1, 1, 1)});
    std::vector<std::uint32_t> sounds;
    run_briefing(run, 10'000, sounds);
    // Play queues its sound number even when it is 0, whereas a transmission with sound 0 queues
    // nothing. That is why there is one 0 between the 4 and the 6.
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{4, 0, 6}));
    EXPECT_EQ(run.next_action, run.actions.size());
    EXPECT_EQ(run.wait_until, 200u) << "only the transmissions waited";
    EXPECT_EQ(run.portrait_slots, (std::array<BriefingRun::Slot, 4>{}));
    EXPECT_FALSE(run.objectives || run.text_message || run.skip_tutorial);
    run_briefing(run, 20'000, sounds);
    EXPECT_EQ(sounds.size(), 3u) << "each action runs once";
}

// A map at root/maps/m.chk with its sound files beside it, in the map list, its strings given.
struct SoundRoom {
    TestApp t;
    std::vector<std::string> voices;
    std::filesystem::path wav_dir;

    // Only the path of the map is set up here; m.chk itself is not written. The sounds are
    // expected in a folder named after the map without its extension, so maps/m.chk leads to
    // maps/m/wav.
    explicit SoundRoom(std::vector<std::string> strings) {
        const auto map = t.root() / "maps" / "m.chk";
        t->maps.push_back(MapEntry{map, "m", std::nullopt, 2});
        t->map_index = 0;
        t->scenario.strings = std::move(strings);
        wav_dir = t.root() / "maps" / "m" / "wav";
        // The probe captures this, so a SoundRoom has to stay where it was built for as long as
        // its app can play sounds.
        t->voice_probe = [this](std::string_view p) { voices.emplace_back(p); };
    }
    void write(const std::string& name, vornakel::Bytes bytes) {
        std::filesystem::create_directories(wav_dir);
        std::ofstream(wav_dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
    }
};

vornakel::Bytes short_wav() {
    const std::int32_t values[] = {0, 1000, -1000, 500};
    return vornakel::fixtures::wav::file({}, values);
}

// Sound 2 is the second string, since string numbers count from 1. Its folder part is dropped and
// hello.wav is looked up in wav_dir, where the .ogg of the same name wins unless the original
// voice-overs are asked for.
TEST(ReadySounds, ATransmissionPlaysItsMapSoundOnceByThePreferredFile) {
    for (const bool original : {false, true}) {
        SoundRoom room({"Title", "staredit\\wav\\hello.wav", "text"});
        // Both files decode (the decoder reads the content, not the name): the name tells which was used.
        room.write("hello.wav", short_wav());
        room.write("hello.ogg", short_wav());
        room.t->live_options.original_voice_overs = original;
        room.t->briefing_phase = 0;
        ready_kit::open_room(room.t, {act(TRANSMISSION, 1000, 0, 3, 2), act(PLAY, 0, 0, 0, 0), act(WAIT, 5000)});
        // A second update at the same clock time must not play the sound again, so the list of
        // voices still has one entry.
        room.t->update_briefing();
        const std::string expected = (room.wav_dir / (original ? "hello.wav" : "hello.ogg")).string();
        EXPECT_EQ(room.voices, (std::vector<std::string>{expected})) << original;
    }
}

// Counting from 1, sound 2 has no file, 3 does not decode and 4 is good; 0, 99 and 0xFFFFFFFF name
// no string. The probe hears of good.wav alone, so it is called after decoding, and a bad sound
// does not stop the ones behind it.
TEST(ReadySounds, SoundsThatCannotBeFoundReadOrDecodedAreSkipped) {
    SoundRoom room({"Title", "missing.wav", "broken.wav", "good.wav"});
    room.write("broken.wav", vornakel::Bytes{'n', 'o', 'p', 'e'});
    room.write("good.wav", short_wav());
    room.t->briefing_phase = 0;
    ready_kit::open_room(room.t, {act(PLAY, 0, 0, 0, 0), act(PLAY, 0, 0, 0, 99), act(PLAY, 0, 0, 0, 2),
                                  act(PLAY, 0, 0, 0, 3), act(PLAY, 0, 0, 0, 4), act(TRANSMISSION, 10, 0, 1, 0xFFFFFFFFu)});
    EXPECT_EQ(room.voices, (std::vector<std::string>{(room.wav_dir / "good.wav").string()}));
    room.t->map_index = 5;  // no map-list entry: nothing is looked up
    room.voices.clear();
    // The phase is still 0, so entering runs the actions at once and a sound that was found would
    // show up in voices straight away.
    room.t->enter_ready_room();
    EXPECT_TRUE(room.voices.empty());
}

}  // namespace
}  // namespace qm_view
