// The collections screen: its chrome and list over the dimmed main menu, and the thumbnails the
// decoder scales from the installation's web-UI pictures.
#include "collections.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "hud_icons.hpp"
#include "ui.hpp"
#include "video.hpp"

namespace qm_view {

namespace ui = vornakel::ui;
using vornakel::round_i32;

namespace {

// Colours are 0xRRGGBB, the layout blit_rows leaves after masking off the alpha byte.
constexpr std::uint32_t PANEL_BORDER = 0x331F1F, FRAME_RED = 0x6C0000, SEPARATOR = 0x474747, GREY_EDGE = 0x4A4747,
                        SELECTION = 0x9CB3FA, GREEN = 0x4CC428, HEADING = 0xCCCCCC, WHITE = 0xFFFFFF,
                        BUTTON_BORDER = 0x454545, DISABLED = 0x808080, OK_LABEL = 0xB4FC74, TAB_MARKER = 0xB1B10D,
                        SCROLL_THUMB = 0xD60E00, ARROWS = 0xFA0000;

// Reference units: heading, count and separator rows before scrolling; the scene-unit fits.
struct Section {
    // `key` and `fallback` go to web_text for the heading; `count` replaces {numAvailable} in the
    // text beside it.
    std::string_view key, fallback, count;
    // The y values are reference units and are divided by 3 for text, so heading_y 216 becomes 72.
    // count_x and the fits are already in the text's own units, while separator_y is scaled
    // directly to pixels.
    float heading_y, heading_fit, count_y, count_x, count_fit, separator_y;
};
constexpr std::array<Section, 3> SECTIONS = {{
    {"profile_console_skins", "Console Skins", "3", 216, 50.667f, 214, 382.333f, 30.667f, 247},
    {"profile_unit_skins", "Unit & Structure Skins", "2", 537, 82.667f, 535, 382.5f, 30.333f, 568},
    {"profile_collection_announcers_title", "Announcers", "6", 858, 44, 856, 382.333f, 30.667f, 889},
}};

// The largest decoder output a thumbnail may ask for.
constexpr std::uint64_t THUMB_MAX_BYTES = std::uint64_t{1} << 30;

// Positions are added up in 64 bits and brought back here, so an extreme value sticks to the limit
// and does not wrap.
std::int32_t sat(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// `n` outlines, each one pixel further in.
void nested_outlines(vornakel::Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                     std::int32_t n, std::uint32_t colour) {
    // Each step moves in by one and shrinks both sides by two: three outlines of a 100 by 50 box
    // end with one of 96 by 46, two pixels in.
    for (std::int32_t i = 0; i < n; ++i)
        fb.rect_outline(sat(std::int64_t{x} + i), sat(std::int64_t{y} + i), sat(std::int64_t{w} - 2 * i),
                        sat(std::int64_t{h} - 2 * i), colour);
}

// A rectangle outline `t` thick as four strips; the left one may have its own colour.
void strip_frame(vornakel::Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                 std::int32_t t, std::uint32_t colour, std::uint32_t left) {
    // The left strip comes after the top and bottom ones, so its colour also covers the two left
    // corners.
    fb.rect(x, y, w, t, colour);
    fb.rect(x, sat(std::int64_t{y} + h - t), w, t, colour);
    fb.rect(x, y, t, h, left);
    fb.rect(sat(std::int64_t{x} + w - t), y, t, h, colour);
}

// Copies picture rows [r0, r1) and columns [0, cols) to (x, y) onward, clipped to the frame.
void blit_rows(vornakel::Framebuffer& fb, const vornakel::DdsImage& pic, std::int64_t x, std::int64_t y,
               std::int64_t cols, std::int64_t r0, std::int64_t r1) {
    // Row r is drawn at y + r even when r0 is above 0, so leading rows are skipped and the picture
    // does not move up. With y 100 and r0 80 the first row drawn lands at 180.
    cols = std::min<std::int64_t>(cols, pic.width);
    r1 = std::min<std::int64_t>(r1, pic.height);
    // A negative x starts at the first column inside the frame; x -5 starts at column 5. Together
    // with the row limits below, this keeps both sums in the pixel index from going negative
    // before they are cast to an unsigned type.
    const std::int64_t c_lo = std::max<std::int64_t>(0, -x);
    const std::int64_t c_hi = std::min<std::int64_t>(cols, std::int64_t{fb.width} - x);
    for (std::int64_t r = std::max<std::int64_t>({r0, 0, -y}); r < r1 && y + r < std::int64_t{fb.height}; ++r)
        for (std::int64_t c = c_lo; c < c_hi; ++c)
            fb.pixels[static_cast<std::size_t>(y + r) * fb.width + static_cast<std::size_t>(x + c)] =
                pic.pixels[static_cast<std::size_t>(r) * pic.width + static_cast<std::size_t>(c)] & 0xFFFFFF;
}

}  // namespace

// An item counts as equipped when the option it belongs to holds its value. An index past the
// table gives false.
bool collection_equipped(const vornakel::profile::GameOptions& options, std::size_t item) {
    if (item >= COLLECTION_TABLE.size())
        return false;
    const CollectionItem& it = COLLECTION_TABLE[item];
    switch (it.option) {
    case CollectionOption::ConsoleSkin: return options.game_console_skin == it.value;
    case CollectionOption::UnitSkin: return options.game_unit_skin == it.value;
    case CollectionOption::Announcer: return options.game_announcer == it.value;
    }
    return false;
}

// Keeps the extension of the source so the scratch file has the same type: "a.b.jpg" gives
// "still.jpg", and a name without a dot gives "still.png".
std::string thumb_scratch_name(std::string_view file) {
    const std::size_t dot = file.rfind('.');
    return fmt::format("still.{}", dot == std::string_view::npos ? std::string_view("png") : file.substr(dot + 1));
}

// Asks for one frame, scaled to w by h, as packed 24-bit RGB without a header on standard output.
// thumb_from_run depends on exactly this layout, so the two must change together.
std::vector<std::string> thumb_args(const std::filesystem::path& input, std::uint32_t w, std::uint32_t h) {
    return {"-v", "error", "-i", vornakel::video::path_argument(input), "-frames:v", "1",
            "-vf", fmt::format("scale={}:{}", w, h), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"};
}

// Expects three bytes per pixel, so 347 by 239 needs 82933 * 3 = 248799 bytes. Missing or short
// output gives no picture; bytes beyond that are ignored.
std::optional<vornakel::DdsImage> thumb_from_run(const std::optional<vornakel::Bytes>& output, std::uint32_t w,
                                                 std::uint32_t h) {
    const std::uint64_t need = std::uint64_t{w} * h * 3;
    if (!output || output->size() < need)
        return std::nullopt;
    vornakel::DdsImage pic;
    pic.width = w;
    pic.height = h;
    pic.pixels.resize(static_cast<std::size_t>(need / 3));
    const std::uint8_t* b = output->data();
    // Packs red, green and blue from the top down under a full alpha byte.
    for (std::size_t i = 0; i < pic.pixels.size(); ++i, b += 3)
        pic.pixels[i] = 0xFF000000u | std::uint32_t{b[0]} << 16 | std::uint32_t{b[1]} << 8 | b[2];
    return pic;
}

// The cache key joins the file and the size, so a new window size makes new pictures. Failures are
// cached as well: without that, each redraw would start the decoder again for a picture that
// cannot be made. The price is that a failed one is not retried while its entry stays.
std::optional<vornakel::DdsImage> App::thumb(std::string_view file, std::int32_t w, std::int32_t h) {
    // Sizes below 1 are raised to 1, so the decoder is not asked for an empty picture.
    const auto W = static_cast<std::uint32_t>(std::max(w, 1)), H = static_cast<std::uint32_t>(std::max(h, 1));
    std::string key = icon_cache_key(file, static_cast<std::int32_t>(W), static_cast<std::int32_t>(H));
    if (const auto it = thumbs.find(key); it != thumbs.end())
        return it->second;
    std::optional<vornakel::DdsImage> pic;
    // Worked out in 64 bits, where even the two largest sizes times 3 still fit, so the limit test
    // below sees the true figure.
    const std::uint64_t need = std::uint64_t{W} * H * 3;
    if ((retail || retail_files) && need <= THUMB_MAX_BYTES) {
        // `scratch` is in scope for the whole decoder run, so the input file's owner outlives the
        // reading of it.
        if (const auto bytes = read_retail(fmt::format("{}{}", THUMB_FOLDER, file)))
            if (const auto scratch = vornakel::video::ScratchInput::create(*bytes, thumb_scratch_name(file)))
                pic = thumb_from_run(vornakel::video::run_decoder(thumb_args(scratch->file(), W, H), need), W, H);
    }
    // The key is moved from here, so this has to be its last use.
    thumbs.emplace(std::move(key), pic);
    return pic;
}

// Draws from back to front, each part over the ones before it. Positions are given for a frame
// 1440 high and scaled by k, so a height of 720 halves them; x counts from the left edge of the
// menu box. collections_scroll shifts just the separators, headings, counts and items.
void App::draw_collections_chrome(vornakel::Framebuffer& fb) {
    note_call("draw_collections_chrome");
    const vornakel::menu::FrameGeometry g = vornakel::menu::frame_geometry(fb.width, fb.height);
    // A height of 0 counts as 1, so k stays above 0.
    const float k = static_cast<float>(std::max<std::uint32_t>(fb.height, 1)) / 1440.0f;
    const std::int64_t x0 = g.box_x;
    const float scroll = collections_scroll;
    // rx adds the box's left edge, and ry counts from the top of the frame. With k 0.5, rx(368) is
    // x0 + 184.
    const auto rx = [&](float x) { return sat(x0 + round_i32(x * k)); };
    const auto ry = [&](float y) { return round_i32(y * k); };
    // At least one pixel, so thin parts do not vanish in a small window.
    const auto len = [&](float l) { return std::max(round_i32(l * k), 1); };
    // Rounded down, unlike the other lengths: 3 pixels at height 1440, and 1 at 720, where 3 * k
    // is 1.5.
    const std::int32_t t = static_cast<std::int32_t>(std::floor(std::max(3 * k, 1.0f)));
    const std::int32_t border = std::max(round_i32(5 * k), 1);
    // Text coordinates are in units three times as large as the reference ones and are scaled by
    // g.scale, not by k.
    const auto text = [&](std::string_view s, bool centred, float x, float y, float fit, float size, std::uint32_t colour,
                          bool alternate) { draw_hd_text(fb, s, centred, g.origin_x, x, y, fit, size, g.scale, colour, alternate); };

    // 1. Outer panel.
    ui::rounded_fill_alpha(fb, rx(357), ry(71), len(1849), len(1137), 4 * k, 128);
    nested_outlines(fb, rx(357), ry(71), len(1849), len(1137), border, PANEL_BORDER);
    // 2. Separators.
    for (const Section& s : SECTIONS) {
        const std::int32_t y = round_i32((s.separator_y - scroll) * k);
        // The separators scroll with the list, and one outside the list frame is left out.
        if (y >= round_i32(80 * k) && y < round_i32(1192 * k))
            fb.rect(rx(401), y, len(1113), t, SEPARATOR);
    }
    // 3. Title.
    text(web_text("qml.profile.tab.heading.5", ui_text("gluMain-6", "Collections")), false, 27.333f, 40.333f, 58, 9,
         WHITE, true);
    // 4. Tab with its label and marker.
    ui::rounded_fill_alpha(fb, rx(1232), ry(115), len(300), len(44), 4 * k, 230);
    nested_outlines(fb, rx(1232), ry(115), len(300), len(44), t, FRAME_RED);
    text(web_text("profile_all_collections", "All Collections"), false, 307, 43, 45.333f, 8, GREEN, false);
    const std::int32_t cell = static_cast<std::int32_t>(std::floor(15 * k));
    // Eight rows that narrow towards the bottom form a triangle pointing down. At k 1 the first is
    // 15 wide and the last 15 / 8, rounded to 2; each is centred in the cell.
    for (std::int32_t r = 0; r < 8; ++r) {
        const std::int32_t w = std::max(round_i32((1 - static_cast<float>(r) / 8) * 15 * k), 1);
        fb.rect(sat(std::int64_t{rx(1499)} + (cell - w) / 2), sat(std::int64_t{ry(138)} + static_cast<std::int64_t>(std::floor(static_cast<float>(r) * k))), w, 1,
                TAB_MARKER);
    }
    // 5. Section headings and counts.
    const std::string available = web_text("profile_collections_available", "{numAvailable} Available");
    for (const Section& s : SECTIONS) {
        const float hy = s.heading_y - scroll;
        // A heading is drawn whole or left out, judged by its own y, and its count goes with it.
        if (!(180 * k <= hy * k && hy * k <= 1194 * k))
            continue;
        text(web_text(s.key, s.fallback), false, 27.333f, hy / 3, s.heading_fit, 9, HEADING, false);
        std::string count = available;
        // 14 is the length of "{numAvailable}". A text without the placeholder is shown unchanged.
        if (const std::size_t at = count.find("{numAvailable}"); at != std::string::npos)
            count.replace(at, 14, s.count);
        text(count, true, s.count_x, (s.count_y - scroll) / 3, s.count_fit, 7, GREEN, false);
    }
    // 6. Items inside the list window.
    const std::int32_t top = round_i32(180 * k), bottom = round_i32(1192 * k);
    const std::int32_t iw = len(353), ih = len(224);
    for (std::size_t i = 0; i < COLLECTION_TABLE.size(); ++i) {
        const CollectionItem& item = COLLECTION_TABLE[i];
        const std::int64_t bx = rx(item.x), by = round_i32((item.y - scroll) * k);
        // vh is the number of the item's rows that end above the window's bottom, and hr the
        // number hidden above its top. At k 1 an item at 100 with height 224 has vh 224 and hr 180
        // - 100 = 80, so rows 80 to 223 show. An item with vh not above hr is wholly outside, and
        // its thumbnail is not even requested.
        const std::int64_t vh = std::max<std::int64_t>(std::min<std::int64_t>(bottom - by, ih), 0);
        const std::int64_t hr = std::max<std::int64_t>(top - by, 0);
        if (vh <= hr)
            continue;
        // The picture starts t pixels inside the item's corner, so its hidden rows are counted
        // from by + t.
        if (const auto pic = thumb(item.file, len(347), len(239)))
            blit_rows(fb, *pic, bx + t, by + t, iw, std::max<std::int64_t>(top - (by + t), 0),
                      std::min<std::int64_t>(std::int64_t{pic->height} - t, vh));
        if (i == collections_sel) {
            // The outline is shortened to the visible part, not clipped, so it stays closed at the
            // window's edge. For the item at 100, oy is 180 and oh is 100 - 180 + 224 = 144.
            const std::int64_t oy = std::max<std::int64_t>(top, by);
            const std::int64_t oh = by - oy + vh;
            if (oh > 0)
                nested_outlines(fb, sat(bx), sat(oy), iw, sat(oh), t, SELECTION);
        }
        if (collection_equipped(live_options, i)) {
            const std::int32_t m = std::max(round_i32(9 * k), 3);
            const std::int64_t mx = bx + iw - len(22), my = by + round_i32(8 * k);
            // The mark is drawn when it fits the window completely; a partly visible one is left
            // out.
            if (my >= top && my + m <= bottom)
                fb.rect(sat(mx), sat(my), m, m, GREEN);
        }
    }
    // 7. List frame.
    strip_frame(fb, rx(368), ry(82), len(1224), len(1113), t, FRAME_RED, FRAME_RED);
    // 8. Detail frame, its left edge grey.
    strip_frame(fb, rx(1594), ry(82), len(601), len(1113), t, FRAME_RED, GREY_EDGE);
    // 9. Scroll bar look.
    const std::int32_t tx = rx(1538), ty = ry(241), tw = len(24), th = len(921);
    fb.rect(tx, ty, tw, th, 0);
    nested_outlines(fb, tx, ty, tw, th, t, FRAME_RED);
    nested_outlines(fb, tx, ty, tw, len(750), t, SCROLL_THUMB);
    const std::int32_t arrow_cell = len(22);
    // One loop draws both arrows, the upper growing and the lower shrinking by a tenth of 22 per
    // row. At k 1 the upper goes from 2 to 22 pixels wide and the lower from 22 to 2.
    for (std::int32_t i = 0; i < 10; ++i) {
        const std::int64_t step = static_cast<std::int64_t>(std::floor(static_cast<float>(i) * k));
        const std::int32_t up_w = std::max(round_i32(static_cast<float>(i + 1) * 22 * k / 10), 1);
        const std::int32_t down_w = std::max(round_i32(static_cast<float>(10 - i) * 22 * k / 10), 1);
        fb.rect(sat(std::int64_t{tx} + (arrow_cell - up_w) / 2), sat(ry(215) + step), up_w, 1, ARROWS);
        fb.rect(sat(std::int64_t{tx} + (arrow_cell - down_w) / 2), sat(ry(1166) + step), down_w, 1, ARROWS);
    }
    // 10. Detail panel of the selected item.
    const std::size_t d = static_cast<std::size_t>(std::min<std::uint64_t>(collections_sel, 10));
    // d stops at 10, so the table needs at least eleven entries. A selection beyond that still
    // shows item 10 here.
    const CollectionItem& item = COLLECTION_TABLE[d];
    // Items 0, 3 and 5 show the shared "Default" text, which goes through web_text, in place of
    // their table name.
    const std::string name = (d == 0 || d == 3 || d == 5)
                                 ? web_text("profile_collection_announcers_default_title", "Default")
                                 : std::string(item.name);
    if (const auto pic = thumb(item.file, len(349), len(237)))
        blit_rows(fb, *pic, rx(1719), ry(118), pic->width, 0, pic->height);
    text(name, false, 501.667f, 124.333f, 46.333f, 11, WHITE, true);
    fb.rect(rx(1688), ry(421), len(410), len(57), 0);
    nested_outlines(fb, rx(1688), ry(421), len(410), len(57), t, BUTTON_BORDER);
    // Tests collections_sel and not d, because d has been capped: a selection past 10 gets the
    // greyed label whatever item 10's state is. Otherwise the label tells whether the item is in
    // use.
    if (collections_sel > 10)
        text(web_text("qml.profile.btn.equip", "EQUIP"), false, 509.333f, 147, 30.333f, 8, DISABLED, true);
    else if (collection_equipped(live_options, d))
        text(web_text("qml.profile.btn.equipped", "EQUIPPED"), false, 509.333f, 147, 30.333f, 8, GREEN, true);
    else
        text(web_text("qml.profile.btn.equip", "EQUIP"), false, 509.333f, 147, 30.333f, 8, WHITE, true);
    // 11. Ok button.
    ui::rounded_fill_alpha(fb, rx(1828), ry(1236), len(378), len(84), 4 * k, 204);
    nested_outlines(fb, rx(1828), ry(1236), len(378), len(84), border, PANEL_BORDER);
    ui::rounded_fill_alpha(fb, rx(1837), ry(1245), len(360), len(66), 2 * k, 235);
    nested_outlines(fb, rx(1837), ry(1245), len(360), len(66), t, FRAME_RED);
    text(ui_text("gluCreat-2", "Ok"), false, 558.333f, 422, 15.667f, 10, OK_LABEL, true);
}

}  // namespace qm_view
