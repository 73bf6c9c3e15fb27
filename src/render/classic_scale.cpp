/*
 * Fits the battlefield to the window in two steps that share only the framebuffer. The scaler
 * works out once, for each window column it fills, which source columns to sample and with what
 * weight, then hands that table and the frame's top rows to sd_blit. The stretch finds a centred
 * game area and widens the drawn columns in place to fill it, so the battlefield must already be
 * drawn from that area's left edge.
 */
#include "render/classic_scale.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/pixel_math.hpp"
#include "render/fog.hpp"

namespace vornakel::render {

std::uint8_t classic_mode(float sd_filter) {
    // NaN fails the comparison and samples smoothly.
    return sd_filter <= 0.01f ? sd_blit::NEAREST : std::uint8_t{0};
}

std::vector<sd_blit::Column> classic_columns(std::uint32_t ww, std::uint32_t dw, std::int32_t ox,
                                             std::uint32_t frame_width, float s) {
    std::vector<sd_blit::Column> out;
    if (ww == 0)
        return out;
    // Only the columns that land inside the frame: c from max(-ox, 0) to min(dw, width - ox).
    const std::int64_t first = std::max<std::int64_t>(-std::int64_t{ox}, 0);
    const std::int64_t end = std::min<std::int64_t>(dw, std::int64_t{frame_width} - ox);
    if (first >= end)
        return out;
    out.reserve(static_cast<std::size_t>(end - first));
    const float last = static_cast<float>(ww - 1);
    for (std::int64_t c = first; c < end; ++c) {
        // The pixel centre is mapped back to the source and clamped to its edges: at s = 2, column
        // 3 gives 3.5 / 2 - 0.5 = 1.25, so x0 is 1, x1 is 2 and the weight is 64.
        const float sx = std::clamp((static_cast<float>(c) + 0.5f) / s - 0.5f, 0.0f, last);
        const auto x0 = static_cast<std::size_t>(std::floor(sx));
        // At the last source column x1 repeats x0, which keeps the index in range.
        const std::size_t x1 = std::min<std::size_t>(x0 + 1, ww - 1);
        const auto weight = sat_u32((sx - static_cast<float>(x0)) * 256.0f);
        out.push_back({static_cast<std::size_t>(ox + c), x0, x1, weight});
    }
    return out;
}

std::expected<void, std::string> classic_scale(Framebuffer& fb, const Framebuffer& wb, float s, std::int32_t ox,
                                               float sd_filter, unsigned threads) {
    if (wb.width == 0 || wb.height == 0 || fb.width == 0 || fb.height == 0)
        return {};
    const std::int64_t dw = std::min<std::int64_t>(round_i32(static_cast<float>(wb.width) * s), fb.width);
    // Capping dh at the frame's height keeps the row span below inside the pixel buffer.
    const std::int64_t dh = std::min<std::int64_t>(round_i32(static_cast<float>(wb.height) * s), fb.height);
    if (dw <= 0 || dh <= 0)
        return {};
    const std::vector<sd_blit::Column> columns =
        classic_columns(wb.width, static_cast<std::uint32_t>(dw), ox, fb.width, s);
    const sd_blit::BlitParams params{.row_width = fb.width,
                                     .mode = classic_mode(sd_filter),
                                     .scale = s,
                                     .last_row = static_cast<float>(wb.height - 1),
                                     .stride = wb.width,
                                     .columns = columns,
                                     .origin_x = ox,
                                     .last_column = static_cast<float>(wb.width - 1),
                                     .source = wb.pixels,
                                     .source_rows = wb.height};
    const std::span<std::uint32_t> rows(fb.pixels.data(), static_cast<std::size_t>(dh) * fb.width);
    if (threads == 0)
        threads = available_threads();
    return sd_blit::blit_scaled_at(rows, params, threads);
}

StretchSpan stretch_span(std::uint32_t frame_width, std::uint32_t frame_height, std::int32_t view_width, float s,
                         bool pillarbox) {
    const float h = static_cast<float>(std::max<std::uint32_t>(frame_height, 1));
    const float aspect = pillarbox ? 4.0f / 3.0f : 16.0f / 9.0f;
    const std::int64_t w = std::max<std::uint32_t>(frame_width, 1);
    StretchSpan span;
    // A 1920 x 1080 frame gives gw 1920, or 1440 with gx 240 under pillarbox; a frame too narrow
    // for the ratio caps gw at its own width.
    span.gw = static_cast<std::int32_t>(std::min<std::int64_t>(w, std::max(round_i32(aspect * h), 1)));
    span.gx = static_cast<std::int32_t>((std::int64_t{frame_width} - span.gw) / 2);
    span.d = round_i32(static_cast<float>(view_width) * s);
    return span;
}

bool stretch_battlefield(Framebuffer& fb, const StretchSpan& span) {
    // stretch_columns returns silently on a span that does not fit, so the bounds are checked here
    // first and true is returned only for a real stretch.
    if (!span.applies() || std::int64_t{span.gx} + span.gw > fb.width || fb.height == 0)
        return false;
    stretch_columns(fb, span.gx, span.d, span.gw);
    return true;
}

}  // namespace vornakel::render
