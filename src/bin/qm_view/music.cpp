// The App's music: which track plays, the tracks decoded ahead on workers, the result tracks and
// the announcer's line at the start of a mission.
#include <fmt/format.h>

#include <array>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "app.hpp"
#include "core/files.hpp"
#include "voice.hpp"

namespace qm_view {

namespace {

using vornakel::SharedSamples;

// The tried files of an announcer pack's game-start line, in order.
constexpr std::array<std::string_view, 4> GAME_START_FILES = {"gamestart_1.wav", "gamestart_2.wav",
                                                              "gamestart_3.wav", "gamestart.wav"};

char race_letter(std::optional<vornakel::sim::Race> race) {
    if (race == vornakel::sim::Race::Vare) return 'z';
    if (race == vornakel::sim::Race::Vedadod) return 'p';
    return 't';
}

}  // namespace

void App::play_music(std::string_view track, std::optional<Clock::time_point> at) {
    if (track == current_music) return;
    std::optional<SharedSamples> samples;
    if (const auto it = PREFETCH.find(track); it != PREFETCH.end()) {
        const MusicPrefetch pending = std::move(it->second);
        PREFETCH.erase(it);
        // Waits for a worker still decoding; one that ended without a track leaves nothing.
        if (std::optional<std::optional<SharedSamples>> sent = pending.recv()) samples = std::move(*sent);
    }
    // A prefetched track is not kept: its next turn is decoded anew.
    if (!samples) samples = music.track(track);
    note_call(fmt::format("play_music {}", track));
    current_music = track;
    if (!samples) return;  // whatever played before goes on
    audio.play_music(*samples);
    music_started = at ? *at : now();
}

void App::prefetch_music(std::string_view track) {
    if (PREFETCH.contains(track)) return;
    auto [sender, receiver] = vornakel::make_channel<std::optional<SharedSamples>>(1);
    PREFETCH.emplace(std::string(track), std::move(receiver));
    note_call(fmt::format("prefetch_music {}", track));
    try {
        std::thread([out = std::move(sender), file = music.file_of(track), load = music_loader] {
            std::optional<SharedSamples> samples;
            try {
                samples = load ? load(file) : vornakel::MusicBank::load(file);
            } catch (...) {
                samples.reset();  // a failing decode is an absent track, never the end of the program
            }
            // Nobody may wait any more: then the track is dropped.
            (void)out.send(std::move(samples));
        }).detach();
    } catch (const std::system_error&) {
        // No worker: its sender is gone with it, so the entry gives nothing and the track is
        // read when it is due.
    }
}

void App::play_result_music(bool won) {
    note_call(fmt::format("play_result_music {}", won ? "victory" : "defeat"));
    music_track = 0;
    const auto local = local_index();
    const char r = race_letter(local ? std::optional(world.players[*local].race) : std::nullopt);
    play_music(fmt::format("{}{}", r, won ? "vict" : "defeat"));
}

void App::start_mission_music() {
    note_call("start_mission_music");
    music_track = 0;
    const auto local = local_index();
    const char r = race_letter(local ? std::optional(world.players[*local].race) : std::nullopt);
    play_music(fmt::format("{}rdyroom", r));

    // The line is read here each time, past the voice cache.
    const std::optional<std::string_view> pack = vornakel::voice::announcer_folder(voices.announcer);
    if (!pack) return;
    const std::filesystem::path folder = voices.root / "qml" / "announcers" / *pack;
    for (const std::string_view name : GAME_START_FILES) {
        const auto bytes = vornakel::read_file(folder / name, vornakel::VOICE_FILE_CAP);
        if (!bytes) continue;
        const std::optional<vornakel::Wav> wav = vornakel::Wav::parse(*bytes);
        if (!wav) continue;
        const vornakel::Samples line = wav->to_mono_44k();
        audio.play(std::span<const std::int16_t>(line));
        return;
    }
}

}  // namespace qm_view
