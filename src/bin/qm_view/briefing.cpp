// The briefing before a mission: its script pages one at a time, or the scenario's own text
// briefing, until the mission starts, the ready room takes over or the player goes back to the
// menu. The drawing is in briefing_draw.cpp.
#include <algorithm>
#include <utility>

#include "app.hpp"
#include "cinematic.hpp"

namespace qm_view {

namespace {

using panewick::Key;

class CinematicVideo final : public PageVideo {
public:
    explicit CinematicVideo(vornakel::Cinematic player) : player_(std::move(player)) {}
    std::optional<vornakel::video::PosterFrame> advance(float dt) override { return player_.advance(dt); }

private:
    vornakel::Cinematic player_;
};

std::uint64_t millis_since(Clock::time_point from, Clock::time_point now) {
    if (now <= from)
        return 0;  // a clock that went back counts as no time
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - from).count());
}

}  // namespace

std::unique_ptr<PageVideo> open_cinematic(const std::filesystem::path& path, const vornakel::video::VideoInfo& info,
                                          float fps, float start) {
    auto player = vornakel::Cinematic::open_at(path, info, fps, start);
    if (!player)
        return nullptr;
    return std::make_unique<CinematicVideo>(std::move(*player));
}

vornakel::DdsImage poster_image(const vornakel::video::PosterFrame& frame) {
    vornakel::DdsImage image;
    image.width = frame.width;
    image.height = frame.height;
    const std::size_t count = std::min<std::size_t>(std::size_t{frame.width} * frame.height, frame.rgb.size() / 3);
    image.pixels.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = frame.rgb.data() + i * 3;
        image.pixels.push_back(0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    }
    return image;
}

std::optional<std::filesystem::path> App::resolve_video(std::string_view name) {
    if (!videos)
        return std::nullopt;
    return briefing_video.resolve ? briefing_video.resolve(name) : videos->resolve(name);
}

std::optional<vornakel::video::VideoInfo> App::probe_video(const std::filesystem::path& path) {
    if (!videos)
        return std::nullopt;
    return briefing_video.probe ? briefing_video.probe(path) : vornakel::video::probe_info(path);
}

std::optional<vornakel::video::PosterFrame> App::video_poster(std::string_view name) {
    if (!videos)
        return std::nullopt;
    if (briefing_video.poster)
        return briefing_video.poster(name);
    auto poster = videos->poster(name);
    if (!poster)
        return std::nullopt;
    return std::move(poster->frame);
}

void App::update_briefing() {
    if (ready_room) {
        update_ready_room();
        return;
    }
    const Clock::time_point t = now();
    const std::uint64_t elapsed = millis_since(page_started, t);
    if (!page_advance || page_advance->map != map_index || page_advance->page != briefing_page) {
        // A video's length needs a resolve and a probe: once per page, not every frame.
        PageAdvance decision{map_index, briefing_page, std::nullopt};
        if (briefing_page < briefing_pages.size()) {
            const vornakel::campaign::BriefingPage& page = briefing_pages[briefing_page];
            if (page.display_time && *page.display_time != 0) {
                decision.after_ms = *page.display_time;
            } else if (page.video_autoproceed && page.video) {
                if (const auto path = resolve_video(*page.video))
                    if (const auto info = probe_video(*path))
                        decision.after_ms = info->duration_ms;
            }
        }
        page_advance = decision;
    }
    if (!page_advance->after_ms || elapsed < *page_advance->after_ms || briefing_phase || shot_mode)
        return;
    if (briefing_page + 1 < briefing_pages.size()) {
        ++briefing_page;
        page_started = t;
        refresh_briefing_poster();
    } else if (map_briefing) {
        enter_ready_room();
    }
}

void App::briefing_key(Key key) {
    if (ready_room) {
        ready_room_key(key);
        return;
    }
    const bool has_next = briefing_page + 1 < briefing_pages.size();
    switch (key) {
    case Key::M:
    case Key::Escape:
        play("ui_click");
        page_video.reset();  // its decoding has no one to show it to
        page_video_name.reset();
        open_menu();
        return;
    case Key::Down:
    case Key::Right:
        if (!has_next)
            return;
        ++briefing_page;
        refresh_briefing_poster();
        play("ui_move");
        return;
    case Key::Left:
    case Key::Up:
        if (briefing_pages.empty())
            return;
        briefing_page = briefing_page > 0 ? briefing_page - 1 : 0;
        refresh_briefing_poster();
        play("ui_move");
        return;
    case Key::Enter:
    case Key::Space:
        if (has_next) {
            ++briefing_page;
            page_started = now();
            refresh_briefing_poster();
            play("transmission");
        } else if (map_briefing) {
            enter_ready_room();
        } else {
            start_mission();
        }
        return;
    default: return;
    }
}

void App::refresh_briefing_poster() {
    page_video.reset();
    page_video_name.reset();
    briefing_poster.reset();
    briefing_poster_key.reset();
    if (briefing_page >= briefing_pages.size() || !videos)
        return;
    const std::optional<std::string>& name = briefing_pages[briefing_page].video;
    if (!name)
        return;
    const auto frame = video_poster(*name);
    if (!frame)
        return;
    briefing_poster = poster_image(*frame);
    briefing_poster_key = *name;
}

void App::start_mission() {
    briefing_shown = false;
    ready_room_shown = false;
    page_video.reset();
    page_video_name.reset();
    last_step_time = now();
    play("ui_click");
}

}  // namespace qm_view
