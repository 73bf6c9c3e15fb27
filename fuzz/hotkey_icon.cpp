// Fuzzes what becomes of a decoder's output as a hotkey icon: the length check, the RGBA square and
// the area filter at arbitrary requested sizes. Input: a flags byte (bit 0 the area filter, bit 1
// repeat the rest up to a full square, bits 2 and 3 add 128 to the width and the height), the
// requested width and height as signed bytes, then the decoder's output. An icon exists exactly when the output fills the square; it has the
// size the rules give, and every clear pixel of a resampled one is transparent black.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "hud_icons.hpp"

namespace {

using qm_view::ICON_DECODE_BYTES;

std::int32_t side(std::uint8_t b, bool raised) {
    return static_cast<std::int32_t>(static_cast<std::int8_t>(b)) + (raised ? 128 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const bool area = (data[0] & 1) != 0;
    const bool tile = (data[0] & 2) != 0;
    const std::int32_t w = side(data[1], (data[0] & 4) != 0), h = side(data[2], (data[0] & 8) != 0);
    vornakel::Bytes out(data + 3, data + size);
    if (tile && !out.empty() && out.size() < ICON_DECODE_BYTES) {
        const std::size_t n = out.size();
        out.resize(ICON_DECODE_BYTES);
        for (std::size_t i = n; i < out.size(); ++i)
            out[i] = out[i - n];
    }
    const auto icon = qm_view::icon_from_run(std::optional<vornakel::Bytes>(out), area, w, h);
    if (icon.has_value() != (out.size() >= ICON_DECODE_BYTES))
        __builtin_trap();
    if (!icon)
        return 0;
    const bool resampled = area && !(std::max(w, 1) == 128 && std::max(h, 1) == 128);
    const std::uint32_t ew = resampled ? static_cast<std::uint32_t>(std::max(w, 1)) : 128;
    const std::uint32_t eh = resampled ? static_cast<std::uint32_t>(std::max(h, 1)) : 128;
    if (icon->width != ew || icon->height != eh || icon->pixels.size() != std::size_t{ew} * eh)
        __builtin_trap();
    for (std::size_t i = 0; i < icon->pixels.size(); ++i) {
        const std::uint32_t p = icon->pixels[i];
        if (resampled && (p >> 24) == 0 && p != 0)
            __builtin_trap();
        if (!resampled) {
            const std::uint8_t* s = out.data() + 4 * i;
            if (p != (std::uint32_t{s[3]} << 24 | std::uint32_t{s[0]} << 16 | std::uint32_t{s[1]} << 8 | s[2]))
                __builtin_trap();
        }
    }
    return 0;
}
