/*
 * Turns a credits script into a scrolling, drawn text column. scan yields records, lay_out stacks
 * them into lines in pixels, and frame_measures derives the window and the scroll limit from the
 * layout's height. ticks_due and advance drive the scroll position, which line_row turns into a
 * screen row for draw_mask or draw_rule. make_mask prepares a line's ink and halo without regard
 * to scroll, so a mask stays usable while the frame's size is unchanged. Scroll positions are in
 * credit units, and the frame's u converts them to pixels.
 */
#include "credits.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/pixel_math.hpp"
#include "core/utf8.hpp"

namespace vornakel::credits {

namespace {

// The bracket followed by RECORD; scan steps over the bracket alone, so the first record is
// matched like the later ones.
constexpr std::string_view START = "[{name:\"";
constexpr std::string_view RECORD = "{name:\"";
constexpr std::string_view STYLE = ",style:";

// Values are in credit units and lay_out multiplies them by u. before and after are the gaps above
// and below a line.
struct Style {
    float before, after, size, line_height;  // line height 0: the font's own
};
// Styles 1..5.
constexpr Style STYLES[5] = {
    {26.8f, 26.8f, 40, 0}, {0, 20, 28, 30}, {30, 8, 22, 24}, {0, 0, 18, 20}, {0, 50, 14, 16},
};

constexpr float RULE_SIZE = 16;

std::int32_t clamp_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

std::vector<CreditEntry> scan(ByteSpan bytes) {
    // Decoding first guarantees valid UTF-8, so utf8_next below steps over whole characters.
    const std::string decoded = decode_utf8_lossy(bytes);
    const std::string_view t = decoded;
    std::vector<CreditEntry> out;
    const std::size_t start = t.find(START);
    if (start == std::string_view::npos)
        return out;
    std::size_t p = start + 1;
    while (out.size() < MAX_RECORDS) {
        if (!t.substr(p).starts_with(RECORD))
            break;
        p += RECORD.size();
        CreditEntry entry;
        bool closed = false;
        while (p < t.size()) {
            if (t[p] == '"') {
                ++p;
                closed = true;
                break;
            }
            // Steps over the backslash so the next character is copied as it stands; an escaped
            // quote therefore does not close the name. A backslash at the very end leaves the
            // record unclosed, and it is dropped.
            if (t[p] == '\\' && ++p == t.size())
                break;
            const std::size_t from = p;
            utf8_next(t, p);
            entry.text.append(t.substr(from, p - from));
        }
        if (!closed || !t.substr(p).starts_with(STYLE))
            break;
        p += STYLE.size();
        std::uint32_t v = 0;
        // Saturates at 255 on each digit, so a long number neither overflows nor wraps into a
        // valid style. With no digits the style is 0, which lay_out skips.
        while (p < t.size() && t[p] >= '0' && t[p] <= '9')
            v = std::min<std::uint32_t>(255, 10 * v + static_cast<std::uint32_t>(t[p++] - '0'));
        entry.style = static_cast<std::uint8_t>(v);
        while (p < t.size() && t[p] == '}')
            ++p;
        // The comma is optional; after the last record the RECORD test at the top of the loop ends
        // the scan.
        if (p < t.size() && t[p] == ',')
            ++p;
        out.push_back(std::move(entry));
    }
    return out;
}

RoundedMetrics rounded_metrics(const text::EmMetrics& m, float s) {
    RoundedMetrics r{std::round(s * m.ascent), std::round(s * m.descent), std::round(s * m.line_gap)};
    // Moves one pixel from ascent to descent, keeping their sum. Scaled values of 14.6 and 4.4
    // round to 15 and 4, then become 14 and 5. The ascent test keeps it from going negative.
    if (r.descent < s * m.descent && r.ascent >= 1) {
        r.descent += 1;
        r.ascent -= 1;
    }
    return r;
}

CreditsLayout lay_out(std::span<const CreditEntry> entries, const text::EmMetrics& text_metrics,
                      const text::EmMetrics& rule_metrics, float u) {
    CreditsLayout layout;
    const RoundedMetrics r16 = rounded_metrics(rule_metrics, RULE_SIZE * u);
    const float l16 = r16.ascent + r16.descent + r16.gap;
    // y is the bottom of the last line placed; pending is the gap owed below it, held back until
    // the next line is known.
    float y = 0, pending = 0;
    for (const CreditEntry& e : entries) {
        if (e.style >= 1 && e.style <= 5) {
            const Style& st = STYLES[e.style - 1];
            // Neighbouring gaps merge into the larger one instead of adding up: at u = 1, style 2
            // (20 after) followed by style 3 (30 before) leaves 30, not 50.
            pending = std::max(pending, st.before * u);
            // An empty name draws no line but still widens the gap with both of its spacings.
            if (e.text.empty()) {
                pending = std::max(pending, st.after * u);
                continue;
            }
            const float s = st.size * u;
            const RoundedMetrics m = rounded_metrics(text_metrics, s);
            const float lh = e.style == 1 ? m.ascent + m.descent + m.gap : st.line_height * u;
            // Half of the spare line height goes above the text. It is negative when the font is
            // taller than the line, which moves the baseline up.
            const float half = std::floor((lh - (m.ascent + m.descent)) / 2);
            layout.lines.push_back({e.text, s, y + pending + half + m.ascent, e.style == 1, false});
            y += pending + lh;
            pending = st.after * u;
        } else if (e.style == 6) {
            layout.lines.push_back({std::string(), RULE_SIZE * u,
                                    y + pending + std::floor(r16.gap / 2) + r16.ascent - 4 * u, false, true});
            // The rule takes up a full line of the rule font's height although draw_rule paints
            // two pixel rows. No gap is owed after it, so the next record's own before applies.
            y += pending + l16;
            pending = 0;
        }
    }
    // The gap after the last line counts, so the roll can scroll past it.
    layout.height = y + pending;
    return layout;
}

CreditsFrame frame_measures(std::uint32_t width, std::uint32_t height, float layout_height) {
    // A height of 0 counts as 1, which keeps u above zero for the division in pos_max.
    const std::uint32_t hp = std::max<std::uint32_t>(height, 1);
    const float h = static_cast<float>(hp);
    const std::uint32_t wc = std::min(std::max<std::uint32_t>(width, 1), std::max<std::uint32_t>(render::game_area_width(hp), 1));
    const std::int64_t x0 = (std::int64_t{width} - wc) / 2;
    // Width of a 4:3 box as tall as the frame, centred on the game area. At a height of 960 it is
    // 1280, so the column starts 294.4 into the box and is 729.6 wide.
    const float s = 4 * h / 3;
    CreditsFrame f;
    f.u = h / 960;
    f.left = static_cast<float>(x0) + (static_cast<float>(wc) - s) / 2 + 0.23f * s;
    f.column_width = 0.57f * s;
    f.top = 0.102f * h;
    f.left_i = round_i32(f.left);
    // The right edge is rounded from the exact sum, not from the rounded left edge, so the two
    // errors do not add up.
    f.right_i = round_i32(f.left + f.column_width);
    f.top_i = round_i32(f.top);
    f.bottom_i = round_i32(f.top + 0.83f * h);
    // The part of the layout that does not fit the window, in credit units; 0 when everything
    // fits. A 2000 pixel layout at height 960 gives 2000 - 796.8 = 1203.2.
    f.pos_max = std::max((layout_height - 0.83f * h) / f.u, 0.0f);
    return f;
}

std::uint64_t ticks_due(double seconds) {
    const double n = std::floor(seconds * TICKS_PER_SECOND);
    // The first four ticks are held back: one second gives floor(59.5) - 4 = 55. Written as a
    // negated test so that NaN also ends up here.
    if (!(n > 4))
        return 0;
    // The bound is 2^64; converting such a double to the integer type would be undefined. Positive
    // infinity takes this path too.
    if (n >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(n) - 4;
}

void apply_wheel(CreditsScroll& s, std::int32_t steps, float pos_max) {
    if (steps == 0)
        return;
    // Velocity is left alone, so tick bleeds off any remaining speed after the jump. Clearing
    // waited makes tick begin a new pause.
    s.pos = std::clamp(s.pos + 100.0f * static_cast<float>(steps), 0.0f, pos_max);
    s.autoroll = s.waited = s.wait = false;
}

void tick(CreditsScroll& s, bool up, bool down, float pos_max) {
    // Reacts to a fresh press, not to a held key, which is why the previous states are stored only
    // after this test.
    if ((up && !s.prev_up) || (down && !s.prev_down))
        s.autoroll = s.waited = s.wait = false;
    s.prev_up = up;
    s.prev_down = down;
    // Runs before the velocity is chosen, so a pause begun further down starts counting on the
    // next tick. With PAUSE_TICKS at 120, the roll starts on the 120th tick after the one that
    // began the pause.
    if (s.wait) {
        s.wait_ticks = s.wait_ticks > 0 ? s.wait_ticks - 1 : 0;
        if (s.wait_ticks == 0) {
            s.wait = false;
            s.autoroll = true;
            s.vel = 1;
        }
    }
    float v = s.vel;
    // Up wins when both keys are held. The first tick jumps to a speed of 5, then each tick adds 1
    // up to 50; Down mirrors this.
    if (up) {
        if (v > -5)
            v = -5;
        else if (v > -50)
            v -= 1;
    } else if (down) {
        if (v < 5)
            v = 5;
        else if (v < 50)
            v += 1;
    } else if (s.autoroll) {
        v = 1;
    } else {
        // waited stays set through the pause and the roll, so one idle spell begins one pause. A
        // key press or the wheel clears it.
        if (!s.waited) {
            s.waited = s.wait = true;
            s.wait_ticks = PAUSE_TICKS;
        }
        // Speed falls by 2 a tick and stops dead from 1 or less: 5, 3, 1, 0. The text thus glides
        // on during the start of the pause.
        v = v > 1 ? v - 2 : v < -1 ? v + 2 : 0;
    }
    s.vel = v;
    s.pos = std::clamp(s.pos + v, 0.0f, pos_max);
}

std::uint64_t advance(CreditsScroll& s, std::uint64_t due, bool up, bool down, float pos_max) {
    std::uint64_t run = 0;
    // The same key states apply to each tick of the batch. When the cap stops it, s.ticks stays
    // behind due and a later call catches up.
    while (s.ticks < due && run < MAX_TICKS_PER_FRAME) {
        tick(s, up, down, pos_max);
        ++s.ticks;
        ++run;
    }
    return run;
}

std::vector<ui::CreditRun> runs_of(std::string_view text, std::size_t fallbacks,
                                   const std::function<bool(std::size_t, char32_t)>& has) {
    std::vector<ui::CreditRun> runs;
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t from = p;
        const char32_t c = utf8_next(text, p);
        std::uint32_t font = 0;
        if (!has(0, c))
            for (std::size_t k = 1; k <= fallbacks; ++k)
                if (has(k, c)) {
                    font = static_cast<std::uint32_t>(k);
                    break;
                }
        // Neighbouring characters in the same font share a run: fonts 0, 0, 2, 0 give three runs.
        // The source bytes are copied, not re-encoded.
        if (runs.empty() || runs.back().font != font)
            runs.push_back({font, std::string()});
        runs.back().text.append(text.substr(from, p - from));
    }
    return runs;
}

float line_width(std::span<const ui::CreditRun> runs, float size, float spacing, const MeasureRun& measure) {
    float w = 0;
    for (const ui::CreditRun& r : runs)
        w += measure(r.font, r.text, size, spacing) + spacing;
    return w;
}

MaskPlacement place_mask(float width, float size, const CreditsFrame& frame) {
    // Single precision like the layout, so ceil(1.05 s) of s = 20 is 21.
    const float wt = std::isfinite(width) ? std::max(0.0f, width) : 0.0f;
    // Clamped before the cast because converting a double beyond the int64 range is undefined.
    const auto whole = [](float v) { return static_cast<std::int64_t>(std::clamp(static_cast<double>(v), -4e18, 4e18)); };
    const std::int64_t x = whole(std::floor((frame.column_width - wt) / 2 + frame.left - 1));
    // Margin on each side of the text for the halo and shifted title strokes. Size 20 gives a
    // margin of 5 + 4 = 9, a height of 32 + 18 = 50 and a baseline at 9 + 21 = 30.
    const std::int64_t e4 = whole(std::ceil(size / 4)) + 4;
    const std::int64_t lift = whole(std::ceil(1.05f * size));
    const std::int64_t full_w = whole(std::ceil(wt)) + 2 * e4;
    const std::int64_t h = whole(std::trunc(1.6f * size)) + 2 * e4;
    // Offset of the uncut canvas from the column's left pixel, negative when it starts further
    // left.
    const std::int64_t dx = x - e4 - whole(std::floor(frame.left));
    // Only columns within the halo's reach of the column can ever show.
    const std::int64_t reach = halo_radius(frame.u);
    // With left 294.4, column width 729.6, u = 1 and size 20, a text 1000 wide has dx = -145 and a
    // full width of 1018. Columns 143 to 879 are kept, so the canvas is 736 wide.
    const std::int64_t c0 = std::max<std::int64_t>(0, -dx - reach);
    const std::int64_t c1 = std::min<std::int64_t>(full_w, whole(std::ceil(frame.column_width)) + 2 - dx + reach);
    MaskPlacement m;
    m.w = clamp_i32(std::max<std::int64_t>(c1 - c0, 0));
    m.h = clamp_i32(h);
    // Cutting c0 columns off the left moves the pen left and dx right by the same amount, so the
    // text stays put on screen. The pen may be negative: -134 in the example above.
    m.pen_x = static_cast<float>(e4 - c0);
    m.baseline = clamp_i32(e4 + lift);
    m.dx = clamp_i32(dx + c0);
    m.dy = clamp_i32(-(e4 + lift));
    return m;
}

std::int32_t halo_radius(float u) {
    const float sigma = 0.5f * u;
    // Three sigmas hold nearly all of a Gaussian's weight; u = 2 has sigma 1 and a reach of 3.
    return std::max(ceil_i32(3 * sigma), 1);
}

std::vector<std::uint8_t> halo_of(std::span<const std::uint8_t> ink, std::size_t w, std::size_t h, float u) {
    // A Gaussian blur done as a horizontal and then a vertical pass, which costs far less than a
    // full square kernel. ink must hold w * h bytes, row by row.
    const float sigma = 0.5f * u;
    const std::int32_t r = halo_radius(u);
    std::vector<float> weights(static_cast<std::size_t>(2 * r + 1));
    float sum = 0;
    for (std::int32_t k = -r; k <= r; ++k) {
        // A sigma of zero would divide by zero, so all the weight goes to the centre.
        const float wk = sigma > 0 ? std::exp(-static_cast<float>(k * k) / (2 * sigma * sigma)) : (k == 0 ? 1.0f : 0.0f);
        weights[static_cast<std::size_t>(k + r)] = wk;
        sum += wk;
    }
    // Scaled to a sum of 1, so solid ink keeps its full strength away from the edges.
    for (float& wk : weights)
        wk /= sum;
    std::vector<float> rows(w * h, 0.0f), cols(w * h, 0.0f);
    const auto ri = static_cast<std::int64_t>(r);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t a = ink[y * w + x];
            // Each inked pixel spreads to its neighbours, so blank pixels cost just this test.
            // What would land outside the plane is lost.
            if (a == 0)
                continue;
            const float v = static_cast<float>(a) / 255.0f;
            const std::int64_t lo = std::max<std::int64_t>(0, static_cast<std::int64_t>(x) - ri);
            const std::int64_t hi = std::min<std::int64_t>(static_cast<std::int64_t>(w) - 1, static_cast<std::int64_t>(x) + ri);
            for (std::int64_t t = lo; t <= hi; ++t)
                rows[y * w + static_cast<std::size_t>(t)] += v * weights[static_cast<std::size_t>(t - static_cast<std::int64_t>(x) + ri)];
        }
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const float v = rows[y * w + x];
            if (v == 0)
                continue;
            const std::int64_t lo = std::max<std::int64_t>(0, static_cast<std::int64_t>(y) - ri);
            const std::int64_t hi = std::min<std::int64_t>(static_cast<std::int64_t>(h) - 1, static_cast<std::int64_t>(y) + ri);
            for (std::int64_t t = lo; t <= hi; ++t)
                cols[static_cast<std::size_t>(t) * w + x] += v * weights[static_cast<std::size_t>(t - static_cast<std::int64_t>(y) + ri)];
        }
    std::vector<std::uint8_t> halo(w * h);
    for (std::size_t i = 0; i < halo.size(); ++i) {
        // Rounding can push a sum slightly over 1, which would make 1 - q negative.
        const float q = std::min(cols[i], 1.0f);
        // Same effect as laying the blur over itself six times, which makes a soft edge nearly
        // solid: q = 0.5 gives 1 - 1/64, or 251.
        const float g = 255.0f * (1.0f - std::pow(1.0f - q, 6.0f));
        halo[i] = static_cast<std::uint8_t>(std::clamp(std::round(g), 0.0f, 255.0f));
    }
    return halo;
}

CreditMask make_mask(const CreditLine& line, text::UiFont& font, std::span<text::UiFont> fallbacks,
                     const CreditsFrame& frame) {
    const auto has = [&](std::size_t k, char32_t c) {
        // Glyph id 0 is the font's missing-glyph entry, so it means the font lacks the character.
        // Font index k maps to fallbacks[k - 1], as in runs_of.
        return (k == 0 ? font : fallbacks[k - 1]).glyph_id(c) != 0;
    };
    const std::vector<ui::CreditRun> runs = runs_of(line.text, fallbacks.size(), has);
    const float s = line.size;
    const float sp = line.title ? 1.0f : 0.0f;
    const MeasureRun measure = [&](std::uint32_t k, std::string_view text, float size, float spacing) {
        return text::UiFont::measure_web((k == 0 ? font : fallbacks[k - 1]).data(), text, size, spacing);
    };
    const MaskPlacement p = place_mask(line_width(runs, s, sp, measure), s, frame);
    CreditMask mask;
    mask.w = static_cast<std::uint64_t>(p.w);
    mask.h = static_cast<std::uint64_t>(p.h);
    mask.dx = p.dx;
    mask.dy = p.dy;
    // A line with no visible columns keeps empty planes, which draw_mask accepts and draws as
    // nothing.
    if (p.w == 0 || p.h == 0)
        return mask;
    const auto pass = [&](float ox, float oy) {
        return ui::render_credit_line_mask(static_cast<std::uint32_t>(p.w), static_cast<std::uint32_t>(p.h), runs, font,
                                           fallbacks, p.pen_x, p.baseline, s, sp, ox, oy);
    };
    mask.ink = pass(0, 0);
    if (line.title) {
        // Thickens a title by redrawing it on a 3 by 3 grid of small shifts, the unshifted pass
        // included. At size 40, d is 0.625 and the furthest shift right is 1.25 pixels. Taking the
        // maximum keeps overlapping strokes from growing darker than one pass.
        const float d = s / 64;
        const float offsets[8][2] = {{d, 0}, {2 * d, 0}, {0, -d}, {0, d}, {d, -d}, {d, d}, {2 * d, -d}, {2 * d, d}};
        for (const auto& o : offsets) {
            const std::vector<std::uint8_t> more = pass(o[0], o[1]);
            for (std::size_t i = 0; i < more.size(); ++i)
                mask.ink[i] = std::max(mask.ink[i], more[i]);
        }
    }
    // Made after the thickening, so the halo surrounds the bold shape.
    mask.halo = halo_of(mask.ink, mask.w, mask.h, frame.u);
    return mask;
}

void draw_mask(Framebuffer& fb, const CreditMask& mask, std::int32_t row, const CreditsFrame& frame) {
    // The loops below read both planes through raw pointers, so their sizes must match w * h.
    if (mask.ink.size() != mask.w * mask.h || mask.halo.size() != mask.ink.size())
        return;
    const std::int64_t x0 = std::int64_t{floor_i32(frame.left)} + mask.dx;
    const std::int64_t y0 = std::int64_t{row} + mask.dy;
    const std::int64_t w = static_cast<std::int64_t>(mask.w), h = static_cast<std::int64_t>(mask.h);
    // Clips in mask coordinates against the mask, the text window and the framebuffer together.
    // When they do not overlap, the low bound reaches the high one and the loops do not run.
    const std::int64_t c_lo = std::max({std::int64_t{0}, std::int64_t{frame.left_i} - x0, -x0});
    const std::int64_t c_hi = std::min({w, std::int64_t{frame.right_i} - x0, std::int64_t{fb.width} - x0});
    const std::int64_t r_lo = std::max({std::int64_t{0}, std::int64_t{frame.top_i} - y0, -y0});
    const std::int64_t r_hi = std::min({h, std::int64_t{frame.bottom_i} - y0, std::int64_t{fb.height} - y0});
    constexpr std::uint32_t KR = TEXT_COLOUR >> 16, KG = (TEXT_COLOUR >> 8) & 0xFF, KB = TEXT_COLOUR & 0xFF;
    // floor(x / 255), exact for x < 65535: every product here is at most 255 * 255.
    const auto div255 = [](std::uint32_t x) { return (x + 1 + (x >> 8)) >> 8; };
    for (std::int64_t r = r_lo; r < r_hi; ++r) {
        const std::uint8_t* ink = mask.ink.data() + r * w;
        const std::uint8_t* halo = mask.halo.data() + r * w;
        // x0 can be negative; c_lo makes up for it, so out[c] starts at column 0 or later.
        std::uint32_t* out = fb.pixels.data() + static_cast<std::size_t>(y0 + r) * fb.width + x0;
        // No branch per pixel: ink 0 with halo 0 gives the pixel back unchanged.
        for (std::int64_t c = c_lo; c < c_hi; ++c) {
            const std::uint32_t a = ink[c], keep = 255 - halo[c], px = out[c];
            const auto blend = [&](std::uint32_t ch, std::uint32_t k) {
                // The halo darkens the pixel first, then the ink is mixed over the result. Channel
                // 200 under halo 255 and ink 128 with KG 252 becomes 0 and then 128 * 252 / 255 =
                // 126.
                return div255(a * k + div255(ch * keep) * (255 - a));
            };
            out[c] = blend(px >> 16 & 0xFF, KR) << 16 | blend(px >> 8 & 0xFF, KG) << 8 | blend(px & 0xFF, KB);
        }
    }
}

void draw_rule(Framebuffer& fb, std::int32_t row, const CreditsFrame& frame) {
    const std::int64_t x_lo = std::max<std::int64_t>(frame.left_i, 0);
    const std::int64_t x_hi = std::min<std::int64_t>(frame.right_i, fb.width);
    for (std::int64_t k = 0; k < 2; ++k) {
        const std::int64_t y = std::int64_t{row} + k;
        // Tested for each row, so a rule at the window's edge can show one of its two rows.
        if (y < frame.top_i || y >= frame.bottom_i || y < 0 || y >= std::int64_t{fb.height})
            continue;
        for (std::int64_t x = x_lo; x < x_hi; ++x)
            fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)] = k == 0 ? RULE_DARK : TEXT_COLOUR;
    }
}

std::optional<std::int32_t> line_row(const CreditLine& line, float pos, const CreditsFrame& frame) {
    // The scroll is rounded to whole pixels on its own, so lines move together and their spacing
    // does not jitter.
    const double scroll_px = std::round(static_cast<double>(pos) * frame.u);
    const double yd = std::round(static_cast<double>(line.y) + frame.top - scroll_px);
    const std::int64_t y = static_cast<std::int64_t>(std::clamp(yd, -4e18, 4e18));
    // Allowance for text reaching above and below its baseline: size 20 stays in view until its
    // row is more than 30 pixels outside the window.
    const std::int64_t e = static_cast<std::int64_t>(std::clamp(static_cast<double>(1.5f * line.size), -4e18, 4e18));
    if (y + e < frame.top_i || y - e > frame.bottom_i)
        return std::nullopt;
    return static_cast<std::int32_t>(y);
}

}  // namespace vornakel::credits
