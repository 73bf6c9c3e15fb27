// What an intro frame draws: the stretched video frame or poster, the typed title card, the
// title picture when there is neither, and the subtitles of the entry.
#include <algorithm>
#include <array>
#include <cmath>

#include "app.hpp"
#include "core/saturating.hpp"
#include "shell_text.hpp"

namespace qm_view {

namespace {

// One row of the typed card. first_char is the sum of the lengths of the rows above it, which lets
// draw_title_card work out each row from a single count of typed characters.
struct CardLine {
    std::string_view text;
    std::size_t first_char;  // characters typed before this line begins
    float y;
};
// Rows stand in typing order, because draw_title_card stops at the first row not yet begun. The
// first text has 16 characters and the second 25, so the third begins at 16 + 25 = 41; a changed
// text shifts first_char of the rows after it.
constexpr std::array<CardLine, 3> CARD_LINES = {{
    {"PERIMETER PATROL", 0, 1120.0f},
    {"VURAVOVEDOZ BORDER COLONY", 16, 1170.0f},
    {"DIR UZEV", 41, 1220.0f},
}};
constexpr float CARD_X = 80.0f;
constexpr float CARD_SIZE = 40.0f;
constexpr std::uint8_t INTRO_FACE = 3;
constexpr float SUBTITLE_SIZE = 31.2f;
constexpr float SUBTITLE_CENTRE_X = 1280.0f;
constexpr float SUBTITLE_LAST_Y = 1395.0f;
constexpr float SUBTITLE_LINE_GAP = 40.0f;

}  // namespace

// The box takes the full height and the width that the aspect gives, cut to the framebuffer. At
// 1920x1080 with pillarbox it is 1440 wide with x0 = 240. At 1280x1024 without it, the wanted 1820
// is cut to 1280, so the picture is squeezed sideways and gets no bars above and below.
StretchBox stretch_box(std::uint32_t fb_width, std::uint32_t fb_height, bool pillarbox) {
    StretchBox box;
    box.height = std::max<std::uint32_t>(fb_height, 1);
    const float aspect = pillarbox ? 4.0f / 3.0f : 16.0f / 9.0f;
    const std::int32_t wide = vornakel::trunc_to_i32(std::round(aspect * static_cast<float>(box.height)));
    const std::uint32_t want = static_cast<std::uint32_t>(std::max<std::int32_t>(wide, 1));
    box.width = std::min(std::max<std::uint32_t>(fb_width, 1), want);
    // The subtraction is signed: a zero fb_width still has a box one pixel wide, and (0 - 1) / 2
    // gives 0 where unsigned arithmetic would wrap.
    box.x0 = static_cast<std::int32_t>((static_cast<std::int64_t>(fb_width) - box.width) / 2);
    return box;
}

// Nearest-pixel scaling through two lookup tables, cols_ and rows_, which hold byte offsets into
// the RGB data. The clear comes first, so the side bars, and the whole screen when the frame is
// rejected, are black.
void FrameStretch::draw(vornakel::Framebuffer& fb, const vornakel::video::PosterFrame& frame, bool pillarbox) {
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0u);
    const std::uint32_t w = frame.width, h = frame.height;
    // The zero tests must precede the division by w. Dividing the byte count down to whole rows,
    // instead of multiplying w * h * 3, cannot overflow, and it turns away a frame with fewer than
    // h full rows.
    if (w == 0 || h == 0 || fb.width == 0 || fb.height == 0 || frame.rgb.size() / 3 / w < h)
        return;
    // The tables depend on the sizes and the pillarbox flag alone, so frames of one video share
    // them; empty cols_ forces the first build.
    if (w != w_ || h != h_ || fb.width != fb_w_ || fb.height != fb_h_ || pillarbox != pillarbox_ || cols_.empty()) {
        w_ = w;
        h_ = h;
        fb_w_ = fb.width;
        fb_h_ = fb.height;
        pillarbox_ = pillarbox;
        box_ = stretch_box(fb.width, fb.height, pillarbox);
        // The quotients in f32, as the picture has always been sampled.
        const float col_step = static_cast<float>(box_.width) / static_cast<float>(w);
        const float row_step = static_cast<float>(box_.height) / static_cast<float>(h);
        cols_.clear();
        for (std::uint32_t x = 0; x < box_.width; ++x) {
            if (box_.x0 + static_cast<std::int64_t>(x) < 0 || box_.x0 + static_cast<std::int64_t>(x) >= fb.width)
                continue;
            // Rounding in the float quotient could reach w, so the index is held to the last
            // source pixel. With w = 640 and a box of 1440 the step is 2.25: x = 9 samples pixel
            // 4, stored as byte offset 12.
            const auto sx = std::min<std::uint64_t>(w - 1, vornakel::saturate_u64(std::floor(static_cast<float>(x) / col_step)));
            cols_.push_back(static_cast<std::uint32_t>(sx * 3));
        }
        rows_.resize(box_.height);
        for (std::uint32_t y = 0; y < box_.height; ++y) {
            const auto sy = std::min<std::uint64_t>(h - 1, vornakel::saturate_u64(std::floor(static_cast<float>(y) / row_step)));
            rows_[y] = static_cast<std::size_t>(sy) * w * 3;
        }
    }
    const std::int64_t first = std::max<std::int64_t>(box_.x0, 0);
    const std::uint8_t* src = frame.rgb.data();
    const std::uint32_t rows = std::min(box_.height, fb.height);
    for (std::uint32_t y = 0; y < rows; ++y) {
        std::uint32_t* out = fb.pixels.data() + std::size_t{y} * fb.width + first;
        // Equal offsets mean the same source row. From 480 to 1080 rows, output rows 0, 1 and 2
        // all sample row 0, so two of the three are plain copies.
        if (y > 0 && rows_[y] == rows_[y - 1]) {
            // An upscaled frame repeats its source rows: copy the row just drawn.
            std::copy_n(out - fb.width, cols_.size(), out);
            continue;
        }
        const std::uint8_t* row = src + rows_[y];
        for (const std::uint32_t col : cols_) {
            const std::uint8_t* p = row + col;
            *out++ = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        }
    }
}

// The views point into text, which must outlive them. "a\r\n\nb" gives "a", an empty line and "b";
// a newline at the very end adds no further line, and empty text gives none.
std::vector<std::string_view> cue_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t at = text.find('\n', from);
        std::string_view line = text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        if (at == std::string_view::npos) {
            lines.push_back(line);
            break;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        from = at + 1;
    }
    return lines;
}

// Nothing is remembered between frames: the whole card is redrawn from the elapsed seconds, and a
// negative time counts as nothing typed.
void App::draw_title_card(vornakel::Framebuffer& fb, float seconds) {
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0u);
    const auto typed = static_cast<std::size_t>(
        std::max<std::int64_t>(0, vornakel::saturate_i64(static_cast<double>(seconds * TITLE_CARD_CHARS_PER_SECOND))));
    for (const CardLine& line : CARD_LINES) {
        if (typed < line.first_char + 1)
            break;
        // The check above keeps this subtraction from wrapping. With 20 characters typed, the
        // first row is complete and the second shows 20 - 16 = 4.
        const std::size_t shown = std::min(typed - line.first_char, line.text.size());
        glue_text_face(fb, line.text.substr(0, shown), TITLE_CARD_COLOUR, std::nullopt, CARD_X, line.y, CARD_SIZE,
                       INTRO_FACE);
    }
}

void App::draw_title_picture(vornakel::Framebuffer& fb) {
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0u);
    if (fb.width == 0 || fb.height == 0)
        return;
    // The scaled picture is kept and made anew only when the framebuffer changes size, so the
    // final copy always has matching dimensions.
    if (!intro_static || intro_static->width != fb.width || intro_static->height != fb.height) {
        intro_static.reset();  // a missing picture is looked for again next frame
        if (glue_art && glue_art->title_title) {
            const vornakel::DdsImage cover = glue_art->title_title->cover(fb.width, fb.height);
            vornakel::Framebuffer picture(fb.width, fb.height);
            // Copying stops at the shorter of the two buffers, and the mask keeps just the low 24
            // bits of a pixel.
            const std::size_t n = std::min(picture.pixels.size(), cover.pixels.size());
            for (std::size_t i = 0; i < n; ++i)
                picture.pixels[i] = cover.pixels[i] & 0xFFFFFFu;
            intro_static = std::move(picture);
        }
    }
    if (intro_static)
        std::copy(intro_static->pixels.begin(), intro_static->pixels.end(), fb.pixels.begin());
}

void App::draw_intro_subtitles(vornakel::Framebuffer& fb, std::string_view name) {
    // Cues are read once per entry name. An empty result is kept as well, so an entry without
    // subtitles does not go back to the disk each frame.
    if (!subtitles || subtitles->first != name) {
        std::vector<vornakel::video::Subtitle> cues;
        if (videos)
            cues = vornakel::video::read_subtitles(vornakel::video::subtitle_path(videos->folder, name));
        subtitles.emplace(std::string(name), std::move(cues));
    }
    if (!intro_cinematic || subtitles->second.empty())
        return;
    const float t = intro_cinematic->position() / intro_cinematic->fps();
    // The end is exclusive: of two cues that meet at 5.0 seconds, the second shows at exactly 5.0.
    // Where cues overlap, the earlier in the list wins.
    const auto cue = std::find_if(subtitles->second.begin(), subtitles->second.end(),
                                  [t](const vornakel::video::Subtitle& s) { return s.start <= t && t < s.end; });
    if (cue == subtitles->second.end())
        return;
    const std::string text = live_options.game_language_filter ? vornakel::mature_language_filter(cue->text) : cue->text;
    // The lines are views into text, so text has to remain a local that lives through the loop.
    const std::vector<std::string_view> lines = cue_lines(text);
    const std::size_t n = lines.size();
    for (std::size_t i = 0; i < n; ++i) {
        const float w = glue_measure(lines[i], INTRO_FACE, SUBTITLE_SIZE);
        const float x = SUBTITLE_CENTRE_X - w / 2.0f;
        // Lines are stacked upwards from the fixed last one: two lines stand at 1355 and 1395.
        const float y = SUBTITLE_LAST_Y - SUBTITLE_LINE_GAP * static_cast<float>(n - 1 - i);
        // The black copy, shifted by two units, is a shadow and must be drawn before the white
        // text.
        glue_text_face(fb, lines[i], 0x000000, std::nullopt, x + 2.0f, y + 2.0f, SUBTITLE_SIZE, INTRO_FACE);
        glue_text_face(fb, lines[i], 0xFFFFFF, std::nullopt, x, y, SUBTITLE_SIZE, INTRO_FACE);
    }
}

}  // namespace qm_view
