// Fuzzes the campaign manifest reader of the map list over a small cache folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/utf8.hpp"
#include "fixtures/campaign.hpp"
#include "fixtures/temp_dir.hpp"
#include "map_catalogue.hpp"
#include "retail_discovery.hpp"

namespace {

const vornakel::fixtures::TempDir& cache() {
    static const vornakel::fixtures::TempDir dir;
    static const bool written = (vornakel::fixtures::write_manifest_cache(dir), true);
    (void)written;
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!vornakel::is_valid_utf8(text))
        return 0;
    const auto& root = cache().path();
    for (const qm_view::MapEntry& e : qm_view::campaign_entries(text, root)) {
        // Every entry is a scenario that parsed, below the cache's campaign folder.
        const auto rel = e.path.lexically_relative(root / "campaign");
        if (e.players < 2 || e.players > 8 || !e.campaign || rel.empty() || *rel.begin() == "..")
            std::abort();
    }
    return 0;
}
