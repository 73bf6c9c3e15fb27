// One frame of the Create Game screen: the map browser with its scroll bar, the game type and its
// one sub-option, the game speed, the chosen map's information pane, OK and Cancel, and the
// "Creating game..." popup; and the triangle outline of the list's scroll arrows.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/utf8.hpp"
#include "menu_draw.hpp"
#include "render.hpp"

namespace qm_view {

namespace mpl = vornakel::multiplayer;
using vornakel::round_i32;

namespace {

// LIT marks the chosen map's row, ROW the other rows and the popup's Cancel; GREEN is for the
// drop-down values, RED for the scroll arrows and the thumb.
constexpr std::uint32_t TITLE = 0xC6DAFF, LIT = 0xDAFF8C, ROW = 0x5CED30, VALUE = 0xE6E6E6, GREEN = 0x4CC428,
                        CAPTION = 0xA2B1F5, RED = 0xD2080A;
// Six rows at a pitch of 57 fill the list from 400 to 742 in reference units; the clamp of
// create_top and the thumb's position both count with this number.
constexpr std::size_t VISIBLE_ROWS = 6;
constexpr std::size_t DESCRIPTION_LINES = 8;
constexpr std::size_t DESCRIPTION_WIDTH = 40;

}  // namespace

// Tests each pixel centre of the clipped bounding box against the three edges: a pixel is painted
// when it lies inside the triangle and closer than `thickness` to at least one edge. The inside
// stays untouched, so whatever was drawn there shows through.
void App::mp_triangle_ring(vornakel::Framebuffer& fb, float x, float y, float w, float h, bool up, float thickness) {
    struct P {
        float x, y;
    };
    const P base0 = up ? P{x, y + h} : P{x, y};
    const P base1 = up ? P{x + w, y + h} : P{x + w, y};
    const P apex = up ? P{x + w / 2.0f, y} : P{x + w / 2.0f, y + h};
    // The edges run round the triangle in one direction, so a point inside lies on the same side
    // of all three.
    const P edges[3][2] = {{base0, base1}, {base1, apex}, {apex, base0}};
    float length[3];
    for (int e = 0; e < 3; ++e) {
        length[e] = std::hypot(edges[e][1].x - edges[e][0].x, edges[e][1].y - edges[e][0].y);
        // Written as a negated comparison so that a NaN length returns here too; it also keeps the
        // division by length below from dividing by zero.
        if (!(length[e] > 0.0f))
            return;  // a flat triangle has no inside
    }
    // Infinite sizes pass the length test, since their length is greater than zero, and are
    // stopped here before any arithmetic for the pixel range.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return;
    // Clamped before the casts, so no coordinate overflows an integer.
    const auto first = [](float v, std::uint32_t size) {
        // Rounds up to the first whole pixel, 10.3 giving 11. A start beyond the frame becomes
        // `size`, one past the last pixel, which leaves the loops empty.
        return static_cast<std::int64_t>(std::ceil(std::clamp(v, 0.0f, static_cast<float>(size))));
    };
    const std::int64_t x0 = first(x, fb.width), y0 = first(y, fb.height);
    // Computed in double: for a frame of width 0 the limit is then -1, caught by the test below,
    // where an unsigned subtraction would wrap to a huge number.
    const double right = std::min<double>(static_cast<double>(x) + w, fb.width - 1.0);
    const double bottom = std::min<double>(static_cast<double>(y) + h, fb.height - 1.0);
    if (!(right >= 0.0) || !(bottom >= 0.0))
        return;
    const auto x1 = static_cast<std::int64_t>(std::floor(right)), y1 = static_cast<std::int64_t>(std::floor(bottom));
    for (std::int64_t py = y0; py <= y1; ++py) {
        for (std::int64_t px = x0; px <= x1; ++px) {
            const float cx = static_cast<float>(px) + 0.5f, cy = static_cast<float>(py) + 0.5f;
            float d[3];
            for (int e = 0; e < 3; ++e) {
                const P a = edges[e][0], b = edges[e][1];
                // The cross product divided by the edge's length is the signed distance in pixels
                // from the pixel's centre to that edge.
                d[e] = ((b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x)) / length[e];
            }
            // An upward triangle runs the other way round than a downward one, so its inside
            // distances are all negative; flipping them lets one test serve both directions.
            if (d[0] + d[1] + d[2] < 0.0f)
                for (float& v : d)
                    v = -v;
            if (d[0] >= 0.0f && d[1] >= 0.0f && d[2] >= 0.0f &&
                (d[0] < thickness || d[1] < thickness || d[2] < thickness))
                fb.pixels[static_cast<std::size_t>(py) * fb.width + static_cast<std::size_t>(px)] = RED;
        }
    }
}

// Draws the screen and registers its pointer targets in the same pass, with the same scaling, so
// that a click meets what is seen. It also corrects mp.create_top in passing. Later targets win
// where they overlap, which makes the order of the pushes matter.
void App::draw_mp_create(vornakel::Framebuffer& fb) {
    const float a = swish_offset(SLIDE_AMPLITUDE);
    const float b = swish_offset(311.0f);
    const float c = swish_offset(124.0f);
    // The flag holds only when all three slide offsets are exactly 0, that is, when the panels
    // rest in their final places.
    mp_still_layer(fb, "MpCreate", a == 0 && b == 0 && c == 0, [&] {
        if (glue_art) {
            mp_panel(fb, glue_art->create_plistmap, 362.0f - a, true, 0);
            mp_panel(fb, glue_art->create_pinfo, 400.0f + b, false, 0);
        }
        mp_okcancel_plates(fb, b, c);
    });
    // Until the texts show, the function leaves here, having pushed no target and left create_top
    // as it was.
    if (!glue_texts_visible())
        return;

    // A frame without loaded art draws with an empty set and keeps none.
    const MpArt empty_art;
    // Both branches are const MpArt objects, so the reference binds to one of them without copying
    // any picture; empty_art has to outlive every use of `art`.
    const MpArt& art = mp.art ? *mp.art : empty_art;
    const vornakel::menu::FrameGeometry& g = menu_geometry;
    const float k = g.ref_scale;
    // A small window can scale a length down to 0 pixels; the floor of 1 keeps lines and click
    // areas from vanishing.
    const auto at_least_1 = [&](float v) { return std::max(g.ref_len(v), 1); };
    vornakel::text::UiFont* alternate = fonts[5] ? &*fonts[5] : nullptr;
    const auto icon = [&](std::size_t frame, float x, float y) {
        // A missing frame just leaves its icon out; labels and targets are placed without it, so
        // the list works with no art at all.
        if (art.create_icons.size() <= frame)
            return;
        const vornakel::DdsImage& f = art.create_icons[frame];
        // Icons are drawn at three quarters of their own size times the window's scale: a frame 64
        // pixels wide at k = 0.5 becomes 24.
        f.draw_scaled(fb, g.ref_x(x), g.ref_y(y), std::max(round_i32(static_cast<float>(f.width) * 0.75f * k), 1),
                      std::max(round_i32(static_cast<float>(f.height) * 0.75f * k), 1));
    };

    mp_ui_text(fb, ui_text("gluCreat-1", "Create"), 442, 220, 48, TITLE, MpAlign::Left, alternate);
    icon(2, 492, 318);
    mp_ui_text(fb, mp.create_folder.empty() ? std::string("Maps") : mp.create_folder.back(), 541, 324, 48, TITLE,
               MpAlign::Left);

    // The map list.
    const std::vector<ClassicRow> rows = mp_map_rows();
    const std::size_t n = rows.size();
    // Keeps the last page full and has to precede the row loop and the thumb. With 9 rows the top
    // is at most 3; with 6 or fewer it is 0. The result is stored, so a position left from a
    // longer list is corrected for good.
    mp.create_top = std::min(mp.create_top, n > VISIBLE_ROWS ? n - VISIBLE_ROWS : 0);
    for (std::size_t i = 0; i < VISIBLE_ROWS && mp.create_top + i < n; ++i) {
        const std::size_t r = mp.create_top + i;
        const ClassicRow& row = rows[r];
        const float y = 400.0f + 57.0f * static_cast<float>(i);
        // An empty create_map equals no index, so without a choice no row is lit; folder rows are
        // excluded by their kind.
        const bool chosen = row.kind == ClassicRow::Kind::Map && mp.create_map == row.map;
        std::string label;
        switch (row.kind) {
        case ClassicRow::Kind::Up: label = "[Up One Level]"; break;
        case ClassicRow::Kind::Folder: label = fmt::format("[{}]", row.folder); break;
        case ClassicRow::Kind::Map: label = mp_map_file(row.map); break;
        }
        icon(row.kind != ClassicRow::Kind::Map ? 0 : chosen ? 4 : 3, 505, y);
        mp_ui_text(fb, label, 555, y + 6.0f, 48, chosen ? LIT : ROW, MpAlign::Left);
        // The index is the row's number in the whole list, not its place on screen: with
        // create_top 3 the third visible row registers 5. It has meaning only together with the
        // same mp_map_rows() list.
        mp.hits.push_back({g.ref_x(498), g.ref_y(y), at_least_1(800), at_least_1(57), MpTarget::Row, r});
    }

    // The scroll bar: arrows, track and thumb.
    const std::int32_t side = at_least_1(46);
    const std::int32_t arrow_x = g.ref_x(1315);
    for (const auto& [top, up] : {std::pair{391.0f, true}, std::pair{690.0f, false}}) {
        const std::int32_t ay = g.ref_y(top);
        // The ring takes the already rounded pixel box that the target below uses, so the arrow
        // and its click area coincide.
        mp_triangle_ring(fb, static_cast<float>(arrow_x), static_cast<float>(ay), static_cast<float>(side),
                         static_cast<float>(side), up, 5.0f * k);
        mp.hits.push_back({arrow_x, ay, side, side, up ? MpTarget::ScrollUp : MpTarget::ScrollDown, 0});
    }
    {
        const std::int32_t t = at_least_1(2);
        const std::int32_t tx = arrow_x, ty = g.ref_y(444), tw = side, th = at_least_1(238);
        // Summed in 64 bits and saturated afterwards, so extreme coordinates cannot overflow. At
        // scale 1 the lower bar starts at 444 + 238 - 2 = 680.
        const std::int64_t bottom = std::int64_t{ty} + th - t, right = std::int64_t{tx} + tw - t;
        fb.rect(tx, ty, tw, t, 0x6C0406);
        fb.rect(tx, vornakel::sat_i32_f64(static_cast<double>(bottom)), tw, t, 0x6C0406);
        fb.rect(tx, ty, t, th, 0x6C0406);
        fb.rect(vornakel::sat_i32_f64(static_cast<double>(right)), ty, t, th, 0x6C0406);
        // The travel of 198 is the track's 238 less the thumb's 40. Ten rows with create_top 2
        // give 444 + 198 * 2 / 4 = 543. A list that fits keeps the thumb at the top, which also
        // avoids dividing by zero.
        const float thumb = n > VISIBLE_ROWS ? 444.0f + 198.0f * static_cast<float>(mp.create_top) /
                                                            static_cast<float>(n - VISIBLE_ROWS)
                                             : 444.0f;
        mp_border_t(fb, g.ref_x(1318), round_i32(thumb * k), at_least_1(41), at_least_1(40), at_least_1(4),
                    static_cast<std::int32_t>(9.0f * k), RED);
    }

    // Game type and its sub-option.
    const std::uint8_t type = mp.game_type();
    mp_ui_text(fb, web_text("infoPane_gameType", "Game Type"), 494, 795, 35, TITLE, MpAlign::Left);
    mp_dropdown(fb, 860, 786, 514, 44, game_type_name(type), GREEN, 35, true, MpTarget::Type, 0);
    std::optional<MapInfo> info;
    // `info` stays empty both without a chosen map and when mp_info has nothing for it; the code
    // below treats the two alike.
    if (mp.create_map)
        info = mp_info(*mp.create_map);
    std::optional<std::pair<std::string, std::string>> option;
    MpTarget option_kind = MpTarget::Split;
    // A byte that names no game type is handled as Top vs Bottom. Types without a case here leave
    // `option` empty and get no second drop-down.
    switch (mpl::game_type_from_byte(type).value_or(mpl::GameType::TopVsBottom)) {
    case mpl::GameType::TeamMelee:
    case mpl::GameType::TeamFreeForAll:
    case mpl::GameType::TeamCaptureTheFlag:
        // The team types share create_split with Top vs Bottom but read its first number alone, as
        // the count of teams; without a choice it is 2.
        option.emplace("Number of Teams:", std::to_string(mp.create_split ? mp.create_split->first : 2));
        break;
    case mpl::GameType::TopVsBottom: {
        std::pair<unsigned, unsigned> split;
        if (mp.create_split) {
            split = *mp.create_split;
        } else {
            // The default split halves the map's players and gives the odd one to the second side:
            // 7 players make 3 vs 4. Fewer than three players, or no information, make 1 vs 1.
            const unsigned m = info && info->players >= 3 ? info->players : 2;
            split = {m / 2, m - m / 2};
        }
        option.emplace(web_text("lobbyScreen_teams", "Teams") + ":", fmt::format("{} vs {}", split.first, split.second));
        break;
    }
    case mpl::GameType::Greed:
        option.emplace("Resources:", std::to_string(mp.greed_resources()));
        option_kind = MpTarget::Resources;
        break;
    case mpl::GameType::Slaughter:
        option.emplace("Minutes:", std::to_string(mp.slaughter_minutes()));
        option_kind = MpTarget::Minutes;
        break;
    default: break;
    }
    if (option) {
        mp_ui_text(fb, option->first, 494, 861, 35, TITLE, MpAlign::Left);
        // Every sub-option uses the same box; option_kind alone tells which list it stands for.
        mp_dropdown(fb, 860, 852, 514, 44, option->second, GREEN, 35, true, option_kind, 0);
    }

    // Game speed: the name, "-" and "+", the track with its ticks and the knob.
    const std::size_t v = std::min(mp.game_speed(), FASTEST_SPEED);
    mp_ui_text(fb, web_text("gameSPEED", ui_text("gluJoin-7", "Speed:")), 494, 927, 35, TITLE, MpAlign::Left);
    mp_ui_text(fb, SPEED_NAMES[v], 726, 927, 35, TITLE, MpAlign::Left);
    mp_ui_text(fb, "-", 870, 927, 35, TITLE, MpAlign::Left);
    mp_ui_text(fb, "+", 1353, 927, 35, TITLE, MpAlign::Left);
    fb.rect(g.ref_x(888), g.ref_y(934), at_least_1(440), at_least_1(3), 0x490A13);
    for (int i = 0; i <= 6; ++i)
        fb.rect(g.ref_x(888.0f + 72.0f * static_cast<float>(i)), g.ref_y(932), at_least_1(4), at_least_1(7), 0x601018);
    {
        // One speed step is 72 units, the spacing of the ticks: speed 6 puts the knob's left edge
        // at 1319, speed 0 at 1319 - 432 = 887.
        const std::int32_t x0 = g.ref_x(1319.0f - 72.0f * static_cast<float>(FASTEST_SPEED - v));
        const std::int32_t y0 = g.ref_y(928);
        std::int32_t d = round_i32(18.0f * k);
        if (d < 2)
            d = 0;
        const std::int32_t r = d / 2;
        const std::int32_t cx = vornakel::sat_i32_f64(static_cast<double>(x0) + r);
        const std::int32_t cy = vornakel::sat_i32_f64(static_cast<double>(y0) + r);
        fb.circle_outline(cx, cy, r, 0xC8B400);
        // Fills the knob with concentric circles of radius 0 to r - 1, leaving the darker outline
        // at radius r visible.
        for (std::int32_t i = 0; i < r; ++i)
            fb.circle_outline(cx, cy, i, 0xF5F438);
    }
    mp.hits.push_back({g.ref_x(850), g.ref_y(912), at_least_1(40), at_least_1(50), MpTarget::Slower, 0});
    mp.hits.push_back({g.ref_x(1340), g.ref_y(912), at_least_1(40), at_least_1(50), MpTarget::Faster, 0});

    // The chosen map's information pane.
    if (info) {
        mp_minimap(fb, *info, 1686, 184, 314, 314);
        mp_ui_text(fb, info->title, 1843, 520, 30, VALUE, MpAlign::Centre, alternate);
        // Outside text: made valid UTF-8 first, so every line breaks on whole characters.
        const std::string description = vornakel::decode_utf8_lossy(
            vornakel::ByteSpan(reinterpret_cast<const std::uint8_t*>(info->description.data()), info->description.size()));
        const std::vector<std::string> lines = vornakel::render::wrap_text(description, DESCRIPTION_WIDTH);
        // Lines past the eighth are dropped; the last one shown sits at 571 + 34 * 7 = 809, above
        // the size line at 890.
        for (std::size_t l = 0; l < lines.size() && l < DESCRIPTION_LINES; ++l)
            mp_ui_text(fb, lines[l], 1552, 571.0f + 34.0f * static_cast<float>(l), 30, CAPTION, MpAlign::Left);
        const std::string pane[3][2] = {
            {web_text("infoPane_size", "Size") + ":", fmt::format("{}x{}", info->width, info->height)},
            {web_text("infoPane_tileset", "Tileset") + ":", tileset_label(info->tileset)},
            {web_text("infoPane_suggestedPlayers", "Suggested Players") + ":", info->suggested},
        };
        for (std::size_t l = 0; l < 3; ++l) {
            const float y = 890.0f + 30.0f * static_cast<float>(l);
            mp_ui_text(fb, pane[l][0], 1829, y, 24, CAPTION, MpAlign::Right);
            mp_ui_text(fb, pane[l][1], 1853, y, 24, VALUE, MpAlign::Left);
        }
    }

    // Follows the choice of a map, not `info`: a chosen map whose information is missing still
    // counts as chosen.
    mp_okcancel(fb, mp.create_map.has_value(), true);

    // While the game is being created its popup's Cancel is the one target.
    if (mp.creating_since) {
        // Drops every target registered so far in this frame, OK and Cancel included, so this
        // block has to stay after all other pushes.
        mp.hits.clear();
        const std::int32_t bx = g.ref_x(752), by = g.ref_y(427), bw = at_least_1(1061), bh = at_least_1(581);
        fb.rect(bx, by, bw, bh, 0x000000);
        // The border grows with the popup but stays within 1 to 3 pixels: a height of 581 gives 26
        // and is cut to 3, while 44 gives 2.
        const std::int32_t t = std::clamp(round_i32(static_cast<float>(bh) / 22.0f), 1, 3);
        mp_border_t(fb, bx, by, bw, bh, t, t + 1, 0x6C0000);
        mp_ui_text(fb, web_text("createGameProgressPopup_title", "Creating game..."), 1280, 466, 48, TITLE,
                   MpAlign::Centre);
        const std::int32_t cx = g.ref_x(1045), cy = g.ref_y(885), cw = at_least_1(472), ch = at_least_1(86);
        const std::int32_t ct = std::clamp(round_i32(static_cast<float>(ch) / 22.0f), 1, 3);
        mp_border_t(fb, cx, cy, cw, ch, ct, ct + 1, 0xFC1000);
        mp_ui_text(fb, ui_text("gluCreat-3", "Cancel"), 1280, 910, 48, ROW, MpAlign::Centre, alternate);
        mp.hits.push_back({cx, cy, cw, ch, MpTarget::Dismiss, 0});
    }
}

}  // namespace qm_view
