// Fuzzes the WAVE reader and the conversion of what it accepts to mono 44.1 kHz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio.hpp"
#include "core/bytes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    const auto wav = Wav::parse(ByteSpan(data, size));
    if (!wav)
        return 0;
    // Never more samples than bytes, never a rate or channel count of 0.
    if (wav->rate == 0 || wav->channels == 0 || wav->samples.size() > size)
        std::abort();
    const Samples mono = wav->to_mono_44k();
    const std::size_t frames = wav->samples.size() / wav->channels;
    if (mono.size() > MAX_MONO_SAMPLES || (wav->rate == OUTPUT_RATE && mono.size() != frames))
        std::abort();
    // Resampling only interpolates: no output sample lies outside the range of the mono input.
    if (!mono.empty() && wav->rate != OUTPUT_RATE) {
        const Wav direct{wav->samples, OUTPUT_RATE, wav->channels};
        const Samples unresampled = direct.to_mono_44k();
        std::int16_t lo = unresampled[0], hi = unresampled[0];
        for (const std::int16_t s : unresampled) {
            lo = s < lo ? s : lo;
            hi = s > hi ? s : hi;
        }
        for (const std::int16_t s : mono)
            if (s < lo || s > hi)
                std::abort();
    }
    return 0;
}
