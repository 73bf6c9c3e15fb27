// The widgets and art of the multiplayer screens: the art set, combo boxes, OK/Cancel with their
// plates, the map preview, and the two kinds of text they use.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/utf8.hpp"
#include "pixel_rect.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
using vornakel::round_i32;

namespace {

// Screens are drawn in two unit systems, both taken from menu_geometry: reference units through
// ref_x, ref_y and ref_len, and menu units, three times as large, through MenuFrame. Dropdowns,
// mp_target_ref and OK/Cancel also append pixel rectangles to mp.hits, and a dropdown reads
// mp.hover to decide whether it lights up. The geometry must therefore already be that of the
// current frame when these methods run. Pictures come from a set loaded on first use, and a
// missing one is left out of the drawing.
constexpr std::size_t FIRST_UI_FONT = 0;

// x / 255 for x up to 255 x 255, without a division.
constexpr std::uint32_t div255(std::uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// The menu frame these screens draw in: 3k per unit from the box's left edge plus 320k, so that
// menu and reference positions agree ((x, y) is the reference point (3x + 320, 3y)).
struct MenuFrame {
    float s;
    std::int32_t origin;
    // The sum is made in double and then saturated, so an extreme origin ends at the int32 limit
    // instead of overflowing.
    std::int32_t x(float v) const { return vornakel::sat_i32_f64(static_cast<double>(origin) + round_i32(v * s)); }
    std::int32_t y(float v) const { return round_i32(v * s); }
};

// With ref_scale 0.5 and box_x 100, s is 1.5 and the origin 260. Menu x 10 then lands on pixel
// 275, the same place as reference x 350, which is 100 + 175.
MenuFrame menu_frame(const menu::FrameGeometry& g) {
    const float k = g.ref_scale;
    return {3.0f * k, vornakel::sat_i32_f64(static_cast<double>(g.box_x) + round_i32(320.0f * k))};
}

// Edges are computed in 64 bits so that x + w cannot wrap for positions near the int32 limits. A
// rectangle outside the buffer, or one with a negative size, leaves the loops empty. With x -3 and
// w 5, only columns 0 and 1 are written.
void fill_clipped(vornakel::Framebuffer& fb, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                  std::uint32_t colour) {
    const std::int64_t x0 = std::max<std::int64_t>(x, 0), x1 = std::min<std::int64_t>(x + w, fb.width);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0), y1 = std::min<std::int64_t>(y + h, fb.height);
    for (std::int64_t r = y0; r < y1; ++r)
        for (std::int64_t c = x0; c < x1; ++c)
            fb.pixels[static_cast<std::size_t>(r * fb.width + c)] = colour;
}

// mp_minimap picks from this table with the owner modulo 12, so the length and that number must
// change together.
constexpr std::array<std::uint32_t, 12> START_COLOURS = {0xFF2323, 0x0050FF, 0x00C8C8, 0xA03CDC, 0xFF8C00, 0x6E4628,
                                                         0xE6E6E6, 0xE6DC28, 0x28B446, 0xDC6EA0, 0x7878FF, 0xB4B478};

}  // namespace

// num is the share of brightness kept, out of 255, and must not exceed 255 or the products leave
// the range div255 handles. With 105 a full channel of 255 becomes 105. The top byte of the pixel
// comes out as 0.
void App::mp_darken(vornakel::Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                std::uint32_t num) {
    map_rect_pixels(fb, x, y, w, h, [num](std::uint32_t v) {
        return div255((v >> 16 & 0xFF) * num) << 16 | div255((v >> 8 & 0xFF) * num) << 8 | div255((v & 0xFF) * num);
    });
}

// Loads on the first call and returns a reference into the object mp.art owns, so the reference is
// good only while mp.art keeps that object. The set is stored even if pictures were missing, which
// means later calls do not try the files again.
const MpArt& App::mp_art() {
    if (!mp.art) {
        auto art = std::make_shared<MpArt>();
        // The pointers lead into the heap object, which stays in place when the shared pointer is
        // moved at the end.
        const std::pair<const char*, std::optional<vornakel::DdsImage>*> pictures[] = {
            {"glue/selconn/plistsml.dds", &art->list_small}, {"glue/selconn/pinfo.dds", &art->conn_info},
            {"glue/gamesel/plistlrg.dds", &art->list_large}, {"glue/gamesel/pjoin.dds", &art->games_join},
            {"glue/chatroom/plist.dds", &art->lobby_slots},  {"glue/chatroom/pchat.dds", &art->lobby_chat},
            {"glue/chatroom/pjoin.dds", &art->lobby_info},
        };
        for (const auto& [path, slot] : pictures)
            if (const auto bytes = read_retail(path))
                *slot = vornakel::dds::parse(*bytes);
        if (const auto bytes = read_retail("glue/create/icreate.dds.grp"))
            if (auto sheet = vornakel::DdsGrp::parse(*bytes))
                art->create_icons = std::move(sheet->frames);
        mp.art = std::move(art);
    }
    return *mp.art;
}

// Takes reference units and converts them with the same geometry as the drawing, so the press area
// lies over the picture.
void App::mp_target_ref(float x, float y, float w, float h, MpTarget kind, std::uint64_t index) {
    const menu::FrameGeometry& g = menu_geometry;
    mp.hits.push_back({g.ref_x(x), g.ref_y(y), g.ref_len(w), g.ref_len(h), kind, index});
}

// Position and size are in menu units, unlike mp_ui_text, which takes reference units.
void App::mp_label(vornakel::Framebuffer& fb, std::string_view text, float x, float y, float size,
                   std::uint32_t colour, bool alternate) {
    note_call(fmt::format("mp_label {:?} 0x{:06X}", text, colour));
    const MenuFrame m = menu_frame(menu_geometry);
    // Without a font the width is estimated at 8 units per character, so a four-letter word counts
    // as 32.
    float width = 8.0f * static_cast<float>(vornakel::utf8_count(text));
    if (vornakel::text::UiFont* font = label_font(alternate))
        width = static_cast<float>(font->measure_scaled(text, std::max(size * m.s, 7.0f), 0.0f)) / m.s;
    draw_hd_text(fb, text, false, m.origin, x, y, width, size, m.s, colour, alternate);
}

void App::mp_ui_text(vornakel::Framebuffer& fb, std::string_view text, float x, float y, float size,
                     std::uint32_t colour, MpAlign align, vornakel::text::UiFont* font) {
    // The record lets the screens' tests follow which texts were asked for in which colour.
    note_call(fmt::format("mp_ui_text {:?} 0x{:06X}", text, colour));
    if (!font)
        font = fonts[FIRST_UI_FONT] ? &*fonts[FIRST_UI_FONT] : nullptr;
    // The request has been noted by now, so it is on record even when no font is there to draw it.
    if (!font || text.empty())
        return;
    const menu::FrameGeometry& g = menu_geometry;
    const float px = std::max(size * g.ref_scale, 6.0f);
    std::int64_t left = g.ref_x(x);
    // x is the left edge, the middle or the right edge of the text, depending on align. A centred
    // text 101 px wide starts 50 px left of x, as the half is rounded down.
    if (align != MpAlign::Left) {
        const std::int32_t width = font->measure_scaled(text, px, 0.0f);
        left -= align == MpAlign::Centre ? width / 2 : width;
    }
    // y is the top of the text while the font draws from the baseline, placed 0.67 of the size
    // lower: at 30 px that is 20 px.
    const float baseline = static_cast<float>(std::int64_t{g.ref_y(y)} + round_i32(0.67f * px));
    font->draw_at_scaled_xy_phase(fb, static_cast<std::int32_t>(std::clamp<std::int64_t>(left, INT32_MIN, INT32_MAX)),
                                  0.0f, baseline, text, px, colour, 0.0f, 1.0f, 1.0f, false);
}

// edge and top are in menu units, and right_edge makes edge the picture's right side instead of
// its left.
void App::mp_panel(vornakel::Framebuffer& fb, const std::optional<vornakel::DdsImage>& image, float edge,
                   bool right_edge, float top) {
    if (!image)
        return;
    const MenuFrame m = menu_frame(menu_geometry);
    // Four picture pixels make one menu unit: a picture 400 wide at scale 1.5 is drawn 150 px
    // wide.
    const std::int32_t w = round_i32(static_cast<float>(image->width) * m.s / 4.0f);
    const std::int32_t h = round_i32(static_cast<float>(image->height) * m.s / 4.0f);
    const std::int32_t x = right_edge ? vornakel::sat_i32_f64(static_cast<double>(m.x(edge)) - w) : m.x(edge);
    image->draw_scaled(fb, x, m.y(top), w, h);
}

void App::mp_button(vornakel::Framebuffer& fb, std::string_view label, menu::SceneRect rect, bool enabled) {
    // The glue button reads the menu frame from the geometry: it gets this screen's frame for the call.
    const menu::FrameGeometry saved = menu_geometry;
    const MenuFrame m = menu_frame(saved);
    menu_geometry.scale = m.s;
    menu_geometry.origin_x = m.origin;
    draw_glue_button(fb, label, rect, enabled);
    menu_geometry = saved;
}

void App::mp_dropdown(vornakel::Framebuffer& fb, float x, float y, float w, float h, std::string_view text,
                      std::uint32_t colour, float size, bool enabled, MpTarget kind, std::uint64_t index) {
    const menu::FrameGeometry& g = menu_geometry;
    const float k = g.ref_scale;
    const std::int32_t xb = g.ref_x(x), yb = g.ref_y(y), wb = g.ref_len(w), hb = g.ref_len(h);
    mp_darken(fb, xb, yb, wb, hb, 105);
    bool hot = false;
    if (enabled && mp.hover && mp.hover->first == kind) {
        // Several dropdowns of these kinds can be on one screen, so the index must match as well;
        // for the other kinds the kind alone decides.
        const bool by_index = kind == MpTarget::Occupant || kind == MpTarget::Race || kind == MpTarget::Colour ||
                              kind == MpTarget::ObserverPlace;
        hot = !by_index || mp.hover->second == index;
    }
    // The border grows with the box but stays between 1 and 3 px: a height of 30 px gives 1, and
    // 66 px gives 3.
    const std::int32_t t = std::clamp(round_i32(static_cast<float>(hb) / 22.0f), 1, 3);
    mp_border_t(fb, xb, yb, wb, hb, t, t + 1, hot ? 0xFC1000 : 0x6C0000);
    mp_ui_text(fb, text, x + 10.0f, y + (h - 0.62f * size) / 2.0f, size, !enabled ? 0x808080 : hot ? 0xB4FC74 : colour,
               MpAlign::Left);
    // The arrow, pointing down.
    const std::int32_t K = round_i32(15.0f * k);
    // At least one row, which also keeps the division below from dividing by zero at very small
    // scales.
    const std::int32_t count = std::max(K, 1);
    const std::int64_t wa = round_i32(28.0f * k);
    const std::int64_t c = std::int64_t{xb} + wb - round_i32(33.0f * k);
    const std::int64_t mid = std::int64_t{yb} + hb / 2;
    const std::uint32_t arrow = !enabled ? 0x808080 : hot ? 0xFFFFFF : 0xC8B400;
    for (std::int32_t j = 0; j < count; ++j) {
        // Half the row's width, shrinking downwards. At scale 1 there are 15 rows: the first has d
        // = 14 and is 28 px wide, the last has d = 0 and is drawn 1 px wide.
        const std::int64_t d = ((K - j) * wa / count) / 2;
        fill_clipped(fb, c - d, mid - K / 2 + 1 + j, std::max<std::int64_t>(2 * d, 1), 1, arrow);
    }
    // A disabled dropdown is drawn but records no hit.
    if (enabled)
        mp.hits.push_back({xb, yb, wb, hb, kind, index});
}

void App::mp_okcancel(vornakel::Framebuffer& fb, bool ok_enabled, bool cancel_enabled) {
    mp_button(fb, ui_text("gluCreat-2", "Ok"), {441, 383, 152, 22}, ok_enabled);
    mp_button(fb, ui_text("gluCreat-3", "Cancel"), {477, 419, 132, 22}, cancel_enabled);
    // The button above is given in menu units and its target in reference units, so the two must
    // be changed together: 3 x 441 + 320 = 1643, 3 x 383 = 1149, 3 x 152 = 456 and 3 x 22 = 66.
    if (ok_enabled)
        mp_target_ref(1643, 1149, 456, 66, MpTarget::Ok, 0);
    if (cancel_enabled)
        mp_target_ref(1751, 1257, 396, 66, MpTarget::Cancel, 0);
}

// b moves the OK plate sideways and c moves the Cancel plate down, both in menu units.
void App::mp_okcancel_plates(vornakel::Framebuffer& fb, float b, float c) {
    if (!glue_art)
        return;
    const menu::FrameGeometry& g = menu_geometry;
    const float s = menu_frame(g).s;
    if (glue_art->palnl_pok)
        glue_art->palnl_pok->draw_scaled(fb, vornakel::sat_i32_f64(static_cast<double>(g.ref_x(1627)) + round_i32(b * s)),
                                         g.ref_y(1006), std::max(g.ref_len(1062), 1), std::max(g.ref_len(214), 1));
    if (glue_art->palnl_pcancel)
        glue_art->palnl_pcancel->draw_scaled(fb, g.ref_x(1734),
                                             vornakel::sat_i32_f64(static_cast<double>(g.ref_y(1068)) + round_i32(c * s)),
                                             std::max(g.ref_len(940), 1), std::max(g.ref_len(273), 1));
}

void App::mp_minimap(vornakel::Framebuffer& fb, const MapInfo& info, float x, float y, float w, float h) {
    const menu::FrameGeometry& g = menu_geometry;
    const float k = g.ref_scale;
    const float mw = static_cast<float>(std::max<std::uint64_t>(info.width, 1));
    const float mh = static_cast<float>(std::max<std::uint64_t>(info.height, 1));
    // The smaller ratio keeps the map's proportions, and the rest of the box is split evenly
    // around it. A 128 x 64 map in a 256 x 256 box gets u = 2, so it is 256 x 128 with 64 units
    // free above and below.
    const float u = std::min(w / mw, h / mh);
    const std::int64_t L = g.ref_x(x + (w - u * mw) / 2.0f);
    const std::int64_t T = g.ref_y(y + (h - u * mh) / 2.0f);
    const std::int64_t fw = std::max(round_i32(u * mw * k), 1), fh = std::max(round_i32(u * mh * k), 1);
    constexpr std::int64_t N = MAP_PREVIEW_SIZE;
    if (info.minimap.size() >= static_cast<std::size_t>(N * N)) {
        // Cuts the preview to the visible part: with T at -10 the first row drawn is row 10. The
        // loops write without further checks, so these limits are what keeps them inside the
        // buffer.
        const std::int64_t r0 = std::max<std::int64_t>(0, -T), r1 = std::min<std::int64_t>(fh, std::int64_t{fb.height} - T);
        const std::int64_t c0 = std::max<std::int64_t>(0, -L), c1 = std::min<std::int64_t>(fw, std::int64_t{fb.width} - L);
        // The source column of each visible preview column, worked out once for all rows.
        std::vector<std::uint32_t> columns;
        columns.reserve(static_cast<std::size_t>(std::max<std::int64_t>(c1 - c0, 0)));
        for (std::int64_t j = c0; j < c1; ++j)
            columns.push_back(static_cast<std::uint32_t>(std::min(j * N / fw, N - 1)));
        for (std::int64_t i = r0; i < r1; ++i) {
            const std::uint32_t* src = info.minimap.data() + std::min(i * N / fh, N - 1) * N;
            std::uint32_t* dst = fb.pixels.data() + (T + i) * fb.width + L + c0;
            for (std::size_t j = 0; j < columns.size(); ++j)
                dst[j] = src[columns[j]] & 0xFFFFFF;
        }
    }
    // The markers' unit is one hundredth of the preview's width, rounded up. At 256 px it is 3, so
    // a resource is 6 x 3 px and a start 12 x 9 px.
    const std::int64_t V = (fw + 99) / 100;
    // Positions count 32 to a map unit: 2048 on a map 128 wide is the middle, pixel 128 of a 256
    // px preview.
    const auto at = [&](std::uint32_t px, std::uint32_t py) {
        const auto X = static_cast<std::int64_t>(static_cast<float>(px) / (32.0f * mw) * static_cast<float>(fw));
        const auto Y = static_cast<std::int64_t>(static_cast<float>(py) / (32.0f * mh) * static_cast<float>(fh));
        return std::pair{L + X, T + Y};
    };
    for (const auto& [rx, ry] : info.resources) {
        const auto [cx, cy] = at(rx, ry);
        fill_clipped(fb, cx - V, cy - V / 2, 2 * V, V, 0x00E4FC);
    }
    // Drawn after the resources, so a start covers a resource mark at the same spot.
    for (const MapStart& s : info.starts) {
        const auto [cx, cy] = at(s.x, s.y);
        fill_clipped(fb, cx - 2 * V, cy - 2 * V, 4 * V, 3 * V, START_COLOURS[s.owner % 12]);
    }
}

}  // namespace qm_view
