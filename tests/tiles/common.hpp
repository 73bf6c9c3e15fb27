// Shared set-up of the tileset tests: a temp install with the sample tileset and small scenarios.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "fixtures/temp_dir.hpp"
#include "fixtures/tileset.hpp"
#include "map.hpp"
#include "render/tileset.hpp"

namespace vornakel::test {

// A scenario of the given size whose tiles come from f(tx, ty).
template <class F>
map::Scenario scenario_of(std::uint32_t w, std::uint32_t h, F f) {
    map::Scenario s;
    s.width = w;
    s.height = h;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) s.tiles.push_back(static_cast<std::uint16_t>(f(x, y)));
    return s;
}

inline map::Scenario flat_scenario(std::uint32_t w, std::uint32_t h, std::uint16_t tile = 0) {
    return scenario_of(w, h, [tile](std::uint32_t, std::uint32_t) { return tile; });
}

// "<root>/tileset/<name>.*" from the sample files (or the given ones).
inline std::filesystem::path write_sample(const fixtures::TempDir& dir, std::string_view name,
                                          const fixtures::tileset::Files& files = fixtures::tileset::sample_tileset()) {
    const auto folder = dir.path() / "tileset";
    fixtures::tileset::write_tileset(folder, name, files);
    return folder;
}

inline Tileset load_sample(const fixtures::TempDir& dir, const map::Scenario& s, std::uint32_t era = 0) {
    const auto folder = write_sample(dir, render::tileset_name(era));
    auto t = Tileset::load(folder, era, s);
    EXPECT_TRUE(t.has_value());
    return t ? std::move(*t) : Tileset{};
}

inline std::uint32_t px(const Framebuffer& fb, std::uint32_t x, std::uint32_t y) {
    return fb.pixels.at(std::size_t{y} * fb.width + x);
}

}  // namespace vornakel::test
