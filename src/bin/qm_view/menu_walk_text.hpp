// The text of menu walks: how a step is matched to its form, how its numbers, points and typed
// text are read, the wait deadline and the frame image names. No App is needed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "panewick/key.hpp"

namespace qm_view::menu_walk {

using Point = std::pair<std::int32_t, std::int32_t>;

// The forms a step can take; None for a text that matches no form.
enum class StepKind : std::uint8_t {
    None, Hold, Release, Click, Key, Move, Wheel, Type, Result, BriefingKey, ReadyAt, IntroEnd, Shot, Wait,
    WaitDraw, FixtureWin, FixtureProgress, FixtureLanMap, FixtureLanPeer,
};

// A matched step: its form and, for a prefix form, the rest of the text.
struct Step {
    StepKind kind = StepKind::None;
    std::string_view arg;
    bool operator==(const Step&) const = default;
};

// Exact forms must be the whole text; a prefix form takes the rest as its argument.
Step match_step(std::string_view text);

// An unsigned decimal with an optional leading '+', at most `max`; none when malformed or larger.
std::optional<std::uint64_t> unsigned_number(std::string_view text, std::uint64_t max = UINT64_MAX);
// A signed 32-bit decimal with an optional '+' or '-'; none when malformed or out of range.
std::optional<std::int32_t> signed_number(std::string_view text);
// "X:Y" as two signed 32-bit decimals, each 0 when invalid; (0, 0) without a ':'.
Point move_point(std::string_view arg);
// The keys "type:" delivers, with shift for capital letters; other characters are skipped.
std::vector<std::pair<panewick::Key, bool>> typed_keys(std::string_view text);
// `now` + `ms`, the time point's maximum when that would overflow.
std::chrono::steady_clock::time_point deadline(std::chrono::steady_clock::time_point now, std::uint64_t ms);
// "walk-" + the step number (at least two digits) + "-" + screen + ".bmp".
std::string frame_image_name(std::size_t step, std::string_view screen);

}  // namespace qm_view::menu_walk
