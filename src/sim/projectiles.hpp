// Moving shots and persistent fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vornakel::sim::projectile {

inline constexpr std::size_t MAX_PROJECTILES = 100;

// Kinds, from the weapon's behaviour at creation.
inline constexpr std::uint8_t KIND_STRAIGHT = 0;
inline constexpr std::uint8_t KIND_HOMING = 1;
inline constexpr std::uint8_t KIND_BOUNCING = 2;
inline constexpr std::uint8_t KIND_FIELD = 5;

inline constexpr std::uint8_t FLAG_MISSED = 1;
inline constexpr std::uint8_t FLAG_HALLUCINATION = 2;

struct Projectile {
    std::optional<std::uint32_t> target;           // unit id
    std::optional<std::uint32_t> previous_target;  // a bouncing shot's last victim, never chosen again
    std::int32_t target_x = 0;                     // 1/256 px; a field's centre
    std::int32_t target_y = 0;
    std::uint64_t tick = 0;  // created; for a field, its last hit
    std::uint32_t serial = 0;
    std::uint32_t attacker = 0;  // unit id
    std::int32_t x = 0;          // 1/256 px
    std::int32_t y = 0;
    std::int32_t speed = 0;     // 1/256 px per tick
    std::int32_t lifetime = 0;  // ticks
    std::uint8_t kind = 0;
    std::uint8_t owner = 0;
    std::uint8_t weapon = 0;
    std::uint8_t behaviour = 0;
    std::uint8_t explosion_type = 0;
    std::uint8_t bounces_left = 0;
    std::uint8_t flags = 0;  // FLAG_MISSED, FLAG_HALLUCINATION
    bool operator==(const Projectile&) const = default;
};

}  // namespace vornakel::sim::projectile
