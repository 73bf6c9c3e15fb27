// The score-like displays over a match: the map triggers' leaderboard and countdown, the player
// list ("statlb") and the mission statistics ("msnstats"). Nothing survives the frame: each is
// computed from the World every time.
#include "leaderboard.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/saturating.hpp"
#include "hud_parts.hpp"
#include "transmission.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
using vornakel::round_i32;
using namespace hud_parts;

namespace {

constexpr std::uint32_t SWATCHES[8] = {0xF40404, 0x0C48CC, 0x2CB494, 0x88409C,
                                       0xF88C14, 0x703014, 0xCCE0D0, 0xFCFC38};
constexpr const char* RACE_LETTERS[4] = {"Z", "T", "P", "N"};
constexpr std::uint32_t LEADER_TEXT = 0x48F94A;
constexpr float LEADER_SIZE = 31.1f;
constexpr std::uint8_t COUNTDOWN_FACE = 1;
constexpr float COUNTDOWN_SIZE = 45.5f;
constexpr std::uint32_t COUNTDOWN_COLOUR = 0xDFDFFF;
constexpr std::uint32_t PANEL_FILL = 0x121720;

// A float scaled by the console scale, truncated toward zero (saturating).
std::int32_t trunc_scaled(float v, float s) { return vornakel::sat_i32(v * s); }

// Takes 64-bit arguments so that the sum of two 32-bit coordinates can't overflow before it is
// clamped; a position already pinned at an int32 limit stays there instead of wrapping to the
// other side.
std::int32_t add(std::int64_t a, std::int64_t b) { return vornakel::saturate_i32(a + b); }

// The rectangle (x, y, w, h) of a dialog, scaled by s and rounded.
struct Scaled {
    std::int32_t x, y, w, h;
};
// Each field is rounded by itself, so x + w can differ by a pixel from the scaled right edge: at s
// = 1.6, x = 1 and w = 1 both give 2, a right edge of 4, while 2 * 1.6 rounds to 3.
Scaled scaled(const vornakel::UiRect& r, float s) {
    return {round_i32(static_cast<float>(r.x) * s), round_i32(static_cast<float>(r.y) * s),
            round_i32(static_cast<float>(r.w) * s), round_i32(static_cast<float>(r.h) * s)};
}

}  // namespace

std::vector<LeaderboardRow> leaderboard_rows(const sim::World& world, const vornakel::map::Scenario& map) {
    std::vector<LeaderboardRow> rows;
    if (!world.triggers || !world.triggers->leaderboard)
        return rows;
    const vornakel::TriggerSystem& t = *world.triggers;
    for (const vornakel::map::PlayerSlot& slot : map.player_slots()) {
        // The slots come from the map and the players from the world, so the index is checked
        // here, before it is used on `world.players` below.
        if (!slot.active || !(slot.human || slot.computer) || slot.index >= world.players.size())
            continue;
        const sim::Player& p = world.players[slot.index];
        if (p.rescuable || (!t.leaderboard_computers && p.is_computer))
            continue;
        rows.push_back({t.leaderboard_value(world, slot.index), slot.index});
    }
    // std::sort does not keep the order of equal elements, so the player index settles ties and
    // rows with equal values don't swap between frames. Values 5, 9, 5 for players 2, 0, 1 come
    // out as players 0, 1, 2.
    std::sort(rows.begin(), rows.end(), [](const LeaderboardRow& a, const LeaderboardRow& b) {
        return a.value != b.value ? a.value > b.value : a.player < b.player;
    });
    return rows;
}

std::string leaderboard_label(const vornakel::map::Scenario& map, std::uint32_t number) {
    // The number is 1-based. Zero has to be caught here, because number - 1 would wrap to the
    // largest unsigned value.
    if (number == 0 || number > map.strings.size())
        return {};
    return std::string(vornakel::transmission::trim_white_space(map.strings[number - 1]));
}

// Minutes are not folded into hours, and seconds are padded to two digits: 125 gives "2:05" and
// 3725 gives "62:05".
std::string countdown_text(std::uint32_t seconds) { return fmt::format("{}:{:02}", seconds / 60, seconds % 60); }

std::uint32_t leaderboard_colour(std::uint32_t player) { return SWATCHES[player % 8]; }

std::int64_t units_left(const sim::Player& p) {
    // Widening the first operand makes the whole sum 64-bit and signed, so losses can exceed what
    // was built without wrapping: 10 units and 2 buildings built with 15 losses give -3, shown as
    // 0.
    return std::max<std::int64_t>(std::int64_t{p.units_built} + p.buildings_built - p.losses, 0);
}

std::int64_t player_score(const sim::Player& p) {
    const auto& s = p.score_values;
    // Entries 0 and 3 are left out of the total. The first term is widened so that the additions
    // are done in 64 bits.
    return std::int64_t{s[1]} + s[2] + s[4] + s[5];
}

void App::draw_trigger_leaderboard(vornakel::Framebuffer& fb, const ConsoleGeometry& c) {
    if (!world.triggers || !world.triggers->leaderboard)
        return;
    const std::string label = leaderboard_label(scenario, world.triggers->leaderboard->label);
    const std::vector<LeaderboardRow> rows = leaderboard_rows(world, scenario);
    const std::int32_t side = round_i32(30.0f * c.g);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows are 36 units apart. For row 2 the swatch starts at 36 * 2 + 6 = 78 and the text
        // goes to 36 * 2 + 30 = 102. The rectangle is scaled by `c.g` here, while put_text is
        // given the unscaled numbers.
        const float fi = static_cast<float>(i);
        fb.rect(add(c.ax, round_i32(6.0f * c.g)), round_i32((36.0f * fi + 6.0f) * c.g), side, side,
                leaderboard_colour(rows[i].player));
        const std::string text = fmt::format("{} {}", rows[i].value, label);
        // The black copy goes first, 2 units right and down, so that the coloured text drawn next
        // lies over it as the readable layer.
        put_text(*this, fb, {text, 0x000000, 50.0f, 36.0f * fi + 32.0f, LEADER_SIZE, FACE});
        put_text(*this, fb, {text, LEADER_TEXT, 48.0f, 36.0f * fi + 30.0f, LEADER_SIZE, FACE});
    }
}

void App::draw_trigger_countdown(vornakel::Framebuffer& fb, const ConsoleGeometry&) {
    if (!world.triggers || !world.triggers->countdown_shown)
        return;
    std::string text = countdown_text(world.triggers->countdown);
    // Measured with the face and size it is drawn with, and before the text is moved away below.
    // Half the width is taken off to centre the text on 1418.25: a width of 100 starts it at
    // 1368.25.
    const float width = glue_measure(text, COUNTDOWN_FACE, COUNTDOWN_SIZE);
    put_text(*this, fb,
             {std::move(text), COUNTDOWN_COLOUR, 1418.25f - width / 2.0f, 46.0f, COUNTDOWN_SIZE, COUNTDOWN_FACE});
}

void App::draw_player_list(vornakel::Framebuffer& fb) {
    if (!leaderboard_shown || !console_art)
        return;
    const vornakel::UiDialog* d = console_art->layout("statlb");
    if (!d)
        return;
    const ConsoleGeometry c = console_geometry(game_rect);
    const float s = c.s;
    const Scaled r = scaled(d->rect, s);
    const std::int32_t o = trunc_scaled(24.0f, s);
    const std::int32_t base = add(c.cx, r.x);
    const std::int32_t top = add(r.y, o);
    // The margins are fixed pixels that don't grow with `s`: 4 on the left and right, 18 above the
    // first row for the heading, and 24 - 18 = 6 below the dialog's height.
    fb.rect(add(base, -4), add(top, -18), add(r.w, 8), add(r.h, 24), PANEL_FILL);
    fb.rect_outline(add(base, -4), add(top, -18), add(r.w, 8), add(r.h, 24), 0x6482A5);
    fb.text(add(base, 4), add(top, -16), "PL  RACE   SUPPLY  SCORE", 0x82E1A0, 1);
    const std::size_t shown = std::min(world.players.size(), PANEL_ROWS);
    for (std::size_t i = 0; i < shown; ++i) {
        const sim::Player& p = world.players[i];
        // The product is truncated, not a single step added up, so the error never grows down the
        // list: at s = 1.25 rows 1 and 2 lie at 17 and 35, from 17.5 and 35.
        const std::int32_t y = add(top, trunc_scaled(static_cast<float>(i) * 14.0f, s));
        // The local player's colour is tested first, so it stays even after that player is
        // defeated.
        const std::uint32_t colour = i == local_player ? 0xFFEB96 : p.defeated ? 0x828791 : 0xCDD7E6;
        const auto player = static_cast<std::uint8_t>(i);
        const std::size_t race = static_cast<std::size_t>(p.race);
        fb.text(add(base, 4), y, fmt::format("{}", i + 1), colour, 1);
        // A race value past the table is drawn with the last letter instead of reading beyond the
        // array.
        fb.text(add(base, trunc_scaled(28.0f, s)), y, RACE_LETTERS[std::min<std::size_t>(race, 3)], colour, 1);
        // Both supply numbers are halved for display, and an odd one rounds down: 17 shows as 8.
        fb.text(add(base, trunc_scaled(100.0f, s)), y,
                fmt::format("{}/{}", world.supply_used(player) / 2, world.supply_cap(player) / 2), colour, 1);
        fb.text(add(base, trunc_scaled(160.0f, s)), y, fmt::format("{}", player_score(p)), colour, 1);
    }
}

void App::draw_mission_stats(vornakel::Framebuffer& fb) {
    if (!show_mission_stats)
        return;
    // The dialog of `glue_art` is preferred and the one of `console_art` is the fallback. With
    // neither, nothing is drawn, even though the statistics are switched on.
    const vornakel::UiDialog* d = glue_art && glue_art->msnstats ? &*glue_art->msnstats : nullptr;
    if (!d && console_art)
        d = console_art->layout("msnstats");
    if (!d)
        return;
    const ConsoleGeometry c = console_geometry(game_rect);
    const float s = c.s;
    const Scaled r = scaled(d->rect, s);
    // `c.cx` is widened here because it is added to `r.x` before `add` gets to clamp anything.
    const std::int32_t left = add(std::int64_t{c.cx} + r.x, trunc_scaled(160.0f, s));
    const std::int32_t top = add(r.y, trunc_scaled(120.0f, s));
    fb.rect(left, top, r.w, r.h, PANEL_FILL);
    fb.rect_outline(left, top, r.w, r.h, 0x7891AF);
    fb.text(add(left, 10), add(top, 8), "PLAYER        KILLS LOSSES RAZED UNITS", 0x96DCAA, 1);
    const std::size_t shown = std::min(world.players.size(), PANEL_ROWS);
    for (std::size_t i = 0; i < shown; ++i) {
        const sim::Player& p = world.players[i];
        // Rows and columns use fixed pixels here, unlike the player list, whose steps follow `s`:
        // row 3 lies 28 + 22 * 3 = 94 pixels below the top.
        const std::int32_t y = add(top, 28 + 22 * static_cast<std::int64_t>(i));
        constexpr std::uint32_t NUMBERS = 0xBECDDC;
        fb.text(add(left, 10), y, fmt::format("P{}", i + 1), i == local_player ? 0xFFE178 : 0xC8D2E1, 1);
        fb.text(add(left, 80), y, fmt::format("{}", p.kills), NUMBERS, 1);
        fb.text(add(left, 140), y, fmt::format("{}", p.losses), NUMBERS, 1);
        fb.text(add(left, 200), y, fmt::format("{}", p.buildings_razed), NUMBERS, 1);
        fb.text(add(left, 260), y, fmt::format("{}", units_left(p)), NUMBERS, 1);
        if (p.defeated)
            fb.text(add(left, 300), y, "OUT", 0xD27878, 1);
    }
    fb.text(add(left, 10), add(std::int64_t{top} + r.h, -18), "F10: close mission statistics", 0xA0AFC3, 1);
}

}  // namespace qm_view
