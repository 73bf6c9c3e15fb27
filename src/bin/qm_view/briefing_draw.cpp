// The briefing's drawing into the game area: a script page over the mission's picture with its
// video and text, or the scenario's text briefing on a starfield.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "reference_scope.hpp"
#include "text_wrap.hpp"

namespace qm_view {

namespace {

using vornakel::Framebuffer;

constexpr std::uint32_t NO_BACKGROUND = 0x04050A;
constexpr std::uint32_t PAGE_TEXT = 0xBEEC70;
constexpr std::uint32_t SHADOW = 0x000000;
// Page texts in reference units (1440 high).
constexpr float VIDEO_TEXT_SIZE = 31.2f;
constexpr std::uint8_t VIDEO_TEXT_FACE = 3;
constexpr float VIDEO_TEXT_WIDTH = 1560.0f;
constexpr float VIDEO_TEXT_TOP = 1228.0f;
constexpr float VIDEO_LINE = 50.0f;
constexpr float VIDEO_PARAGRAPH = 64.0f;
constexpr float PAGE_TEXT_SIZE = 47.5f;
constexpr std::uint8_t PAGE_TEXT_FACE = 2;
constexpr float PAGE_TEXT_BOTTOM = 1358.0f;
constexpr float PAGE_LINE = 58.0f;

// Every channel of the pixel times num / 255.
std::uint32_t scale_channels(std::uint32_t c, std::uint32_t num) {
    const std::uint32_t r = (c >> 16 & 0xFF) * num / 255, g = (c >> 8 & 0xFF) * num / 255, b = (c & 0xFF) * num / 255;
    return r << 16 | g << 8 | b;
}

std::uint32_t clamp_channel(float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)); }

// Where each box column and frame row of a picture scaled to cover the box (cropped at its
// centre) reads from: the columns [first, first + sources.size()) and rows [top, top + rows.size())
// that lie on the picture; the others keep what is there.
struct CoverMap {
    std::int32_t first = 0;
    std::vector<std::uint32_t> sources;
    std::uint32_t top = 0;
    std::vector<std::uint32_t> rows;
};

CoverMap cover_map(std::int32_t wc, std::uint32_t h, std::uint32_t pw, std::uint32_t ph, std::uint32_t rows_held) {
    CoverMap m;
    if (pw == 0 || ph == 0 || wc <= 0 || h == 0)
        return m;
    const float scale = std::max(static_cast<float>(wc) / static_cast<float>(pw),
                                 static_cast<float>(h) / static_cast<float>(ph));
    const float sw = std::trunc(static_cast<float>(pw) * scale), sh = std::trunc(static_cast<float>(ph) * scale);
    const float ox = (sw - static_cast<float>(wc)) / 2.0f, oy = (sh - static_cast<float>(h)) / 2.0f;
    // Both run monotonically, so the parts on the picture are one run each.
    for (std::int32_t i = 0; i < wc; ++i) {
        const float sx = std::trunc((static_cast<float>(i) + ox) / scale);
        if (sx < 0.0f || sx >= static_cast<float>(pw))
            continue;
        if (m.sources.empty())
            m.first = i;
        m.sources.push_back(static_cast<std::uint32_t>(sx));
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        const float sy = std::trunc((static_cast<float>(y) + oy) / scale);
        if (sy < 0.0f || sy >= static_cast<float>(std::min(ph, rows_held)))
            continue;
        if (m.rows.empty())
            m.top = y;
        m.rows.push_back(static_cast<std::uint32_t>(sy));
    }
    return m;
}

// A picture whose pixel buffer is short is drawn only as far as its whole rows go.
CoverMap map_of(const vornakel::video::PosterFrame& f, std::int32_t wc, std::uint32_t h) {
    if (f.width == 0)
        return {};
    const std::size_t rows = f.rgb.size() / 3 / f.width;
    return cover_map(wc, h, f.width, f.height, static_cast<std::uint32_t>(std::min<std::size_t>(rows, f.height)));
}

CoverMap map_of(const vornakel::DdsImage& img, std::int32_t wc, std::uint32_t h) {
    if (img.width == 0)
        return {};
    const std::size_t rows = img.pixels.size() / img.width;
    return cover_map(wc, h, img.width, img.height, static_cast<std::uint32_t>(std::min<std::size_t>(rows, img.height)));
}

// Each source row is read once: the output rows it covers after the first are copies.
template <class Row>
void draw_mapped(Framebuffer& fb, std::int32_t x0, const CoverMap& m, Row convert_row) {
    for (std::size_t k = 0; k < m.rows.size(); ++k) {
        std::uint32_t* out = fb.pixels.data() + (std::size_t{m.top} + k) * fb.width + x0 + m.first;
        if (k > 0 && m.rows[k] == m.rows[k - 1])
            std::memcpy(out, out - fb.width, m.sources.size() * sizeof(std::uint32_t));
        else
            convert_row(out, m.rows[k]);
    }
}

void draw_picture(Framebuffer& fb, std::int32_t x0, const CoverMap& m, const vornakel::video::PosterFrame& f) {
    draw_mapped(fb, x0, m, [&](std::uint32_t* out, std::uint32_t row) {
        const std::uint8_t* src = f.rgb.data() + std::size_t{row} * f.width * 3;
        for (std::size_t i = 0; i < m.sources.size(); ++i) {
            const std::uint8_t* p = src + std::size_t{m.sources[i]} * 3;
            out[i] = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        }
    });
}

void draw_picture(Framebuffer& fb, std::int32_t x0, const CoverMap& m, const vornakel::DdsImage& img) {
    draw_mapped(fb, x0, m, [&](std::uint32_t* out, std::uint32_t row) {
        const std::uint32_t* src = img.pixels.data() + std::size_t{row} * img.width;
        for (std::size_t i = 0; i < m.sources.size(); ++i)
            out[i] = src[m.sources[i]] & 0xFFFFFFu;
    });
}

// The shading band of a page without video: rows [top, top + height), darker towards the foot.
struct Band {
    std::int64_t top = 0;
    std::int64_t height = 0;
    // 255 minus the darkening of row y, which lies in the band.
    std::uint32_t keep(std::int64_t y) const {
        const float f = static_cast<float>(y - top) / static_cast<float>(std::max<std::int64_t>(height, 1));
        return 255 - static_cast<std::uint32_t>(std::clamp(f * 0.35f * 255.0f, 0.0f, 255.0f));
    }
};

// The background (a cover of the frame's size, or one colour) everywhere but the rectangle the
// picture is about to cover, the band's rows darkened on the way.
void draw_background(Framebuffer& fb, const std::uint32_t* cover, std::uint32_t colour, std::int32_t x0,
                     const CoverMap& skip, const std::optional<Band>& band) {
    const std::size_t W = fb.width;
    const std::size_t left = skip.sources.empty() ? W : static_cast<std::size_t>(x0 + skip.first);
    const std::size_t right = skip.sources.empty() ? W : left + skip.sources.size();
    const bool skipping = !skip.rows.empty() && !skip.sources.empty();
    const auto span = [&](std::size_t y, std::size_t from, std::size_t to) {
        if (from >= to)
            return;
        std::uint32_t* out = fb.pixels.data() + y * W + from;
        if (cover)
            std::memcpy(out, cover + y * W + from, (to - from) * sizeof(std::uint32_t));
        else
            std::fill(out, out + (to - from), colour);
    };
    for (std::size_t y = 0; y < fb.height; ++y) {
        if (band && static_cast<std::int64_t>(y) >= band->top && static_cast<std::int64_t>(y) < band->top + band->height) {
            const std::uint32_t keep = band->keep(static_cast<std::int64_t>(y));
            std::uint32_t* out = fb.pixels.data() + y * W;
            const std::uint32_t* in = cover ? cover + y * W : nullptr;
            for (std::size_t x = 0; x < W; ++x)
                out[x] = scale_channels(in ? in[x] : colour, keep);
        } else if (skipping && y >= skip.top && y < skip.top + skip.rows.size()) {
            span(y, 0, left);
            span(y, right, W);
        } else {
            span(y, 0, W);
        }
    }
}

std::int32_t to_i32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

ReferenceScope::ReferenceScope(App& app, std::int32_t box_x, float scale) : app_(app), saved_(app.menu_geometry) {
    app.menu_geometry.box_x = box_x;
    app.menu_geometry.ref_scale = scale;
}

ReferenceScope::~ReferenceScope() { app_.menu_geometry = saved_; }

const std::vector<std::optional<std::string>>& App::wrapped_page_text(const std::string& text) {
    // Measuring reads the font for every candidate line: done once per text and font, not every
    // frame.
    const vornakel::text::UiFont* font = face_font(VIDEO_TEXT_FACE);
    const void* bytes = font ? font->data().data() : nullptr;
    const std::size_t size = font ? font->data().size() : 0;
    if (page_lines && page_lines->text == text && page_lines->font == bytes && page_lines->font_size == size)
        return page_lines->lines;
    WrappedText wrapped{text, bytes, size, {}};
    for (const std::string_view raw : split_lines(text)) {
        if (vornakel::trim_white(raw).empty()) {
            wrapped.lines.emplace_back();
            continue;
        }
        fill_lines(
            words_of(raw), VIDEO_TEXT_WIDTH,
            [&](std::string_view line) { return glue_measure(line, VIDEO_TEXT_FACE, VIDEO_TEXT_SIZE); },
            [&](std::string line) { wrapped.lines.emplace_back(std::move(line)); });
    }
    page_lines = std::move(wrapped);
    return page_lines->lines;
}

void App::draw_briefing(Framebuffer& fb) {
    if (ready_room)
        draw_ready_room(fb);
    else if (!briefing_pages.empty())
        draw_briefing_pages(fb);
    else
        draw_text_briefing(fb);
}

void App::draw_briefing_pages(Framebuffer& fb) {
    const std::uint32_t W = fb.width, H = fb.height;
    if (W == 0 || H == 0 || briefing_pages.empty())
        return;
    const float s = static_cast<float>(H) / 1440.0f;
    const vornakel::menu::FrameGeometry box = vornakel::menu::frame_geometry(W, H);
    const std::int32_t x0 = box.box_x, wc = box.box_w;
    const vornakel::campaign::BriefingPage& page = briefing_pages[std::min(briefing_page, briefing_pages.size() - 1)];

    // The video follows the poster: it opens when the poster's video is not the one playing, so
    // the resolve and probe run once per poster, not every frame.
    const Clock::time_point t = now();
    if (briefing_poster_key && page_video_name != briefing_poster_key) {
        page_video.reset();
        page_video_name = briefing_poster_key;
        page_video_clock = t;
        if (const auto path = resolve_video(*briefing_poster_key))
            if (const auto info = probe_video(*path))
                page_video = briefing_video.open ? briefing_video.open(*path, *info, PAGE_VIDEO_FPS, 0.0f)
                                                 : open_cinematic(*path, *info, PAGE_VIDEO_FPS, 0.0f);
    }
    const float dt = t > page_video_clock ? std::chrono::duration<float>(t - page_video_clock).count() : 0.0f;
    page_video_clock = t;
    std::optional<vornakel::video::PosterFrame> frame;
    if (page_video)
        frame = page_video->advance(dt);
    // Only a page that names a video shows a picture: the player's frame, else the still.
    const vornakel::video::PosterFrame* moving = page.video && frame ? &*frame : nullptr;
    const vornakel::DdsImage* still = page.video && !moving && briefing_poster ? &*briefing_poster : nullptr;
    const CoverMap picture = moving ? map_of(*moving, wc, H) : still ? map_of(*still, wc, H) : CoverMap{};

    const std::uint32_t* cover = nullptr;
    if (briefing_background) {
        if (!background_cover || background_cover->width != W || background_cover->height != H ||
            background_cover->generation != match_generation) {
            // Keyed by the match too: the next mission's picture differs at the same size.
            vornakel::DdsImage scaled = briefing_background->cover(W, H);
            for (std::uint32_t& p : scaled.pixels)
                p &= 0xFFFFFFu;
            scaled.pixels.resize(std::size_t{W} * H, NO_BACKGROUND);
            background_cover = BackgroundCover{W, H, match_generation, std::move(scaled.pixels)};
        }
        cover = background_cover->pixels.data();
    }
    std::optional<Band> band;
    if (!page.video && !page.screen_lower_left)
        band = Band{std::int64_t{H / 2} - vornakel::round_i32(140.0f * s), vornakel::round_i32(300.0f * s)};
    draw_background(fb, cover, NO_BACKGROUND, x0, picture, band);

    if (moving)
        draw_picture(fb, x0, picture, *moving);
    else if (still)
        draw_picture(fb, x0, picture, *still);

    if (vornakel::trim_white(page.text).empty())
        return;
    ReferenceScope reference(*this, x0, s);
    if (page.video) {
        for (std::uint32_t y = static_cast<std::uint32_t>(std::max(vornakel::round_i32(static_cast<float>(H) * 1170.0f / 1440.0f), 0));
             y < H; ++y) {
            std::uint32_t* row = fb.pixels.data() + std::size_t{y} * W;
            for (std::int32_t i = 0; i < wc; ++i)
                row[x0 + i] = scale_channels(row[x0 + i], 135);
        }
        float y = VIDEO_TEXT_TOP;
        for (const std::optional<std::string>& line : wrapped_page_text(page.text)) {
            if (!line) {
                y += VIDEO_PARAGRAPH;
                continue;
            }
            glue_text_face(fb, *line, SHADOW, std::nullopt, 462.0f, y + 2.0f, VIDEO_TEXT_SIZE, VIDEO_TEXT_FACE);
            glue_text_face(fb, *line, PAGE_TEXT, std::nullopt, 460.0f, y, VIDEO_TEXT_SIZE, VIDEO_TEXT_FACE);
            y += VIDEO_LINE;
        }
        return;
    }
    std::string_view text = page.text;
    while (!text.empty() && text.front() == '\n')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    const std::vector<std::string_view> lines = split_lines(text);
    float y = PAGE_TEXT_BOTTOM - static_cast<float>(lines.size() - 1) * PAGE_LINE;
    for (const std::string_view raw : lines) {
        const std::string trimmed(vornakel::trim_white(raw));
        if (!trimmed.empty()) {
            glue_text_face(fb, trimmed, SHADOW, std::nullopt, 68.0f, y + 3.0f, PAGE_TEXT_SIZE, PAGE_TEXT_FACE);
            glue_text_face(fb, trimmed, PAGE_TEXT, std::nullopt, 65.0f, y, PAGE_TEXT_SIZE, PAGE_TEXT_FACE);
        }
        y += PAGE_LINE;
    }
}

void App::draw_text_briefing(Framebuffer& fb) {
    const std::uint32_t W = fb.width, H = fb.height;
    if (W == 0 || H == 0)
        return;
    for (std::uint32_t y = 0; y < H; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(H);
        const std::uint32_t c = clamp_channel(t * 18.0f + 6.0f) << 16 | clamp_channel(t * 24.0f + 10.0f) << 8 |
                                clamp_channel(t * 40.0f + 24.0f);
        std::fill_n(fb.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * W), W, c);
    }
    // The star rows take H / 2: a frame under 2 pixels high has none.
    if (H >= 2)
        for (std::uint64_t i = 0; i < 80; ++i) {
            const std::uint64_t y = (17 + 89 * i) % (H / 2), x = (31 + 197 * i) % W;
            fb.pixels[y * W + x] = 0x96A0BE;
        }

    const auto briefing = scenario.briefing();
    if (!briefing)
        return;
    std::string title(vornakel::trim_white(briefing->title));
    if (title.empty() && map_index < maps.size())
        title = maps[map_index].title;

    const std::int64_t w = W, h = H;
    if (h > 180 && w > 120)
        fb.rect(60, 96, to_i32(w - 120), to_i32(h - 180), 0x0C101A);
    fb.rect_outline(60, 96, to_i32(w - 120), to_i32(h - 180), 0x466E96);
    fb.text(to_i32(w / 2 - 192), 28, "MISSION BRIEFING", 0xFFD65A, 3);
    fb.text(to_i32(w / 2 - static_cast<std::int64_t>(vornakel::utf8_count(title)) * 8), 66, title, 0xE1EBF5, 2);

    const std::vector<std::string> description = vornakel::render::wrap_text(briefing->description, 96);
    const std::size_t shown = std::min<std::size_t>(description.size(), 20);
    for (std::size_t k = 0; k < shown; ++k)
        fb.text(94, to_i32(124 + 14 * static_cast<std::int64_t>(k)), description[k], 0xC8D2DC, 1);
    const std::int64_t y_end = 124 + 14 * static_cast<std::int64_t>(shown);
    if (!vornakel::trim_white(briefing->objectives).empty()) {
        fb.text(94, to_i32(y_end + 18), "OBJECTIVES", 0xFFD264, 2);
        const std::vector<std::string> objectives = vornakel::render::wrap_text(briefing->objectives, 96);
        for (std::size_t k = 0; k < std::min<std::size_t>(objectives.size(), 8); ++k)
            fb.text(94, to_i32(y_end + 44 + 14 * static_cast<std::int64_t>(k)), objectives[k], 0xF0E1A0, 1);
    }
    constexpr std::string_view FOOTER = "ENTER: deploy     ESC: back to menu";
    fb.text(to_i32(w / 2 - static_cast<std::int64_t>(FOOTER.size()) * 4), to_i32(h - 62), FOOTER, 0x96B4D2, 1);
}

}  // namespace qm_view
