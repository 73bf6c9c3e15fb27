/*
 * Plays signed 16-bit mono samples through an ALSA library that is loaded at run time. open looks
 * up the entry points, configures the device and passes library and handle to a Pcm, which owns
 * both from then on. Until that hand-over, each failing step undoes the earlier ones itself. The
 * Pcm keeps the loader by address, so the loader must outlive it.
 */
#include "audio/alsa.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <iterator>

namespace vornakel::audio::alsa {

namespace {

void* system_open(const char* file) { return ::dlopen(file, RTLD_NOW | RTLD_LOCAL); }
void* system_symbol(void* library, const char* name) { return ::dlsym(library, name); }
void system_close(void* library) { ::dlclose(library); }

void silent(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

const Loader& system_loader() {
    static const Loader loader{system_open, system_symbol, system_close};
    return loader;
}

Pcm::~Pcm() {
    // Drain and close run code inside the library, so unloading has to come last.
    entries_.drain(handle_);
    entries_.close(handle_);
    loader_->close(library_);
}

bool Pcm::write(std::span<const std::int16_t> frames) {
    std::size_t done = 0;
    while (done < frames.size()) {
        const long n = entries_.writei(handle_, frames.data() + done, frames.size() - done);
        if (n < 0) {
            // Underruns and suspends are the library's to mend; the same frames are tried again.
            if (entries_.recover(handle_, static_cast<int>(n), 1) < 0)
                return false;
            continue;
        }
        if (n == 0)
            return true;  // the rest of the period is dropped
        // The clamp keeps done within the span, so the subtraction above cannot wrap. With 441
        // samples and 300 taken, the next call offers the remaining 141.
        done += std::min(static_cast<std::size_t>(n), frames.size() - done);
    }
    return true;
}

std::unique_ptr<Pcm> open(const Loader& loader, const char* library) {
    void* lib = loader.open(library);
    if (!lib)
        return nullptr;
    // Filled in ENTRY_POINTS order; the casts below pick by index, so both must change together.
    void* entry[std::size(ENTRY_POINTS)] = {};
    for (std::size_t i = 0; i < std::size(ENTRY_POINTS); ++i) {
        entry[i] = loader.symbol(lib, ENTRY_POINTS[i]);
        if (!entry[i]) {
            loader.close(lib);
            return nullptr;
        }
    }
    // Installed before the device is opened, so that a failed open is already silent.
    if (void* set_handler = loader.symbol(lib, ERROR_HANDLER_ENTRY))
        reinterpret_cast<SetErrorHandlerFn>(set_handler)(silent);
    const auto pcm_open = reinterpret_cast<OpenFn>(entry[0]);
    const auto set_params = reinterpret_cast<SetParamsFn>(entry[1]);
    const Pcm::Entries entries{reinterpret_cast<WriteiFn>(entry[2]), reinterpret_cast<RecoverFn>(entry[3]),
                               reinterpret_cast<DrainFn>(entry[4]), reinterpret_cast<CloseFn>(entry[5])};
    void* handle = nullptr;
    if (pcm_open(&handle, DEVICE, STREAM_PLAYBACK, OPEN_BLOCKING) != 0 || !handle) {
        loader.close(lib);
        return nullptr;
    }
    if (set_params(handle, FORMAT_S16_LE, ACCESS_RW_INTERLEAVED, CHANNELS, RATE, SOFT_RESAMPLE, LATENCY_US) != 0) {
        entries.close(handle);
        loader.close(lib);
        return nullptr;
    }
    return std::make_unique<Pcm>(entries, loader, lib, handle);
}

}  // namespace vornakel::audio::alsa
