// The hotkey editor's frame: panel, title and race tabs, the unit grids of the shown race, the
// selected-unit line (then the command cards), the bottom buttons, the restore prompt and the
// status line. It refills the hit lists the next frame's input reads, in the same mapping.
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app.hpp"
#include "core/saturating.hpp"
#include "hotkey_draw_parts.hpp"
#include "hud_icons.hpp"
#include "pixel_rect.hpp"
#include "ui.hpp"

namespace qm_view {

namespace ui = vornakel::ui;
namespace menu = vornakel::menu;
using vornakel::Framebuffer;
using vornakel::text::UiFont;
using namespace hotkey_draw;

namespace {

// Paints one frame of the editor back to front, so each layer may cover the one before it:
// backdrop, panel, tabs, unit grids, the shown unit with its cards, buttons, prompt, status text.
// Positions are written in reference units and turned into pixels through one FrameGeometry.
// draw_hotkeys empties both hit lists first, then records each unit cell with the very box it
// paints, so the input code can test the pointer against what the player saw. Icons are sampled
// once into the icon cache and copied on later frames. The pixel helpers do their coordinate sums
// in 64 bits and clip to the frame, so cells partly or wholly outside it are harmless.
constexpr std::uint32_t RIM = 0x331F1F;
constexpr std::uint32_t RING = 0x6C0000;
constexpr std::uint32_t STATUS = 0xFFF08C;
// Indexed by the HotkeyRace value, like RACE_KEYS below, so both arrays must keep the order of
// that enum. The words are shown on the tabs and lead the selected-unit line; the keys look up the
// race's units in the hotkey data.
constexpr std::array<std::string_view, 3> RACE_WORDS = {"Veveda", "Vedadod", "Vare"};
constexpr std::array<std::string_view, 3> RACE_KEYS = {"veveda", "vedadod", "vare"};

struct Group {
    std::string_view kind;
    float left, top;
};
// The kind is compared exactly with UnitDef::kind, so a unit of a kind not listed here gets
// neither a cell nor a hit box. The position is that of the group's first cell, 53 reference units
// below its label's row (256 to 309, 730 to 783).
constexpr std::array<Group, 4> GROUPS = {{
    {"ground", 423, 309}, {"air", 768, 309}, {"basic-building", 423, 783}, {"advanced-building", 768, 783}}};

struct GroupLabel {
    std::string_view key, fallback;
    float x, y;
};
constexpr std::array<GroupLabel, 4> GROUP_LABELS = {{
    {"glue_hotkeysPanel_groudUnits_label", "Ground Units", 423, 256},
    {"glue_hotkeysPanel_airUnits_label", "Air Units", 768, 256},
    {"glue_hotkeysPanel_basicBuildings_label", "Basic", 423, 730},
    {"glue_hotkeysPanel_advancedBuildings_label", "Advanced", 768, 730},
}};

// The plate has its own width because the box is also the click area: the visible label is centred
// on the plate, not on the box.
struct BottomButton {
    RefBox box;
    float plate_w;
    std::string_view key, fallback;
};
constexpr std::array<BottomButton, 3> BUTTONS = {{
    {HOTKEY_RESTORE, 372, "glue_hotkeysPanel_restoreToDefault_button", "Restore to Default"},
    {HOTKEY_SAVE, 360, "glue_hotkeysPanel_save_button", "Save"},
    {HOTKEY_CANCEL, 360, "glue_hotkeysPanel_cancel_button", "Cancel"},
}};

// Turns a reference height into a whole-number scale for the built-in bitmap text, used where no
// font is loaded. The division rounds down: with ref_scale 1 a height of 30 gives 3 and 18 gives
// 2. The floor of 1 keeps text visible in a tiny window.
std::int32_t bitmap_scale(const menu::FrameGeometry& g, float reference) {
    return std::max(px(g, reference) / 8, 1);
}

// A unit's icon bilinearly sampled into its black cell, premultiplied over black.
void sample_icon(Framebuffer& fb, const vornakel::DdsImage& icon, std::int32_t x, std::int32_t y, std::int32_t d,
                 float ox, float oy) {
    // Needs an icon with both sides non-zero and all pixels present, and a positive d; drawn_icon
    // checks all of this before it calls the sampler.
    const float w = static_cast<float>(icon.width), h = static_cast<float>(icon.height);
    const std::int64_t maxx = std::int64_t{icon.width} - 1, maxy = std::int64_t{icon.height} - 1;
    const float step_x = w / static_cast<float>(d), step_y = h / static_cast<float>(d);
    for (std::int32_t j = 0; j < d; ++j) {
        const std::int64_t row = std::int64_t{y} + j;
        if (row < 0 || row >= fb.height)
            continue;
        // Maps the centre of the output pixel to the icon's texel centres, then clamps to the
        // outermost ones so an offset can't read outside. With a 64-high icon, d 32 and no offset,
        // row 0 gives 0.5 * 2 - 0.5 = 0.5, an even blend of texel rows 0 and 1.
        const float sy = std::clamp((static_cast<float>(j) + 0.5f) * step_y - 0.5f + oy, 0.0f, h - 1.0f);
        const float fy0 = std::floor(sy), fy = sy - fy0;
        const std::int64_t y0 = static_cast<std::int64_t>(fy0), y1 = std::min(y0 + 1, maxy);
        std::uint32_t* out = fb.pixels.data() + static_cast<std::size_t>(row) * fb.width;
        for (std::int32_t i = 0; i < d; ++i) {
            const std::int64_t col = std::int64_t{x} + i;
            if (col < 0 || col >= fb.width)
                continue;
            const float sx = std::clamp((static_cast<float>(i) + 0.5f) * step_x - 0.5f + ox, 0.0f, w - 1.0f);
            const float fx0 = std::floor(sx), fx = sx - fx0;
            const std::int64_t x0 = static_cast<std::int64_t>(fx0), x1 = std::min(x0 + 1, maxx);
            float r = 0, gr = 0, b = 0, a = 0;
            // Adds one of the four neighbours. Colour is weighted by its own alpha as well as by
            // distance, so the hidden colour of a transparent texel can't bleed into the edge. The
            // four weights sum to 1, which keeps r, gr and b within 0 to 255 apart from rounding
            // error.
            const auto add = [&](std::int64_t tx, std::int64_t ty, float wt) {
                const std::uint32_t p = icon.pixels[static_cast<std::size_t>(ty) * icon.width + static_cast<std::size_t>(tx)];
                const float pa = static_cast<float>(p >> 24) / 255.0f;
                r += wt * pa * static_cast<float>(p >> 16 & 0xFF);
                gr += wt * pa * static_cast<float>(p >> 8 & 0xFF);
                b += wt * pa * static_cast<float>(p & 0xFF);
                a += wt * pa;
            };
            add(x0, y0, (1 - fx) * (1 - fy));
            add(x1, y0, fx * (1 - fy));
            add(x0, y1, (1 - fx) * fy);
            add(x1, y1, fx * fy);
            // Nearly clear pixels are left as they are; the limit lies just above one alpha step
            // (1/255 is about 0.0039). For the others the premultiplied colour is already the
            // blend over black, so the destination is not read.
            if (a <= 0.004f)
                continue;
            const auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::round(v), 0.0f, 255.0f)); };
            out[col] = channel(r) << 16 | channel(gr) << 8 | channel(b);
        }
    }
}

// The anti-aliased red disc of an unbound unit's badge.
void badge_disc(Framebuffer& fb, std::int32_t cx, std::int32_t cy, std::int32_t radius) {
    // Coverage falls from 1 to 0 over one pixel around the rim. With radius 12 the edge is 12.5: a
    // pixel 11.5 from the centre is fully red, one at 12 is half blended and one at 12.5 is
    // untouched. The loops reach one pixel past the radius to take in that soft rim.
    const float edge = static_cast<float>(radius) + 0.5f;
    for (std::int64_t row = std::int64_t{cy} - radius - 1; row <= std::int64_t{cy} + radius + 1; ++row) {
        if (row < 0 || row >= fb.height)
            continue;
        for (std::int64_t col = std::int64_t{cx} - radius - 1; col <= std::int64_t{cx} + radius + 1; ++col) {
            if (col < 0 || col >= fb.width)
                continue;
            const float dx = static_cast<float>(col - cx), dy = static_cast<float>(row - cy);
            const float cover = std::clamp(edge - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            if (cover <= 0)
                continue;
            std::uint32_t& p = fb.pixels[static_cast<std::size_t>(row) * fb.width + static_cast<std::size_t>(col)];
            const auto mix = [&](std::uint32_t from, std::uint32_t to) {
                return static_cast<std::uint32_t>(std::round(static_cast<float>(from) * (1 - cover) + static_cast<float>(to) * cover));
            };
            p = mix(p >> 16 & 0xFF, 204) << 16 | mix(p >> 8 & 0xFF, 14) << 8 | mix(p & 0xFF, 0);
        }
    }
}

// The grid loop fills this by position, so the field order selected, hovered, unbound matters.
struct CellState {
    bool selected = false, hovered = false, unbound = false;
};

void draw_unit_cell(App& app, Framebuffer& fb, const menu::FrameGeometry& g, const vornakel::UnitDef& unit,
                    std::int32_t x, std::int32_t y, std::int32_t d, CellState state, const HotkeyDrawSwitches& sw) {
    // The black square comes first because the classic sprite skips its zero pixels, and because
    // the cell stays black when there is neither an icon nor a sprite.
    fb.rect(x, y, d, d, 0);
    // The offsets are part of the key because they change the sampled pixels: without them, a
    // changed offset would go on showing the copy made with the old one.
    const std::string key =
        fmt::format("{} {} {}", icon_cache_key(unit.icon, d, d), sw.unit_offset_x, sw.unit_offset_y);
    if (const vornakel::DdsImage* icon = drawn_icon(app, key, unit.icon, d, [&](const vornakel::DdsImage& image, Framebuffer& out) {
            // Drawn at (0, 0) into a side-sized frame of its own, so the cached copy does not
            // depend on where the cell lies or how much of it is clipped.
            sample_icon(out, image, 0, 0, d, sw.unit_offset_x, sw.unit_offset_y);
        })) {
        copy_block(fb, *icon, x, y);
    } else if (app.console_art && app.console_art->wirefram) {
        const vornakel::Palette& pal = app.console_art->unit_pal;
        draw_classic_frame(fb, *app.console_art->wirefram, unit.id, x, y, d, [&](std::uint8_t i) {
            const std::uint32_t c = pal[i];
            // Averages the channels to grey and holds it within 40 to 235, so that dark parts
            // still show on black. Pure red, 0xFF0000, gives 85 and so 0x555555; a black palette
            // entry gives 40 and so 0x282828.
            const std::uint32_t grey = std::clamp<std::uint32_t>(((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3, 40, 235);
            return grey * 0x010101u;
        });
    }
    // The bevel follows the icon because copy_block overwrites the whole square. The selection or
    // hover outlines come later still and cover the bevel.
    fb.rect(x, y, d, 1, 0x2A2A2A);
    fb.rect(x, y, 1, d, 0x303030);
    fb.rect(vornakel::saturate_i32(std::int64_t{x} + d - 1), y, 1, d, 0x1D1D1D);
    fb.rect(x, vornakel::saturate_i32(std::int64_t{y} + d - 1), d, 1, 0x2A2A2A);
    const std::int32_t line = px(g, 3);
    // Selection wins over hover, so pointing at the selected cell does not change its colour.
    if (state.selected)
        nested_outlines(fb, x, y, d, line, LIT);
    else if (state.hovered)
        nested_outlines(fb, x, y, d, line, GREEN);
    if (!state.unbound)
        return;
    // The badge is measured in multiples of one rounded unit, which keeps its parts aligned at any
    // scale. The darkened square runs from 4u to 34u across and 3u to 33u down, so its centre is
    // (19u, 18u), where the disc goes. The square must be dimmed before the disc is drawn, or the
    // disc would be dimmed too.
    const std::int32_t u = px(g, 1);
    const auto at = [](std::int32_t base, std::int64_t off) { return vornakel::saturate_i32(std::int64_t{base} + off); };
    scale_channels(fb, at(x, 4 * std::int64_t{u}), at(y, 3 * std::int64_t{u}), 30 * u, 30 * u, 2, 5);
    badge_disc(fb, at(x, 19 * std::int64_t{u}), at(y, 18 * std::int64_t{u}), 12 * u);
    if (UiFont* regular = slot(app.fonts, 0)) {
        const TextStyle s{19.0f * g.ref_scale, 0x000000};
        text_at(*regular, fb, at(x, px(g, 13)), baseline(at(y, px(g, 10)), s.size), "?", s);
    }
}

}  // namespace

namespace hotkey_draw {

// Multiplies before dividing, as num / den alone would be 0 in whole numbers. With 2 and 5 a
// channel of 255 becomes 102. num must not exceed den, or a bright channel would spill into its
// neighbour. Negative sizes count as empty, and the top byte of each pixel is cleared.
void scale_channels(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t num,
                    std::uint32_t den) {
    map_rect_pixels(fb, x, y, std::max(w, 0), std::max(h, 0), [num, den](std::uint32_t c) {
        return ((c >> 16 & 0xFF) * num / den) << 16 | ((c >> 8 & 0xFF) * num / den) << 8 | (c & 0xFF) * num / den;
    });
}

void copy_block(Framebuffer& fb, const vornakel::DdsImage& src, std::int32_t x, std::int32_t y) {
    // Clips the columns once for all rows. A 96-wide block at x = -5 gives x0 = 0 and x1 = 91, and
    // each row is then read from its sixth pixel. The early return keeps a block wholly off to one
    // side from giving a negative length. src must hold width * height pixels.
    const std::int64_t x0 = std::max<std::int64_t>(x, 0), x1 = std::min<std::int64_t>(std::int64_t{x} + src.width, fb.width);
    if (x0 >= x1)
        return;
    for (std::uint32_t j = 0; j < src.height; ++j) {
        const std::int64_t row = std::int64_t{y} + j;
        if (row < 0 || row >= fb.height)
            continue;
        const std::uint32_t* from = src.pixels.data() + std::size_t{j} * src.width + static_cast<std::size_t>(x0 - x);
        std::copy(from, from + (x1 - x0), fb.pixels.data() + static_cast<std::size_t>(row) * fb.width + static_cast<std::size_t>(x0));
    }
}

void nested_outlines(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t n,
                     std::uint32_t colour) {
    // The second condition stops before an outline would have no size left: for size 5 the
    // outlines are 5, 3 and 1 wide, however large n is. An n of zero or less draws nothing.
    for (std::int32_t i = 0; i < n && 2 * std::int64_t{i} < size; ++i)
        fb.rect_outline(vornakel::saturate_i32(std::int64_t{x} + i), vornakel::saturate_i32(std::int64_t{y} + i), size - 2 * i,
                        size - 2 * i, colour);
}

}  // namespace hotkey_draw

void App::draw_hotkeys(Framebuffer& fb, menu::HotkeyRace race) {
    note_call(fmt::format("draw_hotkeys {}", menu::name_of(race)));
    // Both lists must be emptied on each frame, or cells of a race or unit no longer shown would
    // still take clicks. With no unit to show, the card list stays empty.
    hotkey_units.clear();
    hotkey_cards.clear();
    draw_menu_backdrop_plain(fb);
    const HotkeyDrawSwitches sw = HotkeyDrawSwitches::from_env();
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    const float k = g.ref_scale;
    // A reference shot draws the editor under another screen: its first tab then.
    const auto r = static_cast<std::size_t>(
        std::holds_alternative<menu::Hotkeys>(menu_screen) && race <= menu::HotkeyRace::Vare ? race : menu::HotkeyRace::Veveda);
    // Units that would get the "?" badge; the editor's entry, rebinding, restore and cancel keep
    // this list up to date.
    const std::vector<std::uint16_t> unbound = unbound_units;
    const std::int32_t line = px(g, 3), inset = px(g, 6);
    UiFont* regular = slot(fonts, 0);
    UiFont* title_face = extended_or_regular(fonts);

    // Panel.
    const std::int32_t panel_x = g.ref_x(354), panel_w = px(g, 1849);
    {
        const std::int32_t y = g.ref_y(117), h = px(g, 1140);
        const float radius = static_cast<float>(px(g, 12));
        // Two borders, 3 thick, start at insets 0 and 6, so at scale 1 a dark gap of 3 separates
        // them.
        ui::rounded_fill_alpha(fb, panel_x, y, panel_w, h, radius, 230);
        ui::rounded_band(fb, panel_x, y, panel_w, h, 0, radius, line, RIM);
        ui::rounded_band(fb, panel_x, y, panel_w, h, inset, radius, line, RING);
    }

    // A tab head joined to the panel below it; `extend` lengthens the dark fill and outer border,
    // `inner_extend` the inner border.
    const auto tab = [&](ui::Rect t, std::int32_t radius, std::int32_t extend, std::int32_t inner_extend) {
        ui::top_rounded_fill(fb, t.x, t.y, t.w, t.h + extend, static_cast<float>(radius));
        ui::tab_border_rounded(fb, t, line, radius, extend, RIM);
        ui::tab_border_rounded(fb, {t.x + inset, t.y + inset, t.w - 2 * inset, t.h}, line, std::max(radius - inset, 1),
                               inner_extend, RING);
    };

    // Title tab.
    {
        // Rows 42 to 117 end just where the panel starts. The fill runs 12 further, over the
        // panel's top borders, so the tab seems to open into the panel. For this to work the tabs
        // must be painted after the panel.
        const ui::Rect t{g.ref_x(354), g.ref_y(42), px(g, 424), px(g, 75)};
        tab(t, px(g, 12), px(g, 12), px(g, 3));
        if (title_face) {
            const std::string text = web_text("hotkeyPane_title", "Hotkeys");
            const TextStyle s{42.0f * k, BRIGHT, 1.02f, 0.3f};
            text_at(*title_face, fb, centred_on(*title_face, t.x + t.w / 2, text, s), baseline(g.ref_y(83), s.size, s.scale),
                    text, s);
        }
    }

    // Race tabs.
    for (std::size_t i = 0; i < HOTKEY_TABS.size(); ++i) {
        const ui::Rect t{g.ref_x(HOTKEY_TABS[i].x), g.ref_y(HOTKEY_TABS[i].y), px(g, HOTKEY_TABS[i].w), px(g, HOTKEY_TABS[i].h)};
        const bool selected = i == r;
        const std::int32_t radius = px(g, 9);
        // Only the selected tab runs on into the panel. The inner border's rectangle starts
        // `inset` lower at the same height, so it would end `inset` below the tab; -3 - inset
        // makes an unselected tab's inner border end 3 pixels above its bottom instead.
        tab(t, radius, selected ? px(g, 9) : 0, selected ? 0 : -3 - inset);
        if (title_face) {
            // hotkey_race_tab is the tab under the pointer as the input code last left it. When
            // there is none it holds NO_PICK8, which matches no index.
            const bool lit = selected || hotkey_race_tab == i;
            const TextStyle s{27.0f * k, lit ? LIT : GREEN};
            text_at(*title_face, fb, centred_on(*title_face, t.x + t.w / 2, RACE_WORDS[i], s), baseline(g.ref_y(71), s.size),
                    RACE_WORDS[i], s);
        }
    }

    // Headings and group labels.
    if (title_face) {
        const TextStyle s{33.0f * k, BRIGHT, 1.04f};
        text_at(*title_face, fb, g.ref_x(423), baseline(g.ref_y(187), s.size, s.scale),
                web_text("glue_hotkeysPanel_units_label", "Units"), s);
        text_at(*title_face, fb, g.ref_x(423), baseline(g.ref_y(661), s.size, s.scale),
                web_text("glue_hotkeysPanel_buildings_label", "Buildings"), s);
    }
    for (const GroupLabel& l : GROUP_LABELS) {
        const std::string text = web_text(l.key, l.fallback);
        // The headings above are left out when no font is loaded, but these labels fall back to
        // bitmap text.
        if (regular) {
            const TextStyle s{27.0f * k, LABEL};
            text_at(*regular, fb, g.ref_x(l.x), baseline(g.ref_y(l.y), s.size), text, s);
        } else {
            fb.text(g.ref_x(l.x), g.ref_y(l.y), text, LABEL, bitmap_scale(g, 18));
        }
    }

    // Unit grids.
    const vornakel::HotkeyData& data = hotkey_panel();
    // The pitch exceeds the cell by 9 reference units, which leaves the gap between neighbours.
    const std::int32_t pitch = px(g, 105), cell = px(g, 96);
    if (const auto units = data.units.find(std::string(RACE_KEYS[r])); units != data.units.end()) {
        for (const Group& group : GROUPS) {
            // Counts the units of this kind only, so units of other kinds leave no holes in the
            // grid. Three cells make a row: the fifth unit has n = 4, so it goes to column 1, row
            // 1, one pitch right of and one below the group's corner.
            std::int64_t n = 0;
            for (const vornakel::UnitDef& u : units->second) {
                if (u.kind != group.kind)
                    continue;
                const std::int32_t x = vornakel::saturate_i32(std::int64_t{g.ref_x(group.left)} + n % 3 * pitch);
                const std::int32_t y = vornakel::saturate_i32(std::int64_t{g.ref_y(group.top)} + n / 3 * pitch);
                ++n;
                const CellState state{hotkey_selected_unit == u.id, hotkey_hover_unit == u.id,
                                      std::find(unbound.begin(), unbound.end(), u.id) != unbound.end()};
                draw_unit_cell(*this, fb, g, u, x, y, cell, state, sw);
                // Records the same box that was just painted, so what is clicked next frame is
                // what was seen.
                hotkey_units.push_back({u.id, x, y, cell, cell});
            }
        }
    }

    // Divider.
    fb.rect(g.ref_x(1113), g.ref_y(126), line, px(g, 1122), DIVIDER);

    // The shown unit: the editor's choice, else the first unit of the game's selection.
    std::optional<std::uint16_t> shown = hotkey_selected_unit;
    if (!shown)
        if (const std::vector<const vornakel::sim::SimUnit*> chosen = selected_units(); !chosen.empty())
            shown = chosen.front()->unit_type;
    if (!shown) {
        const std::string text =
            web_text("glue_hotkeysPanel_unitSelection_instructions", "Click on a unit to view its commands");
        if (regular) {
            const TextStyle s{27.0f * k, LABEL};
            text_at(*regular, fb, centred_on(*regular, g.ref_x(1653), text, s), baseline(g.ref_y(440), s.size), text, s);
        } else {
            fb.text_centered(g.ref_x(1653), g.ref_y(440), text, LABEL, bitmap_scale(g, 24));
        }
    } else {
        if (title_face) {
            const std::string prefix = web_text("glue_hotkeysPanel_selected_prefix", "Selected:");
            const TextStyle s{33.0f * k, 0xDDDDDD, 1.1f, 0.0f, 0.9f};
            const float base = baseline(g.ref_y(187), s.size, s.scale);
            text_at(*title_face, fb, g.ref_x(1163), base, prefix, s);
            const std::string* name = game_data ? game_data->strings.get(*shown) : nullptr;
            // Without game data or a name for the unit, the line carries only the race word.
            const std::string full = hotkey_unit_line(RACE_WORDS[r], name ? std::string_view(*name) : std::string_view());
            // The name starts after the measured prefix plus a gap of 15, so it moves with the
            // length of the translated prefix.
            const std::int64_t x = std::int64_t{g.ref_x(1163)} + title_face->measure_scaled(prefix, s.size, s.spacing) + px(g, 15);
            TextStyle n = s;
            n.colour = 0xF5F5F5;
            text_at(*title_face, fb, vornakel::saturate_i32(x), base, full, n);
        }
        // Stands outside the font check, so the cards are drawn even when no title font is loaded.
        draw_hotkey_cards(fb, *shown, sw);
    }

    // Bottom buttons.
    for (const BottomButton& b : BUTTONS) {
        // The box is the one the input code tests for a press on this button.
        const std::int32_t x = g.ref_x(b.box.x), y = g.ref_y(b.box.y), w = px(g, b.box.w), h = px(g, b.box.h);
        const float outer = static_cast<float>(px(g, 15)), plate_r = static_cast<float>(px(g, 9));
        ui::rounded_fill_alpha(fb, x, y, w, h, outer, 205);
        ui::rounded_band(fb, x, y, w, h, 0, outer, px(g, 4), RIM);
        const std::int32_t plate_x = x + px(g, 9), plate_y = y + px(g, 9), plate_w = px(g, b.plate_w), plate_h = px(g, 66);
        ui::rounded_fill_alpha(fb, plate_x, plate_y, plate_w, plate_h, plate_r, 205);
        ui::rounded_band(fb, plate_x, plate_y, plate_w, plate_h, 0, plate_r, line, RING);
        const std::string label = web_text(b.key, b.fallback);
        if (title_face) {
            const TextStyle s{30.0f * k, GREEN, 1.1f};
            text_at(*title_face, fb, centred_on(*title_face, plate_x + plate_w / 2, label, s),
                    baseline(plate_y + px(g, 21), s.size, s.scale), label, s);
        } else {
            fb.text_centered(plate_x + plate_w / 2, plate_y + px(g, 18), label, GREEN, bitmap_scale(g, 30));
        }
    }

    // Restore prompt.
    if (hotkey_restore_prompt) {
        ui::fill_alpha_rect(fb, panel_x, g.ref_y(42), panel_w, px(g, 1398), 153);
        draw_confirm_dialog(fb, web_text("glue_hotkeysPanel_restoreDefaultsQuestion", "Restore defaults?"),
                            {735, 486, 1087, 468}, false);
    }

    // Status line (a failed save says why), in the strip between Restore and Save.
    if (!status_text.empty() && now() < status_until)
        fb.text_centered(g.ref_x(1098), g.ref_y(1330), status_text, STATUS, bitmap_scale(g, 16));
}

}  // namespace qm_view
