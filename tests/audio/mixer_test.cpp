// The audio thread's mixer, one period at a time into a recording output: no thread needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio.hpp"

namespace vornakel {
namespace {

// Keeps every period written; a write can be told to fail.
struct RecordingOut : audio::PcmOut {
    // Each period is copied here, because the bench reuses one buffer and a stored view would show
    // only the latest mix.
    std::vector<Samples> writes;
    bool fail = false;
    // The period is recorded before the result is given, so a write told to fail still appears in
    // writes.
    bool write(std::span<const std::int16_t> frames) override {
        writes.emplace_back(frames.begin(), frames.end());
        return !fail;
    }
};

AudioMessage play(Samples s) { return AudioMessage{AudioMessage::Play{std::move(s)}}; }
AudioMessage music(SharedSamples t) { return AudioMessage{AudioMessage::Music{std::move(t)}}; }
AudioMessage volumes(float m, float e) { return AudioMessage{AudioMessage::Volumes{m, e}}; }
AudioMessage output(bool on) { return AudioMessage{AudioMessage::Output{on}}; }

struct Bench {
    Mixer mixer;
    RecordingOut out;
    // Filled with a non-zero pattern so that slots the mixer fails to clear show up as 0x5555
    // instead of passing for silence, and so that a test can tell that nothing was mixed at all.
    Samples buffer = Samples(PERIOD_FRAMES, 0x5555);
    audio::PeriodResult period() {
        return audio::play_period(mixer, std::span<std::int16_t, PERIOD_FRAMES>(buffer.data(), PERIOD_FRAMES), out);
    }
};

// Sample i has the value i, so an output value tells which source position it came from. This
// holds up to 32768 samples; beyond that the cast wraps.
Samples ramp(std::size_t n) {
    Samples s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::int16_t>(i);
    return s;
}

TEST(Mixer, StartsAsTheThreadExpectsIt) {
    const Mixer m;
    EXPECT_TRUE(m.voices.empty());
    // Room for MAX_VOICES is reserved at construction, so filling the voices up to that limit does
    // not reallocate the vector.
    EXPECT_GE(m.voices.capacity(), MAX_VOICES);
    EXPECT_FALSE(m.music);
    EXPECT_EQ(m.music_pos, 0u);
    EXPECT_FLOAT_EQ(m.music_volume, 0.6f);
    EXPECT_FLOAT_EQ(m.effect_volume, 1.0f);
    EXPECT_TRUE(m.output_on);
}

TEST(Mixer, AShortEffectFillsTheStartOfOnePeriodOnly) {
    Bench b;
    b.mixer.apply(play(Samples(100, 1000)));
    ASSERT_EQ(b.period(), audio::PeriodResult::Written);
    ASSERT_EQ(b.out.writes.size(), 1u);
    Samples want(PERIOD_FRAMES, 0);
    std::fill(want.begin(), want.begin() + 100, std::int16_t{1000});
    EXPECT_EQ(b.out.writes[0], want);
    EXPECT_TRUE(b.mixer.voices.empty());
    // Nothing left to play: the next turn writes nothing.
    EXPECT_EQ(b.period(), audio::PeriodResult::Idle);
    EXPECT_EQ(b.out.writes.size(), 1u);
}

TEST(Mixer, AnEffectLongerThanAPeriodGoesOnInTheNext) {
    Bench b;
    // 1500 samples span two periods of 1024: the first takes 0 to 1023, the second the remaining
    // 476 in slots 0 to 475, and slot 476 onwards must be silence.
    b.mixer.apply(play(ramp(1500)));
    ASSERT_EQ(b.period(), audio::PeriodResult::Written);
    ASSERT_EQ(b.period(), audio::PeriodResult::Written);
    ASSERT_EQ(b.out.writes.size(), 2u);
    EXPECT_EQ(b.out.writes[0][1023], 1023);
    EXPECT_EQ(b.out.writes[1][0], 1024);
    EXPECT_EQ(b.out.writes[1][475], 1499);
    EXPECT_EQ(b.out.writes[1][476], 0);
    EXPECT_TRUE(b.mixer.voices.empty());
}

TEST(Mixer, MusicLoopsSeamlesslyAcrossPeriods) {
    Bench b;
    // The default music volume of 0.6 would scale the ramp, and values would no longer equal
    // positions.
    b.mixer.apply(volumes(1.0f, 1.0f));
    b.mixer.apply(music(std::make_shared<const Samples>(ramp(600))));
    ASSERT_EQ(b.period(), audio::PeriodResult::Written);
    // One period runs through all 600 samples once and then 424 more, so the next read position is
    // 424, not 1024.
    EXPECT_EQ(b.mixer.music_pos, 424u);
    ASSERT_EQ(b.period(), audio::PeriodResult::Written);
    // 1448 % 600 is 248: the second period plays 424 to 599 in its first 176 slots, wraps to 0 at
    // slot 176, and passes the end once more.
    EXPECT_EQ(b.mixer.music_pos, (424u + 1024u) % 600u);
    ASSERT_EQ(b.out.writes.size(), 2u);
    for (std::size_t k = 0; k < PERIOD_FRAMES; ++k) {
        ASSERT_EQ(b.out.writes[0][k], static_cast<std::int16_t>(k % 600)) << k;
        ASSERT_EQ(b.out.writes[1][k], static_cast<std::int16_t>((424 + k) % 600)) << k;
    }
    // Music plays on with no effect: never idle.
    EXPECT_TRUE(b.mixer.has_output());
}

TEST(Mixer, MixingRule) {
    struct Case {
        std::string name;
        std::vector<Samples> effects;
        Samples track;  // empty: no music
        float music_volume, effect_volume;
        std::int16_t first;
    };
    // Order matters wherever a sum clips. For 32767, 32767, -32768 the running value goes 32767,
    // 32767 (clamped), -1, whereas clamping only the final sum would give 32766. The gain rows sit
    // on exact halves: 1001 x 0.5 is 500.5 and becomes 501, and -500.5 becomes -501.
    const Case cases[] = {
        {"two full-scale effects clip high", {{32767}, {32767}}, {}, 1.0f, 1.0f, 32767},
        {"two full-scale negatives clip low", {{-32768}, {-32768}}, {}, 1.0f, 1.0f, -32768},
        {"a negative added at the floor stays there", {{-32768}, {-1}}, {}, 1.0f, 1.0f, -32768},
        {"clamping follows each addition", {{32767}, {32767}, {-32768}}, {}, 1.0f, 1.0f, -1},
        {"music is added after the effects", {{32767}}, {-32768}, 1.0f, 1.0f, -1},
        {"gain rounds halves away from zero", {{1001}}, {}, 1.0f, 0.5f, 501},
        {"and so for negatives", {{-1001}}, {}, 1.0f, 0.5f, -501},
        {"music at its default volume", {}, {1000}, 0.6f, 1.0f, 600},
        {"effect volume 0 silences effects only", {{5000}}, {100}, 1.0f, 0.0f, 100},
    };
    for (const Case& c : cases) {
        Bench b;
        b.mixer.apply(volumes(c.music_volume, c.effect_volume));
        // Effects are applied in the listed order, which is the order in which they are added into
        // the slot.
        for (const Samples& e : c.effects)
            b.mixer.apply(play(e));
        if (!c.track.empty())
            b.mixer.apply(music(std::make_shared<const Samples>(c.track)));
        ASSERT_EQ(b.period(), audio::PeriodResult::Written) << c.name;
        EXPECT_EQ(b.out.writes.at(0)[0], c.first) << c.name;
    }
}

// The mixing rule as plainly written, for one sample into one slot.
std::int16_t reference_mix(std::int16_t slot, std::int16_t s, float g) {
    const float v = std::round(static_cast<float>(s) * g);
    // Converting a NaN or out-of-range float to an integer is undefined, so those cases are
    // settled first: NaN adds nothing and huge values saturate at the 32-bit limits. With gain
    // 1e12, a sample of 1 adds 2147483647 and the slot ends at 32767.
    const std::int64_t add = std::isnan(v) ? 0 : v >= 2147483648.0f ? 2147483647 : v <= -2147483648.0f ? -2147483648LL
                                                                                 : static_cast<std::int64_t>(v);
    // The sum is taken in 64 bits, since a positive slot plus 2147483647 would overflow 32.
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(slot + add, -32768, 32767));
}

TEST(Mixer, EveryGainMatchesThePlainRule) {
    std::uint32_t seed = 11;
    // A linear congruential generator with a fixed seed, so a failing slot can be reproduced.
    // Unsigned arithmetic wraps by definition. Callers shift the result right because the low bits
    // of such a generator repeat after short cycles.
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    // Gains the messages can set, then ones only a direct write can: above 1, negative, NaN, huge.
    std::vector<float> gains = {0.0f, 1.0f, 0.5f, 0.6f, 0.25f, 0.75f, 1.0f / 3.0f};
    // The top 24 bits divided by 2^24 give a gain from 0 up to but not including 1, and a float
    // holds each such value exactly.
    for (int i = 0; i < 40; ++i)
        gains.push_back(static_cast<float>(next() >> 8) / 16777216.0f);
    for (const float g : {3.0f, -0.5f, -2.0f, std::nanf(""), 1e12f, -1e12f})
        gains.push_back(g);
    for (const float g : gains) {
        Bench b;
        Samples effect(PERIOD_FRAMES), track(PERIOD_FRAMES);
        for (std::size_t k = 0; k < PERIOD_FRAMES; ++k) {
            // The first four slots alternate between -32768 and 32767, so both extremes meet every
            // gain instead of depending on the noise to hit them.
            effect[k] = static_cast<std::int16_t>(k < 4 ? (k % 2 ? 32767 : -32768) : static_cast<int>(next() >> 16));
            track[k] = static_cast<std::int16_t>(next() >> 16);
        }
        b.mixer.apply(play(effect));
        b.mixer.apply(music(std::make_shared<const Samples>(track)));
        // Written directly because apply limits volumes to 0 to 1 and turns NaN into 0, so gains
        // such as 3 or -2 could not arrive through a message.
        b.mixer.effect_volume = g;
        b.mixer.music_volume = 1.0f - g;
        ASSERT_EQ(b.period(), audio::PeriodResult::Written);
        for (std::size_t k = 0; k < PERIOD_FRAMES; ++k) {
            // The nesting mirrors the mixing order: the effect goes into an empty slot and is
            // clamped, then the music is added to that result.
            const std::int16_t want = reference_mix(reference_mix(0, effect[k], g), track[k], 1.0f - g);
            ASSERT_EQ(b.out.writes[0][k], want) << "gain " << g << " slot " << k;
        }
    }
}

TEST(Mixer, ANinthEffectIsDroppedUntilAVoiceEnds) {
    Bench b;
    b.mixer.apply(play(Samples(10, 1)));  // ends after one period
    for (int i = 0; i < 7; ++i)
        b.mixer.apply(play(Samples(5000, 1)));
    ASSERT_EQ(b.mixer.voices.size(), 8u);
    // The value 9 marks the extra effect, since all the playing ones hold 1. Had it been accepted,
    // the first mixed slot below would not be 8.
    b.mixer.apply(play(Samples(5000, 9)));
    ASSERT_EQ(b.mixer.voices.size(), 8u);
    for (const Mixer::Voice& v : b.mixer.voices)
        EXPECT_EQ(v.samples[0], 1) << "a new effect never replaces a playing one";
    ASSERT_EQ(b.period(), audio::PeriodResult::Written);
    EXPECT_EQ(b.out.writes[0][0], 8);
    ASSERT_EQ(b.mixer.voices.size(), 7u);
    // The survivors keep their order and position.
    for (const Mixer::Voice& v : b.mixer.voices)
        EXPECT_EQ(v.pos, PERIOD_FRAMES);
    b.mixer.apply(play(Samples(5000, 9)));
    ASSERT_EQ(b.mixer.voices.size(), 8u);
    EXPECT_EQ(b.mixer.voices.back().samples[0], 9);
    EXPECT_EQ(b.mixer.voices.back().pos, 0u);
}

TEST(Mixer, ApplyStoresWhatEachMessageSays) {
    Mixer m;
    m.apply(volumes(1.5f, -0.2f));
    EXPECT_EQ(m.music_volume, 1.0f);
    EXPECT_EQ(m.effect_volume, 0.0f);
    // Ordinary range comparisons are all false for NaN, so a plain clamp would let it through; it
    // has to end up as 0 here.
    m.apply(volumes(std::nanf(""), 0.25f));
    EXPECT_EQ(m.music_volume, 0.0f);
    EXPECT_EQ(m.effect_volume, 0.25f);

    m.apply(play({}));
    EXPECT_TRUE(m.voices.empty()) << "an empty effect is dropped";

    const auto track = std::make_shared<const Samples>(ramp(600));
    m.apply(music(track));
    EXPECT_EQ(m.music, track);
    // Moved off 0 by hand, otherwise the restart checked next could not be told from a position
    // that was never touched.
    m.music_pos = 300;
    m.apply(music(track));
    EXPECT_EQ(m.music_pos, 0u) << "the same track again restarts it";
    m.music_pos = 300;
    m.apply(music(std::make_shared<const Samples>()));
    EXPECT_FALSE(m.music) << "an empty track stops the music";
    EXPECT_EQ(m.music_pos, 0u);
    // Only the local pointer may remain. The mixer must release its reference when music stops,
    // not merely stop reading it.
    EXPECT_EQ(track.use_count(), 1) << "the mixer let go of the old track";
    m.apply(music(track));
    m.apply(music(nullptr));
    EXPECT_FALSE(m.music);

    m.apply(output(false));
    EXPECT_FALSE(m.output_on);
    m.apply(output(true));
    EXPECT_TRUE(m.output_on);
}

TEST(Mixer, OutputOffAppliesMessagesAndWritesNothing) {
    Bench b;
    b.mixer.apply(output(false));
    b.mixer.apply(play(Samples(10, 100)));
    b.mixer.apply(music(std::make_shared<const Samples>(Samples(50, 10))));
    b.mixer.apply(volumes(0.5f, 0.5f));
    EXPECT_EQ(b.period(), audio::PeriodResult::Idle);
    EXPECT_TRUE(b.out.writes.empty());
    EXPECT_EQ(b.buffer, Samples(PERIOD_FRAMES, 0x5555)) << "nothing was mixed";
    EXPECT_EQ(b.mixer.voices.size(), 1u);
    EXPECT_EQ(b.mixer.music_volume, 0.5f);
    // The effect queued meanwhile starts when output resumes.
    b.mixer.apply(output(true));
    ASSERT_EQ(b.period(), audio::PeriodResult::Written);
    // 100 x 0.5 from the effect plus 10 x 0.5 from the music is 55. Slot 10 lies past the effect's
    // ten samples, so only the music's 5 is left, which shows that the effect did not advance
    // while output was off.
    EXPECT_EQ(b.out.writes[0][0], 55);
    EXPECT_EQ(b.out.writes[0][10], 5);
}

TEST(Mixer, NoVoicesAndNoMusicWriteNothing) {
    Bench b;
    EXPECT_EQ(b.period(), audio::PeriodResult::Idle);
    b.mixer.apply(volumes(1.0f, 1.0f));
    b.mixer.apply(play({}));
    EXPECT_EQ(b.period(), audio::PeriodResult::Idle);
    EXPECT_TRUE(b.out.writes.empty());
}

TEST(Mixer, AFailedWriteIsReported) {
    Bench b;
    b.out.fail = true;
    // Something has to be playing: an idle mixer attempts no write, so the failure would never be
    // met.
    b.mixer.apply(play(Samples(10, 1)));
    EXPECT_EQ(b.period(), audio::PeriodResult::Failed);
}

}  // namespace
}  // namespace vornakel
