// A full-screen video played as a stream of RGB frames: the first frame is decoded at once so a
// picture is there immediately, and a "cinematic-decode" worker decodes the rest through the
// external decoder in chunks of about two seconds. The main thread advances the player once per
// drawn frame with the time that has passed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/channel.hpp"
#include "video.hpp"

namespace vornakel {

inline constexpr std::uint32_t CINEMATIC_MIN_WIDTH = 160;
inline constexpr std::uint32_t CINEMATIC_MAX_WIDTH = 960;
inline constexpr float CINEMATIC_MIN_FPS = 1.0f;
inline constexpr float CINEMATIC_MAX_FPS = 60.0f;
// Decoding runs at most this many chunks ahead in the channel, and the queue takes another chunk
// only while fewer than this many chunks of frames wait in it.
inline constexpr std::size_t CINEMATIC_AHEAD_CHUNKS = 2;
// The worker's name as the kernel keeps it (15 bytes at most).
inline constexpr const char* CINEMATIC_THREAD_NAME = "cinematic-decod";

using FrameChunk = std::vector<video::PosterFrame>;

// The frames of one decoder run: round(2 x fps), at least 1.
std::size_t cinematic_chunk(float fps);
// The frame rate the player uses for a requested one: 1..60.
float cinematic_fps(float requested);
// The output width for a video width: 160..960.
std::uint32_t cinematic_width(std::uint32_t video_width);
// The start time for a requested one: 0..duration - 0.05 s.
float cinematic_start(float requested, float duration);
// The argument list of the first-frame run.
std::vector<std::string> cinematic_first_args(const std::filesystem::path& path, float start,
                                              video::OutputSize size);

class Cinematic {
public:
    // Decodes the first frame on the calling thread and starts the worker; nothing when the
    // video has no duration or size, the file is gone, the decoder fails or no thread starts.
    static std::optional<Cinematic> open_at(const std::filesystem::path& path, const video::VideoInfo& info,
                                            float fps, float start);

    Cinematic(Cinematic&& other) noexcept = default;
    Cinematic& operator=(Cinematic&&) = delete;
    Cinematic(const Cinematic&) = delete;
    Cinematic& operator=(const Cinematic&) = delete;
    // Tells the worker to stop and lets go of the channel; does not wait for it.
    ~Cinematic();

    // Moves the playback position on by `dt` seconds; a copy of the frame to show now.
    std::optional<video::PosterFrame> advance(float dt);
    // Takes what the worker has sent into the queue, while the queue is short enough.
    void fill();

    // Playback time in seconds.
    float time() const { return position_ / fps_; }
    float position() const { return position_; }
    float duration() const { return duration_; }
    float fps() const { return fps_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::size_t chunk() const { return chunk_; }
    std::uint64_t shown() const { return shown_; }
    std::size_t queued() const { return queue_.size(); }
    bool ended() const { return ended_; }
    const std::filesystem::path& path() const { return path_; }

private:
    Cinematic(std::filesystem::path path, Receiver<FrameChunk> frames_in,
              std::shared_ptr<std::atomic<bool>> stop, video::PosterFrame first);

    Receiver<FrameChunk> frames_in_;
    std::deque<video::PosterFrame> queue_;
    std::filesystem::path path_;
    std::optional<video::PosterFrame> current_;
    std::optional<video::PosterFrame> first_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::uint64_t shown_ = 0;
    float position_ = 0.0f;
    float duration_ = 0.0f;
    float fps_ = 1.0f;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::size_t chunk_ = 1;
    bool ended_ = false;
};

}  // namespace vornakel
