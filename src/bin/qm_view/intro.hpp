// The intro player's pieces that need no App: the title-card test of a playlist name, the
// stretch of a video frame onto the game area, and the sound track's catch-up to the picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audio.hpp"
#include "render.hpp"
#include "video.hpp"

namespace qm_view {

inline constexpr std::string_view INTRO_MUSIC_TRACK = "intro-movie";
inline constexpr float INTRO_FPS = 15.0f;
// The first Veveda mission's cinematic opens after a typed title card of this length.
inline constexpr std::string_view TITLE_CARD_STEM = "veveda1";
inline constexpr float TITLE_CARD_SECONDS = 3.265625f;
inline constexpr float TITLE_CARD_CHARS_PER_SECOND = 64.0f;
inline constexpr std::uint32_t TITLE_CARD_COLOUR = 0x28D228;
inline constexpr std::uint32_t INTRO_SOUND_RATE = 44'100;

// The file stem of a name's last component, ASCII lower-cased: the part before its last '.',
// the whole component when it has none or only a leading one; nothing when it is not UTF-8.
std::optional<std::string> intro_stem(std::string_view name);

// Whether the entry shows the title card before its video.
bool has_title_card(std::string_view name);

// The looping track made of an entry's sound when it arrives `seconds` into the picture: the
// samples already due are dropped (counted round the loop for a shorter track).
vornakel::Samples intro_music(vornakel::Samples samples, float seconds);

// The game area of a W x H framebuffer as the intro stretches into it.
struct StretchBox {
    std::int32_t x0 = 0;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};
StretchBox stretch_box(std::uint32_t fb_width, std::uint32_t fb_height, bool pillarbox);

// Source rows and columns of every box pixel, computed once per frame size, framebuffer size
// and aspect, so the per-pixel work is two look-ups.
class FrameStretch {
public:
    // Fills `fb` with black, then the frame stretched (nearest neighbour, aspect not kept) over
    // the whole height of the game area. A frame with a zero side or too few bytes leaves it black.
    void draw(vornakel::Framebuffer& fb, const vornakel::video::PosterFrame& frame, bool pillarbox);

private:
    std::uint32_t w_ = 0, h_ = 0, fb_w_ = 0, fb_h_ = 0;
    bool pillarbox_ = false;
    StretchBox box_;
    std::vector<std::uint32_t> cols_;  // byte offset of each box column's source pixel in a row
    std::vector<std::size_t> rows_;    // byte offset of each row's source row
};

// The lines of a cue as they are drawn: split at "\n" (a "\r" before it removed), a final "\n"
// adding no empty line.
std::vector<std::string_view> cue_lines(std::string_view text);

}  // namespace qm_view
