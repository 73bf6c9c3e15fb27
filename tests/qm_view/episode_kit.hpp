// Fake clips for the episode screen: an opener that records every path it is asked for and hands
// out still clips showing one fixed frame, or nothing for the names it is told to fail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app.hpp"
#include "core/channel.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/webm.hpp"
#include "menu_clip.hpp"

namespace qm_view::testing_app {

// A w x h picture of 8-pixel squares in two colours, its top quarter half transparent.
inline vornakel::DdsImage checker(std::uint32_t w, std::uint32_t h, std::uint32_t a, std::uint32_t b) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            img.pixels.push_back((y < h / 4 ? 0x80000000u : 0xFF000000u) | ((x / 8 + y / 8) % 2 ? a : b));
    return img;
}

// The DejaVu face in the UI font slots the front end reads; false when the package is missing.
inline bool dejavu_fonts(App& app) {
    for (std::size_t slot = 0; slot < 7; ++slot) {
        app.fonts[slot] = vornakel::text::UiFont::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (!app.fonts[slot])
            return false;
    }
    return true;
}

struct FakeClips {
    vornakel::fixtures::TempDir dir;
    std::filesystem::path head = dir.write(
        "clip.webm", vornakel::fixtures::webm::file({.duration = 2000.0, .tracks = {{.width = 8, .height = 6}}, .clusters = 1}));
    std::shared_ptr<std::vector<std::filesystem::path>> opened = std::make_shared<std::vector<std::filesystem::path>>();
    std::set<std::string> failing;  // clip names (file stems) that do not open
    std::uint32_t width = 8, height = 6;
    std::uint8_t r = 200, g = 40, b = 10, alpha = 255;

    bool stripes = false;  // every other column dark instead of one colour

    vornakel::video::SharedRgbaFrame frame() const {
        auto f = std::make_shared<vornakel::video::RgbaFrame>();
        f->width = width;
        f->height = height;
        for (std::uint32_t i = 0; i < width * height; ++i) {
            const std::uint8_t k = stripes && i % 2 ? 4 : 1;
            f->rgba.insert(f->rgba.end(), {static_cast<std::uint8_t>(r / k), static_cast<std::uint8_t>(g / k),
                                           static_cast<std::uint8_t>(b / k), alpha});
        }
        return f;
    }

    MenuClipOpener opener() {
        return [this](const std::filesystem::path& path, bool, float) -> std::optional<vornakel::video::MenuClip> {
            opened->push_back(path);
            if (failing.contains(path.stem().string()))
                return std::nullopt;
            auto [tx, rx] = vornakel::make_channel<vornakel::video::ClipChunk>(2);
            (void)tx.send(vornakel::video::ClipChunk{frame()});
            return vornakel::video::MenuClip::open_fed(head, true, 0.0f, std::move(rx), vornakel::video::steady_now);
        };
    }
};

}  // namespace qm_view::testing_app
