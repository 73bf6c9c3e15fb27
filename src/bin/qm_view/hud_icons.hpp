// The hotkey editor's command and unit icons: the web UI's image files, decoded by the external
// decoder to one fixed size, optionally resampled by area, and the pieces of that work that take
// no process, so they can be tested and fuzzed on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "dds.hpp"

namespace qm_view {

// Every icon is decoded to this square, whatever size is asked for.
inline constexpr std::uint32_t ICON_DECODE_SIDE = 128;
inline constexpr std::size_t ICON_DECODE_BYTES = std::size_t{ICON_DECODE_SIDE} * ICON_DECODE_SIDE * 4;
inline constexpr std::string_view ICON_FOLDER = "webui/dist/lib/images/";
// The largest side the area filter makes; a larger request is made at this size.
inline constexpr std::int32_t ICON_MAX_SIDE = 4096;

// "name@WxH".
std::string icon_cache_key(std::string_view name, std::int32_t w, std::int32_t h);

// The decoder's arguments for one still image at `input`, scaled to the decode square, as RGBA.
std::vector<std::string> icon_decode_args(const std::filesystem::path& input);

// The first ICON_DECODE_BYTES of the decoder's output (R, G, B, A per pixel, rows top down) as
// the decode square; nothing for shorter output.
std::optional<vornakel::DdsImage> icon_from_output(vornakel::ByteSpan output);

// The image resampled to (max(w, 1), max(h, 1)), each side at most ICON_MAX_SIDE: each target
// pixel averages the source pixels its footprint covers, weighted by the covered area, colours
// weighted by alpha as well; a target of alpha 0 is transparent black.
vornakel::DdsImage area_resample(const vornakel::DdsImage& source, std::int32_t w, std::int32_t h);

// The icon a decoder run gave: nothing when it failed or was short; resampled to the request
// when `area` is set and the request is not the decode square.
std::optional<vornakel::DdsImage> icon_from_run(const std::optional<vornakel::Bytes>& output, bool area,
                                                std::int32_t w, std::int32_t h);

}  // namespace qm_view
