// The layer over the battlefield and the console in a game frame: at most one of a capture panel,
// the in-game options, a dialog, the pause and replay-pause banners, or the end screens. The
// banners are drawn here; everything else belongs to the screen that owns it.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "app.hpp"

namespace qm_view {

namespace {

constexpr std::string_view PAUSE_HINT = "F10 / ESC / click: Game Menu";
constexpr std::string_view REPLAY_HINT = "SPACE resume   +/- speed   R restart   ESC menu";

}  // namespace

void dim_banner_box(vornakel::Framebuffer& fb) {
    const std::int64_t cx = fb.width / 2, cy = fb.height / 2;
    const std::int64_t x0 = std::max<std::int64_t>(cx - 360, 0), x1 = std::min<std::int64_t>(cx + 360, fb.width);
    const std::int64_t y0 = std::max<std::int64_t>(cy - 120, 0), y1 = std::min<std::int64_t>(cy + 120, fb.height);
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint32_t* row = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width;
        for (std::int64_t x = x0; x < x1; ++x) {
            const std::uint32_t p = row[x];
            const auto dim = [](std::uint32_t c) { return c * 65 / 255; };
            row[x] = (p & 0xFF000000u) | dim((p >> 16) & 0xFF) << 16 | dim((p >> 8) & 0xFF) << 8 | dim(p & 0xFF);
        }
    }
}

std::string App::banner_line() const {
    if (paused && !replay) {
        const std::string_view name = map_index < maps.size() ? std::string_view(maps[map_index].title) : "";
        return fmt::format("{} - tick {}", name, world.tick);
    }
    const std::string_view name = replay ? std::string_view(replay->map_name) : "";
    return fmt::format("{} - REPLAY tick {}/{}", name, world.tick, replay ? replay->save_tick : 0);
}

void App::draw_banner(vornakel::Framebuffer& fb, std::string_view title, std::string_view hint) {
    note_call(fmt::format("draw_banner {}", title));
    const std::int32_t cx = static_cast<std::int32_t>(fb.width / 2), cy = static_cast<std::int32_t>(fb.height / 2);
    dim_banner_box(fb);
    fb.text_centered(cx, cy - 80, title, 0xFFDC50, 4);
    fb.text_centered(cx, cy + 10, banner_line(), 0xDCDCDC, 2);
    fb.text_centered(cx, cy + 60, hint, 0xBEC8DC, 1);
}

void App::draw_overlay(vornakel::Framebuffer& fb) {
    switch (shot_dialog) {
    case 0: break;
    case 1: draw_objectives_panel(fb); return;
    case 2: draw_tips_panel(fb); return;
    default: draw_game_dialog(fb, vornakel::menu::GameDialog::GameMenu); return;
    }
    if (!game_result || result_panel) {
        if (options_from_game) {
            // The tab is read before the panel draws: drawing may not move the screen, but the
            // reset prompt has to follow the tab the panel showed.
            const auto* options = std::get_if<vornakel::menu::Options>(&menu_screen);
            const vornakel::menu::OptionsTab tab = options ? options->tab : vornakel::menu::OptionsTab{};
            draw_options(fb, tab);
            if (options_reset_prompt)
                draw_options_reset(fb, static_cast<std::uint8_t>(tab));
        } else if (open_dialog) {
            draw_game_dialog(fb, *open_dialog);
        } else if (paused) {
            draw_banner(fb, "PAUSED", PAUSE_HINT);
        } else if (replay && replay_paused) {
            draw_banner(fb, "REPLAY PAUSED", REPLAY_HINT);
        }
        return;
    }
    if (!mp.match_setup)
        draw_in_box(*this, fb, &App::draw_score_screen);
    else
        draw_mp_score_overlay(fb);
}

void draw_in_box(App& app, vornakel::Framebuffer& fb, void (App::*painter)(vornakel::Framebuffer&)) {
    vornakel::ui::draw_in_box(fb, app.box_cache, vornakel::GAME_PILLARBOX.load(std::memory_order_relaxed),
                              [&](vornakel::Framebuffer& f) { (app.*painter)(f); });
}

}  // namespace qm_view
