// The HUD's text layers over the battlefield: the timed message lines, the trigger leaderboard and
// countdown (leaderboard.cpp), the error line, the status line, the targeting hints, the chat
// history and the chat input line.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "app.hpp"
#include "core/saturating.hpp"
#include "core/utf8.hpp"
#include "hud.hpp"
#include "transmission.hpp"

namespace qm_view {

namespace {

constexpr std::uint8_t FACE = 3;
constexpr float MESSAGE_SIZE = 31.1f;
constexpr float CHAT_SIZE = 24.0f;
constexpr std::uint32_t MESSAGE_COLOUR = 0xD6D2F0;
constexpr std::uint32_t ERROR_COLOUR = 0xFCF8F4;
constexpr std::uint32_t STATUS_COLOUR = 0xFFF08C;
constexpr std::uint32_t ATTACK_MOVE_COLOUR = 0xFF7878;
constexpr std::uint32_t PATROL_COLOUR = 0x8CC8FF;
constexpr std::uint32_t CHAT_COLOUR = 0xFFF6BE;
constexpr std::uint32_t CHAT_INPUT_COLOUR = 0xFFFFFF;
constexpr std::uint32_t SHADOW = 0x000000;
constexpr std::size_t CHAT_SHOWN = 6;
constexpr float CENTRE_X = 1280.0f;
constexpr auto ERROR_SHOWN = std::chrono::seconds(4);

void put(App& app, vornakel::Framebuffer& fb, HudText t) {
    if (app.hud_text_probe)
        app.hud_text_probe(t);
    app.glue_text_face(fb, t.text, t.colour, std::nullopt, t.x, t.y, t.size, t.face);
}

// The line without its leading white space (Unicode white space included).
std::string_view without_leading_space(std::string_view line) {
    const std::string_view kept = vornakel::transmission::trim_white_space(line);
    return kept.empty() ? kept : line.substr(static_cast<std::size_t>(kept.data() - line.data()));
}

// Built-in font text at console units taken as framebuffer pixels, 8 pixels a character.
void bitmap_line(vornakel::Framebuffer& fb, std::int64_t x, std::int64_t y, std::string_view text,
                 std::uint32_t colour) {
    fb.text(vornakel::saturate_i32(x), vornakel::saturate_i32(y), text, colour, 1);
}

}  // namespace

void App::draw_hud_text(vornakel::Framebuffer& fb, const ConsoleGeometry& c) {
    // The clock is read once, and only by a frame with timed text.
    std::optional<Clock::time_point> at;
    const auto clock = [&] {
        if (!at)
            at = now();
        return *at;
    };

    // Message lines, the newest at the bottom.
    std::uint64_t ms = 0;
    if (!transmissions.lines.empty())
        if (const Clock::time_point t = clock(); t > started_at)
            ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t - started_at).count());
    std::int64_t i = 0;
    for (auto it = transmissions.lines.rbegin(); it != transmissions.lines.rend(); ++it) {
        if (ms >= it->expires)
            continue;
        const std::string_view line = without_leading_space(it->text);
        if (!line.empty())
            put(*this, fb, {std::string(line), MESSAGE_COLOUR, 77.0f, 847.0f - 48.0f * static_cast<float>(i), MESSAGE_SIZE, FACE});
        ++i;
    }

    draw_trigger_leaderboard(fb, c);
    draw_trigger_countdown(fb, c);

    // The error line, for four whole seconds.
    if (error_text) {
        const Clock::time_point t = clock();
        if (t < error_time || std::chrono::duration_cast<std::chrono::seconds>(t - error_time) < ERROR_SHOWN) {
            const float w = glue_measure(*error_text, FACE, MESSAGE_SIZE);
            put(*this, fb, {*error_text, ERROR_COLOUR, CENTRE_X - w / 2.0f, 916.0f, MESSAGE_SIZE, FACE});
        } else {
            error_text.reset();
        }
    }

    // The status line and the targeting hints go by console units as pixels.
    const std::int64_t half = c.uw / 2;
    if (!status_text.empty() && clock() < status_until)
        bitmap_line(fb, half - 4 * static_cast<std::int64_t>(vornakel::utf8_count(status_text)), std::int64_t{c.uh} - 28,
                    status_text, STATUS_COLOUR);
    if (attack_move_hint)
        bitmap_line(fb, half - 96, std::int64_t{c.uh} - 48, "ATTACK-MOVE: right click", ATTACK_MOVE_COLOUR);
    if (patrol_hint)
        bitmap_line(fb, half - 76, std::int64_t{c.uh} - 48, "PATROL: right click", PATROL_COLOUR);

    // The newest chat lines, oldest at the top, each over its shadow.
    if (net || !chat_log.empty() || chat_open) {
        const std::size_t shown = std::min(chat_log.size(), CHAT_SHOWN);
        for (std::size_t k = 0; k < shown; ++k) {
            const std::string& line = chat_log[chat_log.size() - shown + k];
            const float y = 170.0f + 34.0f * static_cast<float>(k);
            put(*this, fb, {line, SHADOW, 41.5f, y + 1.5f, CHAT_SIZE, FACE});
            put(*this, fb, {line, CHAT_COLOUR, 40.0f, y, CHAT_SIZE, FACE});
        }
    }
    if (chat_open) {
        std::string line = fmt::format("Say: {}_", chat_text);
        const float x = CENTRE_X - glue_measure(line, FACE, CHAT_SIZE) / 2.0f;
        put(*this, fb, {line, SHADOW, x + 1.5f, 901.5f, CHAT_SIZE, FACE});
        put(*this, fb, {std::move(line), CHAT_INPUT_COLOUR, x, 900.0f, CHAT_SIZE, FACE});
    }
}

}  // namespace qm_view
