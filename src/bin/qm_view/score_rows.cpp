// The score screen's rows: which players are listed, their names and force names, the local
// player's APM, the values of each tab, the clock's texts and the way on after a victory.
#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app.hpp"
#include "campaign_progress.hpp"
#include "core/saturating.hpp"
#include "score_screen.hpp"

namespace qm_view {

namespace sim = vornakel::sim;

namespace {

constexpr std::uint64_t MS_PER_TICK = 42;

// Indexes of Player::score_values.
constexpr std::size_t UNIT_SCORE = 1, STRUCTURE_SCORE = 2, KILL_SCORE = 4, RAZING_SCORE = 5;

std::int64_t plus(std::int32_t a, std::int32_t b) { return std::int64_t{a} + b; }

// Ticks times 42, so 1500 ticks are 63000 ms. The limit is tested before the multiplication, since
// an unsigned product would wrap to a small time; a tick count past it gives the largest 64-bit
// value instead.
std::uint64_t game_ms(std::uint64_t tick) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / MS_PER_TICK;
    return tick > most ? std::numeric_limits<std::uint64_t>::max() : tick * MS_PER_TICK;
}

}  // namespace

// Returns the three columns in the order of the tab's headings, then the row total. A tab other
// than 1, 2 or 3 gets the overview, whose total is the sum of its three columns.
std::array<std::int64_t, 4> score_values(const sim::Player& p, std::uint64_t tab) {
    // Sums are exact in 64 bits: two counters near the 32-bit limit must not show a negative score.
    const std::int64_t units = plus(p.score_values[UNIT_SCORE], p.score_values[KILL_SCORE]);
    const std::int64_t structures = plus(p.score_values[STRUCTURE_SCORE], p.score_values[RAZING_SCORE]);
    const std::int64_t resources = plus(p.minerals_gathered, p.gas_gathered);
    switch (tab) {
    case 1:
        // Razed buildings are taken out of the kills, so 5 kills with 2 razed show 3. The clamp
        // keeps the column from going negative when more were razed than killed.
        return {p.units_built, std::max<std::int64_t>(std::int64_t{p.kills} - p.buildings_razed, 0), p.units_lost, units};
    case 2:
        return {p.buildings_built, p.buildings_razed, p.buildings_lost, structures};
    case 3:
        // The total is what was gathered; the spent column does not enter it.
        return {p.gas_gathered, p.minerals_gathered, plus(p.minerals_spent, p.gas_spent), resources};
    default:
        return {units, structures, resources, units + structures + resources};
    }
}

// What is left to count shrinks exponentially: v = 100 at t2 = 0.1 leaves about 59 and shows 41.
// Zero, negative and NaN times show 0, which covers the time before the rows appear.
std::int64_t count_up(std::int64_t v, double t2) {
    if (!(t2 > 0.0))
        return 0;
    const double rest = static_cast<double>(v) * std::exp(-5.276 * t2);
    // Once less than half a unit is left, the exact value is returned, so the count ends on v
    // itself.
    if (std::abs(rest) < 0.5)
        return v;
    return v - vornakel::saturate_i64(std::round(rest));
}

std::string elapsed_text(std::uint64_t tick) {
    const std::uint64_t ms = game_ms(tick);
    // Minutes are not split into hours and may outgrow two digits: 100000 ticks are 4200000 ms and
    // read 70:00.
    return fmt::format("Elapsed Time: {:02}:{:02}", ms / 60000, ms / 1000 % 60);
}

std::int64_t actions_per_minute(std::uint64_t actions, std::uint64_t tick) {
    // The floor of one second keeps the division finite at tick 0, where 10 actions give 600.
    const double minutes = std::max(static_cast<double>(game_ms(tick)) / 60000.0, 1.0 / 60.0);
    return vornakel::saturate_i64(std::round(static_cast<double>(actions) / minutes));
}

// The share of the cell is cut down to whole pixels: v = 50, w = 200, most = 80 gives 125. A value
// or width below 1 has no bar.
std::int64_t bar_length(std::int64_t v, std::int64_t w, std::int64_t most) {
    if (v < 1 || w < 1)
        return 0;
    // Guards the division below against a zero or negative maximum. The product is formed in 128
    // bits because two 64-bit factors can overflow 64.
    most = std::max<std::int64_t>(most, 1);
    // v never exceeds the column's largest value, so the length stays within the cell.
    const __int128 l = static_cast<__int128>(std::min(v, most)) * w / most;
    return static_cast<std::int64_t>(l);
}

ScoreWayOn score_way_on(std::optional<std::uint16_t> mission, std::optional<std::size_t> next_map) {
    ScoreWayOn way{{}, next_map};
    if (mission)
        if (const auto after = vornakel::campaign_progress::after_victory(*mission))
            way.videos = after->movies;
    return way;
}

const NationLabels& App::nation_labels() {
    if (score_labels_read)
        return score_labels;
    // Set before the read, so a missing file is not looked for again on each frame. While the flag
    // stands, a different locale has no effect on the labels.
    score_labels_read = true;
    const auto path = [](std::string_view code) { return fmt::format("locales/{}/assets/rez/network.json", code); };
    std::optional<vornakel::Bytes> bytes = read_retail(path(locale));
    // The enus file stands in only when the locale's own cannot be read, not when it yields no
    // labels.
    if (!bytes)
        bytes = read_retail(path("enus"));
    if (bytes)
        score_labels = parse_nation_labels(*bytes);
    return score_labels;
}

std::vector<ScoreRow> App::score_rows() {
    std::vector<ScoreRow> rows;
    // Once there is a result the rate uses the tick kept with it, so it does not fall while the
    // world's tick moves on.
    const std::uint64_t tick = game_result ? result_tick : world.tick;
    const std::uint64_t actions = world.act_log ? world.act_log->size() : 0;
    for (const vornakel::map::PlayerSlot& slot : scenario.player_slots()) {
        // The index test comes before the access below: a slot can name a player the world does
        // not hold.
        if (!slot.active || !(slot.human || slot.computer) || slot.index >= world.players.size())
            continue;
        const sim::Player& p = world.players[slot.index];
        if (p.rescuable)
            continue;
        ScoreRow row;
        row.player = slot.index;
        row.is_local = slot.index == local_player;
        // A copy, so the row's values do not depend on the world after this call.
        row.counters = p;
        if (row.is_local) {
            row.apm = actions_per_minute(actions, tick);
            row.name = active_name();
        } else {
            row.name = score_name(nation_labels(), p.race, slot.index);
        }
        if (slot.index < scenario.forces.size()) {
            const std::uint8_t force = scenario.forces[slot.index];
            // String numbers count from 1 and 0 means no name: number 3 reads strings[2]. A force
            // or string out of range leaves the name empty.
            const std::uint16_t string = force < scenario.force_names.size() ? scenario.force_names[force] : 0;
            if (string != 0 && string <= scenario.strings.size())
                row.force_name = scenario.strings[string - 1];
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace qm_view
