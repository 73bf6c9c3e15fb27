// Placement of a frame into a window-sized buffer, one routine per fit mode. Pixels are copied
// unchanged: no filtering, no blending. The destination holds dst_w x dst_h packed pixels; source
// rows start `stride` pixels apart. A call whose spans are smaller than the sizes say writes nothing.
#pragma once

#include <cstdint>
#include <span>

namespace panewick {

// Stretch: nearest sampling over the whole destination; no background.
void image_resize_linear(std::span<std::uint32_t> dst, std::uint32_t dst_w, std::uint32_t dst_h,
                         std::span<const std::uint32_t> src, std::uint32_t src_w,
                         std::uint32_t src_h, std::uint32_t stride);

// Aspect fit: the largest band with the source's aspect ratio, centred, on the background.
void image_resize_linear_aspect_fill(std::span<std::uint32_t> dst, std::uint32_t dst_w,
                                     std::uint32_t dst_h, std::span<const std::uint32_t> src,
                                     std::uint32_t src_w, std::uint32_t src_h,
                                     std::uint32_t stride, std::uint32_t background);

// Centre: native size, centred, cut where larger.
void image_center(std::span<std::uint32_t> dst, std::uint32_t dst_w, std::uint32_t dst_h,
                  std::span<const std::uint32_t> src, std::uint32_t src_w, std::uint32_t src_h,
                  std::uint32_t stride, std::uint32_t background);

// Top-left: native size at the origin, cut where larger.
void image_upper_left(std::span<std::uint32_t> dst, std::uint32_t dst_w, std::uint32_t dst_h,
                      std::span<const std::uint32_t> src, std::uint32_t src_w, std::uint32_t src_h,
                      std::uint32_t stride, std::uint32_t background);

}  // namespace panewick
