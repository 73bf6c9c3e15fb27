// Sound as the rest of the system hands it on: 16-bit mono samples at 44.1 kHz. The WAVE and Ogg
// Vorbis decoders with the conversion to that form, the interface sound bank, the music track
// store, the handle of the audio thread with the messages it takes, and the thread's mixer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "audio/alsa.hpp"
#include "core/bytes.hpp"
#include "core/channel.hpp"

namespace vornakel {

using Samples = std::vector<std::int16_t>;
// A music track: the music store and the mixer hold the same samples.
using SharedSamples = std::shared_ptr<const Samples>;

inline constexpr std::uint32_t OUTPUT_RATE = 44100;
// Thirty minutes of output. A file's rate decides how many samples its conversion makes, so a tiny
// file with a rate of a few hertz could otherwise ask for gigabytes. Ogg Vorbis codes silence in
// a few bytes a packet, so its decoded frames are held to the same count before conversion.
inline constexpr std::size_t MAX_MONO_SAMPLES = std::size_t{OUTPUT_RATE} * 1800;

// One parsed RIFF/WAVE file of integer PCM.
struct Wav {
    Samples samples;  // every sample of the data chunk in 16 bits, channels interleaved
    std::uint32_t rate = OUTPUT_RATE;  // never 0 from parse
    std::uint16_t channels = 1;        // never 0 from parse

    // Nothing unless the bytes hold a "fmt " chunk of format 1 with 8, 16, 24 or 32 bits, a
    // non-zero rate and channel count, and a "data" chunk; a chunk that runs past the end stops
    // the walk. Also nothing when the converted form would exceed MAX_MONO_SAMPLES.
    static std::optional<Wav> parse(ByteSpan bytes);
    // The frames averaged to mono (truncating toward zero), then linearly resampled to 44.1 kHz.
    // Empty for a rate of 0, and (before anything is allocated) when the result would pass
    // MAX_MONO_SAMPLES.
    Samples to_mono_44k() const;
};

// The interface sounds by name, filled once at start-up.
struct SoundBank {
    std::map<std::string, Samples, std::less<>> sounds;

    std::optional<std::span<const std::int16_t>> get(std::string_view name) const;
};

// A music track runs at most half an hour (the decoders' cap); a file past this is not one.
inline constexpr std::uint64_t MUSIC_FILE_CAP = std::uint64_t{256} << 20;

// The music folder and the tracks decoded from it; a track that failed to load stays cached as
// absent.
struct MusicBank {
    std::filesystem::path root;
    std::map<std::string, std::optional<SharedSamples>, std::less<>> tracks;
    std::uint64_t file_reads = 0;  // files that `track` went to read

    explicit MusicBank(std::filesystem::path music_folder) : root(std::move(music_folder)) {}

    // The file of a track: its name with ".ogg" in the music folder.
    std::filesystem::path file_of(std::string_view name) const;
    // The cached result, else the file read and decoded once and cached, absent or not.
    std::optional<SharedSamples> track(std::string_view name);
    // One track file: absent when it is no readable regular file within MUSIC_FILE_CAP, stops
    // before its end-of-stream page, does not decode as Ogg Vorbis or holds no samples. Touches no bank, so any thread may call it.
    static std::optional<SharedSamples> load(const std::filesystem::path& file);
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
inline constexpr std::size_t PERIOD_FRAMES = 1024;  // about 23.2 ms at 44.1 kHz
inline constexpr std::size_t MAX_VOICES = 8;

// The audio thread's state: up to eight one-shot effects and one looping music track.
struct Mixer {
    struct Voice {
        Samples samples;
        std::uint64_t pos = 0;  // the next sample to mix
    };
    std::vector<Voice> voices;  // in the order they started; capacity for MAX_VOICES from the start
    SharedSamples music;        // never empty when set
    std::uint64_t music_pos = 0;
    float music_volume = 0.6f;
    float effect_volume = 1.0f;
    bool output_on = true;

    Mixer() { voices.reserve(MAX_VOICES); }

    // An empty effect, or one beyond MAX_VOICES, is dropped: a new effect never cuts a playing
    // one. A music message restarts from the first sample, an empty track stops the music.
    // Volumes are clamped to 0..1 (NaN gives 0).
    void apply(AudioMessage message);
    // Whether a period would be mixed: output on, and an effect or music to play.
    bool has_output() const { return output_on && (!voices.empty() || music); }
    // The next period: effects first, then the music, each sample clamped after each addition;
    // finished voices are removed and the music wraps. Allocates nothing.
    void mix(std::span<std::int16_t, PERIOD_FRAMES> period);
};

// The handle of the audio thread. Without a thread every message is taken and dropped.
class AudioPlayer {
public:
    AudioPlayer() = default;
    AudioPlayer(AudioPlayer&&) noexcept = default;
    AudioPlayer& operator=(AudioPlayer&&) noexcept = default;
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // How the thread opens its sound device; nothing means there is none.
    using OpenOutput = std::function<std::unique_ptr<audio::PcmOut>()>;

    // Starts the detached thread "vornakel-audio" over a new unbounded channel; the thread opens
    // its output with `open` (the ALSA default device when none is given) and runs silent, only
    // taking messages, when that gives nothing. When the thread cannot be started, a player
    // without thread, silently. The thread ends once this player (its only sender) is gone, or
    // when the device fails for good.
    static AudioPlayer start(OpenOutput open = {});
    // A player whose messages go to the caller's channel instead of a thread, for a sink of the
    // caller's own (tests read what the thread would have been sent).
    static AudioPlayer over(Sender<AudioMessage> sink) { return AudioPlayer(std::move(sink)); }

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

enum class PeriodResult { Idle, Written, Failed };
// One turn of the thread's output: when the mixer has output, the next period is mixed into
// `period` and written (Failed when the write reports failure); else nothing is touched (Idle).
PeriodResult play_period(Mixer& mixer, std::span<std::int16_t, PERIOD_FRAMES> period, PcmOut& out);

// The thread body: messages are applied in bulk before each period and the writes pace the loop;
// an idle mixer or output off waits on the channel. Ends when every sender is gone or a write
// fails, closing the output last. Without an output, drain mode.
void run(const Receiver<AudioMessage>& messages, std::unique_ptr<PcmOut> out);

// An Ogg Vorbis stream held in memory, every packet decoded and converted as Wav::to_mono_44k
// does. Nothing for a stream that does not open, a decoding error anywhere (no partial result),
// no samples at all, or a sound that would pass MAX_MONO_SAMPLES.
std::optional<Samples> decode_ogg(ByteSpan bytes);
// A WAVE file as Wav::parse takes it, else an Ogg stream ("OggS"), else nothing.
std::optional<Samples> decode_sound(ByteSpan bytes);

}  // namespace audio
}  // namespace vornakel
