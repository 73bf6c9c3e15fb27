// Fuzzes the DDS picture and frame-sheet readers, then draws and resamples what they accept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/bytes.hpp"
#include "dds.hpp"

namespace {

void check(const vornakel::DdsImage& img) {
    if (img.pixels.size() != static_cast<std::size_t>(img.width) * img.height)
        std::abort();
}

// Both bytes steer every position and size below, so one picture is drawn inside, across and
// outside the small frame.
void exercise(const vornakel::DdsImage& img, std::uint8_t a, std::uint8_t b) {
    check(img);
    vornakel::Framebuffer fb(37, 29);
    // The signed conversion gives -128 to 127; a byte of 200 becomes -56.
    const int x = static_cast<std::int8_t>(a);
    const int y = static_cast<std::int8_t>(b);
    img.draw_scaled(fb, x, y, 1 + a % 64, 1 + b % 64);
    // These rectangles may have zero width or height, whereas the sizes given to draw_scaled start
    // at 1.
    img.draw_sub(fb, {x / 4, y / 4, a % 9, b % 9}, {y, x, b % 50, a % 50});
    // The limit on the source bounds the cost of resampling; the requested sides run from 0 to 39.
    if (img.width <= 512 && img.height <= 512)
        check(img.resize(a % 40, b % 40));
    // Cover samples only the window it keeps, so any picture may be covered to a small box.
    const vornakel::DdsImage c = img.cover(1 + b % 40, 1 + a % 40);
    check(c);
    if (c.width != 1u + b % 40 || c.height != 1u + a % 40)
        std::abort();
    // The top byte of a frame pixel must stay zero, so a picture's alpha may not leak into it.
    for (const std::uint32_t p : fb.pixels)
        if (p >> 24)
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    if (size < 2)
        return 0;
    const ByteSpan bytes(data + 2, size - 2);
    if (const auto img = dds::parse(bytes)) {
        if (img->width == 0 || img->height == 0 || img->width > dds::MAX_SIDE || img->height > dds::MAX_SIDE)
            std::abort();
        exercise(*img, data[0], data[1]);
    }
    if (const auto sheet = DdsGrp::parse(bytes)) {
        // An empty sheet must be ruled out before the modulo by the frame count below.
        if (sheet->frames.empty() || sheet->frames.size() > DdsGrp::MAX_FRAMES)
            std::abort();
        for (const DdsImage& f : sheet->frames)
            check(f);
        exercise(sheet->frames[data[0] % sheet->frames.size()], data[0], data[1]);
    }
    return 0;
}
