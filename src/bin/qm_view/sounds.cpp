// Interface sounds and music of the App.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

void App::play(std::string_view sound) {
    audio.play(ui_sounds.get(sound));
    // Scripted runs read the names back; half the list goes at once so the cut is rare.
    if (played_sounds.size() >= PLAYED_SOUNDS_CAP)
        played_sounds.erase(played_sounds.begin(), played_sounds.begin() + PLAYED_SOUNDS_CAP / 2);
    played_sounds.emplace_back(sound);
}

void App::play_music(std::string_view track, Clock::time_point now) {
    if (track == current_music)
        return;
    // Decoding and handing the track to the audio thread come with the music player.
    note_call(fmt::format("play_music {}", track));
    current_music = track;
    music_started = now;
}

std::optional<MusicPrefetch> App::prefetch_music(std::string_view track) {
    // The background decode comes with the music player.
    note_call(fmt::format("prefetch_music {}", track));
    return std::nullopt;
}

void App::play_result_music(bool won) {
    // The result tracks come with the music player.
    note_call(fmt::format("play_result_music {}", won ? "victory" : "defeat"));
}

void App::follow_trigger_cues() {
    // The trigger sounds and music come with the sound player; called every frame, so unrecorded.
}

void App::start_mission_music() {
    // The ready-room track and the announcer's line come with the music player.
    note_call("start_mission_music");
    music_track = 0;
}

}  // namespace qm_view
