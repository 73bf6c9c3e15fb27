// The credits roll: the scan of the retail credits script, the layout of its lines by style, the
// frame's text window, the fixed-rate scrolling, and the ink and halo masks of the drawn lines.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bytes.hpp"
#include "render.hpp"
#include "text.hpp"
#include "ui.hpp"

namespace vornakel::credits {

// The storage path of the credits script.
inline constexpr std::string_view SCRIPT_PATH = "webui/dist/creditspanel/creditspanel.js";
// The scan stops once it holds this many records.
inline constexpr std::size_t MAX_RECORDS = 5001;
// Scroll ticks a second, and the most one frame runs (the rest follow in later frames).
inline constexpr double TICKS_PER_SECOND = 59.5;
inline constexpr std::uint64_t MAX_TICKS_PER_FRAME = 200'000;
// Ticks the roll stands still after opening and after each user action.
inline constexpr std::uint32_t PAUSE_TICKS = 120;
// The text colour, the rule's two rows.
inline constexpr std::uint32_t TEXT_COLOUR = 0xB4FC74;
inline constexpr std::uint32_t RULE_DARK = 0x5A7E3A;

struct CreditEntry {
    std::string text;
    std::uint8_t style = 0;
    bool operator==(const CreditEntry&) const = default;
};

// The records of a credits script in file order: nothing without the start marker; a malformed
// record ends the list, keeping those before it. Escapes are taken literally (backslash-n is "n").
std::vector<CreditEntry> scan(ByteSpan bytes);

struct CreditLine {
    std::string text;   // empty for a rule
    float size = 0;     // font size in pixels
    float y = 0;        // baseline (a rule: its row) from the top of the layout
    bool title = false;  // style 1: emboldened, 1 px letter spacing
    bool rule = false;   // style 6
    bool operator==(const CreditLine&) const = default;
};

struct CreditsLayout {
    std::vector<CreditLine> lines;
    float height = 0;
};

// Ascent, descent and gap of size s rounded to pixels, the descent rounded up when rounding
// lost some of it (taken from the ascent).
struct RoundedMetrics {
    float ascent = 0, descent = 0, gap = 0;
};
RoundedMetrics rounded_metrics(const text::EmMetrics& m, float size);

// The lines of the records at credit unit u (pixels): `text_metrics` of the credits font,
// `rule_metrics` of the primary UI font.
CreditsLayout lay_out(std::span<const CreditEntry> entries, const text::EmMetrics& text_metrics,
                      const text::EmMetrics& rule_metrics, float u);

// Where the credits go in a width x height frame, for a layout of this height.
struct CreditsFrame {
    float u = 1;             // credit unit in pixels
    float left = 0;          // column left (L)
    float column_width = 0;  // CW
    float top = 0;           // text window top (T)
    std::int32_t left_i = 0, right_i = 0, top_i = 0, bottom_i = 0;
    float pos_max = 0;  // the largest scroll position, credit units
};
CreditsFrame frame_measures(std::uint32_t width, std::uint32_t height, float layout_height);

// The scrolling state, in credit units.
struct CreditsScroll {
    float pos = 0, vel = 0;
    bool wait = false;
    std::uint32_t wait_ticks = 0;
    bool prev_up = false, prev_down = false;
    bool autoroll = false, waited = false;
    std::uint64_t ticks = 0;  // ticks run since the screen opened
    bool operator==(const CreditsScroll&) const = default;
};

// Ticks due after `seconds` on the screen (0 for a negative or non-finite time before the start).
std::uint64_t ticks_due(double seconds);
// Wheel steps: a jump of 100 units each that stops the roll.
void apply_wheel(CreditsScroll& s, std::int32_t steps, float pos_max);
// One tick with Up and Down as held.
void tick(CreditsScroll& s, bool up, bool down, float pos_max);
// Runs ticks until `due` have run, at most MAX_TICKS_PER_FRAME of them; the number run.
std::uint64_t advance(CreditsScroll& s, std::uint64_t due, bool up, bool down, float pos_max);

// The drawn form of one text line, placed relative to floor(column left) and the line's row.
struct CreditMask {
    std::vector<std::uint8_t> ink, halo;
    std::uint64_t w = 0, h = 0;
    std::int32_t dx = 0, dy = 0;
};

// The runs of a text (font 0 the credits font, k >= 1 fallback font k - 1): each character in the credits font when `has(0, c)`, else in the first
// fallback font k (1..fallbacks) with `has(k, c)`, else the credits font.
std::vector<ui::CreditRun> runs_of(std::string_view text, std::size_t fallbacks,
                         const std::function<bool(std::size_t, char32_t)>& has);

// Where a mask of text width `width` and size s sits, before any drawing. The canvas is cut to
// the columns that can reach the column (with the halo's reach), so a very long line takes no
// more memory than a short one.
struct MaskPlacement {
    std::int32_t w = 0, h = 0;
    float pen_x = 0;          // on the canvas
    std::int32_t baseline = 0;  // on the canvas
    std::int32_t dx = 0, dy = 0;
};
MaskPlacement place_mask(float width, float size, const CreditsFrame& frame);

// The halo reach (pixels) at credit unit u and the halo of an ink plane.
std::int32_t halo_radius(float u);
std::vector<std::uint8_t> halo_of(std::span<const std::uint8_t> ink, std::size_t w, std::size_t h, float u);

// Measures a run: (font index, text, size, spacing) -> width.
using MeasureRun = std::function<float(std::uint32_t, std::string_view, float, float)>;
// The width of a line's runs: each run measured plus the spacing after it.
float line_width(std::span<const ui::CreditRun> runs, float size, float spacing, const MeasureRun& measure);

// The mask of a text line in the credits font with these fallback fonts.
CreditMask make_mask(const CreditLine& line, text::UiFont& font, std::span<text::UiFont> fallbacks,
                     const CreditsFrame& frame);

// Draws a mask with the line's screen row, inside the text window and the frame.
void draw_mask(Framebuffer& fb, const CreditMask& mask, std::int32_t row, const CreditsFrame& frame);
// Draws a rule on its screen row.
void draw_rule(Framebuffer& fb, std::int32_t row, const CreditsFrame& frame);
// The screen row of a line at this scroll position; nothing when the line is out of view.
std::optional<std::int32_t> line_row(const CreditLine& line, float pos, const CreditsFrame& frame);

// The credits screen's state kept by its owner: the fallback fonts (filled on first need), the
// layout with the frame height it was made for, the masks by line index and the scrolling.
struct CreditsView {
    std::vector<text::UiFont> fonts;
    std::optional<std::pair<std::int32_t, CreditsLayout>> layout;
    std::map<std::uint64_t, CreditMask> masks;
    CreditsScroll scroll;
};

}  // namespace vornakel::credits
