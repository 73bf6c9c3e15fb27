// A short looping clip without sound that decorates a front-end screen. A "menu-clip" worker
// decodes it with the external decoder into RGBA frames, 8 at a time, and hands them over a
// channel of 2 chunks; the clip paces itself by a monotonic clock at 10.5 frames a second of
// frames decoded at 15 a second, and loops from its start offset. A still clip shows its first
// frame only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.hpp"
#include "core/channel.hpp"
#include "video.hpp"

namespace vornakel::video {

// One decoded picture with transparency: width x height x 4 bytes of RGBA, no padding.
struct RgbaFrame {
    Bytes rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
using SharedRgbaFrame = std::shared_ptr<const RgbaFrame>;
using ClipChunk = std::vector<SharedRgbaFrame>;

using MonoClock = std::function<std::chrono::steady_clock::time_point()>;
std::chrono::steady_clock::time_point steady_now();

inline constexpr std::uint64_t CLIP_CHUNK_FRAMES = 8;
inline constexpr float CLIP_PLAY_RATE = 10.5f;
inline constexpr float CLIP_DECODE_RATE = 15.0f;
inline constexpr std::uint32_t CLIP_MAX_WIDTH = 1200;
inline constexpr std::size_t CLIP_CHANNEL_CHUNKS = 2;
// A longer gap between two requests pauses the clip's clock.
inline constexpr std::chrono::milliseconds CLIP_PAUSE_GAP{150};
// The longest wait of a still clip for its first frame.
inline constexpr std::chrono::seconds CLIP_STILL_WAIT{60};
// How long a worker with a full channel sleeps before it tries again.
inline constexpr std::chrono::milliseconds CLIP_FULL_SLEEP{20};

// True when VK_CLIP_TRACE is set (to anything); settled once for the process.
bool clip_trace();

// The argument list of one decoder run of a clip.
std::vector<std::string> clip_run_args(const std::filesystem::path& path, float start_secs, std::uint64_t frames,
                                       OutputSize size);

// The frame counts of a clip of `info` opened at `start` seconds; nothing for an unknown or
// non-positive duration or a zero width.
struct ClipFrames {
    std::uint64_t total = 0;
    std::uint64_t start_frame = 0;
    std::uint64_t remaining = 0;
    float start_secs = 0.0f;
};
std::optional<ClipFrames> clip_frames(const VideoInfo& info, float start);

// The decoder's output size of a clip: at most 1200 wide (and 4096), at least 1 by 1.
OutputSize clip_output_size(std::uint32_t width, std::uint32_t height);

// The line a request that took `taken` frames at once writes when tracing.
std::string clip_trace_line(const std::filesystem::path& path, std::uint64_t taken);

// With nothing queued and the clock more than two frames ahead of `shown`: how far the clock's
// origin moves on so the next frame to arrive is shown next, and the target that leaves.
struct ClipHold {
    std::chrono::duration<double> shift{};
    std::uint64_t target = 0;
};
std::optional<ClipHold> clip_hold(std::uint64_t target, std::uint64_t shown, float play_rate);

class MenuClip {
public:
    // Probes the file, works out its frame counts and starts its worker.
    static std::optional<MenuClip> open_at(const std::filesystem::path& path, bool still, float start,
                                           MonoClock clock = steady_now);
    // The same clip fed from `frames` by the caller instead of a worker (tests, benchmarks).
    static std::optional<MenuClip> open_fed(const std::filesystem::path& path, bool still, float start,
                                            Receiver<ClipChunk> frames, MonoClock clock);

    MenuClip(MenuClip&&) noexcept = default;
    MenuClip& operator=(MenuClip&&) noexcept = default;
    MenuClip(const MenuClip&) = delete;
    MenuClip& operator=(const MenuClip&) = delete;
    // Leaves the stop flag alone: the worker ends when its next send finds no receiver.
    ~MenuClip() = default;

    // Tells the current worker to end, empties the queue and starts a new worker from the start.
    void restart();

    // The frame to show now; null until the first frame has arrived. Called once per drawn frame.
    SharedRgbaFrame frame();

    const VideoInfo& info() const { return info_; }
    const std::filesystem::path& path() const { return path_; }
    bool still() const { return still_; }
    float start_secs() const { return start_secs_; }
    std::uint64_t remaining_frames() const { return remaining_frames_; }
    std::uint64_t shown() const { return shown_; }
    std::size_t queued() const { return queue_.size(); }
    bool has_alpha() const { return has_alpha_; }
    bool alpha_checked() const { return alpha_checked_; }

private:
    MenuClip(std::filesystem::path path, VideoInfo info, bool still, const ClipFrames& frames, MonoClock clock,
             Receiver<ClipChunk> frames_in);

    VideoInfo info_;
    Receiver<ClipChunk> frames_in_;
    std::filesystem::path path_;
    std::deque<SharedRgbaFrame> queue_;
    MonoClock clock_;
    std::chrono::steady_clock::time_point origin_;
    std::optional<std::chrono::steady_clock::time_point> last_call_;
    StopFlag stop_;
    SharedRgbaFrame current_;
    std::uint64_t shown_ = 0;
    std::uint64_t chunk_frames_ = CLIP_CHUNK_FRAMES;
    std::uint64_t remaining_frames_ = 0;
    float play_rate_ = CLIP_PLAY_RATE;
    float start_secs_ = 0.0f;
    bool still_ = false;
    bool has_alpha_ = false;
    bool alpha_checked_ = false;
};

}  // namespace vornakel::video
