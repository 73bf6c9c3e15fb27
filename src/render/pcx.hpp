// 8-bit run-length PCX pictures with their trailing 256-colour palette.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/bytes.hpp"
#include "render/grp.hpp"

namespace vornakel::render {

struct Pcx8 {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height, row-major
    Palette palette{};                 // 0x00RRGGBB
};

// Nothing unless the bytes hold a one-plane 8-bit run-length picture whose rows all decode and a
// palette tail (marker 12, then 256 RGB triples).
std::optional<Pcx8> decode_pcx8(ByteSpan bytes);

}  // namespace vornakel::render
