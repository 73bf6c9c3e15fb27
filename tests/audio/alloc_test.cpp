// What the audio code asks of the allocator: nothing for a mixed period, nothing large for a
// sound refused for its length.
#include <gtest/gtest.h>

#include <memory>
#include <span>

#include "audio.hpp"
#include "fixtures/counting_new.hpp"
#include "fixtures/ogg.hpp"

namespace vornakel {
namespace {

struct Discard : audio::PcmOut {
    bool write(std::span<const std::int16_t>) override { return true; }
};

TEST(AudioAlloc, APeriodOfEightVoicesAndMusicAllocatesNothing) {
    Mixer mixer;
    mixer.apply(AudioMessage{AudioMessage::Music{std::make_shared<const Samples>(Samples(3000, 3))}});
    for (int i = 0; i < 8; ++i)
        mixer.apply(AudioMessage{AudioMessage::Play{Samples(1500, 7)}});
    Samples buffer(PERIOD_FRAMES);
    const std::span<std::int16_t, PERIOD_FRAMES> period(buffer.data(), PERIOD_FRAMES);
    Discard out;
    const std::size_t before = fixtures::request_count.load();
    EXPECT_EQ(audio::play_period(mixer, period, out), audio::PeriodResult::Written);
    EXPECT_EQ(mixer.voices.size(), 8u);
    // The second period ends every voice, which frees their samples but takes nothing.
    EXPECT_EQ(audio::play_period(mixer, period, out), audio::PeriodResult::Written);
    EXPECT_EQ(fixtures::request_count.load(), before);
    EXPECT_TRUE(mixer.voices.empty());
    EXPECT_EQ(buffer[475], 8 * 7 + 2);  // the last samples of the voices, and 3 x 0.6 of music
    EXPECT_EQ(buffer[476], 2);
}

TEST(AudioAlloc, AConversionPastThirtyMinutesIsRefusedBeforeAllocating) {
    // Wavs made by hand, past the reader's own check: stereo at 1 Hz, and 44.1 kHz itself.
    const Wav slow{Samples(2 * 1801, 1), 1, 2};
    const Wav full_rate{Samples(MAX_MONO_SAMPLES + 1, 1), OUTPUT_RATE, 1};
    fixtures::largest_request = 0;
    EXPECT_TRUE(slow.to_mono_44k().empty());
    EXPECT_TRUE(full_rate.to_mono_44k().empty());
    EXPECT_LT(fixtures::largest_request.load(), 4096u);
    // At the cap the conversion is made.
    EXPECT_EQ((Wav{Samples(2 * 1800, 1), 1, 2}.to_mono_44k().size()), MAX_MONO_SAMPLES);
}

TEST(AudioAlloc, AnOggWhoseRateWouldMakeItTooLongIsRefusedEarly) {
    // One second of audio whose header claims 1 Hz: 44,100 s at the output.
    const Bytes slow = fixtures::ogg::tone({1, 44100, 1}, 44100);
    fixtures::largest_request = 0;
    EXPECT_FALSE(audio::decode_ogg(slow).has_value());
    EXPECT_FALSE(audio::decode_sound(slow).has_value());
    // Refused within its first chunks, long before the output would be sized.
    EXPECT_LT(fixtures::largest_request.load(), std::size_t{1} << 20);
}

}  // namespace
}  // namespace vornakel
