// Stage 6 of the rebuild: each catalogued mission's scenario, its sounds, its briefing text and
// images, and "campaign/manifest.tsv", from which the application learns the campaigns.
#include <fmt/format.h>

#include "asset_cache/internal.hpp"
#include "campaign.hpp"

namespace vornakel::retail::detail {

namespace {

// Any race other than the two named ones is written as "veveda", so the column is never empty.
std::string_view race_column(sim::Race race) {
    switch (race) {
        case sim::Race::Vare: return "vare";
        case sim::Race::Vedadod: return "vedadod";
        default: return "veveda";
    }
}

// "a/b/c.wav" gives "c.wav", and a path without a slash comes back whole. The result points into
// the argument, which must outlive it.
std::string_view file_name_of(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The sounds of one mission into its sound folder; unreadable ones are left out.
RetailResult<void> copy_mission_sounds(CacheBuild& b, const campaign::CampaignMission& m,
                                       std::string_view sound_dir) {
    std::vector<std::string> listed;
    constexpr std::string_view SCENARIO = "scenario.chk";
    // "x/y/scenario.chk" loses its last 12 characters and gives the prefix "x/y/wav/". A scenario
    // under another file name adds no sounds from here, only those of the localized folder below.
    if (m.chk.ends_with(SCENARIO)) {
        std::string prefix = m.chk.substr(0, m.chk.size() - SCENARIO.size()) + "wav/";
        listed = b.install.list(prefix, ".wav");
    }
    std::string local = b.install.localized_dir(fmt::format("campaign/{}/{}/queledit/wav/", m.episode, m.key));
    for (auto& path : b.install.list(local, ".ogg"))
        listed.push_back(std::move(path));
    for (const std::string& path : listed) {
        auto data = VK_TRY(b.fetch(path));
        if (!data)
            continue;
        // Only the file name is kept, so both listings land in one flat folder, and equal names
        // from different subfolders would share a target.
        VK_TRY(b.write(fmt::format("{}{}", sound_dir, file_name_of(path)), *data));
    }
    return {};
}

struct BriefingColumns {
    std::string briefing;
    std::string background;
};

// Returns the mission's two manifest columns, each left empty when there is nothing to name, and
// adds the number of images it wrote to the caller's total.
RetailResult<BriefingColumns> copy_briefing(CacheBuild& b, const campaign::CampaignMission& m,
                                            std::uint64_t& images) {
    BriefingColumns out;
    std::optional<RetailError> fault;
    auto script = campaign::load_briefing(b.install, m.briefing, &fault);
    // A fault ends the rebuild, whereas a null script without a fault only leaves both columns
    // empty. The code below dereferences m.briefing, so it relies on a script being returned only
    // when that has a value.
    if (fault)
        return std::unexpected(std::move(*fault));
    if (!script)
        return out;
    std::string target = fmt::format("briefing/{}.txt", *m.briefing);
    if (!cache_path(b.root, target)) {
        // Never name a file outside the cache in the manifest.
        b.report.missing.push_back(target);
    } else {
        if (auto text = VK_TRY(b.fetch(b.install.localized_path(fmt::format("rez/{}.txt", *m.briefing))))) {
            VK_TRY(b.write(target, *text, false));
            ++b.report.briefing_texts;
        }
        out.briefing = std::move(target);
    }
    for (const campaign::BriefingPage& page : script->pages) {
        for (const auto* image : {&page.background, &page.font_color}) {
            if (!*image)
                continue;
            const std::string& path = **image;
            if (!cache_path(b.root, path)) {
                b.report.missing.push_back(path);
                continue;
            }
            // Set before the exists and fetch checks, so an image that is already cached still
            // fills the column. Later pages overwrite earlier ones: with backgrounds A, none and B
            // the manifest gets B.
            if (image == &page.background)
                out.background = path;
            // Pages and missions can share an image; one that is already there is neither fetched
            // nor counted again.
            if (b.exists(path))
                continue;
            auto data = VK_TRY(b.fetch(path));
            if (!data)
                continue;
            VK_TRY(b.write(path, *data, false));
            ++images;
        }
    }
    return out;
}

}  // namespace

std::string campaign_manifest_line(const campaign::CampaignMission& m, std::string_view briefing,
                                   std::string_view background) {
    // The nine fields must keep the order of CAMPAIGN_MANIFEST_HEADER. The chk field is relative
    // to the campaign folder: episode "e1" and key "m2" give "e1/m2.chk" for the file
    // "campaign/e1/m2.chk".
    return fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", manifest_field(m.episode),
                       manifest_field(m.episode_name), m.order, manifest_field(m.key), manifest_field(m.name),
                       race_column(m.race), manifest_field(fmt::format("{}/{}.chk", m.episode, m.key)),
                       manifest_field(briefing), manifest_field(background));
}

RetailResult<void> copy_campaign_missions(CacheBuild& b, const std::vector<campaign::Campaign>& catalogue) {
    VK_TRY(b.make_dir("campaign"));
    std::string manifest(CAMPAIGN_MANIFEST_HEADER);
    std::uint64_t maps = 0, texts_before = b.report.briefing_texts, images = 0;
    for (const campaign::Campaign& c : catalogue) {
        for (const campaign::CampaignMission& m : c.missions) {
            // A mission whose scenario the storage lacks gets no manifest line, and its sounds and
            // briefing are not copied either.
            auto chk = VK_TRY(b.fetch(m.chk));
            if (!chk)
                continue;
            std::string stem = fmt::format("campaign/{}/{}", m.episode, m.key);
            // A key that would leave the cache folder costs its mission.
            if (!VK_TRY(b.write(stem + ".chk", *chk, false)))
                continue;
            ++maps;
            VK_TRY(copy_mission_sounds(b, m, stem + "/wav/"));
            BriefingColumns cols = VK_TRY(copy_briefing(b, m, images));
            manifest += campaign_manifest_line(m, cols.briefing, cols.background);
        }
    }
    // Written after the loop, so an error in any mission returns before the manifest is replaced.
    // An empty catalogue still produces a file with the header line.
    VK_TRY(write_file(b.root / "campaign" / "manifest.tsv", text_bytes(manifest)));
    b.report.campaign_maps += maps;
    b.report.images += images;
    // Briefing texts are counted directly in the report, so only the growth since texts_before
    // belongs here: 30 maps, texts going from 10 to 38, and 12 images add 30 + 28 + 12 = 70 files.
    b.report.files += maps + (b.report.briefing_texts - texts_before) + images;
    return {};
}

RetailResult<void> copy_campaign(CacheBuild& b) {
    b.stage("campaigns");
    std::optional<RetailError> fault;
    auto catalogue = campaign::episodes(b.install, &fault);
    // Checked before the catalogue is used, so a failed load ends the rebuild instead of passing
    // for a game without campaigns.
    if (fault)
        return std::unexpected(std::move(*fault));
    return copy_campaign_missions(b, catalogue);
}

}  // namespace vornakel::retail::detail
