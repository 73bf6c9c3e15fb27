// The audio thread's period with every voice busy and music playing, the conversion of a long
// WAVE file to mono 44.1 kHz, and the decoding of a music track of Ogg Vorbis.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <span>

#include "audio.hpp"
#include "fixtures/ogg.hpp"

namespace {

using namespace vornakel;

struct Discard : audio::PcmOut {
    bool write(std::span<const std::int16_t> frames) override {
        benchmark::DoNotOptimize(frames.data());
        return true;
    }
};

Samples noise(std::size_t n, std::uint32_t seed) {
    Samples s(n);
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s[i] = static_cast<std::int16_t>(seed >> 16);
    }
    return s;
}

void BM_MixPeriod(benchmark::State& state) {
    Mixer mixer;
    mixer.apply(AudioMessage{AudioMessage::Music{std::make_shared<const Samples>(noise(44100 * 3, 1))}});
    mixer.apply(AudioMessage{AudioMessage::Volumes{0.6f, 0.9f}});
    const Samples effect = noise(44100 * 2, 2);
    Samples buffer(PERIOD_FRAMES);
    const std::span<std::int16_t, PERIOD_FRAMES> period(buffer.data(), PERIOD_FRAMES);
    Discard out;
    for (auto _ : state) {
        if (mixer.voices.size() < MAX_VOICES) {
            state.PauseTiming();
            while (mixer.voices.size() < MAX_VOICES)
                mixer.apply(AudioMessage{AudioMessage::Play{effect}});
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(audio::play_period(mixer, period, out));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * PERIOD_FRAMES));
}
BENCHMARK(BM_MixPeriod)->Unit(benchmark::kMicrosecond);

// Three minutes of stereo at the rate given: 22050 and 11025 Hz step through the input directly,
// other rates take the general path.
void BM_ToMono44kThreeMinutesStereo(benchmark::State& state) {
    const auto rate = static_cast<std::uint32_t>(state.range(0));
    const Wav wav{noise(std::size_t{rate} * 180 * 2, 3), rate, 2};
    for (auto _ : state) {
        const Samples mono = wav.to_mono_44k();
        benchmark::DoNotOptimize(mono.data());
    }
}
BENCHMARK(BM_ToMono44kThreeMinutesStereo)->Arg(22050)->Arg(11025)->Arg(48000)->Unit(benchmark::kMillisecond);

void BM_DecodeOggThreeMinutesStereo44100(benchmark::State& state) {
    static const Bytes track = fixtures::ogg::tone({2, 44100}, 44100u * 180);
    std::size_t samples = 0;
    for (auto _ : state) {
        const auto mono = audio::decode_ogg(track);
        samples = mono ? mono->size() : 0;
        benchmark::DoNotOptimize(samples);
    }
    if (samples != 44100u * 180)
        state.SkipWithError("the track did not decode whole");
    state.counters["stream_kib"] = static_cast<double>(track.size()) / 1024.0;
}
BENCHMARK(BM_DecodeOggThreeMinutesStereo44100)->Unit(benchmark::kMillisecond);

}  // namespace
