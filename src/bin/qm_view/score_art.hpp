// The retail art of the end-of-game score screen, picked by the local player's race letter and
// the outcome, and the cache that keeps one set between score screens.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "dds.hpp"
#include "ui_art.hpp"

namespace qm_view {

struct ScoreArt {
    std::optional<vornakel::DdsImage> backdrop;
    std::optional<vornakel::DdsImage> main_panel;
    std::optional<vornakel::DdsImage> inset;
    std::optional<vornakel::DdsImage> score_box;
    std::vector<vornakel::DdsImage> bar_frames;  // empty when the sheet is missing or broken
    // The pictures above at the sizes they were drawn at; the set itself never changes.
    mutable vornakel::DdsScaleCache scaled;

    // What clearing columns box_x .. box_x + box_w - 1 and drawing the backdrop and then the main
    // panel scaled into their rectangles (w or h 0 for a picture left out) gives.
    void draw_base(vornakel::Framebuffer& fb, std::int32_t box_x, std::int32_t box_w, vornakel::DdsRect backdrop_at,
                   vornakel::DdsRect panel_at) const;

    // The base above as drawn into one frame size, kept when the backdrop covers the box and every
    // pixel of it is opaque: then nothing under it shows through and a copy is the same picture.
    struct BaseLayer {
        std::array<std::int64_t, 12> key{};
        bool known = false;
        vornakel::DdsRect area;              // in frame pixels; empty: drawn the plain way
        std::vector<std::uint32_t> pixels;  // area.w * area.h
    };
    mutable BaseLayer base_layer;

    // The five items, read in this order; a file that is missing or does not decode leaves its
    // item out.
    static ScoreArt load(const std::function<std::optional<vornakel::Bytes>(std::string_view)>& read,
                         vornakel::ScoreLetters letters);
};

// The set the last score screen drew with. `outcome` is 0 defeat, 1 victory, SCORE_ART_NONE for
// nothing cached.
inline constexpr std::uint8_t SCORE_ART_NONE = 2;
struct ScoreArtCache {
    char race = 0;
    std::uint8_t outcome = SCORE_ART_NONE;
    std::shared_ptr<const ScoreArt> art;
};

}  // namespace qm_view
