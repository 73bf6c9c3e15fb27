/*
 * Serves HD images by image id and skin, parsing a pair at its first request and answering later
 * ones from images_. A nonzero skin without a usable file falls back to skin 0.
 */
#include "hd_sprites.hpp"

namespace vornakel {

namespace {

std::shared_ptr<const HdImage> load(std::uint16_t image, std::uint8_t skin, const HdSprites::Reader& read) {
    const auto bytes = read(hd_sprites::skin_anim_path(image, skin));
    if (!bytes)
        return nullptr;
    auto parsed = HdImage::parse(*bytes);
    return parsed ? std::make_shared<const HdImage>(std::move(*parsed)) : nullptr;
}

}  // namespace

std::shared_ptr<const HdImage> HdSprites::skinned(std::uint16_t image, std::uint8_t skin, const Reader& read) {
    if (const auto it = images_.find({image, skin}); it != images_.end())
        return it->second;
    std::shared_ptr<const HdImage> found;
    if (read) {
        found = load(image, skin, read);
        if (!found && skin != 0)
            found = load(image, 0, read);
    }
    // A null result is stored too, so a missing file is not read again.
    images_.emplace(std::pair{image, skin}, found);
    return found;
}

}  // namespace vornakel
