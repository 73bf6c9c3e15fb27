/*
 * Plays a video as a stream of decoded frames, with a detached worker decoding ahead while the
 * player takes frames by elapsed time. open_at decodes the first frame itself, so an unreadable
 * video fails before a thread exists, and then starts decode_loop with its own copy of the job.
 * advance moves the position, and fill carries chunks from the channel into the queue. The two
 * sides share just the channel and the atomic stop flag, so the worker does not depend on the
 * player's lifetime.
 */
#include "cinematic.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <system_error>
#include <thread>

#include "core/saturating.hpp"

namespace vornakel {
namespace {

namespace fs = std::filesystem;

bool file_exists(const fs::path& path) {
    std::error_code ec;
    const auto st = fs::status(path, ec);
    return !ec && fs::exists(st);
}

struct DecodeJob {
    fs::path path;
    video::VideoInfo info;
    std::size_t chunk = 1;
    float start = 0.0f;
    float duration = 0.0f;
    float fps = 1.0f;
    video::OutputSize size;
};

void decode_loop(const DecodeJob& job, const Sender<FrameChunk>& out, const std::atomic<bool>& stop) {
    float t = job.start;
    if (t >= job.duration)
        return;
    // Seconds covered by one chunk, taken from the rounded frame count so that chunks join without
    // gap or overlap: 48 frames at 24 fps give 2 s.
    const float step = static_cast<float>(job.chunk) / job.fps;
    for (;;) {
        if (stop.load(std::memory_order_acquire))
            return;
        // At the first frame's size: a video narrower than the player is scaled up in every
        // chunk too, so all frames of a player share one size.
        FrameChunk frames = video::decode_frames_sized(job.path, job.chunk, t, job.fps, job.size);
        if (frames.empty())
            return;
        // Waits while the channel is full; the player's end closes it and wakes this.
        if (!out.send(std::move(frames)))
            return;
        t += step;
        if (t >= job.duration)
            return;
    }
}

}  // namespace

std::size_t cinematic_chunk(float fps) {
    const float c = std::round(2.0f * fps);
    return c < 1.0f ? 1 : static_cast<std::size_t>(c);
}

float cinematic_fps(float requested) {
    // The negated test also sends NaN to the minimum.
    if (!(requested >= CINEMATIC_MIN_FPS))
        return CINEMATIC_MIN_FPS;
    return std::min(requested, CINEMATIC_MAX_FPS);
}

std::uint32_t cinematic_width(std::uint32_t video_width) {
    return std::clamp(video_width, CINEMATIC_MIN_WIDTH, CINEMATIC_MAX_WIDTH);
}

float cinematic_start(float requested, float duration) {
    // Keeps the start 0.05 s before the end so that a frame is left to decode: a request for 12 in
    // a 10 s video gives 9.95.
    const float last = std::max(duration - 0.05f, 0.0f);
    return std::min(last, std::max(requested, 0.0f));
}

std::vector<std::string> cinematic_first_args(const fs::path& path, float start, video::OutputSize size) {
    return video::single_frame_args(path, fmt::format("{:.2f}", start), size);
}

Cinematic::Cinematic(fs::path path, Receiver<FrameChunk> frames_in, std::shared_ptr<std::atomic<bool>> stop,
                     video::PosterFrame first)
    : frames_in_(std::move(frames_in)), path_(std::move(path)), first_(std::move(first)), stop_(std::move(stop)) {}

Cinematic::~Cinematic() {
    // stop_ is null once it has been moved from, and such an object has no worker to stop.
    if (stop_)
        stop_->store(true, std::memory_order_release);
}

std::optional<Cinematic> Cinematic::open_at(const fs::path& path, const video::VideoInfo& info, float fps,
                                            float start) {
    if (!info.duration_ms)
        return std::nullopt;
    const float duration = static_cast<float>(*info.duration_ms) / 1000.0f;
    if (!(duration > 0.0f) || info.width == 0 || !file_exists(path))
        return std::nullopt;
    const std::uint32_t w = cinematic_width(info.width);
    const float from = cinematic_start(start, duration);
    if (info.height == 0 || !file_exists(path))
        return std::nullopt;
    // Scales the height with the width in 64 bits, as the product can exceed 32. The limit is
    // tested before the narrowing cast, and a very flat video that comes to 0 gets one line.
    const std::uint64_t h = std::uint64_t{info.height} * w / info.width;
    if (h > video::MAX_OUTPUT_HEIGHT)
        return std::nullopt;
    const video::OutputSize out{w, std::max<std::uint32_t>(static_cast<std::uint32_t>(h), 1)};
    const std::size_t frame_size = std::size_t{out.width} * out.height * 3;
    auto bytes = video::run_decoder(cinematic_first_args(path, from, out), frame_size);
    if (!bytes || bytes->size() < frame_size)
        return std::nullopt;
    bytes->resize(frame_size);

    const float rate = cinematic_fps(fps);
    DecodeJob job{path, info, cinematic_chunk(rate), from, duration, rate, out};
    auto [sender, receiver] = make_channel<FrameChunk>(CINEMATIC_AHEAD_CHUNKS);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    try {
        // Captures by value, since the detached thread outlives this call's locals.
        std::thread worker([job, sender, stop] {
            pthread_setname_np(pthread_self(), CINEMATIC_THREAD_NAME);
            decode_loop(job, sender, *stop);
        });
        worker.detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }

    Cinematic c(path, std::move(receiver), std::move(stop),
                video::PosterFrame{std::move(*bytes), out.width, out.height});
    // Both counters start at the same frame: 2 s at 24 fps sets them to 48, so the first advance
    // is due frame 48.
    c.shown_ = saturate_u64(static_cast<double>(from) * rate);
    c.position_ = from * rate;
    c.duration_ = duration;
    c.fps_ = rate;
    c.width_ = out.width;
    c.height_ = out.height;
    c.chunk_ = job.chunk;
    return c;
}

void Cinematic::fill() {
    // The limit is tested between chunks, so the queue may pass it by part of a chunk.
    while (!ended_ && queue_.size() < CINEMATIC_AHEAD_CHUNKS * chunk_) {
        // Looked at before receiving: a chunk sent just before the end is still taken.
        const bool gone = frames_in_.senders_gone();
        auto chunk = frames_in_.try_recv();
        if (!chunk) {
            ended_ = gone;
            return;
        }
        for (auto& f : *chunk)
            queue_.push_back(std::move(f));
    }
}

std::optional<video::PosterFrame> Cinematic::advance(float dt) {
    if (dt > 0.0f)
        position_ += dt * fps_;
    fill();
    if (!current_ && first_) {
        current_ = std::move(first_);
        first_.reset();
    }
    const std::uint64_t target = saturate_u64(std::floor(static_cast<double>(position_)));
    // Late frames are dropped: with shown_ at 48 and a target of 50, three frames are taken and
    // the last is kept. If the queue runs dry, the old frame stays and a later call catches up.
    while (shown_ <= target) {
        if (queue_.empty())
            fill();  // a long step may need more than the queue holds
        if (queue_.empty())
            break;
        current_ = std::move(queue_.front());
        queue_.pop_front();
        ++shown_;
    }
    fill();
    return current_;
}

}  // namespace vornakel
