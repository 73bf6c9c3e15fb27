// The intro player: a playlist of full-screen videos, each with its sound track as the music and
// its subtitles, then the front end or a map. One frame runs the entry's states: the title card,
// the opening (probe, player, sound worker), then the picture until the video ends or a skip.
#include <fmt/format.h>

#include <cmath>
#include <system_error>
#include <thread>
#include <utility>

#include "app.hpp"
#include "core/ascii.hpp"
#include "core/saturating.hpp"
#include "core/utf8.hpp"

namespace qm_view {

namespace {

float seconds_between(Clock::time_point from, Clock::time_point to) {
    if (to <= from)
        return 0.0f;  // a clock that went back counts as no time
    // In double first: whole microseconds then read back exactly as the card's 64ths.
    return static_cast<float>(std::chrono::duration<double>(to - from).count());
}

}  // namespace

std::optional<std::string> intro_stem(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = last.find_last_of('.');
    const std::string_view stem = dot == std::string_view::npos || dot == 0 ? last : last.substr(0, dot);
    if (!vornakel::is_valid_utf8(stem))
        return std::nullopt;
    return vornakel::ascii_lowered(stem);
}

bool has_title_card(std::string_view name) { return intro_stem(name) == TITLE_CARD_STEM; }

vornakel::Samples intro_music(vornakel::Samples samples, float seconds) {
    if (samples.empty() || !(seconds > 0.0f))
        return samples;
    const double due = std::floor(static_cast<double>(seconds) * INTRO_SOUND_RATE);
    // The track loops as music: what is due past its end is counted round the loop.
    const std::size_t skip = static_cast<std::size_t>(std::fmod(due, static_cast<double>(samples.size())));
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(skip));
    return samples;
}

void App::begin_intro(std::vector<std::string> videos, std::optional<std::size_t> then_map) {
    intro_playlist = std::move(videos);
    intro_index = 0;
    intro_map = then_map;
    intro_playing = true;
    menu_shown = false;
    briefing_shown = false;
    intro_cinematic.reset();
    intro_title_done = false;
    intro_open_tried = false;
    intro_audio.reset();
    intro_started = intro_last_frame = now();
    // Whatever music plays goes on until the first entry's sound arrives.
    note_call(fmt::format("begin_intro {}", intro_playlist.empty() ? "" : intro_playlist.front()));
}

void App::advance_intro() {
    if (intro_index + 1 < intro_playlist.size()) {
        ++intro_index;
        intro_cinematic.reset();
        intro_title_done = false;
        intro_open_tried = false;
        // A worker still extracting the skipped entry's sound finds its send refused.
        intro_audio.reset();
        intro_started = intro_last_frame = now();
        return;
    }
    finish_intro();
}

void App::finish_intro() {
    intro_playing = false;
    intro_cinematic.reset();
    intro_playlist.clear();
    // Nothing draws the intro any more, so a sound still on its way would only wait in memory.
    intro_audio.reset();
    const std::optional<std::size_t> after = std::exchange(intro_map, std::nullopt);
    if (after) {
        load_map(*after);
        return;
    }
    menu_shown = true;
    play_music("title");
}

void App::open_intro_video(const std::filesystem::path& path) {
    intro_open_tried = true;
    const std::optional<vornakel::video::VideoInfo> info = vornakel::video::probe_info(path);
    if (!info)
        return;  // the entry has no pictures of its own and waits for a skip
    const float start = seconds_between(intro_started, now());
    if (auto player = vornakel::Cinematic::open_at(path, *info, INTRO_FPS, start))
        intro_cinematic = std::make_unique<vornakel::Cinematic>(std::move(*player));
    intro_last_frame = now();
    if (!info->has_audio)
        return;  // the music playing now goes on under this entry
    auto [sender, receiver] = vornakel::make_channel<vornakel::Samples>();
    intro_audio.emplace(std::move(receiver));
    try {
        std::thread([out = std::move(sender), file = path] {
            std::optional<vornakel::Samples> samples;
            try {
                samples = vornakel::video::extract_intro_sound(file);
            } catch (...) {
                samples.reset();  // a failed extraction is an entry without its own sound
            }
            if (samples)
                (void)out.send(std::move(*samples));  // refused when the entry was skipped
        }).detach();
    } catch (const std::system_error&) {
        intro_audio.reset();  // no worker: the entry plays without its own sound
    }
}

void App::take_intro_sound() {
    std::optional<vornakel::Samples> samples = intro_audio->try_recv();
    if (!samples)
        return;  // not there yet, or the worker ended without sound: keep waiting
    // The picture ran on while the sound was extracted: start the sound where the picture stands.
    const float at = intro_cinematic ? intro_cinematic->time() : 0.0f;
    audio.play_music(std::make_shared<const vornakel::Samples>(intro_music(std::move(*samples), at)));
    current_music = INTRO_MUSIC_TRACK;
    intro_audio.reset();
}

void App::draw_intro(vornakel::Framebuffer& fb) {
    if (intro_playlist.empty()) {
        finish_intro();
        return;
    }
    const std::string name = intro_playlist[std::min(intro_index, intro_playlist.size() - 1)];
    std::optional<std::filesystem::path> path;
    if (videos)
        path = videos->folder / name;

    if (!intro_title_done && !intro_cinematic && !intro_open_tried) {
        const float t = seconds_between(intro_started, now());
        if (has_title_card(name) && t < TITLE_CARD_SECONDS) {
            draw_title_card(fb, t);
            return;
        }
        intro_title_done = true;
        intro_started = intro_last_frame = now();
    }

    if (!intro_cinematic && !intro_open_tried) {
        intro_open_tried = true;
        if (path)
            open_intro_video(*path);
    }

    if (intro_audio)
        take_intro_sound();

    const Clock::time_point t_now = now();
    const float dt = seconds_between(intro_last_frame, t_now);
    intro_last_frame = t_now;

    const bool pillarbox = vornakel::GAME_PILLARBOX.load();
    bool drawn = false;
    if (intro_cinematic) {
        if (const auto frame = intro_cinematic->advance(dt)) {
            if (frame->width != 0 && frame->height != 0)
                intro_stretch.draw(fb, *frame, pillarbox);
            drawn = true;
        }
    }
    if (!drawn) {
        if (intro_poster)
            intro_stretch.draw(fb, *intro_poster, pillarbox);
        else
            draw_title_picture(fb);
    }

    if (live_options.cinematic_subtitles)
        draw_intro_subtitles(fb, name);

    if (intro_cinematic && intro_cinematic->position() / intro_cinematic->fps() >= intro_cinematic->duration())
        advance_intro();
}

}  // namespace qm_view
