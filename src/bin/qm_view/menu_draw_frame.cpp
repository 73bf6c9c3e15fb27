// The front-end frame: its layout, the slide between screens with its sounds, and the hand-over
// of each screen to its painter.
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "menu_draw.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
using K = menu::MenuKind;
using Phase = ScreenTransition::Phase;

std::uint32_t slide_frames(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now) {
    // A start later than now counts as frame 0 instead of wrapping to a huge unsigned count.
    if (start > now)
        return 0;
    // The difference of far-apart instants does not fit the clock's count: it saturates.
    std::chrono::steady_clock::rep ticks = 0;
    // The saturated count lies past both slide lengths, so a slide with such a start ends at once.
    if (__builtin_sub_overflow(now.time_since_epoch().count(), start.time_since_epoch().count(), &ticks))
        return std::numeric_limits<std::uint32_t>::max();
    const std::chrono::steady_clock::duration elapsed(ticks);
    // Whole seconds and the remainder are converted to float separately and then added. Half a
    // second gives 0.5 * 30 = 15 frames.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
    const float seconds = static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
    return vornakel::sat_u32(seconds * 30.0f);
}

float slide_in_offset(float amplitude, std::uint32_t frames) {
    // Each frame keeps three quarters of the remaining distance: 100 becomes 75, then 56.25. The
    // decay alone would not reach zero, so anything under 2 is cut to 0 and the piece comes to
    // rest.
    const float v = amplitude * std::pow(0.75f, static_cast<float>(std::min<std::uint32_t>(frames, 64)));
    return v < 2.0f ? 0.0f : v;
}

float slide_out_offset(std::uint32_t frames) {
    // The movement starts at 0 and roughly doubles per frame: 1, 3, 7, and 1023 at frame 10. The
    // cap of 30 keeps the result near 1.07 billion at most, within the range of a 32-bit pixel
    // position.
    return std::exp2(static_cast<float>(std::min<std::uint32_t>(frames, 30))) - 1.0f;
}

bool slides_out(K kind) {
    switch (kind) {
    case K::Registry: case K::SavedGames: case K::Replays: case K::Connection: case K::Games: case K::MpCreate:
    case K::MpLobby:
        return true;
    default:
        return false;
    }
}

bool slides_in(K kind) { return kind == K::Episode || slides_out(kind); }

// Silent changes are those from the main menu to the five screens named here, and from the game
// type dialog back to the main menu. Equal screens give true, so the caller has to check for a
// change itself.
bool swish_between(K prev, K current) {
    if (prev == K::Main &&
        (current == K::GameType || current == K::Options || current == K::Collections || current == K::Credits ||
         current == K::Intro))
        return false;
    return !(prev == K::GameType && current == K::Main);
}

// Returns the current slide offset and also records the phase and frame count in swish_phase (0
// out, 1 in, 2 idle) and swish_frames. The amplitude matters only while sliding in.
float App::swish_offset(float amplitude) {
    switch (screen_transition.phase) {
    case Phase::Idle:
        swish_phase = 2;
        swish_frames = 0;
        return 0.0f;
    case Phase::SlideIn:
        swish_phase = 1;
        swish_frames = slide_frames(screen_transition.start, now());
        return slide_in_offset(amplitude, swish_frames);
    case Phase::SlideOut:
        swish_phase = 0;
        swish_frames = slide_frames(screen_transition.start, now());
        return slide_out_offset(swish_frames);
    }
    return 0.0f;
}

void App::draw_menu(vornakel::Framebuffer& fb, Clock::time_point at) {
    draw_menu_screen(fb);
    // Set by draw_menu_screen when a slide begins or hands over to the next one, and cleared here
    // so that each start is moved only once.
    if (menu_transition_began) {
        // The slide is timed from the end of its first frame, so a slow first frame takes none of it.
        menu_transition_began = false;
        menu_transition_start = at;
        if (screen_transition.phase != Phase::Idle)
            screen_transition.start = at;
    }
    // Runs after the painters, because sliding pieces can be drawn past the sides of the content
    // area.
    vornakel::render::mask_pillarbox(fb, game_rect.x, game_rect.w);
}

void App::draw_menu_screen(vornakel::Framebuffer& fb) {
    // Counted like the frames App::draw records: the scripted runs follow the front end's frames by it.
    note_call("draw_menu_screen");
    const K current = menu::kind_of(menu_screen);
    if (current != K::Main)
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0u);
    update_view(fb.width, fb.height);

    // The previous screen is taken before it is overwritten, so a change is noticed in exactly one
    // frame. On the very first frame there is nothing to compare with, and no slide or sound
    // starts.
    const std::optional<menu::MenuScreen> prev = last_menu_screen;
    last_menu_screen = menu_screen;
    // With a fixed time or phase list the transition is reset to idle on every frame, so the
    // picture does not depend on how long a slide has been running. The sounds of a change are
    // still played.
    const bool fixed_clock = menu_at.has_value() || !menu_phases.empty();
    bool advance = true;
    if (!prev) {
        if (fixed_clock) {
            screen_transition = {};
            advance = false;
        }
    } else {
        const K before = menu::kind_of(*prev);
        const bool changed = before != current;
        // When the old screen slides out, the sound of the new one waits until that slide has
        // ended. Under a fixed clock there is no slide to wait for, and both sounds play in the
        // same frame.
        const bool delay_in = changed && slides_out(before);
        if (delay_in)
            play("ui_swish_out");
        const bool swish = swish_between(before, current);
        if (fixed_clock) {
            if (changed && swish)
                play("ui_swish");
            screen_transition = {};
            advance = false;
        } else if (changed) {
            const Clock::time_point t = now();
            menu_transition_began = true;
            // Sliding out comes first even if the new screen also slides in; the slide-in is then
            // started when the slide-out ends. The old screen is stored in the transition because
            // menu_screen already holds the new one.
            if (slides_out(before))
                screen_transition = {Phase::SlideOut, *prev, t};
            else if (slides_in(current))
                screen_transition = {Phase::SlideIn, std::nullopt, t};
            else
                screen_transition = {};
            if (swish && !delay_in)
                play("ui_swish");
        }
    }
    if (advance) {
        switch (screen_transition.phase) {
        case Phase::Idle: break;
        case Phase::SlideIn:
            // 19 frames at 30 a second are about 0.63 seconds, the point where the largest
            // amplitude has decayed to 0.
            if (slide_frames(screen_transition.start, now()) >= SLIDE_IN_FRAMES)
                screen_transition = {};
            break;
        case Phase::SlideOut:
            // After 10 frames, about a third of a second, the old screen is dropped and the sound
            // held back at the change is played. The began flag is set again so that draw_menu
            // times the slide-in from its own first frame.
            if (slide_frames(screen_transition.start, now()) >= SLIDE_OUT_FRAMES) {
                play("ui_swish");
                menu_transition_began = true;
                if (slides_in(current))
                    screen_transition = {Phase::SlideIn, std::nullopt, now()};
                else
                    screen_transition = {};
            }
            break;
        }
    }
    if (screen_transition.phase == Phase::SlideOut && screen_transition.screen) {
        // Painted from a copy, so the reference handed to the painters stays valid even if the
        // transition is replaced while they run.
        const menu::MenuScreen outgoing = *screen_transition.screen;
        draw_menu_painter(fb, outgoing, true);
    } else {
        draw_menu_painter(fb, menu_screen, false);
    }
}

namespace {

double ms_since(Clock::time_point from, Clock::time_point to) {
    const double ms = std::chrono::duration<double, std::milli>(to - from).count();
    return ms > 0 ? ms : 0.0;
}

}  // namespace

// The main menu as a backdrop for the game type dialog and the collections layer. The hover is
// taken away while the entries are drawn and then put back, so the main menu finds it unchanged on
// return.
void App::draw_main_background(vornakel::Framebuffer& fb) {
    copy_menu_static(fb, false);
    draw_menu_frame_text(fb);
    draw_menu_clips(fb);
    const std::optional<std::uint64_t> hover = main_hover;
    main_hover.reset();  // no entry shows hovered behind a dialog
    draw_menu_entries(fb, true);
    main_hover = hover;
}

// Paints the screen it is given, which during a slide-out is not menu_screen. Painters that need
// details of the screen therefore get them from this argument. The outgoing flag only keeps the
// registry's dialogs from being drawn while it slides away.
void App::draw_menu_painter(vornakel::Framebuffer& fb, const menu::MenuScreen& screen, bool outgoing) {
    switch (menu::kind_of(screen)) {
    case K::Main: {
        const Clock::time_point t0 = Clock::now();
        copy_menu_static(fb, true);
        const Clock::time_point t1 = Clock::now();
        draw_menu_clips(fb);
        const Clock::time_point t2 = Clock::now();
        draw_menu_entries(fb, true);
        const Clock::time_point t3 = Clock::now();
        draw_menu_frame_text(fb);
        const Clock::time_point t4 = Clock::now();
        // A profile value set in the switches wins over the environment variable, so tests can
        // turn the timing line on or off.
        if (menu_switches.profile.value_or(std::getenv("VK_PROFILE") != nullptr))
            std::fputs(fmt::format("menu: static {:.1f} clips {:.1f} entries {:.1f} text {:.1f} ms\n", ms_since(t0, t1),
                                   ms_since(t1, t2), ms_since(t2, t3), ms_since(t3, t4))
                           .c_str(),
                       stderr);
        break;
    }
    case K::Registry:
        draw_registry(fb);
        if (!outgoing)
            draw_registry_dialogs(fb);
        break;
    case K::GameType:
        draw_main_background(fb);
        draw_gametype_dialog(fb);
        break;
    case K::Episode: draw_episode(fb); break;
    // The mission dialog lies over the episode screen, so that screen is painted first.
    case K::Mission:
        draw_episode(fb);
        draw_mission_dialog(fb, std::get<menu::Mission>(screen).episode);
        break;
    case K::SavedGames: draw_saved(fb); break;
    case K::Replays:
    case K::Lobby: draw_lobby(fb); break;
    case K::Lan: draw_lan_screen(fb); break;
    case K::Connection:
    case K::Games:
    case K::MpCreate:
    case K::MpLobby: draw_mp(fb, screen); break;
    case K::Options:
        draw_options(fb, std::get<menu::Options>(screen).tab);
        // The reset prompt has to come after the options so that it lies on top of them.
        if (options_reset_prompt)
            draw_options_reset(fb, static_cast<std::uint8_t>(std::get<menu::Options>(screen).tab));
        break;
    case K::Hotkeys: draw_hotkeys(fb, std::get<menu::Hotkeys>(screen).race); break;
    case K::Collections:
        draw_main_background(fb);
        // The dimming must fall between the two: it darkens the main menu already drawn but not
        // the collections layer that follows.
        vornakel::ui::dim_screen(fb, game_rect.x, game_rect.w, static_cast<std::int32_t>(fb.height));
        draw_collections_layer(fb);
        break;
    case K::Credits:
        draw_credits_backdrop(fb);
        draw_credit_lines(fb);
        break;
    case K::Intro: draw_intro(fb); break;
    }
}

}  // namespace qm_view
