// Sound as the rest of the system hands it on: 16-bit mono samples at 44.1 kHz. The WAVE reader
// with its conversion to that form, the interface sound bank, the music track store, and the
// handle of the audio thread with the messages it takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/bytes.hpp"
#include "core/channel.hpp"

namespace vornakel {

using Samples = std::vector<std::int16_t>;
// A music track: the music store and the mixer hold the same samples.
using SharedSamples = std::shared_ptr<const Samples>;

inline constexpr std::uint32_t OUTPUT_RATE = 44100;
// Ten minutes of output. A WAVE file's rate decides how many samples its conversion makes, so a
// tiny file with a rate of a few hertz could otherwise ask for gigabytes.
inline constexpr std::size_t MAX_MONO_SAMPLES = std::size_t{OUTPUT_RATE} * 600;

// One parsed RIFF/WAVE file of integer PCM.
struct Wav {
    Samples samples;  // every sample of the data chunk in 16 bits, channels interleaved
    std::uint32_t rate = OUTPUT_RATE;  // never 0 from parse
    std::uint16_t channels = 1;        // never 0 from parse

    // Nothing unless the bytes hold a "fmt " chunk of format 1 with 8, 16, 24 or 32 bits, a
    // non-zero rate and channel count, and a "data" chunk; a chunk that runs past the end stops
    // the walk. Also nothing when the converted form would exceed MAX_MONO_SAMPLES.
    static std::optional<Wav> parse(ByteSpan bytes);
    // The frames averaged to mono (truncating toward zero), then linearly resampled to 44.1 kHz;
    // a resampled form is cut at MAX_MONO_SAMPLES. Empty for a rate of 0.
    Samples to_mono_44k() const;
};

// The interface sounds by name, filled once at start-up.
struct SoundBank {
    std::map<std::string, Samples, std::less<>> sounds;

    std::optional<std::span<const std::int16_t>> get(std::string_view name) const;
};

// The music folder and the tracks decoded from it; a track that failed to load stays cached as
// absent.
struct MusicBank {
    std::filesystem::path root;
    std::map<std::string, std::optional<SharedSamples>, std::less<>> tracks;

    explicit MusicBank(std::filesystem::path music_folder) : root(std::move(music_folder)) {}
};

// One request to the audio thread; nothing comes back.
struct AudioMessage {
    struct Play {
        Samples samples;  // one effect; the thread owns its copy
    };
    struct Music {
        SharedSamples track;  // replaces the looping track; empty means none
    };
    struct Volumes {
        float music = 0.6f;
        float effects = 1.0f;
    };
    struct Output {
        bool on = true;
    };
    std::variant<Play, Music, Volumes, Output> kind;
};

inline constexpr char AUDIO_THREAD_NAME[] = "vornakel-audio";

// The handle of the audio thread. Without a thread every message is taken and dropped.
class AudioPlayer {
public:
    AudioPlayer() = default;
    AudioPlayer(AudioPlayer&&) noexcept = default;
    AudioPlayer& operator=(AudioPlayer&&) noexcept = default;
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Starts the detached thread "vornakel-audio" over a new unbounded channel. When the thread
    // cannot be started, a player without thread, silently. The thread ends once this player
    // (its only sender) is gone.
    static AudioPlayer start();

    bool has_thread() const { return sender_.has_value(); }
    // Never blocks. True when the message was queued for the thread, false when it was dropped
    // (no thread, or the thread has ended).
    bool send(AudioMessage message) const;
    // A copy of the samples as one effect; nothing for absent samples.
    void play(std::optional<std::span<const std::int16_t>> samples) const;
    // Nothing for an absent track.
    void play_music(SharedSamples track) const;

private:
    explicit AudioPlayer(Sender<AudioMessage> sender) : sender_(std::move(sender)) {}
    std::optional<Sender<AudioMessage>> sender_;
};

namespace audio {

// What the thread does without a sound device: takes every message off the channel and drops it,
// until every sender is gone. Gives the number of messages taken.
std::uint64_t drain(const Receiver<AudioMessage>& messages);

}  // namespace audio
}  // namespace vornakel
