// Fuzzes the ".anim" reader, then draws every accepted frame plainly, lit, mirrored and flat.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "core/bytes.hpp"
#include "hd_sprites.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    if (size < 2)
        return 0;
    const auto img = HdImage::parse(ByteSpan(data + 2, size - 2));
    if (!img)
        return 0;
    const AnimHeader& h = img->header;
    if (h.frames.empty() || h.layers.empty() || h.layers.size() > AnimHeader::MAX_LAYERS)
        std::abort();
    if (img->diffuse.pixels.size() != static_cast<std::size_t>(img->diffuse.width) * img->diffuse.height)
        std::abort();
    if (img->lit) {
        for (const DdsImage* l : {&img->lit->normal, &img->lit->ao_depth, &img->lit->specular})
            if (l->width != img->diffuse.width || l->height != img->diffuse.height)
                std::abort();
        if (img->lit->emissive && img->lit->emissive->width != img->diffuse.width)
            std::abort();
    }
    Framebuffer fb(48, 40);
    LightSet ls;
    ls.eye_x = 24;
    ls.eye_y = 30;
    ls.view_w = 48;
    ls.view_h = 40;
    ls.scale = 1;
    ls.lights = {{10, 10, 1, 0.5f, 0.2f, 30, 1}, {40, 30, 0.1f, 0.4f, 1, 20, 2}};
    const float scale = 0.25f + static_cast<float>(data[0] % 16) / 8;
    const float x = static_cast<float>(static_cast<std::int8_t>(data[1])) / 3 + 24;
    const std::size_t n = std::min<std::size_t>(h.frames.size(), 4);
    // Keep each bake small: a frame's bitmap grows with its size times the scale. Bitmaps too
    // large to keep are shaded only where they meet the frame, so they are cheap again.
    const float zoom = data[0] & 0x80 ? 400.0f : 1.0f;
    const auto small = [&](std::size_t f) {
        const HdFrame& fr = h.frames[f];
        const float k = static_cast<float>(h.scale ? h.scale : 1);
        const float px = (fr.width * scale * zoom / k + 2) * (fr.height * scale * zoom / k + 2);
        return px <= 4096.0f || px > static_cast<float>(hd_sprites::BAKED_BITMAP_LIMIT) * 2;
    };
    // The bake caches belong to the drawing thread: a thread per input starts them empty and frees
    // them when it ends, so each input replays alone and leaves nothing for the leak check to scan.
    std::thread([&] {
    for (std::size_t f = 0; f < n; ++f) {
        if (!small(f))
            continue;
        hd_sprites::set_rebakes(data[0] & 1 ? 2 : 0);
        hd_sprites::draw_frame_mode(fb, *img, f, data[1] & 1, true, 0x2060FF, hd_sprites::DrawMode::normal(),
                                    {0, 0, 48, 40}, &ls, x, 20, scale * zoom);
        hd_sprites::draw_frame_mode(fb, *img, f, !(data[1] & 1), false, 0, hd_sprites::DrawMode::flat(0.55f, 0),
                                    {4, 4, 40, 30}, nullptr, x - 3, 17.5f, scale * zoom);
        if (small(0))
            hd_sprites::draw_flat(fb, *img, 0xFF00FF, {-5, -5, 100, 100}, x, 22, scale * zoom);
    }
    }).join();
    for (const std::uint32_t p : fb.pixels)
        if (p >> 24)
            std::abort();
    return 0;
}
