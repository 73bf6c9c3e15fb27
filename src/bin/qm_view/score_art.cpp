// The score screen's art set, its cache, and the bar painter that stretches three frames of the
// set into one horizontal bar of any length.
#include "score_art.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app.hpp"

namespace qm_view {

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

std::shared_ptr<const ScoreArt> App::score_art_for(std::uint8_t race, bool victory) {
    const vornakel::ScoreLetters letters = vornakel::score_letters(race, victory);
    const std::uint8_t outcome = victory ? 1 : 0;
    ScoreArtCache& cache = mp.score_art;
    if (cache.art && cache.outcome != SCORE_ART_NONE && cache.outcome == outcome && cache.race == letters.race)
        return cache.art;
    auto art = std::make_shared<const ScoreArt>(
        ScoreArt::load([this](std::string_view path) { return read_retail(path); }, letters));
    cache = ScoreArtCache{letters.race, outcome, art};
    return art;
}

void App::mp_score_bar(std::span<const vornakel::DdsImage> frames, vornakel::Framebuffer& fb, std::size_t left,
                       std::size_t middle, std::size_t right, float x, float y, float length, float height) {
    if (left >= frames.size() || middle >= frames.size() || right >= frames.size() || !(length > 0.0f))
        return;
    const vornakel::menu::FrameGeometry& g = menu_geometry;
    float l = 0.75f * static_cast<float>(frames[left].width);
    float m = 0.75f * static_cast<float>(frames[right].width);
    // Caps wider than the bar shrink together; a bar of zero-width caps keeps them as they are.
    const float f = l + m > 0.0f ? std::min(length / (l + m), 1.0f) : 1.0f;
    l *= f;
    m *= f;
    const auto draw = [&](const vornakel::DdsImage& image, float rx, float rw) {
        image.draw_scaled(fb, g.ref_x(rx), g.ref_y(y), std::max(g.ref_len(rw), 1), std::max(g.ref_len(height), 1));
    };
    if (l > 0.0f)
        draw(frames[left], x, l);
    if (const float t = std::max(length - l - m, 0.0f); t > 0.0f)
        draw(frames[middle], x + l, t);
    if (m > 0.0f)
        draw(frames[right], x + length - m, m);
}

}  // namespace qm_view
