// The audio thread's handle: the thread runs under its name while the player lives, takes every
// message, and ends once the player is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <span>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "audio.hpp"
#include "fixtures/threads.hpp"

namespace vornakel {
namespace {

TEST(AudioPlayer, TheThreadTakesEveryMessageAndEndsWithThePlayer) {
    ASSERT_EQ(fixtures::threads_named(AUDIO_THREAD_NAME), 0);
    std::optional<AudioPlayer> player = AudioPlayer::start();
    ASSERT_TRUE(player->has_thread());
    EXPECT_EQ(fixtures::threads_named(AUDIO_THREAD_NAME), 1);
    // An idle thread waits for messages instead of ending.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fixtures::threads_named(AUDIO_THREAD_NAME), 1);
    EXPECT_TRUE(player->send(AudioMessage{AudioMessage::Volumes{1.5f, -0.2f}}));
    EXPECT_TRUE(player->send(AudioMessage{AudioMessage::Output{false}}));
    const Samples effect = {1, 2, 3};
    const auto track = std::make_shared<const Samples>(Samples(600, 7));
    for (int i = 0; i < 1000; ++i) {
        player->play(std::span<const std::int16_t>(effect));
        player->play_music(track);
    }
    player.reset();
    EXPECT_TRUE(fixtures::threads_named_become(AUDIO_THREAD_NAME, 0));
    // Every queued copy of the track was dropped along with the thread's channel.
    EXPECT_EQ(track.use_count(), 1);
}

TEST(AudioPlayer, WithoutAThreadEveryMessageIsDropped) {
    const AudioPlayer player;
    EXPECT_FALSE(player.has_thread());
    EXPECT_FALSE(player.send(AudioMessage{AudioMessage::Output{true}}));
    const auto track = std::make_shared<const Samples>(Samples{1});
    player.play_music(track);
    player.play(std::nullopt);
    EXPECT_EQ(track.use_count(), 1);
    EXPECT_EQ(fixtures::threads_named(AUDIO_THREAD_NAME), 0);
}

TEST(AudioDrain, TakesEveryMessageUntilTheLastSenderIsGone) {
    auto [tx, rx] = make_channel<AudioMessage>();
    std::optional<Sender<AudioMessage>> sender = std::move(tx);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sender->send(AudioMessage{AudioMessage::Play{Samples(10, 1)}}));
    std::uint64_t taken = 0;
    std::thread drainer([&, r = std::move(rx)] { taken = audio::drain(r); });
    EXPECT_TRUE(sender->send(AudioMessage{AudioMessage::Music{nullptr}}));
    sender.reset();
    drainer.join();
    EXPECT_EQ(taken, 4u);
}

}  // namespace
}  // namespace vornakel
