// The episode screen: three campaigns of one edition as looping clip layers with their labels,
// the four buttons, the incomplete notice and the prerequisite prompt, over a backdrop kept as a
// full-window copy; and its input.
#include "episode.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "text_wrap.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
namespace cp = vornakel::campaign_progress;
using panewick::Key;
using vornakel::round_i32;

// Rows 0 to 2 belong to the base edition and 3 to 5 to the expansion, three slots each. Their
// order must match BASE_CAMPAIGNS and EXPANSION_CAMPAIGNS, because a click on a slot selects the
// campaign those tables give: row 0 is Vare and BASE_CAMPAIGNS[0] is 1, the Vare campaign. The
// first string also forms the clip file names, so "vare" leads to "vare", "diskvare" and "vareon".
const std::array<CampaignSlot, 6> CAMPAIGN_SLOTS = {{
    {"vare", "Vare", "Episode II", {5, 41, 220, 330}, {10, 64, 196, 220}, {10, -26, 196, 220}, {28, 237, 148, 60},
     335.33f, 0, 0, 0},
    {"vevd", "Veveda", "Episode I", {162, 4, 356, 278}, {40, 36, 232, 208}, {42, 0, 232, 208}, {78, 188, 148, 60},
     245.33f, 1, 105, 210},
    {"vdod", "Vedadod", "Episode III", {391, 7, 238, 364}, {40, 102, 208, 212}, {16, 6, 180, 212}, {71, 270, 148, 60},
     328.33f, 1, 93, 205},
    {"xvevd", "Veveda", "Episode V", {5, 41, 240, 330}, {15, 27, 180, 252}, {26, 26, 180, 252}, {28, 237, 148, 60},
     335.33f, 0, 0, 0},
    {"xvdod", "Vedadod", "Episode IV", {220, 4, 356, 297}, {8, 10, 180, 240}, {40, 10, 180, 240}, {20, 208, 148, 60},
     260.33f, 1, 45, 170},
    {"xvare", "Vare", "Episode VI", {391, 7, 238, 364}, {30, 30, 204, 280}, {16, 20, 240, 280}, {71, 270, 148, 60},
     328.33f, 1, 93, 205},
}};

// The position in this table is the command number passed to episode_command, and the U key passes
// 1 for "Play Custom" directly, so reordering changes what the buttons and that key do. The last
// number is the index of the highlighted letter: 6 in "Play Custom" is the "u", 5 in "Load Replay"
// is the "R", matching the keys handled in handle_episode_input.
const std::array<CampaignButton, 4> CAMPAIGN_BUTTONS = {{
    {"Load Saved", {243, 368, 189, 20}, 0},
    {"Play Custom", {226, 404, 206, 20}, 6},
    {"Load Replay", {238, 443, 194, 20}, 5},
    {"Cancel", {470, 404, 158, 20}, 0},
}};

namespace {

// Race names and button labels at rest.
constexpr std::uint32_t LABEL_GREEN = 0x66E335;
// The race name of the hovered slot or of the slot under the keyboard cursor, and the hotkey
// letters.
constexpr std::uint32_t HIGHLIGHT = 0xD0FF83;
// Episode names, the incomplete notice and the prompt text.
constexpr std::uint32_t PALE_BLUE = 0xC6DAFF;

// Campaign number per slot. campaign_slot reads the same table backwards, which works only because
// {1, 0, 2} is its own inverse; another order would need a separate inverse table.
constexpr std::array<std::uint8_t, 3> BASE_CAMPAIGNS = {1, 0, 2};
// Each entry is the base entry of the same slot plus 3, which lets campaign_slot serve both
// editions with a remainder.
constexpr std::array<std::uint8_t, 3> EXPANSION_CAMPAIGNS = {4, 3, 5};

// In reference units, like the prompt panel: text starts at 771.5, so a full line ends at 1791.5,
// inside the panel's right edge at 740 + 1080 = 1820.
constexpr float PROMPT_WRAP = 1020.0f;

// A scene rectangle in window pixels at the screen's scale, relative to a slot's origin.
vornakel::ui::Rect scene_rect(const menu::FrameGeometry& g, float ox, float oy, const menu::SceneRect& r) {
    return {g.scene_x(ox + r.x), g.scene_y(oy + r.y), g.scene_len(r.w), g.scene_len(r.h)};
}

// Hit test on the converted pixel rectangle. The left and top edges count as inside, the right and
// bottom ones as outside, and the sums are 64-bit so that a far-off rectangle cannot overflow.
bool holds(const menu::FrameGeometry& g, const menu::SceneRect& r, std::int32_t px, std::int32_t py) {
    const std::int64_t x0 = g.scene_x(r.x), y0 = g.scene_y(r.y);
    return px >= x0 && px < x0 + g.scene_len(r.w) && py >= y0 && py < y0 + g.scene_len(r.h);
}

// A clip's current frame into its rectangle; opaque clips add their light, the others blend.
void draw_clip(vornakel::Framebuffer& fb, std::optional<vornakel::video::MenuClip>& clip, vornakel::ui::Rect rect,
               float dimming) {
    if (!clip)
        return;
    // The local handle keeps the frame's pixels alive until the draw call below has read them.
    const vornakel::video::SharedRgbaFrame frame = clip->frame();
    if (!frame)
        return;
    vornakel::ui::draw_poster_rgba_additive(fb, {frame->rgba, frame->width, frame->height}, rect, !clip->has_alpha(),
                                            dimming);
}

}  // namespace

// The remainder keeps the table index in range for whatever slot number comes in.
std::uint8_t slot_campaign(bool expansion, std::size_t slot) {
    return (expansion ? EXPANSION_CAMPAIGNS : BASE_CAMPAIGNS)[slot % 3];
}

// Inverse of slot_campaign for either edition: campaign 4 gives 4 % 3 = 1, and BASE_CAMPAIGNS[1]
// is slot 0, where EXPANSION_CAMPAIGNS holds 4.
std::size_t campaign_slot(std::uint64_t campaign) { return BASE_CAMPAIGNS[campaign % 3]; }

// Progress has to be past the last mission of the range; a value equal to the last mission still
// counts as unfinished.
bool campaign_finished(const cp::Progress& p, std::uint8_t campaign) {
    const auto c = static_cast<cp::Campaign>(campaign);
    return p[c] > cp::mission_range(c).second;
}

// Names the first unfinished campaign among those that come before the slot's own. The middle slot
// holds the first campaign of its edition, so it has nothing to check and gives no notice. With
// campaign 0 finished and 1 not, base slot 2 gives the Vare notice.
std::optional<std::string_view> incomplete_notice(const cp::Progress& p, bool expansion, std::size_t slot) {
    std::vector<std::uint8_t> checks;
    if (slot == 0)
        checks = {static_cast<std::uint8_t>(expansion ? 3 : 0)};
    else if (slot == 2)
        checks = expansion ? std::vector<std::uint8_t>{3, 4} : std::vector<std::uint8_t>{0, 1};
    for (const std::uint8_t c : checks) {
        if (campaign_finished(p, c))
            continue;
        // The numbering differs between editions: Veveda is 0 and 4, Vare 1 and 5, which leaves 2
        // and 3 for Vedadod.
        switch (c) {
        case 0:
        case 4: return "Veveda Campaign\nincomplete";
        case 1:
        case 5: return "Vare Campaign\nincomplete";
        default: return "Vedadod Campaign\nincomplete";
        }
    }
    return std::nullopt;
}

// Campaigns 0 and 3 open their editions and have no prerequisite, so they fall to the empty text.
std::string_view prompt_text(std::uint8_t campaign) {
    switch (campaign) {
    case 1:
        return "We recommend that you complete the Veveda Campaign before playing this campaign.\n\nDo you wish to "
               "play the Vare Campaign anyway?";
    case 2:
        return "We recommend that you complete the Veveda and Vare Campaigns before playing this campaign.\n\nDo you "
               "wish to play the Vedadod Campaign anyway?";
    case 4:
        return "We recommend that you complete the Vedadod Campaign before playing this campaign.\n\nDo you wish to "
               "play the Veveda Campaign anyway?";
    case 5:
        return "We recommend that you complete the Vedadod and Veveda Campaigns before playing this campaign.\n\nDo "
               "you wish to play the Vare Campaign anyway?";
    default: return "";
    }
}

// Splits the text at newlines and fills each paragraph separately, so a line break in the text is
// kept. The "\n\n" in the prompts therefore gives one blank line between the advice and the
// question, and a trailing newline would add a blank line at the end.
std::vector<std::string> wrap_prompt(std::string_view text, float limit,
                                     const std::function<float(std::string_view)>& width_of) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (true) {
        // Without a further newline find gives npos, which min turns into the end of the text.
        const std::size_t end = std::min(text.find('\n', from), text.size());
        const std::string_view paragraph = text.substr(from, end - from);
        std::vector<std::string_view> words;
        for (std::size_t w = 0; w <= paragraph.size();) {
            // Runs of spaces make stop equal to w and add no word. The words are views into
            // `text`, so no characters are copied until a line is built.
            const std::size_t stop = std::min(paragraph.find(' ', w), paragraph.size());
            if (stop > w)
                words.push_back(paragraph.substr(w, stop - w));
            w = stop + 1;
        }
        if (words.empty())
            lines.emplace_back();  // an empty paragraph is a blank line
        fill_lines(words, limit, width_of, [&](std::string line) { lines.push_back(std::move(line)); });
        // Tested after the paragraph has been added, so the last one is kept even without a
        // closing newline.
        if (end >= text.size())
            break;
        from = end + 1;
    }
    return lines;
}

// Blackens the picture box, then lays the two background halves over it. `with_plates` is false
// for the slide-in backdrop, where the plates move and are drawn anew each frame.
void App::draw_episode_static(vornakel::Framebuffer& fb, std::int32_t offset, bool with_plates, float scale) {
    // Recorded so that a rebuild of the kept backdrop can be followed.
    note_call(fmt::format("draw_episode_static {}", with_plates));
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    // Both ends are clamped to the buffer because the fill below writes through raw iterators; the
    // sum is widened to 64 bits first.
    const std::int64_t x0 = std::clamp<std::int64_t>(g.box_x, 0, fb.width);
    const std::int64_t x1 = std::clamp<std::int64_t>(std::int64_t{g.box_x} + g.box_w, 0, fb.width);
    for (std::uint32_t y = 0; y < fb.height; ++y)
        std::fill(fb.pixels.begin() + y * std::int64_t{fb.width} + x0, fb.pixels.begin() + y * std::int64_t{fb.width} + x1,
                  0u);
    if (!glue_art)
        return;
    // Each half is 960 reference units wide, and at least one pixel in a tiny window. The left one
    // starts at the box's left edge, the right one ends 3 units short of its right edge.
    const std::int32_t w = std::max(g.ref_len(960), 1);
    if (glue_art->palcs_backgndl)
        glue_art->palcs_backgndl->draw_scaled(fb, g.box_x, 0, w, g.box_h);
    if (glue_art->palcs_backgndr)
        glue_art->palcs_backgndr->draw_scaled(
            fb, vornakel::sat_i32_f64(static_cast<double>(g.box_x) + g.box_w - (std::int64_t{g.ref_len(3)} + w)), 0, w, g.box_h);
    if (with_plates)
        draw_episode_plates(fb, offset, 0, 0, scale);
}

// The shifts push the plates apart, the left one to the left and the right one to the right; 0 and
// 0 is the resting position. `offset` is relative to the box, so box_x is added back for each
// plate.
void App::draw_episode_plates(vornakel::Framebuffer& fb, std::int32_t offset, std::int32_t left_shift,
                              std::int32_t right_shift, float scale) {
    if (!glue_art)
        return;
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    // The plate art has four pixels per scene unit: at scale 2 a plate 400 pixels wide is drawn
    // 200 wide.
    const float q = scale / 4.0f;
    if (const auto& plate = glue_art->campaign_pbotl) {
        const std::int32_t w = round_i32(static_cast<float>(plate->width) * q);
        const std::int32_t h = round_i32(static_cast<float>(plate->height) * q);
        // Subtracting w places the plate by its right edge, at scene x 436 when at rest; the other
        // plate is placed by its left edge, at 217. The sums are in double and saturated only at
        // the draw call.
        const double x = static_cast<double>(offset) - left_shift + round_i32(436.0f * scale) + g.box_x - w;
        plate->draw_scaled(fb, vornakel::sat_i32_f64(x), round_i32(352.0f * scale), w, h);
    }
    if (const auto& plate = glue_art->campaign_pbotr) {
        const std::int32_t w = round_i32(static_cast<float>(plate->width) * q);
        const std::int32_t h = round_i32(static_cast<float>(plate->height) * q);
        const double x = static_cast<double>(offset) + right_shift + round_i32(217.0f * scale) + g.box_x;
        plate->draw_scaled(fb, vornakel::sat_i32_f64(x), round_i32(370.0f * scale), w, h);
    }
}

// Holds the nine clips of one edition at a time and reopens them only when the cursor has moved to
// the other edition, so it can be called every frame.
void App::ensure_campaign_layers() {
    const bool exp = episode_cursor >= 3;
    if (campaign_layers && campaign_layers->expansion == exp)
        return;
    // Drops the old edition's clips before the new ones are opened, so the two sets are never held
    // together.
    campaign_layers.reset();
    const std::string_view folder = exp ? "expcampaign" : "campaign";
    // With a fixed menu time or any per-clip phase set, the clips are opened as stills. A clip's
    // own phase wins over menu_at, and without either it starts at 0.
    const bool still = menu_at.has_value() || !menu_phases.empty();
    const auto open = [&](const std::string& name) -> std::optional<vornakel::video::MenuClip> {
        const std::filesystem::path path = asset_root / fmt::format("videos/glue/{}/{}.webm", folder, name);
        const auto phase = menu_phases.find(name);
        const float start = phase != menu_phases.end() ? phase->second : menu_at.value_or(0.0f);
        if (menu_clip_opener)
            return menu_clip_opener(path, still, start);
        return vornakel::video::MenuClip::open_at(path, still, start);
    };
    CampaignLayers layers;
    layers.expansion = exp;
    for (std::size_t d = 0; d < 3; ++d) {
        const std::string key(CAMPAIGN_SLOTS[slot_row(exp, d)].key);
        layers.slots[d].main = open(key);
        layers.slots[d].disk = open("disk" + key);
        layers.slots[d].hover = open(key + "on");
    }
    // Stored only once all three slots are filled, so drawing does not meet a half-opened set.
    campaign_layers = std::move(layers);
}

void App::draw_episode(vornakel::Framebuffer& fb) {
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    const float s = g.scale;
    const std::int32_t o = vornakel::sat_i32_f64(static_cast<double>(g.origin_x) - g.box_x);
    const bool exp = episode_cursor >= 3;
    const bool sliding = screen_transition.phase == ScreenTransition::Phase::SlideIn;

    // 1. The backdrop, rebuilt only for a new size or edition.
    std::optional<EpisodeBackdrop>& backdrop = episode_backdrops[sliding ? 1 : 0];
    const auto w = static_cast<std::int32_t>(fb.width), h = static_cast<std::int32_t>(fb.height);
    // Two backdrops are kept, index 0 with the plates and index 1 without, so the end of the
    // slide-in does not overwrite one with the other.
    if (!backdrop || backdrop->width != w || backdrop->height != h || backdrop->expansion != exp) {
        vornakel::Framebuffer art(fb.width, fb.height);
        draw_episode_static(art, o, !sliding, s);
        backdrop = EpisodeBackdrop{w, h, exp, std::move(art.pixels)};
    }
    std::copy(backdrop->pixels.begin(), backdrop->pixels.end(), fb.pixels.begin());

    // 2. While the plates slide in nothing else shows.
    if (sliding) {
        // The backdrop in use here has no plates, so they are drawn at their current shift. Once
        // glue_texts_visible() holds, the rest of the screen is drawn even though the slide is
        // still running.
        draw_episode_plates(fb, o, round_i32(swish_offset(436.0f) * s), round_i32(swish_offset(423.0f) * s), s);
        if (!glue_texts_visible())
            return;
    }

    // 3, 4.
    const std::size_t cursor_slot = campaign_slot(episode_cursor);
    ensure_campaign_layers();

    // 5. The slots: clips, then the race and episode labels.
    for (std::size_t d = 0; d < 3; ++d) {
        const CampaignSlot& row = CAMPAIGN_SLOTS[slot_row(exp, d)];
        const bool hovered = episode_hover == d;
        if (campaign_layers) {
            CampaignSlotClips& clips = campaign_layers->slots[d];
            // Later clips cover or light up earlier ones, so the order is disk, main, then the
            // hover clip on top.
            draw_clip(fb, clips.disk, scene_rect(g, row.slot.x, row.slot.y, row.disk_clip), 0.0f);
            draw_clip(fb, clips.main, scene_rect(g, row.slot.x, row.slot.y, row.main_clip), hovered ? 0.0f : 0.75f);
            if (hovered)
                draw_clip(fb, clips.hover, scene_rect(g, row.slot.x, row.slot.y, row.hover_clip), 0.0f);
        }
        const float c = row.span == 1 ? row.span_left + row.span_right + 1.0f : row.slot.w;
        const float cx = (row.slot.x + c / 2.0f) * 3.0f + 320.0f - 3.1f;
        const float wr = glue_measure(row.race, 2, 47.5f);
        glue_text_face(fb, row.race, hovered || d == cursor_slot ? HIGHLIGHT : LABEL_GREEN, GlueHighlight{0, HIGHLIGHT},
                       cx - wr / 2.0f, row.label_top * 3.0f + 31.6825f, 47.5f, 2);
        const float we = glue_measure(row.episode, 2, 47.5f);
        glue_text_face(fb, row.episode, PALE_BLUE, std::nullopt, cx - we / 2.0f, (row.label_top + 21.0f) * 3.0f + 31.6825f,
                       47.5f, 2);
    }

    // A label centred on x with its ink box centred on y; skipped without the face's font or ink.
    const auto centred = [&](std::string_view label, float x, float y, float size, float spacing, std::uint8_t face,
                             std::size_t hotkey) {
        vornakel::text::UiFont* font = face_font(face);
        if (!font)
            return;
        // Centring uses the visible ink rather than the line height: ink from 10 to 40 puts the
        // text origin 25 above y.
        const auto ink = vornakel::text::UiFont::ink_bounds_web(font->data(), label, size, spacing);
        if (!ink)
            return;
        glue_text_face(fb, label, LABEL_GREEN, GlueHighlight{hotkey, HIGHLIGHT}, x - glue_measure(label, face, size) / 2.0f,
                       y - (ink->top + ink->bottom) / 2.0f, size, face);
    };

    // 6. The buttons.
    for (const CampaignButton& b : CAMPAIGN_BUTTONS)
        centred(b.label, (b.rect.x + b.rect.w / 2.0f) * 3.0f + 320.0f - 3.1f, (b.rect.y + b.rect.h / 2.0f) * 3.0f - 1.5f,
                47.5f, 0.059375f, 2, b.hotkey);

    // 7. The notice over a slot whose campaigns before it are unfinished.
    if (episode_hover)
        if (const auto notice = incomplete_notice(progress(), exp, *episode_hover)) {
            // Only slots 0 and 2 can have a notice, so two positions are enough.
            const float x = *episode_hover == 0 ? 647.0f : 1937.0f;
            std::string_view rest = *notice;
            for (std::size_t i = 0;; ++i) {
                // Takes one line per pass; the last line has no newline, so cut reaches the end
                // and stops the loop. Lines sit 64 units apart, at 647.5 and 711.5.
                const std::size_t cut = std::min(rest.find('\n'), rest.size());
                const std::string_view line = rest.substr(0, cut);
                glue_text_face(fb, line, PALE_BLUE, std::nullopt, x - glue_measure(line, 1, 47.4f) / 2.0f,
                               647.5f + 64.0f * static_cast<float>(i), 47.4f, 1);
                if (cut >= rest.size())
                    break;
                rest.remove_prefix(cut + 1);
            }
        }

    // 8. The prerequisite prompt, over everything.
    if (campaign_prompt) {
        const std::int32_t bx = g.ref_x(740), by = g.ref_y(420), bw = g.ref_len(1080), bh = g.ref_len(600);
        if (glue_art && glue_art->palcs_pdpopup)
            glue_art->palcs_pdpopup->draw_scaled(fb, bx, by, bw, bh);
        else
            vornakel::ui::fill_alpha_rect(fb, bx, by, bw, bh, 230);
        // Measured with the same face and size as the drawing below; if the two differ, lines no
        // longer fit the panel.
        const std::vector<std::string> lines =
            wrap_prompt(prompt_text(*campaign_prompt), PROMPT_WRAP,
                        [this](std::string_view candidate) { return glue_measure(candidate, 1, 47.4f); });
        for (std::size_t j = 0; j < lines.size(); ++j)
            glue_text_face(fb, lines[j], PALE_BLUE, std::nullopt, 771.5f, 497.6f + 64.3f * static_cast<float>(j), 47.4f, 1);
        // The labels are centred over the areas campaign_prompt_pointer tests, and their
        // highlighted first letters are the O and C keys of the prompt.
        centred("Ok", 1030.0f, 941.5f, 34.0f, 0.0425f, 0, 0);
        centred("Cancel", 1537.0f, 941.5f, 34.0f, 0.0425f, 0, 0);
    }
}

// Gives 1 for Ok and 0 for Cancel, and only for a fresh press. A press that is already latched,
// such as a click on a slot, must be released before it can answer the prompt.
std::optional<std::uint8_t> App::campaign_prompt_pointer(const MenuInput& input) {
    if (!input.left_down)
        button_latch = false;
    if (!input.pointer)
        return std::nullopt;
    const menu::FrameGeometry& g = menu_geometry;
    const auto [px, py] = *input.pointer;
    std::optional<std::uint8_t> answer;
    // Scene units, where the labels use reference units: Ok covers x 157 to 315, which is 791 to
    // 1265 in reference units, around its label at 1030. The gap from 315 to 326 answers nothing.
    const std::int64_t y0 = g.scene_y(299);
    if (py >= y0 && py < y0 + g.scene_len(29)) {
        const std::int64_t yes = g.scene_x(157), no = g.scene_x(326), w = g.scene_len(158);
        if (px >= yes && px < yes + w)
            answer = 1;
        else if (px >= no && px < no + w)
            answer = 0;
    }
    if (!answer || !input.left_down || button_latch)
        return std::nullopt;
    button_latch = true;
    return answer;
}

void App::handle_episode_input(const MenuInput& input) {
    // The prompt is modal: while it is open, this branch returns on each path and the slots,
    // buttons and menu keys get no input.
    if (campaign_prompt) {
        // Copied because the prompt is cleared before enter_campaign needs the number.
        const std::uint8_t campaign = *campaign_prompt;
        std::optional<bool> yes;
        if (const auto pressed = campaign_prompt_pointer(input))
            yes = *pressed == 1;
        // Keys are read after the pointer, so a key overrides a click from the same call, and the
        // last matching key wins.
        for (const Key k : input.keys) {
            if (k == Key::Enter || k == Key::O)
                yes = true;
            else if (k == Key::Escape || k == Key::C)
                yes = false;
        }
        if (!yes)
            return;
        campaign_prompt.reset();
        play("ui_click");
        if (*yes)
            enter_campaign(campaign);
        return;
    }

    const bool exp = episode_cursor >= 3;
    const menu::FrameGeometry& g = menu_geometry;
    if (input.pointer) {
        const auto [px, py] = *input.pointer;
        std::optional<std::uint8_t> slot;
        // Neighbouring slots overlap and the first match wins: scene point (200, 100) lies in base
        // slots 0 and 1 and counts as slot 0.
        for (std::uint8_t d = 0; d < 3 && !slot; ++d)
            if (holds(g, CAMPAIGN_SLOTS[slot_row(exp, d)].slot, px, py))
                slot = d;
        // Sounds on entering a slot, not on leaving one for empty space.
        if (slot && episode_hover != slot)
            play("ui_move");
        episode_hover = slot;
        // The latch is set even when the press hits nothing, so holding the button and dragging
        // onto a slot selects nothing.
        if (input.left_down && !button_latch) {
            button_latch = true;
            if (slot) {
                play("ui_click");
                select_campaign(slot_campaign(exp, *slot));
            } else {
                // Buttons are tested only when no slot was hit, so a slot takes precedence where
                // its rectangle reaches into a button's.
                for (std::size_t b = 0; b < CAMPAIGN_BUTTONS.size(); ++b)
                    if (holds(g, CAMPAIGN_BUTTONS[b].rect, px, py)) {
                        play("ui_click");
                        episode_command(b);
                        break;
                    }
            }
            // A handled press ends the call, and keys that arrived with it are dropped.
            return;
        }
    }
    // Outside the pointer block, so a release is noticed even when no pointer position is
    // reported.
    if (!input.left_down)
        button_latch = false;
    // Fixed before the key loop: a Down that crosses into the other edition does not change which
    // campaign a letter key in the same batch picks.
    const bool from_expansion = episode_cursor >= 3;
    const auto pick = [&](std::uint8_t expansion_campaign, std::uint8_t base_campaign) {
        play("ui_click");
        select_campaign(from_expansion ? expansion_campaign : base_campaign);
    };
    for (const Key k : input.keys) {
        switch (k) {
        case Key::Down:
            // Steps through campaign numbers, not screen positions: 0 is the middle slot and 1 the
            // left one. Going from 2 to 3, or from 5 around to 0, changes the edition and with it
            // the clips and the backdrop.
            episode_cursor = (episode_cursor + 1) % 6;
            play("ui_move");
            break;
        case Key::Up:
            // Adding 5 steps back by one modulo 6 without going below zero, so 0 becomes 5.
            episode_cursor = (episode_cursor + 5) % 6;
            play("ui_move");
            break;
        case Key::Enter:
        case Key::Space:
            play("ui_click");
            if (episode_cursor <= 5) {
                select_campaign(static_cast<std::uint8_t>(episode_cursor));
                return;
            }
            break;
        // One letter per race, with the expansion campaign first: T is Veveda, Z is Vare and P is
        // Vedadod.
        case Key::T: pick(4, 0); return;
        case Key::Z: pick(5, 1); return;
        case Key::P: pick(3, 2); return;
        case Key::L:
            play("ui_click");
            menu_screen = menu::SavedGames{};
            return;
        case Key::R:
            play("ui_click");
            menu_screen = menu::Replays{};
            return;
        case Key::U:
            play("ui_click");
            // Index 1 in CAMPAIGN_BUTTONS, "Play Custom".
            episode_command(1);
            return;
        case Key::C:
        case Key::Escape:
            play("ui_click");
            menu_screen = menu::Registry{};
            return;
        default: break;
        }
    }
}

}  // namespace qm_view
