// High-definition game images: the ".anim" frame atlas with its layers (colour, team-colour mask,
// normals, occlusion and depth, specular, emissive), and drawing one frame scaled, mirrored, team
// coloured and lit, through per-thread caches of baked premultiplied bitmaps.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bytes.hpp"
#include "dds.hpp"
#include "hd_lights.hpp"
#include "render.hpp"

namespace vornakel {

struct HdFrame {
    std::uint16_t src_x = 0;
    std::uint16_t src_y = 0;
    std::int16_t off_x = 0;
    std::int16_t off_y = 0;
    std::uint16_t width = 0;  // 0: empty frame
    std::uint16_t height = 0;

    bool operator==(const HdFrame&) const = default;
};

struct AnimLayer {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

struct AnimHeader {
    std::vector<HdFrame> frames;    // exactly the frame count, in file order
    std::vector<AnimLayer> layers;  // those that passed the layer checks, in table order
    std::uint16_t width = 0;        // frame box, atlas pixels
    std::uint16_t height = 0;
    std::uint8_t scale = 0;         // as stored; drawing treats 0 as 1

    static constexpr std::size_t MAX_LAYERS = 10;
    static constexpr std::size_t NAME_SIZE = 32;

    // The header part of HdImage::parse.
    static std::optional<AnimHeader> parse(ByteSpan bytes);
};

struct HdLitLayers {
    DdsImage normal;
    DdsImage ao_depth;
    DdsImage specular;
    std::optional<DdsImage> emissive;
};

// One parsed image. Each object carries a serial of its own (a copy gets a fresh one), which the
// bake caches use as its identity: unlike an address, it is never reused by a later image.
struct HdImage {
    AnimHeader header;
    DdsImage diffuse;
    std::optional<DdsImage> teamcolor;
    std::optional<HdLitLayers> lit;

    HdImage();
    HdImage(const HdImage& o);
    HdImage(HdImage&& o) noexcept;
    HdImage& operator=(const HdImage& o);
    HdImage& operator=(HdImage&& o) noexcept;
    ~HdImage() = default;

    std::uint64_t serial() const { return serial_; }

    // Nothing when the file breaks any rule of the format.
    static std::optional<HdImage> parse(ByteSpan bytes);

private:
    std::uint64_t serial_;
};

namespace hd_sprites {

// Storage path of the ".anim" file of an image for a skin (1 presale, 2 pimbrook, else default).
std::string skin_anim_path(std::uint16_t image_id, std::uint8_t skin);

enum class DrawTag : std::uint32_t { Normal = 0, Flat = 1 };

struct DrawMode {
    DrawTag tag = DrawTag::Normal;
    float alpha = 0;            // Flat only
    std::uint32_t colour = 0;   // Flat only, 0x00RRGGBB

    static constexpr DrawMode normal() { return {}; }
    static constexpr DrawMode flat(float alpha, std::uint32_t colour) { return {DrawTag::Flat, alpha, colour}; }
};

// Columns x0 <= x < x1, rows y0 <= y < y1, further limited to the framebuffer.
struct ClipRect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
};

struct Rgba {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
};

// Bilinear premultiplied sample (colour 0..255, alpha 0..1); only taps inside the frame rectangle
// count, and taps outside the picture read as transparent.
Rgba sample(const DdsImage& pic, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, float fx,
            float fy);
// Bilinear sample of the raw channels, each 0..1, clamped to the picture's edges.
Rgba sample_raw(const DdsImage& pic, float fx, float fy);

// Draws a frame with the centre of its frame box at window (x, y); scale is window pixels per
// game pixel and must be positive.
void draw_frame_mode(Framebuffer& fb, const HdImage& image, std::size_t frame, bool mirrored, bool team_on,
                     std::uint32_t team_colour, DrawMode mode, ClipRect clip, const LightSet* lights, float x,
                     float y, float scale);
// Frame 0 as a one-colour silhouette: not mirrored, no team colour, no lights.
void draw_flat(Framebuffer& fb, const HdImage& image, std::uint32_t colour, ClipRect clip, float x, float y,
               float scale);

// ---- Drawing-thread state ----

inline constexpr std::uint64_t BAKED_PIXEL_LIMIT = 1ull << 26;
// A frame whose bitmap would be larger than this is never cached: each draw shades only the part
// of it that can be seen (inside the clip and the framebuffer), with the same pixels.
inline constexpr std::uint64_t BAKED_BITMAP_LIMIT = 1ull << 22;
inline constexpr std::size_t STALE_ENTRY_LIMIT = 4096;

// The rebake budget of the calling thread (starts at 2): how many cache misses may still bake
// this frame before stale bitmaps are preferred.
void set_rebakes(std::int32_t budget);
std::int32_t rebakes();

struct CacheStats {
    std::size_t baked_entries = 0;
    std::uint64_t baked_pixels = 0;
    std::size_t stale_entries = 0;
};
// The calling thread's caches, for profiling.
CacheStats cache_stats();

// Draws without point lights and draws with at least one, process-wide; the caller reads and
// resets them.
struct DrawStats {
    std::atomic<std::uint64_t> unlit{0};
    std::atomic<std::uint64_t> lit{0};
};
inline DrawStats DRAW_STATS;

}  // namespace hd_sprites

// The HD images of the battlefield by (canonical image id, skin), loaded on first use and kept
// until exit; a file that is missing or does not parse is kept as absent and never read again.
class HdSprites {
public:
    // Reads one storage file; nothing when it is missing or unreadable. An empty function stands
    // for no installation: nothing is read.
    using Reader = std::function<std::optional<Bytes>(std::string_view)>;

    // The image of `image` in `skin`. A skinned file that is missing or bad falls back to the
    // default skin's file, kept under the skinned key.
    std::shared_ptr<const HdImage> skinned(std::uint16_t image, std::uint8_t skin, const Reader& read);
    // The default-skin image of `image`.
    std::shared_ptr<const HdImage> image_skin(std::uint16_t image, const Reader& read) {
        return skinned(image, 0, read);
    }

    // Whether (image, skin) was looked up already, present or absent.
    bool holds(std::uint16_t image, std::uint8_t skin) const { return images_.contains({image, skin}); }
    std::size_t size() const { return images_.size(); }

private:
    std::map<std::pair<std::uint16_t, std::uint8_t>, std::shared_ptr<const HdImage>> images_;  // null: absent
};

}  // namespace vornakel
