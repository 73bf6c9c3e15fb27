// The kit of the briefing tests: an App on the test clock with script pages, a video store whose
// resolve, probe, poster and player are fakes that count their calls, and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "test_app.hpp"

namespace qm_view::testing_app {

// A w x h picture of one colour.
inline vornakel::video::PosterFrame solid_frame(std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
    vornakel::video::PosterFrame f;
    f.width = w;
    f.height = h;
    f.rgb.resize(std::size_t{w} * h * 3);
    for (std::size_t i = 0; i < f.rgb.size(); i += 3) {
        f.rgb[i] = static_cast<std::uint8_t>(colour >> 16);
        f.rgb[i + 1] = static_cast<std::uint8_t>(colour >> 8);
        f.rgb[i + 2] = static_cast<std::uint8_t>(colour);
    }
    return f;
}

inline vornakel::DdsImage solid_image(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(std::size_t{w} * h, argb);
    return img;
}

// What the fake services know and what they were asked.
struct FakeVideos {
    std::map<std::string, std::filesystem::path, std::less<>> files;  // video name -> file
    std::map<std::filesystem::path, vornakel::video::VideoInfo> infos;  // file -> probe result
    std::map<std::string, vornakel::video::PosterFrame, std::less<>> posters;
    // The frame every opened player yields; none: the player does not open.
    std::optional<vornakel::video::PosterFrame> player_frame;
    bool player_opens = true;

    std::map<std::string, int, std::less<>> resolves, poster_calls;
    std::map<std::filesystem::path, int> probes;
    struct Open {
        std::filesystem::path path;
        float fps = 0, start = 0;
    };
    std::vector<Open> opens;
    // Shared with the players, which the App may drop after this is gone.
    struct PlayerLog {
        int live = 0;
        std::vector<float> dts;  // every advance of every player, in order
    };
    std::shared_ptr<PlayerLog> players = std::make_shared<PlayerLog>();

    // A video the store holds, with its length (none: the probe reads no duration).
    void add(const std::string& name, std::optional<std::uint64_t> duration_ms,
             std::optional<vornakel::video::PosterFrame> poster = std::nullopt) {
        const std::filesystem::path file = "/videos/" + name + ".webm";
        files[name] = file;
        vornakel::video::VideoInfo info;
        info.duration_ms = duration_ms;
        info.width = 64;
        info.height = 36;
        infos[file] = info;
        if (poster)
            posters[name] = std::move(*poster);
    }
};

class FakePlayer final : public PageVideo {
public:
    FakePlayer(std::shared_ptr<FakeVideos::PlayerLog> log, std::optional<vornakel::video::PosterFrame> frame)
        : log_(std::move(log)), frame_(std::move(frame)) {
        ++log_->live;
    }
    ~FakePlayer() override { --log_->live; }
    std::optional<vornakel::video::PosterFrame> advance(float dt) override {
        log_->dts.push_back(dt);
        return frame_;
    }

private:
    std::shared_ptr<FakeVideos::PlayerLog> log_;
    std::optional<vornakel::video::PosterFrame> frame_;
};

// Points the App's video services at `v` and gives it a video store; `v` must outlive every
// call of them (declare it before the App).
inline void install(App& app, FakeVideos& v) {
    app.videos.emplace();
    app.briefing_video.resolve = [&v](std::string_view name) -> std::optional<std::filesystem::path> {
        ++v.resolves[std::string(name)];
        const auto it = v.files.find(name);
        return it == v.files.end() ? std::nullopt : std::optional(it->second);
    };
    app.briefing_video.probe = [&v](const std::filesystem::path& p) -> std::optional<vornakel::video::VideoInfo> {
        ++v.probes[p];
        const auto it = v.infos.find(p);
        return it == v.infos.end() ? std::nullopt : std::optional(it->second);
    };
    app.briefing_video.poster = [&v](std::string_view name) -> std::optional<vornakel::video::PosterFrame> {
        ++v.poster_calls[std::string(name)];
        const auto it = v.posters.find(name);
        return it == v.posters.end() ? std::nullopt : std::optional(it->second);
    };
    app.briefing_video.open = [&v](const std::filesystem::path& p, const vornakel::video::VideoInfo&, float fps,
                                   float start) -> std::unique_ptr<PageVideo> {
        v.opens.push_back({p, fps, start});
        if (!v.player_opens)
            return nullptr;
        return std::make_unique<FakePlayer>(v.players, v.player_frame);
    };
}

inline vornakel::campaign::BriefingPage page_of(std::string text, std::optional<std::string> video = std::nullopt,
                                                std::optional<std::uint32_t> display_time = std::nullopt,
                                                bool autoproceed = false) {
    vornakel::campaign::BriefingPage p;
    p.text = std::move(text);
    p.video = std::move(video);
    p.display_time = display_time;
    p.video_autoproceed = autoproceed;
    return p;
}

// The briefing of map 0 with these pages, begun now, as the map's load leaves it.
inline void begin_briefing(TestApp& t, std::vector<vornakel::campaign::BriefingPage> pages) {
    App& app = t.app();
    app.menu_shown = false;
    app.briefing_shown = true;
    app.map_index = 0;
    app.briefing_pages = std::move(pages);
    app.briefing_page = 0;
    app.page_started = t.clock().now();
    app.refresh_briefing_poster();
}

inline std::size_t count_of(const std::vector<std::string>& list, std::string_view item) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), item));
}

inline std::uint32_t pixel(const vornakel::Framebuffer& fb, std::uint32_t x, std::uint32_t y) {
    return fb.pixels[std::size_t{y} * fb.width + x];
}

// The rows that hold at least one pixel of `colour`.
inline std::vector<std::uint32_t> rows_with(const vornakel::Framebuffer& fb, std::uint32_t colour) {
    std::vector<std::uint32_t> rows;
    for (std::uint32_t y = 0; y < fb.height; ++y)
        for (std::uint32_t x = 0; x < fb.width; ++x)
            if (pixel(fb, x, y) == colour) {
                rows.push_back(y);
                break;
            }
    return rows;
}

}  // namespace qm_view::testing_app
