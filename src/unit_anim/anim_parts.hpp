// Small lookups the Animator's steps and draw lists share.
#pragma once

#include <cstdint>
#include <optional>

#include "data.hpp"

namespace vornakel::unit_anim::parts {

inline std::int32_t to_px(std::int32_t v) { return v / 256; }

// 0 small, 1 medium, 2 large: the step from an overlay's base image.
inline std::uint16_t size_class(std::uint8_t size) { return size == 2 ? 1 : size == 3 ? 2 : 0; }

inline std::uint16_t size_class_of(const GameData& data, std::uint16_t unit_type) {
    return unit_type < data.units.size() ? size_class(data.units[unit_type].size) : 0;
}

// The image a weapon shows through its flingy and a visible sprite; none when a step leaves its
// table or the sprite is invisible.
inline std::optional<std::uint16_t> weapon_image(const GameData& data, std::uint8_t weapon) {
    if (weapon >= data.weapons.size()) return std::nullopt;
    const std::uint32_t flingy = data.weapons[weapon].graphics;
    if (flingy >= 65536 || flingy >= data.flingy.size()) return std::nullopt;
    const std::uint16_t sprite = data.flingy[flingy].sprite;
    if (sprite >= data.sprites.size() || !data.sprites[sprite].visible) return std::nullopt;
    return data.sprites[sprite].image;
}

}  // namespace vornakel::unit_anim::parts
