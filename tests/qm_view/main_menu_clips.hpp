// Main-menu clips fed by the test: each clip shows one fixed RGBA frame from its first request
// (or never, when it has none), on a clock that does not move.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/webm.hpp"
#include "menu_clip.hpp"

namespace qm_view::main_menu_clips {

// A w x h frame of one colour (0xRRGGBB) and one alpha.
inline vornakel::video::RgbaFrame solid(std::uint32_t colour, std::uint8_t alpha, std::uint32_t w = 8, std::uint32_t h = 8) {
    vornakel::video::RgbaFrame f;
    f.width = w;
    f.height = h;
    for (std::uint32_t i = 0; i < w * h; ++i)
        f.rgba.insert(f.rgba.end(), {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                                     static_cast<std::uint8_t>(colour), alpha});
    return f;
}

class FakeClips {
public:
    // The six clips in the order of MENU_CLIP_NAMES; a missing entry opens no clip, an entry
    // without a frame opens a clip that never gets one.
    using Spec = std::optional<std::optional<vornakel::video::RgbaFrame>>;
    MenuLayers open(const std::array<Spec, 6>& specs) {
        MenuLayers layers;
        const vornakel::Bytes head = vornakel::fixtures::webm::file(
            {.duration = 10000.0, .tracks = {{.width = 64, .height = 36}}, .clusters = 1});
        for (std::size_t i = 0; i < specs.size(); ++i) {
            if (!specs[i])
                continue;
            const auto path = dir_.write("clip" + std::to_string(i) + ".webm", head);
            auto [tx, rx] = vornakel::make_channel<vornakel::video::ClipChunk>(2);
            if (*specs[i])
                (void)tx.send({std::make_shared<vornakel::video::RgbaFrame>(**specs[i])});
            feeds_.push_back(std::move(tx));
            layers.clips[i] = vornakel::video::MenuClip::open_fed(path, false, 0.0f, std::move(rx), [] {
                return std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
            });
        }
        return layers;
    }

private:
    vornakel::fixtures::TempDir dir_;
    std::vector<vornakel::Sender<vornakel::video::ClipChunk>> feeds_;
};

}  // namespace qm_view::main_menu_clips
