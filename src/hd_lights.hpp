// The HD light table ("anim/main.lit": one optional light per frame of each image) and the point
// lights a frame hands to the HD sprite drawer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/bytes.hpp"

namespace vornakel {

// One point light in window pixels.
struct ScreenLight {
    float x = 0;
    float y = 0;
    float red = 0;  // 0..1
    float green = 0;
    float blue = 0;
    float radius = 0;  // <= 0: ignored
    float intensity = 0;
};

// The lights of one drawn frame and the viewer's key point.
struct LightSet {
    std::vector<ScreenLight> lights;
    float eye_x = 0;
    float eye_y = 0;
    float view_w = 0;
    float view_h = 0;
    float scale = 1;
};

// The light one frame of one image carries, in atlas pixels from the frame's top-left corner.
struct LitRecord {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint32_t radius = 0;     // game pixels
    std::uint32_t intensity = 0;  // hundredths

    bool operator==(const LitRecord&) const = default;
};

class LitTable {
public:
    using FrameList = std::vector<std::optional<LitRecord>>;

    static constexpr std::size_t MAX_FILE = 16u << 20;
    static constexpr std::uint32_t MAX_IMAGES = 4096;
    static constexpr std::uint32_t MAX_FRAMES = 4096;

    // Nothing for any malformed table; never a partial one.
    static std::optional<LitTable> parse(ByteSpan bytes);

    // Number of image ids the table covers.
    std::size_t image_count() const { return images_.size(); }
    // The per-frame lights of an image; empty for an image without lights or outside the table.
    std::span<const std::optional<LitRecord>> frames(std::size_t image_id) const;

private:
    // Images whose offsets name the same list share it, so memory stays bounded by the file size.
    std::vector<std::shared_ptr<const FrameList>> images_;  // null: no lights
};

}  // namespace vornakel
