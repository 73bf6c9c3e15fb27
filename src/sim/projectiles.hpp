// Moving shots and persistent fields.
#pragma once

#include <cstdint>
#include <optional>

namespace vornakel::sim::projectile {

inline constexpr std::size_t MAX_PROJECTILES = 100;

struct Projectile {
    std::uint32_t serial = 0;
    std::optional<std::uint32_t> target;  // unit id
    std::int32_t target_x = 0;            // 1/256 px
    std::int32_t target_y = 0;
    std::int32_t x = 0;                   // 1/256 px
    std::int32_t y = 0;
    std::int32_t speed = 0;               // 1/256 px per tick
    std::int32_t lifetime = 0;            // ticks
    std::uint8_t kind = 0;
    std::uint8_t owner = 0;
    std::uint8_t weapon = 0;
    std::uint8_t behaviour = 0;
    std::uint8_t explosion_type = 0;
    std::uint8_t bounces_left = 0;
    std::uint8_t flags = 0;  // bit 0 the target dodged, bit 1 fired by a hallucination
    bool operator==(const Projectile&) const = default;
};

}  // namespace vornakel::sim::projectile
