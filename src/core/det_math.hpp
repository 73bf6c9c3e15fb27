// Floating-point functions whose results do not depend on the C library's version, for the few
// places where the simulation turns an angle into a facing byte.
#pragma once

#include <cstdint>

namespace vornakel {

// atan2 in single precision; computed with basic IEEE operations only, so every build and every
// machine produces the same bits.
float det_atan2f(float y, float x);

// Facing byte of the direction (dx, dy): 0 up (negative y), 64 right, growing clockwise.
// atan2(dx, -dy) * 256 / (2 pi) in single precision, rounded to nearest with halves away from
// zero, saturated to i32 (NaN gives 0), then its low 8 bits.
std::uint8_t facing_from_delta(float dx, float dy);

// facing_from_delta of the deltas as floats, with `guess` and its two neighbours tried first: a
// direction well inside one of their bands is answered by two cross products. Any guess gives
// the same byte.
std::uint8_t facing_from_delta_near(std::int64_t dx, std::int64_t dy, std::uint8_t guess);

// Facing byte from (x, y) toward (tx, ty), all in the same unit (1/256 px in the simulation, so
// the fraction of a pixel counts); the differences are exact in 64 bits before they become floats.
std::uint8_t facing_toward(std::int32_t x, std::int32_t y, std::int32_t tx, std::int32_t ty);

}  // namespace vornakel
