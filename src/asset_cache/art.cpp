// Stages 1 to 4 of the rebuild: tilesets with their HD files, unit sprites, the unit palette and
// the named interface sounds. Sources the storage does not hold are skipped; only an interface
// sound without any source is recorded.
#include <fmt/format.h>

#include "asset_cache/internal.hpp"

namespace vornakel::retail::detail {

namespace {

// Writes the file when the storage holds its source.
RetailResult<void> take_if_present(CacheBuild& b, std::string_view source, std::string_view target) {
    if (auto data = VK_TRY(b.fetch(source)))
        VK_TRY(b.write(target, *data));
    return {};
}

// The 256-colour palette a PCX file may carry in its last 768 bytes, after the marker 12.
std::optional<Bytes> pcx_palette(const Bytes& pcx) {
    constexpr std::size_t PALETTE = 768;
    if (pcx.size() <= PALETTE || pcx[pcx.size() - PALETTE - 1] != 12)
        return std::nullopt;
    return Bytes(pcx.end() - PALETTE, pcx.end());
}

}  // namespace

RetailResult<void> copy_tilesets(CacheBuild& b) {
    b.stage("tilesets");
    VK_TRY(b.make_dir("TileSet"));
    for (std::string_view name : TILESET_NAMES) {
        for (std::string_view ext : TILESET_EXTENSIONS) {
            std::string path = fmt::format("TileSet/{}.{}", name, ext);
            VK_TRY(take_if_present(b, path, path));
        }
        for (std::string_view suffix : HD_TILESET_SUFFIXES) {
            std::string path = fmt::format("tileset/{}{}", name, suffix);
            VK_TRY(take_if_present(b, path, "hd/" + path));
        }
    }
    return {};
}

RetailResult<void> copy_unit_sprites(CacheBuild& b) {
    b.stage("unit sprites");
    for (std::string_view entry : UNIT_SPRITES) {
        std::string path = fmt::format("unit/{}", entry);
        VK_TRY(take_if_present(b, path, path));
    }
    return {};
}

RetailResult<void> copy_unit_palette(CacheBuild& b) {
    b.stage("unit palette");
    std::optional<Bytes> palette;
    for (std::string_view candidate : PALETTE_CANDIDATES)
        if ((palette = VK_TRY(b.fetch(candidate))))
            break;
    if (!palette)
        if (auto pcx = VK_TRY(b.fetch(PALETTE_PCX)))
            palette = pcx_palette(*pcx);
    if (palette)
        VK_TRY(b.write("unit.pal", *palette));
    return {};
}

RetailResult<void> copy_interface_sounds(CacheBuild& b) {
    b.stage("interface sounds");
    VK_TRY(b.make_dir("sound"));
    for (const InterfaceSound& sound : INTERFACE_SOUNDS) {
        std::optional<Bytes> data;
        for (std::string_view source : sound.sources)
            if (!source.empty() && (data = VK_TRY(b.fetch(source))))
                break;
        if (data)
            VK_TRY(b.write(fmt::format("sound/{}.wav", sound.name), *data));
        else
            b.report.missing.emplace_back(sound.name);
    }
    return {};
}

}  // namespace vornakel::retail::detail
