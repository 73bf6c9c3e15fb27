// One frame of the multiplayer screens: the frame start and its slides, the Connection and Games
// screens, the game lobby, and the open drop-down list over any of them. The frame's pointer
// targets are rebuilt as it draws.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "menu_draw.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;
using vornakel::round_i32;

namespace {

// The index is the byte from lobby_race_byte, so the order is fixed. Entry 0 means no race has
// been picked yet, and draw_mp_lobby then greys the race and leaves the colour field blank.
// mp_choose stores a list row plus one, so row 0 becomes byte 1, "Vare".
constexpr std::array<std::string_view, 5> RACE_NAMES = {"Select Race", "Vare", "Veveda", "Vedadod", "Random"};

struct NamedColour {
    std::string_view name;
    std::uint32_t colour;
};
// draw_mp_drop_list finds an ink here by comparing names, not by position, so a spelling that
// differs from the list entry's text leaves that row in its ordinary ink. Colours are 0xRRGGBB.
constexpr std::array<NamedColour, 23> COLOUR_INKS = {{
    {"Random", 0xFFFFFF},     {"Pink", 0xFFAAD2},       {"Red", 0xFF2323},        {"Tan", 0xDCBE96},
    {"Orange", 0xFF8C00},     {"Brown", 0x6E4628},      {"Pale Yellow", 0xFAFA8C}, {"Yellow", 0xE6DC28},
    {"Olive", 0x828214},      {"Lime", 0xAAF028},       {"Pale Green", 0x82BE82}, {"Green", 0x148C28},
    {"Cyan", 0x00E6FA},       {"Teal", 0x00C8C8},       {"Blue", 0x0050FF},       {"Navy", 0x14148C},
    {"Dark Aqua", 0x286E8C},  {"Bluish Grey", 0x828CB4}, {"Purple", 0xA03CDC},     {"Magenta", 0xE628DC},
    {"White", 0xE6E6E6},      {"Grey", 0x808080},       {"Black", 0x282828},
}};

constexpr float PANEL_SLIDE = SLIDE_AMPLITUDE;
constexpr std::uint32_t TITLE = 0xC6DAFF, LIT = 0xDAFF8C, ROW = 0x5CED30, VALUE = 0xE6E6E6, GREEN = 0x4CC428,
                        CAPTION = 0xA2B1F5;

float seconds_since(MpInstant from, MpInstant now) {
    return std::chrono::duration<float>(now - from).count();
}

// mp.hover is set by handle_mp_input from the targets of an earlier draw, so a highlight follows
// the last input frame rather than the targets now being rebuilt.
bool hovered(const MpState& mp, MpTarget kind, std::uint64_t index) {
    return mp.hover && same_target(mp.hover->first, mp.hover->second, kind, index);
}

}  // namespace

// Both paths paint the whole frame, so this must run before anything else a screen draws. One
// layer is kept at a time. The panels callback may depend only on what the key holds, because a
// cached layer is reused without calling it.
void App::mp_still_layer(vornakel::Framebuffer& fb, std::string_view screen, bool still,
                         const std::function<void()>& panels) {
    // Backdrop, panels and plates stay the same while nothing slides: drawn once, then copied.
    const std::string key = fmt::format("{} {}x{} {}+{} {}", screen, fb.width, fb.height, menu_geometry.box_x,
                                        menu_geometry.box_w, glue_art.has_value());
    // The pixel count is compared as well as the key because std::copy writes the layer's full
    // length into fb and does no bounds check of its own.
    if (still && mp_layer && mp_layer->first == key && mp_layer->second.pixels.size() == fb.pixels.size()) {
        std::copy(mp_layer->second.pixels.begin(), mp_layer->second.pixels.end(), fb.pixels.begin());
        return;
    }
    draw_moon_backdrop(fb);
    panels();
    // A frame caught in mid-slide is not stored. Otherwise its displaced panels would come back
    // later as the resting picture.
    if (still)
        mp_layer.emplace(key, fb);
}

void App::draw_mp(vornakel::Framebuffer& fb, const menu::MenuScreen& screen) {
    // The record lets the dispatch tests follow which screen was painted.
    note_call(fmt::format("draw_mp {}", menu::name_of(menu::kind_of(screen))));
    // Targets are dropped before drawing, so a screen that returns early, during a slide for
    // example, leaves nothing to click. mp_art() is called next because the screen methods
    // dereference mp.art without a check.
    mp.hits.clear();
    (void)mp_art();
    // Three slide distances, each zero at rest: a is subtracted from the x of the left-hand
    // panels, b is added to the x of the right-hand ones, and b and c both go to the OK and Cancel
    // plates.
    const float a = swish_offset(PANEL_SLIDE);
    const float b = swish_offset(311.0f);
    const float c = swish_offset(124.0f);
    const bool contents = glue_texts_visible();
    switch (menu::kind_of(screen)) {
    case menu::MenuKind::Connection: draw_mp_connection(fb, a, b, c, contents); break;
    case menu::MenuKind::Games: draw_mp_games(fb, a, b, c, contents); break;
    case menu::MenuKind::MpCreate: draw_mp_create(fb); break;
    case menu::MenuKind::MpLobby: draw_mp_lobby(fb, a, b, c, contents); break;
    default: break;
    }
    // Drawn last, so the list covers the screen and its targets come after the screen's own in
    // mp.hits.
    if (mp.open_drop)
        draw_mp_drop_list(fb);
}

void App::draw_mp_connection(vornakel::Framebuffer& fb, float a, float b, float c, bool contents) {
    const MpArt& art = *mp.art;
    // The protocol panel's own slide: doubling in, then easing; it ends once the easing is below 2.
    float p = 0.0f;
    // For frames 0 to 9 the offset is 2^f - 1, so 0, 1, 3, 7 and up to 511. From frame 10 it
    // starts again at PANEL_SLIDE and loses a quarter each frame: frame 12 gives 0.5625 of it.
    if (mp.provider_selected_at) {
        const std::uint32_t f = slide_frames(*mp.provider_selected_at, now());
        if (f <= 9) {
            p = std::exp2(static_cast<float>(f)) - 1.0f;
        } else {
            p = PANEL_SLIDE * std::pow(0.75f, static_cast<float>(std::min<std::uint32_t>(f - 10, 64)));
            // The decay never reaches zero by itself, and a p other than zero keeps mp_still_layer
            // redrawing. Clearing the start time ends the slide and lets the cached layer be used
            // again.
            if (p < 2.0f) {
                mp.provider_selected_at.reset();
                p = 0.0f;
            }
        }
    }
    mp_still_layer(fb, "Connection", a == 0 && b == 0 && c == 0 && p == 0, [&] {
        mp_panel(fb, art.list_small, 342.0f - a, true, 0);
        mp_panel(fb, art.list_small, 340.0f - a - p, true, 230);
        mp_panel(fb, art.conn_info, 366.0f + b, false, 31);
        mp_okcancel_plates(fb, b, c);
    });
    // While texts are hidden the panels are already painted, but neither labels nor targets are
    // added.
    if (!contents)
        return;
    const bool selected = mp.provider_sel == 0;
    mp_label(fb, "Select Connection", 50, 64.333336f, 16, TITLE, true);
    mp_label(fb, "Local Area Network", 55.333332f, 97.333336f, 16, selected ? LIT : ROW, false);
    mp_target_ref(479, 276, 840, 57, MpTarget::Row, 0);
    if (selected) {
        // The protocol panel moves by a and p together, so everything drawn on it subtracts the
        // same sum to stay in place on the panel.
        const float d = a + p;
        const float s = 3.0f * menu_geometry.ref_scale;
        mp_label(fb, "Protocol", 33.3f - d, 259, 14, TITLE, true);
        const menu::FrameGeometry& g = menu_geometry;
        // Label positions are in units three times larger than the reference units, with an offset
        // of 320 across. At rest x = 32 becomes 32 * 3 + 320 = 416.
        std::int32_t bx = g.ref_x((32.0f - d) * 3.0f + 320.0f), by = g.ref_y(828), bw = g.ref_len(894),
                     bh = g.ref_len(320.1f);
        // A thick border is built from one-pixel outlines, each a pixel further in, hence the 2
        // taken from width and height. With ref_scale 1, s is 3 and round(2.1) gives two outlines;
        // the minimum of 1 keeps it visible at small scales.
        for (std::int32_t i = 0, n = std::max(round_i32(0.7f * s), 1); i < n; ++i, ++bx, ++by, bw -= 2, bh -= 2)
            fb.rect_outline(bx, by, bw, bh, 0x780808);
        // The cast makes the whole sum a double, so adding the parts cannot overflow an integer
        // before the conversion back to 32 bits.
        const std::int32_t cx = vornakel::sat_i32_f64(static_cast<double>(g.box_x) + round_i32(320.0f * g.ref_scale) +
                                                      round_i32((43.3f - d) * s));
        const std::int32_t cy = round_i32(288.7f * s);
        // The radio button's ring is nested circles going inwards. With s = 3 the radii are 17, 16
        // and 15; the dot below fills radii 0 to 7 with an edge at 8.
        for (std::int32_t i = 0, n = std::max(round_i32(s), 1); i < n; ++i)
            fb.circle_outline(cx, cy, round_i32(5.7f * s) - i, 0x6C0808);
        const std::int32_t inner = round_i32(2.4f * s);
        fb.circle_outline(cx, cy, inner + 1, 0x8C8210);
        for (std::int32_t r = 0; r <= inner; ++r)
            fb.circle_outline(cx, cy, r, 0xF5F438);
        mp_label(fb, "UDP", 55.3f - d, 284.1f, 14, LIT, false);
        const float ix = 376.0f + b;
        mp_label(fb, "Local Area Network", ix, 91.2f, 14, TITLE, true);
        mp_label(fb, "Up to 8 players", ix, 117.4f, 11, CAPTION, false);
        mp_label(fb, "Requires a TCP/IP connection", ix, 139.7f, 11, CAPTION, false);
        mp_label(fb, "between all players.", ix, 152.4f, 11, CAPTION, false);
    }
    mp_okcancel(fb, selected, true);
}

void App::draw_mp_games(vornakel::Framebuffer& fb, float a, float b, float c, bool contents) {
    const MpArt& art = *mp.art;
    mp_still_layer(fb, "Games", a == 0 && b == 0 && c == 0, [&] {
        mp_panel(fb, art.list_large, 362.0f - a, true, 0);
        mp_panel(fb, art.games_join, 400.0f + b, false, 0);
        mp_okcancel_plates(fb, b, c);
    });
    if (!contents)
        return;
    mp_label(fb, "Games", 58, 65.333336f, 16, TITLE, true);
    // The panel shows eleven rows; games after that get neither a label nor a target.
    const std::size_t rows = std::min<std::size_t>(mp.games.size(), 11);
    for (std::size_t r = 0; r < rows; ++r) {
        const float fr = static_cast<float>(r);
        mp_label(fb, mp.games[r].announce.title, 66.333336f, 97.333336f + 19.0f * fr, 16,
                 mp.game_sel == r ? LIT : ROW, false);
        // The target is the label row times three: row 2 starts at (92 + 38) * 3 = 390. Its height
        // of 57 equals the 19-unit row step times three, so neighbouring rows touch without a gap.
        mp_target_ref(512, (92.0f + 19.0f * fr) * 3.0f, 858, 57, MpTarget::Row, r);
    }
    mp_ui_text(fb, "Game Title:", 1841, 179, 35, TITLE, MpAlign::Centre);
    mp_ui_text(fb, "Game Type:", 1841, 419, 35, TITLE, MpAlign::Centre);
    mp_ui_text(fb, "Map Name:", 1841, 615, 35, TITLE, MpAlign::Centre);
    mp_ui_text(fb, "Map Size:", 1604, 788, 35, TITLE, MpAlign::Left);
    mp_ui_text(fb, "Game Speed:", 1604, 842, 35, TITLE, MpAlign::Left);
    // The selection is a plain index and the list can change under it, so it is checked against
    // the current size before use.
    if (mp.game_sel && *mp.game_sel < mp.games.size()) {
        const vornakel::net::Announce& g = mp.games[*mp.game_sel].announce;
        mp_ui_text(fb, g.title, 1841, 236, 40, VALUE, MpAlign::Centre);
        // A type above 12 leaves the field blank, while the speed below is clamped to 6 so that an
        // announced value cannot index past SPEED_NAMES.
        if (g.game_type <= 12)
            mp_ui_text(fb, game_type_name(g.game_type), 1841, 470, 35, VALUE, MpAlign::Centre);
        mp_ui_text(fb, g.map_name, 1841, 668, 35, VALUE, MpAlign::Centre);
        mp_ui_text(fb, fmt::format("{}x{}", g.map_width, g.map_height), 1928, 788, 35, VALUE, MpAlign::Left);
        mp_ui_text(fb, SPEED_NAMES[std::min<std::size_t>(g.speed, 6)], 1928, 842, 35, VALUE, MpAlign::Left);
    }
    mp_button(fb, web_text("createGameScreen_title", "Create Game"), {44, 331, 312, 22}, true);
    mp_target_ref(452, 993, 936, 66, MpTarget::CreateGame, 0);
    mp_ui_text(fb, "Using UDP ports: 5353 and 6112.", 328, 1388, 33.5f, TITLE, MpAlign::Left);
    mp_okcancel(fb, true, true);
}

// Needs mp.open_drop to be set, which draw_mp checks. Rows are laid out downwards from the lower
// edge of the field that was opened.
void App::draw_mp_drop_list(vornakel::Framebuffer& fb) {
    const OpenDrop& d = *mp.open_drop;
    const menu::FrameGeometry& g = menu_geometry;
    // This relies on the order of MpTarget: the kinds with values 0 to 3 get the larger font.
    // Reordering the enum changes the text size here.
    const float font = static_cast<std::uint8_t>(d.kind) < 4 ? 35.0f : 24.0f;
    // Race and Colour rows have a fixed height. Others follow the field but never get too low for
    // the text: row_h 44 with font 24 gives max(35.2, 30) = 35.2.
    const float row = d.kind == MpTarget::Race || d.kind == MpTarget::Colour ? 27.0f
                                                                             : std::max(0.8f * d.row_h, 1.25f * font);
    const float top = d.y + d.row_h;
    const std::int32_t xb = g.ref_x(d.x), yb = g.ref_y(top), wb = g.ref_len(d.w);
    // The extra 8 units are a margin of 4 above the first row and 4 below the last.
    const std::int32_t hb = g.ref_len(static_cast<float>(d.entries.size()) * row + 8.0f);
    mp_darken(fb, xb, yb, wb, hb, 20);
    const std::int32_t t = std::clamp(round_i32(static_cast<float>(hb) / 22.0f), 1, 3);
    mp_border_t(fb, xb, yb, wb, hb, t, t + 1, 0xFC1000);
    for (std::size_t i = 0; i < d.entries.size(); ++i) {
        const float rt = top + 4.0f + static_cast<float>(i) * row;
        // Both edges are converted from reference units instead of adding up rounded heights, so
        // rounding errors do not build up down the list.
        const std::int32_t y0 = g.ref_y(rt), y1 = g.ref_y(rt + row);
        std::uint32_t ink = GREEN;
        if (hovered(mp, MpTarget::DropItem, i)) {
            fb.rect(xb + 3, y0, wb - 6, y1 - y0, 0x400804);
            ink = 0xB4FC74;
        }
        // This comes after the hover test and overrides its ink, so a hovered colour keeps its own
        // shade and is marked by the fill alone.
        if (d.kind == MpTarget::Colour)
            for (const NamedColour& nc : COLOUR_INKS)
                if (nc.name == d.entries[i])
                    ink = nc.colour;
        mp_ui_text(fb, d.entries[i], d.x + 10.0f, rt + (row - 0.62f * font) / 2.0f, font, ink, MpAlign::Left);
        // The index stored here is the row number that mp_choose later receives as its entry.
        mp.hits.push_back({xb, y0, wb, y1 - y0, MpTarget::DropItem, i});
    }
}

void App::draw_mp_lobby(vornakel::Framebuffer& fb, float a, float b, float c, bool contents) {
    const MpArt& art = *mp.art;
    const Clock::time_point t_now = now();
    // A launch replaces the ordinary slide. The panels leave by 2^f - 1, each distance with its
    // own cap: frame 9 gives 511, which c limits to 496. After frame 9 the menu box is plain black
    // with no targets.
    if (mp.launch_since) {
        const std::uint32_t f = slide_frames(*mp.launch_since, t_now);
        if (f > 9 && t_now >= *mp.launch_since) {
            const menu::FrameGeometry& g = menu_geometry;
            fb.rect(g.box_x, 0, g.box_w, g.box_h, 0x000000);
            return;
        }
        const float out = std::exp2(static_cast<float>(std::min<std::uint32_t>(f, 30))) - 1.0f;
        a = std::min(out, 1877.3334f);
        b = std::min(out, 1244.0f);
        c = std::min(out, 496.0f);
    }
    mp_still_layer(fb, "MpLobby", a == 0 && b == 0 && c == 0, [&] {
        mp_panel(fb, art.lobby_chat, 372.0f - a, true, 308);
        mp_panel(fb, art.lobby_slots, 372.0f - a, true, 0);
        mp_panel(fb, art.lobby_info, 400.0f + b, false, 0);
        mp_okcancel_plates(fb, b, c);
    });
    if (!contents || mp.launch_since)
        return;
    if (!mp.lobby) {
        mp_ui_text(fb, "Joining game...", 470, 150, 24, GREEN, MpAlign::Left);
        mp_okcancel(fb, false, true);
        return;
    }
    const mpl::Lobby lobby = mp.lobby->clone();
    std::optional<float> elapsed;
    std::int32_t left = 5;
    // Whole seconds left, from 5 to 0: 2.4 seconds elapsed gives 5 - 2 = 3. The lobby stays
    // editable while left is above 2, so for the first three seconds, but Cancel works only while
    // it is above 3, the first two.
    if (mp.countdown_since) {
        elapsed = seconds_since(*mp.countdown_since, t_now);
        left = std::clamp(5 - static_cast<std::int32_t>(std::floor(std::max(*elapsed, 0.0f))), 0, 5);
    }
    const bool interactive = !elapsed || left > 2;
    // Having no host link means this player is the host, who is peer 0. A guest takes its number
    // from the link, and that number decides which slot counts as its own.
    const bool host = !mp.host_link;
    const std::uint8_t me = host ? 0 : mp.host_link->you.value_or(0);
    const menu::FrameGeometry& g = menu_geometry;
    const auto header = [&](float x, float y, float w, std::string_view name, MpTarget kind, std::uint64_t index,
                            bool hot) {
        const std::int32_t hx = g.ref_x(x), hy = g.ref_y(y), hw = g.ref_len(w), hh = g.ref_len(38);
        mp_darken(fb, hx, hy, hw, hh, 135);
        const std::int32_t t = std::clamp(round_i32(static_cast<float>(hh) / 22.0f), 1, 3);
        mp_border_t(fb, hx, hy, hw, hh, t, t + 1, hot ? 0xFC1000 : 0x6C0000);
        mp_ui_text(fb, name, 419, y + 11, 24, hot ? VALUE : GREEN, MpAlign::Left);
        // Headers become targets for the host alone, and not in the last part of the countdown.
        // Guests see the same bar without being able to click it.
        if (host && interactive)
            mp.hits.push_back({hx, hy, hw, hh, kind, index});
    };
    const auto occupant_text = [&](const mpl::Occupant& o) -> std::string {
        switch (o.kind) {
        case mpl::Occupant::Kind::Open: return "Open";
        case mpl::Occupant::Kind::Closed: return "Closed";
        case mpl::Occupant::Kind::Computer: return "Computer";
        case mpl::Occupant::Kind::Human: return o.name;
        }
        return {};
    };
    // y runs down through all teams: 46 for a header, 50.67 for each slot, 1 after each team. A
    // named first team with two slots puts them at 142 and 192.67, and the next team starts at
    // 244.34.
    float y = 96.0f;
    const std::vector<mpl::Team> teams = lobby.teams();
    for (std::size_t ti = 0; ti < teams.size(); ++ti) {
        const mpl::Team& team = teams[ti];
        if (!team.name.empty()) {
            header(408, y, 464, team.name, MpTarget::Team, ti, interactive && hovered(mp, MpTarget::Team, ti));
            y += 46.0f;
        }
        for (std::size_t i = team.first; i < team.end && i < lobby.slots.size(); ++i) {
            const mpl::LobbySlot& slot = lobby.slots[i];
            const bool own = slot.occupant.is_human(me);
            const bool human = slot.occupant.is_human();
            const bool computer = slot.occupant.kind == mpl::Occupant::Kind::Computer;
            // Players can open their own slot, and the host any slot not held by a human. Race and
            // colour below are narrower: one's own slot, or a computer's for the host. Open and
            // closed slots show neither.
            mp_dropdown(fb, 470, y, 402, 44, lobby_label(occupant_text(slot.occupant)), GREEN, 24,
                        interactive && (own || (!human && host)), MpTarget::Occupant, i);
            if (human || computer) {
                const std::uint8_t race = mpl::lobby_race_byte(slot.race);
                const bool choose = interactive && (own || (host && computer));
                mp_dropdown(fb, 892, y, 202, 44, lobby_label(RACE_NAMES[std::min<std::size_t>(race, 4)]),
                            race == 0 ? 0x808080 : GREEN, 24, choose, MpTarget::Race, i);
                const std::string colour =
                    race == 0 ? std::string() : lobby_label(mpl::color_name(std::min<std::uint8_t>(slot.color, 22)));
                mp_dropdown(fb, 1114, y, 202, 44, colour, VALUE, 24, choose, MpTarget::Colour, i);
            }
            y += 50.67f;
        }
        y += 1.0f;
    }
    header(408, 802, 124, "Observers", MpTarget::Observers, 0,
           interactive && host && hovered(mp, MpTarget::Observers, 0));
    // The loop reads lobby.observers at each index of this table, so the table must not have more
    // places than the lobby has observers.
    constexpr std::array<std::pair<float, float>, 4> PLACES = {{{470, 846}, {974, 846}, {470, 898}, {974, 898}}};
    for (std::size_t i = 0; i < PLACES.size(); ++i)
        mp_dropdown(fb, PLACES[i].first, PLACES[i].second, 332, 44, occupant_text(lobby.observers[i]), GREEN, 24,
                    host && interactive, MpTarget::ObserverPlace, i);
    const std::size_t first = mp.chat.size() > 8 ? mp.chat.size() - 8 : 0;
    for (std::size_t j = first; j < mp.chat.size(); ++j)
        mp_ui_text(fb, mp.chat[j], 396, 1018.0f + 34.0f * static_cast<float>(j - first), 24, VALUE, MpAlign::Left);
    mp_ui_text(fb, fmt::format("{}_", mp.chat_input), 372, 1392, 24, VALUE, MpAlign::Left);
    if (const std::optional<MapInfo> info = mp_info(mp.lobby_map))
        mp_minimap(fb, *info, 1674, 170, 312, 314);
    struct InfoRow {
        float y;
        std::string_view key, fallback;
        std::string value;
    };
    const InfoRow info_rows[] = {
        {506, "infoPane_gameName", "Game Name", lobby.game_name},
        {575, "infoPane_mapName", "Map Name", lobby.map_name},
        {644, "infoPane_gameType", "Game Type", game_type_name(static_cast<std::uint8_t>(lobby.game_type))},
    };
    vornakel::text::UiFont* value_font = fonts[5] ? &*fonts[5] : nullptr;
    for (const InfoRow& r : info_rows) {
        mp_ui_text(fb, web_text(r.key, r.fallback), 1830, r.y, 24, CAPTION, MpAlign::Centre);
        mp_ui_text(fb, r.value, 1830, r.y + 27, 27, VALUE, MpAlign::Centre, value_font);
    }
    // Size and speed are read from the current state, and size stays blank until map_info is set.
    // The other three rows are fixed text that no setting changes.
    const std::string settings[5][2] = {
        {web_text("infoPane_size", "Size"),
         mp.map_info ? fmt::format("{}x{}", mp.map_info->width, mp.map_info->height) : std::string()},
        {web_text("infoPane_speed", "Speed"), std::string(SPEED_NAMES[std::min<std::size_t>(mp.game_speed(), 6)])},
        {web_text("infoPane_turnRate", "Turn Rate"), "24"},
        {web_text("createGameScreen_customHotkeys", "Custom Hotkeys"), web_text("createGameScreen_enabled", "Enabled")},
        {web_text("createGameScreen_gameLimits", "Unit Limits"), web_text("createGameScreen_extended", "Extended")},
    };
    for (std::size_t j = 0; j < 5; ++j) {
        const float ry = 725.0f + 30.0f * static_cast<float>(j);
        mp_ui_text(fb, fmt::format("{}:", settings[j][0]), 1821, ry, 24, CAPTION, MpAlign::Right);
        mp_ui_text(fb, settings[j][1], 1840, ry, 24, VALUE, MpAlign::Left);
    }
    // Once the countdown runs OK is off, so it cannot be started twice from here. Before that OK
    // needs both the host and a lobby that can start.
    if (elapsed) {
        mp_ui_text(fb, mpl::countdown::text(*elapsed), 1542, 934, 24, VALUE, MpAlign::Left);
        mp_okcancel(fb, false, left > 3);
    } else {
        mp_okcancel(fb, host && lobby.can_start(), true);
    }
}

}  // namespace qm_view
