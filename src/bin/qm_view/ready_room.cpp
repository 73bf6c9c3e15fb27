// The ready room: the map's briefing actions played on a timeline in front of the race's room,
// its four buttons and its keys, Skip Tutorial included. The drawing is in ready_room_draw.cpp.
#include "ready_room.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <variant>

#include "app.hpp"
#include "audio.hpp"
#include "campaign_progress.hpp"
#include "core/files.hpp"
#include "core/pixel_math.hpp"
#include "input_dispatch.hpp"
#include "transmission.hpp"

namespace qm_view {

namespace {

using panewick::Key;
namespace cp = vornakel::campaign_progress;

// A map's sound file is a few megabytes; larger ones are not read.
constexpr std::uint64_t READY_SOUND_FILE_CAP = std::uint64_t{256} << 20;

// Stops at the largest value instead of wrapping. A wrapped wait_until would lie in the past and
// let the rest of the briefing run at once.
std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The modifier says how `number` changes the action's time: 7 replaces it, 8 adds, 9 subtracts,
// and others leave it alone. With time 3000 and number 500 that is 500, 3500 and 2500. The sum
// stops at the 32-bit maximum and the difference at 0.
std::uint32_t transmission_ms(const vornakel::TriggerAction& a) {
    switch (a.modifier) {
    case 7: return a.number;
    case 8: {
        const std::uint64_t sum = std::uint64_t{a.time} + a.number;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
    }
    case 9: return a.time > a.number ? a.time - a.number : 0;
    default: return a.time;
    }
}

// Applies one action at the timeline's own moment, run.wait_until, rather than at the time of the
// frame. A late frame therefore does not push later actions back. Sounds are only collected here;
// the caller plays them.
void run_action(BriefingRun& run, const vornakel::TriggerAction& a, std::vector<std::uint32_t>& sounds) {
    // Groups above 3 share the last portrait slot.
    const std::uint64_t slot = std::min<std::uint64_t>(a.group, 3);
    switch (a.kind) {
    case 1: run.wait_until = add_sat(run.wait_until, a.time); break;
    case 2: sounds.push_back(a.sound); break;
    case 3: run.text_message = BriefingRun::Shown{run.wait_until, a.string, a.time}; break;
    case 4: run.objectives = a.string; break;
    case 5: run.portrait_slots[slot] = {true, a.unit_type}; break;
    case 6:
        run.portrait_slots[slot].shown = false;
        // Hiding a portrait silences the speaker only if it speaks from that same slot.
        if (run.speaking && run.speaking->slot == slot)
            run.speaking.reset();
        break;
    case 7: run.speaking = BriefingRun::Speaking{slot, add_sat(run.wait_until, a.time)}; break;
    case 8: {
        const std::uint32_t duration = transmission_ms(a);
        if (a.sound != 0)
            sounds.push_back(a.sound);
        // The transmission and its speaker start at the old wait_until, so it may be moved on only
        // after both are set. With wait_until 1000 and a duration of 3000, both run from 1000 to
        // 4000, and the next action waits for 4000.
        run.transmission = BriefingRun::Shown{run.wait_until, a.string, duration};
        run.speaking = BriefingRun::Speaking{slot, add_sat(run.wait_until, duration)};
        run.wait_until = add_sat(run.wait_until, duration);
        break;
    }
    case 9: run.skip_tutorial = true; break;
    default: break;  // a kind the briefing does not know
    }
}

}  // namespace

// Race 0 and race 2 have rooms of their own; every other value gets the room with the projector,
// which needs two more clips.
ReadyClips ready_clips(std::uint8_t race) {
    switch (race) {
    case 0: return {"readyz/start.webm", false};
    case 2: return {"readyp/ring.webm", false};
    default: return {"readyt/start.webm", true};
    }
}

// The result points into `glue`, which has to outlive it. Art that was not loaded shows up as a
// null pointer.
ReadyArt ready_art(const vornakel::GlueArt& glue, std::uint8_t race) {
    const auto ptr = [](const auto& opt) { return opt ? &*opt : nullptr; };
    switch (race) {
    case 0: return {ptr(glue.palrz_backgnd), ptr(glue.glurdyz), &glue.zrects, &glue.zframes, "GluRdyZ"};
    case 2: return {ptr(glue.palrp_backgnd), ptr(glue.glurdyp), &glue.prects, &glue.pframes, "gluRdyP"};
    default: return {ptr(glue.palrt_backgnd), ptr(glue.glurdyt), &glue.trects, &glue.tframes, "gluRdyT"};
    }
}

// The first match in the dialog's order wins. The pointer leads into the dialog's own list.
const vornakel::UiControl* control_by_kind(const vornakel::UiDialog& dialog, std::string_view kind, bool with_parent) {
    for (const vornakel::UiControl& c : dialog.controls)
        if (c.kind == kind && (!with_parent || c.parent))
            return &c;
    return nullptr;
}

bool has_style(const vornakel::UiControl& control, std::string_view style) {
    return std::find(control.flags.begin(), control.flags.end(), style) != control.flags.end();
}

// Runs every action that is due, so one call can catch up after a long frame. From wait_until 0,
// the actions wait 1000, sound, wait 500, text at t = 1200 run up to the second wait; the text
// follows once t reaches 1500.
void run_briefing(BriefingRun& run, std::uint64_t t, std::vector<std::uint32_t>& sounds) {
    while (run.next_action < run.actions.size() && t >= run.wait_until) {
        run_action(run, run.actions[run.next_action], sounds);
        ++run.next_action;
    }
    // What has run out is cleared after the actions, so something both started and finished within
    // one long step does not stay on. A text message still shows at its exact end, while speaker
    // and transmission are gone by then.
    if (run.speaking && t >= run.speaking->until)
        run.speaking.reset();
    if (run.transmission && t >= add_sat(run.transmission->start, run.transmission->duration))
        run.transmission.reset();
    if (run.text_message && t > add_sat(run.text_message->start, run.text_message->duration))
        run.text_message.reset();
}

// The text stands still for 4000 ms and then scrolls evenly to reach its last line as the
// transmission ends. Five lines of 54 leave 94 to scroll past the 176 in view; with a duration of
// 10000, the offset at 7000 ms after the start is 47. Up to three lines never scroll.
float transmission_scroll(std::size_t lines, std::int64_t t, const BriefingRun::Shown& shown) {
    const double room = std::max(static_cast<double>(lines) * 54.0 - 176.0, 0.0);
    const double a = std::max(static_cast<double>(t) - static_cast<double>(shown.start) - 4000.0, 0.0);
    const double b = std::max(static_cast<double>(shown.duration) - 4000.0, 0.0);
    // The floor of 1 avoids dividing by zero when the duration is 4000 ms or less.
    return static_cast<float>(room * std::min(a / std::max(b, 1.0), 1.0));
}

// Each step, 30 to a unit of r, leaves three quarters of the distance. A control at x 40 and 100
// wide starts at -140, just out of view, stands at -105 for r = 0.05 and rests from step 15, where
// less than 2 is left. No r means no slide.
double slide_offset(const vornakel::UiRect& c, std::optional<double> r) {
    if (!r)
        return 0.0;
    const double n = std::min(std::trunc(*r * 30.0), 64.0);
    // Left of the middle it comes in from the left, else from the right.
    const bool left = std::int64_t{c.x} * 2 + c.w < 640;
    const double d = left ? static_cast<double>(std::int64_t{c.x} + c.w) : 640.0 - c.x;
    const double m = d * std::pow(0.75, n);
    if (std::abs(m) < 2.0)
        return 0.0;
    return left ? -m : m;
}

vornakel::ui::Rect ready_rect(const vornakel::UiRect& c, std::int32_t x0, double s) {
    const auto px = [](double v) { return vornakel::sat_i32_f64(std::round(v)); };
    return {vornakel::sat_i32_f64(static_cast<double>(x0) + std::round((c.x * 3.0 + 320.0) * s)),
            px(c.y * 3.0 * s), px(c.w * 3.0 * s), px(c.h * 3.0 * s)};
}

// Clips by repair: `draw` paints freely, then the guard rows outside top to bottom get their old
// pixels back. With top 20, bottom 60 and guards 10 and 75, rows 10 to 19 and 60 to 74 are
// restored. `draw` must stay within the guards and must not resize the frame.
void draw_clipped_rows(vornakel::Framebuffer& fb, std::int32_t top, std::int32_t bottom, std::int32_t guard_top,
                       std::int32_t guard_bottom, const std::function<void(vornakel::Framebuffer&)>& draw) {
    const std::int64_t H = fb.height, W = fb.width;
    // Each clamp builds on the one before, so gt <= t <= b <= gb holds within the frame and no
    // range below runs backwards, even if bottom lies above top.
    const std::int64_t t = std::clamp<std::int64_t>(top, 0, H), b = std::clamp<std::int64_t>(bottom, t, H);
    const std::int64_t gt = std::clamp<std::int64_t>(std::min<std::int64_t>(guard_top, t), 0, t);
    const std::int64_t gb = std::clamp<std::int64_t>(std::max<std::int64_t>(guard_bottom, b), b, H);
    // Only the guard rows outside the kept ones are saved: the drawing reaches no further.
    std::vector<std::uint32_t> above(fb.pixels.begin() + gt * W, fb.pixels.begin() + t * W);
    std::vector<std::uint32_t> below(fb.pixels.begin() + b * W, fb.pixels.begin() + gb * W);
    draw(fb);
    std::copy(above.begin(), above.end(), fb.pixels.begin() + gt * W);
    std::copy(below.begin(), below.end(), fb.pixels.begin() + b * W);
}

// ---- the App's ready room ----

std::optional<std::uint64_t> App::briefing_time() const {
    // A fixed phase replaces the clock altogether and has no lead-in.
    if (briefing_phase)
        return *briefing_phase;
    const Clock::time_point t = now();
    // A start that lies after the present counts as 0 ms; the cast to unsigned would otherwise
    // make it a huge time.
    const auto since = t > ready_room_started ? std::chrono::duration_cast<std::chrono::milliseconds>(t - ready_room_started).count() : 0;
    const auto ms = static_cast<std::uint64_t>(since);
    if (ms < READY_LEAD_IN_MS)
        return std::nullopt;
    return ms - READY_LEAD_IN_MS;
}

// Also serves as the replay: the run is taken afresh from map_briefing, and clock, players and
// clips start over.
void App::enter_ready_room() {
    note_call("enter_ready_room");
    ready_room = map_briefing;
    ready_room_shown = ready_room.has_value();
    ready_room_started = now();
    if (!shot_mode)
        play("ui_swish");
    // Every player gets its own fixed seed, so the portraits differ from each other but repeat on
    // each entry. For k = 1 the seed is 1, 65536, 4294967294.
    for (std::uint32_t k = 1; k <= portrait_players.size(); ++k) {
        PortraitPlayer& p = portrait_players[k - 1];
        p = PortraitPlayer{};
        p.gen = {k, k * 65536u, ~k};
    }
    ready_race = local_player < world.players.size() ? static_cast<std::uint8_t>(world.players[local_player].race) : 1;

    for (auto& clip : ready_room_clips)
        clip.reset();  // the previous room's decoders stop first
    const auto open = [&](std::string_view rel, bool still) -> std::optional<vornakel::video::MenuClip> {
        const std::filesystem::path path = asset_root / "glue" / rel;
        if (ready_clip_opener)
            return ready_clip_opener(path, still, 0.0f);
        return vornakel::video::MenuClip::open_at(path, still, 0.0f);
    };
    const ReadyClips clips = ready_clips(ready_race);
    ready_room_clips[0] = open(clips.main, shot_mode);
    if (clips.projector) {
        // The projector's opening clip is left out in a shot and when a fixed phase is already at
        // 4000 ms or later; the loop clip is opened either way.
        if (!shot_mode && !(briefing_phase && *briefing_phase >= 4000))
            ready_room_clips[1] = open("readyt/proj.webm", false);
        ready_room_clips[2] = open("readyt/proloop.webm", shot_mode);
    }
    if (ready_room)
        update_ready_room();
}

// During the lead-in there is no time yet, so no action runs.
void App::update_ready_room() {
    if (!ready_room)
        return;
    const std::optional<std::uint64_t> t = briefing_time();
    if (!t)
        return;
    std::vector<std::uint32_t> sounds;
    run_briefing(*ready_room, *t, sounds);
    for (const std::uint32_t n : sounds)
        play_briefing_sound(n);
}

// String numbers start at 1, with 0 for none, so number 1 reads strings[0]. A sound that cannot be
// found, read or decoded is skipped and the briefing goes on.
void App::play_briefing_sound(std::uint32_t string) {
    if (string == 0 || string > scenario.strings.size() || map_index >= maps.size())
        return;
    const auto path = vornakel::transmission::find_map_wav(maps[map_index].path, scenario.strings[string - 1],
                                                           live_options.original_voice_overs);
    if (!path)
        return;
    const auto bytes = vornakel::read_file(*path, READY_SOUND_FILE_CAP);
    if (!bytes)
        return;
    const auto samples = vornakel::audio::decode_sound(*bytes);
    if (!samples)
        return;
    audio.play(std::span<const std::int16_t>(*samples));
    if (voice_probe)
        voice_probe(path->string());
}

void App::leave_ready_room() {
    ready_room.reset();
    ready_room_shown = false;
    hovered_ready_button.reset();
    for (auto& clip : ready_room_clips)
        clip.reset();
}

// The four buttons stand for C, R, S and T, the keys that ready_button_at returns. The room is
// left before the menu or the mission opens.
void App::ready_room_key(Key key) {
    // The record lets the input's tests follow which keys reached the room.
    note_call(fmt::format("ready_room_key {}", panewick::key_name(key)));
    switch (key) {
    case Key::C:
    case Key::Escape:
        play("ui_click");
        leave_ready_room();
        open_menu();
        return;
    case Key::R: enter_ready_room(); return;
    case Key::S:
    case Key::Enter:
    case Key::Space:
        leave_ready_room();
        start_mission();
        return;
    case Key::T:
        if (ready_room && ready_room->skip_tutorial)
            skip_tutorial();
        return;
    default: return;
    }
}

// Counts the tutorial as won and moves on to the mission after it. Without a mission number
// nothing is recorded and the menu opens.
void App::skip_tutorial() {
    play("ui_click");
    leave_ready_room();
    const std::optional<std::uint16_t> mission = map_mission(map_index);
    if (vornakel::profile::Profile* profile = active_profile(); profile && mission) {
        profile->progress.record_win(*mission);
        if (!std::holds_alternative<vornakel::menu::Options>(menu_screen))
            flush_profiles(now());
    }
    // The next mission has to exist, lie within the known missions and have an entry among the
    // maps; failing any of these, the menu opens instead.
    if (mission)
        if (const auto after = cp::after_victory(*mission); after && after->next && *after->next >= 1 &&
                                                              *after->next <= cp::MISSION_KEYS.size())
            if (const auto index = entry_of_mission(maps, *after->next)) {
                start_campaign_mission(*index);
                return;
            }
    open_menu();
}

// Returns the key of the first button that holds the point, so S wins where buttons overlap.
// Without the art or its dialog there are no buttons to hit.
std::optional<Key> App::ready_button_at(std::int32_t x, std::int32_t y) {
    if (!glue_art)
        return std::nullopt;
    const ReadyArt art = ready_art(*glue_art, ready_race);
    if (!art.dialog)
        return std::nullopt;
    const double s = static_cast<double>(game_rect.h) / 1440.0;
    const std::int32_t x0 = game_rect.x;
    const bool skip = ready_room && ready_room->skip_tutorial;
    // The skip button enters as null until the briefing has offered it, so its place cannot be
    // clicked before.
    const std::pair<const vornakel::UiControl*, Key> buttons[] = {
        {control_by_kind(*art.dialog, "HOTBOX", false), Key::S},
        {dispatch::control_with_id(*art.dialog, READY_REPLAY), Key::R},
        {dispatch::control_with_id(*art.dialog, READY_CANCEL), Key::C},
        {skip ? dispatch::control_with_id(*art.dialog, READY_SKIP) : nullptr, Key::T},
    };
    for (const auto& [c, key] : buttons)
        if (c && vornakel::ui::holds_point(ready_rect(c->abs_rect, x0, s), x, y))
            return key;
    return std::nullopt;
}

}  // namespace qm_view
