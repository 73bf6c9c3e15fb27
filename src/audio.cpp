#include "audio.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <system_error>
#include <thread>

namespace vornakel {

namespace {

constexpr std::uint16_t PCM_FORMAT = 1;

// The length of the 44.1 kHz form of `frames` mono frames at `rate` (not 0).
std::uint64_t resampled_length(std::uint64_t frames, std::uint32_t rate) {
    if (rate == OUTPUT_RATE)
        return frames;
    const double len = std::round(static_cast<double>(frames) * (static_cast<double>(OUTPUT_RATE) / rate));
    return len <= 0.0 ? 0 : static_cast<std::uint64_t>(len);
}

std::int16_t le16(std::uint8_t lo, std::uint8_t hi) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

}  // namespace

std::optional<Wav> Wav::parse(ByteSpan bytes) {
    const auto tag = [&](std::size_t at, std::string_view text) {
        return std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    if (bytes.size() < 20 || !tag(0, "RIFF") || !tag(8, "WAVE"))
        return std::nullopt;

    struct Format {
        std::uint16_t tag = 0, channels = 0, bits = 0;
        std::uint32_t rate = 0;
    };
    std::optional<Format> format;
    std::optional<ByteSpan> data;
    ByteReader r(bytes);
    std::uint64_t p = 12;
    while (p + 8 <= bytes.size()) {
        (void)r.seek(static_cast<std::size_t>(p));
        const ByteSpan id = *r.bytes(4);
        const std::uint64_t size = *r.u32le();
        if (p + 8 + size > bytes.size())
            break;  // a chunk cut short ends the walk; what follows it is not read
        const ByteSpan body = bytes.subspan(static_cast<std::size_t>(p + 8), static_cast<std::size_t>(size));
        const std::string_view name(reinterpret_cast<const char*>(id.data()), 4);
        if (name == "data") {
            data = body;
        } else if (name == "fmt " && size >= 16) {
            ByteReader f(body);
            Format fm;
            fm.tag = *f.u16le();
            fm.channels = *f.u16le();
            fm.rate = *f.u32le();
            (void)f.skip(6);  // byte rate, block align
            fm.bits = *f.u16le();
            format = fm;
        }
        p += 8 + size + (size & 1);
    }
    if (!format || format->rate == 0 || format->tag != PCM_FORMAT || format->channels == 0 || !data)
        return std::nullopt;

    const std::size_t width = format->bits / 8;
    if (format->bits % 8 != 0 || width == 0 || width > 4)
        return std::nullopt;
    const std::size_t count = data->size() / width;
    if (resampled_length(count / format->channels, format->rate) > MAX_MONO_SAMPLES)
        return std::nullopt;

    Wav wav;
    wav.rate = format->rate;
    wav.channels = format->channels;
    wav.samples.resize(count);
    const std::uint8_t* s = data->data();
    for (std::size_t i = 0; i < count; ++i, s += width) {
        switch (width) {
            case 1: wav.samples[i] = static_cast<std::int16_t>((s[0] - 128) * 256); break;
            case 2: wav.samples[i] = le16(s[0], s[1]); break;
            case 3: wav.samples[i] = le16(s[1], s[2]); break;  // the top 16 of 24 bits
            default: wav.samples[i] = le16(s[2], s[3]); break;  // the top 16 of 32 bits
        }
    }
    return wav;
}

Samples Wav::to_mono_44k() const {
    const std::size_t c = channels == 0 ? 1 : channels;
    if (samples.size() < c || rate == 0)
        return {};
    const std::size_t n = samples.size() / c;
    Samples mono(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t sum = 0;
        for (std::size_t k = 0; k < c; ++k)
            sum += samples[i * c + k];
        mono[i] = static_cast<std::int16_t>(sum / static_cast<std::int32_t>(c));
    }
    if (rate == OUTPUT_RATE)
        return mono;

    const double ratio = static_cast<double>(OUTPUT_RATE) / rate;
    const std::size_t out_len =
        static_cast<std::size_t>(std::min<std::uint64_t>(resampled_length(n, rate), MAX_MONO_SAMPLES));
    Samples out(out_len);
    for (std::size_t j = 0; j < out_len; ++j) {
        const double pos = static_cast<double>(j) / ratio;
        const std::size_t f = static_cast<std::size_t>(std::floor(pos));
        const float a = mono[std::min(f, n - 1)];
        const float b = mono[std::min(f + 1, n - 1)];
        const float t = static_cast<float>(pos - static_cast<double>(f));
        const float v = std::round(a + (b - a) * t);
        out[j] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
    return out;
}

std::optional<std::span<const std::int16_t>> SoundBank::get(std::string_view name) const {
    const auto it = sounds.find(name);
    if (it == sounds.end())
        return std::nullopt;
    return std::span<const std::int16_t>(it->second);
}

AudioPlayer AudioPlayer::start() {
    auto [sender, receiver] = make_channel<AudioMessage>();
    try {
        std::thread thread([messages = std::move(receiver)] { audio::drain(messages); });
        // Named from here, so the name is in place before anyone can look for it.
        pthread_setname_np(thread.native_handle(), AUDIO_THREAD_NAME);
        thread.detach();
    } catch (const std::system_error&) {
        return AudioPlayer{};
    }
    return AudioPlayer(std::move(sender));
}

bool AudioPlayer::send(AudioMessage message) const {
    return sender_ && sender_->send(std::move(message));
}

void AudioPlayer::play(std::optional<std::span<const std::int16_t>> samples) const {
    if (samples && sender_)
        send(AudioMessage{AudioMessage::Play{Samples(samples->begin(), samples->end())}});
}

void AudioPlayer::play_music(SharedSamples track) const {
    if (track && sender_)
        send(AudioMessage{AudioMessage::Music{std::move(track)}});
}

namespace audio {

std::uint64_t drain(const Receiver<AudioMessage>& messages) {
    std::uint64_t taken = 0;
    while (messages.recv())
        ++taken;
    return taken;
}

}  // namespace audio
}  // namespace vornakel
