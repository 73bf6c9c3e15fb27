// Fuzzes the tileset readers: the HD2 substitute tiles, the HD megatile file, and classic tile
// drawing, HD terrain drawing and the minimap over tileset files taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/bytes.hpp"
#include "render/hd_terrain.hpp"
#include "render/tileset.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    // Three bytes steer the run, so four are needed to leave at least one in rest.
    if (size < 4) return 0;
    const std::uint8_t mode = data[0] % 3;
    const std::uint8_t a = data[1];
    const std::uint8_t b = data[2];
    const ByteSpan rest(data + 3, size - 3);

    if (mode == 0) {
        if (auto tiles = render::parse_hd2_tiles(rest))
            for (const auto& t : *tiles)
                if (t && t->size() != render::TILE_PIXELS) std::abort();
        return 0;
    }

    // A tileset whose files are the input cut in three.
    Tileset ts;
    ts.name = std::string(render::tileset_name(b % 9));
    // Division rounds down and vr4 takes what is left over: 10 bytes are cut into 3, 3 and 4.
    const std::size_t third = rest.size() / 3;
    ts.cv5.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(third));
    ts.vx4ex.assign(rest.begin() + static_cast<std::ptrdiff_t>(third), rest.begin() + static_cast<std::ptrdiff_t>(2 * third));
    ts.vr4.assign(rest.begin() + static_cast<std::ptrdiff_t>(2 * third), rest.end());
    // The multiplication repeats i in the three low bytes, giving a grey ramp: 0x80 becomes
    // 0x808080.
    for (std::uint32_t i = 0; i < 256; ++i) ts.palette[i] = i * 0x010101u;
    map::Scenario s;
    s.width = 1 + a % 5;
    s.height = 1 + b % 4;
    // The map has 1 to 20 tiles, and the index wraps at size so that even a 4-byte input fills
    // them. These bytes overlap the ones already used as tileset files.
    for (std::uint32_t i = 0; i < s.width * s.height; ++i)
        s.tiles.push_back(static_cast<std::uint16_t>(data[(3 + 2 * i) % size] | (data[(4 + 2 * i) % size] << 8)));
    ts.map_width = s.width;
    ts.map_height = s.height;
    ts.minimap_colours.assign(s.width * s.height, 0x808080);

    Framebuffer fb(70, 50);
    if (mode == 1) {
        // Tile 0 starts at (-20, -10), above and left of the framebuffer, while tile 19 would land
        // at (227, 123), past its far corner, so drawing meets both sides.
        for (std::size_t i = 0; i < s.tiles.size(); ++i)
            ts.draw_tile(fb, s.tiles[i], static_cast<std::int32_t>(i * 13) - 20, static_cast<std::int32_t>(i * 7) - 10);
        // The cast makes the first coordinate signed: a = 200 becomes -56, then -168.
        const render::MinimapDot dot{static_cast<std::int8_t>(a) * 3, b, a * 4, b * 4, 0xFF, a, (b & 1) != 0, (a & 1) != 0};
        ts.draw_minimap_with_terrain(fb, {static_cast<std::int8_t>(a) / 4, 2, 60, 40}, std::span(&dot, 1),
                                     {a * 10, b * 10, a * 10 + 640, b * 10 + 480}, nullptr, 0, true);
        return 0;
    }

    auto hd = HdTerrain::parse(Bytes(rest.begin(), rest.end()));
    if (!hd) return 0;
    // The side asked for is 1 to 40, and a returned tile must hold its square: a = 45 gives side 6
    // and 36 pixels.
    for (std::size_t k = 0; k < hd->entries.size() && k < 8; ++k)
        if (auto t = hd->tile(k, 1 + a % 40); t && t->size() != std::size_t{1 + a % 40u} * (1 + a % 40u)) std::abort();
    // Both map sides are at least 1, so the grid has a cell 0 to set.
    render::CreepView::Grid grid(s.tiles.size(), 0);
    grid[0] = 1;
    render::CreepView creep;
    creep.width = s.width;
    creep.grid = std::make_shared<const render::CreepView::Grid>(std::move(grid));
    creep.variants = std::make_shared<const render::CreepView::Variants>(render::CreepView::Variants{{{0, 0}, b}});
    // The casts let the position run from -128 to 127, and the fractional factor goes from 0.25 to
    // 2.0 in quarter steps.
    hd->draw(fb, ts, s, static_cast<std::int8_t>(a), static_cast<std::int8_t>(b), 0.25f + (a % 8) * 0.25f,
             {static_cast<std::int8_t>(b) / 8, 3, 64, 40}, creep, (a & 1) != 0, b);
    return 0;
}
