// The score screen's nation labels: the reader of "network.json" and the names of the rows.
// Needs no App, so the fuzz target takes this file alone.
#include <fmt/format.h>

#include "score_screen.hpp"
#include "shell_text.hpp"

namespace qm_view {

namespace sim = vornakel::sim;

namespace {

std::string_view race_word(sim::Race race) {
    if (race == sim::Race::Vare) return "VARE";
    if (race == sim::Race::Vedadod) return "VEDADOD";
    return "VEVEDA";
}

}  // namespace

NationLabels parse_nation_labels(vornakel::ByteSpan bytes) {
    // The string-table reader of the other locale files: the same array of Key/Value objects.
    const vornakel::JsonStrings table = vornakel::parse_json_strings(bytes);
    return NationLabels(table.begin(), table.end());
}

std::string nation_key(sim::Race race, std::uint64_t player) {
    return fmt::format("strNATION_{}_{}", race_word(race), player);
}

std::string score_name(const NationLabels& labels, sim::Race race, std::uint64_t player) {
    const auto label = labels.find(nation_key(race, player));
    return label != labels.end() ? label->second : fmt::format("Player {}", player + 1);
}

}  // namespace qm_view
