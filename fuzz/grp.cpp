// Fuzzes the classic sprite reader and every way of drawing what it accepts, at positions and
// frame numbers taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/bytes.hpp"
#include "render/grp.hpp"
#include "render/grp_flat.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    if (size < 4)
        return 0;
    // Doubling the signed byte gives -256 to 254, well past each edge of the 61 by 43 frame.
    const std::int32_t x = static_cast<std::int8_t>(data[0]) * 2;
    const std::int32_t y = static_cast<std::int8_t>(data[1]) * 2;
    const std::size_t frame = data[2];
    const std::uint8_t mode = data[3];
    const auto grp = Grp::parse(ByteSpan(data + 4, size - 4));
    if (!grp)
        return 0;
    if (grp->frames.empty() || grp->width == 0 || grp->height == 0)
        std::abort();
    for (const GrpFrame& f : grp->frames)
        if (f.pixels.size() != static_cast<std::size_t>(f.w) * f.h || f.w > 255 || f.h > 255)
            std::abort();

    Framebuffer fb(61, 43);
    render::Palette pal{};
    // The mask matters for the last entry: 255 * 0x010203 is 0x010100FD, whose top byte would trip
    // the final pixel check.
    for (std::uint32_t i = 0; i < 256; ++i)
        pal[i] = (i * 0x010203) & 0xFFFFFF;
    const bool mirrored = mode & 1;
    render::draw_grp_posed(fb, *grp, frame, pal, x, y, mirrored, {GrpPaint::Palette, 0});
    // Frame numbers are passed on without a range check, here and in the frame * 7 call, which can
    // ask for 1785. Drawing has to cope with numbers past the last frame.
    render::draw_grp_posed(fb, *grp, frame + 1, pal, y, x, !mirrored, {GrpPaint::Team, mode * 0x010101u});
    render::draw_grp_posed(fb, *grp, frame * 7, pal, x, x, mirrored, {GrpPaint::Glow, 0x00FF8040});
    grp_flat::draw_grp_flat(fb, *grp, y, y, 0x00ABCDEF);
    RemapTable remap;
    remap.rows = 1 + mode % 4;
    // The table holds exactly 256 bytes per row, for one to four rows, to match remap.rows.
    remap.table.assign(remap.rows * 256u, static_cast<std::uint8_t>(mode));
    remap.palette = pal;
    render::draw_grp_remapped(fb, *grp, frame, x, y, mirrored, remap);
    for (const std::uint32_t p : fb.pixels)
        if (p >> 24)
            std::abort();
    return 0;
}
