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

// A cache with two usable scenarios, one broken file and one map outside "campaign".
const vornakel::fixtures::TempDir& cache() {
    static const vornakel::fixtures::TempDir dir;
    static const bool written = [] {
        dir.write("campaign/veveda/veveda01.chk", vornakel::fixtures::mission_chk({"T1) Dry Reach"}, 1));
        dir.write("campaign/vare/vare01.chk", vornakel::fixtures::mission_chk({"Z1) Ashen Halls"}, 0));
        dir.write("campaign/bad.chk", std::string_view("junk"));
        dir.write("outside.chk", vornakel::fixtures::mission_chk({"Out"}, 0));
        return true;
    }();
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
