// The first frame's size and place, and the layout of the game area on it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "headless.hpp"

namespace qm_view {

namespace {

constexpr std::uint32_t SUPERSAMPLE_W = 3413;
constexpr std::uint32_t SUPERSAMPLE_H = 1920;

std::uint32_t at_least_one(std::uint64_t v) {
    // A frame's sides stay below 2^31: its coordinates are signed 32-bit.
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(v, 1, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

FirstFrame first_frame(App& app, const vornakel::LaunchOptions& options, const vornakel::Env& env) {
    const std::uint32_t w = at_least_one(options.width);
    const std::uint32_t h = at_least_one(options.height);
    FirstFrame out;
    app.frame_offset = {0, 0};
    std::uint32_t fw = w, fh = h;
    if (options.shot && env.utf8("VK_SUPERSAMPLE") == "1") {
        out.supersampled = true;
        fw = SUPERSAMPLE_W;
        fh = SUPERSAMPLE_H;
    } else if (std::uint64_t{w} * 9 < std::uint64_t{h} * 16) {
        // Taller than 16:9: a 16:9 frame, centred vertically; adding 8 before the division
        // rounds to nearest with halves away from zero.
        const std::uint64_t cut = (std::uint64_t{w} * 9 + 8) / 16;
        fh = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(cut, 1, h));
        app.frame_offset = {0, static_cast<std::int32_t>((h - fh) / 2)};
    }
    out.frame = vornakel::Framebuffer(fw, fh);
    // The layout reads the output's width and the frame's height, and sets GAME_PILLARBOX.
    app.update_view(out.supersampled ? fw : w, fh);
    return out;
}

void centre_start_camera(App& app) {
    const auto resource = [](std::uint16_t type) { return (type >= 176 && type <= 178) || type == 188; };
    for (const auto& u : app.world.units) {
        if (!u.alive || u.owner != app.local_player || resource(u.unit_type))
            continue;
        const auto place = [](std::int32_t at, std::int32_t view, std::uint32_t tiles) {
            const std::int64_t top = std::max<std::int64_t>(0, std::int64_t{tiles} * 32 - view);
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{at / 256} - view / 2, 0, top));
        };
        app.camera = {place(u.x, app.view_size.first, app.world.terrain.width),
                      place(u.y, app.view_size.second, app.world.terrain.height)};
        return;
    }
}

}  // namespace qm_view
