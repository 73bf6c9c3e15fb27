// The briefing's state types: what its pages ask of the video store and of the player of a
// page's video (the App reaches them only through BriefingVideo, so tests count the calls and
// hand in fake players), and the decisions and layouts it keeps between frames.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dds.hpp"
#include "portrait_panel.hpp"
#include "video.hpp"

namespace qm_view {

// The player of one page's video, decoding on its own worker; dropping it stops the decoding.
class PageVideo {
public:
    virtual ~PageVideo() = default;
    // The frame to show after `dt` more seconds, or nothing yet.
    virtual std::optional<vornakel::video::PosterFrame> advance(float dt) = 0;
};

// An empty member stands for the real service: the App's video store, the header probe and the
// cinematic player.
struct BriefingVideo {
    std::function<std::optional<std::filesystem::path>(std::string_view name)> resolve;
    std::function<std::optional<vornakel::video::VideoInfo>(const std::filesystem::path&)> probe;
    std::function<std::optional<vornakel::video::PosterFrame>(std::string_view name)> poster;
    std::function<std::unique_ptr<PageVideo>(const std::filesystem::path&, const vornakel::video::VideoInfo&,
                                             float fps, float start)>
        open;
};

// The cinematic player behind PageVideo; nothing when it does not open.
std::unique_ptr<PageVideo> open_cinematic(const std::filesystem::path& path, const vornakel::video::VideoInfo& info,
                                          float fps, float start);

// A decoded RGB frame as an opaque picture (at most as many pixels as the bytes hold).
vornakel::DdsImage poster_image(const vornakel::video::PosterFrame& frame);

// The frame rate a page video is decoded at.
inline constexpr float PAGE_VIDEO_FPS = 12.0f;

// The auto-advance decision of one page of one map: none computed yet is the absent optional.
struct PageAdvance {
    std::size_t map = 0;
    std::size_t page = 0;
    std::optional<std::uint64_t> after_ms;  // never when absent
    bool operator==(const PageAdvance&) const = default;
};

// The cover-scaled background of a frame size, for the match it was built in.
struct BackgroundCover {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t generation = 0;
    std::vector<std::uint32_t> pixels;  // top byte clear
};

// A video page's text broken into lines (none: a paragraph break), for the text and font it was
// measured with.
struct WrappedText {
    std::string text;
    const void* font = nullptr;
    std::size_t font_size = 0;
    std::vector<std::optional<std::string>> lines;
};

// The transmission text as last wrapped into the box, for the text, width and font it was
// measured with.
struct ReadyLines {
    std::string text;
    float limit = 0.0f;
    const void* font = nullptr;
    std::size_t font_size = 0;
    bool measured_by_stub = false;
    std::vector<std::string> lines;
};

}  // namespace qm_view
