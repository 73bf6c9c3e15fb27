// One frame of the single-player score screen: the race's art, the panel sliding in, the tabs and
// headings, a row per player with bars and count-up numbers, the elapsed time and the buttons.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "input_dispatch.hpp"
#include "reference_scope.hpp"
#include "render.hpp"
#include "score_screen.hpp"
#include "ui_art.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
using vornakel::Framebuffer;
using vornakel::round_i32_f64;

namespace {

// SLIDE_FROM and LEAVE_BLACK are seconds; SLIDE_WIDTH and OFF_SCREEN are reference units, the
// latter far enough left to hide the panel before it slides in.
constexpr double SLIDE_FROM = 0.63;
constexpr double SLIDE_WIDTH = 2240.0;
constexpr double LEAVE_BLACK = 1.5;
constexpr double OFF_SCREEN = -10000.0;

constexpr std::uint32_t WHITE = 0xEEEEEE, BLUE = 0xC6DAFF, GREEN = 0x66E335, LIT_GREEN = 0xD0FF83;

constexpr std::array<std::string_view, 4> TAB_NAMES = {"Overview", "Units", "Structures", "Resources"};
// Indexed by tab, then column. The order must match the arrays score_values returns, or numbers
// land under the wrong heading.
constexpr std::array<std::array<std::string_view, 3>, 4> HEADINGS = {{
    {"Units", "Structures", "Resources"},
    {"Produced", "Killed", "Lost"},
    {"Constructed", "Razed", "Lost"},
    {"Gas Mined", "Minerals Mined", "Total Spent"},
}};

std::string_view art_letter_folder(sim::Race race, bool victory, std::string& out) {
    const vornakel::ScoreLetters l = vornakel::score_letters(static_cast<std::uint8_t>(race), victory);
    out = fmt::format("glue/score{}{}", l.race, l.outcome);
    return out;
}

// The frame of a sheet at index f, the last one standing in for any past it.
const vornakel::DdsImage* frame_at(const std::optional<vornakel::DdsGrp>& sheet, std::size_t f) {
    // The empty test must come first, as size() - 1 would wrap on an empty sheet.
    if (!sheet || sheet->frames.empty())
        return nullptr;
    return &sheet->frames[std::min(f, sheet->frames.size() - 1)];
}

// One scaled draw of the art under the texts and bars, with what it read.
struct ArtBlit {
    // Pictures are compared by address, not content. The pixel pointer and size are kept too,
    // because refilling the same storage with another race's art leaves the picture's own address
    // unchanged.
    const vornakel::DdsImage* img;
    const std::uint32_t* data;
    std::uint32_t img_w, img_h;
    std::int32_t x, y, w, h;
    bool operator==(const ArtBlit&) const = default;
};

// The background, panel and row pictures of the last settled frame, over black. Rescaling them is
// most of a frame, yet they change only with the frame size, the art and the rows, so a frame
// whose draws match copies them instead. Kept per thread and named by its App, so Apps drawn
// on other threads never share it.
struct ArtLayer {
    // Only compared, never dereferenced.
    const void* app = nullptr;
    std::uint32_t width = 0, height = 0;
    std::vector<ArtBlit> blits;
    std::vector<std::uint32_t> pixels;
};
thread_local ArtLayer art_layer;

}  // namespace

// Turns the screen's clocks into one frame's state. The slide depends on the opening time, or on
// the leaving time once there is one; the count-up restarts at each tab switch and otherwise runs
// from SCORE_ROWS_AT.
ScoreFrameTime score_frame_time(double opened, std::optional<double> switched, std::optional<double> leaving,
                                bool frozen, std::optional<float> fixed) {
    ScoreFrameTime f;
    if (frozen) {
        if (!fixed) {
            // A time far past every transition: the slide offset keeps its default 0 and the
            // values skip the count-up.
            f.t = f.t2 = 1e9;
            f.rows = f.full = true;
            return f;
        }
        f.t = *fixed;
        // A fixed time alone decides the frame, so tab switches and leaving are dropped to give
        // the same picture for the same time.
        f.t2 = f.t - SCORE_ROWS_AT;
        switched.reset();
        leaving.reset();
    } else {
        f.t = opened;
        // Negative until the rows are due, which count_up shows as 0.
        f.t2 = switched ? *switched : f.t - SCORE_ROWS_AT;
    }
    f.rows = f.t >= SCORE_ROWS_AT;
    if (leaving) {
        const double a = std::max(*leaving, 0.0);
        // Slides out linearly to -3360 within a quarter second: a = 0.1 gives -1344. From then
        // until 1.5 seconds the panel is out of view while the background still draws.
        f.d = -SLIDE_WIDTH * 1.5 * std::min(4.0 * a, 1.0);
        f.black = a >= LEAVE_BLACK;
    } else if (f.t < SLIDE_FROM) {
        f.d = OFF_SCREEN;
    } else {
        // Decays from 2240 at 0.63 s and is about 4 when the rows appear at 1.375 s. Below one
        // unit, at about 1.54 s, it snaps to exactly 0, which the kept art layer waits for.
        const double D = SLIDE_WIDTH * std::exp(-8.44 * (f.t - SLIDE_FROM));
        f.d = D >= 1.0 ? -D : 0.0;
    }
    return f;
}

// Draws in two stages: the art under everything is gathered as a list and drawn or copied from the
// kept layer, then texts, icons and bars go on top afresh each frame. Positions come from the
// layout's controls by id, and a control the layout lacks leaves its item out.
void App::draw_score_screen(Framebuffer& fb) {
    // The art of the viewed race and outcome, read again only when either changes.
    const sim::Race race = local_player < world.players.size() ? world.players[local_player].race : sim::Race::Veveda;
    // A game without a result counts as a defeat here.
    const bool victory = game_result == true;
    if (!score_race_art || std::get<0>(*score_race_art) != race || std::get<1>(*score_race_art) != victory) {
        const auto code = static_cast<std::uint8_t>(race);
        std::array<std::optional<vornakel::DdsImage>, 3> parts;
        const std::array<std::string_view, 3> names = {"backgnd", "pinset", "scorebox"};
        for (std::size_t i = 0; i < parts.size(); ++i)
            parts[i] = vornakel::GlueArt::load_score_part(asset_root, code, victory, names[i]);
        std::string folder;
        art_letter_folder(race, victory, folder);
        score_frames = vornakel::ui_art::load_dds_grp(asset_root, folder + "/iscore.dds.grp");
        score_backdrop = vornakel::ui_art::load_dds(asset_root, folder + "/pmain.dds");
        // Stored even when some pictures failed to load, so missing art is not looked for on disk
        // each frame; its draws are skipped instead.
        score_race_art.emplace(race, victory, std::move(parts));
    }
    const vornakel::UiDialog* layout = nullptr;
    if (glue_art && glue_art->gluscore)
        layout = &*glue_art->gluscore;
    else if (console_art)
        layout = console_art->layout("gluscore");
    // Returns before the clock starts, so the slide begins with the first frame that has a layout.
    if (!layout)
        return;

    // Taken once, so that all durations of this frame are measured to the same instant.
    const Clock::time_point at = now();
    if (!score_started_at)
        score_started_at = at;
    const auto seconds = [&](Clock::time_point from) { return std::chrono::duration<double>(at - from).count(); };
    const ScoreFrameTime ft = score_frame_time(
        seconds(*score_started_at), tab_switched_at ? std::optional(seconds(*tab_switched_at)) : std::nullopt,
        score_finish_at ? std::optional(seconds(score_finish_at->first)) : std::nullopt, shot_mode, fixed_time);

    // A new showing reads its art afresh: a stale layer never outlives the screen it was made for.
    const bool first_frame = !score_started_at || *score_started_at == at;
    if (first_frame && art_layer.app == this)
        art_layer = ArtLayer{};
    if (ft.black) {
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0u);
        return;
    }
    // At least 1, so an empty frame cannot give a zero scale.
    const std::int64_t W = std::max<std::uint32_t>(fb.width, 1), H = std::max<std::uint32_t>(fb.height, 1);
    const std::int64_t box_w = std::min<std::int64_t>(W, vornakel::render::game_area_width(static_cast<std::uint32_t>(H)));
    const auto box_x = static_cast<std::int32_t>((W - box_w) / 2);
    // The reference picture is 1440 units high; a frame of 1080 rows gives 0.75.
    const double s = static_cast<double>(H) / 1440.0;
    const double d = ft.d;
    ReferenceScope reference(*this, box_x, static_cast<float>(s));
    // Reference units to framebuffer pixels.
    const auto px = [&](double rx) { return box_x + round_i32_f64(rx * s); };
    const auto py = [&](double ry) { return round_i32_f64(ry * s); };
    // Art takes 0.75 reference units per picture pixel: 400 pixels at s = 0.75 become 225. The
    // floor of 1 keeps tiny frames from asking for an empty size.
    const auto hd_size = [&](std::uint32_t n) { return std::max(round_i32_f64(0.75 * n * s), 1); };
    const auto draw_hd = [&](const vornakel::DdsImage& img, double rx, double ry) {
        img.draw_scaled(fb, px(rx), py(ry), hd_size(img.width), hd_size(img.height));
    };
    const auto control = [&](std::uint32_t id) { return dispatch::control_with_id(*layout, id); };
    // x of a control's left edge in reference units, slide included.
    const auto ref_x = [&](const vornakel::UiControl& c) { return 3.0 * c.abs_rect.x + 320.0 + d; };

    // The art under the texts and bars, in drawing order.
    std::vector<ArtBlit> blits;
    // Records the draw without making it, so the list can be compared with the kept one first.
    const auto blit = [&](const vornakel::DdsImage& img, std::int32_t x, std::int32_t y, std::int32_t w,
                          std::int32_t h) {
        blits.push_back({&img, img.pixels.data(), img.width, img.height, x, y, w, h});
    };
    const auto blit_hd = [&](const vornakel::DdsImage& img, double rx, double ry) {
        blit(img, px(rx), py(ry), hd_size(img.width), hd_size(img.height));
    };
    const auto& parts = std::get<2>(*score_race_art);
    // The background fills the box and takes no slide offset; the panel moves over it.
    if (parts[0])
        blit(*parts[0], box_x, 0, static_cast<std::int32_t>(box_w), static_cast<std::int32_t>(H));
    if (score_backdrop)
        blit_hd(*score_backdrop, SLIDE_WIDTH + d - 0.75 * score_backdrop->width, 0.0);
    std::vector<ScoreRow> rows;
    if (ft.rows) {
        rows = score_rows();
        for (std::size_t k = 0; k < rows.size(); ++k) {
            // A row uses six control ids: 13 for the inset, 14 for icon and names, 15 to 17 for
            // the cells and 18 for the total, each plus 6k. Row 1 thus has 19 to 24.
            const auto id = static_cast<std::uint32_t>(6 * k);
            if (const vornakel::UiControl* c = control(13 + id); c && parts[1])
                blit_hd(*parts[1], ref_x(*c), 3.0 * c->abs_rect.y);
            if (const vornakel::UiControl* c = control(18 + id); c && parts[2])
                blit_hd(*parts[2], ref_x(*c), 3.0 * c->abs_rect.y);
        }
    }
    ArtLayer& layer = art_layer;
    // The whole draw list must match, so a changed row, size, position or picture leads to a
    // redraw. The pixel count is checked as well because the copy below writes that many.
    if (layer.app == this && layer.width == fb.width && layer.height == fb.height && layer.blits == blits &&
        layer.pixels.size() == fb.pixels.size()) {
        std::copy(layer.pixels.begin(), layer.pixels.end(), fb.pixels.begin());
    } else {
        // Clears the full frame, including the strips beside the box that the art does not cover.
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0u);
        for (const ArtBlit& b : blits)
            b.img->draw_scaled(fb, b.x, b.y, b.w, b.h);
        // Only the settled panel is kept: while it slides every frame differs.
        if (d == 0.0 && !first_frame) {
            layer.app = this;
            layer.width = fb.width;
            layer.height = fb.height;
            layer.blits = std::move(blits);
            // Copied before any text or bar is drawn, so the layer holds art alone and later
            // frames can put new numbers over it.
            layer.pixels = fb.pixels;
        }
    }
    if (!ft.rows)
        return;
    const auto text = [&](std::string_view line, std::uint32_t colour, double x, double y, float size,
                          std::uint8_t face) {
        glue_text_face(fb, line, colour, std::nullopt, static_cast<float>(x), static_cast<float>(y), size, face);
    };
    // Centres the line in the control's width, with dy measured down from its top in reference
    // units.
    const auto centred = [&](std::uint32_t id, std::string_view line, std::uint32_t colour, double dy, float size,
                             std::uint8_t face) {
        if (const vornakel::UiControl* c = control(id)) {
            const double w = glue_measure(line, face, size);
            text(line, colour, ref_x(*c) + (3.0 * c->abs_rect.w - w) / 2.0, 3.0 * c->abs_rect.y + dy, size, face);
        }
    };

    // Clamped because the value indexes HEADINGS.
    const std::uint64_t tab = std::min<std::uint64_t>(score_tab, 3);
    centred(2, victory ? "Victory!" : "Defeat!", WHITE, 58, 47.5f, 2);
    for (std::uint32_t i = 0; i < 4; ++i)
        centred(3 + i, TAB_NAMES[i], i == tab ? LIT_GREEN : GREEN, 64, 40.0f, 1);
    for (std::uint32_t i = 0; i < 3; ++i)
        centred(10 + i, HEADINGS[tab][i], BLUE, 36, 30.7f, 3);
    if (const vornakel::UiControl* c = control(62))
        text("APM", BLUE, ref_x(*c) + 3.0 * c->abs_rect.w - glue_measure("APM", 3, 30.7f), 3.0 * c->abs_rect.y + 36,
             30.7f, 3);
    centred(8, "Total Score", WHITE, 64, 47.5f, 2);

    // The shown values, and each column's largest full value for the bars.
    std::vector<std::array<std::int64_t, 4>> shown(rows.size());
    // Starts at 1 so that a column of zeros still has a usable maximum.
    std::array<std::int64_t, 3> most{1, 1, 1};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::array<std::int64_t, 4> v = score_values(rows[k].counters, tab);
        for (std::size_t i = 0; i < 4; ++i)
            shown[k][i] = ft.full ? v[i] : count_up(v[i], ft.t2);
        // Taken from the full values, not the counted ones; otherwise the leading bar would stand
        // at full length from the start instead of growing with its number.
        for (std::size_t i = 0; i < 3; ++i)
            most[i] = std::max(most[i], v[i]);
    }
    const std::int32_t pad = round_i32_f64(6.0 * s), bar_h = round_i32_f64(54.0 * s);
    // A left cap, a stretched middle and a right cap from frames first, first + 1, first + 2.
    const auto three = [&](std::size_t first, std::int32_t x, std::int32_t y, std::int32_t length, std::int32_t h,
                           std::int32_t most_cap) {
        const vornakel::DdsImage* l = frame_at(score_frames, first);
        const vornakel::DdsImage* m = frame_at(score_frames, first + 1);
        const vornakel::DdsImage* r = frame_at(score_frames, first + 2);
        if (!l || !m || !r || h < 1)
            return;
        // Callers pass half the length as the limit, so the two caps never overlap in a short bar;
        // the middle then fills what remains, possibly nothing.
        const std::int32_t cap = std::min(most_cap, round_i32_f64(0.75 * s * l->width));
        if (cap > 0) {
            l->draw_scaled(fb, x, y, cap, h);
            r->draw_scaled(fb, x + length - cap, y, cap, h);
        }
        if (const std::int32_t mid = std::max(length - 2 * cap, 0); mid > 0)
            m->draw_scaled(fb, x + cap, y, mid, h);
    };

    for (std::size_t k = 0; k < rows.size(); ++k) {
        const ScoreRow& row = rows[k];
        const auto id = static_cast<std::uint32_t>(6 * k);
        if (const vornakel::UiControl* c14 = control(14 + id)) {
            const double x14 = c14->abs_rect.x, y14 = c14->abs_rect.y;
            const sim::Race r = row.counters.race;
            // Frames 3, 4 and 5 of the sheet are the icons of Vare, Veveda and Vedadod.
            const std::size_t icon = r == sim::Race::Vare ? 3 : r == sim::Race::Vedadod ? 5 : 4;
            if (const vornakel::DdsImage* img = frame_at(score_frames, icon))
                draw_hd(*img, 3.0 * (x14 + 7.5) + 320.0 + d, 3.0 * (y14 + 21.0));
            text(row.name, row.is_local ? WHITE : BLUE, 3.0 * x14 + 320.0 + d, 3.0 * y14 + 47.0, 47.4f, 1);
            if (!row.force_name.empty())
                text(row.force_name, WHITE, 3.0 * (x14 + 68.7) + 320.0 + d, 3.0 * y14 + 90.0, 30.7f, 3);
        }
        if (row.apm && control(62)) {
            const std::string n = fmt::format("{}", *row.apm);
            // Right-aligned at a fixed 848 units rather than at a control; rows are 120 units
            // apart, so row 0 is at 275 and row 1 at 395.
            text(n, WHITE, 848.0 + d - glue_measure(n, 3, 30.7f), 3.0 * (40.0 * static_cast<double>(k) + 76.0) + 47.0,
                 30.7f, 3);
        }
        // Each player number has six frames, three for the bar and three for the cell's border:
        // player 0 has 6 to 11, player 1 has 12 to 17. Numbers repeat after 12, so player 13 looks
        // like player 1.
        const std::size_t c = (row.player % 12) * 6;
        for (std::uint32_t i = 0; i < 3; ++i) {
            const vornakel::UiControl* cell = control(15 + id + i);
            if (!cell)
                continue;
            const std::int32_t left = px(ref_x(*cell)), top = py(3.0 * cell->abs_rect.y);
            const std::int32_t w = round_i32_f64(3.0 * cell->abs_rect.w * s);
            const std::int64_t v = shown[k][i];
            const auto L = static_cast<std::int32_t>(bar_length(v, w, most[i]));
            if (L > 0) {
                // A very short bar is widened to twice the padding so its caps keep a visible
                // width.
                const std::int32_t B = std::max(L, 2 * pad);
                three(c + 6, left, top + pad, B, bar_h - 2 * pad, B / 2);
            }
            // Drawn after the bar so the border lies over its ends, and drawn even when the value
            // is 0.
            three(c + 9, left, top, w, bar_h, w / 2);
            centred(15 + id + i, fmt::format("{}", v), WHITE, 38, 30.7f, 3);
        }
        centred(18 + id, fmt::format("{}", shown[k][3]), WHITE, 55, 47.4f, 1);
    }

    if (const vornakel::UiControl* c = control(9))
        text(elapsed_text(game_result ? result_tick : world.tick), WHITE, ref_x(*c), 3.0 * c->abs_rect.y + 60, 47.4f,
             1);
    centred(61, "Save Replay", GREEN, 64, 47.5f, 2);
    centred(63, "Watch Replay", GREEN, 64, 47.5f, 2);
    centred(7, "Ok", GREEN, 64, 47.5f, 2);
}

}  // namespace qm_view
