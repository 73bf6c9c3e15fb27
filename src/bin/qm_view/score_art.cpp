// The score screen's art set, its cache, and the bar painter that stretches three frames of the
// set into one horizontal bar of any length.
#include "score_art.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app.hpp"

namespace qm_view {

// Builds one art set from the folder that the race and outcome letters name. Each picture stands
// alone: one that cannot be read leaves its member empty and the others still load, so the drawing
// code tests each before use. Without a usable sheet bar_frames stays empty, and score_bar_pieces
// then yields no pieces.
ScoreArt ScoreArt::load(const std::function<std::optional<vornakel::Bytes>(std::string_view)>& read,
                        vornakel::ScoreLetters letters) {
    const std::string folder = fmt::format("glue/score{}{}", letters.race, letters.outcome);
    const auto image = [&](const std::string& path) -> std::optional<vornakel::DdsImage> {
        if (const auto bytes = read(path))
            return vornakel::dds::parse(*bytes);
        return std::nullopt;
    };
    ScoreArt art;
    art.backdrop = image(fmt::format("glue/pal{}{}/backgnd.dds", letters.race, letters.outcome));
    art.main_panel = image(folder + "/pmain.dds");
    art.inset = image(folder + "/pinset.dds");
    art.score_box = image(folder + "/scorebox.dds");
    if (const auto bytes = read(folder + "/iscore.dds.grp"))
        if (auto sheet = vornakel::DdsGrp::parse(*bytes))
            art.bar_frames = std::move(sheet->frames);
    return art;
}

namespace {

// Cuts a rectangle to the frame. Both ends are clamped and the length taken between them, so x =
// -10 with width 30 becomes x = 0 with width 20, and a rectangle wholly outside ends up with zero
// size at an edge. The sums are 64-bit because x + w may not fit in 32 bits.
vornakel::DdsRect clip(const vornakel::Framebuffer& fb, vornakel::DdsRect r) {
    const auto span = [](std::int64_t at, std::int64_t len, std::int64_t limit) {
        const std::int64_t a = std::clamp<std::int64_t>(at, 0, limit);
        const std::int64_t b = std::clamp<std::int64_t>(at + std::max<std::int64_t>(len, 0), 0, limit);
        return std::pair{static_cast<std::int32_t>(a), static_cast<std::int32_t>(b - a)};
    };
    const auto [x, w] = span(r.x, r.w, fb.width);
    const auto [y, h] = span(r.y, r.h, fb.height);
    return {x, y, w, h};
}

// An empty rectangle lies within any other, so a picture clipped away entirely never stops a layer
// from being used.
bool within(vornakel::DdsRect a, vornakel::DdsRect b) {
    return a.w <= 0 || a.h <= 0 ||
           (a.x >= b.x && a.y >= b.y && std::int64_t{a.x} + a.w <= std::int64_t{b.x} + b.w &&
            std::int64_t{a.y} + a.h <= std::int64_t{b.y} + b.h);
}

bool opaque(const vornakel::DdsImage& image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(), [](std::uint32_t p) { return p >> 24 == 0xFF; });
}

// Columns box_x .. box_x + box_w - 1 of every row, clipped to the frame.
vornakel::DdsRect box_columns(const vornakel::Framebuffer& fb, std::int32_t box_x, std::int32_t box_w) {
    return clip(fb, {box_x, 0, box_w, static_cast<std::int32_t>(fb.height)});
}

// Copies a kept layer of area.w * area.h pixels into its place in the frame.
void paste(vornakel::Framebuffer& fb, vornakel::DdsRect area, const std::vector<std::uint32_t>& pixels) {
    // There are no bounds checks here: the area must already be clipped to this frame's size. The
    // layer keys hold the frame's width and height for that reason.
    const auto w = static_cast<std::size_t>(area.w);
    for (std::int32_t r = 0; r < area.h; ++r) {
        const std::uint32_t* src = pixels.data() + static_cast<std::size_t>(r) * w;
        std::copy(src, src + w,
                  fb.pixels.data() + static_cast<std::size_t>(area.y + r) * fb.width + static_cast<std::size_t>(area.x));
    }
}

// The bar painter for both forms: `cache` null draws the plain way.
void score_bar(const vornakel::menu::FrameGeometry& g, vornakel::DdsScaleCache* cache,
               std::span<const vornakel::DdsImage> frames, vornakel::Framebuffer& fb, std::size_t left, std::size_t middle, std::size_t right, float x, float y,
               float length, float height) {
    for (const ScorePiece& p : score_bar_pieces(g, frames, left, middle, right, x, y, length, height)) {
        if (cache)
            cache->draw(fb, *p.picture, p.at.x, p.at.y, p.at.w, p.at.h);
        else
            p.picture->draw_scaled(fb, p.at.x, p.at.y, p.at.w, p.at.h);
    }
}

}  // namespace

// Splits a bar into left cap, stretched middle and right cap, in drawing order. Caps 16 pixels
// wide measure 0.75 * 16 = 12 each, so a bar of length 100 gets a middle of 76 starting at x + 12.
// At length 12 the factor is 12 / 24 = 0.5: the caps shrink to 6 each and no middle is made. The
// pieces point into `frames`, which must outlive them.
std::vector<ScorePiece> score_bar_pieces(const vornakel::menu::FrameGeometry& g,
                                         std::span<const vornakel::DdsImage> frames, std::size_t left,
                                         std::size_t middle, std::size_t right, float x, float y, float length,
                                         float height) {
    std::vector<ScorePiece> out;
    // Written as a negated comparison so that a NaN length is refused along with zero and negative
    // ones.
    if (left >= frames.size() || middle >= frames.size() || right >= frames.size() || !(length > 0.0f))
        return out;
    float l = 0.75f * static_cast<float>(frames[left].width);
    float m = 0.75f * static_cast<float>(frames[right].width);
    // Caps wider than the bar shrink together; a bar of zero-width caps keeps them as they are.
    const float f = l + m > 0.0f ? std::min(length / (l + m), 1.0f) : 1.0f;
    l *= f;
    m *= f;
    const auto piece = [&](const vornakel::DdsImage& image, float rx, float rw) {
        // Rounding to pixels could bring a thin piece down to nothing, so each side is held to at
        // least one pixel.
        out.push_back({&image,
                       {g.ref_x(rx), g.ref_y(y), std::max(g.ref_len(rw), 1), std::max(g.ref_len(height), 1)}});
    };
    if (l > 0.0f)
        piece(frames[left], x, l);
    if (const float t = std::max(length - l - m, 0.0f); t > 0.0f)
        piece(frames[middle], x + l, t);
    if (m > 0.0f)
        piece(frames[right], x + length - m, m);
    return out;
}

// Tells for each step whether it can go into a layer that is painted before the steps left out. A
// step qualifies if it has a picture, lies within the box's columns and touches no earlier step
// that was left out; otherwise it would end up beneath something it should cover. If step 0 leaves
// the box, step 1 overlaps step 0 and step 2 lies apart, the answer is false, false, true.
std::vector<bool> fold_into_layer(const vornakel::Framebuffer& fb, std::int32_t box_x, std::int32_t box_w,
                                  std::span<const ScorePiece> steps) {
    const vornakel::DdsRect box = box_columns(fb, box_x, box_w);
    const auto overlap = [](vornakel::DdsRect a, vornakel::DdsRect b) {
        return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && std::int64_t{a.x} < std::int64_t{b.x} + b.w &&
               std::int64_t{b.x} < std::int64_t{a.x} + a.w && std::int64_t{a.y} < std::int64_t{b.y} + b.h &&
               std::int64_t{b.y} < std::int64_t{a.y} + a.h;
    };
    std::vector<bool> out(steps.size(), false);
    std::vector<vornakel::DdsRect> left_out;  // clipped, in drawing order
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Only the part on the frame counts. A step wholly off the frame clips to nothing, so it
        // passes the box test and overlaps no other.
        const vornakel::DdsRect r = clip(fb, steps[i].at);
        out[i] = steps[i].picture && box.w > 0 && within(r, box) &&
                 std::none_of(left_out.begin(), left_out.end(), [&](vornakel::DdsRect e) { return overlap(e, r); });
        // Whatever the reason for leaving a step out, it now holds back later steps that overlap
        // it, which keeps the drawing order.
        if (!out[i])
            left_out.push_back(r);
    }
    return out;
}

// Paints the backdrop and main panel, from a kept copy where that gives the same picture and piece
// by piece otherwise. The pictures themselves are not part of the key, so they must not be swapped
// on an object that has already drawn.
void ScoreArt::draw_base(vornakel::Framebuffer& fb, std::int32_t box_x, std::int32_t box_w,
                         vornakel::DdsRect backdrop_at, vornakel::DdsRect panel_at) const {
    BaseLayer& layer = base_layer;
    const std::array<std::int64_t, 12> key = {fb.width,      fb.height,    box_x,        box_w,
                                              backdrop_at.x, backdrop_at.y, backdrop_at.w, backdrop_at.h,
                                              panel_at.x,    panel_at.y,    panel_at.w,    panel_at.h};
    if (!layer.known || layer.key != key) {
        // Marked known even if no pixels follow: an empty layer records that this layout cannot be
        // kept, and the opacity scan is not repeated every frame.
        layer = BaseLayer{key, true, {}, {}};
        const vornakel::DdsRect area = clip(fb, backdrop_at);
        const vornakel::DdsRect box = box_columns(fb, box_x, box_w);
        // An opaque picture mixes to alpha 255 at any size, so it replaces every pixel it covers.
        if (backdrop && area.w > 0 && area.h > 0 && within(box, area) &&
            (!main_panel || within(clip(fb, panel_at), area)) && opaque(*backdrop)) {
            // The layer holds only the backdrop's area. The box must lie inside it, or columns
            // that the plain way clears would keep old pixels, and the panel must too, or its
            // overhang would be lost.
            vornakel::Framebuffer part(static_cast<std::uint32_t>(area.w), static_cast<std::uint32_t>(area.h));
            // Positions are shifted by the clipped corner, not the backdrop's own: a backdrop at x
            // = -20 has its area at 0 and is still drawn at -20, so the same part shows.
            backdrop->draw_scaled(part, backdrop_at.x - area.x, backdrop_at.y - area.y, backdrop_at.w, backdrop_at.h);
            if (main_panel)
                main_panel->draw_scaled(part, panel_at.x - area.x, panel_at.y - area.y, panel_at.w, panel_at.h);
            layer.area = area;
            layer.pixels = std::move(part.pixels);
        }
    }
    if (keep_layers && !layer.pixels.empty()) {
        paste(fb, layer.area, layer.pixels);
        return;
    }
    // The plain way. The box's columns are zeroed first so that the previous frame does not show
    // through translucent pixels or gaps; columns outside the box keep what they had.
    const vornakel::DdsRect box = box_columns(fb, box_x, box_w);
    for (std::int32_t y = 0; y < box.h; ++y) {
        std::uint32_t* row = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(box.x);
        std::fill(row, row + box.w, 0u);
    }
    if (backdrop)
        scaled.draw(fb, *backdrop, backdrop_at.x, backdrop_at.y, backdrop_at.w, backdrop_at.h);
    if (main_panel)
        scaled.draw(fb, *main_panel, panel_at.x, panel_at.y, panel_at.w, panel_at.h);
}

// Paints box, backdrop, panel and pieces as one kept block. False means the frame is untouched and
// the caller has to draw everything another way; that happens when the box is empty, a piece has
// no picture or something reaches outside the box. Pieces that fold_into_layer accepts for the
// same frame and box pass the piece tests here.
bool ScoreArt::draw_layered(vornakel::Framebuffer& fb, std::int32_t box_x, std::int32_t box_w,
                            vornakel::DdsRect backdrop_at, vornakel::DdsRect panel_at,
                            std::span<const ScorePiece> pieces) const {
    const vornakel::DdsRect box = box_columns(fb, box_x, box_w);
    if (box.w <= 0 || box.h <= 0)
        return false;
    // Whatever lies within the box is drawn over the cleared box alone, so the layer is exact
    // whatever the pictures' alpha.
    const auto inside = [&](vornakel::DdsRect r) { return within(clip(fb, r), box); };
    if ((backdrop && !inside(backdrop_at)) || (main_panel && !inside(panel_at)))
        return false;
    for (const ScorePiece& p : pieces)
        if (!p.picture || !inside(p.at))
            return false;
    BoxLayer& layer = box_layer;
    std::vector<std::int64_t> key = {fb.width,      fb.height,     box_x,      box_w,      backdrop_at.x,
                                     backdrop_at.y, backdrop_at.w, backdrop_at.h, panel_at.x, panel_at.y,
                                     panel_at.w,    panel_at.h};
    // Twelve numbers for the layout and eight for each piece, so three pieces make a key of 36,
    // and adding, removing or reordering pieces changes it.
    key.reserve(key.size() + 8 * pieces.size());
    for (const ScorePiece& p : pieces) {
        const vornakel::DdsImage& im = *p.picture;
        // A picture is known by its address, its pixel buffer's address and its size. The pixels
        // are not compared, so a picture changed in place would not cause a redraw.
        key.insert(key.end(), {static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&im)),
                               static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(im.pixels.data())),
                               im.width, im.height, p.at.x, p.at.y, p.at.w, p.at.h});
    }
    if (!layer.known || layer.key != key) {
        // Drawn at the box's offset: scaled drawing depends only on where a pixel lies in the picture.
        vornakel::Framebuffer part(static_cast<std::uint32_t>(box.w), static_cast<std::uint32_t>(box.h));
        const auto draw = [&](const vornakel::DdsImage& im, vornakel::DdsRect r) {
            // Only x is shifted, as the box starts at row 0 of the frame.
            scaled.draw(part, im, r.x - box.x, r.y, r.w, r.h);
        };
        if (backdrop)
            draw(*backdrop, backdrop_at);
        if (main_panel)
            draw(*main_panel, panel_at);
        for (const ScorePiece& p : pieces)
            draw(*p.picture, p.at);
        layer = BoxLayer{std::move(key), true, box, std::move(part.pixels)};
    }
    // A box as wide as the frame is one block: a single large copy streams past the caches.
    if (static_cast<std::size_t>(box.w) == fb.width)
        std::copy(layer.pixels.begin(), layer.pixels.end(), fb.pixels.begin());
    else
        paste(fb, box, layer.pixels);
    return true;
}

// Keeps only the last set used, so asking for another race letter or outcome replaces it. The
// match is on the letter, so races that share one share the art. Callers hold a shared pointer,
// and a set still in use outlives its replacement.
std::shared_ptr<const ScoreArt> App::score_art_for(std::uint8_t race, bool victory) {
    const vornakel::ScoreLetters letters = vornakel::score_letters(race, victory);
    const std::uint8_t outcome = victory ? 1 : 0;
    ScoreArtCache& cache = mp.score_art;
    if (cache.art && cache.outcome != SCORE_ART_NONE && cache.outcome == outcome && cache.race == letters.race)
        return cache.art;
    auto art = std::make_shared<const ScoreArt>(
        ScoreArt::load([this](std::string_view path) { return read_retail(path); }, letters));
    // Stored even if some pictures were missing, so absent files are not looked for again on each
    // call.
    cache = ScoreArtCache{letters.race, outcome, art};
    return art;
}

// Scales straight from the frames at each call; the overload below takes a scale cache and places
// the pieces identically.
void App::mp_score_bar(std::span<const vornakel::DdsImage> frames, vornakel::Framebuffer& fb, std::size_t left,
                       std::size_t middle, std::size_t right, float x, float y, float length, float height) {
    score_bar(menu_geometry, nullptr, frames, fb, left, middle, right, x, y, length, height);
}

void App::mp_score_bar(vornakel::DdsScaleCache& cache, std::span<const vornakel::DdsImage> frames,
                       vornakel::Framebuffer& fb, std::size_t left, std::size_t middle, std::size_t right, float x,
                       float y, float length, float height) {
    score_bar(menu_geometry, &cache, frames, fb, left, middle, right, x, y, length, height);
}

}  // namespace qm_view
