// The options screen's widget painters and its background plate, in the look of the game's web UI,
// and the tables its pop-up layers draw from. Every painter draws straight into the frame from its
// arguments and keeps no state; `k` is the front end's one reference scale (pixels per reference
// unit, the same on both axes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "menu.hpp"
#include "profile.hpp"
#include "render.hpp"
#include "text.hpp"
#include "ui.hpp"

namespace qm_view {

// Widget colours, enabled and disabled.
inline constexpr std::uint32_t OPT_RING = 0x6C0000, OPT_RING_OFF = 0x404040;
inline constexpr std::uint32_t OPT_DISK = 0x141834, OPT_DISK_OFF = 0x0D0D0D;
inline constexpr std::uint32_t OPT_MARK = 0xFCFC4C, OPT_MARK_OFF = 0x808080;
inline constexpr std::uint32_t OPT_LABEL = 0xA2B1F5, OPT_LABEL_OFF = 0x808080;
inline constexpr std::uint32_t OPT_DROP_TEXT = 0x4CC428;
inline constexpr std::uint32_t OPT_SELECTED = 0xB4FC74;
inline constexpr std::uint32_t OPT_WHITE = 0xFFFFFF;
inline constexpr std::uint32_t OPT_INFO_GLYPH = 0x0A0505;
inline constexpr std::uint32_t OPT_RIM = 0x331F1F;

// A web-UI text size after the size tier rule: the drawn size and the baseline's offset below the
// given top, both in pixels.
struct TierSize {
    float size = 0;
    float baseline = 0;
};
// `requested` in pixels at reference scale k.
TierSize size_tier(float requested, float k);

// One line on the web-UI text path (letter spacing 0.00125 x size), first glyph in `first`, the
// rest in `rest`; without a font the built-in bitmap font at scale max(round(size / 8), 1), its
// top 0.67 x size above the baseline, in `first`.
void opt_text(vornakel::Framebuffer& fb, vornakel::text::UiFont* font, std::string_view text, float x, float baseline,
              float size, std::uint32_t first, std::uint32_t rest);
// The width of such a line; 0 without a font.
float opt_text_width(const vornakel::text::UiFont* font, std::string_view text, float size);

struct CheckboxLook {
    bool checked = false;
    bool enabled = true;
    bool info = false;         // an info disk after the label (only with a font)
    bool white_label = false;  // the label stays white, enabled or not
};
// (x, y) is the box's top-left in pixels, size its side.
void opt_checkbox(vornakel::Framebuffer& fb, vornakel::text::UiFont* font, std::int32_t x, std::int32_t y,
                  std::int32_t size, std::string_view label, CheckboxLook look);

// s: the radio's scale (the reference scale).
void opt_radio(vornakel::Framebuffer& fb, vornakel::text::UiFont* font, std::int32_t x, std::int32_t y,
               std::int32_t size, bool selected, float s, std::string_view label);

// A drop-down box from (x, y) of `width` pixels at scale f; only an enabled one has its arrow.
void opt_dropdown(vornakel::Framebuffer& fb, vornakel::text::UiFont* font, std::int32_t x, std::int32_t width,
                  std::string_view text, std::int32_t y, float f, bool enabled);

// Ring, disk, dot and text colours of a slider.
using SliderColours = std::array<std::uint32_t, 4>;
inline constexpr SliderColours SLIDER_NORMAL = {OPT_RING, OPT_DISK, OPT_MARK, OPT_LABEL};
inline constexpr SliderColours SLIDER_DISABLED = {OPT_RING_OFF, OPT_DISK_OFF, OPT_MARK_OFF, OPT_LABEL_OFF};

struct SliderLook {
    float x0 = 0, x1 = 0;  // the track's ends, pixels
    float y = 0;           // the track's line
    float value = 0;       // 0..1, clamped
    float f = 1;           // shape scale
    float g = 20;          // requested size of the end texts
    float text_y = 0;      // top of the end texts
    std::uint32_t ticks = 7;
    SliderColours colours = SLIDER_NORMAL;
};
// The tick the knob sits on: round(clamp(value, 0, 1) x (ticks - 1)).
std::uint32_t slider_knob_tick(float value, std::uint32_t ticks);
// The centre x of tick j.
float slider_tick_x(const SliderLook& look, std::uint32_t j);
void opt_slider_look(vornakel::Framebuffer& fb, vornakel::text::UiFont* font, const SliderLook& look,
                     std::string_view left, std::string_view right, float k);

// Ends at right_x (the font's measured width); without a font it starts there. Size by the tier
// rule for g, baseline below the top y.
void opt_text_right(vornakel::Framebuffer& fb, vornakel::text::UiFont* font, float right_x, float y,
                    std::string_view text, float g, std::uint32_t colour, float k);

// The info disk of a section label, centred at (cx, cy) pixels; nothing without a font.
void opt_info_disk(vornakel::Framebuffer& fb, vornakel::text::UiFont* font, float cx, float cy, float k,
                   std::uint32_t colour);

// The APM field from its rectangle in pixels, at scale s.
void opt_apm_field(vornakel::Framebuffer& fb, vornakel::text::UiFont* font, std::int32_t x0, std::int32_t y0,
                   std::int32_t x1, std::int32_t y1, float s, std::string_view text);

// A panel button (Restore to Default, Ok) from its outer and inner rectangles in pixels; the label
// needs the extended face.
void opt_button(vornakel::Framebuffer& fb, vornakel::text::UiFont* font, vornakel::ui::Rect outer,
                vornakel::ui::Rect inner, float k, std::string_view label);

// The reference tops of the five tabs.
inline constexpr std::array<float, 5> OPTIONS_TAB_TOPS = {345, 438, 531, 624, 717};

// The background plate in reference units through `map` (content x, k, k).
void draw_options_plate(vornakel::Framebuffer& fb, vornakel::ui::LayoutMap map, const std::array<float, 5>& tab_tops,
                        std::uint8_t tab);

// A rectangle in reference units: left, top, width, height.
struct RefBox {
    float x = 0, y = 0, w = 0, h = 0;
};
// Whether a reference rectangle holds a framebuffer pixel: its edges placed in the content box
// by truncation, the right and bottom ends excluded.
bool ref_hit(const vornakel::menu::FrameGeometry& g, RefBox r, std::pair<std::int32_t, std::int32_t> p);

// The display-mode list and the language list: text key and English (or native) fallback.
struct OptionsRow {
    std::string_view key;
    std::string_view fallback;
};
inline constexpr std::array<OptionsRow, 3> DISPLAY_MODE_ROWS = {{
    {"glue_optionsPanel_video_label_windowMode_windowed", "Windowed"},
    {"glue_optionsPanel_video_label_windowMode_windowedFullscreen", "Windowed (Fullscreen)"},
    {"glue_optionsPanel_video_label_windowMode_fullscreen", "Fullscreen"},
}};
// Locale codes as the string keys spell them, in LOCALE_ORDER's order, with native names.
inline constexpr std::array<OptionsRow, 13> LANGUAGE_ROWS = {{
    {"enUS", "English"},
    {"frFR", "Fran\xc3\xa7" "ais"},
    {"itIT", "Italiano"},
    {"deDE", "Deutsch"},
    {"esES", "Espa\xc3\xb1ol - Espa\xc3\xb1" "a"},
    {"esMX", "Espa\xc3\xb1ol - Latino"},
    {"ptBR", "Portugu\xc3\xaas"},
    {"zhCN", "\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87"},
    {"zhTW", "\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87"},
    {"koKR", "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4"},
    {"jaJP", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
    {"plPL", "Polski"},
    {"ruRU", "\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9"},
}};

// The boxes of the open lists, reference units.
struct ListLayout {
    float x = 0, top = 0, row_height = 0;
    std::size_t rows = 0;
};
inline constexpr ListLayout DISPLAY_MODE_LIST = {900, 418.5f, 45, 3};
inline constexpr ListLayout LANGUAGE_LIST = {1456, 494.17f, 43, 13};
inline constexpr float LIST_WIDTH = 516;

// The fallback faces of the language list, tried in order.
inline const std::vector<std::filesystem::path> CJK_FONT_FILES = {
    "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/noto-cjk/NotoSansCJK-Medium.ttc",
    "/usr/share/fonts/wenquanyi/wqy-zenhei/wqy-zenhei.ttc",
};

// A hover tooltip: its tab, hover area [x0, x1) x [y0, y1), text, and box anchor and width.
struct OptionsTooltip {
    std::uint8_t tab = 0;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    std::string_view key;
    std::string_view fallback;
    float anchor_x = 0, anchor_y = 0;
    float width = 0;
};
inline constexpr std::array<OptionsTooltip, 4> OPTIONS_TOOLTIPS = {{
    {0, 1456, 2020, 338, 373, "glue_optionsPanel_speed_tooltip_mouseSensitivity",
     "Use the operating system mouse speed.", 1460, 260, 482},
    {0, 1456, 2020, 494, 529, "glue_optionsPanel_speed_tooltip_mouseScaling",
     "Scale input to the original screen resolution.", 1460, 482, 482},
    {0, 1456, 2020, 602, 637, "optionsPanel_speed_mouseConfine_tooltip",
     "Keep the cursor inside the window. Alt+F1 toggles this in windowed mode.", 1460, 482, 482},
    {2, 900, 1420, 340, 372, "glue_optionsPanel_video_tooltip_gamma", "Gamma can only be adjusted in fullscreen mode.",
     960, 482, 900},
}};
// The first tooltip of `tab` whose area holds the reference point; none elsewhere.
const OptionsTooltip* tooltip_at(std::uint8_t tab, float xr, float yr);
// The tooltip's box for `lines` lines: above the anchor line, kept inside the reference width.
RefBox tooltip_box(const OptionsTooltip& tip, std::size_t lines);
// Lines of at most max_width pixels at `size` (5 pixels a byte without a font), split at white
// space; a word too long stays alone on its line.
std::vector<std::string> wrap_tooltip(const vornakel::text::UiFont* font, std::string_view text, float size,
                                      float max_width);

// Writes the defaults of one options tab (0 Speed .. 4 Network; any other value is Speed) and no
// other field.
void restore_option_defaults(vornakel::profile::GameOptions& options, std::uint8_t tab);
// A typed APM threshold: a decimal number with optional sign, fraction and exponent, or inf,
// infinity or nan in any case; no blanks. Nothing for any other text.
std::optional<float> parse_apm_text(std::string_view text);
// The words of a text split at white space (space, tab, line feed, vertical tab, form feed, return).
std::vector<std::string_view> blank_words(std::string_view text);
// A threshold as the APM field shows it: the shortest decimal that reads back the same (60 for 60.0).
std::string shortest_decimal(float value);

}  // namespace qm_view
