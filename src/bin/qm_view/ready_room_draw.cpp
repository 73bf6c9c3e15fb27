// One frame of the ready room: the race's backdrop, its clips and sliding art, then (once the
// room has settled) the portraits, the transmission and text message, the objectives and the
// button labels.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/unicode_text.hpp"
#include "input_dispatch.hpp"
#include "ready_room.hpp"
#include "reference_scope.hpp"
#include "text_wrap.hpp"

namespace qm_view {

namespace {

using panewick::Key;
using vornakel::Framebuffer;

constexpr std::uint32_t TEXT_COLOUR = 0xC6DAFF;
constexpr std::uint32_t LABEL = 0x66E335;
constexpr std::uint32_t LABEL_HOVER = 0xD0FF83;
constexpr float BOX_TEXT_SIZE = 35.1f;
constexpr std::uint8_t BOX_TEXT_FACE = 3;
// Baseline step between wrapped lines, in reference units like the text sizes here. Unscrolled,
// the third line of a transmission (index 2) has its baseline at 38.5 + 2 * 54 = 146.5 below the
// box's top.
constexpr float BOX_LINE = 54.0f;
constexpr float LABEL_SIZE = 47.5f;
constexpr std::uint8_t LABEL_FACE = 2;
// The room's texts and portraits show once it has been open this long.
constexpr double SETTLE_SECONDS = 0.8;

// The glue art is out of the App while the frame is drawn and goes back however the frame ends.
class ArtLoan {
public:
    // Moving out of an optional leaves it engaged with a moved-from value, so the slot is reset to
    // read as empty while the loan lasts. An empty slot gives an empty loan, which get() reports
    // as null.
    explicit ArtLoan(std::optional<vornakel::GlueArt>& slot) : slot_(slot), art_(std::move(slot)) { slot.reset(); }
    // Overwrites whatever the slot holds by then, so nothing should store new art in it during the
    // loan.
    ~ArtLoan() { slot_ = std::move(art_); }
    ArtLoan(const ArtLoan&) = delete;
    ArtLoan& operator=(const ArtLoan&) = delete;
    const vornakel::GlueArt* get() const { return art_ ? &*art_ : nullptr; }

private:
    std::optional<vornakel::GlueArt>& slot_;
    std::optional<vornakel::GlueArt> art_;
};

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
std::int32_t px(double v) { return vornakel::sat_i32_f64(std::round(v)); }

void draw_clip_frame(Framebuffer& fb, vornakel::video::MenuClip& clip, vornakel::ui::Rect rect, float fade) {
    const vornakel::video::SharedRgbaFrame f = clip.frame();
    if (!f)
        return;
    vornakel::ui::draw_poster_rgba_additive(fb, {f->rgba, f->width, f->height}, rect, false, fade);
}

// A picture pixel is 0.75 reference units wide and high, so a picture 400 wide takes 300 pixels at
// height 1440 and 225 at height 1080.
void draw_picture(Framebuffer& fb, const vornakel::DdsImage& pic, std::int32_t x, std::int32_t y, double s) {
    pic.draw_scaled(fb, x, y, px(pic.width * 0.75 * s), px(pic.height * 0.75 * s));
}

// Rows of the rectangle whose scene row (y / (3 s)) is odd are darkened to 135/255.
void scan_lines(Framebuffer& fb, vornakel::ui::Rect r, double s) {
    // The ends are summed in 64 bits because x + w may not fit in 32. Clipping to the framebuffer
    // here is what lets the loops below write without further checks.
    const std::int64_t x_from = std::max<std::int64_t>(r.x, 0), x_to = std::min<std::int64_t>(std::int64_t{r.x} + r.w, fb.width);
    const std::int64_t y_from = std::max<std::int64_t>(r.y, 0), y_to = std::min<std::int64_t>(std::int64_t{r.y} + r.h, fb.height);
    if (x_from >= x_to || s <= 0.0)
        return;
    for (std::int64_t y = y_from; y < y_to; ++y) {
        // Parity is counted from the framebuffer's top, not the rectangle's, so the bands line up
        // across portraits. With s = 1, rows 0 to 2 stay as they are, rows 3 to 5 are darkened,
        // and so on.
        if (static_cast<std::int64_t>(std::trunc(static_cast<double>(y) / (3.0 * s))) % 2 == 0)
            continue;
        std::uint32_t* row = fb.pixels.data() + y * fb.width;
        for (std::int64_t x = x_from; x < x_to; ++x) {
            const std::uint32_t c = row[x];
            // Each channel is scaled on its own and rounded down, e.g. 200 * 135 / 255 = 105. The
            // top byte of the pixel ends up 0.
            row[x] = ((c >> 16 & 0xFF) * 135 / 255) << 16 | ((c >> 8 & 0xFF) * 135 / 255) << 8 | (c & 0xFF) * 135 / 255;
        }
    }
}

// Drops a carriage return only when a line feed follows directly: "a\r\nb" becomes "a\nb", while a
// lone or final '\r' is kept.
std::string with_line_feeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

void App::draw_ready_room(Framebuffer& fb) {
    // Cleared before any early return, so a room without art is a black frame, and the additive
    // clips do not add onto the previous frame.
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0u);
    const std::uint32_t W = fb.width, H = fb.height;
    if (W == 0 || H == 0)
        return;
    // glue_art stays empty until this function returns. The art picked below comes from the loan,
    // so the loan has to be declared first and outlive it.
    const ArtLoan loan(glue_art);
    const vornakel::GlueArt* glue = loan.get();
    if (!glue)
        return;
    const ReadyArt art = ready_art(*glue, ready_race);
    // Positions come from the dialog's controls, so without it nothing can be placed.
    if (!art.dialog)
        return;
    const vornakel::UiDialog& dialog = *art.dialog;
    const vornakel::menu::FrameGeometry box = vornakel::menu::frame_geometry(W, H);
    const std::int32_t x0 = box.box_x;
    // Scene coordinates times 3 are reference units, and 1440 of those fill the height. Scene x =
    // 0 lies 320 reference units right of the content's left edge. At H = 1080, s is 0.75 and
    // scene x = 100 lands at x0 + (300 + 320) * 0.75 = x0 + 465.
    const double s = static_cast<double>(H) / 1440.0;
    const Clock::time_point clock = now();
    const double since_open =
        clock > ready_room_started ? std::chrono::duration<double>(clock - ready_room_started).count() : 0.0;
    // The room's age; none (settled at once) with a fixed phase or in a screenshot.
    const std::optional<double> r = briefing_phase || shot_mode ? std::nullopt : std::optional(since_open);
    // Briefing time in ms. It starts at -1050 when the room opens, so 1500 ms after opening t is
    // 450. The lead-in is cast to signed because an unsigned subtraction would wrap during that
    // first second. A fixed phase replaces the clock and is capped so that the cast cannot turn it
    // negative.
    const std::int64_t t = briefing_phase ? static_cast<std::int64_t>(std::min<std::uint64_t>(*briefing_phase, INT64_MAX))
                                          : static_cast<std::int64_t>(since_open * 1000.0) - static_cast<std::int64_t>(READY_LEAD_IN_MS);
    const auto control = [&](std::uint32_t id) { return dispatch::control_with_id(dialog, id); };

    if (art.backdrop)
        art.backdrop->draw_scaled(fb, x0, 0, box.box_w, static_cast<std::int32_t>(H));

    // The clips take only their position from this control; their size is fixed at 591 by 867
    // reference units, starting 50 scene units above it.
    if (const vornakel::UiControl* c = control(READY_CLIPS)) {
        const vornakel::UiRect& a = c->abs_rect;
        const std::int32_t y = px((a.y - 50) * 3.0 * s), w = px(591 * s), h = px(867 * s);
        // The projector opens once, then loops; a clip of unknown length has played out.
        std::optional<vornakel::video::MenuClip>& projector = ready_room_clips[1];
        // Measured from the room's opening, not from t: a projector clip of 2000 ms is shown until
        // since_open reaches 2 seconds.
        const bool opening = projector && projector->info().duration_ms &&
                             since_open * 1000.0 < static_cast<double>(*projector->info().duration_ms);
        // Both arms are lvalues, so `side` refers to the stored clip and no clip is copied.
        // Without a projector clip the looping one is used from the start.
        if (std::optional<vornakel::video::MenuClip>& side = opening ? projector : ready_room_clips[2])
            draw_clip_frame(fb, *side, {x0 + px(((a.x + 42) * 3.0 + 320.0) * s), y, w, h}, 0.0f);
        // The main clip is drawn with a fade of 0.5, which drops to 0 while the Start button is
        // hovered.
        if (ready_room_clips[0])
            draw_clip_frame(fb, *ready_room_clips[0], {x0 + px(((a.x + 28) * 3.0 + 320.0) * s), y, w, h},
                            hovered_ready_button == Key::S ? 0.0f : 0.5f);
    }

    const bool skip = ready_room && ready_room->skip_tutorial;
    for (const auto& [id, pic] : *art.rects) {
        const vornakel::UiControl* c = control(id);
        // Hidden controls keep their picture off the screen. The skip art is the exception: it
        // also shows when the briefing lets the tutorial be skipped, the same condition that adds
        // the "Skip Tutorial" label below.
        if (!c || !(has_style(*c, "WS_VISIBLE") || (id == READY_SKIP_ART && skip)))
            continue;
        const vornakel::UiRect& a = c->abs_rect;
        const std::int32_t w = px(pic.width * 0.75 * s), h = px(pic.height * 0.75 * s);
        // A right-anchored picture ends at the control's right edge, whatever the picture's own
        // width. With s = 1, a.x = 400, a.w = 200 and a picture 400 wide (300 drawn), x is x0 +
        // 2120 - 300 = x0 + 1820.
        std::int64_t x = has_style(*c, "RC_ANCHOR_TOPRIGHT") ? std::int64_t{x0} - w + px(((a.x + a.w) * 3.0 + 320.0) * s)
                                                             : std::int64_t{x0} + px((a.x * 3.0 + 320.0) * s);
        // The offset is in scene units, hence the factor 3: -100 moves the picture 300 pixels left
        // at height 1440. Without r it is 0.
        x += px(slide_offset(a, r) * 3.0 * s);
        pic.draw_scaled(fb, vornakel::sat_i32_f64(static_cast<double>(x)), px(a.y * 3.0 * s), w, h);
    }
    // With no r the rest is drawn from the first frame. Otherwise it appears at t = -250, before
    // the first briefing action can be due at t = 0.
    if (r && *r < SETTLE_SECONDS)
        return;

    // Text positions from here on are in reference units (scene x * 3 + 320, scene y * 3) without
    // s, while pictures still go through px() with x0 and s.
    ReferenceScope reference(*this, x0, static_cast<float>(s));
    const std::vector<std::string>& strings = scenario.strings;
    // String numbers count from 1: 3 gives strings[2]. Number 0 and numbers past the end give
    // null, and the callers then draw nothing.
    const auto string_of = [&](std::uint32_t n) -> const std::string* {
        return n >= 1 && n <= strings.size() ? &strings[n - 1] : nullptr;
    };

    if (ready_room) {
        const PortraitTables* tables = nullptr;
        // Remembers that the tables were asked for even if the answer was null, so a frame asks at
        // most once however many portraits are shown.
        bool tables_asked = false;
        for (std::uint32_t k = 0; k < 4; ++k) {
            const vornakel::UiControl* c = control(READY_FIRST_PORTRAIT + k);
            const BriefingRun::Slot& slot = ready_room->portrait_slots[k];
            if (!c || !slot.shown)
                continue;
            const vornakel::UiRect& a = c->abs_rect;
            const bool talking = ready_room->speaking && ready_room->speaking->slot == k;
            // A unit type from the map that names no unit shows the frame alone.
            std::optional<std::uint16_t> portrait;
            if (game_data && slot.unit_type < game_data->units.size())
                portrait = game_data->units[slot.unit_type].portrait;
            if (portrait && !tables_asked) {
                tables = portrait_tables();
                tables_asked = true;
            }
            if (portrait && tables) {
                PortraitPlayer& player = portrait_players[k];
                const double t_s = static_cast<double>(t) / 1000.0;
                // Restarts the player when it is in state 2, when the slot now shows another
                // portrait, or when the unit started or stopped talking. Otherwise the running
                // clip goes on.
                if (player.talking == 2 || player.portrait != *portrait || (player.talking == 1) != talking)
                    player.set(*tables, *portrait, talking, t_s);
                PortraitFrames frames = portrait_clip_frames(*portrait, player.variant, player.talking == 1);
                // Each pass either draws a frame or moves past one finished clip, so a long gap
                // between frames is caught up here. The limit of 256 keeps clips without frames
                // from looping forever.
                for (int tries = 0; frames && tries < 256; ++tries) {
                    // Clips run at 10 frames a second. A start time later than t shows the first
                    // frame.
                    const double index = std::trunc(std::max(t_s - player.start, 0.0) * 10.0);
                    if (index < static_cast<double>(frames->size())) {
                        const vornakel::video::PosterFrame& f = (*frames)[static_cast<std::size_t>(index)];
                        const vornakel::ui::Rect rect{x0 + px(((a.x + 7) * 3.0 + 320.0) * s), px((a.y + 3.5) * 3.0 * s),
                                                      px(339 * s), px(330 * s)};
                        // Order matters: the portrait is opaque, the scan lines darken it, and the
                        // frame picture goes on top afterwards.
                        vornakel::ui::blit_opaque({f.rgb, f.width, f.height}, fb, rect.x, rect.y, rect.w, rect.h);
                        scan_lines(fb, rect, s);
                        break;
                    }
                    // The clip's exact end is passed, not the current time, so timing does not
                    // drift with the frame rate. A 25-frame clip begun at 1.0 s and looked at at
                    // 3.75 s has index 27, past its end, and is ended at 3.5 s.
                    player.clip_ended(*tables, presentation_rng, talking,
                                      player.start + static_cast<double>(frames->size()) / 10.0);
                    frames = portrait_clip_frames(*portrait, player.variant, player.talking == 1);
                }
            }
            const vornakel::GlueFramePair& pair = (*art.frames)[k];
            // The pair's second picture is for a talking unit, the first for a silent one. It is
            // drawn even when no portrait was found.
            if (const std::optional<vornakel::DdsImage>& frame = talking ? pair.second : pair.first)
                draw_picture(fb, *frame, x0 + px((a.x * 3.0 + 320.0) * s), px(a.y * 3.0 * s), s);
        }
    }

    if (const vornakel::UiControl* c = control(READY_TEXT_BOX); c && ready_room) {
        const vornakel::UiRect& a = c->abs_rect;
        const float left = static_cast<float>(a.x) * 3.0f + 320.0f;
        if (const auto& tr = ready_room->transmission)
            if (const std::string* text = string_of(tr->string)) {
                // Refers to the App's one-entry cache, so it holds only until transmission_lines
                // is next called with another text or width.
                const std::vector<std::string>& lines = transmission_lines(*text, static_cast<float>(a.w) * 3.0f);
                const float scroll = transmission_scroll(lines.size(), t, *tr);
                const float top = static_cast<float>(a.y) * 3.0f, bottom = static_cast<float>(a.y + a.h) * 3.0f;
                // Lines are drawn while their baseline lies in the box (or just below it); only the
                // box's rows keep them. A glyph reaches at most two sizes above its baseline and one
                // below, so only those rows outside the box are put back.
                draw_clipped_rows(fb, px(top * s), std::min<std::int64_t>(px(bottom * s), H), px((top - 2 * BOX_TEXT_SIZE) * s) - 2,
                                  px((bottom + 2 * BOX_TEXT_SIZE) * s) + 2, [&](Framebuffer& out) {
                                      for (std::size_t i = 0; i < lines.size(); ++i) {
                                          const float y = top + 38.5f + BOX_LINE * static_cast<float>(i) - scroll;
                                          if (y >= top && y <= bottom + BOX_TEXT_SIZE)
                                              glue_text_face(out, lines[i], TEXT_COLOUR, std::nullopt, left, y,
                                                             BOX_TEXT_SIZE, BOX_TEXT_FACE);
                                      }
                                  });
            }
        // The message is hidden by time alone: with start 2000 and duration 3000 it shows up to t
        // = 4999.
        if (const auto& msg = ready_room->text_message;
            msg && t < static_cast<std::int64_t>(std::min<std::uint64_t>(msg->start + msg->duration, INT64_MAX)))
            if (const std::string* text = string_of(msg->string)) {
                // The message is one centred line without wrapping. Blanks at its ends are trimmed
                // because they would count in the width and push it off centre.
                const std::string line(vornakel::trim_white(*text));
                const float width = glue_measure(line, BOX_TEXT_FACE, BOX_TEXT_SIZE);
                const float cx = (static_cast<float>(a.x) + static_cast<float>(a.w) / 2.0f) * 3.0f + 320.0f;
                glue_text_face(fb, line, TEXT_COLOUR, std::nullopt, cx - width / 2.0f, static_cast<float>(a.y) * 3.0f + 38.5f,
                               BOX_TEXT_SIZE, BOX_TEXT_FACE);
            }
    }

    if (const vornakel::UiControl* c = control(READY_HEADING)) {
        const std::string heading = ui_text(fmt::format("{}-13", art.name), "Objectives");
        glue_text_face(fb, heading, TEXT_COLOUR, std::nullopt, c->abs_rect.x * 3.0f + 320.0f, c->abs_rect.y * 3.0f + 50.0f,
                       46.7f, 1);
    }

    if (const vornakel::UiControl* c = control(READY_OBJECTIVES); c && ready_room && ready_room->objectives)
        if (const std::string* text = string_of(*ready_room->objectives)) {
            // Kept in a named string because the lines from split_lines are views into it.
            const std::string body = with_line_feeds(*text);
            std::size_t i = 0;
            for (const std::string_view raw : split_lines(body)) {
                const std::string line(vornakel::trim_white(raw));
                if (!line.empty())
                    glue_text_face(fb, line, TEXT_COLOUR, std::nullopt, c->abs_rect.x * 3.0f + 320.0f,
                                   c->abs_rect.y * 3.0f + 30.0f + 45.0f * static_cast<float>(i), 30.7f, 3);
                // Blank lines are counted too, so an empty line in the text leaves a gap of 45
                // units.
                ++i;
            }
        }

    // A null control drops its label. `number` is the suffix of the text's key after the dialog
    // name, and `key` is compared with the hovered button to pick the colour.
    const struct {
        const vornakel::UiControl* control;
        int number;
        std::string_view fallback;
        Key key;
    } labels[] = {
        {control_by_kind(dialog, "TEXTBOX", true), 1, "Start", Key::S},
        {control(READY_REPLAY), 4, "Replay", Key::R},
        {control(READY_CANCEL), 2, "Cancel", Key::C},
        {skip ? control(READY_SKIP) : nullptr, 3, "Skip Tutorial", Key::T},
    };
    for (const auto& l : labels) {
        if (!l.control)
            continue;
        const vornakel::UiRect& a = l.control->abs_rect;
        const std::string text = ui_text(fmt::format("{}-{}", art.name, l.number), l.fallback);
        const float cx = static_cast<float>(a.x) + static_cast<float>(a.w) / 2.0f;
        // Labels are centred on their control. The baseline goes about a third of the label size
        // below the middle, so the letters sit around it.
        const float cy = static_cast<float>(a.y) + static_cast<float>(a.h) / 2.0f;
        const float width = glue_measure(text, LABEL_FACE, LABEL_SIZE);
        glue_text_face(fb, text, hovered_ready_button == l.key ? LABEL_HOVER : LABEL, std::nullopt,
                       cx * 3.0f + 320.0f - width / 2.0f, cy * 3.0f + 15.841249f, LABEL_SIZE, LABEL_FACE);
    }
}

// Wraps a transmission to `limit` reference units and keeps the result for the last text only. The
// returned reference stays valid until the next call that has to wrap again.
const std::vector<std::string>& App::transmission_lines(const std::string& text, float limit) {
    // Measuring reads the font for every candidate line: done once per text, not every frame.
    const vornakel::text::UiFont* font = face_font(BOX_TEXT_FACE);
    // Line breaks depend on measured widths, so the font's data address and size are part of the
    // cache key and another font causes a new wrap. Whether a stub does the measuring is part of
    // it for the same reason.
    const void* bytes = font ? font->data().data() : nullptr;
    const std::size_t size = font ? font->data().size() : 0;
    const bool stub = static_cast<bool>(stub_results.glue_measure);
    if (ready_lines && ready_lines->text == text && ready_lines->limit == limit && ready_lines->font == bytes &&
        ready_lines->font_size == size && ready_lines->measured_by_stub == stub)
        return ready_lines->lines;
    ReadyLines wrapped{text, limit, bytes, size, stub, {}};
    const std::string body = with_line_feeds(text);
    for (const std::string_view raw : split_lines(body))
        fill_lines(
            words_of(raw), limit,
            [&](std::string_view line) { return std::trunc(glue_measure(line, BOX_TEXT_FACE, BOX_TEXT_SIZE)); },
            [&](std::string line) { wrapped.lines.push_back(std::move(line)); });
    // Stored only after wrapping is complete, so the cache never holds a half-filled list.
    ready_lines = std::move(wrapped);
    return ready_lines->lines;
}

}  // namespace qm_view
