// The end screen of a multiplayer match: the retail score art of the local race and outcome, four
// tabs, up to eight player rows with three bars and a total, the game time and three buttons.
// Drawn afresh each frame; its pointer targets are rebuilt with the picture.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/utf8.hpp"

namespace qm_view {

namespace mpl = vornakel::multiplayer;

namespace {

// Indexed by player colour, 0 to 22. Each value is a tint from 0 to 11, the numbering
// REFERENCE_TINTS and NAMED_TINTS share, and draw_mp_score_overlay multiplies it by 6 to find the
// bar frames, so a changed entry must stay in that range.
constexpr std::array<std::uint8_t, 23> TINTS = {6, 10, 0, 6, 4, 5, 9, 7, 7, 9, 6, 8,
                                                11, 2, 1, 1, 11, 6, 3, 10, 6, 6, 6};

struct Rgb {
    double r, g, b;
};
// The position in this list is the tint number that nearest_score_tint returns; reordering it
// would break the numbers in TINTS and NAMED_TINTS.
constexpr std::array<Rgb, 12> REFERENCE_TINTS = {{{102, 4, 10}, {12, 13, 126}, {23, 82, 79}, {40, 23, 82},
                                                  {126, 50, 12}, {73, 35, 7}, {53, 53, 53}, {102, 97, 4},
                                                  {6, 73, 24}, {90, 102, 4}, {87, 18, 56}, {12, 89, 126}}};

// The colours that pick their tint by name.
struct NamedTint {
    std::string_view name;
    std::uint8_t tint;
};
// Tried before any measuring. Two names may share a tint, as Pink and Magenta both give 10.
constexpr std::array<NamedTint, 14> NAMED_TINTS = {{{"Red", 0}, {"Blue", 1}, {"Teal", 2}, {"Purple", 3},
                                                    {"Orange", 4}, {"Brown", 5}, {"White", 6}, {"Yellow", 7},
                                                    {"Green", 8}, {"Pale Yellow", 9}, {"Pink", 10},
                                                    {"Magenta", 10}, {"Cyan", 11}, {"Dark Aqua", 11}}};

// The colours the nearest-tint rule measures; every other index above 22 is the Random grey.
std::uint32_t rule_colour(std::uint8_t colour) {
    // The values are packed as 0xRRGGBB, the layout nearest_score_tint takes apart with its
    // shifts.
    switch (colour) {
    case 3: return 0xDCBE96;   // Tan
    case 8: return 0x828214;   // Olive
    case 9: return 0xAAF028;   // Lime
    case 10: return 0x82BE82;  // Pale Green
    case 15: return 0x14148C;  // Navy
    case 17: return 0x828CB4;  // Bluish Grey
    case 21: return 0x808080;  // Grey
    case 22: return 0x282828;  // Black
    // Takes every index not listed above, even one below 23; nearest_score_tint gets here only
    // after its name lookup has failed.
    default: return 0xE6E6E6;
    }
}

// First index the tab, second the column. The tabs stand in the order of TAB_LABELS, because one
// tab number picks the label, the headings and the score table.
constexpr std::array<std::array<std::string_view, 3>, 4> HEADINGS = {{{"Units", "Structures", "Resources"},
                                                                      {"Produced", "Killed", "Lost"},
                                                                      {"Constructed", "Razed", "Lost"},
                                                                      {"Minerals Mined", "Gas Mined", "Total Spent"}}};
constexpr std::array<std::string_view, 4> TAB_LABELS = {"Overview", "Units", "Structures", "Resources"};

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3, and holds the result to the
// 32-bit range.
std::int32_t px(double v) {
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(v))
        return 0;
    const double r = std::round(v);
    // The clamp comes before the cast because converting a double outside the integer's range is
    // undefined.
    return static_cast<std::int32_t>(std::clamp<double>(r, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
}

// Callers add in 64 bits and narrow here, so a sum past the 32-bit range stops at its end instead
// of wrapping.
std::int32_t sat(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The pixels mp_ui_text may change drawing `t` (left or centred): each glyph's cells where the pen
// puts them and the splats' next row and column, widened by a pixel for safety.
vornakel::DdsRect text_bound(const vornakel::menu::FrameGeometry& g, vornakel::text::UiFont& font, std::string_view t,
                             float x, float y, float size, bool centred) {
    // Without a glyph the extremes below would keep their starting values, and their difference
    // would overflow.
    if (t.empty())
        return {};
    // Text is never measured below 6 pixels. On a 1080-line screen the scale is 0.75, so size 48
    // becomes 36 pixels.
    const float px = std::max(size * g.ref_scale, 6.0f);
    std::int64_t left = g.ref_x(x);
    if (centred)
        left -= font.measure_scaled(t, px, 0.0f) / 2;
    const auto pen_x = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, INT32_MIN, INT32_MAX));
    // The baseline lies 0.67 of the pixel size below the given y: for 36 pixels that is 24.12,
    // rounded to 24.
    const float baseline = static_cast<float>(std::int64_t{g.ref_y(y)} + vornakel::round_i32(0.67f * px));
    // Starts inside out, so the first glyph replaces all four edges.
    std::int64_t x0 = std::numeric_limits<std::int64_t>::max(), y0 = x0, x1 = std::numeric_limits<std::int64_t>::min(),
                 y1 = x1;
    float pen = static_cast<float>(pen_x) + 0.0f;
    for (std::size_t i = 0; i < t.size();) {
        // The loop has no increment of its own: utf8_next moves i past the character it reads.
        const vornakel::text::CachedGlyph& gl = font.glyph_index(font.glyph_id(vornakel::utf8_next(t, i)), px, 1.0f);
        const auto gx = static_cast<std::int64_t>(std::floor(pen + static_cast<float>(gl.xmin)));
        // Rows count downwards, so the glyph's top is the baseline less ymin less the height:
        // baseline 124, ymin -4 and height 20 give row 108.
        const auto gy = static_cast<std::int64_t>(
            std::floor(baseline - static_cast<float>(gl.ymin) - static_cast<float>(gl.height)));
        x0 = std::min(x0, gx - 1);
        y0 = std::min(y0, gy - 1);
        // The right and bottom edges are exclusive. A glyph at column 10 that is 8 wide covers 10
        // to 17, and the bound runs from 9 up to but not including 20.
        x1 = std::max(x1, gx + static_cast<std::int64_t>(gl.width) + 2);
        y1 = std::max(y1, gy + static_cast<std::int64_t>(gl.height) + 2);
        pen += gl.advance_width + 0.0f;
    }
    return {sat(x0), sat(y0), sat(x1 - x0), sat(y1 - y0)};
}

}  // namespace

// A colour past the table falls back to tint 6, the one NAMED_TINTS calls White.
std::uint8_t score_bar_tint(std::uint8_t colour) { return colour < TINTS.size() ? TINTS[colour] : 6; }

// Looks the colour's name up first; failing that, picks the reference tint at the smallest squared
// distance in colour shares, with brightness as a weak fourth term.
std::uint8_t nearest_score_tint(std::uint8_t colour) {
    const std::string_view name = mpl::color_name(colour);
    for (const NamedTint& n : NAMED_TINTS)
        if (!name.empty() && n.name == name)
            return n.tint;
    const auto chroma = [](const Rgb& c) {
        // The floor of 1 avoids dividing by zero for pure black. For {102, 4, 10} the sum is 116,
        // giving shares of about 0.88, 0.03 and 0.09 and a brightness of 0.15.
        const double s = std::max(c.r + c.g + c.b, 1.0);
        return std::array<double, 4>{c.r / s, c.g / s, c.b / s, s / 765.0};
    };
    const std::uint32_t v = rule_colour(colour);
    const auto k = chroma({double(v >> 16 & 0xFF), double(v >> 8 & 0xFF), double(v & 0xFF)});
    std::uint8_t best = 0;
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < REFERENCE_TINTS.size(); ++i) {
        const auto t = chroma(REFERENCE_TINTS[i]);
        // The reference counts at twice its brightness, and the result weighs only 0.05. Grey
        // 0x808080 has the same shares as tint 6, so only 0.502 - 2 * 0.208 = 0.086 remains, a
        // distance of about 0.0004.
        const double bright = k[3] - 2.0 * t[3];
        const double d = (k[0] - t[0]) * (k[0] - t[0]) + (k[1] - t[1]) * (k[1] - t[1]) +
                         (k[2] - t[2]) * (k[2] - t[2]) + 0.05 * bright * bright;
        // The strict comparison keeps the lowest tint number on a tie.
        if (d < best_d) {
            best_d = d;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

// Whole seconds, rounded down. Minutes don't roll over into hours: 3,725,000 ms reads 62:05.
std::string elapsed_clock(std::uint64_t ms) { return fmt::format("{:02}:{:02}", ms / 60000, (ms / 1000) % 60); }

// Highest total first. Equal totals go by the lower player number, which keeps tied rows from
// changing places between frames, as std::sort alone promises no order for them.
void rank_score_rows(std::vector<mpl::ScoreLine>& rows) {
    std::sort(rows.begin(), rows.end(), [](const mpl::ScoreLine& a, const mpl::ScoreLine& b) {
        return a.total != b.total ? a.total > b.total : a.player < b.player;
    });
}

void App::draw_mp_score_overlay(vornakel::Framebuffer& fb) {
    mp.hits.clear();
    // A result not yet set reads as a defeat, for the art as well as the title.
    const bool victory = game_result.value_or(false);

    const bool has_local = local_player < world.players.size();
    const std::uint8_t race = has_local ? static_cast<std::uint8_t>(world.players[local_player].race) : 1;
    // Held for the whole function: the steps gathered below keep bare pointers to pictures inside
    // this art.
    const std::shared_ptr<const ScoreArt> art = score_art_for(race, victory);

    // Reference units of a 1440-line screen and the 640 x 480 design, whatever the box's width.
    const double H = std::max<std::uint32_t>(fb.height, 1);
    vornakel::menu::FrameGeometry g = vornakel::menu::frame_geometry(fb.width, fb.height);
    g.ref_scale = static_cast<float>(H / 1440.0);
    // Pixels for one unit of the 640 x 480 design: 2.25 on 1080 lines, and never less than 0.5.
    const double s = std::max(H / 480.0, 0.5);
    const std::int32_t box_x = g.box_x, box_w = g.box_w;
    // The shared text and bar helpers read the App's geometry: they get this screen's for the frame.
    struct GeometryScope {
        // The slot refers to the live geometry while saved is a copy, so the destructor puts the
        // old values back however the function is left.
        vornakel::menu::FrameGeometry& slot;
        vornakel::menu::FrameGeometry saved;
        ~GeometryScope() { slot = saved; }
    } scope{menu_geometry, menu_geometry};
    // Must follow the scope above, which has to copy the old geometry before it is replaced.
    menu_geometry = g;

    // Centres the design in the box: with a width of 1920 and a scale of 2.25 it takes 1440 pixels
    // and starts 240 in.
    const std::int32_t design_x = sat(std::int64_t{box_x} + px((box_w - 640.0 * s) / 2.0));
    const auto quarter = [&](const vornakel::DdsImage& im) {
        // The art is drawn at a quarter of its pixel size in design units, so a picture 256 wide
        // covers 64 units, or 144 pixels at scale 2.25.
        return std::pair{px(im.width * s / 4.0), px(im.height * s / 4.0)};
    };
    vornakel::DdsRect backdrop_at, panel_at;
    if (art->backdrop && art->backdrop->height > 0) {
        // The backdrop fills the height and keeps its proportions. One wider than the box gets a
        // negative offset and overhangs both sides equally.
        const std::int32_t gw = px(H * art->backdrop->width / art->backdrop->height);
        backdrop_at = {sat(std::int64_t{box_x} + (std::int64_t{box_w} - gw) / 2), 0, gw, static_cast<std::int32_t>(H)};
    }
    if (art->main_panel) {
        const auto [pw, ph] = quarter(*art->main_panel);
        // Set against the right edge of the design, at the top of the screen.
        panel_at = {sat(std::int64_t{design_x} + px(640.0 * s) - pw), 0, pw, ph};
    }

    const std::uint64_t selected = mp.mp_score_tab;
    // Held to 3 because it indexes HEADINGS and is cast to a ScoreTab.
    const std::uint64_t tab = std::min<std::uint64_t>(selected, 3);
    std::vector<std::uint8_t> players;
    // The match setup must be present by now; it is read without a check.
    const mpl::GameSetup& setup = *mp.match_setup;
    // The slot number serves as the player number, here and when the rows look up their slot
    // below.
    for (std::size_t i = 0; i < setup.slots.size(); ++i)
        if (setup.slots[i].occupant.kind != mpl::SetupOccupant::Kind::Empty)
            players.push_back(static_cast<std::uint8_t>(i));
    std::vector<mpl::ScoreLine> rows = mpl::score_table(world, players, static_cast<mpl::ScoreTab>(tab));
    rank_score_rows(rows);

    vornakel::text::UiFont* font_b = fonts[0] ? &*fonts[0] : nullptr;
    // The title font falls back to the body font. With neither loaded, no text is drawn.
    vornakel::text::UiFont* font_a = fonts[5] ? &*fonts[5] : font_b;
    // The steps up to the last row are gone over twice: first to learn where each draws, so that
    // the pictures no earlier text or picture left out overlaps are composed once into the box's
    // kept layer, then to draw the rest in the same order.
    bool planning = true;
    std::vector<ScorePiece> steps;  // a text's bound with no picture
    // One flag for each entry of steps, in the same order; true means the picture is already in
    // the kept layer.
    std::vector<bool> folded;
    std::size_t step = 0;
    const auto text = [&](std::string_view t, float x, float y, float k, std::uint32_t colour, bool centred,
                          vornakel::text::UiFont* font) {
        // Leaves in both passes without recording or counting a step, so the numbering still
        // agrees.
        if (!font)
            return;
        if (planning) {
            steps.push_back({nullptr, text_bound(g, *font, t, x, y, k, centred)});
            return;
        }
        // Text is counted to keep the step numbers aligned but is drawn live in the second pass.
        ++step;
        mp_ui_text(fb, t, x, y, k, colour, centred ? MpAlign::Centre : MpAlign::Left, font);
    };
    const auto picture = [&](const vornakel::DdsImage& im, vornakel::DdsRect at) {
        // The counter moves on even when the picture is skipped; otherwise later pictures would
        // read the wrong flag.
        if (planning)
            steps.push_back({&im, at});
        else if (!folded[step++])
            art->scaled.draw(fb, im, at.x, at.y, at.w, at.h);
    };
    const auto hit = [&](float x, float y, float w, float h, MpTarget target, std::uint64_t index) {
        // Recorded in the drawing pass only, or each target would be listed twice.
        if (!planning)
            mp.hits.push_back(
                {g.ref_x(x), g.ref_y(y), std::max(g.ref_len(w), 1), std::max(g.ref_len(h), 1), target, index});
    };

    std::array<std::int32_t, 3> maxima{};
    // The first row seeds each maximum. All rows count, including those past the eighth, which are
    // not shown; with no rows the maxima stay 0.
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < rows.size(); ++i)
            maxima[c] = i == 0 ? rows[i].values[c] : std::max(maxima[c], rows[i].values[c]);
    const std::span<const vornakel::DdsImage> frames = art->bar_frames;

    // Both passes must make the same calls in the same order, since a step is known only by its
    // number. Nothing this lambda reads to choose its calls may change between them.
    const auto draw_rows = [&] {
        text(victory ? "Victory!" : "Defeat!", 674, 72, 48, 0xE6E6E6, true, font_a);
        for (std::uint64_t m = 0; m < TAB_LABELS.size(); ++m) {
            // Design x becomes reference x as 3 * x + 320: tab 1 starts at 331 and so at 1313.
            const float x = static_cast<float>((232 + 99 * m) * 3 + 320);
            hit(x, 36, 279, 96, MpTarget::ScoreTab, m);
            // The selected colour wins over the hover colour.
            const std::uint32_t colour = m == selected                                   ? 0xDAFF8C
                                         : mp.hover == std::pair{MpTarget::ScoreTab, m} ? 0xB4FC74
                                                                                      : 0x5CED30;
            // The label is centred 46.5 design units in, half of the 93 units that the 279-wide
            // target covers.
            text(TAB_LABELS[m], static_cast<float>((232.0 + 99.0 * static_cast<double>(m) + 46.5) * 3 + 320), 72, 40,
                 colour, true, font_b);
        }
        // Column 0 is centred on 1028, the middle of its bar, which starts at 884 and is 288 wide;
        // the step of 312 is the bars' 104 design units times 3.
        for (std::size_t c = 0; c < 3; ++c)
            text(HEADINGS[tab][c], 1028.0f + 312.0f * static_cast<float>(c), 164, 35, 0xC6DAFF, true, font_b);
        text("Total Score", 1985, 157, 47, 0xE6E6E6, true, font_a);

        for (std::size_t k = 0; k < std::min<std::size_t>(rows.size(), 8); ++k) {
            const mpl::ScoreLine& line = rows[k];
            // The top of the row in design units, 40 apart. For the second row it is 116, while
            // the bars start 4 units lower, at 120 or 360 in reference units.
            const double y0 = 40.0 * static_cast<double>(k) + 76.0;
            const float yr = static_cast<float>((40 * k + 80) * 3);
            if (art->inset) {
                const auto [iw, ih] = quarter(*art->inset);
                picture(*art->inset, {sat(std::int64_t{design_x} + px(30.0 * s)), px(s * y0), iw, ih});
            }
            const float ny = static_cast<float>(3.0 * y0 + 22.0);
            // Tested first, so the local row shows the active name whatever its slot holds. The
            // mask cuts local_player to a byte for the comparison.
            if (line.player == (local_player & 0xFF))
                text(active_name(), 426, ny, 48, 0xE6E6E6, false, font_b);
            else if (line.player < setup.slots.size() &&
                     setup.slots[line.player].occupant.kind == mpl::SetupOccupant::Kind::Computer)
                text("Computer", 426, ny, 48, 0xC6DAFF, false, font_b);
            else
                text(fmt::format("Player {}", line.player + 1), 426, ny, 48, 0xC6DAFF, false, font_b);
            // Any race other than these two takes frame 5.
            const std::size_t icon = line.race == vornakel::sim::Race::Vare     ? 3
                                     : line.race == vornakel::sim::Race::Veveda ? 4
                                                                                : 5;
            if (icon < frames.size())
                picture(frames[icon], {g.ref_x(448), g.ref_y(static_cast<float>(3.0 * y0 + 66.0)),
                                       std::max(g.ref_len(84), 1), std::max(g.ref_len(42), 1)});
            // Used when the world gives the player no colour: player 13 would take tint 1.
            std::size_t f = line.player % 12;
            if (line.player < world.players.size())
                if (const auto colour = world.players[line.player].colour)
                    f = score_bar_tint(*colour);
            // A bar is built from three frames in a row and may come back as several pieces, each
            // a step of its own. Tint f fills from frame 6f + 6 and is framed from 6f + 9, so tint
            // 0 uses 6 to 11.
            const auto bar = [&](std::size_t first, float x, float y, float length, float height) {
                for (const ScorePiece& p : score_bar_pieces(g, frames, first, first + 1, first + 2, x, y, length, height))
                    picture(*p.picture, p.at);
            };
            for (std::size_t c = 0; c < 3; ++c) {
                const float xr = static_cast<float>((104 * c + 188) * 3 + 320);
                // A negative value draws no fill, though its number is still printed.
                const std::int32_t v = line.values[c];
                if (maxima[c] > 0) {
                    // The longest fill is 276, the 288 of the frame less 6 at each end. A value of
                    // 50 against a maximum of 200 gives 69.
                    const double len =
                        std::min(static_cast<double>(std::max(v, 0)) / static_cast<double>(maxima[c]), 1.0) * 276.0;
                    if (len > 0.5)
                        bar(6 * f + 6, xr + 6, yr + 6, static_cast<float>(len), 42);
                }
                // Comes after the fill so that the frame lies on top of it, and the number on top
                // of both.
                bar(6 * f + 9, xr, yr, 288, 54);
                text(fmt::format("{}", v), xr + 144, yr + 15, 30, 0xE6E6E6, true, font_b);
            }
            if (art->score_box)
                picture(*art->score_box, {g.ref_x(1832), g.ref_y(yr), std::max(g.ref_len(288), 1),
                                          std::max(g.ref_len(90), 1)});
            text(fmt::format("{}", line.total), 1980, yr + 22, 47, 0xE6E6E6, true, font_b);
        }
    };
    // The planning pass only fills steps; nothing is painted and no target recorded.
    draw_rows();
    planning = false;
    // Needs the complete list of steps, since what may be folded depends on what comes earlier and
    // overlaps.
    folded = fold_into_layer(fb, box_x, box_w, steps);
    std::vector<ScorePiece> pieces;
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (folded[i])
            pieces.push_back(steps[i]);
    if (!art->keep_layers || !art->draw_layered(fb, box_x, box_w, backdrop_at, panel_at, pieces)) {
        art->draw_base(fb, box_x, box_w, backdrop_at, panel_at);
        // Without the layer nothing has been painted ahead, so clearing every flag makes the
        // second pass draw each picture itself.
        folded.assign(steps.size(), false);
    }
    // The step counter is still 0 here, as planning never moves it.
    draw_rows();
    // Drawn after both passes, so it is never planned or folded. A tick counts as 42 ms: 1000
    // ticks read 00:42.
    text("Elapsed Time: " + elapsed_clock(result_tick * 42), 429, 1186, 48, 0xC6DAFF, false, font_b);

    struct Button {
        std::string label;
        float x, w;
        MpTarget target;
    };
    const std::array<Button, 3> buttons = {{
        {web_text("saveReplayDialogTitle", "Save Replay"), 40, 210, MpTarget::SaveReplay},
        {web_text("qml.profile.matches.btn.replay", "Watch Replay"), 260, 210, MpTarget::WatchReplay},
        {ui_text("gluCreat-2", "Ok"), 480, 138, MpTarget::Ok},
    }};
    // Buttons are given in design units and their targets in reference units: Save Replay at x 40,
    // width 210, gets a target at 440, width 630. The height of 30 becomes 90 in the same way.
    for (const Button& b : buttons) {
        mp_button(fb, b.label, {b.x, 430, b.w, 30}, true);
        hit(3 * b.x + 320, 1290, 3 * b.w, 90, b.target, 0);
    }
}

}  // namespace qm_view
