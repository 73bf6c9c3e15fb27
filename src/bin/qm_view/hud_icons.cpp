// The hotkey editor's icons: read from the installation, decoded by the one decoder runner of the
// video module, cached by name and size with failures cached alike, so a frame after the first
// starts no process and reads no file.
#include "hud_icons.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "app.hpp"
#include "video.hpp"

namespace qm_view {

namespace {

// The source pixels one target column (or row) covers, from `first`, with their covered lengths.
struct Footprint {
    // weights[i] belongs to source pixel first + i.
    std::uint32_t first = 0;
    std::vector<double> weights;
};

// Shrinking 5 pixels to 2 gives a step of 2.5: the first target takes weights 1, 1, 0.5 from pixel
// 0, the second 0.5, 1, 1 from pixel 2. The shared pixel is split between them, so nothing is
// counted twice.
std::vector<Footprint> footprints(std::uint32_t source, std::uint32_t target) {
    std::vector<Footprint> out(target);
    const double step = static_cast<double>(source) / static_cast<double>(target);
    for (std::uint32_t t = 0; t < target; ++t) {
        const double lo = static_cast<double>(t) * step;
        const double hi = static_cast<double>(t + 1) * step;
        const auto first = static_cast<std::uint32_t>(std::floor(lo));
        // Rounding can push hi just past the last pixel, and the bound keeps the range inside the
        // source.
        const auto end = std::min(source, static_cast<std::uint32_t>(std::ceil(hi)));
        Footprint& f = out[t];
        f.first = first;
        for (std::uint32_t i = first; i < end; ++i)
            f.weights.push_back(std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i)));
    }
    return out;
}

// Clamped before the cast, since a value above 255 would spill into the next channel once shifted.
std::uint32_t channel(double v) { return static_cast<std::uint32_t>(std::round(std::clamp(v, 0.0, 255.0))); }

// Any value but exactly "area" leaves the decoder's own scaling. The choice isn't part of the
// cache key, so icons already cached keep the look they were made with.
bool area_filter_on() {
    const char* v = std::getenv("VK_ICON_FILTER");
    return v != nullptr && std::string_view(v) == "area";
}

}  // namespace

std::string icon_cache_key(std::string_view name, std::int32_t w, std::int32_t h) {
    return fmt::format("{}@{}x{}", name, w, h);
}

// Asks for one frame, stretched to a square whatever its proportions, as raw RGBA bytes on
// standard output. The options after the input apply to the output, so their place matters.
std::vector<std::string> icon_decode_args(const std::filesystem::path& input) {
    return {"-v", "error", "-i", vornakel::video::path_argument(input), "-frames:v", "1",
            "-vf", fmt::format("scale={}:{}", ICON_DECODE_SIDE, ICON_DECODE_SIDE), "-f", "rawvideo",
            "-pix_fmt", "rgba", "-"};
}

std::optional<vornakel::DdsImage> icon_from_output(vornakel::ByteSpan output) {
    // Output that is too short counts as a failure; surplus bytes are ignored.
    if (output.size() < ICON_DECODE_BYTES)
        return std::nullopt;
    vornakel::DdsImage image;
    image.width = image.height = ICON_DECODE_SIDE;
    image.pixels.resize(std::size_t{ICON_DECODE_SIDE} * ICON_DECODE_SIDE);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint8_t* p = output.data() + 4 * i;
        // Reorders R, G, B, A bytes into 0xAARRGGBB: 10 20 30 FF becomes 0xFF102030.
        image.pixels[i] = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    return image;
}

vornakel::DdsImage area_resample(const vornakel::DdsImage& source, std::int32_t w, std::int32_t h) {
    vornakel::DdsImage out;
    out.width = static_cast<std::uint32_t>(std::clamp(w, 1, ICON_MAX_SIDE));
    out.height = static_cast<std::uint32_t>(std::clamp(h, 1, ICON_MAX_SIDE));
    out.pixels.assign(std::size_t{out.width} * out.height, 0);
    // An unusable source gives a fully transparent image of the clamped size, not a failure.
    if (source.width == 0 || source.height == 0 || source.pixels.size() < std::size_t{source.width} * source.height)
        return out;
    const std::vector<Footprint> columns = footprints(source.width, out.width);
    const std::vector<Footprint> rows = footprints(source.height, out.height);
    for (std::uint32_t ty = 0; ty < out.height; ++ty) {
        const Footprint& row = rows[ty];
        for (std::uint32_t tx = 0; tx < out.width; ++tx) {
            const Footprint& col = columns[tx];
            double sk = 0, sa = 0, sr = 0, sg = 0, sb = 0;
            for (std::size_t j = 0; j < row.weights.size(); ++j) {
                const std::uint32_t* line = source.pixels.data() + std::size_t{row.first + j} * source.width;
                for (std::size_t i = 0; i < col.weights.size(); ++i) {
                    const std::uint32_t px = line[col.first + i];
                    const double k = row.weights[j] * col.weights[i];
                    const double a = static_cast<double>(px >> 24);
                    // Colours are weighted by alpha so that transparent pixels don't tint their
                    // neighbours. Opaque red and fully transparent green in equal parts give alpha
                    // 128, red 254 and green 0.
                    const double ka = k * (a / 255.0);
                    sk += k;
                    sa += k * a;
                    sr += ka * static_cast<double>(px >> 16 & 0xFF);
                    sg += ka * static_cast<double>(px >> 8 & 0xFF);
                    sb += ka * static_cast<double>(px & 0xFF);
                }
            }
            if (!(sk > 0))
                continue;
            const std::uint32_t alpha = channel(sa / sk);
            // The pixel stays 0, and the division by `keep` below can't meet a zero.
            if (alpha == 0)
                continue;
            // The colours come back out of the alpha weighting by the alpha the pixel keeps.
            const double keep = static_cast<double>(alpha) / 255.0;
            out.pixels[std::size_t{ty} * out.width + tx] = alpha << 24 | channel(sr / sk / keep) << 16 |
                                                           channel(sg / sk / keep) << 8 | channel(sb / sk / keep);
        }
    }
    return out;
}

// The result is w by h, within the size limits, just when the area filter is on. Otherwise it is
// the decoded square, and the size asked for has no effect on it.
std::optional<vornakel::DdsImage> icon_from_run(const std::optional<vornakel::Bytes>& output, bool area,
                                                std::int32_t w, std::int32_t h) {
    if (!output)
        return std::nullopt;
    auto image = icon_from_output(*output);
    if (!image || !area)
        return image;
    const auto side = static_cast<std::int32_t>(ICON_DECODE_SIDE);
    // Uses the same lower bound of 1 as area_resample, and skips a resample that would change
    // nothing.
    if (std::max(w, 1) == side && std::max(h, 1) == side)
        return image;
    return area_resample(*image, w, h);
}

std::optional<vornakel::DdsImage> App::hotkey_icon(std::string_view name, std::int32_t w, std::int32_t h) {
    std::string key = icon_cache_key(name, w, h);
    // A stored failure is a hit as well and returns an empty result without another try.
    if (const auto it = hotkey_icons.find(key); it != hotkey_icons.end())
        return it->second;
    std::optional<vornakel::DdsImage> icon;
    if (retail || retail_files) {
        const auto bytes = read_retail(fmt::format("{}{}", ICON_FOLDER, name));
        // The scratch input stays in scope until the decoder has returned, as the decoder reads
        // from its file.
        if (bytes && !bytes->empty())
            if (const auto scratch = vornakel::video::ScratchInput::create(*bytes, "still.png"))
                icon = icon_from_run(vornakel::video::run_decoder(icon_decode_args(scratch->file()), ICON_DECODE_BYTES),
                                     area_filter_on(), w, h);
    }
    // Reached without an installation too, so an icon asked for before one is there stays empty
    // while its entry remains.
    hotkey_icons.emplace(std::move(key), icon);
    return icon;
}

}  // namespace qm_view
