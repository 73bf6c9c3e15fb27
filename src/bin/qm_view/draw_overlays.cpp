// What every frame gets on top of its screen: the frame counter, the turn-rate line, the
// end-of-game banner and the black side bars outside the game area.
#include <algorithm>
#include <atomic>
#include <cmath>

#include <fmt/format.h>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "draw_world_parts.hpp"

namespace qm_view {

namespace {

constexpr std::uint32_t OVERLAY_TEXT_COLOUR = 0xFFFF00;
constexpr std::uint8_t OVERLAY_FACE = 3;
constexpr float OVERLAY_SIZE = 25.6f;
constexpr float OVERLAY_X = 20.0f;
constexpr std::uint32_t BANNER_TEXT_COLOUR = 0xDCDEF0;
constexpr std::int32_t BANNER_BUTTON = -2;
constexpr std::int32_t BANNER_TEXT_CONTROL = -20;

// The banner of a finished match: its dialog, button label and message.
struct Banner {
    std::string_view dialog;
    std::string label;
    std::string message;
};

// Nothing is due until the result is known and its countdown has reached 0, nor while a menu or
// the intro is on screen.
std::optional<Banner> end_banner(const App& app) {
    if (!app.game_result || app.result_countdown != 0 || app.menu_shown || app.intro_playing)
        return std::nullopt;
    // The labels carry their hotkey letter, then the highlighted letter between the retail
    // colour codes.
    const std::string ok{'o', '\x04', 'O', '\x01', 'K'};
    // An index outside the player list in a match with a setup marks an observer. The test comes
    // before the one for victory, or an observer would be told they had won or lost.
    if (app.mp.match_setup && app.local_player >= app.world.players.size())
        return Banner{"wmission", ok, app.observer_result_text()};
    if (*app.game_result)
        return Banner{"wmission", std::string{'v', '\x04', 'V', '\x01'} + "ictory",
                      "Congratulations!\nYou are victorious!"};
    return Banner{"lmission", ok, "You failed to\nachieve victory!"};
}

// Draws the dialog with its button first, then the message over it, line by line, in the rectangle
// of the layout's text control. Missing art, layout or control leaves the dialog without its
// message.
void draw_banner(App& app, vornakel::Framebuffer& fb) {
    const std::optional<Banner> banner = end_banner(app);
    if (!banner)
        return;
    const DialogButton button{BANNER_BUTTON, banner->label, true};
    app.draw_glue_dialog_full(fb, banner->dialog, {}, std::span(&button, 1));
    if (!app.console_art)
        return;
    const auto layout = app.console_art->layouts.find(banner->dialog);
    if (layout == app.console_art->layouts.end())
        return;
    const auto& controls = layout->second.controls;
    const auto text = std::find_if(controls.begin(), controls.end(), [](const vornakel::UiControl& c) {
        return static_cast<std::int32_t>(c.id) == BANNER_TEXT_CONTROL;
    });
    if (text == controls.end())
        return;
    const vornakel::UiRect& r = text->abs_rect;
    const vornakel::ui::Rect rect = app.hud_rect(banner->dialog, {r.x, r.y, r.w, r.h});
    // Converts frame pixels to units of a screen 1440 high, in which the text below is placed:
    // with a game area 720 high k is 0.5, and 100 pixels become 200 units.
    const float k = static_cast<float>(app.game_rect.h) / 1440.0f;
    const float x0 = static_cast<float>(rect.x - app.game_rect.x) / k;
    const float y0 = static_cast<float>(rect.y) / k;
    const float w = static_cast<float>(rect.w) / k;
    std::size_t i = 0, from = 0;
    // A missing newline is npos, which the minimum turns into the message's end. After a first
    // line of 13 characters the next starts at 14; after the last line from passes the size and
    // the loop stops.
    while (from <= banner->message.size()) {
        const std::size_t end = std::min(banner->message.find('\n', from), banner->message.size());
        const std::string_view line = std::string_view(banner->message).substr(from, end - from);
        const float m = app.glue_measure(line, 1, 47.4f);
        app.glue_shadow_text(fb, line, true, BANNER_TEXT_COLOUR, x0 + (w - m) * 0.5f,
                             y0 + 49.0f + 63.0f * static_cast<float>(i));
        ++i;
        from = end + 1;
    }
}

}  // namespace

std::string fps_text(float rate) {
    // Negative rates and NaN count 0; the conversion saturates.
    return fmt::format("FPS {}", vornakel::round_u32(rate));
}

// Follows the first selected unit to its type, then its flingy, then the turn radius, checking
// each index against its table. No selection, no game data or a failed lookup shows a dash.
std::string turn_text(const App& app) {
    const auto* data = app.world.game_data.get();
    if (!app.selection.empty() && data)
        if (const auto* u = app.world.unit(app.selection.front()); u && u->unit_type < data->units.size())
            if (const std::uint16_t f = data->units[u->unit_type].flingy; f < data->flingy.size())
                return fmt::format("TURN {}", data->flingy[f].turn_radius);
    return "TURN -";
}

void draw_side_bars(vornakel::Framebuffer& fb, bool pillarbox) {
    const float aspect = pillarbox ? 4.0f / 3.0f : 16.0f / 9.0f;
    const std::int64_t h = std::max<std::uint32_t>(fb.height, 1), w = std::max<std::uint32_t>(fb.width, 1);
    // A 1920x1080 frame with a 4:3 area keeps 1440 columns and starts them at 240. The area is
    // never wider than the frame, so a narrow frame gets no bars.
    const std::int64_t g = std::min<std::int64_t>(w, std::max(vornakel::round_i32(aspect * static_cast<float>(h)), 1));
    vornakel::render::mask_pillarbox(fb, static_cast<std::int32_t>((std::int64_t{fb.width} - g) / 2),
                                     static_cast<std::int32_t>(g));
}

// The bars are masked last, so text and banner cannot show outside the game area. The turn-rate
// line moves from 40 down to 60 when the frame counter takes the first place.
void draw_frame_overlays(App& app, vornakel::Framebuffer& fb) {
    const bool fps = app.live_options.show_fps;
    if (fps)
        app.glue_text_face(fb, fps_text(app.fps), OVERLAY_TEXT_COLOUR, std::nullopt, OVERLAY_X, 40.0f,
                           OVERLAY_SIZE, OVERLAY_FACE);
    if (app.live_options.show_turn_rate)
        app.glue_text_face(fb, turn_text(app), OVERLAY_TEXT_COLOUR, std::nullopt, OVERLAY_X, fps ? 60.0f : 40.0f,
                           OVERLAY_SIZE, OVERLAY_FACE);
    draw_banner(app, fb);
    draw_side_bars(fb, vornakel::GAME_PILLARBOX.load(std::memory_order_relaxed));
}

void App::draw(vornakel::Framebuffer& fb) {
    draw_frame(fb, now());
    draw_frame_overlays(*this, fb);
    // The scripted runs and their tests count the frames drawn by this record.
    note_call("draw");
}

}  // namespace qm_view
