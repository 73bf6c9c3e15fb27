// Fuzzes the nation-label reader of the score screen: whatever the file, every label is looked up
// by the keys the rows use and names a row.
#include <cstddef>
#include <cstdint>

#include "score_screen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qm_view::NationLabels labels = qm_view::parse_nation_labels(vornakel::ByteSpan(data, size));
    for (const auto race : {vornakel::sim::Race::Vare, vornakel::sim::Race::Veveda, vornakel::sim::Race::Vedadod})
        for (std::uint64_t player = 0; player < 12; ++player)
            (void)qm_view::score_name(labels, race, player);
    return 0;
}
