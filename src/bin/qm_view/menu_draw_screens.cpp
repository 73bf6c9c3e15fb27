// The screens the menu frame draws itself: the Game Type dialog, the text LAN screen, the
// mission-select dialog, and the cached layers of the collections and credits screens.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "menu_draw.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
namespace ui = vornakel::ui;
using vornakel::round_i32;

namespace {

// Colours in this file are packed as 0xRRGGBB, the layout the panel blend in draw_lan_screen also
// takes apart. LIGHT_GREEN marks the lit choice, while MID_GREEN (Game Type) and GREEN (mission
// select) are its idle partners.
constexpr std::uint32_t PALE_BLUE = 0xC6DAFF;
constexpr std::uint32_t TITLE_BLUE = 0xCDDCFF;
constexpr std::uint32_t LIGHT_GREEN = 0xD0FF83;
constexpr std::uint32_t GREEN = 0x66E335;
constexpr std::uint32_t MID_GREEN = 0x6CE342;

// An index into fonts. That slot may be empty, and draw_lan_screen then falls back to the
// framebuffer's own text.
constexpr std::size_t LAN_FONT = 6;

// Callers add in 64 bits and narrow here, so extreme geometry sticks at the 32-bit limit instead
// of overflowing: 2147483647 + 1 stays 2147483647.
std::int32_t clamp_i32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// Builds the text rows in a fixed order: map, status, then either the games or the lobby. The two
// leading rows are a contract, because draw_lan_screen finds the selected game at selected + 2 and
// menu_pointer counts these rows to place its hit areas.
std::vector<std::string> lan_lines(std::string_view map_title, std::string_view status,
                                   const std::vector<LanGameLine>& games, std::size_t selected,
                                   const std::optional<LanHosting>& hosting) {
    std::vector<std::string> lines;
    lines.push_back(fmt::format("Map: {}", map_title));
    lines.emplace_back(status);
    if (!hosting) {
        // Both markers are two characters long, so selecting a game does not change the length of
        // its row. A selected index past the end marks no row.
        for (std::size_t i = 0; i < games.size(); ++i)
            lines.push_back(fmt::format("{}{} - {} [{}] {} player(s)", i == selected ? "> " : "  ", games[i].title,
                                        games[i].ip, games[i].port, unsigned{games[i].players}));
        if (games.empty())
            lines.emplace_back("(no games found)");
        return lines;
    }
    // peers leaves out the host, hence the + 1 in the seat count: two peers in a lobby of four
    // read "Lobby 3/4".
    const std::size_t joined = hosting->peers.size();
    lines.push_back(fmt::format("Lobby {}/{} players - ENTER starts", joined + 1, hosting->capacity));
    lines.push_back(fmt::format("  1. You (host) - {}", vornakel::sim::race_name(hosting->host_race)));
    // The host holds seat 1, so peer 0 is shown as seat 2.
    for (std::size_t j = 0; j < joined; ++j)
        lines.push_back(fmt::format("  {}. {} - {}", j + 2, hosting->peers[j].ip,
                                    vornakel::sim::race_name(hosting->peers[j].race)));
    // Seats are numbered from 1 and capacity is the last one, so the bound is inclusive. With two
    // peers and capacity 4 only seat 4 is listed as open; a full lobby skips the loop.
    for (std::size_t n = joined + 2; n <= hosting->capacity; ++n)
        lines.push_back(fmt::format("  {}. (open)", n));
    return lines;
}

// Returns the thumb's upper edge in reference units. Up to eight missions fit without scrolling,
// so the thumb then rests at 519, and the early return also keeps count - 8 from being zero or
// wrapping below it.
float mission_thumb_top(std::uint64_t count, std::uint64_t top) {
    if (count < 9)
        return 519.0f;
    // With 12 missions and top 2 this is 519 + 2 / 4 * 315 = 676.5. At the last position, top 4,
    // it is 834, and the 42 high thumb ends at 876, the lower edge of the track.
    return 519.0f + static_cast<float>(top) / static_cast<float>(count - 8) * 315.0f;
}

// Episodes 1 to 6 become 0 to 5. Anything else becomes 0, which also stops episode 0 from wrapping
// to a huge index.
std::size_t mission_campaign(std::uint64_t episode) { return episode >= 1 && episode <= 6 ? episode - 1 : 0; }

// ---- Game Type ----

void App::draw_gametype_dialog(vornakel::Framebuffer& fb) {
    const menu::FrameGeometry& g = menu_geometry;
    const float s = g.scale;
    // The box runs from 140 to 500 in scene units, so its middle is 320, the x given to the title
    // below.
    const std::int32_t x = g.scene_x(140), y = g.scene_y(140), w = g.scene_len(360), h = g.scene_len(200);
    // The art is drawn one pixel in from the left and two narrower, which leaves one free column
    // on each side. For w = 360 it covers columns 1 to 358 of the box.
    if (glue_art && glue_art->palmm_retail_ex) {
        glue_art->palmm_retail_ex->draw_scaled(fb, clamp_i32(std::int64_t{x} + 1), y, clamp_i32(std::int64_t{w} - 2),
                                               clamp_i32(std::int64_t{h} - 1));
    } else {
        fb.rect(x, y, w, h, 0x040406);
        fb.rect_outline(x, y, w, h, 0x787882);
        fb.rect_outline(clamp_i32(std::int64_t{x} + 3), clamp_i32(std::int64_t{y} + 3), clamp_i32(std::int64_t{w} - 6),
                        clamp_i32(std::int64_t{h} - 6), 0x961919);
    }
    // The hovered row wins over the keyboard's choice. Any nonzero episode_cursor means the
    // expansion, since finish_gametype stores 3 there and not 1.
    const std::uint8_t lit = gametype_hover ? static_cast<std::uint8_t>(*gametype_hover) : (episode_cursor != 0 ? 1 : 0);
    const std::int32_t ox = g.origin_x;
    draw_hd_text(fb, web_text("gluSELECTTYPE", "Select Game Type"), true, ox, 320, 155.3f, 117, 16, s, TITLE_BLUE, false);
    draw_hd_text(fb, "Original", true, ox, 261, 216.3f, 42, 14, s, lit == 0 ? LIGHT_GREEN : MID_GREEN, false);
    draw_hd_text(fb, "Expansion", true, ox, 369, 292.3f, 54.3f, 14, s, lit == 1 ? LIGHT_GREEN : MID_GREEN, false);
    draw_hd_text(fb, "Cancel", true, ox, 208, 309.3f, 37, 14, s, LIGHT_GREEN, false);
}

// ---- text LAN screen ----

std::vector<std::string> App::lan_screen_lines() {
    const std::string title = lan_ui.map_index < maps.size() ? maps[lan_ui.map_index].title : "(no map)";
    std::vector<LanGameLine> games;
    // Entries are copied in the order of lan_ui.found, so lan_ui.selected is valid as an index
    // into both lists.
    for (const auto& [from, a] : lan_ui.found)
        games.push_back({a.title, from.ip.to_string(), a.port, a.players});
    std::optional<LanHosting> hosting;
    // The peer list comes first because it can name each seat; hosted_lobby is consulted when
    // there is none.
    if (lan_ui.peers) {
        hosting.emplace();
        hosting->capacity = lan_ui.peers->capacity;
        for (const vornakel::net::JoinedPeer& p : lan_ui.peers->joined)
            hosting->peers.push_back({p.addr.ip, p.race});
    } else if (hosted_lobby) {
        // The text screen's own lobby knows its seats by count only.
        hosting.emplace();
        // peers stays empty here, so a count of 4 gives "Lobby 1/4" with seats 2 to 4 open.
        hosting->capacity = hosted_lobby->players;
    }
    // Set once for both kinds of lobby, because the host's race is this player's own default and
    // not part of the peer data.
    if (hosting)
        hosting->host_race = default_race;
    return lan_lines(title, lan_ui.status, games, lan_ui.selected, hosting);
}

void App::draw_lan_screen(vornakel::Framebuffer& fb) {
    const menu::FrameGeometry& g = menu_geometry;
    const float s = g.scale;
    draw_menu_backdrop_plain(fb);
    draw_menu_frame_art(fb, vornakel::sat_i32(static_cast<float>(g.box_w) * 0.0555f));
    draw_menu_frame_text(fb);
    draw_menu_entries(fb, false);

    const std::vector<std::string> lines = lan_screen_lines();
    // Each row takes 42 units, with 108 above the rows and 66 below. Five rows give 384, so top is
    // (1440 - 384) / 2 = 528. menu_pointer works out the same numbers again for its hit areas, so
    // both places must change together.
    const float panel_h = static_cast<float>(lines.size()) * 42.0f + 108.0f + 66.0f;
    const float top = static_cast<float>(round_i32((1440.0f - panel_h) / 2.0f));
    const std::int32_t px = g.ref_x(740), py = g.ref_y(top), pw = g.ref_len(1080), ph = g.ref_len(panel_h);
    // The bounds are cut to the framebuffer in 64 bits, so a panel partly outside it is clipped
    // and the pixel index stays inside the picture.
    for (std::int64_t y = std::max<std::int64_t>(py, 0); y < std::min<std::int64_t>(std::int64_t{py} + ph, fb.height); ++y)
        for (std::int64_t x = std::max<std::int64_t>(px, 0); x < std::min<std::int64_t>(std::int64_t{px} + pw, fb.width);
             ++x) {
            std::uint32_t& p = fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
            // Blends 11 parts of the existing pixel with 40 parts of the tint (6, 10, 18), out of
            // 51. A white pixel becomes (59, 62, 69), so no channel can exceed 255 and spill into
            // its neighbour when packed again.
            const std::uint32_t r = ((p >> 16 & 0xFF) * 11 + 6 * 40) / 51;
            const std::uint32_t gr = ((p >> 8 & 0xFF) * 11 + 10 * 40) / 51;
            const std::uint32_t b = ((p & 0xFF) * 11 + 18 * 40) / 51;
            p = r << 16 | gr << 8 | b;
        }
    fb.rect_outline(px, py, pw, ph, 0x6E96B9);

    vornakel::text::UiFont* font = fonts[LAN_FONT] ? &*fonts[LAN_FONT] : nullptr;
    const std::int32_t centre = clamp_i32(std::int64_t{px} + pw / 2);
    // One line of the panel: left-aligned at x, or centred on x.
    const auto line = [&](std::string_view text, std::int32_t x, std::int32_t line_top, float size, std::uint32_t colour,
                          bool centred) {
        // The fallback text has one fixed scale, so size is ignored on this path.
        if (!font) {
            if (centred)
                fb.text_centered(x, line_top, text, colour, 1);
            else
                fb.text(x, line_top, text, colour, 1);
            return;
        }
        // Text shrinks with the menu but stops at 6 pixels to stay legible in small windows.
        const float p = std::max(size * s, 6.0f);
        std::int64_t left = x;
        if (centred)
            left -= font->measure_scaled(text, p, 0.0f) / 2;
        font->draw_at_scaled_xy_phase(fb, clamp_i32(left), 0.0f, static_cast<float>(std::int64_t{line_top} + round_i32(0.67f * p)),
                                      text, p, colour, 0.0f, 1.0f, 1.0f, false);
    };
    line("LAN", centre, clamp_i32(std::int64_t{py} + round_i32(10 * s)), 12, 0xDCE6F5, true);
    const bool browsing = !lan_ui.peers && !hosted_lobby;
    // The selection must point at a real game, so the "(no games found)" row is not lit when the
    // list is empty.
    const bool any_lit = browsing && lan_ui.selected < lan_ui.found.size();
    const std::size_t lit_line = lan_ui.selected + 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float row_top = top + 108.0f + 42.0f * static_cast<float>(i);
        const std::int32_t rx = g.ref_x(776), ry = g.ref_y(row_top), rw = g.ref_len(1008), rh = g.ref_len(42);
        std::uint32_t colour = 0xBEC8D7;
        if (any_lit && lit_line == i) {
            fb.rect(rx, ry, rw, rh, 0x243A52);
            fb.rect_outline(rx, ry, rw, rh, 0x64BEFF);
            colour = 0xFFF5B4;
        }
        // Puts half of the spare height above the text, which centres it in its row.
        const std::int32_t text_top = clamp_i32(std::int64_t{ry} + (std::int64_t{rh} - round_i32(8 * s)) / 2);
        line(lines[i], clamp_i32(std::int64_t{rx} + round_i32(4 * s)), text_top, 8, colour, false);
    }
    line("S: scan   H: host   ENTER: join / start   UP/DN: select   ESC: back", centre,
         clamp_i32(std::int64_t{py} + ph - round_i32(16 * s)), 7, 0x96AAC3, true);
}

// ---- mission select ----

void App::draw_mission_dialog(vornakel::Framebuffer& fb, std::uint8_t episode) {
    const menu::FrameGeometry& g = menu_geometry;
    // The scrollbar shapes use this scale and x0 directly in floating point and so keep fractional
    // edges, while the box above them is placed on whole pixels.
    const float k = g.ref_scale;
    const float x0 = static_cast<float>(g.box_x);
    const std::int32_t bx = g.ref_x(708), by = g.ref_y(342);
    // A very small window could scale the box to nothing, so each side keeps at least one pixel.
    const std::int32_t bw = std::max(g.ref_len(1140), 1), bh = std::max(g.ref_len(753), 1);
    if (glue_art && glue_art->campaign_phist) {
        glue_art->campaign_phist->draw_scaled(fb, bx, by, bw, bh);
    } else {
        fb.rect(bx, by, bw, bh, 0x080606);
        fb.rect_outline(bx, by, bw, bh, 0x6C0000);
    }
    glue_text_face(fb, "Select starting mission:", PALE_BLUE, std::nullopt, 744.8f, 409.5f, 33.4f, 0);

    const auto campaign = static_cast<vornakel::campaign_progress::Campaign>(mission_campaign(episode));
    const auto rows = progress().history(campaign);
    const std::uint64_t top = mission_list.top;
    // Rows are drawn from top onward, and cursor counts from the start of the history, not from
    // the visible window. With top 3 and cursor 5 the lit row is i = 2, at 510.3 + 114 = 624.3.
    for (std::uint64_t i = 0; i < vornakel::campaign_progress::MissionList::VISIBLE; ++i) {
        const std::uint64_t r = top + i;
        if (r >= rows.size())
            break;
        glue_text_face(fb, rows[r]->title, r == mission_list.cursor ? LIGHT_GREEN : GREEN, std::nullopt, 750.6f,
                       510.3f + 57.0f * static_cast<float>(i), 47.4f, 1);
    }

    const ui::LayoutMap map{x0, k, k};
    ui::web_band(fb, map, {1771, 516, 1818.8f, 876}, 0x6B0000, {}, 0, 2.9f, 1.0f);
    const auto pts = [&](std::initializer_list<ui::PointF> ref) {
        std::vector<ui::PointF> out;
        for (const ui::PointF& p : ref)
            out.push_back({x0 + p.x * k, p.y * k});
        return out;
    };
    // Each arrow is passed as an outer triangle with a smaller one inside it, both in reference
    // units.
    ui::aa_polygons(fb, pts({{1794.5f, 461.3f}, {1818.6f, 510}, {1770.6f, 510}}),
                    pts({{1794.5f, 471.3f}, {1812.04f, 507}, {1776.96f, 507}}), 0xE40000);
    ui::aa_polygons(fb, pts({{1770.6f, 881.9f}, {1818.6f, 881.9f}, {1794.5f, 930.6f}}),
                    pts({{1777.01f, 885}, {1811.99f, 885}, {1794.5f, 920.6f}}), 0xE40000);
    // Takes the same top as the rows above, so the thumb and the list move together.
    const float y = mission_thumb_top(mission_list.count, top);
    // An octagon 42.5 wide and 42 high with its corners cut by 8.7. The inner shape sits about 3
    // units inside, and every y is relative to the thumb's upper edge.
    ui::aa_polygons(fb,
                    pts({{1782.1f, y}, {1807.2f, y}, {1815.9f, y + 8.7f}, {1815.9f, y + 33.3f}, {1807.2f, y + 42},
                         {1782.1f, y + 42}, {1773.4f, y + 33.3f}, {1773.4f, y + 8.7f}}),
                    pts({{1784.0338f, y + 3}, {1805.2662f, y + 3}, {1812.6f, y + 10.3338f}, {1812.6f, y + 31.6662f},
                         {1805.2662f, y + 39}, {1784.0338f, y + 39}, {1776.7f, y + 31.6662f}, {1776.7f, y + 10.3338f}}),
                    0xFF0000);

    // Font 3 is preferred and font 0 stands in. With neither loaded, the loop below draws no
    // labels.
    vornakel::text::UiFont* ink_font = fonts[3] ? &*fonts[3] : (fonts[0] ? &*fonts[0] : nullptr);
    for (const auto& [label, centre] : {std::pair<std::string_view, float>{"Ok", 1089.5f}, {"Cancel", 1479.5f}}) {
        if (!ink_font)
            break;
        // Labels are centred by the ink of their letters and not by the line height, so both sit
        // on 1016.5. Ink from 4 to 28 has its middle at 16 and puts the text at 1000.5.
        const auto ink = vornakel::text::UiFont::ink_bounds_web(ink_font->data(), label, 34, 0.0425f);
        if (!ink)
            continue;
        glue_text_face(fb, label, GREEN, GlueHighlight{0, LIGHT_GREEN}, centre - glue_measure(label, 0, 34) / 2.0f,
                       1016.5f - (ink->top + ink->bottom) / 2.0f, 34, 0);
    }
}

// ---- collections and credits ----

void App::draw_collections_layer(vornakel::Framebuffer& fb) {
    // The key has to hold whatever changes the look of the chrome, or an outdated layer would be
    // shown. Scroll is rounded, so movement within the same whole unit reuses the cached layer.
    const CollectionsKey key{static_cast<std::int32_t>(fb.width), static_cast<std::int32_t>(fb.height),
                             round_i32(collections_scroll), collections_sel, live_options.game_unit_skin,
                             live_options.game_console_skin, live_options.game_announcer};
    if (!collections_layer || collections_layer->first != key) {
        // The chrome is drawn once over black and once over white. A pixel it covers fully comes
        // out the same in both, and an untouched one keeps its background, so the pair tells how
        // much of the real backdrop shows through.
        vornakel::Framebuffer black(fb.width, fb.height);
        draw_collections_chrome(black);
        vornakel::Framebuffer white(fb.width, fb.height);
        std::fill(white.pixels.begin(), white.pixels.end(), 0xFFFFFFu);
        draw_collections_chrome(white);
        collections_layer.emplace(key, ui::LayerCache(black, white.pixels));
    }
    collections_layer->second.apply(fb);
}

void App::draw_credits_backdrop(vornakel::Framebuffer& fb) {
    // The first two tests make sure the cached picture has the same shape, and the pixel count
    // keeps the copy below from writing past the end of fb.
    if (credits_backdrop && credits_backdrop->width == fb.width && credits_backdrop->height == fb.height &&
        credits_backdrop->pixels.size() == fb.pixels.size()) {
        std::copy(credits_backdrop->pixels.begin(), credits_backdrop->pixels.end(), fb.pixels.begin());
        return;
    }
    const menu::FrameGeometry& g = menu_geometry;
    if (glue_art && glue_art->farlanx_backgnd) {
        glue_art->farlanx_backgnd->draw_scaled(fb, g.box_x, 0, g.box_w, g.box_h);
    } else {
        const float h = static_cast<float>(std::max<std::uint32_t>(fb.height, 1));
        for (std::uint32_t y = 0; y < fb.height; ++y) {
            // t goes from 0 on the first row to just under 1 on the last, shading the box from
            // (14, 12, 10) towards (24, 19, 14).
            const float t = static_cast<float>(y) / h;
            const std::uint32_t c = vornakel::sat_u32(14 + 10 * t) << 16 | vornakel::sat_u32(12 + 7 * t) << 8 |
                                    vornakel::sat_u32(10 + 4 * t);
            fb.rect(g.box_x, static_cast<std::int32_t>(y), g.box_w, 1, c);
        }
    }
    const std::int32_t x = g.scene_x(120), y = g.scene_y(30), w = g.scene_len(418), h = g.scene_len(429);
    if (glue_art && glue_art->farlanx_credits_a) {
        glue_art->farlanx_credits_a->draw_scaled(fb, x, y, w, h);
    } else {
        fb.rect(x, y, w, h, 0x060505);
        fb.rect_outline(x, y, w, h, 0x962814);
    }
    // Stores the whole framebuffer as it stands, so whatever was in fb before the call, even
    // beside the box, becomes part of the cached picture.
    credits_backdrop = fb;
}

}  // namespace qm_view
