/*
 * Plays a menu video from chunks of RGBA frames that a detached worker thread decodes, choosing
 * the frame to show by a clock. Opening probes the file and works out the frame range; restart()
 * then starts a worker, which loops over that range and sends chunks through a bounded channel.
 * Each frame() call takes at most one chunk into the queue and advances to the frame now due.
 * Worker and clip share only the channel and the stop flag, while the queue, counters and clock
 * origin belong to the caller's side.
 */
#include "menu_clip.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <iostream>
#include <limits>
#include <system_error>
#include <thread>

#include "core/saturating.hpp"
#include "core/utf8.hpp"

namespace vornakel::video {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// Holds copies of what the worker needs, so the detached thread does not touch a MenuClip that may
// be moved or destroyed meanwhile.
struct DecoderJob {
    fs::path path;
    VideoInfo info;
    std::uint64_t chunk_frames = CLIP_CHUNK_FRAMES;
    std::uint64_t remaining_frames = 0;
    float start_secs = 0.0f;
    float decode_rate = CLIP_DECODE_RATE;
};

// Hands one chunk over; false when the worker is to end (stopped, or nobody receives).
bool send_chunk(const Sender<ClipChunk>& out, const StopFlag& stop, const ClipChunk& chunk) {
    for (;;) {
        // Polling instead of a blocking send lets a worker facing a full channel notice a stop
        // request or a vanished receiver.
        if (out.try_send(chunk))
            return true;
        if (out.receiver_gone())
            return false;
        std::this_thread::sleep_for(CLIP_FULL_SLEEP);
        if (stop.stop_requested())
            return false;
    }
}

void decode_loop(const DecoderJob& job, const Sender<ClipChunk>& out, const StopFlag& stop) {
    const std::uint32_t vw = job.info.width;
    const std::uint32_t vh = job.info.height;
    if (vw == 0 || vh == 0)
        return;
    const OutputSize size = clip_output_size(vw, vh);
    if (size.height > MAX_OUTPUT_HEIGHT)
        return;
    const std::size_t frame_size = std::size_t{size.width} * size.height * 4;
    std::uint64_t i = 0;
    for (;;) {
        // Asks for what is left of this pass, at most one chunk: with 100 frames, chunks of 30 and
        // i = 90 that is 10. The inner min keeps the unsigned subtraction from wrapping, and the
        // outer max asks for one frame even when nothing remains.
        const std::uint64_t n = std::max<std::uint64_t>(
            std::min(job.remaining_frames - std::min(i, job.remaining_frames), job.chunk_frames), 1);
        const float t = job.start_secs + static_cast<float>(i) / job.decode_rate;
        std::error_code ec;
        const auto st = fs::status(job.path, ec);
        if (ec || st.type() == fs::file_type::not_found)
            return;
        auto bytes = run_decoder(clip_run_args(job.path, t, n, size), n * frame_size);
        if (!bytes)
            return;
        // The division drops an incomplete last frame: at 16 bytes a frame, 40 bytes give 2. Zero
        // frames end the worker, since `i` would otherwise never advance.
        const std::size_t count = std::min<std::size_t>(bytes->size() / frame_size, n);
        if (count == 0)
            return;
        ClipChunk chunk;
        chunk.reserve(count);
        for (std::size_t k = 0; k < count; ++k) {
            auto f = std::make_shared<RgbaFrame>();
            f->rgba.assign(bytes->begin() + static_cast<std::ptrdiff_t>(k * frame_size),
                           bytes->begin() + static_cast<std::ptrdiff_t>((k + 1) * frame_size));
            f->width = size.width;
            f->height = size.height;
            chunk.push_back(std::move(f));
        }
        if (stop.stop_requested())
            return;
        if (!send_chunk(out, stop, chunk))
            return;
        i += count;
        if (i >= job.remaining_frames)
            i = 0;  // back to the start offset, not to the file's beginning
        if (stop.stop_requested())
            return;
    }
}

bool first_alpha_below_250(const RgbaFrame& f) {
    // Reads whole pixels only and stops at the first hit; alpha 250 to 255 counts as opaque.
    for (std::size_t p = 0; p + 4 <= f.rgba.size(); p += 4)
        if (f.rgba[p + 3] < 250)
            return true;
    return false;
}

}  // namespace

steady_clock::time_point steady_now() { return steady_clock::now(); }

bool clip_trace() {
    // The environment is read once, on the first call; the variable's presence decides, not its
    // value.
    static const bool on = std::getenv("VK_CLIP_TRACE") != nullptr;
    return on;
}

std::vector<std::string> clip_run_args(const fs::path& path, float start_secs, std::uint64_t frames,
                                       OutputSize size) {
    // ffmpeg applies options before "-i" to the input, so the decoder choice and the seek belong
    // there. The scale and the rgba format fix the bytes per frame, by which decode_loop cuts the
    // output.
    return {"-v",
            "error",
            "-c:v",
            "libvpx-vp9",
            "-ss",
            fmt::format("{:.4f}", start_secs),
            "-i",
            path_argument(path),
            "-vframes",
            std::to_string(frames),
            "-r",
            shortest_float(CLIP_DECODE_RATE),
            "-vf",
            fmt::format("scale={}:{}", size.width, size.height),
            "-f",
            "rawvideo",
            "-pix_fmt",
            "rgba",
            "-"};
}

std::optional<ClipFrames> clip_frames(const VideoInfo& info, float start) {
    if (!info.duration_ms || info.width == 0)
        return std::nullopt;
    const float dur = static_cast<float>(*info.duration_ms) / 1000.0f;
    if (!(dur > 0.0f))
        return std::nullopt;
    ClipFrames f;
    f.total = std::max<std::uint64_t>(saturate_u64(std::round(static_cast<double>(dur * CLIP_DECODE_RATE))), 1);
    const float s = std::max(start, 0.0f);
    // A start beyond the end lands on the last frame, leaving one to play; `total` is at least 1,
    // so the subtraction cannot wrap. At a rate of 30, a 2 s clip started at 0.5 s has 60 frames,
    // begins at 15 and keeps 45.
    f.start_frame = std::min(saturate_u64(std::round(static_cast<double>(s * CLIP_DECODE_RATE))), f.total - 1);
    f.start_secs = static_cast<float>(f.start_frame) / CLIP_DECODE_RATE;
    f.remaining = f.total - f.start_frame;
    return f;
}

OutputSize clip_output_size(std::uint32_t width, std::uint32_t height) {
    OutputSize s;
    s.width = std::clamp<std::uint32_t>(std::min(CLIP_MAX_WIDTH, width), 1, 4096);
    if (width == 0)
        return s;
    // Keeps the aspect ratio, rounding down: 1280 x 720 brought to width 640 gives height 360. The
    // 64-bit product cannot overflow, and width 0 has returned before the division.
    const std::uint64_t h = std::uint64_t{height} * s.width / width;
    s.height = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(h, 1, UINT32_MAX));
    return s;
}

std::optional<ClipHold> clip_hold(std::uint64_t target, std::uint64_t shown, float play_rate) {
    if (target <= shown + 2)
        return std::nullopt;
    // With target 10, shown 4 and rate 25, the clip is 5 frames behind, so the clock shifts by 0.2
    // s and frame 5 is due next. A lag of two frames or less is not held.
    const double behind = static_cast<double>(target - shown - 1) / std::max(play_rate, 1.0f);
    return ClipHold{std::chrono::duration<double>(behind), shown + 1};
}

std::string clip_trace_line(const fs::path& path, std::uint64_t taken) {
    const std::string name = path.filename().native();
    const bool plain = !name.empty() && name != "." && name != ".." && is_valid_utf8(std::string_view(name));
    return fmt::format("clip {} skipped {} frames\n", plain ? name : std::string("?"), taken - 1);
}

// Members initialise in declaration order, so `clock_` must be declared before `origin_`, which
// calls it.
MenuClip::MenuClip(fs::path path, VideoInfo info, bool still, const ClipFrames& frames, MonoClock clock,
                   Receiver<ClipChunk> frames_in)
    : info_(std::move(info)),
      frames_in_(std::move(frames_in)),
      path_(std::move(path)),
      clock_(std::move(clock)),
      origin_(clock_()),
      remaining_frames_(frames.remaining),
      start_secs_(frames.start_secs),
      still_(still) {}

std::optional<MenuClip> MenuClip::open_at(const fs::path& path, bool still, float start, MonoClock clock) {
    // This receiver is a placeholder: its sender dies at once, and restart() puts a live channel
    // in its place.
    auto clip = open_fed(path, still, start, make_channel<ClipChunk>(CLIP_CHANNEL_CHUNKS).second, std::move(clock));
    if (clip)
        clip->restart();
    return clip;
}

std::optional<MenuClip> MenuClip::open_fed(const fs::path& path, bool still, float start, Receiver<ClipChunk> frames,
                                           MonoClock clock) {
    auto info = probe_info(path);
    if (!info)
        return std::nullopt;
    auto counts = clip_frames(*info, start);
    if (!counts)
        return std::nullopt;
    return MenuClip(path, std::move(*info), still, *counts, std::move(clock), std::move(frames));
}

void MenuClip::restart() {
    stop_.request_stop();
    queue_.clear();
    shown_ = 0;
    origin_ = clock_();
    auto [tx, rx] = make_channel<ClipChunk>(CLIP_CHANNEL_CHUNKS);
    // The old worker keeps the flag already stopped; the new one needs a fresh flag or it would
    // end at once. `current_` is left alone, so the last picture stays up until new frames arrive.
    stop_ = StopFlag();
    DecoderJob job{path_, info_, chunk_frames_, remaining_frames_, start_secs_, CLIP_DECODE_RATE};
    try {
        std::thread worker([job = std::move(job), tx = std::move(tx), stop = stop_] {
            pthread_setname_np(pthread_self(), "menu-clip");
            decode_loop(job, tx, stop);
        });
        worker.detach();
    } catch (const std::system_error&) {
        // No worker: the clip never receives a frame.
    }
    frames_in_ = std::move(rx);
}

SharedRgbaFrame MenuClip::frame() {
    std::uint64_t target = 1;
    steady_clock::time_point now{};
    if (!still_) {
        now = clock_();
        if (last_call_ && now - *last_call_ > CLIP_PAUSE_GAP)
            origin_ += now - *last_call_;  // time nobody asked for frames does not count
        last_call_ = now;
        const float elapsed = now > origin_ ? std::chrono::duration<float>(now - origin_).count() : 0.0f;
        // Frame numbers start at 1: 0.5 s at a play rate of 24 makes frame 13 due.
        target = saturate_u64(std::floor(static_cast<double>(elapsed * play_rate_))) + 1;
    }

    // Leaving chunks unread when enough are queued fills the channel, and that makes the worker
    // wait.
    if (shown_ < target && queue_.size() <= 2 * chunk_frames_) {
        const bool empty = !current_ && queue_.empty();
        // Only a still clip without a picture may block here, for a bounded time; a moving clip
        // never waits.
        std::optional<ClipChunk> chunk =
            still_ && empty ? frames_in_.recv_for(CLIP_STILL_WAIT) : frames_in_.try_recv();
        if (chunk) {
            if (empty && !still_ && !chunk->empty()) {
                origin_ = now;  // playback begins with the first chunk
                target = 1;
            }
            for (auto& f : *chunk)
                queue_.push_back(std::move(f));
        }
    }

    // Runs after the receive attempt, when frames are truly lacking. Without the shift, a late
    // chunk would be skipped through to catch up with the clock.
    if (!still_ && queue_.empty()) {
        if (const auto hold = clip_hold(target, shown_, play_rate_)) {
            origin_ += std::chrono::duration_cast<steady_clock::duration>(hold->shift);
            target = hold->target;
        }
    }

    std::uint64_t taken = 0;
    // Passes over overdue frames and keeps the last one taken; if the queue runs dry, the current
    // picture stays.
    while (shown_ < target && !queue_.empty()) {
        current_ = std::move(queue_.front());
        queue_.pop_front();
        ++shown_;
        ++taken;
    }

    if (clip_trace() && !still_ && taken >= 2)
        std::cerr << clip_trace_line(path_, taken);

    // The first frame decides for the whole clip, and restart() does not reset the answer.
    if (!alpha_checked_ && current_) {
        has_alpha_ = first_alpha_below_250(*current_);
        alpha_checked_ = true;
    }
    return current_;
}

}  // namespace vornakel::video
