// The single-player score screen's pieces that need no App: its clock, the values of a tab, the
// count-up, the elapsed time, the APM, the nation-label reader and the way on after a victory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "sim/player.hpp"

namespace qm_view {

// One listed player of the score screen, built anew for each frame that draws rows.
struct ScoreRow {
    std::optional<std::int64_t> apm;  // the local player's row only
    std::string name;
    std::string force_name;  // empty when the map names no force for the player
    std::uint64_t player = 0;
    bool is_local = false;
    vornakel::sim::Player counters;
};

// Where one frame of the screen stands.
struct ScoreFrameTime {
    double t = 0;   // seconds since the screen opened
    double t2 = 0;  // seconds of the count-up
    double d = 0;   // the slide offset, reference units
    bool rows = false;   // rows, texts and pins are drawn
    bool black = false;  // the leave transition is over: only black
    bool full = false;   // frozen without a time: every value in full
};

inline constexpr double SCORE_ROWS_AT = 1.375;

// `opened` seconds since the first frame, `switched` since the last tab switch, `leaving` since a
// leave key; `frozen` with `fixed` the reference capture clock.
ScoreFrameTime score_frame_time(double opened, std::optional<double> switched, std::optional<double> leaving,
                                bool frozen, std::optional<float> fixed);

// The three columns of tab `tab` (0 Overview .. 3 Resources) and the row total.
std::array<std::int64_t, 4> score_values(const vornakel::sim::Player& p, std::uint64_t tab);
// The value shown t2 seconds into the count-up.
std::int64_t count_up(std::int64_t v, double t2);
// "Elapsed Time: MM:SS" at 42 ms a tick.
std::string elapsed_text(std::uint64_t tick);
// Recorded commands per minute of game time, the divisor at least 1/60 minute.
std::int64_t actions_per_minute(std::uint64_t actions, std::uint64_t tick);
// A bar of value v in a cell w pixels wide whose column's largest value is `most`.
std::int64_t bar_length(std::int64_t v, std::int64_t w, std::int64_t most);

// Key -> label of a "network.json" file: a JSON array (after a byte-order mark) whose elements
// with string "Key" and "Value" give entries. Anything unreadable gives fewer entries or none.
using NationLabels = std::map<std::string, std::string, std::less<>>;
NationLabels parse_nation_labels(vornakel::ByteSpan bytes);
// The label key of a computer player's row: "strNATION_" + race word + "_" + index.
std::string nation_key(vornakel::sim::Race race, std::uint64_t player);
// The name of a row other than the local player's: its nation label, else "Player " + index + 1.
std::string score_name(const NationLabels& labels, vornakel::sim::Race race, std::uint64_t player);

// What follows Enter or Space after a won game.
struct ScoreWayOn {
    std::vector<std::string> videos;  // played first when not empty
    std::optional<std::size_t> map;   // the mission then started; none: the menus
};
// The cinematic list of the step that leads to the next mission (empty when there is none) and
// the next map entry decide.
ScoreWayOn score_way_on(std::optional<std::uint16_t> mission, std::optional<std::size_t> next_map);

}  // namespace qm_view
