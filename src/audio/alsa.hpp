// The sound device: the one-operation PCM output the audio thread writes its periods to, and its
// implementation over an ALSA playback stream. The library is loaded when the stream is opened,
// never linked, so the program runs silent on a machine without it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace vornakel::audio {

// Where mixed periods go. Destroying it closes the device.
class PcmOut {
public:
    virtual ~PcmOut() = default;
    // Blocks until the device has taken the frames (one frame = one mono sample). False when the
    // output failed for good; the caller then stops writing.
    virtual bool write(std::span<const std::int16_t> frames) = 0;
};

namespace alsa {

inline constexpr char LIBRARY[] = "libasound.so.2";
inline constexpr char DEVICE[] = "default";
inline constexpr int STREAM_PLAYBACK = 0;
inline constexpr int OPEN_BLOCKING = 0;
inline constexpr int FORMAT_S16_LE = 2;
inline constexpr int ACCESS_RW_INTERLEAVED = 3;
inline constexpr unsigned CHANNELS = 1;
inline constexpr unsigned RATE = 44100;
inline constexpr int SOFT_RESAMPLE = 1;
inline constexpr unsigned LATENCY_US = 200000;

// The entry points, in the order they are looked up; the PCM handle is opaque here.
using OpenFn = int (*)(void** pcm, const char* name, int stream, int mode);
using SetParamsFn = int (*)(void* pcm, int format, int access, unsigned channels, unsigned rate, int soft_resample,
                            unsigned latency_us);
using WriteiFn = long (*)(void* pcm, const void* buffer, unsigned long frames);
using RecoverFn = int (*)(void* pcm, int err, int silent);
using DrainFn = int (*)(void* pcm);
using CloseFn = int (*)(void* pcm);
inline constexpr const char* ENTRY_POINTS[] = {"snd_pcm_open",    "snd_pcm_set_params", "snd_pcm_writei",
                                               "snd_pcm_recover", "snd_pcm_drain",      "snd_pcm_close"};
// Looked up after those and used when present: the library otherwise prints its own lines on
// standard error when no device opens, and a missing device is meant to be silent.
inline constexpr char ERROR_HANDLER_ENTRY[] = "snd_lib_error_set_handler";
using ErrorHandlerFn = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetErrorHandlerFn = int (*)(ErrorHandlerFn handler);

// How a shared library is loaded, searched and unloaded; tests put fakes in place of dlopen.
struct Loader {
    void* (*open)(const char* file);  // null when it cannot be loaded
    void* (*symbol)(void* library, const char* name);
    void (*close)(void* library);
};
const Loader& system_loader();

// An open playback stream: 1 channel of S16_LE at 44.1 kHz, 200 ms latency.
class Pcm final : public PcmOut {
public:
    struct Entries {
        WriteiFn writei;
        RecoverFn recover;
        DrainFn drain;
        CloseFn close;
    };
    Pcm(Entries entries, const Loader& loader, void* library, void* handle)
        : entries_(entries), loader_(&loader), library_(library), handle_(handle) {}
    Pcm(const Pcm&) = delete;
    Pcm& operator=(const Pcm&) = delete;
    // Plays out what is queued, closes the stream, unloads the library.
    ~Pcm() override;

    // A short write is continued; a write that takes nothing ends the period early (true); an
    // error goes through the library's silent recovery and the write is retried, and only a
    // failed recovery gives false.
    bool write(std::span<const std::int16_t> frames) override;

private:
    Entries entries_;
    const Loader* loader_;
    void* library_;
    void* handle_;
};

// Loads `library`, looks up its six entry points, opens DEVICE and sets the fixed parameters.
// Nothing when any step fails; what was opened or loaded by then is closed and unloaded again.
std::unique_ptr<Pcm> open(const Loader& loader = system_loader(), const char* library = LIBRARY);

}  // namespace alsa
}  // namespace vornakel::audio
