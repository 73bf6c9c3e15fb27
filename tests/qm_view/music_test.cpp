// The App's music on a hand-driven clock with real Ogg tracks in a music folder: what reaches a
// fake audio sink, which files the main thread reads, the rotation's prefetch workers, the result
// tracks and the announcer's game-start line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/ogg.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav.hpp"
#include "fixtures/world_builder.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
namespace sim = vornakel::sim;
namespace fixtures = vornakel::fixtures;
using vornakel::AudioMessage;
using vornakel::SharedSamples;

// Out of line: g++ 12 inlining the channel's pop into the loop below warns of a moved-from
// vector it cannot follow.
[[gnu::noinline]] std::optional<AudioMessage> next_message(const vornakel::Receiver<AudioMessage>& r) {
    // An empty result means that nothing is queued, which is what ends the loop in Rig::sent.
    return r.try_recv();
}

// A match App whose audio goes to a channel the test reads and whose clock the test moves.
struct Rig {
    // Members are destroyed in reverse order, so the App goes before the channel and the folder it
    // uses.
    fixtures::TempDir dir;
    std::pair<vornakel::Sender<AudioMessage>, vornakel::Receiver<AudioMessage>> sink =
        vornakel::make_channel<AudioMessage>();
    App app;
    // Starting 1000 hours past the epoch keeps a default time point from looking like the present.
    Clock::time_point t = Clock::time_point{} + 1000h;
    std::map<std::string, vornakel::Samples> written;  // the decoded form of each track file
    std::vector<vornakel::Samples> lines;              // the effects sent

    // `local` is an index into `races`; the default makes the local player Veveda.
    explicit Rig(std::vector<sim::Race> races = {sim::Race::Veveda, sim::Race::Vare}, std::uint32_t local = 0)
        : app(fixtures::WorldBuilder(fixtures::GameDataBuilder().build()).size(8, 8).players(std::move(races)).build()) {
        // PREFETCH outlives a single App, so an entry left by another test could satisfy a check
        // here. It is emptied at both ends of a rig's life.
        PREFETCH.clear();
        app.audio = vornakel::AudioPlayer::over(sink.first);
        app.music = vornakel::MusicBank(dir.path() / "music");
        app.voices = vornakel::VoiceBank(dir.path() / "voices", vornakel::SfxTable{});
        app.local_player = local;
        // The lambda holds this rig's address, so a Rig must stay where it was built. Moving `t`
        // is all it takes to move the App's clock.
        app.clock_source = [this] { return t; };
        app.menu_shown = false;
        app.paused = true;  // the rotation runs before the steps; no simulation is needed
        // Both times start at the present, so the first frame sees only the time the test adds.
        app.last_step_time = app.music_started = t;
    }
    // The body runs before the members are destroyed, so the prefetches are dropped while the
    // music folder still exists.
    ~Rig() { PREFETCH.clear(); }

    // Writes a track of its own pitch and keeps what it decodes to.
    void track(const std::string& name, std::size_t frames = 4410) {
        // The pitch rises with each file, 200 Hz, then 237, then 274, so no two tracks decode to
        // the same samples. Rig::note depends on that to name a track.
        const double hz = 200.0 + 37.0 * static_cast<double>(written.size());
        const vornakel::Bytes bytes = fixtures::ogg::tone({1, 44100}, frames, hz);
        dir.write("music/" + name + ".ogg", bytes);
        written[name] = *vornakel::audio::decode_ogg(bytes);
    }
    // The clock moves before the update, so the App sees the time after `dt`. This lets a test
    // land exactly on a deadline.
    void frame(Clock::duration dt) {
        t += dt;
        app.update();
    }
    // The tracks sent to the audio thread since the last call, by the name of the file they came
    // from; the effects go to `lines`.
    std::vector<std::string> sent() {
        // Empties the channel, so a second call reports only what came later. The names start
        // afresh each time, but `lines` keeps growing.
        std::vector<std::string> names;
        for (;;) {
            const std::optional<AudioMessage> m = next_message(sink.second);
            if (!m) break;
            note(*m, names);
        }
        return names;
    }
    // Finds the name by comparing samples, not by what the App believes it plays. A track that
    // matches no written file, or that is absent, is reported as "?" and fails the comparison with
    // the expected names. Messages of other kinds are dropped.
    void note(const AudioMessage& m, std::vector<std::string>& names) {
        if (const auto* music = std::get_if<AudioMessage::Music>(&m.kind)) {
            std::string name = "?";
            for (const auto& [n, samples] : written)
                if (music->track && *music->track == samples) name = n;
            names.push_back(name);
        } else if (const auto* play = std::get_if<AudioMessage::Play>(&m.kind)) {
            lines.push_back(play->samples);
        }
    }
    // Counts the calls the App recorded since it was built; the count never goes back, so tests
    // compare it with an earlier value.
    std::size_t prefetches() const {
        return static_cast<std::size_t>(std::count_if(app.stub_calls.begin(), app.stub_calls.end(), [](const std::string& c) {
            return c.starts_with("prefetch_music ");
        }));
    }
};

using Names = std::vector<std::string>;

// A request is compared with the last name asked for, not with what is sounding. That is why a
// repeated title is ignored at first, but sent again once a failed request has come between.
TEST(MusicPlay, AskingTwiceForATrackSendsItOnce) {
    Rig rig;
    rig.track("title");
    rig.app.play_music("title");
    rig.t += 5s;
    rig.app.play_music("title");
    EXPECT_EQ(rig.sent(), Names{"title"});
    EXPECT_EQ(rig.app.current_music, "title");
    // The start time is still that of the first request, so the repeated one did not restart the
    // track.
    EXPECT_EQ(rig.app.music_started, rig.t - 5s);
    EXPECT_EQ(rig.app.music.file_reads, 1u);

    // A track that does not load is the one asked for, but the title plays on.
    rig.t += 5s;
    rig.app.play_music("credits");
    EXPECT_EQ(rig.sent(), Names{});
    EXPECT_EQ(rig.app.current_music, "credits");
    // The failed request leaves the start time alone: the title began two steps of 5 s ago.
    EXPECT_EQ(rig.app.music_started, rig.t - 10s);
    // The absence of "credits" is remembered, so asking again reads nothing. The title then comes
    // from the bank, which leaves two reads in all.
    rig.app.play_music("credits");
    rig.app.play_music("title");
    EXPECT_EQ(rig.sent(), Names{"title"});
    EXPECT_EQ(rig.app.music_started, rig.t);
    EXPECT_EQ(rig.app.music.file_reads, 2u) << "each name was read once";
}

// Holds the worker at a gate so that play_music has to wait for it, then checks that the track
// came from the worker and was not stored in the bank.
TEST(MusicPlay, APrefetchIsWaitedForAndTakenNotKept) {
    Rig rig;
    rig.track("vare3", 44100);
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    // The counter is shared with the loader, so a worker that is still running when the test ends
    // does not touch a dead local.
    const auto loads = std::make_shared<std::atomic<int>>(0);
    rig.app.music_loader = [open, loads](const std::filesystem::path& file) {
        ++*loads;
        open.wait();
        return vornakel::MusicBank::load(file);
    };
    rig.app.prefetch_music("vare3");
    // The name is already in PREFETCH, so this call starts no second worker.
    rig.app.prefetch_music("vare3");
    rig.app.prefetch_music("vare4");  // never asked for
    EXPECT_TRUE(PREFETCH.contains("vare3"));
    EXPECT_EQ(rig.prefetches(), 2u) << "one worker per name";

    std::atomic<bool> released{false};
    // A second thread has to open the gate, since the main one is blocked in play_music. The flag
    // is set before the gate opens, so a play_music that really waited cannot return with it still
    // false.
    std::thread opener([&] {
        std::this_thread::sleep_for(50ms);
        released = true;
        gate.set_value();
    });
    rig.app.play_music("vare3");
    EXPECT_TRUE(released) << "play_music returned before the worker had its track";
    opener.join();
    EXPECT_EQ(rig.sent(), Names{"vare3"});
    // The loader's own read is not counted in file_reads, which leaves the counter to the bank's
    // reads.
    EXPECT_EQ(rig.app.music.file_reads, 0u) << "the main thread read no file";
    // Taking the track removes its entry, while the prefetch nobody asked for stays.
    EXPECT_FALSE(PREFETCH.contains("vare3"));
    EXPECT_FALSE(rig.app.music.tracks.contains("vare3"));
    EXPECT_TRUE(PREFETCH.contains("vare4"));
    EXPECT_EQ(*loads, 2);
}

// An exception in the loader must still produce a message, or a play_music waiting for that worker
// would never return.
TEST(MusicPlay, AThrowingWorkerSendsAnAbsentTrackAndTheMainThreadReadsIt) {
    Rig rig;
    rig.track("veveda2");
    rig.app.music_loader = [](const std::filesystem::path&) -> std::optional<SharedSamples> {
        throw std::runtime_error("decoder gave up");
    };
    rig.app.prefetch_music("veveda2");
    ASSERT_TRUE(PREFETCH.contains("veveda2"));
    // The outer optional is empty if nothing came within 10 s; the inner one is empty if the
    // worker reported an absent track. Receiving uses up the message, so the second half needs
    // another name.
    const std::optional<std::optional<SharedSamples>> got = PREFETCH.at("veveda2").recv_for(10s);
    ASSERT_TRUE(got.has_value()) << "the worker sent something";
    EXPECT_FALSE(got->has_value());

    rig.app.prefetch_music("veveda3");
    // The loader throws whether or not the file exists, so only the main thread's own read can
    // deliver this track.
    rig.track("veveda3");
    rig.app.play_music("veveda3");
    EXPECT_EQ(rig.sent(), Names{"veveda3"});
    EXPECT_EQ(rig.app.music.file_reads, 1u);
}

// Runs each kind of bad file twice, once read by the bank alone and once after a worker has tried
// it. The outcome must be the same.
TEST(MusicPlay, BadTrackFilesAreAbsentThroughTheWorkerAndTheBank) {
    const vornakel::Bytes whole = fixtures::ogg::tone({1, 44100}, 44100);
    struct Case {
        std::string name;
        std::optional<vornakel::Bytes> bytes;  // none: a folder, or a FIFO when `fifo`
        bool fifo = false;
    };
    const std::vector<Case> cases = {
        {"truncated", vornakel::Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2))},
        {"not Ogg", fixtures::wav::tone({1, 1, 44100, 16}, 4410, 50)},
        {"empty", vornakel::Bytes{}},
        {"folder", std::nullopt},
        {"fifo", std::nullopt, true},
    };
    for (const Case& c : cases) {
        for (const bool prefetched : {false, true}) {
            Rig rig;
            rig.track("trdyroom");
            // Puts one good track on the sink first, so the check below also shows that the bad
            // one did not replace it.
            rig.app.start_mission_music();
            const std::filesystem::path file = rig.dir.path() / "music" / "veveda1.ogg";
            // The music folder already exists because rig.track wrote into it, which mkfifo needs.
            // Opening a FIFO that has no writer normally blocks, so a loader that simply opened
            // the file would hang here.
            if (c.bytes)
                rig.dir.write("music/veveda1.ogg", *c.bytes);
            else if (c.fifo)
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            else
                std::filesystem::create_directories(file);
            if (prefetched) rig.app.prefetch_music("veveda1");
            rig.app.play_music("veveda1");
            EXPECT_EQ(rig.sent(), Names{"trdyroom"}) << c.name;
            EXPECT_EQ(rig.app.current_music, "veveda1") << c.name;
            // The name is in the bank with no value, which is how a failure is remembered.
            ASSERT_TRUE(rig.app.music.tracks.contains("veveda1")) << c.name;
            EXPECT_FALSE(rig.app.music.tracks.at("veveda1").has_value()) << c.name;
        }
    }
}

// Follows five turns to the nanosecond and shows that each one uses the decode prepared in the
// frame after the previous turn.
TEST(MusicRotation, ReadyRoomThenEachTrackFromItsPrefetch) {
    Rig rig;
    for (const char* n : {"trdyroom", "veveda1", "veveda2", "veveda3", "veveda4"}) rig.track(n);
    rig.app.music_track = 3;  // where the last mission left it
    rig.app.start_mission_music();
    EXPECT_EQ(rig.sent(), Names{"trdyroom"});
    EXPECT_EQ(rig.app.music_track, 0);
    // Starting the mission prefetches nothing; the next update does.
    EXPECT_TRUE(PREFETCH.empty());
    rig.frame(16ms);
    EXPECT_TRUE(PREFETCH.contains("veveda1")) << "the next frame starts the next track's decode";
    const std::uint64_t reads = rig.app.music.file_reads;  // the ready-room track's own

    // The 32 s run from the start of the ready-room music, one 16 ms frame before the present.
    Clock::time_point started = rig.t - 16ms;
    for (const int n : {1, 2, 3, 4, 1}) {
        while (rig.t + 1s < started + 32s) rig.frame(1s);
        // The loop stops less than a second before the deadline and this step goes to 1 ns before
        // it. In the first round the clock stands at 31.016 s, so the step is 984 ms less 1 ns.
        rig.frame(started + 32s - 1ns - rig.t);
        EXPECT_EQ(rig.sent(), Names{}) << n << ": still 1 ns short of 32 s";
        rig.frame(1ns);
        EXPECT_EQ(rig.sent(), Names{fmt::format("veveda{}", n)}) << n;
        EXPECT_EQ(rig.app.music_track, n);
        EXPECT_EQ(rig.app.music_started, rig.t);
        EXPECT_EQ(rig.app.music.file_reads, reads) << n << ": no file read on the main thread";
        started = rig.t;
        rig.frame(16ms);
        // The remainder wraps the numbers: after 1 comes 2, and after 4 comes 1 again.
        EXPECT_TRUE(PREFETCH.contains(fmt::format("veveda{}", n % 4 + 1))) << n;
    }
    // The names asked for are 1, 2, 3, 4, 1 and 2: one in the first frame and one after each of
    // the five turns.
    EXPECT_EQ(rig.prefetches(), 6u) << "one decode per turn, the first track's twice";
}

TEST(MusicRotation, TrackNamesFollowTheLocalRace) {
    struct Case {
        std::vector<sim::Race> races;
        std::uint32_t local;
        std::string_view ready, first, victory, defeat;
    };
    // The third row shows that the local player's race counts and not the first player's. In the
    // last one index 7 is beyond the two players, and the Veveda names are used.
    const Case cases[] = {
        {{sim::Race::Vare, sim::Race::Veveda}, 0, "zrdyroom", "vare1", "zvict", "zdefeat"},
        {{sim::Race::Veveda, sim::Race::Vedadod}, 1, "prdyroom", "vedadod1", "pvict", "pdefeat"},
        {{sim::Race::Vare, sim::Race::Veveda}, 1, "trdyroom", "veveda1", "tvict", "tdefeat"},
        {{sim::Race::Vare, sim::Race::Vedadod}, 7, "trdyroom", "veveda1", "tvict", "tdefeat"},
    };
    for (const Case& c : cases) {
        Rig rig(c.races, c.local);
        // Only the ready-room track exists. The other names still become current, because
        // current_music records what was asked for.
        rig.track(std::string(c.ready));
        rig.app.start_mission_music();
        EXPECT_EQ(rig.app.current_music, c.ready) << c.local;
        rig.frame(1s);
        EXPECT_TRUE(PREFETCH.contains(c.first)) << c.local;
        // 1 s + 31 s reaches the 32 s at which the first race track is due.
        rig.frame(31s);
        EXPECT_EQ(rig.app.current_music, c.first) << c.local;
        rig.app.play_result_music(true);
        EXPECT_EQ(rig.app.current_music, c.victory) << c.local;
        rig.app.play_result_music(false);
        EXPECT_EQ(rig.app.current_music, c.defeat) << c.local;
    }
}

TEST(MusicRotation, AFailedPrefetchIsReadWhenDueAndASecondFailureIsCached) {
    Rig rig;
    for (const char* n : {"trdyroom", "veveda1"}) rig.track(n);
    // This loader never succeeds, so every track that plays here was read by the main thread.
    rig.app.music_loader = [](const std::filesystem::path&) { return std::optional<SharedSamples>{}; };
    rig.app.start_mission_music();
    rig.frame(16ms);
    ASSERT_TRUE(PREFETCH.contains("veveda1"));
    rig.frame(32s);
    EXPECT_EQ(rig.sent(), (Names{"trdyroom", "veveda1"})) << "read on the main thread after the failed prefetch";
    EXPECT_EQ(rig.app.music.file_reads, 2u);

    // veveda2 to 4 are missing: each fails once on the main thread, one a frame.
    rig.frame(16ms);
    // A failed track does not restart the 32 s, so the rotation is still overdue in the next frame
    // and moves on. veveda2 is asked for here, then 3 and 4 in the two short frames.
    rig.frame(32s);
    EXPECT_EQ(rig.app.current_music, "veveda2");
    rig.frame(16ms);
    rig.frame(16ms);
    EXPECT_EQ(rig.app.current_music, "veveda4");
    // The five reads are the ready room and the four race tracks, one each.
    EXPECT_EQ(rig.app.music.file_reads, 5u);
    // veveda1 comes from the bank now; the next failures are the cached ones.
    rig.frame(16ms);
    EXPECT_EQ(rig.sent(), Names{"veveda1"});
    rig.frame(16ms);
    ASSERT_TRUE(PREFETCH.contains("veveda2"));
    rig.track("veveda2");  // too late: the absence is cached
    // The worker fails again and the bank already holds the absence, so the new file is not
    // opened.
    rig.frame(32s);
    EXPECT_EQ(rig.app.current_music, "veveda2");
    EXPECT_EQ(rig.sent(), Names{});
    EXPECT_EQ(rig.app.music.file_reads, 5u);
}

// With no track to restart the 32 s, each frame after the first turn is overdue and asks for the
// next name. This must cost neither file reads nor workers.
TEST(MusicRotation, WithEveryRaceTrackMissingTheReadyRoomPlaysOn) {
    Rig rig;
    rig.track("trdyroom");
    rig.app.start_mission_music();
    rig.frame(16ms);
    rig.frame(32s);
    EXPECT_EQ(rig.app.current_music, "veveda1");
    for (const char* n : {"veveda2", "veveda3", "veveda4"}) {
        rig.frame(16ms);
        EXPECT_EQ(rig.app.current_music, n);
    }
    const std::uint64_t reads = rig.app.music.file_reads;
    EXPECT_EQ(reads, 5u);
    const std::size_t prefetches = rig.prefetches();
    // The files now exist, so a single new read would make a track play and break the last check.
    for (const char* n : {"veveda1", "veveda2", "veveda3", "veveda4"}) rig.track(n);
    // Three rounds of four frames go through each remembered failure three times.
    for (int round = 0; round < 3; ++round)
        for (const int n : {1, 2, 3, 4}) {
            rig.frame(16ms);
            EXPECT_EQ(rig.app.current_music, fmt::format("veveda{}", n));
        }
    EXPECT_EQ(rig.app.music.file_reads, reads) << "no file access after the first failures";
    EXPECT_EQ(rig.prefetches(), prefetches);
    EXPECT_EQ(rig.sent(), Names{"trdyroom"}) << "the ready-room music was never replaced";
}

// A result track must end the rotation whichever way it is started, and start_mission_music must
// bring the rotation back.
TEST(MusicResults, TheResultTrackStaysUntilTheNextMission) {
    enum class End { Win, Loss, GiveUp };
    for (const End end : {End::Win, End::Loss, End::GiveUp}) {
        Rig rig;
        for (const char* n : {"trdyroom", "veveda1", "tvict", "tdefeat"}) rig.track(n);
        rig.app.start_mission_music();
        rig.frame(16ms);
        rig.frame(32s);
        ASSERT_EQ(rig.sent(), (Names{"trdyroom", "veveda1"}));
        const std::size_t prefetches = rig.prefetches();
        if (end == End::GiveUp) {
            rig.app.play_result_music(false);  // what the game menu's give-up does
        } else {
            // The local player is index 0: defeating player 1 is a win and defeating player 0 a
            // loss.
            rig.app.world.players[end == End::Win ? 1 : 0].defeated = true;
            rig.app.check_game_result();
        }
        const std::string result = end == End::Win ? "tvict" : "tdefeat";
        EXPECT_EQ(rig.sent(), Names{result});
        // The ready-room music has 0 here too, so it is the long wait below that shows the
        // rotation has stopped.
        EXPECT_EQ(rig.app.music_track, 0);
        // 200 s would be enough for six turns of 32 s.
        for (int i = 0; i < 10; ++i) rig.frame(20s);
        EXPECT_EQ(rig.app.current_music, result);
        EXPECT_EQ(rig.sent(), Names{});
        EXPECT_EQ(rig.prefetches(), prefetches) << "the rotation leaves a result track alone";

        // The next mission starts over.
        rig.app.start_mission_music();
        rig.frame(16ms);
        rig.frame(32s);
        EXPECT_EQ(rig.sent(), (Names{"trdyroom", "veveda1"}));
        EXPECT_EQ(rig.app.music_track, 1);
    }
}

// The music's clock runs on during the briefing but no turn is taken. After 40 s the first game
// frame is already overdue, so it switches at once, with no frame in between to prefetch the
// track.
TEST(MusicRotation, AfterALongBriefingTheFirstGameFrameSwitchesToTrackOne) {
    Rig rig;
    for (const char* n : {"trdyroom", "veveda1"}) rig.track(n);
    rig.app.briefing_shown = true;
    rig.app.start_mission_music();  // as the map load does, before its briefing
    for (int i = 0; i < 40; ++i) rig.frame(1s);
    EXPECT_TRUE(PREFETCH.empty()) << "no prefetch while the briefing is shown";
    EXPECT_EQ(rig.sent(), Names{"trdyroom"});
    const std::uint64_t reads = rig.app.music.file_reads;
    rig.app.briefing_shown = false;
    rig.frame(16ms);
    EXPECT_EQ(rig.sent(), Names{"veveda1"});
    EXPECT_EQ(rig.app.music.file_reads, reads + 1) << "decoded on the main thread";
}

// The numbered files are tried in order and then the plain name; the first that parses is sent and
// the rest are ignored.
TEST(MissionStart, TheAnnouncerPacksFirstValidGameStartLine) {
    namespace wav = fixtures::wav;
    // Twelve bytes with the right RIFF and WAVE marks but no chunks, so the header alone must not
    // be enough.
    const vornakel::Bytes bad = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // The three sounds differ in format and length, so the samples sent show which file was
    // chosen.
    const vornakel::Bytes one = wav::tone({1, 1, 22050, 16}, 2000, 40);
    const vornakel::Bytes two = wav::tone({1, 2, 44100, 8}, 3000, 60);
    const vornakel::Bytes three = wav::tone({1, 1, 11025, 16}, 500, 20);
    // `line` is the file expected to be heard, or nothing for silence, and `pack` is the folder
    // the files are written to.
    struct Case {
        std::string name;
        std::uint8_t announcer;
        std::map<std::string, vornakel::Bytes> files;  // below the pack's folder
        std::optional<vornakel::Bytes> line;
        std::string pack = "Sorvat";
    };
    // The last two rows have a good file on disk and must still be silent, because 0 and 6 choose
    // no pack.
    const std::vector<Case> cases = {
        {"an invalid first file is passed over", 3, {{"gamestart_1.wav", bad}, {"gamestart_2.wav", two}, {"gamestart_3.wav", three}}, two},
        {"the first valid one only", 3, {{"gamestart_1.wav", one}, {"gamestart_2.wav", two}}, one},
        {"the plain name comes last", 3, {{"gamestart.wav", one}, {"gamestart_3.wav", three}}, three},
        {"the plain name alone", 3, {{"gamestart.wav", one}}, one},
        {"none valid", 3, {{"gamestart_1.wav", bad}, {"gamestart.wav", {}}}, std::nullopt},
        {"pack 1", 1, {{"gamestart_2.wav", two}}, two, "Tovrin"},
        {"pack 5", 5, {{"gamestart_3.wav", three}}, three, "suri"},
        {"no pack chosen", 0, {{"gamestart_1.wav", one}}, std::nullopt},
        {"no pack 6", 6, {{"gamestart_1.wav", one}}, std::nullopt},
    };
    for (const Case& c : cases) {
        Rig rig({sim::Race::Vedadod, sim::Race::Vare});
        rig.track("prdyroom");
        rig.app.voices.announcer = c.announcer;
        for (const auto& [file, bytes] : c.files) rig.dir.write("voices/qml/announcers/" + c.pack + "/" + file, bytes);
        rig.app.start_mission_music();
        // This call also fills rig.lines, so it has to come before the checks on them.
        EXPECT_EQ(rig.sent(), Names{"prdyroom"}) << c.name;
        if (!c.line) {
            EXPECT_TRUE(rig.lines.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(rig.lines.size(), 1u) << c.name;
        // The expected samples go through the same conversion to mono at 44.1 kHz, which is why
        // files of other rates and channel counts can be compared.
        EXPECT_EQ(rig.lines[0], vornakel::Wav::parse(*c.line)->to_mono_44k()) << c.name;
        EXPECT_TRUE(rig.app.voices.clips.empty()) << c.name << ": the line is not a cached voice";
    }
}

}  // namespace
}  // namespace qm_view
