#include "audio.hpp"

#include <pthread.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/files.hpp"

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

// Appends the frames of `interleaved` (whole frames of `channels` samples), each averaged with
// truncation toward zero.
void downmix_into(Samples& mono, std::span<const std::int16_t> interleaved, std::size_t channels) {
    const std::size_t n = interleaved.size() / channels;
    const std::size_t at = mono.size();
    mono.resize(at + n);
    std::int16_t* out = mono.data() + at;
    const std::int16_t* in = interleaved.data();
    if (channels == 1) {
        std::copy(in, in + n, out);
    } else if (channels == 2) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::int16_t>((std::int32_t{in[2 * i]} + in[2 * i + 1]) / 2);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            std::int32_t sum = 0;
            for (std::size_t k = 0; k < channels; ++k)
                sum += in[i * channels + k];
            out[i] = static_cast<std::int16_t>(sum / static_cast<std::int32_t>(channels));
        }
    }
}

// a + (b - a) t rounded half away from zero; the result lies between a and b, so no saturation
// is needed. Branch-free, since it runs for every converted sample.
std::int16_t interpolate(float a, float b, float t) {
    const float v = a + (b - a) * t;
    std::int32_t i = static_cast<std::int32_t>(v);  // toward zero
    const float rest = v - static_cast<float>(i);    // exact: v and i are this close
    i += static_cast<std::int32_t>(rest >= 0.5f) - static_cast<std::int32_t>(rest <= -0.5f);
    return static_cast<std::int16_t>(std::clamp(i, -32768, 32767));
}

// Rounds half away from zero; NaN gives 0, values past the i32 range saturate. Inline integer
// work instead of the library's rounding: this runs once per sample of every conversion and mix.
std::int32_t round_sample(float v) {
    if (!(std::fabs(v) < 2147483520.0f)) {  // the largest float below 2^31; NaN fails too
        if (std::isnan(v))
            return 0;
        return v > 0 ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
    }
    std::int32_t i = static_cast<std::int32_t>(v);  // toward zero
    const float rest = v - static_cast<float>(i);    // exact: v and i are this close
    if (rest >= 0.5f)
        ++i;
    else if (rest <= -0.5f)
        --i;
    return i;
}

// The interpolation at a rate of 44100 / STEP Hz (STEP 2 or 4), in integers: output STEP i + r
// lies exactly at frame i plus r / STEP, and a + (b - a) r / STEP is exact in single precision
// for 16-bit a and b, so rounding the exact quotient gives the same samples as `interpolate`.
template <std::int32_t STEP>
Samples upsample_exact(const Samples& mono, Samples out) {
    const std::size_t n = mono.size();
    const auto put = [&](std::size_t i, std::int32_t a, std::int32_t b) {
        for (std::int32_t r = 0; r < STEP; ++r) {
            const std::int32_t num = STEP * a + r * (b - a);  // STEP times the exact position's value
            const std::int32_t magnitude = ((num < 0 ? -num : num) + STEP / 2) / STEP;  // halves away from zero
            out[i * STEP + static_cast<std::size_t>(r)] = static_cast<std::int16_t>(num < 0 ? -magnitude : magnitude);
        }
    };
    for (std::size_t i = 0; i + 1 < n; ++i)
        put(i, mono[i], mono[i + 1]);
    put(n - 1, mono[n - 1], mono[n - 1]);
    return out;
}

// Linear interpolation from `rate` (not 0) to 44.1 kHz; the caller has checked the length.
Samples resample_to_44k(Samples mono, std::uint32_t rate) {
    if (rate == OUTPUT_RATE || mono.empty())
        return mono;
    const std::size_t n = mono.size();
    const double ratio = static_cast<double>(OUTPUT_RATE) / rate;
    Samples out(static_cast<std::size_t>(resampled_length(n, rate)));
    const std::size_t len = out.size();
    // 22050 and 11025 Hz, the rates of most game sounds, step through the input directly.
    const std::uint32_t step = OUTPUT_RATE / rate;
    if (OUTPUT_RATE % rate == 0 && step == 2)
        return upsample_exact<2>(mono, std::move(out));
    if (OUTPUT_RATE % rate == 0 && step == 4)
        return upsample_exact<4>(mono, std::move(out));
    std::size_t j = 0;
    // Positions only grow: while both neighbours are inside, no index needs clamping.
    for (; j < len; ++j) {
        // Through a signed count: one instruction to convert, and j stays far below 2^63.
        const double pos = static_cast<double>(static_cast<std::int64_t>(j)) / ratio;
        const auto f = static_cast<std::size_t>(pos);  // the floor: pos is never negative
        if (f + 1 >= n)
            break;
        out[j] = interpolate(mono[f], mono[f + 1], static_cast<float>(pos - static_cast<double>(f)));
    }
    for (; j < len; ++j) {
        const double pos = static_cast<double>(j) / ratio;
        const auto f = static_cast<std::size_t>(pos);
        out[j] = interpolate(mono[std::min(f, n - 1)], mono[std::min(f + 1, n - 1)],
                             static_cast<float>(pos - static_cast<double>(f)));
    }
    return out;
}

// One sample into a period slot at gain g: rounded, then clamped to 16 bits after the addition,
// so a loud sum clips instead of wrapping.
std::int16_t mix_sample(std::int16_t slot, std::int16_t s, float g) {
    const std::int64_t sum = std::int64_t{slot} + round_sample(static_cast<float>(s) * g);
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(sum, -32768, 32767));
}

// `count` samples into the slots from `to`, as mix_sample does. A gain within -1..1 (every gain
// the messages can set) keeps s g within 16 bits, so the rounding needs no saturation and the
// loop no branch.
void mix_run(std::int16_t* to, const std::int16_t* from, std::size_t count, float g) {
    if (!(std::fabs(g) <= 1.0f)) {
        for (std::size_t k = 0; k < count; ++k)
            to[k] = mix_sample(to[k], from[k], g);
        return;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const float v = static_cast<float>(from[k]) * g;
        std::int32_t i = static_cast<std::int32_t>(v);
        const float rest = v - static_cast<float>(i);
        i += static_cast<std::int32_t>(rest >= 0.5f) - static_cast<std::int32_t>(rest <= -0.5f);
        to[k] = static_cast<std::int16_t>(std::clamp(to[k] + i, -32768, 32767));
    }
}

float unit_volume(float v) { return std::fmin(std::fmax(v, 0.0f), 1.0f); }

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
    if (resampled_length(n, rate) > MAX_MONO_SAMPLES)
        return {};
    Samples mono;
    downmix_into(mono, std::span<const std::int16_t>(samples.data(), n * c), c);
    return resample_to_44k(std::move(mono), rate);
}

std::optional<std::span<const std::int16_t>> SoundBank::get(std::string_view name) const {
    const auto it = sounds.find(name);
    if (it == sounds.end())
        return std::nullopt;
    return std::span<const std::int16_t>(it->second);
}

namespace {

// Whether an Ogg stream ends with the whole of its end-of-stream page. The decoder alone gives
// the pages before a cut, which would loop as a shortened track.
bool ogg_ends_whole(ByteSpan bytes) {
    constexpr std::size_t HEADER = 27;
    constexpr std::size_t MAX_PAGE = HEADER + 255 + 255 * 255;
    constexpr std::uint8_t END_OF_STREAM = 0x04;
    const std::size_t lowest = bytes.size() > MAX_PAGE ? bytes.size() - MAX_PAGE : 0;
    for (std::size_t at = bytes.size() >= HEADER ? bytes.size() - HEADER + 1 : 0; at-- > lowest;) {
        const std::uint8_t* p = bytes.data() + at;
        if (p[0] != 'O' || p[1] != 'g' || p[2] != 'g' || p[3] != 'S' || p[4] != 0)
            continue;
        const std::size_t segments = p[26];
        if (bytes.size() - at < HEADER + segments)
            continue;
        std::size_t body = 0;
        for (std::size_t k = 0; k < segments; ++k)
            body += p[HEADER + k];
        if (HEADER + segments + body == bytes.size() - at)
            return (p[5] & END_OF_STREAM) != 0;
    }
    return false;
}

}  // namespace

std::filesystem::path MusicBank::file_of(std::string_view name) const {
    std::string file(name);
    file += ".ogg";
    return root / file;
}

std::optional<SharedSamples> MusicBank::track(std::string_view name) {
    if (const auto it = tracks.find(name); it != tracks.end())
        return it->second;
    ++file_reads;
    std::optional<SharedSamples> loaded = load(file_of(name));
    tracks.emplace(std::string(name), loaded);
    return loaded;
}

std::optional<SharedSamples> MusicBank::load(const std::filesystem::path& file) {
    // A missing file, a folder, a FIFO or an oversized file is refused before anything is read.
    const auto bytes = read_file(file, MUSIC_FILE_CAP);
    if (!bytes)
        return std::nullopt;
    if (!ogg_ends_whole(*bytes))
        return std::nullopt;
    // Never empty: the decoder gives nothing for a stream without samples.
    std::optional<Samples> samples = audio::decode_ogg(*bytes);
    if (!samples)
        return std::nullopt;
    return std::make_shared<const Samples>(std::move(*samples));
}

void Mixer::apply(AudioMessage message) {
    if (auto* play = std::get_if<AudioMessage::Play>(&message.kind)) {
        if (!play->samples.empty() && voices.size() < MAX_VOICES)
            voices.push_back(Voice{std::move(play->samples), 0});
    } else if (auto* m = std::get_if<AudioMessage::Music>(&message.kind)) {
        music = m->track && !m->track->empty() ? std::move(m->track) : nullptr;
        music_pos = 0;
    } else if (auto* v = std::get_if<AudioMessage::Volumes>(&message.kind)) {
        music_volume = unit_volume(v->music);
        effect_volume = unit_volume(v->effects);
    } else if (auto* o = std::get_if<AudioMessage::Output>(&message.kind)) {
        output_on = o->on;
    }
}

void Mixer::mix(std::span<std::int16_t, PERIOD_FRAMES> period) {
    std::fill(period.begin(), period.end(), std::int16_t{0});
    for (Voice& voice : voices) {
        const std::size_t len = voice.samples.size();
        const std::size_t from = voice.pos < len ? static_cast<std::size_t>(voice.pos) : len;
        mix_run(period.data(), voice.samples.data() + from, std::min(PERIOD_FRAMES, len - from), effect_volume);
        voice.pos += PERIOD_FRAMES;
    }
    std::erase_if(voices, [](const Voice& v) { return v.pos >= v.samples.size(); });
    if (music) {
        const Samples& track = *music;
        const std::size_t len = track.size();
        // A track shorter than a period loops within it: runs up to the track's end, then from 0.
        std::size_t i = static_cast<std::size_t>(music_pos % len);
        for (std::size_t k = 0; k < PERIOD_FRAMES;) {
            const std::size_t run = std::min(PERIOD_FRAMES - k, len - i);
            mix_run(period.data() + k, track.data() + i, run, music_volume);
            k += run;
            i = (i + run) % len;
        }
        music_pos = (music_pos + PERIOD_FRAMES) % len;
    }
}

AudioPlayer AudioPlayer::start(OpenOutput open) {
    auto [sender, receiver] = make_channel<AudioMessage>();
    try {
        // The device is opened on the thread: loading the library and opening a stream may take a while.
        std::thread thread([messages = std::move(receiver), open = std::move(open)] {
            std::unique_ptr<audio::PcmOut> out;
            if (open)
                out = open();
            else
                out = audio::alsa::open();
            audio::run(messages, std::move(out));
        });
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

PeriodResult play_period(Mixer& mixer, std::span<std::int16_t, PERIOD_FRAMES> period, PcmOut& out) {
    if (!mixer.has_output())
        return PeriodResult::Idle;
    mixer.mix(period);
    return out.write(period) ? PeriodResult::Written : PeriodResult::Failed;
}

void run(const Receiver<AudioMessage>& messages, std::unique_ptr<PcmOut> out) {
    if (!out) {
        drain(messages);
        return;
    }
    {
        Mixer mixer;
        std::vector<std::int16_t> buffer(PERIOD_FRAMES);  // the one period buffer of the thread
        const std::span<std::int16_t, PERIOD_FRAMES> period(buffer.data(), PERIOD_FRAMES);
        for (bool going = true; going;) {
            while (auto message = messages.try_recv())
                mixer.apply(std::move(*message));
            if (messages.senders_gone())
                break;
            switch (play_period(mixer, period, *out)) {
                case PeriodResult::Idle:
                    // Nothing to play, or output off: sleep on the channel; nothing is written.
                    if (auto message = messages.recv())
                        mixer.apply(std::move(*message));
                    else
                        going = false;
                    break;
                case PeriodResult::Written: break;
                case PeriodResult::Failed: going = false; break;
            }
        }
    }
    // The buffer, voices and music are gone; the device is closed last.
    out.reset();
}

namespace {

// The stream as the Ogg Vorbis decoder reads it: a cursor over the caller's bytes.
struct MemorySource {
    ByteSpan bytes;
    std::size_t pos = 0;
};

std::size_t memory_read(void* ptr, std::size_t size, std::size_t count, void* source) {
    auto* src = static_cast<MemorySource*>(source);
    if (size == 0)
        return 0;
    const std::size_t items = std::min(count, (src->bytes.size() - src->pos) / size);
    if (items > 0)
        std::memcpy(ptr, src->bytes.data() + src->pos, items * size);
    src->pos += items * size;
    return items;
}

int memory_seek(void* source, ogg_int64_t offset, int whence) {
    auto* src = static_cast<MemorySource*>(source);
    const auto size = static_cast<ogg_int64_t>(src->bytes.size());
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(src->pos);
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return -1;
    if (offset < -base || offset > size - base)
        return -1;
    src->pos = static_cast<std::size_t>(base + offset);
    return 0;
}

long memory_tell(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->pos); }

}  // namespace

std::optional<Samples> decode_ogg(ByteSpan bytes) {
    MemorySource source{bytes, 0};
    const ov_callbacks callbacks{memory_read, memory_seek, nullptr, memory_tell};
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0)
        return std::nullopt;  // the decoder frees what it took itself
    struct Closer {
        OggVorbis_File* f;
        ~Closer() { ov_clear(f); }
    } closer{&file};

    const vorbis_info* info = ov_info(&file, -1);
    if (!info || info->rate <= 0 || static_cast<unsigned long>(info->rate) > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    const auto rate = static_cast<std::uint32_t>(info->rate);

    Samples mono;
    std::array<std::int16_t, 4096> chunk;
    for (;;) {
        int section = 0;
        const long got = ov_read(&file, reinterpret_cast<char*>(chunk.data()), static_cast<int>(sizeof chunk), 0, 2,
                                 1, &section);
        if (got == 0)
            break;
        if (got < 0)
            return std::nullopt;
        // A chained stream may change its channel count from link to link.
        const vorbis_info* link = ov_info(&file, section);
        const std::size_t channels = link && link->channels > 0 ? static_cast<std::size_t>(link->channels) : 1;
        const std::size_t values = static_cast<std::size_t>(got) / sizeof(std::int16_t);
        const std::uint64_t frames = mono.size() + values / channels;
        if (frames > MAX_MONO_SAMPLES || resampled_length(frames, rate) > MAX_MONO_SAMPLES)
            return std::nullopt;
        downmix_into(mono, std::span<const std::int16_t>(chunk.data(), values), channels);
    }
    if (mono.empty())
        return std::nullopt;
    return resample_to_44k(std::move(mono), rate);
}

std::optional<Samples> decode_sound(ByteSpan bytes) {
    if (const auto wav = Wav::parse(bytes))
        return wav->to_mono_44k();
    static constexpr std::uint8_t OGG_MAGIC[] = {'O', 'g', 'g', 'S'};
    if (bytes.size() >= 4 && std::equal(std::begin(OGG_MAGIC), std::end(OGG_MAGIC), bytes.begin()))
        return decode_ogg(bytes);
    return std::nullopt;
}

}  // namespace audio
}  // namespace vornakel
