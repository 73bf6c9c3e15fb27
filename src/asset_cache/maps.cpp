// Stage 5 of the rebuild: each scenario archive's scenario as "maps/<rel>.chk", and the sounds
// its triggers name in the "wav" folder beside it.
#include <unordered_map>

#include <fmt/format.h>

#include "asset_cache/internal.hpp"
#include "mpq.hpp"

namespace vornakel::retail::detail {

RetailResult<void> extract_maps(CacheBuild& b) {
    b.stage("scenario maps");
    // Cache name -> the archive written there in this build: a later archive of the same name
    // ("a.qmm" beside "a.qmx") must not overwrite it.
    std::unordered_map<std::string, std::string> taken;
    for (const RetailMap& map : b.install.maps()) {
        std::filesystem::path rel = map.rel_path;
        rel.replace_extension("chk");
        std::string target = "maps/" + rel.generic_string();
        if (auto it = taken.find(target); it != taken.end()) {
            b.report.skipped_maps.push_back(
                fmt::format("{}: same cache name as {}", map.path.string(), it->second));
            continue;
        }
        // A damaged archive costs only its own map; one that cannot be read at all (a read
        // error, a FIFO, a file that vanished since the listing) stops the build, or the cache
        // would be stamped without it and never rebuilt once it reads again.
        auto archive = MpqArchive::open(map.path);
        if (!archive && archive.error().kind == RetailError::Io)
            return std::unexpected(std::move(archive.error()));
        auto chk = archive ? scenario_of(*archive, map.path) : RetailResult<Bytes>(std::unexpected(archive.error()));
        if (!chk) {
            b.report.skipped_maps.push_back(
                fmt::format("{}: {}", map.path.string(), chk.error().message()));
            continue;
        }
        if (!VK_TRY(b.write(target, *chk, false)))
            continue;
        ++b.report.maps;
        taken.emplace(target, map.path.string());

        rel.replace_extension();
        std::string wav_dir = "maps/" + rel.generic_string() + "/wav/";
        for (const MapSound& sound : map_sounds_in(*archive, *chk))
            VK_TRY(b.write(wav_dir + sound.name, sound.data));
    }
    return {};
}

}  // namespace vornakel::retail::detail
