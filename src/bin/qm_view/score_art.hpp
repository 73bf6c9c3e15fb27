// The retail art of the end-of-game score screen, picked by the local player's race letter and
// the outcome, and the cache that keeps one set between score screens.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "dds.hpp"
#include "menu.hpp"
#include "ui_art.hpp"

namespace qm_view {

// A picture drawn scaled into a rectangle over the base: an inset, an icon, a score box, a bar piece.
struct ScorePiece {
    const vornakel::DdsImage* picture = nullptr;
    vornakel::DdsRect at;
};

// The pieces of a score bar from frames left, middle and right of `frames`, in drawing order, at
// reference (x, y) in `g`: none when a frame is missing or the length is not positive.
std::vector<ScorePiece> score_bar_pieces(const vornakel::menu::FrameGeometry& g,
                                         std::span<const vornakel::DdsImage> frames, std::size_t left,
                                         std::size_t middle, std::size_t right, float x, float y, float length,
                                         float height);

// Which of `steps`, drawn in order over the base (a piece with no picture: a text whose bound is
// `at`), ScoreArt::draw_layered may compose into the box's layer instead: each picture within the
// box that no earlier step left out overlaps, so that what it covers is the layer's own pixels.
std::vector<bool> fold_into_layer(const vornakel::Framebuffer& fb, std::int32_t box_x, std::int32_t box_w,
                                  std::span<const ScorePiece> steps);

struct ScoreArt {
    std::optional<vornakel::DdsImage> backdrop;
    std::optional<vornakel::DdsImage> main_panel;
    std::optional<vornakel::DdsImage> inset;
    std::optional<vornakel::DdsImage> score_box;
    std::vector<vornakel::DdsImage> bar_frames;  // empty when the sheet is missing or broken
    // Off: the score overlay draws every step in the plain order, which the kept layers are
    // checked against.
    bool keep_layers = true;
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

    // What draw_base followed by drawing `pieces` in order through `scaled` gives, copied from a
    // layer of the box's columns kept while the frame size, rectangles and pieces stay the same.
    // Draws nothing and returns false unless the backdrop's, the panel's and every piece's
    // rectangle, clipped to the frame, lie within the box: then the layer starts from the cleared
    // box and nothing under it shows through.
    bool draw_layered(vornakel::Framebuffer& fb, std::int32_t box_x, std::int32_t box_w,
                      vornakel::DdsRect backdrop_at, vornakel::DdsRect panel_at,
                      std::span<const ScorePiece> pieces) const;
    struct BoxLayer {
        std::vector<std::int64_t> key;
        bool known = false;
        vornakel::DdsRect area;             // the box's columns, every row
        std::vector<std::uint32_t> pixels;  // area.w * area.h
    };
    mutable BoxLayer box_layer;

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
