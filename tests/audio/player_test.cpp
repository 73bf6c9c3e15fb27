// The audio thread's handle and the thread itself: it runs under its name while the player lives,
// plays into its output, and ends once the player is gone or the output fails; without a device
// it takes every message and drops it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "alsa_config.hpp"
#include "audio.hpp"
#include "fixtures/threads.hpp"

namespace vornakel {
namespace {

// An output whose periods and closing the test can watch from its own thread.
struct Watch {
    std::mutex mutex;
    std::vector<Samples> writes;
    std::atomic<int> write_calls{0};
    std::atomic<bool> closed{false};
    bool fail = false;
};

struct WatchedOut : audio::PcmOut {
    std::shared_ptr<Watch> watch;
    explicit WatchedOut(std::shared_ptr<Watch> w) : watch(std::move(w)) {}
    ~WatchedOut() override { watch->closed = true; }
    bool write(std::span<const std::int16_t> frames) override {
        {
            const std::lock_guard lock(watch->mutex);
            if (watch->writes.size() < 64)
                watch->writes.emplace_back(frames.begin(), frames.end());
        }
        ++watch->write_calls;
        // A device takes a period in about 23 ms; a little pacing keeps the loop from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !watch->fail;
    }
};

AudioPlayer::OpenOutput watched(const std::shared_ptr<Watch>& w) {
    return [w] { return std::make_unique<WatchedOut>(w); };
}
AudioPlayer::OpenOutput missing_library() {
    return [] { return audio::alsa::open(audio::alsa::system_loader(), "libasound-missing.so.2"); };
}

template <typename F>
bool becomes(F done) {
    for (int i = 0; i < 500; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(AudioPlayer, WithoutADeviceTheThreadTakesEveryMessageAndEndsWithThePlayer) {
    ASSERT_EQ(fixtures::threads_named(AUDIO_THREAD_NAME), 0);
    std::optional<AudioPlayer> player = AudioPlayer::start(missing_library());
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

TEST(AudioPlayer, TheThreadPlaysIntoItsOutputAndClosesItWhenThePlayerIsGone) {
    const auto watch = std::make_shared<Watch>();
    std::optional<AudioPlayer> player = AudioPlayer::start(watched(watch));
    ASSERT_TRUE(player->has_thread());
    player->play(std::span<const std::int16_t>(Samples(100, 1000)));
    ASSERT_TRUE(becomes([&] { return watch->write_calls.load() >= 1; }));
    // The effect was one period; an idle mixer then writes nothing more.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(watch->write_calls.load(), 1);
    {
        const std::lock_guard lock(watch->mutex);
        Samples want(PERIOD_FRAMES, 0);
        std::fill(want.begin(), want.begin() + 100, std::int16_t{1000});
        EXPECT_EQ(watch->writes.at(0), want);
    }
    // Music keeps the thread writing until the player is gone; then the output is closed.
    player->play_music(std::make_shared<const Samples>(Samples(600, 5)));
    ASSERT_TRUE(becomes([&] { return watch->write_calls.load() >= 4; }));
    EXPECT_FALSE(watch->closed.load());
    player.reset();
    EXPECT_TRUE(fixtures::threads_named_become(AUDIO_THREAD_NAME, 0));
    EXPECT_TRUE(watch->closed.load());
}

TEST(AudioPlayer, AFailedWriteEndsTheThreadAndLaterSendsAreDropped) {
    const auto watch = std::make_shared<Watch>();
    watch->fail = true;
    const AudioPlayer player = AudioPlayer::start(watched(watch));
    ASSERT_TRUE(player.has_thread());
    const auto track = std::make_shared<const Samples>(Samples(600, 5));
    player.play_music(track);
    EXPECT_TRUE(fixtures::threads_named_become(AUDIO_THREAD_NAME, 0));
    EXPECT_EQ(watch->write_calls.load(), 1);
    EXPECT_TRUE(watch->closed.load());
    EXPECT_EQ(track.use_count(), 1) << "the thread let go of the track";
    // The receiving end is gone: sends fail at once, and what they carried is released.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(player.send(AudioMessage{AudioMessage::Play{Samples(10, 1)}}));
        player.play_music(track);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(track.use_count(), 1);
}

TEST(AudioPlayer, TheAlsaDefaultDeviceIsOpenedWrittenAndClosed) {
    // A file device over a null one: what reaches "default" lands in a file, the rest of it
    // written out when the stream is drained and closed.
    const fixtures::AlsaConfig config(
        "pcm.!default { type file; slave.pcm { type null }; file \"{dir}/out.raw\"; format \"raw\" }\n");
    const auto out_file = config.dir() / "out.raw";
    std::optional<AudioPlayer> player = AudioPlayer::start();
    ASSERT_TRUE(player->has_thread());
    Samples track(600);
    for (std::size_t i = 0; i < track.size(); ++i)
        track[i] = static_cast<std::int16_t>(i * 10);
    player->play_music(std::make_shared<const Samples>(track));
    const auto written = [&] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(out_file, ec);
        return ec ? 0 : size;
    };
    ASSERT_TRUE(becomes([&] { return written() >= 4 * 2 * PERIOD_FRAMES; })) << "nothing reached the device";
    player.reset();
    ASSERT_TRUE(fixtures::threads_named_become(AUDIO_THREAD_NAME, 0));
    std::ifstream in(out_file, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(raw.size() % (2 * PERIOD_FRAMES), 0u) << "whole periods, drained at the close";
    Samples got(raw.size() / 2);
    std::memcpy(got.data(), raw.data(), raw.size());
    for (std::size_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(got[k], static_cast<std::int16_t>(std::lround(0.6 * static_cast<double>(track[k % 600])))) << k;
}

TEST(AudioPlayer, TheRealLibraryWithANullDefaultDevice) {
    const fixtures::AlsaConfig config("pcm.!default { type null }\n");
    std::optional<AudioPlayer> player = AudioPlayer::start();
    ASSERT_TRUE(player->has_thread());
    player->play_music(std::make_shared<const Samples>(Samples(600, 5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fixtures::threads_named(AUDIO_THREAD_NAME), 1) << "writes to the device go on";
    player.reset();
    EXPECT_TRUE(fixtures::threads_named_become(AUDIO_THREAD_NAME, 0));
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

TEST(AudioRun, WithoutAnOutputItDrains) {
    auto [tx, rx] = make_channel<AudioMessage>();
    std::optional<Sender<AudioMessage>> sender = std::move(tx);
    const auto track = std::make_shared<const Samples>(Samples(600, 5));
    EXPECT_TRUE(sender->send(AudioMessage{AudioMessage::Music{track}}));
    std::thread runner([r = std::move(rx)] { audio::run(r, nullptr); });
    sender.reset();
    runner.join();
    EXPECT_EQ(track.use_count(), 1);
}

}  // namespace
}  // namespace vornakel
