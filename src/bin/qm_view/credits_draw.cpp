// The credits screen's lines over its backdrop: the script read once, the layout per frame
// height, the fixed-rate scrolling and the masks of the lines in view.
#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>

#include "app.hpp"
#include "core/utf8.hpp"

namespace qm_view {

namespace credits = vornakel::credits;

namespace {

// Draws the scrolling credits, keeping the costly results between frames. The script is parsed
// once into credit_cards, the layout is rebuilt when the frame height changes, and each text line
// gets a mask the first time it comes into view. Each frame turns elapsed time into ticks, applies
// wheel and key input to the scroll position, then draws the visible lines.
constexpr std::size_t CREDITS_FONT = 5;  // the alternate UI font draws and measures the lines
constexpr std::size_t RULE_FONT = 0;     // the primary one gives the rule's metrics
constexpr std::array<std::string_view, 2> FALLBACK_FONTS = {"webui/dist/lib/fonts/nimbus(tarrowinglobal).ttf",
                                                            "webui/dist/lib/fonts/udtypos510b_p_h.ttf"};

// utf8_next moves `p` forward itself, hence the loop has no step of its own. Glyph 0 is the font's
// missing-glyph entry.
bool lacks_a_character(const vornakel::text::UiFont& font, std::string_view text) {
    for (std::size_t p = 0; p < text.size();)
        if (font.glyph_id(vornakel::utf8_next(text, p)) == 0)
            return true;
    return false;
}

}  // namespace

void App::draw_credit_lines(vornakel::Framebuffer& fb) {
    note_call("draw_credit_lines");
    // A failed read leaves the cards empty, so the next frame tries again.
    if (credit_cards.empty()) {
        if (const auto bytes = read_retail(credits::SCRIPT_PATH))
            credit_cards = credits::scan(*bytes);
        if (credit_cards.empty())
            return;
    }
    // A height of 0 counts as 1, which keeps the layout scale above zero.
    const std::uint32_t hp = std::max<std::uint32_t>(fb.height, 1);
    const auto key = static_cast<std::int32_t>(std::min<std::uint32_t>(hp, INT32_MAX));
    if (!credits.layout || credits.layout->first != key) {
        if (!fonts[CREDITS_FONT] || !fonts[RULE_FONT])
            return;
        const auto text_metrics = vornakel::text::EmMetrics::from_font(fonts[CREDITS_FONT]->data());
        const auto rule_metrics = vornakel::text::EmMetrics::from_font(fonts[RULE_FONT]->data());
        if (!text_metrics || !rule_metrics)
            return;
        // Scale 1 belongs to a height of 960; a frame 1080 high gives 1.125.
        credits.layout.emplace(key, credits::lay_out(credit_cards, *text_metrics, *rule_metrics,
                                                     static_cast<float>(hp) / 960.0f));
        // Masks are stored by line index, and those indices and sizes belonged to the replaced
        // layout.
        credits.masks.clear();
    }
    const credits::CreditsLayout& layout = credits.layout->second;
    const credits::CreditsFrame frame = credits::frame_measures(fb.width, fb.height, layout.height);

    // A start at the clock's epoch counts as none: the screen was never opened.
    double seconds = 0;
    // Shot mode takes its time from menu_at instead of the clock.
    if (shot_mode)
        seconds = menu_at.value_or(0.0f);
    else if (credits_started != Clock::time_point{} && now() > credits_started)
        seconds = std::chrono::duration<double>(now() - credits_started).count();
    const std::uint64_t due = credits::ticks_due(seconds);
    // Taken and zeroed together, so each wheel step counts in one frame only.
    const std::int32_t steps = credits_scroll;
    credits_scroll = 0;
    credits::apply_wheel(credits.scroll, steps, frame.pos_max);
    credits::advance(credits.scroll, due, credits_up_held, credits_down_held, frame.pos_max);

    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const credits::CreditLine& line = layout.lines[i];
        const auto row = credits::line_row(line, credits.scroll.pos, frame);
        if (!row)
            continue;
        if (line.rule) {
            credits::draw_rule(fb, *row, frame);
            continue;
        }
        auto it = credits.masks.find(i);
        if (it == credits.masks.end()) {
            if (!fonts[CREDITS_FONT])
                continue;
            // The fallback fonts are loaded only once a line needs a character the main font
            // lacks. The emptiness test runs before the loop, so both files get their turn.
            if (credits.fonts.empty() && lacks_a_character(*fonts[CREDITS_FONT], line.text) && (retail || retail_files)) {
                const auto read = [this](std::string_view path) { return read_retail(path); };
                for (const std::string_view path : FALLBACK_FONTS)
                    if (auto font = first_font(std::span(&path, 1), read))
                        credits.fonts.push_back(std::move(*font));
            }
            it = credits.masks.emplace(i, credits::make_mask(line, *fonts[CREDITS_FONT], credits.fonts, frame)).first;
        }
        credits::draw_mask(fb, it->second, *row, frame);
    }
}

}  // namespace qm_view
