// Unit voices and trigger cues of the App: the voice random numbers, the acknowledgement and its
// race fallback, the selection answers and the annoyed ones, the view centring, map sounds and
// the text messages, on injected clocks.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav.hpp"
#include "fixtures/world_builder.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace sim = vornakel::sim;
using Strings = std::vector<std::string>;
using vornakel::TriggerCue;
using vornakel::TriggerPlace;

// Unit type numbers as the game data has them. The two fighters speak with their own clips; the
// depot is the type that voice_data marks as a building.
constexpr std::uint16_t MARINE = 0, GHOST = 1, DEPOT = 106;

// The depot needs the building flag set by hand, because the building_sounds setting is tested on
// it. Without the flag it would answer as an ordinary unit and that setting would have nothing to
// silence.
vornakel::SharedGameData voice_data() {
    vornakel::fixtures::GameDataBuilder b;
    b.unit(DEPOT).flags |= vornakel::unit_flags::BUILDING;
    return b.build();
}

// The callbacks given to the App capture `this`, so a scene must stay where it was built: a copy
// or a move would leave them pointing at the old object. The App is declared last and so destroyed
// first, while the clock, the list and the folder it uses still exist.
struct VoiceScene {
    vornakel::fixtures::TempDir dir;
    Clock::time_point t = Clock::time_point{} + std::chrono::hours(1);
    std::uint32_t nanos = 0;
    Strings heard;
    App app;

    // The player's position in the list decides the race, so local_player 0, 1 and 2 stand for
    // Veveda, Vare and Vedadod in the default scene.
    explicit VoiceScene(std::vector<sim::Race> races = {sim::Race::Veveda, sim::Race::Vare, sim::Race::Vedadod})
        : app(vornakel::fixtures::WorldBuilder(voice_data()).size(16, 16).players(std::move(races)).build()) {
        // The clock is read through the member at each call, so a test moves time just by changing
        // `t`. Because started_at takes the same value, the message log's clock begins at 0.
        app.clock_source = [this] { return t; };
        app.started_at = t;
        app.wall_nanos = [this] { return nanos; };
        // The view is copied into a string, since it need not outlive the call. Table clips arrive
        // as "voice N", race answers by name such as "vare_yes", and map sounds as their path.
        app.voice_probe = [this](std::string_view s) { heard.emplace_back(s); };
        app.menu_shown = false;
        app.local_player = 0;
        app.view_size = {320, 200};
    }
    // The table, and a clip of `frames` samples for every entry given a length (0: no file).
    void voices(const std::vector<std::pair<std::string, std::size_t>>& entries) {
        // An entry's place in the list is the number in "voice N", so the order of the entries
        // matters to the expected strings. Clip lengths count at 44100 samples a second: 441 is 10
        // ms and 4410 is 100 ms.
        vornakel::SfxTable table;
        for (const auto& [path, frames] : entries) {
            table.entries.push_back(path);
            if (frames)
                vornakel::fixtures::write_file(dir.path() / "voices" / path,
                                               vornakel::fixtures::wav::tone({}, frames, 8));
        }
        app.voices = vornakel::VoiceBank(dir.path() / "voices", std::move(table));
    }
    // Returns the unit's id, which is what a selection holds, not the index that spawn_px gives.
    // The check is an EXPECT because an ASSERT can't be used in a function that returns a value; a
    // failed spawn gives 0.
    std::uint32_t add(std::uint8_t owner, std::uint16_t type) {
        auto made = app.world.spawn_px(owner, type, 64, 64);
        EXPECT_TRUE(made.has_value());
        return made ? app.world.units[*made].id : 0;
    }
    void advance(std::chrono::milliseconds d) { t += d; }
    // Selects `id` and answers, then lets any answer end.
    std::string select_after_answer(std::uint32_t id) {
        // Clearing first makes the result the answer to this selection alone, and an empty string
        // means silence. The clock moves after the answer starts, so a clip of up to one second is
        // over by the next call.
        heard.clear();
        app.selection = {id};
        app.play_selected();
        advance(std::chrono::seconds(1));
        return heard.empty() ? "" : heard.back();
    }
};

// The result depends on the stored state as well as on the clock: the same 1000 ns gives 7 at
// first and 55377 next. The 7 fits whole steps of 128 ns, as do the values 1 for 128 ns and 2 for
// 256 ns used further down. The number returned is also the new state.
TEST(VoiceRandom, MixesTheWallClockNanoseconds) {
    VoiceScene s;
    s.nanos = 1000;
    EXPECT_EQ(s.app.next_voice_random(), 7u);
    EXPECT_EQ(s.app.next_voice_random(), 55377u);
    s.app.voice_rng = 65535;
    s.nanos = 999999999;  // the product and the sum wrap at 32 bits
    EXPECT_EQ(s.app.next_voice_random(), 33527u);
    EXPECT_EQ(s.app.voice_rng, 33527u);
}

// The bank holds just a selection clip, so an acknowledgement finds no Yes clip and falls back to
// the race answer. That answer follows the local player, not the owner of the selected unit, and
// an unknown player number gets the Veveda one. Either setting switched off silences it.
TEST(PlayAck, ATableClipElseTheLocalRaceAnswer) {
    const struct {
        const char* what;
        std::uint32_t local;
        bool speech, acks, unit_selected;
        Strings heard;
    } rows[] = {
        {"Veveda local", 0, true, true, true, {"veveda_yes"}},
        {"Vare local", 1, true, true, true, {"vare_yes"}},
        {"Vedadod local", 2, true, true, true, {"vedadod_yes"}},
        {"no such player", 7, true, true, true, {"veveda_yes"}},
        {"nothing selected", 2, true, true, false, {"vedadod_yes"}},
        {"acknowledgements off", 0, true, false, true, {}},
        {"speech off", 0, false, true, true, {}},
    };
    for (const auto& r : rows) {
        // A new scene for each row keeps sounds heard, the random state and the talk cue from
        // leaking into the next row.
        VoiceScene s;
        s.voices({{"veveda/marine/tmawht00.wav", 441}});  // no Yes clip
        s.app.live_options.unit_speech = r.speech;
        s.app.live_options.unit_acks = r.acks;
        s.app.local_player = r.local;
        // The unit belongs to player 0 in every row, which is how the rows with another local
        // player show whose race counts.
        if (r.unit_selected)
            s.app.selection = {s.add(0, MARINE)};
        s.app.play_ack();
        EXPECT_EQ(s.heard, r.heard) << r.what;
        EXPECT_TRUE(s.app.played_sounds.empty()) << r.what;
        EXPECT_FALSE(s.app.talk_cue) << r.what;
    }
}

TEST(PlayAck, PicksAYesClipByTheRandomNumber) {
    VoiceScene s;
    s.voices({{"veveda/marine/tmayes00.wav", 441}, {"veveda/marine/tmayes01.wav", 4410}, {"veveda/marine/tmayes02.wav", 0}});
    s.app.selection = {s.add(0, MARINE)};
    // With r = 1 the second of the three Yes clips is chosen. It has 4410 samples, so the talk
    // cue, kept with the unit type, ends 100 ms from now.
    s.nanos = 128;  // r = 1
    s.app.play_ack();
    EXPECT_EQ(s.heard, Strings{"voice 1"});
    ASSERT_TRUE(s.app.talk_cue);
    EXPECT_EQ(s.app.talk_cue->first, MARINE);
    EXPECT_EQ(s.app.talk_cue->second, s.t + std::chrono::milliseconds(100));
    EXPECT_TRUE(s.app.talk_cue_new);
    // A clip without a file falls back to the race answer.
    s.heard.clear();
    // Back to state 0, so that the next number comes from the clock alone: r = 2 picks the third
    // clip, which is in the table but has no file.
    s.app.voice_rng = 0;
    s.nanos = 256;  // r = 2
    s.app.play_ack();
    EXPECT_EQ(s.heard, Strings{"veveda_yes"});
}

// The count runs through four What answers and then one for each Pissed clip, here two, before it
// starts again at 1. The seventh selection is therefore a What with count 1. With one What clip
// the first four answers are all the same.
TEST(PlaySelected, FourWhatsThenThePissedClipsThenWhatAgain) {
    VoiceScene s;
    s.voices({{"veveda/marine/tmawht00.wav", 441}, {"veveda/marine/tmapss00.wav", 882}, {"veveda/marine/tmapss01.wav", 1323}});
    const std::uint32_t id = s.add(0, MARINE);
    const Strings want = {"voice 0", "voice 0", "voice 0", "voice 0", "voice 1", "voice 2", "voice 0", "voice 0"};
    const std::vector<std::uint32_t> counts = {1, 2, 3, 4, 5, 6, 1, 2};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(s.select_after_answer(id), want[i]) << i;
        ASSERT_TRUE(s.app.select_voice);
        EXPECT_EQ(s.app.select_voice->count, counts[i]) << i;
    }
    // Another unit starts its own count.
    const std::uint32_t other = s.add(0, MARINE);
    EXPECT_EQ(s.select_after_answer(other), "voice 0");
    EXPECT_EQ(s.app.select_voice->count, 1u);
    EXPECT_EQ(s.app.select_voice->unit_id, other);
}

// An answer blocks others up to `until`, and the end itself is already free: at 999 ms two
// selections change nothing, not even the count, and at exactly 1000 ms the next one is answered
// with count 2.
TEST(PlaySelected, SelectionsWhileTheAnswerPlaysAreIgnored) {
    VoiceScene s;
    s.voices({{"veveda/marine/tmawht00.wav", 44100}});  // one second
    s.app.selection = {s.add(0, MARINE)};
    s.app.play_selected();
    const SelectVoice first = *s.app.select_voice;
    EXPECT_EQ(first.until, s.t + std::chrono::seconds(1));
    s.advance(std::chrono::milliseconds(999));
    s.app.play_selected();
    s.app.play_selected();
    EXPECT_EQ(s.heard, Strings{"voice 0"});
    EXPECT_EQ(*s.app.select_voice, first);
    s.advance(std::chrono::milliseconds(1));
    s.app.play_selected();
    EXPECT_EQ(s.heard.size(), 2u);
    EXPECT_EQ(s.app.select_voice->count, 2u);
}

// The last What clip is remembered by unit type. Selecting two marines in turn restarts the count
// each time, so no Pissed clip can come up and all 60 answers are What clips.
TEST(PlaySelected, WhatClipsNeverRepeatForAUnitType) {
    VoiceScene s;
    s.voices({{"veveda/marine/tmawht00.wav", 441}, {"veveda/marine/tmawht01.wav", 441}, {"veveda/ghost/tghwht00.wav", 441}});
    const std::uint32_t a = s.add(0, MARINE), b = s.add(0, MARINE), ghost = s.add(0, GHOST);
    std::string previous;
    std::size_t seen_second = 0;
    for (std::uint32_t i = 0; i < 60; ++i) {
        // The product wraps at 32 bits on purpose, which is defined for unsigned numbers and gives
        // widely spread clock values.
        s.nanos = i * 2654435761u;
        // Alternate marines: the guard belongs to the unit type, not the unit.
        const std::string now = s.select_after_answer(i % 2 ? a : b);
        ASSERT_FALSE(now.empty());
        EXPECT_NE(now, previous) << i;
        seen_second += now == "voice 1";
        previous = now;
    }
    // With two clips and no repeats the answers must alternate strictly, so exactly half of the 60
    // are the second clip.
    EXPECT_EQ(seen_second, 30u);
    // A unit type with one clip always plays it.
    for (std::uint32_t i = 0; i < 6; ++i) {
        // The same ghost is selected six times, past the four What answers, and having no Pissed
        // clip it goes on with What. In last_what the clip is number 0 of the ghost's own What
        // clips, though it is entry 2 of the table.
        s.nanos = i * 977u;
        EXPECT_EQ(s.select_after_answer(ghost), "voice 2") << i;
        EXPECT_EQ(s.app.select_voice->last_what, (std::pair<std::uint16_t, std::uint64_t>{GHOST, 0}));
    }
}

TEST(PlaySelected, BuildingSoundsAndSpeechSettings) {
    VoiceScene s;
    s.voices({{"veveda/bldg/tcswht00.wav", 441}, {"veveda/marine/tmawht00.wav", 441}});
    const std::uint32_t depot = s.add(0, DEPOT), marine = s.add(0, MARINE);
    // A silenced building leaves the selection record as it was: unset at first, and later still
    // the marine's. Were it overwritten, a muted click would disturb another unit's count.
    s.app.live_options.building_sounds = false;
    EXPECT_EQ(s.select_after_answer(depot), "");
    EXPECT_FALSE(s.app.select_voice);  // untouched
    EXPECT_EQ(s.select_after_answer(marine), "voice 1");
    const SelectVoice kept = *s.app.select_voice;
    EXPECT_EQ(s.select_after_answer(depot), "");
    EXPECT_EQ(*s.app.select_voice, kept);
    s.app.live_options.building_sounds = true;
    EXPECT_EQ(s.select_after_answer(depot), "voice 0");
    // Speech off mutes the marine in the same way, so the record still names the depot, the last
    // unit that did answer.
    s.app.live_options.unit_speech = false;
    EXPECT_EQ(s.select_after_answer(marine), "");
    EXPECT_EQ(s.app.select_voice->unit_id, depot);
    // The classic setting reaches the bank before each answer.
    s.app.live_options.unit_speech = true;
    s.app.live_options.original_release_campaign = true;
    // The classic file stands for the same table entry but lasts a second, where the ordinary one
    // lasts 10 ms. The end time checked below can thus tell which of the two was played, even
    // though the name "voice 1" is the same.
    vornakel::fixtures::write_file(s.dir.path() / "voices/sd/veveda/marine/tmawht00.wav",
                                   vornakel::fixtures::wav::tone({}, 44100, 8));
    EXPECT_EQ(s.select_after_answer(marine), "voice 1");
    EXPECT_TRUE(s.app.voices.classic);
    EXPECT_EQ(s.app.select_voice->until, s.t);  // the one-second classic clip has just ended
}

// A scene with a trigger system, scenario strings and the current map in the map list.
struct CueScene : VoiceScene {
    // The map file itself is not written. What counts is its name, since the map's sounds are
    // looked up in the folder "m/wav" beside it.
    fs::path map = dir.path() / "maps" / "m.chk";

    explicit CueScene(Strings strings) {
        app.world.triggers.emplace();
        app.scenario.strings = std::move(strings);
        app.maps.push_back(MapEntry{map, "m", std::nullopt, 2});
        app.map_index = 0;
    }
    // Looked up again on each call, because a test may replace or reset the trigger system, and a
    // reference kept from before would then dangle.
    vornakel::TriggerSystem& triggers() { return *app.world.triggers; }
    // String numbers start at 1, so text(1) shows the first string. A time of 0 ms means that the
    // length of the text decides how long it shows.
    void text(std::uint32_t string, std::uint32_t ms = 0, bool always = false, std::uint32_t player = 0) {
        triggers().cues.push_back({TriggerCue::Text{always, string, ms, player}});
    }
    // The string here is the name of a sound file, numbered from 1 like the texts; the cue is
    // heard just by the player it names.
    void sound(std::uint32_t string, std::uint32_t player = 0) {
        triggers().cues.push_back({TriggerCue::Sound{string, player}});
    }
    void map_sound(const std::string& file, vornakel::Bytes bytes) {
        vornakel::fixtures::write_file(dir.path() / "maps/m/wav" / file, bytes);
    }
    std::vector<std::uint64_t> expiries() const {
        std::vector<std::uint64_t> out;
        for (const auto& l : app.transmissions.lines)
            out.push_back(l.expires);
        return out;
    }
};

// Unless the cue gives a time, a text shows 62 ms a character and at least 4000 ms. At clock 5000,
// 100 characters end at 11200, while 10 characters would need 620 ms and so end at 9000. Lines
// split from one text share its end.
TEST(TriggerCues, TextDurationsFilterAndLineCounts) {
    CueScene s({std::string(100, 'a'), std::string(10, 'b'), "oh shit\r\n\r\n  second", "x"});
    s.advance(std::chrono::seconds(5));  // the log's clock reads 5000
    s.text(1);
    s.text(2);
    s.text(1, 9000);
    s.text(3);
    s.text(4, 0, false, 1);  // another player's
    // Numbers 0 and 99 lie outside the four strings, so neither adds a line.
    s.text(0);
    s.text(99);
    const CueResult r = s.app.follow_trigger_cues();
    EXPECT_EQ(r.lines, 5u);  // 1 + 1 + 1 + 2
    EXPECT_TRUE(r.played.empty());
    EXPECT_EQ(s.expiries(), (std::vector<std::uint64_t>{11200, 9000, 14000, 9000, 9000, 9000}));
    // Six lines are stored though five were counted: the blank line inside the third string is
    // kept in the log but left out of the result.
    ASSERT_EQ(s.app.transmissions.lines.size(), 6u);
    EXPECT_EQ(s.app.transmissions.lines[3].text, "oh ****");
    EXPECT_EQ(s.app.transmissions.lines[5].text, "  second");
    // Nothing new: nothing happens again.
    EXPECT_EQ(s.app.follow_trigger_cues().lines, 0u);
    EXPECT_EQ(s.app.transmissions.lines.size(), 6u);
    // Without the filter the text stays as written.
    s.app.live_options.game_language_filter = false;
    s.text(3);
    s.app.follow_trigger_cues();
    EXPECT_EQ(s.app.transmissions.lines[s.app.transmissions.lines.size() - 3].text, "oh shit");
}

// With subtitles off a text needs its always flag to appear; giving it a time, as the second
// string has, is not enough. Sound cues don't depend on this setting.
TEST(TriggerCues, SubtitlesOffStillPlaySoundsAndAlwaysShownTexts) {
    CueScene s({"beep.wav", "said", "always"});
    s.map_sound("beep.wav", vornakel::fixtures::wav::tone({}, 441, 8));
    s.app.live_options.subtitles = false;
    s.sound(1);
    s.text(2, 9000);
    s.text(3, 0, true);
    const CueResult r = s.app.follow_trigger_cues();
    EXPECT_EQ(r.played, std::vector<fs::path>{s.dir.path() / "maps/m/wav/beep.wav"});
    EXPECT_EQ(r.lines, 1u);
    ASSERT_EQ(s.app.transmissions.lines.size(), 1u);
    EXPECT_EQ(s.app.transmissions.lines[0].text, "always");
}

TEST(TriggerCues, MapSoundsByPreferenceAndEveryFailureSilent) {
    // The first name has a folder, a backslash and capitals, yet it must find "beep.wav". The
    // others name no file, nothing at all, a file that does not decode, and a name far too long
    // for a file system and not valid UTF-8.
    CueScene s({"Sound\\Beep.WAV", "none.wav", "", "junk", std::string(65536, 'z') + "\xFF\xC3"});
    s.map_sound("beep.wav", vornakel::fixtures::wav::tone({}, 441, 8));
    s.map_sound("beep.ogg", {'O', 'g', 'g', 'S', 0});  // not a stream that decodes
    s.map_sound("junk.ogg", {1, 2, 3});
    const fs::path wav = s.dir.path() / "maps/m/wav/beep.wav";
    for (std::uint32_t n : {1u, 2u, 3u, 4u, 5u, 6u, 0u})
        s.sound(n);
    s.sound(1, 1);  // another player's
    EXPECT_TRUE(s.app.follow_trigger_cues().played.empty());  // the ".ogg" first, and it does not decode
    // This setting turns the order round, so the ".wav" is tried first. Before, the broken ".ogg"
    // ended the search: a failed decode does not go on to the other file.
    s.app.live_options.original_voice_overs = true;
    s.sound(1);
    EXPECT_EQ(s.app.follow_trigger_cues().played, std::vector<fs::path>{wav});
    // Just one name has been heard in the whole test, so the failed sounds never reached the
    // probe.
    EXPECT_EQ(s.heard, Strings{wav.string()});
    // Without a map list entry for the current map, silence.
    s.app.map_index = 3;
    s.sound(1);
    EXPECT_TRUE(s.app.follow_trigger_cues().played.empty());
}

TEST(TriggerCues, BadTextsDoNotBreakTheLog) {
    // 65536 letters and four bytes that are not valid UTF-8 make 65540. The text must be stored
    // byte for byte, and each byte counts as a character for the time shown.
    const std::string long_line = std::string(65536, 'w') + "\xC3\x28\xFF\xFE";
    CueScene s({long_line, "\xF0\x9F\x98", "ok\r\n" + std::string(40000, ' ') + "\x01\r\nend"});
    s.text(1);
    s.text(2);
    s.text(3);
    const CueResult r = s.app.follow_trigger_cues();
    // The texts give 1, 1 and 2 counted lines. The middle line of the third, blanks and a control
    // character, is stored as an empty line and not counted, which makes five in the log.
    EXPECT_EQ(r.lines, 4u);
    ASSERT_EQ(s.app.transmissions.lines.size(), 5u);
    EXPECT_EQ(s.app.transmissions.lines[0].text, long_line);
    // 62 ms a character: the long line shows for about 68 minutes.
    EXPECT_EQ(s.app.transmissions.lines[0].expires, 62u * 65540);
    EXPECT_EQ(s.app.transmissions.lines[3].text, "");
}

// The camera goes to the middle of the location less half the view, then is kept on the map.
// Location 2 has its middle at (210, 320), so a 320 x 200 view goes to (50, 220). Just the last
// entry for the local player is looked at, and an unusable one does not give way to an older one.
TEST(TriggerCues, OnlyTheNewestViewEntryCounts) {
    CueScene s({});
    auto& t = s.triggers();
    // 16 x 16 tiles: 512 pixels each way; the view is 320 x 200.
    t.locations = {{100, 100, 140, 160}, {200, 300, 220, 340}, {480, 480, 512, 512}, {0, 0, 0, 0}};
    // Location 64 exists too (the whole map), but never moves the view.
    t.locations.resize(64, {256, 256, 256, 256});
    const struct {
        const char* what;
        std::vector<TriggerPlace> entries;
        std::pair<std::int32_t, std::int32_t> view;
        std::pair<std::int32_t, std::int32_t> camera;
    } rows[] = {
        {"the newer of two", {{0, 1}, {0, 2}}, {320, 200}, {50, 220}},
        {"another player's newer entry", {{0, 1}, {1, 2}}, {320, 200}, {0, 30}},
        {"a newest entry at 64 blocks the older", {{0, 2}, {0, 64}}, {320, 200}, {7, 7}},
        {"location 0", {{0, 2}, {0, 0}}, {320, 200}, {7, 7}},
        {"a location past the list", {{0, 2}, {0, 65}}, {320, 200}, {7, 7}},
        {"location 63 of the list", {{0, 63}}, {320, 200}, {96, 156}},
        {"clamped at the right and bottom edges", {{0, 3}}, {320, 200}, {192, 312}},
        {"a map narrower than the view", {{0, 3}}, {640, 200}, {0, 312}},
        {"clamped at the top left", {{0, 4}}, {320, 200}, {0, 0}},
    };
    for (const auto& r : rows) {
        // No row expects (7, 7) as a centred view, so finding it afterwards means that the camera
        // was not moved.
        s.app.camera = {7, 7};
        s.app.view_size = r.view;
        // Entries are added and none is removed, so each row also shows that those of earlier rows
        // are passed over.
        t.view_centers.insert(t.view_centers.end(), r.entries.begin(), r.entries.end());
        s.app.follow_trigger_cues();
        EXPECT_EQ(s.app.camera, r.camera) << r.what;
        // Handled entries are not used again.
        s.app.camera = {7, 7};
        s.app.follow_trigger_cues();
        EXPECT_EQ(s.app.camera, (std::pair{7, 7})) << r.what;
    }
}

// The App remembers how far it has read each queue. Queues that shrink within a match are treated
// differently, and a new match generation resets both positions and empties the log.
TEST(TriggerCues, ANewMatchReadsItsQueuesFromTheStart) {
    CueScene s({"first", "second", "third"});
    s.triggers().locations = {{100, 100, 140, 160}};
    s.text(1);
    s.text(2);
    s.text(3);
    s.triggers().view_centers = {{0, 1}, {0, 1}};
    s.app.follow_trigger_cues();
    ASSERT_EQ(s.app.transmissions.lines.size(), 3u);

    // The same match with queues found shorter: messages again from the start, view entries
    // passed over.
    s.triggers().cues.erase(s.triggers().cues.begin() + 1, s.triggers().cues.end());
    // One view entry is left after two were read. It must not move the camera again, whereas the
    // one message left is shown a second time.
    s.triggers().view_centers.resize(1);
    s.app.camera = {7, 7};
    s.app.follow_trigger_cues();
    EXPECT_EQ(s.app.transmissions.lines.back().text, "first");
    EXPECT_EQ(s.app.transmissions.lines.size(), 4u);
    EXPECT_EQ(s.app.camera, (std::pair{7, 7}));

    // A second map: the old lines go and its first cue and view entry count.
    s.app.world.triggers.emplace();
    s.triggers().locations = {{100, 100, 140, 160}};
    s.text(2);
    s.triggers().view_centers = {{0, 1}};
    // This step is what marks the new match. The new queues hold one entry each, just as many as
    // were already read, so their sizes alone would not show that anything is new.
    ++s.app.match_generation;
    s.app.follow_trigger_cues();
    ASSERT_EQ(s.app.transmissions.lines.size(), 1u);
    EXPECT_EQ(s.app.transmissions.lines[0].text, "second");
    EXPECT_EQ(s.app.camera, (std::pair{0, 30}));
    // A World without triggers: nothing, no failure.
    s.app.world.triggers.reset();
    EXPECT_EQ(s.app.follow_trigger_cues().lines, 0u);
}

}  // namespace
}  // namespace qm_view
