// The state one rebuild of the asset cache carries through its stages; not part of the module's
// interface.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "asset_cache.hpp"
#include "campaign.hpp"
#include "core/result.hpp"

namespace vornakel::retail::detail {

class CacheBuild {
public:
    CacheBuild(const RetailInstall& install, std::filesystem::path root, AssetProgress* progress)
        : install(install), root(std::move(root)), progress_(progress) {}

    // Creates the folder `rel` with its ancestors; fatal when it cannot.
    RetailResult<void> make_dir(std::string_view rel);
    // Writes `data` to `rel`, adding it to `bytes` (and to `files` when `count_file`). A name
    // that is not a safe cache path is recorded in `missing` and nothing is written.
    // Answers whether the file was written; a write failure is fatal.
    RetailResult<bool> write(std::string_view rel, ByteSpan data, bool count_file = true);
    // Every read from the storage goes through here: the source's bytes, checked against its
    // content key, or nothing when the storage does not hold it (absent, or in a frame form this
    // reader cannot decode). A read fault, damaged data or a mismatch is an error naming the
    // source: the build stops rather than stamp a cache with a wrong or missing file.
    RetailResult<std::optional<Bytes>> fetch(std::string_view source);
    // The copy step: a source the storage does not hold is recorded in `missing` (false); a
    // fault reading it or writing the target is fatal, so no stamp can follow a cache with a
    // hole in it.
    RetailResult<bool> copy(std::string_view source, std::string_view target);
    // Whether a file (or anything) is at `rel` already.
    bool exists(std::string_view rel) const;
    void stage(std::string_view name);
    void note(std::string_view text);

    const RetailInstall& install;
    const std::filesystem::path root;
    AssetReport report;

private:
    RetailResult<void> ensure_parent(const std::filesystem::path& file);

    AssetProgress* progress_;
    std::unordered_set<std::string> dirs_;  // folders made or found during this build
};

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
inline std::string ascii_lower_copy(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}
// A manifest field: tab, CR and LF become spaces so that a text can never break a line.
inline std::string manifest_field(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}
inline ByteSpan text_bytes(std::string_view s) {
    return ByteSpan(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// The stages, in build order.
RetailResult<void> copy_tilesets(CacheBuild& b);
RetailResult<void> copy_unit_sprites(CacheBuild& b);
RetailResult<void> copy_unit_palette(CacheBuild& b);
RetailResult<void> copy_interface_sounds(CacheBuild& b);
RetailResult<void> extract_maps(CacheBuild& b);
RetailResult<void> copy_campaign(CacheBuild& b);
RetailResult<void> copy_videos(CacheBuild& b);
RetailResult<void> copy_fonts(CacheBuild& b);
RetailResult<void> copy_flc(CacheBuild& b);
RetailResult<void> copy_tables(CacheBuild& b);
RetailResult<void> copy_console_art(CacheBuild& b);
RetailResult<void> copy_menu_art(CacheBuild& b);
RetailResult<void> copy_layouts(CacheBuild& b);
RetailResult<void> copy_music(CacheBuild& b);
RetailResult<void> copy_voices(CacheBuild& b);

// The campaign stage over a given catalogue, and one mission's manifest line.
RetailResult<void> copy_campaign_missions(CacheBuild& b, const std::vector<campaign::Campaign>& catalogue);
std::string campaign_manifest_line(const campaign::CampaignMission& m, std::string_view briefing,
                                   std::string_view background);

}  // namespace vornakel::retail::detail
