// The portrait panel and the console's portrait slot: the installation's portrait tables, clips
// and stills decoded on detached threads (or at once in shot mode) and cached for the run, and the
// HUD step that picks the unit, the clip and the frame, and draws it with its frame picture.
#include "portrait_panel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include "app.hpp"
#include "core/channel.hpp"
#include "core/pixel_math.hpp"
#include "core/saturating.hpp"
#include "hud.hpp"

namespace qm_view {

namespace portrait_panel {

namespace {

// Only the main thread starts and polls decodes.
thread_local std::map<std::string, vornakel::Receiver<Frames>, std::less<>> PENDING;

}  // namespace

// Runs on the decoding thread, or on the caller's in shot mode. It touches no App state and works
// only on the bytes given. The header is parsed first, so data that is no WebM or has a zero size
// is turned away before a scratch file is made.
Frames decode_clip(vornakel::ByteSpan bytes) {
    const auto head = vornakel::video::parse_webm(bytes);
    if (!head || head->width == 0 || head->height == 0)
        return {};
    // The decoder reads from a file, so the bytes go through a scratch input. It has to stay alive
    // until the return below, since both the probe and the decode use its file.
    const std::optional<vornakel::video::ScratchInput> scratch =
        vornakel::video::ScratchInput::create(bytes, "frames_in.webm");
    if (!scratch)
        return {};
    const std::optional<vornakel::video::VideoInfo> info = vornakel::video::probe_info(scratch->file());
    if (!info)
        return {};
    return vornakel::video::decode_frames_from_info(scratch->file(), info->width, info->height, CLIP_FRAMES, 0.0f,
                                                    CLIP_FPS, MAX_WIDTH);
}

// Returns a list of one frame or none, so that stills fit the same Job and channel as clips. A
// caller takes the last frame after checking that the list is not empty.
Frames decode_still(vornakel::ByteSpan bytes, float t) {
    const auto info = vornakel::video::parse_webm(bytes);
    if (!info)
        return {};
    Frames out;
    if (std::optional<vornakel::video::PosterFrame> f = vornakel::video::decode_frame_at(bytes, *info, true, MAX_WIDTH, t))
        out.push_back(std::move(*f));
    return out;
}

// Stills and clips wait in one map, and a clip's key is its bare path. The prefix keeps a still of
// the same file apart from it, and the time keeps stills of different moments apart: 0.6 gives
// "still 0.6 " and then the path.
std::string still_key(float t, std::string_view path) {
    return fmt::format("still {} {}", vornakel::video::shortest_float(t), path);
}

void start_decode(std::string key, Job job) {
    auto [tx, rx] = vornakel::make_channel<Frames>();
    // A copy that outlives a thread that never started; it goes at the end of this call.
    const vornakel::Sender<Frames> fallback = tx;
    // When the thread cannot start, its lambda is destroyed together with the sender moved into
    // it. The fallback sender then delivers the empty list, so the key ends as a finished failure.
    try {
        std::thread([tx = std::move(tx), job = std::move(job)] {
            Frames frames;
            // An exception that left the thread's function would end the whole process, so it is
            // caught here.
            try {
                frames = job();
            } catch (...) {
                // An empty list is cached as a failure, so the clip is not tried again.
                frames.clear();
            }
            (void)tx.send(std::move(frames));
        }).detach();
    } catch (const std::system_error&) {
        (void)fallback.send(Frames{});
    }
    // Entered even when the thread did not start, because the empty result already waits in the
    // channel for the next poll.
    PENDING.insert_or_assign(std::move(key), std::move(rx));
}

// The result is handed over once: Finished erases the entry, so the caller has to cache the
// frames, and a second poll of the same key says NotPending. A sender that went away without a
// result also gives NotPending, which lets the caller start again.
Poll poll_decode(std::string_view key) {
    const auto it = PENDING.find(key);
    if (it == PENDING.end())
        return {};
    std::optional<Frames> got = it->second.try_recv();
    if (!got) {
        if (!it->second.senders_gone())
            return {Poll::State::Running, {}};
        // The thread may have sent just before it ended.
        got = it->second.try_recv();
    }
    PENDING.erase(it);
    if (!got)
        return {};
    return {Poll::State::Finished, std::move(*got)};
}

std::size_t pending_count() { return PENDING.size(); }

}  // namespace portrait_panel

namespace {

// All or nothing: if either file is missing or does not parse, there are no tables, since clip
// paths need both the data and the names.
std::optional<PortraitTables> load_portrait_tables(const App& app) {
    const std::optional<vornakel::Bytes> dat = app.read_retail("arr/portdata.dat");
    if (!dat)
        return std::nullopt;
    auto data = vornakel::PortData::parse(*dat);
    if (!data)
        return std::nullopt;
    const std::optional<vornakel::Bytes> tbl = app.read_retail("arr/portdata.tbl");
    if (!tbl)
        return std::nullopt;
    auto names = vornakel::StringTable::parse(*tbl);
    if (!names)
        return std::nullopt;
    PortraitTables t;
    // Assigns only the PortData base of the struct; the names are a member of their own and follow
    // on the next line.
    static_cast<vornakel::PortData&>(t) = std::move(*data);
    t.clip_names = std::move(*names);
    return t;
}

PortraitFrames shared_frames(portrait_panel::Frames frames) {
    return std::make_shared<const portrait_panel::Frames>(std::move(frames));
}

}  // namespace

// The outer optional says whether loading was tried, the inner one whether it worked. A failure is
// kept as well, so the files are read at most once while portrait_data stays set.
const PortraitTables* App::portrait_tables() {
    if (!portrait_data)
        portrait_data.emplace(load_portrait_tables(*this));
    return *portrait_data ? &**portrait_data : nullptr;
}

// Gives the clip's frames, or null while it is still decoding or when nothing can be shown. It
// begins at the wanted variant and steps down to 0, so if variant 2 failed, 1 is tried and then 0.
// Callers ask again each frame; the first call starts a decode and a later one collects it.
PortraitFrames App::portrait_clip_frames(std::uint16_t id, std::uint8_t variant, bool talking) {
    const PortraitTables* tables = portrait_tables();
    if (!tables)
        return nullptr;
    const std::uint32_t key = vornakel::portrait::clip_key(id, variant, talking);
    const bool install = retail || retail_files;
    for (int v = variant; v >= 0; --v) {
        const std::optional<std::string> path =
            vornakel::portrait::clip_path(*tables, tables->clip_names, key, static_cast<std::uint8_t>(v));
        // Every variant of a clip shares its name: none for one is none for all.
        if (!path)
            return nullptr;
        // A null entry marks a clip that failed before, so the loop passes on to the next lower
        // variant without reading or decoding it again.
        if (const auto it = portrait_clips.find(*path); it != portrait_clips.end()) {
            if (it->second)
                return it->second;
            continue;
        }
        // Shot mode decodes on this thread, so the frames are there for the picture being drawn
        // and do not depend on thread timing.
        if (shot_mode) {
            const std::optional<vornakel::Bytes> bytes = install ? read_retail(*path) : std::nullopt;
            portrait_panel::Frames frames = bytes ? portrait_panel::decode_clip(*bytes) : portrait_panel::Frames{};
            PortraitFrames shared = frames.empty() ? nullptr : shared_frames(std::move(frames));
            portrait_clips.emplace(*path, shared);
            if (shared)
                return shared;
            continue;
        }
        portrait_panel::Poll poll = portrait_panel::poll_decode(*path);
        using State = portrait_panel::Poll::State;
        if (poll.state == State::Running)
            return nullptr;  // lower variants wait for this one
        if (poll.state == State::Finished) {
            PortraitFrames shared = poll.frames.empty() ? nullptr : shared_frames(std::move(poll.frames));
            portrait_clips.emplace(*path, shared);
            if (shared)
                return shared;
            continue;
        }
        std::optional<vornakel::Bytes> bytes = install ? read_retail(*path) : std::nullopt;
        // With no installation, or no such file, the failure is cached under the path and the next
        // variant gets its turn.
        if (!bytes) {
            portrait_clips.emplace(*path, nullptr);
            continue;
        }
        // The job owns the bytes, since this call returns long before the detached thread has
        // finished with them.
        portrait_panel::start_decode(*path, [b = std::move(*bytes)] { return portrait_panel::decode_clip(b); });
        return nullptr;
    }
    return nullptr;
}

void App::portrait_frame(vornakel::Framebuffer& fb) {
    using vornakel::round_i32;
    // The clock is read once, and only when something here depends on it.
    std::optional<Clock::time_point> read_at;
    const auto at = [&] {
        if (!read_at)
            read_at = now();
        return *read_at;
    };
    // The speaking unit goes before the selection while its cue lasts. With neither a cue nor a
    // selected unit, nothing is drawn, not even the frame picture.
    const bool voice = talk_cue && talk_cue->second > at();
    std::optional<std::uint16_t> unit;
    if (voice) {
        unit = talk_cue->first;
    } else if (const auto units = selected_units(); !units.empty()) {
        unit = units.front()->unit_type;
    }
    if (!unit)
        return;
    const std::uint16_t u = *unit;
    const vornakel::ui::Rect r = hud_element("statport", 1, HUD_PORTRAIT);
    const float g = console_geometry(game_rect).g;
    const std::uint8_t mode = live_options.portraits;
    std::optional<std::uint16_t> portrait_id;
    if (game_data && u < game_data->units.size())
        portrait_id = game_data->units[u].portrait;

    // What the slot shows: a clip's frame, a still, or nothing but the frame picture.
    const vornakel::video::PosterFrame* picture = nullptr;
    // Keeps the clip's list alive for as long as `picture` points into it, which is until the blit
    // below.
    PortraitFrames held;
    bool still = mode == 1 || (mode == 0 && portrait_still_override);
    double t = 0.0;
    // Without a fixed time a shot has no moment to pick a clip frame by, so modes 0 and 1 both
    // show the still.
    if (shot_mode) {
        if (fixed_time)
            t = *fixed_time;
        else
            still = mode <= 1;
    } else {
        t = std::max(0.0, std::chrono::duration<double>(at() - portrait_epoch).count());
    }

    if (mode == 0 && !still) {
        const bool talk = voice && talk_cue->first == u;
        // A cue counts as new for one pass only. The flag is cleared here even if the cue does not
        // restart anything, so an old cue cannot interrupt an idle clip later.
        const bool fresh = talk_cue_new && talk;
        talk_cue_new = false;
        const PortraitTables* tables = portrait_tables();
        if (tables && portrait_id) {
            // The player is set when it has no portrait yet (talking 2), when the portrait
            // changed, or when a new cue meets an idle clip. A clip that already talks runs on.
            if (portrait.talking == 2 || portrait.portrait != *portrait_id || (fresh && portrait.talking == 0))
                portrait.set(*tables, *portrait_id, talk, shot_mode ? 0.0 : t);
            // Steps over clips that have already ended, for instance after a long gap between
            // frames. The bound of 256 keeps that gap from holding up the frame.
            for (int n = 0; n < 256 && portrait.talking != 2; ++n) {
                held = portrait_clip_frames(portrait.portrait, portrait.variant, portrait.talking == 1);
                if (!held)
                    break;
                // Ten frames a second: 1.25 s after the start gives index 12.
                const double i = std::floor(std::max(0.0, t - portrait.start) * 10.0);
                if (i < static_cast<double>(held->size())) {
                    picture = &(*held)[static_cast<std::size_t>(i)];
                    break;
                }
                // The end handed over is the clip's own, not the present time, so no time is lost
                // between clips. A clip of 30 frames started at 0 is over at t = 3.5; it ends at
                // 3.0, and a next clip starting there shows frame 5.
                portrait.clip_ended(*tables, presentation_rng, talk,
                                    portrait.start + static_cast<double>(held->size()) / 10.0);
            }
        }
        // The still fills in while the clip is decoding or when it has none.
        still = picture == nullptr;
    }

    if (still) {
        // Stills are cached by unit type. An entry without a frame is a known failure and is not
        // tried again; a decode still running has no entry.
        const auto found = portrait_posters.find(u);
        if (found != portrait_posters.end()) {
            if (found->second)
                picture = &*found->second;
        } else {
            const std::uint32_t variant = portrait_still_override ? portrait_still_override->first : 0;
            const float tp = portrait_still_override ? portrait_still_override->second : 0.6f;
            const PortraitTables* tables = portrait_tables();
            std::optional<std::string> path;
            if (tables && portrait_id)
                path = vornakel::portrait::clip_path(*tables, tables->clip_names,
                                                     vornakel::portrait::clip_key(*portrait_id, 0, false),
                                                     static_cast<std::uint8_t>(variant));
            const bool install = retail || retail_files;
            std::optional<vornakel::Bytes> bytes = path && install ? read_retail(*path) : std::nullopt;
            // Stores a still decided on this thread, with its diagnostic line.
            const auto store = [&](std::optional<vornakel::video::PosterFrame> frame) {
                if (std::getenv("VK_DEBUG_PORTRAIT")) {
                    const std::string* name = game_data ? game_data->strings.get(u) : nullptr;
                    std::fputs(fmt::format("portrait type={} name={:?} install={} -> {}\n", u,
                                           name ? *name : std::string(), install, frame ? "ok" : "none")
                                   .c_str(),
                               stderr);
                }
                const auto it = portrait_posters.insert_or_assign(u, std::move(frame)).first;
                if (it->second)
                    picture = &*it->second;
            };
            // Nothing to decode: the empty result is stored at once, which ends the attempts for
            // this unit type.
            if (!path || !bytes) {
                store(std::nullopt);
            } else if (shot_mode) {
                portrait_panel::Frames frames = portrait_panel::decode_still(*bytes, tp);
                store(frames.empty() ? std::nullopt : std::optional(std::move(frames.back())));
            } else {
                const std::string key = portrait_panel::still_key(tp, *path);
                portrait_panel::Poll poll = portrait_panel::poll_decode(key);
                // While the decode is Running neither branch applies, `picture` stays null and
                // only the frame picture is drawn.
                if (poll.state == portrait_panel::Poll::State::Finished) {
                    std::optional<vornakel::video::PosterFrame> frame;
                    if (!poll.frames.empty())
                        frame = std::move(poll.frames.back());
                    const auto it = portrait_posters.insert_or_assign(u, std::move(frame)).first;
                    if (it->second)
                        picture = &*it->second;
                } else if (poll.state == portrait_panel::Poll::State::NotPending) {
                    portrait_panel::start_decode(key, [b = std::move(*bytes), tp] { return portrait_panel::decode_still(b, tp); });
                }
            }
        }
    }

    // The offsets and sizes scale with the console's g: at g = 2 the picture lies 22 right and 34
    // down of the slot, 320 x 328 in size. The sum is taken in 64 bits and saturated, and the size
    // is at least one pixel.
    if (picture && mode < 2)
        vornakel::ui::blit_opaque({picture->rgb, picture->width, picture->height}, fb,
                                  vornakel::saturate_i32(std::int64_t{r.x} + round_i32(11.0f * g)),
                                  vornakel::saturate_i32(std::int64_t{r.y} + round_i32(17.0f * g)),
                                  std::max(1, round_i32(160.0f * g)), std::max(1, round_i32(164.0f * g)));
    // Drawn after the portrait so that it lies over the picture's edges, and also when there is no
    // picture. It is centred in the slot and then shifted by -9 and 18 times g.
    if (console_art && console_art->conover) {
        const vornakel::DdsImage& frame = *console_art->conover;
        const std::int32_t iw = std::max(1, round_i32(static_cast<float>(frame.width) * 0.75f * g));
        const std::int32_t ih = std::max(1, round_i32(static_cast<float>(frame.height) * 0.75f * g));
        frame.draw_scaled(fb, vornakel::saturate_i32(std::int64_t{r.x} + round_i32(-9.0f * g) + r.w / 2 - iw / 2),
                          vornakel::saturate_i32(std::int64_t{r.y} + round_i32(18.0f * g) + r.h / 2 - ih / 2), iw, ih);
    }
}

}  // namespace qm_view
